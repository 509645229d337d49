// The career screens of the menu: offers, signing, the team screen, standings, the
// tune-up shop, the season's settings and the start of the next event.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "career/gameData.h"
#include "career/pd.h"
#include "frontend/main_menu.h"
#include "platform/ui/event_system.h"

namespace {

// Requires a live pd object: the pointer is dereferenced without a check.
pd& state() { return *pd::persistentData; }

// A label that the scene does not provide is skipped, so callers need no check of their own.
void SetText(engine::UIText* t, const std::string& s) {
    if (t) t->text = s;
}

void SetActive(engine::GameObject* o, bool on) {
    if (o) o->SetActive(on);
}

// A float as the general numeric format writes it: up to seven significant digits, no
// trailing zeros (100, 101.7, 102.365).
std::string General(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return buf;
}

const engine::Color kGrey{0.55f, 0.55f, 0.58f, 1};
const engine::Color kPlayerYellow{1.0f, 0.85f, 0.2f, 1};

}  // namespace

void mainMenu::prepareLeagueMenu() {
    // Continue and abandon need a running season. The captions are recoloured by hand along with
    // the interactable flag.
    bool running = state().league != nullptr;
    if (btnContinueLeague) {
        btnContinueLeague->interactable = running;
        if (auto* c = btnContinueLeague->caption()) c->color = running ? engine::Color::white() : kGrey;
    }
    if (btnAbandonLeague) {
        btnAbandonLeague->interactable = running;
        if (auto* c = btnAbandonLeague->caption()) c->color = running ? engine::Color::white() : kGrey;
    }
    if (txtCareerInfo) {
        const auto& lg = state().league;
        if (!lg) {
            txtCareerInfo->text = "No season running. Sign with a team to start one.\nDriver rating: " +
                                  std::to_string(state().rtg);
        } else {
            // The stage counts from 0 and equals the number of tracks once the season is over.
            // With 6 tracks, stage 0 reads "Stage 1 of 6", and stage 6 is held at "Stage 6 of 6"
            // with "(complete)" added.
            const int stages = static_cast<int>(lg->tracks.size());
            txtCareerInfo->text = "Season: " + lg->name + " with " + state().teamName + "\nStage " +
                                  std::to_string(std::min(lg->stage + 1, stages)) + " of " + std::to_string(stages) +
                                  (lg->stage >= stages ? " (complete)" : "");
        }
    }
}

// A running season is not replaced straight away: the league's own message panel opens instead,
// and offers are loaded only when no season exists.
void mainMenu::checkForLeague(int l) {
    if (!state().league)
        loadNewLeague(l);
    else
        openMessage(l == 1 ? pnlWl1 : pnlWl2);
}

void mainMenu::loadNewLeague(int league) {
    // The offers must be generated before loadOffer(0), which shows the first of them. Other
    // numbers open no panel and are just remembered in selectedLeague, which signTeam checks.
    if (league == 1 || league == 2) {
        loadPanel(kOffer);
        generateOffers(league);
        loadOffer(0);
    }
    selectedLeague = league;
}

void mainMenu::unsetLeague() {
    // Saved at once, so that the abandoned season does not return with the next load.
    state().league = nullptr;
    state().save();
}

void mainMenu::generateOffers(int lg) {
    offers.clear();
    // Only league 1 has teams to choose from; for league 2 the list stays empty and loadOffer
    // shows its message. A team makes an offer when its required rating is at or below the
    // player's, so a rating of 50 still gets a team that asks for 50.
    if (lg == 1 && dataScr)
        for (const auto& t : dataScr->teamsL1)
            if (t && t->driverRtg <= state().rtg) offers.push_back(t);
}

