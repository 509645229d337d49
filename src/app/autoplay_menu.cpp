/*
 * Starts the scripted menu walk, saves a picture of the screens it reports, and ends the program
 * once the scene after the walk is active. The installer puts the walk and a watcher on one
 * persistent object; the walk's done callback sets the flag the watcher waits for.
 */
#include "app/autoplay_menu.h"

#include <filesystem>

#include "career/pd.h"
#include "frontend/menu_walk.h"
#include "platform/window/window.h"

namespace app {

namespace {

// Waits for the qualifying's scene after the walk, pictures it and quits.
class MenuWalkEnd : public engine::Behaviour<MenuWalkEnd> {
public:
    std::filesystem::path dir;
    bool walked = false;
    float quitAt = -1;  // engine time

    void Update() override {
        if (!walked) return;
        auto* p = pd::persistentData;
        // A negative quitAt means not yet scheduled, so the picture is requested once; arriving at
        // time 40 sets the exit for 43.
        if (quitAt < 0 && p && engine().activeScene() == p->nextScene && engine().activeScene() != "levelload") {
            quitAt = engine::Time::time() + 3;
            if (auto* w = engine().GetSubsystem<engine::Window>()) w->RequestScreenshot(dir / "menu-qualifying.png", 2);
        }
        if (quitAt >= 0 && engine::Time::time() >= quitAt) engine::Application::Quit(0);
    }
};

}  // namespace

void InstallMenuWalk(engine::Engine& e, const engine::LaunchOptions&) {
    std::error_code ec;
    // The walk signs a new career: never over a player's save.
    if (std::filesystem::exists(e.dataDir() / "plrData.dat", ec)) {
        engine::Log::Error("menu-walk starts a new career and would replace the save in ", e.dataDir().string(),
                           "; run it with --data-dir on an empty folder");
        e.Quit(2);
        return;
    }
    auto dir = e.dataDir() / "menu-walk";
    std::filesystem::create_directories(dir, ec);
    auto* o = e.CreateObject("AutoplayMenuWalk");
    e.DontDestroyOnLoad(o);
    auto* end = o->AddComponent<MenuWalkEnd>();
    end->dir = dir;
    auto* walk = o->AddComponent<menuWalk>();
    // dir is captured by copy because the callback runs after this function's local is gone.
    walk->shoot = [&e, dir](const std::string& screen) {
        if (auto* w = e.GetSubsystem<engine::Window>()) w->RequestScreenshot(dir / ("menu-" + screen + ".png"), 0.5f);
    };
    walk->done = [end] { end->walked = true; };
}

}  // namespace app
