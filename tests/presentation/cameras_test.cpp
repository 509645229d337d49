/*
 * Runs each camera script in a small engine world and reads back what it did to transforms, fields
 * of view and enabled flags. The worlds advance in fixed frames of 1/30 second, so long step
 * counts give smoothed motion time to settle before a position is compared. The chase cameras find
 * their car through the "Player" tag, and the switcher builds its list at start, so objects are
 * created before the first step. The angle and smoothing helpers are checked alone first, because
 * the cameras turn and glide in the same way.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/audio.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "presentation/camera_math.h"
#include "presentation/cameras.h"
#include "support/engine_fixture.h"

using engine::Quaternion;
using engine::Vector3;

namespace {

// Height is left out, since the cameras keep their distance in the ground plane and their height
// separately.
float HorizontalDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

TEST(CameraMath, AnglesTakeTheShorterArcAndSmoothingNeverOvershoots) {
    // The difference of -340 wraps to +20, and half of that added to 350 gives 360. The result is
    // not folded back to 0, so callers can get angles outside 0 to 360.
    EXPECT_FLOAT_EQ(presentation::lerpAngle(350, 10, 0.5f), 360);
    EXPECT_FLOAT_EQ(presentation::lerpAngle(10, 350, 0.5f), 0);
    EXPECT_FLOAT_EQ(presentation::lerp(0, 10, 2), 10);  // factor clamped

    // Both signs are needed because the overshoot limit has to work from below and from above the
    // target.
    for (float target : {6.0f, -6.0f}) {
        float v = 0, x = 0;
        for (int i = 0; i < 200; ++i) {
            // The velocity v is passed back in on every call; resetting it would restart the
            // motion each frame.
            x = presentation::smoothDamp(x, target, v, 0.35f, 1.0f / 30);
            EXPECT_LE(std::fabs(x), 6.0f);
        }
        EXPECT_FLOAT_EQ(x, target);
    }
    // From 350 towards 10 the angle runs up through 360, not down through 180.
    float v = 0;
    float a = presentation::smoothDampAngle(350, 10, v, 0.35f, 1.0f / 30);
    EXPECT_GT(a, 350);
}

TEST(CamFollow, StartsFarAndCyclesFarInCarNearFar) {
    engine::testing::TestWorld w;
    auto* o = w.engine().CreateObject("Main Camera");
    auto* cam = o->AddComponent<engine::Camera>();
    cam->fieldOfView = 40;
    auto* f = o->AddComponent<camFollow>();
    w.Step();
    struct Row { int camPos; float distance, height; };
    // Row 0 is the state after start, and each later row follows one switchCam call. The in-car
    // view 3 keeps the 10 and 3 of the far view before it.
    const Row cycle[] = {{2, 10, 3}, {3, 10, 3}, {1, 6, 1.5f}, {2, 10, 3}};
    for (size_t i = 0; i < 4; ++i) {
        if (i > 0) f->switchCam();
        EXPECT_EQ(f->camPos, cycle[i].camPos) << i;
        EXPECT_FLOAT_EQ(f->distance, cycle[i].distance) << i;
        EXPECT_FLOAT_EQ(f->height, cycle[i].height) << i;
        EXPECT_FLOAT_EQ(cam->fieldOfView, 60) << i;
    }
    f->camPos = 7;  // no view: nothing changes
    f->switchCam();
    EXPECT_EQ(f->camPos, 7);
}

TEST(CamFollow, SwingsToTheFrontWhileReversingAndBack) {
    engine::testing::TestWorld w;
    auto& e = w.engine();
    auto* player = e.CreateObject("car");
    player->tag = "Player";
    auto* target = e.CreateObject("camTarget", &player->transform);
    // Another car's viewpoint must not be followed.
    auto* other = e.CreateObject("ai");
    // Both cars have a child called "camTarget", so a search by that name alone could return
    // either one.
    other->transform.SetPosition({200, 0, 0});
    e.CreateObject("camTarget", &other->transform);

    auto* camObj = e.CreateObject("Main Camera");
    camObj->AddComponent<engine::Camera>();
    auto* f = camObj->AddComponent<camFollow>();
    w.Step(150);
    Vector3 p = camObj->transform.position();
    EXPECT_NEAR(p.z, -10, 0.1f);  // behind: the car faces +Z
    EXPECT_NEAR(p.y, 3, 0.1f);
    EXPECT_EQ(f->target, &target->transform);

    // The adjustment is an angle: 180 degrees moves the camera from z = -10 round to z = +10.
    f->SetAdjust(180);
    w.Step(150);
    p = camObj->transform.position();
    EXPECT_NEAR(p.z, 10, 0.1f);  // in front, looking back at the car
    // Together with the z check this also bounds x, so the camera must stand straight ahead of the
    // car.
    EXPECT_NEAR(HorizontalDistance(p, {}), 10, 0.05f);

    f->SetAdjust(0);
    w.Step(150);
    EXPECT_NEAR(camObj->transform.position().z, -10, 0.1f);
}

TEST(CamFollow, PlacesNothingWithoutItsViewpoints) {
    engine::testing::TestWorld w;
    auto* camObj = w.engine().CreateObject("Main Camera");
    camObj->transform.SetPosition({1, 2, 3});
    auto* f = camObj->AddComponent<camFollow>();
    // No object is tagged "Player" here, so there is no target and the camera must stay exactly
    // where it was put.
    w.Step(3);
    f->switchCam();  // in-car, no "camPos1" either
    w.Step(3);
    EXPECT_EQ(camObj->transform.position(), (Vector3{1, 2, 3}));
}

TEST(PlayerCamera, PullsBackWithSpeedAndLooksBackOnTheKey) {
    engine::testing::TestWorld w;
    auto& e = w.engine();
    auto* car = e.CreateObject("car");
    car->tag = "Player";
    auto* rb = car->AddComponent<engine::RigidBody>();
    // There is no ground in this world, and a falling car would drag the camera along.
    rb->useGravity = false;
    auto* camObj = e.CreateObject("PlayerCamera");
    camObj->AddComponent<engine::Camera>();
    auto* pc = camObj->AddComponent<PlayerCamera>();
    pc->currentRotationAngle = 0;  // starts at 45 when not above 0
    w.Step(300);
    EXPECT_NEAR(pc->usedDistance, 5, 0.01f);
    EXPECT_NEAR(HorizontalDistance(camObj->transform.position(), car->transform.position()), 5, 0.05f);

    // Ten seconds at 40 units per second stretch the distance from 5 to 6.
    rb->velocity = {0, 0, 40};
    w.Step(300);
    EXPECT_NEAR(pc->usedDistance, 6, 0.05f);

    rb->velocity = {};
    w.Step(60);
    // Press keeps the key down until Release, so the look back lasts through all 60 frames.
    w.Press(engine::KeyCode::C);
    w.Step(60);
    EXPECT_NEAR(pc->wantedRotationAngle, 180, 0.01f);
    // The turn may end at 180 or at -180; adding 360 and taking the remainder gives 180 for both.
    EXPECT_NEAR(std::fmod(pc->currentRotationAngle + 360, 360), 180, 1);
    EXPECT_GT(camObj->transform.position().z, car->transform.position().z);  // in front of the car
    w.Release(engine::KeyCode::C);
    w.Step(60);
    EXPECT_NEAR(std::fmod(pc->currentRotationAngle + 360, 360), 0, 1);
}

TEST(PlayerFPCamera, ClampAngleWrapsOnceThenClamps) {
    struct Row { float angle, expected; };
    // The wrap takes off or adds 360 once, only beyond 360 either way: -370 becomes -10 and 370
    // becomes 10, while 200 goes straight to the limit of 150.
    const Row rows[] = {
        {-370, -10},  // wrapped once, inside the limits
        {200, 150},   // not above 360: only clamped
        {370, 10},
        {-200, -150},
        {20, 20},
    };
    for (const Row& r : rows) EXPECT_FLOAT_EQ(PlayerFPCamera::ClampAngle(r.angle, -150, 150), r.expected) << r.angle;
}

TEST(CameraSwitcher, StepsChildrenThenPlayerCameraWithOneListener) {
    engine::testing::TestWorld w;
    auto& e = w.engine();
    auto* pcObj = e.CreateObject("PlayerCamera");
    auto* pcCam = pcObj->AddComponent<engine::Camera>();
    pcObj->AddComponent<engine::AudioListener>();
    pcObj->AddComponent<PlayerCamera>();
    auto* root = e.CreateObject("Switcher");
    auto* sw = root->AddComponent<CameraSwitcher>();
    auto* c1 = e.CreateObject("child1", &root->transform);
    auto* cam1 = c1->AddComponent<engine::Camera>();
    c1->AddComponent<engine::AudioListener>();
    auto* c2 = e.CreateObject("child2", &root->transform);
    auto* cam2 = c2->AddComponent<engine::Camera>();
    c2->AddComponent<engine::AudioListener>();
    w.Step();
    // The player camera leads the list although it is not a child of the switcher; the children
    // follow in creation order.
    ASSERT_EQ(sw->cameras, (std::vector<engine::Camera*>{pcCam, cam1, cam2}));
    EXPECT_FLOAT_EQ(cam1->depth, -1);

    // Besides returning the enabled cameras, each call checks that exactly one listener is on, so
    // sound follows the view.
    auto enabled = [&] {
        std::vector<engine::Camera*> cams;
        int listeners = 0;
        for (engine::Camera* c : {pcCam, cam1, cam2}) {
            if (c->enabled()) cams.push_back(c);
            if (c->GetComponent<engine::AudioListener>()->enabled()) ++listeners;
        }
        EXPECT_EQ(listeners, 1);
        return cams;
    };
    EXPECT_EQ(enabled(), std::vector<engine::Camera*>{pcCam});
    // Three taps visit both children and then wrap to the player camera at index 0.
    for (engine::Camera* expected : {cam1, cam2, pcCam}) {
        w.Tap(engine::KeyCode::V);
        EXPECT_EQ(enabled(), std::vector<engine::Camera*>{expected});
    }
}

TEST(CameraSwitcher, OneCameraStaysOnAndNoneDoesNothing) {
    engine::testing::TestWorld w;
    auto* root = w.engine().CreateObject("Switcher");
    auto* sw = root->AddComponent<CameraSwitcher>();
    w.Step();
    sw->SwitchCamera();
    EXPECT_EQ(sw->index, 0);

    auto* cam = root->AddComponent<engine::Camera>();
    // The camera was added after start, so it is listed by hand. With one entry the old and the
    // next camera are the same, and it must end up enabled.
    sw->cameras = {cam};
    sw->SwitchCamera();
    EXPECT_TRUE(cam->enabled());
    EXPECT_EQ(sw->index, 0);
}

// The race display's view button first brings the chase camera up; V then steps on from it.
TEST(CameraSwitcher, ShowCameraMovesTheIndexAndIgnoresStrangers) {
    engine::testing::TestWorld w;
    auto& e = w.engine();
    auto* root = e.CreateObject("Switcher");
    auto* sw = root->AddComponent<CameraSwitcher>();
    auto* a = e.CreateObject("a", &root->transform)->AddComponent<engine::Camera>();
    auto* b = e.CreateObject("b", &root->transform)->AddComponent<engine::Camera>();
    auto* c = e.CreateObject("c", &root->transform)->AddComponent<engine::Camera>();
    // Without a player camera the list holds just the three children, so c has index 2.
    w.Step();
    sw->ShowCamera(c);
    EXPECT_EQ(sw->index, 2);
    EXPECT_TRUE(c->enabled());
    EXPECT_FALSE(a->enabled());
    auto* stranger = e.CreateObject("d")->AddComponent<engine::Camera>();
    sw->ShowCamera(stranger);
    EXPECT_EQ(sw->index, 2);
    // The step goes on from index 2 and wraps to a, which shows that the unknown camera left the
    // index alone.
    w.Tap(engine::KeyCode::V);
    EXPECT_TRUE(a->enabled());
    EXPECT_FALSE(b->enabled() || c->enabled());
}
