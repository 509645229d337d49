/*
 * Turns the race manager's flags and the player's Statistics into what the screen shows. Start
 * clears the texts, chooses the panel and hooks the window's focus; Update then looks for the car
 * tagged "Player" and, once it is found, rewrites the texts for the race type every frame. The
 * panel choice is not polled: HandlePanelActivation has to be called again when the pause, finish,
 * knock-out or replay flags change. Messages and fades run as coroutines beside this. Leaving
 * without a fade goes through pd, whose next scene is set before "levelload" is loaded.
 */
#include "race/ui_race_ui.h"

#include <algorithm>

#include "career/pd.h"
#include "platform/ui/event_system.h"
#include "platform/window/window.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/minimap_markers.h"

RaceUI* RaceUI::instance = nullptr;

namespace {
constexpr const char* kNoTime = "--:--:--";

void Write(engine::UIText* w, const std::string& s) {
    if (w) w->text = s;
}
}  // namespace

void RaceUI::Awake() { instance = this; }

void RaceUI::OnDestroy() {
    *alive_ = false;
    // Another RaceUI may have taken over the pointer in its Awake; that one must not be cleared.
    if (instance == this) instance = nullptr;
}

void RaceUI::Start() {
    InitializeUI();
    if (fadeOnStart && screenFade) StartCoroutine(ScreenFadeOut(fadeSpeed));

    if (auto* window = engine().GetSubsystem<engine::Window>()) {
        // The hook stays in the window's list after this display is gone, so it holds only a weak
        // pointer to the flag. The flag is cleared in OnDestroy, which also stops calls between
        // that moment and the release of the object.
        std::weak_ptr<bool> alive = alive_;
        RaceUI* self = this;
        window->onFocusChanged.push_back([alive, self](bool focused) {
            if (auto a = alive.lock(); a && *a) self->OnApplicationFocus(focused);
        });
    }
}

void RaceUI::InitializeUI() {
    for (auto& row : raceStandings) {
        Write(row.pos, "");
        Write(row.name, "");
        Write(row.time, "");
        Write(row.inRacePos, "");
    }
    Write(raceInfo, "");
    Write(countdown, "");
    Write(rewardText, "");
    HandlePanelActivation();
    // Each call adds a listener, and PauseResume toggles, so this must run once per display: two
    // listeners would pause and resume on the same press.
    if (engine::GameObject* pause = engine().Find("Pause_UI")) {
        if (auto* button = pause->GetComponent<engine::Button>()) button->onClick.AddListener([this] { PauseResume(); });
    }
}

// Once the car is known, the player pointer is only compared with the car's present component and
// not followed, so a removed Statistics is not touched.
void RaceUI::ForgetRemovedPlayer() {
    if (!player) return;
    if (!playerCar_) playerCar_ = player->gameObject();  // set from outside
    // The replay strips the cars' scripts (Statistics among them) before it plays them back.
    if (!race::detail::IsLive(engine(), &playerCar_->transform) || playerCar_->GetComponent<Statistics>() != player)
        player = nullptr;
}

void RaceUI::Update() {
    KeepRaceKeysOffTheHud();
    // Must come before the texts are written, which follow the player pointer. In the frame a new
    // player is found nothing is written yet; the texts start with the next one.
    ForgetRemovedPlayer();
    if (!player) {
        if (engine::GameObject* car = engine().FindWithTag("Player")) {
            player = car->GetComponent<Statistics>();
            playerCar_ = car;
        }
    } else {
        UpdateUI();
    }
    if (RaceManager::instance && RaceManager::instance->viewingReplay && progressBar && replayPercent)
        progressBar->fillAmount = std::clamp(replayPercent(), 0.0f, 1.0f);
}

void RaceUI::UpdateUI() {
    RaceManager* rm = RaceManager::instance;
    // The writers below use the player and the race manager without checks of their own, so they
    // rely on this test.
    if (!player || !rm) return;
    switch (rm->_raceType) {
        case RaceManager::RaceType::TimeTrial: TimeTrialUI(); break;
        case RaceManager::RaceType::Checkpoints: CheckpointRaceUI(); break;
        case RaceManager::RaceType::Elimination: EliminationRaceUI(); break;
        case RaceManager::RaceType::Circuit:
        case RaceManager::RaceType::LapKnockout:
        case RaceManager::RaceType::SpeedTrap:
        default: DefaultUI(); break;
    }
}

void RaceUI::WriteRankAndWrongWay() {
    // Without a rank manager the total reads 0, as in "Pos 3/0".
    const int32_t racers = RankManager::instance ? RankManager::instance->currentRacers : 0;
    Write(rank, "Pos " + std::to_string(player->rank) + "/" + std::to_string(racers));
    Write(wrongwayText, player->goingWrongway ? "Wrong Way!" : "");
}

