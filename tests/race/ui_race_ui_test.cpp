// The race display: the lines it writes for given race states, the panel shown for the
// race manager's flags, the message queue, pause and resume through the screen's buttons
// and focus loss, and the scene chosen by the exit for each kind of event.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "career/pd.h"
#include "platform/audio/audio.h"
#include "platform/ui/event_system.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/sound_manager.h"
#include "race/ui_race_ui.h"
#include "support/engine_fixture.h"

namespace {

using RaceType = RaceManager::RaceType;

// A track scene reduced to what the display reads: a race manager and a ranking that do
// not run their own start-up, a player car whose lap data the test writes, and the display.
class RaceHud : public ::testing::Test {
protected:
    // The raw pointers below refer to objects created through this world's engine; the fixture
    // never deletes them, and a test that destroys one must not use it afterwards.
    engine::testing::TestWorld world;
    RaceManager* rm = nullptr;
    RankManager* ranks = nullptr;
    Statistics* player = nullptr;
    RaceUI* ui = nullptr;
    std::vector<std::string> scenesLoaded;

    void SetUp() override {
        auto& e = world.engine();
        // Each handler copies the scene name and records it on load, so scenesLoaded lists the
        // loads in the order they really ran, not the order they were asked for.
        for (const char* scene : {"levelload", "mainMenu", "test3"}) {
            e.RegisterScene(scene, [this, scene](engine::Engine&) { scenesLoaded.push_back(scene); });
        }
        // Being in test3 matters later: the stored best time is kept under "BestTime" plus this
        // scene name, and a restart is expected to load it again. The list is then cleared so that
        // a test sees only the loads it causes.
        e.LoadSceneNow("test3");
        scenesLoaded.clear();

        {
            engine::Engine::BuildGuard guard(e);
            // The managers are switched off within the guard's scope, before the first Step. Even
            // disabled, the race manager must register itself as the instance, which the assertion
            // below checks.
            rm = e.CreateObject("RaceManager")->AddComponent<RaceManager>();
            rm->SetEnabled(false);  // no grid, spawning or countdown here
            ranks = e.CreateObject("RankManager")->AddComponent<RankManager>();
            ranks->SetEnabled(false);
            engine::GameObject* car = e.CreateObject("You");
            car->tag = "Player";
            player = car->AddComponent<Statistics>();
            player->SetEnabled(false);  // the test writes its lap data
            race::BuildRaceUI(e);
        }
        ui = RaceUI::instance;
        ASSERT_NE(ui, nullptr);
        ASSERT_EQ(RaceManager::instance, rm);
        world.Step(2);  // start, then find the player
    }

    // The pointer is static and outlives the world, while the object it may point to belongs to
    // the world of one test. Without this reset the next test would start with a dangling pointer.
    void TearDown() override { pd::persistentData = nullptr; }

