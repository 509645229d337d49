// The player's input: tilt and touch steering, the reverse rule, the ramped buttons.

#include <gtest/gtest.h>

#include "platform/physics/vehicle.h"
#include "race/RaceManager.h"
#include "racers/PlayerControl.h"
#include "support/engine_fixture.h"

namespace {

// Past the dead zone the steering is 1.15 times the whole tilt, not just the part beyond 0.15:
// 0.16 gives 0.184 and 0.5 gives 0.575. 0.9 would give 1.035 and is limited to 1. The edge itself,
// 0.15, still counts as dead.
TEST(PlayerInput, TiltSteeringDeadZoneAndGain) {
    struct Row {
        float tilt, steer;
    } rows[] = {
        {0, 0}, {0.15f, 0}, {-0.15f, 0}, {0.16f, 0.184f}, {-0.16f, -0.184f}, {0.5f, 0.575f}, {0.9f, 1}, {-2, -1},
    };
    for (const Row& r : rows) EXPECT_NEAR(racers::TiltSteer(r.tilt), r.steer, 1e-5f) << r.tilt;
}

// Reversing needs three things at once: no accelerator, the brake at exactly 1 and a speed below 2
// m/s. Rows two to five each break or approach one of these limits.
TEST(PlayerInput, FullBrakeAtAStandstillReverses) {
    struct Row {
        float accel, brake, speed;
        float throttle, brakeOut;
    } rows[] = {
        {0, 1, 0, -1, 0},         // held fully while standing: backwards
        {0, 1, 1.9f, -1, 0},      // still below 2 m/s
        {0, 1, 2, 0, 1},          // rolling: a normal brake
        {0, 0.99f, 0, 0, 0.99f},  // not yet ramped to full
        {0.1f, 1, 0, 0.1f, 1},    // the accelerator is touched
        {0.7f, 0, 10, 0.7f, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.accel << " " << r.brake << " " << r.speed);
        const racers::CarInputs in = racers::PhoneInputs(r.accel, r.brake, r.speed);
        EXPECT_FLOAT_EQ(in.throttle, r.throttle);
        EXPECT_FLOAT_EQ(in.brake, r.brakeOut);
    }
}

struct Controls : ::testing::Test {
    engine::testing::TestWorld world;
    // The object's name matters: the tests use the names the player's control expects for pedals
    // and turn buttons. The engine owns the button, so the returned pointer is good as long as the
    // world is.
    UIButton* MakeButton(const std::string& name, std::vector<engine::KeyCode> keys = {}) {
        auto* b = world.engine().CreateObject(name)->AddComponent<UIButton>();
        b->keys = std::move(keys);
        return b;
    }
};

TEST_F(Controls, ButtonRampsUpAndBackAndForgetsAFingerWhenHidden) {
    UIButton* b = MakeButton("Accelerate_UI");
    b->OnPointerDown({});
    world.Step(10);  // 1/3 s at 1.5 per second
    EXPECT_NEAR(b->inputValue, 0.5f, 0.02f);
    // Thirty steps at 1.5 per second would reach 1.5, so this also checks that the value stops at
    // 1.
    world.Step(20);
    EXPECT_FLOAT_EQ(b->inputValue, 1);
    // A finger cancelled while the panel is hidden never lifts: the button lets go.
    b->gameObject()->SetActive(false);
    b->gameObject()->SetActive(true);
    // Checked before any further step, so hiding and showing the button must release it by
    // themselves.
    EXPECT_FALSE(b->buttonPressed);
    world.Step(30);
    EXPECT_FLOAT_EQ(b->inputValue, 0);
}

TEST_F(Controls, TouchSteeringFromTheStoredChoiceAndKeys) {
    auto& e = world.engine();
    // Removes any stored choice, so that the manager has to write its default.
    e.settings().DeleteKey("MobileControlType");
    auto* rm = e.CreateObject("RaceManager")->AddComponent<RaceManager>();
    rm->raceStarted = true;
    e.CreateObject("MobileControls")->AddComponent<MobileControlManager>();
    EXPECT_EQ(e.settings().GetString("MobileControlType"), "Touch");  // the first race steers by touch

    MakeButton("Accelerate_UI", {engine::KeyCode::UpArrow});
    UIButton* brake = MakeButton("Brake_UI", {engine::KeyCode::DownArrow});
    UIButton* left = MakeButton("TurnLeft", {engine::KeyCode::LeftArrow});
    UIButton* right = MakeButton("TurnRight", {engine::KeyCode::RightArrow});
    auto* car = e.CreateObject("Car");
    auto* vc = car->AddComponent<engine::VehiclePhysics>();
    auto* pc = car->AddComponent<PlayerControl>();
    // The buttons already exist when the control takes its first step, which is when it must have
    // found them and read the steering choice.
    world.Step(1);
    EXPECT_EQ(pc->steerType, PlayerControl::SteerType::TouchSteer);
    ASSERT_EQ(pc->rightTurn, right);

    // Left and right together cancel out once both have ramped up.
    left->OnPointerDown({});
    // One side is held by finger and the other by key, so both ways into a button are covered.
    // After 25 steps each would be at 1.25 and is held at 1, so they cancel exactly.
    world.Press(engine::KeyCode::RightArrow);
    world.Step(25);
    EXPECT_FLOAT_EQ(vc->steerInput, 0);
    left->OnPointerUp({});
    // Long enough for the left button to run back to 0 while the right one stays at 1.
    world.Step(25);
    EXPECT_FLOAT_EQ(vc->steerInput, 1);
    world.Release(engine::KeyCode::RightArrow);

    // The brake held fully at a standstill backs the car up.
    brake->OnPointerDown({});
    // The brake must have ramped to exactly 1, since 0.99 would still be an ordinary brake.
    world.Step(25);
    EXPECT_FLOAT_EQ(vc->throttleInput, -1);
    EXPECT_FLOAT_EQ(vc->brakeInput, 0);
}

TEST_F(Controls, TiltChoiceAndNoInputBeforeTheStart) {
    auto& e = world.engine();
    // Stored before the manager and the control exist, so the choice is in place whenever they
    // read it.
    e.settings().SetString("MobileControlType", "Tilt");
    auto* rm = e.CreateObject("RaceManager")->AddComponent<RaceManager>();
    e.CreateObject("MobileControls")->AddComponent<MobileControlManager>();
    MakeButton("Accelerate_UI");
    MakeButton("Brake_UI");
    auto* car = e.CreateObject("Car");
    auto* vc = car->AddComponent<engine::VehiclePhysics>();
    auto* pc = car->AddComponent<PlayerControl>();
    world.Tilt({0.5f, 0, -0.8f});
    // The tilt is already held during these steps, so a steering of 0 shows that the start of the
    // race is what holds it back.
    world.Step(2);
    EXPECT_EQ(pc->steerType, PlayerControl::SteerType::TiltToSteer);
    EXPECT_FLOAT_EQ(vc->steerInput, 0);  // the race has not started
    rm->raceStarted = true;
    world.Step(1);
    EXPECT_NEAR(vc->steerInput, 0.575f, 1e-5f);
}

TEST_F(Controls, SceneWithoutPedalsLeavesTheCarAlone) {
    auto& e = world.engine();
    e.CreateObject("RaceManager")->AddComponent<RaceManager>()->raceStarted = true;
    // A turn button but no accelerator or brake: the control must not drive the car with half its
    // buttons present.
    MakeButton("TurnLeft");
    auto* car = e.CreateObject("Car");
    auto* vc = car->AddComponent<engine::VehiclePhysics>();
    car->AddComponent<PlayerControl>();
    // A value the control would not produce without pedals; if it wrote to the car, this would
    // change.
    vc->throttleInput = 0.3f;
    // A tilt of 0.9 would mean full steering if it were applied, so the 0 below is a real result.
    world.Tilt({0.9f, 0, -0.5f});
    world.Step(5);
    EXPECT_FLOAT_EQ(vc->throttleInput, 0.3f);
    EXPECT_FLOAT_EQ(vc->steerInput, 0);
}

}  // namespace
