#pragma once
// Applies the upgrade level bought in the garage to a race vehicle's simple car or bike
// controller once, when the vehicle is created: the level's increments are added to five
// tuning values. A car driven only by VehiclePhysics is left as it is.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/simple_vehicle.h"

class VehicleUpgrades : public engine::Behaviour<VehicleUpgrades> {
public:
    // The increments of one level over the vehicle's base set-up; levels do not add up.
    struct UpgradeLevels {
        float topSpeed = 0;      // mph
        float acceleration = 0;  // N of boost
        float traction = 0;      // grip multiplier
        float steerHelper = 0;   // 0..1
        float braking = 0;       // N of brake force
    };

    engine::SimpleCarController* car = nullptr;
    engine::SimpleBikeController* motorbike = nullptr;
    std::string resourceName;                 // the object's name without "(Clone)"
    std::vector<UpgradeLevels> upgradeLevels;  // level 1 first

    void Awake() override;
    // Level 0 applies nothing; a level without an entry leaves the base values.
    void ApplyUpgrades(int32_t upgradeLevel);
    void RemapReferences(const engine::CloneMap& m) override {
        car = m(car);
        motorbike = m(motorbike);
    }
};
