/*
 * Estimates how far a car has come by chasing it along the route rather than projecting it
 * exactly. Each Update smooths the speed, places the target ahead according to that speed, then
 * nudges progressDistance towards the car and derives raceCompletion from it. The target is a
 * separate object shared with the car's Statistics, so OnDestroy has to clear both pointers.
 */
#include "race/ProgressTracker.h"

#include <cmath>

#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"

using engine::Vector3;

void ProgressTracker::Awake() {
    target = &engine().CreateObject("New Progress Tracker")->transform;
    circuit = engine().FindObjectOfType<WaypointCircuit>();
    myStats = GetComponent<Statistics>();
    if (myStats) myStats->target = target;
    lastPosition = transform()->position();
}

void ProgressTracker::Start() {
    if (target) target->gameObject()->name = gameObject()->name + "_ProgressTracker";
}

void ProgressTracker::Update() {
    if (!RaceManager::instance || !circuit || !target) return;
    const float dt = engine::Time::deltaTime();
    const Vector3 pos = transform()->position();

    // A frame without elapsed time would divide by zero, so the speed keeps its last value.
    if (dt > 0) {
        const float v = Vector3::Distance(lastPosition, pos) / dt;
        // Moves the speed by the fraction dt of the gap: from 10 towards 20 with dt 0.02 gives
        // 10.2. The cap at 1 prevents overshoot after a long frame.
        speed = speed + (v - speed) * std::min(dt, 1.0f);
    }

    target->SetPosition(
        circuit->GetRoutePoint(progressDistance + lookAheadForTargetOffset + lookAheadForTargetFactor * speed).position);
    const Vector3 heading =
        circuit->GetRoutePoint(progressDistance + lookAheadForSpeedOffset + lookAheadForSpeedFactor * speed).direction;
    if (heading.sqrMagnitude() > 0) target->SetRotation(engine::Quaternion::LookRotation(heading, Vector3::up()));

    progressPoint = circuit->GetRoutePoint(progressDistance);
    const Vector3 delta = progressPoint.position - pos;
    const float along = Vector3::Dot(delta, progressPoint.direction);
    // A negative value means the progress point lies behind the car, so it advances by half the
    // gap: 4 units behind adds 2. It steps back only when more than 5 units ahead, which leaves a
    // band without correction.
    if (along < 0) {
        progressDistance += delta.magnitude() * 0.5f;
    } else if (along > 5) {
        progressDistance -= delta.magnitude() * 0.5f;
    }
    lastPosition = pos;

    if (myStats) {
        if (myStats->finishedRace) {
            // A better rank keeps a higher completion after the finish: rank 1 gives 99.999 and
            // rank 2 gives 99.998.
            if (!myStats->lapped) raceCompletion = 100.0f - static_cast<float>(myStats->rank) / 1000.0f;
        } else if (!myStats->knockedOut) {
            const float lapLength = circuit->Length;
            const float laps = static_cast<float>(RaceManager::instance->totalLaps);
            // The distance runs on across laps, so 1.5 laps of a 3-lap race give 50.
            if (lapLength > 0 && laps > 0) raceCompletion = progressDistance / (lapLength * laps) * 100.0f;
        }
    }
    raceCompletion = RoundCompletion(raceCompletion);
}

float ProgressTracker::RoundCompletion(float completion) {
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return std::nearbyint(completion * 1000.0f) / 1000.0f;
}

void ProgressTracker::OnDestroy() {
    if (RankManager::instance) RankManager::instance->Forget(this);
    if (target && target->gameObject()->inWorld()) engine::Object::Destroy(target->gameObject());
    target = nullptr;
    // The car's Statistics may already be gone (the replay strips it first): ask the car.
    if (auto* stats = GetComponent<Statistics>(); stats && stats->target) stats->target = nullptr;
    myStats = nullptr;
}
