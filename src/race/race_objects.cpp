/*
 * Assembles a track scene's race objects from the track definition and the scene values.
 * BuildRaceObjects creates the containers and their children first, because the RaceManager's
 * fields are filled afterwards with pointers to them. The small helpers name, place and size the
 * children, so each section is mainly a loop over one list of the track. Car templates are loaded
 * next and given driver names, and the rank manager, sounds and display come last.
 * AddRacerComponents stands apart and prepares a single car.
 */
#include "race/race_objects.h"

#include <cstdio>
#include <sstream>

#include "platform/physics/collider.h"
#include "race/Checkpoint.h"
#include "race/ProgressTracker.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"
#include "race/sound_manager.h"
#include "race/ui_race_ui.h"

using engine::GameObject;
using engine::Transform;

namespace race {
namespace {

// Counts from 1 and pads to two digits: k = 0 gives "Node01", k = 9 "Node10" and k = 99 "Node100".
// An empty prefix leaves just the number, as for the spawn points. Text longer than the buffer is
// cut, not written past its end.
std::string Numbered(const char* prefix, size_t k) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%02zu", prefix, k + 1);
    return buf;
}

GameObject* Child(engine::Engine& e, const std::string& name, Transform* parent) {
    return e.CreateObject(name, parent);
}

// The scene's own grid races under driver names from the racer-names text, in grid order,
// rather than under its templates' object names. A career or single race names its
// templates again from its teams before any car is made.
void NameSceneGrid(engine::Engine& e, const std::vector<GameObject*>& cars) {
    const std::optional<std::string> text = e.LoadText("RacerNames");
    if (!text) return;
    std::istringstream lines(*text);
    std::string name;
    for (GameObject* car : cars) {
        // Takes the next line that is not blank, after stripping the carriage return of a Windows
        // line ending. With the lines "A", "", "B", the first car gets A and the second B; a third
        // finds no line left and the function ends.
        do {
            if (!std::getline(lines, name)) return;
            if (!name.empty() && name.back() == '\r') name.pop_back();
        } while (name.empty());
        // A name already set is kept, but the car still uses up its line, so a line's place in the
        // text keeps matching the grid place.
        if (auto* s = car->GetComponent<Statistics>(); s && s->driverName.empty()) s->driverName = name;
    }
}

GameObject* PlaceChild(engine::Engine& e, const std::string& name, Transform* parent, const content::Pose& p) {
    GameObject* o = Child(e, name, parent);
    o->transform.SetPositionAndRotation(p.position, p.rotation);
    return o;
}

GameObject* TriggerChild(engine::Engine& e, const std::string& name, Transform* parent,
                         const content::TriggerZone& z) {
    GameObject* o = Child(e, name, parent);
    o->transform.SetPositionAndRotation(z.center, z.rotation);
    auto* box = o->AddComponent<engine::BoxCollider>();
    // A trigger reports cars without stopping them. The zone's extent goes into the collider's
    // size, and the object's scale is left alone.
    box->isTrigger = true;
    box->size = z.size;
    return o;
}

}  // namespace

