#pragma once
// The cameras that show the player's car during a race.
//
// camFollow     the chase camera on "Main Camera": far chase, in-car and near chase views,
//               stepped by switchCam; the player's manager feeds it the reverse-view offset.
// PlayerCamera  a chase camera that pulls back with speed and swings round to look back
//               while the car reverses or the C key is held.
// PlayerFPCamera  mouse look inside the car within fixed limits.
// CameraSwitcher  enables exactly one of the player's cameras (and its listener); the V key
//               and the race display's camera button step through them.
// The three placing cameras run in LateUpdate, after the physics and the input have moved
// the car for the frame.

#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "racers/camera_links.h"

namespace engine {
class Camera;
}

class camFollow : public engine::Behaviour<camFollow>, public racers::ChaseCameraLink {
public:
    engine::Transform* target = nullptr;   // followed and looked at; empty: the object "camTarget"
    engine::Transform* camPos1 = nullptr;  // in-car viewpoint; empty: the object "camPos1"
    int32_t camPos = 0;                    // 1 near chase, 2 far chase, 3 in-car; other: nothing placed
    float distance = 10;                   // m behind the target
    float height = 5;                      // m above the target
    float heightDamping = 2;               // 1/s
    float rotationDamping = 3;             // 1/s
    float adjust = 0;                      // degrees added to the target's yaw (180: look from the front)
    engine::Vector3 temp;                  // the camera position placed last

    void Start() override;
    void LateUpdate() override;
    // Next view: 2 → 3 → 1 → 2.
    void switchCam();
    void SetAdjust(float degrees) override { adjust = degrees; }

private:
    void ChaseStep(float dt);
    void InCarStep();
};

class PlayerCamera : public engine::Behaviour<PlayerCamera> {
public:
    // ---- Settings
    engine::Transform* target = nullptr;  // the car; empty: the first object tagged "Player"
    float distance = 5;                   // m behind the car at rest
    float height = 1.5f;                  // m above the car
    float heightDamping = 2;              // 1/s
    float lookAtHeight = 0;               // m above the car's origin of the point looked at
    float rotationSnapTime = 0.35f;       // s
    float distanceSnapTime = 1.5f;        // s
    float distanceMultiplier = 0.025f;    // m of distance per m/s of speed

    // ---- State
    engine::Vector3 lookAtVector;
    float usedDistance = 0;
    float wantedRotationAngle = 0;   // degrees
    float wantedHeight = 0;
    float currentRotationAngle = 45;  // degrees
    float currentHeight = 0;
    engine::Vector3 wantedPosition;
    float yVelocity = 0;
    float zVelocity = 0;

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    // Looks back (car yaw + 180) while the car moves backwards at 1 m/s or more or C is held.
    void HandleRotation();
};

class PlayerFPCamera : public engine::Behaviour<PlayerFPCamera> {
public:
    float xSpeed = 100;     // degrees per second per unit of "Mouse X"
    float ySpeed = 100;     // degrees per second per unit of "Mouse Y"
    float yMinLimit = -20;  // degrees of pitch
    float yMaxLimit = 30;
    float xMinLimit = -150;  // degrees of yaw
    float xMaxLimit = 150;
    float x = 0;  // current yaw relative to the parent
    float y = 0;  // current pitch relative to the parent
    bool canOrbit = false;  // true: the mouse turns the view; false: it returns to straight ahead

    void Awake() override;
    void LateUpdate() override;
    static float ClampAngle(float angle, float min, float max);
};

class CameraSwitcher : public engine::Behaviour<CameraSwitcher>, public racers::CameraSwitchLink {
public:
    std::vector<engine::Camera*> cameras;
    int32_t index = 0;

    void Start() override;
    void Update() override;
    void SwitchCamera() override;
    void EnableCamera(int32_t cameraIndex);
    // Enables the listed camera and moves `index` to it; a camera not in the list is ignored.
    void ShowCamera(engine::Camera* camera);
};
