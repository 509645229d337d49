/*
 * Exercises the save codec in both directions: a PlayerSave goes to bytes and back, and the same
 * data goes through its JSON form. MidSeason() supplies the league most tests start from, and each
 * test then compares, edits or damages its own copy. Whole saves are compared through their JSON
 * form or its text, so one check spans every field written there. The failure tests run tables of
 * broken inputs and require a SaveError, mostly one whose message contains a given phrase.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "career/gameData.h"
#include "career/save_file.h"
#include "platform/nrbf/nrbf.h"

using json = nlohmann::ordered_json;

namespace {

// A save in the middle of a season: the player signed with team 3, two stages driven.
pd::PlayerSave MidSeason() {
    // Each call generates a new game, so a test may change the league behind svdLeague without
    // affecting another save.
    gameData g;
    g.genData();
    auto league = g.league1;
    league->grid = g.teamsL1;
    // Entry 3 becomes the one human driver. The round trip relies on this to find the player's
    // team, and a later test undoes it to get a league that is refused. The non-ASCII name sends
    // multi-byte characters through the string encoding.
    league->grid[3]->isAI = false;
    league->grid[3]->aiDriver = "Zoë Ångström";
    league->stage = 2;
    league->usesQ = true;
    league->loadQ = true;
    league->distance = 50;
    league->difficulty = 7;
    league->rvt = 1;
    for (size_t i = 0; i < league->grid.size(); ++i) {
        // Gives unsorted points: entries 0 to 4 get 0, 3, 6, 2 and 5.
        league->grid[i]->points = int(i * 3 % 7);
        // Steps of an eighth are exact in binary, so entry 3 holds precisely 60.375.
        league->grid[i]->qTime = 60.0f + float(i) / 8;
    }
    pd::PlayerSave s;
    s.svdLeague = league;
    s.svdPlayerName = "Player";
    s.svdTuPower = 87.5f;
    s.svdTuBrakes = 100;
    s.svdTuHandle = 0.1f;
    s.svdTeamMoney = 1234;
    s.svdCoins = 99;
    s.svdUCars = {"TypeR_3", "TypeR_6"};
    s.svdUTracks = {"test1"};
    s.svdOptMusic = 0.5f;
    s.svdOptDust = true;
    s.svdOptDmg = false;
    return s;
}

size_t Occurrences(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}

}  // namespace

TEST(SaveFile, RoundTripOfASeasonInProgress) {
    pd::PlayerSave s = MidSeason();
    std::string bytes = savefile::Encode(s);
    auto back = savefile::Decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(savefile::ToJson(*back), savefile::ToJson(s));
    EXPECT_EQ(back->svdLeague->getPlayerTeam()->name, "Power");

    // The stream as the peer writes it: one library, the root class, each string once.
    auto root = engine::nrbf::Read(bytes);
    ASSERT_TRUE(root.object());
    EXPECT_EQ(root.object()->name, "pd+PlayerSave");
    EXPECT_EQ(root.object()->library, savefile::kLibrary);
    const std::string lib = savefile::kLibrary;
    // The stream header takes 17 bytes, a type byte and four 32-bit integers. Next come the
    // library record's type 0x0c, its 32-bit id 2 and the name behind a length byte. One byte is
    // enough only for names under 128 bytes. The explicit 5 keeps the zero bytes in the literal.
    EXPECT_EQ(bytes.substr(17, 6 + lib.size()), std::string("\x0c\x02\0\0\0", 5) + char(lib.size()) + lib);
    // The 07 is the length prefix of "Chariot". The literal is split because C is a hex digit and
    // would otherwise be read as part of the escape. A count of one means the later uses refer
    // back to the first string.
    EXPECT_EQ(Occurrences(bytes, "\x07" "Chariot"), 1u);  // a name and three models
    auto* league = root.object()->Find("svdLeague")->value.object();
    auto* grid = league->Find("grid")->value.object();
    EXPECT_EQ(grid->Find("_items")->type, engine::nrbf::TypeInfo::Class("careerTeam[]", savefile::kLibrary));
}

TEST(SaveFile, NoLeagueAndNullRoot) {
    pd::PlayerSave s;
    s.svdPlayerName = "Solo";
    auto back = savefile::Decode(savefile::Encode(s));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->svdLeague);
    EXPECT_EQ(back->svdPlayerName, "Solo");
    // A 17-byte header with root id 0 followed directly by the end record 0x0b is a valid stream
    // without an object. It decodes to an empty result, whereas a zero-length input throws.
    EXPECT_FALSE(savefile::Decode(std::string("\0\0\0\0\0\xff\xff\xff\xff\x01\0\0\0\0\0\0\0\x0b", 18)));
}

TEST(SaveFile, JsonFormKeepsNullsOrderAndExactFloats) {
    json j = savefile::ToJson(MidSeason());
    j["svdPlayerName"] = nullptr;
    j["svdUCars"] = json::array({"TypeR_3", nullptr});
    j["svdUTracks"] = nullptr;
    // JSON has no literals for non-finite numbers, so they travel as strings.
    j["svdTuPower"] = "NaN";
    j["svdTuBrakes"] = "-Infinity";
    j["svdTuHandle"] = savefile::FloatToJson(-0.0f);
    j["svdCoins"] = std::numeric_limits<int32_t>::min();
    j["svdLeague"]["grid"][0]["qTime"] = savefile::FloatToJson(std::numeric_limits<float>::denorm_min());
    json back = savefile::DecodeToJson(savefile::EncodeFromJson(j));
    // Text is compared because -0.0 equals 0.0 as a number, so a lost sign would go unnoticed.
    EXPECT_EQ(back.dump(), j.dump());

    std::string text = back.dump();
    EXPECT_LT(text.find("\"svdLeague\""), text.find("\"svdPlayerName\""));
    // Alphabetical order would put svdOptDmg first, so this fails if the keys are ever sorted.
    EXPECT_LT(text.find("\"svdOptDust\""), text.find("\"svdOptDmg\""));
    EXPECT_NE(text.find("\"svdTuHandle\":-0.0"), std::string::npos);
    EXPECT_NE(text.find("\"svdTuHandle\":-0.0"), std::string::npos);
    EXPECT_NE(text.find("\"svdTuPower\":\"NaN\""), std::string::npos);
    // The trailing comma proves that the number ends there.
    EXPECT_NE(text.find("\"svdTuHandle\":-0.0,"), std::string::npos);
    EXPECT_NE(text.find("\"svdOptMusic\":0.5"), std::string::npos);
    EXPECT_NE(text.find("\"qTime\":1e-45"), std::string::npos);

    // Floats print as the shortest text that reads back to the same float.
    struct Row { float f; const char* text; };
    // A whole number keeps its ".0", so 100 prints as "100.0" and still reads as a float.
    for (Row r : {Row{0.1f, "0.1"}, Row{87.5f, "87.5"}, Row{3.4028235e38f, "3.4028235e+38"}, Row{100, "100.0"}})
        EXPECT_EQ(savefile::FloatToJson(r.f).dump(), r.text);
    for (float f : {0.1f, 1.0f / 3, 60.125f, -7e-20f, std::numeric_limits<float>::max()})
        EXPECT_EQ(savefile::FloatFromJson(savefile::FloatToJson(f)), f);
}

TEST(SaveFile, ClearErrorsForWhatIsNotASave) {
    struct Row { const char* what; std::string bytes; const char* message; };
    std::string good = savefile::Encode(MidSeason());
    auto other = std::make_shared<engine::nrbf::ClassObject>();
    other->name = "SomethingElse";
    other->library = savefile::kLibrary;
    std::string wrongRoot = engine::nrbf::Write(engine::nrbf::Value(other));
    std::string corrupt = good;
    // What the reader meets at the changed byte depends on the layout of the stream, so this case
    // checks only the exception type and stays out of the table.
    corrupt[corrupt.size() / 2] = char(0x63);
    const Row rows[] = {
        {"text", "hello world", "not a save file"},
        {"empty", "", "not a save file"},
        {"truncated", good.substr(0, good.size() - 40), "truncated at byte"},
        {"another class", wrongRoot, "root is not a PlayerSave"},
        {"string root", engine::nrbf::Write(engine::nrbf::Value(std::string("x"))), "root is not a PlayerSave"},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        try {
            savefile::Decode(r.bytes);
            // Reached only when Decode returns normally. An exception of another type passes the
            // catch and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const savefile::SaveError& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(savefile::Decode(corrupt), savefile::SaveError);

    // A league the game could not run is refused rather than half-loaded.
    auto noPlayer = MidSeason();
    noPlayer.svdLeague->grid[3]->isAI = true;
    EXPECT_THROW(savefile::Decode(savefile::Encode(noPlayer)), savefile::SaveError);
    auto pastEnd = MidSeason();
    pastEnd.svdLeague->stage = 7;
    EXPECT_THROW(savefile::Decode(savefile::Encode(pastEnd)), savefile::SaveError);
}

TEST(SaveFile, JsonErrorsNameTheField) {
    json j = savefile::ToJson(MidSeason());
    struct Row { const char* what; std::function<void(json&)> edit; const char* message; };
    // The values sit just outside what a field can hold: 3000000000 exceeds the 32-bit maximum of
    // 2147483647, and 1e300 is a finite double but overflows a float. The number 1 is not taken as
    // a boolean, and an unknown key is reported with the path and index of its object.
    const Row rows[] = {
        {"int too big", [](json& x) { x["svdCoins"] = 3000000000LL; }, "PlayerSave.svdCoins must be a 32-bit integer"},
        {"float text", [](json& x) { x["svdTuPower"] = "fast"; }, "PlayerSave.svdTuPower must be a 32-bit float"},
        {"float too big", [](json& x) { x["svdTuPower"] = 1e300; }, "svdTuPower"},
        {"missing", [](json& x) { x.erase("svdOptDmg"); }, "missing the field \"svdOptDmg\""},
        {"unknown", [](json& x) { x["svdLeague"]["grid"][2]["colour"] = 1; }, "PlayerSave.svdLeague.grid[2] has an unknown field"},
        {"bool", [](json& x) { x["svdLeague"]["usesQ"] = 1; }, "svdLeague.usesQ must be true or false"},
        {"list", [](json& x) { x["svdUCars"] = "TypeR_3"; }, "svdUCars must be an array"},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Each edit works on a fresh copy, so damage from one row cannot hide the error of the
        // next.
        json e = j;
        r.edit(e);
        try {
            savefile::EncodeFromJson(e);
            ADD_FAILURE() << "accepted";
        } catch (const savefile::SaveError& err) {
            EXPECT_NE(std::string(err.what()).find(r.message), std::string::npos) << err.what();
        }
    }
}
