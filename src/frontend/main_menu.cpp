/*
 * Runs the menu as a set of panels, with current_ holding the number of the one shown and a
 * message optionally laid over it. Start fills the controls from pd, picks the first panel and
 * routes the back event to goBack. The screen-opening operations pair loadPanel with the calls
 * that fill the screen, and loadPanel closes a message before it switches. openMessage turns off
 * the controls beneath and records them in muted_, from which closeMessage turns them on again. pd
 * must exist before an operation calls state(), which dereferences it unchecked.
 */
#include "frontend/main_menu.h"

#include <algorithm>

#include "career/gameData.h"
#include "career/pd.h"
#include "frontend/adverts.h"
#include "frontend/menu_parts.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/ui/event_system.h"

mainMenu* mainMenu::menu = nullptr;

namespace {
pd& state() { return *pd::persistentData; }
}  // namespace

void mainMenu::Start() {
    if (!pd::persistentData) {
        engine::Log::Error("mainMenu: the persistent state is missing; the menu needs the start scene");
        return;
    }
    pd& p = state();
    // Setting without notification shows the stored value without raising a change event.
    if (tglDmg) tglDmg->SetIsOnWithoutNotify(p.optDmg);
    if (tglDust) tglDust->SetIsOnWithoutNotify(p.optDust);
    // A team-money advert is offered only once the shop has looked at the limits.
    if (btnTeamRV) btnTeamRV->SetActive(false);

    // Back from a career event: the team screen (if the league is still there).
    if (p.flagLM && p.league) {
        loadPanel(kTeam);
        loadTeam();
    } else {
        loadPanel(kMain);
    }
    p.flagLM = false;
    sel = 0;
    // This has to follow loadPanel, which would close the message again, and openMessage needs
    // current_ to find the controls to mute.
    if (p.flagMSGC) {
        openMessage(pnlMSGCoins);
        if (txtMsgCoins) txtMsgCoins->text = "You earned " + std::to_string(p.earnedCoins) + " coins";
        p.flagMSGC = false;
        p.earnedCoins = 0;
    }
    menu = this;
    if (music) music->volume = p.optMusic;
    if (sldMusic) sldMusic->SetValueWithoutNotify(p.optMusic);
    if (music && music->clip && !music->isPlaying()) music->Play();

    // Advert pacing: from the third menu visit on the interstitial placement is asked
    // about; nothing is shown when the menu opens.
    p.menuLC += 1;
    // The zero test comes before the division, so a count that has just risen to zero skips the
    // query.
    if (p.menuLC != 0 && p.menuAS / p.menuLC < 0.25f) engine::EnsureAdvertising(engine()).IsReady("video");

    // The listener is never removed from the event system, so it holds a weak pointer that expires
    // when OnDestroy resets alive_. Testing it first keeps a late back event from calling goBack
    // on a destroyed menu.
    std::weak_ptr<bool> alive = alive_;
    engine::EnsureUIEventSystem(engine()).onBack.AddListener([this, alive] {
        if (!alive.expired()) goBack();
    });
}

void mainMenu::OnDestroy() {
    // A newer menu may already have put itself here, so the pointer is cleared only while it still
    // names this one.
    if (menu == this) menu = nullptr;
    alive_.reset();
}

// Closing the message first re-enables the old panel's muted controls before that panel is hidden.
// If n is out of range or its entry is null, all panels end up hidden and current_ keeps its
// former value.
void mainMenu::loadPanel(int n) {
    closeMessage();
    for (auto* p : panels)
        if (p) p->SetActive(false);
    if (n >= 0 && n < static_cast<int>(panels.size()) && panels[static_cast<size_t>(n)]) {
        panels[static_cast<size_t>(n)]->SetActive(true);
        current_ = n;
        focusFirst(panels[static_cast<size_t>(n)]);
    }
}

void mainMenu::destroyMenuCar() {
    if (menuCarObj) {
        engine::Object::Destroy(menuCarObj);
        menuCarObj = nullptr;
    }
}