// Shows an offer: step 0 goes to the first, -1 and 1 move by one and stop at the ends without
// wrapping. The old car is removed first, so that an empty list leaves none standing.
void mainMenu::loadOffer(int step) {
    destroyMenuCar();
    const int n = static_cast<int>(offers.size());
    // An empty list (a league without teams yet) offers nothing to sign.
    SetActive(btnSignTeam, n > 0);
    SetActive(offerBrowse, n > 1);
    if (n == 0) {
        sel = 0;
        SetText(txtOTeam, "No team has a seat for you in this league yet.");
        SetText(txtOfferInfo, "");
        // The sign and browse buttons have just been hidden, so the focus is set anew on the open
        // panel.
        focusFirst(currentPanel() >= 0 ? panels[static_cast<size_t>(currentPanel())] : nullptr);
        return;
    }
    if (step == -1 && sel > 0) sel -= 1;
    else if (step == 0) sel = 0;
    else if (step == 1 && sel < n - 1) sel += 1;
    // The list may have become shorter since sel was last set, so the index is brought into range
    // before it is used.
    sel = std::clamp(sel, 0, n - 1);
    const careerTeam& t = *offers[static_cast<size_t>(sel)];
    showCar(t.car);
    SetText(txtOTeam, "Team: " + t.name + "\n Car: " + t.model + "\nSponsor money for 1st place: " +
                          std::to_string(t.raceBudget));
    SetText(txtOfferInfo, "Offer " + std::to_string(sel + 1) + " of " + std::to_string(n) +
                              "   (driver rating " + std::to_string(state().rtg) + ")");
}

void mainMenu::signTeam() {
    // Nothing is signed unless league 1 is selected, its data exists and sel points at an offer.
    if (selectedLeague != 1 || !dataScr || !dataScr->league1 || sel < 0 ||
        sel >= static_cast<int>(offers.size()))
        return;
    pd& p = state();
    const careerTeam& offer = *offers[static_cast<size_t>(sel)];
    p.league = dataScr->league1;
    p.league->shuffleTracks();
    // The grid refers to the same team objects as teamsL1, so results of an earlier season are
    // still in them until the loop below clears them.
    p.league->grid.assign(dataScr->teamsL1.begin(), dataScr->teamsL1.end());
    p.teamName = offer.name;
    p.teamMoney = offer.raceBudget;
    // Exactly the signed team is the player's, and a season signed again in the same
    // visit (after abandoning) starts as fresh as the first.
    for (auto& t : p.league->grid) {
        t->isAI = t->name != p.teamName;
        t->points = 0;
        t->qTime = 0;
    }
    p.league->stage = 0;
    p.league->rvt = 0;
    // The season opens with qualifying for its first track.
    p.league->usesQ = true;
    p.league->loadQ = true;
    // 100 % is the untuned value from which loadTuneUp counts up.
    p.tuPower = p.tuBrakes = p.tuHandle = 100;
    // A new season races full distance at the middle difficulty until the player changes it.
    setCLLaps(0);
    setCLDiff(0);
    // The panel is opened before loadTeam, which sets the focus only when the team panel is the
    // current one. Saving comes last so that the new season is stored with its settings.
    loadPanel(kTeam);
    loadTeam();
    p.save();
}

void mainMenu::loadLeague() {
    if (!state().league) return;
    loadPanel(kTeam);
    loadTeam();
}

void mainMenu::loadTeam() {
    destroyMenuCar();
    const auto& lg = state().league;
    if (!lg) return;
    SetText(txtLeagueDiff, "Season Difficulty: " + std::to_string(lg->difficulty));
    if (auto team = lg->getPlayerTeam()) showCar(team->car);
    // Past the last track there is no next event to name: the finish button replaces the race
    // button, and the track lookup below is not reached.
    if (lg->stage >= static_cast<int>(lg->tracks.size())) {
        SetText(txtEvent, "");
        SetActive(btnFinishLeague, true);
        SetActive(btnLeagueRace, false);
    } else {
        SetActive(btnFinishLeague, false);
        SetActive(btnLeagueRace, true);
        SetText(txtEvent, "Next Event: " + lg->tracks[static_cast<size_t>(lg->stage)]->trackName +
                              (lg->loadQ ? " Qualifying" : ""));
    }
    if (currentPanel() == kTeam) focusFirst(panels[kTeam]);
}

