/*
 * Runs a world of game objects frame by frame and keeps their lifecycle hooks in order. Step is
 * the centre: it advances the clocks, starts waiting components, calls the per-frame hooks,
 * routines and timed calls, then frees what was destroyed and switches scenes. Destruction has two
 * phases: objects and components are only flagged while code runs, and FlushDestroyed frees them
 * later, so raw pointers held by a running pass normally stay valid. Flags on each component keep
 * Awake and Start from repeating and pair OnEnable with OnDisable. Generation counters tell the
 * passes when their cached lists or an earlier scan are out of date.
 */
#include "platform/core/engine.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "platform/core/random.h"

namespace engine {

// Set by the constructor and again by each Step, so with several engines alive the static facades
// follow the one constructed or stepped last.
Engine* Engine::current_ = nullptr;

namespace {
// The only state the signal handler touches. Step reads and clears it on the main loop, so no
// engine code runs in signal context.
std::atomic<bool> g_signalQuit{false};
// Longest frame the simulation accounts for; slower frames slow the game down instead
// of piling up physics steps.
constexpr float kMaxFrameTime = 1.0f / 3.0f;
// Bounds the catch-up of one repeating call. With a rate of 0.001 s and a 0.2 s frame about 200
// calls are owed; 100 run now and the remaining debt of about 0.1 s stays in the entry for the
// next frame.
constexpr int kMaxInvokesPerFrame = 100;
}  // namespace

void InstallSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = [](int) { g_signalQuit = true; };
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

Engine& Engine::get() {
    if (!current_) throw std::logic_error("no engine is running");
    return *current_;
}

Engine::Engine(EngineConfig cfg) : cfg_(std::move(cfg)) {
    if (cfg_.dataDir.empty()) throw std::runtime_error("no data folder given");
    std::error_code ec;
    // The error code overload does not throw on failure. The directory test below decides, so a
    // folder that already exists passes, and ec only adds a reason to the message.
    std::filesystem::create_directories(cfg_.dataDir, ec);
    if (!std::filesystem::is_directory(cfg_.dataDir))
        throw std::runtime_error("cannot create the data folder " + cfg_.dataDir.string() +
                                 (ec ? ": " + ec.message() : std::string()));
    // An existing folder passes the test above even if this process may not write to it, so
    // permission is tested separately.
    if (::access(cfg_.dataDir.c_str(), W_OK) != 0)
        throw std::runtime_error("the data folder " + cfg_.dataDir.string() + " is not writable");
    current_ = this;
    if (cfg_.logToFile) Log::OpenFile(cfg_.dataDir / "log.txt");
    // A given seed makes the random sequence repeatable. The test is for presence, not value, so a
    // seed of 0 counts as given.
    uint64_t seed = cfg_.seed ? *cfg_.seed
                              : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    rng_.seed(seed);
    settings_ = std::make_unique<SettingsStore>(cfg_.dataDir / "settings.json");
}

Engine::~Engine() {
    // Objects go first, while the subsystems still exist, because their OnDisable and OnDestroy
    // hooks and OnObjectDestroyed run inside the flush. Marking only appends to toFree_, so
    // walking objects_ here is not disturbed. Subsystems are then released in reverse order of
    // adding.
    for (GameObject* o : objects_) MarkDestroyed(o);
    FlushDestroyed();
    routines_.clear();
    invokes_.clear();
    templates_.clear();
    while (!subsystems_.empty()) subsystems_.pop_back();
    if (cfg_.logToFile) Log::Close();
    if (current_ == this) current_ = nullptr;
}

// ---------------------------------------------------------------- objects

void Engine::Adopt(GameObject* o) {
    // Puts the object under this engine's ownership. The addresses of both the object and its
    // transform go into live_, which lets Contains answer by address alone, without reading memory
    // that may be freed. Raising the generations forces the hook lists to be rebuilt and the next
    // RunStarts to scan.
    o->engine_ = this;
    o->id_ = nextId_++;
    objects_.push_back(o);
    ++objectsGen_;
    ++startsGen_;
    live_.insert(o);
    live_.insert(&o->transform);
}

GameObject* Engine::CreateObject(const std::string& name, Transform* parent) {
    auto* o = new GameObject(name);
    Adopt(o);
    if (parent) o->transform.SetParent(parent, false);
    return o;
}

std::unique_ptr<GameObject> Engine::CreateTemplate(const std::string& name) {
    // Skips Adopt, so the object is in neither objects_ nor live_: the frame passes, the searches
    // and Contains do not see it.
    return std::make_unique<GameObject>(name);
}

GameObject* Engine::CreateTemplateChild(GameObject& parent, const std::string& name) {
    auto* o = new GameObject(name);
    // Both directions of the link are set by hand. CloneInto follows children_ to copy a whole
    // template, so a child missing there would be missing from every instance.
    o->transform.parent_ = &parent.transform;
    parent.transform.children_.push_back(&o->transform);
    return o;
}

// A counter rather than a flag, so guards can nest: with two alive the inner one takes the depth
// from 2 to 1 and wakes nothing, and the outer one reaches 0 and wakes everything queued.
Engine::BuildGuard::BuildGuard(Engine& e) : e_(e) { ++e_.buildDepth_; }

Engine::BuildGuard::~BuildGuard() {
    if (--e_.buildDepth_ > 0) return;
    // Objects built under the guard wake in creation order, now that their fields are set.
    auto pending = std::move(e_.pendingAwake_);
    // The queue is emptied before any hook runs. The depth is 0 by now, so components that an
    // Awake attaches wake directly instead of joining the list being walked.
    e_.pendingAwake_.clear();
    for (Component* c : pending) {
        // A component can be queued twice, once when attached and once when its object is
        // activated under the guard; awoken_ makes the second entry harmless. Those on inactive
        // objects are dropped here and wake through AwakeObject once activated.
        if (c->destroyPending_ || !c->owner_->activeInHierarchy() || c->awoken_) continue;
        c->awoken_ = true;
        ++e_.startsGen_;
        e_.Guard(*c, "Awake", [&] { c->Awake(); });
        // Everything is tested again because Awake may have disabled, deactivated or destroyed the
        // component, or already caused its OnEnable by toggling it.
        if (c->enabled_ && !c->destroyPending_ && !c->enabledCalled_ && c->owner_->activeInHierarchy()) {
            c->enabledCalled_ = true;
            e_.Guard(*c, "OnEnable", [&] { c->OnEnable(); });
        }
    }
}

void Engine::OnComponentAttached(Component& c) {
    ++objectsGen_;
    ++startsGen_;
    // A component added to an object awaiting destruction never wakes; it is freed along with the
    // object.
    if (c.owner_->destroyPending_) return;
    if (buildDepth_ > 0) {
        pendingAwake_.push_back(&c);
        return;
    }
    if (!c.owner_->activeInHierarchy()) return;
    // Set before the call, so an Awake that toggles its own object or component does not run a
    // second time. An Awake that throws is logged by Guard and is not retried.
    c.awoken_ = true;
    ++startsGen_;
    Guard(c, "Awake", [&] { c.Awake(); });
    if (c.enabled_ && !c.destroyPending_ && !c.enabledCalled_ && c.owner_->activeInHierarchy()) {
        c.enabledCalled_ = true;
        Guard(c, "OnEnable", [&] { c.OnEnable(); });
    }
}

void Engine::AwakeObject(GameObject& o) {
    if (o.destroyPending_ || !o.activeInHierarchy()) return;
    // Indexed, with the size read anew each time, because a hook may attach components and
    // reallocate the vector. Those have normally been woken by OnComponentAttached already, and
    // their flags make this loop pass over them.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (c->destroyPending_) continue;
        if (!c->awoken_) {
            if (buildDepth_ > 0) {
                pendingAwake_.push_back(c);
                continue;
            }
            c->awoken_ = true;
            ++startsGen_;
            Guard(*c, "Awake", [&] { c->Awake(); });
        }
        if (c->enabled_ && !c->enabledCalled_ && !c->destroyPending_ && o.activeInHierarchy()) {
            c->enabledCalled_ = true;
            Guard(*c, "OnEnable", [&] { c->OnEnable(); });
        }
    }
    // Copied because the hooks of a child may add, remove or reparent its siblings while the loop
    // runs.
    auto children = o.transform.children_;
    for (Transform* ch : children)
        if (ch->owner_->active_) AwakeObject(*ch->owner_);
}

