// The single-race screens of the menu: car choice, track choice, unlocks with coins, laps,
// difficulty, qualifying and the start of the race.

#include <algorithm>

#include "career/gameData.h"
#include "career/pd.h"
#include "frontend/main_menu.h"
#include "platform/render/texture.h"

namespace {

// The persistent state must exist before a menu method calls this, since the pointer is
// dereferenced as it stands.
pd& state() { return *pd::persistentData; }

void SetText(engine::UIText* t, const std::string& s) {
    if (t) t->text = s;
}

void SetActive(engine::GameObject* o, bool on) {
    if (o) o->SetActive(on);
}

bool Holds(const std::vector<std::string>& list, const std::string& v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// One flat price covers all tracks, while a car costs its own team's raceBudget.
constexpr int kTrackPrice = 1000;  // coins

}  // namespace

// Passing 0 keeps the league chosen earlier. The cursor sel goes back to 0 because the car and
// track screens share it.
void mainMenu::loadSRCars(int l) {
    if (l != 0) SRLeague = l;
    sel = 0;
    if (SRLeague == 1 && dataScr) srTeams.assign(dataScr->teamsL1.begin(), dataScr->teamsL1.end());
}

// Moves the cursor by step and redraws; a step of 0 redraws the current car, as unlockCar does
// after a purchase. The ends do not wrap: with 12 teams, sel 11 plus 1 stays 11. The car on show
// becomes srPlayerCar at once, locked or not, and loadSRace later finds the player's team by it.
void mainMenu::getSRCar(int step) {
    destroyMenuCar();
    if (srTeams.empty()) return;
    sel = std::clamp(sel + step, 0, static_cast<int>(srTeams.size()) - 1);
    const careerTeam& t = *srTeams[static_cast<size_t>(sel)];
    pd& p = state();
    p.srPlayerCar = t.car;
    showCar(t.car);
    SetText(txtSRCarPrice, "Unlock Cost: " + std::to_string(t.raceBudget) + " coins");
    SetText(txtSRCarName, t.model + ", team " + t.name + "  (" + std::to_string(sel + 1) + "/" +
                              std::to_string(srTeams.size()) + ")");
    // Sets the locked look first and reverses it when uCars holds the car, so one of the two
    // buttons ends up active and the other hidden.
    SetActive(btnSelectCar, false);
    SetActive(btnUnlockCar, true);
    if (Holds(p.uCars, t.car)) {
        SetActive(btnUnlockCar, false);
        SetActive(btnSelectCar, true);
        SetText(txtSRCarPrice, "");
    }
}

void mainMenu::unlockCar() {
    if (sel < 0 || sel >= static_cast<int>(srTeams.size())) return;
    pd& p = state();
    const careerTeam& t = *srTeams[static_cast<size_t>(sel)];
    if (p.coins < t.raceBudget) {
        openMessage(MSGbroke);
        SetActive(btnRV, advertReady());
        if (MSGbroke) focusFirst(MSGbroke);
    } else if (!Holds(p.uCars, t.car)) {
        p.coins -= t.raceBudget;
        p.uCars.push_back(t.car);
        // Redraws after the car has joined uCars, so the select button is already active when it
        // takes the focus.
        getSRCar(0);
        if (btnSelectCar) focusFirst(btnSelectCar);
    }
    p.save();
}

void mainMenu::loadSRTracks() {
    destroyMenuCar();
    sel = 0;
}

// Works like getSRCar, but over allTracks and uTracks. The scene name serves as the key for the
// preview image, the unlock list and the race to load.
void mainMenu::getSRTrack(int step) {
    if (!dataScr || dataScr->allTracks.empty()) return;
    const int n = static_cast<int>(dataScr->allTracks.size());
    sel = std::clamp(sel + step, 0, n - 1);
    const std::string& scene = dataScr->allTracks[static_cast<size_t>(sel)];
    SetText(txtTrack, "");
    if (imgTrack) {
        imgTrack->sprite = engine::Resources::LoadAsset<engine::Texture>(scene);
        // No preview: a plain dark frame rather than a white block.
        imgTrack->color = imgTrack->sprite ? engine::Color::white() : engine::Color(0.12f, 0.13f, 0.15f, 1);
    }
    // Only league1 supplies display names; a track it does not list is shown under its scene name.
    std::string name;
    if (dataScr->league1)
        for (const auto& tr : dataScr->league1->tracks)
            if (tr && tr->sceneName == scene) name = tr->trackName;
    SetText(txtTrackName, (name.empty() ? scene : name) + "  (" + std::to_string(sel + 1) + "/" + std::to_string(n) + ")");
    SetText(txtSRTrackPrice, "Unlock Cost: " + std::to_string(kTrackPrice) + " coins");
    SetActive(btnSelectTrack, false);
    SetActive(btnUnlockTrack, true);
    if (Holds(state().uTracks, scene)) {
        SetActive(btnUnlockTrack, false);
        SetActive(btnSelectTrack, true);
        SetText(txtSRTrackPrice, "");
    }
}

// Charges only when the track is not yet in uTracks, so a repeated call on an owned track costs
// nothing.
void mainMenu::unlockTrack() {
    if (!dataScr || sel < 0 || sel >= static_cast<int>(dataScr->allTracks.size())) return;
    pd& p = state();
    const std::string& scene = dataScr->allTracks[static_cast<size_t>(sel)];
    if (p.coins < kTrackPrice) {
        openMessage(MSGbroke);
        SetActive(btnRV, advertReady());
        if (MSGbroke) focusFirst(MSGbroke);
    } else if (!Holds(p.uTracks, scene)) {
        p.coins -= kTrackPrice;
        p.uTracks.push_back(scene);
        getSRTrack(0);
        if (btnSelectTrack) focusFirst(btnSelectTrack);
    }
    p.save();
}

// A step of 0 shows the stored laps unchanged; other steps are held to 5..50, so 48 plus 5 gives
// 50.
void mainMenu::setSRLaps(int step) {
    pd& p = state();
    if (step != 0) p.SRLaps = std::clamp(p.SRLaps + step, 5, 50);
    SetText(txtSRLaps, std::to_string(p.SRLaps));
}

// Difficulty is stored as 1..10 and shown in tens of percent, so 7 reads "70%".
void mainMenu::setSRDiff(int step) {
    pd& p = state();
    if (step != 0) p.SRDiff = std::clamp(p.SRDiff + step, 1, 10);
    SetText(txtSRDiff, std::to_string(p.SRDiff * 10) + "%");
}

void mainMenu::setSRQ() {
    if (tglSRQ) state().optSRQ = tglSRQ->isOn();
}

// By now sel points into allTracks, so the car has to come from srPlayerCar rather than from the
// cursor.
void mainMenu::loadSRace() {
    if (!dataScr || sel < 0 || sel >= static_cast<int>(dataScr->allTracks.size()) || srTeams.empty()) return;
    pd& p = state();
    p.SR = true;
    // The grid gets its own records: exactly the chosen car's team is the player's, and a
    // career league signed in this visit keeps its teams (and its player's mark) untouched.
    p.srGrid.clear();
    for (const auto& t : srTeams) {
        auto entry = std::make_shared<careerTeam>(*t);
        entry->isAI = entry->car != p.srPlayerCar;
        entry->points = 0;
        entry->qTime = 0;
        p.srGrid.push_back(std::move(entry));
    }
    // With qualifying on, the grid keeps the order of srTeams; without it, the starting order is
    // drawn at random here.
    if (p.optSRQ) {
        p.isQ = true;
    } else {
        p.isQ = false;
        ShuffleList(p.srGrid);
    }
    // The chosen track goes into nextScene before the loader scene is requested.
    p.nextScene = dataScr->allTracks[static_cast<size_t>(sel)];
    destroyMenuCar();
    engine::SceneManager::LoadScene("levelload");
}
