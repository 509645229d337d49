/*
 * Runs the save tool in-process through RunSaveTool, capturing its output, its error text and its
 * exit code. One test dumps a peer save to JSON, writes that back to a binary file and dumps it
 * again, expecting equal data. The other checks the message and exit code of each failure. Files
 * the tests create go in a TempDir, which is deleted when the test ends.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "career/save_file.h"
#include "career/save_tool.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp replaces the XXXXXX in place, so it needs a writable string and t then holds the
        // real path.
        std::string t = (fs::temp_directory_path() / "dustline-savetool-XXXXXX").string();
        if (!::mkdtemp(t.data())) throw std::runtime_error("mkdtemp");
        path = t;
    }
    ~TempDir() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

int Tool(std::vector<std::string> args, std::string& out, std::string& err) {
    std::ostringstream o, e;
    int rc = RunSaveTool(args, o, e);
    // Both strings are replaced on every call, so a caller must use the earlier output before
    // running the tool again.
    out = o.str();
    err = e.str();
    return rc;
}

}  // namespace

TEST(SaveTool, DumpThenWriteGivesTheSameSave) {
    TempDir dir;
    const std::string peer = std::string(DUSTLINE_TEST_DATA) + "/career/peer/mid_season.dat";
    std::string out, err;
    ASSERT_EQ(Tool({"dump", peer}, out, err), 0) << err;
    auto dumped = nlohmann::ordered_json::parse(out);
    EXPECT_EQ(dumped.begin().key(), "svdLeague");
    EXPECT_EQ(dumped["svdLeague"]["name"], "Kestrovia");

    const std::string json = (dir.path / "save.json").string(), dat = (dir.path / "plrData.dat").string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tool opens it.
    std::ofstream(json) << out;
    ASSERT_EQ(Tool({"write", json, dat}, out, err), 0) << err;
    std::string again;
    ASSERT_EQ(Tool({"dump", dat}, again, err), 0);
    EXPECT_EQ(nlohmann::ordered_json::parse(again), dumped);
}

TEST(SaveTool, ClearMessagesAndExitCodes) {
    TempDir dir;
    const std::string text = (dir.path / "notes.txt").string(), bad = (dir.path / "bad.json").string();
    std::ofstream(text) << "hello";
    // A null league is acceptable, so the error concerns the next field, svdPlayerName.
    std::ofstream(bad) << R"({"svdLeague": null})";
    struct Row { std::vector<std::string> args; int rc; const char* message; };
    // Exit code 1 means the command was understood but its file failed; 2 means the command line
    // itself was wrong.
    const Row rows[] = {
        {{"dump", (dir.path / "missing.dat").string()}, 1, "cannot open"},
        {{"dump", text}, 1, "not a save file"},
        {{"write", text, (dir.path / "o.dat").string()}, 1, "not valid JSON"},
        {{"write", bad, (dir.path / "o.dat").string()}, 1, "missing the field \"svdPlayerName\""},
        {{"dump"}, 2, "usage"},
        {{"frobnicate", "x"}, 2, "usage"},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.args[0]);
        std::string out, err;
        EXPECT_EQ(Tool(r.args, out, err), r.rc);
        EXPECT_NE(err.find(r.message), std::string::npos) << err;
    }
    // Both failing write rows name this file, so a rejected input must not leave output behind.
    EXPECT_FALSE(fs::exists(dir.path / "o.dat"));
}
