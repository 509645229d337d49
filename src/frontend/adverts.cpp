/*
 * Plays rewarded videos and pays the player for those watched to the end. The menu's showALRV
 * stores the kind of reward in the live myUA and then starts the video; the result arrives later
 * through a callback, and HandleShowResult reads that stored kind. Both advert objects survive
 * scene changes and publish themselves in a static pointer.
 */
#include "frontend/adverts.h"

#include "career/pd.h"
#include "frontend/main_menu.h"

myUA* myUA::ua = nullptr;
myAL* myAL::al = nullptr;

void myUA::Awake() {
    engine::Object::DontDestroyOnLoad(gameObject());
    ua = this;
    const std::string id = engine().settings().GetString(kGameIdKey, kDefaultGameId);
    engine::EnsureAdvertising(engine()).Initialize(id.empty() ? kDefaultGameId : id, false);
}

void myUA::OnDestroy() {
    // If a newer object has already taken over the pointer, destroying the older one must leave it
    // alone.
    if (ua == this) ua = nullptr;
}

void myUA::ShowRewardedVideo() {
    // The outcome goes to whichever advert object is alive when it arrives.
    engine::EnsureAdvertising(engine()).Show("rewardedVideo", [](engine::ShowResult r) {
        if (ua) ua->HandleShowResult(r);
    });
}

void myUA::HandleShowResult(engine::ShowResult result) {
    switch (result) {
        case engine::ShowResult::Failed:
            engine::Log::Error("Video failed to show");
            return;
        case engine::ShowResult::Skipped:
            engine::Log::Warning("Video was skipped - Do NOT reward the player");
            return;
        case engine::ShowResult::Finished:
            break;
        default:
            return;
    }
    engine::Log::Info("Video completed - Offer a reward to the player");
    pd* p = pd::persistentData;
    if (!p) return;
    // Without a menu the reward is still paid; only the message and the shop's refresh are left
    // out.
    mainMenu* m = mainMenu::menu;
    if (type == 0) {
        p->coins += kCoinReward;
        if (m) m->openMessage(m->MSGReward);
    } else {
        p->teamMoney += kMoneyReward;
        if (m) m->openMessage(m->MSGRewardT);
        if (p->league) {
            // Counts towards the limit that loadTuneUp checks. The call with 0 buys nothing and
            // just redraws the shop with the new budget.
            p->league->rvt += 1;
            if (m) m->loadTuneUp(0);
        }
    }
}

void myAL::Start() {
    engine::Object::DontDestroyOnLoad(gameObject());
    al = this;
}

void myAL::OnDestroy() {
    if (al == this) al = nullptr;
}

// ---- The menu's advert controls

void mainMenu::showALRV(int type) {
    if (!myUA::ua) {
        engine::Log::Error("No advert object: rewarded videos need the start scene's myUA");
        return;
    }
    // A second request while one advert runs would change the first one's reward.
    if (engine::EnsureAdvertising(engine()).isShowing()) return;
    myUA::ua->type = type;
    myUA::ua->ShowRewardedVideo();
}

bool mainMenu::tapAdvert(const std::string& id) { return engine::OpenURL(id); }
