// The race display's layout: a 1280 × 720 reference canvas that scales to a phone's 16:9
// (or wider) screen and to a desktop window. Lines sit on dark plates in the top-left
// corner, the minimap takes the top-right corner, the bottom corners stay free for the
// touch controls, and messages appear in the middle of the screen.

#include <string>

#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/ui/canvas.h"
#include "platform/ui/widgets.h"
#include "race/RaceManager.h"
#include "race/minimap_ground.h"
#include "race/minimap_markers.h"
#include "race/name_racer_name.h"
#include "race/ui_race_ui.h"
#include "race/ui_vehicle_gui.h"

namespace race {
namespace {

using engine::Color;
using engine::GameObject;
using engine::TextAnchor;
using engine::UIRect;
using engine::UIText;
using engine::Vector2;

// Anchors are fractions of the parent with y pointing up, so {0, 1} is the top-left corner. An
// offset from a top anchor therefore needs a negative y to move into the screen, and one from a
// right anchor a negative x.
constexpr Vector2 kTopLeft{0, 1}, kTopCenter{0.5f, 1}, kCenter{0.5f, 0.5f}, kBottomCenter{0.5f, 0},
    kBottomRight{1, 0};
constexpr Color kPlate{0.05f, 0.05f, 0.06f, 0.55f};
constexpr Color kDim{0, 0, 0, 0.6f};
constexpr Color kButton{0.12f, 0.12f, 0.14f, 0.85f};
constexpr Color kAccent{1, 0.78f, 0.16f, 1};  // warm yellow of the countdown and captions
constexpr Color kWarning{1, 0.2f, 0.15f, 1};

// The minimap's viewport: a square of 20 % of the width on a 16:9 screen, top right.
constexpr engine::Rect kMinimapViewport{0.78f, 0.61f, 0.2f, 0.2f * 16.0f / 9.0f};

// Panel, Plate, Text and MakeButton all start here, so what they build is on the UI layer and
// carries the UIRect that RectOf takes for granted.
GameObject* Child(engine::Engine& e, GameObject& parent, const std::string& name) {
    GameObject* o = e.CreateObject(name, &parent.transform);
    o->layer = engine::Layers::UI;
    o->AddComponent<UIRect>();
    return o;
}

// Dereferences without a check: pass only objects made by Child or otherwise given a UIRect.
UIRect& RectOf(GameObject& o) { return *o.GetComponent<UIRect>(); }

GameObject* Panel(engine::Engine& e, GameObject& parent, const std::string& name, Color background) {
    GameObject* p = Child(e, parent, name);
    RectOf(*p).Stretch();
    // A transparent background gets no image at all, so the race and replay panels only group
    // their children. Code that fetches a panel's image must have passed a colour with alpha above
    // zero.
    if (background.a > 0) {
        auto* img = p->AddComponent<engine::UIImage>();
        img->color = background;
    }
    return p;
}

GameObject* Plate(engine::Engine& e, GameObject& parent, const std::string& name, Vector2 anchor, Vector2 size,
                  Vector2 pos, Color c = kPlate) {
    GameObject* p = Child(e, parent, name);
    RectOf(*p).Place(anchor, size, pos);
    auto* img = p->AddComponent<engine::UIImage>();
    img->color = c;
    // A plate is only a backdrop and must not catch presses.
    img->raycastTarget = false;
    return p;
}

UIText* Text(engine::Engine& e, GameObject& parent, const std::string& name, Vector2 anchor, Vector2 size,
             Vector2 pos, float fontSize, TextAnchor align, Color c = Color::white(), const std::string& text = "") {
    GameObject* o = Child(e, parent, name);
    RectOf(*o).Place(anchor, size, pos);
    auto* t = o->AddComponent<UIText>();
    t->fontSize = fontSize;
    t->alignment = align;
    t->color = c;
    // Text wider than its box runs on past the edge instead of wrapping, so the box width mainly
    // decides where the text is aligned.
    t->horizontalOverflow = engine::HorizontalWrap::Overflow;
    t->text = text;
    return t;
}

// Returns the button so that the caller can attach its listener. Where the result is dropped, the
// object's name is the handle by which other code finds the button.
engine::Button* MakeButton(engine::Engine& e, GameObject& parent, const std::string& name, const std::string& caption,
                           Vector2 anchor, Vector2 size, Vector2 pos, float fontSize = 30) {
    GameObject* o = Child(e, parent, name);
    RectOf(*o).Place(anchor, size, pos);
    auto* img = o->AddComponent<engine::UIImage>();
    img->color = kButton;
    auto* b = o->AddComponent<engine::Button>();
    b->targetGraphic = img;
    UIText* t = Text(e, *o, "Text", kCenter, size, {}, fontSize, TextAnchor::MiddleCenter, Color::white(), caption);
    // Replaces the fixed placement given to Text, so the caption follows the button's own
    // rectangle.
    RectOf(*t->gameObject()).Stretch();
    return b;
}

// Position, lap and the four time lines, top left.
void BuildRacePanel(engine::Engine& e, RaceUI& ui, GameObject& canvas) {
    GameObject* panel = Panel(e, canvas, "RacePanel", Color::clear());
    ui.racePanel = panel;

    // The lines fill the plate from the top: Rank starts at 8 and is 52 high, so Lap starts at 60,
    // and the time lines follow in steps of 36. TotalTime ends at 216 + 32 = 248, which leaves 10
    // below it; another line needs a taller plate.
    GameObject* lines = Plate(e, *panel, "Lines", kTopLeft, {300, 258}, {16, -16});
    const float left = 18;
    ui.rank = Text(e, *lines, "Rank", kTopLeft, {270, 52}, {left, -8}, 44, TextAnchor::MiddleLeft);
    ui.lap = Text(e, *lines, "Lap", kTopLeft, {270, 40}, {left, -60}, 32, TextAnchor::MiddleLeft);
    ui.currentLapTime = Text(e, *lines, "CurrentLapTime", kTopLeft, {270, 32}, {left, -108}, 24, TextAnchor::MiddleLeft);
    ui.previousLapTime = Text(e, *lines, "PreviousLapTime", kTopLeft, {270, 32}, {left, -144}, 24, TextAnchor::MiddleLeft);
    ui.bestLapTime = Text(e, *lines, "BestLapTime", kTopLeft, {270, 32}, {left, -180}, 24, TextAnchor::MiddleLeft);
    ui.totalTime = Text(e, *lines, "TotalTime", kTopLeft, {270, 32}, {left, -216}, 24, TextAnchor::MiddleLeft);

    UIText* q = Text(e, *panel, "Qualifying", kTopCenter, {400, 40}, {0, -104}, 30, TextAnchor::MiddleCenter, kAccent,
                     "QUALIFYING");
    ui.qualifyingCaption = q->gameObject();
    ui.qualifyingCaption->SetActive(false);

    // Gets its action from RaceUI::InitializeUI, which looks the object up by this name, so the
    // two names must stay the same.
    MakeButton(e, *panel, "Pause_UI", "II", kTopCenter, {80, 72}, {0, -16}, 36);

    // The three centred texts are spaced so that they can show together: the countdown spans 110
    // to each side of its middle at 40, from -70 to 150. RaceInfo takes 158 to 222 and WrongWay
    // -150 to -70.
    ui.countdown = Text(e, *panel, "Countdown", kCenter, {700, 220}, {0, 40}, 160, TextAnchor::MiddleCenter, kAccent);
    ui.raceInfo = Text(e, *panel, "RaceInfo", kCenter, {1000, 64}, {0, 190}, 42, TextAnchor::MiddleCenter);
    ui.wrongwayText = Text(e, *panel, "WrongWay", kCenter, {800, 80}, {0, -110}, 60, TextAnchor::MiddleCenter, kWarning);
}

void BuildPausePanel(engine::Engine& e, RaceUI& ui, GameObject& canvas) {
    GameObject* panel = Panel(e, canvas, "PausePanel", kDim);
    ui.pausePanel = panel;
    Text(e, *panel, "Title", kCenter, {600, 90}, {0, 200}, 72, TextAnchor::MiddleCenter, kAccent, "PAUSED");
    // The listeners hold a plain pointer. The buttons sit below the object that carries the
    // RaceUI, so they belong to the same tree as the component they call.
    RaceUI* u = &ui;
    // Resume has to stay the first button of this panel: HandlePanelActivation focuses the one
    // that GetComponentInChildren returns and means this one.
    MakeButton(e, *panel, "Resume_UI", "Resume", kCenter, {320, 80}, {0, 70})->onClick.AddListener([u] { u->PauseResume(); });
    MakeButton(e, *panel, "PauseRestart_UI", "Restart", kCenter, {320, 80}, {0, -30})->onClick.AddListener([u] { u->Restart(); });
    MakeButton(e, *panel, "PauseExit_UI", "Exit", kCenter, {320, 80}, {0, -130})->onClick.AddListener([u] { u->Exit(); });
}

// Results board (filled by the race controller), reward line and the three buttons.
void BuildRaceCompletePanel(engine::Engine& e, RaceUI& ui, GameObject& canvas) {
    GameObject* panel = Panel(e, canvas, "RaceCompletePanel", kDim);
    ui.raceCompletePanel = panel;
    Text(e, *panel, "Title", kTopCenter, {800, 70}, {0, -24}, 52, TextAnchor::MiddleCenter, kAccent, "RACE COMPLETE");

    // Ten rows match the default of ten racers in RaceSceneValues. The number is fixed here and
    // does not follow the race manager's value.
    constexpr int kRows = 10;
    constexpr float kRowHeight = 40;
    // Ten rows of 40 plus 24 give a height of 424, which leaves 12 above and below the rows: the
    // last row starts at 12 + 9 * 40 = 372 and ends at 412.
    GameObject* board = Plate(e, *panel, "ResultsBoard", kCenter, {640, kRows * kRowHeight + 24}, {0, 20});
    for (int i = 0; i < kRows; ++i) {
        GameObject* row = Child(e, *board, "Row" + std::to_string(i));
        RectOf(*row).Place(kTopLeft, {640, kRowHeight}, {0, -12 - i * kRowHeight});
        Text(e, *row, "Pos", {0, 0.5f}, {60, kRowHeight}, {16, 0}, 26, TextAnchor::MiddleRight, Color::white(),
             std::to_string(i + 1));
        // Names and times are appended in the same pass, so index i means the same row in both
        // lists, and that row shows place i + 1.
        ui.resultNames.push_back(Text(e, *row, "Name", {0, 0.5f}, {330, kRowHeight}, {100, 0}, 26, TextAnchor::MiddleLeft));
        ui.resultTimes.push_back(Text(e, *row, "Time", {1, 0.5f}, {200, kRowHeight}, {-20, 0}, 26, TextAnchor::MiddleRight));
    }
    // On a 1280-wide canvas the board's right edge is at 640 + 320 = 960 and this text begins at
    // 1280 - 16 - 290 = 974, so a board more than 14 wider on that side would run into it.
    ui.rewardText = Text(e, *panel, "RewardText", {1, 0.5f}, {290, 140}, {-16, 20}, 20, TextAnchor::UpperLeft);

    RaceUI* u = &ui;
    // The three buttons are 240 wide and their middles 270 apart, with Replay in the centre, which
    // leaves gaps of 30.
    MakeButton(e, *panel, "Continue_UI", "Continue", kBottomCenter, {240, 76}, {270, 28})->onClick.AddListener([u] { u->Continue(); });
    MakeButton(e, *panel, "Restart_UI", "Restart", kBottomCenter, {240, 76}, {-270, 28})->onClick.AddListener([u] { u->Restart(); });
    // The replay hooks its playback onto this button.
    MakeButton(e, *panel, "Replay", "Replay", kBottomCenter, {240, 76}, {0, 28});
}

void BuildKnockoutPanel(engine::Engine& e, RaceUI& ui, GameObject& canvas) {
    GameObject* panel = Panel(e, canvas, "KnockoutPanel", kDim);
    ui.knockoutPanel = panel;
    Text(e, *panel, "Title", kCenter, {900, 90}, {0, 170}, 72, TextAnchor::MiddleCenter, kWarning, "KNOCKED OUT");
    RaceUI* u = &ui;
    MakeButton(e, *panel, "KnockoutRestart_UI", "Restart", kCenter, {320, 80}, {0, 20})->onClick.AddListener([u] { u->Restart(); });
    MakeButton(e, *panel, "KnockoutExit_UI", "Exit", kCenter, {320, 80}, {0, -80})->onClick.AddListener([u] { u->Exit(); });
}

// Caption and progress bar; the replay binds "ReplayExit_UI" to leaving the replay.
void BuildReplayPanel(engine::Engine& e, RaceUI& ui, GameObject& canvas) {
    GameObject* panel = Panel(e, canvas, "ReplayPanel", Color::clear());
    ui.replayPanel = panel;
    Text(e, *panel, "Caption", kTopLeft, {300, 50}, {24, -20}, 40, TextAnchor::MiddleLeft, kAccent, "REPLAY");
    GameObject* track = Plate(e, *panel, "ProgressTrack", kBottomCenter, {800, 14}, {0, 36});
    GameObject* fill = Child(e, *track, "Progress");
    RectOf(*fill).Stretch();
    auto* bar = fill->AddComponent<engine::UIImage>();
    bar->color = kAccent;
    // A filled image shows only the share given by fillAmount, so the bar keeps its full rectangle
    // and grows from empty. RaceUI::Update writes the share while a replay is being viewed.
    bar->type = engine::ImageType::Filled;
    bar->fillMethod = engine::FillMethod::Horizontal;
    bar->fillAmount = 0;
    bar->raycastTarget = false;
    ui.progressBar = bar;
    MakeButton(e, *panel, "ReplayExit_UI", "Exit Replay", kBottomRight, {240, 70}, {-20, 70});
}

void BuildMinimapCamera(engine::Engine& e) {
    GameObject* cam = e.CreateObject("Minimap_Camera");
    // A pitch of 90 degrees from 100 m up looks straight down on the track; the far plane at 400
    // leaves room for ground well below the zero level.
    cam->transform.SetPositionAndRotation({0, 100, 0}, engine::Quaternion::Euler(90, 0, 0));
    auto* c = cam->AddComponent<engine::Camera>();
    c->orthographic = true;
    c->orthographicSize = 70;  // m: 140 m of track around the player
    c->depth = 10;             // over the chase camera
    // The viewport is in fractions of the screen, not canvas units. At 1280 × 720 it is 0.2 * 1280
    // = 256 wide and 0.3556 * 720 = 256 high; on a wider screen the width grows and the map is no
    // longer square.
    c->rect = kMinimapViewport;
    c->clearFlags = engine::CameraClearFlags::SolidColor;
    c->backgroundColor = {0.1f, 0.11f, 0.1f, 1};
    c->farClipPlane = 400;
    // Only the pointers and the painted ground: the terrain and the scenery drawn a second
    // time for this corner cost as much as the whole chase view.
    c->cullingMask = 1u << engine::Layers::Minimap;
    cam->AddComponent<MinimapFollowTarget>();
    cam->AddComponent<MinimapGround>();
}

std::shared_ptr<engine::Mesh> ArrowMesh() {
    auto m = std::make_shared<engine::Mesh>();
    m->name = "MinimapArrow";
    // The arrow lies flat with its tip at +z, the forward direction. Vertex 2 is the notch in its
    // tail, and the two triangles share the edge from tip to notch. It is 8.5 m long, about 6 % of
    // the 140 m the map shows.
    m->vertices = {{0, 0, 5}, {3, 0, -3.5f}, {0, 0, -1.5f}, {-3, 0, -3.5f}};
    m->indices = {0, 1, 2, 0, 2, 3};
    m->normals = std::vector<engine::Vector3>(4, engine::Vector3::up());
    // Has to follow the vertices, since the bounds are computed from them.
    m->RecalculateBounds();
    return m;
}

void BuildPointerTemplate(GameObject& root, Color color) {
    root.layer = engine::Layers::Minimap;
    root.AddComponent<RacerPointer>();
    GameObject* arrow = engine::Engine::CreateTemplateChild(root, "Arrow");
    // The arrow is the object that gets drawn, so it needs the layer itself; the minimap camera's
    // mask would leave it out otherwise.
    arrow->layer = engine::Layers::Minimap;
    // Unlit keeps the marker's colour the same whatever the scene's lighting.
    auto mat = std::make_shared<engine::Material>("MinimapPointer", color, engine::Shader::Unlit);
    mat->doubleSided = true;
    arrow->AddComponent<engine::MeshRenderer>(ArrowMesh(), mat);
}

void BuildRacerNameTemplate(GameObject& root) {
    auto* tag = root.AddComponent<RacerName>();
    tag->displayFormat = RacerName::DisplayFormat::RankNameDistance;
    auto* text = root.AddComponent<engine::TextMesh>();
    text->characterSize = 0.1f;
    text->fontSize = 4;  // 0.4 m high letters: readable 30 m back, not a wall of text a car's length away
    // The text grows upwards from the object's position, so the tag does not hang down over the
    // car.
    text->anchor = TextAnchor::LowerCenter;
    text->color = Color::white();
}

}  // namespace

void RegisterMarkerTemplates(engine::Engine& e) {
    // The name template is registered last, so finding it means that the two pointer templates are
    // there too. Keep it last if more templates are added.
    if (e.LoadTemplate(kRacerNameTemplate)) return;
    e.RegisterTemplate(kPlayerPointerTemplate, [](GameObject& o) { BuildPointerTemplate(o, kAccent); });
    e.RegisterTemplate(kOpponentPointerTemplate, [](GameObject& o) { BuildPointerTemplate(o, {0.9f, 0.2f, 0.15f, 1}); });
    e.RegisterTemplate(kRacerNameTemplate, BuildRacerNameTemplate);
}

GameObject* BuildRaceUI(engine::Engine& e) {
    GameObject* canvasObj = e.CreateObject("RaceUI");
    canvasObj->layer = engine::Layers::UI;
    auto* canvas = canvasObj->AddComponent<engine::Canvas>();
    canvas->referenceResolution = {1280, 720};
    // Scaling follows the height alone: a 2400 × 1080 screen has a scale of 1.5 and gives a canvas
    // of 1600 × 720.
    canvas->matchWidthOrHeight = 1;  // wide phones keep the text size and gain room at the sides
    canvas->sortingOrder = 0;        // under the touch controls
    canvasObj->AddComponent<UIRect>();
    auto* ui = canvasObj->AddComponent<RaceUI>();
    // The game's flow picks the next scene itself, so exits and restarts do not fade.
    ui->fadeOnStart = true;
    // With false, RaceUI::Exit goes on to set pd's next scene and load "levelload". With true it
    // would fade and load menuScene directly, without touching pd.
    ui->fadeOnExit = false;
    ui->menuScene = "mainMenu";

    BuildRacePanel(e, *ui, *canvasObj);
    // Needs racePanel, which BuildRacePanel has just set. The speedometer becomes its child and is
    // hidden along with it.
    BuildSpeedometer(e, *ui->racePanel);
    BuildPausePanel(e, *ui, *canvasObj);
    BuildRaceCompletePanel(e, *ui, *canvasObj);
    BuildKnockoutPanel(e, *ui, *canvasObj);
    BuildReplayPanel(e, *ui, *canvasObj);

    // Last child, drawn over everything; it never takes touches.
    GameObject* fade = Panel(e, *canvasObj, "ScreenFade", Color::black());
    // Panel adds an image only for a colour with alpha above zero. The fade relies on black being
    // opaque; with a clear colour this pointer would be null.
    ui->screenFade = fade->GetComponent<engine::UIImage>();
    ui->screenFade->raycastTarget = false;

    BuildMinimapCamera(e);

    RegisterMarkerTemplates(e);
    // Only a race manager that already exists is given the templates, and values it already has
    // are kept. They must be registered before they are loaded here.
    if (auto* rm = e.FindObjectOfType<RaceManager>()) {
        if (!rm->playerPointer) rm->playerPointer = e.LoadTemplate(kPlayerPointerTemplate);
        if (!rm->opponentPointer) rm->opponentPointer = e.LoadTemplate(kOpponentPointerTemplate);
        if (!rm->racerName) rm->racerName = e.LoadTemplate(kRacerNameTemplate);
    }
    return canvasObj;
}

}  // namespace race
