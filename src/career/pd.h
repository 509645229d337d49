#pragma once
// pd: the game's one persistent state, reached through pd::persistentData. It sits in the
// start scene, survives every scene load, reads the save file once at start and writes
// it whole at fixed points of the game (and on an orderly quit).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "career/career_records.h"
#include "platform/core/engine.h"

class pd : public engine::Behaviour<pd> {
public:
    static pd* persistentData;

    std::string nextScene;   // the scene "levelload" opens next
    bool flagLM = false;     // the menu opens on the team screen
    bool flagMSGC = false;   // the menu shows the coins-earned message
    int32_t earnedCoins = 0; // coins earned by the last event(s), for that message
    bool SR = false;         // the next or current event belongs to a single race
    bool isQ = false;        // in a single race, the next or current event is the qualifying
    std::string playerName;  // saved
    std::shared_ptr<careerLeague> league;  // the running league or none; saved
    std::string teamName;    // the team the player signed with
    int32_t rtg = 0;         // driver rating; back to 0 at every start
    float tuPower = 0;       // % engine tune level, 100 is as built; saved
    float tuBrakes = 0;      // % brake tune level; saved
    float tuHandle = 0;      // % handling tune level; saved
    int32_t teamMoney = 0;   // $ career team budget; saved
    int32_t coins = 0;       // saved
    std::vector<std::string> uCars;    // car identifiers unlocked for single races; saved
    std::vector<std::string> uTracks;  // track scenes unlocked for single races; saved
    TeamList srGrid;         // the grid of the next or current single race
    std::string srPlayerCar; // car chosen for the single race
    int32_t SRLaps = 5;      // laps of a single race, 5..50
    int32_t SRDiff = 5;      // AI difficulty step of a single race, 1..10
    float optMusic = 0.5f;   // menu music volume 0..1; saved
    bool optSRQ = true;      // single races begin with a qualifying event
    bool optDmg = false;     // cars take damage; saved
    bool optDust = false;    // dust behind the cars; saved
    float menuAS = 0;        // advert pacing numerator
    float menuLC = 0;        // advert pacing denominator

    // The saved record, in field order of the file.
    struct PlayerSave {
        std::shared_ptr<careerLeague> svdLeague;
        std::string svdPlayerName;
        float svdTuPower = 0;
        float svdTuBrakes = 0;
        float svdTuHandle = 0;
        int32_t svdTeamMoney = 0;
        int32_t svdCoins = 0;
        std::vector<std::string> svdUCars;
        std::vector<std::string> svdUTracks;
        float svdOptMusic = 0;
        bool svdOptDust = false;
        bool svdOptDmg = false;
    };

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Writes the save file atomically; a failure is logged and leaves the previous file.
    bool save();
    // Reads the save file into the state and adds the first-run unlocks. A damaged file
    // is logged, kept aside as "plrData.dat.bad" and the state takes first-run values.
    void load();

    std::filesystem::path savePath() const;
    PlayerSave MakeSave() const;
    void ApplySave(const PlayerSave& s);

private:
    void FirstRunValues();

    // Lets the quit hook outlive this component safely; a copy gets its own token.
    struct AliveToken {
        std::shared_ptr<bool> p = std::make_shared<bool>(true);
        AliveToken() = default;
        AliveToken(const AliveToken&) : AliveToken() {}
        AliveToken& operator=(const AliveToken&) { return *this; }
    };
    AliveToken alive_;
    bool hookAdded_ = false;
};
