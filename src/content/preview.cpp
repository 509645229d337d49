/*
 * Paints a picture of a track from above and makes the particle material in its dust colour. The
 * bounds of the track line give a world window; each pixel maps to a point in it, blends the
 * terrain layers there and is shaded by slope. The start line is drawn last, through the inverse
 * of that mapping, so the two formulas must change together.
 */
#include <algorithm>
#include <cmath>

#include "content/content.h"
#include "content/surfaces.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"

namespace content {

using engine::Color;
using engine::Vector3;

std::shared_ptr<engine::Texture> DrawTrackPreview(const TrackDef& t, int width, int height) {
    // Frame the circuit with a margin, keeping the picture's aspect.
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (auto& p : t.line) {
        minX = std::min(minX, p.position.x), maxX = std::max(maxX, p.position.x);
        minZ = std::min(minZ, p.position.z), maxZ = std::max(maxZ, p.position.z);
    }
    float cx = (minX + maxX) * 0.5f, cz = (minZ + maxZ) * 0.5f;
    // Adds 30 units on each side.
    float spanX = (maxX - minX) + 60, spanZ = (maxZ - minZ) + 60;
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    // Only the span that is too short grows, so nothing is cropped. For a 2:1 picture, spans of
    // 300 by 200 become 400 by 200.
    if (spanX / spanZ < aspect) spanX = spanZ * aspect;
    else spanZ = spanX / aspect;
    const auto& td = t.terrain;
    Color layerColor[4];
    for (int k = 0; k < 4; ++k) {
        const auto* p = detail::FindSurface(td.layers[static_cast<size_t>(k)].texture);
        // A layer whose texture is not in the palette is painted grey.
        layerColor[k] = p ? p->base : Color{0.5f, 0.5f, 0.5f, 1};
    }
    const int as = td.alphaSize;
    std::vector<uint8_t> px(static_cast<size_t>(width * height * 4));
    Vector3 sun = Vector3{-0.5f, 1.0f, 0.4f}.normalized();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The first and last pixels land exactly on the window's edges, so width and height
            // must be at least 2.
            float wx = cx + (static_cast<float>(x) / (width - 1) - 0.5f) * spanX;
            float wz = cz + (static_cast<float>(y) / (height - 1) - 0.5f) * spanZ;
            // The far edge itself would give the index alphaSize, one past the end, and points
            // beyond the terrain would go further, hence the clamp.
            int col = std::clamp(static_cast<int>((wx - td.origin.x) / td.size.x * as), 0, as - 1);
            int row = std::clamp(static_cast<int>((wz - td.origin.z) / td.size.z * as), 0, as - 1);
            const float* w = &td.alpha[static_cast<size_t>((row * as + col) * 4)];
            // Beyond the terrain the first layer alone is used, dimmed to 0.6 below.
            static const float kBeyond[4] = {1, 0, 0, 0};
            bool outside = wx < td.origin.x || wz < td.origin.z || wx > td.origin.x + td.size.x || wz > td.origin.z + td.size.z;
            if (outside) w = kBeyond;
            Color c{0, 0, 0, 1};
            for (int k = 0; k < 4; ++k) {
                c.r += layerColor[k].r * w[k];
                c.g += layerColor[k].g * w[k];
                c.b += layerColor[k].b * w[k];
            }
            // Hill shading from the heightmap, stronger away from the road.
            float step = spanX / width;
            // Heights are compared across two steps, which is why the normal's upward part is 2 *
            // step. Flat ground gives a straight-up normal and a light of about 1.05, close to the
            // fixed road value.
            float hx = td.HeightAt(wx + step, wz) - td.HeightAt(wx - step, wz);
            float hz = td.HeightAt(wx, wz + step) - td.HeightAt(wx, wz - step);
            Vector3 n = Vector3{-hx, 2 * step, -hz}.normalized();
            float light = std::clamp(0.55f + 0.6f * Vector3::Dot(n, sun), 0.45f, 1.2f);
            float road = w[kLayerRoad];
            float f = outside ? 0.6f : (road > 0.5f ? 1.05f : light);
            size_t i = static_cast<size_t>((y * width + x) * 4);
            // The factor can exceed 1, so the colour is clamped before it becomes a byte.
            px[i] = static_cast<uint8_t>(std::clamp(c.r * f, 0.0f, 1.0f) * 255);
            px[i + 1] = static_cast<uint8_t>(std::clamp(c.g * f, 0.0f, 1.0f) * 255);
            px[i + 2] = static_cast<uint8_t>(std::clamp(c.b * f, 0.0f, 1.0f) * 255);
            px[i + 3] = 255;
        }
    // A chequered start line across the road.
    const auto& start = t.PointAt(0);
    Vector3 right = Vector3::Cross(Vector3::up(), start.forward).normalized();
    // Thirteen points run from one road edge to the other; on a road 12 wide they lie 1 apart.
    for (int k = -6; k <= 6; ++k) {
        Vector3 p = start.position + right * (start.width * 0.5f * static_cast<float>(k) / 6.0f);
        int x = static_cast<int>(std::lround(((p.x - cx) / spanX + 0.5f) * (width - 1)));
        int y = static_cast<int>(std::lround(((p.z - cz) / spanZ + 0.5f) * (height - 1)));
        for (int d = -1; d <= 1; ++d) {
            int yy = y + d;
            if (x < 0 || x >= width || yy < 0 || yy >= height) continue;
            // The parity of column plus row alternates dark and light squares.
            uint8_t v = ((k + d) & 1) ? 20 : 245;
            size_t i = static_cast<size_t>((yy * width + x) * 4);
            px[i] = px[i + 1] = px[i + 2] = v;
        }
    }
    auto tex = engine::Texture::FromPixels(t.scene, width, height, std::move(px));
    // Clamping keeps filtering at one edge from picking up the opposite edge.
    tex->wrap = engine::TextureWrap::Clamp;
    tex->mipmaps = false;
    return tex;
}

std::shared_ptr<engine::Material> MakeDustMaterial(const TrackDef& t) {
    auto m = std::make_shared<engine::Material>("Dust_" + t.scene, t.dustColor, engine::Shader::Particle);
    return m;
}

}  // namespace content
