#pragma once
// MenuManager runs the garage scene: the showroom (browse, buy, upgrade and paint the
// garage's vehicles), the track screen (track, race type, laps, opponents), the settings
// screen and the loading screen. Its choices reach the race through the settings store:
// "PlayerVehicle", "RaceType", "Laps", "Opponents" when a race starts, and each vehicle's
// upgrade level and paint when bought.
//
// Every frame: clamp the browsing indices and the track's laps and opponents, show the
// balance, refresh the widgets of the screen in front (UpdateUIElements), take the arrow
// and Escape keys, and turn the chosen showroom model.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"
#include "platform/ui/widgets.h"
#include "race/RaceManager.h"

namespace garage {
// "12,345": thousands separators, no decimals.
std::string GroupThousands(int64_t v);
// "$ 12,345".
std::string FormatCurrency(int64_t v);
// The loading screen's number: the integer part of progress × 100, then "%".
std::string LoadingPercent(float progress);
}  // namespace garage

enum class MenuState : int32_t { Main = 0, Garage = 1, Customization = 2, TrackSelection = 3, Settings = 4, Loading = 5 };

class MenuManager;

// One purchasable level: the stat-bar fills shown once bought, and its price.
struct MenuUpgradeLevel {
    float topSpeed = 0, acceleration = 0, handling = 0, braking = 0;  // 0..1
    int32_t price = 0;  // coins
};

// One showroom vehicle.
struct MenuVehicle {
    std::string name;                  // display name; also the store key of its unlock flag
    engine::GameObject* vehicle = nullptr;  // the showroom model
    std::string resourceName;          // the race vehicle's template name below "PlayerVehicles/"
    int32_t price = 0;                 // coins
    bool unlocked = false;
    float topSpeed = 0, acceleration = 0, handling = 0, braking = 0;  // base stat-bar fills, 0..1
    std::shared_ptr<engine::Material> bodyMaterial;  // paint: its main texture is replaced
    int32_t upgradedLevel = 0;         // levels bought
    std::vector<std::shared_ptr<engine::Texture>> vehicleColors;  // paint choices
    std::vector<MenuUpgradeLevel> upgradeLevels;  // purchasable levels, in order
};

// One track of the track screen.
struct RaceTracks {
    std::string trackName;  // display name; also the store key of its unlock flag
    RaceManager::RaceType raceType = RaceManager::RaceType::Circuit;
    int32_t laps = 3;
    int32_t opponents = 4;
    std::shared_ptr<engine::Texture> trackImage;
    std::string sceneName;  // the scene to load; also the suffix of its best-time key
    bool unlocked = false;
};

class MenuManager : public engine::Behaviour<MenuManager> {
public:
    using UpgradeLevels = MenuUpgradeLevel;

    MenuState menuState = MenuState::Main;
    std::vector<MenuVehicle> menuVehicles;
    std::vector<RaceTracks> raceTracks;

    // ---- Panels
    engine::GameObject* mainPanel = nullptr;
    engine::GameObject* garagePanel = nullptr;
    engine::GameObject* trackPanel = nullptr;
    engine::GameObject* settingsPanel = nullptr;
    engine::GameObject* loadingPanel = nullptr;
    engine::GameObject* vehicleSelectionPanel = nullptr;  // inside the garage panel
    engine::GameObject* customizationPanel = nullptr;     // inside the garage panel

    // ---- Garage widgets
    engine::UIText* vehicleName = nullptr;
    engine::UIText* vehiclePrice = nullptr;
    engine::UIText* playerCurrency = nullptr;
    engine::UIText* upgradeLevel = nullptr;
    engine::UIText* upgradePrice = nullptr;
    engine::UIImage* vehicleLockedImage = nullptr;
    engine::Button* selectButton = nullptr;
    engine::Button* buyButton = nullptr;
    engine::Button* customizeButton = nullptr;
    engine::UIImage* topspeed_Statbar = nullptr;
    engine::UIImage* topspeed_Upgradebar = nullptr;
    engine::UIImage* acceleration_Statbar = nullptr;
    engine::UIImage* acceleration_Upgradebar = nullptr;
    engine::UIImage* handling_Statbar = nullptr;
    engine::UIImage* handling_Upgradebar = nullptr;
    engine::UIImage* braking_Statbar = nullptr;
    engine::UIImage* braking_Upgradebar = nullptr;

    // ---- Track widgets
    engine::UIImage* trackpanelImage = nullptr;
    engine::UIImage* trackLockedImage = nullptr;
    engine::UIText* trackNameText = nullptr;
    engine::UIText* trackRaceType = nullptr;
    engine::UIText* trackLaps = nullptr;
    engine::UIText* trackOpponents = nullptr;
    engine::UIText* trackBestTime = nullptr;
    engine::Button* raceButton = nullptr;

    // ---- Settings widgets
    engine::InputField* playerNameField = nullptr;
    engine::Slider* soundVolumeSlider = nullptr;
    engine::Toggle* touchToggle = nullptr;
    engine::Toggle* tiltToggle = nullptr;
    engine::Toggle* autoAcceleration = nullptr;

    // ---- Loading widgets
    engine::UIImage* loadPercentageBar = nullptr;
    engine::UIText* loadPercentageText = nullptr;

    bool shouldRotateVehicle = true;
    float rotateSpeed = 2;  // degrees per second
    int32_t maxOpponents = 5;
    int32_t playerVehicleIndex = 0;
    int32_t trackIndex = 0;
    int32_t raceIndex = 1;  // 1..6
    engine::Vector3 initialRotation;  // degrees, rest orientation of the showroom models
    std::shared_ptr<engine::AsyncOperation> async;
    float maxUpgradeLevel = 0;

    // Race types in the order AddRaceType steps through them.
    static const std::vector<RaceManager::RaceType>& RaceTypeOrder();

    void Start() override;
    void Update() override;
    void RemapReferences(const engine::CloneMap& m) override;

    // ---- Operations bound to the scene's controls
    void ToGarage();
    void ToTrackSelection();
    void ToSettings();
    void ToCustomization();
    void Prev();
    void Next();
    void Back();
    void BuyVehicle();
    void SelectVehicle();
    void UpgradeVehicle();
    void ChangeVehicleColor(int32_t colorIndex);
    void AddLaps(int32_t index);
    void AddOpponent(int32_t index);
    void AddRaceType(int32_t index);
    void LoadTrack();
    void ToggleTouch(bool b);
    void ToggleTilt(bool b);
    void ClearData();

    // ---- Steps
    void UpdateUIPanels();
    void UpdateUIElements();
    void CheckUnlockState();
    void InitializeVehicles();
    void LoadPreferenceValues();
    void LoadVehicleIndex();
    void SaveVehicleIndex(int32_t index);
    void LoadVehicleUpgradeLevels();
    void LoadVehicleColors();
    void PlayButtonSFX();
    engine::Routine LoadLevelWithBar(std::string sceneName);
    // Bar fill and text for a load at this progress.
    void ShowLoadProgress(float progress);

    // The store keys that belong to the garage (unlock flags, upgrade levels, colours).
    std::vector<std::string> GarageKeys() const;

private:
    // Clicks, opens the screen `s` and shows its panels.
    void GoTo(MenuState s);
    void MoveStatBars(const MenuVehicle& v);
    void ClampIndices();
};
