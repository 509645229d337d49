/*
 * Builds the garage scene in code and wires it to one MenuManager. The showroom fills the
 * manager's vehicle list, the panels fill its widget pointers, and the buttons call back into its
 * methods, so the manager is created before either. Two small behaviours then follow the manager's
 * state from frame to frame: one keeps keyboard focus inside the front panel, the other matches
 * the paint buttons to the browsed vehicle. RegisterScenes makes the scene and the race vehicles
 * known to the engine by name.
 */
#include "garage/garage_scene.h"

#include "content/content.h"
#include "content/track.h"
#include "frontend/menu_style.h"
#include "garage/garage_vehicles.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/event_system.h"
#include "race/sound_manager.h"

using engine::Color;
using engine::Engine;
using engine::GameObject;
using engine::TextAnchor;
using engine::Vector2;
using engine::Vector3;

namespace garage {

namespace {

namespace st = frontend::style;
using st::kAccent;
using st::kDim;

constexpr Color kBarBack{0.1f, 0.11f, 0.13f, 1};
constexpr Color kGold{1.0f, 0.86f, 0.35f, 1};  // money

// The garage's screens are drawn a little tighter than the front end's, without the
// focus bar.
constexpr st::Look kLook{
    .focused = {0.33f, 0.36f, 0.44f, 1}, .focusBar = false, .disabledAlpha = 0.45f,
    .panelInset = 24, .titleY = 14, .titleFont = 30, .ruleY = 60, .buttonFont = 24,
    .labelX = 18, .labelFont = 22, .labelW = 150, .controlX = 170, .trackRight = 20, .sliderHandle = false,
    .fieldRight = 14, .fieldInsetY = 7, .fieldPad = 10,
    .toggleLabelCut = 90, .toggleBoxInset = 9, .toggleBoxRight = 14, .checkInset = 5};

// Keeps the keyboard focus on a control of the screen in front.
class FocusKeeper : public engine::Behaviour<FocusKeeper> {
public:
    // Set by BuildGarageScene after the component is added; Update does nothing while it is null.
    MenuManager* menu = nullptr;
    void Update() override {
        if (!menu) return;
        auto& es = engine::EnsureUIEventSystem(engine());
        engine::Selectable* f = es.focused();
        GameObject* panel = Front();
        if (!panel) return;
        // A focused control keeps the focus as long as it can be used and lies in the front panel.
        // Otherwise, for instance after a change of screen, the first usable control found in that
        // panel takes over.
        if (f && f->IsInteractable() && InPanel(f, panel)) return;
        for (auto* s : panel->GetComponentsInChildren<engine::Selectable>())
            if (s->IsInteractable()) {
                es.SetFocus(s);
                return;
            }
    }

private:
    // The garage state maps to the selection sub-panel and not to garagePanel, because garagePanel
    // also holds the customisation controls and focus could stray into them. Loading has no
    // controls, so it gives null and the focus is left alone.
    GameObject* Front() const {
        switch (menu->menuState) {
            case MenuState::Main: return menu->mainPanel;
            case MenuState::Garage: return menu->vehicleSelectionPanel;
            case MenuState::Customization: return menu->customizationPanel;
            case MenuState::TrackSelection: return menu->trackPanel;
            case MenuState::Settings: return menu->settingsPanel;
            case MenuState::Loading: return nullptr;
        }
        return nullptr;
    }
    static bool InPanel(engine::Selectable* s, GameObject* panel) {
        // Climbs from the control through its parents, so nested controls count as inside, and so
        // does a control sitting on the panel itself.
        for (engine::Transform* t = s->transform(); t; t = t->parent())
            if (t == &panel->transform) return true;
        return false;
    }
};

// A label with a stat bar and, behind it, the bar of the next upgrade.
void StatRow(GameObject& parent, const std::string& name, const std::string& label, float y, engine::UIImage** stat,
             engine::UIImage** upgrade) {
    st::Text(parent, name + "Label", label, 24, y, 150, 26, 19, TextAnchor::MiddleLeft, kDim);
    st::Decor(parent, name + "Back", 180, y + 6, 240, 14, kBarBack);
    // Both bars use the same rectangle as the dark back. The upgrade bar is made first and the
    // stat bar lies over it, so what shows is the gain: fills of 0.45 and 0.5 leave a strip of 12
    // of the 240 units.
    auto filled = [&](const std::string& n, Color c) {
        auto* img = st::Decor(parent, n, 180, y + 6, 240, 14, c);
        img->type = engine::ImageType::Filled;
        img->fillMethod = engine::FillMethod::Horizontal;
        img->fillAmount = 0;
        return img;
    };
    *upgrade = filled(name + "_Upgradebar", Color{0.35f, 0.85f, 0.4f, 1});
    *stat = filled(name + "_Statbar", kAccent);
}

// A "label  [-] value [+]" row.
engine::UIText* Stepper(GameObject& panel, const std::string& name, const std::string& label, float y,
                        std::function<void()> down, std::function<void()> up, float valueW = 170) {
    // The row runs from the label to the minus button at 170, the value at 232 and the plus button
    // at 238 + valueW. With the default 170 the plus button covers 408 to 464, inside the 520 wide
    // panel. The value starts empty and is returned so that the caller can hand it to the manager.
    st::Text(panel, name + "Label", label, 24, y, 140, 50, 22, TextAnchor::MiddleLeft, kDim);
    st::MakeButton(panel, name + "Down", "-", 170, y, 56, 50, std::move(down), 30, kLook);
    auto* v = st::Text(panel, name + "Value", "", 232, y, valueW, 50, 22, TextAnchor::MiddleCenter);
    st::MakeButton(panel, name + "Up", "+", 238 + valueW, y, 56, 50, std::move(up), 30, kLook);
    return v;
}

void BuildShowroom(Engine& e, MenuManager& m) {
    auto* rs = e.CreateObject("RenderSettings")->AddComponent<engine::RenderSettings>();
    rs->skyTopColor = {0.08f, 0.09f, 0.12f, 1};
    rs->skyHorizonColor = {0.32f, 0.26f, 0.22f, 1};
    rs->skyGroundColor = {0.1f, 0.09f, 0.08f, 1};
    rs->ambientLight = {0.5f, 0.48f, 0.46f, 1};
    rs->fogColor = {0.25f, 0.2f, 0.17f, 1};

    GameObject* sun = e.CreateObject("Sun");
    sun->AddComponent<engine::Light>()->intensity = 1.15f;
    sun->transform.SetEulerAngles({50, -40, 0});

    GameObject* cam = e.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    auto* c = cam->AddComponent<engine::Camera>();
    c->fieldOfView = 38;
    cam->transform.SetPosition({-3.2f, 2.3f, -8.4f});
    // The camera aims 2 m to the side of the turntable, so the vehicle stands off the middle of
    // the picture.
    cam->transform.LookAt(Vector3{-2.0f, 0.6f, 0});
    cam->AddComponent<engine::AudioListener>();

    GameObject* ground = e.CreateObject("Floor");
    ground->AddComponent<engine::MeshRenderer>(engine::Mesh::Plane(80, 80, 4),
                                               std::make_shared<engine::Material>("GarageFloor", Color{0.22f, 0.21f, 0.2f, 1}));
    GameObject* stand = e.CreateObject("Turntable");
    stand->transform.SetPosition({0, -0.04f, 0});
    stand->AddComponent<engine::MeshRenderer>(engine::Mesh::Cylinder(2.8f, 0.1f, 48),
                                              std::make_shared<engine::Material>("Turntable", Color{0.14f, 0.14f, 0.16f, 1}));

    // The models share one spot on the turntable, so they overlap unless the others are hidden.
    // The entries keep the order of GarageVehicles(), and playerVehicleIndex counts in that order.
    for (const GarageVehicleDef& v : GarageVehicles()) {
        GameObject* model = e.CreateObject("Showroom_" + v.resourceName);
        model->transform.SetPosition({0, 0.03f, 0});
        model->transform.SetEulerAngles({0, 215, 0});
        BuildShowroomModel(*model, v);
        MenuVehicle mv;
        mv.name = v.name;
        mv.vehicle = model;
        // The race template is registered under this same string, and the stored paint is keyed by
        // it, so the menu must pass it on unchanged.
        mv.resourceName = v.resourceName;
        mv.price = v.price;
        mv.unlocked = v.unlocked;
        mv.topSpeed = v.topSpeed, mv.acceleration = v.acceleration, mv.handling = v.handling, mv.braking = v.braking;
        // This is the material object already on the model's body, since BodyMaterial hands out
        // one registered instance per vehicle. Changing its texture repaints the showroom model at
        // once.
        mv.bodyMaterial = BodyMaterial(e, v);
        mv.vehicleColors = PaintTextures(e, v);
        // These hold the bar lengths and prices for the menu; what a level does in a race comes
        // from the definition's separate increments. Entry n of both lists has to describe the
        // same purchase.
        mv.upgradeLevels = v.menuLevels;
        m.menuVehicles.push_back(std::move(mv));
    }
}

void BuildPanels(Engine& e, MenuManager& m) {
    GameObject* canvas = e.CreateObject("GarageCanvas");
    canvas->layer = engine::Layers::UI;
    canvas->AddComponent<engine::UIRect>()->Stretch();
    canvas->AddComponent<engine::Canvas>();

    // Top bar: title and balance.
    st::Text(*canvas, "Title", "GARAGE", 40, 20, 400, 56, 44, TextAnchor::MiddleLeft, kAccent);
    {
        GameObject* box = e.CreateObject("Currency", &canvas->transform);
        box->layer = engine::Layers::UI;
        // Anchor and pivot are both the top right corner, so the box stays 40 units from the right
        // edge and 20 from the top at other screen widths too.
        box->AddComponent<engine::UIRect>()->Place({1, 1}, {320, 56}, {-40, -20}, Vector2{1, 1});
        auto* bg = box->AddComponent<engine::UIImage>();
        bg->color = st::kPanel;
        bg->raycastTarget = false;
        m.playerCurrency = st::Fill(*box, "Text")->AddComponent<engine::UIText>();
        m.playerCurrency->fontSize = 28;
        m.playerCurrency->alignment = TextAnchor::MiddleCenter;
        m.playerCurrency->color = kGold;
    }

    // BW leaves a margin of 24 on both sides of a panel: 520 - 48 = 472, so a full-width control
    // ends at 496.
    constexpr float X = 40, Y = 96, W = 520, H = 584, BW = W - 48;
    // The callbacks below copy this pointer, so the manager must live for as long as the buttons
    // can be pressed.
    MenuManager* mm = &m;

    // Main
    {
        GameObject* p = st::Panel(*canvas, "MainPanel", "Garage", X, Y, W, H, kLook);
        m.mainPanel = p;
        st::MakeButton(*p, "Showroom", "Showroom", 24, 84, BW, 58, [mm] { mm->ToGarage(); }, {}, kLook);
        st::MakeButton(*p, "Race", "Choose a race", 24, 152, BW, 58, [mm] { mm->ToTrackSelection(); }, {}, kLook);
        st::MakeButton(*p, "Settings", "Settings", 24, 220, BW, 58, [mm] { mm->ToSettings(); }, {}, kLook);
        st::MakeButton(*p, "Back", "Back to the main menu", 24, 288, BW, 58, [mm] { mm->Back(); }, {}, kLook);
        st::Text(*p, "Hint", "Arrows browse, Enter chooses, Esc goes back", 24, H - 60, BW, 40, 17, TextAnchor::MiddleCenter, kDim);
    }

    // Garage: name, price, stats; the selection and customisation sub-panels below.
    {
        // A plain image without a fixed title, because the heading here is the browsed vehicle's
        // name. The stats belong to this panel and stay in view while the two sub-panels below
        // swap places.
        GameObject* p = st::Image(*canvas, "GaragePanel", X, Y, W, H, st::kPanel)->gameObject();
        m.garagePanel = p;
        m.vehicleName = st::Text(*p, "VehicleName", "", 24, 14, BW - 150, 48, 32, TextAnchor::MiddleLeft, kAccent);
        m.vehiclePrice = st::Text(*p, "VehiclePrice", "", W - 224, 14, 200, 48, 26, TextAnchor::MiddleRight, kGold);
        m.vehicleLockedImage = st::Decor(*p, "Locked", 24, 62, BW, 26, {0.55f, 0.1f, 0.08f, 0.9f});
        // The word is a child of the red strip, so hiding the strip hides it as well.
        st::Text(*m.vehicleLockedImage->gameObject(), "Text", "LOCKED", 0, 0, BW, 26, 18, TextAnchor::MiddleCenter);
        StatRow(*p, "topspeed", "Top speed", 100, &m.topspeed_Statbar, &m.topspeed_Upgradebar);
        StatRow(*p, "acceleration", "Acceleration", 134, &m.acceleration_Statbar, &m.acceleration_Upgradebar);
        StatRow(*p, "handling", "Handling", 168, &m.handling_Statbar, &m.handling_Upgradebar);
        StatRow(*p, "braking", "Braking", 202, &m.braking_Statbar, &m.braking_Upgradebar);

        // Selection and customisation take the same area from 240 downwards, so one of them has to
        // be inactive whenever the other shows.
        GameObject* sel = st::Node(*p, "VehicleSelection", 0, 240, W, H - 240);
        m.vehicleSelectionPanel = sel;
        // Two buttons with a gap of 12 share the row: (472 - 12) / 2 = 230. The second starts at
        // 36 + 230 = 266 and ends at 496, level with the full-width buttons.
        const float half = (BW - 12) / 2;
        st::MakeButton(*sel, "Prev", "< Previous", 24, 10, half, 54, [mm] { mm->Prev(); }, {}, kLook);
        st::MakeButton(*sel, "Next", "Next >", 36 + half, 10, half, 54, [mm] { mm->Next(); }, {}, kLook);
        m.buyButton = st::MakeButton(*sel, "Buy", "Buy", 24, 74, BW, 54, [mm] { mm->BuyVehicle(); }, {}, kLook);
        m.selectButton = st::MakeButton(*sel, "Select", "Select", 24, 138, BW, 54, [mm] { mm->SelectVehicle(); }, {}, kLook);
        m.customizeButton = st::MakeButton(*sel, "Customize", "Upgrade and paint", 24, 202, BW, 54, [mm] { mm->ToCustomization(); }, {}, kLook);
        st::MakeButton(*sel, "Back", "Back", 24, 266, BW, 54, [mm] { mm->Back(); }, {}, kLook);

        GameObject* cus = st::Node(*p, "Customization", 0, 240, W, H - 240);
        m.customizationPanel = cus;
        m.upgradeLevel = st::Text(*cus, "UpgradeLevel", "", 24, 6, BW, 36, 24);
        m.upgradePrice = st::Text(*cus, "UpgradePrice", "", 24, 40, BW, 30, 22, TextAnchor::MiddleLeft, kGold);
        st::MakeButton(*cus, "Upgrade", "Buy upgrade", 24, 78, BW, 54, [mm] { mm->UpgradeVehicle(); }, {}, kLook);
        st::Text(*cus, "PaintLabel", "Paint", 24, 142, 100, 54, 22, TextAnchor::MiddleLeft, kDim);
        // Four buttons stand at 130, 214, 298 and 382, the last ending at 452. The callback copies
        // k, so each button keeps its own paint number. PaintSwatches looks the buttons up as
        // "Paint0" to "Paint3", so the names and the count must agree with it.
        for (int k = 0; k < 4; ++k) {
            auto* b = st::MakeButton(*cus, "Paint" + std::to_string(k), "", 130 + 84.0f * static_cast<float>(k), 142, 70,
                                     54, [mm, k] { mm->ChangeVehicleColor(k); }, {}, kLook);
            // The swatch shows the browsed vehicle's paint; set by the swatch updater below.
            st::Decor(*b->gameObject(), "Swatch", 12, 10, 46, 34, Color::white());
        }
        st::MakeButton(*cus, "Back", "Back", 24, 266, BW, 54, [mm] { mm->Back(); }, {}, kLook);
    }

    // Tracks
    {
        GameObject* p = st::Panel(*canvas, "TrackPanel", "Choose a race", X, Y, W, H, kLook);
        m.trackPanel = p;
        m.trackpanelImage = st::Decor(*p, "TrackImage", 24, 74, 200, 150, Color::white());
        // Made after the picture and in the same place, so that it darkens the picture of a locked
        // track.
        m.trackLockedImage = st::Decor(*p, "TrackLocked", 24, 74, 200, 150, {0, 0, 0, 0.65f});
        st::Text(*m.trackLockedImage->gameObject(), "Text", "LOCKED", 0, 0, 200, 150, 24, TextAnchor::MiddleCenter);
        m.trackNameText = st::Text(*p, "TrackName", "", 240, 74, BW - 216, 44, 26, TextAnchor::MiddleLeft, kAccent);
        st::Text(*p, "BestLabel", "Best time", 240, 124, BW - 216, 30, 18, TextAnchor::MiddleLeft, kDim);
        m.trackBestTime = st::Text(*p, "BestTime", "", 240, 152, BW - 216, 34, 24);
        const float half = (BW - 12) / 2;
        // These are the same calls as the showroom's buttons make, so whether they step through
        // vehicles or tracks depends on the manager's state.
        st::MakeButton(*p, "Prev", "< Track", 24, 236, half, 50, [mm] { mm->Prev(); }, {}, kLook);
        st::MakeButton(*p, "Next", "Track >", 36 + half, 236, half, 50, [mm] { mm->Next(); }, {}, kLook);
        // The buttons pass on a step of one and check no limits; keeping the type, laps and
        // opponents in range is up to the manager.
        m.trackRaceType = Stepper(*p, "RaceType", "Race type", 296, [mm] { mm->AddRaceType(-1); }, [mm] { mm->AddRaceType(1); });
        m.trackLaps = Stepper(*p, "Laps", "Laps", 354, [mm] { mm->AddLaps(-1); }, [mm] { mm->AddLaps(1); });
        m.trackOpponents = Stepper(*p, "Opponents", "Opponents", 412, [mm] { mm->AddOpponent(-1); }, [mm] { mm->AddOpponent(1); });
        m.raceButton = st::MakeButton(*p, "Race", "Race!", 24, 470, half, 54, [mm] { mm->LoadTrack(); }, {}, kLook);
        st::MakeButton(*p, "Back", "Back", 36 + half, 470, half, 54, [mm] { mm->Back(); }, {}, kLook);
    }

    // Settings
    {
        GameObject* p = st::Panel(*canvas, "SettingsPanel", "Settings", X, Y, W, H, kLook);
        m.settingsPanel = p;
        // The name, the volume and auto acceleration get no callback, so their values have to be
        // read from the widgets when the settings are stored. The touch and tilt toggles report
        // each change straight away.
        m.playerNameField = st::MakeInput(*p, "Name", "Name", 24, 80, BW, 54, nullptr, kLook);
        m.soundVolumeSlider = st::MakeSlider(*p, "Sound", "Sound", 24, 144, BW, 54, nullptr, kLook);
        // Shows full volume until a stored value is put in, without setting off a change event.
        m.soundVolumeSlider->SetValueWithoutNotify(1);
        m.touchToggle = st::MakeToggle(*p, "Touch", "Touch steering", 24, 208, BW, 54, [mm](bool b) { mm->ToggleTouch(b); }, kLook);
        m.tiltToggle = st::MakeToggle(*p, "Tilt", "Tilt steering", 24, 272, BW, 54, [mm](bool b) { mm->ToggleTilt(b); }, kLook);
        m.autoAcceleration = st::MakeToggle(*p, "AutoAcceleration", "Auto acceleration", 24, 336, BW, 54, nullptr, kLook);
        st::MakeButton(*p, "ClearData", "Reset garage", 24, 400, BW, 54, [mm] { mm->ClearData(); }, {}, kLook);
        // Calls the same Back as the other panels, so the saving its label promises rests with the
        // manager.
        st::MakeButton(*p, "Back", "Save and back", 24, 464, BW, 54, [mm] { mm->Back(); }, {}, kLook);
    }

    // Loading
    {
        GameObject* p = e.CreateObject("LoadingPanel", &canvas->transform);
        p->layer = engine::Layers::UI;
        p->AddComponent<engine::UIRect>()->Place({0.5f, 0.5f}, {640, 160});
        p->AddComponent<engine::UIImage>()->color = st::kPanel;
        m.loadingPanel = p;
        st::Text(*p, "Title", "Loading", 30, 16, 580, 40, 28, TextAnchor::MiddleLeft, kAccent);
        st::Decor(*p, "BarBack", 30, 76, 480, 30, kBarBack);
        // Covers the dark back exactly and starts empty; a fill of 0.5 would colour 240 of the 480
        // units.
        m.loadPercentageBar = st::Decor(*p, "Bar", 30, 76, 480, 30, kAccent);
        m.loadPercentageBar->type = engine::ImageType::Filled;
        m.loadPercentageBar->fillAmount = 0;
        m.loadPercentageText = st::Text(*p, "Percent", "0%", 520, 70, 90, 42, 26, TextAnchor::MiddleRight);
    }
}

// The paint swatches show the browsed vehicle's paints; swatches without a paint hide.
class PaintSwatches : public engine::Behaviour<PaintSwatches> {
public:
    MenuManager* menu = nullptr;
    // Works after the frame's Update calls, so a vehicle change made there shows in the same
    // frame. An empty vehicle list returns early because the index would point at nothing.
    void LateUpdate() override {
        if (!menu || !menu->customizationPanel || !menu->customizationPanel->activeSelf() || menu->menuVehicles.empty())
            return;
        const MenuVehicle& v = menu->menuVehicles[static_cast<size_t>(menu->playerVehicleIndex)];
        for (int k = 0; k < 4; ++k) {
            engine::Transform* b = menu->customizationPanel->transform.Find("Paint" + std::to_string(k));
            if (!b) continue;
            const bool has = k < static_cast<int>(v.vehicleColors.size());
            // Set in both directions, since a button hidden for one vehicle must come back for the
            // next one with more paints. With three paints, numbers 0 to 2 show and 3 is hidden.
            b->gameObject()->SetActive(has);
            if (!has) continue;
            if (engine::Transform* sw = b->Find("Swatch"))
                if (auto* img = sw->gameObject()->GetComponent<engine::UIImage>()) img->sprite = v.vehicleColors[static_cast<size_t>(k)];
        }
    }
};

}  // namespace

std::vector<RaceTracks> GarageTracks(Engine& e) {
    std::vector<RaceTracks> out;
    const auto& order = MenuManager::RaceTypeOrder();
    const auto& scenes = content::TrackScenes();
    for (size_t k = 0; k < scenes.size(); ++k) {
        RaceTracks t;
        auto def = content::LoadTrack(scenes[k]);
        // The scene name stands in when the track data can't be loaded. A garage win's trackUnlock
        // takes its name from the same track data, so the two must stay alike.
        t.trackName = def ? def->name : scenes[k];
        t.sceneName = scenes[k];
        // Race types are dealt out in turn and start again from the first when the tracks
        // outnumber them.
        t.raceType = order[k % order.size()];
        t.laps = t.raceType == RaceManager::RaceType::TimeTrial ? 2 : 3;
        t.opponents = 4;
        t.trackImage = e.LoadAsset<engine::Texture>(scenes[k]);
        // The last two open by winning on the track before them.
        t.unlocked = k + 2 < scenes.size();
        out.push_back(std::move(t));
    }
    return out;
}

void BuildGarageScene(Engine& e) {
    GameObject* holder = e.CreateObject("MenuManager");
    auto* m = holder->AddComponent<MenuManager>();
    m->raceTracks = GarageTracks(e);
    BuildShowroom(e, *m);
    BuildPanels(e, *m);
    // Both helpers read the panels through the manager and so need the panels built first.
    holder->AddComponent<FocusKeeper>()->menu = m;
    holder->AddComponent<PaintSwatches>()->menu = m;
    race::BuildSoundManager(e);
    // The music source sits on the manager's object and goes when that object goes.
    auto* music = holder->AddComponent<engine::AudioSource>();
    music->clip = engine::Resources::LoadAsset<engine::AudioClip>(content::kMusicMenu);
    music->loop = true;
    music->playOnAwake = true;
}

// Registers the builder under its name; the race vehicle templates are registered along with it so
// that a race can find the chosen vehicle by path.
void RegisterScenes(Engine& e) {
    RegisterVehicleTemplates(e);
    e.RegisterScene("garage", BuildGarageScene);
}

}  // namespace garage
