/*
 * Finds the ground under one wheel, tests the tyre for skidding and drives smoke, sound and skid
 * marks from the result. Start prepares the references and smoke copies; Update then takes either
 * the surface-table path or the single-effect path. On the first, SurfaceDetection stores the
 * ground's texture in currentTexture and EmitSkidParticles applies the row holding that same
 * texture. Skids fills wheelHit, which the mark position, mark normal and volume read afterwards,
 * so it has to run before them. lastSkid carries the strip's last section from frame to frame.
 */
#include "presentation/wheels.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "presentation/skidmark.h"

using engine::Vector3;

void Wheels::Start() {
    Initialize();
    GetTerrainInfo();
}

// Finds the wheel's collider, starts the silent skid loop and creates the smoke copies. A scene
// without a Skidmark leaves that pointer null, and the wheel then lays no marks.
void Wheels::Initialize() {
    _wc = GetComponent<engine::WheelCollider>();
    if (skidAudioSource) {
        skidAudioSource->spatialBlend = 1;
        skidAudioSource->loop = true;
        skidAudioSource->volume = 0;
        skidAudioSource->Play();
    }
    // The copy becomes a direct child of the wheel, because the later emission lookups search
    // direct children only.
    auto addSmoke = [this](const engine::GameObject* tmpl) {
        engine::GameObject* smoke = engine().Instantiate(*tmpl, transform()->position(), engine::Quaternion::identity());
        smoke->transform.SetParent(transform(), true);
        if (auto* ps = smoke->GetComponent<engine::ParticleSystem>()) ps->SetEmissionEnabled(false);
    };
    if (useSurfaceDetection)
        for (const SurfaceType& row : surfaceTypes)
            if (row.skidParticle) addSmoke(row.skidParticle);
    if (enableSkidmarks) skidmarks = engine().FindObjectOfType<Skidmark>();
    if (!useSurfaceDetection) {
        if (_skidObject) addSmoke(_skidObject);
        if (_skidSound && skidAudioSource) skidAudioSource->clip = _skidSound;
    }
}

void Wheels::GetTerrainInfo() {
    terrain = engine::TerrainCollider::active();
    if (!terrain) return;
    terrainData = terrain->terrainData;
    // The layer list is taken once at Start, and SurfaceDetection uses it to turn a layer index
    // into a texture.
    if (terrainData) splatPrototypes = terrainData->terrainLayers;
}

void Wheels::Update() {
    if (useSurfaceDetection) SurfaceDetection();
    else NonSurfaceDetection();
}

// When an object is cloned, copied pointers still name the source's components; the map redirects
// them to the clone's, so a car made from a template plays its own audio source.
void Wheels::RemapReferences(const engine::CloneMap& m) {
    skidAudioSource = m(skidAudioSource);
    _wc = m(_wc);
}

// The centre of the tyre: the wheel collider's object is its suspension mount, higher up.
Vector3 Wheels::WheelPosition() const {
    if (_wc) {
        Vector3 p;
        engine::Quaternion r;
        _wc->GetWorldPose(p, r);
        return p;
    }
    return transform()->position();
}

// Straight down from just above the wheel, a little past the tyre; the car's own body
// (which the ray starts inside of) does not count as ground.
bool Wheels::CastGroundRay(engine::RaycastHit& out) const {
    auto* physics = engine().GetSubsystem<engine::PhysicsWorld>();
    if (!physics) return false;
    // The ray starts 0.1 above the wheel centre and is radius + 0.2 long, so it ends 0.1 below the
    // tyre. With the fallback radius 0.35 it is 0.55 long.
    const float radius = _wc ? _wc->radius : 0.35f;
    const engine::RigidBody* own = _wc ? _wc->attachedRigidbody() : nullptr;
    for (const engine::RaycastHit& h :
         physics->RaycastAll(WheelPosition() + Vector3::up() * 0.1f, Vector3::down(), radius + 0.2f,
                             engine::Physics::DefaultRaycastLayers, engine::QueryTriggers::Ignore)) {
        // Without a body of its own the wheel skips nothing. Otherwise the first hit on something
        // else is taken, so the result depends on the order RaycastAll returns.
        if (own && h.rigidbody == own) continue;
        out = h;
        return true;
    }
    return false;
}

