/*
 * Holds the table of self-play scenarios and looks one up by name. An entry's install function
 * puts a driver object into the engine, and that driver then does its work from its own per-frame
 * updates. The table is built on the first call and lives until the program ends, so a pointer
 * from the lookup stays valid and must not be freed. The smallest scenario, a frame countdown that
 * ends in a quit, is implemented here as well.
 */
#include "app/autoplay.h"

#include "app/autoplay_garage.h"
#include "app/autoplay_menu.h"

namespace app {

// Declared by hand because these have no header. Each signature must match its definition exactly,
// or the program fails to link.
void InstallCareerSeason(engine::Engine& e, const engine::LaunchOptions& o);
void InstallSingleRace(engine::Engine& e, const engine::LaunchOptions& o);
void InstallTrackLaps(engine::Engine& e, const engine::LaunchOptions& o);
void InstallTrackTour(engine::Engine& e, const engine::LaunchOptions& o);
void InstallSoak(engine::Engine& e, const engine::LaunchOptions& o);
void InstallVariants(engine::Engine& e, const engine::LaunchOptions& o);
void InstallKeyboardLap(engine::Engine& e, const engine::LaunchOptions& o);

namespace {
// Runs a fixed number of frames, then asks for an orderly quit.
class SmokeDriver : public engine::Behaviour<SmokeDriver> {
public:
    int framesLeft = 60;
    void Update() override {
        // Counts down before testing, so 60 means the quit is requested in the 60th update. A
        // value of 1 or less quits in the first.
        if (--framesLeft <= 0) engine::Application::Quit(0);
    }
};

void InstallSmoke(engine::Engine& e, const engine::LaunchOptions&) {
    auto* o = e.CreateObject("AutoplaySmoke");
    o->AddComponent<SmokeDriver>();
    // Without this the driver would go with the first scene change and the quit would never be
    // requested.
    e.DontDestroyOnLoad(o);
}
}  // namespace

// A new scenario needs only a row here. The optional fourth value is humanDriver, which
// keyboard-lap alone sets.
const std::vector<AutoplayScenario>& AutoplayScenarios() {
    static const std::vector<AutoplayScenario> list = {
        {"smoke", "start the game, run a few dozen frames, quit in order", InstallSmoke},
        {"career-season", "sign with the first offer, 25 % distance, qualify and race all six stages", InstallCareerSeason},
        {"single-race", "the unlocked car and track, 5 laps, with qualifying", InstallSingleRace},
        {"track-laps", "every track with ten AI-driven cars for three laps: all finish, none leaves the world or sticks", InstallTrackLaps},
        {"track-tour", "a picture of every track from behind the grid in <data>/tracks (needs a window)", InstallTrackTour},
        {"variants", "each race variant once on its own track (lap knock-out, elimination, checkpoints, speed trap, time trial with its ghost car), JSON lines per event", InstallVariants},
        {"garage", "in the garage buy a vehicle, an upgrade and a paint, walk the race types, race once", InstallGarageAutoplay},
        {"soak", "three career seasons and twenty single races in one process, memory and open files sampled after each (DUSTLINE_SOAK=S,R)", InstallSoak},
        {"keyboard-lap", "one lap of test1 (or --scene) driven by injected key presses through the window's event pump, the player's own input", InstallKeyboardLap, true},
        {"menu-walk", "walk the menus (sign, standings, tune-up, single race, options), a picture of each screen in <data>/menu-walk, then start the first qualifying", InstallMenuWalk},
    };
    return list;
}

const AutoplayScenario* FindAutoplayScenario(const std::string& name) {
    // Iterates by reference, since the address of an element is returned and a copy would be gone
    // by then.
    for (auto& s : AutoplayScenarios())
        if (s.name == name) return &s;
    // The match is exact and case-sensitive; an unknown name gives null, which the caller must
    // check.
    return nullptr;
}

}  // namespace app
