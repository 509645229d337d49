// The AI driver on the game's own tracks: a small field of AI cars, the player's car
// driven by an AI driver as in a headless run, races one lap of each track.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "content/car.h"
#include "platform/physics/vehicle.h"
#include "content/track.h"
#include "content/track_world.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/race_objects.h"
#include "racers/OpponentControl.h"
#include "racers/race_control.h"
#include "support/engine_fixture.h"

namespace {

// Registers a player and an AI template for every car id. The body is built first, then the racer
// components and the driver are added on top of it. The lambdas capture the id by value because
// they run later, when the loop variable is gone.
void RegisterCars(engine::Engine& e) {
    for (const std::string& id : content::CarIds()) {
        e.RegisterTemplate("PlayerCars/pc" + id, [id](engine::GameObject& g) {
            auto car = content::LoadCar(id);
            content::BuildCarBody(g, *car, content::CarUse::Player);
            race::AddRacerComponents(g, true);
            // The player's car gets an AI driver too, so the whole field gets round without any
            // input.
            racers::AddPlayerComponents(g, racers::PlayerDriver::AI);
        });
        e.RegisterTemplate("AICars/oc" + id, [id](engine::GameObject& g) {
            auto car = content::LoadCar(id);
            content::BuildCarBody(g, *car, content::CarUse::AI);
            race::AddRacerComponents(g, false);
            racers::AddAIComponents(g);
        });
    }
}

class DriveTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DriveTest, EveryCarFinishesALap) {
    engine::testing::TestWorld world;
    auto& e = world.engine();
    RegisterCars(e);
    auto loaded = content::LoadTrack(GetParam());
    ASSERT_TRUE(loaded);
    auto track = std::make_shared<content::TrackDef>(*loaded);
    track->race.laps = 1;
    race::RaceSceneValues v;
    // The player plus the four opponents listed below. allFinished() expects the same number, so
    // the two must change together.
    v.totalRacers = 5;
    v.playerStartRank = 5;
    v.playerCar = "TypeR_3";
    v.opponentCars = {"TypeR_1", "TypeR_5", "TypeR_7", "TypeR_9"};
    v.enableReplay = false;
    {
        // The guard spans all three build calls and ends with this block, before the first step of
        // the race.
        engine::Engine::BuildGuard guard(e);
        content::BuildTrackWorld(e, *track);
        race::BuildRaceObjects(e, *track, v);
        racers::BuildRaceControl(e, *track);
    }
    // Holds each driver's stuck timer from the previous frame. A driver seen for the first time
    // reads 0, so its first frame cannot count as a respawn.
    std::map<OpponentControl*, float> lastTimer;
    int stuck = 0;
    const float frame = 1.0f / 30.0f;
    // An 800 m lap, for example, gets 20 + 100 = 120 s, or about 3600 frames. The 20 s leave room
    // for what is not driven at speed, and the cap ends the loop even if a car never finishes.
    const int maxFrames = static_cast<int>((20 + track->lapLength / 8.0f) / frame);  // at least 8 m/s average
    int frames = 0;
    auto allFinished = [&] {
        auto cars = e.FindObjectsOfType<Statistics>();
        // Without this an empty or partly built field would pass as finished.
        if (cars.size() < 5) return false;
        for (auto* s : cars)
            if (!s->finishedRace) return false;
        return true;
    };
    for (; frames < maxFrames && !allFinished(); ++frames) {
        world.Step(1);
        // DRIVE_TRACE=N prints every driver's state every N frames.
        const int every = std::getenv("DRIVE_TRACE") ? std::atoi(std::getenv("DRIVE_TRACE")) : 0;
        // An unset variable, or one that is not a number, gives 0. The test for every > 0 comes
        // first, so the remainder is not taken with a zero divisor.
        const bool trace = every > 0 && frames % every == 0;
        for (auto* oc : e.FindObjectsOfType<OpponentControl>()) {
            if (trace) {
                auto p = oc->transform()->position();
                auto* vc = oc->car_controller;
                std::printf("t=%5.1f %-18s pos %7.1f %6.1f %7.1f v %5.1f/%4.1f thr %5.2f brk %4.2f str %5.2f sb %d bz %d av %5.2f ang %5.1f tgtA %6.1f stuck %4.1f\n",
                            frames * frame, oc->gameObject()->name.c_str(), p.x, p.y, p.z, vc->speed(), vc->maxForwardSpeed,
                            vc->throttleInput, vc->brakeInput, vc->steerInput, oc->shouldBrake, oc->brakezone,
                            oc->avoidanceSteer, oc->aproachingAngle, oc->targetAngle, oc->stuckTimer);
            }
            // Respawns are recognised by the timer alone: falling from above 5 s to below 1 s
            // between two frames counts as one, such as 9.97 to 0. A fall from 3 s does not count.
            if (lastTimer[oc] > 5 && oc->stuckTimer < 1) ++stuck;
            lastTimer[oc] = oc->stuckTimer;
        }
    }
    // Printed ahead of the checks, so a failing run also shows how far each car got.
    std::printf("%s: lap %.0f m, %d cars, %.1f s, stuck respawns %d\n", GetParam(), track->lapLength,
                static_cast<int>(e.FindObjectsOfType<Statistics>().size()), frames * frame, stuck);
    for (auto* s : e.FindObjectsOfType<Statistics>())
        std::printf("  %-12s rank %d finished %d time %s\n", s->gameObject()->name.c_str(), s->rank, s->finishedRace,
                    s->totalRaceTime.c_str());
    // Asked again because the loop can end on the frame limit, and the last car may have finished
    // in that very step.
    EXPECT_TRUE(allFinished());
    EXPECT_LE(stuck, 3);  // the watchdog is for the odd accident, not the way round
}

INSTANTIATE_TEST_SUITE_P(Tracks, DriveTest, ::testing::Values("test1", "test2", "test3", "test4", "test5", "test6"));

}  // namespace
