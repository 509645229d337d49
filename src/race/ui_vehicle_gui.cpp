/*
 * Builds the race panel's speedometer and keeps it up to date. BuildSpeedometer creates the gauge
 * objects and stores pointers to them in a VehicleReadouts on the panel. From then on Update picks
 * the car and hands it to VehicleGUI, which shows or hides the gauge and copies speed, gear and
 * nitro into the widgets. Widget pointers may be null, so each is tested before use, and
 * RemapReferences redirects them when the component is cloned.
 */
#include "race/ui_vehicle_gui.h"

#include <cmath>
#include <optional>

#include "platform/physics/simple_vehicle.h"
#include "platform/ui/canvas.h"
#include "race/Statistics.h"
#include "race/minimap_markers.h"
#include "race/ui_race_ui.h"

namespace race {

float NeedleRotation(float speedMph, float minNeedleAngle, float maxNeedleAngle, float rotationMultiplier) {
    // With the defaults (-20, 220, 0.85), 110 mph gives t = 110 / 220 * 0.85 = 0.425 and an angle
    // of -20 + 240 * 0.425 = 82 degrees. The needle reaches full scale near 259 mph.
    const float t = maxNeedleAngle != 0 ? speedMph / maxNeedleAngle * rotationMultiplier : 0.0f;
    return engine::Mathf::Lerp(minNeedleAngle, maxNeedleAngle, std::isfinite(t) ? t : 0.0f);
}

std::string SpeedText(float speedMph, const char* unit) {
    // Converting NaN or infinity to long is undefined, so such speeds read as 0.
    const long mph = std::isfinite(speedMph) ? static_cast<long>(std::trunc(speedMph)) : 0;
    return std::to_string(mph) + " " + unit;
}

void VehicleReadouts::Update() {
    engine::GameObject* car = nullptr;
    if (RaceUI* ui = RaceUI::instance) {
        // A race display without a player leaves car null, which hides the gauge; the tag search
        // is not a fallback for that case.
        if (ui->player) car = ui->player->gameObject();
    } else {
        car = engine().FindWithTag("Player");
    }
    VehicleGUI(car);
}

void VehicleReadouts::VehicleGUI(engine::GameObject* car) {
    engine::SimpleVehicle* v = car ? car->GetComponent<engine::SimpleVehicle>() : nullptr;
    // SetActive is called only when the state has to change, not every frame.
    if (gauge && gauge->activeSelf() != (v != nullptr)) gauge->SetActive(v != nullptr);
    if (!v) return;

    const float mph = v->speed();
    if (currentSpeed) currentSpeed->text = SpeedText(mph, "mph");
    if (currentGear) currentGear->text = "Gear " + std::to_string(v->currentGear());
    needleRotation = NeedleRotation(mph, minNeedleAngle, maxNeedleAngle, rotationMultiplier);
    if (needle) needle->localRotation = engine::Quaternion::Euler(0, 0, -needleRotation);
    if (nitroBar) nitroBar->fillAmount = engine::Mathf::Clamp01(v->nitroAmount());

    // The scene's 3D read-out is searched for once per car, not every frame.
    if (!speedText3D && lookedUpFor_ != car) {
        // Noted before the search, so a scene without the object is not searched again until the
        // car changes.
        lookedUpFor_ = car;
        if (engine::GameObject* o = engine().Find("3DSpeedText")) speedText3D = o->GetComponent<engine::TextMesh>();
    }
    if (speedText3D) {
        // The transform is remembered while the text is known to exist, so later frames can test
        // that it is live before touching the text itself.
        if (!speedTextAt_) speedTextAt_ = &speedText3D->gameObject()->transform;
        if (detail::IsLive(engine(), speedTextAt_)) {
            speedText3D->text = SpeedText(mph, "MPH");
        } else {
            // lookedUpFor_ stays as it is, so a lost text is not searched for again while the car
            // is the same.
            speedText3D = nullptr;
            speedTextAt_ = nullptr;
        }
    }
}

void VehicleReadouts::RemapReferences(const engine::CloneMap& m) {
    gauge = m(gauge);
    currentSpeed = m(currentSpeed);
    currentGear = m(currentGear);
    nitroBar = m(nitroBar);
    speedText3D = m(speedText3D);
    needle = m(needle);
    // The clone starts with no remembered car or transform: it may search for itself, and takes
    // the transform from its own remapped text.
    lookedUpFor_ = nullptr;
    speedTextAt_ = nullptr;
}

// ---------------------------------------------------------------- layout

namespace {

using engine::Color;
using engine::GameObject;
using engine::TextAnchor;
using engine::UIRect;
using engine::Vector2;

constexpr Color kFace{0.05f, 0.05f, 0.06f, 0.6f};
constexpr Color kNeedle{1, 0.3f, 0.15f, 1};
constexpr Color kNitro{0.2f, 0.75f, 1, 1};
constexpr Color kTrack{1, 1, 1, 0.15f};

GameObject* Part(engine::Engine& e, GameObject& parent, const std::string& name, Vector2 anchor, Vector2 size,
                 Vector2 pos, std::optional<Vector2> pivot = std::nullopt) {
    GameObject* o = e.CreateObject(name, &parent.transform);
    o->layer = engine::Layers::UI;
    // Without a pivot the choice is left to Place.
    o->AddComponent<UIRect>()->Place(anchor, size, pos, pivot);
    return o;
}

engine::UIImage* Fill(GameObject& o, Color c) {
    auto* img = o.AddComponent<engine::UIImage>();
    img->color = c;
    // The gauge only displays, so its images must not catch pointer input.
    img->raycastTarget = false;
    return img;
}

engine::UIText* Line(engine::Engine& e, GameObject& parent, const std::string& name, Vector2 pos, float fontSize) {
    GameObject* o = Part(e, parent, name, {0.5f, 0.5f}, {200, fontSize + 8}, pos);
    auto* t = o->AddComponent<engine::UIText>();
    t->fontSize = fontSize;
    t->alignment = TextAnchor::MiddleCenter;
    t->horizontalOverflow = engine::HorizontalWrap::Overflow;
    t->color = Color::white();
    return t;
}

}  // namespace

VehicleReadouts* BuildSpeedometer(engine::Engine& e, GameObject& racePanel) {
    auto* r = racePanel.AddComponent<VehicleReadouts>();
    // Bottom centre: the bottom corners belong to the touch controls.
    constexpr float kDial = 200;
    GameObject* gauge = Part(e, racePanel, "Speedometer", {0.5f, 0}, {kDial, kDial + 30}, {0, 12});
    Fill(*gauge, kFace);
    r->gauge = gauge;

    // The needle points left at angle 0 and turns about the dial's centre; the read-out's
    // angles run from just below the left (rest) over the top to below the right.
    GameObject* hub = Part(e, *gauge, "Hub", {0.5f, 1}, {12, 12}, {0, -kDial / 2}, Vector2{0.5f, 0.5f});
    Fill(*hub, Color::white());
    // The pivot is the middle of the right edge, which sits on the hub, so the 86-unit needle
    // reaches left and swings about that end.
    GameObject* needle = Part(e, *gauge, "Needle", {0.5f, 1}, {kDial / 2 - 14, 6}, {0, -kDial / 2}, Vector2{1, 0.5f});
    Fill(*needle, kNeedle);
    r->needle = &needle->transform;
    r->needle->localRotation = engine::Quaternion::Euler(0, 0, -r->minNeedleAngle);

    r->currentSpeed = Line(e, *gauge, "Speed", {0, -28}, 34);
    r->currentGear = Line(e, *gauge, "Gear", {0, -62}, 22);

    GameObject* track = Part(e, *gauge, "NitroTrack", {0.5f, 0}, {kDial - 40, 12}, {0, 14});
    Fill(*track, kTrack);
    GameObject* bar = Part(e, *track, "NitroBar", {0.5f, 0.5f}, {kDial - 40, 12}, {});
    bar->GetComponent<UIRect>()->Stretch();
    engine::UIImage* fill = Fill(*bar, kNitro);
    fill->type = engine::ImageType::Filled;
    fill->fillMethod = engine::FillMethod::Horizontal;
    // VehicleGUI later writes the nitro share here; 0.25 fills a quarter of the width.
    fill->fillAmount = 1;
    r->nitroBar = fill;

    // Hiding the gauge does not stop the read-outs, because their component sits on the panel and
    // can show it again.
    gauge->SetActive(false);
    return r;
}

}  // namespace race