// Writes the grid in its present order, so the callers sort it first; they also make sure that a
// league exists. Rows beyond the grid are blanked, which removes names left from a longer list.
void mainMenu::fillStandings(bool qualifying) {
    const auto& lg = state().league;
    const size_t rows = std::min(stdNames.size(), stdResult.size());
    for (size_t i = 0; i < rows; ++i) {
        if (i >= lg->grid.size()) {
            SetText(stdNames[i], "");
            SetText(stdResult[i], "");
            continue;
        }
        const careerTeam& t = *lg->grid[i];
        stdNames[i]->text = t.isAI ? t.aiDriver : state().playerName;
        stdNames[i]->color = t.isAI ? engine::Color::white() : kPlayerYellow;
        if (!qualifying)
            stdResult[i]->text = std::to_string(t.points);
        else
            stdResult[i]->text = lg->loadQ ? "------" : FormatQTime(t.qTime);
    }
}

void mainMenu::loadStandings() {
    if (!state().league) return;
    SortByPoints(state().league->grid);
    SetText(txtStandingsTitle, "Championship standings");
    fillStandings(false);
}

void mainMenu::loadStandingsQ() {
    if (!state().league) return;
    SortByQ(state().league->grid);
    const auto& lg = state().league;
    // After the last stage there is no track to name, and the title stays without one.
    std::string where = lg->stage < static_cast<int>(lg->tracks.size())
                            ? " - " + lg->tracks[static_cast<size_t>(lg->stage)]->trackName
                            : "";
    SetText(txtStandingsTitle, "Qualifying" + where);
    fillStandings(true);
}

// Cuts off rather than rounds: 83.5 s gives "01:23:500". There is no hours field, so 3675.25 s
// becomes "61:15:250".
std::string mainMenu::FormatQTime(float time) {
    const int minutes = static_cast<int>(std::floor(time / 60.0f));
    const int seconds = static_cast<int>(time) % 60;
    const int millis = static_cast<int>(time * 1000.0f) % 1000;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%03d", minutes, seconds, millis);
    return buf;
}

void mainMenu::finishSeason() {
    pd& p = state();
    // Both the season and the team name are cleared before the save, so the stored state has no
    // trace of the finished season.
    p.league = nullptr;
    p.teamName.clear();
    SetActive(btnFinishLeague, false);
    loadPanel(kMain);
    destroyMenuCar();
    p.save();
}

