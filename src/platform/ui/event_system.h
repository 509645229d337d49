#pragma once
// Routes pointer and navigation input to the widgets, every frame, also headless.
//
// Pointers: the mouse and every finger are tracked apart, so two fingers hold two buttons.
// A press goes to the topmost raycast target under it (canvases by sorting order, later
// siblings over earlier ones), then up the parents to the first PointerHandler that takes
// pointer events; a release over the same handler is a click.
// Navigation: arrows / d-pad move the focus to the nearest selectable in that direction,
// Enter / gamepad A submits the focused one, Escape / gamepad B fires onBack.

#include <map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace engine {

class UIEventSystem : public Subsystem {
public:
    explicit UIEventSystem(Engine& e) : engine_(e) {}

    void BeginFrame() override;
    void OnObjectDestroyed(GameObject& o) override;
    void OnSceneUnload() override;

    Selectable* focused() const { return focused_; }
    void SetFocus(Selectable* s);
    // Escape or gamepad B went down (after any text field took it).
    UIEvent<> onBack;
    // Whether a pointer is over a raycast target of a canvas (the game may skip world
    // clicks then).
    bool IsPointerOverUI(Vector2 pixels) const;

    // Topmost object hit at a point (window pixels), or null.
    GameObject* Raycast(Vector2 pixels) const;

private:
    struct PointerState {
        PointerHandler* pressed = nullptr;
        GameObject* pressedObject = nullptr;
        Vector2 last;
    };
    void PointerDown(int id, Vector2 p);
    void PointerMove(int id, Vector2 p);
    void PointerUp(int id, Vector2 p);
    void Navigate();
    Selectable* FindNeighbour(Selectable* from, Vector2 dir) const;
    std::vector<Selectable*> Selectables() const;

    Engine& engine_;
    std::map<int, PointerState> pointers_;
    Selectable* focused_ = nullptr;
};

// The engine's event system, created on first use (canvases create it when they wake).
UIEventSystem& EnsureUIEventSystem(Engine& e);

}  // namespace engine