// The ground under the tyre. The wheel collider met it this physics step along the
// suspension; that contact names the same collider the straight-down ray would find, so
// the ray is cast only while the wheel is in the air (or its ground is hidden from rays).
bool Wheels::FindGround(engine::RaycastHit& out, Vector3 wheel) const {
    engine::WheelHit contact;
    if (_wc && _wc->GetGroundHit(contact) && contact.collider && contact.collider->gameObject() &&
        (engine::Physics::DefaultRaycastLayers >> (contact.collider->gameObject()->layer & 31) & 1u)) {
        // Clears what an earlier ray may have left, since a contact supplies only the fields set
        // below.
        out = {};
        out.collider = contact.collider;
        out.rigidbody = contact.collider->attachedRigidbody();
        out.point = contact.point;
        out.normal = contact.normal;
        // Measured from the ray's starting height, so both sources agree: wheel centre at 1.0 and
        // contact at 0.65 give 0.45.
        out.distance = wheel.y + 0.1f - contact.point.y;
        return true;
    }
    return CastGroundRay(out);
}

// Updates currentTexture from the ground found, then applies the effects. With no ground, or a
// layer index outside the list, the previous texture stays, so a wheel in the air keeps the row of
// the surface it left.
void Wheels::SurfaceDetection() {
    const Vector3 wheel = WheelPosition();
    if (FindGround(hit, wheel) && hit.collider) {
        engine::GameObject* ground = hit.collider->gameObject();
        if (dynamic_cast<engine::TerrainCollider*>(hit.collider)) {
            const int32_t layer = GetTerrainTexture(wheel);
            if (layer >= 0 && layer < static_cast<int32_t>(splatPrototypes.size()))
                currentTexture = splatPrototypes[static_cast<size_t>(layer)].texture;
        } else if (auto* renderer = ground ? ground->GetComponent<engine::MeshRenderer>() : nullptr) {
            // Only a ray hit tells which triangle was met, so this mode goes through
            // GetSurfaceTexture, which casts its own ray; the single-material mode can use the
            // contact alone.
            if (meshSurfaceDetection == MeshSurfaceDetection::MultipleMaterial)
                currentTexture = GetSurfaceTexture();
            else
                currentTexture = renderer->material() ? renderer->material()->mainTexture : nullptr;
        }
    }
    if (skidAudioSource && !skidAudioSource->isPlaying()) skidAudioSource->Play();
    EmitSkidParticles();
}

// The alpha-map sample under a point of the active terrain; false without a terrain.
bool Wheels::AlphamapSampleUnder(Vector3 worldPos, int& column, int& row) {
    terrain = engine::TerrainCollider::active();
    if (!terrain || !terrain->terrainData) return false;
    terrainData = terrain->terrainData;
    const Vector3 origin = terrain->GetPosition();
    const engine::TerrainData& d = *terrainData;
    // Keeps the divisions below from dividing by zero.
    if (d.size.x <= 0 || d.size.z <= 0) return false;
    // Scales the offset from the terrain's origin to samples: with origin x -100, size 200 and 512
    // samples, world x 50 gives column 384. The result is not clamped here.
    column = static_cast<int>((worldPos.x - origin.x) / d.size.x * static_cast<float>(d.alphamapWidth()));
    row = static_cast<int>((worldPos.z - origin.z) / d.size.z * static_cast<float>(d.alphamapHeight()));
    return true;
}

std::vector<float> Wheels::GetTextureMix(Vector3 worldPos) {
    int column = 0, row = 0;
    if (!AlphamapSampleUnder(worldPos, column, row)) return {};
    // A wheel past the terrain's edge reads the edge sample.
    return terrainData->GetAlphamap(column, row);
}

int32_t Wheels::GetTerrainTexture(Vector3 worldPos) {
    int column = 0, row = 0;
    // Without a terrain the answer is layer 0, the same as for a first layer that dominates.
    if (!AlphamapSampleUnder(worldPos, column, row)) return 0;
    return terrainData->DominantLayerAt(column, row);
}

