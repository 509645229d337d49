/*
 * Turns throttle, brake and steering into wheel torques and body forces on a Bullet rigid body,
 * dents the car's meshes on impact, and reads the player's controls. VehicleStandardInput
 * overwrites the three inputs in its FixedUpdate, and Simulate uses whatever values were written
 * last. Simulate measures the speed first, since steering, drive, brake and stability all depend
 * on it, and relies on the wheel list running front to rear in left-right pairs. VehicleDamage
 * works separately: it keeps the original mesh of each renderer it dents, both to limit the dents
 * and to undo them in Repair.
 */
#include "platform/physics/vehicle.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/mesh_renderer.h"

namespace engine {

namespace {
float Sane(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; }
}  // namespace

// ---------------------------------------------------------------- VehiclePhysics

void VehiclePhysics::Start() { FindWheels(); }

void VehiclePhysics::OnEnable() {
    EnsurePhysics(engine())->impl().AddVehicle(this);
    registered_ = true;
}

void VehiclePhysics::OnDisable() {
    if (auto* w = engine().GetSubsystem<PhysicsWorld>()) w->impl().RemoveVehicle(this);
    registered_ = false;
}

void VehiclePhysics::RemapReferences(const CloneMap& map) {
    for (auto*& w : wheels) w = map(w);
}

int VehiclePhysics::groundedWheels() const {
    int n = 0;
    for (auto* w : wheels)
        if (w && w->isGrounded()) ++n;
    return n;
}

void VehiclePhysics::FindWheels() {
    if (!wheels.empty()) return;
    wheels = GetComponentsInChildren<WheelCollider>();
    // Front pair first, then by side: left before right.
    Transform* t = transform();
    // The 5 cm tolerance treats slightly uneven wheels as one axle. Simulate needs this order
    // twice: the first entries steer, and neighbouring pairs share the anti-roll force.
    std::stable_sort(wheels.begin(), wheels.end(), [t](WheelCollider* a, WheelCollider* b) {
        Vector3 la = t->InverseTransformPoint(a->transform()->position());
        Vector3 lb = t->InverseTransformPoint(b->transform()->position());
        if (std::fabs(la.z - lb.z) > 0.05f) return la.z > lb.z;
        return la.x < lb.x;
    });
}

void VehiclePhysics::Simulate(float dt) {
    if (!body_ || body_->destroyPending()) body_ = GetComponent<RigidBody>();
    if (!body_ || !body_->state() || !body_->state()->body) return;
    if (wheels.empty()) FindWheels();
    BodyState& bs = *body_->state();
    btRigidBody* b = bs.body.get();
    Transform* t = transform();
    Quaternion rot = FromBt(bs.ObjectToWorld().getRotation());
    Vector3 fwd = rot * Vector3::forward(), up = rot * Vector3::up();
    Vector3 vel = FromBt(b->getLinearVelocity());
    speed_ = Vector3::Dot(vel, fwd);
    (void)t;

    float throttle = Sane(throttleInput, -1, 1);
    float brakeIn = Sane(brakeInput, 0, 1);
    float steerIn = Sane(steerInput, -1, 1);
    if (body_->isKinematic) return;
    // Bullet does not move a sleeping body, so an input has to wake it or a parked car would not
    // pull away.
    if (throttle != 0 || brakeIn != 0 || steerIn != 0) b->activate();

    const VehicleDrivetrain& d = drivetrain;
    float top = std::max(maxForwardSpeed, 0.1f);

    // Steering: narrower at speed, turned at a limited rate.
    float speedFrac = std::clamp(std::fabs(speed_) / top, 0.0f, 1.0f);
    float maxAngle = d.maxSteerAngle + (d.steerAngleAtMaxSpeed - d.maxSteerAngle) * speedFrac;
    steer_ = Mathf::MoveTowards(steer_, steerIn * maxAngle, d.steerSpeed * dt);

    // Throttle against the motion brakes first; from (nearly) standing it drives that way.
    float drive = throttle, brake = brakeIn;
    // At 10 m/s a throttle of -0.6 becomes a brake of 0.6 with no drive. Between -1 and 1 m/s
    // neither line applies, so the car can change direction without stopping exactly.
    if (throttle < 0 && speed_ > 1.0f) brake = std::max(brake, -throttle), drive = 0;
    if (throttle > 0 && speed_ < -1.0f) brake = std::max(brake, throttle), drive = 0;

    float driveForce = 0;  // N at the tyres, all driven wheels together
    if (drive > 0) {
        // At constant power the force falls with speed: 100 kW allows 5000 N at 20 m/s. At low
        // speed maxDriveForce is the cap, and the floor of 1 m/s avoids dividing by zero.
        float avail = std::min(d.maxDriveForce, d.maxPower / std::max(std::fabs(speed_), 1.0f));
        // With a top speed of 50 m/s the band is 2.5 m/s: full force up to 47.5, none from 50 on.
        // The clamp keeps an overspeeding car from being pushed backwards.
        float fade = std::clamp((top - speed_) / (0.04f * top + 0.5f), 0.0f, 1.0f);
        driveForce = drive * avail * fade;
    } else if (drive < 0) {
        float fade = std::clamp((d.maxReverseSpeed + speed_) / 1.5f, 0.0f, 1.0f);
        driveForce = drive * d.reverseDriveForce * fade;
    }

    // Which wheels steer, drive and brake.
    size_t n = wheels.size();
    // Two wheels give one front wheel, three give two, and any beyond the first two of a larger
    // set count as rear.
    size_t frontCount = n >= 4 ? 2 : (n + 1) / 2;
    float frontShare = std::clamp(d.frontDriveShare, 0.0f, 1.0f);
    float brakeFront = std::clamp(d.frontBrakeShare, 0.0f, 1.0f);
    size_t rearCount = n - frontCount;
    bool coasting = drive == 0 && brake == 0;
    float grip = std::max(tireFriction, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        WheelCollider* w = wheels[i];
        if (!w) continue;
        bool front = i < frontCount;
        // The axle's share is split among its wheels: a front share of 0.4 on four wheels gives
        // 0.2 to each front and 0.3 to each rear wheel.
        float share = front ? frontShare / static_cast<float>(std::max<size_t>(frontCount, 1))
                            : (1 - frontShare) / static_cast<float>(std::max<size_t>(rearCount, 1));
        if (rearCount == 0) share = 1.0f / static_cast<float>(n);
        float r = std::max(w->radius, 0.01f);
        float torque = driveForce * share * r;
        if (tractionControl && torque != 0) {
            WheelHit h;
            if (w->GetGroundHit(h)) {
                // Slip up to 0.12 is left alone and 0.42 counts as full excess. A slip of 0.27
                // gives 0.5, which halves the torque at a control ratio of 1.
                float excess = std::clamp((std::fabs(h.forwardSlip) - 0.12f) / 0.3f, 0.0f, 1.0f);
                torque *= 1 - std::clamp(tractionControlRatio, 0.0f, 1.0f) * excess;
            }
        }
        w->motorTorque = torque;
        float bshare = front ? brakeFront / static_cast<float>(std::max<size_t>(frontCount, 1))
                             : (1 - brakeFront) / static_cast<float>(std::max<size_t>(rearCount, 1));
        float brakeTorque = brake * std::max(maxBrakeForce, 0.0f) * bshare * r;
        // Only wheels that receive drive are slowed by the engine, each by the same share it would
        // be driven with.
        if (coasting && share > 0) brakeTorque += d.engineBraking * share * r;
        w->brakeTorque = brakeTorque;
        w->steerAngle = front ? steer_ : 0;
        w->forwardFriction.stiffness = grip;
        w->sidewaysFriction.stiffness = grip * (front ? 1.0f : std::max(d.rearSideGrip, 0.0f));
        w->refreshSpin = wheelSpinRefresh == WheelSpinRefresh::EveryStep;
    }

    // Air: drag against the motion, downforce into the ground.
    float v2 = vel.sqrMagnitude();
    Vector3 force = Vector3::zero();
    if (v2 > 1e-6f) force -= vel * (std::sqrt(v2) * (std::max(d.airResistance, 0.0f) + std::max(aeroDrag, 0.0f)));
    force -= up * (std::max(d.downforce, 0.0f) * v2);
    // A single NaN or infinite force would carry over into the body's velocity and position and
    // stay there.
    if (Finite(force)) b->applyCentralForce(ToBt(force));

    // Yaw stability: a rotation much faster than the grip supports is slowed down.
    int grounded = groundedWheels();
    if (grounded >= 2 && std::fabs(speed_) > 3.0f) {
        btVector3 bu = ToBt(up);
        float yaw = b->getAngularVelocity().dot(bu);
        // A car turning at rate w and speed v needs a sideways acceleration of v·w, so grip
        // supports about grip × 9.81 / v. At 20 m/s with grip and allowance 1 the limit is 0.49 +
        // 0.2 = 0.69 rad/s. The 3 m/s condition above keeps the division away from zero.
        float limit = d.yawAllowance * grip * 9.81f / std::fabs(speed_) + 0.2f;
        float excess = std::fabs(yaw) - limit;
        if (excess > 0) {
            btVector3 invI = b->getInvInertiaTensorWorld() * bu;
            float iUp = invI.dot(bu) > 0 ? 1.0f / invI.dot(bu) : 0.0f;
            // Inertia × excess / dt would remove the excess in one step. Taking a quarter of it,
            // scaled by the share of wheels on the ground, slows the spin over several steps
            // instead of stopping it abruptly.
            float torque = iUp * excess / dt * 0.25f * static_cast<float>(grounded) / static_cast<float>(std::max<size_t>(n, 1));
            b->applyTorque(bu * -std::copysign(torque, yaw));
        }
    }

    // Anti-roll: the more compressed side of an axle is held up, the other pulled down.
    for (size_t a = 0; a + 1 < n; a += 2) {
        WheelCollider* l = wheels[a];
        WheelCollider* rw = wheels[a + 1];
        if (!l || !rw || !l->isGrounded() || !rw->isGrounded()) continue;
        float diff = (l->compression() - rw->compression()) * d.antiRoll;
        btVector3 com = b->getCenterOfMassPosition();
        btVector3 pl = bs.ObjectToWorld() * ToBt(l->mountLocal_);
        btVector3 pr = bs.ObjectToWorld() * ToBt(rw->mountLocal_);
        b->applyForce(ToBt(up * diff), pl - com);
        b->applyForce(ToBt(up * -diff), pr - com);
    }
}

// ---------------------------------------------------------------- VehicleDamage

void VehicleDamage::OnCollisionEnter(const Collision& c) {
    if (c.contacts.empty()) return;
    float speed = c.relativeVelocity.magnitude();
    // Push into the car: against the contact normal, which points towards this car.
    Vector3 p = c.contacts.front().point, nrm = c.contacts.front().normal;
    // A glancing hit still counts for at least half its speed: 20 m/s with only 4 along the normal
    // is passed on as 10.
    float along = std::fabs(Vector3::Dot(c.relativeVelocity, nrm));
    ApplyImpact(p, nrm, std::max(along, speed * 0.5f));
}

void VehicleDamage::ApplyImpact(Vector3 worldPoint, Vector3 worldDirection, float impactSpeed) {
    // The negated comparison also rejects a NaN multiplier, which would otherwise spoil the damage
    // total for good.
    if (!(damageMultiplier > 0) || !std::isfinite(impactSpeed) || impactSpeed < minImpactSpeed) return;
    if (!Finite(worldPoint) || !Finite(worldDirection)) return;
    damage += impactSpeed * damageMultiplier;
    float depth = std::min(impactSpeed * dentPerSpeed * damageMultiplier, maxDeformation);
    Vector3 dir = worldDirection.normalized();
    // The damage total has already grown by now, so an impact can count without leaving a dent.
    if (dir == Vector3::zero() || depth <= 0) return;
    for (MeshRenderer* mr : GetComponentsInChildren<MeshRenderer>(true)) {
        if (!mr->mesh) continue;
        // Wheels keep their shape.
        bool wheel = false;
        for (Transform* tr = mr->transform(); tr && tr != transform(); tr = tr->parent())
            if (tr->gameObject()->CompareTag("Wheel")) wheel = true;
        if (wheel) continue;
        auto it = std::find_if(dented_.begin(), dented_.end(), [&](const Dented& d) { return d.renderer == mr; });
        Transform* mt = mr->transform();
        Vector3 lp = mt->InverseTransformPoint(worldPoint);
        Vector3 ld = mt->InverseTransformDirection(dir);
        // Reach is measured on the undented shape, so earlier dents do not change which meshes a
        // later impact touches.
        const Mesh& source = it != dented_.end() ? *it->original : *mr->mesh;
        // Skip meshes the impact does not reach before copying anything.
        bool reach = false;
        for (const Vector3& v : source.vertices)
            if ((v - lp).sqrMagnitude() < dentRadius * dentRadius) { reach = true; break; }
        if (!reach) continue;
        if (it == dented_.end()) {
            // The original pointer is stored before the renderer gets its own copy; swapped round,
            // the original would be lost. The copy is needed because the mesh is held by
            // shared_ptr and other renderers may show the same one. push_back can move the list's
            // storage, so the iterator is taken again afterwards.
            dented_.push_back({mr, mr->mesh});
            mr->mesh = std::make_shared<Mesh>(*mr->mesh);
            it = dented_.end() - 1;
        }
        Mesh& m = *mr->mesh;
        const auto& orig = it->original->vertices;
        for (size_t i = 0; i < m.vertices.size() && i < orig.size(); ++i) {
            float dist = (orig[i] - lp).magnitude();
            if (dist >= dentRadius) continue;
            // The falloff is squared below: full depth at the impact point, a quarter of it at
            // half the radius, none at the edge.
            float fall = 1 - dist / dentRadius;
            Vector3 moved = m.vertices[i] - ld * (depth * fall * fall);
            Vector3 off = moved - orig[i];
            // Dents from repeated hits add up, so the limit applies to the distance from the
            // original vertex, not to each hit.
            if (off.magnitude() > maxDeformation) moved = orig[i] + off.normalized() * maxDeformation;
            m.vertices[i] = moved;
        }
        m.MarkDirty();
    }
}

// Puts the saved meshes back before the list is cleared, since the list holds what is needed to
// restore them. The next impact then starts from a fresh copy.
void VehicleDamage::Repair() {
    for (auto& d : dented_)
        if (d.renderer && !d.renderer->destroyPending()) d.renderer->mesh = d.original;
    dented_.clear();
    damage = 0;
}

// ---------------------------------------------------------------- VehicleStandardInput

void VehicleStandardInput::FixedUpdate() {
    auto* vp = GetComponent<VehiclePhysics>();
    if (!vp) return;
    Input& in = engine().input();
    float v = in.GetAxis("Vertical");
    float h = in.GetAxis("Horizontal");
    float gas = in.GetAxisRaw("RightTrigger"), stop = in.GetAxisRaw("LeftTrigger");
    // The left trigger has two roles, split at 1 m/s as in Simulate. Pulled to 0.8 at 10 m/s it
    // leaves the throttle alone and brakes with 0.8; at 0.5 m/s it gives -0.8 throttle and no
    // brake, so the car backs up.
    float throttle = std::clamp(v + gas - stop * (vp->speed() < 1.0f ? 1.0f : 0.0f), -1.0f, 1.0f);
    float brake = in.GetKey(KeyCode::Space) ? 1.0f : (vp->speed() >= 1.0f ? std::clamp(stop, 0.0f, 1.0f) : 0.0f);
    vp->throttleInput = throttle;
    vp->brakeInput = brake;
    vp->steerInput = std::clamp(h, -1.0f, 1.0f);
}

}  // namespace engine