// Buys the upgrade t (1 engine, 2 handling, 3 brakes) if the budget covers it, then redraws the
// shop. Any other value, such as 0, only redraws.
void mainMenu::loadTuneUp(int t) {
    pd& p = state();
    if (!p.league) return;
    careerLeague& lg = *p.league;
    const int cost = lg.tuneupCost;

    // At most three team-money adverts a stage (three more with each stage driven); at the
    // limit the offer goes away.
    if (btnTeamRV) btnTeamRV->SetActive(lg.rvt < 3 * lg.stage + 3 && advertReady());

    if (p.teamMoney >= cost) {
        bool bought = true;
        switch (t) {
            // The first step from 100 adds a full point, later ones a twentieth of the distance to
            // 115: 100, 101, 101.7, 102.365. Each purchase therefore brings less than the one
            // before.
            case 1: p.tuPower += p.tuPower <= 100 ? 1 : (115 - p.tuPower) / 20; break;
            case 2: p.tuHandle += p.tuHandle <= 100 ? 1 : (115 - p.tuHandle) / 20; break;
            // Brakes follow the same pattern with larger numbers: 100 goes to 105, then (150 -
            // 105) / 20 = 2.25 gives 107.25.
            case 3: p.tuBrakes += p.tuBrakes <= 100 ? 5 : (150 - p.tuBrakes) / 20; break;
            default: bought = false; break;
        }
        if (bought) p.teamMoney -= cost;
    }

    const std::string price = std::to_string(cost) + "$)";
    if (btnTunePower && btnTunePower->caption()) btnTunePower->caption()->text = "Tune engine\n(" + price;
    if (btnTuneHandle && btnTuneHandle->caption()) btnTuneHandle->caption()->text = "Improve handling\n(" + price;
    if (btnTuneBrakes && btnTuneBrakes->caption()) btnTuneBrakes->caption()->text = "Improve brakes\n(" + price;
    SetText(txtTUPower, General(p.tuPower) + "%");
    SetText(txtTUBrakes, General(p.tuBrakes) + "%");
    SetText(txtTUHandling, General(p.tuHandle) + "%");
    // Checked again because the purchase above may have left too little for another one.
    const bool money = p.teamMoney >= cost;
    if (btnTunePower) btnTunePower->interactable = money && p.tuPower < 120;
    if (btnTuneHandle) btnTuneHandle->interactable = money && p.tuHandle < 120;
    if (btnTuneBrakes) btnTuneBrakes->interactable = money && p.tuBrakes < 150;
    SetText(txtBudget, "Team budget: " + std::to_string(p.teamMoney) + "$");
    // Keep the keyboard focus on something that can still be pressed.
    if (currentPanel() == kTuneUp && !openMessagePanel()) {
        // The button just pressed may have been disabled by the lines above, in which case the
        // focus moves to the panel's first usable element.
        auto* es = engine().GetSubsystem<engine::UIEventSystem>();
        if (!es || !es->focused() || !es->focused()->IsInteractable()) focusFirst(panels[kTuneUp]);
    }
}

void mainMenu::showSeasonValues() {
    const auto& lg = state().league;
    if (!lg) return;
    SetText(txtCLLaps, std::to_string(lg->distance) + "%");
    SetText(txtCLDiff, std::to_string(lg->difficulty));
}

// The step is in percentage points and 0 resets to full distance. The result is kept within 25 to
// 100, so 90 plus 25 gives 100.
void mainMenu::setCLLaps(int step) {
    const auto& lg = state().league;
    if (!lg) return;
    if (step == 0)
        lg->distance = 100;
    else
        lg->distance = std::clamp(lg->distance + step, 25, 100);
    SetText(txtCLLaps, std::to_string(lg->distance) + "%");
}

// Works like setCLLaps: 0 resets to 5, and other steps are added and kept within 1 to 10.
void mainMenu::setCLDiff(int step) {
    const auto& lg = state().league;
    if (!lg) return;
    if (step == 0)
        lg->difficulty = 5;
    else
        lg->difficulty = std::clamp(lg->difficulty + step, 1, 10);
    SetText(txtCLDiff, std::to_string(lg->difficulty));
    SetText(txtLeagueDiff, "Season Difficulty: " + std::to_string(lg->difficulty * 10) + "%");
}

void mainMenu::loadRace() {
    pd& p = state();
    const auto& lg = p.league;
    // A finished season has no track at its stage, so nothing is loaded and the index below stays
    // in range.
    if (!lg || lg->stage >= static_cast<int>(lg->tracks.size())) return;
    // A season saved before its settings were ever set would race 0 laps.
    if (lg->distance < 25) setCLLaps(0);
    if (lg->difficulty < 1) setCLDiff(0);
    // A season without qualifying must go straight to the race, even if the flag was left set.
    if (!lg->usesQ) lg->loadQ = false;
    p.SR = false;
    // The target scene is stored before "levelload" is loaded, since that scene's name says
    // nothing about the track.
    p.nextScene = lg->tracks[static_cast<size_t>(lg->stage)]->sceneName;
    destroyMenuCar();
    engine::SceneManager::LoadScene("levelload");
}
