#pragma once
// RGBA8 images on the CPU side, uploaded by the renderer when first drawn or changed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/gpu_handle.h"

namespace engine {

enum class TextureWrap { Repeat, Clamp };
// Bilinear blends the four texels of the nearest mip level; Trilinear also blends two mip
// levels, which doubles the cost of every sample on the software rasteriser.
enum class TextureFilter { Point, Bilinear, Trilinear };

class Texture {
public:
    Texture(std::string name, int width, int height);

    std::string name;
    TextureWrap wrap = TextureWrap::Repeat;
    TextureFilter filter = TextureFilter::Bilinear;
    bool mipmaps = true;

    int width() const { return width_; }
    int height() const { return height_; }
    // Row 0 is the bottom row; 4 bytes per pixel (r, g, b, a).
    std::vector<uint8_t>& pixels() { return pixels_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);
    // Call after changing pixels so that the renderer uploads them again.
    void Apply() { ++version_; }
    uint64_t version() const { return version_; }

    // A texture from an RGBA8 buffer of width × height × 4 bytes (bottom row first).
    static std::shared_ptr<Texture> FromPixels(std::string name, int width, int height, std::vector<uint8_t> rgba);
    // One colour.
    static std::shared_ptr<Texture> Solid(std::string name, Color c, int size = 4);
    // A texture drawn by a function of the pixel's uv (0..1).
    static std::shared_ptr<Texture> Procedural(std::string name, int width, int height,
                                               const std::function<Color(float u, float v)>& fn);
    // Shared white texture for untextured materials.
    static const std::shared_ptr<Texture>& White();

    detail::GpuHandle gpu;

private:
    int width_, height_;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 1;
};

}  // namespace engine
