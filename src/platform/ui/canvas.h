#pragma once
// Screen-space UI: a Canvas scales a reference resolution to the window, and UIRect places
// each widget inside its parent's rectangle by anchors, pivot, position and size. Layout is
// computed on demand from the hierarchy, so it also works headless (no window, no GL).

#include <optional>

#include "platform/core/object.h"
#include "platform/render/rect.h"

namespace engine {

class Canvas : public Behaviour<Canvas> {
public:
    Vector2 referenceResolution{1280, 720};  // canvas units the layout is written in
    float matchWidthOrHeight = 0.5f;  // 0: scale by width, 1: by height, between: log blend
    int sortingOrder = 0;             // higher draws on top and is hit first

    // Window pixels per canvas unit.
    float scaleFactor() const;
    // The canvas's size in canvas units (the window's size / scaleFactor).
    Vector2 size() const;

    void Awake() override;
};

class UIRect : public Behaviour<UIRect> {
public:
    Vector2 anchorMin{0.5f, 0.5f};  // fraction of the parent rectangle, lower-left anchor
    Vector2 anchorMax{0.5f, 0.5f};  // upper-right anchor
    Vector2 pivot{0.5f, 0.5f};      // fraction of this rectangle that anchoredPosition places
    Vector2 anchoredPosition;       // canvas units, pivot from the anchors' reference point
    Vector2 sizeDelta{100, 100};    // canvas units, size beyond the anchors' span

    // Stretches over the whole parent.
    void Stretch(Vector2 insetMin = {}, Vector2 insetMax = {});
    // Anchors and pivot at one point of the parent (both 0..1), given a size and offset.
    void Place(Vector2 anchor, Vector2 size, Vector2 position = {}, std::optional<Vector2> pivotAt = std::nullopt);

    // Rectangle in canvas units inside the canvas (origin bottom-left).
    Rect rect() const;
    // Rectangle in window pixels (origin bottom-left); rotation of the object is not applied.
    Rect screenRect() const;
    Canvas* canvas() const;
};

}  // namespace engine
