#pragma once
// Draws a terrain: its heightmap as a grid of chunks, each culled against the view and
// drawn coarser with distance, its texture layers blended by the alpha maps.
// The heightmap and alpha maps are the physics layer's TerrainData; the object's position
// is the terrain's lower-left corner (x, z) and its base height.

#include <memory>
#include <vector>

#include "platform/render/mesh_renderer.h"
#include "platform/render/texture.h"

namespace engine {

class TerrainData;

// A texture layer as drawn: its texture repeats every tileSize metres.
struct TerrainLayerLook {
    std::shared_ptr<Texture> texture;
    Vector2 tileSize{15, 15};  // m
};

class TerrainRenderer : public Behaviour<TerrainRenderer, Renderable> {
public:
    std::shared_ptr<TerrainData> terrainData;
    // Up to four layers are blended (the first four alpha-map layers). Empty: taken from
    // the terrain data's layers.
    std::vector<TerrainLayerLook> layers;
    int chunkCells = 32;         // heightmap cells per chunk side at full detail
    float lodDistance = 120;     // m; chunks beyond it use every second sample, beyond 2× every fourth
    Color tint = Color::white();

    Bounds worldBounds() const override;

    // Renderer bookkeeping: bumps when the data changed and the chunks must be rebuilt.
    void MarkDirty() { ++version_; }
    uint64_t version() const { return version_; }

private:
    uint64_t version_ = 1;
};

}  // namespace engine
