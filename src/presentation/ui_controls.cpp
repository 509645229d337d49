/*
 * Builds a button from two nested UI objects, an image that is the button's target graphic and a
 * centred caption stretched over it, and returns the Button so that the caller can attach its own
 * click listener.
 */
#include "presentation/ui_controls.h"

#include "platform/ui/canvas.h"

namespace presentation {

engine::Button* MakeButton(engine::Engine& e, engine::GameObject& parent, const std::string& name,
                           const std::string& caption, engine::Vector2 anchor, engine::Vector2 size,
                           engine::Vector2 pos, float fontSize) {
    engine::GameObject* o = e.CreateObject(name, &parent.transform);
    o->layer = engine::Layers::UI;
    o->AddComponent<engine::UIRect>()->Place(anchor, size, pos);
    auto* img = o->AddComponent<engine::UIImage>();
    img->color = {0.12f, 0.12f, 0.14f, 0.85f};
    auto* b = o->AddComponent<engine::Button>();
    // Ties the button to the background image, not to the caption object created next.
    b->targetGraphic = img;
    engine::GameObject* label = e.CreateObject("Text", &o->transform);
    label->layer = engine::Layers::UI;
    label->AddComponent<engine::UIRect>()->Stretch();
    auto* t = label->AddComponent<engine::UIText>();
    t->text = caption;
    t->fontSize = fontSize;
    t->alignment = engine::TextAnchor::MiddleCenter;
    // Lets a caption wider than the button run past its edges instead of wrapping onto a second
    // line.
    t->horizontalOverflow = engine::HorizontalWrap::Overflow;
    return b;
}

}  // namespace presentation
