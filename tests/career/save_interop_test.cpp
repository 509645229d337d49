// The save file against the real peer, .NET's BinaryFormatter on Mono: streams it wrote
// (kept under tests/data/career/peer, and written afresh when Mono is installed) must read
// as the values it serialised, and streams we write must read back in Mono as the same
// values in the same classes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "career/save_file.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

const fs::path kData = fs::path(DUSTLINE_TEST_DATA) / "career";

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The peer writes floats as their bit pattern; bring ours into that form.
json FloatsAsBits(json j) {
    static const std::set<std::string> floats = {"svdTuPower", "svdTuBrakes", "svdTuHandle", "svdOptMusic", "bonus", "qTime"};
    if (j.is_object()) {
        for (auto& [k, v] : j.items()) {
            if (floats.count(k)) {
                auto f = savefile::FloatFromJson(v);
                uint32_t bits = 0;
                if (f) std::memcpy(&bits, &*f, 4);
                char buf[32];
                std::snprintf(buf, sizeof buf, "bits:%08X", bits);
                v = f ? json(buf) : json("not a float");
            } else {
                v = FloatsAsBits(v);
            }
        }
    } else if (j.is_array()) {
        for (auto& e : j) e = FloatsAsBits(e);
    }
    return j;
}

// NaN keeps its payload through our JSON form only as the quiet NaN; compare it as such.
json CanonicalNaN(json j) {
    if (j.is_string() && j.get<std::string>().rfind("bits:", 0) == 0) {
        uint32_t bits = uint32_t(std::stoul(j.get<std::string>().substr(5), nullptr, 16));
        if ((bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu)) return "NaN";
        return j;
    }
    if (j.is_structured())
        for (auto& e : j) e = CanonicalNaN(e);
    return j;
}

std::vector<std::string> Cases(const fs::path& dir) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".dat") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

int Shell(const std::string& cmd) { return std::system(cmd.c_str()); }

}  // namespace

TEST(SaveInterop, ReadsWhatThePeerWrote) {
    auto names = Cases(kData / "peer");
    ASSERT_GE(names.size(), 8u);
    for (auto& name : names) {
        SCOPED_TRACE(name);
        json ours = savefile::DecodeToJson(ReadFile(kData / "peer" / (name + ".dat")));
        json theirs = json::parse(ReadFile(kData / "peer" / (name + ".json")));
        EXPECT_EQ(CanonicalNaN(FloatsAsBits(ours)), CanonicalNaN(theirs));
        // What we write from it reads back the same.
        EXPECT_EQ(savefile::DecodeToJson(savefile::EncodeFromJson(ours)), ours);
    }
}

TEST(SaveInterop, LivePeerBothWays) {
    const bool required = std::getenv("DUSTLINE_REQUIRE_PEER") != nullptr;
    if (Shell("command -v mcs >/dev/null 2>&1 && command -v mono >/dev/null 2>&1") != 0) {
        if (required) FAIL() << "DUSTLINE_REQUIRE_PEER is set but mcs/mono are not installed";
        GTEST_SKIP() << "Mono (mcs, mono) not installed";
    }
    std::string tmpl = (fs::temp_directory_path() / "dustline-peer-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    fs::create_directories(dir / "theirs");
    fs::create_directories(dir / "ours");
    const std::string exe = (dir / "Dustline.exe").string();
    ASSERT_EQ(Shell("mcs -nologo -out:'" + exe + "' '" + (kData / "PlayerSaveInterop.cs").string() + "' >'" +
                  (dir / "mcs.log").string() + "' 2>&1"),
              0)
        << ReadFile(dir / "mcs.log");
    ASSERT_EQ(Shell("mono '" + exe + "' write '" + (dir / "theirs").string() + "'"), 0);

    auto names = Cases(dir / "theirs");
    ASSERT_GE(names.size(), 8u);
    for (auto& name : names) {
        SCOPED_TRACE(name);
        const json theirs = json::parse(ReadFile(dir / "theirs" / (name + ".json")));
        // (a) Their stream, our reader.
        json ours = savefile::DecodeToJson(ReadFile(dir / "theirs" / (name + ".dat")));
        EXPECT_EQ(CanonicalNaN(FloatsAsBits(ours)), CanonicalNaN(theirs));
        // (b) Our stream, their reader, into the same classes.
        const fs::path mine = dir / "ours" / (name + ".dat");
        std::ofstream(mine, std::ios::binary) << savefile::EncodeFromJson(ours);
        const fs::path out = dir / "ours" / (name + ".json");
        ASSERT_EQ(Shell("mono '" + exe + "' read '" + mine.string() + "' >'" + out.string() + "'"), 0);
        EXPECT_EQ(CanonicalNaN(json::parse(ReadFile(out))), CanonicalNaN(theirs));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