int Wheels::SubMeshOfTriangle(const engine::Mesh& mesh, int triangleIndex) {
    if (triangleIndex < 0) return -1;
    int total = 0;
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        // Running totals turn a mesh-wide triangle number into a sub-mesh: with 10 and 4
        // triangles, number 9 lies in sub-mesh 0, number 10 in sub-mesh 1, and 14 gives -1.
        total += static_cast<int>(mesh.GetSubMesh(s).indexCount / 3);
        if (total > triangleIndex) return s;
    }
    return -1;
}

std::shared_ptr<engine::Texture> Wheels::GetSurfaceTexture() {
    engine::RaycastHit h;
    if (!CastGroundRay(h) || !h.collider) return nullptr;
    auto* renderer = h.collider->gameObject()->GetComponent<engine::MeshRenderer>();
    if (!renderer || !renderer->mesh) return nullptr;
    const int s = SubMeshOfTriangle(*renderer->mesh, h.triangleIndex);
    // Sub-mesh s uses material s, so a mesh with fewer materials than sub-meshes yields no texture
    // for the extra ones.
    if (s < 0 || s >= static_cast<int>(renderer->materials.size()) || !renderer->materials[static_cast<size_t>(s)])
        return nullptr;
    return renderer->materials[static_cast<size_t>(s)]->mainTexture;
}

// Both limits are compared with the sideways slip: spinning up in a straight line does
// not make a tyre skid.
bool Wheels::Skids(float sideLimit, float forwardLimit) {
    // Also refreshes wheelHit, which callers read after a true result. The lower limit decides:
    // with 0.3 and 0.2, a grounded tyre skids from a sideways slip of 0.2 in either direction.
    if (!_wc) return false;
    bool grounded = _wc->GetGroundHit(wheelHit);
    if (grounded && std::fabs(wheelHit.sidewaysSlip) >= sideLimit) return true;
    grounded = _wc->GetGroundHit(wheelHit);
    return grounded && std::fabs(wheelHit.sidewaysSlip) >= forwardLimit;
}

// Where the tyre will be by the next physics step, so that the mark does not trail behind.
Vector3 Wheels::MarkPoint() const {
    const engine::RigidBody* rb = _wc ? _wc->attachedRigidbody() : nullptr;
    const Vector3 v = rb ? rb->velocity : Vector3{};
    // At 50 m/s and a 0.02 s step the mark is placed 1 m ahead of the contact. Without a body the
    // velocity is zero and the contact point itself is used.
    return wheelHit.point + v * engine::Time::fixedDeltaTime();
}

// Searches the children by name on each call; the single-effect path uses it, while the surface
// table goes through the cache.
void Wheels::SetEmission(const std::string& childName, bool on) {
    for (engine::Transform* ch : transform()->children())
        if (ch->gameObject()->name == childName)
            if (auto* ps = ch->gameObject()->GetComponent<engine::ParticleSystem>()) ps->SetEmissionEnabled(on);
}

void Wheels::RefreshSmokes() {
    const std::vector<engine::Transform*>& children = transform()->children();
    // Equal child lists also guarantee equal lengths, which keeps the indexing of componentCounts
    // in the next loop within bounds.
    bool same = smokes_.children == children && smokes_.templates.size() == surfaceTypes.size();
    for (size_t i = 0; same && i < children.size(); ++i)
        same = smokes_.componentCounts[i] == children[i]->gameObject()->components().size();
    for (size_t i = 0; same && i < surfaceTypes.size(); ++i) same = smokes_.templates[i] == surfaceTypes[i].skidParticle;
    if (same) return;
    smokes_.children = children;
    smokes_.componentCounts.clear();
    for (engine::Transform* ch : children) smokes_.componentCounts.push_back(ch->gameObject()->components().size());
    smokes_.templates.clear();
    // One entry per row, even for rows without a template, so a row number can index it directly.
    smokes_.byRow.assign(surfaceTypes.size(), {});
    smokes_.all.clear();
    for (engine::Transform* ch : children)
        if (auto* ps = ch->gameObject()->GetComponent<engine::ParticleSystem>()) smokes_.all.push_back(ps);
    for (size_t i = 0; i < surfaceTypes.size(); ++i) {
        const engine::GameObject* tmpl = surfaceTypes[i].skidParticle;
        smokes_.templates.push_back(tmpl);
        if (!tmpl) continue;
        // Smoke copies are recognised by the template's name plus this suffix, so rows whose
        // templates have the same name share the same particle systems.
        const std::string name = tmpl->name + "(Clone)";
        for (engine::Transform* ch : children)
            if (ch->gameObject()->name == name)
                if (auto* ps = ch->gameObject()->GetComponent<engine::ParticleSystem>()) smokes_.byRow[i].push_back(ps);
    }
}