void RaceUI::WriteTimes() {
    Write(currentLapTime, "Current " + player->currentLapTime);
    Write(totalTime, "Total " + player->totalRaceTime);
    Write(previousLapTime, "Last " + (player->prevLapTime.empty() ? std::string(kNoTime) : player->prevLapTime));
    // Tested here instead of in Write, so that the settings are not searched when there is no
    // widget. The best time is kept per scene: a scene named "Oval" uses the key "BestTimeOval".
    if (bestLapTime) {
        auto& store = engine().settings();
        const std::string key = kBestTimeKey + engine().activeScene();
        bestLapTime->text = "Best " + (store.HasKey(key) ? store.GetString(key) : std::string(kNoTime));
    }
}

void RaceUI::DefaultUI() {
    WriteRankAndWrongWay();
    Write(lap, "Lap " + std::to_string(player->lap) + "/" + std::to_string(RaceManager::instance->totalLaps));
    WriteTimes();
}

void RaceUI::TimeTrialUI() {
    WriteRankAndWrongWay();
    Write(lap, "Lap " + std::to_string(player->lap));
    WriteTimes();
}

void RaceUI::CheckpointRaceUI() {
    WriteRankAndWrongWay();
    Write(lap, "CP " + std::to_string(player->checkpoint) + "/" + std::to_string(player->checkpoints.size()));
    Write(currentLapTime, "Time : " + player->currentLapTime);
    // The three lines are blanked because this race type does not use them; the best time is not
    // looked up either.
    Write(totalTime, "");
    Write(previousLapTime, "");
    Write(bestLapTime, "");
}

void RaceUI::EliminationRaceUI() {
    // Order matters: DefaultUI fills every line, then the current lap line is overwritten with the
    // elimination countdown.
    DefaultUI();
    Write(currentLapTime, "Time : " + RaceManager::FormatTime(RaceManager::instance->eliminationCounter));
}

void RaceUI::HandlePanelActivation() {
    // Without a race manager no test holds and the race panel shows. With one, a knock-out that is
    // being watched as a replay sets two flags and shows the replay panel.
    RaceManager* rm = RaceManager::instance;
    const bool paused = rm && rm->racePaused;
    // The tests run in order and the last one that holds decides.
    enum { Race, Pause, Complete, Knockout, Replay } shown = paused ? Pause : Race;
    if (rm && rm->raceCompleted) shown = Complete;
    if (rm && rm->raceKO) shown = Knockout;
    if (rm && rm->viewingReplay) shown = Replay;

    auto set = [](engine::GameObject* panel, bool on) {
        if (panel) panel->SetActive(on);
    };
    set(racePanel, shown == Race);
    set(pausePanel, shown == Pause);
    set(raceCompletePanel, shown == Complete);
    set(knockoutPanel, shown == Knockout);
    set(replayPanel, shown == Replay);

    // A keyboard or gamepad player who pauses finds Resume under Enter. The other panels
    // wait for an arrow press: a respawn press (Enter) at the finish must not skip the results.
    engine::Button* resume = shown == Pause && pausePanel ? pausePanel->GetComponentInChildren<engine::Button>() : nullptr;
    if (resume) resume->Select();
    else ReleaseFocus();
}

void RaceUI::ReleaseFocus() {
    auto& events = engine::EnsureUIEventSystem(engine());
    // Only our own buttons; other canvases keep theirs.
    if (events.focused() && events.focused()->gameObject()->transform.IsChildOf(*transform())) events.SetFocus(nullptr);
}

void RaceUI::KeepRaceKeysOffTheHud() {
    // The arrows steer and Enter respawns: they must never reach the pause button.
    auto& events = engine::EnsureUIEventSystem(engine());
    if (racePanel && racePanel->activeSelf() && events.focused() &&
        events.focused()->gameObject()->transform.IsChildOf(racePanel->transform))
        events.SetFocus(nullptr);
}

void RaceUI::ShowRaceInfo(const std::string& info, float time) { StartCoroutine(RaceInfo(info, time)); }

// The text is taken by value because the routine goes on after its caller has returned.
engine::Routine RaceUI::RaceInfo(std::string info, float time) {
    if (!raceInfo) co_return;
    // The line's own text serves as the busy mark: while it is not empty, a message is showing and
    // the new one waits.
    if (!raceInfo->text.empty()) {
        raceInfos.push_back(std::move(info));
        co_return;
    }
    raceInfo->text = info;
    co_await engine::WaitForSeconds{time};
    // Clear before CheckQueue, or the next message would find the line busy and go straight back
    // into the queue.
    if (raceInfo) raceInfo->text.clear();
    CheckQueue();
}

// If A is showing while B and then C arrive, C follows A and B comes last.
void RaceUI::CheckQueue() {
    if (raceInfos.empty()) return;
    // Newest first, each for 2 seconds whatever it asked for.
    std::string next = std::move(raceInfos.back());
    raceInfos.pop_back();
    StartCoroutine(RaceInfo(std::move(next), 2.0f));
}

