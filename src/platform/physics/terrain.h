#pragma once
// Terrain: a heightmap with painted texture layers, and the collider that carries it.
// The terrain spans size.x × size.z metres from its object's position (its minimum
// corner) towards +X and +Z; heights rise from the object's y. Rotation and scale of
// the object are not applied.

#include <memory>
#include <string>
#include <vector>

#include "platform/physics/collider.h"

namespace engine {

class Texture;

// One painted ground layer; its texture (compared by identity) identifies the ground.
struct TerrainLayer {
    std::string name;
    std::shared_ptr<Texture> texture;
    Vector2 tileSize{15, 15};  // m, the texture repeats this often
};

class TerrainData {
public:
    Vector3 size{100, 20, 100};  // m: width (x), highest height (y), length (z)
    std::vector<TerrainLayer> terrainLayers;

    // ---- Heights: resolution × resolution samples, 0..1 of size.y, row by row along +Z.
    void SetHeights(int resolution, std::vector<float> heights01);  // resolution >= 2
    void SetFlat(int resolution, float height01 = 0);
    int heightmapResolution() const { return res_; }
    const std::vector<float>& heights() const { return heights_; }
    float GetHeight01(int x, int z) const;  // sample, clamped to the grid
    // Height in metres above the terrain's base at normalised (u along x, v along z) 0..1,
    // interpolated over the same triangles the collider uses.
    float GetInterpolatedHeight(float u, float v) const;
    Vector3 GetInterpolatedNormal(float u, float v) const;

    // ---- Alpha maps: width × height samples of one weight per layer, row by row along
    // +Z, layer fastest: index (row × width + column) × layers + layer.
    void SetAlphamaps(int width, int height, int layers, std::vector<float> weights);
    int alphamapWidth() const { return aw_; }
    int alphamapHeight() const { return ah_; }
    int alphamapLayers() const { return al_; }
    // Weights at one sample; column and row are clamped to the map, so a point on or past
    // the far edge reads the last sample. Empty when there is no alpha map.
    std::vector<float> GetAlphamap(int column, int row) const;
    // DominantLayer of GetAlphamap(column, row), without copying the weights; 0 without an alpha map.
    int DominantLayerAt(int column, int row) const;
    // Column and row of the sample under a point given relative to the terrain's corner:
    // integer part of (offset / size) × map size, clamped to the map.
    int AlphamapColumn(float offsetX) const;
    int AlphamapRow(float offsetZ) const;

    // Bumped by every change, so a collider can rebuild.
    int version() const { return version_; }

private:
    int res_ = 0;
    std::vector<float> heights_;
    int aw_ = 0, ah_ = 0, al_ = 0;
    std::vector<float> alpha_;
    int version_ = 0;
};

// Index of the dominant weight: the first one strictly greater than every earlier one,
// the running maximum starting at 0; 0 when every weight is 0. Ties go to the lower index.
int DominantLayer(const std::vector<float>& weights);

class TerrainCollider : public Behaviour<TerrainCollider, Collider> {
public:
    std::shared_ptr<TerrainData> terrainData;

    // The terrain's minimum corner in the world (its object's position).
    Vector3 GetPosition() const;
    // World height of the surface under worldPos (x, z); the base height outside the terrain.
    float SampleHeight(Vector3 worldPos) const;
    Vector3 GetInterpolatedNormal(Vector3 worldPos) const;
    // Layer weights at a world point, one per texture layer in layer order.
    std::vector<float> GetTextureMix(Vector3 worldPos) const;
    // DominantLayer of GetTextureMix.
    int GetTerrainTexture(Vector3 worldPos) const;

    // The first enabled terrain of the current engine's world, or null.
    static TerrainCollider* active();
};

}  // namespace engine
