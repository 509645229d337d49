#pragma once
// The advertising service: rewarded video placements with an outcome callback.
//
// There is no ad network behind it. Once initialised every known placement is ready;
// showing one plays a full-screen house advert of our own (about five seconds, with a skip
// control after two) and then calls back Finished or Skipped. Headless there is nothing to
// watch: the advert "finishes" after a short delay. The settings-store key
// "AdsSimulatedResult" ("Finished", "Skipped" or "Failed") scripts the outcome of every
// show, after the short delay, for tests and demos. Callbacks always run on the main
// thread, from the frame loop, never from inside Show().

#include <functional>
#include <memory>
#include <string>

#include "platform/core/engine.h"

namespace engine {

enum class ShowResult { Failed, Skipped, Finished };
const char* ShowResultName(ShowResult r);

struct AdvertisingSettings {
    float advertLength = 5.0f;      // s of real time a house advert runs
    float skipAfter = 2.0f;         // s before the skip control appears
    float simulatedDelay = 0.5f;    // s before a headless or scripted outcome arrives
};

class Advertising : public Subsystem {
public:
    using Callback = std::function<void(ShowResult)>;

    static constexpr const char* kScriptKey = "AdsSimulatedResult";

    explicit Advertising(Engine& e);
    ~Advertising() override;

    AdvertisingSettings settings;

    // Starts the service with the game's advertising identifier; an empty identifier is
    // refused with an error and leaves the service uninitialised.
    void Initialize(const std::string& gameId, bool testMode);
    bool isInitialized() const { return initialized_; }
    bool testMode() const { return testMode_; }
    const std::string& gameId() const { return gameId_; }

    // Known placements ("rewardedVideo", "video") are ready once initialised and while no
    // other advert is showing.
    bool IsReady(const std::string& placement) const;
    // Shows a placement. Not initialised, an unknown placement or one already showing:
    // the callback gets Failed (at the next frame).
    void Show(const std::string& placement, Callback callback);
    bool isShowing() const { return showing_ != nullptr; }

    void BeginFrame() override;
    void OnObjectDestroyed(GameObject& o) override;

private:
    struct Showing;
    void Finish(ShowResult r);
    void BuildOverlay();

    Engine& engine_;
    bool initialized_ = false;
    bool testMode_ = false;
    std::string gameId_;
    std::unique_ptr<Showing> showing_;
    struct Pending {
        Callback cb;
        ShowResult result;
    };
    std::vector<Pending> pending_;  // outcomes delivered at the next frame
};

// The engine's advertising service, created on first use.
Advertising& EnsureAdvertising(Engine& e);

// Opens an http:// or https:// address with the system's link opener (browser or store).
// Anything else is refused with a log line. Headless nothing is launched: the address is
// logged and counted as opened. Returns whether the address was handed over.
bool OpenURL(const std::string& url);
// Whether OpenURL would accept the address (scheme http or https, something after it,
// no spaces or control characters).
bool IsWebAddress(const std::string& url);

}  // namespace engine
