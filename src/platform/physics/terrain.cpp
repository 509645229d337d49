/*
 * Stores a terrain's height grid and painted layer weights and samples them, by grid position or
 * by world point. TerrainCollider subtracts its object's position from a world point and hands
 * TerrainData the rest, as a share of the size for heights and normals or as an offset in metres
 * for the alpha map. Both setters check the sample count before taking over the vector, so a
 * rejected call keeps the old data and version. The readers depend on that check: they clamp their
 * coordinates and then index directly.
 */
#include "platform/physics/terrain.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"

namespace engine {

void TerrainData::SetHeights(int resolution, std::vector<float> heights01) {
    // Testing the resolution first keeps negative values out of the casts, and multiplying as
    // size_t avoids int overflow.
    if (resolution < 2 || heights01.size() != static_cast<size_t>(resolution) * static_cast<size_t>(resolution)) {
        Log::Error("Terrain heights need resolution × resolution samples (resolution ", resolution, ", got ",
                   heights01.size(), "); heights left unchanged");
        return;
    }
    for (float& h : heights01) h = std::isfinite(h) ? std::clamp(h, 0.0f, 1.0f) : 0.0f;
    res_ = resolution;
    heights_ = std::move(heights01);
    ++version_;
}

void TerrainData::SetFlat(int resolution, float height01) {
    resolution = std::max(resolution, 2);
    SetHeights(resolution, std::vector<float>(static_cast<size_t>(resolution) * static_cast<size_t>(resolution), height01));
}

float TerrainData::GetHeight01(int x, int z) const {
    if (res_ < 2) return 0;
    x = std::clamp(x, 0, res_ - 1);
    z = std::clamp(z, 0, res_ - 1);
    return heights_[static_cast<size_t>(z) * static_cast<size_t>(res_) + static_cast<size_t>(x)];
}

// The collider splits each cell along the diagonal from (x, z+1) to (x+1, z).
float TerrainData::GetInterpolatedHeight(float u, float v) const {
    if (res_ < 2) return 0;
    float gx = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(res_ - 1);
    float gz = std::clamp(v, 0.0f, 1.0f) * static_cast<float>(res_ - 1);
    // Stopping at res_ - 2 puts the far edge into the last cell with a fraction of 1: at
    // resolution 129, u = 1 gives gx = 128, x = 127 and fx = 1.
    int x = std::min(static_cast<int>(gx), res_ - 2), z = std::min(static_cast<int>(gz), res_ - 2);
    float fx = gx - static_cast<float>(x), fz = gz - static_cast<float>(z);
    float h00 = GetHeight01(x, z), h10 = GetHeight01(x + 1, z), h01 = GetHeight01(x, z + 1), h11 = GetHeight01(x + 1, z + 1);
    float h;
    // Each triangle is a plane through its three corners, and both agree on the shared diagonal.
    // With h10 = h01 = 0.5 and the other corners 0, the cell's centre is 0.5, where bilinear
    // blending would give 0.25 and miss the collider's surface.
    if (fx + fz <= 1) h = h00 + (h10 - h00) * fx + (h01 - h00) * fz;
    else h = h11 + (h01 - h11) * (1 - fx) + (h10 - h11) * (1 - fz);
    return h * size.y;
}

Vector3 TerrainData::GetInterpolatedNormal(float u, float v) const {
    if (res_ < 2) return Vector3::up();
    float cx = size.x / static_cast<float>(res_ - 1), cz = size.z / static_cast<float>(res_ - 1);
    float du = 1.0f / static_cast<float>(res_ - 1), dv = du;
    float hl = GetInterpolatedHeight(u - du, v), hr = GetInterpolatedHeight(u + du, v);
    float hd = GetInterpolatedHeight(u, v - dv), hu = GetInterpolatedHeight(u, v + dv);
    // Central differences over one cell either side (clamped at the edges).
    float wx = (std::min(u + du, 1.0f) - std::max(u - du, 0.0f)) / du * cx;
    float wz = (std::min(v + dv, 1.0f) - std::max(v - dv, 0.0f)) / dv * cz;
    // A surface rising 1 m over 2 m along x gives (-0.5, 1, 0) before normalising. The small floor
    // prevents a division by zero when the terrain has no width or length.
    Vector3 n{-(hr - hl) / std::max(wx, 1e-6f), 1, -(hu - hd) / std::max(wz, 1e-6f)};
    return n.normalized();
}

void TerrainData::SetAlphamaps(int width, int height, int layers, std::vector<float> weights) {
    // Negative dimensions count as 0 here because casting them would wrap to huge sizes; the test
    // below still rejects them.
    size_t need = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) *
                  static_cast<size_t>(std::max(layers, 0));
    if (width <= 0 || height <= 0 || layers <= 0 || weights.size() != need) {
        Log::Error("Terrain alpha maps need width × height × layers weights (", width, " × ", height, " × ", layers,
                   ", got ", weights.size(), "); alpha maps left unchanged");
        return;
    }
    // Weights are neither limited to 0..1 nor made to sum to 1; only non-finite ones are replaced.
    for (float& w : weights) w = std::isfinite(w) ? w : 0.0f;
    aw_ = width;
    ah_ = height;
    al_ = layers;
    alpha_ = std::move(weights);
    ++version_;
}

