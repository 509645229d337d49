/*
 * Turns the outcome of an event into numbers and stores them in the persistent state. The small
 * functions only compute from their arguments; ApplyEventRewards alone changes and saves the
 * state. It also moves the state on to the next event, so CurrentEventKind has to be asked before
 * the rewards are applied.
 */
#include "racers/results.h"

#include <cmath>
#include <cstdio>

#include "career/pd.h"
#include "platform/core/log.h"

namespace racers {

EventKind CurrentEventKind(const pd& state) {
    // The single-race flag wins even if a league is loaded. Without either, the answer is
    // CareerRace.
    if (state.SR) return state.isQ ? EventKind::SingleQualifying : EventKind::SingleRace;
    return state.league && state.league->loadQ ? EventKind::CareerQualifying : EventKind::CareerRace;
}

float DifficultyFactor(float diffCor, float diffStep, int diffN) {
    // A damaged save could carry any step; outside 1..10 the factor would run away.
    if (diffN < 1) diffN = 1;
    if (diffN > 10) diffN = 10;
    // With diffCor 0 and a step of 0.05, difficulty 6 gives 1.1 − 0.2 = 0.9; at 10 the step term
    // vanishes.
    return diffCor + 1.1f - diffStep * static_cast<float>(10 - diffN);
}

float AIQualifyingTime(float baseTime, float r, int diffN, float bonus) {
    // Base 80, r 0.5, difficulty 8 and bonus 0.3 give 80 + 0.5 + 1.8 − 0.3 = 82 s.
    return baseTime + r + static_cast<float>(10 - diffN) * 0.9f - bonus;
}

std::string FormatQTime(float time) {
    // Negative, infinite and NaN times print as 00:00:000, because converting such floats to int
    // could be undefined.
    if (!std::isfinite(time) || time < 0) time = 0;
    const int minutes = static_cast<int>(std::floor(time / 60.0f));
    // Every part is cut off, not rounded, so 59.9999 shows 59 seconds and 999, never 60.
    const int seconds = static_cast<int>(time) % 60;
    const int millis = static_cast<int>(time * 1000.0f) % 1000;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%03d", minutes, seconds, millis);
    return buf;
}

namespace {

void AwardChampionshipPoints(careerLeague& league, const std::vector<Finisher>& order) {
    // The first team matched gets 9 points, the next 8, down to 0 from the tenth. A finisher that
    // matches no team uses up no award.
    int award = 9;
    for (const Finisher& racer : order) {
        for (const auto& team : league.grid) {
            if (!team) continue;
            const bool matches = team->isAI ? (racer.tag == "Opponent" && team->aiDriver == racer.name)
                                            : racer.tag == "Player";
            if (!matches) continue;
            // Never take points away, however many cars share a name.
            team->points += award > 0 ? award : 0;
            award -= 1;
        }
    }
}

}  // namespace

void ApplyEventRewards(pd& state, EventKind kind, int diffN, int rank, const std::vector<Finisher>& order) {
    // Rank 1 gives 10 and rank 10 gives 1. At difficulty 5, second place earns 45 coins in
    // qualifying and 90 in a race.
    const int k = 11 - rank;
    switch (kind) {
        case EventKind::SingleQualifying:
            state.coins += diffN * k;
            state.earnedCoins = diffN * k;
            state.flagMSGC = true;
            // From here CurrentEventKind reports the single race.
            state.isQ = false;
            break;
        case EventKind::SingleRace:
            state.coins += 2 * diffN * k;
            state.earnedCoins += 2 * diffN * k;  // on top of what the qualifying earned
            state.flagMSGC = true;
            break;
        case EventKind::CareerQualifying:
            if (!state.league) {
                engine::Log::Warning("No running league: the qualifying result was not scored");
                return;
            }
            state.league->loadQ = false;
            state.coins += diffN * k;
            state.earnedCoins = diffN * k;
            state.flagMSGC = true;
            // Integer division: second place has k = 9 and adds 4.
            state.rtg += k / 2;
            break;
        case EventKind::CareerRace: {
            if (!state.league) {
                engine::Log::Warning("No running league: the race result was not scored");
                return;
            }
            careerLeague& league = *state.league;
            state.coins += 2 * diffN * k;
            state.earnedCoins = 2 * diffN * k;
            state.flagMSGC = true;
            AwardChampionshipPoints(league, order);
            league.stage += 1;
            league.loadQ = true;
            state.tuBrakes -= 10;
            state.tuHandle -= 0.6f;
            state.tuPower -= 0.6f;
            // The winner gets the whole budget and third place a third of it; the rank test
            // prevents a division by zero.
            if (auto team = league.getPlayerTeam(); team && rank != 0) state.teamMoney += team->raceBudget / rank;
            state.rtg += 11 - rank;
            break;
        }
    }
    // Reached only when the event was scored; the early returns above leave the state unsaved.
    state.save();
}

}  // namespace racers
