/*
 * Runs one advert at a time as a small state machine driven by the frame loop, and opens web links
 * through SDL. Show either queues a Failed outcome or creates the single Showing record, which
 * holds a scripted outcome or the overlay built for it. BeginFrame then delivers the queue,
 * advances the record's clock and calls Finish when the advert ends. Finish tears down the
 * overlay, gives the covered controls their input back and runs the callback. OnObjectDestroyed
 * drops the record's raw pointers as the objects behind them go away.
 */
#include "platform/ads/ads.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/widgets.h"

namespace engine {

namespace {

bool KnownPlacement(const std::string& p) { return p == "rewardedVideo" || p == "video"; }

// The match is exact: "finished" in lower case gives no value, which Show turns into Failed with a
// warning.
std::optional<ShowResult> ParseResult(const std::string& s) {
    if (s == "Finished") return ShowResult::Finished;
    if (s == "Skipped") return ShowResult::Skipped;
    if (s == "Failed") return ShowResult::Failed;
    return std::nullopt;
}

UIRect* AddRect(GameObject& o) {
    auto* r = o.GetComponent<UIRect>();
    return r ? r : o.AddComponent<UIRect>();
}

// The new object has a UIRect from the start, so callers place it through GetComponent<UIRect>()
// without a null test.
GameObject* Child(Engine& e, GameObject& parent, const std::string& name) {
    GameObject* c = e.CreateObject(name, &parent.transform);
    AddRect(*c);
    return c;
}

UIText* AddText(Engine& e, GameObject& parent, const std::string& name, const std::string& text, float size,
                Vector2 anchor, Vector2 boxSize, Vector2 pos, Color color = Color::white()) {
    GameObject* o = Child(e, parent, name);
    o->GetComponent<UIRect>()->Place(anchor, boxSize, pos);
    auto* t = o->AddComponent<UIText>();
    t->text = text;
    t->fontSize = size;
    t->alignment = TextAnchor::MiddleCenter;
    t->color = color;
    return t;
}

}  // namespace

const char* ShowResultName(ShowResult r) {
    switch (r) {
        case ShowResult::Failed: return "Failed";
        case ShowResult::Skipped: return "Skipped";
        case ShowResult::Finished: return "Finished";
    }
    return "?";
}

// One advert on screen (or, headless and scripted, one outcome on its way).
struct Advertising::Showing {
    std::string placement;
    Callback callback;
    float elapsed = 0;                    // s, real time
    std::optional<ShowResult> scripted;   // outcome after the short delay, no overlay
    GameObject* overlay = nullptr;
    Button* skip = nullptr;
    UIText* countdown = nullptr;
    bool skipPressed = false;
    std::vector<Selectable*> muted;       // selectables beneath, switched off while showing
};

Advertising::Advertising(Engine& e) : engine_(e) {}
Advertising::~Advertising() = default;

void Advertising::Initialize(const std::string& gameId, bool testMode) {
    if (gameId.empty()) {
        Log::Error("Advertising: no game identifier; adverts stay unavailable");
        return;
    }
    gameId_ = gameId;
    testMode_ = testMode;
    if (!initialized_) Log::Info("Advertising initialised for game ", gameId, testMode ? " (test mode)" : "");
    initialized_ = true;
}

bool Advertising::IsReady(const std::string& placement) const {
    return initialized_ && !showing_ && KnownPlacement(placement);
}

void Advertising::Show(const std::string& placement, Callback callback) {
    if (!initialized_ || !KnownPlacement(placement) || showing_) {
        Log::Warning("Advertising: placement '", placement, "' is not ready");
        pending_.push_back({std::move(callback), ShowResult::Failed});
        return;
    }
    showing_ = std::make_unique<Showing>();
    showing_->placement = placement;
    showing_->callback = std::move(callback);
    // Read at each Show, so a changed script takes effect with the next advert. It is tested
    // before headless, so it replaces the overlay in a windowed game too.
    const std::string script = engine_.settings().GetString(kScriptKey);
    if (!script.empty()) {
        showing_->scripted = ParseResult(script);
        if (!showing_->scripted) {
            Log::Warning("Advertising: ", kScriptKey, " holds '", script,
                         "', expected Finished, Skipped or Failed; the advert fails");
            showing_->scripted = ShowResult::Failed;
        }
    } else if (engine_.headless()) {
        showing_->scripted = ShowResult::Finished;
    } else {
        BuildOverlay();
    }
}

// Mutes first and builds afterwards: if the Skip button already existed during the sweep, it would
// be switched off with the rest.
void Advertising::BuildOverlay() {
    Engine& e = engine_;
    Showing& s = *showing_;
    // Everything beneath stops taking input while the advert covers it.
    for (GameObject* o : e.objects())
        for (auto& c : o->components())
            if (auto* sel = dynamic_cast<Selectable*>(c.get()); sel && sel->enabled() && !sel->destroyPending()) {
                sel->SetEnabled(false);
                // Only controls that were on are recorded, so those already disabled stay disabled
                // when Finish switches the list back on.
                s.muted.push_back(sel);
            }

    GameObject* root = e.CreateObject("HouseAdvert");
    // A scene change during the advert must not take the overlay with it, or the show would end as
    // Failed.
    e.DontDestroyOnLoad(root);
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = 1000;
    AddRect(*root)->Stretch();
    auto* back = root->AddComponent<UIImage>();
    back->color = Color(0.03f, 0.035f, 0.05f, 0.97f);

    GameObject* band = Child(e, *root, "Band");
    band->GetComponent<UIRect>()->Place({0.5f, 0.55f}, {1280, 220});
    band->AddComponent<UIImage>()->color = Color(0.85f, 0.45f, 0.12f, 1);
    AddText(e, *band, "Title", "DUSTLINE", 96, {0.5f, 0.62f}, {1200, 120}, {}, Color(0.08f, 0.06f, 0.04f, 1));
    AddText(e, *band, "Tagline", "Ten teams. Six dirt tracks. One championship.", 30, {0.5f, 0.2f}, {1200, 50}, {},
            Color(0.1f, 0.08f, 0.05f, 1));
    AddText(e, *root, "Note", "Advert", 22, {0.5f, 0.92f}, {400, 40}, {}, Color(0.7f, 0.7f, 0.72f, 1));
    s.countdown = AddText(e, *root, "Countdown", "", 26, {0.5f, 0.22f}, {800, 40}, {}, Color(0.85f, 0.85f, 0.88f, 1));

    GameObject* skip = Child(e, *root, "Skip");
    skip->GetComponent<UIRect>()->Place({1, 0}, {200, 64}, {-40, 40}, Vector2{1, 0});
    skip->AddComponent<UIImage>()->color = Color(0.2f, 0.22f, 0.26f, 1);
    s.skip = skip->AddComponent<Button>();
    Showing* sp = &s;
    // The click only sets a flag; BeginFrame ends the advert, so the button is not torn down from
    // inside its own handler. The captured address holds because the record stays in one place on
    // the heap until Finish drops it.
    s.skip->onClick.AddListener([sp] { sp->skipPressed = true; });
    AddText(e, *skip, "Caption", "Skip >>", 28, {0.5f, 0.5f}, {200, 64}, {});
    skip->SetActive(false);
    s.overlay = root;
}

void Advertising::BeginFrame() {
    // Outcomes that could not be shown arrive one frame later, as real ones would.
    if (!pending_.empty()) {
        // The queue is emptied before any handler runs, because a handler may call Show and add to
        // it; that entry then waits for the next frame.
        auto batch = std::move(pending_);
        pending_.clear();
        for (auto& p : batch) {
            try {
                if (p.cb) p.cb(p.result);
            } catch (const std::exception& ex) {
                Log::Error("Advert outcome handler failed: ", ex.what());
            }
        }
    }
    if (!showing_) return;
    Showing& s = *showing_;
    s.elapsed += engine_.unscaledDeltaTime();
    if (s.scripted) {
        if (s.elapsed >= settings.simulatedDelay) Finish(*s.scripted);
        return;
    }
    // OnObjectDestroyed clears the pointer when something else destroys the overlay.
    if (!s.overlay) {
        Finish(ShowResult::Failed);
        return;
    }
    const float left = settings.advertLength - s.elapsed;
    // Completion is tested before the skip, so a skip pressed in the last frame still counts as
    // Finished.
    if (left <= 0) {
        Finish(ShowResult::Finished);
        return;
    }
    const Input& in = engine_.input();
    const bool skipShown = s.elapsed >= settings.skipAfter;
    // True once, on the frame the button is revealed. Selecting it again each frame would keep
    // pulling the selection back there.
    if (skipShown && !s.skip->gameObject()->activeSelf()) {
        s.skip->gameObject()->SetActive(true);
        s.skip->Select();
    }
    if (skipShown && (s.skipPressed || in.GetKeyDown(KeyCode::Escape) || in.GetKeyDown(KeyCode::JoystickB))) {
        Finish(ShowResult::Skipped);
        return;
    }
    // Rounded up so that it does not show 0 while time remains: 1.8 s left reads 2.
    s.countdown->text = "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s";
}

void Advertising::Finish(ShowResult r) {
    // Taking the record out first makes isShowing() false, so the callback may start the next
    // advert, while the record itself stays alive until this method returns.
    auto s = std::move(showing_);
    if (s->overlay && !s->overlay->destroyPending()) engine_.Destroy(s->overlay);
    // The controls come back before the callback, so the handler finds them switched on.
    for (Selectable* sel : s->muted) sel->SetEnabled(true);
    Log::Info("Advert '", s->placement, "' ended: ", ShowResultName(r));
    try {
        if (s->callback) s->callback(r);
    } catch (const std::exception& ex) {
        Log::Error("Advert outcome handler failed: ", ex.what());
    }
}

void Advertising::OnObjectDestroyed(GameObject& o) {
    if (!showing_) return;
    auto& muted = showing_->muted;
    // A selectable beneath that goes away must not be switched back on later.
    muted.erase(std::remove_if(muted.begin(), muted.end(),
                               [&](Selectable* s) {
                                   // The walk up the parents matters: destroying a panel also
                                   // takes the buttons inside it.
                                   for (const Transform* t = &s->gameObject()->transform; t; t = t->parent())
                                       if (t->gameObject() == &o) return true;
                                   return false;
                               }),
                muted.end());
    if (&o == showing_->overlay) showing_->overlay = nullptr;
}

Advertising& EnsureAdvertising(Engine& e) {
    if (auto* a = e.GetSubsystem<Advertising>()) return *a;
    return *e.AddSubsystem(std::make_unique<Advertising>(e));
}

bool IsWebAddress(const std::string& url) {
    auto rest = [&](size_t n) { return url.size() > n; };
    bool scheme = (url.rfind("https://", 0) == 0 && rest(8)) || (url.rfind("http://", 0) == 0 && rest(7));
    if (!scheme) return false;
    // Read as unsigned, bytes from 0x80 up stay above 0x20, so UTF-8 text passes while spaces,
    // tabs and line breaks do not.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool OpenURL(const std::string& url) {
    if (!IsWebAddress(url)) {
        Log::Warning("Refused to open '", url, "': only http:// and https:// addresses are opened");
        return false;
    }
    Engine* e = Engine::current();
    // Having no current engine counts as headless.
    if (!e || e->headless()) {
        Log::Info("Link (headless, not launched): ", url);
        return true;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Error("Couldn't open '", url, "': ", SDL_GetError());
        return false;
    }
    Log::Info("Opened link ", url);
    return true;
}

}  // namespace engine
