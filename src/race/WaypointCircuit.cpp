/*
 * Turns a distance along the track into a point and a heading on a closed curve. Awake caches
 * waypoint positions and running distances, and GetRoutePosition finds the segment holding the
 * distance and blends its four surrounding points. GetRoutePoint samples that twice to get a
 * direction. Later waypoint movement has no effect unless the cache is rebuilt.
 */
#include "race/WaypointCircuit.h"

#include <cmath>

using engine::Vector3;

void WaypointCircuit::Awake() {
    waypointList.circuit = this;
    if (waypointList.items.size() > 1) CachePositionsAndDistances();
    numPoints = static_cast<int32_t>(waypointList.items.size());
}

// In a cloned circuit the list must refer to the clone and its own waypoints.
void WaypointCircuit::RemapReferences(const engine::CloneMap& map) {
    waypointList.circuit = this;
    for (auto*& t : waypointList.items) t = map(t);
}

void WaypointCircuit::CachePositionsAndDistances() {
    const size_t n = waypointList.items.size();
    points.assign(n + 1, Vector3{});
    distances.assign(n + 1, 0.0f);
    float sum = 0;
    // The extra round with k == n wraps to waypoint 0, so the last entry holds the full lap
    // length.
    for (size_t k = 0; k <= n; ++k) {
        engine::Transform* a = waypointList.items[k % n];
        engine::Transform* b = waypointList.items[(k + 1) % n];
        if (a && b) {
            Vector3 pa = a->position();
            points[k] = pa;
            distances[k] = sum;
            sum += Vector3::Distance(pa, b->position());
        }
    }
}

Vector3 WaypointCircuit::GetRoutePosition(float dist) {
    const int n = numPoints;
    // A broken track (fewer than two waypoints) must not stop the race: answer with the
    // one waypoint there is, or the origin, and say so once.
    if (n < 2 || static_cast<int>(distances.size()) != n + 1) {
        if (!reportedTooFewPoints_) {
            engine::Log::Error("WaypointCircuit '", gameObject() ? gameObject()->name : "?",
                               "' needs at least two waypoints; the route is a single point");
            reportedTooFewPoints_ = true;
        }
        if (!waypointList.items.empty() && waypointList.items[0]) return waypointList.items[0]->position();
        return Vector3{};
    }
    if (Length == 0) Length = distances[static_cast<size_t>(n)];
    // All waypoints in one place give no length, and the division below would fail.
    if (Length <= 0) return points[0];

    // Wraps any distance into one lap, negative ones too: with a length of 40, 45 becomes 5 and -5
    // becomes 35. The clamp absorbs rounding.
    float d = dist - std::floor(dist / Length) * Length;
    d = std::clamp(d, 0.0f, Length);

    int point = 0;
    while (point < n && distances[static_cast<size_t>(point)] < d) ++point;

    // The segment runs from p1n to p2n. For a square with sides of 10, d = 5 gives point 1,
    // indices 3, 0, 1, 2 and i = 0.5.
    p0n = ((point - 2) + n) % n;
    p1n = ((point - 1) + n) % n;
    p2n = point % n;
    p3n = (point + 1) % n;

    const float a = distances[static_cast<size_t>(p1n)];
    // Uses point, not p2n: on the closing segment p2n is 0, whose distance is 0 instead of the lap
    // length.
    const float b = distances[static_cast<size_t>(point)];
    i = (a == b) ? 0.0f : std::clamp((d - a) / (b - a), 0.0f, 1.0f);

    P0 = points[static_cast<size_t>(p0n)];
    P1 = points[static_cast<size_t>(p1n)];
    P2 = points[static_cast<size_t>(p2n)];
    P3 = points[static_cast<size_t>(p3n)];
    return CatmullRom(P0, P1, P2, P3, i);
}

// t = 0 gives exactly p1 and t = 1 exactly p2, so neighbouring segments meet at the waypoints.
Vector3 WaypointCircuit::CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return ((p1 * 2.0f) + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (-p0 + p1 * 3.0f - p2 * 3.0f + p3) * t3) *
           0.5f;
}

// The second sample overwrites the index, point and i members, which then describe dist + 0.1.
WaypointCircuit::RoutePoint WaypointCircuit::GetRoutePoint(float dist) {
    Vector3 p1 = GetRoutePosition(dist);
    Vector3 p2 = GetRoutePosition(dist + 0.1f);
    Vector3 delta = p2 - p1;
    float m = delta.magnitude();
    return {p1, m > 0 ? delta / m : Vector3{}};
}
