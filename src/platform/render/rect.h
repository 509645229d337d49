#pragma once
// Rectangles: normalised viewports, UI layout in canvas units, pixels.

#include "platform/core/math.h"

namespace engine {

// x, y of the lower-left corner, then width and height.
struct Rect {
    float x = 0, y = 0, width = 1, height = 1;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace engine