    // Gives null both when no object has the name and when the object has no Button, so callers
    // assert on the result before clicking.
    engine::Button* ButtonNamed(const char* name) {
        engine::GameObject* o = world.engine().Find(name);
        return o ? o->GetComponent<engine::Button>() : nullptr;
    }
};

TEST_F(RaceHud, LinesFollowTheRaceTypeAndThePlayersLapData) {
    // The upper fields are written into the race state and the lower ones are the exact texts
    // expected after one frame. An empty storedBest means that no best time is stored at all.
    struct Row {
        const char* what;
        RaceType type;
        int rank, racers, lap, laps, checkpoint, checkpoints;
        const char* current;
        const char* previous;
        const char* total;
        std::optional<std::string> storedBest;
        bool wrongWay;
        float eliminationCounter;
        // expected
        const char* rankLine;
        const char* lapLine;
        const char* currentLine;
        const char* previousLine;
        const char* bestLine;
        const char* totalLine;
        const char* wrongWayLine;
    };
    // The clocks read minutes, seconds and hundredths: the elimination row's counter of 19.5
    // becomes "00:19:50", and its current lap time of 00:05:00 appears only as the total. The
    // checkpoint row blanks the last, best and total lines even though values for them are
    // supplied.
    const Row rows[] = {
        {"first lap of a circuit race, no best yet", RaceType::Circuit, 3, 10, 1, 5, 0, 0, "00:12:34", "", "00:12:34",
         std::nullopt, false, 0, "Pos 3/10", "Lap 1/5", "Current 00:12:34", "Last --:--:--", "Best --:--:--",
         "Total 00:12:34", ""},
        {"later lap with a stored best, heading the wrong way", RaceType::Circuit, 1, 4, 2, 5, 0, 0, "00:03:10",
         "00:41:20", "00:44:30", std::string("00:40:05"), true, 0, "Pos 1/4", "Lap 2/5", "Current 00:03:10",
         "Last 00:41:20", "Best 00:40:05", "Total 00:44:30", "Wrong Way!"},
        {"lap knock-out uses the circuit lines", RaceType::LapKnockout, 2, 3, 4, 5, 0, 0, "00:01:00", "00:40:00",
         "02:01:00", std::nullopt, false, 0, "Pos 2/3", "Lap 4/5", "Current 00:01:00", "Last 00:40:00",
         "Best --:--:--", "Total 02:01:00", ""},
        {"time trial counts laps without a limit", RaceType::TimeTrial, 1, 1, 7, 3, 0, 0, "00:20:00", "00:39:99",
         "04:40:00", std::string("00:39:99"), false, 0, "Pos 1/1", "Lap 7", "Current 00:20:00", "Last 00:39:99",
         "Best 00:39:99", "Total 04:40:00", ""},
        {"checkpoint race shows checkpoints and the time left", RaceType::Checkpoints, 2, 4, 1, 1, 2, 5, "00:07:50",
         "00:30:00", "00:22:00", std::string("00:30:00"), false, 0, "Pos 2/4", "CP 2/5", "Time : 00:07:50", "", "",
         "", ""},
        {"elimination race shows the elimination clock", RaceType::Elimination, 4, 4, 1, 3, 0, 0, "00:05:00", "",
         "00:05:00", std::nullopt, false, 19.5f, "Pos 4/4", "Lap 1/3", "Time : 00:19:50", "Last --:--:--",
         "Best --:--:--", "Total 00:05:00", ""},
    };
    // Only the number of checkpoints counts for the lap line, so null entries will do. The
    // checkpoint row takes all five and expects "CP 2/5"; the other rows take none.
    std::vector<engine::Transform*> checkpointSlots(5, nullptr);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Every input field is written again for each row, because the same display and car serve
        // the whole table and a value left over from the row before would show up in the texts.
        rm->_raceType = r.type;
        rm->totalLaps = r.laps;
        rm->eliminationCounter = r.eliminationCounter;
        ranks->currentRacers = r.racers;
        player->rank = r.rank;
        player->lap = r.lap;
        player->checkpoint = r.checkpoint;
        player->checkpoints.assign(checkpointSlots.begin(), checkpointSlots.begin() + r.checkpoints);
        player->currentLapTime = r.current;
        player->prevLapTime = r.previous;
        player->totalRaceTime = r.total;
        player->goingWrongway = r.wrongWay;
        // Removing the key is as important as setting it: the second row stores 00:40:05, and the
        // knock-out row after it must go back to dashes.
        auto& store = world.engine().settings();
        if (r.storedBest) store.SetString("BestTimetest3", *r.storedBest);
        else store.DeleteKey("BestTimetest3");

        world.Step();

        EXPECT_EQ(ui->rank->text, r.rankLine);
        EXPECT_EQ(ui->lap->text, r.lapLine);
        EXPECT_EQ(ui->currentLapTime->text, r.currentLine);
        EXPECT_EQ(ui->previousLapTime->text, r.previousLine);
        EXPECT_EQ(ui->bestLapTime->text, r.bestLine);
        EXPECT_EQ(ui->totalTime->text, r.totalLine);
        EXPECT_EQ(ui->wrongwayText->text, r.wrongWayLine);
    }
}

