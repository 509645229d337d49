#pragma once
// A small physics scene: flat terrain, a wall tagged "Wall" and one car, for tests, the
// benchmark and `dustline --scene` once the app registers it.

#include "platform/core/engine.h"

namespace engine {

class VehiclePhysics;

// The scene: a 200 × 200 m flat terrain at the origin (centre (100, 0, 100)), a wall
// across +Z at z = 160, and one car "SampleCar" at (100, 0.6, 40) facing +Z.
void BuildPhysicsSampleScene(Engine& e);
// Flat terrain of the given size with its corner at the origin; returns its object.
GameObject* MakeFlatTerrain(Engine& e, float size = 200, int resolution = 129);
// A mid car (1200 kg, four wheels, rear drive) at pos facing `yaw` degrees.
VehiclePhysics* MakeSampleCar(Engine& e, Vector3 pos, float yaw = 0, const std::string& name = "SampleCar");

}  // namespace engine
