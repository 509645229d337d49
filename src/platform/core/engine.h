#pragma once
// The engine: the world of objects, the frame loop, time, scenes, resources and the
// other services, owned by one Engine object that a test can create fresh.
//
// One frame, in this order:
//   1. subsystems' BeginFrame (window events, input edges)
//   2. Start of every enabled component that has not started (repeated until none is new)
//   3. physics steps at the fixed step, as many as the scaled time owes:
//        FixedUpdate of every component, then the subsystems' FixedStep (simulation,
//        trigger and contact callbacks)
//   4. Update of every component
//   5. timed routines, then calls scheduled by name
//   6. LateUpdate of every component
//   7. subsystems' Render, then OnGUI of every component, then subsystems' Present
//   8. destruction of what was destroyed during the frame
//   9. a requested scene load; a requested quit
// Objects and components created during a pass join the next pass; destroyed ones stop
// at once but are freed only in step 8.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <typeindex>
#include <unordered_set>
#include <vector>

#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/settings.h"

namespace engine {

// A backend that joins the frame: physics, renderer, audio, window.
class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual void BeginFrame() {}
    virtual void FixedStep(float /*dt*/) {}
    virtual void Render() {}
    virtual void Present() {}
    virtual void EndFrame() {}
    // An object is about to be freed (its components' OnDestroy has run).
    virtual void OnObjectDestroyed(GameObject&) {}
    // The world is about to be replaced by a new scene.
    virtual void OnSceneUnload() {}
    virtual void OnPauseChanged(bool /*paused*/) {}
};

struct EngineConfig {
    bool headless = true;
    std::filesystem::path dataDir;  // persistent data folder; must exist or be creatable
    std::optional<uint64_t> seed;   // unseeded (clock) when empty
    float fixedDeltaTime = 0.02f;   // s; 50 physics steps a second
    float headlessFrameTime = 1.0f / 30.0f;  // s per frame when no window paces the loop
    bool logToFile = true;
};

using SceneBuilder = std::function<void(Engine&)>;

// Progress of a background scene load.
struct AsyncOperation {
    float progress = 0;  // 0..1
    bool isDone = false;
};

class Engine {
public:
    explicit Engine(EngineConfig cfg);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine the static facades (Time, Object, ...) talk to.
    static Engine* current() { return current_; }
    static Engine& get();

    const EngineConfig& config() const { return cfg_; }
    bool headless() const { return cfg_.headless; }

    // ---- Objects
    GameObject* CreateObject(const std::string& name = "GameObject", Transform* parent = nullptr);
    // An object outside the world, for templates; never runs.
    static std::unique_ptr<GameObject> CreateTemplate(const std::string& name);
    static GameObject* CreateTemplateChild(GameObject& parent, const std::string& name);
    GameObject* Instantiate(const GameObject& original, std::optional<Vector3> pos = std::nullopt,
                            std::optional<Quaternion> rot = std::nullopt, Transform* parent = nullptr);
    void Destroy(GameObject* obj, float delay = 0);
    void Destroy(Component* c);
    void DontDestroyOnLoad(GameObject* obj);
    GameObject* Find(std::string_view name) const;  // active objects only; "a/b" paths allowed
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T> T* FindObjectOfType() const {
        for (auto* o : objects_)
            if (!o->destroyPending_ && o->activeInHierarchy())
                for (auto& c : o->components_)
                    if (auto* t = dynamic_cast<T*>(c.get()); t && c->enabled_ && !c->destroyPending_) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (auto* o : objects_)
            if (!o->destroyPending_ && o->activeInHierarchy())
                for (auto& c : o->components_)
                    if (auto* t = dynamic_cast<T*>(c.get()); t && c->enabled_ && !c->destroyPending_) out.push_back(t);
        return out;
    }
    const std::vector<GameObject*>& objects() const { return objects_; }
    // Whether `o` (or the object of transform `t`) is one of this engine's objects, also
    // while its destruction is pending. Safe with a pointer to an object already freed.
    bool Contains(const GameObject* o) const { return live_.count(o) != 0; }
    bool Contains(const Transform* t) const { return live_.count(t) != 0; }

