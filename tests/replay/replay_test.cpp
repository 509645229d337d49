/*
 * Checks replays at three levels: speed and progress on a bare manager, the loss from packing
 * rotations, and a whole race with its cameras and panels. The small playback tests use two
 * helpers. One publishes a race manager through the static instance; the other records a car whose
 * x equals the pose index, so its position tells which pose is shown. Those tests call Playback
 * directly, while the full race steps the engine and clicks the panel buttons.
 */
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/ui/widgets.h"
#include "presentation/cameras.h"
#include "presentation/presentation.h"
#include "race/race_fixture.h"
#include "race/ui_race_ui.h"
#include "replay/ReplayCamera.h"
#include "replay/ReplayManager.h"
#include "replay/replay.h"
#include "replay/replay_storage.h"
#include "support/engine_fixture.h"

using engine::Quaternion;
using engine::Vector3;

namespace {

// A race manager that only carries the flags the replay reads.
struct StandInRaceManager {
    RaceManager rm;
    StandInRaceManager() {
        rm.raceCompleted = true;
        rm.viewingReplay = true;
        RaceManager::instance = &rm;
    }
    // Clears the static pointer so that later tests do not reach a destroyed manager.
    ~StandInRaceManager() { RaceManager::instance = nullptr; }
};

// A replay manager with one car recorded at x = 0, 1, ..., poses − 1.
struct Recorded {
    engine::testing::TestWorld w;
    engine::GameObject* car = w.engine().CreateObject("car");
    ReplayManager* rp = w.engine().CreateObject("rm")->AddComponent<ReplayManager>();
    explicit Recorded(int poses) {
        rp->racers.resize(1);
        rp->racers[0].racer = &car->transform;
        for (int i = 0; i < poses; ++i)
            rp->racers[0].racerPosition.push_back({Vector3{static_cast<float>(i), 0, 0}, Quaternion::identity(), {}});
        // Asked for only once the poses are stored, so that it can reflect them.
        rp->maxProgress = rp->GetMaxProgress();
        rp->play = true;
    }
    float ShownX() const { return car->transform.position().x; }
};

}  // namespace

TEST(ReplaySpeed, SameSpeedTwiceIsNormalAndPauseResumesAtNormal) {
    engine::testing::TestWorld w;
    StandInRaceManager race;
    auto* rp = w.engine().CreateObject("rm")->AddComponent<ReplayManager>();
    struct Step { int adjust; int expected; };
    // A new speed takes effect at once, while repeating the current one falls back to 1: the
    // second 2 gives 1, the third gives 2 again, and 4 then replaces it directly.
    for (Step s : {Step{2, 2}, Step{2, 1}, Step{2, 2}, Step{4, 4}, Step{-2, -2}, Step{1, 1}}) {
        rp->AdjustSpeed(s.adjust);
        EXPECT_EQ(rp->speed, s.expected) << s.adjust;
    }
    rp->AdjustSpeed(4);
    rp->PauseReplay();
    EXPECT_EQ(rp->speed, 0);
    rp->PauseReplay();
    EXPECT_EQ(rp->speed, 1);

    race.rm.viewingReplay = false;  // outside a replay the pause control does nothing
    rp->PauseReplay();
    EXPECT_EQ(rp->speed, 1);
}

TEST(ReplayPlayback, BackwardsTurnsForwardNearTheStartAndNeverBeforeIt) {
    Recorded r(40);
    r.rp->progress = 10;
    r.rp->speed = -2;
    // At 2 another step of −2 would reach the start; playback runs forward at speed 1 instead, so
    // 3 and 4 follow.
    for (int expected : {8, 6, 4, 2, 3, 4}) {
        r.rp->Playback();
        EXPECT_EQ(r.rp->progress, expected);
        EXPECT_FLOAT_EQ(r.ShownX(), static_cast<float>(expected));
    }
    // A faster rewind would step before the first pose: it stops at 0.
    r.rp->progress = 3;
    // 3 − 8 would be −5, so progress is held at 0 and the speed goes back to 1.
    r.rp->speed = -8;
    r.rp->Playback();
    EXPECT_EQ(r.rp->progress, 0);
    EXPECT_EQ(r.rp->speed, 1);
    EXPECT_FLOAT_EQ(r.ShownX(), 0);
    EXPECT_FLOAT_EQ(r.rp->replayPercent, 0);
}

TEST(ReplayPlayback, WrapsToTheStartWithoutShowingTheLastPose) {
    // Speed 1 lands exactly on 39 and speed 4 would overshoot to 42. Both must restart at 0, and
    // the next call moves on by the unchanged speed.
    for (int speed : {1, 4}) {
        Recorded r(40);
        r.rp->progress = 38;
        r.rp->speed = speed;
        r.rp->Playback();  // reaches or passes 39, the last pose
        EXPECT_EQ(r.rp->progress, 0) << speed;
        EXPECT_LT(r.ShownX(), 39) << speed;
        r.rp->Playback();
        EXPECT_EQ(r.rp->progress, speed);
    }
    Recorded empty(1);  // nothing to play: no endless restarts
    empty.rp->Playback();
    EXPECT_EQ(empty.rp->progress, 0);
}

