/*
 * Connects collider components to the physics world and answers where they are and what they move
 * with. Enabling registers a collider there; disabling or destroying it takes it out. The queries
 * read the physics-side state when there is one and otherwise fall back to the transform
 * hierarchy.
 */
#include "platform/physics/collider.h"

#include "platform/physics/physics_internal.h"

namespace engine {

Collider::~Collider() {
    if (state_ && gameObject() && gameObject()->engine())
        if (auto* w = gameObject()->engine()->GetSubsystem<PhysicsWorld>()) w->impl().RemoveCollider(this);
}

void Collider::OnEnable() { EnsurePhysics(engine())->impl().AddCollider(this); }

void Collider::OnDisable() {
    if (auto* w = engine().GetSubsystem<PhysicsWorld>()) w->impl().RemoveCollider(this);
}

RigidBody* Collider::attachedRigidbody() const {
    // Once there is state, its body decides, even when null; the parent chain is not searched.
    if (state_) return state_->body ? state_->body->rb : nullptr;
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<RigidBody>()) return rb;
    return nullptr;
}

GameObject* Collider::bodyObject() const {
    RigidBody* rb = attachedRigidbody();
    return rb ? rb->gameObject() : gameObject();
}

Bounds Collider::bounds() const {
    Bounds b;
    if (!state_ || !state_->shape) {
        b.center = transform()->position();
        return b;
    }
    btTransform t;
    if (state_->object) {
        t = state_->object->getWorldTransform();
    } else if (state_->body && state_->body->body && state_->childIndex >= 0 &&
               state_->childIndex < state_->body->compound->getNumChildShapes()) {
        // A compound child is placed relative to the body, so both transforms are combined. The
        // index check covers a child not yet in the compound.
        t = state_->body->body->getWorldTransform() * state_->body->compound->getChildTransform(state_->childIndex);
    } else {
        b.center = transform()->position();
        return b;
    }
    btVector3 lo, hi;
    state_->shape->getAabb(t, lo, hi);
    b.center = FromBt((lo + hi) * 0.5f);
    b.extents = FromBt((hi - lo) * 0.5f);
    return b;
}

void Collider::Refresh() {
    if (!state_) return;
    // Only sets flags; no shape is rebuilt within this call.
    state_->shapeDirty = true;
    if (auto* w = engine().GetSubsystem<PhysicsWorld>()) w->impl().structureDirty = true;
}

}  // namespace engine
