#pragma once
// Text drawn in the world (name tags, the speed read-out). The glyphs lie in the object's
// local XY plane, reading along +X, seen from its -Z side: a camera looking along the
// object's forward axis reads it. The game places and turns the object as it likes.

#include <memory>
#include <string>

#include "platform/render/font.h"
#include "platform/render/mesh_renderer.h"

namespace engine {

class TextMesh : public Behaviour<TextMesh, Renderable> {
public:
    std::string text;
    float characterSize = 0.1f;  // m per font-size unit
    float fontSize = 10;          // units; the text's height in metres is characterSize × fontSize
    TextAnchor anchor = TextAnchor::MiddleCenter;  // which point of the text sits at the origin
    Color color = Color::white();
    float lineSpacing = 1;
    std::shared_ptr<Font> font;  // null: the default font

    Bounds worldBounds() const override;
};

}  // namespace engine
