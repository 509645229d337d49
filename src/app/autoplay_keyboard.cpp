// Autoplay "keyboard-lap": one lap of test1 (or the track --scene names) driven through
// the keyboard. The player's car keeps its human driver; every frame this scenario decides
// which keys a player would hold — Up to accelerate, Down to brake, Left/Right to steer,
// Enter to be put back on the road when stuck — from where the car is and where the route
// goes, and presses and releases them. With a window the keys go in as SDL's own key
// events, through the same event pump a physical keyboard uses; headless they go straight
// into engine::Input. One JSON line for the race and a final line on stdout; exit 0 when
// the player's car completes its lap, 1 with the reason otherwise. With a window, a picture
// from mid-lap goes to <data>/keyboard-lap.png.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/autoplay.h"
#include "career/pd.h"
#include "content/track.h"
#include "platform/core/engine.h"
#include "platform/physics/vehicle.h"
#include "platform/window/window.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"
#include "race/race_links.h"

namespace app {

namespace {

using engine::KeyCode;
using engine::Vector3;
using json = nlohmann::ordered_json;

constexpr float kStartBound = 60.0f;   // s of game time from the scene load to "G0!"
constexpr float kLapBound = 240.0f;    // s of game time for the lap itself
constexpr float kPictureAt = 25.0f;    // s into the race
constexpr float kStuckSpeed = 1.5f;    // m/s below which the car makes no headway
constexpr float kStuckFor = 3.0f;      // s at that pace, or off the route, before Enter
constexpr float kOffRoute = 14.0f;     // m from the route that count as off the road
constexpr float kSteerBand = 0.06f;    // steering held within this of the wanted value

// The keys this driver plays; each is pressed or released only when its wanted state changes.
const KeyCode kKeys[] = {KeyCode::UpArrow, KeyCode::DownArrow, KeyCode::LeftArrow, KeyCode::RightArrow,
                         KeyCode::Return};

double Rounded(double v, double per) { return std::round(v * per) / per; }

// Signed angle (degrees, positive to the right) from the car's forward axis to `p`.
float BearingTo(const engine::Transform& car, Vector3 p) {
    Vector3 local = car.InverseTransformPoint(p);
    return std::atan2(local.x, local.z) * engine::kRad2Deg;
}

// Unsigned angle (degrees) between two directions on the ground.
float FlatAngle(Vector3 a, Vector3 b) {
    a.y = b.y = 0;
    if (a.sqrMagnitude() < 1e-6f || b.sqrMagnitude() < 1e-6f) return 0;
    return Vector3::Angle(a, b);
}

class KeyboardLap : public engine::Behaviour<KeyboardLap> {
public:
    std::string scene = "test1";

    void Start() override { wallStart_ = std::chrono::steady_clock::now(); }

    void Update() override {
        if (finished_) return;
        if (!loading_) return BeginRace();
        sceneTime_ += engine::Time::deltaTime();
        // The start scene moves on to the menu by itself; insist on the track.
        if (engine::SceneManager::activeSceneName() != scene) {
            if (++retry_ % 10 == 0) engine::SceneManager::LoadScene(scene);
            if (sceneTime_ > kStartBound) Fail("the track scene did not load");
            return;
        }
        RaceManager* rm = RaceManager::instance;
        if (!rm) {
            if (sceneTime_ > kStartBound) Fail("the track scene has no race manager");
            return;
        }
        // Read at each crossing of the line, so setting it before the first one is enough.
        rm->totalLaps = 1;
        if (!rm->raceStarted) {
            if (sceneTime_ > kStartBound) Fail("the race did not start");
            return;
        }
        if (raceStart_ < 0) raceStart_ = engine::Time::time();
        const float raceTime = engine::Time::time() - raceStart_;

        engine::GameObject* car = engine::Object::FindWithTag("Player");
        auto* stats = car ? car->GetComponent<Statistics>() : nullptr;
        auto* vp = car ? car->GetComponent<engine::VehiclePhysics>() : nullptr;
        auto* tracker = car ? car->GetComponent<ProgressTracker>() : nullptr;
        if (!stats || !vp || !tracker || !tracker->circuit) return Fail("the player's car is missing its race parts");
        if (raceStart_ == engine::Time::time()) startDistance_ = tracker->progressDistance;
        if (stats->finishedRace) return Finish(*rm, *stats, *tracker);
        // The lap must be the keys' doing: no AI driver may hold the car before the line.
        if (engine::Component* ai = race::links::FindAIDriver(*car); ai && ai->enabled())
            return Fail("an AI driver took the player's car before the finish");
        if (raceTime > kLapBound) return Fail("the lap was not completed within " + std::to_string(int(kLapBound)) + " s");

        Drive(*car, *vp, *tracker);
        if (raceTime >= kPictureAt && !pictureTaken_) TakePicture();
        ++frames_;
    }

private:
    void BeginRace() {
        // The track runs alone with its own grid: the start scene's game state would turn
        // it into a menu event.
        if (pd::persistentData) engine().Destroy(pd::persistentData->gameObject());
        window_ = engine().GetSubsystem<engine::Window>();
        loading_ = true;
        engine::SceneManager::LoadScene(scene);
    }

