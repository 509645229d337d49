// The AI driver's feelers, brake rule and stuck watchdog, and the AI handicapping.

#include <gtest/gtest.h>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/vehicle.h"
#include "race/RaceManager.h"
#include "racers/OpponentControl.h"
#include "racers/gameControl.h"
#include "racers/racer_managers.h"
#include "support/engine_fixture.h"

namespace {

using engine::Vector3;

// Five rows fit 15 + player - ai: {1, 2} gives 16, {5, 8} gives 18 and {10, 2} gives 7. The last
// row does not: {4, 1} would give 12 but 3 is expected, so a player in first place is a case of
// its own and needs its row.
TEST(AIHandicap, SlowDownChanceByPositions) {
    struct Row {
        int ai, player, percent;
    } rows[] = {{1, 2, 16}, {1, 10, 24}, {3, 2, 14}, {5, 8, 18}, {10, 2, 7}, {4, 1, 3}};
    for (const Row& r : rows) EXPECT_EQ(racers::SlowDownChancePercent(r.ai, r.player), r.percent) << r.ai << "/" << r.player;
}

// The estimate is the time so far divided by the first percentage, times the gap between the two:
// 100 / 50 * (50 - 47) = 6. The shadow rows pin a range that works on the absolute value: 30 is
// still visible, 31 and -31 are not.
TEST(AIHandicap, LeadEstimateAndBlobShadow) {
    EXPECT_FLOAT_EQ(racers::EstimateLead(100, 50, 47), 6);  // 2 s per percent, 3 % ahead
    // With no progress yet there is no time per percent to work out; the result has to be 0, not a
    // division by zero.
    EXPECT_FLOAT_EQ(racers::EstimateLead(100, 0, 0), 0);
    EXPECT_TRUE(racers::BlobShadowVisible(0));
    EXPECT_TRUE(racers::BlobShadowVisible(30));
    EXPECT_FALSE(racers::BlobShadowVisible(31));
    EXPECT_FALSE(racers::BlobShadowVisible(-31));
    EXPECT_TRUE(racers::BlobShadowVisible(-29));
}

// The difficulty factor applies up to and including a lead of 6 s. Beyond that the AI car gets its
// full speed and grip back.
TEST(AIHandicap, CatchUpOnlyBeyondASixSecondLead) {
    engine::testing::TestWorld world;
    auto& e = world.engine();
    auto* gc = e.CreateObject("gameControl")->AddComponent<gameControl>();
    gc->diff = 0.9f;
    gc->playerRank = 1;
    auto* car = e.CreateObject("AI");
    auto* vc = car->AddComponent<engine::VehiclePhysics>();
    vc->maxForwardSpeed = 40;
    vc->tireFriction = 1.2f;
    auto* om = car->AddComponent<opponentManager>();
    // The order of the two leads matters. The first check lowers the limits to 36 and 1.08, and
    // the second must bring back 40 and 1.2, so posCheck() has to scale from the starting values.
    // Scaling the current ones would leave 36 after the second check.
    for (float lead : {6.0f, 6.5f}) {
        gc->playerLead = lead;
        om->posCheck();
        const float f = lead > 6 ? 1.0f : 0.9f;
        EXPECT_NEAR(vc->maxForwardSpeed, 40 * f, 1e-4f) << lead;
        EXPECT_NEAR(vc->tireFriction, 1.2f * f, 1e-4f) << lead;
    }
    // The lead is still 6.5 from the loop, so the factor is 1 here and the 20 comes from
    // finishProcedure() alone, as half of 40.
    om->finishProcedure();
    EXPECT_NEAR(vc->maxForwardSpeed, 20, 1e-4f);
    om->posCheck();  // the next check restores the difficulty's speed
    EXPECT_NEAR(vc->maxForwardSpeed, 40, 1e-4f);
}

TEST(AIDriver, FeedInputBrakesBacksAwayAndNegatesSteering) {
    engine::testing::TestWorld world;
    auto* car = world.engine().CreateObject("AI");
    auto* vc = car->AddComponent<engine::VehiclePhysics>();
    auto* oc = car->AddComponent<OpponentControl>();
    struct Row {
        bool obstacle;
        float motor, steer;
        float throttle, brake, steerOut;
    } rows[] = {
        {true, 1, 0.2f, -1, 0, 0.2f},     // blocked while nearly stopped: backs away
        {false, 0.6f, 0.2f, 0.6f, 0, 0.2f},
        {false, -0.5f, 0.2f, 0, 0.5f, -0.2f},  // braking while not rolling forward: steering flips
        {false, 1.8f, 1.5f, 1, 0, 1},     // limits
    };
    for (const Row& r : rows) {
        // Written for every row, so the blocked state of the first row does not carry over into
        // the next ones.
        oc->shouldBrake = r.obstacle;
        // One signed motor value serves as both of the first two arguments. Its positive part
        // becomes throttle and its negative part brake: 0.6 gives 0.6 and 0, -0.5 gives 0 and 0.5.
        // The obstacle flag overrides this, turning a motor of 1 into a throttle of -1.
        oc->FeedInput(r.motor, r.motor, r.steer);
        EXPECT_FLOAT_EQ(vc->throttleInput, r.throttle);
        EXPECT_FLOAT_EQ(vc->brakeInput, r.brake);
        EXPECT_FLOAT_EQ(vc->steerInput, r.steerOut);
    }
}

// A car-sized box facing +Z at the origin and an obstacle placed around it.
struct FeelerScene : ::testing::Test {
    engine::testing::TestWorld world;
    OpponentControl* oc = nullptr;

