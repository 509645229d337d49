// Ten cars with AI-like inputs on a 257 × 257 terrain ringed by a few hundred wall
// boxes, stepped at the fixed step with no rendering.
// Counters: simulated seconds per wall second, and microseconds per car per step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sample_scene.h"
#include "platform/physics/terrain.h"
#include "platform/physics/vehicle.h"

namespace {

using namespace engine;

struct PhysicsRace {
    std::unique_ptr<Engine> engine;
    std::vector<VehiclePhysics*> cars;
    PhysicsWorld* world = nullptr;

    PhysicsRace() {
        EngineConfig cfg;
        cfg.dataDir = std::filesystem::temp_directory_path() / "dustline-bench";
        std::filesystem::create_directories(cfg.dataDir);
        cfg.logToFile = false;
        cfg.seed = 1;
        engine = std::make_unique<Engine>(cfg);
        Engine& e = *engine;
        world = EnsurePhysics(e);
        // Gently rolling terrain.
        auto data = std::make_shared<TerrainData>();
        data->size = {400, 20, 400};
        std::vector<float> h(257 * 257);
        for (int z = 0; z < 257; ++z)
            for (int x = 0; x < 257; ++x)
                h[static_cast<size_t>(z * 257 + x)] = 0.05f + 0.02f * std::sin(x * 0.1f) * std::cos(z * 0.13f);
        data->SetHeights(257, h);
        GameObject* t = e.CreateObject("Terrain");
        t->AddComponent<TerrainCollider>()->terrainData = data;
        // Walls: 300 boxes on two rings around the centre.
        for (int i = 0; i < 300; ++i) {
            float a = static_cast<float>(i % 150) / 150.0f * 2 * kPi;
            float r = i < 150 ? 150.0f : 90.0f;
            GameObject* w = e.CreateObject("Wall");
            w->tag = "Wall";
            w->transform.SetPositionAndRotation({200 + r * std::cos(a), 2, 200 + r * std::sin(a)},
                                               Quaternion::Euler(0, -a * kRad2Deg, 0));
            w->AddComponent<BoxCollider>()->size = {1, 2, 6.5f};
        }
        for (int i = 0; i < 10; ++i) cars.push_back(MakeSampleCar(e, {200 + 120, 2, 200 + (i - 5) * 6.0f}, 0));
    }

    // Each car steers along the circle of radius 120 around the centre, like a driver following its route.
    void Drive() {
        for (VehiclePhysics* c : cars) {
            Vector3 p = c->transform()->position() - Vector3{200, 0, 200};
            Vector3 tangent = Vector3{-p.z, 0, p.x}.normalized();
            Vector3 target = (tangent * 15 + Vector3{-p.x, 0, -p.z}.normalized() * (p.magnitude() - 120) * 0.5f);
            Vector3 local = c->transform()->InverseTransformDirection(target);
            c->steerInput = std::clamp(std::atan2(local.x, local.z) * 2, -1.0f, 1.0f);
            c->throttleInput = c->speed() < 25 ? 1.0f : 0.2f;
            c->brakeInput = 0;
        }
    }
};

void BM_PhysicsTenCars(benchmark::State& state) {
    PhysicsRace race;
    Engine& e = *race.engine;
    const float dt = e.fixedDeltaTime();
    for (int i = 0; i < 50; ++i) e.Step(dt);  // settle
    long steps = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        race.Drive();
        e.Step(dt);  // one frame = one physics step
        ++steps;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["sim_s_per_wall_s"] = steps * dt / wall;
    state.counters["us_per_car_step"] = wall * 1e6 / static_cast<double>(steps) / 10.0;
}
BENCHMARK(BM_PhysicsTenCars)->Iterations(15000)->Unit(benchmark::kMicrosecond);

// The physics step alone, without the engine's frame around it.
void BM_PhysicsStepOnly(benchmark::State& state) {
    PhysicsRace race;
    Engine& e = *race.engine;
    const float dt = e.fixedDeltaTime();
    for (int i = 0; i < 50; ++i) e.Step(dt);
    long steps = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        race.Drive();
        race.world->FixedStep(dt);
        ++steps;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["sim_s_per_wall_s"] = steps * dt / wall;
    state.counters["us_per_car_step"] = wall * 1e6 / static_cast<double>(steps) / 10.0;
}
BENCHMARK(BM_PhysicsStepOnly)->Iterations(15000)->Unit(benchmark::kMicrosecond);

}  // namespace