std::vector<float> TerrainData::GetAlphamap(int column, int row) const {
    if (aw_ <= 0 || ah_ <= 0 || al_ <= 0) return {};
    column = std::clamp(column, 0, aw_ - 1);
    row = std::clamp(row, 0, ah_ - 1);
    // For a map 4 wide with 3 layers, column 2 of row 1 starts at (1 × 4 + 2) × 3 = 18, so its
    // weights are 18 to 20.
    size_t base = (static_cast<size_t>(row) * static_cast<size_t>(aw_) + static_cast<size_t>(column)) * static_cast<size_t>(al_);
    return {alpha_.begin() + static_cast<long>(base), alpha_.begin() + static_cast<long>(base) + al_};
}

namespace {
int MapIndex(float offset, float extent, int n) {
    if (n <= 0) return 0;
    // 50 m into a 200 m terrain with 512 samples gives 128. An offset equal to the extent gives n,
    // which the last clamp turns into n - 1.
    float f = extent > 0 ? offset / extent * static_cast<float>(n) : 0.0f;
    if (!std::isfinite(f)) f = 0;
    f = std::clamp(f, -1.0f, static_cast<float>(n));  // keep the cast in range
    return std::clamp(static_cast<int>(f), 0, n - 1);  // integer part, toward zero
}
}  // namespace

int TerrainData::AlphamapColumn(float offsetX) const { return MapIndex(offsetX, size.x, aw_); }
int TerrainData::AlphamapRow(float offsetZ) const { return MapIndex(offsetZ, size.z, ah_); }

namespace {
// Works on a raw range so DominantLayerAt can read alpha_ in place. Negative and NaN weights never
// win, and an empty range gives 0.
int DominantOf(const float* weights, size_t n) {
    int best = 0;
    float max = 0;
    for (size_t i = 0; i < n; ++i)
        if (weights[i] > max) {
            max = weights[i];
            best = static_cast<int>(i);
        }
    return best;
}
}  // namespace

int DominantLayer(const std::vector<float>& weights) { return DominantOf(weights.data(), weights.size()); }

int TerrainData::DominantLayerAt(int column, int row) const {
    if (aw_ <= 0 || ah_ <= 0 || al_ <= 0) return 0;
    column = std::clamp(column, 0, aw_ - 1);
    row = std::clamp(row, 0, ah_ - 1);
    size_t base = (static_cast<size_t>(row) * static_cast<size_t>(aw_) + static_cast<size_t>(column)) * static_cast<size_t>(al_);
    return DominantOf(alpha_.data() + base, static_cast<size_t>(al_));
}

Vector3 TerrainCollider::GetPosition() const { return transform()->position(); }

float TerrainCollider::SampleHeight(Vector3 worldPos) const {
    Vector3 o = GetPosition();
    if (!terrainData) return o.y;
    const TerrainData& d = *terrainData;
    float u = d.size.x > 0 ? (worldPos.x - o.x) / d.size.x : 0, v = d.size.z > 0 ? (worldPos.z - o.z) / d.size.z : 0;
    // The negated form also catches NaN coordinates, which fail every comparison and so get the
    // base height.
    if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1)) return o.y;
    return o.y + d.GetInterpolatedHeight(u, v);
}

// Unlike SampleHeight, this has no test for points outside: height samples past the border repeat
// the edge.
Vector3 TerrainCollider::GetInterpolatedNormal(Vector3 worldPos) const {
    if (!terrainData) return Vector3::up();
    Vector3 o = GetPosition();
    const TerrainData& d = *terrainData;
    return d.GetInterpolatedNormal(d.size.x > 0 ? (worldPos.x - o.x) / d.size.x : 0,
                                   d.size.z > 0 ? (worldPos.z - o.z) / d.size.z : 0);
}

std::vector<float> TerrainCollider::GetTextureMix(Vector3 worldPos) const {
    if (!terrainData) return {};
    Vector3 o = GetPosition();
    return terrainData->GetAlphamap(terrainData->AlphamapColumn(worldPos.x - o.x), terrainData->AlphamapRow(worldPos.z - o.z));
}

int TerrainCollider::GetTerrainTexture(Vector3 worldPos) const { return DominantLayer(GetTextureMix(worldPos)); }

TerrainCollider* TerrainCollider::active() {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    auto* w = e->GetSubsystem<PhysicsWorld>();
    // Terrains among the physics world's colliders come first; the engine-wide search covers a
    // missing world or one that lists no terrain.
    if (w)
        for (auto& c : w->impl().colliders)
            if (c->terrain) return c->terrain;
    return e->FindObjectOfType<TerrainCollider>();
}

}  // namespace engine
