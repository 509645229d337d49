#pragma once
// WaypointCircuit: the track's closed list of waypoints as a smooth closed route (a uniform
// Catmull-Rom spline through every waypoint), asked for the point and direction at any
// distance along the lap. Positions are cached once, when the circuit wakes.

#include <cstdint>
#include <vector>

#include "platform/core/engine.h"

class WaypointCircuit : public engine::Behaviour<WaypointCircuit> {
public:
    struct RoutePoint {
        engine::Vector3 position;
        engine::Vector3 direction;  // unit length or zero
    };
    struct WaypointList {
        WaypointCircuit* circuit = nullptr;
        std::vector<engine::Transform*> items;  // in route order
    };

    WaypointList waypointList;
    int32_t numPoints = 0;
    std::vector<engine::Vector3> points;  // n + 1 entries, entry n repeats entry 0
    std::vector<float> distances;         // n + 1 cumulative distances; entry n = lap length
    float pathSmoothness = 100;           // editor drawing segments
    float Length = 0;                     // world units, one lap
    int32_t p0n = 0, p1n = 0, p2n = 0, p3n = 0;
    float i = 0;
    engine::Vector3 P0, P1, P2, P3;
    bool showPath = false;
    engine::Color pathColor{1, 0.92f, 0.016f, 1};

    void Awake() override;
    void RemapReferences(const engine::CloneMap& map) override;

    RoutePoint GetRoutePoint(float dist);
    engine::Vector3 GetRoutePosition(float dist);
    static engine::Vector3 CatmullRom(engine::Vector3 p0, engine::Vector3 p1, engine::Vector3 p2, engine::Vector3 p3,
                                      float i);
    void CachePositionsAndDistances();
    const std::vector<engine::Transform*>& Waypoints() const { return waypointList.items; }

private:
    bool reportedTooFewPoints_ = false;
};
