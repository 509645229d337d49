// Autoplay scenarios that drive the real menu operations and the real track scenes:
// "career-season" and "single-race". Nobody is at the controls, so the player's car is
// driven by an AI driver; one JSON line per event goes to stdout after its results.

#include <chrono>
#include <functional>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "career/gameData.h"
#include "career/pd.h"
#include "frontend/main_menu.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/ui_race_ui.h"
#include "racers/gameControl.h"

namespace app {

namespace {

using json = nlohmann::ordered_json;

// Game seconds after the player's finish before the results are taken, so that the
// boards have been filled as a player would see them.
constexpr float kResultsDelay = 3.0f;
// A race that has not ended after this much game time per lap (plus the start) is a
// failure, not a hang.
constexpr float kSecondsPerLapBound = 240.0f;
constexpr float kStartBound = 60.0f;
// Frames the menu gets to build itself before it is driven.
constexpr int kMenuSettleFrames = 5;

// A state machine stepped once per frame. The active scene selects the menu or the race half, and
// the driver survives scene loads, so its fields carry the progress from one event to the next. It
// ends once, through Done or Fail.
class EventDriver : public engine::Behaviour<EventDriver> {
public:
    enum class Kind { CareerSeason, SingleRace };
    Kind kind = Kind::CareerSeason;
    int difficulty = 5;
    // Called instead of quitting once the events are driven (the soak chains drivers).
    std::function<void(bool ok)> onFinished;

    void Start() override { wallStart_ = std::chrono::steady_clock::now(); }

    void Update() override {
        // Needed because the engine keeps running after the end when onFinished takes the place of
        // quitting.
        if (finished_) return;
        const std::string& scene = engine().activeScene();
        // A visit is recognised by a change of scene name alone. Passing through the menu between
        // two events on one track is therefore what resets the per-visit fields.
        if (scene != lastScene_) {
            lastScene_ = scene;
            sceneFrames_ = 0;
            sceneTime_ = 0;
            completedAt_ = -1;
            reported_ = false;
            waitingForLoad_ = false;  // the scene asked for has arrived
        }
        ++sceneFrames_;
        sceneTime_ += engine::Time::deltaTime();
        if (scene == "mainMenu")
            DriveMenu();
        else if (RaceManager::instance)
            DriveRace();
    }

private:
    std::string Name() const { return kind == Kind::CareerSeason ? "career-season" : "single-race"; }

    // Sets finished_ before calling out, so that no later update drives the game again. Without a
    // callback the process ends with exit code 1, which a script can test.
    void Fail(const std::string& why) {
        json j = {{"scenario", Name()}, {"done", false}, {"error", why}};
        std::cout << j.dump() << std::endl;
        engine::Log::Error("Autoplay failed: ", why);
        finished_ = true;
        if (onFinished) return onFinished(false);
        engine().Quit(1);
    }

    void Done() {
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
        // Times are rounded to one decimal: 12.34 becomes 123.4, then 123, then 12.3. gameSeconds
        // covers the track scenes of finished events only, while wallSeconds also includes menus
        // and loading.
        json j = {{"scenario", Name()},
                  {"done", true},
                  {"events", events_},
                  {"gameSeconds", std::round(gameSeconds_ * 10) / 10},
                  {"wallSeconds", std::round(wall * 10) / 10}};
        std::cout << j.dump() << std::endl;
        finished_ = true;
        if (onFinished) return onFinished(true);
        engine().Quit(0);
    }

    void DriveMenu() {
        mainMenu* m = mainMenu::menu;
        pd* state = pd::persistentData;
        // The same menu scene can stay active for some frames after a load was requested. Without
        // the waitingForLoad_ test each of those frames would request it again.
        if (!m || !state || sceneFrames_ < kMenuSettleFrames || waitingForLoad_) return;
        if (kind == Kind::CareerSeason) DriveCareerMenu(*m, *state);
        else DriveSingleRaceMenu(*m, *state);
    }

