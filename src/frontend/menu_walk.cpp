/*
 * Drives the menu by calling mainMenu's own methods on a timer, one step per interval of engine
 * time, and reports the screens through a callback. Update picks the moment and Do runs the step.
 * The steps form one continuous session: each starts from the screen the one before it left open,
 * so they can't be reordered or dropped singly.
 */
#include "frontend/menu_walk.h"

#include "career/pd.h"
#include "frontend/main_menu.h"

void menuWalk::Awake() { engine::Object::DontDestroyOnLoad(gameObject()); }

void menuWalk::Update() {
    mainMenu* m = mainMenu::menu;
    if (!m || !pd::persistentData || engine::Time::time() < next_) return;
    if (step_ == 0 && next_ == 0) {
        // Let the menu settle for a moment before the first picture.
        next_ = engine::Time::time() + interval;
        return;
    }
    // The counter moves on before the step runs and keeps counting past 12, where Do falls to its
    // empty default, so done is called once at most.
    Do(step_++);
    next_ = engine::Time::time() + interval;
}

void menuWalk::Do(int step) {
    mainMenu& m = *mainMenu::menu;
    auto shot = [&](const std::string& name) {
        // Both callbacks are optional; the menu calls run the same without them.
        if (shoot) shoot(name);
    };
    switch (step) {
        case 0:
            m.loadPanel(mainMenu::kMain);
            shot("main");
            break;
        case 1:
            m.openCareer();
            shot("career");
            break;
        case 2:
            m.checkForLeague(1);
            shot("offer");
            break;
        case 3:
            m.signTeam();
            shot("team");
            break;
        case 4:
            m.openStandings(false);
            shot("standings");
            break;
        case 5:
            m.goBack();
            m.openTuneUp();
            m.loadTuneUp(1);
            shot("tuneup");
            break;
        case 6:
            m.goBack();
            m.openSeasonSettings();
            shot("season");
            break;
        case 7:
            m.goBack();
            m.goBack();
            m.loadPanel(mainMenu::kMain);
            m.openSingleRace();
            m.getSRCar(1);
            shot("sr-car");
            break;
        case 8:
            m.getSRCar(-1);
            m.openSRTracks();
            shot("sr-track");
            break;
        case 9:
            m.openSRSettings();
            shot("sr-settings");
            break;
        case 10:
            // Three returns match the three single-race screens opened in steps 7 to 9: settings,
            // tracks, then cars.
            m.goBack();
            m.goBack();
            m.goBack();
            m.openOptions();
            shot("options");
            break;
        case 11:
            m.goBack();
            m.openSingleRace();
            m.getSRCar(1);
            m.unlockCar();  // a first-run player has no coins: the not-enough message
            shot("broke");
            break;
        case 12:
            m.closeMessage();
            m.goBack();
            m.openCareer();
            m.loadLeague();
            m.loadRace();
            if (done) done();
            break;
        default:
            break;
    }
}
