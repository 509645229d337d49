/*
 * Carries a track scene through the end of its event. Setup picks the difficulty, derives the AI
 * factor from it, borrows the results cells from the race display and forgets the scene's old best
 * lap. Update then idles until the race manager reports completion, when it fills the board and
 * gives the player's car to an AI driver. The continue button leads to addResults, which turns the
 * final ranking into rewards. Flags keep the one-time steps from repeating, since Update goes on
 * running behind the board.
 */
#include "racers/gameControl.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "career/pd.h"
#include "platform/core/random.h"
#include "platform/ui/widgets.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/ui_race_ui.h"
#include "racers/OpponentControl.h"
#include "racers/PlayerControl.h"
#include "racers/racer_managers.h"
#include "racers/results.h"

gameControl* gameControl::gc = nullptr;

namespace {
const engine::Color kPlayerRow{gameControl::kPlayerRowR, gameControl::kPlayerRowG, gameControl::kPlayerRowB, 1};
const engine::Color kBoardRow = engine::Color::white();

void SetCell(engine::UIText* cell, const std::string& text, engine::Color color) {
    if (!cell) return;
    cell->text = text;
    cell->color = color;
}
}  // namespace

void gameControl::Awake() {
    gc = this;
    engine::Application::SetTargetFrameRate(30);
    if (pd* state = pd::persistentData) {
        // With SR set, SRDiff wins over the league's difficulty; with neither, the scene's own
        // diffN stands.
        if (state->SR) diffN = state->SRDiff;
        else if (state->league) diffN = state->league->difficulty;
    }
    diff = racers::DifficultyFactor(diffCor, diffStep, diffN);
    ShowEventCaptions();
    if (resultsPanel) resultsPanel->SetActive(false);
}

// Runs in Awake and again once UseRaceDisplay has supplied missing captions. Without persistent
// state the captions stay as the scene set them.
void gameControl::ShowEventCaptions() {
    pd* state = pd::persistentData;
    if (!state) return;
    const bool qualifying = racers::IsQualifying(racers::CurrentEventKind(*state));
    if (txtQualifying) txtQualifying->SetActive(qualifying);
    if (txtRank) txtRank->SetActive(!qualifying);
}

void gameControl::UseRaceDisplay() {
    RaceUI* ui = RaceUI::instance;
    if (!ui) return;
    // The race display carries the results board on its race-complete panel.
    if (stdNames.empty() && stdResult.empty()) {
        // Taken over only when both columns are empty, so cells assigned in the scene are kept and
        // names and times come from the same board.
        stdNames = ui->resultNames;
        stdResult = ui->resultTimes;
    }
    if (!txtQualifying) txtQualifying = ui->qualifyingCaption;
    if (!txtRank && ui->rank) txtRank = ui->rank->gameObject();
    ShowEventCaptions();
    // The listener goes through gc and captures nothing, so a press after the controller is gone
    // does nothing.
    ui->onContinue.AddListener([] {
        if (gameControl::gc) gameControl::gc->addResults();
    });
}

void gameControl::Start() {
    UseRaceDisplay();
    // The event's best lap is recorded afresh.
    const std::string& scene = engine::SceneManager::activeSceneName();
    auto& settings = engine::Engine::get().settings();
    // displayResultsQ reads BestTimeFloat with a default of 0, so after this deletion a time found
    // there was set during this event.
    settings.DeleteKey("BestTime" + scene);
    settings.DeleteKey("BestTimeFloat" + scene);
}

void gameControl::OnDestroy() {
    if (gc == this) gc = nullptr;
}

void gameControl::RemapReferences(const engine::CloneMap& m) {
    playerPos = m(playerPos);
    for (auto*& t : stdNames) t = m(t);
    for (auto*& t : stdResult) t = m(t);
    txtQualifying = m(txtQualifying);
    txtRank = m(txtRank);
    resultsPanel = m(resultsPanel);
}

engine::GameObject* gameControl::PlayerCar() const {
    if (playerPos && playerPos->gameObject()->inWorld()) return playerPos->gameObject();
    return engine::Object::FindWithTag("Player");
}

void gameControl::Update() {
    RaceManager* race = RaceManager::instance;
    if (!race || !race->raceCompleted) return;

    pd* state = pd::persistentData;
    if (resultsPanel && !resultsPanel->activeSelf()) resultsPanel->SetActive(true);
    if (state && racers::IsQualifying(racers::CurrentEventKind(*state))) {
        // The AI times are drawn at random, so a second pass would reshuffle the board in front of
        // the player.
        if (!qCalculated) {
            TeamList& grid = state->SR ? state->srGrid : state->league->grid;
            displayResultsQ(grid);
        }
    } else {
        // Repeated each frame because cars still on the track change from "Running..." to a time
        // as they finish.
        displayResultsR();
    }
    if (!controlRemoved) HandCarToAI();
}

void gameControl::HandCarToAI() {
    // Set before the search, so a scene without a player car is not searched again every frame.
    controlRemoved = true;
    engine::GameObject* car = PlayerCar();
    if (!car) return;
    // The player's input has to go, or two drivers would write to the same car. Its destruction
    // also disconnects the respawn and camera buttons.
    if (auto* input = car->GetComponent<PlayerControl>()) engine::Object::Destroy(input);
    if (auto* ai = car->GetComponent<OpponentControl>()) ai->SetEnabled(true);
    else car->AddComponent<OpponentControl>();
}

