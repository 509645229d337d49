#pragma once
// The records of a championship: one entrant (careerTeam), one stage (raceTrack) and one
// season (careerLeague). Records are shared, never copied, between the lists that hold
// them: a team in the league's grid, in the menu's offers and in the built-in table is
// one object, so a change through one list shows through the others.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/random.h"

class careerTeam {
public:
    std::string name;      // unique within a grid; the player's team is found by it
    std::string car;       // car identifier, e.g. "TypeR_3"; selects the car's resources
    std::string model;     // the car's make as shown to the player
    int32_t raceBudget = 0;  // $ sponsor money for a first place; also the car's unlock price in coins
    int32_t driverRtg = 0;   // driver rating needed before the team is offered
    float bonus = 0;         // s taken off the AI team's computed qualifying time
    std::string aiDriver;  // the AI driver's name
    bool isAI = false;     // false only for the player's team
    int32_t points = 0;    // championship points of the running season
    int32_t posFinal = 0;  // final position; kept in the save file, otherwise unused
    float qTime = 0;       // s, qualifying time of the current stage; 0 until set

    careerTeam() = default;
    careerTeam(std::string nme, std::string crn, std::string mdl, int32_t bdg, int32_t rtg, std::string aiNme,
               float bns);

    // 1 when this team has fewer points than `other`, -1 when more, 0 when level: sorting
    // with it puts the most points first.
    int32_t CompareTo(const careerTeam& other) const;
};

// Orders teams by qualifying time, fastest first; equal times and NaN compare as 0.
class CT_SortByQ {
public:
    int32_t Compare(const careerTeam& ct1, const careerTeam& ct2) const;
};

class raceTrack {
public:
    std::string sceneName;  // the track scene to load, e.g. "test1"
    std::string trackName;  // display name, e.g. "Southern Dirt"
    int32_t laps = 0;       // full race length in laps

    raceTrack() = default;
    raceTrack(std::string tn, std::string sn, int32_t lps);
};

using TeamList = std::vector<std::shared_ptr<careerTeam>>;
using TrackList = std::vector<std::shared_ptr<raceTrack>>;

class careerLeague {
public:
    std::string name;
    TeamList grid;           // the season's entrants, the player's team included
    TrackList tracks;        // the stages in driving order
    int32_t tuneupCost = 0;  // team money for one tune-up step
    int32_t stage = 0;       // index into tracks; the season is over at tracks.size()
    bool usesQ = false;      // every race event is preceded by a qualifying event
    bool loadQ = false;      // the stage's next event is its qualifying (true) or race (false)
    int32_t distance = 0;    // % of each track's laps, 25..100
    int32_t difficulty = 0;  // AI difficulty step, 1..10
    int32_t rvt = 0;         // rewarded adverts watched for team money this season

    careerLeague() = default;
    careerLeague(std::string nme, int32_t tuCost);

    // The first team of the grid that the player drives; null if there is none.
    std::shared_ptr<careerTeam> getPlayerTeam() const;
    void whipeQTimes();
    void shuffleTracks();
};

// Stable in-place sorts of a team list: teams that compare equal keep their order.
void SortByPoints(TeamList& teams);
void SortByQ(TeamList& teams);

// Forward Fisher-Yates on the shared generator: every order equally likely.
template <class T>
void ShuffleList(std::vector<T>& list) {
    const int n = static_cast<int>(list.size());
    for (int i = 0; i < n; ++i) {
        int j = engine::Random::Range(i, n);
        std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
    }
}
