/*
 * Copies a Bullet heightfield's vertices into flat arrays and stores each cell's lowest and
 * highest corner, so that the ray walk can skip cells the ray passes wholly above or below.
 */
#include "platform/physics/ray_query.h"

namespace engine {

void HeightGrid::Build(const btHeightfieldTerrainShape& shape, int res, float originY) {
    // Zero marks the grid as empty; the real size is set last, so an early return leaves it empty.
    res_ = 0;
    if (res < 2) return;
    const size_t n = static_cast<size_t>(res);
    xs_.resize(n);
    zs_.resize(n);
    ys_.resize(n * n);
    // The shape's own vertices, so that every triangle is the one Bullet tests.
    btVector3 v;
    for (int i = 0; i < res; ++i) {
        shape.getVertex(i, 0, v);
        xs_[static_cast<size_t>(i)] = v.x();
        shape.getVertex(0, i, v);
        zs_[static_cast<size_t>(i)] = v.z();
    }
    for (int z = 0; z < res; ++z)
        for (int x = 0; x < res; ++x) {
            shape.getVertex(x, z, v);
            ys_[static_cast<size_t>(z) * n + static_cast<size_t>(x)] = v.y();
        }
    const float cellX = xs_[1] - xs_[0], cellZ = zs_[1] - zs_[0];
    // The negated form also rejects a NaN spacing.
    if (!(cellX > 0) || !(cellZ > 0)) return;
    scaling_ = shape.getLocalScaling();
    // Added after dividing by the scaling to get grid coordinates: with 129 samples it is 64, so
    // shape x = 0 lies on column 64.
    origin_ = btVector3(btScalar(0.5) * static_cast<btScalar>(res - 1), originY, btScalar(0.5) * static_cast<btScalar>(res - 1));
    const size_t cells = n - 1;
    lo_.resize(cells * cells);
    hi_.resize(cells * cells);
    for (size_t z = 0; z < cells; ++z)
        for (size_t x = 0; x < cells; ++x) {
            const float a = ys_[z * n + x], b = ys_[z * n + x + 1], c = ys_[(z + 1) * n + x], d = ys_[(z + 1) * n + x + 1];
            lo_[z * cells + x] = std::min(std::min(a, b), std::min(c, d));
            hi_[z * cells + x] = std::max(std::max(a, b), std::max(c, d));
        }
    res_ = res;
}

}  // namespace engine
