#pragma once
// A car: the data of assets/cars/<id>.json (make, team colours, tuning) and the builder of
// its body from simple meshes with the platform's vehicle components.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace content {

// What a car object is built for.
enum class CarUse {
    Menu,    // display model: meshes only, no physics
    Player,  // race car tagged "Player", standard input switched off until the start
    AI,      // race car tagged "Opponent", no standard input (its driver feeds the car)
    Ghost,   // see-through meshes on a kinematic body without colliders, layer "Ghost"
};

struct CarColors {
    engine::Color body{0.8f, 0.1f, 0.1f, 1};
    engine::Color stripe{1, 1, 1, 1};
    engine::Color trim{0.12f, 0.12f, 0.13f, 1};  // bumpers, spoiler
    engine::Color wheel{0.75f, 0.75f, 0.78f, 1};  // rims
};

struct CarDef {
    std::string file;  // where it was read from, for messages
    std::string id;    // "TypeR_3"
    std::string make;  // "Chariot", "Fred" or "Blizzard": selects the body shape
    std::string team;  // team whose colours it wears
    int sponsorMoney = 400;  // the team's raceBudget; tuning rises with it
    int qClass = 0;          // 0..2, index into a track's qTimes
    CarColors colors;

    // Tuning, copied into VehiclePhysics and the rigid body.
    float mass = 1200;             // kg
    float maxForwardSpeed = 40;    // m/s
    float tireFriction = 1;        // grip multiplier
    float maxBrakeForce = 14000;   // N
    float maxPower = 160000;       // W
    float maxDriveForce = 11000;   // N
    float maxSteerAngle = 32;      // degrees at standstill

    // Chassis, from the make.
    float wheelRadius = 0.34f;  // m
    float wheelBase = 2.5f;     // m, front to rear axle
    float trackWidth = 1.55f;   // m, left to right wheel centres
};

// "TypeR_1" … "TypeR_10".
const std::vector<std::string>& CarIds();
// The makes, in the team table's order of first appearance.
const std::vector<std::string>& CarMakes();

// Reads a car file; throws AssetError naming the file and field.
std::shared_ptr<const CarDef> ReadCarFile(const std::string& path);
// assets/cars/<id>.json, read once per run; logs the error and returns null when damaged.
std::shared_ptr<const CarDef> LoadCar(const std::string& carId);

// Builds the car below `root` (a template or a world object): body meshes, blob shadow,
// "camTarget" and "camPos1" children, and for race uses a RigidBody, VehiclePhysics,
// VehicleDamage, four WheelColliders ("WheelFL", "WheelFR", "WheelRL", "WheelRR") each
// with a visible wheel tagged "Wheel", a "Dust" child with a stopped ParticleSystem at
// the rear and an EngineAudio on the root. Player cars also get a VehicleStandardInput,
// switched off.
void BuildCarBody(engine::GameObject& root, const CarDef& car, CarUse use);

}  // namespace content
