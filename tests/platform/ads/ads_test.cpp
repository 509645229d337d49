// The advertising service: readiness, outcomes on the main thread, scripted results,
// the house advert with its skip control, and the link opener's address check.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/ads/ads.h"
#include "platform/ui/widgets.h"
#include "support/engine_fixture.h"

namespace engine {
namespace {

// Collects results in the order they arrive, so comparing the whole vector also proves that a
// callback ran exactly once. The callback holds a pointer to this object, which must therefore
// stay in place until the advert has reported.
struct Outcomes {
    std::vector<ShowResult> got;
    Advertising::Callback cb() {
        return [this](ShowResult r) { got.push_back(r); };
    }
};

TEST(Advertising, NotInitialisedFailsAtTheNextFrameAndIsNeverReady) {
    testing::TestWorld w;
    auto& ads = EnsureAdvertising(w.engine());
    EXPECT_FALSE(ads.IsReady("rewardedVideo"));
    Outcomes o;
    ads.Show("rewardedVideo", o.cb());
    EXPECT_TRUE(o.got.empty());  // never from inside Show
    w.Step();
    EXPECT_EQ(o.got, std::vector<ShowResult>{ShowResult::Failed});
    // An empty game id does not count as initialising.
    ads.Initialize("", false);
    EXPECT_FALSE(ads.isInitialized());
}

TEST(Advertising, HeadlessAdvertFinishesAfterAShortDelay) {
    testing::TestWorld w;
    auto& ads = EnsureAdvertising(w.engine());
    ads.Initialize("game-1", false);
    EXPECT_TRUE(ads.IsReady("rewardedVideo"));
    EXPECT_TRUE(ads.IsReady("video"));
    EXPECT_FALSE(ads.IsReady("banner"));
    Outcomes o;
    ads.Show("rewardedVideo", o.cb());
    EXPECT_FALSE(ads.IsReady("rewardedVideo"));
    Outcomes second;
    // A request during a running advert fails by itself and must not disturb the first one, which
    // still reports a single Finished.
    ads.Show("rewardedVideo", second.cb());  // busy
    ASSERT_TRUE(w.StepUntil([&] { return !o.got.empty(); }, 60));
    EXPECT_EQ(o.got, std::vector<ShowResult>{ShowResult::Finished});
    EXPECT_EQ(second.got, std::vector<ShowResult>{ShowResult::Failed});
    EXPECT_TRUE(ads.IsReady("rewardedVideo"));
}

TEST(Advertising, ScriptedOutcomes) {
    struct Case {
        const char* script;
        ShowResult want;
    } cases[] = {{"Finished", ShowResult::Finished}, {"Skipped", ShowResult::Skipped},
                 {"Failed", ShowResult::Failed}, {"nonsense", ShowResult::Failed}};
    // Each case gets its own world, so neither the script key nor a running advert carries over.
    // The key is set before the service is initialised. An unknown word counts as Failed, not as
    // Finished.
    for (auto& c : cases) {
        testing::TestWorld w;
        w.engine().settings().SetString(Advertising::kScriptKey, c.script);
        auto& ads = EnsureAdvertising(w.engine());
        ads.Initialize("game-1", true);
        Outcomes o;
        ads.Show("rewardedVideo", o.cb());
        ASSERT_TRUE(w.StepUntil([&] { return !o.got.empty(); }, 60)) << c.script;
        EXPECT_EQ(o.got, std::vector<ShowResult>{c.want}) << c.script;
    }
}

TEST(Advertising, HouseAdvertRunsItsLengthAndCanBeSkippedAfterTwoSeconds) {
    EngineConfig cfg;
    cfg.headless = false;  // the overlay is only built with a screen; nothing here needs GL
    testing::TestWorld dir;
    // The extra world serves only to provide a data directory. It is declared before the engine,
    // so it is destroyed after it and the directory outlasts its user.
    cfg.dataDir = dir.dataDir() / "windowed";
    cfg.seed = 1;
    Engine e(cfg);
    auto& ads = EnsureAdvertising(e);
    ads.Initialize("game-1", false);
    GameObject* menu = e.CreateObject("MenuButton");
    auto* beneath = menu->AddComponent<Button>();

    Outcomes full;
    ads.Show("rewardedVideo", full.cb());
    // Checked without a step in between, so the block on input must be in force when Show returns.
    EXPECT_FALSE(beneath->enabled());  // the screen beneath takes no input meanwhile
    GameObject* overlay = e.Find("HouseAdvert");
    ASSERT_NE(overlay, nullptr);
    // At 0.05 s a frame, twenty frames make a second. The loop allows 100 frames for five seconds
    // plus 5 to spare, and stops once the result is in.
    for (int i = 0; i < 20 * 5 + 5 && full.got.empty(); ++i) e.Step(0.05f);
    EXPECT_EQ(full.got, std::vector<ShowResult>{ShowResult::Finished});
    EXPECT_TRUE(beneath->enabled());

    Outcomes skipped;
    ads.Show("rewardedVideo", skipped.cb());
    e.Step(0.05f);
    auto* skip = e.Find("HouseAdvert/Skip");
    EXPECT_EQ(skip, nullptr);  // hidden for the first two seconds
    // With the frame already run this makes 46 frames, or 2.3 s, just past the two seconds. Until
    // then the control is inactive, and Find returns active objects only.
    for (int i = 0; i < 45; ++i) e.Step(0.05f);
    skip = e.Find("HouseAdvert/Skip");
    ASSERT_NE(skip, nullptr);
    skip->GetComponent<Button>()->Click();
    e.Step(0.05f);
    EXPECT_EQ(skipped.got, std::vector<ShowResult>{ShowResult::Skipped});
}

TEST(Advertising, OnlyWebAddressesAreOpened) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {{"https://example.com/x?y=1", true}, {"http://example.com", true}, {"https://", false},
                 {"HTTPS//example.com", false}, {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
                 {"https://a b", false}, {"https://a\nb", false}, {"", false}};
    testing::TestWorld w;  // headless: nothing is launched
    for (auto& c : cases) {
        EXPECT_EQ(IsWebAddress(c.url), c.ok) << c.url;
        EXPECT_EQ(OpenURL(c.url), c.ok) << c.url;
    }
}

}  // namespace
}  // namespace engine
