#pragma once
// The track scene's cameras and the cars' tyre effects.

#include "platform/core/engine.h"

namespace content {
struct TrackDef;
struct CarDef;
}  // namespace content

namespace presentation {

// Creates "Main Camera" (chase camera camFollow and the CameraSwitcher, tagged
// "MainCamera"), "PlayerCamera" (the speed-dependent chase camera, listed first by the
// switcher), the shared "Skidmarks" mesh at the origin, and the race display's "View_UI"
// button that steps the chase camera's views. Call inside the scene builder, after the
// race display is built. Returns the main camera's object.
engine::GameObject* BuildCameras(engine::Engine& e, const content::TrackDef& track);

// Gives every wheel collider below `car` (a template or a world object) a Wheels
// component with the surface table of the shared ground textures, a looping skid sound
// and one tyre-smoke template per ground.
void AddCarEffects(engine::GameObject& car, const content::CarDef& def);

// Template path of the tyre smoke of the ground texture `surface` ("dirt_red", ...).
std::string TyreSmokeTemplate(const std::string& surface);

}  // namespace presentation
