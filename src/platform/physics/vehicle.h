#pragma once
// The vehicle physics component every car carries, its damage component and its
// standard input component.
//
// Whoever drives a car (the player's input, an AI driver, this file's standard input)
// writes throttleInput, brakeInput and steerInput once per physics step; nothing else
// moves a car except physics and kinematic playback. Each step, VehiclePhysics:
//   1. reads its forward speed
//   2. turns the steering input into a steer angle of the front wheels (less at speed)
//   3. turns throttle into drive torque on the driven wheels: a power-limited force that
//      fades out at maxForwardSpeed (or the reverse limit), cut by traction control
//   4. turns brake (and throttle against the motion) into brake torque, front-biased
//   5. adds aerodynamic drag, downforce and the anti-roll forces to the body
//   6. damps a yaw rate far beyond what the tyres hold in a steady turn

#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/physics/physics_world.h"

namespace engine {

class WheelCollider;
class MeshRenderer;
class Mesh;

enum class WheelSpinRefresh {
    EveryStep,  // wheel spin, slip and visible wheels refreshed every physics step
    Never,      // not at all (distant cars): forces still act, wheels do not turn
};

// Drivetrain and chassis tuning of a car; the headline values are VehiclePhysics fields.
struct VehicleDrivetrain {
    float maxPower = 190000;        // W at the wheels
    float maxDriveForce = 5800;     // N at the tyres, pulling away
    float reverseDriveForce = 4000; // N
    float maxReverseSpeed = 12;     // m/s
    float frontDriveShare = 0.0f;   // 0 rear-wheel drive … 1 front-wheel drive
    float frontBrakeShare = 0.6f;   // share of brake force on the front wheels
    float engineBraking = 900;      // N when coasting
    float airResistance = 0.45f;    // N/(m/s)², the body's own drag
    float downforce = 1.2f;         // N/(m/s)²
    float maxSteerAngle = 32;       // degrees at standstill
    float steerAngleAtMaxSpeed = 4; // degrees at maxForwardSpeed
    float steerSpeed = 160;         // degrees per second the front wheels turn
    float antiRoll = 12000;         // N per metre of compression difference across an axle
    // Yaw rate the car may reach, as a multiple of what its grip sustains in a steady turn;
    // above it a stabilising torque slows the rotation (drifts stay, full spins are rare).
    float yawAllowance = 1.6f;
    float rearSideGrip = 1.3f;      // rear tyres' sideways grip relative to the front (> 1 keeps the tail behind)
};

class VehiclePhysics : public Behaviour<VehiclePhysics> {
public:
    // ---- Tuning that the game reads and writes
    float maxForwardSpeed = 45;   // m/s
    float tireFriction = 1;       // grip multiplier, 1 normal
    float maxBrakeForce = 14000;  // N at the tyres with full brake
    float aeroDrag = 0;           // N/(m/s)², extra drag on top of the body's own
    bool tractionControl = false;
    float tractionControlRatio = 0.5f;  // 0..1, share of excess wheel spin removed
    WheelSpinRefresh wheelSpinRefresh = WheelSpinRefresh::EveryStep;
    VehicleDrivetrain drivetrain;
    // Wheels in order front left, front right, rear left, rear right; empty: the wheel
    // colliders below the car, sorted by their position (front pair first, left first).
    std::vector<WheelCollider*> wheels;

    // ---- Inputs, one write per physics step by whoever drives the car
    float throttleInput = 0;  // −1..1; negative drives backwards (brakes first while rolling forward)
    float brakeInput = 0;     // 0..1
    float steerInput = 0;     // −1..1, positive right

    // ---- Readouts
    float speed() const { return speed_; }  // m/s along the car's forward axis, negative reversing
    float speedMph() const { return speed_ * 2.237f; }
    float currentSteerAngle() const { return steer_; }  // degrees
    int groundedWheels() const;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void RemapReferences(const CloneMap& map) override;

    // One physics step, run by the world before the wheels.
    void Simulate(float dt);

private:
    friend struct PhysicsWorld::Impl;
    friend class PhysicsWorld;
    void FindWheels();
    RigidBody* body_ = nullptr;
    float speed_ = 0;
    float steer_ = 0;
    bool registered_ = false;
};

// Dents the car's body on impact: the vertices of the meshes drawn below the car (not
// the wheels, tagged "Wheel") near the contact move inward in proportion to the impact
// speed, each at most maxDeformation from where it started. A car's first dent gives it
// its own copy of each mesh, so that other cars sharing the mesh stay whole.
class VehicleDamage : public Behaviour<VehicleDamage> {
public:
    float damageMultiplier = 1;     // 0: impacts deform nothing
    float minImpactSpeed = 3;       // m/s, softer touches do nothing
    float dentRadius = 0.7f;        // m, vertices this close to the contact move
    float dentPerSpeed = 0.006f;    // m of dent per m/s of impact speed, × multiplier
    float maxDeformation = 0.25f;   // m, furthest a vertex moves from its original place
    float damage = 0;               // accumulated impact speed × multiplier

    // Applies one impact at a world point, pushing along the world direction (into the car).
    void ApplyImpact(Vector3 worldPoint, Vector3 worldDirection, float impactSpeed);
    // Puts every dented mesh back as it was.
    void Repair();

    void OnCollisionEnter(const Collision& c) override;

private:
    struct Dented {
        MeshRenderer* renderer = nullptr;
        std::shared_ptr<Mesh> original;  // the shared mesh before the first dent
    };
    std::vector<Dented> dented_;
};

// Drives the car from the keyboard (arrows and WASD: "Vertical", "Horizontal"; Space
// brakes) and a gamepad ("Vertical"/"Horizontal" from the left stick, triggers
// "RightTrigger" throttle and "LeftTrigger" brake). Enabled by the race at the start.
class VehicleStandardInput : public Behaviour<VehicleStandardInput> {
public:
    void FixedUpdate() override;
};

}  // namespace engine