void mainMenu::showCar(const std::string& car) {
    // The old display goes before the lookup, so a car without a template leaves the stand empty
    // rather than showing the previous car.
    destroyMenuCar();
    engine::GameObject* tpl = engine::Resources::Load("MenuCars/mc" + car);
    if (!tpl) {
        engine::Log::Warning("No menu display for car '", car, "'");
        return;
    }
    engine::Vector3 pos = menuCarSpawnPos ? menuCarSpawnPos->position() : engine::Vector3{};
    engine::Quaternion rot = menuCarSpawnPos ? menuCarSpawnPos->rotation() : engine::Quaternion{};
    menuCarObj = engine::Object::Instantiate(*tpl, pos, rot);
    // A template that already carries the turning component keeps its own; a second one would
    // double the turn rate.
    if (menuCarObj && !menuCarObj->GetComponent<menuCar>()) menuCarObj->AddComponent<menuCar>();
}

void mainMenu::setMusic() {
    if (!sldMusic) return;
    state().optMusic = sldMusic->value();
    if (music) music->volume = state().optMusic;
}

void mainMenu::setDmg() {
    if (tglDmg) state().optDmg = tglDmg->isOn();
}

void mainMenu::setDust() {
    if (tglDust) state().optDust = tglDust->isOn();
}

void mainMenu::loadOptions() {
    if (txtOptSteerMode) txtOptSteerMode->text = engine().settings().GetString("MobileControlType");
}

void mainMenu::setSteerMode() {
    auto& s = engine().settings();
    // Any stored value other than "Touch", an unset one included, becomes "Touch"; only "Touch"
    // itself changes to "Tilt".
    s.SetString("MobileControlType", s.GetString("MobileControlType") == "Touch" ? "Tilt" : "Touch");
    loadOptions();
}

void mainMenu::setName(engine::InputField& field) {
    state().playerName = field.text().empty() ? "Player" : field.text();
}

void mainMenu::loadName(engine::InputField& field) { field.SetText(state().playerName); }

void mainMenu::quitGame() { engine::Application::Quit(0); }

// ---------------------------------------------------------------- navigation

void mainMenu::focusFirst(engine::GameObject* root) {
    if (!root) return;
    // The control nearest the top-left corner, as arrow navigation would start.
    engine::Selectable* best = nullptr;
    engine::Vector2 bc;
    for (auto* s : root->GetComponentsInChildren<engine::Selectable>()) {
        if (!s->IsInteractable()) continue;
        auto* r = s->GetComponent<engine::UIRect>();
        if (!r) continue;
        engine::Vector2 c = r->screenRect().center();
        // A larger y is higher on the screen. Centres within half a unit in y count as one row,
        // where the smaller x wins: with the best so far at (300, 500.2), a control at (100,
        // 500.0) replaces it, although it is slightly lower.
        if (!best || c.y > bc.y + 0.5f || (std::abs(c.y - bc.y) <= 0.5f && c.x < bc.x)) {
            best = s;
            bc = c;
        }
    }
    if (best) best->Select();
}

// The message passed in should also be listed in messages, because closeMessage hides the panels
// of that list and not openMessage_ itself. A null message returns at once and leaves one that is
// already open alone.
void mainMenu::openMessage(engine::GameObject* msg) {
    if (!msg) return;
    closeMessage();
    // The screen beneath takes no input while the message is up.
    if (current_ >= 0 && current_ < static_cast<int>(panels.size()) && panels[static_cast<size_t>(current_)])
        for (auto* s : panels[static_cast<size_t>(current_)]->GetComponentsInChildren<engine::Selectable>())
            if (s->enabled()) {
                // Only controls that were enabled are recorded, so one that the screen had
                // switched off for its own reasons stays off after the message closes.
                s->SetEnabled(false);
                muted_.push_back(s);
            }
    msg->SetActive(true);
    openMessage_ = msg;
    focusFirst(msg);
}

// Works whether or not a message is open, which lets loadPanel and openMessage call it freely. The
// controls are enabled before focusFirst runs, since that skips whatever is not interactable, and
// the focus moves only if a message was really open.
void mainMenu::closeMessage() {
    for (auto* m : messages)
        if (m) m->SetActive(false);
    for (auto* s : muted_) s->SetEnabled(true);
    muted_.clear();
    bool wasOpen = openMessage_ != nullptr;
    openMessage_ = nullptr;
    if (wasOpen && current_ >= 0 && current_ < static_cast<int>(panels.size()))
        focusFirst(panels[static_cast<size_t>(current_)]);
}

