// Damaged data files, many at once: every track and car file and the settings store get
// seeded random damage (bytes flipped, cut short, values swapped for values of the wrong
// kind, fields dropped). Each must either load or fail with an error naming the file and
// the field; a crash, a hang or any other exception is a fault. The long-running version
// of this is the libFuzzer targets in tools/fuzz/.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "content/car.h"
#include "content/track.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << s;
}

// Every value of a JSON document, by pointer, so that one can be picked at random.
void Pointers(const json& j, const json::json_pointer& at, std::vector<json::json_pointer>& out) {
    out.push_back(at);
    if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it) Pointers(it.value(), at / it.key(), out);
    else if (j.is_array())
        for (size_t i = 0; i < j.size(); ++i) Pointers(j[i], at / i, out);
}

// Values of the wrong kind or out of any sensible range.
json Strange(std::mt19937& rng) {
    static const json values[] = {nullptr, "x", "", -1, 0, 1e30, -1e30, 2147483648.0, 1e-30, true,
                                  json::array(), json::object(), json::array({1, 2}), 100000, -100000};
    return values[std::uniform_int_distribution<size_t>(0, std::size(values) - 1)(rng)];
}

// One random damage of `text`. `structural` says whether the result is still JSON.
std::string Damage(const std::string& text, std::mt19937& rng, bool& structural) {
    std::uniform_int_distribution<int> kind(0, 9);
    int k = kind(rng);
    structural = k >= 3;
    if (k == 0) {  // cut short
        return text.substr(0, std::uniform_int_distribution<size_t>(0, text.size())(rng));
    }
    if (k == 1 || k == 2) {  // a few bytes changed
        std::string s = text;
        for (int n = 0; n < 1 + k * 3 && !s.empty(); ++n)
            s[std::uniform_int_distribution<size_t>(0, s.size() - 1)(rng)] =
                static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
        return s;
    }
    json doc = json::parse(text);
    std::vector<json::json_pointer> ptrs;
    Pointers(doc, json::json_pointer(), ptrs);
    auto p = ptrs[std::uniform_int_distribution<size_t>(1, ptrs.size() - 1)(rng)];
    if (k == 3) {  // a field or element dropped
        json& parent = doc.at(p.parent_pointer());
        if (parent.is_object()) parent.erase(p.back());
        else parent.erase(parent.begin() + static_cast<long>(std::stoul(p.back())));
    } else {
        doc.at(p) = Strange(rng);
    }
    return doc.dump(1);
}

template <class Read>
void DamageAndRead(const fs::path& good, const fs::path& scratch, int rounds, unsigned seed, Read read) {
    const std::string text = ReadAll(good);
    ASSERT_FALSE(text.empty()) << good;
    std::mt19937 rng(seed);
    int refused = 0;
    for (int r = 0; r < rounds; ++r) {
        bool structural = false;
        const std::string bad = Damage(text, rng, structural);
        WriteAll(scratch, bad);
        try {
            read(scratch.string());
        } catch (const content::AssetError& e) {
            ++refused;
            EXPECT_NE(std::string(e.what()).find(scratch.string()), std::string::npos)
                << "the error does not name the file: " << e.what();
            if (structural) {
                EXPECT_FALSE(e.field().empty()) << "no field named for round " << r << ": " << e.what();
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << good.filename() << " round " << r << ": not an asset error: " << e.what() << "\n"
                          << bad.substr(0, 400);
        }
    }
    EXPECT_GT(refused, rounds / 4) << "most damage should be refused";
}

TEST(BadInput, DamagedTrackFilesAreRefusedWithFileAndField) {
    const fs::path dir = engine::Engine::AssetDir() / "tracks";
    const fs::path scratch = fs::temp_directory_path() / ("dustline_bad_track_" + std::to_string(getpid()) + ".json");
    unsigned seed = 1;
    for (const std::string& scene : content::TrackScenes())
        DamageAndRead(dir / (scene + ".json"), scratch, 80, seed++, [](const std::string& p) { content::ReadTrackFile(p); });
    fs::remove(scratch);
}

TEST(BadInput, DamagedCarFilesAreRefusedWithFileAndField) {
    const fs::path dir = engine::Engine::AssetDir() / "cars";
    const fs::path scratch = fs::temp_directory_path() / ("dustline_bad_car_" + std::to_string(getpid()) + ".json");
    unsigned seed = 100;
    for (const std::string& id : content::CarIds())
        DamageAndRead(dir / (id + ".json"), scratch, 80, seed++, [](const std::string& p) { content::ReadCarFile(p); });
    fs::remove(scratch);
}

TEST(BadInput, MissingAndEmptyAssetFilesAreRefusedWithTheirPath) {
    const fs::path missing = fs::temp_directory_path() / "dustline_no_such_track.json";
    fs::remove(missing);
    for (auto read : {+[](const std::string& p) { content::ReadTrackFile(p); },
                      +[](const std::string& p) { content::ReadCarFile(p); }}) {
        try {
            read(missing.string());
            ADD_FAILURE() << "a missing file loaded";
        } catch (const content::AssetError& e) {
            EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
        }
    }
    // The game's own loaders log and answer null instead of throwing.
    EXPECT_EQ(content::LoadTrack("no-such-track"), nullptr);
    EXPECT_EQ(content::LoadCar("no-such-car"), nullptr);
}

// Settings files damaged at random: the store starts empty or with what it could read,
// never crashes, and keeps the damaged file aside; a store written after that reads back.
TEST(BadInput, DamagedSettingsFilesNeverStopTheGame) {
    engine::testing::TestWorld w;
    engine::SettingsStore& s = w.engine().settings();
    s.SetString("PlayerName", "Dana");
    s.SetInt("Currency", 2500);
    s.SetFloat("BestTimeFloattest3", 51.25f);
    for (int i = 0; i < 20; ++i) s.SetInt("Upgrade" + std::to_string(i), i);
    ASSERT_TRUE(s.Save());
    const std::string good = ReadAll(s.file());
    const fs::path dir = w.dataDir() / "settings-damage";
    fs::create_directories(dir);
    std::mt19937 rng(7);
    for (int r = 0; r < 120; ++r) {
        const fs::path file = dir / ("settings" + std::to_string(r) + ".json");
        bool structural = false;
        WriteAll(file, Damage(good, rng, structural));
        {
            engine::SettingsStore damaged(file);
            (void)damaged.GetInt("Currency");
            (void)damaged.GetString("PlayerName");
            damaged.SetInt("Laps", 3);
            ASSERT_TRUE(damaged.Save());
        }
        engine::SettingsStore again(file);
        EXPECT_EQ(again.GetInt("Laps"), 3) << "round " << r;
    }
}

}  // namespace
