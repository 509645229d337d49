/*
 * Registers the game's scenes and car templates with the engine and passes on the command-line
 * options. RegisterGame only stores builders: cars and tracks are read from their data when a
 * template or scene is built, so damaged data shows up then and not at registration. The choice of
 * driver is made once, before the car templates are registered, and holds for every player car
 * built from them.
 */
#include "app/game.h"

#include "app/autoplay.h"
#include "career/pd.h"
#include "content/car.h"
#include "content/content.h"
#include "content/track.h"
#include "content/track_world.h"
#include "frontend/scenes.h"
#include "garage/garage_race.h"
#include "garage/garage_scene.h"
#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/window/window.h"
#include "presentation/presentation.h"
#include "race/race_objects.h"
#include "race/variant_race_type.h"
#include "racers/race_control.h"
#include "racers/racer_managers.h"
#include "replay/replay.h"

namespace app {

namespace {

// A track scene: the place itself, then the race machinery on it.
void BuildTrackScene(engine::Engine& e, const std::string& scene) {
    auto track = content::LoadTrack(scene);
    // Must return before the builders below, which all take the loaded track or work on the scene
    // made from it.
    if (!track) {
        // Nothing to race on. From the menu, go back to it; a track started alone ends the run.
        engine::Log::Error("Track '", scene, "' could not be loaded; see the error above");
        if (pd::persistentData) {
            e.LoadScene("mainMenu");
        } else {
            // A non-zero exit code lets a script that started the track alone notice the failure.
            e.Quit(1);
        }
        return;
    }
    engine::EnsurePhysics(e);
    content::BuildTrackWorld(e, *track);
    race::BuildRaceObjects(e, *track);
    garage::PrepareGarageRace(e, scene);
    racers::BuildRaceControl(e, *track);
    // Cameras and replay hook into the race display, so they come after it.
    presentation::BuildCameras(e, *track);
    replay::BuildReplay(e);
}

// With autoplay nobody is at the controls, window or not: an AI driver takes the player's
// car, unless the scenario itself plays the keys.
void RegisterCarTemplates(engine::Engine& e, racers::PlayerDriver driver) {
    for (const std::string& id : content::CarIds()) {
        // id is captured by copy because the builder runs after this loop has ended. A car "7"
        // would be registered as "PlayerCars/pc7" here and as "AICars/oc7" below.
        e.RegisterTemplate("PlayerCars/pc" + id, [id, driver](engine::GameObject& root) {
            auto car = content::LoadCar(id);
            // A template has no return value to report failure with, so the exception stops the
            // build before a car without body or data is put together.
            if (!car) throw std::runtime_error("car data '" + id + "' is missing or damaged");
            content::BuildCarBody(root, *car, content::CarUse::Player);
            race::AddRacerComponents(root, true);
            racers::AddPlayerComponents(root, driver);
            // Looked up only after the player components have been added, and skipped if they
            // include no playerManager.
            if (auto* pm = root.GetComponent<playerManager>()) pm->qClass = car->qClass;
            presentation::AddCarEffects(root, *car);
        });
        e.RegisterTemplate("AICars/oc" + id, [id](engine::GameObject& root) {
            auto car = content::LoadCar(id);
            if (!car) throw std::runtime_error("car data '" + id + "' is missing or damaged");
            content::BuildCarBody(root, *car, content::CarUse::AI);
            race::AddRacerComponents(root, false);
            racers::AddAIComponents(root);
            presentation::AddCarEffects(root, *car);
        });
    }
}

}  // namespace

void RegisterGame(engine::Engine& e, const engine::LaunchOptions& opts) {
    content::RegisterContent(e);
    racers::PlayerDriver driver = racers::PlayerDriver::Automatic;
    if (opts.autoplay) {
        const AutoplayScenario* scenario = FindAutoplayScenario(*opts.autoplay);
        // An unknown scenario name is not reported here; it gets the AI driver, like a scenario
        // without humanDriver.
        driver = scenario && scenario->humanDriver ? racers::PlayerDriver::Human : racers::PlayerDriver::AI;
    }
    RegisterCarTemplates(e, driver);
    frontend::RegisterScenes(e);
    garage::RegisterScenes(e);
    // Each builder keeps its own copy of the scene name and works on the engine it is called with.
    for (const std::string& scene : content::TrackScenes())
        e.RegisterScene(scene, [scene](engine::Engine& en) { BuildTrackScene(en, scene); });
}

bool ApplyGameOptions(const engine::LaunchOptions& opts, std::string& error) {
    // The test also has an effect: a known name is set as the race type. Without the option
    // nothing is changed and the result is true.
    if (opts.raceType && !race::SetCommandLineRaceType(*opts.raceType)) {
        error = "unknown race type '" + *opts.raceType +
                "'; known: Circuit, LapKnockout, TimeTrial, SpeedTrap, Checkpoints, Elimination";
        return false;
    }
    return true;
}

void InitMedia(engine::Engine& e, const engine::LaunchOptions& opts) {
    engine::MediaOptions m;
    m.width = opts.windowWidth;
    m.height = opts.windowHeight;
    m.fullscreen = opts.fullscreen;
    m.headless = opts.headless;
    m.screenshotAfter = opts.screenshotAfter;
    m.screenshotFile = opts.screenshotFile;
    m.renderScale = opts.renderScale;
    engine::InitMediaSubsystems(e, m);
}

}  // namespace app