void Engine::OnActiveChanged(GameObject& o, bool nowActive) {
    ++startsGen_;
    if (nowActive) {
        AwakeObject(o);
        return;
    }
    std::vector<GameObject*> stack{&o};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            // Deactivation ends routines for good: activating the object again does not bring them
            // back. Scheduled invokes are only paused, since RunInvokes skips inactive owners
            // without counting down.
            StopRoutinesOf(*c);
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                Guard(*c, "OnDisable", [&] { c->OnDisable(); });
            }
        }
        // A child that is off by its own flag was already inactive before this change, so its
        // subtree has had its OnDisable calls and is left out.
        for (Transform* ch : g->transform.children_)
            if (ch->owner_->active_) stack.push_back(ch->owner_);
    }
}

void Engine::OnEnabledChanged(Component& c, bool nowEnabled) {
    ++startsGen_;
    if (!c.owner_->activeInHierarchy()) return;
    if (nowEnabled) {
        if (!c.awoken_) {
            if (buildDepth_ > 0) {
                pendingAwake_.push_back(&c);
                return;
            }
            c.awoken_ = true;
            ++startsGen_;
            Guard(c, "Awake", [&] { c.Awake(); });
        }
        // enabled_ is read again because Awake may have switched the component off. That nested
        // change found enabledCalled_ still false and made no OnDisable call, so OnEnable must not
        // follow.
        if (!c.enabledCalled_ && c.enabled_ && !c.destroyPending_) {
            c.enabledCalled_ = true;
            Guard(c, "OnEnable", [&] { c.OnEnable(); });
        }
    } else if (c.enabledCalled_) {
        // Disabling a component does not stop its routines or invokes; deactivating or destroying
        // the object does stop its routines.
        c.enabledCalled_ = false;
        Guard(c, "OnDisable", [&] { c.OnDisable(); });
    }
}

