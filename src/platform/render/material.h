#pragma once
// How a surface looks: a colour, a main texture and one of the renderer's shaders.
// Materials are shared between renderers; a renderer that needs its own colour takes
// its own copy (MeshRenderer::instanceMaterial).

#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace engine {

enum class Shader {
    Opaque,       // lit by the sun and the ambient light, fogged
    Unlit,        // colour × texture, fogged
    Transparent,  // lit, alpha-blended (colour alpha × texture alpha), no depth write
    Particle,     // unlit, alpha-blended billboards
    Additive,     // unlit, added to what is behind
};

// Draw order buckets: lower queues draw first.
namespace RenderQueue {
constexpr int Background = 1000;
constexpr int Geometry = 2000;
constexpr int AlphaTest = 2450;
constexpr int Transparent = 3000;
constexpr int Overlay = 4000;
}  // namespace RenderQueue

class Material {
public:
    Material() = default;
    explicit Material(std::string name_, Color c = Color::white(), Shader s = Shader::Opaque)
        : name(std::move(name_)), color(c), shader(s) {}

    std::string name;
    Color color = Color::white();
    std::shared_ptr<Texture> mainTexture;  // null: white
    Vector2 mainTextureScale{1, 1};        // uv tiling
    Vector2 mainTextureOffset{0, 0};
    Shader shader = Shader::Opaque;
    // -1: from the shader (Geometry for Opaque/Unlit, Transparent for the blended ones).
    int renderQueue = -1;
    bool doubleSided = false;

    int effectiveRenderQueue() const;
    bool blended() const { return shader == Shader::Transparent || shader == Shader::Particle || shader == Shader::Additive; }
    std::shared_ptr<Material> Copy() const { return std::make_shared<Material>(*this); }
};

}  // namespace engine
