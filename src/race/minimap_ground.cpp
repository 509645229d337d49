/*
 * Turns the terrain into a small lit picture and hangs it on a flat quad. Start collects the
 * terrain data, the sun and the ambient colour from the scene and hands them as plain values to
 * PaintGround, which creates no scene object and returns only a texture. PaintGround reduces each
 * ground layer to one mean colour, mixes these by the alpha map at every texel and multiplies the
 * result by the light. Picture and quad must agree on direction: u runs along x and v along z in
 * both, or the map would appear mirrored or turned.
 */
#include "race/minimap_ground.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/terrain.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/terrain_renderer.h"
#include "platform/render/texture.h"

namespace race::detail {

using engine::Color;
using engine::Vector3;

namespace {
// Averages red, green and blue over pixels of four bytes each; the fourth byte is ignored. Two
// pixels with red 255 and 0 sum to 255, and 255 / (2 × 255) gives 0.5. A missing or empty texture
// gives mid grey before the division is reached.
Color MeanColour(const std::shared_ptr<engine::Texture>& t) {
    if (!t || t->pixels().empty()) return {0.5f, 0.5f, 0.5f, 1};
    const auto& px = t->pixels();
    double sum[3] = {0, 0, 0};
    size_t n = px.size() / 4;
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) sum[c] += px[i * 4 + static_cast<size_t>(c)];
    auto f = [&](int c) { return static_cast<float>(sum[c] / (static_cast<double>(n) * 255.0)); };
    return {f(0), f(1), f(2), 1};
}
}  // namespace

std::shared_ptr<engine::Texture> PaintGround(const engine::TerrainData& d, int texels, Vector3 sunDir, Color sunColor,
                                             Color ambient) {
    // The upper bound also limits the buffer: 2048 × 2048 × 4 bytes is 16 MiB.
    texels = std::clamp(texels, 2, 2048);
    Color layer[4];
    // All four entries are filled, so the blend may index by alpha map channel even when the
    // terrain lists fewer layers.
    for (int l = 0; l < 4; ++l)
        layer[l] = l < static_cast<int>(d.terrainLayers.size()) ? MeanColour(d.terrainLayers[static_cast<size_t>(l)].texture)
                                                                 : Color{0.5f, 0.5f, 0.5f, 1};
    const int aw = d.alphamapWidth(), ah = d.alphamapHeight(), al = std::min(4, d.alphamapLayers());
    Vector3 toSun = (sunDir * -1.0f).normalized();
    std::vector<uint8_t> px(static_cast<size_t>(texels) * static_cast<size_t>(texels) * 4);
    // Clamped before the cast, because bright light can push a channel above 1: 1.2 is stored as
    // 255, and 0.5 as 128.
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < texels; ++y)
        for (int x = 0; x < texels; ++x) {
            // Samples the texel's centre: at 512 texels, u runs from about 0.001 to 0.999 and does
            // not touch the terrain's edge.
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(texels);
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(texels);
            Color c = layer[0];
            if (aw > 0 && ah > 0 && al > 0) {
                auto w = d.GetAlphamap(std::min(aw - 1, static_cast<int>(u * static_cast<float>(aw))),
                                       std::min(ah - 1, static_cast<int>(v * static_cast<float>(ah))));
                float sum = 0;
                c = {0, 0, 0, 1};
                for (int l = 0; l < al; ++l) {
                    float wl = w[static_cast<size_t>(l)];
                    c.r += layer[l].r * wl, c.g += layer[l].g * wl, c.b += layer[l].b * wl;
                    sum += wl;
                }
                // Dividing by the sum keeps the brightness right when the weights read do not add
                // up to 1, as when channels past the fourth are left out. With next to no weight
                // the first layer stands in, which also avoids dividing by zero.
                if (sum > 1e-4f) c.r /= sum, c.g /= sum, c.b /= sum;
                else c = layer[0];
            }
            float facing = std::max(0.0f, Vector3::Dot(d.GetInterpolatedNormal(u, v), toSun));
            size_t i = (static_cast<size_t>(y) * static_cast<size_t>(texels) + static_cast<size_t>(x)) * 4;
            px[i] = byte(c.r * (ambient.r + sunColor.r * facing));
            px[i + 1] = byte(c.g * (ambient.g + sunColor.g * facing));
            px[i + 2] = byte(c.b * (ambient.b + sunColor.b * facing));
            px[i + 3] = 255;
        }
    auto tex = engine::Texture::FromPixels("MinimapGround", texels, texels, std::move(px));
    tex->wrap = engine::TextureWrap::Clamp;
    return tex;
}

}  // namespace race::detail

void MinimapGround::Start() {
    using engine::Color;
    using engine::Vector3;
    if (engine().headless()) return;
    auto* terrain = engine().FindObjectOfType<engine::TerrainRenderer>();
    auto data = terrain ? terrain->data() : nullptr;
    if (!data || data->heightmapResolution() < 2) return;
    Vector3 sunDir{0.3f, -0.8f, 0.5f};
    Color sunColor{0.9f, 0.88f, 0.82f, 1};
    // PaintGround takes no intensity, so it is multiplied into the colour here; the values set
    // above serve a scene without a light.
    if (auto* sun = engine().FindObjectOfType<engine::Light>()) {
        sunDir = sun->transform()->forward();
        sunColor = {sun->color.r * sun->intensity, sun->color.g * sun->intensity, sun->color.b * sun->intensity, 1};
    }
    auto tex = race::detail::PaintGround(*data, texels, sunDir.normalized(), sunColor,
                                         engine::RenderSettings::Current().ambientLight);

    // A metre under the terrain's base height: far below the pointers, and hidden under the
    // ground for a camera that draws every layer.
    engine::Vector3 o = terrain->transform()->position() - Vector3{0, 1, 0};
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "MinimapGround";
    // The corners are world positions, so the object that carries the mesh must stay at the
    // origin.
    mesh->vertices = {{o.x, o.y, o.z}, {o.x, o.y, o.z + data->size.z}, {o.x + data->size.x, o.y, o.z + data->size.z},
                      {o.x + data->size.x, o.y, o.z}};
    mesh->uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    mesh->normals = std::vector<Vector3>(4, Vector3::up());
    mesh->indices = {0, 1, 2, 0, 2, 3};
    mesh->RecalculateBounds();
    // Unlit, because the sun and ambient light are already in the picture and would otherwise
    // count twice.
    auto mat = std::make_shared<engine::Material>("MinimapGround", Color::white(), engine::Shader::Unlit);
    mat->mainTexture = tex;
    mat->doubleSided = true;
    auto* ground = engine().CreateObject("Minimap_Ground");
    ground->layer = engine::Layers::Minimap;
    ground->AddComponent<engine::MeshRenderer>(mesh, mat);
}
