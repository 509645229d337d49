// The vehicle physics component on the sample car: speed limit, brakes, steering, walls,
// layers, damage and repeatability.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sample_scene.h"
#include "platform/physics/vehicle.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/mesh_renderer.h"
#include "support/engine_fixture.h"

namespace engine {
namespace {

// Drives the sample car on flat terrain by setting its throttle, brake and steering inputs,
// stepping the world 0.02 s at a time and checking speed, position and wheel contacts. The fixture
// lays the terrain with the first car and gives helpers for stepping and for driving up to a
// speed. Most tests let the car settle or accelerate before they measure. The braking and
// repeatability tests build worlds of their own so that each run starts from the same state.
struct VehicleTest : ::testing::Test {
    testing::TestWorld world;
    Engine& e = world.engine();
    void Steps(int n) { world.Step(n, 0.02f); }
    VehiclePhysics* Car(Vector3 pos = {500, 0.6f, 100}, float yaw = 0) {
        // Lays the terrain only when none exists, so a second car shares the first one's ground.
        // The object count in the name keeps the cars' names apart.
        if (!e.Find("Terrain")) MakeFlatTerrain(e, 1000, 129);
        return MakeSampleCar(e, pos, yaw, "car" + std::to_string(e.objects().size()));
    }
    static RigidBody* Body(VehiclePhysics* v) { return v->GetComponent<RigidBody>(); }
    // Full throttle until the car is at `speed` (m/s) or the time runs out; returns the steps taken.
    int DriveTo(VehiclePhysics* v, float speed, int maxSteps = 2000) {
        // The throttle is still at full when this returns, so callers set it again themselves. If
        // the speed is never reached the result is maxSteps, which is why a caller checks the
        // speed afterwards.
        v->throttleInput = 1;
        int i = 0;
        for (; i < maxSteps && v->speed() < speed; ++i) Steps(1);
        return i;
    }
};

TEST_F(VehicleTest, RestsStillOnItsWheels) {
    auto* v = Car();
    // Two seconds for the car to drop onto its wheels and settle. The position is taken only after
    // that, so the landing does not count as creep.
    Steps(100);
    Vector3 p = Body(v)->position();
    Steps(100);
    EXPECT_EQ(v->groundedWheels(), 4);
    EXPECT_LT((Body(v)->position() - p).magnitude(), 0.002f) << "no creep or jitter at rest";
    EXPECT_GT(Body(v)->position().y, -0.2f) << "does not sink into the terrain";
    EXPECT_NEAR(v->speed(), 0, 0.01f);
}

TEST_F(VehicleTest, ReachesNearItsTopSpeedAndNoFurther) {
    auto* v = Car();
    v->maxForwardSpeed = 30;
    v->throttleInput = 1;
    // 1250 steps, or 25 s, give the car time to come close to its limit, where it may overshoot by
    // no more than 0.2 m/s.
    Steps(50 * 25);
    EXPECT_GT(v->speed(), 27.5f);
    EXPECT_LE(v->speed(), 30.2f);
    EXPECT_NEAR(v->speedMph(), v->speed() * 2.237f, 1e-3f);
}

TEST_F(VehicleTest, BrakingDistanceGrowsWithSpeedAndTheCarStops) {
    float last = 0;
    for (float speed : {10.0f, 20.0f, 30.0f}) {
        // A new world for each speed keeps the runs independent: each car starts at the same spot
        // with no speed or heading left from the run before.
        testing::TestWorld w2;
        MakeFlatTerrain(w2.engine(), 1000, 65);
        auto* v = MakeSampleCar(w2.engine(), {500, 0.6f, 50}, 0);
        v->throttleInput = 1;
        for (int i = 0; i < 3000 && v->speed() < speed; ++i) w2.Step(1, 0.02f);
        v->throttleInput = 0;
        v->brakeInput = 1;
        float z0 = Body(v)->position().z;
        // Ten seconds are enough to stop: at 5 m/s², the weakest braking the test accepts, 30 m/s
        // is gone after 6 s.
        for (int i = 0; i < 500; ++i) w2.Step(1, 0.02f);
        float dist = Body(v)->position().z - z0;
        EXPECT_NEAR(v->speed(), 0, 0.05f) << speed;
        EXPECT_GT(dist, last) << speed;
        // The bound is the stopping distance v² / 2a at 5 m/s²: 10, 40 and 90 m for the three
        // speeds.
        EXPECT_LT(dist, speed * speed / (2 * 5.0f)) << "decelerates at more than 5 m/s² from " << speed;
        last = dist;
    }
}

TEST_F(VehicleTest, PositiveSteeringTurnsRightAndFullLockSlidesWithoutRolling) {
    auto* v = Car();
    DriveTo(v, 20);
    ASSERT_GE(v->speed(), 20);
    v->throttleInput = 0.3f;
    v->steerInput = 1;
    float maxSlip = 0, maxRoll = 0;
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        WheelHit h;
        // The slip is read only while this wheel touches the ground, since a wheel in the air has
        // no contact to report.
        if (v->wheels[2]->GetGroundHit(h)) maxSlip = std::max(maxSlip, std::fabs(h.sidewaysSlip));
        float roll = Body(v)->rotation().eulerAngles().z;
        // The angle runs round a full circle, so a small lean to one side reads as nearly 360.
        // Taking the smaller of the two turns 358 into 2 degrees.
        maxRoll = std::max(maxRoll, std::min(roll, 360 - roll));
    }
    Vector3 fwd = Body(v)->transform()->forward();
    EXPECT_GT(fwd.x, 0.3f) << "facing +Z, positive steering turns towards +X";
    EXPECT_GT(Body(v)->position().x, 505);
    EXPECT_GT(maxSlip, 0.1f) << "the tail slides";
    EXPECT_LT(maxRoll, 10) << "no roll-over on flat ground";
    EXPECT_EQ(v->groundedWheels(), 4);
}

TEST_F(VehicleTest, ReversesWithNegativeThrottle) {
    auto* v = Car();
    Steps(20);
    v->throttleInput = -1;
    Steps(150);
    // Speed is signed along the car's heading, so driving backwards makes it negative, and the
    // limit further down is compared as a negative number too.
    EXPECT_LT(v->speed(), -3);
    EXPECT_LT(Body(v)->position().z, 99);
    EXPECT_GE(v->speed(), -v->drivetrain.maxReverseSpeed - 0.2f);
}

TEST_F(VehicleTest, CarDrivenAtAWallAt60MetresPerSecondStaysOnItsSide) {
    auto* v = Car({500, 0.6f, 100});
    GameObject* wall = e.CreateObject("Wall");
    wall->tag = "Wall";
    wall->transform.SetPosition({500, 1, 140});
    wall->AddComponent<BoxCollider>()->size = {30, 2, 0.5f};
    Steps(10);
    // At 60 m/s the car covers 1.2 m per step, more than twice the wall's thickness of 0.5 m, so
    // checking for overlap only at the end of each step could miss the wall.
    Body(v)->velocity = {0, 0, 60};
    v->throttleInput = 1;
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        ASSERT_LT(Body(v)->position().z, 140) << "tunnelled at step " << i;
        ASSERT_TRUE(std::isfinite(Body(v)->position().y));
    }
    EXPECT_LT(Body(v)->position().y, 5) << "not launched into the sky";
}

