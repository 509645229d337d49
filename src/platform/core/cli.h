#pragma once
// The command line of the game.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct LaunchOptions {
    bool headless = false;
    std::optional<std::filesystem::path> dataDir;
    std::optional<uint64_t> seed;
    std::optional<std::string> scene;
    std::optional<std::string> autoplay;
    std::optional<long> frames;
    int windowWidth = 1280, windowHeight = 720;
    bool fullscreen = false;
    std::optional<float> screenshotAfter;  // s of game time
    std::filesystem::path screenshotFile;
    std::optional<std::string> raceType;  // a race variant for --scene
    std::optional<int> difficulty;        // 1..10, for the autoplay career
    std::optional<float> renderScale;     // 0 automatic, else 0.5..1 of the window for the 3D view
    bool help = false, version = false;
};

struct ParseResult {
    LaunchOptions options;
    std::string error;  // empty when the line was understood
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
std::string Usage(const std::string& program);
// $XDG_DATA_HOME/dustline, else ~/.local/share/dustline.
std::filesystem::path DefaultDataDir();

}  // namespace engine
