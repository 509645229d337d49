#pragma once
// Draws a terrain: its heightmap as a grid of chunks, each culled against the view and
// drawn coarser with distance, its texture layers blended by the alpha maps.
// The heightmap, alpha maps and layers are the physics layer's TerrainData (terrain.h);
// the object's position is the terrain's minimum corner and base height. The chunks are
// rebuilt when the data's version changes.

#include <memory>
#include <vector>

#include "platform/render/mesh_renderer.h"
#include "platform/render/texture.h"

namespace engine {

class TerrainData;

class TerrainRenderer : public Behaviour<TerrainRenderer, Renderable> {
public:
    // Null: the data of the TerrainCollider on the same object. The first four texture
    // layers (TerrainData::terrainLayers) are blended by their alpha-map weights.
    std::shared_ptr<TerrainData> terrainData;
    int chunkCells = 32;         // heightmap cells per chunk side at full detail
    float lodDistance = 120;     // m; chunks beyond it use every second sample, beyond 2× every fourth
    Color tint = Color::white();

    Bounds worldBounds() const override;

    // The data drawn: terrainData, else the collider's.
    std::shared_ptr<TerrainData> data() const;
};

}  // namespace engine
