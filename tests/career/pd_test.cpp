/*
 * Checks how the persistent player state starts, survives scene changes and comes back from its
 * save file. Most cases follow one path: StartState runs the first frame, the test changes fields
 * or the file on disk, Restart drops the running game, and a second StartState shows what the file
 * preserved. Restart itself saves nothing, so a value that returns must have been written by
 * save(), a quit hook or the test. Files are compared byte for byte.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "career/gameData.h"
#include "career/pd.h"
#include "career/save_file.h"
#include "support/engine_fixture.h"

namespace fs = std::filesystem;
using engine::testing::TestWorld;

namespace {

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// bytes are on file before the next line runs.
void WriteFile(const fs::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
}

// The start scene: an object with the state on it, started by one frame.
pd* StartState(TestWorld& w) {
    auto* o = w.engine().CreateObject("persistentData");
    auto* state = o->AddComponent<pd>();
    w.Step();
    return state;
}

// Collects what is logged while alive.
struct LogCapture {
    // The sink holds a pointer to this object, so the destructor has to detach it. It sets the
    // sink to null and does not bring back an earlier one.
    std::vector<std::string> errors;
    LogCapture() {
        engine::Log::SetSink([this](engine::LogLevel l, const std::string& m) {
            if (l == engine::LogLevel::Error) errors.push_back(m);
        });
    }
    ~LogCapture() { engine::Log::SetSink(nullptr); }
};

// Signs with the team that needs rating 0 and plays two stages.
void PlayIntoSeason(pd& p) {
    gameData g;
    g.genData();
    p.league = g.league1;
    // genData leaves the league's grid empty, so the teams are put in here. Clearing isAI on entry
    // 0, Chariot, is what lets getPlayerTeam find the player's team after a reload.
    p.league->grid = g.teamsL1;
    p.league->grid[0]->isAI = false;
    p.league->grid[0]->points = 25;
    p.league->stage = 2;
    p.league->usesQ = true;
    p.league->distance = 25;
    p.league->difficulty = 3;
    p.teamName = "Chariot";
    p.rtg = 120;
    p.teamMoney = 800;
    p.coins = 40;
    p.tuPower = 93.5f;
    p.tuBrakes = 90;
    p.tuHandle = 100;
    p.playerName = "Kit";
    p.optDust = true;
    // Added to the TypeR_3 that a first start unlocks, so a reload should give both cars in this
    // order.
    p.uCars.push_back("TypeR_6");
}

}  // namespace

TEST(PersistentState, FirstStartWithoutASaveFile) {
    TestWorld w;
    pd* p = StartState(w);
    EXPECT_EQ(pd::persistentData, p);
    EXPECT_FALSE(p->league);
    EXPECT_EQ(p->playerName, "Player");
    EXPECT_EQ(p->coins + p->teamMoney + p->rtg, 0);
    EXPECT_EQ(p->tuPower + p->tuBrakes + p->tuHandle, 0);
    EXPECT_EQ(p->optMusic, 0.5f);
    EXPECT_FALSE(p->optDmg || p->optDust);
    EXPECT_EQ(p->uCars, std::vector<std::string>{"TypeR_3"});
    EXPECT_EQ(p->uTracks, std::vector<std::string>{"test1"});
    EXPECT_EQ(p->SRLaps, 5);
    EXPECT_EQ(p->SRDiff, 5);
    EXPECT_TRUE(p->optSRQ);
    EXPECT_EQ(p->menuAS, 1);
    EXPECT_EQ(p->menuLC, 2);
    EXPECT_EQ(w.engine().settings().GetString("MobileControlType"), "Touch");
    EXPECT_FALSE(fs::exists(w.dataDir() / "plrData.dat"));  // nothing saved yet
}

TEST(PersistentState, LeavesAChosenControlTypeAlone) {
    TestWorld w;
    // Set before the state starts, because the start is what fills in "Touch" when nothing has
    // been chosen.
    w.engine().settings().SetString("MobileControlType", "Tilt");
    StartState(w);
    EXPECT_EQ(w.engine().settings().GetString("MobileControlType"), "Tilt");
}

TEST(PersistentState, SurvivesSceneLoads) {
    TestWorld w;
    w.engine().RegisterScene("start", [](engine::Engine& e) { e.CreateObject("persistentData")->AddComponent<pd>(); });
    w.engine().RegisterScene("mainMenu", [](engine::Engine& e) { e.CreateObject("menu")->AddComponent<gameData>(); });
    w.engine().LoadSceneNow("start");
    w.Step();
    pd* p = pd::persistentData;
    ASSERT_NE(p, nullptr);
    p->coins = 77;
    w.engine().LoadScene("mainMenu");
    // Gives the requested load and the new scene's objects frames to run in before they are
    // checked.
    w.Step(2);
    // The same pointer, not just equal values: the object itself must outlive the scene that
    // created it.
    EXPECT_EQ(pd::persistentData, p);
    EXPECT_EQ(p->coins, 77);
    auto* menu = w.engine().FindObjectOfType<gameData>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->teamsL1.size(), 10u);  // built when the menu started
}

TEST(PersistentState, RestartMidSeasonKeepsTheLeagueAndResetsRating) {
    TestWorld w;
    pd* p = StartState(w);
    PlayIntoSeason(*p);
    ASSERT_TRUE(p->save());
    p->coins = 1000;  // changed after the last save and lost when the game is killed
    w.Restart();

    // This is a newly created state, so everything expected below has to come through the file.
    // Coins show which save counts: 40 was written, 1000 was not.
    p = StartState(w);
    ASSERT_TRUE(p->league);
    EXPECT_EQ(p->league->name, "Kestrovia");
    EXPECT_EQ(p->league->stage, 2);
    EXPECT_EQ(p->league->grid.size(), 10u);
    EXPECT_EQ(p->league->getPlayerTeam()->name, "Chariot");
    EXPECT_EQ(p->league->getPlayerTeam()->points, 25);
    EXPECT_EQ(p->league->distance, 25);
    EXPECT_TRUE(p->league->usesQ);
    EXPECT_EQ(p->teamMoney, 800);
    EXPECT_EQ(p->coins, 40);
    EXPECT_EQ(p->tuPower, 93.5f);
    EXPECT_EQ(p->tuBrakes, 90);
    EXPECT_EQ(p->playerName, "Kit");
    EXPECT_TRUE(p->optDust);
    EXPECT_EQ(p->uCars, (std::vector<std::string>{"TypeR_3", "TypeR_6"}));
    // Rating and team name were 120 and "Chariot" when saved, yet both start blank. The player's
    // team is still known through the league's grid.
    EXPECT_EQ(p->rtg, 0);
    EXPECT_EQ(p->teamName, "");
}

TEST(PersistentState, OrderlyQuitSaves) {
    TestWorld w;
    pd* p = StartState(w);
    p->coins = 55;
    p->optMusic = 0.25f;
    // There is no save() call in this test, so the quit hooks must do the writing.
    w.engine().RunQuitHooks();
    w.Restart();
    p = StartState(w);
    EXPECT_EQ(p->coins, 55);
    EXPECT_EQ(p->optMusic, 0.25f);
}

TEST(PersistentState, EmptyUnlockListsGetTheirFirstEntryBack) {
    TestWorld w;
    // Both unlock lists and the league stay at their defaults in this record. The name and volume
    // are set so that the test can tell a loaded file from a first start, which would give
    // "Player" and 0.5.
    pd::PlayerSave s;
    s.svdPlayerName = "Kit";
    s.svdOptMusic = 0.75f;
    WriteFile(w.dataDir() / "plrData.dat", savefile::Encode(s));
    pd* p = StartState(w);
    EXPECT_EQ(p->playerName, "Kit");
    EXPECT_EQ(p->optMusic, 0.75f);
    EXPECT_FALSE(p->league);
    EXPECT_EQ(p->uCars, std::vector<std::string>{"TypeR_3"});
    EXPECT_EQ(p->uTracks, std::vector<std::string>{"test1"});
}

TEST(PersistentState, DamagedSaveIsKeptAsideAndTheGameStartsAfresh) {
    TestWorld w;
    const fs::path file = w.dataDir() / "plrData.dat";
    std::string good;
    {
        pd* p = StartState(w);
        PlayIntoSeason(*p);
        ASSERT_TRUE(p->save());
        good = ReadFile(file);
    }
    // The second round damages the file again while the first round's "plrData.dat.bad" is still
    // there, so the copy must take the next free name, "plrData.dat.bad.1".
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::string damaged = good.substr(0, good.size() / 2);
        WriteFile(file, damaged);
        w.Restart();
        // Has to exist before StartState, since the file is read, and the error logged, during the
        // start.
        LogCapture log;
        pd* p = StartState(w);
        ASSERT_FALSE(log.errors.empty());
        // rfind with position 0 matches only at the beginning, so the byte offset after this
        // prefix is left open.
        EXPECT_EQ(log.errors[0].rfind("Failed to deserialize. Reason: truncated at byte", 0), 0u) << log.errors[0];
        const fs::path kept = w.dataDir() / (round == 0 ? "plrData.dat.bad" : "plrData.dat.bad.1");
        EXPECT_EQ(ReadFile(kept), damaged);
        // The damaged file must be moved, not copied: its old name is free again until the next
        // save.
        EXPECT_FALSE(fs::exists(file));
        // First-run values, and a usable game.
        EXPECT_FALSE(p->league);
        EXPECT_EQ(p->playerName, "Player");
        EXPECT_EQ(p->coins, 0);
        EXPECT_EQ(p->uCars, std::vector<std::string>{"TypeR_3"});
        EXPECT_EQ(p->uTracks, std::vector<std::string>{"test1"});
        EXPECT_EQ(p->optMusic, 0.5f);
        EXPECT_EQ(p->menuLC, 2);
        // The next save writes a fresh good file.
        p->coins = 5;
        ASSERT_TRUE(p->save());
        auto back = savefile::Decode(ReadFile(file));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->svdCoins, 5);
    }
}

TEST(PersistentState, InterruptedOrFailedSaveLeavesThePreviousFile) {
    TestWorld w;
    const fs::path file = w.dataDir() / "plrData.dat";
    pd* p = StartState(w);
    p->coins = 10;
    ASSERT_TRUE(p->save());
    const std::string before = ReadFile(file);

    // Killed half way through writing: the temporary file is left half written.
    p->coins = 20;
    // Encodes the 20 coins without saving them, so the real file still holds 10 when half of this
    // text is put under the temporary name.
    std::string next = savefile::Encode(p->MakeSave());
    WriteFile(w.dataDir() / "plrData.dat.tmp", next.substr(0, next.size() / 2));
    w.Restart();
    p = StartState(w);
    EXPECT_EQ(p->coins, 10);

    // A write that fails (here: the temporary file cannot be created) is reported.
    fs::remove(w.dataDir() / "plrData.dat.tmp");
    // A directory with the temporary file's name makes opening that file for writing fail.
    fs::create_directory(w.dataDir() / "plrData.dat.tmp");
    p->coins = 30;
    LogCapture log;
    EXPECT_FALSE(p->save());
    EXPECT_FALSE(log.errors.empty());
    // Compared with the bytes from the first save, so neither the 20 nor the 30 coins may have
    // reached the file.
    EXPECT_EQ(ReadFile(file), before);
}
