// The AI driver on the simple motorbike: it drives the bike's own controller toward the
// target point, and a nitro trigger burns nitro for five seconds unless the bike is
// knocked out; a simple car gets no nitro from it.

#include <gtest/gtest.h>

#include "garage/garage_vehicles.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/simple_vehicle.h"
#include "platform/physics/vehicle.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "racers/OpponentControl.h"
#include "support/engine_fixture.h"

namespace {

struct BikeRace : ::testing::Test {
    engine::testing::TestWorld world;
    RaceManager* rm = nullptr;
    engine::Transform* target = nullptr;
    engine::Collider* nitroTrigger = nullptr;

    void SetUp() override {
        auto& e = world.engine();
        engine::EnsurePhysics(e);
        rm = e.CreateObject("RaceManager")->AddComponent<RaceManager>();
        target = &e.CreateObject("Target")->transform;
        target->SetPosition({10, 0, 20});  // ahead and to the right
        auto* trigger = e.CreateObject("Nitro");
        trigger->tag = "NitroTrigger";
        trigger->transform.SetPosition({0, 0, 500});
        auto* box = trigger->AddComponent<engine::BoxCollider>();
        box->isTrigger = true;
        nitroTrigger = box;
    }

    template <class Controller>
    OpponentControl* Racer(const char* name, float x) {
        auto* car = world.engine().CreateObject(name);
        car->transform.SetPosition({x, 0, 0});
        car->AddComponent<engine::RigidBody>()->useGravity = false;
        // Set up as the garage's race vehicles are: a resting VehiclePhysics that receives the
        // drivers' inputs and a link, after the driver, that relays them to the controller.
        car->AddComponent<engine::VehiclePhysics>()->SetEnabled(false);
        car->AddComponent<Controller>();
        car->AddComponent<Statistics>();
        auto* oc = car->AddComponent<OpponentControl>();
        car->AddComponent<garage::SimpleVehicleDriverLink>();
        oc->SetEnabled(true);
        oc->nitroProbability = 1;
        return oc;
    }
    void Start(std::initializer_list<OpponentControl*> racers) {
        rm->raceStarted = true;
        for (OpponentControl* oc : racers) oc->GetComponent<Statistics>()->target = target;
    }
};

TEST_F(BikeRace, DrivesTheBikeAndBurnsNitroFromATrigger) {
    OpponentControl* oc = Racer<engine::SimpleBikeController>("Bike", 0);
    auto* bike = oc->GetComponent<engine::SimpleBikeController>();
    EXPECT_EQ(oc->simple_vehicle, bike);
    Start({oc});
    world.Step(2);
    EXPECT_GT(bike->motorInput, 0.5f) << "standing still, it accelerates";
    EXPECT_FLOAT_EQ(bike->brakeInput, 0);
    EXPECT_GT(bike->steerInput, 0.2f) << "the target is to the right";
    EXPECT_FALSE(bike->nitroInput);

    oc->OnTriggerEnter(*nitroTrigger);
    world.Step(1);
    EXPECT_TRUE(bike->nitroInput);
    world.Step(4 * 30);  // 4 s more: still burning
    EXPECT_TRUE(bike->nitroInput);
    world.Step(45);      // past 5 s: off
    EXPECT_FALSE(bike->nitroInput);

    // A knocked-out bike does not start it.
    oc->GetComponent<Statistics>()->knockedOut = true;
    oc->OnTriggerEnter(*nitroTrigger);
    world.Step(3);
    EXPECT_FALSE(bike->nitroInput);
}

TEST_F(BikeRace, SimpleCarHasNoNitroToBurn) {
    OpponentControl* oc = Racer<engine::SimpleCarController>("Car", 5);
    auto* car = oc->GetComponent<engine::SimpleCarController>();
    Start({oc});
    oc->OnTriggerEnter(*nitroTrigger);
    world.Step(10);
    EXPECT_GT(car->motorInput, 0.5f) << "the car is driven all the same";
    EXPECT_FALSE(car->nitroInput);
}

}  // namespace
