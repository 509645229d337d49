/*
 * Keeps a ring of mark sections and mirrors it in vertex and index arrays of fixed size.
 * AddSkidMark writes one section, derives its edges from the direction travelled, and has
 * UpdateSkidmarksMesh fill the quad belonging to that ring slot. LateUpdate then copies the arrays
 * into the mesh, once for however many sections were added since its last run. Callers hold the
 * returned index and pass it back to continue their own strip, which lets many wheels share one
 * ring.
 */
#include "presentation/skidmark.h"

#include <algorithm>
#include <cmath>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture.h"

using engine::Vector3;

void Skidmark::Start() { Initialize(); }

// Runs once, from Start or from the first AddSkidMark, whichever comes first, so a wheel may draw
// before Start has run.
void Skidmark::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    skidmarks.assign(MAX_MARKS, MarkSection{});
    if (gameObject()) {
        mr = GetComponent<engine::MeshRenderer>();
        if (!mr) mr = gameObject()->AddComponent<engine::MeshRenderer>();
    }
    marksMesh = std::make_shared<engine::Mesh>();
    marksMesh->name = "Skidmarks";
    marksMesh->dynamic = true;
    const size_t nv = static_cast<size_t>(MAX_MARKS) * 4;
    vertices.assign(nv, Vector3{});
    normals.assign(nv, Vector3{});
    tangents.assign(nv, Vector4{});
    colors.assign(nv, engine::Color{0, 0, 0, 0});
    uvs.assign(nv, engine::Vector2{});
    // The arrays never grow: 1024 slots need 4096 vertices and 6144 indices. Unused slots keep all
    // indices at 0, which makes triangles without area that draw nothing.
    triangles.assign(static_cast<size_t>(MAX_MARKS) * 6, 0u);
    if (mr) {
        mr->mesh = marksMesh;
        mr->materials.clear();
        if (skidmarksMaterial) mr->materials.push_back(skidmarksMaterial);
    }
}

int32_t Skidmark::AddSkidMark(Vector3 pos, Vector3 normal, float intensity, int32_t lastIndex) {
    Initialize();
    if (intensity > 1) intensity = 1;
    if (intensity < 0) return -1;
    // An index outside the ring can only start a new mark.
    if (lastIndex < -1 || lastIndex >= MAX_MARKS) lastIndex = -1;
    // Returning the old index keeps measuring from the last section laid, so short steps add up:
    // at 0.3 m a frame, a new section comes about every fourth frame.
    if (lastIndex != -1 && (pos - skidmarks[static_cast<size_t>(lastIndex)].Pos).sqrMagnitude() < MIN_SQR_DISTANCE)
        return lastIndex;

    const int32_t c = markIndex;
    MarkSection& cur = skidmarks[static_cast<size_t>(c)];
    cur.Pos = pos + normal * GROUND_OFFSET;
    cur.Normal = normal;
    // Maps 0..1 to a byte by truncation: 0.75 becomes 191.
    cur.Intensity = static_cast<uint8_t>(intensity * 255.0f);
    cur.LastIndex = lastIndex;
    if (lastIndex != -1) {
        MarkSection& prev = skidmarks[static_cast<size_t>(lastIndex)];
        // The strip's sideways direction lies across both the travel and the ground normal. Moving
        // along +z on flat ground gives side (-1, 0, 0), so the edges lie at x -0.175 and +0.175
        // from the centre.
        const Vector3 side = Vector3::Cross(cur.Pos - prev.Pos, normal).normalized();
        const Vector3 half = side * (MARK_WIDTH * 0.5f);
        cur.Posl = cur.Pos + half;
        cur.Posr = cur.Pos - half;
        cur.Tangent = {side.x, side.y, side.z, 1};
        // A first section has no direction of its own, so it borrows the edges and tangent of the
        // second. This must happen before the mesh update below reads them.
        if (prev.LastIndex == -1) {
            prev.Tangent = cur.Tangent;
            prev.Posl = prev.Pos + half;
            prev.Posr = prev.Pos - half;
        }
    }
    UpdateSkidmarksMesh(c);
    // Slot 1023 is followed by slot 0, which then replaces the oldest section.
    markIndex = (c + 1) % MAX_MARKS;
    return c;
}

