/*
 * Holds one optional race type for the whole process: names are parsed against the RaceManager's
 * own names, and the setters, getter and clear function all work on the same stored value.
 */
#include "race/variant_race_type.h"

#include <cctype>

namespace race {

namespace {
// A function-local static is built on first use, so callers do not depend on initialisation order.
std::optional<RaceManager::RaceType>& Chosen() {
    static std::optional<RaceManager::RaceType> chosen;
    return chosen;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}
}  // namespace

std::optional<RaceManager::RaceType> ParseRaceType(const std::string& name) {
    // Relies on the enum running from 0 without gaps and ending at Elimination; a type added after
    // it would not be found.
    for (int k = 0; k <= static_cast<int>(RaceManager::RaceType::Elimination); ++k) {
        const auto t = static_cast<RaceManager::RaceType>(k);
        if (SameIgnoringCase(name, RaceManager::RaceTypeName(t))) return t;
    }
    return std::nullopt;
}

bool SetCommandLineRaceType(const std::string& name) {
    const auto t = ParseRaceType(name);
    if (!t) {
        engine::Log::Error("Unknown race type '", name,
                           "'; known: Circuit, LapKnockout, TimeTrial, SpeedTrap, Checkpoints, Elimination");
        return false;
    }
    Chosen() = t;
    return true;
}

void SetCommandLineRaceType(RaceManager::RaceType type) { Chosen() = type; }

std::optional<RaceManager::RaceType> CommandLineRaceType() { return Chosen(); }

void ClearCommandLineRaceType() { Chosen().reset(); }

}  // namespace race
