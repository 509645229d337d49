/*
 * Turns on-screen buttons, keys, gamepad axes and device tilt into throttle, brake and steering
 * for the car's vehicle physics. The buttons ramp their own values each frame; the player
 * component reads them, lets a stronger stick or trigger win, and passes the result on once the
 * race has started. The stored choice of touch or tilt steering must be applied before the buttons
 * are looked up, because the turn buttons are fetched only for touch steering. The respawn and
 * camera buttons reach the component through a shared cell that is emptied when it goes.
 */
#include "racers/PlayerControl.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/vehicle.h"
#include "platform/ui/event_system.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "racers/camera_links.h"

namespace racers {

// The output jumps at the edge of the dead zone instead of rising from zero: 0.15 gives 0, while
// 0.16 gives 0.184. Full lock comes at a tilt of about 0.87.
float TiltSteer(float x) {
    if (x > 0.15f) return engine::Mathf::Clamp(x * 1.15f, 0.0f, 1.0f);
    if (x < -0.15f) return engine::Mathf::Clamp(x * 1.15f, -1.0f, 0.0f);
    return 0;
}

// The exact comparisons work because a button's value is clamped and so comes to rest at exactly 0
// or 1. Brake 1 at 1.5 m/s becomes throttle −1 with the brake released, while brake 0.9 still only
// brakes. Negative speeds pass the test too, so the car keeps reversing for as long as the brake
// is held.
CarInputs PhoneInputs(float accel, float brake, float forwardSpeed) {
    if (brake == 1.0f && accel == 0.0f && forwardSpeed < 2.0f) return {-1.0f, 0.0f};
    return {accel, brake};
}

}  // namespace racers

namespace {
using engine::KeyCode;

// An empty list counts as not held, so a button without keys answers to pointers alone.
bool AnyHeld(const std::vector<KeyCode>& keys) {
    const engine::Input& in = engine::Engine::get().input();
    for (KeyCode k : keys)
        if (in.GetKey(k)) return true;
    return false;
}

// These match the keys given to TurnLeft and TurnRight in BuildMobileControls and have to change
// with them. PhoneControl uses them to tell whether a steering key may be behind the value of the
// horizontal axis.
const std::vector<KeyCode> kSteerLeftKeys{KeyCode::LeftArrow, KeyCode::A, KeyCode::JoystickDPadLeft};
const std::vector<KeyCode> kSteerRightKeys{KeyCode::RightArrow, KeyCode::D, KeyCode::JoystickDPadRight};

// A button found by its object's name, if it carries a UIButton.
UIButton* FindButton(const char* name) {
    engine::GameObject* o = engine::Object::Find(name);
    return o ? o->GetComponent<UIButton>() : nullptr;
}

// Analog gamepad values (triggers, stick) pass straight through, beside the ramped buttons.
float PadAxis(const char* axis) { return engine::Engine::get().input().GetAxisRaw(axis); }
}  // namespace

// ---------------------------------------------------------------- UIButton

bool UIButton::held() const { return buttonPressed || AnyHeld(keys); }

void UIButton::Update() {
    const float dt = engine::Time::deltaTime();
    // At 1.5 per second a full press takes two thirds of a second; a tap of 0.2 s reaches 0.3 and
    // needs another 0.2 s to fade.
    if (held()) inputValue += dt * inputSensitivity;
    else inputValue -= dt * returnSensitivity;
    // Without the clamp a long hold would pile up value, and the button would go on acting long
    // after its release.
    inputValue = engine::Mathf::Clamp01(inputValue);
}

void UIButton::OnDisable() {
    // A finger lifted while the button was hidden never arrives.
    pointers_ = 0;
    buttonPressed = false;
}

void UIButton::OnPointerDown(const engine::PointerEvent&) {
    ++pointers_;
    buttonPressed = true;
}

void UIButton::OnPointerUp(const engine::PointerEvent&) {
    // OnDisable may already have forgotten the finger that lifts now. A count of −1 would later
    // release the button with one of two fingers still on it.
    pointers_ = std::max(0, pointers_ - 1);
    buttonPressed = pointers_ > 0;
}

// ---------------------------------------------------------------- MobileControlManager

MobileControlManager* MobileControlManager::instance = nullptr;

void MobileControlManager::Awake() {
    instance = this;
    auto& settings = engine::Engine::get().settings();
    // UpdateControls ignores any text other than its two known choices, so a first run needs a
    // stored default.
    if (!settings.HasKey("MobileControlType")) settings.SetString("MobileControlType", "Touch");
    // A desktop shows no touch controls until somebody touches the screen.
    SetControlsVisible(engine::Engine::get().input().touchCount() > 0);
}

