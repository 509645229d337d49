#include "garage/garage_scene.h"

#include "content/content.h"
#include "content/track.h"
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

constexpr Color kPanel{0.05f, 0.06f, 0.08f, 0.84f};
constexpr Color kButton{0.17f, 0.19f, 0.23f, 0.97f};
constexpr Color kButtonFocus{0.33f, 0.36f, 0.44f, 1};
constexpr Color kAccent{0.96f, 0.6f, 0.16f, 1};
constexpr Color kText{0.95f, 0.95f, 0.96f, 1};
constexpr Color kDim{0.68f, 0.7f, 0.74f, 1};
constexpr Color kBarBack{0.1f, 0.11f, 0.13f, 1};

// Brightens a control's background while it has the keyboard focus.
class FocusMark : public engine::Behaviour<FocusMark> {
public:
    engine::Selectable* target = nullptr;
    engine::UIImage* background = nullptr;
    Color normal = kButton;
    void LateUpdate() override {
        if (target && background) background->color = target->isFocused() ? kButtonFocus : normal;
    }
    void RemapReferences(const engine::CloneMap& m) override {
        target = m(target);
        background = m(background);
    }
};

// Keeps the keyboard focus on a control of the screen in front.
class FocusKeeper : public engine::Behaviour<FocusKeeper> {
public:
    MenuManager* menu = nullptr;
    void Update() override {
        if (!menu) return;
        auto& es = engine::EnsureUIEventSystem(engine());
        engine::Selectable* f = es.focused();
        GameObject* panel = Front();
        if (!panel) return;
        if (f && f->IsInteractable() && InPanel(f, panel)) return;
        for (auto* s : panel->GetComponentsInChildren<engine::Selectable>())
            if (s->IsInteractable()) {
                es.SetFocus(s);
                return;
            }
    }

private:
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
        for (engine::Transform* t = s->transform(); t; t = t->parent())
            if (t == &panel->transform) return true;
        return false;
    }
};

GameObject* Node(GameObject& parent, const std::string& name, float x, float y, float w, float h) {
    GameObject* o = parent.engine()->CreateObject(name, &parent.transform);
    o->layer = engine::Layers::UI;
    o->AddComponent<engine::UIRect>()->Place({0, 1}, {w, h}, {x, -y}, Vector2{0, 1});
    return o;
}

GameObject* Fill(GameObject& parent, const std::string& name) {
    GameObject* o = parent.engine()->CreateObject(name, &parent.transform);
    o->layer = engine::Layers::UI;
    o->AddComponent<engine::UIRect>()->Stretch();
    return o;
}

engine::UIImage* Image(GameObject& parent, const std::string& name, float x, float y, float w, float h, Color c) {
    auto* img = Node(parent, name, x, y, w, h)->AddComponent<engine::UIImage>();
    img->color = c;
    img->raycastTarget = false;
    return img;
}

engine::UIText* Text(GameObject& parent, const std::string& name, const std::string& text, float x, float y, float w,
                     float h, float size = 24, TextAnchor align = TextAnchor::MiddleLeft, Color c = kText) {
    auto* t = Node(parent, name, x, y, w, h)->AddComponent<engine::UIText>();
    t->text = text;
    t->fontSize = size;
    t->alignment = align;
    t->color = c;
    return t;
}

GameObject* Panel(GameObject& parent, const std::string& name, const std::string& title, float x, float y, float w,
                  float h) {
    GameObject* p = Node(parent, name, x, y, w, h);
    p->AddComponent<engine::UIImage>()->color = kPanel;
    if (!title.empty()) {
        Text(*p, "Title", title, 24, 14, w - 48, 44, 30, TextAnchor::MiddleLeft, kAccent);
        Image(*p, "Rule", 24, 60, w - 48, 2, {1, 1, 1, 0.12f});
    }
    return p;
}

void SetColors(engine::Selectable& s) {
    s.colors.normalColor = Color::white();
    s.colors.highlightedColor = Color::white();
    s.colors.pressedColor = {0.72f, 0.72f, 0.72f, 1};
    s.colors.disabledColor = {0.6f, 0.6f, 0.6f, 0.45f};
}

void Mark(GameObject& o, engine::Selectable& s, engine::UIImage& bg) {
    auto* m = o.AddComponent<FocusMark>();
    m->target = &s;
    m->background = &bg;
    m->normal = bg.color;
}