// Copies one object and, by recursion, its subtree, recording each original and its copy in the
// map and each new object in made. Nothing wakes during the copy: fields and links are written
// directly, without the notifications that would run Awake on a half-built tree.
GameObject* Engine::CloneInto(const GameObject& src, Transform* parent, CloneMap& map, std::vector<GameObject*>& made) {
    auto* o = new GameObject(src.name);
    Adopt(o);
    o->tag = src.tag;
    o->layer = src.layer;
    o->active_ = src.active_;
    o->transform.localPosition = src.transform.localPosition;
    o->transform.localRotation = src.transform.localRotation;
    o->transform.localScale = src.transform.localScale;
    if (parent) {
        o->transform.parent_ = parent;
        parent->children_.push_back(&o->transform);
    }
    map.Add(&src, o);
    map.Add(&src.transform, &o->transform);
    made.push_back(o);
    for (auto& c : src.components_) {
        if (c->destroyPending_) continue;
        auto copy = c->Clone();
        // The owner is set here because OnComponentAttached, which would wake or queue the
        // component, is bypassed. Instantiate wakes the finished tree itself.
        copy->owner_ = o;
        map.Add(c.get(), copy.get());
        o->components_.push_back(std::move(copy));
    }
    for (Transform* ch : src.transform.children_)
        if (!ch->owner_->destroyPending_) CloneInto(*ch->owner_, &o->transform, map, made);
    return o;
}

GameObject* Engine::Instantiate(const GameObject& original, std::optional<Vector3> pos, std::optional<Quaternion> rot,
                                Transform* parent) {
    CloneMap map;
    std::vector<GameObject*> made;
    GameObject* root = CloneInto(original, nullptr, map, made);
    root->name = original.name + "(Clone)";
    // References are remapped only after the whole tree exists, because a component may refer to
    // an object that is copied later than itself.
    for (GameObject* o : made)
        for (auto& c : o->components_) c->RemapReferences(map);
    if (parent) root->transform.SetParent(parent, false);
    // Placement comes after parenting and before waking, so Awake and OnEnable already see the
    // final parent, position and rotation.
    if (pos) root->transform.SetPosition(*pos);
    if (rot) root->transform.SetRotation(*rot);
    if (root->activeInHierarchy()) AwakeObject(*root);
    return root;
}

void Engine::MarkDestroyed(GameObject* o) {
    // Makes repeated destruction harmless and keeps an object from entering toFree_ twice, which
    // would delete it twice.
    if (o->destroyPending_) return;
    o->destroyPending_ = true;
    toFree_.push_back(o);
    for (Transform* ch : o->transform.children_) MarkDestroyed(ch->owner_);
}

void Engine::Destroy(GameObject* obj, float delay) {
    if (!obj || obj->engine_ != this) return;
    // The delay runs in scaled time and stands still while the time scale is 0. The current frame
    // counts too: a delay of 0.05 s set during Update with 0.02 s frames goes to 0.03, 0.01 and
    // -0.01, so the object goes at the end of the third frame.
    if (delay > 0) {
        delayed_.push_back({obj->id_, obj, delay});
        return;
    }
    MarkDestroyed(obj);
}

void Engine::Destroy(Component* c) {
    if (!c || c->destroyPending_ || !c->owner_ || c->owner_->engine_ != this) return;
    c->destroyPending_ = true;
    componentsToFree_.push_back(c);
}

void Engine::DontDestroyOnLoad(GameObject* obj) {
    // The flag goes on the root because ApplySceneLoad looks only there. Keeping one child
    // therefore keeps its whole tree.
    if (obj) obj->transform.root()->owner_->persistent_ = true;
}

