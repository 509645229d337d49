#pragma once
// The garage's own vehicles: four cars on the game's car bodies and a motorbike, each
// with its price, stat bars, three upgrade levels, paints and the simple controller's
// tuning. Their race versions are the templates "PlayerVehicles/" + resourceName.

#include <memory>
#include <string>
#include <vector>

#include "garage/MenuManager.h"
#include "garage/VehicleUpgrades.h"
#include "platform/core/engine.h"
#include "platform/physics/simple_vehicle.h"

namespace garage {

struct GarageVehicleDef {
    std::string name;          // display name and unlock key
    std::string resourceName;  // template name below "PlayerVehicles/"
    std::string baseCar;       // car data id of the body ("TypeR_4"); empty: the motorbike
    int32_t price = 0;         // coins
    bool unlocked = false;     // owned from the first start
    float topSpeed = 0, acceleration = 0, handling = 0, braking = 0;  // stat-bar fills, 0..1
    std::vector<MenuUpgradeLevel> menuLevels;                  // what the garage sells
    std::vector<VehicleUpgrades::UpgradeLevels> increments;    // what each level does, level 1 first
    engine::SimpleVehicleTuning tuning;                        // base set-up
    std::vector<engine::Color> paints;                         // paint choices, first is the default
    engine::Color trim{0.1f, 0.1f, 0.11f, 1};
};

const std::vector<GarageVehicleDef>& GarageVehicles();

// Template path of a vehicle's race version.
inline std::string RaceVehiclePath(const std::string& resourceName) { return "PlayerVehicles/" + resourceName; }

// The vehicle's paint material, shared by its showroom model and its race version, with
// the stored paint applied; made once per engine.
std::shared_ptr<engine::Material> BodyMaterial(engine::Engine& e, const GarageVehicleDef& v);
// The paint textures of a vehicle, in order; made once per engine.
std::vector<std::shared_ptr<engine::Texture>> PaintTextures(engine::Engine& e, const GarageVehicleDef& v);

// The showroom model (meshes only) below `root`.
void BuildShowroomModel(engine::GameObject& root, const GarageVehicleDef& v);
// The race version below `root`: body, wheels, simple controller, upgrades, racer parts.
void BuildRaceVehicle(engine::GameObject& root, const GarageVehicleDef& v);

void RegisterVehicleTemplates(engine::Engine& e);

// Copies what the game's drivers (player input, AI driver, standard input) write into
// VehiclePhysics over to the simple controller, which drives the car in its place; the
// race's start and the player's finish switch the controller's controllable flag.
class SimpleVehicleDriverLink : public engine::Behaviour<SimpleVehicleDriverLink> {
public:
    void FixedUpdate() override;
};

}  // namespace garage
