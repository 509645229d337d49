#pragma once
// A TrueType font baked into a glyph atlas, with the measuring and layout used by the UI
// text and the 3D text. The default font is DejaVu Sans from the system.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace engine {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// One glyph quad of laid-out text, in units of the requested font size, y up.
struct GlyphQuad {
    float x0, y0, x1, y1;  // position
    float u0, v0, u1, v1;  // atlas uvs
};

class Font {
public:
    // Loads a .ttf file; an error message (naming the file) when it cannot be read.
    static std::shared_ptr<Font> Load(const std::string& path, std::string* error);
    // DejaVu Sans; throws std::runtime_error naming the package fonts-dejavu-core when missing.
    static std::shared_ptr<Font> Default();
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // Width of one line at `size` pixels (or units).
    float MeasureWidth(std::string_view text, float size) const;
    float lineHeight(float size) const;
    float ascent(float size) const;

    // Lays out text (UTF-8, '\n' breaks lines; with wrapWidth > 0 words wrap at that width)
    // inside a box of `boxWidth` × `boxHeight` whose lower-left corner is the origin,
    // aligned by `anchor`. Units are those of `size`.
    std::vector<GlyphQuad> Layout(std::string_view text, float size, TextAnchor anchor, float boxWidth,
                                  float boxHeight, float wrapWidth = 0, float lineSpacing = 1) const;
    // Lines after word wrapping.
    std::vector<std::string> WrapLines(std::string_view text, float size, float wrapWidth) const;

    const std::shared_ptr<Texture>& atlas() const { return atlas_; }

private:
    struct Glyph {
        float x0, y0, x1, y1;  // quad relative to the pen, at bakeSize, y up
        float u0, v0, u1, v1;
        float advance;
    };
    const Glyph* Find(uint32_t codepoint) const;
    float bakeSize_ = 48;  // px
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;  // at bakeSize, px
    std::vector<Glyph> glyphs_;  // codepoints 32..255
    std::shared_ptr<Texture> atlas_;
};

}  // namespace engine
