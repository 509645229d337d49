#pragma once
// The engine note of a race car: a looping clip whose pitch follows the engine speed
// through five gears, louder under throttle.

#include "platform/core/object.h"

namespace engine {
class AudioSource;
class VehiclePhysics;
}  // namespace engine

namespace content {

class EngineAudio : public engine::Behaviour<EngineAudio> {
public:
    engine::AudioSource* source = nullptr;     // on the car, looping
    engine::VehiclePhysics* vehicle = nullptr;  // the car's vehicle physics
    int gears = 5;
    float idlePitch = 0.55f;   // playback factor at standstill
    float shiftPitch = 1.6f;   // playback factor just before a gear change
    float idleVolume = 0.35f;  // 0..1
    float fullVolume = 0.8f;   // 0..1 at full throttle

    // Playback factor at a given share of the top speed (0..1).
    float PitchAt(float speedShare) const;

    void Start() override;
    void Update() override;
    void RemapReferences(const engine::CloneMap& map) override;
};

}  // namespace content