engine::Button* MakeButton(GameObject& parent, const std::string& name, const std::string& caption, float x, float y,
                           float w, float h, std::function<void()> onClick, float size = 24) {
    GameObject* o = Node(parent, name, x, y, w, h);
    auto* bg = o->AddComponent<engine::UIImage>();
    bg->color = kButton;
    auto* b = o->AddComponent<engine::Button>();
    SetColors(*b);
    b->targetGraphic = bg;
    if (onClick) b->onClick.AddListener(std::move(onClick));
    Mark(*o, *b, *bg);
    auto* t = Fill(*o, "Caption")->AddComponent<engine::UIText>();
    t->text = caption;
    t->fontSize = size;
    t->alignment = TextAnchor::MiddleCenter;
    t->color = kText;
    return b;
}

engine::Toggle* MakeToggle(GameObject& parent, const std::string& name, const std::string& label, float x, float y,
                           float w, float h, std::function<void(bool)> onChange) {
    GameObject* o = Node(parent, name, x, y, w, h);
    auto* bg = o->AddComponent<engine::UIImage>();
    bg->color = kButton;
    auto* tg = o->AddComponent<engine::Toggle>();
    SetColors(*tg);
    tg->targetGraphic = bg;
    Mark(*o, *tg, *bg);
    Text(*o, "Label", label, 18, 0, w - 90, h, 22);
    const float box = h - 18;
    auto* frame = Image(*o, "Box", w - box - 14, 9, box, box, {0.08f, 0.09f, 0.11f, 1});
    auto* check = Image(*frame->gameObject(), "Check", 5, 5, box - 10, box - 10, kAccent);
    tg->graphic = check;
    if (onChange) tg->onValueChanged.AddListener(std::move(onChange));
    return tg;
}

