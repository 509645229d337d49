#pragma once
// Ray queries the physics world answers itself instead of through Bullet's generic
// narrow phase: a terrain's height grid walked cell by cell. Only the .cpp files of this
// folder see it.

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace engine {

// The terrain collider's triangles in the shape's own frame: per cell (x, z) the triangles
// (x,z)(x,z+1)(x+1,z) and (x+1,z)(x,z+1)(x+1,z+1), with the vertices Bullet's heightfield
// gives, so that a hit has the same fraction and normal as Bullet's answer.
class HeightGrid {
public:
    // From a heightfield of res × res samples whose local scaling is already set.
    // `originY` is the height (m) the shape is centred on: the middle of its lowest and highest sample.
    void Build(const btHeightfieldTerrainShape& shape, int res, float originY);
    bool empty() const { return res_ < 2; }

    struct Hit {
        float fraction;    // 0..1 along from → to
        btVector3 normal;  // unit, facing the ray's start
        int x, z;          // cell
    };
    // Calls onHit(const Hit&) for every triangle the segment from → to (shape frame)
    // crosses before `maxFraction`, cell by cell along the ray, in Bullet's order; onHit
    // returns the new limit (a closest-hit query narrows it, a query for all hits keeps
    // it). False, without a call, for a ray Bullet would walk chunk by chunk (longer
    // than kBulletChunk cells across the grid): ask Bullet then.
    template <class OnHit>
    bool Raycast(const btVector3& from, const btVector3& to, float maxFraction, OnHit&& onHit) const;
    static constexpr int kBulletChunk = 16;  // cells, Bullet's default accelerator chunk

private:
    // Tests the two triangles of cell (x, z); returns the updated limit.
    template <class OnHit>
    float Cell(int x, int z, const btVector3& from, const btVector3& to, float limit, OnHit& onHit) const;
    btVector3 Vertex(int x, int z) const { return {xs_[x], ys_[static_cast<size_t>(z) * res_ + x], zs_[z]}; }

    int res_ = 0;
    std::vector<float> xs_, zs_;     // m, vertex x per column and z per row
    std::vector<float> ys_;          // m, vertex height per sample, row by row along z
    std::vector<float> lo_, hi_;     // m, lowest and highest corner per cell
    btVector3 scaling_{1, 1, 1};     // m per cell across, 1 up
    btVector3 origin_{0, 0, 0};      // shape centre in grid units
};

// Where the segment from → to (the box's own frame) enters the box of half extents `half`:
// the fraction along it and the outward normal of the face it enters by. False when it
// misses, or starts inside (a ray cast from within a box meets nothing, as in Bullet).
inline bool RayMeetsBox(const btVector3& half, const btVector3& from, const btVector3& to, float& fraction,
                        btVector3& normal) {
    const btVector3 d = to - from;
    float enter = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    int axis = -1;
    float side = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (std::fabs(from[i]) > half[i]) return false;
            continue;
        }
        float t1 = (-half[i] - from[i]) / d[i];
        float t2 = (half[i] - from[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > enter) {
            enter = t1;
            axis = i;
            side = d[i] > 0 ? -1.0f : 1.0f;
        }
        exit = std::min(exit, t2);
    }
    if (axis < 0 || !(enter <= exit) || enter < 0 || enter > 1) return false;
    fraction = enter;
    normal = btVector3(0, 0, 0);
    normal[axis] = side;
    return true;
}

// ---------------------------------------------------------------- implementation

template <class OnHit>
float HeightGrid::Cell(int x, int z, const btVector3& from, const btVector3& to, float limit, OnHit& onHit) const {
    const btVector3 corners[4] = {Vertex(x, z), Vertex(x, z + 1), Vertex(x + 1, z), Vertex(x + 1, z + 1)};
    const int tris[2][3] = {{0, 1, 2}, {2, 1, 3}};
    for (const auto& t : tris) {
        const btVector3& v0 = corners[t[0]];
        const btVector3& v1 = corners[t[1]];
        const btVector3& v2 = corners[t[2]];
        btVector3 n = (v1 - v0).cross(v2 - v0);
        const btScalar d = v0.dot(n);
        btScalar da = n.dot(from);
        da -= d;
        btScalar db = n.dot(to);
        db -= d;
        if (da * db >= btScalar(0)) continue;  // both ends on one side
        const btScalar fraction = da / (da - db);
        if (!(fraction < limit)) continue;
        // Inside the triangle, with a tolerance scaled to its size for rays along an edge.
        const btScalar tolerance = n.length2() * btScalar(-0.0001);
        btVector3 p;
        p.setInterpolate3(from, to, fraction);
        const btVector3 a = v0 - p, b = v1 - p, c = v2 - p;
        if (a.cross(b).dot(n) < tolerance) continue;
        if (b.cross(c).dot(n) < tolerance) continue;
        if (c.cross(a).dot(n) < tolerance) continue;
        n.normalize();
        limit = onHit(Hit{fraction, da <= btScalar(0) ? -n : n, x, z});
    }
    return limit;
}

