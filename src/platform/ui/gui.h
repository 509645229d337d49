#pragma once
// The immediate-mode label pass: called from Component::OnGUI, drawn over the frame.
// Coordinates are window pixels from the top-left corner, as such passes usually take.

#include <string>

#include "platform/render/rect.h"

namespace engine::GUI {

// Draws text in white, 14 px high, inside the rectangle; nothing headless.
void Label(Rect pixelsFromTopLeft, const std::string& text);

}  // namespace engine::GUI
