/*
 * Places the cameras around the car and picks which one is enabled. The chase cameras find their
 * target on demand and place nothing until they have one; they then ease yaw and height towards
 * values taken from the car and finish by looking at it. The in-car view copies a viewpoint's
 * pose, while the mouse-look camera turns only its local rotation. The switcher works on the
 * enabled flags alone, so a placing step does not depend on which camera is shown.
 */
#include "presentation/cameras.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "presentation/camera_math.h"

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

namespace {

// Searches depth first and returns the first active match, or null. The root itself is not tested,
// only what hangs below it.
Transform* FindBelow(Transform& root, const std::string& name) {
    for (Transform* ch : root.children()) {
        if (ch->gameObject()->name == name && ch->gameObject()->activeInHierarchy()) return ch;
        if (Transform* t = FindBelow(*ch, name)) return t;
    }
    return nullptr;
}

// Every car carries a "camTarget" and a "camPos1"; the player's are the ones to follow,
// any other object of that name only when no player's car carries one.
Transform* FindViewpoint(engine::Engine& e, const std::string& name) {
    if (engine::GameObject* player = e.FindWithTag("Player"))
        if (Transform* t = FindBelow(player->transform, name)) return t;
    engine::GameObject* o = e.Find(name);
    return o ? &o->transform : nullptr;
}

float Yaw(const Transform& t) { return t.eulerAngles().y; }

}  // namespace

// ---------------------------------------------------------------- camFollow

void camFollow::Start() {
    // Starting from 1 makes switchCam step straight to 2, so the race opens with distance 10 and
    // height 3, replacing whatever those fields held.
    camPos = 1;
    switchCam();
}

void camFollow::switchCam() {
    switch (camPos) {
        case 1:
            camPos = 2;
            distance = 10;
            height = 3;
            break;
        case 2:
            camPos = 3;
            // Distance and height stay as they were because InCarStep does not read them; the next
            // switch sets them for the near view.
            break;
        case 3:
            camPos = 1;
            distance = 6;
            height = 1.5f;
            break;
        default:
            return;
    }
    if (auto* cam = GetComponent<engine::Camera>()) cam->fieldOfView = 60;
}

void camFollow::LateUpdate() {
    if (camPos == 1 || camPos == 2) ChaseStep(engine::Time::deltaTime());
    else if (camPos == 3) InCarStep();
}

void camFollow::ChaseStep(float dt) {
    // The result is cached, so the search repeats only while nothing has been found.
    if (!target) target = FindViewpoint(engine(), "camTarget");
    if (!target) return;
    Transform& cam = *transform();
    const Vector3 targetPos = target->position();
    const float wantedYaw = Yaw(*target) + adjust;
    const float wantedHeight = targetPos.y + height;
    // The last argument is the share of the remaining turn covered this frame: damping 3 at 0.02 s
    // gives 0.06. The clamp inside lerpAngle stops a long frame from turning past the wanted yaw.
    const float yaw = presentation::lerpAngle(Yaw(cam), wantedYaw, rotationDamping * dt);
    const float newHeight = presentation::lerp(cam.position().y, wantedHeight, heightDamping * dt);
    const float rad = yaw * engine::kDeg2Rad;
    // Steps back along the yaw's heading: yaw 0 puts the camera at -z from the target, yaw 90 at
    // -x. The height is then replaced by the eased one.
    Vector3 p = targetPos - Vector3{std::sin(rad), 0, std::cos(rad)} * distance;
    p.y = newHeight;
    temp = p;
    cam.SetPosition(p);
    cam.LookAt(targetPos);
}

void camFollow::InCarStep() {
    if (!camPos1) camPos1 = FindViewpoint(engine(), "camPos1");
    if (!camPos1) return;
    transform()->SetPositionAndRotation(camPos1->position(), camPos1->rotation());
}

// ---------------------------------------------------------------- PlayerCamera

void PlayerCamera::Start() {
    lookAtVector = {0, lookAtHeight, 0};
    if (currentRotationAngle <= 0) currentRotationAngle = 45;
    if (auto* cam = GetComponent<engine::Camera>()) cam->depth = -1;
}

void PlayerCamera::Update() {
    if (!target)
        if (engine::GameObject* p = engine().FindWithTag("Player")) target = &p->transform;
}

