#pragma once
// The replay of a track scene.

#include "platform/core/engine.h"

class ReplayManager;

namespace replay {

// Puts a ReplayManager on the race manager's object and wires the race display: the
// race-complete panel's "Replay" button starts the playback, the replay panel gets its
// controls (play/pause, speeds −2, 1, 2 and 4, restart, "ReplayExit_UI" back to the
// results) and its progress bar reads the playback's share. Call inside the scene
// builder, after the race objects. Null (with an error) when the scene has no race manager.
ReplayManager* BuildReplay(engine::Engine& e);

// The speeds the replay panel offers, in the panel's order.
inline constexpr int kReplaySpeeds[] = {-2, 1, 2, 4};

}  // namespace replay
