/*
 * Ranks the cars still in the race and hands each its position. RefreshRacerCount decides which
 * trackers take part, Update copies their live values into the front of racerRanks and sorts that
 * part, and SetCarRank turns the sorted index into a rank. A car joins only through
 * RefreshRacerCount, and leaves through it or Forget, so currentRacers has to follow racerStats.
 */
#include "race/RankManager.h"

#include <algorithm>
#include <cmath>

#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

RankManager* RankManager::instance = nullptr;

int32_t RankManager::Ranker::Compare(const Ranker& x, const Ranker& y) {
    const bool speedTrap =
        RaceManager::instance && RaceManager::instance->_raceType == RaceManager::RaceType::SpeedTrap;
    const float a = speedTrap ? x.speedRecord : x.raceCompletion;
    const float b = speedTrap ? y.speedRecord : y.raceCompletion;
    const bool an = std::isnan(a), bn = std::isnan(b);
    // std::sort needs a consistent order, and plain < and > would make NaN equal to everything.
    // Here two NaNs tie and one NaN loses, so such a car sorts last.
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    if (a < b) return -1;
    if (a > b) return 1;
    return 0;
}

void RankManager::Awake() { instance = this; }

void RankManager::OnDestroy() {
    // The check keeps a newer manager registered when an older one is destroyed after it.
    if (instance == this) instance = nullptr;
}

void RankManager::Start() {
    InvokeRepeating("SetCarRank", 0.1f, 0.5f, [this] { SetCarRank(); });
}

void RankManager::RefreshRacerCount() {
    auto stats = engine().FindObjectsOfType<Statistics>();
    if (static_cast<int>(stats.size()) > kMaxRacers) {
        engine::Log::Error("RankManager: ", stats.size(), " racers found, at most ", kMaxRacers,
                           " can be ranked; the rest are left out");
        stats.resize(kMaxRacers);
    }
    // totalRacers includes knocked-out cars, while currentRacers counts only those still listed in
    // racerStats. With 8 cars and 2 knocked out they are 8 and 6.
    totalRacers = static_cast<int32_t>(stats.size());
    for (Statistics* s : stats) {
        ProgressTracker* tracker = s->GetComponent<ProgressTracker>();
        if (!tracker) continue;
        auto it = std::find(racerStats.begin(), racerStats.end(), tracker);
        if (s->knockedOut) {
            if (it != racerStats.end()) racerStats.erase(it);
        } else if (it == racerStats.end()) {
            racerStats.push_back(tracker);
        }
    }
    // The table only ever shrinks, here from its initial 100 entries to the number of cars.
    if (static_cast<int32_t>(racerRanks.size()) > totalRacers) racerRanks.resize(static_cast<size_t>(totalRacers));
    currentRacers = static_cast<int32_t>(racerStats.size());
}

void RankManager::Update() {
    const int n = std::min<int>(currentRacers, static_cast<int>(racerRanks.size()));
    for (int k = 0; k < n && k < static_cast<int>(racerStats.size()); ++k) {
        ProgressTracker* t = racerStats[static_cast<size_t>(k)];
        if (!t) continue;
        Ranker& r = racerRanks[static_cast<size_t>(k)];
        r.racer = t->gameObject();
        r.raceCompletion = t->raceCompletion;
        auto* s = t->GetComponent<Statistics>();
        r.speedRecord = s ? s->speedRecord : 0.0f;
    }
    // Descending by key: entry 0 leads. The knocked-out cars after the ranked ones stay
    // in knock-out order.
    std::sort(racerRanks.begin(), racerRanks.begin() + n,
              [](const Ranker& a, const Ranker& b) { return Ranker::Compare(a, b) > 0; });
}

// Works on the order left by the latest Update; index 0 becomes rank 1.
void RankManager::SetCarRank() {
    const int n = std::min<int>(currentRacers, static_cast<int>(racerRanks.size()));
    for (int k = 0; k < n; ++k) {
        engine::GameObject* racer = racerRanks[static_cast<size_t>(k)].racer;
        if (!racer) continue;
        if (auto* s = racer->GetComponent<Statistics>()) s->rank = k + 1;
    }
}

// The tracker must not be null and must still know its game object, because table entries are
// matched by car. A blanked entry has a null racer, which SetCarRank skips.
void RankManager::Forget(ProgressTracker* tracker) {
    auto it = std::find(racerStats.begin(), racerStats.end(), tracker);
    if (it != racerStats.end()) racerStats.erase(it);
    currentRacers = std::min<int32_t>(currentRacers, static_cast<int32_t>(racerStats.size()));
    engine::GameObject* car = tracker->gameObject();
    for (Ranker& r : racerRanks)
        if (r.racer == car) r = Ranker{};
}