TEST_F(RaceHud, StartBlanksTheMessageLinesAndMissingWidgetsAreSkipped) {
    EXPECT_EQ(ui->countdown->text, "");
    EXPECT_EQ(ui->raceInfo->text, "");
    EXPECT_EQ(ui->rewardText->text, "");

    // The arguments are the currency, the car and the track. An empty one keeps its label, so the
    // text ends in "Track Unlock - " with the trailing space.
    ui->SetRewardText("1,500", "TypeR_3", "");
    EXPECT_EQ(ui->rewardText->text, "Race Rewards : \nCurrency - $1,500\nCar Unlock - TypeR_3\nTrack Unlock - ");

    // A display without these lines still runs.
    ui->rank = ui->lap = ui->bestLapTime = ui->raceInfo = nullptr;
    // There is nothing to compare from here on; the test passes if the redraws and the message
    // call get through with these four pointers null.
    player->rank = 1;
    world.Step(2);
    ui->ShowRaceInfo("Final Lap!", 2);
    ui->SetRewardText("0", "", "");
    world.Step(2);
}

TEST_F(RaceHud, PanelFollowsTheRaceManagersFlagsLastTestWinsAndPauseFocusesResume) {
    struct Row {
        bool paused, completed, knockedOut, replay;
        const char* shown;
        const char* focused;  // the button that Enter presses, if any
    };
    // The combined rows fix the precedence: completion beats pause, and replay beats everything.
    // The last row repeats the first to show that the race panel returns once all flags are
    // cleared.
    const Row rows[] = {
        {false, false, false, false, "RacePanel", nullptr},
        {true, false, false, false, "PausePanel", "Resume_UI"},
        {true, true, false, false, "RaceCompletePanel", nullptr},
        {false, false, true, false, "KnockoutPanel", nullptr},
        {false, true, false, true, "ReplayPanel", nullptr},
        {true, true, true, true, "ReplayPanel", nullptr},
        {false, false, false, false, "RacePanel", nullptr},
    };
    const std::vector<engine::GameObject*> panels = {ui->racePanel, ui->pausePanel, ui->raceCompletePanel,
                                                     ui->knockoutPanel, ui->replayPanel};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shown);
        rm->racePaused = r.paused;
        rm->raceCompleted = r.completed;
        rm->raceKO = r.knockedOut;
        rm->viewingReplay = r.replay;
        ui->HandlePanelActivation();
        // Checks every panel and not just the expected one, so a panel left open from the previous
        // row fails here.
        for (engine::GameObject* p : panels) EXPECT_EQ(p->activeSelf(), p->name == r.shown) << p->name;
        // "none" stands for no focus on both sides of the comparison. The row after the plain
        // pause therefore also proves that Resume_UI loses the focus when its panel is replaced,
        // and Enter can no longer press it.
        engine::Selectable* focus = engine::EnsureUIEventSystem(world.engine()).focused();
        EXPECT_EQ(focus ? focus->gameObject()->name : std::string("none"), r.focused ? r.focused : "none");
    }
}

TEST_F(RaceHud, MessagesWaitTheirTurnNewestFirstForTwoSecondsEach) {
    const float dt = 0.1f;
    auto textAfter = [&](float seconds) {
        // Adding a half before the cast rounds to the nearest frame count, so 2.5 s at 0.1 s gives
        // 25 frames even if the float division lands just below 25.
        world.Step(static_cast<int>(seconds / dt + 0.5f), dt);
        return ui->raceInfo->text;
    };
    // The first message appears at once and keeps its own 3 s. The later two then show from 3 to 5
    // s and from 5 to 7 s, which is why the samples at 4, 6 and 8 s find the newest, the older and
    // nothing.
    ui->ShowRaceInfo("Final Lap!", 3);
    EXPECT_EQ(ui->raceInfo->text, "Final Lap!");
    ui->ShowRaceInfo("New best time!", 5);
    ui->ShowRaceInfo("Rival has been knocked out", 5);
    // The message on display is not part of the queue: three were sent and two are waiting.
    EXPECT_EQ(ui->raceInfos.size(), 2u);

    EXPECT_EQ(textAfter(2.5f), "Final Lap!");                 // t = 2.5
    EXPECT_EQ(textAfter(1.5f), "Rival has been knocked out");  // t = 4: the newest waiting one
    EXPECT_EQ(textAfter(2.0f), "New best time!");              // t = 6: 2 s later, not 5
    EXPECT_EQ(textAfter(2.0f), "");                            // t = 8: queue empty
    EXPECT_TRUE(ui->raceInfos.empty());
}

