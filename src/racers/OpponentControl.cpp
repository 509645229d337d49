/*
 * Steers an AI car by joining two streams of work. Each frame Sensors turns ray hits into
 * shouldBrake and avoidanceSteer, and CheckIfStuck times how long the car has stood still. Each
 * physics step FixedUpdate picks the controller; for a VehiclePhysics car, NavigateCar reads the
 * target from Statistics, PlanDrive works out throttle and steering, and FeedInput merges them
 * with the sensor results and the brakezone flag. That flag is kept by the trigger callbacks.
 */
#include "racers/OpponentControl.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/simple_vehicle.h"
#include "platform/physics/vehicle.h"
#include "race/Checkpoint.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

namespace racers {
float FeelerLerp(float current, float toward, float distance, float scale) {
    // A hit at 4 m with scale 8 moves the value halfway to toward. A scale of 0 or less skips the
    // division and goes all the way.
    const float t = scale > 0 ? distance / scale : 1.0f;
    return engine::Mathf::Lerp(current, toward, t);
}
}  // namespace racers

namespace {
// A surface facing up is the ground ahead (a rise in the road), not an obstacle.
constexpr float kGroundNormalY = 0.7f;
}  // namespace

void OpponentControl::Awake() {
    car_controller = GetComponent<engine::VehiclePhysics>();
    simple_vehicle = GetComponent<engine::SimpleVehicle>();
    rb_ = GetComponent<engine::RigidBody>();
    stats_ = GetComponent<Statistics>();
    // The race manager switches the drivers on at the start.
    if (RaceManager::instance && !RaceManager::instance->raceStarted) SetEnabled(false);
    // Serves as the second noise coordinate in PlanDrive, so drivers sharing the same clock do not
    // all wander alike.
    randomValue = engine::Random::value() * 100.0f;
}

void OpponentControl::Start() {
    // The configured distance becomes the upper bound of the draw and is then overwritten by the
    // result.
    if (randomMaxWanderDistance) maxWanderDistance = engine::Random::Range(0.0f, maxWanderDistance);
    if (randomWanderRate) wanderRate = engine::Random::Range(0.01f, 0.2f);
}

void OpponentControl::Update() {
    Sensors();
    CheckIfStuck();
}

void OpponentControl::FixedUpdate() {
    // Statistics may be added after Awake, so the lookup is repeated until it succeeds.
    if (!stats_) stats_ = GetComponent<Statistics>();
    if (!RaceManager::instance || !stats_) return;
    // The simple controller takes precedence when the car has both.
    if (simple_vehicle) NavigateBike();
    else if (car_controller) NavigateCar();
}

// ---------------------------------------------------------------- feelers

bool OpponentControl::CountingHit(const engine::RaycastHit& hit) const {
    engine::GameObject* o = hit.collider ? hit.collider->gameObject() : nullptr;
    return o && o->layer != engine::Layers::IgnoreCollision;
}

// The nearest hit along the ray that is neither this car itself nor the ground.
bool OpponentControl::Cast(engine::PhysicsWorld& physics, const engine::PhysicsWorld::RayRegion& region,
                           engine::Vector3 origin, engine::Vector3 dir, float range, engine::RaycastHit& out) const {
    for (const engine::RaycastHit& h : physics.RaycastAll(region, origin, dir, range)) {
        if (!h.collider) continue;
        // Skips colliders of the car's own body; the next test also catches child colliders that
        // are not attached to it.
        if (rb_ && h.collider->attachedRigidbody() == rb_) continue;
        if (h.collider->gameObject() && h.collider->gameObject()->transform.IsChildOf(*transform())) continue;
        // Ends the ray instead of skipping the hit, so nothing behind the ground is reported. A
        // normal with y above 0.7 means a slope of less than about 45 degrees.
        if (h.normal.y > kGroundNormalY) return false;
        out = h;
        return true;
    }
    return false;
}