// Wheels keep what lies near them between steps: ground placed, moved or removed under
// them, or ground far away the car was moved to, is met at the next step all the same.
TEST_F(VehicleTest, WheelsMeetGroundPlacedUnderThemAndGroundFarAway) {
    auto* v = Car({500, 0.6f, 100});
    GameObject* terrain = e.Find("Terrain");
    auto slab = [&](const std::string& name, Vector3 at) {
        GameObject* g = e.CreateObject(name);
        g->transform.SetPosition(at);
        g->AddComponent<BoxCollider>()->size = {8, 0.3f, 8};
        return g;
    };
    // Gives the object all wheels stand on, or null when a wheel is in the air or two wheels stand
    // on different objects. Half-finished transitions therefore never count as a match.
    auto ground = [&]() -> GameObject* {
        GameObject* under = nullptr;
        for (WheelCollider* w : v->GetComponentsInChildren<WheelCollider>()) {
            WheelHit hit;
            if (!w->GetGroundHit(hit) || !hit.collider) return nullptr;
            if (under && hit.collider->gameObject() != under) return nullptr;  // all four on one ground
            under = hit.collider->gameObject();
        }
        return under;
    };
    Steps(50);
    ASSERT_EQ(ground(), terrain);
    GameObject* near = slab("Near", {500, 0.05f, 100});  // top 20 cm above the terrain
    Steps(1);
    EXPECT_EQ(ground(), near) << "a collider added under the wheels";
    near->transform.SetPosition({560, 0.05f, 100});
    Steps(1);
    EXPECT_EQ(ground(), terrain) << "the collider moved away";
    near->transform.SetPosition({500, 0.05f, 100});
    Steps(1);
    EXPECT_EQ(ground(), near) << "and back";
    // Where the car has to drop onto the ground first, it gets a second to land.
    auto landsOn = [&](GameObject* g) {
        // Looks before each step, so ground that is already under the wheels counts without
        // waiting.
        for (int i = 0; i < 50; ++i, Steps(1))
            if (ground() == g) return true;
        return false;
    };
    // Kept only to compare addresses after the object is destroyed. It must not be dereferenced
    // from then on.
    const Collider* gone = near->GetComponent<BoxCollider>();
    e.Destroy(near);
    Steps(1);
    for (WheelCollider* w : v->GetComponentsInChildren<WheelCollider>()) {
        WheelHit hit;
        w->GetGroundHit(hit);
        EXPECT_NE(hit.collider, gone) << "a contact names a destroyed collider";
    }
    EXPECT_TRUE(landsOn(terrain)) << "the collider destroyed";

    GameObject* far = slab("Far", {300, 0.05f, 300});
    Steps(1);
    // Places the car a little above the slab, whose top is at 0.2 m, so it drops onto ground that
    // was never near its wheels before.
    Body(v)->transform()->SetPosition({300, 0.8f, 300});
    EXPECT_TRUE(landsOn(far)) << "ground where the car was moved to";
}