void PlayerCamera::LateUpdate() {
    if (!target) return;
    const float dt = engine::Time::deltaTime();
    Transform& cam = *transform();
    const Vector3 carPos = target->position();
    auto* rb = target->gameObject()->GetComponent<engine::RigidBody>();
    const float speed = rb ? rb->velocity.magnitude() : 0.0f;

    wantedHeight = carPos.y + height;
    // Height resumes from the camera's actual position, whereas angle and distance resume from
    // their own fields.
    currentHeight = cam.position().y;
    // Aims at the angle HandleRotation chose in the previous frame.
    currentRotationAngle =
        presentation::smoothDampAngle(currentRotationAngle, wantedRotationAngle, yVelocity, rotationSnapTime, dt);
    currentHeight = presentation::lerp(currentHeight, wantedHeight, heightDamping * dt);
    wantedPosition = {carPos.x, currentHeight, carPos.z};
    // The distance aimed for grows with speed: with the default settings, 40 m/s gives 5 + 40 *
    // 0.025 = 6 m.
    usedDistance = presentation::smoothDampAngle(usedDistance, distance + speed * distanceMultiplier, zVelocity,
                                                 distanceSnapTime, dt);
    // A pure yaw rotation leaves the offset's y at 0, so the eased height already in
    // wantedPosition survives.
    wantedPosition += Quaternion::Euler(0, currentRotationAngle, 0) * Vector3{0, 0, -usedDistance};
    HandleRotation();
    cam.SetPosition(wantedPosition);
    cam.LookAt(carPos + lookAtVector);
}

void PlayerCamera::HandleRotation() {
    if (!target) return;
    auto* rb = target->gameObject()->GetComponent<engine::RigidBody>();
    // In the car's own axes z is the speed along its nose, so sideways sliding does not count as
    // reversing. Without a rigid body this is zero and only the key looks back.
    const Vector3 local = rb ? target->InverseTransformDirection(rb->velocity) : Vector3{};
    const bool lookBack = local.z <= -1.0f || engine().input().GetKey(engine::KeyCode::C);
    wantedRotationAngle = Yaw(*target) + (lookBack ? 180.0f : 0.0f);
}

// ---------------------------------------------------------------- PlayerFPCamera

void PlayerFPCamera::Awake() {
    x = 0;
    y = 0;
}

void PlayerFPCamera::LateUpdate() {
    const float dt = engine::Time::deltaTime();
    if (canOrbit) {
        x += engine().input().GetAxis("Mouse X") * xSpeed * dt;
        y -= engine().input().GetAxis("Mouse Y") * ySpeed * dt;
    } else {
        // Covers a tenth of the way back at 0.02 s per frame; a frame of 0.2 s or longer lands on
        // zero at once.
        x = presentation::lerp(x, 0, dt * 5);
        y = presentation::lerp(y, 0, dt * 5);
    }
    // The clamped angles are stored back, so mouse travel beyond a limit is not saved up and
    // reversing the mouse turns the view immediately.
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    x = ClampAngle(x, xMinLimit, xMaxLimit);
    transform()->localRotation = Quaternion::Euler(y, x, 0);
}

// Takes off at most one full turn before limiting: -370 becomes -10. min must not exceed max, as
// std::clamp requires.
float PlayerFPCamera::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return std::clamp(angle, min, max);
}

// ---------------------------------------------------------------- CameraSwitcher

void CameraSwitcher::Start() {
    // Listed first, so when a PlayerCamera with a camera component exists, index 0 below starts
    // the race with it.
    if (auto* pc = engine().FindObjectOfType<PlayerCamera>())
        if (auto* cam = pc->GetComponent<engine::Camera>()) cameras.push_back(cam);
    for (engine::Camera* cam : GetComponentsInChildren<engine::Camera>()) {
        // A PlayerCamera below the switcher is already listed; twice would make a press do nothing.
        if (std::find(cameras.begin(), cameras.end(), cam) != cameras.end()) continue;
        cam->depth = -1;
        cameras.push_back(cam);
    }
    EnableCamera(0);
}

void CameraSwitcher::Update() {
    if (engine().input().GetKeyDown(engine::KeyCode::V)) SwitchCamera();
}

void CameraSwitcher::SwitchCamera() {
    ++index;
    // With three cameras the index runs 0, 1, 2, 0. An empty list keeps it at 0 and enables
    // nothing.
    if (index < static_cast<int32_t>(cameras.size())) {
        EnableCamera(index);
    } else {
        index = 0;
        EnableCamera(0);
    }
}

// Leaves `index` alone, so callers must keep it in step. An index outside the list switches off
// each listed camera.
void CameraSwitcher::EnableCamera(int32_t cameraIndex) {
    for (size_t i = 0; i < cameras.size(); ++i) {
        const bool on = static_cast<int32_t>(i) == cameraIndex;
        engine::Camera* cam = cameras[i];
        if (!cam) continue;
        cam->SetEnabled(on);
        if (auto* listener = cam->GetComponent<engine::AudioListener>()) listener->SetEnabled(on);
    }
}

void CameraSwitcher::ShowCamera(engine::Camera* camera) {
    auto it = std::find(cameras.begin(), cameras.end(), camera);
    if (it == cameras.end()) return;
    // Moving the index too makes the next SwitchCamera continue from the camera now shown.
    index = static_cast<int32_t>(it - cameras.begin());
    EnableCamera(index);
}