void mainMenu::showMessage(const std::string& text) {
    if (txtMessage) txtMessage->text = text;
    openMessage(pnlMessage);
}

void mainMenu::openGarage() {
    if (engine().HasScene("garage")) {
        // The car is removed only once the scene is known to exist, so a refusal leaves the
        // display standing behind the message.
        destroyMenuCar();
        engine::SceneManager::LoadScene("garage");
    } else {
        showMessage("The garage is closed in this version of the game.");
    }
}

void mainMenu::openCareer() {
    destroyMenuCar();
    prepareLeagueMenu();
    loadPanel(kCareer);
}

void mainMenu::openSingleRace() {
    loadPanel(kSRCars);
    loadSRCars(1);
    getSRCar(0);
    // loadPanel has already focused the top-left control; the select button takes over if it is
    // active after getSRCar, otherwise the first choice stands.
    if (btnSelectCar && btnSelectCar->activeSelf()) focusFirst(btnSelectCar);
}

void mainMenu::openOptions() {
    destroyMenuCar();
    loadPanel(kOptions);
    loadOptions();
    if (fldName) loadName(*fldName);
    if (tglDmg) tglDmg->SetIsOnWithoutNotify(state().optDmg);
    if (tglDust) tglDust->SetIsOnWithoutNotify(state().optDust);
    if (sldMusic) sldMusic->SetValueWithoutNotify(state().optMusic);
}

void mainMenu::openSRTracks() {
    loadPanel(kSRTracks);
    loadSRTracks();
    getSRTrack(0);
    if (btnSelectTrack && btnSelectTrack->activeSelf()) focusFirst(btnSelectTrack);
}

void mainMenu::openSRSettings() {
    loadPanel(kSRSettings);
    if (tglSRQ) tglSRQ->SetIsOnWithoutNotify(state().optSRQ);
    setSRLaps(0);
    setSRDiff(0);
}

void mainMenu::openTuneUp() {
    // Without a league the call does nothing and the current screen stays up.
    if (!state().league) return;
    destroyMenuCar();
    loadPanel(kTuneUp);
    loadTuneUp(0);
}

void mainMenu::openSeasonSettings() {
    if (!state().league) return;
    destroyMenuCar();
    loadPanel(kSeason);
    showSeasonValues();
}

void mainMenu::openStandings(bool qualifying) {
    if (!state().league) return;
    destroyMenuCar();
    loadPanel(kStandings);
    if (qualifying)
        loadStandingsQ();
    else
        loadStandings();
}

// Handles one layer per call: a showing advert swallows the event, an open message is closed, and
// only then does the panel change. The main panel, and the state before any panel is loaded, reach
// the default case and do nothing.
void mainMenu::goBack() {
    // Escape during an advert belongs to the advert (its skip control).
    if (engine::EnsureAdvertising(engine()).isShowing()) return;
    if (openMessage_) {
        closeMessage();
        return;
    }
    switch (current_) {
        case kCareer:
        case kOptions:
            // The name is saved here because leaving by the back event need not end the edit
            // first. It must come before loadPanel, which changes current_.
            if (current_ == kOptions && fldName) setName(*fldName);
            loadPanel(kMain);
            break;
        case kOffer:
        case kTeam:
            openCareer();
            break;
        case kStandings:
        case kTuneUp:
        case kSeason:
            loadPanel(kTeam);
            loadTeam();
            break;
        case kSRCars:
            destroyMenuCar();
            loadPanel(kMain);
            break;
        case kSRTracks: {
            // Back to the car that was chosen.
            std::string chosen = state().srPlayerCar;
            // The chosen car's name was copied beforehand, so the search below does not depend on
            // what the loading calls do to pd.
            loadPanel(kSRCars);
            loadSRCars(0);
            // Stays 0 when the chosen car is not in the list. With the car at index 3, getSRCar is
            // called with 3.
            int at = 0;
            for (size_t i = 0; i < srTeams.size(); ++i)
                if (srTeams[i]->car == chosen) at = static_cast<int>(i);
            getSRCar(at);
            break;
        }
        case kSRSettings:
            loadPanel(kSRTracks);
            getSRTrack(0);
            break;
        default:
            break;
    }
}

bool mainMenu::advertReady() const { return engine::EnsureAdvertising(engine()).IsReady("rewardedVideo"); }
