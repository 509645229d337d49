#pragma once
// ReplayManager records where every racer's car is at every physics step of a race and,
// once the player has finished, plays the race back by putting the cars through the same
// poses again, while a ReplayCamera sweeps past the player's car. It sits on the race
// manager's object; RaceManager::instance starts and stops the recording, the race
// display's replay controls drive the playback. Nothing is kept on disk: the recording
// lives until the track scene is left.
//
// Each physics step: record a pose of every racer (while `record`), then advance the
// playback by `speed` poses (while `play`). Playback wraps to the start with a fade.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "replay/replay_storage.h"

class Statistics;

// One recorded pose of a car.
struct RacerPositions {
    engine::Vector3 pos;         // world position
    engine::Quaternion rot;      // world rotation
    engine::Vector3 chassisRot;  // degrees, local Euler angles of the "Chassis" object; zero without one
};

// One recorded set of wheel rotations (world); a wheel the car lacks reads (0, 0, 0, 0).
struct WheelRotations {
    engine::Quaternion rot1{0, 0, 0, 0}, rot2{0, 0, 0, 0}, rot3{0, 0, 0, 0}, rot4{0, 0, 0, 0};
};

namespace replay {

// The poses of one car: positions exact, rotations quantised; chassis angles kept only
// for a car that has a chassis.
class PoseList {
public:
    bool withChassis = false;
    void push_back(const RacerPositions& p);
    RacerPositions operator[](size_t i) const;
    size_t size() const { return poses_.size(); }
    void clear();
    size_t bytes() const { return poses_.bytes() + chassis_.bytes(); }

private:
    struct Packed {
        engine::Vector3 pos;
        PackedRotation rot;
    };
    ChunkedList<Packed> poses_;
    ChunkedList<engine::Vector3> chassis_;
};

// The wheel rotations of one car, `wheelCount` (0..4) of them per step.
class WheelPoseList {
public:
    int wheelCount = 0;
    void push_back(const WheelRotations& w);
    WheelRotations operator[](size_t i) const;
    size_t size() const { return wheelCount > 0 ? rots_.size() / static_cast<size_t>(wheelCount) : 0; }
    void clear() { rots_.clear(); }
    size_t bytes() const { return rots_.bytes(); }

private:
    ChunkedList<uint32_t> rots_;
};

}  // namespace replay

// One racer's recording.
struct Racers {
    engine::Transform* racer = nullptr;
    replay::PoseList racerPosition;
    replay::WheelPoseList wheelRotations;  // only for cars with wheels
    std::vector<engine::Transform*> vehicleWheels;  // objects tagged "Wheel", hierarchy order
    engine::Transform* motorbikeChassis = nullptr;  // the object named "Chassis", if any
};

class ReplayManager : public engine::Behaviour<ReplayManager> {
public:
    static ReplayManager* instance;
    static constexpr size_t kInitialRecords = 100;

    std::vector<Racers> racers = std::vector<Racers>(kInitialRecords);
    bool record = false;
    bool play = false;
    int32_t progress = 0;     // index of the pose shown last
    int32_t maxProgress = 0;  // poses of the first racer, taken when playback starts
    float replayPercent = 0;  // progress / maxProgress, for the progress bar
    int32_t speed = 1;        // poses per physics step; 0 paused, negative backwards

    void Awake() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // Takes the race's racers (their Statistics) in order; the race manager then sets `record`.
    void AddRacers(const std::vector<Statistics*>& allRacers);
    void ViewReplay();
    void PauseReplay();
    void ExitReplay();
    void RestartReplay();
    // Same speed twice goes back to normal speed.
    void AdjustSpeed(int32_t s);
    int32_t GetMaxProgress() const;
    // Freezes every racer's car so that only the playback moves it.
    void DisableRacerComponents();
    void Playback();

    // Bytes the recording holds.
    size_t RecordingBytes() const;
    // An object is going away: no record may point at it any more.
    void ForgetObject(engine::GameObject& o);

private:
    void Record();
};
