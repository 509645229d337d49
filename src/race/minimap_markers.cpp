#include "race/minimap_markers.h"

#include <cmath>

namespace race::detail {
bool IsLive(const engine::Engine& e, const engine::Transform* t) {
    // Looked up by address first: `t` may point at an object already freed.
    return t && e.Contains(t) && !t->gameObject()->destroyPending();
}
}  // namespace race::detail

void RacerPointer::Start() {
    if (race::detail::IsLive(engine(), target)) wantedHeight = target->position().y + height;
}

void RacerPointer::LateUpdate() {
    if (!race::detail::IsLive(engine(), target)) {
        target = nullptr;
        return;
    }
    engine::Vector3 p = target->position();
    transform()->SetPosition({p.x, wantedHeight, p.z});
    // Only the turn about the vertical axis: drop x and z of the car's rotation.
    engine::Quaternion q = target->rotation();
    engine::Quaternion yawOnly{0, q.y, 0, q.w};
    float len = std::sqrt(yawOnly.y * yawOnly.y + yawOnly.w * yawOnly.w);
    if (len > 1e-6f) yawOnly = {0, yawOnly.y / len, 0, yawOnly.w / len};
    else yawOnly = engine::Quaternion::identity();
    transform()->SetRotation(yawOnly);
}

void MinimapFollowTarget::LateUpdate() {
    if (target && !race::detail::IsLive(engine(), target)) target = nullptr;
    if (!target) {
        if (auto* player = engine().FindWithTag("Player")) target = &player->transform;
    }
    if (!target) return;
    engine::Vector3 p = target->position();
    transform()->SetPosition({p.x, height, p.z});
}
