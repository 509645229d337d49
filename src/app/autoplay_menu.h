#pragma once
// Autoplay "menu-walk": a scripted walk through the menus up to the first qualifying.

#include "platform/core/cli.h"
#include "platform/core/engine.h"

namespace app {

void InstallMenuWalk(engine::Engine& e, const engine::LaunchOptions& opts);

}  // namespace app
