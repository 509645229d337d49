#pragma once
// Builders of the racers' parts of a track scene and of the car templates.

#include "platform/core/engine.h"

namespace content {
struct TrackDef;
}

namespace racers {

// Creates the race controller "gameControl" (with the results board on its own canvas)
// and the on-screen driving controls with their MobileControlManager. Call inside the
// scene builder (under the engine's build guard).
engine::GameObject* BuildRaceControl(engine::Engine& e, const content::TrackDef& track);

// Who drives the player's car: the player, or an AI driver (nobody at the controls).
// Automatic: the AI driver when the engine runs headless.
enum class PlayerDriver { Automatic, Human, AI };

// Adds playerManager, the driver (PlayerControl, or OpponentControl), dust, odo and
// wallForce to a player car template.
void AddPlayerComponents(engine::GameObject& car, PlayerDriver driver = PlayerDriver::Automatic);

// Adds opponentManager, OpponentControl, dust and wallForce to an AI car template.
void AddAIComponents(engine::GameObject& car);

}  // namespace racers