TEST(ReplayStorage, RotationsSurviveQuantisation) {
    for (Quaternion q : {Quaternion::identity(), Quaternion::Euler(10, 200, -30), Quaternion::Euler(-89, 45, 179),
                         Quaternion{0, 0, 0, -1}}) {
        // A quaternion and its negation are the same rotation, so the check compares angles, not
        // components; the last input is the identity negated.
        EXPECT_LT(Quaternion::Angle(replay::UnpackRotation(replay::PackRotation(q)), q), 0.01f);
        EXPECT_LT(Quaternion::Angle(replay::UnpackRotation32(replay::PackRotation32(q)), q), 0.2f);
    }
    replay::WheelPoseList wheels;
    wheels.wheelCount = 2;  // a bike
    wheels.push_back({Quaternion::Euler(0, 90, 0), Quaternion::Euler(30, 0, 0), {}, {}});
    WheelRotations back = wheels[0];
    EXPECT_LT(Quaternion::Angle(back.rot2, Quaternion::Euler(30, 0, 0)), 0.2f);
    // The third wheel lies beyond the count of two, so it reads back as all zeros, which is not
    // the identity rotation.
    EXPECT_EQ(back.rot3, (Quaternion{0, 0, 0, 0}));
}

// A whole race on the square test track: recorded from "G0!" to the player's finish,
// watched from the race-complete panel, left with the exit control while it keeps playing.
TEST(ReplayRace, RecordsTheRaceAndKeepsPlayingAfterExit) {
    racetest::RaceFixture f;
    for (int k = 1; k <= 10; ++k) {
        const std::string id = "TypeR_" + std::to_string(k);
        for (bool player : {true, false})
            f.e().RegisterTemplate((player ? "PlayerCars/pc" : "AICars/oc") + id, [player](engine::GameObject& g) {
                race::AddRacerComponents(g, player);
                g.AddComponent<racetest::RouteDriver>();
                engine::Engine::CreateTemplateChild(g, "WheelMesh")->tag = "Wheel";
            });
    }
    race::RaceSceneValues values;
    values.totalRacers = 3;
    {
        // The guard covers the building of all three groups and is released at the end of the
        // block, before the instance is looked up.
        engine::Engine::BuildGuard guard(f.e());
        race::BuildRaceObjects(f.e(), f.track, values);
        presentation::BuildCameras(f.e(), f.track);
        replay::BuildReplay(f.e());
    }
    ReplayManager* rp = ReplayManager::instance;
    ASSERT_NE(rp, nullptr);
    f.RunToStart();
    ASSERT_TRUE(rp->record);
    ASSERT_EQ(rp->racers.size(), 3u);
    EXPECT_EQ(rp->racers[0].vehicleWheels.size(), 1u);

    for (auto* d : f.e().FindObjectsOfType<racetest::RouteDriver>()) d->speed = 300;
    ASSERT_TRUE(f.world.StepUntil([] { return RaceManager::instance->raceCompleted; }, 3000));
    EXPECT_FALSE(rp->record);
    const size_t poses = rp->racers[0].racerPosition.size();
    EXPECT_GT(poses, 50u);
    // One progress index serves every car, so all pose lists must have the same length.
    for (const Racers& r : rp->racers) EXPECT_EQ(r.racerPosition.size(), poses);
    f.world.Step(10);
    EXPECT_EQ(rp->racers[0].racerPosition.size(), poses);  // nothing after the finish

    RaceUI* ui = RaceUI::instance;
    ASSERT_NE(ui, nullptr);
    auto* replayButton = ui->raceCompletePanel->transform.Find("Replay")->gameObject()->GetComponent<engine::Button>();
    replayButton->Click();
    EXPECT_TRUE(rp->play);
    EXPECT_TRUE(RaceManager::instance->viewingReplay);
    EXPECT_TRUE(ui->replayPanel->activeSelf());
    f.world.Step(20);
    auto* rc = f.e().FindObjectOfType<ReplayCamera>();
    ASSERT_NE(rc, nullptr);
    // The replay takes over the view by switching off the player's camera script, while the Camera
    // component on the same object stays enabled.
    EXPECT_FALSE(rc->GetComponent<PlayerCamera>()->enabled());
    EXPECT_TRUE(rc->GetComponent<engine::Camera>()->enabled());
    EXPECT_GT(rp->progress, 0);
    const Racers& player = rp->racers[0];
    // Playback moves the race's own car, so its transform must sit on the recorded pose that
    // progress points to.
    EXPECT_LT(Vector3::Distance(player.racer->position(), player.racerPosition[static_cast<size_t>(rp->progress)].pos),
              0.01f);
    EXPECT_GT(ui->progressBar->fillAmount, 0);

    ui->replayPanel->transform.Find("ReplayExit_UI")->gameObject()->GetComponent<engine::Button>()->Click();
    EXPECT_FALSE(RaceManager::instance->viewingReplay);
    EXPECT_TRUE(ui->raceCompletePanel->activeSelf());
    // Leaving changes the flag and the panels but not play. The comparison below needs progress
    // not to wrap to 0 within the five frames.
    const int before = rp->progress;
    f.world.Step(5);
    EXPECT_TRUE(rp->play);
    EXPECT_GT(rp->progress, before);
}
