#pragma once
// A small square test track (100 a side, a 400-unit lap) with the race
// objects built on it, and car templates that are kinematic stand-ins: a RouteDriver moves
// them along the route once the race has started and reports each crossing of the line.

#include <cmath>
#include <string>

#include "career/pd.h"
#include "content/track.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"
#include "race/race_objects.h"
#include "support/engine_fixture.h"

namespace racetest {

using engine::Quaternion;
using engine::Vector3;

// Drives its car along the circuit at `speed` from route distance `s`.
class RouteDriver : public engine::Behaviour<RouteDriver> {
public:
    float speed = 0;  // world units per second
    float s = -10;    // route distance; the start line is at 0, 400, 800, ...
    bool driving = true;
    void Update() override {
        auto* rm = RaceManager::instance;
        auto* circuit = engine().FindObjectOfType<WaypointCircuit>();
        if (!rm || !circuit || !rm->raceStarted || !driving) return;
        const float before = s;
        s += speed * engine::Time::deltaTime();
        auto p = circuit->GetRoutePoint(s);
        transform()->SetPositionAndRotation(p.position, Quaternion::LookRotation(p.direction));
        if (std::floor(s / 400.0f) > std::floor(before / 400.0f))
            if (auto* st = GetComponent<Statistics>()) st->OnFinishLineEntered();
    }
};

inline content::Pose PoseAt(Vector3 p, Vector3 forward) { return {p, Quaternion::LookRotation(forward)}; }

inline content::TrackDef SquareTrack() {
    content::TrackDef t;
    t.scene = "square";
    const Vector3 corners[4] = {{0, 0, 0}, {0, 0, 100}, {100, 0, 100}, {100, 0, 0}};
    // Four waypoints per side keep the spline close to the square.
    for (int k = 0; k < 4; ++k) {
        const Vector3 a = corners[k], b = corners[(k + 1) % 4];
        for (int j = 0; j < 4; ++j) t.waypoints.push_back(PoseAt(a + (b - a) * (j / 4.0f), b - a));
    }
    // Route nodes half way along each side, so the line lies between the last and the first.
    t.routeNodes = {PoseAt({0, 0, 50}, {0, 0, 1}), PoseAt({50, 0, 100}, {1, 0, 0}),
                    PoseAt({100, 0, 50}, {0, 0, -1}), PoseAt({50, 0, 0}, {-1, 0, 0})};
    // The grid along the last side, pole position nearest the line.
    for (int k = 0; k < 10; ++k) t.spawnPoints.push_back(PoseAt({10.0f + 8.0f * k, 0, 0}, {-1, 0, 0}));
    t.startPoint = PoseAt({95, 0, 0}, {-1, 0, 0});
    t.finishLine = {{0, 0, 0}, Quaternion::LookRotation({-1, 0, 0}), {20, 6, 2}};
    t.race.laps = 3;
    t.race.countdownDelay = 3;
    return t;
}

struct RaceFixture {
    engine::testing::TestWorld world;
    content::TrackDef track = SquareTrack();

    RaceFixture() {
        auto& e = world.engine();
        for (int k = 1; k <= 10; ++k) {
            const std::string id = "TypeR_" + std::to_string(k);
            e.RegisterTemplate("PlayerCars/pc" + id, [](engine::GameObject& g) {
                race::AddRacerComponents(g, true);
                g.AddComponent<RouteDriver>();
            });
            e.RegisterTemplate("AICars/oc" + id, [](engine::GameObject& g) {
                race::AddRacerComponents(g, false);
                g.AddComponent<RouteDriver>();
            });
        }
    }
    ~RaceFixture() { pd::persistentData = nullptr; }

    engine::Engine& e() { return world.engine(); }

    RaceManager* Build(race::RaceSceneValues v = {}) {
        {
            engine::Engine::BuildGuard guard(e());
            race::BuildRaceObjects(e(), track, v);
        }
        return RaceManager::instance;
    }
    // Runs until "G0!": spawn, 3 s delay, three numbers and the start.
    void RunToStart() {
        world.StepUntil([] { return RaceManager::instance && RaceManager::instance->raceStarted; }, 400);
    }
    engine::GameObject* Player() { return e().FindWithTag("Player"); }
    Statistics* PlayerStats() { return Player() ? Player()->GetComponent<Statistics>() : nullptr; }
};

}  // namespace racetest
