#pragma once
// mainMenu: the one controller of the menu scene. The scene's controls call its
// operations; it edits the persistent state pd and moves between the menu's panels.
// The shell (start, panels, options, car display) is in main_menu.cpp, the career screens
// in career_menu.cpp, the single-race screens in single_race_menu.cpp and the advert
// buttons in adverts.cpp.

#include <memory>
#include <string>
#include <vector>

#include "career/career_records.h"
#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace engine {
class AudioSource;
}
class gameData;
class menuCar;

class mainMenu : public engine::Behaviour<mainMenu> {
public:
    static mainMenu* menu;

    // Panel numbers of this menu's layout.
    enum Panel {
        kMain = 0,
        kCareer = 1,
        kOptions = 2,
        kOffer = 3,
        kTeam = 4,
        kStandings = 5,
        kTuneUp = 6,
        kSeason = 7,
        kSRCars = 8,
        kSRTracks = 9,
        kSRSettings = 10,
        kPanelCount
    };

    std::vector<engine::GameObject*> panels;
    engine::GameObject* standings = nullptr;
    engine::GameObject* btnFinishLeague = nullptr;
    engine::GameObject* btnLeagueRace = nullptr;
    engine::GameObject* btnUnlockCar = nullptr;
    engine::GameObject* btnUnlockTrack = nullptr;
    engine::GameObject* btnSelectCar = nullptr;
    engine::GameObject* btnSelectTrack = nullptr;
    engine::GameObject* pnlWl1 = nullptr;
    engine::GameObject* pnlWl2 = nullptr;
    engine::GameObject* pnlMSGCoins = nullptr;
    engine::GameObject* MSGReward = nullptr;
    engine::GameObject* MSGRewardT = nullptr;
    engine::GameObject* MSGbroke = nullptr;
    engine::GameObject* btnRV = nullptr;
    engine::GameObject* btnTeamRV = nullptr;
    engine::Transform* menuCarSpawnPos = nullptr;
    engine::GameObject* menuCarObj = nullptr;
    menuCar* menuCarScr = nullptr;
    gameData* dataScr = nullptr;
    TeamList offers;
    int32_t sel = 0;
    int32_t selectedLeague = 0;
    TeamList srTeams;
    std::vector<engine::UIText*> stdNames;
    std::vector<engine::UIText*> stdResult;
    engine::UIText* txtEvent = nullptr;
    engine::UIText* txtBudget = nullptr;
    engine::UIText* txtTrack = nullptr;
    engine::UIText* txtSRCarPrice = nullptr;
    engine::UIText* txtSRTrackPrice = nullptr;
    engine::UIText* txtSRLaps = nullptr;
    engine::UIText* txtSRDiff = nullptr;
    engine::UIText* txtCLLaps = nullptr;
    engine::UIText* txtCLDiff = nullptr;
    engine::UIText* txtOptSteerMode = nullptr;
    engine::UIText* txtMsgCoins = nullptr;
    engine::UIText* txtOTeam = nullptr;
    engine::UIText* txtTUPower = nullptr;
    engine::UIText* txtTUBrakes = nullptr;
    engine::UIText* txtTUHandling = nullptr;
    engine::UIText* txtLeagueDiff = nullptr;
    engine::UIImage* imgTrack = nullptr;
    engine::Button* btnContinueLeague = nullptr;
    engine::Button* btnTuneHandle = nullptr;
    engine::Button* btnTunePower = nullptr;
    engine::Button* btnTuneBrakes = nullptr;
    engine::Slider* sldMusic = nullptr;
    engine::Toggle* tglSRQ = nullptr;
    engine::Toggle* tglDmg = nullptr;
    engine::Toggle* tglDust = nullptr;
    int32_t SRLeague = 1;

    // Widgets of this layout beyond the fields above.
    engine::AudioSource* music = nullptr;       // the menu music, on this object
    engine::InputField* fldName = nullptr;      // options: the player's name
    engine::UIText* txtStandingsTitle = nullptr;
    engine::UIText* txtSRCarName = nullptr;     // single race: make and team of the shown car
    engine::UIText* txtTrackName = nullptr;     // single race: name of the shown track
    engine::UIText* txtOfferInfo = nullptr;     // offer screen: rating and offer count
    engine::UIText* txtCareerInfo = nullptr;    // career entry: the running league
    engine::UIText* txtMessage = nullptr;       // the general message panel's text
    engine::GameObject* pnlMessage = nullptr;   // a general message (garage missing, ...)
    engine::GameObject* pnlAbandon = nullptr;   // confirm abandoning the running league
    engine::GameObject* btnSignTeam = nullptr;
    engine::GameObject* offerBrowse = nullptr;  // previous / next offer
    engine::Button* btnAbandonLeague = nullptr;
    engine::GameObject* raceSettingsNext = nullptr;  // track choice's way on (select)
    std::vector<engine::GameObject*> messages;  // every message panel, at most one open

    // ---- Shell
    void Start() override;
    void Update() override {}
    void OnDestroy() override;

    void loadPanel(int n);
    void destroyMenuCar();
    void setMusic();
    void setDmg();
    void setDust();
    void loadOptions();
    void setSteerMode();
    void setName(engine::InputField& field);
    void loadName(engine::InputField& field);
    void quitGame();

    // ---- Career
    void prepareLeagueMenu();
    void checkForLeague(int l);
    void loadNewLeague(int league);
    void unsetLeague();
    void generateOffers(int lg);
    void loadOffer(int step);
    void signTeam();
    void loadLeague();
    void loadTeam();
    void loadStandings();
    void loadStandingsQ();
    static std::string FormatQTime(float time);
    void finishSeason();
    void loadTuneUp(int t);
    void setCLLaps(int step);
    void setCLDiff(int step);
    void loadRace();

    // ---- Single race
    void loadSRCars(int l);
    void getSRCar(int step);
    void unlockCar();
    void loadSRTracks();
    void getSRTrack(int step);
    void unlockTrack();
    void setSRLaps(int step);
    void setSRDiff(int step);
    void setSRQ();
    void loadSRace();

    // ---- Adverts
    void showALRV(int type);
    // Opens a web address; anything but http:// and https:// is refused. True when opened.
    bool tapAdvert(const std::string& id);

    // ---- Navigation of this layout
    // Shows one message panel over the screen; the screen beneath takes no input until it
    // closes. Opening a message closes any other.
    void openMessage(engine::GameObject* msg);
    void closeMessage();
    engine::GameObject* openMessagePanel() const { return openMessage_; }
    void showMessage(const std::string& text);
    // Escape / gamepad B: closes a message, else goes one screen up.
    void goBack();
    // Opens the garage scene, or says that it is missing.
    void openGarage();
    // The screens as the main panel's buttons open them.
    void openCareer();
    void openSingleRace();
    void openOptions();
    void openSRTracks();
    void openSRSettings();
    void openTuneUp();
    void openSeasonSettings();
    void openStandings(bool qualifying);
    void focusFirst(engine::GameObject* root);
    int currentPanel() const { return current_; }

private:
    void showCar(const std::string& car);
    void showSeasonValues();
    void fillStandings(bool qualifying);
    bool advertReady() const;

    int current_ = -1;
    engine::GameObject* openMessage_ = nullptr;
    std::vector<engine::Selectable*> muted_;  // switched off beneath the open message
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