void OpponentControl::Sensors() {
    const engine::Transform& t = *transform();
    const engine::Vector3 fwd = t.forward();
    const engine::Vector3 up = t.up();
    const engine::Vector3 origin = t.position() + engine::Vector3{0, rayHeight, 0};
    const float S = avoidanceSensitivity;
    // Cleared every frame, because the feelers below build the value up from zero.
    avoidanceSteer = 0;

    auto dirAt = [&](float angle) { return engine::Quaternion::AngleAxis(angle, up) * fwd; };
    struct Feeler {
        float angle;
        float range;
        float toward;
        float scale;
    };
    // Feelers on the right (positive angles) pull the steering left, and those on the left pull it
    // right. The four narrow ones pull toward half strength and are scaled by the forward
    // distance, not by their own range.
    const Feeler feelers[] = {
        {+30, wideAngle_rayDistance, -S, wideAngle_rayDistance},
        {-30, wideAngle_rayDistance, +S, wideAngle_rayDistance},
        {+15, shortAngle_rayDistance, -S / 2, forward_rayDistance},
        {-15, shortAngle_rayDistance, +S / 2, forward_rayDistance},
        {+7, shortAngle_rayDistance, -S / 2, forward_rayDistance},
        {-7, shortAngle_rayDistance, +S / 2, forward_rayDistance},
        {+90, sideways_rayDistance, -S, sideways_rayDistance},
        {-90, sideways_rayDistance, +S, sideways_rayDistance},
    };
    engine::Vector3 dirs[std::size(feelers)];
    // All nine feelers start at one point: what lies within their reach is gathered once,
    // less the car's own body, which Cast would pass over anyway.
    engine::Vector3 lo = origin, hi = origin;
    // Grows the box to hold the ray's end; as origin is already inside, the whole ray is too.
    auto cover = [&](engine::Vector3 dir, float range) {
        const engine::Vector3 end = origin + dir * range;
        lo = engine::Vector3::Min(lo, end);
        hi = engine::Vector3::Max(hi, end);
    };
    cover(fwd, forward_rayDistance);
    // Also stores each direction, so the casts below use exactly the rays the box was built for.
    for (size_t i = 0; i < std::size(feelers); ++i) cover(dirs[i] = dirAt(feelers[i].angle), feelers[i].range);
    // On level ground the feelers lie in one flat plane; the padding gives the box some height.
    const engine::Vector3 pad{0.5f, 0.5f, 0.5f};
    engine::PhysicsWorld& physics = *engine::EnsurePhysics(engine());
    // Triggers are ignored, so a brake zone's volume is not taken for an obstacle.
    const auto region = physics.GatherRayRegion(lo - pad, hi + pad, engine::Physics::DefaultRaycastLayers,
                                                engine::QueryTriggers::Ignore, rb_);

    engine::RaycastHit hit;
    // Only a cast that finds nothing clears shouldBrake; a hit on the IgnoreCollision layer leaves
    // it as it was.
    if (Cast(physics, region, origin, fwd, forward_rayDistance, hit)) {
        if (CountingHit(hit)) shouldBrake = true;
    } else {
        shouldBrake = false;
    }
    // Each hit blends from the result of the rows before it, so table order matters. With S = 0.1,
    // hits at 4 m on both wide feelers give -0.05 and then 0.025, not 0.
    for (size_t i = 0; i < std::size(feelers); ++i)
        if (Cast(physics, region, origin, dirs[i], feelers[i].range, hit) && CountingHit(hit))
            avoidanceSteer = racers::FeelerLerp(avoidanceSteer, feelers[i].toward, hit.distance, feelers[i].scale);
}

// ---------------------------------------------------------------- stuck watchdog

void OpponentControl::CheckIfStuck() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    // Converts m/s to mph; 5 mph is about 2.24 m/s. Without a rigid body the speed counts as 0.
    const float mph = rb_ ? rb_->velocity.magnitude() * 2.237f : 0.0f;
    if (race->raceStarted && mph <= kStuckMph) {
        stuckTimer += engine::Time::deltaTime();
        if (stuckTimer < kStuckSeconds) return;
        if (!stats_) stats_ = GetComponent<Statistics>();
        race->RespawnRacer(transform(), stats_ ? stats_->lastPassedNode : nullptr, 3);
    }
    // Reached after a respawn as well, so another one needs a further full wait.
    stuckTimer = 0;
}

// ---------------------------------------------------------------- driving

void OpponentControl::NavigateCar() {
    target = stats_->target;
    if (!target) return;
    // Must run before FeedInput, as it sets the throttle passed there twice: the positive part
    // becomes motor, the negative part brake.
    const float steer = PlanDrive(car_controller->maxForwardSpeed, car_controller->speed());
    // 4. Obstacles, brake zones and the feelers.
    FeedInput(throttle, throttle, steer);
}

