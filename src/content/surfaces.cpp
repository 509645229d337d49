/*
 * Keeps a table of grounds and derives textures and surface records from it. SurfaceTexture asks
 * the engine for a texture first, and only when there is none paints one from the palette row and
 * registers it under the same path. SurfaceTable goes through the palette in order, fetching each
 * row's texture and the skid clip of its ground. Several rows can share a Surface, and with it the
 * clip, while differing in colour.
 */
#include "content/surfaces.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "content/content.h"
#include "platform/audio/audio.h"
#include "platform/render/texture.h"

namespace content {

// These texts also end the skid sound paths. A value that is none of the listed ones falls through
// the switch and counts as dirt.
const char* SurfaceName(Surface s) {
    switch (s) {
        case Surface::Dirt: return "dirt";
        case Surface::Gravel: return "gravel";
        case Surface::Grass: return "grass";
        case Surface::Sand: return "sand";
        case Surface::Snow: return "snow";
        case Surface::Mud: return "mud";
        case Surface::Rock: return "rock";
    }
    return "dirt";
}

namespace detail {

// Built on the first call and kept until the program ends, so pointers into it stay valid. Names
// must be unique, because the search stops at the first match, and they also form the texture
// paths.
const std::vector<SurfacePalette>& Palette() {
    // Loose grounds skid early and leave marks; rock and grass grip or hide them.
    static const std::vector<SurfacePalette> p = {
        {"dirt", Surface::Dirt, {0.55f, 0.42f, 0.29f, 1}, {0.40f, 0.30f, 0.20f, 1}, 0.5f, 0.16f, 0.3f, true},
        {"dirt_red", Surface::Dirt, {0.68f, 0.38f, 0.22f, 1}, {0.52f, 0.27f, 0.15f, 1}, 0.5f, 0.16f, 0.3f, true},
        {"dirt_dark", Surface::Dirt, {0.40f, 0.31f, 0.22f, 1}, {0.30f, 0.23f, 0.16f, 1}, 0.5f, 0.16f, 0.3f, true},
        {"gravel", Surface::Gravel, {0.58f, 0.56f, 0.52f, 1}, {0.38f, 0.36f, 0.34f, 1}, 0.8f, 0.14f, 0.3f, true},
        {"grass", Surface::Grass, {0.33f, 0.50f, 0.22f, 1}, {0.25f, 0.40f, 0.16f, 1}, 0.4f, 0.2f, 0.4f, false},
        {"grass_dry", Surface::Grass, {0.58f, 0.56f, 0.30f, 1}, {0.46f, 0.43f, 0.22f, 1}, 0.45f, 0.2f, 0.4f, false},
        {"grass_jungle", Surface::Grass, {0.16f, 0.36f, 0.13f, 1}, {0.10f, 0.26f, 0.09f, 1}, 0.5f, 0.2f, 0.4f, false},
        {"sand", Surface::Sand, {0.84f, 0.72f, 0.50f, 1}, {0.74f, 0.62f, 0.42f, 1}, 0.35f, 0.12f, 0.25f, true},
        {"snow", Surface::Snow, {0.93f, 0.95f, 0.98f, 1}, {0.82f, 0.86f, 0.93f, 1}, 0.3f, 0.1f, 0.2f, true},
        {"snow_packed", Surface::Snow, {0.80f, 0.82f, 0.86f, 1}, {0.66f, 0.68f, 0.72f, 1}, 0.45f, 0.1f, 0.2f, true},
        {"mud", Surface::Mud, {0.31f, 0.24f, 0.17f, 1}, {0.22f, 0.17f, 0.12f, 1}, 0.5f, 0.12f, 0.25f, true},
        {"rock", Surface::Rock, {0.50f, 0.47f, 0.44f, 1}, {0.36f, 0.34f, 0.32f, 1}, 0.6f, 0.25f, 0.4f, false},
        {"rock_red", Surface::Rock, {0.62f, 0.36f, 0.26f, 1}, {0.45f, 0.25f, 0.18f, 1}, 0.6f, 0.25f, 0.4f, false},
    };
    return p;
}

// The match is exact, and an unknown name gives null, which callers have to test.
const SurfacePalette* FindSurface(const std::string& name) {
    for (auto& s : Palette())
        if (name == s.name) return &s;
    return nullptr;
}

namespace {
// Grainy ground: two octaves of value noise plus single-pixel specks; tiles seamlessly.
std::shared_ptr<engine::Texture> MakeGroundTexture(const SurfacePalette& p) {
    // Both lattices divide this size evenly: 8 cells of 8 pixels and 16 cells of 4.
    const int n = 64;
    // Seeding from the name gives each row its own pattern. Lattices and specks draw from this one
    // generator, so changing the order or number of draws changes the picture.
    std::mt19937 rng(static_cast<uint32_t>(std::hash<std::string>{}(p.name)));
    std::uniform_real_distribution<float> u(0, 1);
    auto lattice = [&](int cells) {
        std::vector<float> v(static_cast<size_t>(cells * cells));
        for (auto& x : v) x = u(rng);
        return v;
    };
    auto coarse = lattice(8), fine = lattice(16);
    auto sample = [](const std::vector<float>& v, int cells, float x, float y) {
        float fx = x * cells, fy = y * cells;
        int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        float tx = fx - x0, ty = fy - y0;
        // Eases the blend towards the cell borders, so that 0.25 becomes about 0.16; a straight
        // blend would show the grid as creases.
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        // The remainder wraps the last cell round to the first column or row, which is what makes
        // opposite edges meet.
        auto at = [&](int i, int j) { return v[static_cast<size_t>((j % cells) * cells + (i % cells))]; };
        float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
        float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
        return a + (b - a) * ty;
    };
    std::vector<uint8_t> px(static_cast<size_t>(n * n * 4));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float fx = static_cast<float>(x) / n, fy = static_cast<float>(y) / n;
            // The weights add up to 1, so the blend stays within 0..1.
            float t = 0.6f * sample(coarse, 8, fx, fy) + 0.4f * sample(fine, 16, fx, fy);
            // Grain sets how many pixels are specks: 0.8 for gravel marks about one in five.
            float speck = u(rng) < p.grain * 0.25f ? 1.0f : 0.0f;
            // Noise below the middle clamps to the plain base colour unless a speck lifts it. For
            // gravel, noise of 0.75 gives 0.24, and a speck raises that to 0.64.
            float m = std::clamp((t - 0.5f) * 1.2f * p.grain + 0.5f * p.grain * speck, 0.0f, 1.0f);
            engine::Color c = engine::Color::Lerp(p.base, p.speck, m);
            // Brightness varies from 0.92 to 1.08. Bright grounds such as snow can pass 1 this
            // way, so the channels are clamped before they become bytes.
            float shade = 0.92f + 0.16f * t;
            size_t i = static_cast<size_t>((y * n + x) * 4);
            px[i] = static_cast<uint8_t>(std::clamp(c.r * shade, 0.0f, 1.0f) * 255);
            px[i + 1] = static_cast<uint8_t>(std::clamp(c.g * shade, 0.0f, 1.0f) * 255);
            px[i + 2] = static_cast<uint8_t>(std::clamp(c.b * shade, 0.0f, 1.0f) * 255);
            px[i + 3] = 255;
        }
    return engine::Texture::FromPixels(std::string("Surfaces/") + p.name, n, n, std::move(px));
}
}  // namespace

}  // namespace detail

