#pragma once
// Autoplay "garage": buy, upgrade, paint, choose a race of each type, race once.

#include "platform/core/cli.h"
#include "platform/core/engine.h"

namespace app {
void InstallGarageAutoplay(engine::Engine& e, const engine::LaunchOptions& opts);
}
