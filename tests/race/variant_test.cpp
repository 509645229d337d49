// Race variants on the square test track: lap knock-out, elimination, checkpoints, speed
// traps, the time trial's ghost car, the knock-out messages and the command-line choice.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/audio/audio.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/vehicle.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "race/Checkpoint.h"
#include "race/ghost_vehicle.h"
#include "race/ui_race_ui.h"
#include "race/variant_race_type.h"
#include "race/variant_time_trial.h"
#include "race_fixture.h"

using namespace racetest;
using RaceType = RaceManager::RaceType;

namespace {

// Race messages shown on the display, in the order they appeared.
struct MessageLog {
    std::vector<std::string> seen;
    // Must be called after every step of interest, since a message that comes and goes between two
    // calls is missed. Blank text is skipped and a text equal to the last entry is not added
    // again, so one message repeated in a row counts once.
    void Poll() {
        if (!RaceUI::instance || !RaceUI::instance->raceInfo) return;
        const std::string& t = RaceUI::instance->raceInfo->text;
        if (!t.empty() && (seen.empty() || seen.back() != t)) seen.push_back(t);
    }
    // Compares the whole text, so trailing spaces such as the one in "You has been Eliminated "
    // have to be given as well.
    bool Has(const std::string& m) const { return std::find(seen.begin(), seen.end(), m) != seen.end(); }
};

// Knocked-out cars stay in this list; the tests rely on that when they count the knockedOut flags.
std::vector<Statistics*> AllRacers(engine::Engine& e) { return e.FindObjectsOfType<Statistics>(); }

// Puts every car on the route where its spawn point is (the grid stands on the last side,
// at route distance 400 − x) and gives it a speed by its grid position.
void LineUp(engine::Engine& e, float poleSpeed, float lossPerPlace) {
    for (Statistics* s : AllRacers(e)) {
        auto* d = s->GetComponent<RouteDriver>();
        const float x = s->transform()->position().x;
        // The route is a loop of 400, so −x is the same point as 400 − x but one lap earlier, with
        // the start line still ahead. A car at x = 26 gets s = −26 and place (26 − 10) / 8 = 2;
        // with a pole speed of 45 and a loss of 1 it drives at 43.
        d->s = -x;
        const int place = static_cast<int>(std::lround((x - 10.0f) / 8.0f));
        d->speed = poleSpeed - lossPerPlace * static_cast<float>(place);
    }
}

bool EndsWith(const std::string& s, const std::string& tail) {
    // The length is tested first because the subtraction is unsigned and would wrap round for a
    // string shorter than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST(LapKnockout, SixCarsRunFiveLapsAndTheLastOneDropsOutAfterEachLapOfTheSecondToLast) {
    RaceFixture f;
    race::RaceSceneValues v;
    v.raceType = RaceType::LapKnockout;
    v.totalRacers = 6;
    v.playerStartRank = 1;
    auto* rm = f.Build(v);
    f.world.Step();
    // The lap count follows from the field: one car leaves after each lap, so six cars need five
    // laps to leave a single one.
    EXPECT_EQ(rm->totalLaps, 5);
    // Gives the speeds 45 down to 40 with the player fastest on pole, so the running order never
    // changes and the knock-out order is known in advance.
    LineUp(f.e(), 45, 1);
    f.RunToStart();

    std::vector<Statistics*> order;  // knocked-out cars, first out first
    int32_t racersOnTheLastLap = 0;
    auto* player = f.PlayerStats();
    Statistics* second = nullptr;
    // Finds the car in second place by its speed. The exact comparison works because small whole
    // numbers are represented exactly in a float.
    for (Statistics* s : AllRacers(f.e()))
        if (s->GetComponent<RouteDriver>()->speed == 44.0f) second = s;
    ASSERT_TRUE(second);
    // The frame limit, 120 s at 30 frames a second, keeps a race that never completes from hanging
    // the test; the assertion after the loop then reports it.
    for (int frame = 0; frame < 30 * 120 && !rm->raceCompleted; ++frame) {
        f.world.Step();
        // A car is added the first time it is seen knocked out, so the vector keeps the order of
        // leaving without duplicates.
        for (Statistics* s : AllRacers(f.e()))
            if (s->knockedOut && std::find(order.begin(), order.end(), s) == order.end()) order.push_back(s);
        // Zero means not yet taken, so the count is read only once, in the first frame in which
        // the second car is on lap 5. Four cars have left by then, which gives 2.
        if (second->lap == 5 && racersOnTheLastLap == 0) racersOnTheLastLap = RankManager::instance->currentRacers;
    }
    ASSERT_TRUE(rm->raceCompleted);
    EXPECT_TRUE(player->finishedRace);
    EXPECT_EQ(player->rank, 1);
    EXPECT_EQ(racersOnTheLastLap, 2);
    // Slowest first; the last of them goes out as the winner takes the flag.
    ASSERT_EQ(order.size(), 5u);
    for (size_t k = 0; k < order.size(); ++k) {
        // Entry k must be the car with speed 40 + k: the 40 car leaves first and the 44 car last.
        EXPECT_EQ(order[k]->GetComponent<RouteDriver>()->speed, 40.0f + static_cast<float>(k));
        EXPECT_TRUE(EndsWith(order[k]->gameObject()->name, "(K.O)")) << order[k]->gameObject()->name;
    }
    EXPECT_EQ(RankManager::instance->currentRacers, 1);
    EXPECT_FALSE(rm->raceKO);
}

TEST(Elimination, LastCarGoesEveryTwentySecondsAndTheSurvivorWins) {
    struct Row {
        const char* what;
        // A negative loss makes the cars behind faster: 27 on pole with −1 gives 28, 29 and 30
        // further back, so the player drops to last.
        float poleSpeed, lossPerPlace;  // the player starts on pole
        std::vector<float> knockouts;   // s after the start
        bool playerWins;
    };
    const Row rows[] = {
        {"player fastest survives and wins at 60 s", 30, 1, {20, 40, 60}, true},
        {"player slowest goes first", 27, -1, {20}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RaceFixture f;
        f.track.race.laps = 50;  // nobody finishes on laps
        f.track.race.eliminationTime = 20;
        race::RaceSceneValues v;
        v.raceType = RaceType::Elimination;
        v.totalRacers = 4;
        v.playerStartRank = 1;
        auto* rm = f.Build(v);
        f.world.Step();
        LineUp(f.e(), row.poleSpeed, row.lossPerPlace);
        f.RunToStart();
        ASSERT_EQ(rm->eliminationList.size(), 4u);
        // The engine's time already includes the countdown, so the knock-out times are measured
        // from here.
        const float start = f.e().time();
        auto* player = f.PlayerStats();
        std::vector<float> times;
        MessageLog log;
        int knocked = 0;
        // The limit of 70 s lies just beyond the last expected knock-out at 60 s. The loop also
        // ends when the player is knocked out, which is why the second row has a single time.
        for (int frame = 0; frame < 30 * 70 && !rm->raceCompleted && !rm->raceKO; ++frame) {
            f.world.Step();
            log.Poll();
            int now = 0;
            for (Statistics* s : AllRacers(f.e())) now += s->knockedOut ? 1 : 0;
            // Adds one time for every new knock-out, so two cars leaving in the same frame would
            // give two entries and fail the count below.
            for (; knocked < now; ++knocked) times.push_back(f.e().time() - start);
        }
        // Has to stop the test on a mismatch, because the loop below indexes both vectors with the
        // same k.
        ASSERT_EQ(times.size(), row.knockouts.size());
        for (size_t k = 0; k < times.size(); ++k) EXPECT_NEAR(times[k], row.knockouts[k], 0.1f);
        EXPECT_EQ(rm->raceCompleted, row.playerWins);
        EXPECT_EQ(player->finishedRace, row.playerWins);
        EXPECT_EQ(rm->raceKO, !row.playerWins);
        if (row.playerWins) {
            EXPECT_EQ(player->rank, 1);
            // The winner is not removed from the list: when the race completes, the player is the
            // only entry left.
            EXPECT_TRUE(rm->eliminationList.size() == 1 && rm->eliminationList[0] == player);
        } else {
            EXPECT_TRUE(log.Has("You has been Eliminated "));
            EXPECT_TRUE(RaceUI::instance->knockoutPanel->activeSelf());
            EXPECT_FALSE(RaceUI::instance->racePanel->activeSelf());
        }
    }
}

TEST(Elimination, FewerThanTwoCarsRacingEliminatesNobodyAndTheClockCycles) {
    RaceFixture f;
    f.track.race.eliminationTime = 5;
    race::RaceSceneValues v;
    v.raceType = RaceType::Elimination;
    v.totalRacers = 2;
    v.playerStartRank = 1;
    auto* rm = f.Build(v);
    f.RunToStart();
    // The opponent has been taken out some other way; the player is not alone in the
    // list yet, so the clock keeps going round without a winner.
    for (Statistics* s : AllRacers(f.e()))
        if (!s->isPlayer()) rm->KnockoutRacer(s->gameObject());
    ASSERT_EQ(RankManager::instance->currentRacers, 1);
    // Four seconds stay short of the 5 s clock, so the player is checked before the turn that
    // decides the race.
    f.world.Step(30 * 4);
    EXPECT_FALSE(f.PlayerStats()->knockedOut);
    // At the next turn of the clock the list is swept and the player wins.
    f.world.StepUntil([&] { return rm->raceCompleted; }, 30 * 2);
    EXPECT_TRUE(rm->raceCompleted);
    EXPECT_FALSE(f.PlayerStats()->knockedOut);
    // The clock had about 1 s left before the last wait; a value above 4 shows that it was set
    // back to 5 in the turn that ended the race.
    EXPECT_GT(rm->eliminationCounter, 4.0f);
}

TEST(Checkpoints, BudgetGrowsOncePerCheckpointAndTheCarIsOutAtZero) {
    RaceFixture f;
    f.track.race.initialCheckpointTime = 10;
    // Two time checkpoints worth 10 s, and a speed trap that a checkpoint race ignores.
    f.track.timeCheckpoints.push_back({{{0, 0, 80}, {}, {20, 6, 2}}, 10});
    f.track.timeCheckpoints.push_back({{{100, 0, 20}, {}, {20, 6, 2}}, 10});
    f.track.speedTraps.push_back({{80, 0, 100}, {}, {20, 6, 2}});
    race::RaceSceneValues v;
    v.raceType = RaceType::Checkpoints;
    v.totalRacers = 1;
    auto* rm = f.Build(v);
    f.world.Step();
    EXPECT_EQ(rm->totalLaps, 1);
    auto* st = f.PlayerStats();
    // Three triggers were placed, but only the two time checkpoints may be registered with the
    // car.
    ASSERT_EQ(st->checkpoints.size(), 2u);
    EXPECT_FLOAT_EQ(st->lapTimeCounter, 10);
    f.RunToStart();

    MessageLog log;
    f.world.Step(30 * 4);  // 4 s of the budget gone
    EXPECT_NEAR(st->lapTimeCounter, 6, 0.1f);
    engine::GameObject& first = *st->checkpoints[0]->gameObject();
    // The checkpoint is entered by a direct call, so the test does not depend on where the car is.
    // The second call must add nothing: 6 s left plus 10 makes 16, not 26.
    st->OnCheckpointEntered(first);
    st->OnCheckpointEntered(first);  // the same checkpoint again in this lap
    f.world.Step();
    log.Poll();
    EXPECT_EQ(st->checkpoint, 1);
    EXPECT_NEAR(st->lapTimeCounter, 16, 0.1f);
    EXPECT_TRUE(log.Has("+ 00:10:00"));
    st->OnCheckpointEntered(*st->checkpoints[1]->gameObject());
    EXPECT_EQ(st->checkpoint, 2);
    EXPECT_NEAR(st->lapTimeCounter, 26, 0.1f);

    // Out the moment the time left reaches 0.
    bool outAtZero = false;
    // About 26 s are left, so the limit of 30 s is enough for the budget to run out.
    for (int frame = 0; frame < 30 * 30 && !st->knockedOut; ++frame) {
        f.world.Step();
        log.Poll();
        // Overwritten in every frame, so the value that remains is from the frame in which the car
        // went out. The margin of 0.05 s is a little more than one frame of 1/30 s, the furthest
        // the time can overshoot zero.
        outAtZero = st->knockedOut && st->lapTimeCounter <= 0 && st->lapTimeCounter > -0.05f;
    }
    EXPECT_TRUE(outAtZero);
    EXPECT_TRUE(rm->raceKO);
    EXPECT_FALSE(rm->raceCompleted);
    EXPECT_EQ(f.Player()->name, "You(K.O)");
    f.world.Step(3);
    log.Poll();
    EXPECT_TRUE(log.Has("You has been knocked out"));
    // A knocked-out car's time stands still and checkpoints no longer count.
    const float left = st->lapTimeCounter;
    // Clears the passed flags by hand, so that if the checkpoint is refused now it can only be
    // because the car is out.
    st->passedcheckpoints.assign(st->passedcheckpoints.size(), false);
    st->OnCheckpointEntered(first);
    f.world.Step(30);
    // Compared exactly on purpose: not even one frame's worth of time may be taken off.
    EXPECT_EQ(st->lapTimeCounter, left);
    EXPECT_EQ(st->checkpoint, 2);
}

TEST(Checkpoints, RegisteredOncePerLapAndAgainAfterTheNextLapStarts) {
    RaceFixture f;
    f.track.speedTraps.push_back({{0, 0, 80}, {}, {20, 6, 2}});
    race::RaceSceneValues v;
    v.raceType = RaceType::SpeedTrap;
    v.totalRacers = 1;
    f.Build(v);
    f.RunToStart();
    auto* st = f.PlayerStats();
    ASSERT_EQ(st->checkpoints.size(), 1u);
    engine::GameObject& trap = *st->checkpoints[0]->gameObject();
    st->OnCheckpointEntered(trap);
    EXPECT_TRUE(st->passedcheckpoints[0]);
    // The car has not driven the lap, so the flag that all route nodes were passed is set by hand.
    // The finish line then counts the lap and clears the checkpoint flags.
    st->passedAllNodes = true;
    st->OnFinishLineEntered();
    EXPECT_EQ(st->lap, 2);
    EXPECT_FALSE(st->passedcheckpoints[0]);
    st->OnCheckpointEntered(trap);
    EXPECT_TRUE(st->passedcheckpoints[0]);
}

TEST(Checkpoints, CarTimedOutMidFieldKeepsItsPlaceAfterTheCarsStillRacing) {
    RaceFixture f;
    race::RaceSceneValues v;
    v.raceType = RaceType::Checkpoints;
    v.totalRacers = 3;
    v.playerStartRank = 1;
    auto* rm = f.Build(v);
    f.world.Step();
    LineUp(f.e(), 30, 1);
    f.RunToStart();
    f.world.Step(30 * 2);
    RankManager& rk = *RankManager::instance;
    // The ranking is indexed from 0, so entry 1 is the car in second place, as the assertion on
    // its rank confirms.
    engine::GameObject* middle = rk.racerRanks[1].racer;
    ASSERT_TRUE(middle);
    ASSERT_EQ(middle->GetComponent<Statistics>()->rank, 2);
    rm->KnockoutRacer(middle);
    // The last car passes the stopped one.
    middle->GetComponent<RouteDriver>()->driving = false;
    // Time enough to be overtaken: the last car runs at 28 and is about 10 behind, so it covers
    // some 84 in these 3 s.
    f.world.Step(30 * 3);
    ASSERT_EQ(rk.currentRacers, 2);
    std::vector<engine::GameObject*> order;
    for (const auto& r : rk.racerRanks) order.push_back(r.racer);
    ASSERT_EQ(order.size(), 3u);
    // The ranking list and the car's own rank part ways here: the stopped car moves to the end of
    // the list, behind those still racing, while its Statistics keep place 2.
    EXPECT_EQ(order[2], middle);
    EXPECT_NE(order[0], order[1]);
    EXPECT_NE(order[0], middle);
    EXPECT_NE(order[1], middle);
    EXPECT_EQ(middle->GetComponent<Statistics>()->rank, 2);  // kept from its knock-out
}

namespace {

// Cars whose speed the vehicle model reads from a body set moving by the test.
void RegisterMeasuredCars(engine::Engine& e) {
    // Player and opponent templates are registered for TypeR_1 to TypeR_10, so any car the race
    // picks from this range has a body whose speed can be set. This has to happen before Build
    // creates the race.
    for (int k = 1; k <= 10; ++k) {
        const std::string id = "TypeR_" + std::to_string(k);
        auto build = [](bool player) {
            // The flag is captured by value because the builder runs later, when a car is created,
            // long after build has returned.
            return [player](engine::GameObject& g) {
                race::AddRacerComponents(g, player);
                auto* rb = g.AddComponent<engine::RigidBody>();
                // Without gravity the body does not fall, and its velocity stays what the test
                // gives it.
                rb->useGravity = false;
                rb->mass = 1000;  // the model's air resistance barely slows it within a step
                engine::Engine::CreateTemplateChild(g, "Hull")->AddComponent<engine::BoxCollider>();
                g.AddComponent<engine::VehiclePhysics>();
            };
        };
        e.RegisterTemplate("PlayerCars/pc" + id, build(true));
        e.RegisterTemplate("AICars/oc" + id, build(false));
    }
}

}  // namespace

TEST(SpeedTrap, ReadingsAddUpInWholeMphAndOrderTheRace) {
    RaceFixture f;
    RegisterMeasuredCars(f.e());
    for (float z : {60.0f, 80.0f, 95.0f}) f.track.speedTraps.push_back({{0, 0, z}, {}, {20, 6, 2}});
    race::RaceSceneValues v;
    v.raceType = RaceType::SpeedTrap;
    v.totalRacers = 2;
    v.playerStartRank = 2;  // behind the opponent on the track
    auto* rm = f.Build(v);
    f.RunToStart();
    ASSERT_TRUE(rm->raceStarted);
    auto* player = f.PlayerStats();
    Statistics* other = nullptr;
    for (Statistics* s : AllRacers(f.e()))
        if (!s->isPlayer()) other = s;
    ASSERT_TRUE(other);

    MessageLog log;
    // Drives one reading through a trap without moving the car round the track: set the velocity,
    // step so that the model measures it, then report the trap. The car is stopped again
    // afterwards so it hardly leaves its place on the route. Dividing by 2.237 turns mph into
    // metres per second, so 40.7 mph becomes about 18.2.
    auto passAt = [&](Statistics* s, size_t trap, float mph) {
        auto* rb = s->GetComponent<engine::RigidBody>();
        rb->velocity = s->transform()->forward() * (mph / 2.237f);
        f.world.Step();  // the vehicle model reads the speed in the physics step
        s->OnCheckpointEntered(*s->checkpoints[trap]->gameObject());
        rb->velocity = engine::Vector3::zero();
        f.world.Step();
        log.Poll();
    };
    passAt(player, 0, 40.7f);
    passAt(player, 1, 55.2f);
    passAt(player, 2, 61.9f);
    for (size_t k = 0; k < 3; ++k) passAt(other, k, 50.3f);
    // Each reading is cut before it is added: 40 + 55 + 61 = 156. Cutting only the sum of 157.8
    // would give 157.
    EXPECT_EQ(player->speedRecord, 156);
    EXPECT_EQ(other->speedRecord, 150);
    EXPECT_TRUE(log.Has("+ 40 mph"));
    // A reading just under a whole number is cut, never rounded up.
    other->passedcheckpoints[0] = false;
    // The flag cleared just above lets the same trap count a second time in this lap. The reading
    // of 29.9 adds 29, so 150 becomes 179.
    passAt(other, 0, 29.9f);
    EXPECT_EQ(other->speedRecord, 179);

    // The opponent is further round the lap, yet the player's record is larger.
    auto* otherTracker = other->GetComponent<ProgressTracker>();
    auto* playerTracker = player->GetComponent<ProgressTracker>();
    f.world.Step(30);
    // A precondition for what follows: if the player were ahead on the track as well, the ranks
    // could not show that the record decides.
    ASSERT_GT(otherTracker->raceCompletion, playerTracker->raceCompletion);
    EXPECT_EQ(other->rank, 1);  // 179 against 156
    // Only the record changes, from 179 to 150 and so below the player's 156; the places must swap
    // although the opponent is still further round.
    other->speedRecord = 150;
    f.world.Step(30);
    EXPECT_EQ(player->rank, 1);
    EXPECT_EQ(other->rank, 2);
}

TEST(Knockout, MessageAndEffectsByRaceType) {
    struct Row {
        RaceType type;
        const char* message;  // after the car's name
    };
    const Row rows[] = {
        {RaceType::Elimination, " has been Eliminated "},
        {RaceType::LapKnockout, " has been knocked out"},
        {RaceType::Checkpoints, " has been knocked out"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(RaceManager::RaceTypeName(row.type));
        RaceFixture f;
        race::RaceSceneValues v;
        v.raceType = row.type;
        v.totalRacers = 3;
        v.playerStartRank = 1;
        auto* rm = f.Build(v);
        f.RunToStart();
        Statistics* out = nullptr;
        // Any opponent will do; the loop keeps the last one found.
        for (Statistics* s : AllRacers(f.e()))
            if (!s->isPlayer()) out = s;
        // A child is added by hand so the test can see that the collision layer is changed below
        // the car's root too.
        engine::GameObject* hull = f.e().CreateObject("Hull", out->transform());
        // Has to be a copy, since the knock-out renames the car. The message is expected to use
        // this earlier name, without the suffix.
        const std::string name = out->gameObject()->name;
        rm->KnockoutRacer(out->gameObject());
        rm->KnockoutRacer(out->gameObject());  // a second call changes nothing
        f.world.Step();
        EXPECT_EQ(RaceUI::instance->raceInfo->text, name + row.message);
        EXPECT_EQ(out->gameObject()->name, name + "(K.O)");
        EXPECT_EQ(hull->layer, engine::Layers::IgnoreCollision);
        // Three cars started, so 2 shows that the repeated call did not take a second one off; the
        // single "(K.O)" in the name shows the same.
        EXPECT_EQ(RankManager::instance->currentRacers, 2);
        EXPECT_FALSE(rm->raceKO);  // an opponent, not the player
    }
}

namespace {

// A player's car with what the ghost must keep and what it must lose.
void RegisterGhostableCar(engine::Engine& e) {
    e.RegisterTemplate("PlayerCars/pcTypeR_3", [](engine::GameObject& g) {
        race::AddRacerComponents(g, true);
        g.AddComponent<RouteDriver>();
        // Kinematic, so the physics leave the car alone and the route driver decides where it is.
        g.AddComponent<engine::RigidBody>()->isKinematic = true;
        g.AddComponent<engine::AudioSource>();
        // No collider: the test drives the car over the line itself.
        auto* body = engine::Engine::CreateTemplateChild(g, "Body");
        body->AddComponent<engine::MeshRenderer>(engine::Mesh::Box(),
                                                 std::make_shared<engine::Material>("Paint", engine::Color{1, 0, 0, 1}));
        // The tag is what matters here: the finished ghost must list exactly one wheel. The dust
        // child below has the opposite purpose and must be missing from the ghost.
        engine::Engine::CreateTemplateChild(g, "Wheel_FL")->tag = "Wheel";
        engine::Engine::CreateTemplateChild(g, "Dust")->AddComponent<engine::ParticleSystem>();
    });
}

}  // namespace

TEST(TimeTrial, GhostOfTheBestLapReplacedOnAFasterLapAndReplayedAfterASlowerOne) {
    RaceFixture f;
    RegisterGhostableCar(f.e());
    race::RaceSceneValues v;
    v.raceType = RaceType::TimeTrial;
    v.totalRacers = 6;  // a time trial is driven alone
    auto* rm = f.Build(v);
    f.world.Step(2);
    // The six cars asked for are cut down to the player alone.
    EXPECT_EQ(rm->totalRacers, 1);
    EXPECT_FALSE(rm->enableReplay);
    ASSERT_EQ(AllRacers(f.e()).size(), 1u);
    engine::GameObject* car = f.Player();
    EXPECT_LT(engine::Vector3::Distance(car->transform.position(), f.track.startPoint.position), 0.01f);
    ASSERT_TRUE(car->GetComponent<TimeTrialConfig>());
    EXPECT_EQ(RaceUI::instance->raceInfo->text, "Auto Drive...");
    // No countdown in a time trial: the race waits for the line.
    f.world.Step(30 * 10);
    EXPECT_FALSE(rm->raceStarted);

    auto* st = f.PlayerStats();
    auto* drv = car->GetComponent<RouteDriver>();
    // Puts the car 5 before the line. It has no collider, so the crossing is reported by calling
    // the trigger directly with the finish line's collider.
    drv->s = -5;
    auto* line = f.e().Find("RaceManager/FinishLine")->GetComponent<engine::Collider>();
    car->GetComponent<TimeTrialConfig>()->OnTriggerEnter(*line);
    f.world.Step();
    EXPECT_TRUE(rm->raceStarted);
    EXPECT_EQ(RaceUI::instance->countdown->text, "GO!");
    auto* recorder = car->GetComponent<GhostVehicle>();
    ASSERT_TRUE(recorder);
    EXPECT_TRUE(recorder->record);
    // 31 frames are just over a second, after which both the "GO!" text and the TimeTrialConfig
    // component have to be gone.
    f.world.Step(31);
    EXPECT_EQ(RaceUI::instance->countdown->text, "");
    EXPECT_FALSE(car->GetComponent<TimeTrialConfig>());

    struct Lap {
        float speed;
        bool newBest;
    };
    // Covers the three cases in turn: the first lap is a best for want of another, the second
    // beats it, the third does not. On the 400 long route a speed of 50 takes about 8 s and 32
    // about 12.5 s, well inside the 20 s limit below.
    const Lap laps[] = {{40, true}, {50, true}, {32, false}};
    size_t bestSteps = 0;
    for (size_t k = 0; k < std::size(laps); ++k) {
        SCOPED_TRACE("lap " + std::to_string(k + 1));
        drv->speed = laps[k].speed;
        // The lap and the best time are read before the wait, since both can change in the frame
        // in which the lap ends.
        const int32_t lap = st->lap;
        const float bestBefore = st->currentBestTime;
        size_t steps = 0;
        ASSERT_TRUE(f.world.StepUntil(
            [&] {
                // The length has to be noted while the lap is still running, because the recording
                // is emptied as soon as the lap counter moves on.
                if (st->lap == lap) steps = recorder->vehiclePosition.size();
                return st->lap == lap + 1;
            },
            30 * 20));
        // The lap's recording has been handed over and cleared.
        EXPECT_LE(recorder->vehiclePosition.size(), 2u);
        if (laps[k].newBest) {
            // Kept only for a new best, so after the slow third lap the ghost is still measured
            // against the length of the second.
            bestSteps = steps;
            if (k > 0) {
                EXPECT_LT(st->currentBestTime, bestBefore);
            }
        } else {
            EXPECT_EQ(st->currentBestTime, bestBefore);
        }
        // Fetched again for every lap, because the previous ghost is replaced and a pointer to it
        // must not be kept. The count below would give 3 if the old one stayed.
        engine::GameObject* ghost = rm->activeGhostCar;
        ASSERT_TRUE(ghost);
        EXPECT_EQ(ghost->name, "Ghost");
        EXPECT_EQ(f.e().FindObjectsOfType<GhostVehicle>().size(), 2u);  // the recorder and one ghost
        EXPECT_EQ(ghost->tag, "Untagged");
        auto* playback = ghost->GetComponent<GhostVehicle>();
        ASSERT_TRUE(playback);
        EXPECT_TRUE(playback->play);
        EXPECT_FALSE(playback->record);
        EXPECT_LE(playback->progress, 2);  // just sent round
        // The ghost must carry the best lap's recording; two steps of slack allow for the frame in
        // which the lap changed over.
        EXPECT_NEAR(static_cast<double>(playback->vehiclePosition.size()), static_cast<double>(bestSteps), 2.0);
        if (k == 0) {
            // A see-through shell: drawn with its own transparent copy of the paint, on the
            // layer that passes through cars, without the car's behaviours.
            f.world.Step();
            auto* paint = ghost->GetComponentInChildren<engine::MeshRenderer>()->material();
            EXPECT_EQ(paint->shader, engine::Shader::Transparent);
            EXPECT_FLOAT_EQ(paint->color.a, rm->ghostAlpha);
            // The car shares its mesh with the ghost but must stay opaque, so the ghost cannot
            // have altered the car's own material.
            EXPECT_EQ(car->GetComponentInChildren<engine::MeshRenderer>()->material()->shader, engine::Shader::Opaque);
            EXPECT_EQ(ghost->transform.Find("Body")->gameObject()->layer, engine::Layers::IgnoreCollision);
            EXPECT_FALSE(ghost->GetComponent<Statistics>());
            EXPECT_FALSE(ghost->GetComponent<RouteDriver>());
            EXPECT_FALSE(ghost->GetComponent<engine::AudioSource>());
            EXPECT_FALSE(ghost->transform.Find("Dust"));
            EXPECT_TRUE(ghost->GetComponent<engine::RigidBody>()->isKinematic);
            EXPECT_EQ(playback->vehicleWheels.size(), 1u);
            // The ghost carries no Statistics, so it does not count as a racer.
            EXPECT_EQ(AllRacers(f.e()).size(), 1u);
            // It drives the recorded lap from its first pose.
            f.world.Step(30);
            // One second of frames is about 50 physics steps of 0.02 s, so more than 40 recorded
            // poses must have been played.
            EXPECT_GT(playback->progress, 40);
            // progress already points at the next pose, so the one the ghost stands on is the
            // entry before it.
            EXPECT_LT(engine::Vector3::Distance(ghost->transform.position(),
                                                playback->vehiclePosition[static_cast<size_t>(playback->progress - 1)].position),
                      0.5f);
        }
    }
    // The last ghost goes when its lap is over, and the race manager lets go of it.
    drv->driving = false;
    // The car is stopped so that no further lap can send out a new ghost. The 12 s leave room for
    // the recorded lap of about 8 s to play to its end.
    f.world.StepUntil([&] { return rm->activeGhostCar == nullptr; }, 30 * 12);
    EXPECT_FALSE(rm->activeGhostCar);
    EXPECT_FALSE(f.e().Find("Ghost"));
}

TEST(RaceTypeOption, NamesAreCheckedAndATrackStartedAloneTakesTheChoice) {
    EXPECT_EQ(race::ParseRaceType("LapKnockout"), RaceType::LapKnockout);
    // Letter case is ignored, while unknown and empty names give no value at all.
    EXPECT_EQ(race::ParseRaceType("timetrial"), RaceType::TimeTrial);
    EXPECT_FALSE(race::ParseRaceType("Drag"));
    EXPECT_FALSE(race::ParseRaceType(""));

    std::vector<std::string> errors;
    // The sink refers to the local vector, so it is taken out again right after the call; left in
    // place it would write to a vector that no longer exists.
    engine::Log::SetSink([&](engine::LogLevel l, const std::string& m) {
        if (l == engine::LogLevel::Error) errors.push_back(m);
    });
    EXPECT_FALSE(race::SetCommandLineRaceType("Drag"));
    engine::Log::SetSink(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    // The message has to quote the rejected word and name at least one valid choice.
    EXPECT_NE(errors[0].find("'Drag'"), std::string::npos);
    EXPECT_NE(errors[0].find("Elimination"), std::string::npos);
    // A rejected name must leave no choice behind.
    EXPECT_FALSE(race::CommandLineRaceType());

    ASSERT_TRUE(race::SetCommandLineRaceType("Elimination"));
    {
        // The inner scope ends the first race before another fixture is built, so the two never
        // exist side by side.
        RaceFixture f;
        auto* rm = f.Build();
        EXPECT_EQ(rm->_raceType, RaceType::Elimination);
    }
    // The choice is kept globally and would otherwise decide the type of every later race in this
    // test program. With it cleared, the default build is a circuit race again.
    race::ClearCommandLineRaceType();
    RaceFixture f;
    EXPECT_EQ(f.Build()->_raceType, RaceType::Circuit);
}

TEST(GhostVehicle, WithoutWheelsWarnsThenReplaysTheBodyAndGoesAtItsLastPose) {
    engine::testing::TestWorld world;
    std::vector<std::string> warnings;
    engine::Log::SetSink([&](engine::LogLevel l, const std::string& m) {
        if (l == engine::LogLevel::Warning) warnings.push_back(m);
    });
    engine::GameObject* car = world.engine().CreateObject("Ghost");
    auto* ghost = car->AddComponent<GhostVehicle>();
    // The poses lie at z = 10, 20 and 30. One is used per physics step, so the first two frames
    // show 10 and 20, and in the third the object is already gone.
    for (int k = 1; k <= 3; ++k) ghost->vehiclePosition.push_back({{0, 0, 10.0f * k}, {}, {}});
    ghost->play = true;
    world.Step(1, 0.02f);  // one physics step per frame
    engine::Log::SetSink(nullptr);
    // Compares the whole list, so the warning must come exactly once and be the only one.
    EXPECT_EQ(warnings, std::vector<std::string>{GhostVehicle::kNoWheelsWarning});
    EXPECT_EQ(car->transform.position(), (engine::Vector3{0, 0, 10}));
    world.Step(1, 0.02f);
    EXPECT_EQ(car->transform.position(), (engine::Vector3{0, 0, 20}));
    world.Step(1, 0.02f);
    EXPECT_FALSE(world.engine().Find("Ghost"));
}

TEST(GhostVehicle, ChangeMaterialByTheSceneSettings) {
    struct Row {
        const char* what;
        bool useGhostMaterial;
        bool haveMaterial;
        // An empty value means that the scene names no shader, which leads to the transparent one.
        std::optional<engine::Shader> shader;
        engine::Shader expected;
    };
    const Row rows[] = {
        {"see-through by default", false, false, std::nullopt, engine::Shader::Transparent},
        {"the scene's shader", false, false, engine::Shader::Additive, engine::Shader::Additive},
        {"the scene's material", true, true, std::nullopt, engine::Shader::Unlit},
        {"a missing material falls back to see-through", true, false, std::nullopt, engine::Shader::Transparent},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RaceFixture f;
        auto* rm = f.Build();
        rm->useGhostMaterial = row.useGhostMaterial;
        rm->ghostShader = row.shader;
        // Differs from the paint's alpha of 1, so the checks below can tell whether it was
        // applied.
        rm->ghostAlpha = 0.25f;
        if (row.haveMaterial) rm->ghostMaterial = std::make_shared<engine::Material>("GhostGlass", engine::Color{0, 0, 1, 0.5f}, engine::Shader::Unlit);
        auto paint = std::make_shared<engine::Material>("Paint", engine::Color{1, 0, 0, 1});
        engine::GameObject* car = f.e().CreateObject("Car");
        engine::GameObject* body = f.e().CreateObject("Body", &car->transform);
        body->AddComponent<engine::MeshRenderer>(engine::Mesh::Box(), paint);
        // The root itself has no renderer; the change has to reach the one on the child.
        rm->ChangeMaterial(&car->transform);
        const engine::Material* m = body->GetComponent<engine::MeshRenderer>()->material();
        EXPECT_EQ(m->shader, row.expected);
        if (row.haveMaterial && row.useGhostMaterial) {
            // The scene's material is used itself and not copied, so ghostAlpha is not checked in
            // this case.
            EXPECT_EQ(m, rm->ghostMaterial.get());
        } else {
            EXPECT_FLOAT_EQ(m->color.a, 0.25f);
            // The copy keeps the red of the original paint; only its shader and alpha are changed.
            EXPECT_EQ(m->color.r, 1.0f);
        }
        // The shared paint of the car it was copied from is untouched.
        EXPECT_EQ(paint->shader, engine::Shader::Opaque);
        EXPECT_EQ(paint->color.a, 1.0f);
    }
}