void Engine::FlushDestroyed() {
    // OnDisable and OnDestroy may destroy further objects or components. Each round moves the
    // lists out, so such additions land in fresh lists, and the loop repeats until both stay
    // empty.
    while (!toFree_.empty() || !componentsToFree_.empty()) {
        auto comps = std::move(componentsToFree_);
        componentsToFree_.clear();
        for (Component* c : comps) {
            GameObject* o = c->owner_;
            if (o->destroyPending_) continue;  // freed with its object below
            // The entries stay in their lists, flagged as cancelled. RunRoutines and RunInvokes
            // test that flag before they look at the owner, so they drop such an entry without
            // reading the freed component.
            StopRoutinesOf(*c);
            CancelInvokes(*c, nullptr);
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                Guard(*c, "OnDisable", [&] { c->OnDisable(); });
            }
            // A component that never had Awake, for instance on an object that was never active,
            // gets no OnDestroy either.
            if (c->awoken_) Guard(*c, "OnDestroy", [&] { c->OnDestroy(); });
            auto& v = o->components_;
            auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == c; });
            if (it != v.end()) v.erase(it);
            ++objectsGen_;
            ++freedGen_;
        }
        auto objs = std::move(toFree_);
        toFree_.clear();
        for (GameObject* o : objs) {
            for (auto& c : o->components_) {
                c->destroyPending_ = true;
                StopRoutinesOf(*c);
                CancelInvokes(*c, nullptr);
                if (c->enabledCalled_) {
                    c->enabledCalled_ = false;
                    Guard(*c, "OnDisable", [&] { c->OnDisable(); });
                }
                if (c->awoken_) Guard(*c, "OnDestroy", [&] { c->OnDestroy(); });
            }
            for (auto& s : subsystems_) s->OnObjectDestroyed(*o);
        }
        // Unlink and free; children were marked with their parents.
        for (GameObject* o : objs) {
            // Only a surviving parent needs its child list corrected; a parent that is itself
            // going has its list cleared below.
            if (Transform* p = o->transform.parent_; p && !p->owner_->destroyPending_) {
                auto& sib = p->children_;
                sib.erase(std::remove(sib.begin(), sib.end(), &o->transform), sib.end());
            }
        }
        if (!objs.empty()) {
            ++objectsGen_;
            ++freedGen_;
            // Goes by the flag and not by objs, so objects that hooks marked during this round
            // leave the list as well. They wait in toFree_ and are freed in the next round.
            objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](GameObject* g) { return g->destroyPending_; }),
                           objects_.end());
            // Has to come before the deletes: the test reads each object, and an entry left behind
            // would make Step count down on a freed one.
            delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                          [](const DelayedDestroy& d) { return d.obj->destroyPending_; }),
                           delayed_.end());
            for (GameObject* o : objs) {
                live_.erase(o);
                live_.erase(&o->transform);
                // The links are cut before delete so that the destructor finds no relatives to
                // follow, some of which this loop may already have freed.
                o->transform.children_.clear();
                o->transform.parent_ = nullptr;
                delete o;
            }
        }
    }
}

GameObject* Engine::Find(std::string_view name) const {
    // Splits at the first slash: "Car/Body/Wheel" looks for an object named "Car", then asks its
    // transform for "Body/Wheel". The head may be any active object, not just a root, and if the
    // rest is not found under one match the search goes on to the next of the same name. Matches
    // are tried in creation order.
    auto slash = name.find('/');
    std::string_view head = name.substr(0, slash);
    for (GameObject* o : objects_) {
        if (o->destroyPending_ || o->name != head || !o->activeInHierarchy()) continue;
        if (slash == std::string_view::npos) return o;
        if (Transform* t = o->transform.Find(name.substr(slash + 1)); t && t->owner_->activeInHierarchy()) return t->owner_;
    }
    return nullptr;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
    for (GameObject* o : objects_)
        if (!o->destroyPending_ && o->tag == tag && o->activeInHierarchy()) return o;
    return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (GameObject* o : objects_)
        if (!o->destroyPending_ && o->tag == tag && o->activeInHierarchy()) out.push_back(o);
    return out;
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) { scenes_[name] = std::move(builder); }

std::vector<std::string> Engine::SceneNames() const {
    std::vector<std::string> n;
    // The map is ordered by key, so the names come out sorted and not in order of registration.
    for (auto& [k, v] : scenes_) n.push_back(k);
    return n;
}

void Engine::LoadScene(const std::string& name) {
    if (!scenes_.count(name)) {
        Log::Error("Scene '", name, "' couldn't be loaded because it is not in the build");
        return;
    }
    // Only records the wish; Step acts on it after the frame's destruction. A second request in
    // the same frame replaces the first.
    pendingScene_ = name;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    if (!scenes_.count(name)) {
        Log::Error("Scene '", name, "' couldn't be loaded because it is not in the build");
        // The operation is returned already finished, so code waiting for isDone does not wait
        // forever. Its progress stays at 0.
        op->isDone = true;
        return op;
    }
    pendingAsync_ = op;
    asyncFrames_ = 0;
    asyncScene_ = name;
    return op;
}

void Engine::LoadSceneNow(const std::string& name) {
    pendingScene_ = name;
    ApplySceneLoad();
}

void Engine::ApplySceneLoad() {
    if (!pendingScene_) return;
    std::string name = *pendingScene_;
    // Cleared before the switch, so a LoadScene made by the old scene's OnDestroy or by the new
    // scene's builder survives as a new request.
    pendingScene_.reset();
    auto it = scenes_.find(name);
    if (it == scenes_.end()) {
        Log::Error("Scene '", name, "' couldn't be loaded because it is not in the build");
        return;
    }
    for (auto& s : subsystems_) s->OnSceneUnload();
    for (GameObject* o : objects_)
        if (!o->transform.root()->owner_->persistent_) MarkDestroyed(o);
    // The old scene is freed before the builder runs, so its OnDestroy hooks cannot find objects
    // of the new one, and activeScene_ still names the old scene while they run.
    FlushDestroyed();
    activeScene_ = name;
    {
        // The guard ends after the catch, so the objects wake only once the builder has returned.
        // If the builder throws, what it had made so far stays in the world and wakes too.
        BuildGuard guard(*this);
        try {
            it->second(*this);
        } catch (const std::exception& e) {
            Log::Error("Building scene '", name, "' failed: ", e.what());
        }
    }
}

