// The career screens: offers, signing, team screen, standings, tune-ups, season settings.

#include "menu_fixture.h"

#include <algorithm>
#include <filesystem>

namespace frontend::testing {
namespace {

// Walks the career from offers to the end of a season by calling the menu's methods directly and
// comparing pd's state with the texts and buttons on screen. SignWith is the usual way in: it sets
// a rating, browses to a team and signs, which creates the league that later calls work on. Tests
// then often write league or budget fields by hand, and must call a load or open method
// afterwards, because the widgets show the values of the last refresh.
std::vector<std::string> Names(const TeamList& teams) {
    std::vector<std::string> out;
    for (auto& t : teams) out.push_back(t->name);
    return out;
}

// Counts the teams not driven by the computer. A season needs exactly one, since getPlayerTeam has
// to find a single player team in the grid.
int PlayerMarks(const TeamList& teams) {
    return static_cast<int>(std::count_if(teams.begin(), teams.end(), [](auto& t) { return !t->isAI; }));
}

class CareerTest : public MenuTest {
protected:
    // Signs with the offer of that name at the given rating.
    void SignWith(const std::string& team, int rating) {
        // The rating must be high enough for the wanted team to be offered, and no season may be
        // running, or checkForLeague shows a message instead of the offers.
        state().rtg = rating;
        m().checkForLeague(1);
        ASSERT_EQ(m().currentPanel(), mainMenu::kOffer);
        // loadOffer stops at the last offer, so without the guard a team that is not offered would
        // keep this loop running for ever. Ten tries cover the longest list, and the assertion
        // after the loop reports a missing team.
        for (int guard = 0; guard < 10 && m().offers[static_cast<size_t>(m().sel)]->name != team; ++guard)
            m().loadOffer(1);
        ASSERT_EQ(m().offers[static_cast<size_t>(m().sel)]->name, team);
        m().signTeam();
        // A fatal assertion in a helper leaves only the helper; the calling test would carry on.
        ASSERT_NE(state().league, nullptr);
    }
};

TEST_F(CareerTest, OffersFollowTheDriverRating) {
    // The ratings sit on the edges of the steps: 39 still gives one team, while 40 is enough for
    // Lemonade in the signing tests, and 449 gives nine teams where 450 gives the tenth.
    struct Case {
        int rating;
        size_t count;
        std::string last;
    } cases[] = {{0, 1, "Chariot"}, {39, 1, "Chariot"}, {100, 3, "Tyrones"}, {449, 9, "Heroline"}, {450, 10, "Mellow Nite"}};
    for (auto& c : cases) {
        state().rtg = c.rating;
        m().loadNewLeague(1);
        ASSERT_EQ(m().offers.size(), c.count) << c.rating;
        EXPECT_EQ(m().offers.back()->name, c.last);
        EXPECT_EQ(m().offers.front().get(), data().teamsL1.front().get());  // the table's own records
    }
    state().rtg = 100;
    m().loadNewLeague(1);
    EXPECT_EQ(Names(m().offers), (std::vector<std::string>{"Chariot", "Lemonade", "Tyrones"}));
    EXPECT_EQ(m().txtOTeam->text, "Team: Chariot\n Car: Chariot\nSponsor money for 1st place: 400");
    // Browsing stops at both ends instead of wrapping round. With three offers, one step back from
    // 0 stays at 0, and three steps forward end at 2.
    m().loadOffer(-1);
    EXPECT_EQ(m().sel, 0);
    m().loadOffer(1);
    m().loadOffer(1);
    m().loadOffer(1);
    EXPECT_EQ(m().sel, 2);
    EXPECT_EQ(m().txtOTeam->text, "Team: Tyrones\n Car: Chariot\nSponsor money for 1st place: 450");
    // An argument of 0 is no step of zero: it jumps back to the first offer.
    m().loadOffer(0);
    EXPECT_EQ(m().sel, 0);
    EXPECT_NE(m().menuCarObj, nullptr);
}

TEST_F(CareerTest, LeagueTwoOffersNoTeamAndCannotBeSigned) {
    state().rtg = 450;
    m().checkForLeague(2);
    EXPECT_EQ(m().currentPanel(), mainMenu::kOffer);
    EXPECT_EQ(m().selectedLeague, 2);
    EXPECT_TRUE(m().offers.empty());
    EXPECT_EQ(m().txtOTeam->text, "No team has a seat for you in this league yet.");
    EXPECT_FALSE(shown(m().btnSignTeam));
    // With no offers there is no record for sel to point at, so browsing and signing must both do
    // nothing here rather than index the empty list.
    m().loadOffer(1);
    m().signTeam();
    EXPECT_EQ(state().league, nullptr);
    EXPECT_EQ(m().menuCarObj, nullptr);
}

TEST_F(CareerTest, SigningStartsAPlayableSeason) {
    SignWith("Lemonade", 40);
    const careerLeague& lg = *state().league;
    EXPECT_EQ(state().teamName, "Lemonade");
    // The opening budget differs by team: 425 here, against 400 for Chariot.
    EXPECT_EQ(state().teamMoney, 425);
    EXPECT_EQ(state().tuPower, 100);
    EXPECT_EQ(state().tuBrakes, 100);
    EXPECT_EQ(state().tuHandle, 100);
    ASSERT_EQ(lg.grid.size(), 10u);
    EXPECT_EQ(PlayerMarks(lg.grid), 1);
    EXPECT_EQ(lg.getPlayerTeam()->name, "Lemonade");
    EXPECT_TRUE(lg.usesQ);
    EXPECT_TRUE(lg.loadQ);
    EXPECT_EQ(lg.distance, 100);
    EXPECT_EQ(lg.difficulty, 5);
    EXPECT_EQ(m().currentPanel(), mainMenu::kTeam);
    // The first stage begins with its qualifying because loadQ is set, and the event text names
    // that session as well as the track.
    EXPECT_EQ(m().txtEvent->text, "Next Event: " + lg.tracks[0]->trackName + " Qualifying");
    EXPECT_EQ(m().txtLeagueDiff->text, "Season Difficulty: 5");
    EXPECT_TRUE(shown(m().btnLeagueRace));
    EXPECT_FALSE(shown(m().btnFinishLeague));
    // Signing writes the save at once, without waiting for the game to quit.
    EXPECT_TRUE(std::filesystem::exists(state().savePath()));

    // A running league: new-league requests show the message instead.
    m().openCareer();
    EXPECT_TRUE(m().btnContinueLeague->interactable);
    m().checkForLeague(1);
    EXPECT_EQ(m().openMessagePanel(), m().pnlWl1);
    m().checkForLeague(2);
    EXPECT_EQ(m().openMessagePanel(), m().pnlWl2);
}

TEST_F(CareerTest, SigningAgainInOneVisitLeavesOnePlayerTeam) {
    SignWith("Chariot", 40);
    state().league->rvt = 3;  // three team adverts watched in the abandoned season
    // Offers are the data table's own records, so traces of an abandoned season could surface in
    // the next one. The points and advert count set here must be gone after the second signing,
    // and the old team must no longer be marked as the player's.
    state().league->grid[0]->points = 9;
    m().unsetLeague();
    EXPECT_EQ(state().league, nullptr);
    m().prepareLeagueMenu();
    EXPECT_FALSE(m().btnContinueLeague->interactable);
    SignWith("Lemonade", 40);
    EXPECT_EQ(PlayerMarks(state().league->grid), 1);
    EXPECT_EQ(state().league->getPlayerTeam()->name, "Lemonade");
    EXPECT_EQ(state().league->rvt, 0);
    EXPECT_EQ(state().league->grid[0]->points, 0);
}

TEST_F(CareerTest, RaceStartsTheCurrentStageThroughTheLoader) {
    SignWith("Chariot", 0);
    // Copied before the race loads, so the comparison does not depend on the menu or the league
    // afterwards.
    const std::string scene = state().league->tracks[0]->sceneName;
    m().loadRace();
    // The scene change takes effect on a step, not inside loadRace. The loader comes first and
    // then moves on to nextScene by itself.
    w.Step();
    EXPECT_FALSE(state().SR);
    EXPECT_EQ(state().nextScene, scene);
    EXPECT_EQ(w.engine().activeScene(), "levelload");
    EXPECT_TRUE(w.StepUntil([&] { return w.engine().activeScene() == scene; }, 20));
}

TEST_F(CareerTest, CompletedSeasonOffersOnlyTheFinish) {
    SignWith("Chariot", 0);
    // A stage equal to the number of tracks is one past the last index and means the season is
    // complete, so no track may be looked up for the event text.
    state().league->stage = static_cast<int>(state().league->tracks.size());
    m().loadTeam();
    EXPECT_EQ(m().txtEvent->text, "");
    EXPECT_TRUE(shown(m().btnFinishLeague));
    EXPECT_FALSE(shown(m().btnLeagueRace));
    m().finishSeason();
    EXPECT_EQ(state().league, nullptr);
    EXPECT_EQ(state().teamName, "");
    EXPECT_EQ(m().currentPanel(), mainMenu::kMain);
}

TEST_F(CareerTest, StandingsByPointsAndQualifyingTimes) {
    SignWith("Chariot", 0);
    auto& grid = state().league->grid;
    state().playerName = "Ada";
    // Points rise and times fall with the index, so grid[9] leads both tables, with 9 points and
    // 81 seconds. The player's grid[0] comes last in both, with 0 points and 90 seconds.
    for (size_t i = 0; i < grid.size(); ++i) {
        grid[i]->points = static_cast<int>(i);
        grid[i]->qTime = 90.0f - static_cast<float>(i);
    }
    m().openStandings(false);
    EXPECT_EQ(m().stdResult[0]->text, "9");
    EXPECT_EQ(m().stdNames[0]->text, "Rosa Quill");
    EXPECT_EQ(m().stdNames[9]->text, "Ada");  // Chariot has 0 points
    // The player's row stands out by colour and shows the name from the state.
    EXPECT_EQ(m().stdNames[9]->color, engine::Color(1.0f, 0.85f, 0.2f, 1));
    EXPECT_EQ(m().stdNames[0]->color, engine::Color::white());

    m().goBack();
    m().openStandings(true);  // the stage's qualifying is still to come
    for (auto* t : m().stdResult) EXPECT_EQ(t->text, "------");
    // loadQ still set means the times are not yet valid, hence the dashes. Once it is cleared the
    // table must be loaded again to show them: 81 seconds reads 01:21:000.
    state().league->loadQ = false;
    m().loadStandingsQ();
    EXPECT_EQ(m().stdResult[0]->text, "01:21:000");
    EXPECT_EQ(m().stdResult[9]->text, "01:30:000");
    EXPECT_EQ(m().stdNames[9]->text, "Ada");
}

// Minutes, seconds and milliseconds: 83.25 is one minute, 23 seconds and 250 thousandths. The
// value just below a minute must not round up into the next one.
TEST_F(CareerTest, QualifyingTimeFormat) {
    struct Case {
        float t;
        const char* text;
    } cases[] = {{83.25f, "01:23:250"}, {0, "00:00:000"}, {59.999f, "00:59:999"}, {605.5f, "10:05:500"}};
    for (auto& c : cases) EXPECT_EQ(mainMenu::FormatQTime(c.t), c.text) << c.t;
}

TEST_F(CareerTest, TuneUpStepsPricesAndLimits) {
    SignWith("Chariot", 0);
    state().teamMoney = 10000;
    m().openTuneUp();
    EXPECT_EQ(m().btnTunePower->caption()->text, "Tune engine\n(200$)");
    EXPECT_EQ(m().btnTuneHandle->caption()->text, "Improve handling\n(200$)");
    EXPECT_EQ(m().btnTuneBrakes->caption()->text, "Improve brakes\n(200$)");
    EXPECT_EQ(m().txtTUPower->text, "100%");
    // Gains shrink with each purchase: 1, then 0.7, then 0.665, which is 0.7 times 0.95. The
    // brakes below start with a larger gain but flatten the same way: 5, 2.25, 2.1375.
    const char* engineSteps[] = {"101%", "101.7%", "102.365%"};
    for (const char* s : engineSteps) {
        m().loadTuneUp(1);
        EXPECT_EQ(m().txtTUPower->text, s);
    }
    const char* brakeSteps[] = {"105%", "107.25%", "109.3875%"};
    for (const char* s : brakeSteps) {
        m().loadTuneUp(3);
        EXPECT_EQ(m().txtTUBrakes->text, s);
    }
    m().loadTuneUp(2);
    EXPECT_EQ(m().txtTUHandling->text, "101%");
    // Three engine, three brake and one handling step make seven purchases at a flat 200, so 10000
    // falls to 8600.
    EXPECT_EQ(state().teamMoney, 10000 - 7 * 200);
    m().loadTuneUp(7);  // buys nothing
    EXPECT_EQ(state().teamMoney, 10000 - 7 * 200);
    EXPECT_EQ(m().txtBudget->text, "Team budget: 8600$");

    // The last 200$: one more step, then every button is off and nothing more is bought.
    state().teamMoney = 200;
    m().loadTuneUp(1);
    EXPECT_EQ(state().teamMoney, 0);
    EXPECT_FALSE(m().btnTunePower->interactable);
    EXPECT_FALSE(m().btnTuneHandle->interactable);
    EXPECT_FALSE(m().btnTuneBrakes->interactable);
    // Kept to show that a call without money leaves the part unchanged; the buttons being off is
    // not the only guard.
    const float power = state().tuPower;
    m().loadTuneUp(1);
    EXPECT_EQ(state().tuPower, power);
    EXPECT_EQ(m().txtBudget->text, "Team budget: 0$");

    // Engine at its cap of 120 cannot be tuned further even with money.
    state().teamMoney = 1000;
    state().tuPower = 120;
    // The argument 0 buys nothing and only refreshes the screen, which is needed after setting the
    // fields by hand. The cap is judged per part, so handling stays on sale.
    m().loadTuneUp(0);
    EXPECT_FALSE(m().btnTunePower->interactable);
    EXPECT_TRUE(m().btnTuneHandle->interactable);
}

TEST_F(CareerTest, SeasonSettingsStayInRange) {
    SignWith("Chariot", 0);
    auto& lg = *state().league;
    m().openSeasonSettings();
    EXPECT_EQ(m().txtCLLaps->text, "100%");
    EXPECT_EQ(m().txtCLDiff->text, "5");
    // Race distance moves in percent between 25 and 100, and a step past either end is ignored. An
    // argument of 0 restores the default of 100.
    lg.distance = 25;
    m().setCLLaps(-5);
    EXPECT_EQ(lg.distance, 25);
    EXPECT_EQ(m().txtCLLaps->text, "25%");
    m().setCLLaps(5);
    EXPECT_EQ(lg.distance, 30);
    m().setCLLaps(0);
    EXPECT_EQ(lg.distance, 100);
    m().setCLLaps(5);
    EXPECT_EQ(lg.distance, 100);
    // Difficulty runs from 1 to 10 under the same rules, with 0 restoring 5.
    lg.difficulty = 10;
    m().setCLDiff(1);
    EXPECT_EQ(lg.difficulty, 10);
    m().setCLDiff(0);
    EXPECT_EQ(lg.difficulty, 5);
    EXPECT_EQ(m().txtCLDiff->text, "5");
    EXPECT_EQ(m().txtLeagueDiff->text, "Season Difficulty: 50%");
    lg.difficulty = 1;
    m().setCLDiff(-1);
    EXPECT_EQ(lg.difficulty, 1);
}

TEST_F(CareerTest, AbandonNeedsConfirmation) {
    SignWith("Chariot", 0);
    m().openCareer();
    // Opening the message changes nothing in the season; only its Abandon button ends it.
    m().openMessage(m().pnlAbandon);
    EXPECT_NE(state().league, nullptr);
    m().goBack();  // Escape keeps the season
    EXPECT_NE(state().league, nullptr);
    m().openMessage(m().pnlAbandon);
    // The button is found by its object path under the panel, so renaming Box or Abandon in the
    // layout breaks this lookup.
    auto* yes = m().pnlAbandon->transform.Find("Box/Abandon")->gameObject()->GetComponent<engine::Button>();
    yes->Click();
    EXPECT_EQ(state().league, nullptr);
    // The career panel beneath must be refreshed by the click itself, as it is not opened again.
    EXPECT_FALSE(m().btnContinueLeague->interactable);
    EXPECT_EQ(m().openMessagePanel(), nullptr);
}

}  // namespace
}  // namespace frontend::testing
