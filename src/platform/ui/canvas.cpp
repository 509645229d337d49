/*
 * Turns anchors, offsets and the window's size into widget rectangles. UIRect::rect climbs the
 * parents until it meets the canvas and works in canvas units; screenRect multiplies the result by
 * the canvas's scale to get window pixels. Nothing is cached, so a changed window or parent shows
 * in the next call.
 */
#include "platform/ui/canvas.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/event_system.h"

namespace engine {

namespace {
Vector2 ScreenOf(const Component& c) {
    Engine* e = c.gameObject() && c.gameObject()->engine() ? c.gameObject()->engine() : Engine::current();
    return e ? e->input().screenSize() : Vector2{1280, 720};
}
}  // namespace

float Canvas::scaleFactor() const {
    Vector2 s = ScreenOf(*this);
    // Returns 1 where a zero or negative size would break the logarithms and the division in
    // size().
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || s.x <= 0 || s.y <= 0) return 1;
    float lw = std::log2(s.x / referenceResolution.x), lh = std::log2(s.y / referenceResolution.y);
    float m = Mathf::Clamp01(matchWidthOrHeight);
    // Blending logarithms makes doubling and halving cancel out. A 2560×720 window against
    // 1280×720 at 0.5 gives log values 1 and 0, so the scale is 2^0.5, about 1.41.
    return std::exp2(lw + (lh - lw) * m);
}

Vector2 Canvas::size() const {
    float k = scaleFactor();
    return ScreenOf(*this) / k;
}

void Canvas::Awake() { EnsureUIEventSystem(engine()); }

void UIRect::Stretch(Vector2 insetMin, Vector2 insetMax) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    // Insets of 10 left and 30 right give a size of -40 and an offset of -10: in a parent 100 wide
    // the widget covers 10 to 70.
    sizeDelta = {-(insetMin.x + insetMax.x), -(insetMin.y + insetMax.y)};
    anchoredPosition = {(insetMin.x - insetMax.x) * 0.5f, (insetMin.y - insetMax.y) * 0.5f};
}

void UIRect::Place(Vector2 anchor, Vector2 size, Vector2 position, std::optional<Vector2> pivotAt) {
    anchorMin = anchorMax = anchor;
    pivot = pivotAt.value_or(anchor);
    sizeDelta = size;
    anchoredPosition = position;
}

Canvas* UIRect::canvas() const { return GetComponentInParent<Canvas>(); }

Rect UIRect::rect() const {
    // The canvas itself covers the whole screen.
    if (auto* c = GetComponent<Canvas>()) {
        // Ends the recursion through the parents, and ignores this object's own anchors.
        Vector2 s = c->size();
        return {0, 0, s.x, s.y};
    }
    Rect parent;
    Transform* pt = transform()->parent();
    // Only the direct parent counts: if it has no UIRect, the widget is laid out against the whole
    // canvas, even when an object further up has one.
    UIRect* pr = pt ? pt->gameObject()->GetComponent<UIRect>() : nullptr;
    if (pr) {
        parent = pr->rect();
    } else {
        Canvas* c = canvas();
        Vector2 s = c ? c->size() : ScreenOf(*this);
        parent = {0, 0, s.x, s.y};
    }
    Vector2 amin{parent.x + anchorMin.x * parent.width, parent.y + anchorMin.y * parent.height};
    Vector2 amax{parent.x + anchorMax.x * parent.width, parent.y + anchorMax.y * parent.height};
    Vector3 sc = transform()->localScale;
    Vector2 size{(amax.x - amin.x + sizeDelta.x) * sc.x, (amax.y - amin.y + sizeDelta.y) * sc.y};
    // The reference point lies between the anchors at the pivot's fraction. Local scale changes
    // the size but not the offset, so a scaled widget grows around its pivot.
    Vector2 ref{amin.x + (amax.x - amin.x) * pivot.x, amin.y + (amax.y - amin.y) * pivot.y};
    Vector2 p = ref + anchoredPosition;
    return {p.x - size.x * pivot.x, p.y - size.y * pivot.y, size.x, size.y};
}

Rect UIRect::screenRect() const {
    Canvas* c = canvas();
    float k = c ? c->scaleFactor() : 1.0f;
    Rect r = rect();
    return {r.x * k, r.y * k, r.width * k, r.height * k};
}

}  // namespace engine