// `row` must be a surfaceTypes index covered by the last RefreshSmokes, since the access is
// unchecked.
void Wheels::SetRowEmission(size_t row, bool on) {
    for (engine::ParticleSystem* ps : smokes_.byRow[row]) ps->SetEmissionEnabled(on);
}

void Wheels::SetAllEmission(bool on) {
    for (engine::ParticleSystem* ps : smokes_.all) ps->SetEmissionEnabled(on);
}

void Wheels::FadeSound(float dt) {
    // Loses 1.0 of volume per second: full volume is silent after one second, and a 0.02 s frame
    // takes 0.8 to 0.78.
    if (skidAudioSource) skidAudioSource->volume = std::max(0.0f, skidAudioSource->volume - dt);
}

void Wheels::EmitSkidParticles() {
    const float dt = engine::Time::deltaTime();
    RefreshSmokes();
    for (size_t i = 0; i < surfaceTypes.size(); ++i) {
        const SurfaceType& row = surfaceTypes[i];
        // Textures are compared as pointers, so an equal-looking texture loaded separately does
        // not match. Rows for other grounds have their smoke turned off, which ends the old smoke
        // when the surface changes.
        if (currentTexture != row.texture) {
            if (row.skidParticle) SetRowEmission(i, false);
            continue;
        }
        // The clip is replaced only when it differs; doing so every frame would restart the sound
        // each time.
        if (row.skidSound && skidAudioSource && skidAudioSource->clip != row.skidSound) {
            skidAudioSource->clip = row.skidSound;
            skidAudioSource->Play();
        }
        if (Skids(row.sidewaySlipLimit, row.forwardSlipLimit)) {
            if (row.skidParticle) SetRowEmission(i, true);
            if (skidmarks && row.allowSkidmark)
                lastSkid = skidmarks->AddSkidMark(MarkPoint(), wheelHit.normal, 1.0f, lastSkid);
            // The 0.5 makes any skid clearly audible: slips of 0.3 sideways and 0.1 forward give
            // 0.9, and sums above 1 are capped.
            if (skidAudioSource)
                skidAudioSource->volume =
                    std::clamp(std::fabs(wheelHit.sidewaysSlip) + std::fabs(wheelHit.forwardSlip) + 0.5f, 0.0f, 1.0f);
        } else {
            RefreshSmokes();
            SetAllEmission(false);
            // Forgetting the last section makes the next skid start a new strip; otherwise a quad
            // would bridge the stretch where the tyre gripped.
            lastSkid = -1;
            FadeSound(dt);
        }
    }
}

// One set of limits and effects for all ground, with no look at textures. Marks are laid at
// intensity 0.75, and the volume is the plain sum of both slips, without the 0.5 added on the
// surface-table path.
void Wheels::NonSurfaceDetection() {
    const std::string smokeName = _skidObject ? _skidObject->name + "(Clone)" : std::string();
    if (Skids(sidewaySlipLimit, forwardSlipLimit)) {
        if (_skidObject) SetEmission(smokeName, true);
        if (skidmarks) lastSkid = skidmarks->AddSkidMark(MarkPoint(), wheelHit.normal, 0.75f, lastSkid);
        if (skidAudioSource)
            skidAudioSource->volume =
                std::clamp(std::fabs(wheelHit.sidewaysSlip) + std::fabs(wheelHit.forwardSlip), 0.0f, 1.0f);
    } else {
        FadeSound(engine::Time::deltaTime());
        lastSkid = -1;
        if (_skidObject) SetEmission(smokeName, false);
    }
}
