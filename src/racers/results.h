#pragma once
// The arithmetic of an event's outcome: the AI speed factor of a difficulty step, the
// AI cars' qualifying times, the text of a qualifying time and the rewards that an
// event's finishing position earns. gameControl applies them to the running race.

#include <string>
#include <vector>

class pd;

namespace racers {

enum class EventKind { SingleQualifying, SingleRace, CareerQualifying, CareerRace };

// The event that the persistent state describes now (single race or career, qualifying
// or race).
EventKind CurrentEventKind(const pd& state);
inline bool IsQualifying(EventKind k) { return k == EventKind::SingleQualifying || k == EventKind::CareerQualifying; }

// AI top-speed and grip factor: diffCor + 1.1 − diffStep × (10 − diffN), diffN in 1..10.
float DifficultyFactor(float diffCor, float diffStep, int diffN);

// An AI team's qualifying time (s): the track's base time for the player's car class,
// plus the random spread r (−0.5..1.5 s), plus 0.9 s per difficulty step below 10,
// minus the team's bonus.
float AIQualifyingTime(float baseTime, float r, int diffN, float bonus);

// "mm:ss:mmm", each part zero-padded (83.25 → "01:23:250").
std::string FormatQTime(float time);

// One car of the finishing order, as the scoring tells racers apart.
struct Finisher {
    std::string tag;   // "Player" or "Opponent"
    std::string name;  // the car's object name: its driver's name
};

// Applies the rewards of the finished event to the persistent state and saves it:
// coins (and the menu's coins message), for a career race also the championship points
// of every team by `order`, the stage advance, tune-up wear, team money and rating.
// rank is the player's finishing position (1 = first).
void ApplyEventRewards(pd& state, EventKind kind, int diffN, int rank, const std::vector<Finisher>& order);

}  // namespace racers
