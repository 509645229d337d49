#pragma once
// The race manager's scene values that the track data does not carry: the race variant,
// the spawn rules, the display options, the rewards and the grid used when a track scene
// runs on its own.

#include <cstdint>
#include <string>
#include <vector>

#include "race/RaceManager.h"

namespace race {

// The race manager's values that belong to the track scene. The car identifiers are the
// grid used when the track scene is started on its own, without a persistent state.
struct RaceSceneValues {
    RaceManager::RaceType raceType = RaceManager::RaceType::Circuit;
    RaceManager::PlayerSpawnPosition playerSpawnPosition = RaceManager::PlayerSpawnPosition::Selected;
    RaceManager::AISpawnType aiSpawnType = RaceManager::AISpawnType::Order;
    int32_t totalRacers = 10;       // player included
    int32_t playerStartRank = 10;   // 1 = first spawn point
    bool continueAfterFinish = true;
    bool showRacerNames = true;
    bool showRacerPointers = true;
    bool showRaceInfoMessages = true;
    bool forceWrongwayRespawn = false;
    bool enableReplay = true;
    std::vector<RaceRewards> raceRewards;
    std::string playerName = "You";
    std::string playerCar = "TypeR_3";          // car identifier
    std::vector<std::string> opponentCars{"TypeR_1", "TypeR_2", "TypeR_4", "TypeR_5", "TypeR_6",
                                          "TypeR_7", "TypeR_8", "TypeR_9", "TypeR_10"};  // in grid order
};

}  // namespace race
