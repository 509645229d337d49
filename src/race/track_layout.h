#pragma once
// What the race objects of a track scene are built from: the route, the grid, the finish
// line, the brake zones, checkpoints and speed traps, and the race manager's scene values.
// Filled from the track's data file by the scene wiring.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "race/Checkpoint.h"
#include "race/RaceManager.h"

namespace race {

struct Placement {
    engine::Vector3 position;  // world units
    float yaw = 0;             // degrees about +Y, 0 faces +Z
};

// A box-shaped trigger standing on the track.
struct TriggerBox {
    engine::Vector3 center;           // world units
    engine::Vector3 size{20, 6, 2};   // world units, local x (across), y, z (along the road)
    float yaw = 0;                    // degrees
};

struct BrakezoneDef {
    TriggerBox box;
    float brakeAmount = 0.5f;  // brake input 0..1
    float targetSpeed = 50;    // speed above which AI cars brake
};

struct CheckpointDef {
    TriggerBox box;
    Checkpoint::CheckpointType type = Checkpoint::CheckpointType::TimeCheckpoint;
    float timeToAdd = 10.0f;  // s
};

// The race manager's values that belong to the track scene. The car identifiers are the
// grid used when the track scene is started on its own, without a persistent state.
struct RaceSceneValues {
    RaceManager::RaceType raceType = RaceManager::RaceType::Circuit;
    RaceManager::PlayerSpawnPosition playerSpawnPosition = RaceManager::PlayerSpawnPosition::Selected;
    RaceManager::AISpawnType aiSpawnType = RaceManager::AISpawnType::Order;
    int32_t totalLaps = 3;
    int32_t totalRacers = 10;       // player included
    int32_t playerStartRank = 10;   // 1 = first spawn point
    int32_t countdownFrom = 3;
    float countdownDelay = 3.0f;    // s
    float initialCheckpointTime = 10.0f;  // s
    float eliminationTime = 20.0f;  // s
    bool continueAfterFinish = true;
    bool showRacerNames = true;
    bool showRacerPointers = true;
    bool showRaceInfoMessages = true;
    bool forceWrongwayRespawn = false;
    bool enableReplay = true;
    std::vector<RaceRewards> raceRewards;
    std::string playerName = "You";
    std::string playerCar = "TypeR_3";          // car identifier
    std::vector<std::string> opponentCars;      // car identifiers, in grid order
};

struct TrackLayout {
    std::vector<engine::Vector3> waypoints;   // the circuit's waypoints, closed, in route order
    std::vector<engine::Vector3> routeNodes;  // the lap's nodes; empty: the waypoints
    std::vector<Placement> spawnPoints;       // first = starting position 1
    TriggerBox finishLine;
    std::vector<BrakezoneDef> brakeZones;
    std::vector<CheckpointDef> checkpoints;   // time checkpoints and speed traps
    std::optional<Placement> startPoint;      // time trial start
    RaceSceneValues values;
};

}  // namespace race
