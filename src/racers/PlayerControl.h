#pragma once
// The player's input: on-screen buttons (which also take keys and gamepad buttons),
// device tilt and gamepad axes, turned into throttle, brake and steering for the car's
// vehicle physics; the respawn and camera buttons. MobileControlManager applies the
// stored steering choice ("MobileControlType": "Touch" or "Tilt").

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace engine {
class VehiclePhysics;
}

namespace racers {
// Tilt steering: dead zone ±0.15 g, then 1.15 × tilt, clamped to full lock.
float TiltSteer(float tiltX);
struct CarInputs {
    float throttle = 0;  // −1..1
    float brake = 0;     // 0..1
};
// The brake held fully at a standstill (below 2 m/s) with no throttle drives backwards.
CarInputs PhoneInputs(float accel, float brake, float forwardSpeed);
}  // namespace racers

// A touch button whose value ramps between 0 and 1 while it is held or released. Keys
// and gamepad buttons listed in `keys` hold it as a finger does.
class UIButton : public engine::Behaviour<UIButton>, public engine::PointerHandler {
public:
    float inputValue = 0;          // 0..1
    float inputSensitivity = 1.5f;  // rise per second while pressed
    float returnSensitivity = 1.5f; // fall per second while released
    bool buttonPressed = false;    // a finger or the mouse holds it
    std::vector<engine::KeyCode> keys;

    void Update() override;
    void OnDisable() override;
    void OnPointerDown(const engine::PointerEvent&) override;
    void OnPointerUp(const engine::PointerEvent&) override;

    bool held() const;

private:
    int pointers_ = 0;  // fingers holding it
};

class PlayerControl;

class MobileControlManager : public engine::Behaviour<MobileControlManager> {
public:
    static MobileControlManager* instance;
    engine::GameObject* touchPanel = nullptr;  // the touch-steering buttons
    engine::GameObject* tiltPanel = nullptr;   // the tilt-steering panel
    // The on-screen controls' root; drawn on touch devices, on a desktop once the screen
    // has been touched.
    engine::GameObject* controlsRoot = nullptr;
    bool shown = false;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void RemapReferences(const engine::CloneMap& m) override;

    void UpdateControls(PlayerControl* control);
    void SetControlsVisible(bool visible);
};

class PlayerControl : public engine::Behaviour<PlayerControl> {
public:
    enum class InputTypes { Desktop = 0, Mobile = 1, Automatic = 2 };
    enum class SteerType { TiltToSteer = 0, TouchSteer = 1 };

    InputTypes inputType = InputTypes::Automatic;
    engine::VehiclePhysics* zelvCar = nullptr;
    SteerType steerType = SteerType::TiltToSteer;
    UIButton* accelerate = nullptr;
    UIButton* brake = nullptr;
    UIButton* nitro = nullptr;
    UIButton* rightTurn = nullptr;
    UIButton* leftTurn = nullptr;
    bool autoAcceleration = false;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void FindUI();
    void SendInputs(float accel, float brake, float steer, bool nitro);
    void SendZelvInputs(float accel, float brake, float steer);
    void Respawn();

private:
    void DesktopControl();
    void PhoneControl();
    float KeyboardSteer();
    // Cleared when this component goes, so that the buttons' listeners stop calling it.
    std::shared_ptr<PlayerControl*> self_ = std::make_shared<PlayerControl*>(this);
    float keySteer_ = 0;  // ramped keyboard steering while steering by tilt
};
