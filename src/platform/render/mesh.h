#pragma once
// Triangle meshes: vertex arrays on the CPU side, uploaded by the renderer when they change.
// A mesh is shared (std::shared_ptr) between renderers and colliders; a dynamic mesh (skid
// marks) rewrites its arrays and calls MarkDirty() so that the next frame re-uploads them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/gpu_handle.h"

namespace engine {

// Axis-aligned box.
struct Bounds {
    Vector3 center;
    Vector3 extents;  // half size
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.0f; }
    void Encapsulate(Vector3 p);
    bool Contains(Vector3 p) const;
    // The box of this box moved by a matrix (all eight corners).
    Bounds Transformed(const Matrix4x4& m) const;
};

// A range of `indices` drawn with one material (material i of the renderer draws sub-mesh i).
struct SubMesh {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

class Mesh {
public:
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;  // one per vertex, or empty (flat look computed by RecalculateNormals)
    std::vector<Vector2> uvs;      // one per vertex, or empty
    std::vector<Color> colors;     // one per vertex, or empty (white)
    std::vector<uint32_t> indices;  // triangles, clockwise seen from the front (left-handed frame)
    // Empty: one sub-mesh covering all indices.
    std::vector<SubMesh> subMeshes;
    // Rewritten often: uploaded with a streaming usage hint.
    bool dynamic = false;

    int subMeshCount() const { return subMeshes.empty() ? 1 : static_cast<int>(subMeshes.size()); }
    SubMesh GetSubMesh(int i) const;
    int triangleCount() const { return static_cast<int>(indices.size() / 3); }

    // Call after changing any array so that the renderer uploads it again.
    void MarkDirty() { ++version_; }
    uint64_t version() const { return version_; }

    // Smooth normals from the triangles (shared vertices average their faces).
    void RecalculateNormals();
    void RecalculateBounds();
    // Set by RecalculateBounds or by hand (a dynamic mesh sets a large box once).
    Bounds bounds;

    // Primitives centred on the origin, normals out, uvs 0..1 per face.
    static std::shared_ptr<Mesh> Box(Vector3 size = {1, 1, 1});
    // Along Y, from -height/2 to +height/2.
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 16);
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 16);
    // In the XY plane, facing -Z (seen by a camera looking along +Z).
    static std::shared_ptr<Mesh> Quad(float width = 1, float height = 1);
    // In the XZ plane, facing up, with `cells` × `cells` squares.
    static std::shared_ptr<Mesh> Plane(float width = 10, float depth = 10, int cells = 10);

    // GPU side, managed by the renderer.
    detail::GpuHandle gpu;

private:
    uint64_t version_ = 1;
};

}  // namespace engine
