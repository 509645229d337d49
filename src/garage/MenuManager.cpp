/*
 * Drives the garage menu as a state machine: button handlers and keys change menuState,
 * UpdateUIPanels shows the matching panels, and UpdateUIElements refills the current screen's
 * widgets from Update. The vehicle and track lists hold the working data, while the settings store
 * keeps unlocks, upgrades, paint and preferences between visits. Start loads that stored data into
 * the lists before the first frame is drawn. Handlers index the lists with playerVehicleIndex and
 * trackIndex directly, relying on ClampIndices to keep them in range and on their own checks for
 * empty lists. LoadTrack ends the flow by storing the race choices and starting the load
 * coroutine.
 */
#include "garage/MenuManager.h"

#include <algorithm>
#include <cmath>

#include "garage/PlayerData.h"
#include "garage/garage_race.h"
#include "platform/audio/audio.h"
#include "race/sound_manager.h"

using engine::GameObject;
using engine::KeyCode;

namespace garage {

std::string GroupThousands(int64_t v) {
    const bool negative = v < 0;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive value
    // does not fit the signed type.
    const uint64_t magnitude = negative ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    const int n = static_cast<int>(digits.size());
    for (int k = 0; k < n; ++k) {
        out += digits[static_cast<size_t>(k)];
        // A comma follows a digit when the number of digits still to come is a multiple of three.
        // For 12345, three remain after the 2, giving "12,345". After the last digit none remain,
        // which is also a multiple of three, hence the second test.
        if ((n - k - 1) % 3 == 0 && k != n - 1) out += ',';
    }
    return negative ? "-" + out : out;
}

// The sign ends up after the currency mark: -1500 becomes "$ -1,500".
std::string FormatCurrency(int64_t v) { return "$ " + GroupThousands(v); }

std::string LoadingPercent(float progress) {
    // NaN would pass through the clamp, and converting it to int is undefined, so non-finite
    // progress counts as 0.
    if (!std::isfinite(progress)) progress = 0;
    progress = std::clamp(progress, 0.0f, 1.0f);
    // A hair over, so that 0.45 (stored as 0.4499999…) reads 45.
    const int pct = static_cast<int>(std::floor(progress * 100.0f + 1e-3f));
    return std::to_string(pct) + "%";
}

}  // namespace garage

