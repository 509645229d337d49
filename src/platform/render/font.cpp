/*
 * Bakes code points 32 to 255 of a TrueType font into one texture atlas and lays out UTF-8 text as
 * quads that sample it. Load stores glyph boxes and advances at bakeSize_, and the measuring and
 * layout methods scale them by size / bakeSize_ without changing the font. Layout first splits the
 * text with WrapLines, which measures candidates with MeasureWidth, then places each line from its
 * anchor. Positions are y-up, with the box's bottom left at the origin.
 */
#include "platform/render/font.h"

#include <cmath>
#include <fstream>
#include <mutex>
#include <stdexcept>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#pragma GCC diagnostic pop

#include "platform/core/log.h"

namespace engine {

namespace {

constexpr int kFirst = 32, kLast = 255;
constexpr int kAtlas = 1024;

// Next code point of UTF-8 text; malformed bytes read as '?'.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    // The caller must ensure i < s.size(). At least this one byte is consumed, even when
    // malformed, so loops over the text always end.
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return '?';
    // The shift leaves just the payload bits of the lead byte: 0x1F, 0x0F or 0x07. The bytes C3 A9
    // give 3, then 3 · 64 + 0x29 = 233, which is "é".
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so a valid character after a truncated sequence is
        // still read.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace

std::shared_ptr<Font> Font::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "Cannot read font file " + path;
        return nullptr;
    }
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        if (error) *error = "Not a TrueType font: " + path;
        return nullptr;
    }
    auto f = std::make_shared<Font>();
    float scale = stbtt_ScaleForPixelHeight(&info, f->bakeSize_);
    int asc, desc, gap;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    f->ascent_ = static_cast<float>(asc) * scale;
    // TrueType descent is normally negative, which is why heights are computed as ascent minus
    // descent.
    f->descent_ = static_cast<float>(desc) * scale;
    f->lineGap_ = static_cast<float>(gap) * scale;

    std::vector<unsigned char> alpha(static_cast<size_t>(kAtlas) * kAtlas, 0);
    std::vector<stbtt_packedchar> chars(kLast - kFirst + 1);
    stbtt_pack_context pc;
    // Two pixels of padding separate the glyphs, so that filtering does not pick up their
    // neighbours.
    if (!stbtt_PackBegin(&pc, alpha.data(), kAtlas, kAtlas, 0, 2, nullptr)) {
        if (error) *error = "Cannot pack font " + path;
        return nullptr;
    }
    stbtt_PackSetOversampling(&pc, 1, 1);
    stbtt_PackFontRange(&pc, ttf.data(), 0, f->bakeSize_, kFirst, kLast - kFirst + 1, chars.data());
    stbtt_PackEnd(&pc);

    f->glyphs_.resize(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        stbtt_aligned_quad q;
        float x = 0, y = 0;
        // Starting the pen at (0, 0) makes the quad an offset from the pen position. A glyph from
        // 10 above the baseline to 2 below arrives as y −10 to 2 and is stored as −2 to 10.
        stbtt_GetPackedQuad(chars.data(), kAtlas, kAtlas, static_cast<int>(i), &x, &y, &q, 0);
        // stb's quads are y-down with v from the top row; ours are y-up with row 0 at the bottom.
        f->glyphs_[i] = {q.x0, -q.y1, q.x1, -q.y0, q.s0, 1 - q.t1, q.s1, 1 - q.t0, chars[i].xadvance};
    }
    // White texels with the glyph coverage as alpha, bottom row first.
    std::vector<uint8_t> rgba(static_cast<size_t>(kAtlas) * kAtlas * 4, 255);
    // This row flip and the 1 − t in the glyph coordinates belong together; changing only one
    // would make quads sample the wrong part of the atlas.
    for (int y = 0; y < kAtlas; ++y)
        for (int x = 0; x < kAtlas; ++x)
            rgba[(static_cast<size_t>(y) * kAtlas + static_cast<size_t>(x)) * 4 + 3] =
                alpha[static_cast<size_t>(kAtlas - 1 - y) * kAtlas + static_cast<size_t>(x)];
    f->atlas_ = Texture::FromPixels("FontAtlas", kAtlas, kAtlas, std::move(rgba));
    f->atlas_->wrap = TextureWrap::Clamp;
    f->atlas_->mipmaps = true;
    return f;
}