// ---------------------------------------------------------------- frames

void Engine::SetTimeScale(float s) {
    s = std::max(0.0f, s);
    bool wasPaused = timeScale_ == 0, paused = s == 0;
    timeScale_ = s;
    // Subsystems hear only about crossing zero: 1 to 0.5 tells them nothing, 0.5 to 0 reports a
    // pause, and 0 to 1 reports its end. Negative input was raised to 0 above.
    if (wasPaused != paused)
        for (auto& sub : subsystems_) sub->OnPauseChanged(paused);
}

void Engine::ForEachLive(void (Component::*hook)(), uint8_t idleBit, const char* name) {
    auto wants = [idleBit](const Component& c) {
        return c.started_ && c.enabled_ && !c.destroyPending_ && !(c.idleHooks_ & idleBit);
    };
    // Each hook has its own list, because a component can be idle for one hook and active for
    // another. The last slot serves OnGUI.
    HookCache& cache = hookCaches_[idleBit == Component::kIdleFixedUpdate ? 0
                                   : idleBit == Component::kIdleUpdate    ? 1
                                   : idleBit == Component::kIdleLateUpdate ? 2
                                                                           : 3];
    // A new cache starts with the largest generation value, which does not match the initial
    // count, so the first pass builds the list.
    if (cache.gen != objectsGen_ || cache.prune) {
        // Objects in creation order whose components may still run this hook (a component
        // that has not been called yet counts). Objects made during the pass are not
        // visited, as they would not be by a walk over the list taken when it started.
        cache.objects.clear();
        for (GameObject* o : objects_) {
            if (o->destroyPending_) continue;
            for (auto& c : o->components_)
                if (!(c->idleHooks_ & idleBit)) {
                    cache.objects.push_back(o);
                    break;
                }
        }
        cache.gen = objectsGen_;
        cache.prune = false;
    }
    // Remembers how many freeing rounds have happened. If a hook causes another, the object,
    // component and list pointers held here may be stale, so the pass ends before it reads the
    // component again.
    const uint64_t freed = freedGen_;
    size_t n = cache.objects.size();
    for (size_t i = 0; i < n && i < cache.objects.size(); ++i) {
        GameObject* o = cache.objects[i];
        if (o->destroyPending_) continue;
        // Most objects have nothing to run for this hook; only those that do pay for the
        // walk up their parents.
        bool any = false;
        for (auto& c : o->components_)
            if (wants(*c)) {
                any = true;
                break;
            }
        if (!any || !o->activeInHierarchy()) continue;
        size_t m = o->components_.size();
        // The count is fixed beforehand so that components attached by a hook wait for the next
        // pass; the second bound covers a list that shrank.
        for (size_t j = 0; j < m && j < o->components_.size(); ++j) {
            Component* c = o->components_[j].get();
            if (!wants(*c)) continue;
            Guard(*c, name, [&] { (c->*hook)(); });
            if (freedGen_ != freed) return;  // objects were freed under the pass
            // The idle bit can turn up during the call itself, so it is read again afterwards. The
            // list is rebuilt at the next pass, not here, where it is being walked.
            if (c->idleHooks_ & idleBit) cache.prune = true;
            if (o->destroyPending_ || !o->activeInHierarchy()) break;
        }
    }
}

void Engine::RunStarts() {
    // Nothing woke, was enabled or activated since a scan that found nobody waiting.
    if (startsScannedGen_ == startsGen_) return;
    auto waiting = [](const Component& c) { return !c.started_ && c.awoken_ && c.enabled_ && !c.destroyPending_; };
    bool any = true;
    // A Start may create or activate others: if A's Start creates B, the first round starts A, the
    // second starts B and the third finds nobody. The limit of 100 rounds keeps an endless chain
    // from hanging the frame.
    for (int round = 0; any && round < 100; ++round) {
        any = false;
        size_t n = objects_.size();
        for (size_t i = 0; i < n; ++i) {
            GameObject* o = objects_[i];
            if (o->destroyPending_) continue;
            bool waits = false;
            for (auto& c : o->components_)
                if (waiting(*c)) {
                    waits = true;
                    break;
                }
            if (!waits || !o->activeInHierarchy()) continue;
            // The size is read anew each time, so a component that a Start attaches to this same
            // object can start within the same round. Objects added to the world wait for the next
            // round.
            for (size_t j = 0; j < o->components_.size(); ++j) {
                Component* c = o->components_[j].get();
                if (!waiting(*c)) continue;
                c->started_ = true;
                any = true;
                Guard(*c, "Start", [&] { c->Start(); });
                if (o->destroyPending_ || !o->activeInHierarchy()) break;
            }
        }
    }
    // Recorded only if the last round found nobody. That round ran no hooks, so the generation
    // cannot have moved since its scan; if the limit was hit, the next frame scans again.
    if (!any) startsScannedGen_ = startsGen_;
}