// Steps 1 to 3 of the drive for a car whose top speed and forward speed (m/s) are given;
// sets throttle and the steering fields and returns the steering.
float OpponentControl::PlanDrive(float topSpeed, float speed) {
    const engine::Transform& car = *transform();
    const float now = engine::Time::time();

    // 1. Caution for the bend ahead and for spinning.
    aproachingAngle = engine::Vector3::Angle(target->forward(), car.forward());
    spinningAngle = (rb_ ? rb_->angularVelocity.magnitude() : 0.0f) * cautionAmount;
    // The larger angle counts, not the sum. A spin of 1 rad/s gives 30 degrees, and 30 / 45 is
    // 0.67 caution; with a top speed of 60 m/s the required speed drops to about 32.
    cautionRequired = engine::Mathf::InverseLerp(0, cautionAngle, std::max(spinningAngle, aproachingAngle));
    requiredSpeed = engine::Mathf::Lerp(topSpeed, topSpeed * cautionSpeed, cautionRequired);

    // 2. The aim point wanders across the track.
    const float w = engine::Mathf::PerlinNoise(now * wanderRate, randomValue);
    // Maps noise of 0..1 to -1..1: w = 0.75 with a 3 m limit puts the aim point 1.5 m to the
    // target's right.
    offsetTargetPos = target->position() + target->right() * ((2 * w - 1) * maxWanderDistance);

    // 3. Throttle toward the required speed, steering toward the aim point.
    throttleSensitvity = requiredSpeed < speed ? brakeSensitivity : accelerationSensitivity;
    throttle = engine::Mathf::Clamp((requiredSpeed - speed) * throttleSensitvity, -1.0f, 1.0f);
    // The noise factor can lift the throttle above 1 in size; FeedInput clamps it again.
    throttle *= 1 + engine::Mathf::PerlinNoise(now, randomValue);
    steerVector = car.InverseTransformPoint(offsetTargetPos);
    // An aim point 10 m ahead and 2 m to the right gives about 11.3 degrees, which the default
    // sensitivity turns into 0.113 steering.
    targetAngle = std::atan2(steerVector.x, steerVector.z) * 57.29578f;
    const float steer = engine::Mathf::Clamp(targetAngle * steerSensitivity, -1.0f, 1.0f) * engine::Mathf::Sign(speed);
    newSteer = steer;
    return steer;
}

void OpponentControl::FeedInput(float motor, float brake, float steer) {
    engine::VehiclePhysics& vc = *car_controller;
    if (shouldBrake || brakezone) {
        // Reversing also counts as below 1, so the car keeps backing away until the obstacle or
        // zone flag clears.
        if (vc.speed() < 1) {
            vc.throttleInput = -1;  // backs away from what blocks it
            vc.brakeInput = 0;
        } else {
            vc.throttleInput = 0;
            vc.brakeInput = 1;
        }
    } else {
        vc.throttleInput = engine::Mathf::Clamp(motor, 0.0f, 1.0f);
        // The brake arrives as a signed throttle: -0.4 becomes 0.4, and positive values become 0.
        vc.brakeInput = -engine::Mathf::Clamp(brake, -1.0f, 0.0f);
    }
    const engine::Vector3 v = rb_ ? transform()->InverseTransformDirection(rb_->velocity) : engine::Vector3{};
    // Avoidance is added to the route steering before clamping, so together they stay within full
    // lock.
    float s = engine::Mathf::Clamp(avoidanceSteer + steer, -1.0f, 1.0f);
    if (v.z <= 0.01f && vc.brakeInput > 0) s = -s;
    vc.steerInput = s;
}

// ---------------------------------------------------------------- brake zones

void OpponentControl::OnTriggerStay(engine::Collider& other) {
    auto* zone = other.gameObject()->GetComponent<Brakezone>();
    if (!zone || !car_controller) return;
    // A car on the simple controller moves by that controller; its vehicle component rests.
    const float speed = simple_vehicle ? simple_vehicle->speedMs() : car_controller->speed();
    if (speed > zone->targetSpeed) {
        brakezone = true;
        car_controller->brakeInput = zone->brakeAmount;
    } else {
        // The flag drops once the car is down to the target speed, even while it is still inside
        // the zone.
        brakezone = false;
    }
}

void OpponentControl::OnTriggerExit(engine::Collider& other) {
    // Needed because OnTriggerStay no longer runs for a zone the car has left, and the flag would
    // otherwise stay set.
    if (other.gameObject()->GetComponent<Brakezone>()) brakezone = false;
}
