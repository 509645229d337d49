#pragma once
// Wiring of the whole game onto an engine: scenes, resources, media, autoplay.

#include <string>

#include "platform/core/cli.h"
#include "platform/core/engine.h"

namespace app {

// Name of the build's first scene.
inline const std::string kStartScene = "start";

// Registers every scene and resource of the game.
void RegisterGame(engine::Engine& e, const engine::LaunchOptions& opts);
// Game options of the command line (e.g. --race-type); false with `error` set when a
// value is not one the game knows.
bool ApplyGameOptions(const engine::LaunchOptions& opts, std::string& error);
// Window, renderer and sound; nothing of them when headless.
void InitMedia(engine::Engine& e, const engine::LaunchOptions& opts);

}  // namespace app
