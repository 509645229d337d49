#pragma once
// Minimap markers: RacerPointer hovers high above its car and turns with it, so that the
// top-down minimap camera shows every car as a pointer; MinimapFollowTarget keeps that
// camera above the player's car. Both follow in LateUpdate, after the cars have moved.

#include "platform/core/engine.h"

class RacerPointer : public engine::Behaviour<RacerPointer> {
public:
    engine::Transform* target = nullptr;  // the car; set by the race manager
    float height = 25;                     // m above the car's height at the start
    float wantedHeight = 0;                // m, the pointer's fixed height, set at start

    void Start() override;
    void LateUpdate() override;
};

class MinimapFollowTarget : public engine::Behaviour<MinimapFollowTarget> {
public:
    engine::Transform* target = nullptr;  // the player's car; found by the tag "Player" when empty
    float height = 100;                    // m, the camera's fixed height

    void LateUpdate() override;
};

namespace race::detail {
// Whether a placement still belongs to a live object of the engine's world (a car that was
// destroyed is no longer followed; its markers keep their last place).
bool IsLive(const engine::Engine& e, const engine::Transform* t);
}  // namespace race::detail
