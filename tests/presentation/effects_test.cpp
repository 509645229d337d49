/*
 * Checks the wheel's ground lookup and the skid mark buffer without a car. The lookup turns a
 * world position into an alpha map cell and picks the strongest layer, or turns a triangle number
 * into a sub-mesh. The skid mark tests add sections by hand, passing each returned index into the
 * next call, since that index is what links a mark together. The mesh data is written as sections
 * are added and handed to the mesh in the next frame.
 */
#include <gtest/gtest.h>

#include "platform/physics/terrain.h"
#include "platform/render/mesh.h"
#include "presentation/skidmark.h"
#include "presentation/wheels.h"
#include "support/engine_fixture.h"

using engine::Vector3;

namespace {

// A flat terrain 100 × 100 at the origin with a 512 × 512 alpha map of three layers, all
// weights zero but the column under x = 50.1 (column 256) at row 10.
engine::TerrainCollider* MakeTerrain(engine::Engine& e, std::vector<float> column256) {
    auto data = std::make_shared<engine::TerrainData>();
    data->size = {100, 10, 100};
    data->SetFlat(17);
    data->terrainLayers.resize(3);
    std::vector<float> weights(512 * 512 * 3, 0.0f);
    // Cells are stored row by row with their three layers side by side, so layer 0 of this cell is
    // at (10 * 512 + 256) * 3 = 16128.
    for (int l = 0; l < 3; ++l) weights[(10 * 512 + 256) * 3 + l] = column256[static_cast<size_t>(l)];
    data->SetAlphamaps(512, 512, 3, std::move(weights));
    engine::Engine::BuildGuard guard(e);
    auto* o = e.CreateObject("Terrain");
    auto* t = o->AddComponent<engine::TerrainCollider>();
    t->terrainData = data;
    return t;
}

}  // namespace

TEST(Wheels, TextureMixSamplesTheColumnUnderTheWheelAndPicksTheDominantLayer) {
    struct Row { std::vector<float> weights; int dominant; };
    const Row rows[] = {
        {{0.2f, 0.5f, 0.5f}, 1},  // a tie goes to the lower index
        {{0, 0, 0}, 0},
        {{0.1f, 0.2f, 0.7f}, 2},
    };
    for (const Row& r : rows) {
        // Each row gets its own world, so the terrain of an earlier row cannot be sampled.
        engine::testing::TestWorld w;
        MakeTerrain(w.engine(), r.weights);
        auto* wheelObj = w.engine().CreateObject("wheel");
        auto* wheel = wheelObj->AddComponent<Wheels>();
        // Row 10 of 512 over 100 m: z = 2.0 .. 2.19.
        const Vector3 at{50.1f, 0, 2.1f};
        // x = 50.1 gives 50.1 / 100 * 512 = 256.5, column 256, and z = 2.1 gives 10.75, row 10;
        // the fraction is dropped.
        EXPECT_EQ(wheel->GetTextureMix(at), r.weights);
        EXPECT_EQ(wheel->GetTerrainTexture(at), r.dominant);
        EXPECT_EQ(wheel->GetTextureMix({49.9f, 0, 2.1f}), (std::vector<float>{0, 0, 0}));  // column 255
    }
}

TEST(Wheels, HitTriangleFindsItsSubMesh) {
    engine::Mesh m;
    m.indices.assign((10 + 5 + 20) * 3, 0);
    // Start and length count indices, three per triangle: {30, 15} covers triangles 10 to 14. The
    // last range ends at index 105, so triangle 35 belongs to none.
    m.subMeshes = {{0, 30}, {30, 15}, {45, 60}};
    struct Row { int triangle, subMesh; };
    for (Row r : {Row{0, 0}, Row{9, 0}, Row{10, 1}, Row{14, 1}, Row{15, 2}, Row{34, 2}, Row{35, -1}, Row{-1, -1}})
        EXPECT_EQ(Wheels::SubMeshOfTriangle(m, r.triangle), r.subMesh) << r.triangle;
}

class SkidmarkTest : public ::testing::Test {
protected:
    engine::testing::TestWorld w;
    Skidmark* marks = nullptr;
    void SetUp() override {
        marks = w.engine().CreateObject("Skidmarks")->AddComponent<Skidmark>();
        w.Step();
    }
};