RoutineHandle Engine::StartRoutine(Component& c, Routine r) {
    auto state = r.release();
    if (!state) return {};
    // The owner must be active, but the component need not be enabled.
    if (c.destroyPending_ || !c.owner_ || !c.owner_->activeInHierarchy()) {
        Log::Warning("Routine couldn't be started because '", c.name(), "' is inactive");
        return {};
    }
    RoutineEntry e{&c, state};
    // The first step runs at once, up to the first wait.
    if (ResumeRoutine(e) && !state->done) {
        // Marks the wait as set in this frame. Without it, a routine started in Update that waits
        // one frame would be resumed by RunRoutines of the same frame. A routine that finishes in
        // its first step is never listed, though its handle is still returned.
        state->setFrame = frameCount_;
        routines_.push_back(std::move(e));
    }
    return RoutineHandle(state);
}

bool Engine::ResumeRoutine(RoutineEntry& r) {
    auto& st = *r.state;
    // Cleared before resuming, so a suspension that sets no new wait reads as None and resumes in
    // the next frame.
    st.wait = {};
    try {
        st.handle.resume();
    } catch (const std::exception& e) {
        Log::Error("Exception in routine of '", r.owner->name(), "': ", e.what());
        // A failed routine counts as done, so a routine waiting for it as a child goes on.
        st.done = true;
        return false;
    } catch (...) {
        Log::Error("Unknown exception in routine of '", r.owner->name(), "'");
        st.done = true;
        return false;
    }
    if (st.handle.done()) st.done = true;
    return true;
}

void Engine::StopRoutinesOf(Component& c) {
    // Only sets flags, because this can be called from a routine that RunRoutines is resuming;
    // erasing here could remove the very entry it stands on.
    for (auto& r : routines_)
        if (r.owner == &c) r.state->cancelled = true;
}

void Engine::RunRoutines() {
    using K = detail::RoutineWait::Kind;
    // A routine may start others while it is resumed. They are appended to the list, which leaves
    // the iterator valid, and their setFrame makes this pass skip them.
    for (auto it = routines_.begin(); it != routines_.end();) {
        RoutineEntry& r = *it;
        auto& st = *r.state;
        if (st.cancelled || st.done || r.owner->destroyPending_ || !r.owner->owner_->activeInHierarchy()) {
            // An unfinished routine dropped for an inactive or dying owner is recorded as
            // cancelled, which releases a parent waiting for it. A finished one is not relabelled.
            st.cancelled = !st.done;
            it = routines_.erase(it);
            continue;
        }
        // A wait set during this frame counts from the next one.
        if (st.setFrame == frameCount_) {
            ++it;
            continue;
        }
        bool resume = false;
        switch (st.wait.kind) {
            case K::None:
            case K::Frame: resume = true; break;
            case K::Seconds:
                // Scaled time, so this wait stands still while the game is paused; the realtime
                // wait below does not. A wait of 0.05 s with 0.02 s frames goes to 0.03, 0.01 and
                // -0.01 and resumes in the third frame after it was set.
                st.wait.remaining -= deltaTime_;
                resume = st.wait.remaining <= 0;
                break;
            case K::Realtime:
                st.wait.remaining -= unscaledDeltaTime_;
                resume = st.wait.remaining <= 0;
                break;
            case K::Until: {
                bool ok = false;
                try {
                    // An empty condition counts as met. One that throws cancels the routine
                    // instead of being asked again each frame.
                    ok = !st.wait.condition || st.wait.condition();
                } catch (const std::exception& e) {
                    Log::Error("Exception in routine condition of '", r.owner->name(), "': ", e.what());
                    st.cancelled = true;
                }
                resume = ok;
                break;
            }
            case K::Child: resume = !st.wait.child || st.wait.child->done || st.wait.child->cancelled; break;
        }
        if (resume && !st.cancelled) {
            ResumeRoutine(r);
            st.setFrame = frameCount_;
        }
        if (st.done || st.cancelled)
            it = routines_.erase(it);
        else
            ++it;
    }
}

void Engine::ScheduleInvoke(Component& c, const std::string& name, float delay, float rate, std::function<void()> fn) {
    // The current frame number is stored so that the countdown starts with the next frame,
    // whatever part of the frame schedules the call.
    invokes_.push_back({&c, name, delay, rate, std::move(fn), false, frameCount_});
}

void Engine::CancelInvokes(const Component& c, const std::string* name) {
    // A null name matches all of the component's calls. Entries are only flagged, since the
    // request may come from a call that RunInvokes is in the middle of making.
    for (auto& i : invokes_)
        if (i.owner == &c && (!name || i.name == *name)) i.cancelled = true;
}

bool Engine::IsInvoking(const Component& c, const std::string& name) const {
    // A one-shot call still counts as scheduled while its own function runs, because it is marked
    // cancelled only afterwards.
    for (auto& i : invokes_)
        if (i.owner == &c && !i.cancelled && i.name == name) return true;
    return false;
}

