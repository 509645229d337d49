/*
 * Collects triangles with a normal and a colour for each corner and turns them into an
 * engine::Mesh. The shapes all end in Tri, which turns a triangle away from a given inside point,
 * so they only supply corners and a point within the solid. SetSubMesh selects the index list that
 * later triangles join. Build copies the lists one after another and leaves the builder unchanged.
 */
#include "content/mesh_builder.h"

#include <cmath>

namespace content::detail {

using engine::Color;
using engine::Quaternion;
using engine::Vector3;

// Lists are added but not removed, so going back to an earlier number appends to it. Starting with
// 2 creates lists 0 to 2, and Build keeps the empty ones so that the numbering holds.
void MeshBuilder::SetSubMesh(int s) {
    current_ = s;
    if (static_cast<int>(sub_.size()) <= s) sub_.resize(static_cast<size_t>(s + 1));
}

void MeshBuilder::Tri(Vector3 a, Vector3 b, Vector3 c, Vector3 inside, Color col) {
    Vector3 nrm = Vector3::Cross(b - a, c - a);
    Vector3 centre = (a + b + c) / 3.0f;
    // Clockwise seen from the front: the cross product of the edges points out.
    if (Vector3::Dot(nrm, centre - inside) < 0) {
        std::swap(b, c);
        nrm = -nrm;
    }
    nrm = nrm.normalized();
    // Corners are not shared between triangles: flat shading needs a separate normal at each, so
    // every triangle adds three vertices.
    uint32_t base = static_cast<uint32_t>(v_.size());
    for (Vector3 p : {a, b, c}) {
        v_.push_back(p);
        n_.push_back(nrm);
        c_.push_back(col);
    }
    for (uint32_t k = 0; k < 3; ++k) {
        sub_[static_cast<size_t>(current_)].push_back(base + k);
        indices_.push_back(base + k);
    }
}

void MeshBuilder::Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 inside, Color col) {
    // The split runs along a to c, so the corners must go round the outline in order.
    Tri(a, b, c, inside, col);
    Tri(a, c, d, inside, col);
}

void MeshBuilder::TwoSidedQuad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color col) {
    Vector3 nrm = Vector3::Cross(b - a, c - a).normalized();
    Vector3 centre = (a + b + c + d) / 4.0f;
    // One unit behind and one unit in front of the face serve as inside points, which makes the
    // two quads face opposite ways.
    Quad(a, b, c, d, centre - nrm, col);
    Quad(a, b, c, d, centre + nrm, col);
}

void MeshBuilder::Box(Vector3 c, Vector3 s, Quaternion rot, Color col, unsigned faces) {
    Vector3 h = s * 0.5f;
    Vector3 p[8] = {
        {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z},
        {-h.x, h.y, -h.z},  {h.x, h.y, -h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z},
    };
    for (auto& q : p) q = c + rot * q;
    Hexahedron(p, col, faces);
}

void MeshBuilder::Hexahedron(const Vector3 (&p)[8], Color col, unsigned faces) {
    // The mean of the corners serves as the inside point, which suits convex shapes.
    Vector3 centre;
    for (auto& q : p) centre += q;
    centre = centre / 8.0f;
    if (faces & kBottom) Quad(p[0], p[1], p[2], p[3], centre, col);
    if (faces & kTop) Quad(p[4], p[5], p[6], p[7], centre, col);
    // Sides in corner order: back (-z), right (+x), front (+z), left (-x) for a box.
    const unsigned side[4] = {kBack, kRight, kFront, kLeft};
    for (int i = 0; i < 4; ++i) {
        if (!(faces & side[i])) continue;
        // Wraps round to the first corner: the fourth side joins corners 3 and 0 with 4 and 7
        // above them.
        int j = (i + 1) % 4;
        Quad(p[i], p[j], p[j + 4], p[i + 4], centre, col);
    }
}

void MeshBuilder::Prism(Vector3 base, float r0, float r1, float height, int sides, Color col, float yawDeg, bool caps) {
    Vector3 top = base + Vector3{0, height, 0};
    // On the axis and below the top, so that it lies within a cone as well as a full prism.
    Vector3 inside = base + Vector3{0, height * 0.4f, 0};
    float yaw = yawDeg * engine::kDeg2Rad;
    auto ring = [&](Vector3 c, float r, int i) {
        // Angles start at +z and turn towards +x; with four sides and no yaw, corner 1 lies on +x.
        float a = yaw + 2 * engine::kPi * static_cast<float>(i) / sides;
        return c + Vector3{std::sin(a) * r, 0, std::cos(a) * r};
    };
    for (int i = 0; i < sides; ++i) {
        Vector3 b0 = ring(base, r0, i), b1 = ring(base, r0, i + 1);
        Vector3 t0 = ring(top, r1, i), t1 = ring(top, r1, i + 1);
        // With a top radius near zero, a quad's second triangle would have no area and so no
        // usable normal.
        if (r1 > 1e-4f) Quad(b0, b1, t1, t0, inside, col);
        else Tri(b0, b1, top, inside, col);
        if (caps) {
            Tri(base, b0, b1, inside, col);
            if (r1 > 1e-4f) Tri(top, t0, t1, inside, col);
        }
    }
}

void MeshBuilder::Blob(Vector3 c, Vector3 r, float yawDeg, Color col) {
    Quaternion q = Quaternion::Euler(0, yawDeg, 0);
    Vector3 px = c + q * Vector3{r.x, 0, 0}, nx = c + q * Vector3{-r.x, 0, 0};
    Vector3 pz = c + q * Vector3{0, 0, r.z}, nz = c + q * Vector3{0, 0, -r.z};
    // The lower tip is only 0.4 of the radius down, which flattens the underside.
    Vector3 py = c + Vector3{0, r.y, 0}, ny = c + Vector3{0, -r.y * 0.4f, 0};
    Vector3 ring[4] = {px, pz, nx, nz};
    for (int i = 0; i < 4; ++i) {
        Vector3 a = ring[i], b = ring[(i + 1) % 4];
        Tri(a, b, py, c, col);
        Tri(a, b, ny, c, col);
    }
}

std::shared_ptr<engine::Mesh> MeshBuilder::Build(const std::string& name) const {
    auto m = std::make_shared<engine::Mesh>();
    m->name = name;
    m->vertices = v_;
    m->normals = n_;
    m->colors = c_;
    m->uvs.assign(v_.size(), engine::Vector2{0, 0});
    for (auto& s : sub_) {
        engine::SubMesh sm;
        // Each range starts where the previous one ended: after a first list of 36 indices, the
        // second starts at 36.
        sm.firstIndex = static_cast<uint32_t>(m->indices.size());
        sm.indexCount = static_cast<uint32_t>(s.size());
        m->indices.insert(m->indices.end(), s.begin(), s.end());
        m->subMeshes.push_back(sm);
    }
    if (m->subMeshes.size() == 1) m->subMeshes.clear();
    m->RecalculateBounds();
    return m;
}

}  // namespace content::detail
