#pragma once
// A body moved by the physics. It owns the colliders on its object and below it (down
// to the next body); its object's placement follows the body after every step, and a
// placement that a script sets on the object moves the body (a teleport).

#include <optional>

#include "platform/core/object.h"
#include "platform/physics/physics_world.h"

namespace engine {

struct BodyState;  // physics-side data, private to this folder

class RigidBody : public Behaviour<RigidBody> {
public:
    RigidBody() = default;
    RigidBody(const RigidBody& o);
    ~RigidBody() override;

    // ---- Settings
    float mass = 1;             // kg, > 0
    float drag = 0;             // 1/s; each step velocity × (1 − drag × step)
    float angularDrag = 0.05f;  // 1/s; same rule for the angular velocity
    bool useGravity = true;
    // Moved only by MovePosition/MoveRotation or its placement; pushes dynamic bodies.
    bool isKinematic = false;
    // Swept collision against static geometry, for fast bodies such as cars.
    bool continuousCollision = false;
    float maxAngularVelocity = 50;  // rad/s
    // Local centre of mass; empty: the centre of the colliders' bounds.
    std::optional<Vector3> centerOfMass;
    // Local principal moments of inertia (kg·m²); empty: from the colliders' shapes.
    std::optional<Vector3> inertiaTensor;

    // ---- State, read back after every step; writing it changes the body
    Vector3 velocity;         // m/s, world
    Vector3 angularVelocity;  // rad/s, world

    // ---- Forces, applied during the next step
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 localForce, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vector3 localTorque, ForceMode mode = ForceMode::Force);

    // Kinematic moves: the body arrives at the placement during the next step, pushing
    // dynamic bodies in the way. For a dynamic body this is a teleport.
    void MovePosition(Vector3 p);
    void MoveRotation(Quaternion q);

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 worldCenterOfMass() const;
    // Velocity of a world point fixed to the body.
    Vector3 GetPointVelocity(Vector3 worldPoint) const;
    Vector3 GetRelativePointVelocity(Vector3 localPoint) const;

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    // Colliders changed (added, removed, resized) after the body joined the world.
    void RefreshShape();

    void OnEnable() override;
    void OnDisable() override;

    BodyState* state() const { return state_; }  // null while outside the world

private:
    friend struct PhysicsWorld::Impl;
    BodyState* state_ = nullptr;
    // Forces gathered since the last step, in world space at the centre of mass.
    Vector3 force_, torque_;
    Vector3 impulse_, angularImpulse_;  // N·s and N·m·s
    std::optional<Vector3> movePosition_;
    std::optional<Quaternion> moveRotation_;
    bool sleepRequest_ = false, wakeRequest_ = false;
};

}  // namespace engine
