/*
 * Small per-frame helpers of the menu that poll shared state instead of being notified of changes.
 * The focus keeper moves a lost focus back to the front screen through mainMenu, and the focus
 * mark colours a control according to the focus it finds.
 */
#include "frontend/menu_parts.h"

#include <cstdio>

#include "career/pd.h"
#include "frontend/main_menu.h"
#include "platform/ui/event_system.h"
#include "platform/ui/gui.h"

void menuCar::Update() {
    transform()->Rotate(engine::Vector3::up(), -kTurnRate * engine::Time::deltaTime(), engine::Space::Self);
}

void totalCoins::Update() {
    if (tc && pd::persistentData) tc->text = "coins: " + std::to_string(pd::persistentData->coins);
}

void FPSDisplay::Update() {
    if (engine().input().GetKeyDown(engine::KeyCode::F3)) visible = !visible;
    // Each frame closes a tenth of the gap to the unscaled frame time. Starting from 0 at a steady
    // 20 ms, it reads 2 ms, then 3.8 ms, and approaches 20. It also runs while hidden, so the
    // figure has settled when shown.
    deltaTime += (engine::Time::unscaledDeltaTime() - deltaTime) * 0.1f;
    msec = deltaTime * 1000.0f;
    fps = deltaTime > 0 ? 1.0f / deltaTime : 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", msec, fps);
    text = buf;
}

void FPSDisplay::OnGUI() {
    if (visible) engine::GUI::Label(engine::Rect(10, 10, 100, 20), text);
}

void menuFocusMark::LateUpdate() {
    bool on = target && target->isFocused() && target->IsInteractable();
    if (background) background->color = on ? focused : normal;
    if (accent && accent->activeSelf() != on) accent->SetActive(on);
}

void menuFocusKeeper::LateUpdate() {
    if (!menu) return;
    engine::GameObject* front = menu->openMessagePanel();
    const int n = menu->currentPanel();
    if (!front && n >= 0 && n < static_cast<int>(menu->panels.size())) front = menu->panels[static_cast<size_t>(n)];
    if (!front) return;
    auto* es = engine().GetSubsystem<engine::UIEventSystem>();
    if (!es) return;
    engine::Selectable* f = es->focused();
    bool inFront = f && f->gameObject()->transform.IsChildOf(front->transform);
    // A usable control outside the front screen keeps the focus if it belongs to a different
    // canvas; on the same canvas the focus is pulled back.
    if (!f || !f->IsInteractable() || (!inFront && f->gameObject()->GetComponentInParent<engine::Canvas>() ==
                                                      front->GetComponentInParent<engine::Canvas>()))
        menu->focusFirst(front);
}