void RaceUI::SetRewardText(const std::string& currency, const std::string& carUnlock,
                           const std::string& trackUnlock) {
    Write(rewardText, "Race Rewards : \nCurrency - $" + currency + "\nCar Unlock - " + carUnlock +
                          "\nTrack Unlock - " + trackUnlock);
}

// At the default speed of 0.5 the fade takes 2 seconds. The last step can go below zero, so the
// alpha is set to exactly 0 at the end.
engine::Routine RaceUI::ScreenFadeOut(float speed) {
    if (!screenFade) co_return;
    screenFade->SetAlpha(1);
    while (screenFade->color.a > 0) {
        co_await engine::NextFrame{};
        screenFade->SetAlpha(screenFade->color.a - engine::Time::deltaTime() * speed);
    }
    screenFade->SetAlpha(0);
}

// Without a fade image this returns before loading the scene, so callers test screenFade first.
// Restart and Exit pass twice fadeSpeed, which is 1 second by default.
engine::Routine RaceUI::ScreenFadeIn(float speed, std::string scene) {
    if (!screenFade) co_return;
    screenFade->SetAlpha(0);
    while (screenFade->color.a < 1) {
        co_await engine::NextFrame{};
        screenFade->SetAlpha(screenFade->color.a + engine::Time::deltaTime() * speed);
    }
    engine().LoadScene(scene);
}

void RaceUI::PauseResume() {
    if (RaceManager::instance) RaceManager::instance->PauseRace();
}

void RaceUI::OnApplicationFocus(bool focused) {
    // PauseRace toggles, so calling it on a paused race would resume it.
    RaceManager* rm = RaceManager::instance;
    // Only pause; coming back leaves the pause panel up until the player resumes.
    if (!focused && rm && !rm->racePaused && !rm->raceCompleted) rm->PauseRace();
}

void RaceUI::Restart() {
    if (RaceManager::instance && RaceManager::instance->racePaused) PauseResume();
    if (fadeOnExit && screenFade) {
        StartCoroutine(ScreenFadeIn(2 * fadeSpeed, engine().activeScene()));
        return;
    }
    engine().LoadScene(engine().activeScene());
}

void RaceUI::Exit() {
    if (RaceManager::instance && RaceManager::instance->racePaused) PauseResume();
    if (fadeOnExit && screenFade) {
        StartCoroutine(ScreenFadeIn(2 * fadeSpeed, menuScene));
        return;
    }
    pd* state = pd::persistentData;
    // With both SR and isQ set, a finished player gets the same scene again and an unfinished one
    // the main menu. In the other cases the main menu follows, and flagLM is true only when SR is
    // not set.
    if (state) {
        if (state->SR && state->isQ) {
            // A completed qualifying leads to the race on the same track.
            state->flagLM = false;
            // Drops a removed Statistics first, so that finishedRace is not read from it.
            ForgetRemovedPlayer();
            Statistics* p = player;
            if (!p)
                if (engine::GameObject* car = engine().FindWithTag("Player")) p = car->GetComponent<Statistics>();
            // After a replay the car has no Statistics left; the race manager still knows
            // that the player finished (only the player's finish completes the race).
            const bool finished = p ? p->finishedRace : RaceManager::instance && RaceManager::instance->raceCompleted;
            state->nextScene = finished ? engine().activeScene() : "mainMenu";
        } else {
            state->flagLM = !state->SR;
            state->nextScene = "mainMenu";
        }
    }
    engine().LoadScene("levelload");
}

void RaceUI::Continue() {
    // Set before Exit, so a second press while the next scene is loading cannot apply the results
    // twice.
    if (continued_) return;
    continued_ = true;
    Exit();
    onContinue.Invoke();
}

// A cloned display still points at the original's objects until the map replaces each pointer with
// its copy. A new object or widget pointer in the class has to be added here.
void RaceUI::RemapReferences(const engine::CloneMap& m) {
    player = m(player);
    playerCar_ = m(playerCar_);
    racePanel = m(racePanel);
    pausePanel = m(pausePanel);
    raceCompletePanel = m(raceCompletePanel);
    knockoutPanel = m(knockoutPanel);
    replayPanel = m(replayPanel);
    for (engine::UIText** w : {&rank, &lap, &currentLapTime, &previousLapTime, &bestLapTime, &totalTime, &countdown,
                               &raceInfo, &wrongwayText, &rewardText})
        *w = m(*w);
    for (auto& row : raceStandings) {
        row.inRacePos = m(row.inRacePos);
        row.pos = m(row.pos);
        row.name = m(row.name);
        row.time = m(row.time);
    }
    screenFade = m(screenFade);
    progressBar = m(progressBar);
    for (auto*& w : resultNames) w = m(w);
    for (auto*& w : resultTimes) w = m(w);
    qualifyingCaption = m(qualifyingCaption);
}