std::shared_ptr<Font> Font::Default() {
    // The font is immutable once baked, so one copy serves every engine of the process.
    static std::mutex m;
    static std::shared_ptr<Font> font;
    // The lock is held while loading, so simultaneous first calls bake the font once. After a
    // failure the pointer stays null and the next call tries again.
    std::lock_guard lock(m);
    if (!font) {
        std::string err;
        font = Load(kDefaultPath, &err);
        if (!font)
            throw std::runtime_error(err + ". The game draws its text with DejaVu Sans: install the package "
                                     "fonts-dejavu-core (apt-get install fonts-dejavu-core).");
    }
    return font;
}

const Font::Glyph* Font::Find(uint32_t cp) const {
    // Characters outside the baked range are drawn as '?', so null comes back only if the glyph
    // table is too short, as in a font that was never loaded.
    if (cp < kFirst || cp > kLast) cp = '?';
    size_t i = cp - kFirst;
    return i < glyphs_.size() ? &glyphs_[i] : nullptr;
}

float Font::MeasureWidth(std::string_view text, float size) const {
    float w = 0, k = size / bakeSize_;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = NextCodepoint(text, i);
        // Only the first line is measured; callers with several lines split them beforehand.
        if (cp == '\n') break;
        if (auto* g = Find(cp)) w += g->advance * k;
    }
    return w;
}

float Font::lineHeight(float size) const { return (ascent_ - descent_ + lineGap_) * size / bakeSize_; }
float Font::ascent(float size) const { return ascent_ * size / bakeSize_; }

// Returns at least one line, an empty one for empty text. Layout relies on this when it computes
// lines.size() - 1, which would wrap around for an empty list.
std::vector<std::string> Font::WrapLines(std::string_view text, float size, float wrapWidth) const {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (wrapWidth <= 0 || MeasureWidth(para, size) <= wrapWidth) {
            lines.emplace_back(para);
        } else {
            // Greedy word wrap; a word longer than the width stays whole on its own line.
            std::string line;
            size_t p = 0;
            while (p < para.size()) {
                size_t sp = para.find(' ', p);
                std::string_view word = para.substr(p, sp == std::string_view::npos ? std::string_view::npos : sp - p);
                std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
                // If "aa bb" fits but "aa bb cc" does not, "aa bb" is emitted and "cc" starts the
                // next line. The check for an empty line prevents a blank line before an overlong
                // word.
                if (!line.empty() && MeasureWidth(candidate, size) > wrapWidth) {
                    lines.push_back(line);
                    line = std::string(word);
                } else {
                    line = candidate;
                }
                if (sp == std::string_view::npos) break;
                // Two spaces in a row produce an empty word, which preserves the second space
                // inside a line; leading spaces of a wrapped paragraph disappear.
                p = sp + 1;
            }
            lines.push_back(line);
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

std::vector<GlyphQuad> Font::Layout(std::string_view text, float size, TextAnchor anchor, float boxWidth,
                                    float boxHeight, float wrapWidth, float lineSpacing) const {
    std::vector<GlyphQuad> out;
    auto lines = WrapLines(text, size, wrapWidth);
    float lh = lineHeight(size) * lineSpacing, k = size / bakeSize_;
    // The last line counts only its ascent and descent, so line spacing adds no empty room below
    // the text.
    float total = lh * static_cast<float>(lines.size() - 1) + (ascent_ - descent_) * k;
    // Anchors are numbered row by row from the top left, so value 4 gives column 1, row 1: the
    // centre.
    int col = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
    // In a box 100 high, text 40 high has its top at 100, 70 or 40 for the top, middle and bottom
    // rows.
    float top = row == 0 ? boxHeight : row == 1 ? (boxHeight + total) * 0.5f : total;
    float baseline = top - ascent_ * k;
    for (auto& line : lines) {
        float w = MeasureWidth(line, size);
        float x = col == 0 ? 0 : col == 1 ? (boxWidth - w) * 0.5f : boxWidth - w;
        for (size_t i = 0; i < line.size();) {
            uint32_t cp = NextCodepoint(line, i);
            const Glyph* g = Find(cp);
            if (!g) continue;
            // A space moves the pen but needs no quad, as it has nothing to draw.
            if (cp != ' ')
                out.push_back({x + g->x0 * k, baseline + g->y0 * k, x + g->x1 * k, baseline + g->y1 * k, g->u0, g->v0,
                               g->u1, g->v1});
            x += g->advance * k;
        }
        baseline -= lh;
    }
    return out;
}

}  // namespace engine
