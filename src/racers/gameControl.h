#pragma once
// gameControl: the race controller of a track scene, reached through gameControl::gc.
// It fixes the frame rate, turns the difficulty step into the AI cars' speed factor,
// fills the results board once the event is over (the qualifying order with computed
// AI times, or the race order with finishing times), hands the player's car to an AI
// driver so that it keeps lapping behind the board, and applies the event's rewards.
// It also holds the values that the race components share during an event.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "career/career_records.h"
#include "platform/core/engine.h"

namespace engine {
class UIText;
class Material;
}  // namespace engine

class gameControl : public engine::Behaviour<gameControl> {
public:
    static gameControl* gc;

    engine::Transform* playerPos = nullptr;   // the player's car, written by its playerManager
    int32_t playerRank = 0;                   // the player's race position, 1 = leading
    std::vector<engine::UIText*> stdNames;    // results board, name column; element 0 is the top row
    std::vector<engine::UIText*> stdResult;   // results board, time column, same rows
    engine::GameObject* txtQualifying = nullptr;  // caption shown during a qualifying event
    engine::GameObject* txtRank = nullptr;        // race-position display, hidden during qualifying
    engine::GameObject* resultsPanel = nullptr;   // the board's panel, shown once the event is over
    std::vector<float> qTimes;                // s, the track's base qualifying times by car class
    bool qCalculated = false;                 // the qualifying board has been computed and shown
    bool controlRemoved = false;              // the player's car has been handed to the AI driver
    int32_t diffN = 10;                       // difficulty step 1..10; the scene's only counts without pd
    float diff = 1;                           // AI top-speed and grip factor
    float diffCor = 0;                        // the track's correction added to diff
    float diffStep = 0.05f;                   // factor lost per difficulty step below 10
    float playerLead = 0;                     // s the player leads the second car; 0 unless leading
    bool finishON = false;                    // some racer has finished
    std::shared_ptr<engine::Material> dm;     // the track's dust material
    bool resultsAdded = false;                // the event's rewards have been applied

    // The board's colour of the player's row.
    static constexpr float kPlayerRowR = 1.0f, kPlayerRowG = 235.0f / 255.0f, kPlayerRowB = 4.0f / 255.0f;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void RemapReferences(const engine::CloneMap& m) override;

    // A biased random integer in [min, max]; powers above 1 favour low results.
    static int32_t GetRandomNumber(int32_t max, int32_t min, float probabilityPower);
    // Computes the AI qualifying times, sorts the grid fastest first and shows the board.
    void displayResultsQ(TeamList& raceGrid);
    // Shows the race order with each racer's time, laps down or "Running...".
    bool rResultsLogged = false;  // "R Results Displayed" is logged once per race
    void displayResultsR();
    // Applies the finished event's rewards to pd and saves; runs once per event.
    void addResults();
    static std::string FormatQTime(float time);

private:
    void ShowEventCaptions();
    void UseRaceDisplay();
    engine::GameObject* PlayerCar() const;
    void HandCarToAI();
};
