#pragma once
// The race display's speedometer for cars driven by the simple car or bike controller
// (the garage's race vehicles): speed and gear lines, a needle and a nitro bar. The game's
// own cars have no such controller; for them the gauge stays hidden and its widgets keep
// whatever they show.
//
// Every frame (VehicleGUI) it follows the player's car of the race display (or the car
// tagged "Player" when there is no race display):
//   1. speed line "<mph> mph" and gear line "Gear <n>"
//   2. needle: needleRotation = lerp(minNeedleAngle, maxNeedleAngle,
//      speed / maxNeedleAngle × rotationMultiplier), turned clockwise on screen by that much
//   3. nitro bar filled by the tank's share
//   4. the scene's 3D speed text "<mph> MPH", looked up as "3DSpeedText" when not set

#include <string>

#include "platform/core/engine.h"
#include "platform/render/text_mesh.h"
#include "platform/ui/widgets.h"

namespace engine {
class SimpleVehicle;
}

namespace race {

// The needle angle for a speed: t = speed / maxNeedleAngle × rotationMultiplier, clamped
// to [0, 1]. A full-scale angle of 0 leaves the needle at rest instead of dividing by it.
float NeedleRotation(float speedMph, float minNeedleAngle, float maxNeedleAngle, float rotationMultiplier);
// Whole miles per hour, truncated toward zero, then the unit: "42 mph" / "42 MPH".
std::string SpeedText(float speedMph, const char* unit);

class VehicleReadouts : public engine::Behaviour<VehicleReadouts> {
public:
    engine::GameObject* gauge = nullptr;       // the speedometer; shown only for a simple vehicle
    engine::UIText* currentSpeed = nullptr;
    engine::UIText* currentGear = nullptr;
    engine::UIImage* nitroBar = nullptr;       // filled image
    engine::TextMesh* speedText3D = nullptr;   // empty: the scene object "3DSpeedText"
    engine::Transform* needle = nullptr;       // turned about the screen axis
    float minNeedleAngle = -20;                // degrees at rest
    float maxNeedleAngle = 220;                // degrees at full scale
    float rotationMultiplier = 0.85f;          // needle scale
    float needleRotation = 0;                  // degrees, the needle's current angle

    void Update() override;
    // The read-outs for one car; a car without a simple controller changes nothing.
    void VehicleGUI(engine::GameObject* car);
    void RemapReferences(const engine::CloneMap& m) override;

private:
    engine::GameObject* lookedUpFor_ = nullptr;  // car for which "3DSpeedText" was last searched
    engine::Transform* speedTextAt_ = nullptr;   // speedText3D's object, to notice when it is gone
};

// The speedometer at the bottom centre of the race panel, hidden until the player's car
// turns out to have a simple controller. Returns its read-out component (on `racePanel`).
VehicleReadouts* BuildSpeedometer(engine::Engine& e, engine::GameObject& racePanel);

}  // namespace race
