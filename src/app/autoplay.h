#pragma once
// Scenarios in which the game plays itself (tests, CI, benchmarks).

#include <functional>
#include <string>
#include <vector>

#include "platform/core/cli.h"
#include "platform/core/engine.h"

namespace app {

struct AutoplayScenario {
    std::string name;
    std::string description;
    // Sets the scenario up before the first scene loads (e.g. adds a persistent driver).
    std::function<void(engine::Engine&, const engine::LaunchOptions&)> install;
    // The player's car keeps its human driver (keyboard input) instead of the AI driver
    // every other scenario gives it.
    bool humanDriver = false;
};

const std::vector<AutoplayScenario>& AutoplayScenarios();
const AutoplayScenario* FindAutoplayScenario(const std::string& name);

}  // namespace app