void MobileControlManager::Update() {
    RaceManager* race = RaceManager::instance;
    if (race && race->raceCompleted) {
        // The AI driver has the car; the results panel needs the screen.
        if (controlsRoot && controlsRoot->activeSelf()) controlsRoot->SetActive(false);
        // Returning here also keeps a touch on the results panel from bringing the controls back.
        return;
    }
    if (!shown && engine::Engine::get().input().touchCount() > 0) SetControlsVisible(true);
    // The arrow keys steer here: they must not walk the focus over the respawn and camera
    // buttons, where Enter would press them.
    if (auto* events = engine::Engine::get().GetSubsystem<engine::UIEventSystem>())
        if (engine::Selectable* f = events->focused(); f && controlsRoot && f->transform()->IsChildOf(controlsRoot->transform))
            events->SetFocus(nullptr);
}

void MobileControlManager::OnDestroy() {
    // A manager that has already been replaced must not clear its successor's pointer.
    if (instance == this) instance = nullptr;
}

void MobileControlManager::RemapReferences(const engine::CloneMap& m) {
    touchPanel = m(touchPanel);
    tiltPanel = m(tiltPanel);
    controlsRoot = m(controlsRoot);
}

void MobileControlManager::SetControlsVisible(bool visible) {
    // Recorded even without a root, so that Update does not try again on every touch.
    shown = visible;
    if (!controlsRoot) return;
    // The buttons stay active (keys still hold them); only their drawing and their
    // pointer hits follow the visibility.
    for (auto* g : controlsRoot->GetComponentsInChildren<engine::UIGraphic>(true)) g->SetEnabled(visible);
}

// The control may be null, in which case only the panels switch. An unknown stored type leaves
// both the panels and the steering as they are.
void MobileControlManager::UpdateControls(PlayerControl* control) {
    const std::string type = engine::Engine::get().settings().GetString("MobileControlType");
    if (type == "Touch") {
        if (touchPanel) touchPanel->SetActive(true);
        if (tiltPanel) tiltPanel->SetActive(false);
        if (control) control->steerType = PlayerControl::SteerType::TouchSteer;
    } else if (type == "Tilt") {
        if (touchPanel) touchPanel->SetActive(false);
        if (tiltPanel) tiltPanel->SetActive(true);
        if (control) control->steerType = PlayerControl::SteerType::TiltToSteer;
    }
}

// ---------------------------------------------------------------- PlayerControl

void PlayerControl::Start() {
    zelvCar = GetComponent<engine::VehiclePhysics>();
    // UpdateControls has to run before FindUI: steerType starts as tilt, and FindUI would then
    // skip the turn buttons.
    if (inputType == InputTypes::Mobile || inputType == InputTypes::Automatic) {
        if (MobileControlManager::instance) MobileControlManager::instance->UpdateControls(this);
        FindUI();
    }
    autoAcceleration = engine::Engine::get().settings().GetString("AutoAcceleration") == "True";
}

// A listener that locks the cell before this object's memory is freed finds null; after that the
// lock itself fails.
void PlayerControl::OnDestroy() { *self_ = nullptr; }

void PlayerControl::FindUI() {
    if (engine::Object::FindObjectOfType<UIButton>()) {
        accelerate = FindButton("Accelerate_UI");
        brake = FindButton("Brake_UI");
        if (steerType == SteerType::TouchSteer) {
            rightTurn = FindButton("TurnRight");
            leftTurn = FindButton("TurnLeft");
        }
        if (UIButton* n = FindButton("Nitro_UI")) nitro = n;
    }
    // The listeners outlive this component when the AI takes the car over.
    std::weak_ptr<PlayerControl*> self = self_;
    if (engine::GameObject* o = engine::Object::Find("Respawn_UI"))
        if (auto* b = o->GetComponent<engine::Button>())
            b->onClick.AddListener([self] {
                if (auto p = self.lock(); p && *p) (*p)->Respawn();
            });
    if (engine::GameObject* o = engine::Object::Find("Camera_UI")) {
        racers::CameraSwitchLink* link = nullptr;
        // The link is an interface and not a component type, so each component is tested by a
        // cast. The first active object with an enabled link ends the search.
        for (engine::GameObject* obj : engine::Engine::get().objects()) {
            if (!obj->activeInHierarchy()) continue;
            for (auto& c : obj->components())
                if (auto* l = dynamic_cast<racers::CameraSwitchLink*>(c.get()); l && c->enabled()) link = l;
            if (link) break;
        }
        if (auto* b = o->GetComponent<engine::Button>(); b && link)
            b->onClick.AddListener([self, link] {
                // Testing self silences the camera button too once the player's component is gone.
                if (auto p = self.lock(); p && *p) link->SwitchCamera();
            });
    }
}

