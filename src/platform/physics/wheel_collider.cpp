/*
 * Turns one ray per wheel into suspension and tyre forces on the car's body each physics step.
 * Enabling registers the wheel with the world; from then on Simulate reads the torque and steer
 * inputs, applies forces and stores the contact in hit_. The forward slip left there sets the grip
 * limit of the next step, so steps depend on each other and Reset clears this state when the wheel
 * is disabled. Spin angle and compression also persist, and UpdateVisual turns them into the pose
 * of the visible wheel.
 */
#include "platform/physics/wheel_collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace engine {

// Slip counts by magnitude, so driving and braking share one curve. With the default values, slip
// 0.125 gives 0.5 on the rising part, and slip 0.575 lies halfway down the falling part and gives
// 0.925.
float WheelFrictionCurve::Evaluate(float slip) const {
    float s = std::fabs(slip);
    float v;
    if (s <= extremumSlip) {
        v = extremumSlip > 0 ? extremumValue * s / extremumSlip : extremumValue;
        // A tyre grips even at tiny slip; the step-limited force keeps it from jittering.
        v = std::max(v, extremumValue * 0.15f);
    } else if (s < asymptoteSlip) {
        float t = (s - extremumSlip) / std::max(asymptoteSlip - extremumSlip, 1e-6f);
        v = extremumValue + (asymptoteValue - extremumValue) * t;
    } else {
        v = asymptoteValue;
    }
    return std::max(0.0f, v * stiffness);
}

float WheelCollider::rpm() const { return omega_ * 60.0f / (2 * kPi); }

RigidBody* WheelCollider::attachedRigidbody() const { return body_; }

void WheelCollider::OnEnable() {
    world_ = EnsurePhysics(engine());
    world_->impl().AddWheel(this);
    registered_ = true;
}

void WheelCollider::OnDisable() {
    // The world is looked up again through the engine, so that nothing is called if the physics
    // subsystem no longer exists.
    if (auto* w = engine().GetSubsystem<PhysicsWorld>()) w->impl().RemoveWheel(this);
    registered_ = false;
    world_ = nullptr;
    Reset();
}

void WheelCollider::Reset() {
    grounded_ = false;
    hit_ = {};
    omega_ = 0;
    compression_ = 0;
    // A real compression is at least 0, so −1 marks "no contact in the previous step".
    lastCompression_ = -1;
}

