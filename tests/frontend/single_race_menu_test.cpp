// The single-race screens: car and track choice, unlocks with coins, settings, the grid.

#include "menu_fixture.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/render/texture.h"

namespace frontend::testing {
namespace {

// These tests call the menu's methods directly and then compare its widgets with the game state.
// openSingleRace comes before car browsing, openSRTracks switches to the tracks, and loadSRace
// turns the choices made so far into state().srGrid. The index sel serves both the car list and
// the track list, while the chosen car is kept by name in srPlayerCar. Unlocking spends
// state().coins and adds to uCars or uTracks.
class SingleRaceTest : public MenuTest {};

TEST_F(SingleRaceTest, FirstRunShowsTheStarterCarUnlockedAndPricesForTheRest) {
    m().openSingleRace();
    EXPECT_EQ(state().srPlayerCar, "TypeR_3");
    EXPECT_TRUE(shown(m().btnSelectCar));
    EXPECT_FALSE(shown(m().btnUnlockCar));
    EXPECT_EQ(m().txtSRCarPrice->text, "");
    EXPECT_NE(m().menuCarObj, nullptr);
    m().getSRCar(1);
    EXPECT_EQ(state().srPlayerCar, "TypeR_6");
    EXPECT_EQ(m().txtSRCarPrice->text, "Unlock Cost: 425 coins");
    EXPECT_TRUE(shown(m().btnUnlockCar));
    EXPECT_FALSE(shown(m().btnSelectCar));
    // Browsing stops at both ends.
    m().getSRCar(-1);
    m().getSRCar(-1);
    EXPECT_EQ(m().sel, 0);
    // Twelve steps from index 0 would reach 12, but sel stays at 9, the last of ten cars. Without
    // that stop the index would run off the car list.
    for (int i = 0; i < 12; ++i) m().getSRCar(1);
    EXPECT_EQ(m().sel, 9);
    EXPECT_EQ(state().srPlayerCar, "TypeR_10");
}

TEST_F(SingleRaceTest, UnlockingACarCostsItsBudgetAndAlwaysSaves) {
    m().openSingleRace();
    m().getSRCar(1);  // TypeR_6, 425 coins
    // One coin short of the price, so the refusal is checked right at the limit. The later attempt
    // with exactly 425 must pass and leave 0.
    state().coins = 424;
    m().unlockCar();
    EXPECT_EQ(m().openMessagePanel(), m().MSGbroke);
    EXPECT_TRUE(shown(m().btnRV));  // the advert service is ready
    EXPECT_EQ(state().coins, 424);
    EXPECT_EQ(state().uCars, std::vector<std::string>{"TypeR_3"});
    EXPECT_TRUE(std::filesystem::exists(state().savePath()));  // a failed unlock saves too
    m().closeMessage();

    state().coins = 425;
    m().unlockCar();
    EXPECT_EQ(state().coins, 0);
    EXPECT_EQ(state().uCars, (std::vector<std::string>{"TypeR_3", "TypeR_6"}));
    EXPECT_TRUE(shown(m().btnSelectCar));
    EXPECT_EQ(m().txtSRCarPrice->text, "");
    // Saved: a restarted game still has it.
    w.Restart();
    // The lists are read again only after this boot on the restarted world, so they must come from
    // the save and not from the objects of the first run.
    Boot();
    EXPECT_EQ(state().uCars, (std::vector<std::string>{"TypeR_3", "TypeR_6"}));
    EXPECT_EQ(state().coins, 0);
}

TEST_F(SingleRaceTest, TracksShowPreviewsAndUnlockForAThousandCoins) {
    auto preview = engine::Texture::Solid("test2", engine::Color::red());
    // Only test2 gets a preview, registered under the track's own name before browsing starts.
    // Stepping on to test3 must then clear the sprite; leaving test2's picture there would show
    // the wrong track.
    w.engine().RegisterAsset<engine::Texture>("test2", preview);
    m().openSingleRace();
    m().openSRTracks();
    // The car that openSingleRace put on display is dropped when the track screen opens.
    EXPECT_EQ(m().menuCarObj, nullptr);
    EXPECT_EQ(m().sel, 0);
    EXPECT_TRUE(shown(m().btnSelectTrack));
    EXPECT_EQ(m().txtSRTrackPrice->text, "");
    EXPECT_EQ(m().txtTrack->text, "");
    m().getSRTrack(1);
    EXPECT_EQ(m().imgTrack->sprite, preview);
    EXPECT_EQ(m().txtSRTrackPrice->text, "Unlock Cost: 1000 coins");
    EXPECT_TRUE(shown(m().btnUnlockTrack));
    m().getSRTrack(1);
    EXPECT_EQ(m().imgTrack->sprite, nullptr);  // no preview for test3 here: nothing shown
    m().getSRTrack(-1);

    state().coins = 999;
    m().unlockTrack();
    EXPECT_EQ(m().openMessagePanel(), m().MSGbroke);
    EXPECT_EQ(state().coins, 999);
    m().closeMessage();
    state().coins = 1500;
    m().unlockTrack();
    EXPECT_EQ(state().coins, 500);
    EXPECT_EQ(state().uTracks, (std::vector<std::string>{"test1", "test2"}));
    EXPECT_TRUE(shown(m().btnSelectTrack));
    // Browsing stands on index 1 here. Eight steps forward would give 9 but end at 5, the last of
    // six tracks, and eight steps back from there end at 0.
    for (int i = 0; i < 8; ++i) m().getSRTrack(1);
    EXPECT_EQ(m().sel, 5);
    for (int i = 0; i < 8; ++i) m().getSRTrack(-1);
    EXPECT_EQ(m().sel, 0);
}

TEST_F(SingleRaceTest, LapsAndDifficultyStayInRange) {
    // A step of 0 changes nothing and just writes the current value into the label. The starting 5
    // is also the lower limit, so the step of -1 below has no effect.
    m().setSRLaps(0);
    EXPECT_EQ(m().txtSRLaps->text, "5");
    m().setSRLaps(-1);
    EXPECT_EQ(state().SRLaps, 5);
    // Written straight into the state to reach the upper limit without 45 single steps.
    state().SRLaps = 50;
    m().setSRLaps(1);
    EXPECT_EQ(state().SRLaps, 50);
    EXPECT_EQ(m().txtSRLaps->text, "50");
    m().setSRDiff(0);
    EXPECT_EQ(m().txtSRDiff->text, "50%");
    // Twelve steps are enough to run into the top, and twelve back to run into the bottom, where
    // SRDiff is 1 and not 0.
    for (int i = 0; i < 12; ++i) m().setSRDiff(1);
    EXPECT_EQ(m().txtSRDiff->text, "100%");
    for (int i = 0; i < 12; ++i) m().setSRDiff(-1);
    EXPECT_EQ(state().SRDiff, 1);
    m().openSRSettings();
    EXPECT_TRUE(m().tglSRQ->isOn());
    m().tglSRQ->SetIsOn(false);
    EXPECT_FALSE(state().optSRQ);
}

TEST_F(SingleRaceTest, GridWithQualifyingIsTheTableWithOnePlayer) {
    m().openSingleRace();
    m().getSRCar(2);  // TypeR_2, Tyrones
    m().openSRTracks();
    m().getSRTrack(0);
    m().loadSRace();
    auto& grid = state().srGrid;
    ASSERT_EQ(grid.size(), 10u);
    EXPECT_TRUE(state().isQ);
    EXPECT_TRUE(state().SR);
    for (size_t i = 0; i < grid.size(); ++i) {
        EXPECT_EQ(grid[i]->name, data().teamsL1[i]->name);
        // The chosen car decides who the player is: the team that drives TypeR_2 must be the one
        // entry with isAI false, while the order stays that of the league table.
        EXPECT_EQ(grid[i]->isAI, grid[i]->car != "TypeR_2") << grid[i]->name;
    }
}

TEST_F(SingleRaceTest, GridWithoutQualifyingIsShuffled) {
    state().optSRQ = false;
    m().openSingleRace();
    m().openSRTracks();
    m().loadSRace();
    auto& grid = state().srGrid;
    EXPECT_FALSE(state().isQ);
    // A set drops repeats, so ten distinct names show that the shuffle neither lost a team nor
    // entered one twice.
    std::set<std::string> names;
    for (auto& t : grid) names.insert(t->name);
    EXPECT_EQ(names.size(), 10u);
    std::vector<std::string> order;
    for (auto& t : grid) order.push_back(t->name);
    std::vector<std::string> table;
    for (auto& t : data().teamsL1) table.push_back(t->name);
    EXPECT_NE(order, table);  // seeded generator: not the table order
}

TEST_F(SingleRaceTest, SingleRaceAfterSigningKeepsTheCareerTeamAndOnePlayer) {
    state().rtg = 40;
    m().loadNewLeague(1);
    m().loadOffer(1);  // Lemonade
    m().signTeam();
    m().openSingleRace();  // TypeR_3, Chariot
    m().openSRTracks();
    m().loadSRace();
    auto& grid = state().srGrid;
    // Two teams could claim the player's place: Lemonade from the career and Chariot through the
    // chosen car. If the career's mark were carried into the grid, this count would be 2.
    EXPECT_EQ(std::count_if(grid.begin(), grid.end(), [](auto& t) { return !t->isAI; }), 1);
    auto player = std::find_if(grid.begin(), grid.end(), [](auto& t) { return !t->isAI; });
    EXPECT_EQ((*player)->car, "TypeR_3");
    // The race must not write its own choice of player back into the league, or the career would
    // change teams.
    ASSERT_NE(state().league->getPlayerTeam(), nullptr);
    EXPECT_EQ(state().league->getPlayerTeam()->name, "Lemonade");
}

TEST_F(SingleRaceTest, BackFromTheTrackChoiceReturnsToTheChosenCar) {
    m().openSingleRace();
    m().getSRCar(4);
    const std::string chosen = state().srPlayerCar;
    m().openSRTracks();
    m().getSRTrack(3);
    m().openSRSettings();
    m().goBack();
    EXPECT_EQ(m().currentPanel(), mainMenu::kSRTracks);
    // Coming back from the settings keeps the track position. The next step back leads to the car
    // list, where index 3 would mean another car, so the choice is compared by name.
    EXPECT_EQ(m().sel, 3);
    m().goBack();
    EXPECT_EQ(m().currentPanel(), mainMenu::kSRCars);
    EXPECT_EQ(state().srPlayerCar, chosen);
}

}  // namespace
}  // namespace frontend::testing
