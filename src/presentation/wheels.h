#pragma once
// Wheels: what one tyre does on the ground under it. Every frame it identifies the ground
// texture (the terrain's dominant painted layer, or the material of the mesh under the
// wheel), takes that ground's row of the car's surface table, decides from the sideways
// slip whether the tyre skids, and then switches its tyre smoke, raises or fades its skid
// sound and lays skid marks in the scene's Skidmark. Without surface detection one smoke
// template, one sound and one pair of limits serve for every ground.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/terrain.h"
#include "platform/physics/wheel_collider.h"

namespace engine {
class AudioClip;
class AudioSource;
class Mesh;
class ParticleSystem;
class Texture;
}  // namespace engine
class Skidmark;

enum class MeshSurfaceDetection : int32_t {
    SingleMaterial = 0,    // the mesh's first material decides
    MultipleMaterial = 1,  // the material of the sub-mesh holding the hit triangle decides
};

// One row of a car's surface table.
struct SurfaceType {
    std::string surfaceName;                   // label for whoever sets up the table
    std::shared_ptr<engine::Texture> texture;  // the ground texture of this row (by identity)
    engine::GameObject* skidParticle = nullptr;  // tyre-smoke template
    std::shared_ptr<engine::AudioClip> skidSound;
    float sidewaySlipLimit = 0;  // rad of sideways slip from which the tyre skids
    float forwardSlipLimit = 0;  // second threshold, also compared with the sideways slip
    bool allowSkidmark = true;
};

class Wheels : public engine::Behaviour<Wheels> {
public:
    bool useSurfaceDetection = true;
    bool enableSkidmarks = true;
    Skidmark* skidmarks = nullptr;
    // The wheel's last mark section; -1 while no mark is being drawn. A wheel starts
    // without a mark, so its first skid cannot join a stranger's section.
    int32_t lastSkid = -1;
    MeshSurfaceDetection meshSurfaceDetection = MeshSurfaceDetection::SingleMaterial;
    engine::AudioSource* skidAudioSource = nullptr;
    std::vector<SurfaceType> surfaceTypes;
    engine::WheelCollider* _wc = nullptr;
    engine::WheelHit wheelHit;
    engine::TerrainCollider* terrain = nullptr;
    std::shared_ptr<engine::TerrainData> terrainData;
    std::vector<engine::TerrainLayer> splatPrototypes;
    engine::RaycastHit hit;
    std::shared_ptr<engine::Texture> currentTexture;
    // ---- Single-effect path
    engine::GameObject* _skidObject = nullptr;  // tyre-smoke template
    std::shared_ptr<engine::AudioClip> _skidSound;
    float sidewaySlipLimit = 0;  // rad
    float forwardSlipLimit = 0;

    void Start() override;
    void Update() override;
    void RemapReferences(const engine::CloneMap& m) override;

    void SurfaceDetection();
    void NonSurfaceDetection();
    void EmitSkidParticles();
    // The terrain's layer weights at a world point, one per layer; empty without a terrain.
    std::vector<float> GetTextureMix(engine::Vector3 worldPos);
    // Index of the dominant layer there (0 when every weight is 0).
    int32_t GetTerrainTexture(engine::Vector3 worldPos);
    // The texture of the material of the sub-mesh under the wheel, or none.
    std::shared_ptr<engine::Texture> GetSurfaceTexture();

    // The sub-mesh holding triangle `triangleIndex`: the first whose running triangle count
    // exceeds it; -1 beyond the last one.
    static int SubMeshOfTriangle(const engine::Mesh& mesh, int triangleIndex);

private:
    void Initialize();
    void GetTerrainInfo();
    bool CastGroundRay(engine::RaycastHit& out) const;
    bool FindGround(engine::RaycastHit& out, engine::Vector3 wheel) const;
    bool AlphamapSampleUnder(engine::Vector3 worldPos, int& column, int& row);
    engine::Vector3 WheelPosition() const;
    bool Skids(float sideLimit, float forwardLimit);
    engine::Vector3 MarkPoint() const;
    void SetEmission(const std::string& childName, bool on);
    void SetRowEmission(size_t row, bool on);
    void SetAllEmission(bool on);
    void RefreshSmokes();
    void FadeSound(float dt);

    // The tyre-smoke systems among this wheel's children, per surface row (the children
    // named after the row's template) and all of them; looked up again whenever the
    // children, their components or the rows' templates change, instead of by name
    // every frame.
    struct SmokeCache {
        std::vector<engine::Transform*> children;
        std::vector<size_t> componentCounts;  // per child, so that a removed system is noticed
        std::vector<const engine::GameObject*> templates;
        std::vector<std::vector<engine::ParticleSystem*>> byRow;
        std::vector<engine::ParticleSystem*> all;
    };
    SmokeCache smokes_;
};
