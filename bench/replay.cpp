// Memory of the replay recording of the career's longest race: twenty laps with ten cars
// of four wheels each, one pose per car per physics step. A lap is taken at twice the
// slowest best qualifying lap of the six tracks, so a slow player's race still fits.
// Counters: MiB of the whole recording, KiB per racer per minute, and the laps' length.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include "content/track.h"
#include "platform/core/engine.h"
#include "replay/ReplayManager.h"

namespace {

using namespace engine;

float LongestLapSeconds() {
    float slowestBest = 0;
    for (const std::string& scene : content::TrackScenes())
        if (auto t = content::LoadTrack(scene))
            for (float q : t->control.qTimes) slowestBest = std::max(slowestBest, q);
    return slowestBest > 0 ? slowestBest * 2.0f : 90.0f;
}

void BM_ReplayTwentyLapsTenCars(benchmark::State& state) {
    EngineConfig cfg;
    cfg.dataDir = std::filesystem::temp_directory_path() / "dustline-bench";
    std::filesystem::create_directories(cfg.dataDir);
    cfg.logToFile = false;
    cfg.seed = 1;
    Engine e(cfg);

    constexpr int kCars = 10, kLaps = 20;
    const float lapSeconds = LongestLapSeconds();
    const long steps = static_cast<long>(kLaps * lapSeconds / e.fixedDeltaTime());

    std::vector<GameObject*> cars;
    for (int c = 0; c < kCars; ++c) {
        GameObject* car = e.CreateObject("car" + std::to_string(c));
        for (int w = 0; w < 4; ++w) e.CreateObject("wheel", &car->transform)->tag = "Wheel";
        cars.push_back(car);
    }

    size_t bytes = 0;
    for (auto _ : state) {
        auto* rp = e.CreateObject("replay")->AddComponent<ReplayManager>();
        rp->racers.resize(kCars);
        for (int c = 0; c < kCars; ++c) {
            Racers& r = rp->racers[static_cast<size_t>(c)];
            r.racer = &cars[static_cast<size_t>(c)]->transform;
            for (Transform* w : r.racer->children()) r.vehicleWheels.push_back(w);
            r.wheelRotations.wheelCount = 4;
        }
        rp->record = true;
        for (long s = 0; s < steps; ++s) {
            // Cars moving round and wheels turning, so that nothing packs specially.
            for (int c = 0; c < kCars; ++c) {
                Transform& t = cars[static_cast<size_t>(c)]->transform;
                const float a = static_cast<float>(s) * 0.01f + static_cast<float>(c);
                t.SetPositionAndRotation({std::sin(a) * 300, 2, std::cos(a) * 300}, Quaternion::Euler(0, a * kRad2Deg, 0));
                for (Transform* w : t.children()) w->localRotation = Quaternion::Euler(static_cast<float>(s) * 17.0f, 0, 0);
            }
            rp->FixedUpdate();
        }
        bytes = rp->RecordingBytes();
        benchmark::DoNotOptimize(bytes);
        e.Destroy(rp->gameObject());
        e.Step(e.fixedDeltaTime());
    }
    const double minutes = steps * e.fixedDeltaTime() / 60.0;
    state.counters["MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["KiB_per_racer_minute"] = static_cast<double>(bytes) / 1024.0 / kCars / minutes;
    state.counters["race_minutes"] = minutes;
    if (bytes >= 64ull * 1024 * 1024) state.SkipWithError("the replay of the longest race needs 64 MiB or more");
}
BENCHMARK(BM_ReplayTwentyLapsTenCars)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
