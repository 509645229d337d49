#pragma once
// The garage scene "garage": showroom, track screen, settings and loading screen, driven
// by MenuManager. Reached from the main menu's "Garage" button; its Back from the main
// panel returns to "mainMenu".

#include <vector>

#include "garage/MenuManager.h"
#include "platform/core/engine.h"

namespace garage {

// Registers the scene "garage" and the garage's race vehicles ("PlayerVehicles/" + name).
void RegisterScenes(engine::Engine& e);

// Builds the garage scene into the engine (the scene's builder).
void BuildGarageScene(engine::Engine& e);

// The six tracks with their default race type, laps, opponents, picture and lock.
std::vector<RaceTracks> GarageTracks(engine::Engine& e);

}  // namespace garage
