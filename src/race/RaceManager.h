#pragma once
// RaceManager runs one race in a track scene: it turns the persistent state's description
// of the coming event into a starting grid, places the cars on the spawn points, runs the
// countdown, starts the race, pauses and resumes the scene, respawns cars and ends the
// race for the player. One per track scene, reached through RaceManager::instance.
//
// Start-up, in order: Awake chooses the grid (from pd, or the scene's own values when the
// track scene runs alone); Start prepares the shaders and calls InitializeRace, which
// adjusts to the race variant, then ConfigureNodes and SpawnRacers; SpawnRacers starts the
// Countdown routine and calls SetRacerPreferences.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/material.h"

class Statistics;

// A reward per finishing position, for tracks that configure them.
struct RaceRewards {
    int32_t currency = 0;     // coins
    std::string carUnlock;    // settings-store key of a car to unlock; empty for none
    std::string trackUnlock;  // settings-store key of a track to unlock; empty for none
};

class RaceManager : public engine::Behaviour<RaceManager> {
public:
    enum class RaceType : int32_t { Circuit = 0, LapKnockout = 1, TimeTrial = 2, SpeedTrap = 3, Checkpoints = 4, Elimination = 5 };
    enum class PlayerSpawnPosition : int32_t { Randomized = 0, Selected = 1 };
    enum class AISpawnType : int32_t { Randomized = 0, Order = 1 };

    static RaceManager* instance;

    // ---- Scene settings
    RaceType _raceType = RaceType::Circuit;
    PlayerSpawnPosition _playerSpawnPosition = PlayerSpawnPosition::Randomized;
    AISpawnType _aiSpawnType = AISpawnType::Randomized;
    int32_t totalLaps = 3;
    int32_t totalRacers = 4;        // player included
    int32_t playerStartRank = 4;    // 1 = first spawn point
    int32_t countdownFrom = 3;
    int32_t currentCountdownTime = 0;
    float raceDistance = 0;          // world units, one lap along the route
    float countdownDelay = 3.0f;     // s between spawning and the countdown
    float countdownTimer = 1.0f;     // s left on the countdown number in effect
    float initialCheckpointTime = 10.0f;  // s, checkpoint race budget
    float eliminationTime = 20.0f;   // s between eliminations
    float eliminationCounter = 0;    // s until the next elimination
    float ghostAlpha = 0.3f;         // 0..1
    engine::Transform* pathContainer = nullptr;        // parent of the route nodes, carries the WaypointCircuit
    engine::Transform* spawnpointContainer = nullptr;  // first child = starting position 1
    engine::Transform* checkpointContainer = nullptr;
    engine::Transform* startPoint = nullptr;           // the player's place in a time trial
    engine::GameObject* playerCar = nullptr;           // template
    engine::GameObject* playerPointer = nullptr;       // template of the minimap pointer of the player
    engine::GameObject* opponentPointer = nullptr;     // template of the minimap pointer of an AI car
    engine::GameObject* racerName = nullptr;           // template of an AI car's name tag
    engine::GameObject* activeGhostCar = nullptr;
    std::vector<engine::GameObject*> opponentCars;     // AI templates still to be placed
    std::vector<engine::Transform*> spawnpoints;
    std::vector<RaceRewards> raceRewards;              // index = finishing position − 1
    std::vector<std::string> opponentNamesList;
    std::vector<Statistics*> eliminationList;
    std::optional<std::string> opponentNames;          // the racer-names text
    std::string playerName = "You";
    std::optional<engine::Shader> ghostShader;       // the ghost car's shader; empty: Transparent
    std::shared_ptr<engine::Material> ghostMaterial;  // the ghost car's material with useGhostMaterial
    bool startCountdown = false;
    bool continueAfterFinish = true;
    bool showRacerNames = true;
    bool showRacerPointers = true;
    bool showRaceInfoMessages = true;
    bool forceWrongwayRespawn = false;
    bool raceStarted = false;
    bool raceCompleted = false;
    bool racePaused = false;
    bool raceKO = false;
    bool loadRacePreferences = false;
    bool allowDuplicateRacers = false;
    bool enableGhostVehicle = true;
    bool useGhostMaterial = false;
    bool enableReplay = true;
    bool viewingReplay = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void InitializeRace();
    void ConfigureNodes();
    void SpawnRacers();
    void SetRacerPreferences();
    engine::Routine Countdown(float delay);
    void StartRace();
    void PauseRace();
    void EndRace(int32_t rank);
    void RespawnRacer(engine::Transform* racer, engine::Transform* node, float ignoreCollisionTime);
    static void ChangeLayer(engine::Transform* racer, const std::string& LayerName);
    static std::string FormatTime(float time);
    void LoadRacerNames();
    static int32_t SetValue(int32_t val, int32_t otherVal);

    // Race-type variants: take a car out of the race, the last car still racing, and the
    // elimination clock.
    void KnockoutRacer(engine::GameObject* racer);
    engine::GameObject* LastPlace();
    void AllOpponentsEliminated();
    void CalculateEliminationTime();

    // The time trial's ghost car: a see-through copy of racer that replays the lap its
    // GhostVehicle holds, passing through the other cars.
    void CreateGhostVehicle(engine::GameObject* racer);
    void ChangeMaterial(engine::Transform* racer);
    // Leaves a car as a shell that only an outside playback moves (ghost car, replay).
    void DisableRacerComponents(engine::GameObject* racer);

    static const char* RaceTypeName(RaceType t);

    // The route nodes below `pathContainer`, depth first, the container excluded; the
    // same order the lap bookkeeping follows.
    static std::vector<engine::Transform*> ChildrenDepthFirst(const engine::Transform* container);

private:
    engine::Routine Respawn(engine::Transform* racer, engine::Transform* node, float ignoreCollisionTime);
    void ChooseGridFromPersistentState();
};

// Applies the garage menu's stored choices (player car, name, laps, opponents, race type)
// to RaceManager::instance. Sits next to the race manager.
class DataLoader : public engine::Behaviour<DataLoader> {
public:
    std::string ResourceFolder = "PlayerVehicles/";
    void LoadRacePreferences();
};
