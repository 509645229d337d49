// The speedometer of cars with the simple car or bike controller: texts, needle angle and
// its direction on screen, nitro fill, the scene's 3D speed text, and a car without such a
// controller leaving every read-out as it was.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/simple_vehicle.h"
#include "race/ui_vehicle_gui.h"
#include "support/engine_fixture.h"

namespace {

// A simple vehicle whose read-outs the test sets; it never drives.
class StillVehicle : public engine::Behaviour<StillVehicle, engine::SimpleVehicle> {
public:
    void Set(float mph, int gear, float nitro) {
        speedMph_ = mph;
        gear_ = gear;
        nitro_ = nitro;
    }
    void FixedUpdate() override {}

protected:
    void StepBody(engine::RigidBody&, float, float) override {}
    bool IsBike() const override { return false; }
};

// Where the needle's tip points on screen (x right, y up), from its rotation.
engine::Vector2 TipDirection(const engine::Transform& needle) {
    const engine::Vector3 d = needle.localRotation * engine::Vector3{-1, 0, 0};
    return {d.x, d.y};
}

struct Speedometer : ::testing::Test {
    engine::testing::TestWorld w;
    race::VehicleReadouts* r = nullptr;
    engine::GameObject* car = nullptr;
    void SetUp() override {
        engine::GameObject* panel = w.engine().CreateObject("RacePanel");
        r = race::BuildSpeedometer(w.engine(), *panel);
        car = w.engine().CreateObject("car");
        car->tag = "Player";
    }
};

TEST(SpeedometerMath, NeedleAngleAndSpeedTexts) {
    struct Row {
        float mph;
        float angle;      // degrees with the default dial (−20 .. 220, scale 0.85)
        const char* text;
    } rows[] = {
        {0, -20, "0 mph"},
        {58.3f, 34.06f, "58 mph"},     // a quarter of the sweep or so
        {99.9f, 72.63f, "99 mph"},     // truncated, not rounded
        {129.4f, 99.99f, "129 mph"},   // half way: straight up and a little right
        {258.9f, 220, "258 mph"},      // full scale (220 / 0.85 mph)
        {400, 220, "400 mph"},         // beyond full scale the needle stays there
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(race::NeedleRotation(row.mph, -20, 220, 0.85f), row.angle, 0.02f) << row.mph;
        EXPECT_EQ(race::SpeedText(row.mph, "mph"), row.text) << row.mph;
    }
    EXPECT_EQ(race::SpeedText(58.3f, "MPH"), "58 MPH");
    // A dial set up with a full-scale angle of 0 rests instead of showing nonsense.
    EXPECT_FLOAT_EQ(race::NeedleRotation(50, -20, 0, 0.85f), -20);
    EXPECT_FLOAT_EQ(race::NeedleRotation(NAN, -20, 220, 0.85f), -20);
}

TEST_F(Speedometer, FollowsTheSimpleVehicle) {
    auto* v = car->AddComponent<StillVehicle>();
    auto* text3D = w.engine().CreateObject("3DSpeedText")->AddComponent<engine::TextMesh>();
    v->Set(129.4f, 4, 0.35f);
    w.Step();
    EXPECT_TRUE(r->gauge->activeSelf());
    EXPECT_EQ(r->currentSpeed->text, "129 mph");
    EXPECT_EQ(r->currentGear->text, "Gear 4");
    EXPECT_FLOAT_EQ(r->nitroBar->fillAmount, 0.35f);
    EXPECT_EQ(text3D->text, "129 MPH");
    EXPECT_EQ(r->speedText3D, text3D);
    EXPECT_NEAR(r->needleRotation, 99.99f, 0.02f);
    engine::Vector2 tip = TipDirection(*r->needle);
    EXPECT_GT(tip.y, 0.95f) << "half way the needle points up";

    // At rest it points below the left, at full scale below the right: it turns clockwise.
    v->Set(0, 1, 1);
    w.Step();
    tip = TipDirection(*r->needle);
    EXPECT_LT(tip.x, -0.9f);
    EXPECT_LT(tip.y, -0.2f);
    EXPECT_FLOAT_EQ(r->nitroBar->fillAmount, 1);
    v->Set(300, 5, 0);
    w.Step();
    tip = TipDirection(*r->needle);
    EXPECT_GT(tip.x, 0.7f);
    EXPECT_LT(tip.y, -0.5f);
    EXPECT_FLOAT_EQ(r->nitroBar->fillAmount, 0);

    // A 3D text that goes away is dropped, not written through.
    w.engine().Destroy(text3D->gameObject());
    w.Step(2);
    EXPECT_EQ(r->speedText3D, nullptr);
    EXPECT_EQ(r->currentSpeed->text, "300 mph");
}

TEST_F(Speedometer, CarWithoutSimpleVehicleLeavesTheReadoutsAlone) {
    r->currentSpeed->text = "set by the scene";
    r->currentGear->text = "Gear ?";
    r->nitroBar->fillAmount = 0.7f;
    const engine::Quaternion rest = r->needle->localRotation;
    r->needleRotation = 12;
    w.Step(3);
    EXPECT_FALSE(r->gauge->activeSelf());
    EXPECT_EQ(r->currentSpeed->text, "set by the scene");
    EXPECT_EQ(r->currentGear->text, "Gear ?");
    EXPECT_FLOAT_EQ(r->nitroBar->fillAmount, 0.7f);
    EXPECT_FLOAT_EQ(r->needleRotation, 12);
    EXPECT_TRUE(r->needle->localRotation == rest);

    // The gauge appears once the player's car has one, and hides again without a car.
    car->AddComponent<StillVehicle>()->Set(30, 2, 0.5f);
    w.Step();
    EXPECT_TRUE(r->gauge->activeSelf());
    EXPECT_EQ(r->currentSpeed->text, "30 mph");
    w.engine().Destroy(car);
    w.Step(2);
    EXPECT_FALSE(r->gauge->activeSelf());
    EXPECT_EQ(r->currentSpeed->text, "30 mph");
}

}  // namespace
