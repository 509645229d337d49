#pragma once
// A race started from the garage: the garage leaves a ticket that survives the scene
// load, and the track scene's builder calls PrepareGarageRace, which makes the race
// manager take the garage's stored choices (vehicle, race type, laps, opponents), fills
// the grid with the AI versions of the showroom's cars, pays rewards in garage coins
// and sends the race's exit back to the garage.

#include <string>

#include "platform/core/engine.h"

namespace garage {

// Marks the coming load of `scene` as a garage race.
void IssueRaceTicket(engine::Engine& e, const std::string& scene);
// Forgets any garage race (the garage menu opens again).
void TearUpRaceTickets(engine::Engine& e);
// Call inside a track scene's builder after the race objects exist; does nothing unless
// the garage issued a ticket for this scene.
void PrepareGarageRace(engine::Engine& e, const std::string& scene);

// Coins per finishing position for a garage race on a track without rewards of its own.
inline constexpr int kGarageRewards[] = {2500, 1500, 1000, 600, 400, 250};

}  // namespace garage
