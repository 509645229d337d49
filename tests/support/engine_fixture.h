#pragma once
// A fresh headless engine per test, with its own temporary data folder.
//
//   engine::testing::TestWorld w;
//   auto* o = w.engine().CreateObject("car");
//   w.Step(10);            // ten frames of 1/30 s
//   w.Tap(engine::KeyCode::Escape);

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/core/engine.h"

namespace engine::testing {

struct TestWorldOptions {
    uint64_t seed = 1;
    float frameTime = 1.0f / 30.0f;  // s
    std::optional<std::filesystem::path> dataDir;  // a new temporary folder when empty
    bool quietLog = true;  // only errors reach stderr
};

class TestWorld {
public:
    explicit TestWorld(TestWorldOptions o = {});
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    Engine& engine() { return *engine_; }
    Input& input() { return engine_->input(); }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    void Step(int frames = 1);
    void Step(int frames, float frameTime);
    // Steps until `done` holds or `maxFrames` pass; true if it held.
    template <class F> bool StepUntil(F done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    // Key held for one frame, then released (the release shows in the following frame).
    void Tap(KeyCode k);
    void Press(KeyCode k) { input().PressKey(k); }
    void Release(KeyCode k) { input().ReleaseKey(k); }
    // One finger down at a pixel position (origin bottom-left); Lift releases every finger.
    void TouchDown(Vector2 pos, int finger = 0);
    void Lift();
    void Tilt(Vector3 accel) { input().SetAcceleration(accel); }
    // Discards the engine without running quit hooks (as a crash would) and starts a new
    // one on the same data folder.
    void Restart();

private:
    TestWorldOptions opts_;
    std::filesystem::path dataDir_;
    bool ownsDir_ = false;
    std::unique_ptr<Engine> engine_;
};

}  // namespace engine::testing
