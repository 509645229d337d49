/*
 * Works out the world placement of scene objects from the local values they store, and turns
 * changes of parent, active flag and enabled flag into calls on the Engine. World getters climb
 * the parent links on every call and cache nothing; world setters convert back into the parent's
 * space and store the local result. Changes of activity share one order: read activeInHierarchy(),
 * alter the state, then pass the old value to PropagateActive. Component methods for routines and
 * timed calls mostly forward to the engine found through the owner.
 */
#include "platform/core/object.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace engine {

// ---------------------------------------------------------------- Transform

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vector3 p) {
    localPosition = parent_ ? parent_->InverseTransformPoint(p) : p;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation : localRotation;
}

void Transform::SetRotation(Quaternion q) {
    // World rotation is parent * local, so the parent's inverse must stand on the left to leave
    // the local part.
    localRotation = parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q;
}

Vector3 Transform::lossyScale() const {
    // Multiplies axis by axis and ignores rotation, so under a turned, unevenly scaled parent the
    // result is only an approximation.
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale) : localScale;
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
    Vector3 d = target - position();
    // A target at the object's own position gives no direction to look in, so the rotation is
    // kept.
    if (d.sqrMagnitude() < kEpsilon) return;
    SetRotation(Quaternion::LookRotation(d, worldUp));
}

void Transform::Translate(Vector3 d, Space space) {
    // Self turns d by the world rotation but does not scale it, so the distance moved stays in
    // world units even under a scaled parent.
    SetPosition(position() + (space == Space::Self ? TransformDirection(d) : d));
}

void Transform::Rotate(Vector3 euler, Space space) {
    Quaternion q = Quaternion::Euler(euler);
    // Multiplying on the right turns about the object's own axes, on the left about the world
    // axes.
    if (space == Space::Self)
        localRotation = localRotation * q;
    else
        SetRotation(q * rotation());
}

void Transform::Rotate(Vector3 axis, float degrees, Space space) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    if (space == Space::Self)
        localRotation = localRotation * q;
    else
        SetRotation(q * rotation());
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    // Swings the offset from the pivot: point (1,0,0), position (3,0,0) and 180 degrees about y
    // turn offset (2,0,0) into (-2,0,0), giving (-1,0,0).
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

Vector3 Transform::TransformPoint(Vector3 p) const {
    Vector3 local = localPosition + localRotation * Vector3::Scale(localScale, p);
    return parent_ ? parent_->TransformPoint(local) : local;
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    // Undoes the outermost ancestor first, then this level's move, rotation and scale, the reverse
    // of TransformPoint. With localPosition (10,0,0), no rotation and scale 2, x = 14 becomes 4,
    // then 2.
    Vector3 inParent = parent_ ? parent_->InverseTransformPoint(p) : p;
    Vector3 v = Quaternion::Inverse(localRotation) * (inParent - localPosition);
    // An axis scaled to about zero cannot be inverted; it yields 0 instead of infinity.
    auto safe = [](float s) { return std::fabs(s) > kEpsilon ? 1.0f / s : 0.0f; };
    return {v.x * safe(localScale.x), v.y * safe(localScale.y), v.z * safe(localScale.z)};
}

Vector3 Transform::TransformVector(Vector3 v) const {
    Vector3 local = localRotation * Vector3::Scale(localScale, v);
    return parent_ ? parent_->TransformVector(local) : local;
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(localPosition, localRotation, localScale);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (p == parent_ || p == this) return;
    // Upward walks such as position() end only at a null parent, so a cycle would never finish.
    for (Transform* t = p; t; t = t->parent_)
        if (t == this) return;  // would make a cycle
    // These are computed through parent_, so they must be read before the links change.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    bool wasActive = owner_->activeInHierarchy();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = p;
    if (p) p->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        // World scale 6 under a parent of scale 2 gives local 3. Where the parent's scale is about
        // zero, the world value is stored undivided.
        Vector3 ps = p ? p->lossyScale() : Vector3::one();
        auto div = [](float a, float b) { return std::fabs(b) > kEpsilon ? a / b : a; };
        localScale = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
    // Moving under an inactive parent can switch the object off although its own flag is
    // unchanged.
    owner_->PropagateActive(wasActive);
}

