/*
 * Gathers what scripts ask of a body between physics steps and answers questions about its motion.
 * Forces, moves and sleep requests only fill fields here, which the world's step reads later, so a
 * call changes neither velocity nor placement at once. Enabling enters the body in the world and
 * disabling takes it out; queries that need the Bullet body fall back to the object's transform
 * without one.
 */
#include "platform/physics/rigid_body.h"

#include "platform/physics/physics_internal.h"

namespace engine {

// Copies settings and velocities only. The physics state, gathered forces and pending requests
// keep their defaults, so two bodies never share one state.
RigidBody::RigidBody(const RigidBody& o)
    : Behaviour(o),
      mass(o.mass),
      drag(o.drag),
      angularDrag(o.angularDrag),
      useGravity(o.useGravity),
      isKinematic(o.isKinematic),
      continuousCollision(o.continuousCollision),
      maxAngularVelocity(o.maxAngularVelocity),
      centerOfMass(o.centerOfMass),
      inertiaTensor(o.inertiaTensor),
      velocity(o.velocity),
      angularVelocity(o.angularVelocity) {}

RigidBody::~RigidBody() {
    if (state_ && gameObject() && gameObject()->engine())
        if (auto* w = gameObject()->engine()->GetSubsystem<PhysicsWorld>()) w->impl().RemoveBody(this);
}

void RigidBody::OnEnable() { EnsurePhysics(engine())->impl().AddBody(this); }

void RigidBody::OnDisable() {
    // Looks the world up instead of ensuring it, so that disabling a body never creates one.
    if (auto* w = engine().GetSubsystem<PhysicsWorld>()) w->impl().RemoveBody(this);
}

void RigidBody::AddForce(Vector3 f, ForceMode mode) {
    if (!Finite(f)) return;
    switch (mode) {
        case ForceMode::Force: force_ += f; break;
        // The sums hold newtons and newton seconds, so mass is multiplied in now: 2 m/s² on 1200
        // kg adds 2400 N. Changing the mass later does not rescale it.
        case ForceMode::Acceleration: force_ += f * mass; break;
        case ForceMode::Impulse: impulse_ += f; break;
        case ForceMode::VelocityChange: impulse_ += f * mass; break;
    }
}

void RigidBody::AddRelativeForce(Vector3 f, ForceMode mode) { AddForce(rotation() * f, mode); }

void RigidBody::AddTorque(Vector3 t, ForceMode mode) {
    if (!Finite(t)) return;
    switch (mode) {
        case ForceMode::Force: torque_ += t; break;
        case ForceMode::Impulse: angularImpulse_ += t; break;
        case ForceMode::Acceleration:
        case ForceMode::VelocityChange: {
            // Scaled by the inertia about the torque's axis, as "ignore mass" modes do.
            Vector3 axis = t.normalized();
            float inertia = mass;
            if (state_ && state_->body) {
                btVector3 l = state_->body->getWorldTransform().getBasis().transpose() * ToBt(axis);
                btVector3 inv = state_->body->getInvInertiaDiagLocal();
                // Moment about the axis, the sum of squared local components times principal
                // moments. For an axis along local Y it is simply the Y moment. A zero inverse
                // would divide by zero, so that axis adds nothing.
                float i = l.x() * l.x() * (inv.x() > 0 ? 1 / inv.x() : 0) + l.y() * l.y() * (inv.y() > 0 ? 1 / inv.y() : 0) +
                          l.z() * l.z() * (inv.z() > 0 ? 1 / inv.z() : 0);
                if (i > 0) inertia = i;
            }
            if (mode == ForceMode::Acceleration) torque_ += t * inertia;
            else angularImpulse_ += t * inertia;
            break;
        }
    }
}

void RigidBody::AddRelativeTorque(Vector3 t, ForceMode mode) { AddTorque(rotation() * t, mode); }

void RigidBody::AddForceAtPosition(Vector3 f, Vector3 p, ForceMode mode) {
    if (!Finite(f) || !Finite(p)) return;
    AddForce(f, mode);
    Vector3 r = p - worldCenterOfMass();
    Vector3 t = Vector3::Cross(r, f);
    // Mass, not inertia, scales the lever torque, because the force itself was scaled by mass: 1
    // m/s² along X applied 2 m ahead in Z on 1200 kg gives 2400 N·m about Y.
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
        torque_ += mode == ForceMode::Force ? t : t * mass;
    else
        angularImpulse_ += mode == ForceMode::Impulse ? t : t * mass;
}

void RigidBody::MovePosition(Vector3 p) {
    if (Finite(p)) movePosition_ = p;
}
void RigidBody::MoveRotation(Quaternion q) { moveRotation_ = q.normalized(); }

Vector3 RigidBody::position() const { return transform()->position(); }
Quaternion RigidBody::rotation() const { return transform()->rotation(); }

Vector3 RigidBody::worldCenterOfMass() const {
    // Bullet places a body's origin at its centre of mass.
    if (state_ && state_->body) return FromBt(state_->body->getCenterOfMassPosition());
    return transform()->TransformPoint(centerOfMass.value_or(Vector3::zero()));
}

Vector3 RigidBody::GetPointVelocity(Vector3 p) const {
    return velocity + Vector3::Cross(angularVelocity, p - worldCenterOfMass());
}
Vector3 RigidBody::GetRelativePointVelocity(Vector3 lp) const { return GetPointVelocity(transform()->TransformPoint(lp)); }

// Each request cancels the other, so the last call before the step wins.
void RigidBody::Sleep() { sleepRequest_ = true, wakeRequest_ = false; }
void RigidBody::WakeUp() { wakeRequest_ = true, sleepRequest_ = false; }
bool RigidBody::IsSleeping() const {
    return state_ && state_->body && state_->body->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::RefreshShape() {
    if (!state_) return;
    // Only flags the work, so repeated calls while colliders change stay cheap.
    state_->dirty = true;
    if (auto* w = engine().GetSubsystem<PhysicsWorld>()) w->impl().structureDirty = true;
}

}  // namespace engine
