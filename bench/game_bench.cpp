// The game's own hot paths on a real race: the track scene "test1" built as the game
// builds it, ten cars on the grid and, after the countdown, the player's car handed to
// the AI driver as in the autoplay scenarios. Measured on that live scene: a whole
// headless frame, one route query, one ranking pass, one AI driver step; and the save
// codec on a mid-season save (bench/data/mid_season.dat).
// Counters: x_real_time = game seconds simulated per wall second for a whole frame.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/game.h"
#include "career/save_file.h"
#include "platform/core/cli.h"
#include "platform/core/engine.h"
#include "platform/render/renderer.h"
#include "platform/window/window.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/WaypointCircuit.h"
#include "racers/OpponentControl.h"
#include "race/Statistics.h"
#include "racers/PlayerControl.h"

namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 30.0f;  // s, the headless frame

struct LiveRace {
    std::unique_ptr<Engine> engine;
    WaypointCircuit* circuit = nullptr;
    std::vector<OpponentControl*> drivers;

    explicit LiveRace(bool headless = true) {
        EngineConfig cfg;
        cfg.headless = headless;
        cfg.dataDir = std::filesystem::temp_directory_path() / "dustline-bench-race";
        std::filesystem::remove_all(cfg.dataDir);
        std::filesystem::create_directories(cfg.dataDir);
        cfg.logToFile = false;
        cfg.seed = 1;
        engine = std::make_unique<Engine>(cfg);
        LaunchOptions opts;
        opts.headless = headless;
        if (!headless) app::InitMedia(*engine, opts);  // 1280 x 720
        app::RegisterGame(*engine, opts);
        engine->LoadSceneNow("test1");
        // Long enough that nobody finishes while the frames are timed.
        if (RaceManager::instance) RaceManager::instance->totalLaps = 200;
        for (int i = 0; i < 30 * 30 && !(RaceManager::instance && RaceManager::instance->raceStarted); ++i)
            engine->StepFrames(1, kFrame);
        if (GameObject* player = engine->FindWithTag("Player")) {
            if (auto* input = player->GetComponent<PlayerControl>()) engine->Destroy(input);
            if (auto* ai = player->GetComponent<OpponentControl>()) ai->SetEnabled(true);
            else player->AddComponent<OpponentControl>();
        }
        engine->StepFrames(30 * 5, kFrame);  // five seconds in: the field has spread a little
        circuit = engine->FindObjectOfType<WaypointCircuit>();
        drivers = engine->FindObjectsOfType<OpponentControl>();
    }
};

LiveRace& Race() {
    static LiveRace race;
    return race;
}

void BM_RaceFrameTenCars(benchmark::State& state) {
    LiveRace& r = Race();
    for (auto _ : state) r.engine->StepFrames(1, kFrame);
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrame, benchmark::Counter::kIsRate);
    state.counters["cars"] = static_cast<double>(r.drivers.size());
}
BENCHMARK(BM_RaceFrameTenCars)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

void BM_GetRoutePosition(benchmark::State& state) {
    LiveRace& r = Race();
    if (!r.circuit) return state.SkipWithError("no circuit");
    float d = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.circuit->GetRoutePosition(d));
        d += 7.3f;
    }
}
BENCHMARK(BM_GetRoutePosition);

void BM_RankingPass(benchmark::State& state) {
    Race();  // a live race with its ranking
    RankManager* ranks = RankManager::instance;
    if (!ranks) return state.SkipWithError("no ranking");
    for (auto _ : state) {
        ranks->Update();
        ranks->SetCarRank();
    }
    state.counters["racers"] = ranks->currentRacers;
}
BENCHMARK(BM_RankingPass);

// Feelers and stuck watch (per frame) plus the driving (per physics step) of one car.
void BM_AIDriverStep(benchmark::State& state) {
    LiveRace& r = Race();
    if (r.drivers.empty()) return state.SkipWithError("no AI driver");
    OpponentControl* ai = r.drivers.front();
    for (auto _ : state) {
        ai->Update();
        ai->FixedUpdate();
    }
}
BENCHMARK(BM_AIDriverStep)->Unit(benchmark::kMicrosecond);

// A whole career-length race: twenty laps of ten cars with the replay recording all of
// them, then the process's peak resident memory.
void BM_TwentyLapRacePeakMemory(benchmark::State& state) {
    LiveRace& r = Race();
    GameObject* player = r.engine->FindWithTag("Player");
    Statistics* stats = player ? player->GetComponent<Statistics>() : nullptr;
    if (!stats) return state.SkipWithError("no player");
    long frames = 0;
    for (auto _ : state)
        while (stats->lap <= 20 && frames < 20L * 240 * 30) {
            r.engine->StepFrames(1, kFrame);
            ++frames;
        }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peakRssMiB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
    state.counters["laps"] = stats->lap - 1;
    state.counters["gameMinutes"] = static_cast<double>(frames) * kFrame / 60.0;
}
BENCHMARK(BM_TwentyLapRacePeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

// The same race in a 1280 x 720 window (run under xvfb-run): wall time of each frame,
// median and the 1 % low (the 99th percentile frame time). The argument is the render
// scale in percent (0: automatic, measured once it has settled).
void BM_WindowedRaceFrames(benchmark::State& state) {
    static LiveRace race(false);
    if (!race.engine->GetSubsystem<engine::Window>()) return state.SkipWithError("no window: run under xvfb-run -a");
    race.engine->settings().SetFloat("RenderScale", static_cast<float>(state.range(0)) / 100.0f);
    race.engine->StepFrames(state.range(0) == 0 ? 300 : 10, kFrame);
    std::vector<double> ms;
    // The process's CPU time, the rasteriser's threads included: the work of a frame, which
    // other loads on the machine disturb less than the wall time.
    auto cpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
    };
    double cpu0 = cpuMs();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        race.engine->StepFrames(1, kFrame);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["cpuMsPerFrame"] = (cpuMs() - cpu0) / static_cast<double>(ms.size());
    std::sort(ms.begin(), ms.end());
    state.counters["medianMs"] = ms[ms.size() / 2];
    state.counters["onePercentLowMs"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["medianFps"] = 1000.0 / ms[ms.size() / 2];
    state.counters["renderScale"] = race.engine->GetSubsystem<engine::Renderer>()->renderScale();
    race.engine->settings().DeleteKey("RenderScale");
}
BENCHMARK(BM_WindowedRaceFrames)->Arg(100)->Arg(75)->Arg(0)->Iterations(900)->Unit(benchmark::kMillisecond);

std::string MidSeasonSave() {
    std::ifstream in(std::filesystem::path(DUSTLINE_BENCH_DATA) / "mid_season.dat", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void BM_SaveLoadMidSeason(benchmark::State& state) {
    const std::string bytes = MidSeasonSave();
    if (bytes.empty() || !savefile::Decode(bytes)) return state.SkipWithError("no mid-season save");
    for (auto _ : state) benchmark::DoNotOptimize(savefile::Decode(bytes));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SaveLoadMidSeason)->Unit(benchmark::kMicrosecond);

void BM_SaveWriteMidSeason(benchmark::State& state) {
    auto save = savefile::Decode(MidSeasonSave());
    if (!save) return state.SkipWithError("no mid-season save");
    for (auto _ : state) benchmark::DoNotOptimize(savefile::Encode(*save));
}
BENCHMARK(BM_SaveWriteMidSeason)->Unit(benchmark::kMicrosecond);

}  // namespace
