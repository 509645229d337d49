#pragma once
// Statistics: one car's lap bookkeeping. It passes the route nodes in order, counts a lap
// at the finish line once every node of the lap has been passed, times laps and the race,
// keeps the player's best lap in the settings store ("BestTime"/"BestTimeFloat" + scene),
// applies the finishing rule (once any car has finished, every other car finishes at its
// next crossing), watches for a rolled-over or wrong-way car and switches the car between
// player and AI control.
//
// Every frame, in order: GetPath, CalculateRaceTimes, CalculateAngleDifference, Revive.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "race/Checkpoint.h"

class Statistics : public engine::Behaviour<Statistics> {
public:
    std::string driverName;          // the car object takes it as its name when created
    int32_t rank = 0;                // 1 = leading; written by the ranking every 0.5 s
    int32_t lap = 0;                 // counted from 1 once initialized
    int32_t checkpoint = 0;          // time checkpoints passed
    std::string currentLapTime;
    std::string prevLapTime;
    std::string totalRaceTime;
    std::string bestLap;             // AI cars: best lap as race time text
    float bestTime = 120.0f;         // s, AI cars' best lap; 120 s or more never counts
    float lapTimeCounter = 0;        // s of the lap in progress (counts down in checkpoint/elimination races)
    float totalTimeCounter = 0;      // s since the start
    float currentBestTime = 0;       // s, the player's best lap of this race
    float registerDistance = 10.0f;  // world units at which a route node counts as passed
    float reviveTimer = 0;           // s the car has needed rescuing
    float wrongwayTimer = 0;         // s heading against the route
    engine::Transform* lastPassedNode = nullptr;  // where the car is put back on the track
    engine::Transform* target = nullptr;          // the progress tracker's target point
    int32_t currentNodeNumber = 0;   // index of the next route node to pass
    std::vector<engine::Transform*> path;
    std::vector<bool> passednodes;
    std::vector<engine::Transform*> checkpoints;
    std::vector<bool> passedcheckpoints;
    bool finishedRace = false;
    bool knockedOut = false;
    bool goingWrongway = false;
    bool passedAllNodes = false;
    float speedRecord = 0;           // sum of speed-trap readings, whole mph
    bool lapped = false;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;

    void FindPath();
    void FindCheckpoints();
    void Initialize();
    void GetPath();
    void CalculateRaceTimes();
    void CalculateAngleDifference();
    void Revive();
    void NewLap();
    void CheckForBestTime(float lapTime);
    void FinishRace();
    void AIMode();
    void PlayerMode();
    void RegisterCheckpoint(Checkpoint::CheckpointType type, float timeAdd);
    void KnockoutLastPlace();
    // Time trial, at every completed lap: keeps the best lap and sends the ghost car round.
    void GhostVehicleLogic();
    int32_t GetFinalRank() const { return rank; }

    bool isPlayer() const;
    // Checkpoint triggers entered, handled once per checkpoint and lap.
    void OnCheckpointEntered(engine::GameObject& trigger);
    // Finish-line trigger entered.
    void OnFinishLineEntered();
};
