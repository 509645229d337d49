#pragma once
// The physical and visible world of a track scene: terrain with its painted layers, walls
// tagged "Wall", the start gantry, decoration, the sun, sky and fog.

#include "content/track.h"
#include "platform/core/engine.h"

namespace content {

// Builds the track's world into the engine's current scene; returns the root object
// "Track" (children "Terrain", "Walls", "Decoration", "StartGantry", "Sun").
engine::GameObject* BuildTrackWorld(engine::Engine& e, const TrackDef& t);

}  // namespace content