void Engine::RunInvokes() {
    for (auto it = invokes_.begin(); it != invokes_.end();) {
        InvokeEntry& inv = *it;
        if (inv.cancelled || inv.owner->destroyPending_) {
            it = invokes_.erase(it);
            continue;
        }
        if (inv.addedFrame == frameCount_ || !inv.owner->owner_->activeInHierarchy()) {
            ++it;
            continue;
        }
        inv.remaining -= deltaTime_;
        int calls = 0;
        // The rate is added to what is left instead of replacing it, so the rhythm does not drift.
        // With a rate of 0.05 s and -0.07 left, one call brings it to -0.02 and a second to 0.03,
        // where the loop stops.
        while (inv.remaining <= 0 && !inv.cancelled && calls++ < kMaxInvokesPerFrame) {
            auto fn = inv.fn;  // the call may cancel and so clear this entry's state
            Guard(*inv.owner, inv.name.c_str(), fn);
            if (inv.rate > 0)
                inv.remaining += inv.rate;
            else
                inv.cancelled = true;
        }
        if (inv.cancelled)
            it = invokes_.erase(it);
        else
            ++it;
    }
}

void Engine::Step(float unscaledDt) {
    // The exchange clears the flag, so one signal counts once. Quit only records the request: this
    // frame still runs to its end.
    if (g_signalQuit.exchange(false)) Quit(0);
    current_ = this;
    // A 0.5 s hitch is counted as a third of a second, and a negative time as 0. The unscaled
    // clock uses the clamped value too, so it can fall behind real time.
    unscaledDt = std::clamp(unscaledDt, 0.0f, kMaxFrameTime);
    ++frameCount_;
    unscaledDeltaTime_ = unscaledDt;
    deltaTime_ = unscaledDt * timeScale_;
    unscaledTime_ += unscaledDt;
    time_ += deltaTime_;
    input_.NewFrame(unscaledDt);

    for (auto& s : subsystems_) s->BeginFrame();
    RunStarts();

    fixedAccumulator_ += deltaTime_;
    const float fdt = cfg_.fixedDeltaTime;
    int steps = 0;
    // Whole steps are paid from the accumulated time and the rest is carried over. At 1/30 s a
    // frame and 0.02 s a step, the first frame runs 1 step and leaves 0.0133, the second runs 2
    // and leaves 0.0067, the third runs 2 and leaves about 0. The small tolerance lets a sum that
    // rounding left just short of a step still count.
    while (fixedAccumulator_ >= fdt - 1e-6f && steps < 20) {
        fixedAccumulator_ -= fdt;
        ++steps;
        // While this is set, deltaTime() and time() answer with the fixed step and the fixed
        // clock, for the component hooks and for callbacks from the subsystems' FixedStep alike.
        inFixed_ = true;
        fixedTime_ += fdt;
        ForEachLive(&Component::FixedUpdate, Component::kIdleFixedUpdate, "FixedUpdate");
        for (auto& s : subsystems_) s->FixedStep(fdt);
        inFixed_ = false;
    }
    // Drops the debt once the limit is reached, so that it cannot grow from frame to frame. With
    // the default step a longest frame owes about 17 steps, so this takes a time scale above 1.
    if (steps == 20) fixedAccumulator_ = 0;

    ForEachLive(&Component::Update, Component::kIdleUpdate, "Update");
    RunRoutines();
    RunInvokes();
    ForEachLive(&Component::LateUpdate, Component::kIdleLateUpdate, "LateUpdate");

    for (auto& s : subsystems_) s->Render();
    ForEachLive(&Component::OnGUI, Component::kIdleOnGUI, "OnGUI");
    for (auto& s : subsystems_) s->Present();

    // Marking leaves this list untouched; the flush that follows removes the entries of marked
    // objects before freeing them.
    for (auto& d : delayed_) {
        d.remaining -= deltaTime_;
        if (d.remaining <= 0 && !d.obj->destroyPending_) MarkDestroyed(d.obj);
    }
    FlushDestroyed();
    for (auto& s : subsystems_) s->EndFrame();

    if (pendingAsync_) {
        // Background loads report progress over a few frames before the switch.
        ++asyncFrames_;
        // Progress reads 0.2, 0.4, 0.6 and 0.8 after the first four frames. In the fifth it is
        // held at 0.9 while the scene is switched and becomes 1 once that is done.
        pendingAsync_->progress = std::min(0.9f, asyncFrames_ * 0.2f);
        if (asyncFrames_ >= 5) {
            pendingScene_ = asyncScene_;
            ApplySceneLoad();
            pendingAsync_->progress = 1.0f;
            pendingAsync_->isDone = true;
            pendingAsync_.reset();
        }
    }
    ApplySceneLoad();
}

void Engine::StepFrames(int n, float unscaledDt) {
    for (int i = 0; i < n && !quitRequested_; ++i) Step(unscaledDt);
}

