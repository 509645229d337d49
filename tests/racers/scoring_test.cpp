// Race results, qualifying and the rewards of an event.

#include <gtest/gtest.h>

#include "career/pd.h"
#include "platform/ui/widgets.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "racers/gameControl.h"
#include "racers/racer_managers.h"
#include "racers/results.h"
#include "support/engine_fixture.h"

namespace {

using racers::EventKind;

TEST(Difficulty, FactorAndQualifyingPenaltyByStep) {
    struct Row {
        float cor, step;
        int diffN;
        float factor;   // AI speed and grip factor
        float penalty;  // s added to every AI qualifying time
    } rows[] = {
        {0, 0.05f, 10, 1.1f, 0},        // hardest: no penalty
        {0, 0.05f, 1, 0.65f, 8.1f},     // easiest: 9 steps lower, 8.1 s slower
        {0.02f, 0.04f, 5, 0.92f, 4.5f},  // the track's correction is added
        {0, 0.05f, 0, 0.65f, 8.1f},     // a damaged step counts as the easiest
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.diffN);
        EXPECT_NEAR(racers::DifficultyFactor(r.cor, r.step, r.diffN), r.factor, 1e-5f);
        if (r.diffN >= 1) {
            EXPECT_NEAR(racers::AIQualifyingTime(60, 0, r.diffN, 0), 60 + r.penalty, 1e-4f);
        }
    }
    // The spread and the team's bonus.
    EXPECT_NEAR(racers::AIQualifyingTime(60, 1.5f, 10, 0.75f), 60.75f, 1e-4f);
}

TEST(Difficulty, FormatQTime) {
    EXPECT_EQ(racers::FormatQTime(83.25f), "01:23:250");
    EXPECT_EQ(racers::FormatQTime(0), "00:00:000");
    EXPECT_EQ(racers::FormatQTime(605.5f), "10:05:500");
    // Only the prefix is compared, because a float cannot hold 59.999 exactly and the last digits
    // are left to rounding. It still proves that the time does not roll over to 01:00.
    EXPECT_EQ(racers::FormatQTime(59.999f).substr(0, 6), "00:59:");
    EXPECT_EQ(racers::FormatQTime(-3), "00:00:000");  // never a garbled board
}

// A persistent state with a three-team career league: the player's team and two AI teams.
struct PdFixture : ::testing::Test {
    engine::testing::TestWorld world;
    pd* state = nullptr;

    void SetUp() override {
        auto* o = world.engine().CreateObject("pd");
        o->AddComponent<pd>();
        world.Step(1);
        state = pd::persistentData;
        ASSERT_NE(state, nullptr);
        state->league = std::make_shared<careerLeague>("Test League", 100);
        auto player = std::make_shared<careerTeam>("Player Team", "TypeR_1", "Make", 1000, 0, "", 0.0f);
        player->isAI = false;
        auto ai1 = std::make_shared<careerTeam>("Red", "TypeR_2", "Make", 900, 0, "Ann", 0.2f);
        ai1->isAI = true;
        auto ai2 = std::make_shared<careerTeam>("Blue", "TypeR_3", "Make", 800, 0, "Bob", 0.4f);
        ai2->isAI = true;
        // Tests index this order directly: 0 is Red with Ann, 1 the player's team, 2 Blue with
        // Bob.
        state->league->grid = {ai1, player, ai2};
        for (int i = 1; i <= 6; ++i)
            state->league->tracks.push_back(std::make_shared<raceTrack>("Track", "test" + std::to_string(i), 5));
        state->league->difficulty = 5;
        state->teamName = "Player Team";
        state->tuBrakes = state->tuHandle = state->tuPower = 100;
        state->coins = state->teamMoney = state->rtg = state->earnedCoins = 0;
    }
};

