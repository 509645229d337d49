// Drivability: a plain line-following driver takes a race car round the tracks.
// The full measurement (every track, one car per class, lap times as the basis of the
// tracks' qTimes) is a disabled test: run it with --gtest_also_run_disabled_tests.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "content/car.h"
#include "content/content.h"
#include "content/track.h"
#include "content/track_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/terrain.h"
#include "platform/physics/vehicle.h"
#include "support/engine_fixture.h"

namespace {

using content::TrackDef;
using engine::Vector3;

// Steers at a point on the centre line ahead and slows for the bends it sees coming.
class LineDriver : public engine::Behaviour<LineDriver> {
public:
    const TrackDef* track = nullptr;
    engine::VehiclePhysics* car = nullptr;
    float grip = 0.95f;  // share of g the driver dares in a bend

    void FixedUpdate() override {
        if (!track || !car) return;
        Vector3 pos = transform()->position();
        float along = 0;
        track->DistanceFromLine(pos, &along);
        float v = std::max(car->speed(), 0.0f);
        const auto& aim = track->PointAt(along + 9 + 0.45f * v);
        Vector3 to = aim.position - pos;
        to.y = 0;
        Vector3 fwd = transform()->forward();
        fwd.y = 0;
        float angle = Vector3::SignedAngle(fwd.normalized(), to.normalized(), Vector3::up());
        float target = car->maxForwardSpeed;
        for (float d = 0; d < 30 + 1.6f * v; d += 4) {
            float k = std::abs(track->PointAt(along + d).curvature);
            if (k > 1e-4f) {
                // Speed that lets the car brake from here to the bend's speed in time.
                float bend = std::sqrt(grip * 9.81f / k);
                target = std::min(target, std::sqrt(bend * bend + 2 * 6.0f * d));
            }
        }
        car->steerInput = std::clamp(angle / 20.0f, -1.0f, 1.0f);
        if (v > target + 1) {
            car->throttleInput = 0;
            car->brakeInput = std::clamp((v - target) / 6, 0.2f, 1.0f);
        } else {
            car->throttleInput = std::clamp((target - v) / 4, 0.3f, 1.0f);
            car->brakeInput = 0;
        }
    }
};

struct DriveResult {
    std::vector<float> laps;    // s
    float distance = 0;         // m along the line, summed
    float worstOffset = 0;      // m, furthest from the centre line
    float wallOffset = 1e9f;    // m, nearest wall point to the centre line
    bool leftWorld = false;
};

DriveResult Drive(const std::string& scene, const std::string& carId, float seconds, int wantLaps) {
    engine::testing::TestWorld w;
    auto& e = w.engine();
    content::RegisterContent(e);
    auto t = content::LoadTrack(scene);
    auto c = content::LoadCar(carId);
    if (!t || !c) return {};
    content::BuildTrackWorld(e, *t);
    auto tmpl = engine::Engine::CreateTemplate("car");
    content::BuildCarBody(*tmpl, *c, content::CarUse::AI);
    auto* car = e.Instantiate(*tmpl, t->spawnPoints[0].position, t->spawnPoints[0].rotation);
    auto* d = car->AddComponent<LineDriver>();
    d->track = t.get();
    d->car = car->GetComponent<engine::VehiclePhysics>();

    DriveResult r;
    for (auto& line : t->wallLines)
        for (auto& p : line) r.wallOffset = std::min(r.wallOffset, t->DistanceFromLine(p));
    float lastAlong = 0;
    t->DistanceFromLine(car->transform.position(), &lastAlong);
    float lapStart = -1;
    const float dt = 1.0f / 30;
    for (float time = 0; time < seconds; time += dt) {
        w.Step(1, dt);
        Vector3 p = car->transform.position();
        float along = 0;
        float off = t->DistanceFromLine(p, &along);
        r.worstOffset = std::max(r.worstOffset, off);
        float delta = along - lastAlong;
        if (delta < -t->lapLength / 2) {
            delta += t->lapLength;  // crossed the line
            if (lapStart >= 0) r.laps.push_back(time - lapStart);
            lapStart = time;
        } else if (delta > t->lapLength / 2) {
            delta -= t->lapLength;
        }
        r.distance += delta;
        lastAlong = along;
        float ground = t->terrain.HeightAt(p.x, p.z);
        if (p.y < ground - 3 || std::abs(p.x) > t->terrain.size.x / 2 || std::abs(p.z) > t->terrain.size.z / 2) {
            r.leftWorld = true;
            break;
        }
        if (static_cast<int>(r.laps.size()) >= wantLaps) break;
        if (std::getenv("DUSTLINE_DRIVE_TRACE") && static_cast<int>(time * 30) % 60 == 0)
            std::printf("  t %.0f along %.0f off %.1f speed %.1f up %.2f pos %.0f %.1f %.0f\n", time, along, off,
                        car->GetComponent<engine::VehiclePhysics>()->speed(), car->transform.up().y, p.x, p.y, p.z);
    }
    return r;
}

TEST(Drive, ACarFollowsTheBowlWithoutLeavingTheRoad) {
    auto r = Drive("test6", "TypeR_3", 25, 99);
    EXPECT_FALSE(r.leftWorld);
    EXPECT_GT(r.distance, 300) << "the car should cover a good stretch of the lap";
    EXPECT_LT(r.worstOffset, r.wallOffset) << "the car should stay between the walls";
}

TEST(Drive, DISABLED_MeasureLapTimes) {
    // DUSTLINE_DRIVE_ONLY="test4 TypeR_7" narrows the run to scenes and cars named in it.
    const char* only = std::getenv("DUSTLINE_DRIVE_ONLY");
    auto wanted = [&](const std::string& name) { return !only || std::string(only).find(name) != std::string::npos; };
    for (auto& scene : content::TrackScenes())
        for (std::string car : {"TypeR_3", "TypeR_7", "TypeR_10", "TypeR_1", "TypeR_5"}) {
            if (only && (!wanted(scene) || !wanted(car + " "))) continue;
            auto r = Drive(scene, car, 400, 3);
            std::printf("%s %-9s laps:", scene.c_str(), car.c_str());
            for (float l : r.laps) std::printf(" %6.2f", l);
            std::printf("  dist %.0f worst offset %.1f%s\n", r.distance, r.worstOffset, r.leftWorld ? " LEFT WORLD" : "");
            std::fflush(stdout);
        }
}

}  // namespace
