/*
 * Sets up the replay while a track scene is built: one ReplayManager on the race manager's object,
 * then button listeners and a progress source on the race display. The listeners keep the raw
 * manager pointer, whereas the progress lambda looks up ReplayManager::instance on each read and
 * gives 0 while there is none. A scene without a RaceUI still gets its manager, just no controls.
 */
#include "replay/replay.h"

#include <string>

#include "platform/ui/widgets.h"
#include "presentation/ui_controls.h"
#include "race/RaceManager.h"
#include "race/ui_race_ui.h"
#include "replay/ReplayManager.h"

namespace replay {
namespace {

using engine::GameObject;

template <class T>
T* FindComponent(engine::Engine& e) {
    for (GameObject* o : e.objects())
        if (auto* c = o->GetComponent<T>()) return c;
    return nullptr;
}

// Searches depth first, root included. A name match ends the search of its own branch even if that
// object has no Button; the null then sends the caller on to the next sibling.
engine::Button* FindButton(GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->name == name) return root->GetComponent<engine::Button>();
    for (engine::Transform* ch : root->transform.children())
        if (auto* b = FindButton(ch->gameObject(), name)) return b;
    return nullptr;
}

std::string SpeedCaption(int s) { return s == 1 ? "x1" : (s < 0 ? "<<" + std::to_string(-s) : "x" + std::to_string(s)); }

}  // namespace

ReplayManager* BuildReplay(engine::Engine& e) {
    RaceManager* rm = FindComponent<RaceManager>(e);
    if (!rm) {
        engine::Log::Error("The replay needs a race manager in the scene; this scene has none.");
        return nullptr;
    }
    ReplayManager* rp = rm->gameObject()->GetComponent<ReplayManager>();
    // An existing manager is reused, but listeners and buttons are added on every call, so a
    // second call in one scene would double them.
    if (!rp) rp = rm->gameObject()->AddComponent<ReplayManager>();

    RaceUI* ui = FindComponent<RaceUI>(e);
    if (!ui) return rp;
    ui->replayPercent = [] { return ReplayManager::instance ? ReplayManager::instance->replayPercent : 0.0f; };
    if (engine::Button* b = FindButton(ui->raceCompletePanel, "Replay"))
        b->onClick.AddListener([rp] { rp->ViewReplay(); });
    if (engine::Button* b = FindButton(ui->replayPanel, "ReplayExit_UI"))
        b->onClick.AddListener([rp] { rp->ExitReplay(); });
    if (GameObject* panel = ui->replayPanel) {
        // A row of controls above the progress bar, bottom centre.
        const engine::Vector2 bottom{0.5f, 0}, size{110, 60};
        // Buttons are 110 wide and 120 apart: play/pause at -420, the speeds from -300 to 60,
        // restart at 180.
        float x = -420;
        presentation::MakeButton(e, *panel, "ReplayPlayPause_UI", "II / >", bottom, size, {x, 70})
            ->onClick.AddListener([rp] { rp->PauseReplay(); });
        for (int s : kReplaySpeeds) {
            x += 120;
            presentation::MakeButton(e, *panel, "ReplaySpeed" + std::to_string(s) + "_UI", SpeedCaption(s), bottom, size,
                                     {x, 70})
                ->onClick.AddListener([rp, s] { rp->AdjustSpeed(s); });
        }
        x += 120;
        presentation::MakeButton(e, *panel, "ReplayRestart_UI", "|<", bottom, size, {x, 70})
            ->onClick.AddListener([rp] { rp->RestartReplay(); });
    }
    return rp;
}

}  // namespace replay
