#pragma once
// The front end's scenes: "start" (the persistent state, the advert objects and the loader
// that opens the menu), "mainMenu" and the loader scene "levelload".

#include "platform/core/engine.h"

namespace frontend {

void RegisterScenes(engine::Engine& e);

void BuildStartScene(engine::Engine& e);
void BuildMenuScene(engine::Engine& e);
void BuildLoaderScene(engine::Engine& e);

}  // namespace frontend
