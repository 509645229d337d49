// The racers' parts of a track scene: the race controller with the track's values, and
// the on-screen driving controls. The touch buttons sit in the bottom corners that the
// race display leaves free: steering left and right at the bottom left, brake and
// accelerate at the bottom right, respawn and camera above them.

#include "racers/race_control.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "content/track.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/vehicle.h"
#include "platform/render/material.h"
#include "platform/render/particle_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/widgets.h"
#include "racers/OpponentControl.h"
#include "racers/PlayerControl.h"
#include "racers/gameControl.h"
#include "racers/racer_managers.h"

namespace racers {
namespace {

using engine::Color;
using engine::GameObject;
using engine::KeyCode;
using engine::UIRect;
using engine::Vector2;

constexpr Color kButtonColor{0.1f, 0.1f, 0.12f, 0.45f};
constexpr Color kCaption{1, 1, 1, 0.85f};

// Gives every control the UI layer and a rectangle, which the callers then fetch with GetComponent
// and place without a null check.
GameObject* Child(engine::Engine& e, GameObject& parent, const std::string& name) {
    GameObject* o = e.CreateObject(name, &parent.transform);
    o->layer = engine::Layers::UI;
    o->AddComponent<UIRect>();
    return o;
}

void Caption(engine::Engine& e, GameObject& parent, const std::string& text, float size) {
    GameObject* o = Child(e, parent, "Text");
    // The label fills its parent's rectangle, so it follows the button's size and needs no
    // position of its own.
    o->GetComponent<UIRect>()->Stretch();
    auto* t = o->AddComponent<engine::UIText>();
    t->text = text;
    t->fontSize = size;
    t->alignment = engine::TextAnchor::MiddleCenter;
    t->color = kCaption;
    // A word wider than its button runs over the edge and is not broken into lines.
    t->horizontalOverflow = engine::HorizontalWrap::Overflow;
}

// A round-ish plate that takes fingers and, through `keys`, the keyboard and gamepad.
UIButton* TouchButton(engine::Engine& e, GameObject& parent, const std::string& name, Vector2 anchor,
                      Vector2 pos, Vector2 size, const std::string& label, std::vector<KeyCode> keys) {
    GameObject* o = Child(e, parent, name);
    o->GetComponent<UIRect>()->Place(anchor, size, pos);
    o->AddComponent<engine::UIImage>()->color = kButtonColor;
    auto* b = o->AddComponent<UIButton>();
    b->keys = std::move(keys);
    Caption(e, *o, label, 34);
    return b;
}

// Unlike a TouchButton this reports single clicks and has no ramped value or keys. What a click
// does is attached later by PlayerControl::FindUI, so until then the button has no effect.
engine::Button* ClickButton(engine::Engine& e, GameObject& parent, const std::string& name, Vector2 anchor,
                            Vector2 pos, const std::string& label) {
    GameObject* o = Child(e, parent, name);
    o->GetComponent<UIRect>()->Place(anchor, {150, 64}, pos);
    o->AddComponent<engine::UIImage>()->color = kButtonColor;
    auto* b = o->AddComponent<engine::Button>();
    Caption(e, *o, label, 24);
    return b;
}

void BuildMobileControls(engine::Engine& e) {
    GameObject* root = e.CreateObject("MobileControls");
    root->layer = engine::Layers::UI;
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->sortingOrder = 5;  // over the race display's lines, under nothing that matters in a race
    auto* manager = root->AddComponent<MobileControlManager>();
    manager->controlsRoot = root;

    const Vector2 bottomLeft{0, 0}, bottomRight{1, 0};
    // FindUI looks the buttons up by these exact names, so a renamed object loses its function.
    // Offsets count from the anchored corner: this one sits 110 to the left and 120 up from the
    // bottom right, which is why x is negative on that side.
    TouchButton(e, *root, "Accelerate_UI", bottomRight, {-110, 120}, {170, 170}, "GO",
                {KeyCode::UpArrow, KeyCode::W, KeyCode::JoystickA});
    TouchButton(e, *root, "Brake_UI", bottomRight, {-300, 100}, {150, 150}, "BRAKE",
                {KeyCode::DownArrow, KeyCode::S, KeyCode::Space, KeyCode::JoystickX});

    // The steering buttons have a panel of their own so that UpdateControls can switch them off
    // for tilt steering, while the pedals on the root stay in use in both modes.
    GameObject* touch = Child(e, *root, "TouchPanel");
    touch->GetComponent<UIRect>()->Stretch();
    TouchButton(e, *touch, "TurnLeft", bottomLeft, {110, 110}, {160, 160}, "<",
                {KeyCode::LeftArrow, KeyCode::A, KeyCode::JoystickDPadLeft});
    TouchButton(e, *touch, "TurnRight", bottomLeft, {290, 110}, {160, 160}, ">",
                {KeyCode::RightArrow, KeyCode::D, KeyCode::JoystickDPadRight});
    manager->touchPanel = touch;

    // Holds only a hint, because tilt is read from the device and needs no button here.
    GameObject* tilt = Child(e, *root, "TiltPanel");
    tilt->GetComponent<UIRect>()->Place(bottomLeft, {300, 60}, {170, 60});
    Caption(e, *tilt, "Tilt to steer", 26);
    manager->tiltPanel = tilt;

    ClickButton(e, *root, "Respawn_UI", bottomRight, {-110, 300}, "RESPAWN");
    ClickButton(e, *root, "Camera_UI", bottomRight, {-280, 300}, "CAMERA");
}

// Only the name is lowered, so the part must be given in lower case: "shadow" matches
// "BlobShadow", but "Shadow" would match nothing.
bool NameHas(const std::string& name, const std::string& part) {
    std::string lower = name;
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold outside ASCII.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find(part) != std::string::npos;
}

// Searches depth first: a child is tested, then its whole subtree, and only then the next sibling.
// The root's own name is not tested, so a car whose name contains the part does not match itself.
engine::GameObject* FindDescendant(engine::GameObject& root, const std::string& part) {
    for (engine::Transform* ch : root.transform.children()) {
        if (NameHas(ch->gameObject()->name, part)) return ch->gameObject();
        if (auto* found = FindDescendant(*ch->gameObject(), part)) return found;
    }
    return nullptr;
}

// Returns null for a car without such an object, and the managers receive that null as their
// blobShadow.
engine::Transform* BlobShadowOf(engine::GameObject& car) {
    engine::GameObject* s = FindDescendant(car, "shadow");
    return s ? &s->transform : nullptr;
}

// The car's "Dust" emitter, made when the body has none.
engine::ParticleSystem* DustEmitterOf(engine::GameObject& car) {
    // Only the first match is examined. If it carries no particle system, a new emitter is made
    // even if a later "dust" object has one.
    if (engine::GameObject* d = FindDescendant(car, "dust"))
        if (auto* ps = d->GetComponent<engine::ParticleSystem>()) return ps;
    GameObject* d = engine::Engine::CreateTemplateChild(car, "Dust");
    d->transform.localPosition = {0, 0.3f, -2.1f};
    d->transform.SetLocalEulerAngles({-60, 0, 0});  // the cloud rises behind the car
    auto* ps = d->AddComponent<engine::ParticleSystem>();
    // The emitter must not start by itself, or a parked car would raise dust; the dust component
    // gets the pointer in AddCompanions.
    ps->playOnAwake = false;
    // At 18 particles a second, each living 2.2 s, about 40 are alive at once, which is the figure
    // to watch when raising either value.
    ps->rateOverTime = 18;
    ps->startLifetime = 2.2f;
    ps->startSize = 1.4f;
    ps->endSizeFactor = 3;
    ps->startSpeed = 2;
    ps->drag = 1;
    ps->startColor = {0.6f, 0.5f, 0.38f, 0.5f};
    return ps;
}

// An AI driver has no feel for wheelspin: its cars carry full traction control, without
// which the more powerful cars spin on the dirt at every bend.
void FitForAIDriver(engine::GameObject& car) {
    // A car without this vehicle physics is left as it is.
    if (auto* vc = car.GetComponent<engine::VehiclePhysics>()) {
        vc->tractionControl = true;
        vc->tractionControlRatio = 1;
    }
}

void AddCompanions(engine::GameObject& car) {
    // The rigid body is looked up once and shared by both components, so it has to be on the car
    // before this runs.
    auto* rb = car.GetComponent<engine::RigidBody>();
    auto* dustFx = car.AddComponent<dust>();
    dustFx->rb = rb;
    dustFx->ps = DustEmitterOf(car);
    car.AddComponent<wallForce>()->rb = rb;
}

}  // namespace

// The driving controls are built as a separate root object, so the returned object does not own
// them and removing it leaves them in the scene.
engine::GameObject* BuildRaceControl(engine::Engine& e, const content::TrackDef& track) {
    GameObject* o = e.CreateObject("gameControl");
    auto* gc = o->AddComponent<gameControl>();
    gc->qTimes = track.control.qTimes;
    gc->diffCor = track.control.diffCor;
    gc->diffStep = track.control.diffStep;
    gc->diffN = track.control.diffN;
    gc->dm = std::make_shared<engine::Material>("Dust", track.dustColor, engine::Shader::Particle);
    BuildMobileControls(e);
    return o;
}

void AddPlayerComponents(engine::GameObject& car, PlayerDriver driver) {
    auto* pm = car.AddComponent<playerManager>();
    pm->blobShadow = BlobShadowOf(car);
    bool ai = driver == PlayerDriver::AI;
    // A headless run has nobody to steer, so Automatic picks the AI there. With no current engine
    // the test is false and the car goes to the player.
    if (driver == PlayerDriver::Automatic) ai = engine::Engine::current() && engine::Engine::current()->headless();
    if (ai) {
        // The car gets exactly one of the two drivers. gameControl::HandCarToAI copes with either:
        // it removes a PlayerControl, and enables an OpponentControl that is already there before
        // it would add one.
        car.AddComponent<OpponentControl>();
        FitForAIDriver(car);
    } else {
        car.AddComponent<PlayerControl>();
    }
    AddCompanions(car);
    car.AddComponent<odo>();
}

void AddAIComponents(engine::GameObject& car) {
    auto* om = car.AddComponent<opponentManager>();
    auto* oc = car.AddComponent<OpponentControl>();
    // The manager is created before the driver, so the link between them can only be set here.
    om->OC = oc;
    om->blobShadow = BlobShadowOf(car);
    FitForAIDriver(car);
    AddCompanions(car);
}

}  // namespace racers
