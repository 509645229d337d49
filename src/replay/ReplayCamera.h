#pragma once
// ReplayCamera: added to the PlayerCamera's object when a replay starts. It takes the
// place of the PlayerCamera and keeps beside the player's car at a fixed side and height
// offset while its offset along the world z axis sweeps back and forth, turning smoothly
// towards the car.

#include "platform/core/engine.h"

class ReplayCamera : public engine::Behaviour<ReplayCamera> {
public:
    engine::Transform* target = nullptr;  // the car watched; empty: the first object tagged "Player"
    engine::Vector3 offset{10, 5, 0};     // m, world x and y offset from the car (z unused)
    float distance = 10;                  // m, current world z offset; recomputed every frame
    float maxDistance = 20;               // m, the z offset swings within ±maxDistance
    float speed = 2.5f;                   // m of offset per second
    float rotationSpeed = 5;              // 1/s, turning rate towards the car

    void Start() override;
    void Update() override;
    void LateUpdate() override;

    // lo + (L − |(a mod 2L) − L|), L = hi − lo, a mod 2L taken into [0, 2L).
    static float PingPong(float a, float lo, float hi);
};
