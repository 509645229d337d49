/*
 * Turns mouse, touch and key input into calls on UI widgets. BeginFrame feeds presses, moves and
 * releases to the pointer methods, then runs Navigate for keys and joystick. A press looks up the
 * widget under the pointer and remembers its handler in pointers_, and that handler receives the
 * drags and the release wherever the pointer goes. The pointer and key paths share focused_. Both
 * hold raw pointers, which OnObjectDestroyed and OnSceneUnload clear.
 */
#include "platform/ui/event_system.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace engine {

namespace {

bool Live(const Component* c) { return c && c->isActiveAndEnabled() && !c->destroyPending(); }

// Canvases of the world, front-most (highest sorting order, latest created) first.
std::vector<Canvas*> CanvasesFrontFirst(const Engine& e) {
    auto cs = e.FindObjectsOfType<Canvas>();
    // A stable sort, so canvases with equal sorting order keep the order in which the engine lists
    // them.
    std::stable_sort(cs.begin(), cs.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder > b->sortingOrder; });
    return cs;
}

// Graphics below a canvas in drawing order (parents before children, siblings in order).
void CollectGraphics(Transform* t, std::vector<UIGraphic*>& out) {
    GameObject* o = t->gameObject();
    // An inactive object hides its whole subtree, while a disabled graphic below drops only itself
    // and its children are still visited.
    if (!o->activeSelf() || o->destroyPending()) return;
    for (auto* g : o->GetComponents<UIGraphic>())
        if (g->enabled()) out.push_back(g);
    for (Transform* ch : t->children()) CollectGraphics(ch, out);
}

// Climbs from the object hit to the nearest live component that accepts the pointer, so a press on
// a button's caption reaches the button. The canvas object is the last one tried. The owner is
// written only on success, so callers must set it to null first.
PointerHandler* HandlerOf(GameObject* o, Component** owner) {
    for (Transform* t = o ? &o->transform : nullptr; t; t = t->parent()) {
        for (auto& c : t->gameObject()->components()) {
            if (!Live(c.get())) continue;
            if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && h->acceptsPointer()) {
                if (owner) *owner = c.get();
                return h;
            }
        }
        if (t->gameObject()->GetComponent<Canvas>()) break;
    }
    return nullptr;
}

}  // namespace

UIEventSystem& EnsureUIEventSystem(Engine& e) {
    // Reuses the existing system, since Awake of each canvas comes through here.
    if (auto* s = e.GetSubsystem<UIEventSystem>()) return *s;
    return *e.AddSubsystem(std::make_unique<UIEventSystem>(e));
}

GameObject* UIEventSystem::Raycast(Vector2 p) const {
    for (Canvas* c : CanvasesFrontFirst(engine_)) {
        std::vector<UIGraphic*> gs;
        CollectGraphics(&c->gameObject()->transform, gs);
        // Walks the drawing order backwards, so what was drawn last, on top, is hit first.
        // Graphics that are no raycast target let the point through to those beneath.
        for (auto it = gs.rbegin(); it != gs.rend(); ++it) {
            UIGraphic* g = *it;
            if (!g->raycastTarget) continue;
            auto* r = g->GetComponent<UIRect>();
            if (r && r->screenRect().Contains(p)) return g->gameObject();
        }
    }
    return nullptr;
}

bool UIEventSystem::IsPointerOverUI(Vector2 p) const { return Raycast(p) != nullptr; }

void UIEventSystem::SetFocus(Selectable* s) {
    if (s == focused_) return;
    // Ends the edit while the old field is still the focused one; setting the same focus again
    // returns above and leaves its edit running.
    if (auto* f = dynamic_cast<InputField*>(focused_)) f->EndEditing();
    focused_ = s;
}

void UIEventSystem::PointerDown(int id, Vector2 p) {
    PointerState st;
    st.last = p;
    Component* owner = nullptr;
    GameObject* hit = Raycast(p);
    st.pressed = HandlerOf(hit, &owner);
    st.pressedObject = owner ? owner->gameObject() : nullptr;
    // A press anywhere else ends text editing.
    if (auto* f = dynamic_cast<InputField*>(focused_); f && owner != f) f->EndEditing();
    if (st.pressed) {
        // A handler that is not a Selectable takes the press but leaves the focus where it was.
        if (auto* sel = dynamic_cast<Selectable*>(owner)) focused_ = sel;
        st.pressed->OnPointerDown({id, p, {}});
    }
    // Stored even when nothing was hit. BeginFrame then knows the held finger and does not start a
    // new press when it slides onto a widget.
    pointers_[id] = st;
}

void UIEventSystem::PointerMove(int id, Vector2 p) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    PointerState& st = it->second;
    // The drag goes to the handler that took the press, even outside its rectangle; a pointer at
    // rest sends nothing.
    if (st.pressed && !(p == st.last)) st.pressed->OnDrag({id, p, p - st.last});
    st.last = p;
}

void UIEventSystem::PointerUp(int id, Vector2 p) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    PointerState st = it->second;
    pointers_.erase(it);
    if (!st.pressed) return;
    st.pressed->OnPointerUp({id, p, p - st.last});
    Component* owner = nullptr;
    // A click needs press and release to resolve to the same handler. Going down on the button's
    // image and up on its caption counts; letting go beside it gives only OnPointerUp.
    PointerHandler* over = HandlerOf(Raycast(p), &owner);
    if (over == st.pressed) st.pressed->OnPointerClick({id, p, {}});
}

std::vector<Selectable*> UIEventSystem::Selectables() const {
    std::vector<Selectable*> out;
    for (Canvas* c : CanvasesFrontFirst(engine_))
        for (auto* s : c->GetComponentsInChildren<Selectable>())
            if (s->IsInteractable() && s->GetComponent<UIRect>()) out.push_back(s);
    return out;
}

