// Which ground a tyre is on: the wheel collider's contact names it, or a ray when the
// wheel is in the air.
#include <gtest/gtest.h>

#include "content/car.h"
#include "content/content.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/terrain.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "presentation/presentation.h"
#include "presentation/wheels.h"
#include "support/engine_fixture.h"

using engine::Vector3;

namespace {

struct GroundWorld {
    engine::testing::TestWorld w;
    engine::Engine& e = w.engine();
    std::vector<content::SurfaceInfo> surfaces;
    GroundWorld() {
        content::RegisterContent(e);
        surfaces = content::SurfaceTable(e);
    }
    // A flat terrain painted with surface 0 where z < 0 and surface 1 where z >= 0.
    void SplitTerrain() {
        engine::Engine::BuildGuard guard(e);
        auto data = std::make_shared<engine::TerrainData>();
        data->size = {200, 10, 200};
        data->SetFlat(33);
        data->terrainLayers = {{surfaces[0].name, surfaces[0].texture}, {surfaces[1].name, surfaces[1].texture}};
        std::vector<float> weights;
        for (int row = 0; row < 64; ++row)
            for (int col = 0; col < 64; ++col) weights.insert(weights.end(), {row < 32 ? 1.0f : 0.0f, row < 32 ? 0.0f : 1.0f});
        data->SetAlphamaps(64, 64, 2, weights);
        auto* t = e.CreateObject("Terrain");
        t->transform.SetPosition({-100, 0, -100});
        t->AddComponent<engine::TerrainCollider>()->terrainData = data;
    }
    // A slab whose material (returned) shows surface `row`, top at y = 0.
    std::shared_ptr<engine::Material> Slab(size_t row) {
        engine::Engine::BuildGuard guard(e);
        auto* g = e.CreateObject("Slab");
        g->transform.SetPosition({0, -0.5f, 0});
        g->AddComponent<engine::BoxCollider>()->size = {40, 1, 40};
        auto mat = std::make_shared<engine::Material>("Slab");
        mat->mainTexture = surfaces[row].texture;
        g->AddComponent<engine::MeshRenderer>(engine::Mesh::Box({40, 1, 40}), mat);
        return mat;
    }
    std::vector<Wheels*> Car(Vector3 at) {
        auto car = content::LoadCar("TypeR_3");
        e.RegisterTemplate("PlayerCars/test", [car](engine::GameObject& g) {
            content::BuildCarBody(g, *car, content::CarUse::Player);
            presentation::AddCarEffects(g, *car);
        });
        engine::GameObject* inst = e.Instantiate(*e.LoadTemplate("PlayerCars/test"), at);
        w.Step(30);  // settle on the wheels
        return inst->GetComponentsInChildren<Wheels>();
    }
};

TEST(WheelsGround, EachTyreTakesTheGroundItsWheelColliderStandsOn) {
    GroundWorld g;
    ASSERT_GE(g.surfaces.size(), 2u);
    g.SplitTerrain();
    // Facing +z across the paint line: front wheels on surface 1, rear wheels on surface 0.
    const auto wheels = g.Car({0, 0.3f, 0});
    ASSERT_EQ(wheels.size(), 4u);
    for (Wheels* wh : wheels) {
        engine::WheelHit contact;
        ASSERT_TRUE(wh->_wc->GetGroundHit(contact));
        const bool front = wh->transform()->position().z > 0;
        EXPECT_EQ(wh->currentTexture, g.surfaces[front ? 1 : 0].texture) << wh->gameObject()->name;
        EXPECT_EQ(wh->hit.collider, contact.collider);
    }
}

TEST(WheelsGround, MeshGroundGivesItsMaterialAndARayFindsItUnderAWheelInTheAir) {
    GroundWorld g;
    ASSERT_GE(g.surfaces.size(), 2u);
    auto slab = g.Slab(1);
    const auto wheels = g.Car({0, 0.3f, 0});
    ASSERT_EQ(wheels.size(), 4u);
    for (Wheels* wh : wheels) EXPECT_EQ(wh->currentTexture, g.surfaces[1].texture);

    // Repainted, then held 5 cm above the slab with the suspension hanging free: the wheel
    // colliders lose the ground, the short ray down still finds the new paint.
    slab->mainTexture = g.surfaces[0].texture;
    engine::RigidBody* rb = wheels[0]->_wc->attachedRigidbody();
    ASSERT_NE(rb, nullptr);
    float lowest = 1e9f;
    for (Wheels* wh : wheels) {
        const engine::WheelCollider& wc = *wh->_wc;
        lowest = std::min(lowest, wc.transform()->position().y - wc.suspensionDistance - wc.radius);
    }
    rb->useGravity = false;
    auto hold = [&](float dy) {
        rb->transform()->SetPosition(rb->transform()->position() + Vector3{0, dy, 0});
        rb->velocity = rb->angularVelocity = {};
        g.w.Step(1);
    };
    hold(0.05f - lowest);
    for (Wheels* wh : wheels) {
        EXPECT_FALSE(wh->_wc->isGrounded());
        EXPECT_EQ(wh->currentTexture, g.surfaces[0].texture) << wh->gameObject()->name;
    }

    // Far above: nothing under the tyres, so they keep the ground they last had.
    slab->mainTexture = g.surfaces[1].texture;
    hold(30);
    for (Wheels* wh : wheels) EXPECT_EQ(wh->currentTexture, g.surfaces[0].texture);
}

}  // namespace
