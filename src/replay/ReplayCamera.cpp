/*
 * Swaps the player's camera for one that watches the car during a replay. Start takes over the
 * view and sound, Update finds the car and computes the sweep, and LateUpdate uses both to place
 * and turn the camera.
 */
#include "replay/ReplayCamera.h"

#include <cmath>

#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "presentation/cameras.h"

using engine::Quaternion;
using engine::Vector3;

void ReplayCamera::Start() {
    auto* cam = GetComponent<engine::Camera>();
    if (auto* pc = GetComponent<PlayerCamera>()) {
        pc->SetEnabled(false);
        if (cam) cam->SetEnabled(true);
        if (auto* listener = GetComponent<engine::AudioListener>()) listener->SetEnabled(true);
    }
    // The replay is watched through this camera whichever one the player had chosen.
    if (auto* switcher = engine().FindObjectOfType<CameraSwitcher>(); switcher && cam)
        for (size_t i = 0; i < switcher->cameras.size(); ++i)
            if (switcher->cameras[i] == cam) {
                switcher->index = static_cast<int32_t>(i);
                switcher->EnableCamera(switcher->index);
            }
}

void ReplayCamera::Update() {
    if (!target)
        if (engine::GameObject* p = engine().FindWithTag("Player")) target = &p->transform;
    // At 2.5 m/s the sweep from −20 to 20 takes 16 s, and as long back.
    distance = PingPong(engine::Time::time() * speed, -maxDistance, maxDistance);
}

void ReplayCamera::LateUpdate() {
    if (!target) return;
    const Vector3 car = target->position();
    const Vector3 p{car.x + offset.x, car.y + offset.y, car.z + distance};
    engine::Transform& t = *transform();
    t.SetPosition(p);
    const Quaternion look = Quaternion::LookRotation(car - p);
    // The position jumps into place, but the turn covers only part of the remaining angle per
    // frame.
    t.SetRotation(Quaternion::Slerp(t.rotation(), look, engine::Time::deltaTime() * rotationSpeed));
}

float ReplayCamera::PingPong(float a, float lo, float hi) {
    const float L = hi - lo;
    if (L <= 0) return lo;
    // fmod keeps the sign of a, hence the correction below. For a = 50 within ±20, m is 50 and the
    // result 10.
    float m = std::fmod(a, 2 * L);
    if (m < 0) m += 2 * L;
    return lo + (L - std::fabs(m - L));
}
