/*
 * Builds the start, menu and loading scenes in code, and registers the builders by name so that
 * the engine can run them on demand. The menu builder first makes sure the shared objects exist,
 * then creates mainMenu, the 3D backdrop, the panels and finally the messages. Widgets that change
 * later are stored as pointers in mainMenu, and the buttons call back into it, so the layout lives
 * here and the behaviour there. Panels are left inactive at the end. Creation order matters on the
 * canvas, since later siblings lie over earlier ones.
 */
#include "frontend/scenes.h"

#include "career/gameData.h"
#include "career/pd.h"
#include "content/content.h"
#include "frontend/adverts.h"
#include "frontend/loaders.h"
#include "frontend/main_menu.h"
#include "frontend/menu_parts.h"
#include "frontend/menu_style.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"

namespace frontend {

using engine::Engine;
using engine::GameObject;
using engine::TextAnchor;
using engine::Vector3;
namespace st = style;

namespace {

// Left column of the menu: every screen is a panel here; the car display turns to its right.
constexpr float kPanelX = 40, kPanelY = 96, kPanelW = 560, kPanelH = 584;
// The same 40-unit margin is left on both sides: 560 - 80 gives controls 480 wide.
constexpr float kInX = 40, kInW = kPanelW - 80;  // controls inside a panel
// Rows are 60 high and 70 apart, which leaves gaps of 10. The first starts at 86, clear of the
// panel's title rule at 66.
constexpr float kRowH = 60, kRowStep = 70, kTop = 86;

// Top edge of row i inside a panel. Row(6) is 86 + 70 * 6 = 506 and ends at 566, so it is the last
// that fits in a panel 584 high.
float Row(int i) { return kTop + kRowStep * static_cast<float>(i); }

// A root canvas on the UI layer, stretched over the screen. Screens parent their widgets to the
// returned object; order decides which canvas is in front when there are several.
GameObject* MakeCanvas(Engine& e, const std::string& name, int order) {
    GameObject* c = e.CreateObject(name);
    c->layer = engine::Layers::UI;
    c->AddComponent<engine::UIRect>()->Stretch();
    c->AddComponent<engine::Canvas>()->sortingOrder = order;
    return c;
}

// A "label   [-] value [+]" row.
engine::UIText* Stepper(GameObject& panel, const std::string& name, const std::string& label, float y,
                        std::function<void()> down, std::function<void()> up) {
    // The columns add up to the inner width of 480: label 0 to 200, minus 220 to 290, value 300 to
    // 410, plus 410 to 480. The value starts empty and is returned so that the caller can keep it
    // for mainMenu to fill.
    st::Text(panel, name + "Label", label, kInX, y, 200, kRowH, 26);
    st::MakeButton(panel, name + "Down", "-", kInX + 220, y, 70, kRowH, std::move(down), 34);
    auto* value = st::Text(panel, name + "Value", "", kInX + 300, y, 110, kRowH, 28, TextAnchor::MiddleCenter);
    st::MakeButton(panel, name + "Up", "+", kInX + 410, y, 70, kRowH, std::move(up), 34);
    return value;
}

// The 3D scene behind the panels: sky and light, camera, ground, turntable and the place where the
// car appears. It only needs mainMenu to hand over that place.
void BuildMenuWorld(Engine& e, mainMenu& m) {
    GameObject* settings = e.CreateObject("RenderSettings");
    auto* rs = settings->AddComponent<engine::RenderSettings>();
    rs->skyTopColor = {0.06f, 0.07f, 0.1f, 1};
    rs->skyHorizonColor = {0.38f, 0.27f, 0.2f, 1};
    rs->skyGroundColor = {0.12f, 0.1f, 0.09f, 1};
    rs->ambientLight = {0.45f, 0.43f, 0.42f, 1};
    rs->fogColor = {0.3f, 0.23f, 0.18f, 1};

    GameObject* sun = e.CreateObject("Sun");
    sun->AddComponent<engine::Light>()->intensity = 1.1f;
    sun->transform.SetEulerAngles({45, -35, 0});

    GameObject* cam = e.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    auto* c = cam->AddComponent<engine::Camera>();
    c->fieldOfView = 40;
    c->clearFlags = engine::CameraClearFlags::Skybox;
    // The camera aims at x -1.8 while the turntable stands at x 0, so the car shows right of
    // centre, clear of the panels at the left edge.
    cam->transform.SetPosition({-2.4f, 2.1f, -8.6f});
    cam->transform.LookAt(Vector3{-1.8f, 0.55f, 0});
    cam->AddComponent<engine::AudioListener>();

    GameObject* ground = e.CreateObject("Ground");
    ground->AddComponent<engine::MeshRenderer>(
        engine::Mesh::Plane(120, 120, 4), std::make_shared<engine::Material>("MenuGround", engine::Color(0.3f, 0.23f, 0.17f, 1)));
    GameObject* stand = e.CreateObject("Turntable");
    stand->transform.SetPosition({0, -0.04f, 0});
    stand->AddComponent<engine::MeshRenderer>(
        engine::Mesh::Cylinder(2.7f, 0.1f, 48), std::make_shared<engine::Material>("Turntable", engine::Color(0.16f, 0.16f, 0.18f, 1)));

    GameObject* spawn = e.CreateObject("CarSpawn");
    spawn->transform.SetPosition({0, 0.02f, 0});
    spawn->transform.SetEulerAngles({0, 215, 0});
    // mainMenu gets the address of this transform, not a copy, so the spawn object must stay alive
    // as long as the menu uses it.
    m.menuCarSpawnPos = &spawn->transform;
}

void BuildTopBar(GameObject& canvas, Engine& e) {
    st::Text(canvas, "GameTitle", "DUSTLINE", 40, 24, 400, 56, 44, TextAnchor::MiddleLeft, st::kAccent);
    GameObject* coins = e.CreateObject("Coins", &canvas.transform);
    // Anchor and pivot are both the top-right corner, and y runs upwards here, so the negative
    // offset moves the box 40 left and 24 down. That mirrors the title's margins at any canvas
    // width, which the top-left based style helpers can't do.
    coins->AddComponent<engine::UIRect>()->Place({1, 1}, {360, 56}, {-40, -24}, engine::Vector2{1, 1});
    auto* bg = coins->AddComponent<engine::UIImage>();
    bg->color = st::kPanel;
    // The counter is only for display, so it must not catch pointer hits.
    bg->raycastTarget = false;
    auto* t = st::Fill(*coins, "Text")->AddComponent<engine::UIText>();
    t->fontSize = 28;
    t->alignment = TextAnchor::MiddleCenter;
    t->color = engine::Color(1.0f, 0.86f, 0.35f, 1);
    coins->AddComponent<totalCoins>()->tc = t;
}

}  // namespace

void BuildMenuScene(Engine& e) {
    // Opened on its own (a test, --scene mainMenu), the menu brings its own state.
    if (!pd::persistentData && !e.FindObjectOfType<pd>()) e.CreateObject("pd")->AddComponent<pd>();
    // Created only when no earlier scene has left one, so returning to the menu doesn't make a
    // second.
    if (!myUA::ua) e.CreateObject("Adverts")->AddComponent<myUA>();

    GameObject* holder = e.CreateObject("Menu");
    auto* data = holder->AddComponent<gameData>();
    auto* music = holder->AddComponent<engine::AudioSource>();
    music->clip = engine::Resources::LoadAsset<engine::AudioClip>(content::kMusicMenu);
    music->loop = true;
    // The callbacks below capture this pointer by value. It has to exist before any panel is
    // built, and to live as long as the buttons do.
    auto* m = holder->AddComponent<mainMenu>();
    m->dataScr = data;
    m->music = music;
    e.CreateObject("FrameTime")->AddComponent<FPSDisplay>();
    holder->AddComponent<menuFocusKeeper>()->menu = m;

    BuildMenuWorld(e, *m);
    GameObject* canvas = MakeCanvas(e, "MenuCanvas", 0);
    BuildTopBar(*canvas, e);

    // Slots are filled by index, not by appending, so the panels could be built in any order.
    // Every slot must be filled: the loop that hides the panels dereferences each one.
    m->panels.assign(mainMenu::kPanelCount, nullptr);
    auto panel = [&](int idx, const std::string& name, const std::string& title) {
        GameObject* p = st::Panel(*canvas, name, title, kPanelX, kPanelY, kPanelW, kPanelH);
        m->panels[static_cast<size_t>(idx)] = p;
        return p;
    };
    // A full-width button on a row. These helpers capture locals by reference and are only used
    // while building; the click handlers passed through them outlive this function and so must
    // capture by value.
    auto button = [&](GameObject& p, const std::string& name, const std::string& caption, int row,
                      std::function<void()> fn) {
        return st::MakeButton(p, name, caption, kInX, Row(row), kInW, kRowH, std::move(fn));
    };
    // Back sits on row 6, the bottom row, so it stays in the same place from screen to screen.
    auto back = [&](GameObject& p) { button(p, "Back", "Back", 6, [m] { m->goBack(); }); };
    // One of two buttons sharing a line with a gap of 20: each is (480 - 20) / 2 = 230 wide, the
    // left at x 40 to 270, the right at 290 to 520.
    auto half = [&](GameObject& p, const std::string& name, const std::string& caption, float y, bool right,
                    std::function<void()> fn) {
        const float w = (kInW - 20) / 2;
        return st::MakeButton(p, name, caption, kInX + (right ? w + 20 : 0), y, w, kRowH, std::move(fn));
    };

    // 0: main panel
    {
        GameObject* p = panel(mainMenu::kMain, "MainPanel", "Main Menu");
        button(*p, "Career", "Career", 0, [m] { m->openCareer(); });
        button(*p, "SingleRace", "Single Race", 1, [m] { m->openSingleRace(); });
        button(*p, "Garage", "Garage", 2, [m] { m->openGarage(); });
        button(*p, "Options", "Options", 3, [m] { m->openOptions(); });
        button(*p, "Quit", "Quit", 4, [m] { m->quitGame(); });
        // The top-level panel has nowhere to go back to, so the key hint takes the row that Back
        // has elsewhere.
        st::Text(*p, "Hint", "Arrows / D-pad to move, Enter / A to choose, Esc / B to go back", kInX, Row(6), kInW,
                 kRowH, 17, TextAnchor::MiddleCenter, st::kDim);
    }
    // 1: career entry
    {
        GameObject* p = panel(mainMenu::kCareer, "CareerPanel", "Career");
        m->txtCareerInfo = st::Text(*p, "Info", "", kInX, Row(0) - 6, kInW, kRowH + 8, 22, TextAnchor::MiddleLeft, st::kDim);
        // Continue and Abandon are kept as buttons, while controls such as Sign keep only their
        // game object; the member types in mainMenu decide which is stored here.
        m->btnContinueLeague = button(*p, "Continue", "Continue season", 1, [m] { m->loadLeague(); });
        button(*p, "League1", "New season: League 1", 2, [m] { m->checkForLeague(1); });
        button(*p, "League2", "New season: League 2", 3, [m] { m->checkForLeague(2); });
        m->btnAbandonLeague = button(*p, "Abandon", "Abandon season", 4, [m] { m->openMessage(m->pnlAbandon); });
        back(*p);
    }
    // 2: options
    {
        GameObject* p = panel(mainMenu::kOptions, "OptionsPanel", "Options");
        // The handlers drop the value they receive and call setters without arguments, so mainMenu
        // has to read the state through the widget pointers stored here.
        m->sldMusic = st::MakeSlider(*p, "Music", "Music volume", kInX, Row(0), kInW, kRowH, [m](float) { m->setMusic(); });
        m->tglDmg = st::MakeToggle(*p, "Damage", "Damage", kInX, Row(1), kInW, kRowH, [m](bool) { m->setDmg(); });
        m->tglDust = st::MakeToggle(*p, "Dust", "Dust", kInX, Row(2), kInW, kRowH, [m](bool) { m->setDust(); });
        // Steering cycles through modes on a button, so its row is put together by hand. The
        // offsets 22 and 210 are the front look's labelX and controlX, which lines it up with the
        // slider and field rows.
        st::Text(*p, "SteerLabel", "Steering", kInX + 22, Row(3), 200, kRowH, 24);
        auto* steer = st::MakeButton(*p, "Steering", "Touch", kInX + 210, Row(3), kInW - 210, kRowH,
                                     [m] { m->setSteerMode(); });
        // Only the caption is kept, since that is what changes with the mode; "Touch" is just the
        // text it starts with.
        m->txtOptSteerMode = steer->caption();
        // The field is looked up through m when the edit ends, by which time fldName has been
        // assigned.
        m->fldName = st::MakeInput(*p, "Name", "Player name", kInX, Row(4), kInW, kRowH,
                                   [m](const std::string&) { m->setName(*m->fldName); });
        back(*p);
    }
    // 3: offer screen
    {
        GameObject* p = panel(mainMenu::kOffer, "OfferPanel", "Team Offers");
        m->txtOfferInfo = st::Text(*p, "Info", "", kInX, Row(0) - 10, kInW, 40, 20, TextAnchor::MiddleLeft, st::kDim);
        m->txtOTeam = st::Text(*p, "Offer", "", kInX, Row(0) + 30, kInW, 120, 26, TextAnchor::UpperLeft);
        // An empty node as large as the panel, placed at 0, 0, so panel coordinates still hold
        // inside it. Both browse buttons can then be shown or hidden through this one object.
        m->offerBrowse = st::Node(*p, "Browse", 0, 0, kPanelW, kPanelH);
        half(*m->offerBrowse, "Previous", "< Previous", Row(3), false, [m] { m->loadOffer(-1); });
        half(*m->offerBrowse, "Next", "Next >", Row(3), true, [m] { m->loadOffer(1); });
        m->btnSignTeam = button(*p, "Sign", "Sign contract", 4, [m] { m->signTeam(); })->gameObject();
        back(*p);
    }
    // 4: team screen
    {
        GameObject* p = panel(mainMenu::kTeam, "TeamPanel", "Your Team");
        m->txtEvent = st::Text(*p, "Event", "", kInX, Row(0) - 12, kInW, 40, 24);
        m->txtLeagueDiff = st::Text(*p, "Difficulty", "", kInX, Row(0) + 24, kInW, 34, 20, TextAnchor::MiddleLeft, st::kDim);
        auto* race = button(*p, "Race", "Race", 1, [m] { m->loadRace(); });
        // Race and Finish season occupy the same row, so only one of them should be active at a
        // time; mainMenu holds both objects for that switch.
        m->btnLeagueRace = race->gameObject();
        m->btnFinishLeague = button(*p, "FinishSeason", "Finish season", 1, [m] { m->finishSeason(); })->gameObject();
        // Both buttons open the same panel; the flag chooses qualifying results instead of the
        // standings.
        half(*p, "Standings", "Standings", Row(2), false, [m] { m->openStandings(false); });
        half(*p, "Qualifying", "Qualifying", Row(2), true, [m] { m->openStandings(true); });
        button(*p, "TuneUp", "Tune-up shop", 3, [m] { m->openTuneUp(); });
        button(*p, "Season", "Season settings", 4, [m] { m->openSeasonSettings(); });
        back(*p);
    }
    // 5: standings
    {
        GameObject* p = panel(mainMenu::kStandings, "StandingsPanel", "");
        // The title changes with the table shown, so it starts empty and its text is fetched from
        // the panel. This depends on the style's panel having a child named "Title"; renaming it
        // there would break the lookup.
        m->txtStandingsTitle = p->transform.Find("Title")->gameObject()->GetComponent<engine::UIText>();
        // Ten lines of 40 fill the table's 400. It runs from y 78 to 478, above Back at 506.
        m->standings = st::Node(*p, "Table", kInX, kTop - 8, kInW, 400);
        for (int i = 0; i < 10; ++i) {
            const float y = 40.0f * static_cast<float>(i);
            // Even lines get a faint stripe. It is created before the texts of its line so that it
            // lies behind them, and lets pointer hits through.
            if (i % 2 == 0) st::Image(*m->standings, "Stripe" + std::to_string(i), 0, y, kInW, 40, {1, 1, 1, 0.04f})->raycastTarget = false;
            st::Text(*m->standings, "Pos" + std::to_string(i), std::to_string(i + 1) + ".", 6, y, 44, 40, 22,
                     TextAnchor::MiddleRight, st::kDim);
            // Names and results are appended in the same pass, so index i means the same line in
            // both lists. The table has no room for an eleventh entry.
            m->stdNames.push_back(st::Text(*m->standings, "Name" + std::to_string(i), "", 64, y, 260, 40, 22));
            m->stdResult.push_back(st::Text(*m->standings, "Result" + std::to_string(i), "", 330, y, kInW - 340, 40, 22,
                                            TextAnchor::MiddleRight));
        }
        st::MakeButton(*p, "Back", "Back", kInX, Row(6), kInW, kRowH, [m] { m->goBack(); });
    }
    // 6: tune-up shop
    {
        GameObject* p = panel(mainMenu::kTuneUp, "TuneUpPanel", "Tune-up Shop");
        m->txtBudget = st::Text(*p, "Budget", "", kInX, Row(0) - 14, kInW, 40, 26, TextAnchor::MiddleLeft,
                                engine::Color(1.0f, 0.86f, 0.35f, 1));
        // A row with label, level and buy button. Rows are raised by 24 and 8 taller than usual,
        // so row 1 spans 132 to 200 and row 2 starts at 202. The button's caption starts empty,
        // and both changing widgets are returned.
        auto tuneRow = [&](const std::string& name, const std::string& label, int row, int t) {
            const float y = Row(row) - 24;
            st::Text(*p, name + "Label", label, kInX, y, 140, kRowH + 8, 24);
            auto* level = st::Text(*p, name + "Level", "", kInX + 130, y, 110, kRowH + 8, 26, TextAnchor::MiddleRight);
            auto* b = st::MakeButton(*p, name, "", kInX + 260, y, kInW - 260, kRowH + 8, [m, t] { m->loadTuneUp(t); }, 21);
            return std::make_pair(level, b);
        };
        // The last two arguments are separate things that happen to be equal: the row on the panel
        // and the number passed to loadTuneUp. Moving a row must not change the second.
        std::tie(m->txtTUPower, m->btnTunePower) = tuneRow("Engine", "Engine", 1, 1);
        std::tie(m->txtTUHandling, m->btnTuneHandle) = tuneRow("Handling", "Handling", 2, 2);
        std::tie(m->txtTUBrakes, m->btnTuneBrakes) = tuneRow("Brakes", "Brakes", 3, 3);
        // The argument tells the two video offers apart: 1 here for the team's budget, 0 in the
        // not-enough-coins message for coins. The amount in the caption is only text.
        m->btnTeamRV = button(*p, "TeamAdvert", "Watch a video: +300$", 5, [m] { m->showALRV(1); })->gameObject();
        back(*p);
    }
    // 7: season settings
    {
        GameObject* p = panel(mainMenu::kSeason, "SeasonPanel", "Season Settings");
        // The arguments are changes, not values: distance moves in steps of 5, difficulty in steps
        // of 1.
        m->txtCLLaps = Stepper(*p, "Distance", "Race distance", Row(0), [m] { m->setCLLaps(-5); }, [m] { m->setCLLaps(5); });
        m->txtCLDiff = Stepper(*p, "CLDifficulty", "Difficulty", Row(1), [m] { m->setCLDiff(-1); }, [m] { m->setCLDiff(1); });
        // Zero is no step at all, so the same setters take it as the request to restore the
        // default.
        button(*p, "Defaults", "Reset to defaults", 3, [m] {
            m->setCLLaps(0);
            m->setCLDiff(0);
        });
        back(*p);
    }
    // 8: single race, car choice
    {
        GameObject* p = panel(mainMenu::kSRCars, "SRCarPanel", "Choose Your Car");
        m->txtSRCarName = st::Text(*p, "CarName", "", kInX, Row(0), kInW, kRowH, 28);
        m->txtSRCarPrice = st::Text(*p, "Price", "", kInX, Row(1), kInW, kRowH, 24, TextAnchor::MiddleLeft,
                                    engine::Color(1.0f, 0.86f, 0.35f, 1));
        half(*p, "Previous", "< Previous", Row(2), false, [m] { m->getSRCar(-1); });
        half(*p, "Next", "Next >", Row(2), true, [m] { m->getSRCar(1); });
        // Unlock and Select share row 4, so only one should be active, depending on whether the
        // car shown is owned.
        m->btnUnlockCar = button(*p, "Unlock", "Unlock car", 4, [m] { m->unlockCar(); })->gameObject();
        m->btnSelectCar = button(*p, "Select", "Select car", 4, [m] { m->openSRTracks(); })->gameObject();
        back(*p);
    }
    // 9: single race, track choice
    {
        GameObject* p = panel(mainMenu::kSRTracks, "SRTrackPanel", "Choose a Track");
        // The preview is centred: x 120 plus 320 leaves 120 at the right of the 560 panel. White
        // leaves the picture's own colours unchanged.
        m->imgTrack = st::Image(*p, "Preview", kInX + 80, kTop - 6, 320, 200, engine::Color::white());
        // The caption is a child of the picture and covers it, so it moves and hides with it; the
        // text sits along the bottom edge.
        m->txtTrack = st::Text(*m->imgTrack->gameObject(), "Caption", "", 0, 0, 320, 200, 24, TextAnchor::LowerCenter);
        m->txtTrackName = st::Text(*p, "TrackName", "", kInX, kTop + 200, kInW, 44, 26, TextAnchor::MiddleCenter);
        m->txtSRTrackPrice = st::Text(*p, "Price", "", kInX, kTop + 238, kInW, 36, 22, TextAnchor::MiddleCenter,
                                      engine::Color(1.0f, 0.86f, 0.35f, 1));
        // The price line ends at 86 + 238 + 36 = 360, and the buttons start just below it at 366 -
        // 4 = 362.
        half(*p, "Previous", "< Previous", Row(4) - 4, false, [m] { m->getSRTrack(-1); });
        half(*p, "Next", "Next >", Row(4) - 4, true, [m] { m->getSRTrack(1); });
        // As with the cars, the two buttons lie on one row and take turns.
        m->btnUnlockTrack = button(*p, "Unlock", "Unlock track", 5, [m] { m->unlockTrack(); })->gameObject();
        m->btnSelectTrack = button(*p, "Select", "Select track", 5, [m] { m->openSRSettings(); })->gameObject();
        back(*p);
    }
    // 10: single race settings
    {
        GameObject* p = panel(mainMenu::kSRSettings, "SRSettingsPanel", "Race Settings");
        m->txtSRLaps = Stepper(*p, "Laps", "Laps", Row(0), [m] { m->setSRLaps(-1); }, [m] { m->setSRLaps(1); });
        m->txtSRDiff = Stepper(*p, "SRDifficulty", "Difficulty", Row(1), [m] { m->setSRDiff(-1); }, [m] { m->setSRDiff(1); });
        m->tglSRQ = st::MakeToggle(*p, "Qualifying", "Qualifying first", kInX, Row(2), kInW, kRowH, [m](bool) { m->setSRQ(); });
        button(*p, "Start", "Start race", 4, [m] { m->loadSRace(); });
        back(*p);
    }
    // Hidden only after everything is built, so that the scene opens with no panel showing until
    // mainMenu picks one.
    for (auto* p : m->panels) p->SetActive(false);

    // Messages, over every panel.
    auto ok = [m] { m->closeMessage(); };
    // Makes the click handler for one league. The inner function copies m and the league number,
    // so it stays valid after this builder returns. The running season is cleared before
    // loadNewLeague starts the next one.
    auto restart = [m](int league) {
        return [m, league] {
            m->unsetLeague();
            m->closeMessage();
            m->prepareLeagueMenu();
            m->loadNewLeague(league);
        };
    };
    const std::string running = "A season is already running.\nAbandon it and start a new one in League ";
    m->pnlWl1 = st::Message(*canvas, "MsgLeagueRunning1", running + "1?",
                            {{"Abandon", "Abandon & start", restart(1)}, {"Cancel", "Cancel", ok}});
    m->pnlWl2 = st::Message(*canvas, "MsgLeagueRunning2", running + "2?",
                            {{"Abandon", "Abandon & start", restart(2)}, {"Cancel", "Cancel", ok}});
    // Takes the same first three steps as a restart but starts no new season, so the player is
    // left on the menu.
    m->pnlAbandon = st::Message(*canvas, "MsgAbandon",
                                "Abandon the running season?\nIts points, stages and team budget are lost.",
                                {{"Abandon", "Abandon", [m] {
                                      m->unsetLeague();
                                      m->closeMessage();
                                      m->prepareLeagueMenu();
                                  }},
                                 {"Keep", "Keep racing", ok}});
    // The text is filled in when the message is needed, so its text widget is handed back through
    // the textOut pointer.
    m->pnlMSGCoins = st::Message(*canvas, "MsgCoins", "", {{"OK", "OK", ok}}, &m->txtMsgCoins);
    m->MSGReward = st::Message(*canvas, "MsgReward", "Thanks for watching!\nYou received 250 coins.", {{"OK", "OK", ok}});
    m->MSGRewardT = st::Message(*canvas, "MsgRewardTeam", "Thanks for watching!\nYour team received 300$.",
                                {{"OK", "OK", ok}});
    std::vector<engine::Button*> brokeButtons;
    m->MSGbroke = st::Message(*canvas, "MsgBroke", "Not enough coins.\nWin races to earn more.",
                              {{"Advert", "Watch video: +250", [m] { m->showALRV(0); }}, {"Close", "Close", ok}},
                              nullptr, &brokeButtons);
    // Relies on the buttons coming back in the order listed above: the first is the video offer,
    // kept so that it can be switched separately from Close.
    m->btnRV = brokeButtons.front()->gameObject();
    m->pnlMessage = st::Message(*canvas, "MsgGeneral", "", {{"OK", "OK", ok}}, &m->txtMessage);
    // The common list of messages. A new message has to be added here as well as to its own
    // member, or code that goes through the list will miss it.
    m->messages = {m->pnlWl1, m->pnlWl2, m->pnlAbandon, m->pnlMSGCoins, m->MSGReward, m->MSGRewardT, m->MSGbroke,
                   m->pnlMessage};
}

// The entry scene has no widgets of its own. It creates the shared objects that don't exist yet,
// and gameload last, so that they are there before it starts work.
void BuildStartScene(Engine& e) {
    if (!pd::persistentData) e.CreateObject("pd")->AddComponent<pd>();
    if (!myUA::ua) e.CreateObject("Adverts")->AddComponent<myUA>();
    if (!myAL::al) e.CreateObject("AdvertLink")->AddComponent<myAL>();
    e.CreateObject("gameload")->AddComponent<gameload>();
}

void BuildLoaderScene(Engine& e) {
    GameObject* canvas = MakeCanvas(e, "LoaderCanvas", 0);
    // An opaque image on the canvas itself covers the whole screen behind the progress box.
    canvas->AddComponent<engine::UIImage>()->color = {0.04f, 0.045f, 0.06f, 1};
    auto* ld = e.CreateObject("levelload")->AddComponent<levelload>();
    GameObject* box = e.CreateObject("Progress", &canvas->transform);
    // Anchored at 40 % of the screen's height, a little below the middle, and centred across.
    box->AddComponent<engine::UIRect>()->Place({0.5f, 0.4f}, {640, 120});
    st::Text(*box, "Title", "DUSTLINE", 0, 0, 640, 56, 44, TextAnchor::MiddleCenter, st::kAccent);
    ld->caption = st::Text(*box, "Caption", "Loading...", 0, 56, 640, 34, 22, TextAnchor::MiddleCenter, st::kDim);
    st::Image(*box, "Track", 0, 100, 640, 14, {0.15f, 0.16f, 0.19f, 1});
    // Same rectangle as the track and created after it, so it covers the track as it grows. With
    // horizontal filling, an amount of 0.5 shows 320 of the 640 units; it starts empty.
    auto* fill = st::Image(*box, "Fill", 0, 100, 640, 14, st::kAccent);
    fill->type = engine::ImageType::Filled;
    fill->fillMethod = engine::FillMethod::Horizontal;
    fill->fillAmount = 0;
    // The caption and bar are assigned after the component was added, so levelload can't count on
    // them in code that runs during AddComponent.
    ld->progressBar = fill;
}

// Only stores the builders under their names; nothing is created until a scene is opened. Code
// that opens a scene has to use exactly these strings.
void RegisterScenes(Engine& e) {
    e.RegisterScene("start", BuildStartScene);
    e.RegisterScene("mainMenu", BuildMenuScene);
    e.RegisterScene("levelload", BuildLoaderScene);
}

}  // namespace frontend
