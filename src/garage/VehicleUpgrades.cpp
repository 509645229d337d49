/*
 * Turns the object's name into a settings key, reads the bought level and adds that level's
 * increments to the tuning of the simple controller on the same object. Base tuning and
 * upgradeLevels must be set before Awake runs.
 */
#include "garage/VehicleUpgrades.h"

namespace {
std::string WithoutClone(std::string s) {
    const std::string tag = "(Clone)";
    for (size_t p = s.find(tag); p != std::string::npos; p = s.find(tag)) s.erase(p, tag.size());
    return s;
}

void Add(engine::SimpleVehicleTuning& t, const VehicleUpgrades::UpgradeLevels& u) {
    t.topSpeed += u.topSpeed;
    t.boost += u.acceleration;
    t.traction += u.traction;
    t.steerHelper += u.steerHelper;
    t.brakeForce += u.braking;
}
}  // namespace

void VehicleUpgrades::Awake() {
    resourceName = WithoutClone(gameObject()->name);
    car = GetComponent<engine::SimpleCarController>();
    motorbike = GetComponent<engine::SimpleBikeController>();
    ApplyUpgrades(engine().settings().GetInt(resourceName + "UpgradeLevel", 0));
}

// Adds to the live tuning, so a second call would stack on the first.
void VehicleUpgrades::ApplyUpgrades(int32_t upgradeLevel) {
    if (upgradeLevel == 0) return;
    engine::Log::Info("Upgrading ", resourceName, " to upgrade level : ", upgradeLevel);
    if (upgradeLevel < 0 || upgradeLevel > static_cast<int32_t>(upgradeLevels.size())) {
        engine::Log::Warning("No upgrade level ", upgradeLevel, " for ", resourceName, "; base set-up kept");
        return;
    }
    // Levels count from 1 and entries from 0: level 3 reads entry 2.
    const UpgradeLevels& u = upgradeLevels[static_cast<size_t>(upgradeLevel - 1)];
    if (car) Add(car->tuning, u);
    if (motorbike) Add(motorbike->tuning, u);
}
