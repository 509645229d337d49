/*
 * Computes mesh bounds and normals and builds the primitive shapes. Each primitive fills vertices,
 * normals and uvs together, indexes them as triangles and ends with RecalculateBounds. Winding
 * must be clockwise from the front: AddQuad settles it per quad, FixWinding corrects the cylinder
 * and sphere afterwards from their normals, and Plane emits the right order directly.
 */
#include "platform/render/mesh.h"

#include <cmath>

namespace engine {

// Works on corners because centre and extents both shift when one side grows; a point already
// inside leaves the box as it was, up to rounding.
void Bounds::Encapsulate(Vector3 p) {
    Vector3 lo = Vector3::Min(min(), p), hi = Vector3::Max(max(), p);
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
}

// Points on the faces count as inside.
bool Bounds::Contains(Vector3 p) const {
    Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

Bounds Bounds::Transformed(const Matrix4x4& m) const {
    // Centre moves by the matrix; extents by the absolute of its linear part.
    Vector3 c = m.MultiplyPoint(center);
    // Each corner is the centre plus or minus every extent, so the farthest reach along a world
    // axis sums absolute values. Extents (1, 1, 1) turned 45° about Y give x = 0.707 + 0.707 =
    // 1.414, while y stays 1.
    Vector3 e;
    for (int r = 0; r < 3; ++r)
        e[r] = std::fabs(m.at(r, 0)) * extents.x + std::fabs(m.at(r, 1)) * extents.y + std::fabs(m.at(r, 2)) * extents.z;
    return {c, e};
}

SubMesh Mesh::GetSubMesh(int i) const {
    // Without sub-meshes the index is ignored and the whole mesh is returned; otherwise an index
    // out of range, negative included, throws std::out_of_range.
    if (subMeshes.empty()) return {0, static_cast<uint32_t>(indices.size())};
    return subMeshes.at(static_cast<size_t>(i));
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3::zero());
    // Testing t + 2 avoids unsigned underflow on short arrays and drops an incomplete last
    // triangle: 7 indices give two triangles.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Left unnormalised on purpose: its length is twice the triangle's area, so larger faces
        // weigh more in the average.
        Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    // Vertices without a usable face have a zero sum, which has no direction, so they point up.
    for (auto& n : normals) n = n.sqrMagnitude() > 0 ? n.normalized() : Vector3::up();
    MarkDirty();
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = {};
        return;
    }
    // Starts from a real vertex, so a mesh far from the origin does not get a box stretched to
    // include it.
    Vector3 lo = vertices[0], hi = vertices[0];
    for (auto& v : vertices) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    bounds = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

namespace {

// Adds a quad p0..p3 (around its edge) facing `n`, flipping the winding if needed so that
// it is clockwise seen from the side `n` points to.
void AddQuad(Mesh& m, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 n) {
    // Taken before the vertices are appended, so quads can be added to a mesh that already has
    // some.
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    Vector3 ps[4] = {p0, p1, p2, p3};
    Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        m.vertices.push_back(ps[i]);
        m.normals.push_back(n);
        m.uvs.push_back(uv[i]);
    }
    // In the left-handed frame the cross product points to the side that sees the corners
    // clockwise. For a 1 × 1 Quad, (0, 1, 0) × (1, 1, 0) = (0, 0, -1), which agrees with its
    // normal, so the order is kept.
    bool front = Vector3::Dot(Vector3::Cross(p1 - p0, p2 - p0), n) > 0;
    if (front)
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else
        m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

void FixWinding(Mesh& m) {
    // For primitives built around the origin: a triangle faces away from the centre.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        Vector3 a = m.vertices[m.indices[t]], b = m.vertices[m.indices[t + 1]], c = m.vertices[m.indices[t + 2]];
        // Outwardness is read from the stored normals, so they must be filled in first. Summing
        // all three gives a direction for the whole triangle on curved surfaces.
        Vector3 n = m.normals[m.indices[t]] + m.normals[m.indices[t + 1]] + m.normals[m.indices[t + 2]];
        if (Vector3::Dot(Vector3::Cross(b - a, c - a), n) < 0) std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
}

}  // namespace

// Every face gets four vertices of its own, 24 in all, because corners shared between faces could
// not keep flat normals and separate uvs.
std::shared_ptr<Mesh> Mesh::Box(Vector3 size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Box";
    Vector3 h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        for (int s = -1; s <= 1; s += 2) {
            Vector3 n;
            n[axis] = static_cast<float>(s);
            // The other two axes, wrapping round: for axis 1 they are 2 and 0. The corner order
            // winds towards the negative side, so AddQuad flips the positive faces.
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            auto corner = [&](float a, float b) {
                Vector3 p;
                p[axis] = h[axis] * s;
                p[u] = h[u] * a;
                p[v] = h[v] * b;
                return p;
            };
            AddQuad(*m, corner(-1, -1), corner(-1, 1), corner(1, 1), corner(1, -1), n);
        }
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "Cylinder";
    segments = std::max(3, segments);
    float hh = height * 0.5f;
    // Side: a ring of vertex pairs.
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        Vector3 n{std::sin(a), 0, std::cos(a)};
        float u = static_cast<float>(i) / static_cast<float>(segments);
        m->vertices.push_back({n.x * radius, -hh, n.z * radius});
        m->vertices.push_back({n.x * radius, hh, n.z * radius});
        m->normals.push_back(n);
        m->normals.push_back(n);
        m->uvs.push_back({u, 0});
        m->uvs.push_back({u, 1});
        if (i < segments) {
            // The pair at b + 2 and b + 3 is added by the next pass, so the last pass adds no
            // triangles.
            uint32_t b = static_cast<uint32_t>(2 * i);
            m->indices.insert(m->indices.end(), {b, b + 1, b + 3, b, b + 3, b + 2});
        }
    }
    // Caps: a fan each.
    for (int s = -1; s <= 1; s += 2) {
        // Caps repeat the rim vertices because their normals point along Y, not outwards. The
        // centre comes first, so the rim starts at c + 1.
        uint32_t c = static_cast<uint32_t>(m->vertices.size());
        Vector3 n{0, static_cast<float>(s), 0};
        m->vertices.push_back({0, hh * s, 0});
        m->normals.push_back(n);
        m->uvs.push_back({0.5f, 0.5f});
        for (int i = 0; i <= segments; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            m->vertices.push_back({std::sin(a) * radius, hh * s, std::cos(a) * radius});
            m->normals.push_back(n);
            m->uvs.push_back({0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f});
            if (i < segments) m->indices.insert(m->indices.end(), {c, c + 1 + i, c + 2 + i});
        }
    }
    FixWinding(*m);
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "Sphere";
    segments = std::max(4, segments);
    // Half as many rings as segments keeps the angular steps about equal, since latitude spans
    // only half a turn.
    int rings = segments / 2;
    for (int r = 0; r <= rings; ++r) {
        // Runs from the bottom pole (y = -radius) to the top. Each pole is a full row of
        // practically coincident vertices that differ in u.
        float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            float th = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vector3 n{std::sin(phi) * std::sin(th), -std::cos(phi), std::sin(phi) * std::cos(th)};
            m->vertices.push_back(n * radius);
            m->normals.push_back(n);
            m->uvs.push_back({static_cast<float>(s) / segments, static_cast<float>(r) / rings});
        }
    }
    uint32_t w = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // Rows are w vertices long, so a + w is the vertex one ring up. With 16 segments w is
            // 17, and ring 1, segment 2 gives 19 and 36.
            uint32_t a = static_cast<uint32_t>(r) * w + static_cast<uint32_t>(s);
            m->indices.insert(m->indices.end(), {a, a + w, a + w + 1, a, a + w + 1, a + 1});
        }
    FixWinding(*m);
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> Mesh::Quad(float width, float height) {
    auto m = std::make_shared<Mesh>();
    m->name = "Quad";
    float w = width * 0.5f, h = height * 0.5f;
    AddQuad(*m, {-w, -h, 0}, {-w, h, 0}, {w, h, 0}, {w, -h, 0}, {0, 0, -1});
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> Mesh::Plane(float width, float depth, int cells) {
    auto m = std::make_shared<Mesh>();
    m->name = "Plane";
    // At least one cell, which also keeps the uv divisions below from dividing by zero.
    cells = std::max(1, cells);
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            float u = static_cast<float>(x) / cells, v = static_cast<float>(z) / cells;
            m->vertices.push_back({(u - 0.5f) * width, 0, (v - 0.5f) * depth});
            m->normals.push_back(Vector3::up());
            m->uvs.push_back({u, v});
        }
    // One more vertex than cells per row: 10 cells give 11 × 11 = 121 vertices.
    uint32_t w = static_cast<uint32_t>(cells + 1);
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            uint32_t a = static_cast<uint32_t>(z) * w + static_cast<uint32_t>(x);
            // (x,z) → (x,z+1) → (x+1,z+1): clockwise seen from above.
            m->indices.insert(m->indices.end(), {a, a + w, a + w + 1, a, a + w + 1, a + 1});
        }
    m->RecalculateBounds();
    return m;
}

}  // namespace engine
