// Rewarded adverts: what each outcome pays, and how often the team advert is offered.

#include "menu_fixture.h"

namespace frontend::testing {
namespace {

// Plays rewarded adverts through the menu and checks what each ending does to coins, team money
// and the season's advert count rvt. A test scripts the outcome if it needs one, starts an advert
// by button or with showALRV, where 0 pays coins and 1 pays the team, then calls FinishAdvert
// before reading the state. The payout arrives only once the advert has ended, so reading earlier
// would see the old balance.
class AdvertTest : public MenuTest {
protected:
    // Rating 0 leaves Chariot as the single offer, so signTeam needs no browsing. The season
    // starts with 400 in the team budget, the base for the sums below.
    void SignChariot() {
        state().rtg = 0;
        m().loadNewLeague(1);
        m().signTeam();
        m().openTuneUp();
    }
};

TEST_F(AdvertTest, FinishedCoinAdvertPaysOnce) {
    LogCapture log;
    state().coins = 10;
    m().openSingleRace();
    m().getSRCar(1);
    m().unlockCar();
    ASSERT_TRUE(shown(m().btnRV));
    m().btnRV->GetComponent<engine::Button>()->Click();
    FinishAdvert();
    EXPECT_EQ(state().coins, 260);
    EXPECT_EQ(m().openMessagePanel(), m().MSGReward);
    EXPECT_TRUE(log.Has(engine::LogLevel::Info, "Video completed - Offer a reward to the player"));
    // The reward is 250, so 10 becomes 260. Thirty more steps would expose a payout that repeats
    // on later frames.
    w.Step(30);
    EXPECT_EQ(state().coins, 260);
}

TEST_F(AdvertTest, FinishedTeamAdvertPaysMoneyCountsAndRefreshesTheShop) {
    SignChariot();
    EXPECT_TRUE(shown(m().btnTeamRV));  // refreshed on opening the shop
    m().btnTeamRV->GetComponent<engine::Button>()->Click();
    FinishAdvert();
    EXPECT_EQ(state().teamMoney, 700);
    EXPECT_EQ(state().league->rvt, 1);
    EXPECT_EQ(m().openMessagePanel(), m().MSGRewardT);
    EXPECT_EQ(m().txtBudget->text, "Team budget: 700$");
}

TEST_F(AdvertTest, SkippedAndFailedAdvertsPayNothing) {
    SignChariot();
    struct Case {
        const char* script;
        engine::LogLevel level;
        const char* line;
    } cases[] = {{"Skipped", engine::LogLevel::Warning, "Video was skipped - Do NOT reward the player"},
                 {"Failed", engine::LogLevel::Error, "Video failed to show"}};
    for (auto& c : cases) {
        // A fresh capture per case keeps the lines of the previous outcome from satisfying this
        // one.
        LogCapture log;
        ScriptAdverts(c.script);
        m().showALRV(0);
        FinishAdvert();
        m().showALRV(1);
        FinishAdvert();
        EXPECT_TRUE(log.Has(c.level, c.line)) << c.script;
        EXPECT_EQ(state().coins, 0);
        EXPECT_EQ(state().teamMoney, 400);
        EXPECT_EQ(state().league->rvt, 0);
        EXPECT_EQ(m().openMessagePanel(), nullptr);
    }
}

TEST_F(AdvertTest, TeamAdvertIsOfferedThreeTimesAStage) {
    SignChariot();
    state().league->rvt = 2;
    m().loadTuneUp(0);
    ASSERT_TRUE(shown(m().btnTeamRV));
    m().showALRV(1);
    FinishAdvert();
    EXPECT_EQ(state().league->rvt, 3);
    EXPECT_FALSE(shown(m().btnTeamRV));  // the third of the stage was the last
    // The count stays at 3 and only the stage moves on, so the offer depends on both together.
    state().league->stage = 1;
    m().loadTuneUp(0);
    EXPECT_TRUE(shown(m().btnTeamRV));
}

TEST_F(AdvertTest, NoAdvertButtonWhenTheServiceIsNotReady) {
    SignChariot();
    m().showALRV(1);  // one advert running: the service is busy
    m().loadTuneUp(0);
    EXPECT_FALSE(shown(m().btnTeamRV));
    // A second request while it runs neither fails the first nor changes its reward.
    m().showALRV(0);
    FinishAdvert();
    // 400 plus the team reward of 300; the coin request made meanwhile pays nothing.
    EXPECT_EQ(state().teamMoney, 700);
    EXPECT_EQ(state().coins, 0);
}

TEST_F(AdvertTest, RewardIsLostWithoutAnOrderlyQuit) {
    m().showALRV(0);
    FinishAdvert();
    EXPECT_EQ(state().coins, 250);
    // The restart drops what was only in memory, so the payout itself does not write the save.
    w.Restart();
    Boot();
    EXPECT_EQ(state().coins, 0);
}

TEST_F(AdvertTest, LinksOpenOnlyWebAddresses) {
    EXPECT_TRUE(m().tapAdvert("https://example.com/dustline"));
    EXPECT_TRUE(m().tapAdvert("http://example.com"));
    for (const char* bad : {"", "file:///etc/passwd", "javascript:alert(1)", "https://", "mailto:a@b.c",
                            "https://exa mple.com", "ftp://example.com"})
        EXPECT_FALSE(m().tapAdvert(bad)) << bad;
}

}  // namespace
}  // namespace frontend::testing