TEST_F(VehicleTest, UpsideDownCarStaysUpsideDown) {
    auto* v = Car({500, 3, 100});
    Body(v)->transform()->SetRotation(Quaternion::Euler(0, 0, 180));
    v->throttleInput = 1;
    Steps(200);
    // A value of -1 is exactly upside down, and -0.9 allows a tilt of about 26 degrees. The
    // throttle is held throughout, and with no wheel on the ground it must not right the car.
    EXPECT_LT(Body(v)->transform()->up().y, -0.9f);
    EXPECT_EQ(v->groundedWheels(), 0);
}

TEST_F(VehicleTest, IgnoreCollisionCarsPassThroughEachOther) {
    auto* a = Car({500, 0.6f, 100}, 0);
    auto* b = Car({500, 0.6f, 130}, 180);
    // Only the first car's direct children change layer, and the second car keeps its own. One
    // side on this layer is enough to let the two bodies pass.
    for (Transform* c : Body(a)->transform()->children()) c->gameObject()->layer = Layers::IgnoreCollision;
    Steps(20);
    a->throttleInput = b->throttleInput = 1;
    Steps(200);
    // The cars start 30 m apart on the same line and face each other, so reaching these positions
    // means they have crossed.
    EXPECT_GT(Body(a)->position().z, 125) << "drove through the other car";
    EXPECT_LT(Body(b)->position().z, 105);
    EXPECT_NEAR(Body(a)->position().x, 500, 0.5f) << "without being pushed aside";
}

