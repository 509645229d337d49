// The terrain's own ray query against Bullet's heightfield: the same hits, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/physics/ray_query.h"

namespace engine {
namespace {

// fraction, normal x/y/z, cell x, cell z: everything a hit reports.
using HitRecord = std::tuple<float, float, float, float, int, int>;

struct BulletHits : btTriangleRaycastCallback {
    std::vector<HitRecord> hits;
    BulletHits(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
    btScalar reportHit(const btVector3& n, btScalar fraction, int part, int index) override {
        hits.emplace_back(fraction, n.x(), n.y(), n.z(), part, index);
        return m_hitFraction;  // keep looking: every hit along the ray
    }
};

// A bumpy 33 × 33 field with cells of 1.5 × 2.5 m, built the way the terrain collider builds it.
struct Field {
    static constexpr int kRes = 33;
    std::vector<float> heights;
    std::unique_ptr<btHeightfieldTerrainShape> shape;
    HeightGrid grid;
    Field() {
        float lo = 1e30f, hi = -1e30f;
        for (int z = 0; z < kRes; ++z)
            for (int x = 0; x < kRes; ++x) {
                float h = 3 * std::sin(x * 0.7f) * std::cos(z * 0.45f) + 0.4f * static_cast<float>((x * 7 + z * 3) % 5);
                heights.push_back(h);
                lo = std::min(lo, h);
                hi = std::max(hi, h);
            }
        shape = std::make_unique<btHeightfieldTerrainShape>(kRes, kRes, heights.data(), btScalar(1), lo, hi, 1,
                                                            PHY_FLOAT, false);
        shape->setLocalScaling(btVector3(1.5f, 1, 2.5f));
        shape->buildAccelerator();
        grid.Build(*shape, kRes, (lo + hi) * 0.5f);
    }
    std::vector<HitRecord> Bullet(const btVector3& from, const btVector3& to) const {
        BulletHits cb(from, to);
        shape->performRaycast(&cb, from, to);
        return cb.hits;
    }
    // Null when the grid leaves the ray to Bullet.
    std::optional<std::vector<HitRecord>> Ours(const btVector3& from, const btVector3& to, float limit = 1) const {
        std::vector<HitRecord> hits;
        bool answered = grid.Raycast(from, to, limit, [&](const HeightGrid::Hit& h) {
            hits.emplace_back(h.fraction, h.normal.x(), h.normal.y(), h.normal.z(), h.x, h.z);
            return limit;
        });
        if (!answered) return std::nullopt;
        return hits;
    }
};

TEST(HeightGridRay, MatchesBulletsHeightfieldForATableOfRays) {
    const Field f;
    // Shape frame: the field spans x ±24 m, z ±40 m around its centre; heights within ±4 m.
    struct Row {
        const char* what;
        btVector3 from, to;
        size_t minHits;  // what the ray must find at least, so that a row cannot pass by finding nothing
    };
    const Row rows[] = {
        {"straight down", {3.3f, 10, -7.1f}, {3.3f, -10, -7.1f}, 1},
        {"down on a column line", {4.5f, 10, 2.0f}, {4.5f, -10, 2.0f}, 1},
        {"down on a grid vertex", {-6.0f, 10, 5.0f}, {-6.0f, -10, 5.0f}, 1},
        {"nearly down, across a row line", {1.2f, 8, 2.49f}, {1.21f, -8, 2.51f}, 1},
        {"slanted down through several cells", {-10, 6, -12}, {2, -6, 3}, 1},
        {"grazing along the hills", {-20, 0.3f, 1}, {-2, 0.2f, 9}, 1},
        {"along a row line", {-15, 0.5f, 5.0f}, {0, 0.5f, 5.0f}, 1},
        {"from below, upwards", {2.1f, -10, 3.3f}, {2.3f, 10, 3.9f}, 1},
        {"far above: nothing", {-5, 20, -5}, {5, 19, 5}, 0},
        {"outside the field", {40, 5, 50}, {40, -5, 50}, 0},
        {"entering from outside", {-30, 1, 0}, {-20, 0, 2}, 0},
        {"too short to reach", {1, 9, 1}, {1, 8.99999f, 1}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto ours = f.Ours(r.from, r.to);
        ASSERT_TRUE(ours.has_value());
        EXPECT_EQ(*ours, f.Bullet(r.from, r.to));
        EXPECT_GE(ours->size(), r.minHits);
    }
}

TEST(HeightGridRay, MatchesBulletForManyShortRaysAndLeavesLongFlatOnesToIt) {
    const Field f;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> across(-26, 26), along(-42, 42), up(-5, 6), unit(-1, 1);
    int answered = 0, hits = 0;
    for (int i = 0; i < 4000; ++i) {
        btVector3 from(across(rng), up(rng), along(rng));
        // Every fourth ray starts on a grid line, where cell walks are easiest to get wrong.
        if (i % 4 == 0) from.setX(std::round(from.x() / 1.5f) * 1.5f);
        if (i % 8 == 0) from.setZ(std::round(from.z() / 2.5f) * 2.5f);
        btVector3 d(unit(rng), unit(rng) * 2, unit(rng));
        if (i % 3 == 0) d = btVector3(unit(rng) * 0.01f, -1, unit(rng) * 0.01f);  // wheel-like
        const float len = 0.3f + 12 * std::fabs(unit(rng));
        const btVector3 to = from + d.normalized() * len;
        const auto ours = f.Ours(from, to);
        if (!ours) continue;
        ++answered;
        const auto bullet = f.Bullet(from, to);
        hits += static_cast<int>(bullet.size());
        ASSERT_EQ(*ours, bullet) << "ray " << i;
    }
    EXPECT_GT(answered, 3500);
    EXPECT_GT(hits, 500);

    // A ray with no end meets nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto broken = f.Ours({1, 5, 1}, {nan, -5, 1});
    ASSERT_TRUE(broken.has_value());
    EXPECT_TRUE(broken->empty());

    // Across more than sixteen cells Bullet walks its chunks first: the grid declines.
    EXPECT_FALSE(f.Ours({-20, 1, -30}, {20, 1, 30}).has_value());
}

TEST(HeightGridRay, ClosestHitQueryStopsAtTheNearestTriangle) {
    const Field f;
    // A long slanted ray meets the hills several times; with a narrowing limit only hits
    // nearer than the last one are reported, the nearest last.
    const btVector3 from(-20, 0.2f, -30), to(-5, 0.1f, -5);
    const auto all = f.Bullet(from, to);
    ASSERT_GE(all.size(), 2u);
    float nearest = 1;
    for (const auto& h : all) nearest = std::min(nearest, std::get<0>(h));
    float limit = 1;
    std::vector<float> reported;
    ASSERT_TRUE(f.grid.Raycast(from, to, limit, [&](const HeightGrid::Hit& h) {
        EXPECT_LT(h.fraction, limit);
        reported.push_back(h.fraction);
        return limit = h.fraction;
    }));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), nearest);
}

}  // namespace
}  // namespace engine
