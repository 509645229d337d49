#pragma once
// GhostVehicle: records a car's pose every physics step, and plays poses back on the ghost
// car. On the player's car in a time trial it records the lap in progress; the lap
// bookkeeping keeps the best lap (KeepBestLap), brings it back after a slower lap
// (RestoreBestLap) and clears the recording at every lap (ClearRecording). The ghost car is
// a copy of the player's car that carries the kept lap and plays it from its first pose,
// then destroys itself.

#include <cstdint>
#include <vector>

#include "platform/core/engine.h"

// One physics step of a car.
struct GhostPose {
    engine::Vector3 position;
    engine::Quaternion rotation;
    engine::Vector3 chassisAngles;  // degrees, local angles of the part named "Chassis"
};

class GhostVehicle : public engine::Behaviour<GhostVehicle> {
public:
    std::vector<GhostPose> vehiclePosition;       // the lap being recorded, or the one being played
    std::vector<engine::Transform*> vehicleWheels;  // parts tagged "Wheel", in the car's order
    std::vector<GhostPose> vehiclePositionCache;  // the kept best lap
    // Local rotations of the wheels (vehicleWheels order), one entry per physics step.
    std::vector<std::vector<engine::Quaternion>> wheelRotations;
    engine::Transform* motorbikeChassis = nullptr;  // the part named "Chassis", if any
    bool record = false;  // append the car's pose every physics step
    bool play = false;    // replay the poses, one per physics step
    int32_t progress = 0; // the pose being replayed

    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    void RemapReferences(const engine::CloneMap& m) override;

    // The lap just recorded becomes the kept best lap.
    void KeepBestLap();
    // The kept best lap becomes the recording again, so a copy made now replays it.
    void RestoreBestLap();
    // Forgets the lap just recorded; the kept best lap stays.
    void ClearRecording();

    static constexpr const char* kNoWheelsWarning =
        "No wheels found! Please tag your wheel transforms 'Wheel' or reconfigure your vehicle for the ghost to work "
        "properly";

private:
    void FindParts();
    void Record();
    void Play();
    // The wheel rotations that belong to vehiclePositionCache.
    std::vector<std::vector<engine::Quaternion>> wheelRotationsCache_;
};
