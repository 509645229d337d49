/*
 * Drives a car or motorbike by setting torque, brake, steer angle and grip on its wheel colliders
 * and adding forces to its rigid body. Start collects the body and the wheels; each FixedUpdate
 * then goes from the inputs through gear, nitro, wheels and air forces, and ends in the subclass's
 * StepBody, which works with this step's speed and steer angle. Everything about axles rests on
 * the order of the wheel list, front first and left before right. The drive is computed in newtons
 * and metres per second, so tuning speeds in mph are converted first.
 */
#include "platform/physics/simple_vehicle.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"

namespace engine {

namespace {
constexpr float kMphPerMs = 2.237f;
// std::clamp would let a NaN through. Infinity becomes 0 as well, not a limit, so a broken input
// counts as no input.
float Sane(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; }

// Depth-first search below t for a child named `name`.
Transform* FindNamed(Transform* t, const std::string& name) {
    for (Transform* ch : t->children()) {
        if (ch->gameObject()->name == name) return ch;
        if (Transform* deeper = FindNamed(ch, name)) return deeper;
    }
    return nullptr;
}
}  // namespace

void SimpleVehicle::Start() {
    body_ = GetComponent<RigidBody>();
    FindWheels();
}

void SimpleVehicle::RemapReferences(const CloneMap& map) {
    for (auto*& w : wheels) w = map(w);
}

void SimpleVehicle::FindWheels() {
    if (!wheels.empty()) return;
    wheels = GetComponentsInChildren<WheelCollider>();
    Transform* t = transform();
    // Wheels within 5 cm of each other along the vehicle count as one axle and are ordered by
    // side: z 1.40 and 1.42 sort by x. Positions are local, so the heading in the world does not
    // matter.
    std::stable_sort(wheels.begin(), wheels.end(), [t](WheelCollider* a, WheelCollider* b) {
        Vector3 la = t->InverseTransformPoint(a->transform()->position());
        Vector3 lb = t->InverseTransformPoint(b->transform()->position());
        if (std::fabs(la.z - lb.z) > 0.05f) return la.z > lb.z;
        return la.x < lb.x;
    });
}

void SimpleVehicle::FixedUpdate() {
    if (!body_ || body_->destroyPending()) body_ = GetComponent<RigidBody>();
    // A kinematic body returns before anything is updated, so the read-outs and wheel torques keep
    // their last values.
    if (!body_ || body_->isKinematic) return;
    const float dt = engine().fixedDeltaTime();
    const SimpleVehicleTuning& tu = tuning;
    Transform* t = transform();
    const Vector3 fwd = t->forward();
    const Vector3 up = t->up();
    const Vector3 right = t->right();
    const Vector3 vel = body_->velocity;
    forwardMs_ = Vector3::Dot(vel, fwd);
    speedMph_ = std::fabs(forwardMs_) * kMphPerMs;

    float motor = canControl ? Sane(motorInput, -1, 1) : 0.0f;
    float brake = canControl ? Sane(brakeInput, 0, 1) : 1.0f;
    const float steerIn = canControl ? Sane(steerInput, -1, 1) : 0.0f;
    // Reversing against forward motion brakes first.
    if (motor < 0 && forwardMs_ > 1.0f) brake = std::max(brake, -motor), motor = 0;

    // 1. Gear from the share of the top speed.
    const float topMs = std::max(tu.topSpeed, 1.0f) / kMphPerMs;
    const int gears = std::max<int>(1, static_cast<int>(tu.gearRatios.size()));
    const float frac = std::clamp(forwardMs_ / topMs, 0.0f, 1.0f);
    // Gears split the speed range evenly, shifting up slightly early: with five gears, half the
    // top speed gives 1 + int(2.625) = 3. Gear 0 needs a negative motor input, so gear_ - 1 below
    // is a valid index whenever motor is positive.
    if (forwardMs_ < -0.5f && motor < 0)
        gear_ = 0;
    else
        gear_ = std::clamp(1 + static_cast<int>(frac * static_cast<float>(gears) * 1.05f), 1, gears);

    // 2. Drive force and nitro.
    nitroOn_ = canControl && nitroInput && nitro_ > 0 && motor > 0;
    if (nitroOn_)
        nitro_ = std::max(0.0f, nitro_ - dt / std::max(tu.nitroDuration, 0.1f));
    else
        nitro_ = std::min(1.0f, nitro_ + tu.nitroRefill * dt);
    float driveForce = 0;  // N, all driven wheels together
    if (motor > 0) {
        const float ratio = tu.gearRatios.empty() ? 1.0f : tu.gearRatios[static_cast<size_t>(gear_ - 1)];
        const float first = tu.gearRatios.empty() ? 1.0f : std::max(tu.gearRatios.front(), 0.01f);
        const float limit = nitroOn_ ? topMs * 1.15f : topMs;
        // The pull fades over a band just below the limit. For 100 mph the limit is 44.7 m/s and
        // the band 2.7 m/s, so full force ends near 42 m/s. Beyond the limit the clamp leaves 0,
        // not a braking force.
        const float fade = std::clamp((limit - forwardMs_) / (0.05f * limit + 0.5f), 0.0f, 1.0f);
        driveForce = motor * tu.engineForce * (ratio / first) * fade;
        if (nitroOn_) driveForce += std::max(tu.boost, 0.0f) * fade;
        driveForce += motor * std::max(tu.boost, 0.0f) * 0.1f * fade;  // the boost also sharpens the pull
    } else if (motor < 0) {
        const float revMs = std::max(tu.reverseSpeed, 1.0f) / kMphPerMs;
        driveForce = motor * tu.engineForce * 0.5f * std::clamp((revMs + forwardMs_) / 1.5f, 0.0f, 1.0f);
    }

    // 3-4. Wheels: drive, brake, steer, grip.
    const float steerFrac = std::clamp(std::fabs(forwardMs_) / topMs, 0.0f, 1.0f);
    const float maxAngle = tu.maxSteerAngle + (tu.steerAngleAtTopSpeed - tu.maxSteerAngle) * steerFrac;
    steer_ = Mathf::MoveTowards(steer_, steerIn * maxAngle, 150.0f * dt);
    const size_t n = wheels.size();
    const size_t frontCount = IsBike() ? std::min<size_t>(1, n) : (n >= 4 ? 2 : (n + 1) / 2);
    size_t driven = 0;
    for (size_t i = 0; i < n; ++i) {
        const bool front = i < frontCount;
        if (IsBike() ? !front : (front == frontWheelDrive)) ++driven;
    }
    if (driven == 0) driven = n;
    const float grip = std::max(tu.traction, 0.05f);
    int grounded = 0;
    for (size_t i = 0; i < n; ++i) {
        WheelCollider* w = wheels[i];
        if (!w) continue;
        const bool front = i < frontCount;
        const bool drives = IsBike() ? !front : (front == frontWheelDrive);
        const float r = std::max(w->radius, 0.01f);
        // Force times radius is torque: 7000 N shared by two driven wheels of 0.3 m gives 1050 N·m
        // each.
        w->motorTorque = drives ? driveForce / static_cast<float>(driven) * r : 0.0f;
        w->brakeTorque = brake * std::max(tu.brakeForce, 0.0f) / static_cast<float>(std::max<size_t>(n, 1)) * r;
        if (motor == 0 && brake == 0 && drives) w->brakeTorque += 300.0f * r;  // engine braking
        w->steerAngle = front ? steer_ : 0.0f;
        w->forwardFriction.stiffness = grip;
        w->sidewaysFriction.stiffness = grip * (front ? 1.0f : 1.25f);
        if (w->isGrounded()) ++grounded;
    }

    // 5. Air, steering help and slipstream.
    const float v2 = vel.sqrMagnitude();
    Vector3 force = -up * (std::max(tu.downforce, 0.0f) * v2);
    if (grounded > 0 && std::fabs(forwardMs_) > 2.0f) {
        const float side = Vector3::Dot(vel, right);
        // With a 0.02 s step the default 0.3 removes 1.8 % of the slide per step; the clamp keeps
        // a large value from pushing the car past straight.
        const float help = std::clamp(tu.steerHelper * 3.0f * dt, 0.0f, 1.0f);
        // The sideways slide lost is given back along the heading, so help never slows the car.
        Vector3 dv = -right * (side * help) + fwd * (std::fabs(side) * help * (forwardMs_ > 0 ? 1.0f : -1.0f));
        body_->AddForce(dv, ForceMode::VelocityChange);
    }
    slipstreamCheck_ -= dt;
    if (slipstreamCheck_ <= 0) {
        // The search through all vehicles runs about four times a second; in between, the last
        // strength stays in use.
        slipstreamCheck_ = 0.25f;
        slipstream_ = 0;
        if (forwardMs_ > 10 && tu.slipstreamRange > 0) {
            const Vector3 p = t->position();
            for (SimpleVehicle* other : engine().FindObjectsOfType<SimpleVehicle>()) {
                if (other == this) continue;
                const Vector3 d = other->transform()->position() - p;
                const float ahead = Vector3::Dot(d, fwd);
                if (ahead <= 1 || ahead > tu.slipstreamRange) continue;
                if (std::fabs(Vector3::Dot(d, right)) > 1.5f) continue;
                // A car 5 m ahead within a 15 m range gives 1 - 5/15 = 0.67. With several in line
                // the strongest counts, not the sum.
                slipstream_ = std::max(slipstream_, 1 - ahead / tu.slipstreamRange);
            }
        }
    }
    if (slipstream_ > 0 && motor > 0) force += fwd * (tu.slipstreamForce * slipstream_);
    body_->AddForce(force);

    StepBody(*body_, dt, steer_);
}

void SimpleCarController::StepBody(RigidBody& body, float /*dt*/, float /*steerAngle*/) {
    const Vector3 up = transform()->up();
    // Takes the list in pairs, left and right of one axle; an odd last wheel is left out. With the
    // default stiffness, 2 cm more compression on the left gives 180 N up there and 180 N down on
    // the right, so the pair adds roll torque but no net lift.
    for (size_t a = 0; a + 1 < wheels.size(); a += 2) {
        WheelCollider* l = wheels[a];
        WheelCollider* r = wheels[a + 1];
        if (!l || !r || !l->isGrounded() || !r->isGrounded()) continue;
        const float diff = (l->compression() - r->compression()) * tuning.antiRoll;
        body.AddForceAtPosition(up * diff, l->transform()->position());
        body.AddForceAtPosition(up * -diff, r->transform()->position());
    }
}

void SimpleBikeController::StepBody(RigidBody& body, float dt, float steerAngle) {
    if (!chassis) chassis = FindNamed(transform(), "Chassis");
    // The rider leans into the turn, more at speed.
    const float topMs = std::max(tuning.topSpeed, 1.0f) / 2.237f;
    // The speed share is already full at half the top speed; there, a steer angle of 15 out of 30
    // degrees gives a target of -17.5 with the default maxLean.
    const float speedFrac = std::clamp(std::fabs(forwardMs_) / topMs * 2.0f, 0.0f, 1.0f);
    const float target = -steerAngle / std::max(tuning.maxSteerAngle, 1.0f) * tuning.maxLean * speedFrac;
    lean_ = Mathf::MoveTowards(lean_, target, 90.0f * dt);
    if (chassis) chassis->SetLocalEulerAngles({0, 0, lean_});

    // Two wheels do not stand by themselves: turn the body's up back towards the world's,
    // and damp the roll.
    Transform* t = transform();
    const Vector3 up = t->up();
    const Vector3 fwd = t->forward();
    // The cross product's length is the sine of the tilt, so the correction is zero when upright
    // and grows as the bike tips. Its axis turns up towards the world's up, whether the tilt is
    // roll or pitch.
    const Vector3 axis = Vector3::Cross(up, Vector3::up());
    const float rollRate = Vector3::Dot(body.angularVelocity, fwd);
    // 2·√k is critical damping for a spring of strength k, about 12.6 for 40, so a small roll
    // settles without swinging. Only rotation about the heading is damped.
    Vector3 correction = axis * uprightStrength - fwd * (rollRate * 2.0f * std::sqrt(uprightStrength));
    body.AddTorque(correction, ForceMode::Acceleration);
}

}  // namespace engine
