#pragma once
// RankManager: the race order. Sorts the cars by race completion (speed-trap races: by
// speed record) every frame and writes each car's position into Statistics::rank twice a
// second, first 0.1 s after it starts. One per track scene, reached through instance.

#include <cstdint>
#include <vector>

#include "platform/core/engine.h"

class ProgressTracker;

class RankManager : public engine::Behaviour<RankManager> {
public:
    struct Ranker {
        engine::GameObject* racer = nullptr;
        float raceCompletion = 0;
        float speedRecord = 0;
        // −1, 0 or 1 by the race's order key; NaN counts as smaller than every number.
        static int32_t Compare(const Ranker& x, const Ranker& y);
    };

    static constexpr int kMaxRacers = 100;
    static RankManager* instance;

    std::vector<Ranker> racerRanks = std::vector<Ranker>(kMaxRacers);
    std::vector<ProgressTracker*> racerStats;
    int32_t totalRacers = 0;
    int32_t currentRacers = 0;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void RefreshRacerCount();
    void SetCarRank();
    // A car's tracker is going away: no entry may keep pointing at it.
    void Forget(ProgressTracker* tracker);
};