// The table follows three rules: coins are 2 × 5 × (11 − rank), money is 1000 / rank with the
// fraction dropped, and rating is 11 − rank. Rank 3 gives 80, 333 and 8.
TEST_F(PdFixture, CareerRaceRewardsByPosition) {
    struct Row {
        int rank, coins, money, rating;
    } rows[] = {
        {1, 100, 1000, 10}, {2, 90, 500, 9}, {3, 80, 333, 8}, {4, 70, 250, 7}, {5, 60, 200, 6},
        {6, 50, 166, 5},    {7, 40, 142, 4}, {8, 30, 125, 3}, {9, 20, 111, 2}, {10, 10, 100, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rank);
        state->coins = state->teamMoney = state->rtg = 0;
        state->league->stage = 2;
        state->league->loadQ = false;
        state->tuBrakes = state->tuHandle = state->tuPower = 100;
        racers::ApplyEventRewards(*state, EventKind::CareerRace, 5, r.rank, {});
        EXPECT_EQ(state->coins, r.coins);
        // The loop does not reset this field, so from the second row on it starts with the
        // previous row's coins. Expecting just the new amount means a career race replaces it,
        // while a single race adds to the qualifying coins.
        EXPECT_EQ(state->earnedCoins, r.coins);
        EXPECT_TRUE(state->flagMSGC);
        EXPECT_EQ(state->teamMoney, r.money);
        EXPECT_EQ(state->rtg, r.rating);
        // The row set stage to 2 and loadQ to false, so both must change here; qualifying does the
        // reverse, clearing loadQ and leaving the stage.
        EXPECT_EQ(state->league->stage, 3);
        EXPECT_TRUE(state->league->loadQ);
        // One race costs the brakes 10 points and the other two 0.6 each, whatever the rank.
        EXPECT_FLOAT_EQ(state->tuBrakes, 90);
        EXPECT_FLOAT_EQ(state->tuHandle, 99.4f);
        EXPECT_FLOAT_EQ(state->tuPower, 99.4f);
    }
}

// Qualifying pays half a race's coins, 5 × (11 − rank), and half its rating in whole numbers: rank
// 2 gives 9 / 2 = 4 and rank 10 gives 1 / 2 = 0.
TEST_F(PdFixture, QualifyingRewardsByPosition) {
    struct Row {
        int rank, coins, rating;
    } rows[] = {{1, 50, 5}, {2, 45, 4}, {3, 40, 4}, {8, 15, 1}, {9, 10, 1}, {10, 5, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rank);
        state->coins = state->rtg = 0;
        state->league->loadQ = true;
        racers::ApplyEventRewards(*state, EventKind::CareerQualifying, 5, r.rank, {});
        EXPECT_EQ(state->coins, r.coins);
        EXPECT_EQ(state->rtg, r.rating);
        EXPECT_FALSE(state->league->loadQ);
        EXPECT_EQ(state->league->stage, 0);  // qualifying never advances the season
    }
}

TEST_F(PdFixture, ChampionshipPointsFollowTheFinishingOrderByDriverName) {
    state->league->stage = 0;
    // Bob wins, the player second, Ann third; an unknown car in between takes no award.
    racers::ApplyEventRewards(*state, EventKind::CareerRace, 5, 2,
                              {{"Opponent", "Bob"}, {"Player", "Me"}, {"Opponent", "Stranger"}, {"Opponent", "Ann"}});
    // Awards run 9, 8, 7 down the finishing order and count only matched cars, so Ann in fourth
    // place still takes 7. The grid keeps its own order, which is why the winner is read at index
    // 2. No grid team has a driver called Me, yet the entry tagged Player scores for the player's
    // team.
    const auto& g = state->league->grid;
    EXPECT_EQ(g[2]->points, 9);  // Bob
    EXPECT_EQ(g[1]->points, 8);  // the player's team
    EXPECT_EQ(g[0]->points, 7);  // Ann
    // The saved file has the result.
    auto* other = world.engine().CreateObject("reader")->AddComponent<pd>();
    // The test never asks for a save itself, so a second pd that loads stage 1 and 90 coins shows
    // that applying the rewards also wrote the file.
    other->load();
    ASSERT_TRUE(other->league);
    EXPECT_EQ(other->league->stage, 1);
    EXPECT_EQ(other->coins, 2 * 5 * 9);
}

// SR and isQ together pick the event kind. Qualifying clears isQ, so the same state then reports
// the race itself.
TEST_F(PdFixture, SingleRaceCoinsAddUpOverQualifyingAndRace) {
    state->SR = true;
    state->isQ = true;
    state->SRDiff = 5;
    ASSERT_EQ(racers::CurrentEventKind(*state), EventKind::SingleQualifying);
    racers::ApplyEventRewards(*state, EventKind::SingleQualifying, 5, 3, {});
    EXPECT_EQ(state->earnedCoins, 40);
    EXPECT_FALSE(state->isQ);
    ASSERT_EQ(racers::CurrentEventKind(*state), EventKind::SingleRace);
    racers::ApplyEventRewards(*state, EventKind::SingleRace, 5, 1, {});
    // Third in qualifying pays 5 × (11 − 3) = 40 and the win 2 × 5 × 10 = 100; the earned amount
    // keeps both.
    EXPECT_EQ(state->earnedCoins, 40 + 100);
    EXPECT_EQ(state->coins, 140);
    EXPECT_EQ(state->league->stage, 0);  // the career is left alone
    EXPECT_EQ(state->rtg, 0);
}

