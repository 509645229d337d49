#pragma once
// The game's data-only resources and where to find them.
//
// RegisterContent puts on the engine:
//   - sounds (AudioClip assets): "countdown", "start", "checkpoint", "Button", the engine
//     loop "Engine", one skid loop per surface "Skid/" + SurfaceName (e.g. "Skid/gravel"),
//     music "Music/menu" and "Music/race";
//   - each track's preview picture (Texture asset) at its scene name, "test1" … "test6";
//   - the surface textures (Texture assets) "Surfaces/" + texture name;
//   - the text "RacerNames";
//   - the menu display templates "MenuCars/mc" + car id.

#include <memory>
#include <string>
#include <vector>

#include "content/track.h"
#include "platform/core/engine.h"

namespace engine {
class Texture;
class AudioClip;
class Material;
}  // namespace engine

namespace content {

void RegisterContent(engine::Engine& e);

// Sound resource paths.
inline const std::string kSoundCountdown = "countdown";
inline const std::string kSoundStart = "start";
inline const std::string kSoundCheckpoint = "checkpoint";
inline const std::string kSoundButton = "Button";
inline const std::string kSoundEngine = "Engine";
inline const std::string kMusicMenu = "Music/menu";
inline const std::string kMusicRace = "Music/race";
std::string SkidSoundPath(Surface s);  // "Skid/dirt", ...

// One ground texture that terrains paint and tyres recognise by identity, with what a
// tyre does on it. Presentation builds the wheels' surface tables from these rows.
struct SurfaceInfo {
    std::string name;  // texture name, e.g. "dirt_red"
    Surface surface = Surface::Dirt;
    std::shared_ptr<engine::Texture> texture;
    std::shared_ptr<engine::AudioClip> skidSound;
    engine::Color smokeColor;       // tyre smoke / dust tint
    float sidewaySlipLimit = 0.2f;  // rad of slip angle at which the tyre counts as skidding
    float forwardSlipLimit = 0.3f;
    bool allowSkidmark = true;
};
// Every surface texture (registering the textures on the engine if needed), in a fixed order.
std::vector<SurfaceInfo> SurfaceTable(engine::Engine& e);
// The shared texture named `name` ("Surfaces/" + name on the engine), made on first use.
std::shared_ptr<engine::Texture> SurfaceTexture(engine::Engine& e, const std::string& name);

// The track's dust material (gameControl's `dm`): soft particles in the track's dust colour.
std::shared_ptr<engine::Material> MakeDustMaterial(const TrackDef& t);

// The preview picture of a track: its circuit drawn on its terrain colours.
std::shared_ptr<engine::Texture> DrawTrackPreview(const TrackDef& t, int width = 160, int height = 120);

// The racer-names text: one name per line.
const std::string& RacerNamesText();

}  // namespace content
