/*
 * Holds the career's teams, tracks and leagues and puts team lists in order. The two comparisons
 * answer 1, 0 or -1, and both sorts feed them to one insertion sort that moves the list's
 * pointers, not the teams.
 */
#include "career/career_records.h"

// A new team counts as AI; getPlayerTeam finds one only once its isAI is cleared.
careerTeam::careerTeam(std::string nme, std::string crn, std::string mdl, int32_t bdg, int32_t rtg, std::string aiNme,
                       float bns)
    : name(std::move(nme)),
      car(std::move(crn)),
      model(std::move(mdl)),
      raceBudget(bdg),
      driverRtg(rtg),
      bonus(bns),
      aiDriver(std::move(aiNme)),
      isAI(true),
      points(0) {}

// Reversed on purpose of the order: 10 points against 25 gives 1, which puts the 25 first.
int32_t careerTeam::CompareTo(const careerTeam& other) const {
    if (points < other.points) return 1;
    if (points > other.points) return -1;
    return 0;
}

// Ascending, so the shortest time leads; a time of 0, as whipeQTimes leaves it, comes before any
// positive one.
int32_t CT_SortByQ::Compare(const careerTeam& ct1, const careerTeam& ct2) const {
    if (ct1.qTime > ct2.qTime) return 1;
    if (ct1.qTime < ct2.qTime) return -1;
    return 0;
}

raceTrack::raceTrack(std::string tn, std::string sn, int32_t lps)
    : sceneName(std::move(sn)), trackName(std::move(tn)), laps(lps) {}

careerLeague::careerLeague(std::string nme, int32_t tuCost) : name(std::move(nme)), tuneupCost(tuCost) {}

std::shared_ptr<careerTeam> careerLeague::getPlayerTeam() const {
    for (auto& t : grid)
        if (t && !t->isAI) return t;
    return nullptr;
}

void careerLeague::whipeQTimes() {
    for (auto& t : grid)
        if (t) t->qTime = 0;
}

void careerLeague::shuffleTracks() { ShuffleList(tracks); }

namespace {

// Insertion sort: stable, and well defined even when the comparison is not a strict
// ordering (a NaN qualifying time compares equal to everything), which std::stable_sort
// does not promise. Team lists hold about ten entries.
template <class Cmp>
void StableSortTeams(TeamList& teams, Cmp cmp) {
    for (size_t i = 1; i < teams.size(); ++i) {
        auto t = std::move(teams[i]);
        size_t j = i;
        // Only a result above 0 moves an entry, so equal teams keep their order: points 10, 25a,
        // 25b become 25a, 25b, 10. Entries are dereferenced, so the list must hold no null.
        while (j > 0 && cmp(*teams[j - 1], *t) > 0) {
            teams[j] = std::move(teams[j - 1]);
            --j;
        }
        teams[j] = std::move(t);
    }
}

}  // namespace

void SortByPoints(TeamList& teams) {
    StableSortTeams(teams, [](const careerTeam& a, const careerTeam& b) { return a.CompareTo(b); });
}

void SortByQ(TeamList& teams) {
    StableSortTeams(teams, [](const careerTeam& a, const careerTeam& b) { return CT_SortByQ().Compare(a, b); });
}
