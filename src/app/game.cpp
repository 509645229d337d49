#include "app/game.h"

#include "platform/core/engine.h"

namespace app {

namespace {
// Loads the menu as soon as the start scene runs; persistent objects set themselves up
// in the start scene before that.
class StartSceneLoader : public engine::Behaviour<StartSceneLoader> {
public:
    void Start() override { engine::SceneManager::LoadScene("mainMenu"); }
};
}  // namespace

void RegisterGame(engine::Engine& e, const engine::LaunchOptions& /*opts*/) {
    e.RegisterScene(kStartScene, [](engine::Engine& en) {
        en.CreateObject("Loader")->AddComponent<StartSceneLoader>();
    });
    if (!e.HasScene("mainMenu")) e.RegisterScene("mainMenu", [](engine::Engine& en) { en.CreateObject("Menu"); });
}

void InitMedia(engine::Engine& /*e*/, const engine::LaunchOptions& /*opts*/) {}

}  // namespace app
