#pragma once
// Collision shapes. A collider belongs to the nearest rigid body on its object or above
// it; without one it is static. A trigger reports overlaps (OnTriggerEnter/Stay/Exit)
// instead of colliding. Shapes are in the object's local space and take its scale.
// After changing a shape field of a collider that is already in the world, call Refresh().

#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/physics/physics_world.h"
#include "platform/render/mesh.h"

namespace engine {

struct ColliderState;  // physics-side data, private to this folder
class TerrainData;
class Mesh;

struct PhysicMaterial {
    float friction = 0.6f;    // Coulomb coefficient, 0..
    float bounciness = 0.0f;  // restitution, 0..1
};

class Collider : public Component {
public:
    Collider() = default;
    Collider(const Collider& o) : Component(o), isTrigger(o.isTrigger), material(o.material) {}
    ~Collider() override;

    bool isTrigger = false;
    PhysicMaterial material;

    // The body this collider moves with; null when static.
    RigidBody* attachedRigidbody() const;
    // World bounds (an empty box at the object when outside the world).
    Bounds bounds() const;
    // The object that represents this collider in contacts: its body's object, else its own.
    GameObject* bodyObject() const;

    void Refresh();

    void OnEnable() override;
    void OnDisable() override;

    ColliderState* state() const { return state_; }

private:
    friend struct PhysicsWorld::Impl;
    ColliderState* state_ = nullptr;
};

class BoxCollider : public Behaviour<BoxCollider, Collider> {
public:
    Vector3 center;        // m, local
    Vector3 size{1, 1, 1};  // m, local
};

class SphereCollider : public Behaviour<SphereCollider, Collider> {
public:
    Vector3 center;
    float radius = 0.5f;  // m
};

// Capsule along a local axis.
class CapsuleCollider : public Behaviour<CapsuleCollider, Collider> {
public:
    Vector3 center;
    float radius = 0.5f;  // m
    float height = 2.0f;  // m, end to end including the caps
    int direction = 1;    // 0 = X, 1 = Y, 2 = Z
};

// A mesh in the object's local space. A static collider keeps the triangles (a ray hit
// reports the triangle's index in the mesh); on a rigid body, or with `convex` set, the
// collider is the convex hull of the vertices.
class MeshCollider : public Behaviour<MeshCollider, Collider> {
public:
    std::shared_ptr<Mesh> sharedMesh;
    bool convex = false;
};

}  // namespace engine