    // While a build guard is alive, Awake/OnEnable of new objects wait until the guard
    // ends, so that a builder can fill the components' fields first (scene files do).
    class BuildGuard {
    public:
        explicit BuildGuard(Engine& e);
        ~BuildGuard();
        BuildGuard(const BuildGuard&) = delete;
        BuildGuard& operator=(const BuildGuard&) = delete;
    private:
        Engine& e_;
    };

    // ---- Scenes
    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool HasScene(const std::string& name) const { return scenes_.count(name) != 0; }
    std::vector<std::string> SceneNames() const;
    // Takes effect after the current frame; an unknown name logs an error and changes nothing.
    void LoadScene(const std::string& name);
    // Like LoadScene, but progress rises over a few frames first.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    const std::string& activeScene() const { return activeScene_; }
    // Loads a scene immediately (start-up and tests; never from inside a frame).
    void LoadSceneNow(const std::string& name);

    // ---- Frames
    // Runs one frame with the given unscaled frame time (s).
    void Step(float unscaledDt);
    void StepFrames(int n, float unscaledDt);
    // Runs frames until Quit; headless at config().headlessFrameTime as fast as it can,
    // otherwise paced by the target frame rate. Returns the exit code.
    int Run(std::optional<long> maxFrames = std::nullopt);
    void Quit(int exitCode = 0);
    bool quitRequested() const { return quitRequested_; }
    int exitCode() const { return exitCode_; }
    // Called once, in order, on an orderly quit; a crash or a discarded engine runs none.
    void AddQuitHook(std::function<void()> hook);
    void RunQuitHooks();