void WheelCollider::Simulate(float dt) {
    if (!world_ || !body_ || !body_->state() || !body_->state()->body) {
        grounded_ = false;
        return;
    }
    BodyState& bs = *body_->state();
    btRigidBody* b = bs.body.get();
    PhysicsWorld::Impl& world = world_->impl();

    btTransform obj = bs.ObjectToWorld();
    Quaternion bodyRot = FromBt(obj.getRotation());
    Vector3 up = bodyRot * (mountRot_ * Vector3::up());
    Vector3 mount = FromBt(obj * ToBt(mountLocal_));
    float travel = std::max(suspensionDistance, 0.0f);
    float r = std::max(radius, 0.01f);
    // The ray reaches from the mount to the bottom of the tyre at full extension.
    float rayLen = travel + r;
    lastUp_ = up;

    RaycastHit rh;
    bool hit = world.WheelRay(&bs, ToBt(mount), ToBt(mount - up * rayLen), rh);
    // A surface tilted more than about 87° from the suspension axis counts as no contact, since it
    // could not carry the spring.
    if (!hit || Vector3::Dot(rh.normal, up) < 0.05f) {
        grounded_ = false;
        hit_ = {};
        compression_ = 0;
        lastCompression_ = -1;
        // A free wheel slowly loses its spin; the brake stops it.
        float decel = (brakeTorque + 5.0f) / std::max(0.5f * mass * r * r, 0.01f) * dt;
        omega_ = std::fabs(omega_) <= decel ? 0.0f : omega_ - std::copysign(decel, omega_);
        if (refreshSpin) omega_ += motorTorque / std::max(0.5f * mass * r * r, 0.01f) * dt * 0.1f;
        omega_ = std::clamp(omega_, -400.0f, 400.0f);
        return;
    }
    grounded_ = true;
    // With the default 0.3 m travel and 0.35 m radius, a hit at 0.5 m means 0.15 m of compression
    // and a spring force of 5250 N.
    compression_ = std::clamp(rayLen - rh.distance, 0.0f, travel);
    // On the first step of a contact there is no earlier compression to compare with, so landing
    // starts without damper force.
    float compressionSpeed = lastCompression_ < 0 ? 0.0f : (compression_ - lastCompression_) / dt;
    // A kerb edge moves the contact up in one step; limit how hard the damper answers it.
    compressionSpeed = std::clamp(compressionSpeed, -3.0f, 3.0f);
    lastCompression_ = compression_;

    float bodyMass = std::max(body_->mass, 1e-3f);
    float share = bodyMass / static_cast<float>(std::max(wheelsOnBody_, 1));  // kg on this wheel
    float load = suspensionSpring * compression_ + suspensionDamper * compressionSpeed;
    float maxLoad = std::max(suspensionSpring * travel * 3.0f, share * 9.81f * 4.0f);
    // The lower bound matters on rebound: the damper term can outweigh the spring, and a negative
    // load would pull the body down to the road.
    load = std::clamp(load, 0.0f, maxLoad);

    // Tyre frame on the ground.
    Vector3 n = rh.normal;
    Quaternion wheelRot = bodyRot * mountRot_ * Quaternion::AngleAxis(steerAngle, Vector3::up());
    Vector3 fwd = wheelRot * Vector3::forward();
    Vector3 f = (fwd - n * Vector3::Dot(fwd, n)).normalized();
    // If the wheel's forward axis lies along the ground normal its projection vanishes, so the
    // direction is built from the right axis instead.
    if (f == Vector3::zero()) f = Vector3::Cross(wheelRot * Vector3::right(), n).normalized();
    Vector3 s = Vector3::Cross(n, f).normalized();

    Vector3 com = FromBt(b->getCenterOfMassPosition());
    Vector3 rel = rh.point - com;
    Vector3 v = FromBt(b->getVelocityInLocalPoint(ToBt(rel)));
    // Only a non-kinematic body receives the reaction force. The velocity of a kinematic one is
    // still subtracted below, so that slip is measured against moving ground.
    btRigidBody* other = rh.rigidbody && rh.rigidbody->state() && !rh.rigidbody->isKinematic
                             ? rh.rigidbody->state()->body.get()
                             : nullptr;
    if (rh.rigidbody && rh.rigidbody->state()) {
        btRigidBody* ob = rh.rigidbody->state()->body.get();
        v -= FromBt(ob->getVelocityInLocalPoint(ToBt(rh.point) - ob->getCenterOfMassPosition()));
    }
    float vLong = Vector3::Dot(v, f), vLat = Vector3::Dot(v, s);

    // The slip read below is the previous step's, because hit_ is rewritten only at the end. This
    // breaks the circle in which slip depends on force and force on slip.
    float inertia = std::max(0.5f * mass * r * r, 0.05f);
    // Until the tyre spins past its peak it can pass the full peak force.
    float tyreGripFwd = std::fabs(hit_.forwardSlip) <= forwardFriction.extremumSlip
                            ? forwardFriction.extremumValue * forwardFriction.stiffness
                            : forwardFriction.Evaluate(hit_.forwardSlip);
    float fxLimit = tyreGripFwd * load;

    // Longitudinal: drive, brake (never more than stops the contact this step), rolling resistance.
    float stopForce = std::fabs(vLong) * share / dt;
    float drive = motorTorque / r;
    float brake = std::max(brakeTorque, 0.0f) / r;
    // With 300 kg on the wheel, 0.1 m/s and a 0.02 s step, stopForce is 1500 N. A stronger brake
    // is cut to that, otherwise it would push the contact backwards and the car would shake at
    // rest.
    float brakeForce = -std::copysign(std::min(brake, stopForce), vLong);
    float rolling = -std::copysign(std::min(0.012f * load, stopForce), vLong);
    float fxReq = drive + brakeForce + rolling;
    float fx = std::clamp(fxReq, -fxLimit, fxLimit);

    // Wheel spin relative to the ground: excess torque spins it up (or locks it), spare grip pulls it back.
    float slipVel = refreshSpin ? omega_ * r - vLong : 0.0f;
    if (refreshSpin) {
        float excess = fxReq - fx;
        if (std::fabs(excess) > 1e-3f) {
            // Force times r is torque, divided by inertia it is angular acceleration, and times r
            // again it is surface speed. An excess of 1000 N with r 0.35, inertia 1.225 and a 0.02
            // s step adds 2 m/s of slip.
            slipVel += excess * r * r / inertia * dt;
        } else {
            float spare = (fxLimit - std::fabs(fxReq)) * r * r / inertia * dt;
            slipVel = std::fabs(slipVel) <= spare ? 0.0f : slipVel - std::copysign(spare, slipVel);
        }
        // The engine runs out of revs: a spinning wheel outruns the ground by a few m/s at most.
        slipVel = std::clamp(slipVel, -std::fabs(vLong) - 0.5f, 6.0f);
        float w = (vLong + slipVel) / r;
        // Brakes stop a wheel; they never turn it backwards.
        if (brake > 0 && drive == 0 && w * vLong < 0) w = 0, slipVel = -vLong;
        omega_ = std::clamp(w, -400.0f, 400.0f);
        spinAngle_ = std::fmod(spinAngle_ + omega_ * dt * kRad2Deg, 360.0f);
    } else {
        // Without spin integration the wheel rolls exactly with the ground and its slip stays 0,
        // so the next step has the peak forward grip.
        omega_ = vLong / r;
    }
    float forwardSlip = refreshSpin ? slipVel / std::max(std::fabs(vLong), 1.0f) : 0.0f;

    // Lateral: grip from the slip angle, never more than stops the sideways slide this step.
    float slipAngle = std::atan2(vLat, std::max(std::fabs(vLong), 1.0f));
    float fyMax = sidewaysFriction.Evaluate(slipAngle) * load;
    // Forward and sideways force share one grip budget: a tyre using 80 % of its forward limit
    // keeps 60 % sideways. The floor of one half leaves some steering to a locked or spinning
    // wheel.
    float combined = fxLimit > 0 ? std::clamp(std::fabs(fx) / fxLimit, 0.0f, 1.0f) : 0.0f;
    fyMax *= std::max(0.5f, std::sqrt(std::max(0.0f, 1 - combined * combined)));
    float fy = -std::copysign(std::min(fyMax, std::fabs(vLat) * share / dt), vLat);

    // Suspension along the mount axis at the contact; tyre forces raised towards the centre of mass.
    Vector3 suspension = up * load;
    Vector3 tyre = f * fx + s * fy;
    // With the centre of mass 0.5 m above the contact and rollResistance 0.6, the tyre force acts
    // 0.3 m up, leaving a 0.2 m lever to roll the body.
    float lift = Vector3::Dot(com - rh.point, up) * std::clamp(rollResistance, 0.0f, 1.0f);
    Vector3 tyrePoint = rh.point + up * lift;
    // A NaN or infinite force would spread into the body's velocity and position, so such a step
    // applies none.
    if (Finite(suspension) && Finite(tyre)) {
        b->applyForce(ToBt(suspension), ToBt(rel));
        b->applyForce(ToBt(tyre), ToBt(tyrePoint - com));
        if (other) {
            other->applyForce(ToBt(-(suspension + tyre)), ToBt(rh.point) - other->getCenterOfMassPosition());
            // A sleeping body would not respond to the force until woken.
            other->activate();
        }
    }

    hit_.point = rh.point;
    hit_.normal = n;
    hit_.forwardDir = f;
    hit_.sidewaysDir = s;
    hit_.force = load;
    hit_.forwardSlip = forwardSlip;
    hit_.sidewaysSlip = slipAngle;
    hit_.collider = rh.collider;
}

