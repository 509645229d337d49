#pragma once
// RaceUI: the race display of a track scene, reached through `instance`. Every frame it
// writes the player's position, lap and times in the layout of the race type; it queues
// short race messages, switches between the race, pause, race-complete, knock-out and
// replay panels, fades the screen in at the start, and offers the pause, restart and exit
// operations that the screen's buttons call. Exit chooses the next scene from pd.
//
// Every widget field may be empty; an empty widget is skipped wherever it would be written.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/text_mesh.h"
#include "platform/ui/widgets.h"

class Statistics;

// One standings row.
struct RaceStandings {
    engine::UIText* inRacePos = nullptr;
    engine::UIText* pos = nullptr;
    engine::UIText* name = nullptr;
    engine::UIText* time = nullptr;
};

class RaceUI : public engine::Behaviour<RaceUI> {
public:
    static RaceUI* instance;

    Statistics* player = nullptr;  // the player's lap bookkeeping, found by the tag "Player"

    engine::GameObject* racePanel = nullptr;
    engine::GameObject* pausePanel = nullptr;
    engine::GameObject* raceCompletePanel = nullptr;  // holds the results board
    engine::GameObject* knockoutPanel = nullptr;
    engine::GameObject* replayPanel = nullptr;

    engine::UIText* rank = nullptr;
    engine::UIText* lap = nullptr;
    engine::UIText* currentLapTime = nullptr;
    engine::UIText* previousLapTime = nullptr;
    engine::UIText* bestLapTime = nullptr;
    engine::UIText* totalTime = nullptr;
    engine::UIText* countdown = nullptr;  // written by the race manager's countdown
    engine::UIText* raceInfo = nullptr;   // the race message line
    engine::UIText* wrongwayText = nullptr;
    engine::UIText* rewardText = nullptr;
    std::vector<RaceStandings> raceStandings;
    engine::Color highlightColor{0, 1, 0, 1};
    engine::Color normalColor{1, 1, 1, 1};

    engine::UIImage* screenFade = nullptr;
    float fadeSpeed = 0.5f;   // alpha per second
    bool fadeOnStart = true;
    bool fadeOnExit = true;
    engine::UIImage* progressBar = nullptr;  // replay progress
    // The replay's share played, 0..1; set by the replay when it is built.
    std::function<float()> replayPercent;
    std::string menuScene = "Menu";          // scene loaded by a faded exit
    std::vector<std::string> raceInfos;      // race messages waiting to be shown

    // The results board on the race-complete panel, top row first; the race controller
    // writes it. `qualifyingCaption` starts hidden; the controller shows it in a
    // qualifying event and hides the position line (`rank`'s object).
    std::vector<engine::UIText*> resultNames;
    std::vector<engine::UIText*> resultTimes;
    engine::GameObject* qualifyingCaption = nullptr;

    // Called by Continue right after Exit: the race controller applies the event's results
    // here (they must follow Exit, which reads pd.isQ before the results clear it).
    engine::UIEvent<> onContinue;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void InitializeUI();
    void UpdateUI();
    void HandlePanelActivation();
    void ShowRaceInfo(const std::string& info, float time);
    // The message routine: shows info for `time` seconds, or queues it while another shows.
    engine::Routine RaceInfo(std::string info, float time);
    void SetRewardText(const std::string& currency, const std::string& carUnlock, const std::string& trackUnlock);
    engine::Routine ScreenFadeOut(float speed);
    engine::Routine ScreenFadeIn(float speed, std::string scene);

    void PauseResume();
    void Restart();
    void Exit();
    // The race-complete panel's continue: Exit, then onContinue; once per race.
    void Continue();
    // Losing the window's focus pauses a running race (a phone call, switching apps).
    void OnApplicationFocus(bool focused);

    void RemapReferences(const engine::CloneMap& m) override;

    // Settings-store key prefix of the player's best lap text, followed by the scene name.
    static constexpr const char* kBestTimeKey = "BestTime";

private:
    void DefaultUI();
    void TimeTrialUI();
    void CheckpointRaceUI();
    void EliminationRaceUI();
    void WriteRankAndWrongWay();
    void WriteTimes();
    void CheckQueue();
    // Drops `player` once its component or car is gone.
    void ForgetRemovedPlayer();
    void ReleaseFocus();
    void KeepRaceKeysOffTheHud();

    engine::GameObject* playerCar_ = nullptr;  // the car `player` sits on
    bool continued_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the window's focus hook
};

namespace race {

// Builds the race display: a "RaceUI" canvas with its race, pause, race-complete (results
// board, "Continue_UI", "Restart_UI" and "Replay" buttons), knock-out and replay panels, the
// on-screen pause button "Pause_UI", the screen fade, and the "Minimap_Camera" in the top
// right corner. Sets the race manager's name-tag and pointer templates when it finds a race
// manager without them. Call inside the scene builder. Returns the canvas object.
engine::GameObject* BuildRaceUI(engine::Engine& e);

// Template paths of the minimap pointers and the AI name tag.
inline constexpr const char* kPlayerPointerTemplate = "RaceUI/PlayerPointer";
inline constexpr const char* kOpponentPointerTemplate = "RaceUI/OpponentPointer";
inline constexpr const char* kRacerNameTemplate = "RaceUI/RacerName";
// Registers those three templates (once per engine; later calls change nothing).
void RegisterMarkerTemplates(engine::Engine& e);

}  // namespace race
