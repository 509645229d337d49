#pragma once
// The per-car managers and their small companions.
//
// playerManager (player's car): damage option, career tune-ups, start-line drag, the
// player's position and lead for the shared race values, the reversing camera, the blob
// shadow and the calm-down after the finish.
// opponentManager (each AI car): damage option, the difficulty factor on top speed and
// grip, the catch-up boost when the player runs away, random slow-downs and driving
// errors, wheel-spin refresh only near the player, fall-off respawn and the calm-down.
// wallForce pushes a car off a wall it keeps touching (along the contact's normal); dust raises a cloud behind a
// moving car; odo measures the distance a car has travelled.

#include <cstdint>

#include "platform/core/engine.h"

class Statistics;
class OpponentControl;

namespace engine {
class RigidBody;
class VehiclePhysics;
class VehicleDamage;
class ParticleSystem;
}  // namespace engine

namespace racers {
class ChaseCameraLink;

// Shadow shown only while the car is roughly upright: roll (degrees, 0..360) not in (30, 330).
bool BlobShadowVisible(float rollDegrees);
// Seconds the leader is ahead of the second car: its race time per percent of completion
// times the completion gap; 0 when there is no second car or no completion yet.
float EstimateLead(float totalTime, float leaderCompletion, float secondCompletion);
// The factor the AI cars run at: diff, plus 0.1 while the player leads by more than 6 s.
float CatchUpFactor(float diff, float playerLead);
// Chance in percent (per check) that an AI car in position a slows down, player in p.
int SlowDownChancePercent(int aiRank, int playerRank);
}  // namespace racers

class playerManager : public engine::Behaviour<playerManager> {
public:
    Statistics* stats = nullptr;
    engine::RigidBody* rb = nullptr;
    engine::VehiclePhysics* vc = nullptr;
    int32_t qClass = 0;                           // car class: index into gameControl::qTimes
    racers::ChaseCameraLink* camScript = nullptr;  // the chase camera on "Main Camera"
    engine::Transform* blobShadow = nullptr;      // flat shadow under the car

    static constexpr float kStartLineDrag = 0.07f;  // 1/s, until the car first passes 10 m/s

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const engine::Collision& c) override;
    void RemapReferences(const engine::CloneMap& m) override;

    void posCheck();
    // The car has finished: a slow, grippy car for the AI driver that takes over.
    void finishProcedure();
};

class opponentManager : public engine::Behaviour<opponentManager> {
public:
    Statistics* stats = nullptr;
    OpponentControl* OC = nullptr;
    engine::Transform* playerPos = nullptr;
    engine::VehiclePhysics* vc = nullptr;
    engine::VehicleDamage* vd = nullptr;
    engine::RigidBody* rb = nullptr;
    float stTireFriction = 1;  // the template's tyre friction
    float stMaxSpeed = 45;     // m/s, the template's top speed
    engine::Transform* blobShadow = nullptr;
    bool aidFlag = false;      // a slow-down or error is running

    static constexpr float kSlowDownDrag = 5;     // aerodynamic drag during a slow-down
    static constexpr float kOptimizeDistance = 25;  // m from the player beyond which wheels stop refreshing

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const engine::Collision& c) override;
    void RemapReferences(const engine::CloneMap& m) override;

    void posCheck();
    void optimize();
    void driverSlow();
    void driverError();
    void finishProcedure();

private:
    engine::Routine SlowRoutine();
    engine::Routine ErrorRoutine();
};

class wallForce : public engine::Behaviour<wallForce> {
public:
    engine::RigidBody* rb = nullptr;
    static constexpr float kPush = 20000;  // N

    void OnCollisionEnter(const engine::Collision& c) override;
    void OnCollisionStay(const engine::Collision& c) override;
    void RemapReferences(const engine::CloneMap& m) override;
};

class dust : public engine::Behaviour<dust> {
public:
    engine::ParticleSystem* ps = nullptr;
    engine::RigidBody* rb = nullptr;
    static constexpr float kMinSpeed = 2;  // m/s

    void OnEnable() override;
    void Start() override;
    void handleDust();
    void RemapReferences(const engine::CloneMap& m) override;

private:
    bool off_ = false;  // dust switched off in the options
};

class odo : public engine::Behaviour<odo> {
public:
    float totalDistance = 0;  // m
    engine::Vector3 lastPosition;

    void Start() override;
    void Update() override;
};