TEST_F(VehicleTest, DamageMultiplierZeroLeavesTheBodyMeshUnchanged) {
    auto* v = Car();
    GameObject* shell = e.CreateObject("Shell", v->transform());
    auto* mr = shell->AddComponent<MeshRenderer>();
    mr->mesh = Mesh::Box({1.8f, 0.6f, 4});
    // Holds on to the undamaged mesh so that later checks can tell by pointer whether the renderer
    // still uses it or has switched to a copy.
    auto shared = mr->mesh;
    std::vector<Vector3> before = shared->vertices;
    auto* dmg = v->GetComponent<VehicleDamage>();
    Vector3 front = shell->transform.TransformPoint({0.9f, 0.3f, 2});  // a corner of the box
    dmg->damageMultiplier = 0;
    dmg->ApplyImpact(front, -v->transform()->forward(), 30);
    EXPECT_EQ(mr->mesh, shared);
    EXPECT_EQ(mr->mesh->vertices, before);
    EXPECT_EQ(dmg->damage, 0);
    dmg->damageMultiplier = 1;
    dmg->ApplyImpact(front, -v->transform()->forward(), 30);
    EXPECT_NE(mr->mesh, shared) << "a dented car gets its own copy of the mesh";
    EXPECT_EQ(shared->vertices, before) << "the shared mesh stays whole";
    float moved = 0;
    // Takes the largest shift of a single vertex, pairing old and new by index, so denting has to
    // keep the vertices' number and order.
    for (size_t i = 0; i < before.size(); ++i) moved = std::max(moved, (mr->mesh->vertices[i] - before[i]).magnitude());
    EXPECT_GT(moved, 0.05f);
    EXPECT_LE(moved, dmg->maxDeformation + 1e-4f);
    dmg->Repair();
    EXPECT_EQ(mr->mesh, shared);
}

TEST_F(VehicleTest, StandardInputDrivesOnlyWhenEnabled) {
    auto* v = Car();
    auto* input = v->GetComponent<VehicleStandardInput>();
    world.Press(KeyCode::UpArrow);
    world.Press(KeyCode::RightArrow);
    world.Step(30, 0.02f);
    // The keys are already down during this first run, so a zero throttle shows that the component
    // starts out disabled.
    EXPECT_EQ(v->throttleInput, 0);
    input->SetEnabled(true);
    world.Step(30, 0.02f);
    EXPECT_GT(v->throttleInput, 0.9f);
    EXPECT_GT(v->steerInput, 0.9f);
    EXPECT_GT(v->speed(), 1);
}

// Two identical runs give identical results, bit for bit.
TEST(VehicleDeterminism, IdenticalRunsGiveIdenticalResults) {
    auto run = [] {
        testing::TestWorld w;
        MakeFlatTerrain(w.engine(), 1000, 129);
        std::vector<VehiclePhysics*> cars;
        for (int i = 0; i < 3; ++i) cars.push_back(MakeSampleCar(w.engine(), {490.0f + i * 4, 0.6f, 100}, 0));
        std::vector<Vector3> out;
        for (int step = 0; step < 600; ++step) {
            for (size_t i = 0; i < cars.size(); ++i) {
                cars[i]->throttleInput = 1;
                // Each car's steering wave is shifted by its index in radians, so the three cars
                // follow different paths within one world.
                cars[i]->steerInput = std::sin(step * 0.02f + static_cast<float>(i));
            }
            w.Step(1, 0.02f);
        }
        for (auto* c : cars) out.push_back(c->transform()->position());
        return out;
    };
    auto a = run(), b = run();
    ASSERT_EQ(a.size(), b.size());
    // Compares exactly, without a tolerance, because small differences would grow over the 600
    // steps.
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "car " << i;
}

}  // namespace
}  // namespace engine
