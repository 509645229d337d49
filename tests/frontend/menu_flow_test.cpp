// Scene flow, the menu's start, keyboard navigation and the options.

#include "menu_fixture.h"

#include <filesystem>

namespace frontend::testing {
namespace {

// Runs the menu as a player would meet it: booted from the start scene, left for other scenes, and
// worked by keys, gamepad, touch and mouse. Scene changes and most input are followed by a step
// before the result is checked, since they are handled in the frame loop. The pd state outlives a
// scene change and carries flags and options to the next visit, while m() looks the menu up anew
// on each call, so no test should hold a reference to it across a visit.
TEST_F(MenuTest, StartOpensTheMenuWithFirstRunStateAndMainPanel) {
    EXPECT_EQ(w.engine().activeScene(), "mainMenu");
    ASSERT_NE(pd::persistentData, nullptr);
    ASSERT_NE(myUA::ua, nullptr);
    EXPECT_EQ(m().currentPanel(), mainMenu::kMain);
    EXPECT_TRUE(shown(m().panels[mainMenu::kMain]));
    // The main panel has index 0, so the loop starts at 1 and covers the rest.
    for (int i = 1; i < mainMenu::kPanelCount; ++i) EXPECT_FALSE(shown(m().panels[static_cast<size_t>(i)])) << i;
    EXPECT_EQ(state().menuLC, 3);  // 2 at start, +1 for this visit
    EXPECT_EQ(m().SRLeague, 1);
    EXPECT_FALSE(shown(m().btnTeamRV));
}

TEST_F(MenuTest, SingleRaceGoesThroughTheLoaderToTheTrackAndBack) {
    m().openSingleRace();
    m().openSRTracks();
    m().openSRSettings();
    // No car or track was picked, so the defaults are raced and the first track, test1, is the
    // target.
    m().loadSRace();
    w.Step();
    EXPECT_EQ(w.engine().activeScene(), "levelload");
    EXPECT_EQ(state().nextScene, "test1");
    ASSERT_TRUE(w.StepUntil([&] { return w.engine().activeScene() == "test1"; }, 20));
    EXPECT_TRUE(state().SR);
    // The race's exit: back to the menu through the loader, on the main panel.
    state().nextScene = "mainMenu";
    w.engine().LoadScene("levelload");
    // Both conditions are needed: the scene can be active before its menu exists, and m() would
    // then dereference a null pointer.
    ASSERT_TRUE(w.StepUntil([&] { return w.engine().activeScene() == "mainMenu" && mainMenu::menu; }, 20));
    w.Step();
    EXPECT_EQ(m().currentPanel(), mainMenu::kMain);
}

// A destination that is not registered must not strand the player in the loader; it falls back to
// the menu.
TEST_F(MenuTest, LoaderWithAnUnknownSceneReturnsToTheMenu) {
    state().nextScene = "noSuchTrack";
    w.engine().LoadScene("levelload");
    ASSERT_TRUE(w.StepUntil([&] { return w.engine().activeScene() == "mainMenu" && mainMenu::menu; }, 20));
}

TEST_F(MenuTest, ComingBackFromACareerEventOpensTheTeamScreenAndShowsCoinsOnce) {
    state().rtg = 0;
    m().loadNewLeague(1);
    m().signTeam();
    // What an event leaves behind for the next visit: flagLM asks for the team screen, flagMSGC
    // for the coins message, and earnedCoins is the amount it names. The menu clears all three as
    // it uses them.
    state().flagLM = true;
    state().flagMSGC = true;
    state().earnedCoins = 100;
    Revisit();
    EXPECT_EQ(m().currentPanel(), mainMenu::kTeam);
    EXPECT_FALSE(state().flagLM);
    EXPECT_EQ(m().openMessagePanel(), m().pnlMSGCoins);
    EXPECT_EQ(m().txtMsgCoins->text, "You earned 100 coins");
    EXPECT_FALSE(state().flagMSGC);
    EXPECT_EQ(state().earnedCoins, 0);
    // With the flags used up, a second visit opens plainly on the main panel. A flag left set
    // would repeat the message here.
    Revisit();
    EXPECT_EQ(m().currentPanel(), mainMenu::kMain);
    EXPECT_EQ(m().openMessagePanel(), nullptr);
    EXPECT_FALSE(shown(m().pnlMSGCoins));
}

TEST_F(MenuTest, KeyboardMovesThroughTheMainPanelAndBack) {
    EXPECT_EQ(focusedName(), "Career");
    const char* order[] = {"SingleRace", "Garage", "Options", "Quit"};
    for (const char* name : order) {
        w.Tap(engine::KeyCode::DownArrow);
        w.Step();
        EXPECT_EQ(focusedName(), name);
    }
    w.Tap(engine::KeyCode::UpArrow);
    w.Step();
    EXPECT_EQ(focusedName(), "Options");
    w.Tap(engine::KeyCode::Return);
    w.Step();
    EXPECT_EQ(m().currentPanel(), mainMenu::kOptions);
    // Focus goes to the first control of a newly opened panel; this is the name of the slider's
    // object.
    EXPECT_EQ(focusedName(), "Track");  // the music slider comes first
    w.Tap(engine::KeyCode::Escape);
    w.Step();
    EXPECT_EQ(m().currentPanel(), mainMenu::kMain);
    // Gamepad: d-pad and A open the career entry.
    w.Tap(engine::KeyCode::JoystickA);
    w.Step();
    EXPECT_EQ(m().currentPanel(), mainMenu::kCareer);
}

TEST_F(MenuTest, TouchAndMouseOpenScreens) {
    // Looks the path up under the panel current at the time of the call, so the same lambda serves
    // each screen. A path missing from that panel would give a null pointer.
    auto centre = [&](const char* path) {
        auto* t = m().panels[static_cast<size_t>(m().currentPanel())]->transform.Find(path);
        return t->gameObject()->GetComponent<engine::UIRect>()->screenRect().center();
    };
    // Touch and lift get a step each, so that the interface sees them in separate frames and can
    // make a click of them.
    w.TouchDown(centre("SingleRace"));
    w.Step();
    w.Lift();
    w.Step();
    EXPECT_EQ(m().currentPanel(), mainMenu::kSRCars);
    // The mouse, on the panel's Back button.
    w.input().SetMousePosition(centre("Back"));
    w.Press(engine::KeyCode::Mouse0);
    w.Step();
    w.Release(engine::KeyCode::Mouse0);
    w.Step();
    EXPECT_EQ(m().currentPanel(), mainMenu::kMain);
    // A message's backdrop keeps touches away from the panel beneath.
    m().showMessage("Hello");
    w.TouchDown(centre("Quit"));
    w.Step();
    w.Lift();
    w.Step();
    EXPECT_FALSE(w.engine().quitRequested());
}

TEST_F(MenuTest, AMessageTakesTheInputUntilClosed) {
    m().openGarage();  // no garage scene in this build
    ASSERT_EQ(m().openMessagePanel(), m().pnlMessage);
    EXPECT_EQ(m().txtMessage->text, "The garage is closed in this version of the game.");
    EXPECT_EQ(focusedName(), "OK");
    // Arrows cannot leave the message for the panel beneath.
    w.Tap(engine::KeyCode::UpArrow);
    w.Step();
    EXPECT_EQ(focusedName(), "OK");
    w.Tap(engine::KeyCode::Escape);
    w.Step();
    EXPECT_EQ(m().openMessagePanel(), nullptr);
    EXPECT_EQ(m().currentPanel(), mainMenu::kMain);
    // Closing the message hands the focus back to the panel, so the keyboard keeps working.
    EXPECT_EQ(focusedName(), "Career");
}

TEST_F(MenuTest, GarageOpensWhenItsSceneExists) {
    // openGarage looks for the scene when it is called, so registering it after the boot is
    // enough.
    w.engine().RegisterScene("garage", [](engine::Engine& en) { en.CreateObject("Garage"); });
    m().openGarage();
    w.Step();
    EXPECT_EQ(w.engine().activeScene(), "garage");
}

TEST_F(MenuTest, OptionsSteeringNameAndToggles) {
    auto& s = w.engine().settings();
    m().openOptions();
    EXPECT_EQ(m().txtOptSteerMode->text, "Touch");
    m().setSteerMode();
    EXPECT_EQ(s.GetString("MobileControlType"), "Tilt");
    EXPECT_EQ(m().txtOptSteerMode->text, "Tilt");
    m().setSteerMode();
    EXPECT_EQ(s.GetString("MobileControlType"), "Touch");
    s.SetString("MobileControlType", "");
    m().setSteerMode();
    EXPECT_EQ(s.GetString("MobileControlType"), "Touch");

    struct Case {
        std::string typed, stored;
    } names[] = {{"", "Player"}, {"   ", "   "}, {"Ada", "Ada"}};
    // Spaces count as a name and are stored as typed, without trimming.
    for (auto& c : names) {
        m().fldName->SetText(c.typed);
        m().setName(*m().fldName);
        EXPECT_EQ(state().playerName, c.stored) << "'" << c.typed << "'";
    }
    m().loadName(*m().fldName);
    EXPECT_EQ(m().fldName->text(), "Ada");

    // Setting the widgets runs their change handlers, which write the state; the slider also
    // changes the playing music at once.
    m().tglDmg->SetIsOn(true);
    m().tglDust->SetIsOn(true);
    m().sldMusic->SetValue(0.25f);
    EXPECT_TRUE(state().optDmg);
    EXPECT_TRUE(state().optDust);
    EXPECT_FLOAT_EQ(state().optMusic, 0.25f);
    EXPECT_FLOAT_EQ(m().music->volume, 0.25f);
    // The next visit shows the options as they were left.
    Revisit();
    EXPECT_TRUE(m().tglDmg->isOn());
    EXPECT_TRUE(m().tglDust->isOn());
    EXPECT_FLOAT_EQ(m().sldMusic->value(), 0.25f);
}

TEST_F(MenuTest, FrameTimeDisplayTogglesWithF3) {
    auto* fps = w.engine().FindObjectOfType<FPSDisplay>();
    ASSERT_NE(fps, nullptr);
    EXPECT_FALSE(fps->visible);
    // The text is kept up to date even while hidden. One step lasts a thirtieth of a second, which
    // gives 33.3 ms.
    w.Step(60);
    EXPECT_EQ(fps->text, "33.3 ms (30 fps)");
    w.Tap(engine::KeyCode::F3);
    EXPECT_TRUE(fps->visible);
    w.Step();
    w.Tap(engine::KeyCode::F3);
    EXPECT_FALSE(fps->visible);
}

TEST_F(MenuTest, CoinsDisplayFollowsTheState) {
    state().coins = 1234;
    // The display copies the coins during a frame, so it lags the state until the next step.
    w.Step();
    auto* tc = w.engine().FindObjectOfType<totalCoins>();
    ASSERT_NE(tc, nullptr);
    EXPECT_EQ(tc->tc->text, "coins: 1234");
}

}  // namespace
}  // namespace frontend::testing