void WheelCollider::GetWorldPose(Vector3& pos, Quaternion& rot) const {
    Transform* t = transform();
    Quaternion mountWorld = t->rotation();
    Vector3 up = mountWorld * Vector3::up();
    pos = t->position() - up * (std::max(suspensionDistance, 0.0f) - compression_);
    // Steer comes before spin in the product, so the axle the wheel spins about turns with the
    // steering.
    rot = mountWorld * Quaternion::AngleAxis(steerAngle, Vector3::up()) * Quaternion::AngleAxis(spinAngle_, Vector3::right());
}

void WheelCollider::UpdateVisual() {
    if (!refreshSpin) return;
    // The visible wheel is looked up again once the one in use has left the world; an explicit
    // `visual` takes precedence over tagged children.
    if (!visualResolved_ || !visualResolved_->inWorld()) {
        visualResolved_ = visual;
        if (!visualResolved_)
            for (Transform* c : transform()->children())
                if (c->gameObject()->CompareTag("Wheel")) {
                    visualResolved_ = c->gameObject();
                    break;
                }
        if (!visualResolved_) return;
        // Keeps the rotation the model had relative to the mount when it was found, so that a
        // wheel modelled facing another way keeps its orientation under steer and spin.
        visualBase_ = Quaternion::Inverse(transform()->rotation()) * visualResolved_->transform.rotation();
        visualBaseSet_ = true;
    }
    Vector3 p;
    Quaternion q;
    GetWorldPose(p, q);
    visualResolved_->transform.SetPositionAndRotation(p, q * visualBase_);
}

}  // namespace engine