TEST_F(RaceHud, PauseStopsTimeAndSoundAndResumeRestoresTheStoredVolume) {
    // The volume is stored before the sound manager is built and started, so its start has 0.4 to
    // pick up. A level other than 1 also lets the resume check tell a restored volume from a
    // default one.
    world.engine().settings().SetFloat("Sound", 0.4f);
    {
        engine::Engine::BuildGuard guard(world.engine());
        race::BuildSoundManager(world.engine());
    }
    world.Step();
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.4f);

    engine::Button* pauseButton = ButtonNamed("Pause_UI");
    ASSERT_NE(pauseButton, nullptr);
    pauseButton->Click();
    EXPECT_TRUE(rm->racePaused);
    EXPECT_EQ(world.engine().timeScale(), 0.0f);
    EXPECT_EQ(engine::AudioListener::volume(), 0.0f);
    EXPECT_TRUE(ui->pausePanel->activeSelf());
    EXPECT_FALSE(ui->racePanel->activeSelf());

    // Frames go on while the time scale is 0; the pause has to survive them and the resume button
    // has to work without game time passing.
    world.Step(3);
    engine::Button* resume = ButtonNamed("Resume_UI");
    ASSERT_NE(resume, nullptr);
    resume->Click();
    EXPECT_FALSE(rm->racePaused);
    EXPECT_EQ(world.engine().timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.4f);
    EXPECT_TRUE(ui->racePanel->activeSelf());
}

TEST_F(RaceHud, SteeringKeysNeverFocusThePauseButton) {
    world.Tap(engine::KeyCode::UpArrow);  // the UI's first arrow press would pick the top-left button
    world.Tap(engine::KeyCode::LeftArrow);
    engine::Selectable* focus = engine::EnsureUIEventSystem(world.engine()).focused();
    EXPECT_EQ(focus, nullptr);
    // Return would press whatever has the focus, so a race that is still running confirms from the
    // outside that the arrows focused nothing.
    world.Tap(engine::KeyCode::Return);
    EXPECT_FALSE(rm->racePaused);
}

TEST_F(RaceHud, LosingFocusPausesARunningRaceOnly) {
    ui->OnApplicationFocus(false);
    EXPECT_TRUE(rm->racePaused);
    ui->OnApplicationFocus(true);  // coming back keeps the pause panel up
    EXPECT_TRUE(rm->racePaused);
    // A focus loss must set the pause rather than toggle it; a toggle would set the race going
    // again here, behind another window.
    ui->OnApplicationFocus(false);  // already paused: stays paused
    EXPECT_TRUE(rm->racePaused);

    // Takes the pause off again first, since the check below is that a completed race stays
    // unpaused when the focus goes.
    ui->PauseResume();
    rm->raceCompleted = true;
    ui->OnApplicationFocus(false);
    EXPECT_FALSE(rm->racePaused);
    EXPECT_EQ(world.engine().timeScale(), 1.0f);
}

