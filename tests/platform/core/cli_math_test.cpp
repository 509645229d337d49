/*
 * Checks the engine's basic tools: command line parsing, rotations and transforms, and random
 * numbers. The first group works on plain values. The transform and random tests need a TestWorld,
 * since objects belong to an engine and the random generator takes its seed from the engine's
 * settings.
 */
#include <gtest/gtest.h>

#include "platform/core/cli.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "support/engine_fixture.h"

using namespace engine;

TEST(CommandLine, GoodAndBadLines) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // The refused rows include values that are well formed but out of range, such as a 10x10
    // window, and numbers with trailing characters, such as 12x. A render scale of 0 is accepted
    // although 0.3 is too small, so 0 stands apart from the normal range.
    const Case cases[] = {
        {{}, true},
        {{"--headless", "--data-dir", "/tmp/d", "--seed", "42", "--frames", "10"}, true},
        {{"--window", "800x600", "--fullscreen", "--scene", "test3", "--race-type", "TimeTrial"}, true},
        {{"--screenshot-after", "2.5", "shot.png"}, true},
        {{"--render-scale", "0.75"}, true},
        {{"--render-scale", "0"}, true},
        {{"--render-scale", "0.3"}, false},
        {{"--render-scale", "1.5"}, false},
        {{"--render-scale", "half"}, false},
        {{"--bogus"}, false},
        {{"--seed"}, false},
        {{"--seed", "-3"}, false},
        {{"--frames", "0"}, false},
        {{"--frames", "12x"}, false},
        {{"--window", "800"}, false},
        {{"--window", "10x10"}, false},
        {{"--data-dir", ""}, false},
        {{"--screenshot-after", "soon", "x.png"}, false},
    };
    for (const Case& c : cases) {
        auto r = ParseCommandLine(c.args);
        // An empty error text is the sign of success. The message guards the empty argument list,
        // which has no first element to print.
        EXPECT_EQ(r.error.empty(), c.ok) << (c.args.empty() ? "" : c.args[0]) << ": " << r.error;
    }
    auto r = ParseCommandLine({"--headless", "--seed", "42", "--window", "800x600", "--frames", "10"});
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(*r.options.seed, 42u);
    EXPECT_EQ(r.options.windowWidth, 800);
    EXPECT_EQ(*r.options.frames, 10);
}

TEST(Math, EulerAnglesRoundTripInRollPitchYawOrder) {
    const Vector3 cases[] = {{0, 90, 0}, {30, 45, 10}, {350, 200, 5}, {10, 0, 300}};
    for (Vector3 e : cases) {
        Quaternion q = Quaternion::Euler(e);
        Quaternion back = Quaternion::Euler(q.eulerAngles());
        // The rotations are compared, not the angles, because different triples can describe the
        // same rotation: 350 and -10 degrees are one example.
        EXPECT_LT(Quaternion::Angle(q, back), 0.05f) << e.x << "," << e.y << "," << e.z;
    }
    // A positive yaw turns forward (+Z) towards right (+X).
    Vector3 f = Quaternion::Euler(0, 90, 0) * Vector3::forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
    EXPECT_NEAR(f.z, 0, 1e-5);
    // A positive pitch tips the nose down.
    EXPECT_LT((Quaternion::Euler(30, 0, 0) * Vector3::forward()).y, 0);
}

TEST(Math, LookRotationAndTransformHierarchy) {
    Quaternion q = Quaternion::LookRotation({1, 0, 1});
    EXPECT_NEAR(q.eulerAngles().y, 45, 1e-3);
    engine::testing::TestWorld w;
    GameObject* p = w.engine().CreateObject("p");
    GameObject* c = w.engine().CreateObject("c", &p->transform);
    p->transform.SetPosition({10, 0, 0});
    p->transform.SetRotation(Quaternion::Euler(0, 90, 0));
    // The parent's quarter turn sends local +Z to world +X, so (0, 0, 2) lands at (10 + 2, 0, 0).
    c->transform.localPosition = {0, 0, 2};
    Vector3 wp = c->transform.position();
    EXPECT_NEAR(wp.x, 12, 1e-4);
    EXPECT_NEAR(wp.z, 0, 1e-4);
    EXPECT_NEAR(Vector3::Distance(p->transform.InverseTransformPoint(wp), {0, 0, 2}), 0, 1e-4);
    // Removing the parent must recompute the local position so that the object stays where it was
    // in the world.
    c->transform.SetParent(nullptr);
    EXPECT_NEAR(Vector3::Distance(c->transform.position(), wp), 0, 1e-4);
}

TEST(Random, RangesAndSeededRepeatability) {
    engine::testing::TestWorld w({.seed = 7});
    std::vector<int> first;
    bool sawMin = false;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);  // integer ranges exclude their maximum
        sawMin |= v == 0;
        float f = Random::Range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
        if (i < 10) first.push_back(v);
    }
    EXPECT_TRUE(sawMin);
    // An empty range returns its lower bound.
    EXPECT_EQ(Random::Range(5, 5), 5);
    w.Restart();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Random::Range(0, 3), first[i]);
        // The result is dropped, but the draw is needed: the first run took a float after each
        // integer, and without it the sequences would drift apart.
        Random::Range(1.0f, 2.0f);
    }
    for (float x = 0; x < 10; x += 0.37f) {
        float n = Mathf::PerlinNoise(x, x * 0.5f);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 1);
    }
}
