/*
 * Checks the career's plain records, their two sort orders, the track shuffle and the built-in
 * league data. Small grids made by T are sorted, and Names turns the result into a string of
 * letters, so a whole order is compared at once. The shuffle is judged by counting outcomes over
 * many runs, and the league by comparing it with a full table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "career/career_records.h"
#include "career/gameData.h"
#include "support/engine_fixture.h"

namespace {

// Only the name, points and qualifying time differ between these teams; the other constructor
// arguments are fillers that no sort test looks at.
std::shared_ptr<careerTeam> T(const std::string& name, int points, float qTime = 0) {
    auto t = std::make_shared<careerTeam>(name, "car", "model", 400, 0, "Driver", 0.0f);
    t->points = points;
    t->qTime = qTime;
    return t;
}

std::string Names(const TeamList& l) {
    std::string s;
    for (auto& t : l) s += t->name;
    return s;
}

}  // namespace

TEST(CareerRecords, ConstructorsSetTheirFields) {
    careerTeam t("Power", "TypeR_8", "Blizzard", 475, 150, "Lucia Ferrant", 0.15f);
    EXPECT_EQ(t.name, "Power");
    EXPECT_EQ(t.car, "TypeR_8");
    EXPECT_EQ(t.model, "Blizzard");
    EXPECT_EQ(t.raceBudget, 475);
    EXPECT_EQ(t.driverRtg, 150);
    EXPECT_EQ(t.aiDriver, "Lucia Ferrant");
    EXPECT_FLOAT_EQ(t.bonus, 0.15f);
    EXPECT_TRUE(t.isAI);
    EXPECT_EQ(t.points + t.posFinal, 0);
    EXPECT_EQ(t.qTime, 0);
    raceTrack r("Hot Mesa", "test3", 20);  // display name first
    EXPECT_EQ(r.trackName, "Hot Mesa");
    EXPECT_EQ(r.sceneName, "test3");
    EXPECT_EQ(r.laps, 20);
    careerLeague l("Kestrovia", 200);
    EXPECT_EQ(l.name, "Kestrovia");
    EXPECT_EQ(l.tuneupCost, 200);
    EXPECT_TRUE(l.grid.empty() && l.tracks.empty());
    EXPECT_EQ(l.stage + l.rvt + l.distance + l.difficulty, 0);
    EXPECT_FALSE(l.usesQ || l.loadQ);
}

TEST(CareerRecords, Comparisons) {
    struct Row { int a, b, expected; };
    // A positive result puts the left team later, so 1 point against 5 gives 1 and the higher
    // score leads.
    for (Row r : {Row{1, 5, 1}, Row{5, 1, -1}, Row{3, 3, 0}}) EXPECT_EQ(T("a", r.a)->CompareTo(*T("b", r.b)), r.expected);
    const float nan = std::nanf("");
    struct QRow { float a, b; int expected; };
    // Times run the other way: the smaller one leads. A NaN on either side counts as level.
    for (QRow r : {QRow{2, 1, 1}, QRow{1, 2, -1}, QRow{1, 1, 0}, QRow{nan, 1, 0}, QRow{1, nan, 0}})
        EXPECT_EQ(CT_SortByQ().Compare(*T("a", 0, r.a), *T("b", 0, r.b)), r.expected);
}

TEST(CareerRecords, SortsAreStableAndInPlace) {
    TeamList grid = {T("A", 3), T("B", 5), T("C", 3), T("D", 5), T("E", 0)};
    SortByPoints(grid);
    EXPECT_EQ(Names(grid), "BDACE");  // level teams keep their order
    // Every qTime 0: a qualifying sort leaves the grid as it was.
    SortByQ(grid);
    EXPECT_EQ(Names(grid), "BDACE");
    // A team on 0 sorts ahead of every positive time.
    grid[0]->qTime = 61.5f;
    grid[1]->qTime = 60.25f;
    grid[3]->qTime = 60.25f;
    SortByQ(grid);
    EXPECT_EQ(Names(grid), "AEDCB");
    // A NaN time does not upset the sort: every team is still there exactly once.
    grid[2]->qTime = std::nanf("");
    SortByQ(grid);
    std::string n = Names(grid);
    std::sort(n.begin(), n.end());
    EXPECT_EQ(n, "ABCDE");
}

TEST(CareerRecords, PlayerTeamIsFoundAfterResorting) {
    careerLeague l("L", 100);
    l.grid = {T("A", 1), T("B", 9), T("C", 4)};
    // C is the player. Sorting by points gives B, C, A and moves it from index 2 to 1, so the
    // lookup must go by the isAI flag and not by a remembered position.
    l.grid[2]->isAI = false;
    auto player = l.getPlayerTeam();
    SortByPoints(l.grid);
    EXPECT_EQ(l.getPlayerTeam(), player);
    EXPECT_EQ(l.getPlayerTeam()->name, "C");
    // One nonzero time is enough to show that the wipe does something, as T leaves the others at
    // 0.
    l.grid[0]->qTime = 5;
    l.whipeQTimes();
    for (auto& t : l.grid) EXPECT_EQ(t->qTime, 0);
}

TEST(CareerRecords, ShuffleGivesEveryOrderEqually) {
    engine::testing::TestWorld world;
    careerLeague l("L", 0);
    l.shuffleTracks();  // empty: nothing to do
    l.tracks = {std::make_shared<raceTrack>("One", "test1", 20)};
    l.shuffleTracks();
    ASSERT_EQ(l.tracks.size(), 1u);
    EXPECT_EQ(l.tracks[0]->sceneName, "test1");

    // Six entries have 720 orders, and 72000 trials divided by 720 give the expected 100.
    std::vector<int> order = {0, 1, 2, 3, 4, 5};
    std::map<std::vector<int>, int> counts;
    const int trials = 72000;  // 100 per order expected
    for (int i = 0; i < trials; ++i) {
        auto v = order;
        ShuffleList(v);
        ++counts[v];
    }
    // An order that never came up has no entry in the map, so the loop below could not notice it;
    // the number of entries does.
    EXPECT_EQ(counts.size(), 720u);
    for (auto& [o, c] : counts) {
        // The spread of a count around 100 is about 10, so these limits lie five deviations away
        // and a fair shuffle very rarely crosses them.
        EXPECT_GT(c, 50);
        EXPECT_LT(c, 150);
    }
}

TEST(GameData, BuiltInLeague) {
    gameData g;
    g.genData();
    // Stops the test on a wrong size, because the loop below indexes ten teams without checking.
    ASSERT_EQ(g.teamsL1.size(), 10u);
    struct Row { const char* name; const char* car; const char* model; int budget, rtg; float bonus; };
    // Rows stand in the order of teamsL1, with rising budget and rating. The order matters beyond
    // this test: index 0 is the team that needs no rating.
    const Row table[] = {
        {"Chariot", "TypeR_3", "Chariot", 400, 0, 0},         {"Lemonade", "TypeR_6", "Fred", 425, 40, 0},
        {"Tyrones", "TypeR_2", "Chariot", 450, 100, 0},       {"Power", "TypeR_8", "Blizzard", 475, 150, 0},
        {"Fred Auto Parts", "TypeR_7", "Fred", 500, 200, 0.15f}, {"Fireball", "TypeR_1", "Chariot", 520, 250, 0.15f},
        {"Boltracer", "TypeR_9", "Blizzard", 530, 300, 0.15f}, {"Wroom", "TypeR_4", "Chariot", 540, 350, 0.25f},
        {"Heroline", "TypeR_5", "Fred", 550, 400, 0.25f},     {"Mellow Nite", "TypeR_10", "Blizzard", 560, 450, 0.25f},
    };
    std::set<std::string> drivers;
    for (size_t i = 0; i < 10; ++i) {
        const careerTeam& t = *g.teamsL1[i];
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.name, table[i].name);
        EXPECT_EQ(t.car, table[i].car);
        EXPECT_EQ(t.model, table[i].model);
        EXPECT_EQ(t.raceBudget, table[i].budget);
        EXPECT_EQ(t.driverRtg, table[i].rtg);
        EXPECT_FLOAT_EQ(t.bonus, table[i].bonus);
        EXPECT_TRUE(t.isAI);
        EXPECT_EQ(t.points + t.posFinal, 0);
        EXPECT_EQ(t.qTime, 0);
        EXPECT_NE(t.aiDriver.find(' '), std::string::npos) << "a first and a last name";
        drivers.insert(t.aiDriver);
    }
    // A set drops duplicates, so ten entries mean ten different drivers.
    EXPECT_EQ(drivers.size(), 10u);
    EXPECT_EQ(g.allTracks, (std::vector<std::string>{"test1", "test2", "test3", "test4", "test5", "test6"}));
    ASSERT_TRUE(g.league1);
    EXPECT_EQ(g.league1->name, "Kestrovia");
    EXPECT_EQ(g.league1->tuneupCost, 200);
    EXPECT_TRUE(g.league1->grid.empty());
    // Joining scene and display names checks pairing and order in one comparison. The season's
    // order differs from allTracks: test3 comes before test2.
    std::string stages;
    for (auto& t : g.league1->tracks) {
        stages += t->sceneName + ":" + t->trackName + ";";
        EXPECT_EQ(t->laps, 20);
    }
    EXPECT_EQ(stages, "test1:Southern Dirt;test3:Hot Mesa;test2:Hazy Mountains;test4:Snowy Hills;test5:Jungle;test6:Dusty Bowl;");

    // Each build makes new objects.
    auto first = g.teamsL1[0];
    g.genData();
    EXPECT_NE(g.teamsL1[0], first);
    // Still ten, not twenty: a second build replaces the list and does not append to it.
    EXPECT_EQ(g.teamsL1.size(), 10u);
}
