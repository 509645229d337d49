// Autoplay scenarios of the tracks:
//   track-laps  every track in turn (or the one --scene names), ten AI-driven cars (the player's car handed to the AI
//               driver at the start), three laps: each car must complete its laps without
//               leaving the world or standing still for long; lap times go to the log.
//   track-tour  every track in turn, a picture from behind the grid in <data>/tracks.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "career/pd.h"
#include "content/track.h"
#include "platform/core/cli.h"
#include "platform/core/engine.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/vehicle.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/window/window.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "racers/OpponentControl.h"
#include "racers/PlayerControl.h"

namespace app {

namespace {

class TrackLapsCheck : public engine::Behaviour<TrackLapsCheck> {
public:
    std::vector<std::string> scenes = content::TrackScenes();
    size_t trackIndex = 0;
    bool failed = false;
    float maxSeconds = 420;   // s of race time per track before giving up
    float stuckLimit = 15;    // s at walking pace that count as stuck

    void Start() override { LoadNext(); }

    void Update() override {
        // The cars as built: the tune-up levels of a game without a career are 0 (and the
        // persistent state reads its file after this scenario starts).
        if (pd* state = pd::persistentData) state->tuPower = state->tuBrakes = state->tuHandle = 100;
        // The start scene moves on to the menu by itself; insist on the track.
        if (loaded_ && engine::SceneManager::activeSceneName() != track_->scene) {
            if (++retry_ % 10 == 0) engine::SceneManager::LoadScene(track_->scene);
            return;
        }
        auto* rm = RaceManager::instance;
        if (!loaded_ || !rm || !track_) return;
        if (!rm->raceStarted) return;
        float now = engine::Time::time();
        if (startTime_ < 0) {
            startTime_ = now;
            HandPlayerToAI();
        }
        bool allDone = true;
        for (auto* s : engine::Object::FindObjectsOfType<Statistics>()) {
            auto& c = cars_[s];
            auto* go = s->gameObject();
            if (c.name.empty()) c.name = go->name;
            if (s->lap > c.lastLap) {
                if (c.lastLap >= 1) c.laps.push_back(now - c.lapStart);
                c.lapStart = now;
                c.lastLap = s->lap;
            }
            if (s->finishedRace && !c.finished) {
                c.finished = true;
                // A car finishing behind the winner may count its lap in the same frame.
                if (now - c.lapStart > 1) c.laps.push_back(now - c.lapStart);
            }
            allDone &= c.finished;
            engine::Vector3 p = go->transform.position();
            float ground = track_->terrain.HeightAt(p.x, p.z);
            float half = track_->terrain.size.x * 0.5f;
            if (p.y < ground - 5 || std::abs(p.x) > half || std::abs(p.z) > half) c.leftWorld = true;
            auto* vp = go->GetComponent<engine::VehiclePhysics>();
            float v = vp ? std::abs(vp->speed()) : 0;
            c.slowFor = (v < 1.5f && !c.finished) ? c.slowFor + engine::Time::deltaTime() : 0;
            c.worstStuck = std::max(c.worstStuck, c.slowFor);
        }
        if (allDone || now - startTime_ > maxSeconds) Report(now - startTime_, allDone);
    }

private:
    struct Car {
        std::string name;
        int lastLap = 0;
        float lapStart = 0;
        std::vector<float> laps;
        bool finished = false, leftWorld = false;
        float slowFor = 0, worstStuck = 0;
    };

    void LoadNext() {
        if (trackIndex >= scenes.size()) {
            engine::Log::Info("track-laps: ", failed ? "FAILED" : "all tracks passed");
            engine::Application::Quit(failed ? 1 : 0);
            return;
        }
        cars_.clear();
        startTime_ = -1;
        track_ = content::LoadTrack(scenes[trackIndex]);
        loaded_ = true;
        engine::SceneManager::LoadScene(scenes[trackIndex]);
    }

    void HandPlayerToAI() {
        auto* player = engine::Object::FindWithTag("Player");
        if (!player) return;
        if (auto* input = player->GetComponent<PlayerControl>()) engine::Object::Destroy(input);
        // The standard input, switched on at the start, would keep writing idle inputs.
        if (auto* stats = player->GetComponent<Statistics>()) stats->AIMode();
        if (auto* ai = player->GetComponent<OpponentControl>()) ai->SetEnabled(true);
        else player->AddComponent<OpponentControl>();
    }

