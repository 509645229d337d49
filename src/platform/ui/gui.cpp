/*
 * Draws a text label through the renderer after flipping its top-left rectangle into bottom-left
 * pixels, and silently draws nothing when there is no current engine or renderer.
 */
#include "platform/ui/gui.h"

#include "platform/core/engine.h"
#include "platform/render/renderer.h"

namespace engine::GUI {

void Label(Rect r, const std::string& text) {
    Engine* e = Engine::current();
    if (!e) return;
    auto* ren = e->GetSubsystem<Renderer>();
    if (!ren) return;
    float h = e->input().screenSize().y;
    // From top-left to our bottom-left pixels.
    Rect px{r.x, h - r.y - r.height, r.width, r.height};
    ren->DrawText2D(text, px, 14, TextAnchor::UpperLeft, Color::white(), true);
}

}  // namespace engine::GUI
