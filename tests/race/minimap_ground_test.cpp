// The minimap's painted ground: layer colours placed where the alpha maps put them, the
// right way round, and shaded by the slope facing the sun.

#include <gtest/gtest.h>

#include "platform/physics/terrain.h"
#include "platform/render/texture.h"
#include "race/minimap_ground.h"

namespace {

using engine::Color;

std::shared_ptr<engine::Texture> Solid(Color c) {
    return engine::Texture::Procedural("L", 4, 4, [c](float, float) { return c; });
}

TEST(MinimapGround, PaintsLayersWhereTheAlphaMapsPutThem) {
    engine::TerrainData d;
    d.size = {100, 10, 100};
    d.SetFlat(17);
    // Layer 0 (red) on the low-z half, layer 1 (blue) on the high-z half; the right quarter
    // of the low-z half is an even mix.
    const int n = 8;
    std::vector<float> w(static_cast<size_t>(n * n * 2));
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            float a = row < n / 2 ? (col >= 6 ? 0.5f : 1.0f) : 0.0f;
            w[static_cast<size_t>((row * n + col) * 2)] = a;
            w[static_cast<size_t>((row * n + col) * 2 + 1)] = 1 - a;
        }
    d.SetAlphamaps(n, n, 2, w);
    d.terrainLayers = {{"red", Solid({1, 0, 0, 1}), {5, 5}}, {"blue", Solid({0, 0, 1, 1}), {5, 5}}};

    // Flat ground, sun straight down: full light on every texel.
    auto tex = race::detail::PaintGround(d, 16, {0, -1, 0}, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1});
    ASSERT_EQ(tex->width(), 16);
    auto px = [&](int x, int y) { return &tex->pixels()[static_cast<size_t>((y * 16 + x) * 4)]; };
    EXPECT_EQ(px(2, 2)[0], 255);  // low z: red
    EXPECT_EQ(px(2, 2)[2], 0);
    EXPECT_EQ(px(2, 13)[0], 0);  // high z: blue
    EXPECT_EQ(px(2, 13)[2], 255);
    EXPECT_NEAR(px(14, 2)[0], 128, 1);  // the mix
    EXPECT_NEAR(px(14, 2)[2], 128, 1);
    EXPECT_EQ(px(2, 2)[3], 255);

    // With the sun low in the east, only the ambient half of the light is left on flat ground.
    auto dim = race::detail::PaintGround(d, 16, {-1, 0, 0}, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1});
    EXPECT_NEAR(dim->pixels()[static_cast<size_t>((2 * 16 + 2) * 4)], 128, 1);
}

}  // namespace
