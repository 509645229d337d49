/*
 * Drives cars round a 400 unit circuit and checks lap counting, best times, wrong-way and
 * roll-over handling, and the ranking. Each test fills in the scene values, builds the race
 * through the fixture and steps it, either to the start signal or just far enough for the cars to
 * exist. A RouteDriver moves the cars; tests that need an exact pose switch it off, and others set
 * the lap state by hand and call the crossing directly. Statistics holds each car's laps and
 * times, ProgressTracker its share of the race, and RankManager orders the cars from those.
 */
#include <gtest/gtest.h>

#include "platform/physics/rigid_body.h"
#include "race/ui_race_ui.h"
#include "race_fixture.h"
#include "racers/gameControl.h"

using namespace racetest;

namespace {

// Race messages the player's display was asked to show.
struct MessageLog {
    // A message stays up for many frames, so text equal to the last entry is skipped. The same
    // text is logged again only after a different one.
    std::vector<std::string> seen;
    void Poll() {
        if (!RaceUI::instance) return;
        engine::UIText* t = RaceUI::instance->raceInfo;
        if (t && !t->text.empty() && (seen.empty() || seen.back() != t->text)) seen.push_back(t->text);
    }
    int Count(const std::string& m) const { return static_cast<int>(std::count(seen.begin(), seen.end(), m)); }
};

TEST(Laps, CountOnlyAfterEveryNodeInOrderAndFinishAfterTheLastLap) {
    RaceFixture f;
    race::RaceSceneValues v;
    v.totalRacers = 1;
    auto* rm = f.Build(v);
    f.RunToStart();
    auto* st = f.PlayerStats();
    auto* drv = f.Player()->GetComponent<RouteDriver>();

    // Back and forth over the line right after the start: no lap.
    for (int k = 0; k < 3; ++k) st->OnFinishLineEntered();
    // The car has not passed the route's nodes yet, so none of the three crossings may count.
    EXPECT_EQ(st->lap, 1);

    MessageLog log;
    drv->speed = 40;
    // Three laps of 400 units at 40 per second take about 30 seconds; the limit of 60 seconds only
    // ends a run that got stuck.
    for (int frame = 0; frame < 30 * 60 && !st->finishedRace; ++frame) {
        f.world.Step();
        log.Poll();
        if (st->lap == 2 && st->prevLapTime.empty()) ADD_FAILURE() << "previous lap time not kept";
    }
    EXPECT_TRUE(st->finishedRace);
    // The last crossing finishes the race without raising the lap to 4.
    EXPECT_EQ(st->lap, 3);
    EXPECT_TRUE(rm->raceCompleted);
    EXPECT_EQ(log.Count("Final Lap!"), 1);
    // The first counted lap sets a record in any case; whether later laps beat it is left open.
    EXPECT_GE(log.Count("New best time!"), 1);
    // A lap of 400 units at 40 per second takes about 10 s; the first counted lap is
    // 10 units longer (the grid stands behind the line).
    EXPECT_NEAR(st->currentBestTime, 10.0f, 0.2f);
    auto& store = f.e().settings();
    const std::string scene = f.e().activeScene();
    // The keys end in the scene's name, so each track keeps its own record, once as a number and
    // once as display text.
    EXPECT_NEAR(store.GetFloat("BestTimeFloat" + scene), st->currentBestTime, 1e-4f);
    EXPECT_EQ(store.GetString("BestTime" + scene), RaceManager::FormatTime(st->currentBestTime));
}

TEST(Laps, OneLapRaceNeverShowsFinalLap) {
    RaceFixture f;
    // The first lap is also the last here, so no crossing leads into a final lap.
    f.track.race.laps = 1;
    race::RaceSceneValues v;
    v.totalRacers = 1;
    f.Build(v);
    f.RunToStart();
    auto* st = f.PlayerStats();
    f.Player()->GetComponent<RouteDriver>()->speed = 40;
    MessageLog log;
    for (int frame = 0; frame < 30 * 30 && !st->finishedRace; ++frame) {
        f.world.Step();
        log.Poll();
    }
    EXPECT_TRUE(st->finishedRace);
    EXPECT_EQ(log.Count("Final Lap!"), 0);
}

TEST(Laps, BestTimeKeysAndMessages) {
    RaceFixture f;
    race::RaceSceneValues v;
    v.totalRacers = 1;
    f.Build(v);
    f.world.Step(2);
    auto* st = f.PlayerStats();
    auto& store = f.e().settings();
    const std::string scene = f.e().activeScene();
    // Feeds one lap time in and compares both stored forms with the best expected so far, so the
    // number and its text cannot drift apart.
    auto check = [&](float lap, float wantBest) {
        st->CheckForBestTime(lap);
        EXPECT_FLOAT_EQ(store.GetFloat("BestTimeFloat" + scene), wantBest) << lap;
        EXPECT_EQ(store.GetString("BestTime" + scene), RaceManager::FormatTime(wantBest)) << lap;
    };
    check(65.5f, 65.5f);
    check(70.0f, 65.5f);  // slower: kept
    check(61.25f, 61.25f);
    // The keys reach the settings file.
    engine::SettingsStore reread(store.file());
    // A second store opened on the same file sees only what was really written, not values held in
    // memory by the first.
    EXPECT_FLOAT_EQ(reread.GetFloat("BestTimeFloat" + scene), 61.25f);
}

TEST(Laps, AiBestLapIgnoresLapsOf120SecondsOrMore) {
    RaceFixture f;
    race::RaceSceneValues v;
    v.totalRacers = 2;
    f.Build(v);
    f.world.Step(2);
    Statistics* ai = nullptr;
    for (auto* s : f.e().FindObjectsOfType<Statistics>())
        if (!s->isPlayer()) ai = s;
    ASSERT_NE(ai, nullptr);
    ai->passedAllNodes = true;
    ai->lapTimeCounter = 130;
    ai->NewLap();
    // The best time starts at 120, which doubles as the limit: 130 is not below it, so neither the
    // number nor the text changes.
    EXPECT_FLOAT_EQ(ai->bestTime, 120.0f);
    EXPECT_TRUE(ai->bestLap.empty());
    ai->lapTimeCounter = 95.5f;
    ai->NewLap();
    EXPECT_FLOAT_EQ(ai->bestTime, 95.5f);
    // 95.5 seconds are 1 minute, 35 seconds and 50 hundredths.
    EXPECT_EQ(ai->bestLap, "01:35:50");
}

TEST(Laps, OnceOneCarFinishedTheOthersFinishAtTheirNextCrossing) {
    RaceFixture f;
    {
        engine::Engine::BuildGuard g(f.e());
        // This object holds the flag that the first finisher raises, and the other cars' crossings
        // depend on it.
        f.e().CreateObject("gameControl")->AddComponent<gameControl>();
    }
    race::RaceSceneValues v;
    v.totalRacers = 3;
    f.Build(v);
    f.world.Step(2);
    std::vector<Statistics*> ai;
    for (auto* s : f.e().FindObjectsOfType<Statistics>())
        if (!s->isPlayer()) ai.push_back(s);
    ASSERT_EQ(ai.size(), 2u);
    // Marks the nodes as passed before crossing, so that the crossing counts without the car being
    // driven round.
    auto cross = [](Statistics* s) {
        s->passedAllNodes = true;
        s->OnFinishLineEntered();
    };
    // The leader completes its third lap; one car is a lap down, the other on its last lap.
    ai[0]->lap = 3;
    // This car's crossing raises its lap to 2, short of the third lap, so it finishes as lapped.
    // The player is already on lap 3 and finishes unlapped.
    ai[1]->lap = 1;
    auto* player = f.PlayerStats();
    player->lap = 3;
    cross(ai[0]);
    EXPECT_TRUE(ai[0]->finishedRace);
    EXPECT_FALSE(ai[0]->lapped);
    ASSERT_TRUE(gameControl::gc->finishON);
    cross(ai[1]);
    EXPECT_TRUE(ai[1]->finishedRace);
    EXPECT_TRUE(ai[1]->lapped);
    EXPECT_EQ(ai[1]->lap, 2);
    cross(player);
    EXPECT_TRUE(player->finishedRace);
    EXPECT_FALSE(player->lapped);
    EXPECT_TRUE(RaceManager::instance->raceCompleted);
    // Finished cars no longer count laps.
    cross(ai[0]);
    // A further valid crossing must leave the lap at 3.
    EXPECT_EQ(ai[0]->lap, 3);
}

TEST(Laps, WrongWayAfterOneSecondAgainstTheRouteAtSpeed) {
    struct Row {
        float offset;  // degrees between the car's heading and the route ahead
        float speed;   // world units per second
        bool wrong;
    } rows[] = {{190, 8, true}, {190, 4, false}, {100, 8, false}, {-340, 8, false}};
    // An offset of 190 is really 170 degrees the other way, so it counts as wrong, but only at the
    // higher speed. An offset of -340 is just 20 degrees off the route, which a test of the plain
    // difference would get wrong.
    for (const auto& r : rows) {
        RaceFixture f;
        race::RaceSceneValues v;
        v.totalRacers = 1;
        f.Build(v);
        f.world.Step(2);
        auto* car = f.Player();
        auto* st = car->GetComponent<Statistics>();
        {
            engine::Engine::BuildGuard g(f.e());
            // Free of gravity and drag, the body keeps the speed it is given (upwards, away
            // from the route's plane).
            car->AddComponent<engine::RigidBody>()->useGravity = false;
        }
        // The driver would otherwise turn the car back along the route in every frame.
        car->GetComponent<RouteDriver>()->driving = false;
        auto* rb = car->GetComponent<engine::RigidBody>();
        f.world.Step();
        const float routeYaw = st->target->eulerAngles().y;
        car->transform.SetEulerAngles({0, routeYaw + r.offset, 0});
        int frames = 0;
        // Sixty frames are two seconds, twice the time the warning needs, so the rows that expect
        // none have had a fair chance to raise it.
        while (!st->goingWrongway && frames < 60) {
            rb->velocity = {0, r.speed, 0};
            car->transform.SetEulerAngles({0, routeYaw + r.offset, 0});
            f.world.Step();
            ++frames;
        }
        EXPECT_EQ(st->goingWrongway, r.wrong) << r.offset << " at " << r.speed;
        if (r.wrong) {
            EXPECT_NEAR(frames / 30.0f, 1.0f, 0.15f);
        }
    }
}

TEST(Laps, CarOnItsRoofIsPutBackAfterFiveSeconds) {
    RaceFixture f;
    race::RaceSceneValues v;
    v.totalRacers = 1;
    f.Build(v);
    f.RunToStart();
    auto* car = f.Player();
    auto* st = car->GetComponent<Statistics>();
    car->GetComponent<RouteDriver>()->driving = false;
    // The car is put back at this node, so it is read before the car is rolled.
    engine::Transform* node = st->lastPassedNode;
    ASSERT_NE(node, nullptr);

    auto roll = [&](float z) { car->transform.SetEulerAngles({0, 270, z}); };
    roll(80);  // exactly 80 is not rolled over
    // Six seconds is longer than the five second limit, so a timer still at zero shows that 80
    // degrees does not count at all.
    f.world.Step(30 * 6);
    EXPECT_EQ(st->reviveTimer, 0.0f);

    roll(180);
    f.world.Step(30 * 3);
    roll(0);  // righted itself: the count starts again
    // One upright frame must clear the three seconds gathered so far; otherwise two more seconds
    // on the roof would be enough.
    f.world.Step();
    EXPECT_EQ(st->reviveTimer, 0.0f);
    roll(180);
    // The three extra frames leave room for the timer to pass five seconds.
    f.world.Step(30 * 5 + 3);
    const Vector3 n = node->position();
    // The car comes back 3 units above the node, and its position is read before it can move away.
    EXPECT_NEAR(Vector3::Distance(car->transform.position(), {n.x, n.y + 3, n.z}), 0, 0.01f);
}

TEST(Ranking, OrderByCompletionAndPositionsWrittenFromATenthOfASecond) {
    RaceFixture f;
    race::RaceSceneValues v;
    v.totalRacers = 3;
    f.Build(v);
    f.world.Step();  // spawned; the ranking's first write is 0.1 s after it started
    // Rank 0 means that no position has been written yet.
    for (auto* s : f.e().FindObjectsOfType<Statistics>()) EXPECT_EQ(s->rank, 0);
    f.RunToStart();
    std::vector<Statistics*> cars = f.e().FindObjectsOfType<Statistics>();
    ASSERT_EQ(cars.size(), 3u);
    // Different speeds: the fastest leads.
    const float speeds[3] = {20, 35, 28};
    // The speeds follow the order of the cars array, so cars[1] at 35 must lead cars[2] at 28 and
    // cars[0] at 20.
    for (int k = 0; k < 3; ++k) cars[static_cast<size_t>(k)]->GetComponent<RouteDriver>()->speed = speeds[k];
    f.world.Step(30 * 5);
    EXPECT_EQ(cars[1]->rank, 1);
    EXPECT_EQ(cars[2]->rank, 2);
    EXPECT_EQ(cars[0]->rank, 3);
    auto* rk = RankManager::instance;
    EXPECT_EQ(rk->racerRanks[0].racer, cars[1]->gameObject());
    EXPECT_GE(rk->racerRanks[0].raceCompletion, rk->racerRanks[1].raceCompletion);

    // A finished car ranks above every car still running, whatever its distance.
    auto* slow = cars[0]->GetComponent<ProgressTracker>();
    // The slowest car is stopped, so only its finished flag can lift it to the top.
    cars[0]->GetComponent<RouteDriver>()->driving = false;
    cars[0]->rank = 1;
    cars[0]->finishedRace = true;
    f.world.Step(2);
    // A finished car gets a fixed value in place of its distance; for rank 1 that is 99.999.
    EXPECT_FLOAT_EQ(slow->raceCompletion, 99.999f);
    EXPECT_EQ(rk->racerRanks[0].racer, cars[0]->gameObject());
}

TEST(Ranking, CompletionIsShareOfTheWholeRace) {
    RaceFixture f;
    race::RaceSceneValues v;
    v.totalRacers = 1;
    f.Build(v);
    f.RunToStart();
    auto* car = f.Player();
    car->GetComponent<RouteDriver>()->driving = false;
    auto* pt = car->GetComponent<ProgressTracker>();
    auto* circuit = f.e().FindObjectOfType<WaypointCircuit>();
    // Standing on the route at 600 units with the progress point there too: 600 of 3 × 400.
    pt->progressDistance = 600;
    // The car stands 1 unit short of the progress point. Measured from the car the share would be
    // 599 / 1200 = 49.92, outside the tolerance, so the result has to come from the progress
    // distance.
    car->transform.SetPosition(circuit->GetRoutePosition(600) - circuit->GetRoutePoint(600).direction * 1.0f);
    f.world.Step();
    EXPECT_NEAR(pt->raceCompletion, 50.0f, 0.01f);

    // Respawned 30 units behind: the progress point gives way half the gap per frame.
    pt->progressDistance = 630;
    float prev = pt->progressDistance;
    // Halving a gap of 30 eight times leaves about 0.1, well under the 6 units allowed below. The
    // point may stand still but must not move forward on the way.
    for (int k = 0; k < 8; ++k) {
        f.world.Step();
        EXPECT_LE(pt->progressDistance, prev);
        prev = pt->progressDistance;
    }
    EXPECT_LT(pt->progressDistance, 606.0f);
}

TEST(Ranking, MoreThanAHundredRacersIsRefusedWithAnError) {
    engine::testing::TestWorld w;
    auto& e = w.engine();
    int errors = 0;
    // The sink counts into a local variable, so it has to be removed before the test returns.
    engine::Log::SetSink([&](engine::LogLevel l, const std::string& m) {
        if (l == engine::LogLevel::Error && m.find("at most 100") != std::string::npos) ++errors;
    });
    RankManager* rk;
    {
        engine::Engine::BuildGuard g(e);
        auto* rmObj = e.CreateObject("rm");
        rmObj->AddComponent<RaceManager>();
        rk = e.CreateObject("rank")->AddComponent<RankManager>();
        for (int k = 0; k < 105; ++k) {
            auto* car = e.CreateObject("car");
            car->AddComponent<Statistics>();
            car->AddComponent<ProgressTracker>();
        }
    }
    // The count is refreshed by hand and then a frame runs, yet the error may appear only once.
    rk->RefreshRacerCount();
    w.Step();
    engine::Log::SetSink(nullptr);
    EXPECT_EQ(errors, 1);
    // The five racers above the limit are left out, and the first hundred are still ranked.
    EXPECT_EQ(rk->currentRacers, 100);
    EXPECT_EQ(rk->totalRacers, 100);
}

}  // namespace

