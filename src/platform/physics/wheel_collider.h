#pragma once
// A raycast wheel. It sits on a child of a car's rigid body at the suspension's top
// mount; each step it casts a ray down the body's up axis, pushes the body up with its
// spring and damper and adds tyre forces at the contact from the slip of the ground under
// it. The visible wheel (`visual`, or the first child tagged "Wheel") follows its spin,
// steer and suspension.

#include "platform/core/object.h"
#include "platform/physics/physics_world.h"

namespace engine { class VehiclePhysics; }

namespace engine {

// Grip as a function of slip: rises to the extremum, falls to the asymptote, flat after.
struct WheelFrictionCurve {
    float extremumSlip = 0.25f;   // slip of peak grip
    float extremumValue = 1.0f;   // friction coefficient at the peak
    float asymptoteSlip = 0.9f;   // slip where grip stops falling
    float asymptoteValue = 0.85f; // friction coefficient of a sliding tyre
    float stiffness = 1.0f;       // multiplier of the whole curve; the vehicle scales it
    float Evaluate(float slip) const;  // |slip| → friction coefficient (× stiffness)
};

// The ground contact of the last step.
struct WheelHit {
    Vector3 point;           // world
    Vector3 normal;          // world, ground normal
    Vector3 forwardDir;      // world, rolling direction on the ground
    Vector3 sidewaysDir;     // world, to the wheel's right on the ground
    float force = 0;         // N, suspension load
    float forwardSlip = 0;   // (wheel surface speed − ground speed) / max(|ground speed|, 1 m/s)
    float sidewaysSlip = 0;  // slip angle, rad; positive when the contact slides to the right
    Collider* collider = nullptr;
};

class WheelCollider : public Behaviour<WheelCollider> {
public:
    // ---- Settings
    float radius = 0.35f;              // m
    float suspensionDistance = 0.3f;   // m, travel below the mount
    float suspensionSpring = 35000;    // N/m
    float suspensionDamper = 4500;     // N·s/m
    float mass = 20;                   // kg, wheel and tyre, for the spin
    // 0: tyre forces act at the contact (full roll); 1: at the centre of mass height.
    float rollResistance = 0.6f;
    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction;
    GameObject* visual = nullptr;  // the visible wheel; empty: first child tagged "Wheel"

    // ---- Inputs, written by the vehicle each step
    float motorTorque = 0;  // N·m, positive drives forward
    float brakeTorque = 0;  // N·m, >= 0
    float steerAngle = 0;   // degrees about the body's up axis, positive right
    // When false the spin is not integrated and the visible wheel is not moved
    // (the wheel rolls with the ground for the tyre model); set by the vehicle.
    bool refreshSpin = true;

    // ---- Readouts
    bool isGrounded() const { return grounded_; }
    bool GetGroundHit(WheelHit& hit) const {
        hit = hit_;
        return grounded_;
    }
    float rpm() const;                       // revolutions per minute, positive forward
    float angularVelocity() const { return omega_; }  // rad/s
    float compression() const { return compression_; }  // m, 0 fully extended
    float suspensionForce() const { return hit_.force; }
    // Centre and rotation of the visible wheel.
    void GetWorldPose(Vector3& pos, Quaternion& rot) const;
    RigidBody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
    void RemapReferences(const CloneMap& map) override { visual = map(visual); }

    // One physics step, run by the world before the bodies move.
    void Simulate(float dt);

private:
    friend struct PhysicsWorld::Impl;
    friend class PhysicsWorld;
    friend class VehiclePhysics;
    void UpdateVisual();
    void Reset();
    bool grounded_ = false;
    WheelHit hit_;
    float omega_ = 0;        // rad/s
    float spinAngle_ = 0;    // degrees
    float compression_ = 0;  // m
    float lastCompression_ = -1;
    bool registered_ = false;
    PhysicsWorld* world_ = nullptr;  // the world it is registered with
    RigidBody* body_ = nullptr;  // resolved by the world when its bodies change
    int wheelsOnBody_ = 4;
    Vector3 mountLocal_;         // mount in the body object's frame
    Quaternion mountRot_;
    GameObject* visualResolved_ = nullptr;
    Quaternion visualBase_;      // the visible wheel's own rotation relative to the wheel
    bool visualBaseSet_ = false;
    Vector3 lastUp_;
};

}  // namespace engine
