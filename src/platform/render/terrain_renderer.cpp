/*
 * Finds the height data to draw and the box around it, falling back to the collider's data when
 * the renderer has none of its own.
 */
#include "platform/render/terrain_renderer.h"

#include "platform/physics/terrain.h"

namespace engine {

std::shared_ptr<TerrainData> TerrainRenderer::data() const {
    if (terrainData) return terrainData;
    auto* c = GetComponent<TerrainCollider>();
    return c ? c->terrainData : nullptr;
}

Bounds TerrainRenderer::worldBounds() const {
    auto d = data();
    if (!d || !transform()) return {};
    Vector3 p = transform()->position();
    // Centre and half size: the position is the minimum corner, so a side of 200 gives 100 for
    // both offsets.
    return {p + d->size * 0.5f, d->size * 0.5f};
}

}  // namespace engine
