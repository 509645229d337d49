#pragma once
// Bullet-side state of the physics world; only the .cpp files of this folder see it.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/ray_query.h"
#include "platform/physics/rigid_body.h"

namespace engine {

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// What a Bullet collision object's user pointer points at.
struct PhysObject {
    uint64_t id = 0;         // stable order for events
    bool isBody = false;
    bool isTrigger = false;
    int Layer() const;
    GameObject* Object() const;
};

struct BodyState;
class TerrainCollider;

struct ColliderState : PhysObject {
    Collider* collider = nullptr;
    BodyState* body = nullptr;   // the body it moves with (also for triggers)
    bool inCompound = false;
    TerrainCollider* terrain = nullptr;  // set when the collider is a terrain
    int childIndex = -1;
    bool shapeDirty = true;
    // Local placement last applied, to notice moves of a static collider (read every step,
    // so kept together near the top).
    Transform* transform = nullptr;  // the collider's own
    Vector3 lastLocalPos;
    Quaternion lastLocalRot;
    Vector3 lastLocalScale;
    Transform* lastParent = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    std::vector<std::unique_ptr<btCollisionShape>> parts;  // shapes the main one refers to
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::vector<btScalar> meshVerts;
    std::vector<int> meshIndices;
    std::vector<float> heights;  // heightfield samples in metres (Bullet keeps a pointer)
    Vector3 heightOffset;        // terrain corner → shape centre
    HeightGrid grid;             // the terrain's triangles for our own ray queries
    int terrainVersion = -1;
    std::unique_ptr<btCollisionObject> object;  // static collider or trigger
};

// The static colliders (triggers aside) whose broadphase boxes meet a box around a moving
// body, gathered with room to spare and kept while the body's box stays inside that room and
// no static collider was added, placed or removed.
struct NearStatics {
    std::vector<const btCollisionObject*> objects;
    btVector3 lo, hi;      // m, the box they were gathered for, room included
    uint64_t version = 0;  // Impl::staticVersion they were gathered at; 0: never
};

struct BodyState : PhysObject {
    RigidBody* rb = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> placeholder;  // a body without colliders
    std::vector<ColliderState*> children;
    bool dirty = true;
    bool inWorld = false;
    Vector3 comLocal;  // centre of mass in the object's frame (m)
    // Applied settings, to notice changes.
    bool kinematic = false;
    float appliedMass = -1;
    // Object placement written after the last step.
    Vector3 lastLocalPos;
    Quaternion lastLocalRot;
    Vector3 lastVelocity, lastAngularVelocity;
    Vector3 preStepVelocity, preStepAngular;
    std::vector<WheelCollider*> wheels;
    // Objects near the body that its wheel rays may hit, gathered once per step.
    std::vector<const btCollisionObject*> wheelCandidates;
    long candidateStep = -1;
    NearStatics wheelStatics;   // for the wheel rays
    NearStatics feelerStatics;  // for ray regions that leave this body out

    btTransform ObjectToWorld() const;  // the object's frame from the Bullet body
};

struct PairKey {
    uint64_t a, b;
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

struct PairInfo {
    PhysObject* objA = nullptr;
    PhysObject* objB = nullptr;
    ColliderState* colA = nullptr;  // the collider touching on each side
    ColliderState* colB = nullptr;
    bool trigger = false;
    std::vector<ContactPoint> contacts;  // A's view: normals point towards A
    Vector3 impulseOnA;
};

class LayerDispatcher;

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld& w);
    ~Impl();

    PhysicsWorld& world;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<LayerDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dyn;

    std::vector<std::unique_ptr<ColliderState>> colliders;
    std::vector<std::unique_ptr<BodyState>> bodies;
    std::vector<WheelCollider*> wheels;
    std::vector<VehiclePhysics*> vehicles;
    bool structureDirty = false;
    uint64_t nextId = 1;
    // Bumped whenever a static collider or terrain is added, placed, rebuilt or removed.
    uint64_t staticVersion = 1;
    // The static colliders and terrains each step checks for moves and changes, packed
    // together with the placement they were given; rebuilt when staticVersion moves on.
    struct Watched {
        ColliderState* cs;
        TerrainCollider* terrain;  // cs->terrain
        bool placed;               // a static object of its own in the world: its moves count
        Transform* transform;
        Vector3 localPosition;
        Quaternion localRotation;
        Vector3 localScale;
        Transform* parent;
    };
    std::vector<Watched> watched;
    uint64_t watchedVersion = 0;