std::shared_ptr<engine::Texture> SurfaceTexture(engine::Engine& e, const std::string& name) {
    const std::string path = "Surfaces/" + name;
    if (auto t = e.LoadAsset<engine::Texture>(path)) return t;
    const auto* p = detail::FindSurface(name);
    // Nothing is registered for an unknown name, so a later call searches again.
    if (!p) return nullptr;
    auto t = detail::MakeGroundTexture(*p);
    // Registered under the path tried above, so that the next request can find it instead of
    // painting again.
    e.RegisterAsset<engine::Texture>(path, t);
    return t;
}

std::vector<SurfaceInfo> SurfaceTable(engine::Engine& e) {
    std::vector<SurfaceInfo> rows;
    for (auto& p : detail::Palette()) {
        SurfaceInfo r;
        r.name = p.name;
        r.surface = p.surface;
        r.texture = SurfaceTexture(e, p.name);
        r.skidSound = e.LoadAsset<engine::AudioClip>(SkidSoundPath(p.surface));
        // A quarter of the way to white: a red of 0.55 becomes about 0.66.
        r.smokeColor = engine::Color::Lerp(p.base, engine::Color::white(), 0.25f);
        // Set after the blend, which also mixes alpha and would overwrite it.
        r.smokeColor.a = p.surface == Surface::Snow ? 0.7f : 0.5f;
        r.sidewaySlipLimit = p.sidewaySlipLimit;
        r.forwardSlipLimit = p.forwardSlipLimit;
        r.allowSkidmark = p.allowSkidmark;
        rows.push_back(std::move(r));
    }
    return rows;
}

// Depends on the Surface alone, so dirt and dirt_red both lead to Skid/dirt.
std::string SkidSoundPath(Surface s) { return std::string("Skid/") + SurfaceName(s); }

}  // namespace content
