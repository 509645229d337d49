#pragma once
// OpponentControl: the AI driver. Every physics step (NavigateCar) it follows the car's
// target point on the route:
//   1. top speed, less the caution for the bend ahead and for spinning
//   2. an aim point wandering smoothly to either side of the target point
//   3. throttle or brake toward the required speed, steering toward the aim point
//   4. FeedInput: brake (or back away) for an obstacle ahead or a brake zone, add the
//      feelers' avoidance steering
// Every frame it casts its nine feelers (Sensors) and watches for being stuck
// (CheckIfStuck), which asks the race manager for a respawn after 10 s.

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"

class Statistics;

namespace engine {
class VehiclePhysics;
class SimpleVehicle;
class RigidBody;
struct RaycastHit;
}  // namespace engine

namespace racers {
// One feeler's pull on the avoidance steering: lerp(current, toward, d / scale), clamped.
float FeelerLerp(float current, float toward, float distance, float scale);
}  // namespace racers

class OpponentControl : public engine::Behaviour<OpponentControl> {
public:
    engine::VehiclePhysics* car_controller = nullptr;
    engine::SimpleVehicle* simple_vehicle = nullptr;  // the simple car or bike controller, when it drives the car
    engine::Transform* target = nullptr;  // the car's target point, from Statistics.target
    bool shouldBrake = false;             // an obstacle straight ahead
    bool brakezone = false;               // inside a brake zone above its target speed
    float accelerationSensitivity = 1;
    float brakeSensitivity = 1;
    float steerSensitivity = 0.01f;       // steering per degree of target angle
    float avoidanceSensitivity = 0.1f;    // largest avoidance steering of one wide or sideways feeler
    float maxWanderDistance = 3;          // m, largest sideways offset of the aim point
    float wanderRate = 0.1f;
    float cautionSpeed = 0.3f;            // share of top speed under full caution
    float nitroProbability = 0.5f;
    float cautionAngle = 45;              // degrees of full caution
    float cautionAmount = 30;             // degrees of caution per rad/s of spin
    bool randomMaxWanderDistance = false;
    bool randomWanderRate = false;
    float forward_rayDistance = 8;        // m
    float wideAngle_rayDistance = 8;      // m, ±30°
    float shortAngle_rayDistance = 10;    // m, ±15° and ±7°
    float sideways_rayDistance = 4;       // m, ±90°
    float rayHeight = 0.5f;               // m above the car's origin
    float stuckTimer = 0;                 // s at 5 mph or less
    float newSteer = 0;
    float avoidanceSteer = 0;
    float randomValue = 0;                // 0..100, per-driver noise seed
    float requiredSpeed = 0;              // m/s
    float aproachingAngle = 0;            // degrees
    float spinningAngle = 0;              // degrees
    float cautionRequired = 0;            // 0..1
    float throttleSensitvity = 0;
    float throttle = 0;
    float targetAngle = 0;                // degrees, positive right
    engine::Vector3 offsetTargetPos;
    engine::Vector3 steerVector;

    static constexpr float kStuckSeconds = 10;
    static constexpr float kStuckMph = 5;

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    void NavigateCar();
    void FeedInput(float motor, float brake, float steer);
    float PlanDrive(float topSpeed, float speed);
    void Sensors();
    void CheckIfStuck();
    // NavigateCar's steps on the simple controller's speeds, fed to that controller.
    void NavigateBike();
    // Nitro for `time` seconds; only a motorbike has nitro to burn.
    engine::Routine UseNitro(float time);
    void OnTriggerEnter(engine::Collider& other) override;

private:
    bool CountingHit(const engine::RaycastHit& hit) const;
    bool Cast(engine::PhysicsWorld& physics, const engine::PhysicsWorld::RayRegion& region, engine::Vector3 origin,
              engine::Vector3 dir, float range, engine::RaycastHit& hit) const;
    void FeedBikeInput(float motor, float brake, float steer);
    int nitroBurns_ = 0;  // UseNitro routines burning right now
    Statistics* stats_ = nullptr;
    engine::RigidBody* rb_ = nullptr;
};
