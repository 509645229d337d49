#pragma once
// ProgressTracker: follows its car along the WaypointCircuit. It keeps the car's distance
// along the route (progressDistance, not wrapped at the lap), the car's share of the race
// (raceCompletion, percent, 3 decimals, halves to even) and the car's target point ahead
// of it on the route, which the lap bookkeeping and the AI driver use.

#include "platform/core/engine.h"
#include "race/WaypointCircuit.h"

class Statistics;

class ProgressTracker : public engine::Behaviour<ProgressTracker> {
public:
    WaypointCircuit* circuit = nullptr;
    float lookAheadForTargetOffset = 20.0f;  // world units ahead of the progress point
    float lookAheadForTargetFactor = 0.1f;   // extra units per unit of speed
    float lookAheadForSpeedOffset = 20.0f;   // units ahead at which the target's heading is taken
    float lookAheadForSpeedFactor = 0.5f;    // extra units per unit of speed
    engine::Transform* target = nullptr;     // the car's target point (its own object)
    Statistics* myStats = nullptr;
    float progressDistance = 0;              // world units since the start
    float raceCompletion = 0;                // percent
    engine::Vector3 lastPosition;
    float speed = 0;                         // world units per second, smoothed
    WaypointCircuit::RoutePoint progressPoint;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Completion kept to 3 decimals, an exact half going to the even neighbour.
    static float RoundCompletion(float completion);
};
