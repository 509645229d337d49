#pragma once
// Builders of a track scene's race objects and of the race parts of a car template.

#include "platform/core/engine.h"
#include "race/track_layout.h"

namespace race {

// Creates the race manager object ("RaceManager": RaceManager with the scene values,
// DataLoader, the route container "pathContainer" with the route nodes and the
// WaypointCircuit, the "Spawnpoints" and "Checkpoints" containers, the "FinishLine"
// trigger, the brake zones and the time-trial start point) and the "RankManager".
// Call inside the scene builder (under the engine's build guard).
engine::GameObject* BuildRaceObjects(engine::Engine& e, const TrackLayout& track);

// Adds the lap bookkeeping (Statistics) and the ProgressTracker to a car template, tagged
// "Player" or "Opponent".
void AddRacerComponents(engine::GameObject& car, bool isPlayer);

}  // namespace race