TEST_F(RaceHud, ExitChoosesTheNextSceneFromTheKindOfEvent) {
    struct Row {
        const char* event;
        bool SR, isQ, finished;
        bool flagLM;
        const char* nextScene;
    };
    // test3 follows only when SR, isQ and finished are all true; each other row goes to mainMenu.
    // The expected flagLM is the opposite of SR in every row.
    const Row rows[] = {
        {"career race", false, false, true, true, "mainMenu"},
        {"career qualifying", false, true, true, true, "mainMenu"},
        {"single race", true, false, true, false, "mainMenu"},
        {"single-race qualifying, finished", true, true, true, false, "test3"},
        {"single-race qualifying, left from the pause panel", true, true, false, false, "mainMenu"},
    };
    engine::GameObject* stateObj = world.engine().CreateObject("pd");
    auto* state = stateObj->AddComponent<pd>();
    state->SetEnabled(false);  // no save file in this test
    pd::persistentData = state;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.event);
        state->SR = r.SR;
        state->isQ = r.isQ;
        // Starts from the opposite of the expected value, and nextScene starts empty, so a row can
        // pass only if Exit writes both.
        state->flagLM = !r.flagLM;
        state->nextScene.clear();
        player->finishedRace = r.finished;
        ui->Exit();
        EXPECT_EQ(state->flagLM, r.flagLM);
        EXPECT_EQ(state->nextScene, r.nextScene);
    }
    world.Step();
    // Exit ran five times before this single frame, yet one load is recorded: the request is
    // carried out in the step, and repeated requests do not pile up.
    EXPECT_EQ(scenesLoaded, std::vector<std::string>{"levelload"});
}

TEST_F(RaceHud, ExitFromThePauseResumesFirst) {
    ui->PauseResume();
    ASSERT_EQ(world.engine().timeScale(), 0.0f);
    // No pd object is created in this test; the exit still has to restore the time scale and reach
    // levelload.
    ui->Exit();
    EXPECT_FALSE(rm->racePaused);
    EXPECT_EQ(world.engine().timeScale(), 1.0f);
    world.Step();
    EXPECT_EQ(scenesLoaded, std::vector<std::string>{"levelload"});
}

TEST_F(RaceHud, ContinueRunsExitThenTheResultsOnceOnly) {
    engine::GameObject* stateObj = world.engine().CreateObject("pd");
    auto* state = stateObj->AddComponent<pd>();
    state->SetEnabled(false);
    pd::persistentData = state;
    // Together with finishedRace these flags are the one combination for which the exit picks
    // test3.
    state->SR = true;
    state->isQ = true;
    player->finishedRace = true;

    std::vector<std::string> seen;
    // Clearing isQ makes the order and the count visible: an exit that ran after this listener, or
    // ran again on the second click, would choose mainMenu instead of test3.
    ui->onContinue.AddListener([&] {
        // The results clear isQ; by now the exit has already chosen the race that follows.
        seen.push_back(state->nextScene);
        state->isQ = false;
    });
    rm->raceCompleted = true;
    ui->HandlePanelActivation();
    engine::Button* cont = ButtonNamed("Continue_UI");
    ASSERT_NE(cont, nullptr);
    cont->Click();
    cont->Click();
    ui->Continue();
    EXPECT_EQ(seen, std::vector<std::string>{"test3"});
    EXPECT_EQ(state->nextScene, "test3");
}

TEST_F(RaceHud, AfterTheReplayStripsTheCarExitStillFollowsAFinishedQualifying) {
    engine::GameObject* stateObj = world.engine().CreateObject("pd");
    auto* state = stateObj->AddComponent<pd>();
    state->SetEnabled(false);
    pd::persistentData = state;
    state->SR = true;
    state->isQ = true;
    player->finishedRace = true;
    rm->raceCompleted = true;
    // The display found the car during SetUp, so the null check further down shows that it let go,
    // not that it never had one.
    ASSERT_EQ(ui->player, player);

    // The replay removes the car's scripts; the display must let go of them.
    world.engine().Destroy(player);
    world.Step(2);
    EXPECT_EQ(ui->player, nullptr);
    // With the Statistics gone, finishedRace can no longer be read from the car, so the finish has
    // to be known in another way; raceCompleted is still set at this point.
    ui->Exit();
    EXPECT_EQ(state->nextScene, "test3");
}

TEST_F(RaceHud, RestartReloadsTheTrackWithoutTouchingTheState) {
    ui->Restart();
    world.Step();
    // The track is loaded directly, without passing through levelload as the exit does.
    EXPECT_EQ(scenesLoaded, std::vector<std::string>{"test3"});
}

}  // namespace