    // ---- Time
    float deltaTime() const { return inFixed_ ? cfg_.fixedDeltaTime : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float time() const { return inFixed_ ? fixedTime_ : time_; }
    float unscaledTime() const { return unscaledTime_; }
    float fixedDeltaTime() const { return cfg_.fixedDeltaTime; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s);
    long frameCount() const { return frameCount_; }
    int targetFrameRate() const { return targetFrameRate_; }  // -1: unlimited
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    bool inFixedStep() const { return inFixed_; }

    // ---- Services
    SettingsStore& settings() { return *settings_; }
    Input& input() { return input_; }
    std::mt19937_64& rng() { return rng_; }
    const std::filesystem::path& dataDir() const { return cfg_.dataDir; }

    // ---- Resources by path. A path that names nothing gives an empty result.
    void RegisterTemplate(const std::string& path, std::function<void(GameObject&)> builder);
    GameObject* LoadTemplate(const std::string& path);  // built on first use; null if unknown
    void RegisterText(const std::string& path, std::string text);
    std::optional<std::string> LoadText(const std::string& path) const;
    template <class T> void RegisterAsset(const std::string& path, std::shared_ptr<T> a) {
        assets_[{std::type_index(typeid(T)), path}] = std::move(a);
    }
    template <class T> std::shared_ptr<T> LoadAsset(const std::string& path) const {
        auto it = assets_.find({std::type_index(typeid(T)), path});
        return it == assets_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }
    // Folder of the game's data files (tracks, cars, fonts); found next to the binary,
    // in the install prefix or in the source tree.
    static std::filesystem::path AssetDir();

    // ---- Subsystems
    template <class T> T* AddSubsystem(std::unique_ptr<T> s) {
        T* raw = s.get();
        subsystems_.push_back(std::move(s));
        return raw;
    }
    template <class T> T* GetSubsystem() const {
        for (auto& s : subsystems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // Runs a hook of a component, logging an exception with the component and object names.
    template <class F> bool Guard(Component& c, const char* hook, F&& f);

    // Lifecycle plumbing used by GameObject and Component.
    void OnComponentAttached(Component& c);
    void OnActiveChanged(GameObject& o, bool nowActive);
    void OnEnabledChanged(Component& c, bool nowEnabled);
    void StopRoutinesOf(Component& c);
    RoutineHandle StartRoutine(Component& c, Routine r);
    void ScheduleInvoke(Component& c, const std::string& name, float delay, float rate, std::function<void()> fn);
    void CancelInvokes(const Component& c, const std::string* name);
    bool IsInvoking(const Component& c, const std::string& name) const;

private:
    struct RoutineEntry {
        Component* owner;
        std::shared_ptr<detail::RoutineState> state;
    };
    struct InvokeEntry {
        Component* owner;
        std::string name;
        float remaining;
        float rate;  // <= 0: once
        std::function<void()> fn;
        bool cancelled = false;
        long addedFrame = 0;
    };
    struct DelayedDestroy {
        uint64_t id;
        GameObject* obj;
        float remaining;
    };

    void Adopt(GameObject* o);
    void AwakeObject(GameObject& o);
    void RunStarts();
    void ForEachLive(void (Component::*hook)(), uint8_t idleBit, const char* name);
    void RunRoutines();
    void RunInvokes();
    void FlushDestroyed();
    void DestroyNow(GameObject* o);
    void MarkDestroyed(GameObject* o);
    void ApplySceneLoad();
    bool ResumeRoutine(RoutineEntry& r);
    GameObject* CloneInto(const GameObject& src, Transform* parent, CloneMap& map, std::vector<GameObject*>& made);

    static Engine* current_;
    EngineConfig cfg_;
    std::vector<GameObject*> objects_;  // owned; freed in FlushDestroyed / destructor
    // Per-frame passes visit only the objects that may have something to run. A cache is
    // rebuilt when objects or components come or go (objectsGen_) or after components of
    // its list turned out to leave the hook as it is. startsGen_ counts what can make a
    // component wait for Start (waking, enabling, activation); RunStarts skips its scan
    // while nothing of that kind happened since a scan that found nothing waiting.
    struct HookCache {
        uint64_t gen = ~uint64_t{0};
        bool prune = false;
        std::vector<GameObject*> objects;
    };
    HookCache hookCaches_[4];
    uint64_t objectsGen_ = 0;
    uint64_t freedGen_ = 0;
    uint64_t startsGen_ = 0;
    uint64_t startsScannedGen_ = ~uint64_t{0};
    std::unordered_set<const void*> live_;  // the objects of objects_ and their transforms
    std::vector<GameObject*> toFree_;
    std::vector<Component*> componentsToFree_;
    std::vector<DelayedDestroy> delayed_;
    std::vector<Component*> pendingAwake_;  // during a build guard
    int buildDepth_ = 0;
    uint64_t nextId_ = 1;

    std::list<RoutineEntry> routines_;
    std::list<InvokeEntry> invokes_;

    std::map<std::string, SceneBuilder> scenes_;
    std::string activeScene_;
    std::optional<std::string> pendingScene_;
    std::shared_ptr<AsyncOperation> pendingAsync_;
    int asyncFrames_ = 0;
    std::string asyncScene_;

    std::map<std::string, std::function<void(GameObject&)>> templateBuilders_;
    std::map<std::string, std::unique_ptr<GameObject>> templates_;
    std::map<std::string, std::string> texts_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> assets_;

    std::vector<std::unique_ptr<Subsystem>> subsystems_;
    std::vector<std::function<void()>> quitHooks_;
    bool quitHooksRan_ = false;
    bool quitRequested_ = false;
    int exitCode_ = 0;

    float deltaTime_ = 0, unscaledDeltaTime_ = 0, time_ = 0, unscaledTime_ = 0, fixedTime_ = 0;
    float fixedAccumulator_ = 0, timeScale_ = 1;
    long frameCount_ = 0;
    int targetFrameRate_ = -1;
    bool inFixed_ = false;

    std::unique_ptr<SettingsStore> settings_;
    Input input_;
    std::mt19937_64 rng_;
};

template <class F>
bool Engine::Guard(Component& c, const char* hook, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        Log::Error("Exception in ", hook, " of component on '", c.gameObject() ? c.gameObject()->name : "?",
                   "': ", e.what());
    } catch (...) {
        Log::Error("Unknown exception in ", hook, " of component on '", c.gameObject() ? c.gameObject()->name : "?", "'");
    }
    return false;
}

// SIGINT and SIGTERM ask the running engine to quit in order at the next frame.
void InstallSignalHandlers();

// ---- Static facades, so that game code reads like a script: Time::deltaTime().
namespace Time {
inline float deltaTime() { return Engine::get().deltaTime(); }
inline float unscaledDeltaTime() { return Engine::get().unscaledDeltaTime(); }
inline float time() { return Engine::get().time(); }
inline float unscaledTime() { return Engine::get().unscaledTime(); }
inline float fixedDeltaTime() { return Engine::get().fixedDeltaTime(); }
inline float timeScale() { return Engine::get().timeScale(); }
inline void SetTimeScale(float s) { Engine::get().SetTimeScale(s); }
inline long frameCount() { return Engine::get().frameCount(); }
}  // namespace Time

namespace Application {
inline void SetTargetFrameRate(int fps) { Engine::get().SetTargetFrameRate(fps); }
inline int targetFrameRate() { return Engine::get().targetFrameRate(); }
inline void Quit(int code = 0) { Engine::get().Quit(code); }
inline std::string persistentDataPath() { return Engine::get().dataDir().string(); }
inline bool isHeadless() { return Engine::get().headless(); }
}  // namespace Application

namespace SceneManager {
inline void LoadScene(const std::string& name) { Engine::get().LoadScene(name); }
inline std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name) { return Engine::get().LoadSceneAsync(name); }
inline const std::string& activeSceneName() { return Engine::get().activeScene(); }
}  // namespace SceneManager

namespace Resources {
inline GameObject* Load(const std::string& path) { return Engine::get().LoadTemplate(path); }
inline std::optional<std::string> LoadText(const std::string& path) { return Engine::get().LoadText(path); }
template <class T> std::shared_ptr<T> LoadAsset(const std::string& path) { return Engine::get().LoadAsset<T>(path); }
}  // namespace Resources

namespace Object {
inline GameObject* Instantiate(const GameObject& o, std::optional<Vector3> p = std::nullopt,
                               std::optional<Quaternion> r = std::nullopt, Transform* parent = nullptr) {
    return Engine::get().Instantiate(o, p, r, parent);
}
inline void Destroy(GameObject* o, float delay = 0) { Engine::get().Destroy(o, delay); }
inline void Destroy(Component* c) { Engine::get().Destroy(c); }
inline void DontDestroyOnLoad(GameObject* o) { Engine::get().DontDestroyOnLoad(o); }
inline GameObject* Find(std::string_view name) { return Engine::get().Find(name); }
inline GameObject* FindWithTag(std::string_view tag) { return Engine::get().FindWithTag(tag); }
inline std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) { return Engine::get().FindGameObjectsWithTag(tag); }
template <class T> T* FindObjectOfType() { return Engine::get().FindObjectOfType<T>(); }
template <class T> std::vector<T*> FindObjectsOfType() { return Engine::get().FindObjectsOfType<T>(); }
}  // namespace Object

// Named collision layers; 0 is "Default".
namespace Layers {
int NameToLayer(std::string_view name);  // -1 if unknown
std::string LayerToName(int layer);
// Layers the game uses beyond "Default": "TransparentFX" 1, "Ignore Raycast" 2, "Water" 4,
// "UI" 5, "IgnoreCollision" 8, "Minimap" 9, "Ghost" 10.
constexpr int Default = 0;
constexpr int IgnoreRaycast = 2;
constexpr int UI = 5;
constexpr int IgnoreCollision = 8;
constexpr int Minimap = 9;
constexpr int Ghost = 10;
}  // namespace Layers

}  // namespace engine