namespace {

TEST(RaceFlow, TenCarsRunFromTheCountdownUntilEveryCarHasFinished) {
    RaceFixture f;
    {
        engine::Engine::BuildGuard g(f.e());
        // With this object present, the first finisher lets every other car finish at its next
        // crossing instead of driving all its laps.
        f.e().CreateObject("gameControl")->AddComponent<gameControl>();
    }
    auto* rm = f.Build();  // the scene's own grid: ten cars, the player last
    f.RunToStart();
    auto cars = f.e().FindObjectsOfType<Statistics>();
    ASSERT_EQ(cars.size(), 10u);
    // Speeds run from 30 to 57, so the field spreads out. Even the slowest car needs only about 40
    // seconds for 1200 units, well inside the 120 second limit.
    for (size_t k = 0; k < cars.size(); ++k)
        cars[k]->GetComponent<RouteDriver>()->speed = 30.0f + 3.0f * static_cast<float>(k);
    const bool done = f.world.StepUntil(
        [&] { return std::all_of(cars.begin(), cars.end(), [](Statistics* s) { return s->finishedRace; }); },
        30 * 120);
    EXPECT_TRUE(done);
    EXPECT_TRUE(rm->raceCompleted);
    // Positions are a permutation of 1..10 once the ranking has caught up.
    f.world.Step(20);
    std::vector<int> ranks;
    for (auto* s : cars) ranks.push_back(s->rank);
    // Comparing the sorted ranks with 1 to 10 catches a position given twice as well as a missing
    // one, without fixing who came where.
    std::sort(ranks.begin(), ranks.end());
    for (int k = 0; k < 10; ++k) EXPECT_EQ(ranks[static_cast<size_t>(k)], k + 1);
}

}  // namespace