GameObject* BuildRaceObjects(engine::Engine& e, const content::TrackDef& track, const RaceSceneValues& v) {
    // Held until the function returns, so it spans all the objects made below.
    engine::Engine::BuildGuard guard(e);

    GameObject* root = e.CreateObject("RaceManager");
    auto* rm = root->AddComponent<RaceManager>();
    root->AddComponent<DataLoader>();

    // Route nodes: the lap's bookkeeping and respawn points.
    GameObject* path = Child(e, "pathContainer", &root->transform);
    for (size_t k = 0; k < track.routeNodes.size(); ++k)
        PlaceChild(e, Numbered("Node", k), &path->transform, track.routeNodes[k]);

    // The circuit's waypoints live apart from the nodes, which are everything below the
    // path container.
    GameObject* waypoints = e.CreateObject("Waypoints");
    auto* circuit = path->AddComponent<WaypointCircuit>();
    // The circuit keeps pointers in the order of the track's list, and that order is the order of
    // the route.
    for (size_t k = 0; k < track.waypoints.size(); ++k)
        circuit->waypointList.items.push_back(
            &PlaceChild(e, Numbered("Waypoint", k), &waypoints->transform, track.waypoints[k])->transform);

    GameObject* spawns = Child(e, "Spawnpoints", &root->transform);
    spawns->AddComponent<SpawnpointContainer>();
    for (size_t k = 0; k < track.spawnPoints.size(); ++k)
        PlaceChild(e, Numbered("", k), &spawns->transform, track.spawnPoints[k]);

    // Named now: the cars pick their checkpoints by name as soon as they are placed.
    GameObject* checkpoints = Child(e, "Checkpoints", &root->transform);
    checkpoints->AddComponent<CheckpointContainer>();
    for (const auto& c : track.timeCheckpoints) {
        auto* cp = TriggerChild(e, "Checkpoint(TimeCheckpoint)", &checkpoints->transform, c.zone)
                       ->AddComponent<Checkpoint>();
        cp->checkpointType = Checkpoint::CheckpointType::TimeCheckpoint;
        cp->timeToAdd = c.timeToAdd;
    }
    // Speed traps share the container with the time checkpoints and follow them in it; only
    // checkpointType and the name tell the two kinds apart.
    for (const auto& z : track.speedTraps)
        TriggerChild(e, "Checkpoint(SpeedTrap)", &checkpoints->transform, z)->AddComponent<Checkpoint>()->checkpointType =
            Checkpoint::CheckpointType::Speedtrap;

    GameObject* finish = TriggerChild(e, "FinishLine", &root->transform, track.finishLine);
    // No script is added to the finish line or the nitro triggers, so the tag is what identifies
    // them.
    finish->tag = "FinishLine";

    GameObject* brakeZones = Child(e, "Brakezones", &root->transform);
    for (size_t k = 0; k < track.brakeZones.size(); ++k) {
        const auto& b = track.brakeZones[k];
        auto* zone = TriggerChild(e, Numbered("Brakezone", k), &brakeZones->transform, b.zone)->AddComponent<Brakezone>();
        zone->brakeAmount = b.brakeAmount;
        zone->targetSpeed = b.targetSpeed;
    }

    GameObject* nitro = Child(e, "NitroTriggers", &root->transform);
    for (size_t k = 0; k < track.nitroTriggers.size(); ++k)
        TriggerChild(e, Numbered("NitroTrigger", k), &nitro->transform, track.nitroTriggers[k])->tag = "NitroTrigger";

    GameObject* start = PlaceChild(e, "StartPoint", &root->transform, track.startPoint);

    // The race rules, such as laps, countdown and time limits, come from the track definition; the
    // remaining settings come from the scene values. A new field has to be taken from the right
    // one of the two.
    rm->_raceType = v.raceType;
    rm->_playerSpawnPosition = v.playerSpawnPosition;
    rm->_aiSpawnType = v.aiSpawnType;
    rm->totalLaps = track.race.laps;
    rm->totalRacers = v.totalRacers;
    rm->playerStartRank = v.playerStartRank;
    rm->countdownFrom = track.race.countdownFrom;
    rm->countdownDelay = track.race.countdownDelay;
    rm->initialCheckpointTime = track.race.initialCheckpointTime;
    rm->eliminationTime = track.race.eliminationTime;
    rm->pathContainer = &path->transform;
    rm->spawnpointContainer = &spawns->transform;
    rm->checkpointContainer = &checkpoints->transform;
    rm->startPoint = &start->transform;
    rm->continueAfterFinish = v.continueAfterFinish;
    rm->showRacerNames = v.showRacerNames;
    rm->showRacerPointers = v.showRacerPointers;
    rm->showRaceInfoMessages = v.showRaceInfoMessages;
    rm->forceWrongwayRespawn = v.forceWrongwayRespawn;
    rm->enableReplay = v.enableReplay;
    rm->raceRewards = v.raceRewards;
    rm->playerName = v.playerName;
    // The scene's own grid, used when the track scene runs without a persistent state.
    rm->playerCar = e.LoadTemplate("PlayerCars/pc" + v.playerCar);
    // A template that cannot be loaded is left out, so the list holds no null and later cars move
    // up: three names with the second missing give two entries. NameSceneGrid relies on this, as
    // it uses each pointer unchecked.
    for (const std::string& car : v.opponentCars)
        if (GameObject* t = e.LoadTemplate("AICars/oc" + car)) rm->opponentCars.push_back(t);
    NameSceneGrid(e, rm->opponentCars);

    // These objects, like "Waypoints", are not placed below the returned root, so code that
    // handles only the root does not reach them.
    e.CreateObject("RankManager")->AddComponent<RankManager>();
    BuildSoundManager(e);
    BuildRaceUI(e);
    return root;
}

// May be called again on the same car: components already there are kept and only the tag is
// written anew. The "Player" tag matters beyond this code, as the name tags and the minimap camera
// find the player's car by it.
void AddRacerComponents(GameObject& car, bool isPlayer) {
    car.tag = isPlayer ? "Player" : "Opponent";
    if (!car.GetComponent<Statistics>()) car.AddComponent<Statistics>();
    if (!car.GetComponent<ProgressTracker>()) car.AddComponent<ProgressTracker>();
}

}  // namespace race
