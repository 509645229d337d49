#pragma once
// gameData: the game's built-in content, built in code afresh at every start of the
// menu scene, so that each visit to the menu works on new record objects.

#include <memory>
#include <string>
#include <vector>

#include "career/career_records.h"
#include "platform/core/engine.h"

class gameData : public engine::Behaviour<gameData> {
public:
    TeamList teamsL1;                    // the ten teams, in table order
    std::vector<std::string> allTracks;  // single-race track scenes "test1".."test6"
    std::shared_ptr<careerLeague> league1;  // the built-in league, tracks set, grid empty

    void Start() override { genData(); }
    // Builds teamsL1, league1 and allTracks, replacing whatever they held.
    void genData();
};