// Splits the way to each widget into a part along the direction and a part across it, and takes
// the lowest score. Moving right, a widget 100 ahead and 80 off scores 100 + 160 = 260 and loses
// to one 200 straight ahead, which scores 200. Returns null if nothing lies more than half a pixel
// ahead.
Selectable* UIEventSystem::FindNeighbour(Selectable* from, Vector2 dir) const {
    Vector2 c0 = from->GetComponent<UIRect>()->screenRect().center();
    Selectable* best = nullptr;
    float bestScore = 1e30f;
    for (Selectable* s : Selectables()) {
        if (s == from) continue;
        Vector2 d = s->GetComponent<UIRect>()->screenRect().center() - c0;
        float along = d.x * dir.x + d.y * dir.y;
        if (along <= 0.5f) continue;
        float across = std::fabs(d.x * dir.y - d.y * dir.x);
        // Prefer what lies straight ahead over what is nearer but off to the side.
        float score = along + 2.0f * across;
        if (score < bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

void UIEventSystem::Navigate() {
    Input& in = engine_.input();
    auto down = [&](KeyCode a, KeyCode b) { return in.GetKeyDown(a) || in.GetKeyDown(b); };
    if (focused_ && !focused_->IsInteractable()) focused_ = nullptr;
    auto* editing = dynamic_cast<InputField*>(focused_);
    // From here on this is set only while text is really being edited; a field that merely has the
    // focus navigates like other widgets.
    if (editing && !editing->isEditing()) editing = nullptr;

    // Back comes first and ends the step. During an edit it only closes the field, so a second
    // press is needed to reach onBack.
    if (down(KeyCode::Escape, KeyCode::JoystickB)) {
        if (editing)
            editing->EndEditing();
        else
            onBack.Invoke();
        return;
    }
    Vector2 dir;
    if (down(KeyCode::UpArrow, KeyCode::JoystickDPadUp)) dir = {0, 1};
    else if (down(KeyCode::DownArrow, KeyCode::JoystickDPadDown)) dir = {0, -1};
    else if (!editing && down(KeyCode::LeftArrow, KeyCode::JoystickDPadLeft)) dir = {-1, 0};
    else if (!editing && down(KeyCode::RightArrow, KeyCode::JoystickDPadRight)) dir = {1, 0};
    if (!(dir == Vector2{})) {
        if (!focused_) {
            // First move: the top-left widget.
            auto all = Selectables();
            Selectable* first = nullptr;
            Vector2 fc;
            for (auto* s : all) {
                Vector2 c = s->GetComponent<UIRect>()->screenRect().center();
                // Screen y grows upwards, so the larger y wins. Centres within half a pixel count
                // as one row, where the smaller x wins.
                if (!first || c.y > fc.y + 0.5f || (std::fabs(c.y - fc.y) <= 0.5f && c.x < fc.x)) {
                    first = s;
                    fc = c;
                }
            }
            SetFocus(first);
        } else if (dir.y != 0 || !focused_->OnMoveHorizontal(static_cast<int>(dir.x))) {
            if (Selectable* n = FindNeighbour(focused_, dir)) SetFocus(n);
        }
        return;
    }
    // Enter belongs to a field being edited (it ends the edit in the field's Update).
    if (focused_ && !editing && down(KeyCode::Return, KeyCode::JoystickA)) focused_->OnSubmit();
}

void UIEventSystem::BeginFrame() {
    Input& in = engine_.input();
    // The mouse is pointer -1.
    Vector2 mp = in.mousePosition();
    // The press is handled before the release, so a button pressed and let go within one frame
    // still gives a full click.
    if (in.GetMouseButtonDown(0)) PointerDown(-1, mp);
    if (pointers_.count(-1)) {
        if (in.GetMouseButton(0) && !in.GetMouseButtonUp(0))
            PointerMove(-1, mp);
        else
            PointerUp(-1, mp);
    }
    // Fingers: each one pressed, moved and released on its own.
    std::set<int> seen;
    for (const Touch& t : in.touches()) {
        bool ending = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        seen.insert(t.fingerId);
        bool known = pointers_.count(t.fingerId) != 0;
        // A finger first seen when it is already ending is ignored, as there is no press to
        // finish.
        if (!known && !ending) PointerDown(t.fingerId, t.position);
        else if (known && ending) PointerUp(t.fingerId, t.position);
        else if (known) PointerMove(t.fingerId, t.position);
    }
    std::vector<int> gone;
    for (auto& [id, st] : pointers_)
        if (id >= 0 && !seen.count(id)) gone.push_back(id);
    // Fingers that vanished from the list without an ending phase are released at their last
    // position. They are gathered first because PointerUp erases from the map that the loop above
    // walks; the mouse's id of -1 keeps it out.
    for (int id : gone) PointerUp(id, pointers_[id].last);
    // Runs after the pointers, so the keys act on the focus that this frame's press has set.
    Navigate();
}

void UIEventSystem::OnObjectDestroyed(GameObject& o) {
    for (auto it = pointers_.begin(); it != pointers_.end();) {
        if (it->second.pressedObject == &o) {
            // The entry itself stays, so the pointer counts as held until its release, which then
            // calls nobody.
            it->second.pressed = nullptr;
            it->second.pressedObject = nullptr;
        }
        ++it;
    }
    if (focused_ && focused_->gameObject() == &o) focused_ = nullptr;
}

void UIEventSystem::OnSceneUnload() {
    pointers_.clear();
    focused_ = nullptr;
    // Listeners go with the scene, so the next one has to add its own back action.
    onBack.RemoveAllListeners();
}

}  // namespace engine
