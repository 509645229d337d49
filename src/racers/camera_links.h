#pragma once
// What the racers need of the cameras. The cameras live in a higher layer, so they
// implement these small interfaces and the racers find them on the scene's objects.

namespace racers {

// The chase camera that follows the player's car ("Main Camera").
class ChaseCameraLink {
public:
    virtual ~ChaseCameraLink() = default;
    // Yaw offset added to the car's yaw, degrees: 180 looks at the car from the front.
    virtual void SetAdjust(float degrees) = 0;
};

// The switcher that steps through the player's cameras.
class CameraSwitchLink {
public:
    virtual ~CameraSwitchLink() = default;
    virtual void SwitchCamera() = 0;
};

}  // namespace racers
