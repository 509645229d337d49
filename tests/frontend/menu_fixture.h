#pragma once
// A headless game started from the start scene up to the menu, with empty track scenes
// and empty car displays standing in for the content.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "career/gameData.h"
#include "career/pd.h"
#include "frontend/adverts.h"
#include "frontend/main_menu.h"
#include "frontend/menu_parts.h"
#include "frontend/scenes.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/ui/event_system.h"
#include "support/engine_fixture.h"

namespace frontend::testing {

// Collects what is logged while it lives.
class LogCapture {
public:
    LogCapture() {
        engine::Log::SetSink([this](engine::LogLevel l, const std::string& m) { lines.push_back({l, m}); });
    }
    ~LogCapture() { engine::Log::SetSink(nullptr); }
    bool Has(engine::LogLevel l, const std::string& text) const {
        for (auto& [lv, m] : lines)
            if (lv == l && m == text) return true;
        return false;
    }
    std::vector<std::pair<engine::LogLevel, std::string>> lines;
};

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override { Boot(); }

    // Registers the scenes and runs the start scene until the menu has started.
    void Boot() {
        auto& e = w.engine();
        RegisterScenes(e);
        for (int i = 1; i <= 6; ++i)
            e.RegisterScene("test" + std::to_string(i), [](engine::Engine& en) { en.CreateObject("Track"); });
        for (int i = 1; i <= 10; ++i)
            e.RegisterTemplate("MenuCars/mcTypeR_" + std::to_string(i), [](engine::GameObject&) {});
        e.LoadSceneNow("start");
        ASSERT_TRUE(w.StepUntil([] { return mainMenu::menu != nullptr; }, 10));
        w.Step();
    }
    // Leaves the menu and comes back, as after an event.
    void Revisit() {
        w.engine().LoadScene("mainMenu");
        w.Step(2);
        ASSERT_NE(mainMenu::menu, nullptr);
    }

    mainMenu& m() { return *mainMenu::menu; }
    pd& state() { return *pd::persistentData; }
    gameData& data() { return *m().dataScr; }
    bool shown(engine::GameObject* o) const { return o && o->activeInHierarchy(); }
    std::string focusedName() {
        auto* es = w.engine().GetSubsystem<engine::UIEventSystem>();
        return es && es->focused() ? es->focused()->gameObject()->name : "";
    }
    void ScriptAdverts(const std::string& outcome) {
        w.engine().settings().SetString(engine::Advertising::kScriptKey, outcome);
    }
    // Steps until the advert in progress has ended.
    void FinishAdvert() {
        ASSERT_TRUE(w.StepUntil([&] { return !engine::EnsureAdvertising(w.engine()).isShowing(); }, 120));
        w.Step();
    }

    engine::testing::TestWorld w;
};

}  // namespace frontend::testing
