// The render scale rules: what a stored value asks for, and how the automatic scale steps.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/render/render_scale.h"

namespace engine {
namespace {

TEST(RenderScale, ChoiceFromTheStoredValue) {
    using V = SettingsStore::Value;
    struct Case {
        std::optional<V> stored;
        bool automatic;
        float scale;
        bool problem;
    } cases[] = {
        {std::nullopt, false, 1, false},                      // not set: full resolution
        {V{0.75f}, false, 0.75f, false},                      // fixed
        {V{0.5f}, false, 0.5f, false},                        // the lowest fixed scale
        {V{1}, false, 1, false},                              // stored as a whole number
        {V{0.0f}, true, 1, false},                            // automatic starts at full
        {V{0}, true, 1, false},
        {V{0.3f}, false, 0.5f, true},                         // clamped up
        {V{-1.0f}, false, 0.5f, true},
        {V{2.0f}, false, 1, true},                            // clamped down
        {V{std::numeric_limits<float>::quiet_NaN()}, false, 1, true},  // damaged
        {V{std::numeric_limits<float>::infinity()}, false, 1, true},
        {V{std::string("fast")}, false, 1, true},             // not a number at all
    };
    for (const Case& c : cases) {
        RenderScaleChoice got = ChooseRenderScale(c.stored ? &*c.stored : nullptr);
        EXPECT_EQ(got.automatic, c.automatic) << got.problem;
        EXPECT_FLOAT_EQ(got.scale, c.scale) << got.problem;
        EXPECT_EQ(!got.problem.empty(), c.problem) << got.scale << ": " << got.problem;
    }
    EXPECT_NE(ChooseRenderScale(&cases[6].stored.value()).problem.find("RenderScale"), std::string::npos);
}

TEST(RenderScale, AutomaticStepsByTheMedianFrameTime) {
    struct Case {
        float scale, medianMs, next;
    } cases[] = {
        {1.0f, 20.0f, 0.9f},   // slow: down a tenth
        {0.7f, 17.6f, 0.6f},
        {0.6f, 40.0f, 0.6f},   // never below 0.6
        {0.8f, 17.5f, 0.8f},   // between the limits: stays
        {0.8f, 12.0f, 0.8f},
        {0.8f, 11.9f, 0.9f},   // fast: up a tenth
        {1.0f, 5.0f, 1.0f},    // never above full
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(NextAutoRenderScale(c.scale, c.medianMs), c.next) << c.scale << " at " << c.medianMs << " ms";
    // Many steps down and up land on the same tenths, not drifting.
    float s = 1;
    for (int i = 0; i < 10; ++i) s = NextAutoRenderScale(s, 30);
    EXPECT_FLOAT_EQ(s, 0.6f);
    for (int i = 0; i < 10; ++i) s = NextAutoRenderScale(s, 5);
    EXPECT_FLOAT_EQ(s, 1.0f);
}

TEST(RenderScale, AutomaticDecidesOncePerSecondOnTheMedian) {
    AutoRenderScale a;
    a.Reset(1);
    // 49 frames of 20 ms are not yet a second; the 50th is, and the scale drops once.
    for (int i = 0; i < 49; ++i) EXPECT_FALSE(a.AddFrame(20));
    EXPECT_FLOAT_EQ(a.scale(), 1.0f);
    EXPECT_TRUE(a.AddFrame(20));
    EXPECT_FLOAT_EQ(a.scale(), 0.9f);
    // A few long frames among fast ones do not move the median: the scale goes up.
    for (int i = 0; i < 10; ++i) a.AddFrame(60);
    bool decided = false;
    for (int i = 0; i < 60 && !decided; ++i) decided = a.AddFrame(8);
    EXPECT_TRUE(decided);
    EXPECT_FLOAT_EQ(a.scale(), 1.0f);
    // A loading stall is not a frame rate.
    EXPECT_FALSE(a.AddFrame(2000));
    EXPECT_FLOAT_EQ(a.scale(), 1.0f);
}

}  // namespace
}  // namespace engine