    // The keys for this frame, from the route ahead of the car.
    void Drive(engine::GameObject& car, engine::VehiclePhysics& vp, ProgressTracker& tracker) {
        const engine::Transform& t = car.transform;
        WaypointCircuit& route = *tracker.circuit;
        const float dt = engine::Time::deltaTime();
        const float v = vp.speed();
        const float along = tracker.progressDistance;

        // Steering: aim at a point on the route further ahead the faster the car goes.
        const float look = engine::Mathf::Clamp(7.0f + 0.55f * std::abs(v), 9.0f, 32.0f);
        const float bearing = BearingTo(t, route.GetRoutePosition(along + look));
        // The wheels turn less at speed, so the same bearing needs more of the key.
        const float authority = engine::Mathf::Lerp(1.0f, 3.0f, engine::Mathf::Clamp01(std::abs(v) / 40.0f));
        float wantSteer = engine::Mathf::Clamp(bearing / 32.0f * authority * 1.6f, -1.0f, 1.0f);
        if (v < -0.5f) wantSteer = -wantSteer;
        const float steer = vp.steerInput;
        bool right = wantSteer > steer + kSteerBand;
        bool left = wantSteer < steer - kSteerBand;
        // Within the band, hold the key that keeps the steering from falling back to straight.
        if (!right && !left) {
            right = wantSteer > 0.15f && steer < wantSteer;
            left = wantSteer < -0.15f && steer > wantSteer;
        }

        // Speed: slow for the sharpest bend in the braking distance ahead.
        const Vector3 here = route.GetRoutePoint(along).direction;
        float bend = 0;
        const float reach = engine::Mathf::Clamp(20.0f + 1.6f * std::abs(v), 25.0f, 90.0f);
        for (float s = 8; s <= reach; s += 8) bend = std::max(bend, FlatAngle(here, route.GetRoutePoint(along + s).direction));
        const float wantSpeed = engine::Mathf::Lerp(45.0f, 13.0f, engine::Mathf::Clamp01((bend - 10.0f) / 70.0f));
        // Far off line: slow down so the steering can bring the car back.
        const float offLine = Vector3::Distance(t.position(), tracker.progressPoint.position);
        const float limit = offLine > 8 ? std::min(wantSpeed, 15.0f) : wantSpeed;
        bool up = v < limit;
        bool down = v > limit + 4 && v > 3;
        if (std::abs(bearing) > 70 && v > 10) up = false;  // facing away: lift before turning round

        // Stuck against something, or off the road: Enter puts the car back on the route.
        const bool stuck = std::abs(v) < kStuckSpeed || offLine > kOffRoute;
        stuckFor_ = stuck ? stuckFor_ + dt : 0;
        bool respawn = false;
        if (stuckFor_ > kStuckFor && respawnCooldown_ <= 0) {
            respawn = true;
            ++respawns_;
            stuckFor_ = 0;
            respawnCooldown_ = 5.0f;
            engine::Log::Info("keyboard-lap: Enter to be put back on the road (", static_cast<int>(offLine),
                              " m off the route, ", v, " m/s)");
        }
        respawnCooldown_ -= dt;

        Hold(KeyCode::UpArrow, up);
        Hold(KeyCode::DownArrow, down);
        Hold(KeyCode::LeftArrow, left);
        Hold(KeyCode::RightArrow, right);
        // A tap: the respawn takes the key's press, not its holding.
        Hold(KeyCode::Return, respawn);
    }

