/*
 * Builds a small drivable test world in code: flat two-layer ground, a static wall and a car
 * facing it. The terrain and car builders also work alone and return what they made, while the
 * scene builder combines them with fixed placements. The car is a parent object with the rigid
 * body, and its box and wheels sit on child objects.
 */
#include "platform/physics/sample_scene.h"

#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/terrain.h"
#include "platform/physics/vehicle.h"
#include "platform/physics/wheel_collider.h"

namespace engine {

GameObject* MakeFlatTerrain(Engine& e, float size, int resolution) {
    auto data = std::make_shared<TerrainData>();
    data->size = {size, 20, size};
    data->SetFlat(resolution, 0);
    data->terrainLayers = {{"dirt", nullptr, {15, 15}}, {"grass", nullptr, {15, 15}}};
    // Dirt in a 40 m wide band along Z through the middle, grass elsewhere.
    const int n = 64;
    std::vector<float> alpha(static_cast<size_t>(n * n * 2));
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            // Samples at the texel's centre. With a size of 200, columns 26 to 37 (x = 82.8 to
            // 117.2) are dirt, and column 25 at 79.7 is grass.
            float x = (static_cast<float>(col) + 0.5f) / n * size;
            bool dirt = std::fabs(x - size * 0.5f) < 20;
            size_t i = static_cast<size_t>((row * n + col) * 2);
            // The two layer weights of a texel are interleaved and add up to one.
            alpha[i] = dirt ? 1.0f : 0.0f;
            alpha[i + 1] = dirt ? 0.0f : 1.0f;
        }
    data->SetAlphamaps(n, n, 2, std::move(alpha));
    GameObject* t = e.CreateObject("Terrain");
    t->AddComponent<TerrainCollider>()->terrainData = data;
    return t;
}

VehiclePhysics* MakeSampleCar(Engine& e, Vector3 pos, float yaw, const std::string& name) {
    GameObject* car = e.CreateObject(name);
    car->transform.SetPositionAndRotation(pos, Quaternion::Euler(0, yaw, 0));
    auto* rb = car->AddComponent<RigidBody>();
    rb->mass = 1200;
    rb->angularDrag = 0.05f;
    rb->continuousCollision = true;
    // Below the box's centre at 0.75 m, which makes the car harder to tip over.
    rb->centerOfMass = Vector3{0, 0.35f, 0.05f};

    GameObject* body = e.CreateObject("Body", &car->transform);
    body->transform.localPosition = {0, 0.75f, 0};
    auto* box = body->AddComponent<BoxCollider>();
    // Reaches from 0.45 to 1.05 m above the car's origin, so the underside stays clear of the
    // ground.
    box->size = {1.8f, 0.6f, 4.0f};
    box->material.friction = 0.3f;

    const struct { const char* name; Vector3 at; } mounts[] = {
        {"WheelFL", {-0.8f, 0.6f, 1.3f}},
        {"WheelFR", {0.8f, 0.6f, 1.3f}},
        {"WheelRL", {-0.8f, 0.6f, -1.3f}},
        {"WheelRR", {0.8f, 0.6f, -1.3f}},
    };
    for (const auto& m : mounts) {
        GameObject* w = e.CreateObject(m.name, &car->transform);
        w->transform.localPosition = m.at;
        w->AddComponent<WheelCollider>();
        GameObject* vis = e.CreateObject(std::string(m.name) + "Mesh", &w->transform);
        vis->tag = "Wheel";
    }
    auto* vp = car->AddComponent<VehiclePhysics>();
    car->AddComponent<VehicleDamage>();
    // Starts disabled; a caller that wants this input must enable it.
    car->AddComponent<VehicleStandardInput>()->SetEnabled(false);
    return vp;
}

void BuildPhysicsSampleScene(Engine& e) {
    EnsurePhysics(e);
    // 129 samples make 128 cells of about 1.56 m.
    MakeFlatTerrain(e, 200, 129);
    GameObject* wall = e.CreateObject("Wall");
    wall->tag = "Wall";
    wall->transform.SetPosition({100, 1, 160});
    // Without a rigid body the wall is static. It covers x 70 to 130 and z 159.5 to 160.5, across
    // the path of the car starting at z = 40 with yaw 0.
    wall->AddComponent<BoxCollider>()->size = {60, 2, 1};
    MakeSampleCar(e, {100, 0.6f, 40}, 0);
}

}  // namespace engine