    void DriveCareerMenu(mainMenu& m, pd& state) {
        // Signs only when there is no season. A season already in the save is continued with its
        // own distance and difficulty, and a season that vanishes after signing is an error rather
        // than a reason to sign again.
        if (!state.league) {
            if (signed_) return Fail("the season ended before all stages were driven");
            m.openCareer();
            m.checkForLeague(1);
            if (m.offers.empty()) return Fail("no team offered a seat");
            m.signTeam();
            if (!state.league) return Fail("signing with the first offer did not start a season");
            signed_ = true;
            m.setCLLaps(0);
            m.setCLLaps(-75);  // 25 % race distance
            m.setCLDiff(0);
            // The argument is the distance from 5, so difficulty 5 passes 0 and 8 passes 3.
            m.setCLDiff(difficulty - 5);
        }
        careerLeague& lg = *state.league;
        // Stages count from 0: with six tracks, 0 to 5 are driven and 6 ends the scenario.
        if (lg.stage >= static_cast<int>(lg.tracks.size())) return Done();  // season left unfinished in the save
        m.loadRace();
        StartEvent(lg.loadQ);
    }

    void DriveSingleRaceMenu(mainMenu& m, pd& state) {
        // Counts events finished in DriveRace. Until there are two, each arrival in the menu sets
        // up and starts the single race again.
        if (events_ >= 2) return Done();
        m.openSingleRace();
        m.loadSRCars(1);
        m.getSRCar(0);
        int carIndex = -1;
        // Takes the first listed team whose car is unlocked, as the list may begin with locked
        // ones.
        for (size_t i = 0; i < m.srTeams.size(); ++i)
            if (std::find(state.uCars.begin(), state.uCars.end(), m.srTeams[i]->car) != state.uCars.end()) {
                carIndex = static_cast<int>(i);
                break;
            }
        if (carIndex < 0) return Fail("no single-race car is unlocked");
        // The menu is moved by a step, not to an index: with 2 selected and 5 wanted, the step is
        // 3. The track selection below works the same way.
        m.getSRCar(carIndex - m.sel);
        m.loadSRTracks();
        m.getSRTrack(0);
        if (state.uTracks.empty()) return Fail("no single-race track is unlocked");
        int trackIndex = -1;
        // Without a track list the index stays -1 and the check below reports it, so no separate
        // test for null is needed.
        if (m.dataScr)
            for (size_t i = 0; i < m.dataScr->allTracks.size(); ++i)
                if (m.dataScr->allTracks[i] == state.uTracks.front()) trackIndex = static_cast<int>(i);
        if (trackIndex < 0) return Fail("the unlocked track is not in the track list");
        m.getSRTrack(trackIndex - m.sel);
        state.SRLaps = 5;
        m.setSRLaps(0);
        state.optSRQ = true;
        m.loadSRace();
        StartEvent(true);
    }

    // Only notes that a load is under way; the caller must already have requested it.
    void StartEvent(bool qualifying) {
        waitingForLoad_ = true;
        eventIsQ_ = qualifying;
    }