namespace {

void Show(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
void ShowWidget(engine::Component* c, bool on) {
    if (c) c->gameObject()->SetActive(on);
}
void SetText(engine::UIText* t, const std::string& s) {
    if (t) t->text = s;
}
// Covers a share of the remaining gap, so the bar slows as it nears its target: from 0.5 towards
// 1.0 at rate 0.1 it moves to 0.55.
void MoveFill(engine::UIImage* bar, float target, float rate) {
    if (bar) bar->fillAmount = engine::Mathf::Lerp(bar->fillAmount, target, rate);
}

}  // namespace

const std::vector<RaceManager::RaceType>& MenuManager::RaceTypeOrder() {
    using T = RaceManager::RaceType;
    // AddRaceType reads this list at raceIndex - 1, so its length has to match the 1..6 range used
    // there and in ClampIndices.
    static const std::vector<T> order = {T::Circuit,     T::LapKnockout, T::TimeTrial,
                                         T::SpeedTrap, T::Checkpoints, T::Elimination};
    return order;
}

// After a clone, passes the panel and showroom model pointers through the map. The loop walks the
// addresses of the members, so the assignment changes the members themselves.
void MenuManager::RemapReferences(const engine::CloneMap& m) {
    for (GameObject** p : {&mainPanel, &garagePanel, &trackPanel, &settingsPanel, &loadingPanel,
                           &vehicleSelectionPanel, &customizationPanel})
        *p = m(*p);
    for (auto& v : menuVehicles) v.vehicle = m(v.vehicle);
}

// Builds three keys per vehicle and one per track. The spelling must match the code that reads and
// writes them: a resourceName of "Car1" gives "Car1UpgradeLevel" and "VehicleColorCar1".
std::vector<std::string> MenuManager::GarageKeys() const {
    std::vector<std::string> keys;
    for (const auto& v : menuVehicles) {
        keys.push_back(v.name);
        keys.push_back(v.resourceName + "UpgradeLevel");
        keys.push_back("VehicleColor" + v.resourceName);
    }
    for (const auto& t : raceTracks) keys.push_back(t.trackName);
    return keys;
}

// ---- Start-up

void MenuManager::Start() {
    engine().SetTimeScale(1);
    // PlayerData receives the key list before its first use here, in LoadCurrency.
    PlayerData::garageKeys = GarageKeys();
    PlayerData::LoadCurrency();
    UpdateUIPanels();
    CheckUnlockState();
    InitializeVehicles();
    LoadPreferenceValues();
    garage::TearUpRaceTickets(engine());
}

// Brings the unlock flags in memory and in the store together. A flag already true in memory is
// written first, so a vehicle or track set up as unlocked needs no earlier store entry; then the
// flags are read back, which is how a purchase reaches the list. Upgrade levels and paint are
// reloaded along with them.
void MenuManager::CheckUnlockState() {
    auto& s = engine().settings();
    bool wrote = false;
    for (auto& v : menuVehicles) {
        if (v.unlocked) s.SetInt(v.name, 1), wrote = true;
        v.unlocked = s.GetInt(v.name, 0) != 0;
    }
    for (auto& t : raceTracks) {
        if (t.unlocked) s.SetInt(t.trackName, 1), wrote = true;
        t.unlocked = s.GetInt(t.trackName, 0) != 0;
    }
    // One save covers all the flags, and is skipped when nothing was written.
    if (wrote) s.Save();
    LoadVehicleUpgradeLevels();
    LoadVehicleColors();
}

// The stored number is taken as it is; code that indexes upgradeLevels with it checks the range
// first.
void MenuManager::LoadVehicleUpgradeLevels() {
    for (auto& v : menuVehicles) v.upgradedLevel = engine().settings().GetInt(v.resourceName + "UpgradeLevel", 0);
}

void MenuManager::LoadVehicleColors() {
    auto& s = engine().settings();
    for (auto& v : menuVehicles) {
        const std::string key = "VehicleColor" + v.resourceName;
        // Without a stored choice the material keeps the texture it came with.
        if (!s.HasKey(key)) continue;
        const int idx = s.GetInt(key);
        // A stored index can fall outside the list if the paint choices have changed since; the
        // vehicle then keeps its current texture.
        if (idx < 0 || idx >= static_cast<int>(v.vehicleColors.size()) || !v.bodyMaterial) continue;
        v.bodyMaterial->mainTexture = v.vehicleColors[static_cast<size_t>(idx)];
    }
}

void MenuManager::InitializeVehicles() {
    // The saved index must be loaded before the loop, which hides the models that do not match it.
    LoadVehicleIndex();
    for (size_t k = 0; k < menuVehicles.size(); ++k) {
        GameObject* model = menuVehicles[k].vehicle;
        if (!model) continue;
        // One rotation serves all the models, and the last one read stays, so they are expected to
        // share the same rest orientation.
        initialRotation = model->transform.eulerAngles();
        if (static_cast<int32_t>(k) != playerVehicleIndex) model->SetActive(false);
    }
}

// The value is not checked here; ClampIndices brings it into range at the start of the next
// Update.
void MenuManager::LoadVehicleIndex() { playerVehicleIndex = engine().settings().GetInt("PlayerVehicleIndex", 0); }

void MenuManager::SaveVehicleIndex(int32_t index) {
    engine().settings().SetInt("PlayerVehicleIndex", index);
    engine().settings().Save();
}

// Fills the settings widgets through the calls without notification where they exist, so that
// loading a value does not act like the player changing it. Volume defaults to full when nothing
// is stored.
void MenuManager::LoadPreferenceValues() {
    auto& s = engine().settings();
    if (soundVolumeSlider) soundVolumeSlider->SetValueWithoutNotify(s.HasKey("Sound") ? s.GetFloat("Sound") : 1.0f);
    if (playerNameField && s.HasKey("PlayerName")) playerNameField->SetText(s.GetString("PlayerName"));
    const std::string control = s.GetString("MobileControlType");
    const bool tilt = control == "Tilt";
    // Anything other than the two known values, including an empty string, is replaced by "Touch"
    // in the store, which agrees with the toggles set below.
    if (control != "Touch" && control != "Tilt") {
        s.SetString("MobileControlType", "Touch");
        s.Save();
    }
    if (touchToggle) touchToggle->SetIsOnWithoutNotify(!tilt);
    if (tiltToggle) tiltToggle->SetIsOnWithoutNotify(tilt);
    if (autoAcceleration) autoAcceleration->SetIsOnWithoutNotify(s.GetString("AutoAcceleration") == "True");
}

// ---- Every frame

void MenuManager::ClampIndices() {
    const int32_t vehicles = static_cast<int32_t>(menuVehicles.size());
    const int32_t tracks = static_cast<int32_t>(raceTracks.size());
    // The inner max keeps the upper bound from dropping to -1 on an empty list, since std::clamp
    // needs its bounds in order.
    playerVehicleIndex = std::clamp(playerVehicleIndex, 0, std::max(vehicles - 1, 0));
    trackIndex = std::clamp(trackIndex, 0, std::max(tracks - 1, 0));
    raceIndex = std::clamp(raceIndex, 1, 6);
    if (tracks > 0) {
        RaceTracks& t = raceTracks[static_cast<size_t>(trackIndex)];
        t.opponents = std::clamp(t.opponents, 0, maxOpponents);
        t.laps = std::clamp(t.laps, 1, 1000);
    }
}

void MenuManager::Update() {
    // Has to come before UpdateUIElements, which indexes the lists without a range check of its
    // own.
    ClampIndices();
    SetText(playerCurrency, garage::FormatCurrency(PlayerData::currency));
    UpdateUIElements();

    auto& in = engine().input();
    if (in.GetKeyDown(KeyCode::LeftArrow)) Prev();
    if (in.GetKeyDown(KeyCode::RightArrow)) Next();
    if (in.GetKeyDown(KeyCode::Escape)) Back();
    // The keys may have changed the indices or reloaded the saved vehicle, so they are clamped
    // again before the models are matched against them.
    ClampIndices();

    for (size_t k = 0; k < menuVehicles.size(); ++k) {
        GameObject* model = menuVehicles[k].vehicle;
        if (!model) continue;
        if (static_cast<int32_t>(k) == playerVehicleIndex) {
            model->SetActive(true);
            if (shouldRotateVehicle) {
                // Turns the model about its own up axis by speed times frame time, so the pace
                // does not depend on the frame rate: at 2 degrees per second, half a second gives
                // 1 degree.
                const engine::Quaternion spin =
                    engine::Quaternion::AngleAxis(rotateSpeed * engine::Time::deltaTime(), model->transform.up());
                model->transform.SetRotation(spin * model->transform.rotation());
            }
        } else {
            model->SetActive(false);
            // Hidden models return to the rest orientation, so a vehicle starts from there when it
            // is browsed to again.
            model->transform.SetEulerAngles(initialRotation);
        }
    }
}

void MenuManager::MoveStatBars(const MenuVehicle& v) {
    const float rate = engine::Time::deltaTime() * 5;
    float ts = v.topSpeed, ac = v.acceleration, ha = v.handling, br = v.braking;
    // Levels count from 1 but the list from 0: two levels bought read upgradeLevels[1]. With none
    // bought, or a stored level beyond the list, the base figures apply.
    if (v.upgradedLevel >= 1 && v.upgradedLevel <= static_cast<int32_t>(v.upgradeLevels.size())) {
        const MenuUpgradeLevel& l = v.upgradeLevels[static_cast<size_t>(v.upgradedLevel - 1)];
        ts = l.topSpeed, ac = l.acceleration, ha = l.handling, br = l.braking;
    }
    MoveFill(topspeed_Statbar, ts, rate);
    MoveFill(acceleration_Statbar, ac, rate);
    MoveFill(handling_Statbar, ha, rate);
    MoveFill(braking_Statbar, br, rate);
}

void MenuManager::UpdateUIElements() {
    switch (menuState) {
        case MenuState::Garage: {
            if (menuVehicles.empty()) return;
            const MenuVehicle& v = menuVehicles[static_cast<size_t>(playerVehicleIndex)];
            SetText(vehicleName, v.name);
            MoveStatBars(v);
            ShowWidget(selectButton, v.unlocked);
            ShowWidget(customizeButton, v.unlocked);
            ShowWidget(buyButton, !v.unlocked);
            ShowWidget(vehicleLockedImage, !v.unlocked);
            SetText(vehiclePrice, v.unlocked ? "" : garage::FormatCurrency(v.price));
            break;
        }
        case MenuState::Customization: {
            if (menuVehicles.empty()) return;
            const MenuVehicle& v = menuVehicles[static_cast<size_t>(playerVehicleIndex)];
            maxUpgradeLevel = static_cast<float>(v.upgradeLevels.size());
            MoveStatBars(v);
            // The bought count doubles as the index of the next level: with one bought, entry 1 is
            // on offer and is labelled level 2.
            if (maxUpgradeLevel > static_cast<float>(v.upgradedLevel) && v.upgradedLevel >= 0) {
                const MenuUpgradeLevel& next = v.upgradeLevels[static_cast<size_t>(v.upgradedLevel)];
                SetText(upgradeLevel, "Upgrade Level : " + std::to_string(v.upgradedLevel + 1));
                SetText(upgradePrice, "Price : $" + garage::GroupThousands(next.price));
                const float rate = engine::Time::deltaTime() * 10;
                MoveFill(topspeed_Upgradebar, next.topSpeed, rate);
                MoveFill(acceleration_Upgradebar, next.acceleration, rate);
                MoveFill(handling_Upgradebar, next.handling, rate);
                MoveFill(braking_Upgradebar, next.braking, rate);
            } else {
                SetText(upgradeLevel, "Fully Upgraded!");
                SetText(upgradePrice, "");
            }
            break;
        }
        case MenuState::TrackSelection: {
            Show(mainPanel, false);
            Show(garagePanel, false);
            Show(trackPanel, true);
            if (raceTracks.empty()) return;
            const RaceTracks& t = raceTracks[static_cast<size_t>(trackIndex)];
            if (trackpanelImage) trackpanelImage->sprite = t.trackImage;
            SetText(trackNameText, t.trackName);
            SetText(trackRaceType, RaceManager::RaceTypeName(t.raceType));
            SetText(trackLaps, std::to_string(t.laps));
            SetText(trackOpponents, std::to_string(t.opponents));
            // Best times are stored under the scene name, not the display name.
            SetText(trackBestTime, engine().settings().GetString("BestTime" + t.sceneName));
            ShowWidget(trackLockedImage, !t.unlocked);
            if (raceButton) raceButton->interactable = t.unlocked;
            break;
        }
        case MenuState::Settings:
            // The volume follows the slider while the screen is open, but is stored only when Back
            // leaves it.
            if (soundVolumeSlider) engine::AudioListener::SetVolume(soundVolumeSlider->value());
            if (touchToggle && tiltToggle) {
                // If both toggles are on, touch wins: tilt is switched off first, so the second
                // test no longer finds it on.
                if (touchToggle->isOn()) tiltToggle->SetIsOnWithoutNotify(false);
                if (tiltToggle->isOn()) touchToggle->SetIsOnWithoutNotify(false);
            }
            break;
        case MenuState::Main:
        case MenuState::Loading: break;
    }
}

// Derives panel visibility from menuState alone, so callers set the state first.
void MenuManager::UpdateUIPanels() {
    const MenuState s = menuState;
    if (s == MenuState::Loading) {
        Show(loadingPanel, true);
        // The two inner panels need no change here, because they sit inside the garage panel,
        // which is hidden.
        for (GameObject* p : {mainPanel, garagePanel, trackPanel, settingsPanel}) Show(p, false);
        return;
    }
    Show(mainPanel, s == MenuState::Main);
    // Customization keeps the garage panel on, since its own panel lies inside it.
    Show(garagePanel, s == MenuState::Garage || s == MenuState::Customization);
    Show(vehicleSelectionPanel, s == MenuState::Garage);
    Show(customizationPanel, s == MenuState::Customization);
    Show(trackPanel, s == MenuState::TrackSelection);
    Show(settingsPanel, s == MenuState::Settings);
    Show(loadingPanel, false);
}

// ---- Navigation

void MenuManager::PlayButtonSFX() {
    if (SoundManager::instance) SoundManager::instance->PlaySound("Button", true);
}

void MenuManager::GoTo(MenuState s) {
    PlayButtonSFX();
    menuState = s;
    UpdateUIPanels();
}

void MenuManager::ToGarage() { GoTo(MenuState::Garage); }
void MenuManager::ToTrackSelection() { GoTo(MenuState::TrackSelection); }
void MenuManager::ToSettings() { GoTo(MenuState::Settings); }
void MenuManager::ToCustomization() { GoTo(MenuState::Customization); }

// Stops at the first entry instead of wrapping round. On screens without a list it only plays the
// click.
void MenuManager::Prev() {
    PlayButtonSFX();
    if (menuState == MenuState::TrackSelection) trackIndex = std::max(trackIndex - 1, 0);
    if (menuState == MenuState::Garage) playerVehicleIndex = std::max(playerVehicleIndex - 1, 0);
}

void MenuManager::Next() {
    PlayButtonSFX();
    if (menuState == MenuState::TrackSelection)
        trackIndex = std::min(trackIndex + 1, std::max(static_cast<int32_t>(raceTracks.size()) - 1, 0));
    if (menuState == MenuState::Garage)
        playerVehicleIndex = std::min(playerVehicleIndex + 1, std::max(static_cast<int32_t>(menuVehicles.size()) - 1, 0));
}

// Leaves the current screen for the one above it. The state is changed in the switch and the
// panels are refreshed once at the end; while loading there is nowhere to go back to.
void MenuManager::Back() {
    PlayButtonSFX();
    auto& s = engine().settings();
    switch (menuState) {
        case MenuState::Main:
            // The garage is a screen of the game, not the whole program: back to the game's menu.
            if (engine().HasScene("mainMenu"))
                engine::SceneManager::LoadScene("mainMenu");
            else
                engine::Application::Quit();
            break;
        case MenuState::Garage:
            // Drops the browsing position and returns to the saved vehicle, so looking at a
            // vehicle without selecting it changes nothing.
            LoadVehicleIndex();
            menuState = MenuState::Main;
            break;
        case MenuState::Customization:
            menuState = MenuState::Garage;
            // Emptied bars grow from zero the next time the customization screen opens.
            for (engine::UIImage* b : {topspeed_Upgradebar, acceleration_Upgradebar, handling_Upgradebar, braking_Upgradebar})
                if (b) b->fillAmount = 0;
            break;
        case MenuState::TrackSelection: menuState = MenuState::Main; break;
        case MenuState::Settings:
            // Settings are written on the way out, with a single save after all of them.
            if (playerNameField) s.SetString("PlayerName", playerNameField->text());
            if (soundVolumeSlider) s.SetFloat("Sound", soundVolumeSlider->value());
            if (touchToggle && touchToggle->isOn()) s.SetString("MobileControlType", "Touch");
            if (tiltToggle && tiltToggle->isOn()) s.SetString("MobileControlType", "Tilt");
            if (autoAcceleration) s.SetString("AutoAcceleration", autoAcceleration->isOn() ? "True" : "False");
            s.Save();
            menuState = MenuState::Main;
            break;
        case MenuState::Loading: break;
    }
    UpdateUIPanels();
}

// ---- Purchases

void MenuManager::BuyVehicle() {
    if (menuVehicles.empty()) return;
    MenuVehicle& v = menuVehicles[static_cast<size_t>(playerVehicleIndex)];
    if (PlayerData::currency < v.price) {
        engine::Log::Info("You don't have enough currency to buy this vehicle!");
        return;
    }
    // The price is taken before the unlock is recorded; CheckUnlockState then reads the flag back
    // into menuVehicles, and the next refresh swaps the buy button for the select and customize
    // buttons.
    PlayerData::DeductCurrency(v.price);
    PlayerData::Unlock(v.name);
    CheckUnlockState();
}

void MenuManager::SelectVehicle() {
    // Must come before Back, which reloads the stored index: with vehicle 3 on show and 1 stored,
    // going back first would return to 1.
    SaveVehicleIndex(playerVehicleIndex);
    Back();
}

void MenuManager::UpgradeVehicle() {
    if (menuVehicles.empty()) return;
    MenuVehicle& v = menuVehicles[static_cast<size_t>(playerVehicleIndex)];
    maxUpgradeLevel = static_cast<float>(v.upgradeLevels.size());
    // Leaves silently when no level remains, before the click sound: with three levels and three
    // bought there is no entry 3 to price.
    if (!(maxUpgradeLevel > static_cast<float>(v.upgradedLevel)) || v.upgradedLevel < 0) return;
    PlayButtonSFX();
    // Read before the increment below, while upgradedLevel still points at the level being bought.
    const int32_t price = v.upgradeLevels[static_cast<size_t>(v.upgradedLevel)].price;
    if (PlayerData::currency < price) {
        engine::Log::Info("You do not have enough currency to purcahse this upgrade!");
        return;
    }
    PlayerData::DeductCurrency(price);
    ++v.upgradedLevel;
    // Stored and saved straight after payment, so the level lasts beyond this scene.
    engine().settings().SetInt(v.resourceName + "UpgradeLevel", v.upgradedLevel);
    engine().settings().Save();
}

void MenuManager::ChangeVehicleColor(int32_t colorIndex) {
    PlayButtonSFX();
    if (menuVehicles.empty()) return;
    MenuVehicle& v = menuVehicles[static_cast<size_t>(playerVehicleIndex)];
    if (colorIndex < 0 || colorIndex >= static_cast<int32_t>(v.vehicleColors.size())) return;
    if (v.bodyMaterial) v.bodyMaterial->mainTexture = v.vehicleColors[static_cast<size_t>(colorIndex)];
    // The choice is stored even when the vehicle has no body material to repaint;
    // LoadVehicleColors uses the same key.
    engine().settings().SetInt("VehicleColor" + v.resourceName, colorIndex);
    engine().settings().Save();
}

// ---- Race set-up

void MenuManager::AddLaps(int32_t index) {
    PlayButtonSFX();
    if (!raceTracks.empty()) raceTracks[static_cast<size_t>(trackIndex)].laps += index;
    ClampIndices();
}

// Same scheme as AddLaps, limited to 0..maxOpponents: 4 plus 3 gives 5 with the default limit.
void MenuManager::AddOpponent(int32_t index) {
    PlayButtonSFX();
    if (!raceTracks.empty()) raceTracks[static_cast<size_t>(trackIndex)].opponents += index;
    ClampIndices();
}

void MenuManager::AddRaceType(int32_t index) {
    PlayButtonSFX();
    // May briefly reach 0 or 7. The track then keeps its type, and the next ClampIndices brings
    // the index back into 1..6. Stepping from 1 to 2 picks entry 1, LapKnockout.
    raceIndex += index;
    if (raceIndex >= 1 && raceIndex <= 6 && !raceTracks.empty())
        raceTracks[static_cast<size_t>(trackIndex)].raceType = RaceTypeOrder()[static_cast<size_t>(raceIndex - 1)];
}

// The argument is ignored, so clicking the toggle that is already on cannot switch it off; the
// pair acts like radio buttons.
void MenuManager::ToggleTouch(bool) {
    if (touchToggle) touchToggle->SetIsOnWithoutNotify(true);
    if (tiltToggle) tiltToggle->SetIsOnWithoutNotify(false);
}

void MenuManager::ToggleTilt(bool) {
    if (tiltToggle) tiltToggle->SetIsOnWithoutNotify(true);
    if (touchToggle) touchToggle->SetIsOnWithoutNotify(false);
}

void MenuManager::ClearData() {
    PlayerData::garageKeys = GarageKeys();
    PlayerData::ClearData();
    CheckUnlockState();
}

// ---- Loading

void MenuManager::LoadTrack() {
    if (menuVehicles.empty() || raceTracks.empty()) return;
    // Entering the loading state first hides the other screens and makes Back stay put while the
    // scene loads.
    menuState = MenuState::Loading;
    UpdateUIPanels();
    // Needed before the two references below, which index the lists directly.
    ClampIndices();
    const MenuVehicle& v = menuVehicles[static_cast<size_t>(playerVehicleIndex)];
    const RaceTracks& t = raceTracks[static_cast<size_t>(trackIndex)];
    auto& s = engine().settings();
    s.SetString("PlayerVehicle", v.resourceName);
    s.SetString("RaceType", RaceManager::RaceTypeName(t.raceType));
    s.SetInt("Opponents", t.opponents);
    s.SetInt("Laps", t.laps);
    // The race choices are saved before the load starts, because the race takes them from the
    // store.
    s.Save();
    garage::IssueRaceTicket(engine(), t.sceneName);
    StartCoroutine(LoadLevelWithBar(t.sceneName));
}

void MenuManager::ShowLoadProgress(float progress) {
    if (loadPercentageBar) loadPercentageBar->fillAmount = std::clamp(progress, 0.0f, 1.0f);
    SetText(loadPercentageText, garage::LoadingPercent(progress));
}

// The name is taken by value because a coroutine keeps its own copy of such a parameter across
// frames, while a reference into raceTracks could dangle.
engine::Routine MenuManager::LoadLevelWithBar(std::string sceneName) {
    async = engine::SceneManager::LoadSceneAsync(sceneName);
    // Ends at once if no operation was returned; otherwise it updates the bar once per frame until
    // the load is done.
    while (async && !async->isDone) {
        ShowLoadProgress(async->progress);
        co_await engine::NextFrame{};
    }
}
