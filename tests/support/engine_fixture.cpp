/*
 * Builds and tears down a headless engine on a data folder for one test. The folder is either
 * given by the caller or a new temporary one, and only the latter is deleted at the end. The
 * constructor settles the folder first, since Restart, which creates the engine, passes it on.
 */
#include "support/engine_fixture.h"

#include <cstdlib>
#include <string>

namespace engine::testing {

TestWorld::TestWorld(TestWorldOptions o) : opts_(std::move(o)) {
    if (opts_.dataDir) {
        dataDir_ = *opts_.dataDir;
    } else {
        std::string tmpl = (std::filesystem::temp_directory_path() / "dustline-test-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dataDir_ = tmpl;
        ownsDir_ = true;
    }
    if (opts_.quietLog) Log::SetConsoleLevel(LogLevel::Error);
    Restart();
}

TestWorld::~TestWorld() {
    engine_.reset();
    if (ownsDir_) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
}

void TestWorld::Restart() {
    // The old engine must be gone before a new one starts on the same folder.
    engine_.reset();
    EngineConfig cfg;
    cfg.headless = true;
    cfg.dataDir = dataDir_;
    cfg.seed = opts_.seed;
    cfg.headlessFrameTime = opts_.frameTime;
    engine_ = std::make_unique<Engine>(cfg);
}

void TestWorld::Step(int frames) { Step(frames, opts_.frameTime); }

void TestWorld::Step(int frames, float frameTime) {
    for (int i = 0; i < frames; ++i) engine_->Step(frameTime);
}

void TestWorld::Tap(KeyCode k) {
    Press(k);
    Step();
    Release(k);
}

void TestWorld::TouchDown(Vector2 pos, int finger) {
    auto t = input().touches();
    bool found = false;
    for (auto& x : t)
        if (x.fingerId == finger) {
            x.position = pos;
            // A finger already down is reported as moved; another Began would read as a new press.
            x.phase = TouchPhase::Moved;
            found = true;
        }
    if (!found) t.push_back({finger, pos, TouchPhase::Began});
    input().SetTouches(t);
    input().SetMousePosition(pos);
}

void TestWorld::Lift() { input().SetTouches({}); }

}  // namespace engine::testing