// The maximum comes first in the argument list. With max 6, min 1 and u = 0.5, power 1 gives
// floor(0.5 × 6 + 1) = 4, while power 2 gives floor(0.25 × 6 + 1) = 2.
int32_t gameControl::GetRandomNumber(int32_t max, int32_t min, float probabilityPower) {
    // The shared generator, so that a seeded run repeats exactly.
    const float u = engine::Random::value();
    return static_cast<int32_t>(std::floor(std::pow(u, probabilityPower) * static_cast<float>(max - min + 1) +
                                           static_cast<float>(min)));
}

void gameControl::displayResultsQ(TeamList& raceGrid) {
    pd* state = pd::persistentData;
    const std::string& scene = engine::SceneManager::activeSceneName();
    const float playerTime = engine::Engine::get().settings().GetFloat("BestTimeFloat" + scene, 0.0f);

    int qClass = 0;
    if (engine::GameObject* car = PlayerCar())
        if (auto* pm = car->GetComponent<playerManager>()) qClass = pm->qClass;
    // This fallback is used only when the track lists no times: the player's best lap, or 60 s if
    // there is none.
    float baseTime = playerTime > 0 ? playerTime : 60.0f;
    if (!qTimes.empty()) {
        // A car class the track has no time for takes the nearest class's time.
        baseTime = qTimes[static_cast<size_t>(std::clamp(qClass, 0, static_cast<int>(qTimes.size()) - 1))];
    } else {
        engine::Log::Warning("gameControl: the track has no qualifying times; the AI times follow the player's");
    }

    for (auto& team : raceGrid) {
        if (!team) continue;
        if (team->isAI) {
            const float r = engine::Random::Range(-0.5f, 1.5f);
            team->qTime = racers::AIQualifyingTime(baseTime, r, diffN, team->bonus);
        } else {
            team->qTime = playerTime;
        }
    }
    // Sorting has to wait until every entry has its time. The grid is the one held in the
    // persistent state, so the new order outlasts this board.
    SortByQ(raceGrid);

    // The board lists the whole grid in qualifying order, as far as it has rows.
    const size_t rows = std::min({raceGrid.size(), stdNames.size(), stdResult.size()});
    for (size_t i = 0; i < rows; ++i) {
        const auto& team = raceGrid[i];
        if (!team) continue;
        const bool isPlayer = !team->isAI;
        const engine::Color color = isPlayer ? kPlayerRow : kBoardRow;
        SetCell(stdNames[i], isPlayer ? (state ? state->playerName : std::string("You")) : team->aiDriver, color);
        SetCell(stdResult[i], FormatQTime(team->qTime), color);
    }
    qCalculated = true;
    engine::Log::Info("Q Results Displayed");
}

void gameControl::displayResultsR() {
    RankManager* ranks = RankManager::instance;
    RaceManager* race = RaceManager::instance;
    if (!ranks || !race) return;
    // A negative racer count is raised to 0 before the cast, as it would otherwise wrap to a huge
    // size.
    const size_t rows = std::min({static_cast<size_t>(std::max(ranks->totalRacers, 0)), ranks->racerRanks.size(),
                                  stdNames.size(), stdResult.size()});
    for (size_t i = 0; i < rows; ++i) {
        engine::GameObject* racer = ranks->racerRanks[i].racer;
        // A racer that has left the world gets a blank row, so that no earlier text stays in it.
        if (!racer || !racer->inWorld()) {
            SetCell(stdNames[i], "", kBoardRow);
            SetCell(stdResult[i], "", kBoardRow);
            continue;
        }
        const engine::Color color = racer->CompareTag("Player") ? kPlayerRow : kBoardRow;
        SetCell(stdNames[i], racer->name, color);
        std::string result;
        if (auto* st = racer->GetComponent<Statistics>()) {
            // An unfinished car shows as running even if it has been lapped.
            if (!st->finishedRace) result = "Running...";
            else if (st->lapped) result = "+ " + std::to_string(race->totalLaps + 1 - st->lap) + " laps";
            else result = st->totalRaceTime;
        }
        SetCell(stdResult[i], result, color);
    }
    // The board is refreshed every frame while cars still run; the log says it once.
    if (!rResultsLogged) {
        rResultsLogged = true;
        engine::Log::Info("R Results Displayed");
    }
}

void gameControl::addResults() {
    pd* state = pd::persistentData;
    if (!state) {
        engine::Log::Warning("gameControl: no persistent state; the event's results were not kept");
        return;
    }
    // Two presses of the race-end button must not pay out twice.
    if (resultsAdded) return;
    // Set before the garage check, so a garage race also takes this path only once.
    resultsAdded = true;
    // A race set up by the garage pays in the garage's own currency; it must not count
    // as an event of the career or of a single race.
    if (RaceManager::instance && RaceManager::instance->loadRacePreferences) {
        engine::Log::Info("gameControl: garage race; career and single-race results unchanged");
        return;
    }

    // Stays 0 when the car or its statistics cannot be found.
    int rank = 0;
    if (engine::GameObject* car = PlayerCar())
        if (auto* st = car->GetComponent<Statistics>()) rank = st->rank;

    std::vector<racers::Finisher> order;
    if (RankManager* ranks = RankManager::instance) {
        const size_t n = std::min(static_cast<size_t>(std::max(ranks->totalRacers, 0)), ranks->racerRanks.size());
        // The ranking's order is kept and empty entries are left out, so the list can be shorter
        // than the field.
        for (size_t i = 0; i < n; ++i)
            if (engine::GameObject* racer = ranks->racerRanks[i].racer) order.push_back({racer->tag, racer->name});
    }
    racers::ApplyEventRewards(*state, racers::CurrentEventKind(*state), diffN, rank, order);
}

std::string gameControl::FormatQTime(float time) { return racers::FormatQTime(time); }