    uint32_t ignoreMatrix[32] = {};  // bit b of row a: layers a and b do not collide
    uint32_t ignoresBodies = 0;       // bit l: layer l ignores bodies

    std::map<PairKey, PairInfo> pairs, lastPairs;

    // Registration from the components.
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void AddBody(RigidBody* rb);
    void RemoveBody(RigidBody* rb);
    void AddWheel(WheelCollider* w);
    void RemoveWheel(WheelCollider* w);
    void AddVehicle(VehiclePhysics* v);
    void RemoveVehicle(VehiclePhysics* v);

    void ApplyStructure();
    void BuildShape(ColliderState& cs);
    void RebuildBody(BodyState& bs);
    void PlaceStatic(ColliderState& cs);
    void AddStaticObject(ColliderState& cs);
    void RemoveObject(ColliderState& cs);
    void RemoveBodyFromWorld(BodyState& bs);
    void AddBodyToWorld(BodyState& bs);
    void SyncIn(float dt);
    void SyncOut(float dt);
    void CollectPairs();
    void DispatchEvents();
    void DropPairsOf(PhysObject* o);

    bool Collides(const PhysObject* a, const PhysObject* b) const;
    bool LayersCollide(int a, int b) const { return !(ignoreMatrix[a & 31] >> (b & 31) & 1u); }

    // Closest hit for a wheel: solid colliders that may touch `self`'s body.
    bool WheelRay(const BodyState* self, const btVector3& from, const btVector3& to, RaycastHit& hit);
    // One object against a ray: terrains by their height grid, the rest by Bullet; hits
    // go to `cb` as Bullet reports them.
    void RayTestObject(const btCollisionObject* o, const btTransform& rayFrom, const btTransform& rayTo,
                       btCollisionWorld::RayResultCallback& cb) const;
    // The whole world along a ray, like Bullet's world ray test, object by object through RayTestObject.
    void RayTest(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb) const;
    // The static colliders near a box (lo, hi): `near`, refreshed when needed.
    const std::vector<const btCollisionObject*>& StaticsNear(NearStatics& near, const btVector3& lo, const btVector3& hi);
    // The other bodies whose broadphase boxes meet `box`, in body order.
    template <class Keep>
    void BodiesMeeting(const BodyState* self, const btDbvtVolume& box, Keep&& keep) const;
    ColliderState* ColliderOfHit(const btCollisionObject* o, int shapePart, int triangleIndex) const;
    void FillHit(RaycastHit& hit, const btCollisionObject* o, int shapePart, int triangleIndex,
                 const btVector3& point, const btVector3& normal, float distance) const;
};

// Whether an object's box in the broadphase meets `box`, as the broadphase's box query decides.
inline bool MeetsInBroadphase(const btCollisionObject* o, const btDbvtVolume& box) {
    const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
    return proxy && proxy->leaf && Intersect(proxy->leaf->volume, box);
}

// Collision groups for Bullet's broadphase; the layer rules are applied by the dispatcher.
enum : int {
    kGroupStatic = 1 << 0,
    kGroupDynamic = 1 << 1,
    kGroupKinematic = 1 << 2,
    kGroupTrigger = 1 << 3,
    kGroupQuery = 1 << 4,
};

template <class Keep>
void PhysicsWorld::Impl::BodiesMeeting(const BodyState* self, const btDbvtVolume& box, Keep&& keep) const {
    for (const auto& other : bodies) {
        const btCollisionObject* o = other->body.get();
        if (other.get() == self || !o || !other->inWorld) continue;
        const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        if (proxy && (proxy->m_collisionFilterGroup & (kGroupDynamic | kGroupKinematic)) && MeetsInBroadphase(o, box))
            keep(o);
    }
}

}  // namespace engine
