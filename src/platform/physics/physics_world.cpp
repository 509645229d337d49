/*
 * Binds the engine's colliders, rigid bodies, wheels and vehicles to a Bullet dynamics world and
 * answers ray, sweep and overlap queries against it. Registering or removing a component mostly
 * just marks the structure dirty; the shapes, static objects and compound bodies are built later
 * in one pass, at the start of a step or before a query. A fixed step copies component state into
 * Bullet, lets vehicles and wheels act, advances the solver, copies poses and velocities back,
 * then compares this step's touching pairs with the last step's to send enter, stay and exit
 * events. Bullet objects carry a user pointer back to their state record, which is how contacts
 * and hits find their collider. A version counter for static objects and a step counter tell
 * cached object lists when they are stale.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>

#include "platform/physics/physics_internal.h"
#include "platform/physics/terrain.h"
#include "platform/physics/vehicle.h"
#include "platform/physics/wheel_collider.h"

namespace engine {

// ---------------------------------------------------------------- helpers

namespace {

// Works because the pointer was stored after a cast to PhysObject*, so reading it back from void*
// lands on the right base. The result is null for an object that was never given one, such as the
// temporary probe in OverlapSphere.
PhysObject* Tag(const btCollisionObject* o) { return static_cast<PhysObject*>(o->getUserPointer()); }

btTransform MakeTransform(Vector3 p, Quaternion q) { return btTransform(ToBt(q.normalized()), ToBt(p)); }

// A mirrored object has negative scale components, but shape sizes need magnitudes. ColliderWorld
// keeps the signed scale for the centre offset instead.
Vector3 AbsScale(Vector3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

// Collision filter of Bullet's narrow phase: the layer rules, read live every step.
}  // namespace

// Because the layer rules are asked here and not baked into broadphase groups, a change to the
// ignore matrix takes effect without adding objects to the world again.
class LayerDispatcher : public btCollisionDispatcher {
public:
    LayerDispatcher(btCollisionConfiguration* c, const PhysicsWorld::Impl* impl) : btCollisionDispatcher(c), impl_(impl) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        // Bullet's own refusal comes first. Collides reads both tags without a null check, so an
        // object added to the world must have its user pointer set beforehand.
        if (!btCollisionDispatcher::needsCollision(a, b)) return false;
        return impl_->Collides(Tag(a), Tag(b));
    }

private:
    // Not owned. The Impl owns this dispatcher and passes itself in while it is still being
    // constructed, so the constructor may only store the pointer.
    const PhysicsWorld::Impl* impl_;
};

// The isBody flag picks the downcast, so it must match the real type. A body takes the layer of
// its first collider, even when other colliders of the compound are on other layers; it uses its
// own object's layer only when it has no colliders. Queries look at the layer of the collider that
// was hit instead.
int PhysObject::Layer() const {
    if (isBody) {
        auto* b = static_cast<const BodyState*>(this);
        if (!b->children.empty()) return b->children.front()->collider->gameObject()->layer;
        return b->rb->gameObject()->layer;
    }
    return static_cast<const ColliderState*>(this)->collider->gameObject()->layer;
}

GameObject* PhysObject::Object() const {
    if (isBody) return static_cast<const BodyState*>(this)->rb->gameObject();
    return static_cast<const ColliderState*>(this)->collider->bodyObject();
}

// Bullet keeps a body's origin at its centre of mass, while the engine's object origin can be
// elsewhere. Stepping back by comLocal in the body's own frame converts one to the other: with
// comLocal (0, 0.5, 0) and an unrotated Bullet origin at (3, 1.5, 0), the object is at (3, 1, 0).
btTransform BodyState::ObjectToWorld() const {
    btTransform com = body->getWorldTransform();
    return com * btTransform(btQuaternion::getIdentity(), ToBt(-comLocal));
}

// ---------------------------------------------------------------- world

PhysicsWorld::Impl::Impl(PhysicsWorld& w) : world(w) {
    // The world is built last because it takes raw pointers to the four parts made before it. They
    // must stay alive for as long as it does.
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<LayerDispatcher>(config.get(), this);
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dyn = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    // Bullet then refreshes bounds only for active objects. Static objects are kept asleep, so
    // whoever moves one must update its bounds by hand, as PlaceStatic does.
    dyn->setForceUpdateAllAabbs(false);
    dyn->setGravity(btVector3(0, 0, 0));  // per body, so that useGravity can switch it
    ignoresBodies = 1u << Layers::IgnoreCollision;
}

// Bullet holds raw pointers to the bodies and objects, so they leave the world before their owners
// are freed. The components may outlive this world, so their links back to it are cleared as well.
PhysicsWorld::Impl::~Impl() {
    for (auto& b : bodies) {
        if (b->inWorld) dyn->removeRigidBody(b->body.get());
        b->rb->state_ = nullptr;
    }
    for (auto& c : colliders) {
        if (c->object) dyn->removeCollisionObject(c->object.get());
        c->collider->state_ = nullptr;
    }
    for (auto* w : wheels) {
        w->registered_ = false;
        w->world_ = nullptr;
    }
    for (auto* v : vehicles) v->registered_ = false;
}

PhysicsWorld::PhysicsWorld(Engine& e) : engine_(e), impl_(std::make_unique<Impl>(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

// Created on first demand; later calls return the same subsystem.
PhysicsWorld* EnsurePhysics(Engine& e) {
    if (auto* w = e.GetSubsystem<PhysicsWorld>()) return w;
    return e.AddSubsystem(std::make_unique<PhysicsWorld>(e));
}

// Writes both halves of the matrix so that the answer does not depend on argument order. Ignoring
// layers 3 and 5 sets bit 5 in row 3 and bit 3 in row 5. Layers outside 0 to 31 are ignored, which
// also keeps the shifts in range.
void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    auto set = [&](int r, int c) {
        if (ignore) impl_->ignoreMatrix[r] |= 1u << c;
        else impl_->ignoreMatrix[r] &= ~(1u << c);
    };
    set(a, b);
    set(b, a);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !impl_->LayersCollide(a, b);
}

// One bit per layer. Collides consults it only when both sides are bodies, so such a layer still
// meets static colliders and triggers.
void PhysicsWorld::SetLayerIgnoresBodies(int layer, bool ignore) {
    if (layer < 0 || layer > 31) return;
    if (ignore) impl_->ignoresBodies |= 1u << layer;
    else impl_->ignoresBodies &= ~(1u << layer);
}

bool PhysicsWorld::LayerIgnoresBodies(int layer) const {
    return layer >= 0 && layer <= 31 && (impl_->ignoresBodies >> layer & 1u);
}

// Decides for both the narrow phase and the wheel rays whether two objects may meet. The cheap
// identity and kind tests come first, then the layer matrix, then the rule for layers that ignore
// bodies. The answer is the same with a and b exchanged.
bool PhysicsWorld::Impl::Collides(const PhysObject* a, const PhysObject* b) const {
    if (a == b) return false;
    if (a->isTrigger && b->isTrigger) return false;
    if (!a->isBody && !b->isBody) {
        // Static against static never; a trigger riding on a body meets static colliders no more than a static one.
        return false;
    }
    // A trigger carried by a body does not touch that body.
    if (a->isTrigger && static_cast<const ColliderState*>(a)->body == b) return false;
    // The same rule with the sides exchanged, since the order in which Bullet passes the two
    // objects is not fixed.
    if (b->isTrigger && static_cast<const ColliderState*>(b)->body == a) return false;
    int la = a->Layer(), lb = b->Layer();
    if (!LayersCollide(la, lb)) return false;
    // One flagged side is enough to separate two bodies. The mask with 31 keeps the shift within
    // the width of the word.
    if (a->isBody && b->isBody && ((ignoresBodies >> (la & 31)) & 1u || (ignoresBodies >> (lb & 31)) & 1u)) return false;
    return true;
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::Impl::AddCollider(Collider* c) {
    // A second registration of the same collider does nothing. No Bullet object is made here; the
    // collider only gets a record and an id, and ApplyStructure later decides whether it stands
    // alone or joins a body.
    if (c->state_) return;
    auto cs = std::make_unique<ColliderState>();
    cs->id = nextId++;
    cs->collider = c;
    cs->isTrigger = c->isTrigger;
    // Resolved once, so the per-step scan for moved or edited statics needs no cast. It is null
    // for any other kind of collider.
    cs->terrain = dynamic_cast<TerrainCollider*>(c);
    cs->transform = c->transform();
    c->state_ = cs.get();
    colliders.push_back(std::move(cs));
    // ApplyStructure returns at once unless this is set, so each change to what exists or to which
    // body owns what has to raise it.
    structureDirty = true;
    ++staticVersion;
}

// Unhooks the collider from everything that names it before its record is freed. An unregistered
// collider is ignored.
void PhysicsWorld::Impl::RemoveCollider(Collider* c) {
    ColliderState* cs = c->state_;
    if (!cs) return;
    // Only solid colliders of a body are in its compound. The old compound goes on referring to
    // this shape until the body is rebuilt, so both the body's dirty flag and structureDirty must
    // be set before the next step or query.
    if (cs->inCompound && cs->body) {
        auto& ch = cs->body->children;
        ch.erase(std::remove(ch.begin(), ch.end(), cs), ch.end());
        cs->body->dirty = true;
    }
    RemoveObject(*cs);
    // Forgetting the pairs in both maps means that no exit event is sent for contacts this
    // collider had.
    DropPairsOf(cs);
    // A wheel's last contact must not name a collider that is gone.
    for (WheelCollider* w : wheels)
        if (w->hit_.collider == c) w->hit_.collider = nullptr;
    c->state_ = nullptr;
    // The result of find_if is erased without a test: a non-null state_ implies that the record is
    // in the list.
    colliders.erase(std::find_if(colliders.begin(), colliders.end(), [&](auto& p) { return p.get() == cs; }));
    structureDirty = true;
    ++staticVersion;
}

// Like AddCollider, this only records the component. The btRigidBody is created by RebuildBody on
// the first structure pass, so bs->body stays null until then.
void PhysicsWorld::Impl::AddBody(RigidBody* rb) {
    if (rb->state_) return;
    auto bs = std::make_unique<BodyState>();
    bs->id = nextId++;
    bs->isBody = true;
    bs->rb = rb;
    rb->state_ = bs.get();
    bodies.push_back(std::move(bs));
    structureDirty = true;
}

// The colliders of the body stay registered. They are cut loose here and become static objects of
// their own, or join another body further up the hierarchy, in the next ApplyStructure.
void PhysicsWorld::Impl::RemoveBody(RigidBody* rb) {
    BodyState* bs = rb->state_;
    if (!bs) return;
    RemoveBodyFromWorld(*bs);
    for (ColliderState* cs : bs->children) {
        cs->body = nullptr;
        cs->inCompound = false;
        // Needed because the body is now null: if no other body is found above the collider,
        // ApplyStructure would see no change and skip it, leaving it without an object. The flag
        // forces the rebuild.
        cs->shapeDirty = true;
    }
    // Catches colliders that point at the body without being in its compound, such as the triggers
    // it carried.
    for (auto& c : colliders)
        if (c->body == bs) {
            c->body = nullptr;
            c->shapeDirty = true;
        }
    DropPairsOf(bs);
    ++staticVersion;  // its triggers are left on their own
    for (auto* w : wheels)
        if (w->body_ == rb) w->body_ = nullptr;
    // FindBody passes over a RigidBody without state, so clearing this keeps a component still
    // attached to the object from being chosen again.
    rb->state_ = nullptr;
    bodies.erase(std::find_if(bodies.begin(), bodies.end(), [&](auto& p) { return p.get() == bs; }));
    structureDirty = true;
}

// Adding twice keeps one entry. The structure pass is needed in any case, since it finds the
// wheel's body and measures its mounting pose.
void PhysicsWorld::Impl::AddWheel(WheelCollider* w) {
    if (std::find(wheels.begin(), wheels.end(), w) == wheels.end()) wheels.push_back(w);
    structureDirty = true;
}
void PhysicsWorld::Impl::RemoveWheel(WheelCollider* w) {
    wheels.erase(std::remove(wheels.begin(), wheels.end(), w), wheels.end());
    // Each body keeps its own list of wheels for sizing the gathering box in WheelRay, so the
    // pointer has to leave those lists as well.
    for (auto& b : bodies) b->wheels.erase(std::remove(b->wheels.begin(), b->wheels.end(), w), b->wheels.end());
}
void PhysicsWorld::Impl::AddVehicle(VehiclePhysics* v) {
    if (std::find(vehicles.begin(), vehicles.end(), v) == vehicles.end()) vehicles.push_back(v);
}
void PhysicsWorld::Impl::RemoveVehicle(VehiclePhysics* v) {
    vehicles.erase(std::remove(vehicles.begin(), vehicles.end(), v), vehicles.end());
}

// Compares the collider sides as well as the object sides, because a collider inside a compound
// appears only as colA or colB while objA or objB names its body. Erasing hands back the next
// iterator, so the walk goes on without skipping an entry.
void PhysicsWorld::Impl::DropPairsOf(PhysObject* o) {
    for (auto* m : {&pairs, &lastPairs})
        for (auto it = m->begin(); it != m->end();) {
            auto& p = it->second;
            if (p.objA == o || p.objB == o || p.colA == o || p.colB == o) it = m->erase(it);
            else ++it;
        }
}

// ---------------------------------------------------------------- structure

namespace {
// Walks from the collider's own object towards the root and stops at the nearest registered body.
// Null means that the collider is static.
BodyState* FindBody(Collider* c) {
    for (Transform* t = c->transform(); t; t = t->parent()) {
        if (auto* rb = t->gameObject()->GetComponent<RigidBody>(); rb && rb->state()) return rb->state();
    }
    return nullptr;
}
}  // namespace

// Raising the version matters as much as the removal: the lists of nearby statics hold raw
// pointers to these objects and are only renewed when the version differs.
void PhysicsWorld::Impl::RemoveObject(ColliderState& cs) {
    if (cs.object) {
        ++staticVersion;
        dyn->removeCollisionObject(cs.object.get());
        cs.object.reset();
    }
}

// Builds the shape from the component with the world scale baked into its dimensions, so a change
// of scale calls for a new shape. The old shape is freed first, so no standing object may still
// use it. An empty mesh or a terrain without usable data leaves the shape null, and callers have
// to test for that.
void PhysicsWorld::Impl::BuildShape(ColliderState& cs) {
    cs.shape.reset();
    cs.parts.clear();
    cs.meshArray.reset();
    Collider* c = cs.collider;
    Vector3 scale = AbsScale(c->transform()->lossyScale());
    if (auto* b = dynamic_cast<BoxCollider*>(c)) {
        // Size (2, 1, 4) with scale (1, -3, 1) gives half extents (1, 1.5, 2). The floor on the
        // next line gives a flat box some thickness.
        Vector3 half = Vector3::Scale(AbsScale(b->size), scale) * 0.5f;
        half = Vector3::Max(half, {0.005f, 0.005f, 0.005f});
        cs.shape = std::make_unique<btBoxShape>(ToBt(half));
        // The margin may take at most half of the smallest half extent, so a thin box is not all
        // margin. A half thickness of 0.02 gives 0.01; larger boxes keep 0.04.
        cs.shape->setMargin(std::min(0.04f, std::min(half.x, std::min(half.y, half.z)) * 0.5f));
    } else if (auto* s = dynamic_cast<SphereCollider*>(c)) {
        // A sphere cannot be stretched, so the largest axis decides: radius 0.5 with scale (1, 2,
        // 1) becomes 1.
        float r = std::max(0.005f, std::fabs(s->radius) * std::max(scale.x, std::max(scale.y, scale.z)));
        cs.shape = std::make_unique<btSphereShape>(r);
    } else if (auto* k = dynamic_cast<CapsuleCollider*>(c)) {
        // An out-of-range direction is clamped to a valid axis. The height then follows the scale
        // along that axis and the radius the larger of the other two.
        int axis = std::clamp(k->direction, 0, 2);
        float along = scale[axis];
        float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
        float r = std::max(0.005f, std::fabs(k->radius) * across);
        // Bullet measures a capsule's height between the centres of its caps, so both radii come
        // off. Height 2 with radius 0.5 leaves 1; height 0.8 with the same radius leaves 0, which
        // is a sphere.
        float h = std::max(0.0f, std::fabs(k->height) * along - 2 * r);
        if (axis == 0) cs.shape = std::make_unique<btCapsuleShapeX>(r, h);
        else if (axis == 1) cs.shape = std::make_unique<btCapsuleShape>(r, h);
        else cs.shape = std::make_unique<btCapsuleShapeZ>(r, h);
    } else if (auto* m = dynamic_cast<MeshCollider*>(c)) {
        if (!m->sharedMesh || m->sharedMesh->vertices.empty()) return;
        const auto& verts = m->sharedMesh->vertices;
        const auto& idx = m->sharedMesh->indices;
        // Bullet's triangle mesh shape is meant for objects that do not move, so anything
        // belonging to a body gets a convex hull, as does a mesh without one full triangle. This
        // reads cs.body, which is why ApplyStructure assigns the body before building the shape.
        bool hull = m->convex || cs.body != nullptr || idx.size() < 3;
        if (hull) {
            auto h = std::make_unique<btConvexHullShape>();
            // The false argument skips recomputing the bounds for each point; one pass after the
            // loop does it for the whole hull.
            for (const Vector3& v : verts) h->addPoint(ToBt(Vector3::Scale(v, scale)), false);
            h->recalcLocalAabb();
            h->optimizeConvexHull();
            h->setMargin(0.01f);
            cs.shape = std::move(h);
        } else {
            // Bullet's vertex array only points at these buffers, so they live in the collider's
            // record and must not be resized while the shape exists.
            cs.meshVerts.clear();
            for (const Vector3& v : verts) {
                Vector3 sv = Vector3::Scale(v, scale);
                cs.meshVerts.insert(cs.meshVerts.end(), {sv.x, sv.y, sv.z});
            }
            cs.meshIndices.clear();
            // Leftover indices that do not fill a triangle are dropped: 8 indices give 2
            // triangles. An index past the last vertex is replaced by 0, which keeps every read
            // inside the buffer.
            size_t tris = idx.size() / 3;
            for (size_t i = 0; i < tris * 3; ++i)
                cs.meshIndices.push_back(idx[i] < verts.size() ? static_cast<int>(idx[i]) : 0);
            cs.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(tris), cs.meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
                static_cast<int>(verts.size()), cs.meshVerts.data(), 3 * static_cast<int>(sizeof(btScalar)));
            cs.shape = std::make_unique<btBvhTriangleMeshShape>(cs.meshArray.get(), true);
        }
    } else if (auto* t = dynamic_cast<TerrainCollider*>(c)) {
        // Fewer than two samples per side span no cell, and the spacing below divides by res - 1.
        if (!t->terrainData || t->terrainData->heightmapResolution() < 2) return;
        const TerrainData& d = *t->terrainData;
        int res = d.heightmapResolution();
        // The heightfield shape reads from this buffer instead of copying it, so it too stays with
        // the collider's record.
        cs.heights.resize(d.heights().size());
        float lo = 1e30f, hi = -1e30f;
        for (size_t i = 0; i < cs.heights.size(); ++i) {
            // Samples are fractions of the terrain's height and are turned into world units here.
            // A NaN or infinite sample counts as ground level 0, so it cannot spoil the minimum
            // and maximum.
            float h = std::isfinite(d.heights()[i]) ? d.heights()[i] * d.size.y : 0.0f;
            cs.heights[i] = h;
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
        auto hf = std::make_unique<btHeightfieldTerrainShape>(res, res, cs.heights.data(), btScalar(1), lo, hi, 1,
                                                             PHY_FLOAT, false);
        // Scales the unit grid to the distance between samples: a side of 100 with 101 samples
        // gives cells of 1. The heights were already scaled, so y stays 1.
        hf->setLocalScaling(btVector3(d.size.x / (res - 1), 1, d.size.z / (res - 1)));
        hf->buildAccelerator();
        cs.grid.Build(*hf, res, (lo + hi) * 0.5f);
        // Bullet centres a heightfield on its bounding box, while the terrain object sits at its
        // corner. For a 100 by 100 terrain with heights from 0 to 20 the offset is (50, 10, 50).
        cs.heightOffset = {d.size.x * 0.5f, (lo + hi) * 0.5f, d.size.z * 0.5f};
        // SyncIn compares this with the data's current version to notice edits to the heights.
        cs.terrainVersion = d.version();
        cs.shape = std::move(hf);
    }
    if (cs.shape) cs.shape->setUserPointer(&cs);
}

// Placement of a collider's shape: its object's world pose and the shape's centre.
namespace {
// A terrain ignores its object's rotation and scale. For the others the centre is multiplied by
// the signed scale, so a mirrored object also has its centre on the mirrored side. Mesh vertices
// are already in the object's frame and need no centre.
btTransform ColliderWorld(const ColliderState& cs) {
    Collider* c = cs.collider;
    Transform* t = c->transform();
    if (dynamic_cast<TerrainCollider*>(c)) return MakeTransform(t->position() + cs.heightOffset, Quaternion::identity());
    Vector3 center;
    if (auto* b = dynamic_cast<BoxCollider*>(c)) center = b->center;
    else if (auto* s = dynamic_cast<SphereCollider*>(c)) center = s->center;
    else if (auto* k = dynamic_cast<CapsuleCollider*>(c)) center = k->center;
    Quaternion r = t->rotation();
    Vector3 p = t->position() + r * Vector3::Scale(center, t->lossyScale());
    return MakeTransform(p, r);
}
}  // namespace

void PhysicsWorld::Impl::PlaceStatic(ColliderState& cs) {
    if (!cs.object) return;
    // Triggers carried by bodies follow them every step; nothing gathered needs to know.
    if (!cs.body) ++staticVersion;
    // Both transforms are set so that Bullet sees a change of place and no motion between two
    // poses.
    cs.object->setWorldTransform(ColliderWorld(cs));
    cs.object->setInterpolationWorldTransform(cs.object->getWorldTransform());
    dyn->updateSingleAabb(cs.object.get());
    Transform* t = cs.collider->transform();
    // The local pose used for this placement is what SyncIn later compares against to find objects
    // moved by scripts.
    cs.lastLocalPos = t->localPosition;
    cs.lastLocalRot = t->localRotation;
    cs.lastLocalScale = t->localScale;
    cs.lastParent = t->parent();
}

// Used for colliders without a body and for every trigger, including those a body carries. A
// collider without a shape gets no object.
void PhysicsWorld::Impl::AddStaticObject(ColliderState& cs) {
    if (!cs.shape) return;
    cs.object = std::make_unique<btCollisionObject>();
    cs.object->setCollisionShape(cs.shape.get());
    cs.object->setUserPointer(static_cast<PhysObject*>(&cs));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    // A trigger still produces contact points, which CollectPairs needs, but the solver applies no
    // push from them.
    if (cs.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    cs.object->setCollisionFlags(flags);
    cs.object->setFriction(cs.collider->material.friction);
    cs.object->setRestitution(cs.collider->material.bounciness);
    cs.object->setWorldTransform(ColliderWorld(cs));
    int group = cs.isTrigger ? kGroupTrigger : kGroupStatic;
    // Bullet's default pair test needs each side's mask to accept the other's group. Statics leave
    // out kinematic bodies, which the solver could not move anyway, while triggers do want to hear
    // of them.
    int mask = cs.isTrigger ? (kGroupDynamic | kGroupKinematic | kGroupQuery) : (kGroupDynamic | kGroupQuery);
    dyn->addCollisionObject(cs.object.get(), group, mask);
    // Inactive, so that Bullet does not refresh its bounds every step; PlaceStatic does when it moves.
    cs.object->forceActivationState(ISLAND_SLEEPING);
    PlaceStatic(cs);
}

// Only takes the body out of the simulation. The btRigidBody itself is kept, so it can be
// reconfigured and added again; the flag makes a second call harmless.
void PhysicsWorld::Impl::RemoveBodyFromWorld(BodyState& bs) {
    if (bs.inWorld) {
        dyn->removeRigidBody(bs.body.get());
        bs.inWorld = false;
    }
}

// Configures mass, kinematic state and collision groups and then adds the body. Bullet takes the
// groups when the body is added, so a body already in the world has to be removed first, as SyncIn
// and RebuildBody do.
void PhysicsWorld::Impl::AddBodyToWorld(BodyState& bs) {
    RigidBody& rb = *bs.rb;
    btRigidBody* b = bs.body.get();
    bs.kinematic = rb.isKinematic;
    int flags = b->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT);
    if (rb.isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b->setCollisionFlags(flags);
    // Without this flag, adding the body would overwrite its gravity with the world's, which is
    // zero here.
    b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (rb.isKinematic) {
        b->setMassProps(0, btVector3(0, 0, 0));
        // A kinematic body must not fall asleep, or its scripted motion would stop reaching what
        // it touches.
        b->setActivationState(DISABLE_DEACTIVATION);
    } else {
        btVector3 inertia(1, 1, 1);
        // Bullet treats mass 0 as immovable, so a dynamic body gets at least 0.001.
        float mass = std::max(rb.mass, 1e-3f);
        // An explicit tensor wins, then the one derived from the colliders. A body without
        // colliders has nothing to derive it from and takes a tenth of its mass on each axis, so
        // mass 10 gives (1, 1, 1).
        if (rb.inertiaTensor) inertia = ToBt(*rb.inertiaTensor);
        else if (!bs.children.empty()) bs.compound->calculateLocalInertia(mass, inertia);
        else inertia *= mass * 0.1f;
        b->setMassProps(mass, inertia);
        b->updateInertiaTensor();
        b->forceActivationState(ACTIVE_TAG);
        b->setDeactivationTime(0);
    }
    // Stores the raw mass, not the clamped one. SyncIn compares it with rb.mass, and a clamped
    // value would make a body of mass 0 look changed in every step.
    bs.appliedMass = rb.mass;
    int group = rb.isKinematic ? kGroupKinematic : kGroupDynamic;
    int mask = rb.isKinematic ? (kGroupDynamic | kGroupTrigger | kGroupQuery)
                              : (kGroupStatic | kGroupDynamic | kGroupKinematic | kGroupTrigger | kGroupQuery);
    // The body still falls and moves; the zero groups only keep its placeholder sphere from
    // touching anything.
    if (bs.children.empty()) mask = 0, group = 0;  // nothing to collide with
    dyn->addRigidBody(b, group, mask);
    // Has to follow setMassProps, since Bullet stores gravity as a force worked out from the mass
    // at the time of the call.
    b->setGravity(rb.useGravity && !rb.isKinematic ? ToBt(world.gravity) : btVector3(0, 0, 0));
    bs.inWorld = true;
}

// Lays the colliders out around the centre of mass and puts the body back at its Transform's pose
// with the component's velocities, so a rebuild in mid-flight does not stop it. The btRigidBody is
// reused after the first time. Each child must already have a shape, which ApplyStructure ensures
// by listing only those that do.
void PhysicsWorld::Impl::RebuildBody(BodyState& bs) {
    RigidBody& rb = *bs.rb;
    RemoveBodyFromWorld(bs);
    Transform* t = rb.transform();
    Vector3 bodyPos = t->position();
    Quaternion bodyRot = t->rotation().normalized();
    Quaternion inv = Quaternion::Inverse(bodyRot);

    // Children in the body object's frame.
    std::vector<btTransform> local;
    // Starts inside out, so the first child's bounds replace both corners.
    btVector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (ColliderState* cs : bs.children) {
        btTransform w = ColliderWorld(*cs);
        Vector3 rel = inv * (FromBt(w.getOrigin()) - bodyPos);
        Quaternion relRot = inv * FromBt(w.getRotation());
        btTransform lt = MakeTransform(rel, relRot);
        local.push_back(lt);
        btVector3 a, b;
        cs->shape->getAabb(lt, a, b);
        lo.setMin(a);
        hi.setMax(b);
    }
    // Without an explicit centre of mass the middle of the joint bounding box is used, not a
    // weighting by volume. Colliders reaching from y = 0 to y = 2 put it at y = 1.
    if (rb.centerOfMass) bs.comLocal = *rb.centerOfMass;
    else bs.comLocal = bs.children.empty() ? Vector3::zero() : FromBt((lo + hi) * 0.5f);

    bs.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(bs.children.size()));
    // Children move by the opposite of comLocal, because Bullet takes the compound's origin as the
    // centre of mass. A child at (0, 1, 0) with comLocal (0, 0.5, 0) ends up at (0, 0.5, 0).
    btTransform toCom(btQuaternion::getIdentity(), ToBt(-bs.comLocal));
    for (size_t i = 0; i < bs.children.size(); ++i) {
        // The compound's child order must match bs.children: hits and contacts report a child
        // index that is used directly in that list.
        bs.compound->addChildShape(toCom * local[i], bs.children[i]->shape.get());
        bs.children[i]->childIndex = static_cast<int>(i);
    }
    btCollisionShape* shape = bs.compound.get();
    if (bs.children.empty()) {
        // btRigidBody needs some shape even when there is nothing to collide with. The sphere is
        // kept for later rebuilds.
        if (!bs.placeholder) bs.placeholder = std::make_unique<btSphereShape>(0.1f);
        shape = bs.placeholder.get();
    }
    btTransform world = MakeTransform(bodyPos, bodyRot) * btTransform(btQuaternion::getIdentity(), ToBt(bs.comLocal));
    if (!bs.body) {
        // No motion state is given; SyncIn and SyncOut read and write the transforms directly.
        btRigidBody::btRigidBodyConstructionInfo info(std::max(rb.mass, 1e-3f), nullptr, shape, btVector3(1, 1, 1));
        bs.body = std::make_unique<btRigidBody>(info);
        bs.body->setUserPointer(static_cast<PhysObject*>(&bs));
    } else {
        bs.body->setCollisionShape(shape);
    }
    btRigidBody* b = bs.body.get();
    b->setWorldTransform(world);
    b->setInterpolationWorldTransform(world);
    // Bullet's damping stays off because SyncOut applies the component's drag itself.
    b->setDamping(0, 0);
    b->setSleepingThresholds(0.05f, 0.05f);
    if (!bs.children.empty()) {
        // A compound has one surface material, so the first collider's stands for the whole body.
        b->setFriction(bs.children.front()->collider->material.friction);
        b->setRestitution(bs.children.front()->collider->material.bounciness);
    }
    if (rb.continuousCollision && !bs.children.empty()) {
        btVector3 ext = hi - lo;
        // The thinnest side decides when a fast body is swept. With a smallest extent of 0.4,
        // moving more than 0.2 in a step starts a sweep with a sphere of radius 0.16. The floor of
        // 0.05 keeps very thin bodies from getting values near zero.
        float minExt = std::max(0.05f, std::min(ext.x(), std::min(ext.y(), ext.z())));
        b->setCcdMotionThreshold(minExt * 0.5f);
        b->setCcdSweptSphereRadius(minExt * 0.4f);
    } else {
        b->setCcdMotionThreshold(0);
    }
    AddBodyToWorld(bs);
    b->setLinearVelocity(ToBt(rb.velocity));
    b->setAngularVelocity(ToBt(rb.angularVelocity));
    // Recording what was just applied keeps the next SyncIn from taking it for a script's change
    // of velocity or for a teleport.
    bs.lastVelocity = rb.velocity;
    bs.lastAngularVelocity = rb.angularVelocity;
    bs.lastLocalPos = t->localPosition;
    bs.lastLocalRot = t->localRotation;
    bs.dirty = false;
}

// Brings Bullet in line with the registered components and costs almost nothing when nothing
// changed. The order is fixed: colliders first, as bodies are assembled from their shapes, then
// bodies, then wheels, which need to know their body.
void PhysicsWorld::Impl::ApplyStructure() {
    if (!structureDirty) return;
    structureDirty = false;
    ++staticVersion;
    for (auto& up : colliders) {
        ColliderState& cs = *up;
        BodyState* nb = FindBody(cs.collider);
        bool trig = cs.collider->isTrigger;
        // Most colliders leave here: same body, same trigger flag and a shape that is still
        // current.
        if (nb == cs.body && trig == cs.isTrigger && !cs.shapeDirty) continue;
        // Leaving the former body marks that body for a rebuild too, so a collider that moves
        // between two bodies rebuilds both.
        if (cs.inCompound && cs.body) {
            auto& ch = cs.body->children;
            ch.erase(std::remove(ch.begin(), ch.end(), &cs), ch.end());
            cs.body->dirty = true;
        }
        // The object refers to the shape that BuildShape is about to free, so it has to go first.
        RemoveObject(cs);
        DropPairsOf(&cs);
        cs.inCompound = false;
        cs.body = nb;
        cs.isTrigger = trig;
        BuildShape(cs);
        cs.shapeDirty = false;
        if (!cs.shape) continue;
        // Solid colliders under a body become part of its compound. Triggers get an object of
        // their own even under a body, because their contacts must not push anything.
        if (nb && !trig) {
            nb->children.push_back(&cs);
            cs.inCompound = true;
            nb->dirty = true;
        } else {
            AddStaticObject(cs);
        }
    }
    for (auto& b : bodies) {
        if (!b->body) b->dirty = true;
        if (b->dirty) {
            // Keep children in registration order so that "first collider" is stable.
            std::stable_sort(b->children.begin(), b->children.end(),
                             [](const ColliderState* x, const ColliderState* y) { return x->id < y->id; });
            RebuildBody(*b);
            // Old contacts may name colliders the body no longer has. Forgetting them also means
            // that something still touching the body is reported as an enter again.
            DropPairsOf(b.get());
        }
        b->wheels.clear();
    }
    for (WheelCollider* w : wheels) {
        RigidBody* rb = w->GetComponentInParent<RigidBody>();
        w->body_ = rb && rb->state() ? rb : nullptr;
        if (w->body_) {
            w->body_->state()->wheels.push_back(w);
            Transform* bt = w->body_->transform();
            Quaternion inv = Quaternion::Inverse(bt->rotation());
            // The wheel's mounting pose in the body's frame, measured once per structure pass,
            // lets later code place the wheel from the body's pose.
            w->mountLocal_ = inv * (w->transform()->position() - bt->position());
            w->mountRot_ = inv * w->transform()->rotation();
        }
    }
    // A second pass, because the number of wheels on a body is known only after all of them have
    // been assigned.
    for (auto& b : bodies)
        for (WheelCollider* w : b->wheels) w->wheelsOnBody_ = static_cast<int>(b->wheels.size());
}

// ---------------------------------------------------------------- step

void PhysicsWorld::Impl::SyncIn(float dt) {
    // Static colliders and terrains that scripts moved or changed.
    if (watchedVersion != staticVersion) {
        // A compact copy of what has to be checked is rebuilt only when some static changed, so
        // the usual step just runs through a flat list.
        watchedVersion = staticVersion;
        watched.clear();
        for (auto& up : colliders) {
            ColliderState& cs = *up;
            // Compound children and carried triggers move with their body and are left out. A
            // terrain is listed even without an object, so that a change in its data can still
            // give it one.
            if (cs.inCompound || (!cs.terrain && (!cs.object || cs.body))) continue;
            watched.push_back({&cs, cs.terrain, cs.object && !cs.body, cs.transform, cs.lastLocalPos, cs.lastLocalRot,
                               cs.lastLocalScale, cs.lastParent});
        }
    }
    for (const Watched& w : watched) {
        if (TerrainCollider* t = w.terrain; t && t->terrainData && t->terrainData->version() != w.cs->terrainVersion) {
            w.cs->shapeDirty = true;
            structureDirty = true;
            continue;
        }
        if (!w.placed) continue;
        ColliderState& cs = *w.cs;
        Transform* tr = w.transform;
        if (tr->localPosition != w.localPosition || tr->localRotation != w.localRotation ||
            tr->localScale != w.localScale || tr->parent() != w.parent) {
            // Scale is baked into the shape and needs a rebuild through ApplyStructure; a new
            // position, rotation or parent only needs a new placement. PlaceStatic raises the
            // version, so the copied pose in this list is renewed in the next step.
            if (tr->localScale != cs.lastLocalScale) {
                cs.shapeDirty = true;
                structureDirty = true;
            } else {
                PlaceStatic(cs);
            }
        }
    }
    // Runs after the scan so that the changes found there count in this step, and before the loop
    // below, which relies on every body having its btRigidBody.
    ApplyStructure();

    btVector3 g = ToBt(world.gravity);
    for (auto& up : bodies) {
        BodyState& bs = *up;
        RigidBody& rb = *bs.rb;
        btRigidBody* b = bs.body.get();
        // Mass properties and collision groups are set on the way into the world, so either change
        // takes the body out and adds it again.
        if (rb.isKinematic != bs.kinematic || (!rb.isKinematic && rb.mass != bs.appliedMass)) {
            RemoveBodyFromWorld(bs);
            AddBodyToWorld(bs);
        }
        // Set in each step, so a change to the world's gravity or to useGravity needs no
        // notification.
        b->setGravity(rb.useGravity && !rb.isKinematic ? g : btVector3(0, 0, 0));
        Transform* t = rb.transform();
        // SyncOut stored the local pose it wrote; any difference means that something else has
        // moved the object since.
        bool teleported = t->localPosition != bs.lastLocalPos || t->localRotation != bs.lastLocalRot;
        btTransform comOffset(btQuaternion::getIdentity(), ToBt(bs.comLocal));
        if (rb.isKinematic) {
            Vector3 curPos = teleported ? t->position() : FromBt(bs.ObjectToWorld().getOrigin());
            Quaternion curRot = teleported ? t->rotation() : FromBt(bs.ObjectToWorld().getRotation());
            Vector3 target = rb.movePosition_.value_or(curPos);
            Quaternion targetRot = rb.moveRotation_.value_or(curRot).normalized();
            // Both poses are those of the centre of mass, since that is what Bullet integrates.
            btTransform from = bs.ObjectToWorld() * comOffset;
            btTransform to = MakeTransform(target, targetRot) * comOffset;
            btVector3 lin, ang;
            // Velocity is the way to the target divided by dt: moving 0.1 in a step of 0.02 gives
            // 5. Bodies touched by the kinematic one are pushed at that speed.
            btTransformUtil::calculateVelocity(from, to, dt, lin, ang);
            // Setting the Transform directly is a jump and not a motion, so it carries no velocity
            // that could fling things away.
            if (teleported && !rb.movePosition_) lin.setZero(), ang.setZero();
            // Bullet derives the kinematic velocity from the interpolation transform to this one.
            b->setInterpolationWorldTransform(teleported && !rb.movePosition_ ? to : from);
            b->setWorldTransform(to);
            b->setLinearVelocity(lin);
            b->setAngularVelocity(ang);
            rb.movePosition_.reset();
            rb.moveRotation_.reset();
            // Forces have no effect on a kinematic body. Dropping them keeps them from piling up
            // and acting all at once when it turns dynamic.
            rb.force_ = rb.torque_ = rb.impulse_ = rb.angularImpulse_ = {};
            bs.preStepVelocity = FromBt(lin);
            bs.preStepAngular = FromBt(ang);
            continue;
        }
        if (teleported || rb.movePosition_ || rb.moveRotation_) {
            // A requested move wins over a Transform that was changed in the same interval.
            Vector3 p = rb.movePosition_.value_or(t->position());
            Quaternion q = rb.moveRotation_.value_or(t->rotation());
            btTransform to = MakeTransform(p, q) * comOffset;
            b->setWorldTransform(to);
            b->setInterpolationWorldTransform(to);
            b->activate(true);
            rb.movePosition_.reset();
            rb.moveRotation_.reset();
            if (!teleported) {
                // A move of a dynamic body is a teleport; keep the object in step with it.
                t->SetPositionAndRotation(p, q);
            }
            bs.lastLocalPos = t->localPosition;
            bs.lastLocalRot = t->localRotation;
        }
        // A NaN or infinite velocity from a script is replaced by rest before it can reach the
        // solver.
        Vector3 v = Finite(rb.velocity) ? rb.velocity : Vector3::zero();
        Vector3 w = Finite(rb.angularVelocity) ? rb.angularVelocity : Vector3::zero();
        float mass = std::max(rb.mass, 1e-3f);
        bool pushed = rb.impulse_ != Vector3::zero() || rb.angularImpulse_ != Vector3::zero() ||
                      rb.force_ != Vector3::zero() || rb.torque_ != Vector3::zero();
        // An impulse changes velocity at once: 10 on a mass of 2 adds 5. The angular one goes
        // through the inverse inertia in world space for the same effect on spin.
        v += rb.impulse_ / mass;
        w += FromBt(b->getInvInertiaTensorWorld() * ToBt(rb.angularImpulse_));
        // Waking happens only on a real change. Writing back an unchanged velocity must not wake
        // the body, or none would ever stay asleep.
        if (v != bs.lastVelocity || w != bs.lastAngularVelocity || pushed) b->activate(true);
        b->setLinearVelocity(ToBt(v));
        b->setAngularVelocity(ToBt(w));
        if (rb.force_ != Vector3::zero()) b->applyCentralForce(ToBt(rb.force_));
        if (rb.torque_ != Vector3::zero()) b->applyTorque(ToBt(rb.torque_));
        // Accumulated pushes count for one step; a lasting force has to be applied again before
        // each step.
        rb.force_ = rb.torque_ = rb.impulse_ = rb.angularImpulse_ = {};
        if (rb.sleepRequest_) {
            b->setLinearVelocity(btVector3(0, 0, 0));
            b->setAngularVelocity(btVector3(0, 0, 0));
            b->setActivationState(ISLAND_SLEEPING);
            v = w = {};
        }
        // Comes after the sleep request, so with both pending the body ends up awake but at rest.
        if (rb.wakeRequest_) b->activate(true);
        rb.sleepRequest_ = rb.wakeRequest_ = false;
        // Kept for collision events: after the solver has run the velocities already include the
        // bounce, while relativeVelocity should tell how hard things met.
        bs.preStepVelocity = v;
        bs.preStepAngular = w;
    }
}

void PhysicsWorld::Impl::SyncOut(float dt) {
    for (auto& up : bodies) {
        BodyState& bs = *up;
        RigidBody& rb = *bs.rb;
        btRigidBody* b = bs.body.get();
        if (!bs.kinematic) {
            btTransform tr = b->getWorldTransform();
            btVector3 v = b->getLinearVelocity(), w = b->getAngularVelocity();
            // A NaN or an infinity in any component makes the whole sum non-finite, so one test
            // covers them all.
            bool broken = !std::isfinite(tr.getOrigin().x() + tr.getOrigin().y() + tr.getOrigin().z()) ||
                          !std::isfinite(v.x() + v.y() + v.z() + w.x() + w.y() + w.z());
            if (broken) {
                // Numerical blow-up: put the body back where the object was, at rest.
                Log::Warning("Physics body on '", rb.gameObject()->name, "' became invalid; reset to rest");
                Transform* t = rb.transform();
                btTransform back = MakeTransform(t->position(), t->rotation()) *
                                   btTransform(btQuaternion::getIdentity(), ToBt(bs.comLocal));
                b->setWorldTransform(back);
                b->setInterpolationWorldTransform(back);
                v.setZero();
                w.setZero();
            }
            if (b->isActive()) {
                // The factor is applied once per step: drag 0.5 with dt 0.02 keeps 0.99 of the
                // speed. The clamp to 0 keeps a very large drag from reversing the motion.
                v *= std::max(0.0f, 1.0f - rb.drag * dt);
                w *= std::max(0.0f, 1.0f - rb.angularDrag * dt);
                float wl = w.length();
                // Shortens the spin to the limit while keeping its axis.
                if (wl > rb.maxAngularVelocity && wl > 0) w *= rb.maxAngularVelocity / wl;
                b->setLinearVelocity(v);
                b->setAngularVelocity(w);
            }
            rb.velocity = FromBt(v);
            rb.angularVelocity = FromBt(w);
        } else {
            rb.velocity = FromBt(b->getLinearVelocity());
            rb.angularVelocity = FromBt(b->getAngularVelocity());
        }
        // SyncIn compares against these values, so afterwards only a script's change counts as a
        // reason to wake the body.
        bs.lastVelocity = rb.velocity;
        bs.lastAngularVelocity = rb.angularVelocity;
        // The Transform of a sleeping body is left untouched, which saves the work for it and its
        // children.
        if (b->isActive() || bs.kinematic) {
            btTransform o = bs.ObjectToWorld();
            Transform* t = rb.transform();
            t->SetPositionAndRotation(FromBt(o.getOrigin()), FromBt(o.getRotation()).normalized());
            bs.lastLocalPos = t->localPosition;
            bs.lastLocalRot = t->localRotation;
        }
    }
    // Triggers carried by bodies follow them.
    for (auto& up : colliders)
        if (up->object && up->body) PlaceStatic(*up);
}

// For compounds Bullet reports shape part -1 and puts the child's index in the triangle index, so
// (-1, 2) means the third collider. Without that pattern the first collider stands in. A body
// without colliders, met through its placeholder, gives null.
ColliderState* PhysicsWorld::Impl::ColliderOfHit(const btCollisionObject* o, int shapePart, int triangleIndex) const {
    PhysObject* p = Tag(o);
    if (!p) return nullptr;
    if (!p->isBody) return static_cast<ColliderState*>(p);
    auto* bs = static_cast<BodyState*>(p);
    if (bs->children.empty()) return nullptr;
    if (shapePart == -1 && triangleIndex >= 0 && triangleIndex < static_cast<int>(bs->children.size()))
        return bs->children[static_cast<size_t>(triangleIndex)];
    return bs->children.front();
}

// Turns Bullet's contact manifolds into one entry per pair of objects, with the points, normals
// and impulses that DispatchEvents needs.
void PhysicsWorld::Impl::CollectPairs() {
    pairs.clear();
    int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int np = m->getNumContacts();
        if (np == 0) continue;
        PhysObject* pa = Tag(m->getBody0());
        PhysObject* pb = Tag(m->getBody1());
        if (!pa || !pb) continue;
        bool trig = pa->isTrigger || pb->isTrigger;
        // Bullet keeps points from shortly before surfaces meet. Solids count as touching up to a
        // gap of 0.02, which keeps resting contacts from flickering; a trigger needs an actual
        // overlap.
        float thr = trig ? 0.0f : 0.02f;
        // The lower id is always side A, so a pair keeps its key and sides whichever order Bullet
        // uses. Body0 with id 9 and body1 with id 4 give key {4, 9} and swapped sides.
        bool swap = pb->id < pa->id;
        PairKey key{std::min(pa->id, pb->id), std::max(pa->id, pb->id)};
        PairInfo* info = nullptr;
        for (int k = 0; k < np; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (pt.getDistance() > thr) continue;
            // The entry is created by the first point that is close enough, so a manifold with
            // only distant points reports no touch.
            if (!info) {
                info = &pairs[key];
                // If another manifold adds to the same pair, its contacts are appended and the
                // colliders named first remain.
                if (!info->objA) {
                    info->objA = swap ? pb : pa;
                    info->objB = swap ? pa : pb;
                    info->trigger = trig;
                    auto side = [&](PhysObject* po, int part, int index) -> ColliderState* {
                        if (!po->isBody) return static_cast<ColliderState*>(po);
                        auto* bs = static_cast<BodyState*>(po);
                        if (bs->children.empty()) return nullptr;
                        if (part == -1 && index >= 0 && index < static_cast<int>(bs->children.size()))
                            return bs->children[static_cast<size_t>(index)];
                        return bs->children.front();
                    };
                    ColliderState* c0 = side(pa, pt.m_partId0, pt.m_index0);
                    ColliderState* c1 = side(pb, pt.m_partId1, pt.m_index1);
                    info->colA = swap ? c1 : c0;
                    info->colB = swap ? c0 : c1;
                }
            }
            Vector3 nA = FromBt(pt.m_normalWorldOnB);  // towards body0
            // Stored normals point towards side A, whatever Bullet's order was.
            if (swap) nA = -nA;
            ContactPoint cp;
            cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            cp.normal = nA;
            cp.separation = pt.getDistance();
            info->contacts.push_back(cp);
            // Sums the normal impulses of all points into the push that side A received; side B
            // gets the negative.
            info->impulseOnA += nA * pt.getAppliedImpulse();
        }
    }
    // Pairs whose collider side could not be resolved are of no use to anyone.
    for (auto it = pairs.begin(); it != pairs.end();)
        if (!it->second.colA || !it->second.colB) it = pairs.erase(it);
        else ++it;
}

namespace {
enum class EventKind { Enter, Stay, Exit };

// Holds a copy of everything a handler is told, so handlers may change the world without
// disturbing the pair maps being read.
struct PendingEvent {
    EventKind kind;
    bool trigger;
    std::vector<GameObject*> targets;
    Collider* self = nullptr;
    Collider* other = nullptr;
    Collision collision;
};

// The collider's own object is told first, then the body's object if it is a different one, so
// scripts on either of them hear about the contact.
std::vector<GameObject*> TargetsOf(const PhysObject* o, const ColliderState* cs) {
    std::vector<GameObject*> t;
    GameObject* co = cs->collider->gameObject();
    t.push_back(co);
    if (o->isBody) {
        GameObject* bo = static_cast<const BodyState*>(o)->rb->gameObject();
        if (bo != co) t.push_back(bo);
    }
    return t;
}

// Describes the contact from one side's view. Normals are stored towards side A, so flip is set
// when building side B's copy. A static side counts as having velocity zero: an object moving at 5
// into a wall sees a relative velocity of -5.
Collision MakeCollision(const PhysObject* self, const PhysObject* other, const ColliderState* selfCol,
                        const ColliderState* otherCol, const std::vector<ContactPoint>& contacts, bool flip,
                        Vector3 impulseOnSelf) {
    Collision c;
    c.collider = otherCol->collider;
    c.rigidbody = other->isBody ? static_cast<const BodyState*>(other)->rb : nullptr;
    c.gameObject = c.rigidbody ? c.rigidbody->gameObject() : otherCol->collider->gameObject();
    c.transform = &c.gameObject->transform;
    Vector3 vSelf = self->isBody ? static_cast<const BodyState*>(self)->preStepVelocity : Vector3::zero();
    Vector3 vOther = other->isBody ? static_cast<const BodyState*>(other)->preStepVelocity : Vector3::zero();
    c.relativeVelocity = vOther - vSelf;
    c.impulse = impulseOnSelf;
    c.contacts.reserve(contacts.size());
    for (ContactPoint p : contacts) {
        if (flip) p.normal = -p.normal;
        p.thisCollider = selfCol->collider;
        p.otherCollider = otherCol->collider;
        c.contacts.push_back(p);
    }
    return c;
}
}  // namespace

// A pair only in the new map enters, one in both stays, one only in the old map exits. All events
// are gathered first and delivered afterwards.
void PhysicsWorld::Impl::DispatchEvents() {
    std::vector<PendingEvent> events;
    auto add = [&](EventKind kind, const PairInfo& p) {
        if (p.trigger) {
            // Each side hears about the other's collider.
            PendingEvent a{kind, true, TargetsOf(p.objA, p.colA), p.colA->collider, p.colB->collider, {}};
            PendingEvent b{kind, true, TargetsOf(p.objB, p.colB), p.colB->collider, p.colA->collider, {}};
            events.push_back(std::move(a));
            events.push_back(std::move(b));
        } else {
            const std::vector<ContactPoint> none;
            const auto& cts = kind == EventKind::Exit ? none : p.contacts;
            PendingEvent a{kind, false, TargetsOf(p.objA, p.colA), p.colA->collider, p.colB->collider,
                           MakeCollision(p.objA, p.objB, p.colA, p.colB, cts, false, p.impulseOnA)};
            PendingEvent b{kind, false, TargetsOf(p.objB, p.colB), p.colB->collider, p.colA->collider,
                           MakeCollision(p.objB, p.objA, p.colB, p.colA, cts, true, -p.impulseOnA)};
            events.push_back(std::move(a));
            events.push_back(std::move(b));
        }
    };
    for (auto& [k, p] : pairs) add(lastPairs.count(k) ? EventKind::Stay : EventKind::Enter, p);
    for (auto& [k, p] : lastPairs)
        if (!pairs.count(k)) add(EventKind::Exit, p);
    // Done before any handler runs, so a handler that removes a collider cleans the map that the
    // next step will compare against.
    std::swap(lastPairs, pairs);
    pairs.clear();
    if (events.empty()) return;

    Engine& e = world.engine();
    for (PendingEvent& ev : events) {
        for (GameObject* go : ev.targets) {
            // An earlier handler may have deactivated the object or taken it out of the world, so
            // this is checked at delivery and not when the event was gathered.
            if (!go->inWorld() || !go->activeInHierarchy()) continue;
            std::vector<Component*> comps;
            // A copy of the list, because a handler may add or remove components while the loop
            // runs.
            for (auto& c : go->components()) comps.push_back(c.get());
            for (Component* c : comps) {
                if (!c->isActiveAndEnabled()) continue;
                if (ev.trigger) {
                    // Once the other collider is on its way out, the rest of this object's
                    // components are not told about it.
                    if (ev.other->destroyPending() || !ev.other->gameObject()->inWorld()) break;
                    Collider& o = *ev.other;
                    switch (ev.kind) {
                        case EventKind::Enter: e.Guard(*c, "OnTriggerEnter", [&] { c->OnTriggerEnter(o); }); break;
                        case EventKind::Stay: e.Guard(*c, "OnTriggerStay", [&] { c->OnTriggerStay(o); }); break;
                        case EventKind::Exit: e.Guard(*c, "OnTriggerExit", [&] { c->OnTriggerExit(o); }); break;
                    }
                } else {
                    const Collision& col = ev.collision;
                    switch (ev.kind) {
                        case EventKind::Enter: e.Guard(*c, "OnCollisionEnter", [&] { c->OnCollisionEnter(col); }); break;
                        case EventKind::Stay: e.Guard(*c, "OnCollisionStay", [&] { c->OnCollisionStay(col); }); break;
                        case EventKind::Exit: e.Guard(*c, "OnCollisionExit", [&] { c->OnCollisionExit(col); }); break;
                    }
                }
            }
        }
    }
}

// The order matters. SyncIn must run before the wheels so that their rays see current objects, and
// vehicles and wheels run before the solver so that what they do to the bodies counts in this
// step. Wheel visuals wait for the final poses, and events come last, when scripts can read a
// consistent state.
void PhysicsWorld::FixedStep(float dt) {
    Impl& m = *impl_;
    if (dt <= 0) return;
    m.SyncIn(dt);
    // Iterates over a copy, so a vehicle may be added or removed during Simulate without breaking
    // the loop.
    for (VehiclePhysics* v : std::vector<VehiclePhysics*>(m.vehicles))
        if (v->isActiveAndEnabled()) v->Simulate(dt);
    for (WheelCollider* w : m.wheels)
        if (w->isActiveAndEnabled()) w->Simulate(dt);
    // With zero substeps Bullet advances exactly once by dt and does no splitting or interpolation
    // of its own.
    m.dyn->stepSimulation(dt, 0, dt);
    m.SyncOut(dt);
    for (WheelCollider* w : m.wheels)
        if (w->isActiveAndEnabled()) w->UpdateVisual();
    // A new step number makes gathered ray regions and wheel candidates stale.
    ++steps_;
    m.CollectPairs();
    m.DispatchEvents();
}

// The Remove functions accept components that were never registered, so no check is needed here.
void PhysicsWorld::OnObjectDestroyed(GameObject& o) {
    for (auto& c : o.components()) {
        if (auto* col = dynamic_cast<Collider*>(c.get())) impl_->RemoveCollider(col);
        else if (auto* rb = dynamic_cast<RigidBody*>(c.get())) impl_->RemoveBody(rb);
        else if (auto* w = dynamic_cast<WheelCollider*>(c.get())) impl_->RemoveWheel(w);
        else if (auto* v = dynamic_cast<VehiclePhysics*>(c.get())) impl_->RemoveVehicle(v);
    }
}

// Emptying both maps means that contacts of the old scene cause no exit events in the next one.
void PhysicsWorld::OnSceneUnload() {
    impl_->pairs.clear();
    impl_->lastPairs.clear();
}

// ---------------------------------------------------------------- queries

namespace {
// Filters in two stages: Object rejects whole objects before their shape is tested, Hit judges the
// exact collider afterwards. With asBody set the collision rules of that body apply in place of
// the layer mask.
struct RayFilter {
    const PhysicsWorld::Impl* impl;
    uint32_t mask = Physics::AllLayers;
    bool triggers = false;
    const PhysObject* asBody = nullptr;  // wheel rays: collide like this body

    // A body is let through without a layer test because its colliders may be on different layers;
    // Hit decides once the collider is known.
    bool Object(const btCollisionObject* o) const {
        PhysObject* p = Tag(o);
        if (!p || p == asBody) return false;
        if (asBody) return !p->isTrigger && impl->Collides(asBody, p);
        if (p->isTrigger && !triggers) return false;
        if (!p->isBody && !(mask >> (p->Layer() & 31) & 1u)) return false;
        return true;
    }
    // A body without colliders still has its placeholder sphere in the broadphase. No collider can
    // be found for it, so the hit is refused here.
    ColliderState* Hit(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) const {
        ColliderState* cs = impl->ColliderOfHit(o, info ? info->m_shapePart : 0, info ? info->m_triangleIndex : -1);
        if (!cs) return nullptr;
        if (!asBody && !(mask >> (cs->collider->gameObject()->layer & 31) & 1u)) return nullptr;
        return cs;
    }
};

// Sets up one of the query callbacks below: what it may meet, as a query (not a body).
template <class Callback>
void AsQuery(Callback& cb, RayFilter filter) {
    cb.filter = filter;
    cb.m_collisionFilterGroup = kGroupQuery;
    cb.m_collisionFilterMask = -1;
}
RayFilter QueryFilter(const PhysicsWorld::Impl& m, uint32_t layerMask, QueryTriggers triggers) {
    return {&m, layerMask, triggers == QueryTriggers::Collide, nullptr};
}

// Keeps the nearest accepted hit. Handing the new fraction back to Bullet shortens the ray, so
// farther objects can be skipped.
struct ClosestRay : btCollisionWorld::RayResultCallback {
    RayFilter filter;
    const btCollisionObject* object = nullptr;
    btVector3 normal;
    int part = 0, tri = -1;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Object(static_cast<btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        // A refused hit leaves the fraction alone, so a collider on a masked layer does not hide
        // what lies behind it.
        if (!filter.Hit(r.m_collisionObject, r.m_localShapeInfo)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = object = r.m_collisionObject;
        // Some shapes report the normal in their own frame, and the object's rotation brings it
        // into world space.
        normal = normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : 0;
        tri = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }
};

// The closest fraction never shrinks here, so everything along the full length is reported. There
// is one entry per reported hit, which means that a collider can appear more than once.
struct AllRays : btCollisionWorld::RayResultCallback {
    RayFilter filter;
    struct One {
        const btCollisionObject* o;
        btVector3 normal;
        float fraction;
        int part, tri;
    };
    std::vector<One> hits;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Object(static_cast<btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        if (!filter.Hit(r.m_collisionObject, r.m_localShapeInfo)) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hits.push_back({r.m_collisionObject, n, r.m_hitFraction, r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : 0,
                        r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1});
        return m_closestHitFraction;
    }
    // What was met along from → to (len metres), nearest first.
    std::vector<RaycastHit> NearestFirst(PhysicsWorld::Impl& m, const btVector3& from, const btVector3& to, float len) {
        // A stable sort leaves hits at the same distance in the order they were met, so results
        // are repeatable.
        std::stable_sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.fraction < b.fraction; });
        std::vector<RaycastHit> out;
        for (auto& h : hits) {
            RaycastHit r;
            m.FillHit(r, h.o, h.part, h.tri, from.lerp(to, h.fraction), h.normal, len * h.fraction);
            if (r.collider) out.push_back(r);
        }
        return out;
    }
};

// The sweep counterpart of ClosestRay. It also keeps the contact point, which cannot be worked out
// from the travelled fraction alone because the moving shape has a size.
struct ClosestSweep : btCollisionWorld::ConvexResultCallback {
    RayFilter filter;
    const btCollisionObject* object = nullptr;
    btVector3 point, normal;
    int part = 0, tri = -1;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Object(static_cast<btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        if (!filter.Hit(r.m_hitCollisionObject, r.m_localShapeInfo)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        object = r.m_hitCollisionObject;
        normal = normalInWorld ? r.m_hitNormalLocal : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Despite the field's name, Bullet gives this point in world space for a sweep.
        point = r.m_hitPointLocal;
        part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : 0;
        tri = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }
};
}  // namespace

// Picks the test by shape: terrain through its height grid, single boxes by an exact slab test,
// everything else through Bullet. A box inside a compound takes Bullet's route, since the object's
// shape is then the compound.
void PhysicsWorld::Impl::RayTestObject(const btCollisionObject* o, const btTransform& rayFrom, const btTransform& rayTo,
                                       btCollisionWorld::RayResultCallback& cb) const {
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& place = o->getWorldTransform();
    if (shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) {
        const PhysObject* p = Tag(o);
        const auto* cs = p && !p->isBody ? static_cast<const ColliderState*>(p) : nullptr;
        // The grid belongs to the collider's record, so it may only answer for an object that
        // really uses that record's shape.
        if (cs && cs->shape.get() == shape && !cs->grid.empty()) {
            const btTransform toLocal = place.inverse();
            // The ray is taken into the terrain's frame and cut at the nearest hit so far. If the
            // grid cannot answer, the code goes on to Bullet's own test.
            const bool answered = cs->grid.Raycast(
                toLocal * rayFrom.getOrigin(), toLocal * rayTo.getOrigin(), cb.m_closestHitFraction,
                [&](const HeightGrid::Hit& h) {
                    btCollisionWorld::LocalShapeInfo info;
                    // The cell takes the place of part and triangle. That cannot be mistaken for a
                    // compound's child index, because ColliderOfHit returns a standalone collider
                    // without looking at either.
                    info.m_shapePart = h.x;
                    info.m_triangleIndex = h.z;
                    btCollisionWorld::LocalRayResult r(o, &info, place.getBasis() * h.normal, h.fraction);
                    return static_cast<float>(cb.addSingleResult(r, true));
                });
            if (answered) return;
        }
    }
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        // Exactly, by slabs: Bullet's convex cast reports some grazing rays as hits metres
        // past a wall's end, which AI feelers took for walls that are not there.
        const btTransform toLocal = place.inverse();
        float fraction = 0;
        btVector3 normal;
        // The extents with margin are the full size of the box, the one it was built with.
        if (RayMeetsBox(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), toLocal * rayFrom.getOrigin(),
                        toLocal * rayTo.getOrigin(), fraction, normal) &&
            fraction < cb.m_closestHitFraction) {
            btCollisionWorld::LocalRayResult r(o, nullptr, place.getBasis() * normal, fraction);
            cb.addSingleResult(r, true);
        }
        // Returns on a miss too: the exact test has the last word, and going on would bring the
        // false grazing hits back.
        return;
    }
    btCollisionWorld::rayTestSingle(rayFrom, rayTo, const_cast<btCollisionObject*>(o), shape, place, cb);
}

// The two ends must differ, because the direction is normalized below; callers turn away zero
// directions and distances first.
void PhysicsWorld::Impl::RayTest(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb) const {
    // The broadphase walk of Bullet's world ray test, with the same ray set-up, so that
    // objects are met in the same order.
    struct Walk : btBroadphaseRayCallback {
        const Impl* impl;
        btCollisionWorld::RayResultCallback* cb;
        btTransform rayFrom, rayTo;
        bool process(const btBroadphaseProxy* proxy) override {
            // A hit at the very start of the ray cannot be beaten, so further objects are not
            // tested.
            if (cb->m_closestHitFraction == btScalar(0)) return false;
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (cb->needsCollision(const_cast<btBroadphaseProxy*>(proxy))) impl->RayTestObject(o, rayFrom, rayTo, *cb);
            return true;
        }
    } walk;
    walk.impl = this;
    walk.cb = &cb;
    walk.rayFrom = btTransform(btQuaternion::getIdentity(), from);
    walk.rayTo = btTransform(btQuaternion::getIdentity(), to);
    btVector3 dir = to - from;
    dir.normalize();
    for (int i = 0; i < 3; ++i) {
        // A zero component would divide by zero, so a very large number stands for its inverse.
        // For the direction (0, 0, 1) only z gets a real inverse, which is 1.
        walk.m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        walk.m_signs[i] = walk.m_rayDirectionInverse[i] < 0;
    }
    // The length of the ray in the units of the normalized direction: 50 for a ray of 50.
    walk.m_lambda_max = dir.dot(to - from);
    broadphase->rayTest(from, to, walk);
}

void PhysicsWorld::Impl::FillHit(RaycastHit& hit, const btCollisionObject* o, int shapePart, int triangleIndex,
                                 const btVector3& point, const btVector3& normal, float distance) const {
    ColliderState* cs = ColliderOfHit(o, shapePart, triangleIndex);
    hit = {};
    hit.point = FromBt(point);
    // A hit without a usable normal reports straight up, so callers get a unit vector.
    hit.normal = FromBt(normal.length2() > 0 ? normal.normalized() : btVector3(0, 1, 0));
    hit.distance = distance;
    hit.collider = cs ? cs->collider : nullptr;
    // Also set for a trigger that a body carries, since its record knows that body although it is
    // not part of the compound.
    hit.rigidbody = cs && cs->body ? cs->body->rb : nullptr;
    PhysObject* p = Tag(o);
    bool compound = p && p->isBody;
    // For a body this number is the child's index in the compound and means nothing as a triangle,
    // so it is hidden.
    hit.triangleIndex = compound ? -1 : triangleIndex;
    if (TerrainCollider* t = cs ? cs->terrain : nullptr; t && t->terrainData) {
        Vector3 rel = hit.point - t->GetPosition();
        // The position across the terrain as a fraction of its size: 50 into a width of 200 gives
        // 0.25. The floor avoids dividing by zero.
        hit.textureCoord = {rel.x / std::max(t->terrainData->size.x, 1e-6f), rel.z / std::max(t->terrainData->size.z, 1e-6f)};
    }
}

// Returns statics that may meet the box, from a cached list when possible. The list covers a
// larger box than asked for, so callers must test each object against their own.
const std::vector<const btCollisionObject*>& PhysicsWorld::Impl::StaticsNear(NearStatics& near, const btVector3& lo,
                                                                           const btVector3& hi) {
    const bool inside = lo.x() >= near.lo.x() && lo.y() >= near.lo.y() && lo.z() >= near.lo.z() &&
                        hi.x() <= near.hi.x() && hi.y() <= near.hi.y() && hi.z() <= near.hi.z();
    // Reused only if no static changed since and the asked box is still inside the gathered one.
    // The version test also protects against pointers to removed objects.
    if (near.version == staticVersion && inside) return near.objects;
    const btScalar room = 4;  // m a body may move before its static colliders are gathered again
    // A box from 0 to 2 on an axis is gathered from -4 to 6, so a moving body can reuse the list
    // for several steps.
    near.lo = lo - btVector3(room, room, room);
    near.hi = hi + btVector3(room, room, room);
    near.version = staticVersion;
    near.objects.clear();
    struct Gather : btBroadphaseAabbCallback {
        std::vector<const btCollisionObject*>* out;
        bool process(const btBroadphaseProxy* proxy) override {
            // Triggers are in another group and never enter this list, so a query that wants them
            // cannot use it.
            if (proxy->m_collisionFilterGroup & kGroupStatic)
                out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    } gather;
    gather.out = &near.objects;
    broadphase->aabbTest(near.lo, near.hi, gather);
    return near.objects;
}

// Finds what a wheel stands on by the collision rules of its own body, so the ray passes through
// that body, triggers and ignored layers. Meant to run inside a step, after the structure pass,
// because the candidates are raw pointers kept for one step number.
bool PhysicsWorld::Impl::WheelRay(const BodyState* self, const btVector3& from, const btVector3& to, RaycastHit& hit) {
    auto& bs = const_cast<BodyState&>(*self);
    ClosestRay cb;
    cb.filter = {this, Physics::AllLayers, false, self};
    cb.m_collisionFilterGroup = kGroupQuery;
    cb.m_collisionFilterMask = kGroupStatic | kGroupDynamic | kGroupKinematic;
    // One gathering per body and step instead of one broadphase traversal per wheel ray.
    if (bs.candidateStep != world.stepCount()) {
        bs.candidateStep = world.stepCount();
        bs.wheelCandidates.clear();
        btVector3 lo, hi;
        bs.body->getCollisionShape()->getAabb(bs.body->getWorldTransform(), lo, hi);
        // The box around the body has to contain the ray of every wheel. A suspension of 0.3 and a
        // radius of 0.35 give 0.75; 0.5 is the least.
        float reach = 0.5f;
        for (WheelCollider* w : bs.wheels) reach = std::max(reach, w->suspensionDistance + w->radius + 0.1f);
        btVector3 pad(reach, reach, reach);
        lo -= pad;
        hi += pad;
        // What the broadphase's box query would answer: objects whose broadphase box meets ours.
        const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
        BodiesMeeting(&bs, box, [&](const btCollisionObject* o) {
            if (cb.filter.Object(o)) bs.wheelCandidates.push_back(o);
        });
        for (const btCollisionObject* o : StaticsNear(bs.wheelStatics, lo, hi))
            if (MeetsInBroadphase(o, box) && cb.filter.Object(o)) bs.wheelCandidates.push_back(o);
    }
    btTransform rayFrom(btQuaternion::getIdentity(), from), rayTo(btQuaternion::getIdentity(), to);
    // The candidates share one callback, so each test only has to beat the nearest hit so far.
    for (const btCollisionObject* o : bs.wheelCandidates) RayTestObject(o, rayFrom, rayTo, cb);
    if (!cb.object) return false;
    btVector3 p = from.lerp(to, cb.m_closestHitFraction);
    FillHit(hit, cb.object, cb.part, cb.tri, p, cb.normal, (to - from).length() * cb.m_closestHitFraction);
    return hit.collider != nullptr;
}

// The structure is applied first, so a collider added a moment ago can already be hit. On a miss
// the hit argument is left as it was.
bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit, uint32_t layerMask,
                           QueryTriggers triggers) {
    Impl& m = *impl_;
    m.ApplyStructure();
    Vector3 d = direction.normalized();
    // Written as a negated comparison so that a NaN distance is refused along with zero and
    // negative ones.
    if (d == Vector3::zero() || !(maxDistance > 0) || !Finite(origin)) return false;
    // An unlimited ray becomes one of 100000, because the end point has to be finite.
    float len = std::isfinite(maxDistance) ? maxDistance : 1e5f;
    btVector3 from = ToBt(origin), to = ToBt(origin + d * len);
    ClosestRay cb;
    AsQuery(cb, QueryFilter(m, layerMask, triggers));
    m.RayTest(from, to, cb);
    if (!cb.object) return false;
    m.FillHit(hit, cb.object, cb.part, cb.tri, from.lerp(to, cb.m_closestHitFraction), cb.normal, len * cb.m_closestHitFraction);
    return hit.collider != nullptr;
}

// Works like Raycast but keeps every hit, nearest first. Refused arguments give an empty list.
std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                 uint32_t layerMask, QueryTriggers triggers) {
    Impl& m = *impl_;
    m.ApplyStructure();
    Vector3 d = direction.normalized();
    if (d == Vector3::zero() || !(maxDistance > 0) || !Finite(origin)) return {};
    float len = std::isfinite(maxDistance) ? maxDistance : 1e5f;
    btVector3 from = ToBt(origin), to = ToBt(origin + d * len);
    AllRays cb;
    AsQuery(cb, QueryFilter(m, layerMask, triggers));
    m.RayTest(from, to, cb);
    return cb.NearestFirst(m, from, to, len);
}

// The region is a cube and not a sphere: radius 10 around the origin covers -10 to 10 on each
// axis.
PhysicsWorld::RayRegion PhysicsWorld::GatherRayRegion(Vector3 center, float radius, uint32_t layerMask,
                                                      QueryTriggers triggers, const RigidBody* except) {
    if (!Finite(center) || !(radius > 0) || !std::isfinite(radius)) {
        // Nothing gathered: every ray falls back to the whole world.
        RayRegion r;
        r.layerMask = layerMask;
        r.triggers = triggers;
        r.step = steps_;
        return r;
    }
    const Vector3 pad{radius, radius, radius};
    return GatherRayRegion(center - pad, center + pad, layerMask, triggers, except);
}

// Collects once what many rays in the same neighbourhood may hit. The region holds raw object
// pointers and is stamped with the step number, so it is meant for use before the next step.
PhysicsWorld::RayRegion PhysicsWorld::GatherRayRegion(Vector3 lo, Vector3 hi, uint32_t layerMask, QueryTriggers triggers,
                                                      const RigidBody* except) {
    Impl& m = *impl_;
    m.ApplyStructure();
    RayRegion r;
    r.layerMask = layerMask;
    r.triggers = triggers;
    r.step = steps_;
    // NaN, infinite or inverted bounds give a region without objects.
    if (!Finite(lo) || !Finite(hi) || !(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z)) return r;
    r.lo = lo;
    r.hi = hi;
    struct Gather : btBroadphaseAabbCallback {
        RayFilter filter;
        const PhysObject* except = nullptr;
        std::vector<const void*>* out;
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (Tag(o) != except && filter.Object(o)) out->push_back(o);
            return true;
        }
    } gather;
    gather.filter = {&m, layerMask, triggers == QueryTriggers::Collide, nullptr};
    // Compared as a state record; a body that is not registered has none, and then nothing is left
    // out.
    gather.except = except ? except->state() : nullptr;
    gather.out = &r.objects;
    // The cached path holds no triggers, so it is taken only when they are to be ignored and the
    // excluded body is registered to keep the list.
    if (BodyState* self = except ? except->state() : nullptr; self && triggers == QueryTriggers::Ignore) {
        // A driver's region moves with its car: the bodies now, the static colliders kept.
        const btVector3 lo = ToBt(r.lo), hi = ToBt(r.hi);
        const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
        m.BodiesMeeting(self, box, [&](const btCollisionObject* o) {
            if (gather.filter.Object(o)) r.objects.push_back(o);
        });
        // The kept list reaches further than this region, so each object's broadphase box is
        // compared with the region again.
        for (const btCollisionObject* o : m.StaticsNear(self->feelerStatics, lo, hi))
            if (MeetsInBroadphase(o, box) && gather.filter.Object(o)) r.objects.push_back(o);
        return r;
    }
    m.broadphase->aabbTest(ToBt(r.lo), ToBt(r.hi), gather);
    return r;
}

// Gives the same kind of result as the other overload without walking the broadphase. If both ends
// lie inside the box then so does the whole segment, because a box is convex, and nothing outside
// the gathered set can be missed.
std::vector<RaycastHit> PhysicsWorld::RaycastAll(const RayRegion& region, Vector3 origin, Vector3 direction,
                                                 float maxDistance) {
    Vector3 d = direction.normalized();
    auto inside = [&](Vector3 p) {
        return p.x >= region.lo.x && p.y >= region.lo.y && p.z >= region.lo.z && p.x <= region.hi.x &&
               p.y <= region.hi.y && p.z <= region.hi.z;
    };
    // Outside what was gathered, or gathered before the world last moved: the whole world.
    if (region.step != steps_ || !std::isfinite(maxDistance) || !inside(origin) || !inside(origin + d * maxDistance))
        return RaycastAll(origin, direction, maxDistance, region.layerMask, region.triggers);
    Impl& m = *impl_;
    m.ApplyStructure();
    if (d == Vector3::zero() || !(maxDistance > 0) || !Finite(origin)) return {};
    const float len = maxDistance;
    btVector3 from = ToBt(origin), to = ToBt(origin + d * len);
    AllRays cb;
    AsQuery(cb, QueryFilter(m, region.layerMask, region.triggers));
    btTransform rayFrom(btQuaternion::getIdentity(), from), rayTo(btQuaternion::getIdentity(), to);
    btVector3 delta = to - from;
    // Uses the full, unnormalized way, so distances come out as fractions of the ray. With a delta
    // of 20 along z the inverse is 0.05, and a box starting 5 ahead is entered at 0.25.
    btVector3 inv(delta[0] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / delta[0], delta[1] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / delta[1],
                  delta[2] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / delta[2]);
    unsigned sign[3] = {inv[0] < 0, inv[1] < 0, inv[2] < 0};
    for (const void* p : region.objects) {
        auto* o = static_cast<const btCollisionObject*>(p);
        // The same box test the broadphase makes before looking at the shape.
        const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        // An object without a proxy is not in the world's broadphase and has no bounds to test.
        if (!proxy) continue;
        btVector3 bounds[2] = {proxy->m_aabbMin, proxy->m_aabbMax};
        btScalar lambda = 1;
        if (!btRayAabb2(from, inv, sign, bounds, lambda, 0, 1)) continue;
        m.RayTestObject(o, rayFrom, rayTo, cb);
    }
    return cb.NearestFirst(m, from, to, len);
}

// Finds the first thing a moving sphere touches. The reported distance is how far its centre
// travelled, while the point is where the surfaces meet, so the point can be up to a radius away
// from the path.
bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance, RaycastHit& hit,
                              uint32_t layerMask, QueryTriggers triggers) {
    Impl& m = *impl_;
    m.ApplyStructure();
    Vector3 d = direction.normalized();
    if (d == Vector3::zero() || !(maxDistance > 0) || !(radius > 0) || !Finite(origin)) return false;
    float len = std::isfinite(maxDistance) ? maxDistance : 1e5f;
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), ToBt(origin)), to(btQuaternion::getIdentity(), ToBt(origin + d * len));
    ClosestSweep cb;
    AsQuery(cb, QueryFilter(m, layerMask, triggers));
    m.dyn->convexSweepTest(&sphere, from, to, cb);
    if (!cb.object) return false;
    m.FillHit(hit, cb.object, cb.part, cb.tri, cb.point, cb.normal, len * cb.m_closestHitFraction);
    return hit.collider != nullptr;
}

// Tests real shapes and not only bounding boxes. The probe lives on the stack and is never added
// to the world, so the query leaves no trace in the simulation.
std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius, uint32_t layerMask,
                                                   QueryTriggers triggers) {
    Impl& m = *impl_;
    m.ApplyStructure();
    std::vector<Collider*> out;
    if (!(radius > 0) || !Finite(center)) return out;
    struct Cb : btCollisionWorld::ContactResultCallback {
        RayFilter filter;
        std::vector<Collider*>* out;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return filter.Object(static_cast<btCollisionObject*>(proxy->m_clientObject));
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper* w1, int part1, int index1) override {
            // Bullet also reports points that are merely close; only touching or overlapping ones
            // count.
            if (cp.getDistance() > 0) return 0;
            ColliderState* cs = filter.impl->ColliderOfHit(w1->getCollisionObject(), part1, index1);
            // The layer is checked for the exact collider, and the search keeps a collider with
            // several contact points from being listed twice.
            if (cs && (filter.mask >> (cs->collider->gameObject()->layer & 31) & 1u) &&
                std::find(out->begin(), out->end(), cs->collider) == out->end())
                out->push_back(cs->collider);
            return 0;
        }
    } cb;
    AsQuery(cb, QueryFilter(m, layerMask, triggers));
    cb.out = &out;
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    m.dyn->contactTest(&probe, cb);
    return out;
}

GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }
// Prefers the body's transform, while gameObject() names the collider's object, so for a collider
// on a child object the two belong to different objects.
Transform* RaycastHit::transform() const {
    if (rigidbody) return rigidbody->transform();
    return collider ? collider->transform() : nullptr;
}

// ---------------------------------------------------------------- facade

namespace Physics {
// The first use of any function here creates the physics subsystem if the engine has none yet.
static PhysicsWorld& W() { return *EnsurePhysics(Engine::get()); }
bool Raycast(Vector3 o, Vector3 d, float maxDistance, RaycastHit& hit, uint32_t mask, QueryTriggers t) {
    return W().Raycast(o, d, maxDistance, hit, mask, t);
}
bool Raycast(Vector3 o, Vector3 d, float maxDistance, uint32_t mask, QueryTriggers t) {
    RaycastHit hit;
    return W().Raycast(o, d, maxDistance, hit, mask, t);
}
std::vector<RaycastHit> RaycastAll(Vector3 o, Vector3 d, float maxDistance, uint32_t mask, QueryTriggers t) {
    return W().RaycastAll(o, d, maxDistance, mask, t);
}
PhysicsWorld::RayRegion GatherRayRegion(Vector3 center, float radius, uint32_t mask, QueryTriggers t,
                                        const RigidBody* except) {
    return W().GatherRayRegion(center, radius, mask, t, except);
}
std::vector<RaycastHit> RaycastAll(const PhysicsWorld::RayRegion& region, Vector3 o, Vector3 d, float maxDistance) {
    return W().RaycastAll(region, o, d, maxDistance);
}
// Two equal points give a zero direction and therefore no hit. Triggers are not reported.
bool Linecast(Vector3 from, Vector3 to, RaycastHit& hit, uint32_t mask) {
    return W().Raycast(from, to - from, (to - from).magnitude(), hit, mask, QueryTriggers::Ignore);
}
bool SphereCast(Vector3 o, float r, Vector3 d, float maxDistance, RaycastHit& hit, uint32_t mask, QueryTriggers t) {
    return W().SphereCast(o, r, d, maxDistance, hit, mask, t);
}
std::vector<Collider*> OverlapSphere(Vector3 c, float r, uint32_t mask, QueryTriggers t) {
    return W().OverlapSphere(c, r, mask, t);
}
void IgnoreLayerCollision(int a, int b, bool ignore) { W().IgnoreLayerCollision(a, b, ignore); }
bool GetIgnoreLayerCollision(int a, int b) { return W().GetIgnoreLayerCollision(a, b); }
Vector3 gravity() { return W().gravity; }
// Takes hold in the next step, when SyncIn hands the value to each body that uses gravity.
void SetGravity(Vector3 g) { W().gravity = g; }
}  // namespace Physics

}  // namespace engine
