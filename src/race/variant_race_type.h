#pragma once
// The race variant chosen on the command line (`dustline --scene testN --race-type NAME`).
// A track scene started alone, without the persistent game state, takes it instead of its
// scene value; the menus' events never do.

#include <optional>
#include <string>

#include "race/RaceManager.h"

namespace race {

// The race type named exactly as the game writes it ("Circuit", "LapKnockout", "TimeTrial",
// "SpeedTrap", "Checkpoints", "Elimination"); letter case is not significant.
std::optional<RaceManager::RaceType> ParseRaceType(const std::string& name);

// Sets the variant for track scenes started alone. An unknown name logs an error that
// lists the known ones, changes nothing and returns false.
bool SetCommandLineRaceType(const std::string& name);
void SetCommandLineRaceType(RaceManager::RaceType type);
// The variant set above, if any.
std::optional<RaceManager::RaceType> CommandLineRaceType();
void ClearCommandLineRaceType();

}  // namespace race