int Engine::Run(std::optional<long> maxFrames) {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    long frames = 0;
    while (!quitRequested_) {
        if (maxFrames && frames >= *maxFrames) break;
        if (cfg_.headless) {
            // Headless frames take a configured length and never sleep, so simulated time does not
            // depend on the speed of the machine.
            Step(cfg_.headlessFrameTime);
        } else {
            auto now = clock::now();
            float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            // The first frame has no predecessor to measure from, so it is given a nominal 1/60 s.
            Step(frames == 0 ? 1.0f / 60.0f : dt);
            if (targetFrameRate_ > 0) {
                // Measured from the start of the frame, so the time spent working counts: at 60
                // frames a second a frame that took 5 ms sleeps about 11.7 ms. If the moment has
                // already passed, there is no sleep.
                auto frameEnd = now + std::chrono::duration_cast<clock::duration>(
                                          std::chrono::duration<double>(1.0 / targetFrameRate_));
                std::this_thread::sleep_until(frameEnd);
            }
        }
        ++frames;
    }
    // Reached through the frame limit as well as through Quit.
    RunQuitHooks();
    return exitCode_;
}

void Engine::Quit(int code) {
    // The first request decides the exit code; later ones do not change it.
    if (!quitRequested_) exitCode_ = code;
    quitRequested_ = true;
}

void Engine::AddQuitHook(std::function<void()> hook) { quitHooks_.push_back(std::move(hook)); }

void Engine::RunQuitHooks() {
    // Run calls this itself, so the flag keeps a separate call by the program from running the
    // hooks twice.
    if (quitHooksRan_) return;
    quitHooksRan_ = true;
    for (auto& h : quitHooks_) {
        try {
            h();
        } catch (const std::exception& e) {
            Log::Error("Exception in a quit hook: ", e.what());
        }
    }
    // Saved after the hooks, so settings changed by a hook are included.
    settings_->Save();
}

// ---------------------------------------------------------------- resources

void Engine::RegisterTemplate(const std::string& path, std::function<void(GameObject&)> builder) {
    templateBuilders_[path] = std::move(builder);
    // Drops a template already built from the old builder, so the next LoadTemplate builds anew.
    // Pointers handed out earlier for this path end with it.
    templates_.erase(path);
}

GameObject* Engine::LoadTemplate(const std::string& path) {
    if (auto it = templates_.find(path); it != templates_.end()) return it->second.get();
    auto b = templateBuilders_.find(path);
    if (b == templateBuilders_.end()) return nullptr;
    auto slash = path.rfind('/');
    // The object is named after the last part of the path: "Cars/Buggy" gives "Buggy".
    auto t = CreateTemplate(slash == std::string::npos ? path : path.substr(slash + 1));
    try {
        b->second(*t);
    } catch (const std::exception& e) {
        Log::Error("Building resource '", path, "' failed: ", e.what());
        return nullptr;
    }
    GameObject* raw = t.get();
    // Stored only after the builder succeeded, so a failed build leaves nothing behind and is
    // tried again at the next request. The map keeps ownership; callers get a plain pointer they
    // must not delete.
    templates_[path] = std::move(t);
    return raw;
}

void Engine::RegisterText(const std::string& path, std::string text) { texts_[path] = std::move(text); }

std::optional<std::string> Engine::LoadText(const std::string& path) const {
    auto it = texts_.find(path);
    if (it == texts_.end()) return std::nullopt;
    return it->second;
}

std::filesystem::path Engine::AssetDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A non-empty environment value wins outright and is returned without checking that the folder
    // exists.
    if (const char* env = std::getenv("DUSTLINE_ASSETS"); env && *env) return env;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = exe.parent_path();
        // Covers data lying beside the binary and an installed layout: a binary in /opt/game/bin
        // leads to /opt/game/share.
        for (fs::path cand : {dir / "assets", dir.parent_path() / "share/dustline/assets"})
            if (fs::is_directory(cand, ec)) return cand;
    }
    if (fs::is_directory(DUSTLINE_INSTALL_ASSETS, ec)) return DUSTLINE_INSTALL_ASSETS;
    // The last resort is returned unchecked, so the caller may get a path that does not exist.
    return DUSTLINE_SOURCE_ASSETS;
}

// ---------------------------------------------------------------- layers

namespace Layers {
namespace {
// The slots after "Ghost" are null, while unused slots among the first eleven hold empty strings.
// Both lookups have to cope with the two forms.
const char* kNames[32] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "",
                          "IgnoreCollision", "Minimap", "Ghost"};
}
int NameToLayer(std::string_view name) {
    // The null test comes before the comparison, which would otherwise read through a null
    // pointer. An empty name is refused, or it would match the unused slot 3.
    for (int i = 0; i < 32; ++i)
        if (kNames[i] && name == kNames[i] && !name.empty()) return i;
    return -1;
}
std::string LayerToName(int layer) {
    // Out-of-range numbers and null slots give an empty string, the same result as a slot whose
    // name is empty.
    if (layer < 0 || layer >= 32 || !kNames[layer]) return {};
    return kNames[layer];
}
}  // namespace Layers

}  // namespace engine
