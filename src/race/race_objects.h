#pragma once
// Builders of a track scene's race objects and of the race parts of a car template.

#include "content/track.h"
#include "platform/core/engine.h"
#include "race/track_layout.h"

namespace race {

// Creates, from the track data: the "RaceManager" object (RaceManager with its scene
// values, DataLoader; below it "pathContainer" with the route nodes and the
// WaypointCircuit, "Spawnpoints", "Checkpoints" with the time checkpoints and speed traps,
// the "FinishLine" trigger, the brake zones, the time-trial "StartPoint"), the waypoints
// of the circuit ("Waypoints"), the "RankManager", the sound manager and the race display.
// Call inside the scene builder. Returns the race manager object.
engine::GameObject* BuildRaceObjects(engine::Engine& e, const content::TrackDef& track,
                                     const RaceSceneValues& values = {});

// Adds the lap bookkeeping (Statistics) and the ProgressTracker to a car template and tags
// it "Player" or "Opponent". Name tags and minimap pointers are made by the race manager
// from its templates, so that only the cars of a race carry them.
void AddRacerComponents(engine::GameObject& car, bool isPlayer);

}  // namespace race
