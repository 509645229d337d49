/*
 * Builds a complete player car over a painted terrain, lets it settle, then pushes it sideways and
 * looks for smoke and skid marks. The ground's texture links the parts: the terrain layer carries
 * it, the wheels look it up among the surfaces, and the smoke template is chosen by the surface's
 * name.
 */
#include <gtest/gtest.h>

#include "content/car.h"
#include "content/content.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/terrain.h"
#include "platform/render/particle_system.h"
#include "presentation/presentation.h"
#include "presentation/skidmark.h"
#include "presentation/wheels.h"
#include "support/engine_fixture.h"

using engine::Vector3;

// A car sliding sideways over a terrain painted with one ground: every wheel knows the
// ground, smokes and lays marks.
TEST(CarEffects, SlidingCarSmokesAndLaysMarksOnItsGround) {
    engine::testing::TestWorld w;
    auto& e = w.engine();
    content::RegisterContent(e);
    auto car = content::LoadCar("TypeR_3");
    ASSERT_TRUE(car);
    const auto surfaces = content::SurfaceTable(e);
    ASSERT_FALSE(surfaces.empty());
    const content::SurfaceInfo& ground = surfaces.front();

    {
        engine::Engine::BuildGuard guard(e);
        auto data = std::make_shared<engine::TerrainData>();
        data->size = {200, 10, 200};
        data->SetFlat(33);
        data->terrainLayers = {{ground.name, ground.texture}};
        // One layer with full weight in all 64 × 64 cells makes the same ground dominant wherever
        // a wheel stands.
        data->SetAlphamaps(64, 64, 1, std::vector<float>(64 * 64, 1.0f));
        auto* t = e.CreateObject("Terrain");
        // The terrain is 200 units wide, so this offset centres it under the car at the origin.
        t->transform.SetPosition({-100, 0, -100});
        t->AddComponent<engine::TerrainCollider>()->terrainData = data;
        e.CreateObject("Skidmarks")->AddComponent<Skidmark>();
    }
    e.RegisterTemplate("PlayerCars/test", [&](engine::GameObject& g) {
        content::BuildCarBody(g, *car, content::CarUse::Player);
        presentation::AddCarEffects(g, *car);
    });
    engine::GameObject* inst = e.Instantiate(*e.LoadTemplate("PlayerCars/test"), Vector3{0, 0.3f, 0});
    w.Step(30);  // settle on the wheels

    auto wheels = inst->GetComponentsInChildren<Wheels>();
    ASSERT_EQ(wheels.size(), 4u);
    EXPECT_EQ(wheels[0]->surfaceTypes.size(), surfaces.size());
    EXPECT_EQ(wheels[0]->currentTexture, ground.texture);
    // An instantiated template gets "(Clone)" after its name, and the smoke is looked up as a
    // child of the wheel under that name.
    const std::string smoke = e.LoadTemplate(presentation::TyreSmokeTemplate(ground.name))->name + "(Clone)";
    EXPECT_NE(wheels[0]->transform()->Find(smoke), nullptr);

    inst->GetComponent<engine::RigidBody>()->velocity = {12, 0, 0};  // sliding sideways
    w.Step(3);
    auto* marks = e.FindObjectOfType<Skidmark>();
    bool smoking = false;
    // One emitting particle system on one wheel is enough.
    for (Wheels* wh : wheels)
        for (auto* ps : wh->GetComponentsInChildren<engine::ParticleSystem>())
            smoking = smoking || ps->emissionEnabled();
    EXPECT_TRUE(smoking);
    // The index starts at 0 and moves on with each stored section, so a positive value proves that
    // marks were laid.
    EXPECT_GT(marks->markIndex, 0);
}
