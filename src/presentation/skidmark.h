#pragma once
// Skidmark: the skid marks of every wheel of every car in one dynamic mesh. The last
// MAX_MARKS sections live in a ring; each section joins the previous section of its mark
// with one quad, so a mark is a strip of quads and the oldest sections are overwritten
// first. Vertex positions are world positions: the object sits at the origin unrotated.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/engine.h"

namespace engine {
class Material;
class Mesh;
class MeshRenderer;
}  // namespace engine

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct MarkSection {
    engine::Vector3 Pos;     // centre, lifted off the ground
    engine::Vector3 Normal;  // ground normal
    Vector4 Tangent;
    engine::Vector3 Posl;    // left edge
    engine::Vector3 Posr;    // right edge
    uint8_t Intensity = 0;   // 0..255, the mark's opacity
    int32_t LastIndex = 0;   // ring index of the previous section of the mark; -1 starts a mark
};

class Skidmark : public engine::Behaviour<Skidmark> {
public:
    static constexpr int32_t MAX_MARKS = 1024;
    static constexpr float MARK_WIDTH = 0.35f;       // m
    static constexpr float GROUND_OFFSET = 0.02f;    // m along the ground normal
    static constexpr float MIN_DISTANCE = 1.0f;      // m between consecutive sections of a mark
    static constexpr float MIN_SQR_DISTANCE = MIN_DISTANCE * MIN_DISTANCE;

    std::shared_ptr<engine::Material> skidmarksMaterial;  // setting
    int32_t markIndex = 0;  // ring slot of the next section
    std::vector<MarkSection> skidmarks;
    std::shared_ptr<engine::Mesh> marksMesh;
    engine::MeshRenderer* mr = nullptr;
    std::vector<engine::Vector3> vertices;
    std::vector<engine::Vector3> normals;
    std::vector<Vector4> tangents;
    std::vector<engine::Color> colors;  // alpha = intensity / 255
    std::vector<engine::Vector2> uvs;
    std::vector<uint32_t> triangles;
    bool updated = false;
    bool haveSetBounds = false;

    void Start() override;
    void LateUpdate() override;

    // Adds a section at `pos` to the mark whose last section is `lastIndex` (-1: a new
    // mark) and returns the index the caller keeps as its last section; -1 for a negative
    // intensity. A point closer than MIN_DISTANCE to the last section adds nothing.
    int32_t AddSkidMark(engine::Vector3 pos, engine::Vector3 normal, float intensity, int32_t lastIndex);

private:
    void Initialize();
    void UpdateSkidmarksMesh(int32_t c);
    bool initialized_ = false;
};

// The skid-mark material: dark, see-through, soft at the edges.
std::shared_ptr<engine::Material> MakeSkidmarkMaterial();
