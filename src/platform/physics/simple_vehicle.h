#pragma once
// The game's own simple car and motorbike controllers, which a car can carry instead of
// VehiclePhysics (the garage's race vehicles do). Both drive the wheel colliders below
// the body with an engine force through a gearbox and take the same inputs.
//
// Each physics step (FixedUpdate, before the world moves the bodies):
//   1. reads the forward speed and picks the gear from it
//   2. turns the motor input into drive torque on the driven wheels: the gear's share of
//      the engine force, fading out at the top speed; nitro adds its boost on top
//   3. turns the brake input into brake torque on every wheel (the full brake holds the
//      car while it is not controllable)
//   4. steers the front wheel(s), less at speed; the bike leans its "Chassis" into turns
//   5. adds downforce, anti-roll (car) or upright torque (bike), the steering help that
//      turns the velocity towards the heading, and the slipstream of a car just ahead

#include <string>
#include <vector>

#include "platform/core/object.h"

namespace engine {

class RigidBody;
class WheelCollider;

// Tuning of a simple vehicle. The first five are what the garage's upgrades raise.
struct SimpleVehicleTuning {
    float topSpeed = 100;       // mph
    float boost = 4000;         // N of extra drive force while nitro burns
    float traction = 1;         // tyre grip multiplier, 1 normal
    float steerHelper = 0.3f;   // 0..1, share of the sideways slide turned into the heading per second ×3
    float brakeForce = 12000;   // N at the tyres with full brake

    float engineForce = 7000;   // N at the tyres in first gear
    std::vector<float> gearRatios{3.2f, 2.1f, 1.55f, 1.2f, 1.0f};  // relative to top gear; first gear first
    float reverseSpeed = 25;    // mph
    float maxSteerAngle = 30;   // degrees at standstill
    float steerAngleAtTopSpeed = 6;  // degrees
    float downforce = 1.0f;     // N/(m/s)²
    float antiRoll = 9000;      // N per metre of compression difference across an axle (car)
    float nitroDuration = 4;    // s of nitro from a full tank
    float nitroRefill = 0.05f;  // share of the tank refilled per second while not burning
    float slipstreamRange = 15; // m behind another car where its slipstream pulls
    float slipstreamForce = 900;  // N at full slipstream
    float maxLean = 35;         // degrees the bike's chassis leans at full steer and speed
};

// What both simple controllers share: inputs, read-outs and the drive.
class SimpleVehicle : public Component {
public:
    SimpleVehicleTuning tuning;
    bool frontWheelDrive = false;  // car: which axle the engine drives (the bike drives its rear wheel)
    // Wheels front first, left before right; empty: the wheel colliders below the body.
    std::vector<WheelCollider*> wheels;

    // ---- Inputs, written once per physics step by whoever drives the vehicle
    bool canControl = false;  // the race switches it on at the start; off: inputs are ignored and the brake holds
    float motorInput = 0;     // −1..1; negative reverses once (nearly) stopped, brakes while rolling forward
    float brakeInput = 0;     // 0..1
    float steerInput = 0;     // −1..1, positive right
    bool nitroInput = false;  // burn nitro while held

    // ---- Read-outs
    float speed() const { return speedMph_; }    // mph, magnitude along the heading
    float speedMs() const { return forwardMs_; } // m/s along the heading, negative reversing
    int currentGear() const { return gear_; }    // 1.. forward gears, 0 reversing
    float nitroAmount() const { return nitro_; } // 0..1 of the tank
    bool nitroActive() const { return nitroOn_; }

    void Start() override;
    void FixedUpdate() override;
    void RemapReferences(const CloneMap& map) override;

protected:
    // The vehicle's own forces after the drive (anti-roll, leaning, staying upright).
    virtual void StepBody(RigidBody& body, float dt, float steerAngle) = 0;
    virtual bool IsBike() const = 0;
    void FindWheels();

    RigidBody* body_ = nullptr;
    float forwardMs_ = 0;
    float speedMph_ = 0;
    int gear_ = 1;
    float nitro_ = 1;
    bool nitroOn_ = false;
    float steer_ = 0;           // degrees, the front wheels' angle
    float slipstream_ = 0;      // 0..1, refreshed a few times a second
    float slipstreamCheck_ = 0; // s until the next look for a car ahead
};

class SimpleCarController : public Behaviour<SimpleCarController, SimpleVehicle> {
protected:
    void StepBody(RigidBody& body, float dt, float steerAngle) override;
    bool IsBike() const override { return false; }
};

// Two wheels (front, rear); the child named "Chassis" leans into turns while the body
// itself is held upright.
class SimpleBikeController : public Behaviour<SimpleBikeController, SimpleVehicle> {
public:
    Transform* chassis = nullptr;  // empty: the child named "Chassis"
    float uprightStrength = 40;    // 1/s², how hard the body is turned back upright
    void RemapReferences(const CloneMap& map) override {
        SimpleVehicle::RemapReferences(map);
        chassis = map(chassis);
    }

protected:
    void StepBody(RigidBody& body, float dt, float steerAngle) override;
    bool IsBike() const override { return true; }

private:
    float lean_ = 0;  // degrees
};

}  // namespace engine
