/*
 * Follows the settings store to disk and back: values saved by one store are read by another, a
 * quit saves while a plain restart does not, and an unreadable file is copied aside while the
 * store starts empty. The data folder of a TestWorld outlives Restart, so what the new engine
 * reads shows what really reached the disk. The last test checks the atomic file write by itself.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/settings.h"
#include "support/engine_fixture.h"

using namespace engine;
using engine::testing::TestWorld;

TEST(Settings, TypedValuesSurviveARestartAndWrongTypesGiveTheDefault) {
    TestWorld w;
    SettingsStore& s = w.engine().settings();
    s.SetString("PlayerName", "Ana \"Dust\" Ribeiro");
    s.SetInt("Currency", 10000);
    s.SetFloat("Sound", 0.25f);
    s.SetFloat("BestTimeFloattest1", 41.37f);
    s.DeleteKey("BestTimeFloattest1");
    ASSERT_TRUE(s.Save());

    // This store is built from the file path alone, so the checks below see what Save wrote,
    // including the deletion, and not the memory of `s`.
    SettingsStore again(s.file());
    EXPECT_EQ(again.GetString("PlayerName"), "Ana \"Dust\" Ribeiro");
    EXPECT_EQ(again.GetInt("Currency"), 10000);
    EXPECT_FLOAT_EQ(again.GetFloat("Sound", 1), 0.25f);
    EXPECT_FALSE(again.HasKey("BestTimeFloattest1"));
    // A typed get of a key stored with another type gives the default.
    EXPECT_EQ(again.GetInt("PlayerName", -1), -1);
    EXPECT_FLOAT_EQ(again.GetFloat("Currency", 7), 7.0f);
    EXPECT_EQ(again.GetString("Sound", "none"), "none");
    again.DeleteAll();
    EXPECT_FALSE(again.HasKey("Currency"));
}

TEST(Settings, QuitSavesTheStoreAndACrashKeepsTheLastSave) {
    TestWorld w;
    w.engine().settings().SetInt("Laps", 5);
    w.engine().settings().Save();
    w.engine().settings().SetInt("Laps", 9);
    w.Restart();  // discarded without quitting: the unsaved 9 is gone, the saved 5 is not
    EXPECT_EQ(w.engine().settings().GetInt("Laps"), 5);
    w.engine().settings().SetInt("Laps", 7);
    w.engine().Quit(0);
    // Run still returns the code given to Quit beforehand. Nothing calls Save after the 7 is set,
    // so finding it after the restart shows that quitting saved it.
    EXPECT_EQ(w.engine().Run(), 0);
    w.Restart();
    EXPECT_EQ(w.engine().settings().GetInt("Laps"), 7);
    EXPECT_FALSE(std::filesystem::exists(w.dataDir() / "settings.json.tmp"));
}

TEST(Settings, ADamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* what;
        const char* content;
    };
    const Case cases[] = {
        {"truncated", "{\"version\":1,\"values\":{\"Laps\":{\"type\":\"int\",\"va"},
        {"binary junk", "\x01\x02\xff\xfe"},
        {"wrong shape", "[1,2,3]"},
        {"unknown type", "{\"version\":1,\"values\":{\"Laps\":{\"type\":\"blob\",\"value\":1}}}"},
        {"type mismatch", "{\"version\":1,\"values\":{\"Laps\":{\"type\":\"int\",\"value\":\"x\"}}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own world, and its damaged copy is expected under number 1 every time.
        TestWorld w;
        auto file = w.dataDir() / "settings.json";
        { std::ofstream(file) << c.content; }
        w.Restart();
        EXPECT_TRUE(w.engine().settings().values().empty());
        std::ifstream kept(w.dataDir() / "settings.json.damaged-1");
        std::string back((std::istreambuf_iterator<char>(kept)), {});
        EXPECT_EQ(back, c.content);
        // The next save writes a good file and leaves the damaged copy alone.
        w.engine().settings().SetInt("Laps", 3);
        EXPECT_TRUE(w.engine().settings().Save());
        EXPECT_TRUE(std::filesystem::exists(w.dataDir() / "settings.json.damaged-1"));
    }
}

TEST(Settings, AtomicWriteReplacesWholeFiles) {
    TestWorld w;
    auto f = w.dataDir() / "x.dat";
    ASSERT_TRUE(WriteFileAtomically(f, std::string(100000, 'a')));
    // If the file were overwritten in place without being cut, 99,995 bytes of the first write
    // would remain.
    ASSERT_TRUE(WriteFileAtomically(f, "short"));
    std::ifstream in(f);
    std::string s((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(s, "short");
    EXPECT_FALSE(WriteFileAtomically(w.dataDir() / "no/such/folder/x", "y"));
}
