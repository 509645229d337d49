/*
 * Turns the plain data of a TrackDef into scene objects under one root, with BuildTrackWorld as
 * the entry point. The terrain, wall boxes and gantry posts carry the colliders; decoration is
 * only drawn. Wall rails and decoration get no object each: BuildWalls and AddDecor append their
 * geometry to one shared ChunkedMeshes, and its Emit makes the mesh objects, so Emit has to run
 * after both. The sun object carries the light and also the scene's ambient, fog and sky settings.
 */
#include "content/track_world.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "content/content.h"
#include "content/mesh_builder.h"
#include "platform/physics/collider.h"
#include "platform/physics/terrain.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/terrain_renderer.h"
#include "platform/render/texture.h"

namespace content {

using detail::MeshBuilder;
using engine::Color;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

namespace {

// Scales the three colour channels and leaves alpha alone. Nothing is clamped, so a factor above 1
// brightens and can carry a pale colour past 1.
Color Shade(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Decoration in one merged mesh per square of the ground, so that a few draw calls cover
// it and the squares out of view are culled.
class ChunkedMeshes {
public:
    ChunkedMeshes(const TerrainDef& t, int cells) : t_(t), cells_(cells) {}
    MeshBuilder& At(Vector3 p) {
        // Maps the position to a square: with origin.x -250, size.x 500 and 6 cells, x = 0 gives
        // 250 / 500 * 6 = 3. The far edge would give 6 and is clamped to 5, and points outside the
        // terrain land in the border squares.
        int cx = std::clamp(static_cast<int>((p.x - t_.origin.x) / t_.size.x * cells_), 0, cells_ - 1);
        int cz = std::clamp(static_cast<int>((p.z - t_.origin.z) / t_.size.z * cells_), 0, cells_ - 1);
        // Keys run row by row, so cz 2 and cx 3 of 6 cells give 15. The map creates the builder on
        // first use, and its nodes do not move, so a returned reference survives later calls.
        return chunks_[cz * cells_ + cx];
    }
    void Emit(engine::Engine& e, GameObject& parent, const std::string& name, std::shared_ptr<engine::Material> mat) {
        for (auto& [k, b] : chunks_) {
            // A square can have a builder that received no geometry; it gets no object.
            if (b.empty()) continue;
            auto* o = e.CreateObject(name + "_" + std::to_string(k), &parent.transform);
            o->AddComponent<engine::MeshRenderer>(b.Build(o->name), mat);
        }
    }

private:
    // Held by reference: the TerrainDef must outlive this object.
    const TerrainDef& t_;
    int cells_;
    std::map<int, MeshBuilder> chunks_;
};

void AddDecor(MeshBuilder& b, const DecorItem& d, uint32_t salt) {
    std::mt19937 rng(static_cast<uint32_t>(d.position.x * 13.1f + d.position.z * 7.7f) ^ salt);
    // Used as a factor on colours and on some sizes, so that neighbours of one kind differ by up
    // to 15 % either way.
    std::uniform_real_distribution<float> u(0.85f, 1.15f);
    const float s = d.scale;
    const Vector3 p = d.position;
    switch (d.kind) {
        case DecorKind::Tree: {
            // The trunk starts 0.3 m below the ground point, so that its foot does not hang free
            // on a slope. The other trunks below do the same with their own depths.
            b.Prism(p - Vector3{0, 0.3f, 0}, 0.25f * s, 0.18f * s, 2.6f * s, 5, {0.38f, 0.27f, 0.17f, 1}, d.yaw);
            Color leaf = Shade({0.24f, 0.45f, 0.18f, 1}, u(rng));
            b.Blob(p + Vector3{0, 3.6f * s, 0}, Vector3{2.0f, 2.0f, 2.0f} * s, d.yaw, leaf);
            break;
        }
        case DecorKind::Pine: {
            b.Prism(p - Vector3{0, 0.3f, 0}, 0.22f * s, 0.15f * s, 1.6f * s, 5, {0.34f, 0.24f, 0.15f, 1}, d.yaw, false);
            Color needle = Shade({0.15f, 0.32f, 0.18f, 1}, u(rng));
            // Two cones, as the top radius is 0. At scale 1 the lower spans 1.2 to 4.8 m and the
            // upper 3.4 to 6.4 m, so they overlap; the upper is turned by 30 degrees, half of a
            // six-sided cone's 60, to set its corners over the lower one's faces.
            b.Prism(p + Vector3{0, 1.2f * s, 0}, 2.0f * s, 0, 3.6f * s, 6, needle, d.yaw, false);
            b.Prism(p + Vector3{0, 3.4f * s, 0}, 1.4f * s, 0, 3.0f * s, 6, Shade(needle, 1.1f), d.yaw + 30, false);
            break;
        }
        case DecorKind::Palm: {
            Color trunk{0.45f, 0.36f, 0.24f, 1};
            float h = 6.5f * s;
            Vector3 lean = Quaternion::Euler(0, d.yaw, 0) * Vector3{0, 0, 0.9f * s};
            b.Prism(p - Vector3{0, 0.3f, 0}, 0.3f * s, 0.2f * s, h * 0.5f, 5, trunk, d.yaw, false);
            // The bend is made of two straight pieces. At scale 1 the lower ends at 3.25 - 0.3 =
            // 2.95 m and this one starts at 2.9 m, shifted by 0.4 of the lean; the 5 cm overlap
            // hides the joint and stays the same at other scales.
            b.Prism(p + Vector3{0, h * 0.5f - 0.35f, 0} + lean * 0.4f, 0.2f * s, 0.16f * s, h * 0.5f, 5, trunk, d.yaw, false);
            Vector3 top = p + Vector3{0, h, 0} + lean;
            Color leaf = Shade({0.22f, 0.5f, 0.2f, 1}, u(rng));
            // Five leaves at 72 degree steps close the circle. Each rises 0.2 m at its middle and
            // drops 1.4 m at its tip (scale 1), which makes it arch, and it is two-sided because
            // it is also seen from below.
            for (int k = 0; k < 5; ++k) {
                Quaternion q = Quaternion::Euler(0, d.yaw + 72.0f * k, 0);
                Vector3 dir = q * Vector3{0, 0, 1}, side = q * Vector3{0.5f * s, 0, 0};
                Vector3 tip = top + dir * (3.2f * s) + Vector3{0, -1.4f * s, 0};
                Vector3 mid = top + dir * (1.6f * s) + Vector3{0, 0.2f * s, 0};
                b.TwoSidedQuad(top, mid + side, tip, mid - side, leaf);
            }
            break;
        }
        case DecorKind::Bush: {
            Color c = Shade({0.25f, 0.42f, 0.2f, 1}, u(rng));
            b.Blob(p + Vector3{0, 0.5f * s, 0}, Vector3{1.3f * u(rng), 0.9f, 1.2f * u(rng)} * s, d.yaw, c);
            break;
        }
        case DecorKind::Rock: {
            Color c = Shade({0.5f, 0.47f, 0.44f, 1}, u(rng));
            b.Blob(p + Vector3{0, 0.4f * s, 0}, Vector3{1.6f * u(rng), 1.2f * u(rng), 1.3f * u(rng)} * s, d.yaw, c);
            break;
        }
        case DecorKind::Cactus: {
            Color c = Shade({0.3f, 0.5f, 0.28f, 1}, u(rng));
            Quaternion q = Quaternion::Euler(0, d.yaw, 0);
            b.Prism(p - Vector3{0, 0.2f, 0}, 0.32f * s, 0.26f * s, 3.4f * s, 6, c, d.yaw);
            // Each arm is a level stub with an upright on its outer end. The stub begins inside
            // the trunk (0.55 - 0.4 = 0.15 m from the axis at scale 1), and the offsets are turned
            // by the yaw so that the arms stay attached.
            b.Box(p + q * Vector3{0.55f * s, 1.5f * s, 0}, Vector3{0.8f, 0.35f, 0.35f} * s, q, c);
            b.Prism(p + q * Vector3{0.85f * s, 1.4f * s, 0}, 0.2f * s, 0.16f * s, 1.3f * s, 5, c, d.yaw);
            b.Box(p + q * Vector3{-0.5f * s, 2.1f * s, 0}, Vector3{0.7f, 0.3f, 0.3f} * s, q, c);
            b.Prism(p + q * Vector3{-0.75f * s, 2.0f * s, 0}, 0.17f * s, 0.14f * s, 1.0f * s, 5, c, d.yaw);
            break;
        }
        case DecorKind::SnowBank: {
            Color c = Shade({0.92f, 0.94f, 0.98f, 1}, u(rng) * 0.98f);
            b.Blob(p + Vector3{0, 0.2f * s, 0}, Vector3{3.0f * u(rng), 1.1f, 1.6f} * s, d.yaw, c);
            break;
        }
        case DecorKind::TyreStack: {
            // Three tyres of fixed size, whatever the item's scale: 0.34 m high at 0.35 m steps,
            // the middle one pale.
            for (int k = 0; k < 3; ++k) {
                Color c = k == 1 ? Color{0.85f, 0.85f, 0.85f, 1} : Color{0.1f, 0.1f, 0.1f, 1};
                b.Prism(p + Vector3{0, 0.35f * k - 0.05f, 0}, 0.42f, 0.42f, 0.34f, 8, c, d.yaw);
            }
            break;
        }
        case DecorKind::Fence:
        case DecorKind::Post: b.Box(p + Vector3{0, 0.5f * s, 0}, Vector3{0.15f, 1.0f, 0.15f} * s, Quaternion::identity(), {0.4f, 0.3f, 0.2f, 1}); break;
    }
}

std::shared_ptr<engine::Texture> CheckerTexture(const std::string& name, int cells) {
    // There are four times as many squares along u as along v: with cells = 2, 8 across and 2
    // rows. The colour alternates with the parity of column plus row.
    return engine::Texture::Procedural(name, 64, 64, [cells](float u, float v) {
        int a = static_cast<int>(u * cells * 4), b = static_cast<int>(v * cells);
        return ((a + b) % 2 == 0) ? Color{0.95f, 0.95f, 0.95f, 1} : Color{0.08f, 0.08f, 0.08f, 1};
    });
}

void BuildTerrain(engine::Engine& e, GameObject& root, const TrackDef& t) {
    auto data = std::make_shared<engine::TerrainData>();
    data->size = t.terrain.size;
    data->SetHeights(t.terrain.resolution, t.terrain.heights01);
    // The 4 is the number of weights per alpha sample. The layers pushed below must keep the same
    // order as those weights, or the ground shows the wrong textures.
    data->SetAlphamaps(t.terrain.alphaSize, t.terrain.alphaSize, 4, t.terrain.alpha);
    for (auto& l : t.terrain.layers)
        data->terrainLayers.push_back({l.texture, SurfaceTexture(e, l.texture), {l.tileSize, l.tileSize}});
    auto* o = e.CreateObject("Terrain", &root.transform);
    o->transform.SetPosition(t.terrain.origin);
    auto* col = o->AddComponent<engine::TerrainCollider>();
    // The collider and the renderer share one TerrainData, so the cars drive on the same heights
    // that are drawn.
    col->terrainData = data;
    auto* r = o->AddComponent<engine::TerrainRenderer>();
    r->terrainData = data;
    r->lodDistance = 60;  // m; the far hills need less detail than the road
}

// Invisible boxes that stop the cars, and low fence rails drawn along them.
void BuildWalls(engine::Engine& e, GameObject& root, const TrackDef& t, ChunkedMeshes& looks) {
    auto* walls = e.CreateObject("Walls", &root.transform);
    const float below = 2.0f;  // m the box reaches under the ground, so cars cannot slip under
    Color rail = t.roadSurface == Surface::Snow ? Color{0.75f, 0.2f, 0.15f, 1} : Color{0.55f, 0.42f, 0.28f, 1};
    Color post{0.35f, 0.26f, 0.18f, 1};
    for (auto& line : t.wallLines) {
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            Vector3 a = line[i], b = line[i + 1];
            // The height difference is left out of the direction, which keeps the boxes upright on
            // slopes.
            Vector3 d{b.x - a.x, 0, b.z - a.z};
            float len = d.magnitude();
            // Besides dropping tiny pieces, this keeps the division by len below away from zero.
            if (len < 0.2f) continue;
            float base = std::min(a.y, b.y);
            float rise = std::abs(a.y - b.y);
            Vector3 mid{(a.x + b.x) * 0.5f, base, (a.z + b.z) * 0.5f};
            Quaternion rot = Quaternion::LookRotation(d / len);
            auto* w = e.CreateObject("Wall", &walls->transform);
            w->tag = "Wall";
            w->transform.SetPositionAndRotation(mid, rot);
            auto* box = w->AddComponent<engine::BoxCollider>();
            // The box starts from the lower end and adds the rise, so its top clears the higher
            // end by the full wall height. With ends at 1.0 and 1.5 m and a wall height of 1.2, h
            // is 3.7 and the box reaches from 2 m below the base to 1.7 m above it, 2.7 m in world
            // height.
            float h = t.wallHeight + rise + below;
            // The extra 0.4 m lets neighbouring boxes overlap, which closes the gaps at bends.
            box->size = {0.6f, h, len + 0.4f};
            box->center = {0, h * 0.5f - below, 0};
            if (t.wallsVisible && i % 2 == 0) {
                // One rail over two wall boxes and a post at every other point; the faces
                // that touch the ground or the next rail are left out.
                Vector3 c = i + 2 < line.size() ? line[i + 2] : b;
                auto& mb = looks.At(mid);
                // Unlike the box, the rail takes the height of both its ends and so tilts with the
                // ground, at three quarters of the wall height.
                Vector3 ra{a.x, a.y + t.wallHeight * 0.75f, a.z}, rc{c.x, c.y + t.wallHeight * 0.75f, c.z};
                Vector3 dir = rc - ra;
                using MB = MeshBuilder;
                mb.Box((ra + rc) * 0.5f, {0.12f, 0.22f, dir.magnitude() + 0.1f}, Quaternion::LookRotation(dir.normalized()), rail,
                       MB::kTop | MB::kLeft | MB::kRight);
                // The post is sunk 0.4 m: at a wall height of 1.2 its centre is at 0.4 and its
                // length 1.6, which gives -0.4 to 1.2 m.
                mb.Box(a + Vector3{0, t.wallHeight * 0.5f - 0.2f, 0}, {0.16f, t.wallHeight + 0.4f, 0.16f}, rot, post,
                       MB::kAll & ~MB::kBottom);
            }
        }
    }
}

void BuildGantry(engine::Engine& e, GameObject& root, const TrackDef& t) {
    const auto& p = t.PointAt(0);
    Vector3 right = Vector3::Cross(Vector3::up(), p.forward).normalized();
    Quaternion rot = Quaternion::LookRotation(p.forward);
    // The posts stand 1.5 m outside the road's edges; a 12 m road gives 7.5 m from the centre
    // line.
    float half = p.width * 0.5f + 1.5f;
    auto* g = e.CreateObject("StartGantry", &root.transform);
    MeshBuilder frame;
    Color steel{0.7f, 0.7f, 0.72f, 1};
    for (float side : {-1.0f, 1.0f}) {
        Vector3 foot = p.position + right * (side * half);
        // The ground beside the road can lie higher or lower than the centre line, so each foot
        // takes the terrain's height.
        foot.y = t.terrain.HeightAt(foot.x, foot.z);
        frame.Box(foot + Vector3{0, 3.2f, 0}, {0.5f, 6.8f, 0.5f}, rot, steel);
        // This object only carries the collider; the visible post is part of the frame mesh, whose
        // boxes are given in world positions.
        auto* post = e.CreateObject("GantryPost", &g->transform);
        post->tag = "Wall";
        post->transform.SetPositionAndRotation(foot, rot);
        auto* c = post->AddComponent<engine::BoxCollider>();
        c->size = {0.6f, 8, 0.6f};
        c->center = {0, 3, 0};
    }
    Vector3 top = p.position + Vector3{0, 6.2f, 0};
    frame.Box(top, {half * 2 + 0.5f, 0.4f, 0.4f}, rot, steel);
    auto* f = e.CreateObject("GantryFrame", &g->transform);
    f->AddComponent<engine::MeshRenderer>(frame.Build("GantryFrame"), std::make_shared<engine::Material>("Gantry"));

    // Checkered banner under the beam and a chequered strip across the road.
    auto checker = CheckerTexture("Checker", 2);
    auto banner = std::make_shared<engine::Material>("Banner", Color::white(), engine::Shader::Opaque);
    banner->mainTexture = checker;
    banner->doubleSided = true;
    // One repeat for every 2 m, since the banner is half * 2 wide. The strip below divides the
    // road width by 2 for the same square width.
    banner->mainTextureScale = {half, 1};
    auto* b = e.CreateObject("GantryBanner", &g->transform);
    b->transform.SetPositionAndRotation(top - Vector3{0, 0.8f, 0}, rot);
    b->AddComponent<engine::MeshRenderer>(engine::Mesh::Quad(half * 2, 1.2f), banner);

    auto strip = std::make_shared<engine::Material>("StartLine", Color::white(), engine::Shader::Opaque);
    strip->mainTexture = checker;
    strip->mainTextureScale = {p.width / 2.0f, 1};
    auto* s = e.CreateObject("StartLine", &g->transform);
    // Raised 4 cm so that the strip does not flicker against the ground in the same plane.
    s->transform.SetPositionAndRotation(p.position + Vector3{0, 0.04f, 0}, rot);
    s->AddComponent<engine::MeshRenderer>(engine::Mesh::Plane(p.width, 1.6f, 1), strip);
}

}  // namespace

GameObject* BuildTrackWorld(engine::Engine& e, const TrackDef& t) {
    auto* root = e.CreateObject("Track");
    BuildTerrain(e, *root, t);

    ChunkedMeshes looks(t.terrain, 6);
    BuildWalls(e, *root, t, looks);
    for (size_t i = 0; i < t.decoration.size(); ++i) AddDecor(looks.At(t.decoration[i].position), t.decoration[i], static_cast<uint32_t>(i));
    auto* deco = e.CreateObject("Decoration", &root->transform);
    looks.Emit(e, *deco, "Decoration", std::make_shared<engine::Material>("Decoration"));
    BuildGantry(e, *root, t);

    auto* sun = e.CreateObject("Sun", &root->transform);
    sun->transform.SetRotation(Quaternion::Euler(t.atmosphere.sunEuler));
    auto* light = sun->AddComponent<engine::Light>();
    light->color = t.atmosphere.sunColor;
    light->intensity = t.atmosphere.sunIntensity;
    auto* rs = sun->AddComponent<engine::RenderSettings>();
    rs->ambientLight = t.atmosphere.ambient;
    rs->fog = engine::FogMode::Linear;
    rs->fogColor = t.atmosphere.fogColor;
    rs->fogStartDistance = t.atmosphere.fogStart;
    rs->fogEndDistance = t.atmosphere.fogEnd;
    rs->skyTopColor = t.atmosphere.skyTop;
    rs->skyHorizonColor = t.atmosphere.skyHorizon;
    // Below the horizon the sky takes a darker shade of the fog colour.
    rs->skyGroundColor = Shade(t.atmosphere.fogColor, 0.7f);
    return root;
}

}  // namespace content
