#pragma once
// The game's sounds, synthesised at start: beeps, horn, chime, click, the engine loop, a
// skid loop per ground and two music loops. Nothing is read from files.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class AudioClip;
}

namespace content {

// (resource path, clip) for every sound of content.h.
std::vector<std::pair<std::string, std::shared_ptr<engine::AudioClip>>> SynthesizeSounds();

}  // namespace content
