/*
 * Derives a car's engine pitch from its speed and its volume from the throttle, frame by frame.
 * Start finds whatever was not assigned, and Update does nothing until both source and vehicle are
 * known.
 */
#include "content/engine_audio.h"

#include <algorithm>
#include <cmath>

#include "content/content.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/physics/vehicle.h"

namespace content {

float EngineAudio::PitchAt(float share) const {
    share = std::clamp(share, 0.0f, 1.0f);
    float g = share * static_cast<float>(gears);
    // At full speed g equals `gears`, so the cap keeps the top gear at its shift pitch. Half speed
    // with five gears gives g = 2.5: gear 2, floor 0.71, pitch 1.155.
    int gear = std::min(static_cast<int>(g), gears - 1);
    float inGear = g - static_cast<float>(gear);
    // Each higher gear starts a little higher, as the revs drop less after a shift.
    float floor = idlePitch + 0.08f * static_cast<float>(gear);
    return floor + (shiftPitch - floor) * inGear;
}

void EngineAudio::Start() {
    if (!source) source = GetComponent<engine::AudioSource>();
    if (!vehicle) vehicle = GetComponent<engine::VehiclePhysics>();
    if (!source) return;
    if (!source->clip) source->clip = engine().LoadAsset<engine::AudioClip>(kSoundEngine);
    source->loop = true;
    if (source->clip && !source->isPlaying()) source->Play();
}

void EngineAudio::Update() {
    if (!source || !vehicle) return;
    float top = std::max(vehicle->maxForwardSpeed, 1.0f);
    float target = PitchAt(std::abs(vehicle->speed()) / top);
    float dt = engine().deltaTime();
    // Eases towards the target, and the cap stops a long frame from overshooting it.
    source->pitch += (target - source->pitch) * std::min(1.0f, dt * 8);
    float load = std::clamp(std::abs(vehicle->throttleInput), 0.0f, 1.0f);
    source->volume = idleVolume + (fullVolume - idleVolume) * load;
}

void EngineAudio::RemapReferences(const engine::CloneMap& map) {
    source = map(source);
    vehicle = map(vehicle);
}

}  // namespace content
