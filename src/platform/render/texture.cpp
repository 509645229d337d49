/*
 * Makes and edits RGBA8 images in memory. The factories size a texture through the constructor and
 * then fill it through SetPixel or swap in a finished buffer. Writing pixels does not raise the
 * version; Apply does that, and must follow edits to a texture that has already been drawn.
 */
#include "platform/render/texture.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

// Sizes below 1 become 1, so there is at least one pixel to read; the buffer starts as opaque
// white.
Texture::Texture(std::string n, int w, int h)
    : name(std::move(n)), width_(std::max(1, w)), height_(std::max(1, h)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 255) {}

Color Texture::GetPixel(int x, int y) const {
    // Reads outside the image return the nearest edge pixel, whereas SetPixel ignores writes
    // there.
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

std::shared_ptr<Texture> Texture::FromPixels(std::string name, int width, int height, std::vector<uint8_t> rgba) {
    auto t = std::make_shared<Texture>(std::move(name), width, height);
    // A buffer of the wrong length is dropped and the texture stays white at the requested size.
    if (rgba.size() == t->pixels_.size()) t->pixels_ = std::move(rgba);
    return t;
}

std::shared_ptr<Texture> Texture::Solid(std::string name, Color c, int size) {
    auto t = std::make_shared<Texture>(std::move(name), size, size);
    for (int y = 0; y < t->height_; ++y)
        for (int x = 0; x < t->width_; ++x) t->SetPixel(x, y, c);
    return t;
}

std::shared_ptr<Texture> Texture::Procedural(std::string name, int width, int height,
                                             const std::function<Color(float, float)>& fn) {
    auto t = std::make_shared<Texture>(std::move(name), width, height);
    for (int y = 0; y < t->height_; ++y)
        for (int x = 0; x < t->width_; ++x)
            t->SetPixel(x, y, fn((static_cast<float>(x) + 0.5f) / static_cast<float>(t->width_),
                                 (static_cast<float>(y) + 0.5f) / static_cast<float>(t->height_)));
    return t;
}

const std::shared_ptr<Texture>& Texture::White() {
    // Created on the first call and shared afterwards, so changing its pixels would change it for
    // all users.
    static const std::shared_ptr<Texture> white = Solid("White", Color::white(), 2);
    return white;
}

}  // namespace engine