    void DriveRace() {
        RaceManager* rm = RaceManager::instance;
        waitingForLoad_ = false;
        if (std::getenv("DUSTLINE_AUTOPLAY_TRACE") && sceneFrames_ % 300 == 0)
            engine::Log::Info("autoplay: ", lastScene_, " t=", sceneTime_, " completed=", rm->raceCompleted,
                              " timeScale=", engine::Time::timeScale(), " reported=", reported_);
        // Five laps give 60 + 5 * 240 = 1260 s. The max keeps the bound at 300 s or more even if
        // the lap count is still 0.
        const float bound = kStartBound + kSecondsPerLapBound * std::max(1, rm->totalLaps);
        if (!rm->raceCompleted) {
            if (sceneTime_ > bound)
                Fail("the event on " + lastScene_ + " did not finish within " + std::to_string(int(bound)) + " s of game time");
            return;
        }
        // Negative means the finish has not been seen yet. The time is stored once, so the delay
        // runs from the first frame after the finish: 400 s gives results at 403 s.
        if (completedAt_ < 0) completedAt_ = sceneTime_;
        // reported_ is what stops a second Continue while the track scene is still active, because
        // waitingForLoad_ is cleared at the top of every call.
        if (sceneTime_ - completedAt_ < kResultsDelay || reported_) return;
        RaceUI* ui = RaceUI::instance;
        if (!ui) return Fail("the track has no race display to continue from");

        // The kind of event, rank, time and laps are read before Continue, which writes the
        // results and may move the game on to the next event.
        pd* state = pd::persistentData;
        engine::GameObject* car = engine().FindWithTag("Player");
        Statistics* st = car ? car->GetComponent<Statistics>() : nullptr;
        const bool qualifying = state && (state->SR ? state->isQ : state->league && state->league->loadQ);
        int position = st ? st->rank : 0;
        float time = st ? st->totalTimeCounter : 0;
        const int laps = rm->totalLaps;

        ui->Continue();  // the race display's exit and the race controller's results
        // The whole visit counts, including the start and the delay after the finish.
        gameSeconds_ += sceneTime_;
        ++events_;
        reported_ = true;

        json j = {{"scenario", Name()}, {"event", qualifying ? "qualifying" : "race"}, {"scene", lastScene_}, {"laps", laps}};
        if (qualifying && state) {
            // The qualifying order and time come from the results just written.
            TeamList grid = state->SR ? state->srGrid : state->league->grid;
            SortByQ(grid);
            for (size_t i = 0; i < grid.size(); ++i)
                if (!grid[i]->isAI) {
                    // Positions start at 1, so the entry at index 0 is reported as first.
                    position = static_cast<int>(i) + 1;
                    time = grid[i]->qTime;
                }
        }
        j["position"] = position;
        // Widened to double before rounding to hundredths, so that the JSON shows 83.46 and not
        // the stray digits of a float.
        j["time"] = std::round(static_cast<double>(time) * 100) / 100;
        if (state) {
            j["coins"] = state->coins;
            // Career-only values are written as null in a single race, which keeps the same keys
            // on every line for whoever parses them.
            bool career = !state->SR && state->league;
            j["teamMoney"] = career ? json(state->teamMoney) : json(nullptr);
            j["rating"] = state->rtg;
            auto team = career ? state->league->getPlayerTeam() : nullptr;
            j["points"] = team ? json(team->points) : json(nullptr);
            j["stage"] = career ? json(state->league->stage) : json(nullptr);
        }
        // endl also flushes, so a reader on a pipe sees each event as it happens and keeps the
        // earlier ones if a later event crashes.
        std::cout << j.dump() << std::endl;
        waitingForLoad_ = true;
    }

    std::chrono::steady_clock::time_point wallStart_;
    std::string lastScene_;
    bool reported_ = false;  // this scene visit's event is written
    int sceneFrames_ = 0;
    float sceneTime_ = 0;
    float completedAt_ = -1;
    double gameSeconds_ = 0;
    int events_ = 0;
    bool eventIsQ_ = false;
    bool waitingForLoad_ = false;
    bool signed_ = false;
    bool finished_ = false;
};

engine::GameObject* Install(engine::Engine& e, const engine::LaunchOptions& opts, EventDriver::Kind kind,
                            std::function<void(bool)> onFinished = {}) {
    auto* o = e.CreateObject("AutoplayDriver");
    auto* d = o->AddComponent<EventDriver>();
    d->kind = kind;
    // An empty function means that the driver quits the program itself when it ends.
    d->onFinished = std::move(onFinished);
    // Without the option the driver keeps its default of 5.
    if (opts.difficulty) d->difficulty = *opts.difficulty;
    e.DontDestroyOnLoad(o);
    return o;
}

}  // namespace

// Entry for callers that chain drivers: onFinished receives true or false in place of the exit
// codes 0 and 1. The returned object stays across scene loads, so a caller that wants it gone must
// destroy it.
engine::GameObject* InstallEventDriver(engine::Engine& e, const engine::LaunchOptions& o, bool careerSeason,
                                       std::function<void(bool ok)> onFinished) {
    return Install(e, o, careerSeason ? EventDriver::Kind::CareerSeason : EventDriver::Kind::SingleRace,
                   std::move(onFinished));
}

void InstallCareerSeason(engine::Engine& e, const engine::LaunchOptions& o) { Install(e, o, EventDriver::Kind::CareerSeason); }
void InstallSingleRace(engine::Engine& e, const engine::LaunchOptions& o) { Install(e, o, EventDriver::Kind::SingleRace); }

}  // namespace app