TEST_F(SkidmarkTest, SectionsKeepTheirSpacingAndIntensity) {
    const Vector3 up = Vector3::up();
    // A refused section returns -1, the same value that means "no section before", so the caller's
    // next section starts a new mark.
    EXPECT_EQ(marks->AddSkidMark({0, 0, 0}, up, -0.1f, -1), -1);
    EXPECT_EQ(marks->markIndex, 0);  // nothing stored

    const int first = marks->AddSkidMark({0, 0, 0}, up, 1.5f, -1);
    EXPECT_EQ(first, 0);
    // The intensity of 1.5 is limited to 1 before it is scaled to 255.
    EXPECT_EQ(marks->skidmarks[0].Intensity, 255);
    EXPECT_EQ(marks->skidmarks[0].LastIndex, -1);
    EXPECT_FLOAT_EQ(marks->skidmarks[0].Pos.y, Skidmark::GROUND_OFFSET);
    EXPECT_FALSE(marks->updated);  // a mark's first section draws nothing yet

    // The old index comes back, so the caller keeps measuring from the same section until the gap
    // is wide enough.
    EXPECT_EQ(marks->AddSkidMark({0, 0, 0.9f}, up, 1, first), first);  // closer than 1 unit
    EXPECT_EQ(marks->markIndex, 1);

    const int second = marks->AddSkidMark({0, 0, 1.5f}, up, 0.75f, first);
    EXPECT_EQ(second, 1);
    // 0.75 * 255 = 191.25, stored as a whole number.
    EXPECT_EQ(marks->skidmarks[1].Intensity, 191);
    EXPECT_EQ(marks->skidmarks[1].LastIndex, 0);
    // Driving along +Z on flat ground: the edges lie half a mark width either side.
    EXPECT_NEAR(std::fabs(marks->skidmarks[1].Posl.x - marks->skidmarks[1].Posr.x), Skidmark::MARK_WIDTH, 1e-5f);
    // Section i owns vertices 4i to 4i + 3: section 1 repeats the edges of section 0 in 4 and 5
    // and puts its own in 6 and 7.
    EXPECT_EQ(marks->skidmarks[0].Posl, marks->vertices[4]);  // the first section got its edges too
    EXPECT_EQ(marks->vertices[6], marks->skidmarks[1].Posl);
    EXPECT_EQ((std::vector<uint32_t>(marks->triangles.begin() + 6, marks->triangles.begin() + 12)),
              (std::vector<uint32_t>{4, 6, 5, 6, 7, 5}));
    EXPECT_FLOAT_EQ(marks->colors[7].a, 191 / 255.0f);
    EXPECT_TRUE(marks->updated);
    w.Step();
    EXPECT_FALSE(marks->updated);
    // The buffers have a fixed size for 1024 sections, with four vertices and six indices each.
    EXPECT_EQ(marks->marksMesh->vertices.size(), 4096u);
    EXPECT_EQ(marks->marksMesh->indices.size(), 6144u);
}

TEST_F(SkidmarkTest, RingWrapsAndInterleavedMarksStayConnected) {
    const Vector3 up = Vector3::up();
    int a = -1, b = -1;
    // Two marks of 512 sections fill the 1024 slots exactly. They take turns, so each section's
    // predecessor lies two slots back, not one.
    for (int i = 0; i < 512; ++i) {
        a = marks->AddSkidMark({0, 0, 2.0f * i}, up, 1, a);
        b = marks->AddSkidMark({5, 0, 2.0f * i}, up, 1, b);
    }
    EXPECT_EQ(a, 1022);
    EXPECT_EQ(b, 1023);
    EXPECT_EQ(marks->skidmarks[1022].LastIndex, 1020);
    EXPECT_EQ(marks->skidmarks[1023].LastIndex, 1021);
    EXPECT_EQ(marks->markIndex, 0);
    EXPECT_EQ(marks->AddSkidMark({0, 0, 1024}, up, 1, a), 0);  // the oldest slot again
    EXPECT_EQ(marks->skidmarks[0].LastIndex, 1022);
}
