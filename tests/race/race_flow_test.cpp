/*
 * Runs whole races on the square test track, from laying out the grid through the countdown to
 * respawning and pausing. A test first fills the `pd` state or the scene values, then calls Build,
 * then steps the world until the cars stand on their spawn points, and reads the result from the
 * race manager and the car positions. The order matters, because lap count and start rank are
 * already fixed when Build returns. `pd::persistentData` and the manager instances are static and
 * shared between tests, which is why the fixtures reset the `pd` pointer on the way out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/audio/audio.h"
#include "platform/physics/rigid_body.h"
#include "race/ui_race_ui.h"
#include "race_fixture.h"
#include "racers/gameControl.h"

using namespace racetest;

namespace {

// `q` is the qualifying time, which decides the order in a career race. The player's entry has
// `ai` false and an empty driver, since the player's name comes from the `pd` state.
std::shared_ptr<careerTeam> Team(const std::string& car, bool ai, float q, const std::string& driver) {
    auto t = std::make_shared<careerTeam>();
    t->name = "team " + car;
    t->car = car;
    t->isAI = ai;
    t->qTime = q;
    t->aiDriver = driver;
    return t;
}

// Which spawn point (1-based) each car stands on, by car name.
std::map<std::string, int> GridPositions(RaceFixture& f) {
    // Call this before the start, while the cars still stand on the grid. The spawn points are 8
    // units apart, so a car matches one at most. A car that stands on none is left out, and
    // looking it up with [] then gives 0, which is no valid position and fails the check.
    std::map<std::string, int> out;
    auto* rm = RaceManager::instance;
    for (Statistics* s : f.e().FindObjectsOfType<Statistics>())
        for (size_t k = 0; k < rm->spawnpoints.size(); ++k)
            if (Vector3::Distance(s->transform()->position(), rm->spawnpoints[k]->position()) < 0.01f)
                out[s->gameObject()->name] = static_cast<int>(k) + 1;
    return out;
}

// Owns the state and publishes it for the race code. The destructor clears the static pointer
// before the members go, so it does not outlive the state. Tests declare it after RaceFixture, so
// it is destroyed first and the world is torn down with the pointer already null.
struct PdFixture {
    std::unique_ptr<pd> state = std::make_unique<pd>();
    PdFixture() {
        state->playerName = "Ann";
        pd::persistentData = state.get();
    }
    ~PdFixture() { pd::persistentData = nullptr; }
};

// Sorted by time the grid reads Bo 58, Dee 59, the player 60, Cid 61 and Eve 70. That puts the
// player third, and the opponent list keeps the same order with the player taken out.
TEST(RaceGrid, CareerRaceStartsInQualifyingOrderWithLapsFromDistance) {
    RaceFixture f;
    PdFixture p;
    auto league = std::make_shared<careerLeague>();
    // Listed out of time order, so the expected places can come only from sorting.
    league->grid = {Team("TypeR_1", true, 61, "Cid"), Team("TypeR_3", false, 60, ""), Team("TypeR_2", true, 58, "Bo"),
                    Team("TypeR_4", true, 59, "Dee"), Team("TypeR_5", true, 70, "Eve")};
    auto track = std::make_shared<raceTrack>("Square", "square", 25);
    league->tracks = {track};
    league->distance = 50;
    p.state->league = league;

    auto* rm = f.Build();
    EXPECT_EQ(rm->totalLaps, 12);  // 50 % of 25, truncated
    EXPECT_EQ(rm->playerStartRank, 3);
    EXPECT_EQ(rm->totalRacers, 5);
    EXPECT_EQ(rm->playerName, "Ann");
    EXPECT_EQ(rm->opponentNamesList, (std::vector<std::string>{"Bo", "Dee", "Cid", "Eve"}));

    f.world.Step(2);
    auto grid = GridPositions(f);
    EXPECT_EQ(grid["Bo"], 1);
    EXPECT_EQ(grid["Dee"], 2);
    EXPECT_EQ(grid["Ann"], 3);
    EXPECT_EQ(grid["Cid"], 4);
    EXPECT_EQ(grid["Eve"], 5);

    league->distance = 100;
    f.e().Destroy(rm->gameObject());
    f.world.Step();
}

// Qualifying is reached in two ways, from a single race with `isQ` or from a league with `loadQ`,
// and both must give the same grid. The player is listed last but moves to pole, and the others
// follow in list order on places 2 and 3.
TEST(RaceGrid, QualifyingEventsRunTwoLapsFromPole) {
    for (bool single : {false, true}) {
        RaceFixture f;
        PdFixture p;
        TeamList grid = {Team("TypeR_1", true, 0, "Cid"), Team("TypeR_2", true, 0, "Bo"), Team("TypeR_3", false, 0, "")};
        if (single) {
            p.state->SR = true;
            p.state->isQ = true;
            p.state->srGrid = grid;
        } else {
            auto league = std::make_shared<careerLeague>();
            league->grid = grid;
            league->tracks = {std::make_shared<raceTrack>("Square", "square", 25)};
            // The full distance of a 25-lap track is set here, and the event still runs 2 laps.
            league->distance = 100;
            league->loadQ = true;
            p.state->league = league;
        }
        auto* rm = f.Build();
        EXPECT_EQ(rm->totalLaps, 2) << single;
        EXPECT_EQ(rm->playerStartRank, 1) << single;
        f.world.Step(2);
        auto pos = GridPositions(f);
        EXPECT_EQ(pos["Ann"], 1) << single;
        EXPECT_EQ(pos["Cid"], 2) << single;  // grid order, unsorted
        EXPECT_EQ(pos["Bo"], 3) << single;
    }
}

// Without `isQ` the list is the grid: the player is the second entry and so starts second. The
// laps come from `SRLaps`, 7, and not from the 3 of the test track.
TEST(RaceGrid, SingleRaceKeepsGridOrderAndLaps) {
    RaceFixture f;
    PdFixture p;
    p.state->SR = true;
    p.state->SRLaps = 7;
    p.state->srGrid = {Team("TypeR_2", true, 0, "Bo"), Team("TypeR_3", false, 0, ""), Team("TypeR_1", true, 0, "Cid")};
    auto* rm = f.Build();
    EXPECT_EQ(rm->totalLaps, 7);
    EXPECT_EQ(rm->playerStartRank, 2);
    f.world.Step(2);
    auto pos = GridPositions(f);
    EXPECT_EQ(pos["Bo"], 1);
    EXPECT_EQ(pos["Ann"], 2);
    EXPECT_EQ(pos["Cid"], 3);
}

// With no `pd` state the scene values count, after being brought into range: 12 racers are cut to
// the 10 spawn points, and start rank 0 is raised to 1. The rank manager has to agree on the 10
// cars really spawned.
TEST(RaceGrid, TrackSceneAloneUsesSceneValues) {
    RaceFixture f;
    race::RaceSceneValues v;
    v.totalRacers = 12;  // more than the 10 spawn points
    v.playerStartRank = 0;
    auto* rm = f.Build(v);
    f.world.Step(2);
    EXPECT_EQ(rm->totalRacers, 10);
    EXPECT_EQ(rm->playerStartRank, 1);
    EXPECT_EQ(rm->totalLaps, 3);
    EXPECT_EQ(f.e().FindObjectsOfType<Statistics>().size(), 10u);
    EXPECT_EQ(GridPositions(f)["You"], 1);
    EXPECT_EQ(RankManager::instance->currentRacers, 10);
}

TEST(RaceGrid, MissingPlayerCarStopsBeforeTheCountdown) {
    RaceFixture f;
    race::RaceSceneValues v;
    v.playerCar = "NoSuchCar";
    std::vector<std::string> errors;
    // The sink holds a reference to the local `errors`, so it has to be removed before the test
    // ends.
    engine::Log::SetSink([&](engine::LogLevel l, const std::string& m) {
        if (l == engine::LogLevel::Error) errors.push_back(m);
    });
    auto* rm = f.Build(v);
    // 300 frames are 10 s, while a normal start comes after about 7 s, so a race that has not
    // started by now was stopped and is not just late.
    f.world.Step(300);
    engine::Log::SetSink(nullptr);
    EXPECT_FALSE(rm->raceStarted);
    EXPECT_TRUE(f.e().FindObjectsOfType<Statistics>().empty());
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Please add a player vehicle!"), errors.end());
}

// Notes the time of every change of the countdown text. `last` starts empty, so the blank text
// before the first number is not recorded and shown[0] is the "3". The loop covers 9 s, enough for
// the clearing of "G0!" at about 8 s.
TEST(RaceStart, CountdownShowsNumbersThenG0AndStarts) {
    RaceFixture f;
    race::RaceSceneValues v;
    v.totalRacers = 2;
    auto* rm = f.Build(v);
    ASSERT_NE(RaceUI::instance, nullptr);
    ASSERT_NE(RaceUI::instance->countdown, nullptr);
    std::vector<std::pair<float, std::string>> shown;
    std::string last;
    for (int frame = 0; frame < 30 * 9; ++frame) {
        f.world.Step();
        const std::string& now = RaceUI::instance->countdown->text;
        if (now != last) shown.push_back({f.e().time(), now});
        last = now;
    }
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(shown[0].second, "3");
    EXPECT_EQ(shown[1].second, "2");
    EXPECT_EQ(shown[2].second, "1");
    EXPECT_EQ(shown[3].second, "G0!");
    EXPECT_EQ(shown[4].second, "");
    EXPECT_NEAR(shown[0].first, 4.0f, 0.1f);  // 3 s delay, then a second per number
    EXPECT_NEAR(shown[1].first - shown[0].first, 1.0f, 0.1f);
    EXPECT_NEAR(shown[3].first - shown[2].first, 1.0f, 0.1f);
    EXPECT_NEAR(shown[4].first - shown[3].first, 1.0f, 0.1f);
    EXPECT_TRUE(rm->raceStarted);
}

TEST(RaceStart, RespawnIsRefusedBeforeTheStartAndIgnoresCollisionsAfter) {
    RaceFixture f;
    race::RaceSceneValues v;
    v.totalRacers = 1;
    auto* rm = f.Build(v);
    f.world.Step(2);
    engine::GameObject* car = f.Player();
    ASSERT_NE(car, nullptr);
    // A child stands in for the car's body, because ignoring collisions changes the layer of the
    // children and not of the root.
    auto* part = f.e().CreateObject("body", &car->transform);
    auto* stats = car->GetComponent<Statistics>();
    const Vector3 before = car->transform.position();
    rm->RespawnRacer(&car->transform, stats->lastPassedNode, 3.0f);
    f.world.Step(3);
    EXPECT_EQ(car->transform.position(), before);
    EXPECT_EQ(part->layer, engine::Layers::Default);

    f.RunToStart();
    // A driving car would be put back on the route in the next step, which would hide where the
    // respawn placed it.
    car->GetComponent<RouteDriver>()->driving = false;
    engine::Transform* node = stats->path[2];
    rm->RespawnRacer(&car->transform, node, 3.0f);
    f.world.Step();
    const Vector3 n = node->position();
    EXPECT_NEAR(Vector3::Distance(car->transform.position(), {n.x, n.y + 3, n.z}), 0, 1e-3f);
    EXPECT_LT(Vector3::Angle(car->transform.forward(), node->forward()), 0.5f);
    EXPECT_EQ(part->layer, engine::Layers::IgnoreCollision);
    EXPECT_EQ(car->layer, engine::Layers::Default);  // the root keeps its layer
    // 92 frames are just over 3 s, after which the body collides again.
    f.world.Step(30 * 3 + 2);
    EXPECT_EQ(part->layer, engine::Layers::Default);
}

TEST(RaceStart, EscapePausesAndResumeRestoresStoredVolume) {
    RaceFixture f;
    f.e().settings().SetFloat("Sound", 0.4f);
    race::RaceSceneValues v;
    v.totalRacers = 1;
    auto* rm = f.Build(v);
    f.world.Step(2);
    f.world.Tap(engine::KeyCode::Escape);
    EXPECT_TRUE(rm->racePaused);
    EXPECT_EQ(f.e().timeScale(), 0.0f);
    EXPECT_EQ(engine::AudioListener::volume(), 0.0f);
    // 200 frames would be more than 6 s of running time, well past the 3 s delay, so a countdown
    // that ignored the pause would have begun.
    f.world.Step(200);  // the countdown waits on game time
    EXPECT_FALSE(rm->startCountdown);
    f.world.Tap(engine::KeyCode::Escape);
    EXPECT_FALSE(rm->racePaused);
    EXPECT_EQ(f.e().timeScale(), 1.0f);
    // Pausing sets the listener to 0, so the old level cannot be read back from it; resuming takes
    // the stored "Sound" value.
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.4f);

    // Set by hand to stand for a finished race without driving one.
    rm->raceCompleted = true;
    f.world.Tap(engine::KeyCode::Escape);
    EXPECT_FALSE(rm->racePaused);  // no pause once the player has finished
}

}  // namespace

// A track scene started on its own names its AI cars from the racer-names text, in grid
// order, skipping blank lines; the player stays "You".
TEST(RaceFlow, StandaloneGridRacesUnderDriverNames) {
    racetest::RaceFixture f;
    // The first line ends in \r\n and an empty line follows. A carriage return left on the name
    // would make "Mara Quist" fail to match below.
    f.e().RegisterText("RacerNames", "Mara Quist\r\n\nTobin Arkwright\nLise Morrow\n");
    race::RaceSceneValues v;
    v.totalRacers = 4;
    v.playerStartRank = 4;
    v.opponentCars = {"TypeR_1", "TypeR_2", "TypeR_4"};
    f.Build(v);
    f.RunToStart();
    std::vector<std::string> names;
    for (engine::GameObject* car : f.e().FindGameObjectsWithTag("Opponent")) names.push_back(car->name);
    // Sorting makes the check independent of the order in which the engine finds the cars. It
    // proves which names are used, not which car carries which.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Lise Morrow", "Mara Quist", "Tobin Arkwright"}));
    ASSERT_NE(f.Player(), nullptr);
    EXPECT_EQ(f.Player()->name, "You");
}