template <class OnHit>
bool HeightGrid::Raycast(const btVector3& from, const btVector3& to, float maxFraction, OnHit&& onHit) const {
    if (res_ < 2) return false;
    // Grid coordinates (columns, rows) of both ends, computed as Bullet does.
    const btVector3 a = from / scaling_ + origin_, b = to / scaling_ + origin_;
    if (!std::isfinite(a.x() + a.y() + a.z() + b.x() + b.y() + b.z())) return true;  // meets nothing
    const int cells = res_ - 1;
    float limit = maxFraction;
    auto cell = [&](int x, int z, float tLo, float tHi) {
        if (x < 0 || z < 0 || x >= cells || z >= cells || !(limit > 0)) return;
        // Skip a cell whose heights the ray's stretch over it cannot reach.
        const size_t c = static_cast<size_t>(z) * static_cast<size_t>(cells) + static_cast<size_t>(x);
        const float dy = to.y() - from.y();
        const float ya = from.y() + dy * tLo, yb = from.y() + dy * tHi;
        const float slackY = 0.05f;  // m
        if (std::max(ya, yb) < lo_[c] - slackY || std::min(ya, yb) > hi_[c] + slackY) return;
        limit = Cell(x, z, from, to, limit, onHit);
    };
    const int beginX = static_cast<int>(std::floor(a.x())), beginZ = static_cast<int>(std::floor(a.z()));
    if (beginX == static_cast<int>(std::floor(b.x())) && beginZ == static_cast<int>(std::floor(b.z()))) {
        cell(beginX, beginZ, 0, 1);  // one cell: most downward rays
        return true;
    }
    btScalar dx = b.x() - a.x(), dz = b.z() - a.z();
    // Long flat rays Bullet walks chunk by chunk first; leave those to it.
    if (dx * dx + dz * dz >= btScalar(kBulletChunk * kBulletChunk)) return false;
    if (a.distance(b) < btScalar(0.0001)) return true;  // too short to meet anything
    const btScalar flat = btSqrt(dx * dx + dz * dz);
    if (flat < btScalar(0.0001)) {
        dx = dz = 0;
    } else {
        dx /= flat;
        dz /= flat;
    }
    // Walk the cells under the ray in order: `cross` is the flat distance at which the
    // ray next passes a column or row line, `delta` the distance between two lines.
    struct Axis {
        int cell, step;
        btScalar cross, delta;
    };
    auto axis = [](btScalar begin, btScalar dir) {
        const btScalar never = 9999999;
        Axis ax{static_cast<int>(std::floor(begin)), dir > 0 ? 1 : dir < 0 ? -1 : 0, never, never};
        if (ax.step == 0) return ax;
        ax.delta = btScalar(1) / btFabs(dir);
        ax.cross = (ax.step > 0 ? std::ceil(begin) - begin : begin - std::floor(begin)) * ax.delta;
        if (ax.cross == 0) {
            // Starting on a line: the cell behind it is not on the way.
            ax.cross += ax.delta;
            if (ax.step < 0) ax.cell -= 1;
        }
        return ax;
    };
    Axis ax = axis(a.x(), dx), az = axis(a.z(), dz);
    // Stretch of the ray over a cell as fractions, a little wider for the triangle test's tolerance.
    const btScalar toT = flat > 0 ? 1 / flat : 0;
    const float slackT = 0.01f * static_cast<float>(toT);
    btScalar param = 0;
    for (int guard = 0; guard < 4 * res_ + 8; ++guard) {
        const int x = ax.cell, z = az.cell;
        const btScalar before = param;
        if (ax.cross < az.cross) {
            ax.cell += ax.step;
            param = ax.cross;
            ax.cross += ax.delta;
        } else {
            az.cell += az.step;
            param = az.cross;
            az.cross += az.delta;
        }
        const bool last = param > flat;
        if (last) param = flat;
        cell(x, z, static_cast<float>(before * toT) - slackT, static_cast<float>(param * toT) + slackT);
        if (last) break;
    }
    return true;
}

}  // namespace engine