// A label with a stat bar and, behind it, the bar of the next upgrade.
void StatRow(GameObject& parent, const std::string& name, const std::string& label, float y, engine::UIImage** stat,
             engine::UIImage** upgrade) {
    Text(parent, name + "Label", label, 24, y, 150, 26, 19, TextAnchor::MiddleLeft, kDim);
    Image(parent, name + "Back", 180, y + 6, 240, 14, kBarBack);
    auto filled = [&](const std::string& n, Color c) {
        auto* img = Image(parent, n, 180, y + 6, 240, 14, c);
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
    Text(panel, name + "Label", label, 24, y, 140, 50, 22, TextAnchor::MiddleLeft, kDim);
    MakeButton(panel, name + "Down", "-", 170, y, 56, 50, std::move(down), 30);
    auto* v = Text(panel, name + "Value", "", 232, y, valueW, 50, 22, TextAnchor::MiddleCenter);
    MakeButton(panel, name + "Up", "+", 238 + valueW, y, 56, 50, std::move(up), 30);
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
    cam->transform.LookAt(Vector3{-2.0f, 0.6f, 0});
    cam->AddComponent<engine::AudioListener>();

    GameObject* ground = e.CreateObject("Floor");
    ground->AddComponent<engine::MeshRenderer>(engine::Mesh::Plane(80, 80, 4),
                                               std::make_shared<engine::Material>("GarageFloor", Color{0.22f, 0.21f, 0.2f, 1}));
    GameObject* stand = e.CreateObject("Turntable");
    stand->transform.SetPosition({0, -0.04f, 0});
    stand->AddComponent<engine::MeshRenderer>(engine::Mesh::Cylinder(2.8f, 0.1f, 48),
                                              std::make_shared<engine::Material>("Turntable", Color{0.14f, 0.14f, 0.16f, 1}));

    for (const GarageVehicleDef& v : GarageVehicles()) {
        GameObject* model = e.CreateObject("Showroom_" + v.resourceName);
        model->transform.SetPosition({0, 0.03f, 0});
        model->transform.SetEulerAngles({0, 215, 0});
        BuildShowroomModel(*model, v);
        MenuVehicle mv;
        mv.name = v.name;
        mv.vehicle = model;
        mv.resourceName = v.resourceName;
        mv.price = v.price;
        mv.unlocked = v.unlocked;
        mv.topSpeed = v.topSpeed, mv.acceleration = v.acceleration, mv.handling = v.handling, mv.braking = v.braking;
        mv.bodyMaterial = BodyMaterial(e, v);
        mv.vehicleColors = PaintTextures(e, v);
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
    Text(*canvas, "Title", "GARAGE", 40, 20, 400, 56, 44, TextAnchor::MiddleLeft, kAccent);
    {
        GameObject* box = e.CreateObject("Currency", &canvas->transform);
        box->layer = engine::Layers::UI;
        box->AddComponent<engine::UIRect>()->Place({1, 1}, {320, 56}, {-40, -20}, Vector2{1, 1});
        auto* bg = box->AddComponent<engine::UIImage>();
        bg->color = kPanel;
        bg->raycastTarget = false;
        m.playerCurrency = Fill(*box, "Text")->AddComponent<engine::UIText>();
        m.playerCurrency->fontSize = 28;
        m.playerCurrency->alignment = TextAnchor::MiddleCenter;
        m.playerCurrency->color = {1.0f, 0.86f, 0.35f, 1};
    }

    constexpr float X = 40, Y = 96, W = 520, H = 584, BW = W - 48;
    MenuManager* mm = &m;

    // Main
    {
        GameObject* p = Panel(*canvas, "MainPanel", "Garage", X, Y, W, H);
        m.mainPanel = p;
        MakeButton(*p, "Showroom", "Showroom", 24, 84, BW, 58, [mm] { mm->ToGarage(); });
        MakeButton(*p, "Race", "Choose a race", 24, 152, BW, 58, [mm] { mm->ToTrackSelection(); });
        MakeButton(*p, "Settings", "Settings", 24, 220, BW, 58, [mm] { mm->ToSettings(); });
        MakeButton(*p, "Back", "Back to the main menu", 24, 288, BW, 58, [mm] { mm->Back(); });
        Text(*p, "Hint", "Arrows browse, Enter chooses, Esc goes back", 24, H - 60, BW, 40, 17, TextAnchor::MiddleCenter, kDim);
    }

    // Garage: name, price, stats; the selection and customisation sub-panels below.
    {
        GameObject* p = Panel(*canvas, "GaragePanel", "", X, Y, W, H);
        m.garagePanel = p;
        m.vehicleName = Text(*p, "VehicleName", "", 24, 14, BW - 150, 48, 32, TextAnchor::MiddleLeft, kAccent);
        m.vehiclePrice = Text(*p, "VehiclePrice", "", W - 224, 14, 200, 48, 26, TextAnchor::MiddleRight, {1.0f, 0.86f, 0.35f, 1});
        m.vehicleLockedImage = Image(*p, "Locked", 24, 62, BW, 26, {0.55f, 0.1f, 0.08f, 0.9f});
        Text(*m.vehicleLockedImage->gameObject(), "Text", "LOCKED", 0, 0, BW, 26, 18, TextAnchor::MiddleCenter);
        StatRow(*p, "topspeed", "Top speed", 100, &m.topspeed_Statbar, &m.topspeed_Upgradebar);
        StatRow(*p, "acceleration", "Acceleration", 134, &m.acceleration_Statbar, &m.acceleration_Upgradebar);
        StatRow(*p, "handling", "Handling", 168, &m.handling_Statbar, &m.handling_Upgradebar);
        StatRow(*p, "braking", "Braking", 202, &m.braking_Statbar, &m.braking_Upgradebar);

        GameObject* sel = Node(*p, "VehicleSelection", 0, 240, W, H - 240);
        m.vehicleSelectionPanel = sel;
        const float half = (BW - 12) / 2;
        MakeButton(*sel, "Prev", "< Previous", 24, 10, half, 54, [mm] { mm->Prev(); });
        MakeButton(*sel, "Next", "Next >", 36 + half, 10, half, 54, [mm] { mm->Next(); });
        m.buyButton = MakeButton(*sel, "Buy", "Buy", 24, 74, BW, 54, [mm] { mm->BuyVehicle(); });
        m.selectButton = MakeButton(*sel, "Select", "Select", 24, 138, BW, 54, [mm] { mm->SelectVehicle(); });
        m.customizeButton = MakeButton(*sel, "Customize", "Upgrade and paint", 24, 202, BW, 54, [mm] { mm->ToCustomization(); });
        MakeButton(*sel, "Back", "Back", 24, 266, BW, 54, [mm] { mm->Back(); });

        GameObject* cus = Node(*p, "Customization", 0, 240, W, H - 240);
        m.customizationPanel = cus;
        m.upgradeLevel = Text(*cus, "UpgradeLevel", "", 24, 6, BW, 36, 24);
        m.upgradePrice = Text(*cus, "UpgradePrice", "", 24, 40, BW, 30, 22, TextAnchor::MiddleLeft, {1.0f, 0.86f, 0.35f, 1});
        MakeButton(*cus, "Upgrade", "Buy upgrade", 24, 78, BW, 54, [mm] { mm->UpgradeVehicle(); });
        Text(*cus, "PaintLabel", "Paint", 24, 142, 100, 54, 22, TextAnchor::MiddleLeft, kDim);
        for (int k = 0; k < 4; ++k) {
            auto* b = MakeButton(*cus, "Paint" + std::to_string(k), "", 130 + 84.0f * static_cast<float>(k), 142, 70, 54,
                                 [mm, k] { mm->ChangeVehicleColor(k); });
            // The swatch shows the browsed vehicle's paint; set by the swatch updater below.
            auto* sw = Image(*b->gameObject(), "Swatch", 12, 10, 46, 34, Color::white());
            sw->gameObject()->name = "Swatch";
        }
        MakeButton(*cus, "Back", "Back", 24, 266, BW, 54, [mm] { mm->Back(); });
    }

    // Tracks
    {
        GameObject* p = Panel(*canvas, "TrackPanel", "Choose a race", X, Y, W, H);
        m.trackPanel = p;
        m.trackpanelImage = Image(*p, "TrackImage", 24, 74, 200, 150, Color::white());
        m.trackLockedImage = Image(*p, "TrackLocked", 24, 74, 200, 150, {0, 0, 0, 0.65f});
        Text(*m.trackLockedImage->gameObject(), "Text", "LOCKED", 0, 0, 200, 150, 24, TextAnchor::MiddleCenter);
        m.trackNameText = Text(*p, "TrackName", "", 240, 74, BW - 216, 44, 26, TextAnchor::MiddleLeft, kAccent);
        Text(*p, "BestLabel", "Best time", 240, 124, BW - 216, 30, 18, TextAnchor::MiddleLeft, kDim);
        m.trackBestTime = Text(*p, "BestTime", "", 240, 152, BW - 216, 34, 24);
        const float half = (BW - 12) / 2;
        MakeButton(*p, "Prev", "< Track", 24, 236, half, 50, [mm] { mm->Prev(); });
        MakeButton(*p, "Next", "Track >", 36 + half, 236, half, 50, [mm] { mm->Next(); });
        m.trackRaceType = Stepper(*p, "RaceType", "Race type", 296, [mm] { mm->AddRaceType(-1); }, [mm] { mm->AddRaceType(1); });
        m.trackLaps = Stepper(*p, "Laps", "Laps", 354, [mm] { mm->AddLaps(-1); }, [mm] { mm->AddLaps(1); });
        m.trackOpponents = Stepper(*p, "Opponents", "Opponents", 412, [mm] { mm->AddOpponent(-1); }, [mm] { mm->AddOpponent(1); });
        m.raceButton = MakeButton(*p, "Race", "Race!", 24, 470, half, 54, [mm] { mm->LoadTrack(); });
        MakeButton(*p, "Back", "Back", 36 + half, 470, half, 54, [mm] { mm->Back(); });
    }

    // Settings
    {
        GameObject* p = Panel(*canvas, "SettingsPanel", "Settings", X, Y, W, H);
        m.settingsPanel = p;
        {
            GameObject* row = Node(*p, "Name", 24, 80, BW, 54);
            auto* bg = row->AddComponent<engine::UIImage>();
            bg->color = kButton;
            bg->raycastTarget = false;
            Text(*row, "Label", "Name", 18, 0, 150, 54, 22);
            GameObject* box = Node(*row, "Field", 170, 7, BW - 184, 40);
            auto* boxImg = box->AddComponent<engine::UIImage>();
            boxImg->color = {0.08f, 0.09f, 0.11f, 1};
            auto* f = box->AddComponent<engine::InputField>();
            SetColors(*f);
            f->targetGraphic = boxImg;
            f->characterLimit = 20;
            f->textComponent = Text(*box, "Text", "", 10, 0, BW - 204, 40, 22);
            f->placeholder = Text(*box, "Placeholder", "Your name", 10, 0, BW - 204, 40, 22, TextAnchor::MiddleLeft, kDim);
            auto* mk = box->AddComponent<FocusMark>();
            mk->target = f;
            mk->background = bg;
            m.playerNameField = f;
        }
        {
            GameObject* row = Node(*p, "Sound", 24, 144, BW, 54);
            auto* bg = row->AddComponent<engine::UIImage>();
            bg->color = kButton;
            bg->raycastTarget = false;
            Text(*row, "Label", "Sound", 18, 0, 150, 54, 22);
            GameObject* track = Node(*row, "Track", 170, 13, BW - 190, 28);
            auto* trackImg = track->AddComponent<engine::UIImage>();
            trackImg->color = {0.08f, 0.09f, 0.11f, 1};
            auto* s = track->AddComponent<engine::Slider>();
            SetColors(*s);
            s->targetGraphic = trackImg;
            GameObject* fill = Fill(*track, "Fill");
            auto* fillImg = fill->AddComponent<engine::UIImage>();
            fillImg->color = kAccent;
            fillImg->raycastTarget = false;
            s->fillRect = fill->GetComponent<engine::UIRect>();
            s->SetValueWithoutNotify(1);
            auto* mk = track->AddComponent<FocusMark>();
            mk->target = s;
            mk->background = bg;
            m.soundVolumeSlider = s;
        }
        m.touchToggle = MakeToggle(*p, "Touch", "Touch steering", 24, 208, BW, 54, [mm](bool b) { mm->ToggleTouch(b); });
        m.tiltToggle = MakeToggle(*p, "Tilt", "Tilt steering", 24, 272, BW, 54, [mm](bool b) { mm->ToggleTilt(b); });
        m.autoAcceleration = MakeToggle(*p, "AutoAcceleration", "Auto acceleration", 24, 336, BW, 54, nullptr);
        MakeButton(*p, "ClearData", "Reset garage", 24, 400, BW, 54, [mm] { mm->ClearData(); });
        MakeButton(*p, "Back", "Save and back", 24, 464, BW, 54, [mm] { mm->Back(); });
    }

    // Loading
    {
        GameObject* p = e.CreateObject("LoadingPanel", &canvas->transform);
        p->layer = engine::Layers::UI;
        p->AddComponent<engine::UIRect>()->Place({0.5f, 0.5f}, {640, 160});
        p->AddComponent<engine::UIImage>()->color = kPanel;
        m.loadingPanel = p;
        Text(*p, "Title", "Loading", 30, 16, 580, 40, 28, TextAnchor::MiddleLeft, kAccent);
        Image(*p, "BarBack", 30, 76, 480, 30, kBarBack);
        m.loadPercentageBar = Image(*p, "Bar", 30, 76, 480, 30, kAccent);
        m.loadPercentageBar->type = engine::ImageType::Filled;
        m.loadPercentageBar->fillAmount = 0;
        m.loadPercentageText = Text(*p, "Percent", "0%", 520, 70, 90, 42, 26, TextAnchor::MiddleRight);
    }
}

// The paint swatches show the browsed vehicle's paints; swatches without a paint hide.
class PaintSwatches : public engine::Behaviour<PaintSwatches> {
public:
    MenuManager* menu = nullptr;
    void LateUpdate() override {
        if (!menu || !menu->customizationPanel || !menu->customizationPanel->activeSelf() || menu->menuVehicles.empty())
            return;
        const MenuVehicle& v = menu->menuVehicles[static_cast<size_t>(menu->playerVehicleIndex)];
        for (int k = 0; k < 4; ++k) {
            engine::Transform* b = menu->customizationPanel->transform.Find("Paint" + std::to_string(k));
            if (!b) continue;
            const bool has = k < static_cast<int>(v.vehicleColors.size());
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
        t.trackName = def ? def->name : scenes[k];
        t.sceneName = scenes[k];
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
    holder->AddComponent<FocusKeeper>()->menu = m;
    holder->AddComponent<PaintSwatches>()->menu = m;
    race::BuildSoundManager(e);
    auto* music = holder->AddComponent<engine::AudioSource>();
    music->clip = engine::Resources::LoadAsset<engine::AudioClip>(content::kMusicMenu);
    music->loop = true;
    music->playOnAwake = true;
}

void RegisterScenes(Engine& e) {
    RegisterVehicleTemplates(e);
    e.RegisterScene("garage", BuildGarageScene);
}

}  // namespace garage
