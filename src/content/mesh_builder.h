#pragma once
// Builds small flat-shaded meshes from boxes, prisms and blobs (internal to content):
// decoration, walls, the start gantry and car bodies.

#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/mesh.h"

namespace content::detail {

class MeshBuilder {
public:
    // Triangles go to sub-mesh `s` from now on (one material each).
    void SetSubMesh(int s);
    // A triangle facing away from `inside` (winding fixed to match).
    void Tri(engine::Vector3 a, engine::Vector3 b, engine::Vector3 c, engine::Vector3 inside, engine::Color col);
    void Quad(engine::Vector3 a, engine::Vector3 b, engine::Vector3 c, engine::Vector3 d, engine::Vector3 inside,
              engine::Color col);
    // Both faces of a quad (leaves, banners).
    void TwoSidedQuad(engine::Vector3 a, engine::Vector3 b, engine::Vector3 c, engine::Vector3 d, engine::Color col);
    // Faces of a box, to leave out the ones nobody sees (under a post, the ends of a rail).
    enum Faces : unsigned { kBottom = 1, kTop = 2, kBack = 4, kRight = 8, kFront = 16, kLeft = 32, kAll = 63 };
    // A box of `size` centred at `c`, turned by `rot`.
    void Box(engine::Vector3 c, engine::Vector3 size, engine::Quaternion rot, engine::Color col, unsigned faces = kAll);
    // Eight corners given directly (bottom four then top four, each counter-clockwise seen
    // from above): wedges and tapered cabins.
    void Hexahedron(const engine::Vector3 (&p)[8], engine::Color col, unsigned faces = kAll);
    // A prism or frustum standing on `base`: `sides` faces, radius r0 at the bottom and r1
    // at the top (0: a cone).
    void Prism(engine::Vector3 base, float r0, float r1, float height, int sides, engine::Color col,
               float yawDeg = 0, bool caps = true);
    // A lumpy blob (octahedron) with radii along x, y, z.
    void Blob(engine::Vector3 c, engine::Vector3 radii, float yawDeg, engine::Color col);

    int triangleCount() const { return static_cast<int>(indices_.size() / 3); }
    bool empty() const { return indices_.empty(); }
    std::shared_ptr<engine::Mesh> Build(const std::string& name) const;

private:
    std::vector<engine::Vector3> v_, n_;
    std::vector<engine::Color> c_;
    std::vector<std::vector<uint32_t>> sub_{1};
    std::vector<uint32_t> indices_;  // all, for counting
    int current_ = 0;
};

}  // namespace content::detail
