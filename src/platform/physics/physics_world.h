#pragma once
// Rigid-body physics: the world subsystem, collision layers, contacts and ray casts.
//
// One physics step (PhysicsWorld::FixedStep, after every component's FixedUpdate):
//   1. apply structural changes (bodies and colliders enabled, disabled, rebuilt)
//   2. read placements that scripts changed into the bodies; push velocities and forces
//   3. vehicles turn their inputs into wheel torques; wheels cast their suspension rays
//      and add suspension and tyre forces
//   4. Bullet steps once by the engine's fixed step
//   5. write the bodies' placements and velocities back to their objects
//   6. dispatch trigger and contact enter/stay/exit, once per pair and step
//
// Collision rule. Two colliders collide unless their layers are ignored in the layer
// matrix (Physics::IgnoreLayerCollision, all pairs collide by default) or both belong to
// rigid bodies and one of them sits on a layer that ignores bodies. "IgnoreCollision"
// ignores bodies by default, so a car on it passes through every other car (whatever
// that car's layer) and still drives on the terrain and hits walls, which have no rigid
// body. Triggers follow the layer matrix only, so such a car still crosses the finish.
// A rigid body with several colliders collides with the layer of its first collider;
// ray casts test each collider's own layer. Layers are read live: a changed layer takes
// effect at the next step or query.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/render/mesh.h"  // Bounds

namespace engine {

class Collider;
class RigidBody;
class WheelCollider;
class VehiclePhysics;

enum class ForceMode {
    Force,           // N, scaled by the step and the mass
    Acceleration,    // m/s², scaled by the step
    Impulse,         // N·s, scaled by the mass
    VelocityChange,  // m/s
};

struct ContactPoint {
    Vector3 point;     // world
    Vector3 normal;    // world, pointing from the other collider towards this one
    float separation;  // m, negative when penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a component learns about a contact with another object.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    RigidBody* rigidbody = nullptr;    // the other body, null for a static collider
    GameObject* gameObject = nullptr;  // the other body's object, or the collider's when static
    Transform* transform = nullptr;    // gameObject's placement
    Vector3 relativeVelocity;          // m/s, velocity of the other minus this one at first contact
    Vector3 impulse;                   // N·s, total impulse applied to this side during the step
    std::vector<ContactPoint> contacts;
    int contactCount() const { return static_cast<int>(contacts.size()); }
};

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;  // m from the ray's origin
    Collider* collider = nullptr;
    RigidBody* rigidbody = nullptr;
    int triangleIndex = -1;  // mesh and terrain triangles; -1 otherwise
    Vector2 textureCoord;    // terrain only: (x, z) of the hit over the terrain's size, 0..1
    GameObject* gameObject() const;
    Transform* transform() const;
};

enum class QueryTriggers { Ignore, Collide };

// The physics of one engine. Created on demand by EnsurePhysics; components find it.
class PhysicsWorld : public Subsystem {
public:
    explicit PhysicsWorld(Engine& e);
    ~PhysicsWorld() override;

    void FixedStep(float dt) override;
    void OnObjectDestroyed(GameObject& o) override;
    void OnSceneUnload() override;

    Engine& engine() const { return engine_; }
    Vector3 gravity{0, -9.81f, 0};  // m/s²

    // Layer matrix (layers 0..31).
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;
    // A layer that ignores bodies: its bodies pass through all other bodies.
    void SetLayerIgnoresBodies(int layer, bool ignore);
    bool LayerIgnoresBodies(int layer) const;

    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit, uint32_t layerMask,
                 QueryTriggers triggers);
    std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                                       QueryTriggers triggers);
    bool SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance, RaycastHit& hit,
                    uint32_t layerMask, QueryTriggers triggers);
    std::vector<Collider*> OverlapSphere(Vector3 center, float radius, uint32_t layerMask, QueryTriggers triggers);

    // Many short rays from one small place at one moment (an AI driver's feelers): the
    // colliders within `radius` of `center` are gathered once, and each ray then tests only
    // those. A ray that leaves the region falls back to RaycastAll. The colliders of
    // `except` (the caster's own body, whose hits it would skip) are left out of the region.
    struct RayRegion {
        Vector3 lo, hi;  // m, world box
        uint32_t layerMask = 0;
        QueryTriggers triggers = QueryTriggers::Ignore;
        long step = -1;                    // physics step the region was gathered at
        std::vector<const void*> objects;  // Bullet collision objects
    };
    RayRegion GatherRayRegion(Vector3 center, float radius, uint32_t layerMask, QueryTriggers triggers,
                              const RigidBody* except = nullptr);
    // The same for rays that stay within the world box lo..hi (the bounds of a fan of rays).
    RayRegion GatherRayRegion(Vector3 lo, Vector3 hi, uint32_t layerMask, QueryTriggers triggers,
                              const RigidBody* except = nullptr);
    std::vector<RaycastHit> RaycastAll(const RayRegion& region, Vector3 origin, Vector3 direction, float maxDistance);

    // Number of physics steps run so far (for tests and benchmarks).
    long stepCount() const { return steps_; }

    // Plumbing for the components of this folder.
    struct Impl;
    Impl& impl() { return *impl_; }

private:
    Engine& engine_;
    std::unique_ptr<Impl> impl_;
    long steps_ = 0;
};

// The engine's physics world, added when missing.
PhysicsWorld* EnsurePhysics(Engine& e);

// Script-style facade over the current engine's physics world.
namespace Physics {
constexpr uint32_t AllLayers = 0xFFFFFFFFu;
// Everything but "Ignore Raycast".
constexpr uint32_t DefaultRaycastLayers = ~(1u << Layers::IgnoreRaycast);
inline uint32_t LayerBit(int layer) { return 1u << static_cast<uint32_t>(layer); }

bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit,
             uint32_t layerMask = DefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Ignore);
bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
             uint32_t layerMask = DefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Ignore);
// Hits along the ray, nearest first.
std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                                   uint32_t layerMask = DefaultRaycastLayers,
                                   QueryTriggers triggers = QueryTriggers::Ignore);
// Rays from one small place at one moment; see PhysicsWorld::GatherRayRegion.
PhysicsWorld::RayRegion GatherRayRegion(Vector3 center, float radius, uint32_t layerMask = DefaultRaycastLayers,
                                        QueryTriggers triggers = QueryTriggers::Ignore, const RigidBody* except = nullptr);
std::vector<RaycastHit> RaycastAll(const PhysicsWorld::RayRegion& region, Vector3 origin, Vector3 direction,
                                   float maxDistance);
bool Linecast(Vector3 from, Vector3 to, RaycastHit& hit, uint32_t layerMask = DefaultRaycastLayers);
bool SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance, RaycastHit& hit,
                uint32_t layerMask = DefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Ignore);
std::vector<Collider*> OverlapSphere(Vector3 center, float radius, uint32_t layerMask = AllLayers,
                                     QueryTriggers triggers = QueryTriggers::Ignore);
void IgnoreLayerCollision(int a, int b, bool ignore = true);
bool GetIgnoreLayerCollision(int a, int b);
Vector3 gravity();
void SetGravity(Vector3 g);
}  // namespace Physics

}  // namespace engine