TEST_F(PdFixture, QualifyingBoardComputesTimesByClassAndDifficulty) {
    // The player's time is looked up under the active scene's name, so it has to be stored before
    // the board is computed.
    world.engine().settings().SetFloat("BestTimeFloat" + world.engine().activeScene(), 70.5f);
    auto* car = world.engine().CreateObject("PlayerCar");
    car->tag = "Player";
    car->AddComponent<playerManager>()->qClass = 1;

    auto* o = world.engine().CreateObject("gameControl");
    std::vector<engine::UIText*> names, times;
    for (int i = 0; i < 4; ++i) {
        names.push_back(o->AddComponent<engine::UIText>());
        times.push_back(o->AddComponent<engine::UIText>());
    }
    auto* gc = o->AddComponent<gameControl>();
    gc->stdNames = names;
    gc->stdResult = times;
    gc->qTimes = {60, 80};  // class 1 runs at 80 s
    gc->diffN = 4;          // 6 steps below 10: +5.4 s

    // A reference, not a copy: the call sorts the league's own list in place, and the checks below
    // read the new order.
    TeamList& grid = state->league->grid;
    gc->displayResultsQ(grid);
    EXPECT_TRUE(gc->qCalculated);
    // The player's 70.5 s beats every AI time (80 + 5.4 − bonus − 0.5 at best).
    ASSERT_FALSE(grid[0]->isAI);
    EXPECT_FLOAT_EQ(grid[0]->qTime, 70.5f);
    EXPECT_EQ(names[0]->text, state->playerName);
    EXPECT_EQ(times[0]->text, "01:10:500");
    EXPECT_NEAR(names[0]->color.g, 235.0f / 255.0f, 1e-5f);  // the yellow row
    for (size_t i = 1; i < grid.size(); ++i) {
        const careerTeam& t = *grid[i];
        // The varying part lies between −0.5 and +1.5 s. Red with bonus 0.2 gets 84.7 to 86.7 s
        // and Blue with 0.4 gets 84.5 to 86.5 s. The ranges overlap, so the test checks that the
        // times are sorted rather than who is second.
        EXPECT_GE(t.qTime, 80 + 5.4f - t.bonus - 0.5f - 1e-3f);
        EXPECT_LE(t.qTime, 80 + 5.4f - t.bonus + 1.5f + 1e-3f);
        EXPECT_LE(grid[i - 1]->qTime, t.qTime);
        EXPECT_EQ(names[i]->text, t.aiDriver);
        EXPECT_EQ(names[i]->color.g, 1.0f);
    }
    EXPECT_EQ(names[3]->text, "");  // rows beyond the grid stay empty
}

TEST(RaceBoard, RunningLapsDownAndTimes) {
    engine::testing::TestWorld world;
    auto& e = world.engine();
    auto* rmObj = e.CreateObject("RaceManager");
    auto* rm = rmObj->AddComponent<RaceManager>();
    // A lapped car shows totalLaps − lap + 1: with 5 laps in total, lap 5 gives 1 and lap 4 gives
    // 2.
    rm->totalLaps = 5;
    auto* ranks = e.CreateObject("RankManager")->AddComponent<RankManager>();

    auto makeCar = [&](const std::string& name, const std::string& tag) {
        auto* c = e.CreateObject(name);
        c->tag = tag;
        return c->AddComponent<Statistics>();
    };
    Statistics* winner = makeCar("You", "Player");
    winner->finishedRace = true;
    winner->totalRaceTime = "03:10:25";
    Statistics* lapped = makeCar("Ann", "Opponent");
    lapped->finishedRace = true;
    lapped->lapped = true;
    lapped->lap = 5;
    Statistics* running = makeCar("Bob", "Opponent");
    ranks->totalRacers = 3;
    ranks->racerRanks[0].racer = winner->gameObject();
    ranks->racerRanks[1].racer = lapped->gameObject();
    ranks->racerRanks[2].racer = running->gameObject();

    auto* o = e.CreateObject("gameControl");
    std::vector<engine::UIText*> names, times;
    for (int i = 0; i < 3; ++i) {
        names.push_back(o->AddComponent<engine::UIText>());
        times.push_back(o->AddComponent<engine::UIText>());
    }
    auto* gc = o->AddComponent<gameControl>();
    gc->stdNames = names;
    gc->stdResult = times;
    gc->displayResultsR();
    EXPECT_EQ(names[0]->text, "You");
    EXPECT_EQ(times[0]->text, "03:10:25");
    EXPECT_EQ(times[1]->text, "+ 1 laps");
    EXPECT_EQ(times[2]->text, "Running...");
    running->finishedRace = true;
    running->lapped = true;
    running->lap = 4;
    // A second call refreshes the rows, so a car shown as running gets its laps down once it has
    // finished.
    gc->displayResultsR();
    EXPECT_EQ(times[2]->text, "+ 2 laps");
}

}  // namespace
