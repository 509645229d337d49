/*
 * Checks the route geometry on small circuits built by hand, and the static helpers that format
 * times, clamp grid values and round the completion. The circuit tests get their route from
 * MakeCircuit and query it by distance, with no frame stepped. The helpers are plain functions of
 * their arguments and need no world.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/WaypointCircuit.h"
#include "support/engine_fixture.h"

using engine::Vector3;

namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The guard lasts for the whole function, so the waypoint list is complete before building ends.
// Callers read `distances` straight away. The circuit belongs to the engine, so the world must
// outlive the returned pointer.
WaypointCircuit* MakeCircuit(engine::Engine& e, std::vector<Vector3> pts) {
    engine::Engine::BuildGuard guard(e);
    auto* c = e.CreateObject("circuit")->AddComponent<WaypointCircuit>();
    for (auto p : pts) {
        auto* w = e.CreateObject("wp");
        w->transform.SetPosition(p);
        c->waypointList.items.push_back(&w->transform);
    }
    return c;
}

// Four waypoints give five distances, the last one, 400, being the way back to the first.
// Distances outside the lap wrap both ways: 450 - 400 = 50 and -50 + 400 = 350.
TEST(WaypointCircuit, SquareDistancesWrapAndWaypoints) {
    engine::testing::TestWorld w;
    auto* c = MakeCircuit(w.engine(), {{0, 0, 0}, {0, 0, 100}, {100, 0, 100}, {100, 0, 0}});
    ASSERT_EQ(c->distances.size(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(c->distances[static_cast<size_t>(k)], 100.0f * k);

    ExpectNear(c->GetRoutePosition(0), {0, 0, 0});
    EXPECT_FLOAT_EQ(c->Length, 400.0f);
    ExpectNear(c->GetRoutePosition(100), {0, 0, 100});
    ExpectNear(c->GetRoutePosition(300), {100, 0, 0});
    ExpectNear(c->GetRoutePosition(450), c->GetRoutePosition(50));
    ExpectNear(c->GetRoutePosition(-50), c->GetRoutePosition(350));
    ExpectNear(c->GetRoutePosition(800), {0, 0, 0});

    auto rp = c->GetRoutePoint(150);
    EXPECT_NEAR(rp.direction.magnitude(), 1.0f, 1e-3f);
    EXPECT_GT(rp.direction.x, 0.9f);  // along the second side, +X
}

// The curve runs from the second point to the third, and the outer two only shape it. With even
// spacing t = 0.25 gives x = 12.5. At t = 0 and t = 1 it meets p1 and p2 exactly, however uneven
// the points are.
TEST(WaypointCircuit, CatmullRomOnEvenlySpacedLineIsLinear) {
    const Vector3 p0{0, 0, 0}, p1{10, 0, 0}, p2{20, 0, 0}, p3{30, 0, 0};
    for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f})
        ExpectNear(WaypointCircuit::CatmullRom(p0, p1, p2, p3, t), {10 + 10 * t, 0, 0});
    ExpectNear(WaypointCircuit::CatmullRom({1, 5, 2}, {3, 1, 4}, {9, 2, 7}, {0, 0, 0}, 0), {3, 1, 4});
    ExpectNear(WaypointCircuit::CatmullRom({1, 5, 2}, {3, 1, 4}, {9, 2, 7}, {0, 0, 0}, 1), {9, 2, 7});
}

TEST(WaypointCircuit, TooFewWaypointsAnswersTheOnePointAndLogsOnce) {
    engine::testing::TestWorld w;
    int errors = 0;
    // Installed before the circuits are built, so that errors logged while building count too. It
    // refers to the local `errors` and is removed before the test ends.
    engine::Log::SetSink([&](engine::LogLevel l, const std::string& m) {
        if (l == engine::LogLevel::Error && m.find("at least two waypoints") != std::string::npos) ++errors;
    });
    auto* one = MakeCircuit(w.engine(), {{5, 1, 7}});
    ExpectNear(one->GetRoutePosition(12), {5, 1, 7});
    ExpectNear(one->GetRoutePoint(99).position, {5, 1, 7});
    // A single point has no way onward, so the direction is the zero vector and not a unit one.
    EXPECT_EQ(one->GetRoutePoint(99).direction, Vector3{});
    auto* none = MakeCircuit(w.engine(), {});
    ExpectNear(none->GetRoutePosition(3), {0, 0, 0});
    engine::Log::SetSink(nullptr);
    EXPECT_EQ(errors, 2);  // one per broken circuit, however often it is asked
}

// The parts are minutes, seconds and hundredths. There is no hour part, so 3725.5 s reads
// 62:05:50.
TEST(RaceManager, FormatTime) {
    struct Row {
        float time;
        const char* text;
    } rows[] = {
        {83.25f, "01:23:25"},
        {125.456f, "02:05:45"},
        {62 * 60 + 5.5f, "62:05:50"},
        {59.999f, "00:59:99"},  // hundredths truncate, never round into the next second
        {0, "00:00:00"},
        {600, "10:00:00"},
    };
    for (const auto& r : rows) EXPECT_EQ(RaceManager::FormatTime(r.time), r.text) << r.time;
}

// The value is held between 1 and `other`, and the lower limit wins: with `other` at 0 the answer
// is still 1.
TEST(RaceManager, SetValueClampsCountAndStartPosition) {
    struct Row {
        int val, other, want;
    } rows[] = {{12, 10, 10}, {4, 10, 4}, {0, 10, 1}, {5, 0, 1}, {-3, 10, 1}};
    for (const auto& r : rows) EXPECT_EQ(RaceManager::SetValue(r.val, r.other), r.want) << r.val << " " << r.other;
}

TEST(ProgressTracker, CompletionRoundsHalvesToEven) {
    struct Row {
        float in, out;
    } rows[] = {{0.0625f, 0.062f}, {0.1875f, 0.188f}, {50.0f, 50.0f}, {33.33349f, 33.333f}, {99.999f, 99.999f}};
    for (const auto& r : rows) EXPECT_FLOAT_EQ(ProgressTracker::RoundCompletion(r.in), r.out) << r.in;
}

}  // namespace