Transform* Transform::Find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (Transform* c : children_) {
        // Inactive children are still found. For "a/b", a child "a" without a "b" does not end the
        // search: the next sibling named "a" is tried.
        if (c->owner_->destroyPending_ || c->owner_->name != head) continue;
        if (slash == std::string_view::npos) return c;
        if (Transform* t = c->Find(path.substr(slash + 1))) return t;
    }
    return nullptr;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    // Every root reports 0, so the index does not order roots.
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string n) : name(std::move(n)) {}

GameObject::~GameObject() {
    // Children of a template are owned by their parent; world objects are freed by the engine.
    if (!engine_) {
        for (Transform* c : transform.children_) {
            c->parent_ = nullptr;
            // Runs this destructor for the child in turn, so a template's tree is freed downwards.
            delete c->owner_;
        }
    }
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform; t; t = t->parent_)
        if (!t->owner_->active_) return false;
    return true;
}

void GameObject::SetActive(bool a) {
    if (a == active_) return;
    // Under an inactive parent the flag is stored, but activity is false before and after, so the
    // engine hears nothing.
    bool was = activeInHierarchy();
    active_ = a;
    PropagateActive(was);
}

void GameObject::PropagateActive(bool wasActive) {
    bool now = activeInHierarchy();
    if (now != wasActive && engine_ && !destroyPending_) engine_->OnActiveChanged(*this, now);
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // Owner and list entry are set before the engine is told, because Awake and OnEnable may run
    // inside that call and look up sibling components.
    raw->owner_ = this;
    components_.push_back(std::move(c));
    if (engine_) engine_->OnComponentAttached(*raw);
    return raw;
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;

Transform* Component::transform() const { return owner_ ? &owner_->transform : nullptr; }

Engine& Component::engine() const {
    if (owner_ && owner_->engine_) return *owner_->engine_;
    return Engine::get();
}

const std::string& Component::name() const {
    // Static, so the returned reference stays valid when there is no owner.
    static const std::string none;
    return owner_ ? owner_->name : none;
}

const std::string& Component::tag() const {
    static const std::string none = "Untagged";
    return owner_ ? owner_->tag : none;
}

bool Component::CompareTag(std::string_view t) const { return owner_ && owner_->tag == t; }

void Component::SetEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    if (owner_ && owner_->engine_ && !destroyPending_) owner_->engine_->OnEnabledChanged(*this, e);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyPending_ && owner_ && owner_->activeInHierarchy();
}

RoutineHandle Component::StartCoroutine(Routine r) { return engine().StartRoutine(*this, std::move(r)); }

void Component::StopCoroutine(const RoutineHandle& h) {
    // Only marks the routine; its frame lives until the last holder of the state lets go, so a
    // routine may stop itself while running.
    if (h.state()) h.state()->cancelled = true;
}

void Component::StopAllCoroutines() { engine().StopRoutinesOf(*this); }

void Component::Invoke(const std::string& method, float delay, std::function<void()> fn) {
    // A rate of 0 marks a single call.
    engine().ScheduleInvoke(*this, method, delay, 0, std::move(fn));
}

void Component::InvokeRepeating(const std::string& method, float delay, float rate, std::function<void()> fn) {
    engine().ScheduleInvoke(*this, method, delay, rate, std::move(fn));
}

void Component::CancelInvoke(const std::string& method) { engine().CancelInvokes(*this, &method); }
void Component::CancelInvoke() { engine().CancelInvokes(*this, nullptr); }
bool Component::IsInvoking(const std::string& method) const { return engine().IsInvoking(*this, method); }

namespace detail {
RoutineState::~RoutineState() {
    // The promise refers to this state weakly, so the state alone owns the coroutine frame and no
    // ownership cycle keeps it alive.
    if (handle) handle.destroy();
}
}  // namespace detail

}  // namespace engine
