#include "app/autoplay.h"

#include "app/autoplay_menu.h"

namespace app {

namespace {
// Runs a fixed number of frames, then asks for an orderly quit.
class SmokeDriver : public engine::Behaviour<SmokeDriver> {
public:
    int framesLeft = 60;
    void Update() override {
        if (--framesLeft <= 0) engine::Application::Quit(0);
    }
};

void InstallSmoke(engine::Engine& e, const engine::LaunchOptions&) {
    auto* o = e.CreateObject("AutoplaySmoke");
    o->AddComponent<SmokeDriver>();
    e.DontDestroyOnLoad(o);
}
}  // namespace

const std::vector<AutoplayScenario>& AutoplayScenarios() {
    static const std::vector<AutoplayScenario> list = {
        {"smoke", "start the game, run a few dozen frames, quit in order", InstallSmoke},
        {"menu-walk", "walk the menus (sign, standings, tune-up, single race, options), a picture of each screen in <data>/menu-walk, then start the first qualifying", InstallMenuWalk},
    };
    return list;
}

const AutoplayScenario* FindAutoplayScenario(const std::string& name) {
    for (auto& s : AutoplayScenarios())
        if (s.name == name) return &s;
    return nullptr;
}

}  // namespace app