    void Report(float seconds, bool allDone) {
        const std::string& scene = scenes[trackIndex];
        bool ok = allDone;
        float best = 1e9f;
        for (auto& [s, c] : cars_) {
            std::string laps;
            for (float l : c.laps) {
                laps += " " + std::to_string(l).substr(0, 5);
                best = std::min(best, l);
            }
            bool carOk = c.finished && !c.leftWorld && c.worstStuck < stuckLimit;
            ok &= carOk;
            engine::Log::Info("track-laps ", scene, " ", c.name, ":", laps, c.leftWorld ? " LEFT THE WORLD" : "",
                              c.worstStuck >= stuckLimit ? " STUCK" : "", c.finished ? "" : " NOT FINISHED",
                              " (longest slow spell ", static_cast<int>(c.worstStuck), " s)");
        }
        engine::Log::Info("track-laps ", scene, ": ", ok ? "passed" : "FAILED", " after ", static_cast<int>(seconds),
                          " s, best lap ", best);
        failed |= !ok;
        ++trackIndex;
        loaded_ = false;
        LoadNext();
    }

    std::shared_ptr<const content::TrackDef> track_;
    std::map<const Statistics*, Car> cars_;
    float startTime_ = -1;
    bool loaded_ = false;
    int retry_ = 0;
};

// Pictures of each track from a camera above and behind the grid.
class TrackTour : public engine::Behaviour<TrackTour> {
public:
    std::filesystem::path folder;
    size_t trackIndex = 0;

    void Start() override { Next(); }

    void Update() override {
        if (!waiting_) return;
        const std::string& scene = content::TrackScenes()[trackIndex];
        if (engine::SceneManager::activeSceneName() != scene) {
            if (++retry_ % 10 == 0) engine::SceneManager::LoadScene(scene);
            return;
        }
        auto t = content::LoadTrack(scene);
        auto* w = engine::Engine::get().GetSubsystem<engine::Window>();
        ++frames_;
        if (!t || !w) {
            if (frames_ > 2) Advance();
            return;
        }
        if (frames_ == 59)
            if (auto* r = engine::Engine::get().GetSubsystem<engine::Renderer>())
                engine::Log::Info("track-tour ", scene, " race view: ", r->stats().triangles, " triangles in ",
                                  r->stats().drawCalls, " draw calls, ", r->stats().cameras, " cameras");
        if (frames_ == 60) {
            // From behind the grid, looking down the start straight.
            const auto& pole = t->spawnPoints.front();
            engine::Vector3 f = pole.rotation * engine::Vector3::forward();
            camera_ = engine::Engine::get().CreateObject("TourCamera");
            camera_->transform.SetPosition(pole.position - f * 26 + engine::Vector3{0, 11, 0});
            camera_->transform.LookAt(pole.position + f * 30);
            auto* c = camera_->AddComponent<engine::Camera>();
            c->depth = 90;
            c->fieldOfView = 55;
            c->farClipPlane = 1500;
        }
        if (frames_ == 64) {
            w->RequestScreenshot(folder / (scene + ".png"), 0);
            if (auto* r = engine::Engine::get().GetSubsystem<engine::Renderer>())
                engine::Log::Info("track-tour ", scene, ": ", r->stats().triangles, " triangles in ", r->stats().drawCalls,
                                  " draw calls");
        }
        if (frames_ == 68 && camera_) {
            // High above the circuit.
            engine::Vector3 centre{0, 0, 0};
            for (auto& p : t->line) centre += p.position;
            centre = centre / static_cast<float>(t->line.size());
            camera_->transform.SetPosition(centre + engine::Vector3{0, 240, -330});
            camera_->transform.LookAt(centre);
        }
        if (frames_ == 72) w->RequestScreenshot(folder / (scene + "_aerial.png"), 0);
        if (frames_ == 76) Advance();
    }

private:
    void Next() {
        if (trackIndex >= content::TrackScenes().size()) {
            engine::Application::Quit(0);
            return;
        }
        frames_ = 0;
        waiting_ = true;
        engine::SceneManager::LoadScene(content::TrackScenes()[trackIndex]);
    }
    void Advance() {
        ++trackIndex;
        camera_ = nullptr;
        Next();
    }
    int frames_ = 0, retry_ = 0;
    bool waiting_ = false;
    engine::GameObject* camera_ = nullptr;
};

}  // namespace

void InstallTrackTour(engine::Engine& e, const engine::LaunchOptions&) {
    auto* o = e.CreateObject("AutoplayTrackTour");
    auto* t = o->AddComponent<TrackTour>();
    t->folder = e.dataDir() / "tracks";
    std::filesystem::create_directories(t->folder);
    e.DontDestroyOnLoad(o);
}

// With --scene naming a track, only that track is driven.
void InstallTrackLaps(engine::Engine& e, const engine::LaunchOptions& opts) {
    auto* o = e.CreateObject("AutoplayTrackLaps");
    auto* check = o->AddComponent<TrackLapsCheck>();
    const auto& all = content::TrackScenes();
    if (opts.scene && std::find(all.begin(), all.end(), *opts.scene) != all.end()) check->scenes = {*opts.scene};
    e.DontDestroyOnLoad(o);
}

}  // namespace app