    // Presses or releases `key` when the wanted state differs from what was last sent. A
    // key that the window let go (focus lost) while it is still wanted is pressed again.
    void Hold(KeyCode key, bool want) {
        const size_t i = static_cast<size_t>(std::find(std::begin(kKeys), std::end(kKeys), key) - std::begin(kKeys));
        const bool seen = engine().input().GetKey(key);
        const bool resend = want && sent_[i] && !seen && frames_ - sentFrame_[i] > 3;
        if (want == sent_[i] && !resend) return;
        Send(key, want);
        sent_[i] = want;
        sentFrame_[i] = frames_;
    }

    void Send(KeyCode key, bool down) {
        ++keyEvents_;
        if (window_ && window_->InjectKey(key, down)) return;
        ++directEvents_;
        if (down) engine().input().PressKey(key);
        else engine().input().ReleaseKey(key);
    }

    void ReleaseAll() {
        for (size_t i = 0; i < std::size(kKeys); ++i)
            if (sent_[i]) {
                Send(kKeys[i], false);
                sent_[i] = false;
            }
    }

    void TakePicture() {
        pictureTaken_ = true;
        if (!window_) return;
        window_->RequestScreenshot(engine().dataDir() / "keyboard-lap.png", 0);
    }

    void Finish(const RaceManager& rm, const Statistics& stats, const ProgressTracker& tracker) {
        ReleaseAll();
        // How far along the route the car came from its grid place: one lap and a little.
        const float routeCovered = tracker.progressDistance - startDistance_;
        const float lapLength = tracker.circuit ? tracker.circuit->Length : 0;
        const float gameSeconds = engine::Time::time();
        json race = {{"scenario", "keyboard-lap"},
                     {"event", "race"},
                     {"scene", scene},
                     {"laps", rm.totalLaps},
                     {"position", stats.GetFinalRank()},
                     {"time", Rounded(stats.totalTimeCounter, 100)},
                     {"routeMetres", Rounded(routeCovered, 1)},
                     {"lapMetres", Rounded(lapLength, 1)},
                     // "window": every key went through SDL's event queue.
                     {"input", directEvents_ == 0 ? "window" : directEvents_ == keyEvents_ ? "direct" : "mixed"},
                     {"keyEvents", keyEvents_},
                     {"respawns", respawns_}};
        std::cout << race.dump() << std::endl;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
        json done = {{"scenario", "keyboard-lap"},
                     {"done", true},
                     {"events", 1},
                     {"gameSeconds", Rounded(gameSeconds, 10)},
                     {"wallSeconds", Rounded(wall, 10)}};
        std::cout << done.dump() << std::endl;
        finished_ = true;
        engine().Quit(0);
    }

    void Fail(const std::string& why) {
        ReleaseAll();
        json j = {{"scenario", "keyboard-lap"}, {"done", false}, {"error", why}};
        std::cout << j.dump() << std::endl;
        engine::Log::Error("Autoplay failed: ", why);
        finished_ = true;
        engine().Quit(1);
    }

    engine::Window* window_ = nullptr;
    std::chrono::steady_clock::time_point wallStart_;
    bool loading_ = false, finished_ = false, pictureTaken_ = false;
    int retry_ = 0, keyEvents_ = 0, directEvents_ = 0, respawns_ = 0;
    long frames_ = 0;
    float sceneTime_ = 0;      // s of game time since the track was asked for
    float raceStart_ = -1;     // game time of "G0!"
    float startDistance_ = 0;  // m along the route at "G0!"
    float stuckFor_ = 0;       // s
    float respawnCooldown_ = 0;  // s
    bool sent_[std::size(kKeys)] = {};
    long sentFrame_[std::size(kKeys)] = {};
};

}  // namespace

// With --scene naming a track, that track is driven instead of test1.
void InstallKeyboardLap(engine::Engine& e, const engine::LaunchOptions& opts) {
    auto* o = e.CreateObject("AutoplayKeyboardLap");
    auto* lap = o->AddComponent<KeyboardLap>();
    const auto& all = content::TrackScenes();
    if (opts.scene && std::find(all.begin(), all.end(), *opts.scene) != all.end()) lap->scene = *opts.scene;
    e.DontDestroyOnLoad(o);
}

}  // namespace app