    void SetUp() override {
        auto& e = world.engine();
        engine::EnsurePhysics(e);
        auto* car = e.CreateObject("AI");
        car->transform.SetPosition({0, 0.5f, 0});
        auto* rb = car->AddComponent<engine::RigidBody>();
        // Kinematic, so the steps taken in Obstacle() cannot push or drop the car and the angles
        // stay measured from the origin.
        rb->isKinematic = true;
        car->AddComponent<engine::BoxCollider>()->size = {1.8f, 1.2f, 4};
        oc = car->AddComponent<OpponentControl>();
        // This is the full steering pull, and the tests' expected values depend on it: -0.4 is the
        // bound for a near hit and -0.2 is half of it.
        oc->avoidanceSensitivity = 0.4f;
    }
    // The angle is measured from straight ahead (+Z) toward +X, so positive is to the right: 30
    // degrees at 5 m lands at x 2.5, z 4.33. The step at the end lets the physics world take in
    // the new collider before a test calls Sensors().
    engine::GameObject* Obstacle(float angleDegrees, float distance, int layer = 0) {
        auto* o = world.engine().CreateObject("Obstacle");
        const float a = angleDegrees * 3.14159265f / 180.0f;
        o->transform.SetPosition({std::sin(a) * distance, 1.0f, std::cos(a) * distance});
        o->AddComponent<engine::BoxCollider>()->size = {0.5f, 2, 0.5f};
        o->layer = layer;
        world.Step(1);
        return o;
    }
};

TEST_F(FeelerScene, ObstacleOnTheRightSteersLeftAndOnTheLeftSteersRight) {
    world.Step(1);
    oc->Sensors();
    EXPECT_FALSE(oc->shouldBrake);  // its own body is not an obstacle
    EXPECT_FLOAT_EQ(oc->avoidanceSteer, 0);

    auto* right = Obstacle(30, 5);
    oc->Sensors();
    EXPECT_LT(oc->avoidanceSteer, 0);
    EXPECT_GT(oc->avoidanceSteer, -0.4f);  // a near hit pulls only part of the way
    EXPECT_FALSE(oc->shouldBrake);
    // The right obstacle has to go before the left one is placed, or both sides would pull on the
    // steering at once. The step inside Obstacle() runs between this and the next Sensors().
    world.engine().Destroy(right);
    Obstacle(-30, 5);
    oc->Sensors();
    EXPECT_GT(oc->avoidanceSteer, 0);
}

TEST_F(FeelerScene, NarrowFeelerBeyondEightMetresGivesHalfTheSensitivity) {
    // The box centre lands at about x 1.16, z 9.43, so its near face is at about 9.18 m: past the
    // straight ray's reach, yet within that of the narrow feeler.
    Obstacle(7, 9.5f);
    oc->Sensors();
    EXPECT_FLOAT_EQ(oc->avoidanceSteer, -0.2f);
    EXPECT_FALSE(oc->shouldBrake);  // out of the straight ray's 8 m
}

TEST_F(FeelerScene, StraightAheadBrakesUnlessTheCarIgnoresCollisions) {
    auto* ghost = Obstacle(0, 5, engine::Layers::IgnoreCollision);
    oc->Sensors();
    EXPECT_FALSE(oc->shouldBrake);
    oc->shouldBrake = true;
    oc->Sensors();
    EXPECT_TRUE(oc->shouldBrake);  // a hit that does not count keeps the flag
    // The next obstacle stands on the same spot, so the ghost must be gone for the ray to meet the
    // solid one.
    world.engine().Destroy(ghost);
    Obstacle(0, 5);
    // Cleared by hand because the previous call left it set; a true afterwards can then come only
    // from the new hit.
    oc->shouldBrake = false;
    oc->Sensors();
    EXPECT_TRUE(oc->shouldBrake);
}

TEST(AIDriver, StuckForTenSecondsAfterTheStartRespawns) {
    engine::testing::TestWorld world;
    auto& e = world.engine();
    engine::EnsurePhysics(e);
    auto* rm = e.CreateObject("RaceManager")->AddComponent<RaceManager>();
    auto* car = e.CreateObject("AI");
    auto* body = e.CreateObject("Body", &car->transform);  // a respawn moves the body's parts off the others
    // There is no ground in this scene. Without gravity the car stays at rest, which is the state
    // the watchdog times.
    car->AddComponent<engine::RigidBody>()->useGravity = false;
    car->AddComponent<engine::VehiclePhysics>();
    auto* oc = car->AddComponent<OpponentControl>();
    EXPECT_FALSE(oc->enabled());  // drivers wait for the start
    oc->SetEnabled(true);
    world.Step(60);
    EXPECT_FLOAT_EQ(oc->stuckTimer, 0);  // before the start it never counts

    rm->raceStarted = true;
    // At 30 steps a second this is 9.67 s, just short of the ten-second limit. The 15 steps
    // further down bring it to 10.17 s, so the timer has fired and restarted by then.
    world.Step(290);
    EXPECT_GT(oc->stuckTimer, 9.5f);
    EXPECT_EQ(body->layer, engine::Layers::Default);
    world.Step(15);
    EXPECT_LT(oc->stuckTimer, 1);  // asked for a respawn, the watchdog starts again
    EXPECT_EQ(body->layer, engine::Layers::IgnoreCollision);
}

}  // namespace
