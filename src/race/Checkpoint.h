#pragma once
// Track markers of the race: checkpoints and speed traps (triggers), the containers that
// hold checkpoints and spawn points, and the brake zones that AI cars obey.

#include <vector>

#include "platform/core/engine.h"

class Checkpoint : public engine::Behaviour<Checkpoint> {
public:
    enum class CheckpointType : int32_t { Speedtrap = 0, TimeCheckpoint = 1 };
    CheckpointType checkpointType = CheckpointType::Speedtrap;
    float timeToAdd = 10.0f;  // s added to a checkpoint race's time budget
};

// Parent of the checkpoints. Names each one after its kind every frame, which is what the
// lap bookkeeping selects them by.
class CheckpointContainer : public engine::Behaviour<CheckpointContainer> {
public:
    std::vector<engine::Transform*> checkpoints;  // the container and everything below it
    void Update() override;
};

// Parent of the spawn points; names them "01", "02", ... in container order.
class SpawnpointContainer : public engine::Behaviour<SpawnpointContainer> {
public:
    std::vector<engine::Transform*> spawnpoints;  // the container and everything below it
    engine::Color spawnpointColor{1, 0, 0, 0.5f};  // editor drawing only
    void Update() override;
};

// A stretch of track where AI cars above targetSpeed brake.
class Brakezone : public engine::Behaviour<Brakezone> {
public:
    float brakeAmount = 0.5f;  // brake input 0..1
    float targetSpeed = 50;    // speed above which AI cars brake here
};