void Skidmark::UpdateSkidmarksMesh(int32_t c) {
    const MarkSection& cur = skidmarks[static_cast<size_t>(c)];
    if (cur.LastIndex == -1) return;  // a mark's first section has nothing to join yet
    const MarkSection& prev = skidmarks[static_cast<size_t>(cur.LastIndex)];
    // Slot c owns vertices 4c to 4c+3 and indices 6c to 6c+5. Slot 3 uses vertices 12 to 15 with
    // triangles 12, 14, 13 and 14, 15, 13, so overwriting a slot leaves the other quads untouched.
    const size_t v = static_cast<size_t>(c) * 4;
    const float pa = prev.Intensity / 255.0f, ca = cur.Intensity / 255.0f;
    vertices[v] = prev.Posl;
    vertices[v + 1] = prev.Posr;
    vertices[v + 2] = cur.Posl;
    vertices[v + 3] = cur.Posr;
    normals[v] = normals[v + 1] = prev.Normal;
    normals[v + 2] = normals[v + 3] = cur.Normal;
    tangents[v] = tangents[v + 1] = prev.Tangent;
    tangents[v + 2] = tangents[v + 3] = cur.Tangent;
    // Each end carries its own section's alpha, so opacity blends along the quad where the
    // intensity changes.
    colors[v] = colors[v + 1] = engine::Color{0, 0, 0, pa};
    colors[v + 2] = colors[v + 3] = engine::Color{0, 0, 0, ca};
    // Every quad spans the full texture length, so the tread pattern repeats once per section.
    uvs[v] = {0, 0};
    uvs[v + 1] = {1, 0};
    uvs[v + 2] = {0, 1};
    uvs[v + 3] = {1, 1};
    const size_t t = static_cast<size_t>(c) * 6;
    const auto base = static_cast<uint32_t>(v);
    triangles[t] = base;
    triangles[t + 1] = base + 2;
    triangles[t + 2] = base + 1;
    triangles[t + 3] = base + 2;
    triangles[t + 4] = base + 3;
    triangles[t + 5] = base + 1;
    updated = true;
}

void Skidmark::LateUpdate() {
    // The arrays are copied whole, so frames without a new section skip the work.
    if (!updated || !marksMesh) return;
    updated = false;
    marksMesh->vertices = vertices;
    marksMesh->normals = normals;
    marksMesh->colors = colors;
    marksMesh->uvs = uvs;
    marksMesh->indices = triangles;
    if (!haveSetBounds) {
        // Never culled, and never a bounds recomputation for a mesh that spans the track.
        marksMesh->bounds = engine::Bounds{Vector3{}, Vector3{5000, 5000, 5000}};
        haveSetBounds = true;
    }
    marksMesh->MarkDirty();
    if (mr) mr->mesh = marksMesh;
}

std::shared_ptr<engine::Material> MakeSkidmarkMaterial() {
    auto tex = engine::Texture::Procedural("Skidmark", 16, 64, [](float u, float v) {
        // Solid in the middle, fading at the edges, with a faint tread pattern along it.
        const float edge = std::clamp(1.0f - std::fabs(u - 0.5f) * 2.0f, 0.0f, 1.0f);
        // Four waves along the length, varying the alpha between 0.6 and 1.0.
        const float tread = 0.8f + 0.2f * std::sin(v * 6.2831853f * 4.0f);
        // The factor 2.5 widens the solid part: full strength holds from u 0.2 to 0.8, while u 0.1
        // gives half before the tread is applied.
        const float a = std::min(1.0f, edge * 2.5f) * tread;
        return engine::Color{1, 1, 1, a};
    });
    auto mat = std::make_shared<engine::Material>("Skidmarks", engine::Color{0.16f, 0.13f, 0.1f, 0.8f},
                                                  engine::Shader::Transparent);
    mat->mainTexture = tex;
    mat->doubleSided = true;
    return mat;
}
