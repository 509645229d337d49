// dustline: the game's entry point. Parses the command line, opens the data folder,
// wires the game onto the engine and runs it.

#include <iostream>

#include "app/autoplay.h"
#include "app/game.h"
#include "career/save_tool.h"
#include "platform/core/cli.h"
#include "platform/core/engine.h"

// Returns 0 after help or version, 1 when the engine or the media fail to start, and 2 for a
// command line, scenario or scene that is not accepted; otherwise the save tool or the game loop
// decides the status.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // `dustline save ...` inspects and repairs save files without starting the game.
    if (!args.empty() && args[0] == "save")
        return RunSaveTool(std::vector<std::string>(args.begin() + 1, args.end()), std::cout, std::cerr);
    auto parsed = engine::ParseCommandLine(args);
    const std::string program = "dustline";
    if (!parsed.error.empty()) {
        std::cerr << program << ": " << parsed.error << "\n" << engine::Usage(program);
        return 2;
    }
    const engine::LaunchOptions& opts = parsed.options;
    if (opts.help) {
        std::cout << engine::Usage(program);
        return 0;
    }
    if (opts.version) {
        std::cout << program << " " << DUSTLINE_VERSION << "\n";
        return 0;
    }
    // Looked up before the engine is built, so a mistyped name ends here without starting
    // anything. The pointer stays null when no scenario was asked for.
    const app::AutoplayScenario* scenario = nullptr;
    if (opts.autoplay) {
        scenario = app::FindAutoplayScenario(*opts.autoplay);
        if (!scenario) {
            std::cerr << program << ": unknown autoplay scenario '" << *opts.autoplay << "'; known:";
            for (auto& s : app::AutoplayScenarios()) std::cerr << " " << s.name;
            std::cerr << "\n";
            return 2;
        }
    }

    engine::EngineConfig cfg;
    cfg.headless = opts.headless;
    cfg.dataDir = opts.dataDir.value_or(engine::DefaultDataDir());
    cfg.seed = opts.seed;
    std::unique_ptr<engine::Engine> eng;
    try {
        eng = std::make_unique<engine::Engine>(cfg);
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << "\n";
        return 1;
    }
    engine::InstallSignalHandlers();
    try {
        app::InitMedia(*eng, opts);
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << "\n";
        return 1;
    }
    app::RegisterGame(*eng, opts);
    // A refusal here counts as a usage error, hence 2 rather than the 1 of the start-up failures
    // above.
    if (std::string error; !app::ApplyGameOptions(opts, error)) {
        std::cerr << program << ": " << error << "\n";
        return 2;
    }

    // Without a scene option the game opens on its start scene. The name can be checked only now,
    // because it is the engine that knows the scenes.
    std::string first = opts.scene.value_or(app::kStartScene);
    if (!eng->HasScene(first)) {
        std::cerr << program << ": unknown scene '" << first << "'; known:";
        for (auto& n : eng->SceneNames()) std::cerr << " " << n;
        std::cerr << "\n";
        return 2;
    }
    // The scenario goes in before the first scene loads, so it is in place from that scene's
    // beginning.
    if (scenario) scenario->install(*eng, opts);
    eng->LoadSceneNow(first);
    int rc = eng->Run(opts.frames);
    return rc;
}
