/*
 * Steps a TestWorld by a fixed number of frames and checks in which frame things happen. `Timed`
 * stamps each routine step with the frame count and counts fixed updates, so the tests can compare
 * exact numbers. Routine waits, delayed calls and delayed destruction are shown to follow scaled
 * time, which stands still at time scale 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/engine_fixture.h"

using namespace engine;
using engine::testing::TestWorld;

namespace {
class Timed : public Behaviour<Timed> {
public:
    std::vector<std::pair<std::string, long>> events;
    int fixedSteps = 0;
    void FixedUpdate() override { ++fixedSteps; }
    void Log(const std::string& what) { events.push_back({what, engine().frameCount()}); }
    Routine Countdown() {
        Log("begin");
        co_await WaitForSeconds{0.1f};
        Log("after 0.1s");
        co_await NextFrame{};
        Log("next frame");
    }
};

// Gives the frame of the first matching event, or -1 if it was never logged, which the tests use
// to show that a wait has not ended.
long FrameOf(const Timed& t, const std::string& what) {
    for (auto& [w, f] : t.events)
        if (w == what) return f;
    return -1;
}
}  // namespace

TEST(Time, RoutinesWaitScaledTimeAndStopWhilePaused) {
    TestWorld w({.frameTime = 0.05f});
    auto* t = w.engine().CreateObject("t")->AddComponent<Timed>();
    w.Step(1);
    t->StartCoroutine(t->Countdown());
    EXPECT_EQ(FrameOf(*t, "begin"), 1);  // first step runs at once
    w.engine().SetTimeScale(0);
    w.Step(10);
    EXPECT_EQ(FrameOf(*t, "after 0.1s"), -1);
    EXPECT_EQ(t->fixedSteps, 2);  // only the unpaused frame stepped physics (0.05 s = 2.5 steps)
    w.engine().SetTimeScale(1);
    w.Step(2);
    // Frame 1 and ten paused frames make 11; two frames of 0.05 s then complete the 0.1 s wait in
    // frame 13.
    EXPECT_EQ(FrameOf(*t, "after 0.1s"), 13);
    w.Step(1);
    EXPECT_EQ(FrameOf(*t, "next frame"), 14);
}

TEST(Time, TimeScaleSpeedsUpPhysicsAndWaits) {
    TestWorld w({.frameTime = 0.02f});
    auto* t = w.engine().CreateObject("t")->AddComponent<Timed>();
    w.engine().SetTimeScale(2);
    w.Step(1);
    t->StartCoroutine(t->Countdown());
    w.Step(3);  // 3 × 0.04 s scaled > 0.1 s
    // The wait starts at scaled time 0.04 and is due at 0.14: frame 3 reaches 0.12, frame 4
    // reaches 0.16.
    EXPECT_EQ(FrameOf(*t, "after 0.1s"), 4);
    EXPECT_EQ(t->fixedSteps, 8);
    EXPECT_FLOAT_EQ(w.engine().time(), 0.16f);
    EXPECT_FLOAT_EQ(w.engine().unscaledTime(), 0.08f);
}

TEST(Time, RoutinesEndWithTheirObject) {
    TestWorld w;
    auto* t = w.engine().CreateObject("t")->AddComponent<Timed>();
    w.Step(1);
    RoutineHandle h = t->StartCoroutine(t->Countdown());
    EXPECT_TRUE(h.running());
    // Deactivating the object ends the routine instead of suspending it, so the handle stops
    // running.
    t->gameObject()->SetActive(false);
    w.Step(10);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(FrameOf(*t, "after 0.1s"), -1);
}

TEST(Time, ScheduledCallsRepeatUntilCancelledAndPauseWithTheGame) {
    TestWorld w({.frameTime = 0.1f});
    auto* t = w.engine().CreateObject("t")->AddComponent<Timed>();
    int once = 0, repeats = 0;
    t->Invoke("Once", 0.25f, [&] { ++once; });
    t->InvokeRepeating("Tick", 0.45f, 0.5f, [&] { ++repeats; });
    EXPECT_TRUE(t->IsInvoking("Tick"));
    w.Step(2);
    EXPECT_EQ(once, 0);
    w.Step(1);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(t->IsInvoking("Once"));
    w.engine().SetTimeScale(0);
    w.Step(30);
    EXPECT_EQ(repeats, 0);
    w.engine().SetTimeScale(1);
    w.Step(11);  // 1.1 s more: calls after 0.15 s and 0.65 s
    EXPECT_EQ(repeats, 2);
    t->CancelInvoke("Tick");
    w.Step(20);
    EXPECT_EQ(repeats, 2);
}

TEST(Time, DelayedDestroyUsesScaledTime) {
    TestWorld w({.frameTime = 0.1f});
    GameObject* o = w.engine().CreateObject("temp");
    w.engine().Destroy(o, 0.35f);
    // Three frames reach 0.3 s, short of 0.35; the fourth reaches 0.4 and the object goes.
    w.Step(3);
    EXPECT_NE(w.engine().Find("temp"), nullptr);
    w.Step(1);
    EXPECT_EQ(w.engine().Find("temp"), nullptr);
}