void PlayerControl::Update() {
    if (inputType == InputTypes::Desktop) DesktopControl();
    else PhoneControl();
}

void PlayerControl::DesktopControl() {
    const engine::Input& in = engine::Engine::get().input();
    const float vertical = in.GetAxis("Vertical");
    const float accel = engine::Mathf::Clamp(autoAcceleration ? 1.0f : vertical, 0.0f, 1.0f);
    // One axis serves both pedals: −0.6 gives throttle 0 and brake 0.6.
    const float brk = engine::Mathf::Clamp(-vertical, 0.0f, 1.0f);
    const float steer = engine::Mathf::Clamp(in.GetAxis("Horizontal"), -1.0f, 1.0f);
    SendInputs(accel, brk, steer, in.GetKey(KeyCode::LeftShift));
    if (in.GetKey(KeyCode::Return)) Respawn();
}

float PlayerControl::KeyboardSteer() {
    const float dt = engine::Time::deltaTime();
    // Opposite keys held together cancel to 0. From the centre to full lock takes two thirds of a
    // second, from lock to lock twice that.
    const float want = (AnyHeld(kSteerRightKeys) ? 1.0f : 0.0f) - (AnyHeld(kSteerLeftKeys) ? 1.0f : 0.0f);
    keySteer_ = engine::Mathf::MoveTowards(keySteer_, want, 1.5f * dt);
    return keySteer_;
}

void PlayerControl::PhoneControl() {
    // Without both pedal buttons nothing below runs, not even the respawn key.
    if (!accelerate || !brake) return;
    const engine::Input& in = engine::Engine::get().input();

    float steer = 0;
    if (steerType == SteerType::TouchSteer) {
        if (rightTurn && leftTurn) steer = rightTurn->inputValue - leftTurn->inputValue;
    } else {
        steer = racers::TiltSteer(in.acceleration().x);
        // Without a tilting device, the steering keys still steer.
        const float keys = KeyboardSteer();
        // The key ramp advances even while tilt is steering, so its value is current when the
        // device comes level.
        if (steer == 0) steer = keys;
    }
    float accel = accelerate->inputValue;
    float brk = brake->inputValue;
    // The stick's value when no steering key is held (the axis mixes both).
    if (!AnyHeld(kSteerLeftKeys) && !AnyHeld(kSteerRightKeys)) {
        const float stick = PadAxis("Horizontal");
        // The larger deflection wins: a stick at −0.6 replaces a steer of 0.4, and a resting stick
        // changes nothing.
        if (std::fabs(stick) > std::fabs(steer)) steer = engine::Mathf::Clamp(stick, -1.0f, 1.0f);
    }
    // Taking the maximum means a light trigger pull cannot weaken a held button: 0.5 and 0.3 give
    // 0.5.
    accel = std::max(accel, engine::Mathf::Clamp01(PadAxis("RightTrigger")));
    brk = std::max(brk, engine::Mathf::Clamp01(PadAxis("LeftTrigger")));

    if (in.GetKeyDown(KeyCode::Return) || in.GetKeyDown(KeyCode::JoystickY)) Respawn();

    // The buttons ramp before the start as well, so a pedal held until then acts at its full value
    // from the first frame.
    if (RaceManager::instance && RaceManager::instance->raceStarted) SendZelvInputs(accel, brk, steer);
}

void PlayerControl::SendZelvInputs(float accel, float brk, float steer) {
    if (!zelvCar) return;
    const racers::CarInputs in = racers::PhoneInputs(accel, brk, zelvCar->speed());
    zelvCar->throttleInput = in.throttle;
    zelvCar->brakeInput = in.brake;
    zelvCar->steerInput = steer;
}

void PlayerControl::SendInputs(float /*accel*/, float /*brake*/, float /*steer*/, bool /*nitro*/) {
    // The desktop mode feeds only the alternative car and bike controllers; the game's
    // cars carry none, so their vehicle physics takes no input from here.
}

void PlayerControl::Respawn() {
    if (RaceManager* race = RaceManager::instance) {
        auto* st = GetComponent<Statistics>();
        race->RespawnRacer(transform(), st ? st->lastPassedNode : nullptr, 3);
    }
}
