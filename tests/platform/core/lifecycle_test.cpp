/*
 * Pins down the order in which the engine calls its components and when changes made during a
 * frame take effect. Recorder components append each hook to the shared list g_calls, and the
 * tests compare that list after stepping the world. Handlers placed in onUpdate create, destroy,
 * throw or load scenes in the middle of a frame. The later tests cover template copies and scene
 * changes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_fixture.h"

using namespace engine;
using engine::testing::TestWorld;

namespace {
// Shared by all recorders, so one list shows the order across objects. SetUp clears it, which
// keeps calls from an earlier test out of the next one.
std::vector<std::string> g_calls;

// Records every hook it receives as "name:hook".
class Recorder : public Behaviour<Recorder> {
public:
    std::string id;
    std::function<void(Recorder&)> onUpdate;
    void Awake() override { g_calls.push_back(id + ":Awake"); }
    void OnEnable() override { g_calls.push_back(id + ":OnEnable"); }
    void Start() override { g_calls.push_back(id + ":Start"); }
    void FixedUpdate() override { g_calls.push_back(id + ":FixedUpdate"); }
    void Update() override {
        g_calls.push_back(id + ":Update");
        // The entry is written before the handler runs, so a handler that throws still leaves its
        // Update on record.
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { g_calls.push_back(id + ":LateUpdate"); }
    void OnDisable() override { g_calls.push_back(id + ":OnDisable"); }
    void OnDestroy() override { g_calls.push_back(id + ":OnDestroy"); }
};

// The id is assigned only after AddComponent has returned. A test that checks the names of Awake
// and OnEnable therefore holds a BuildGuard around this call.
Recorder* Make(Engine& e, const std::string& id) {
    auto* r = e.CreateObject(id)->AddComponent<Recorder>();
    r->id = id;
    return r;
}

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    TestWorld w{{.frameTime = 0.02f}};  // one physics step a frame
};
}  // namespace

TEST_F(Lifecycle, FrameOrderAndObjectsCreatedDuringAFrameJoinTheNextPass) {
    Recorder* a;
    {
        // The guard holds back Awake and OnEnable until this block closes, by which time id is
        // set.
        Engine::BuildGuard g(w.engine());
        a = Make(w.engine(), "a");
        a->id = "a";  // set after AddComponent: Awake must still see it
    }
    a->onUpdate = [&](Recorder& self) {
        if (w.engine().frameCount() != 1) return;
        // This guard ends with the handler, so b's Awake and OnEnable come directly after
        // a:Update. Its Start waits for frame 2, and b gets no LateUpdate in frame 1.
        Engine::BuildGuard g(self.engine());
        Make(self.engine(), "b");
    };
    w.Step(2);
    std::vector<std::string> expected = {
        "a:Awake", "a:OnEnable",
        // frame 1
        "a:Start", "a:FixedUpdate", "a:Update", "b:Awake", "b:OnEnable", "a:LateUpdate",
        // frame 2: b starts before anything else runs
        "b:Start", "a:FixedUpdate", "b:FixedUpdate", "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
    Recorder* a = Make(w.engine(), "a");
    Recorder* b = Make(w.engine(), "b");
    GameObject* bObj = b->gameObject();
    a->onUpdate = [&](Recorder&) {
        w.engine().Destroy(bObj);
        // Still findable until the frame ends, but it no longer runs.
        EXPECT_TRUE(bObj->destroyPending());
    };
    w.Step(1);
    EXPECT_EQ(w.engine().Find("b"), nullptr);
    auto n = std::count(g_calls.begin(), g_calls.end(), "b:Update");
    // a was created first and updates first, so b is already marked for destruction when its own
    // turn comes in the same frame.
    EXPECT_EQ(n, 0);
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "b:OnDestroy"), g_calls.end());
    // bObj no longer exists after the first frame, so the handler must be removed before another
    // frame would use the pointer again.
    a->onUpdate = nullptr;
    g_calls.clear();
    w.Step(1);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "a:Update"), 1);
}

TEST_F(Lifecycle, DeactivatedObjectsRunNothingAndDisablePairsWithEnable) {
    Recorder* a = Make(w.engine(), "a");
    GameObject* child = w.engine().CreateObject("child", &a->gameObject()->transform);
    auto* c = child->AddComponent<Recorder>();
    c->id = "c";
    w.Step(1);
    g_calls.clear();
    a->gameObject()->SetActive(false);
    w.Step(3);
    // Three frames add nothing beyond the two OnDisable calls, the parent's before the child's.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:OnDisable", "c:OnDisable"}));
    EXPECT_EQ(w.engine().Find("a"), nullptr);  // Find sees active objects only
    g_calls.clear();
    a->gameObject()->SetActive(true);
    c->SetEnabled(false);
    w.Step(1);
    // Switching the parent back on enables c at once, and disabling c then gives it the matching
    // OnDisable before the frame runs. There is no a:Start, because Start runs once and not at
    // every activation.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:OnEnable", "c:OnEnable", "c:OnDisable", "a:FixedUpdate",
                                                 "a:Update", "a:LateUpdate"}));
}

TEST_F(Lifecycle, AnExceptionEndsOnlyThatCallback) {
    Recorder* a = Make(w.engine(), "a");
    Make(w.engine(), "b");
    std::vector<std::string> logged;
    Log::SetSink([&](LogLevel l, const std::string& m) {
        if (l == LogLevel::Error) logged.push_back(m);
    });
    a->onUpdate = [](Recorder&) { throw std::runtime_error("boom"); };
    w.Step(2);
    // The sink refers to a local vector, so it is removed before the first ASSERT, which could
    // leave the function early.
    Log::SetSink(nullptr);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "b:Update"), 2);
    // The exception costs a the rest of that one Update. Its LateUpdate still runs, and it is
    // called again in the next frame, which is why two errors are logged.
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "a:LateUpdate"), 2);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find("'a'"), std::string::npos);
    EXPECT_NE(logged[0].find("boom"), std::string::npos);
}

namespace {
class Holder : public Behaviour<Holder> {
public:
    GameObject* target = nullptr;
    Holder* peer = nullptr;
    // Called on a copy to swap pointers into the original for their counterparts in the copy.
    // Without it a clone's target would still be the template's wheel. A new pointer field into
    // the same tree needs its own line here.
    void RemapReferences(const CloneMap& m) override {
        target = m(target);
        peer = m(peer);
    }
};
}  // namespace

TEST_F(Lifecycle, TemplatesCopyDeepAndPointIntoTheirCopy) {
    w.engine().RegisterTemplate("Cars/car", [](GameObject& root) {
        root.tag = "Player";
        auto* h = root.AddComponent<Holder>();
        GameObject* wheel = Engine::CreateTemplateChild(root, "wheel");
        wheel->tag = "Wheel";
        h->target = wheel;
        h->peer = h;
    });
    GameObject* t = w.engine().LoadTemplate("Cars/car");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(w.engine().LoadTemplate("Cars/none"), nullptr);
    GameObject* a = w.engine().Instantiate(*t, Vector3{1, 2, 3});
    GameObject* b = w.engine().Instantiate(*t);
    // The name comes from the last part of the template path, "car", with the clone ending added.
    EXPECT_EQ(a->name, "car(Clone)");
    EXPECT_EQ(a->tag, "Player");
    EXPECT_EQ(a->transform.position(), (Vector3{1, 2, 3}));
    auto* ha = a->GetComponent<Holder>();
    EXPECT_EQ(ha->target, a->transform.Find("wheel")->gameObject());
    EXPECT_EQ(ha->peer, ha);
    EXPECT_NE(ha->target, b->GetComponent<Holder>()->target);
    // Two instances give two wheels, so the template's own wheel is not found by tag.
    EXPECT_EQ(w.engine().FindGameObjectsWithTag("Wheel").size(), 2u);
}

TEST_F(Lifecycle, SceneLoadIsDeferredAndKeepsPersistentObjects) {
    w.engine().RegisterScene("one", [](Engine& e) { Make(e, "inOne"); });
    w.engine().RegisterScene("two", [](Engine& e) { Make(e, "inTwo"); });
    w.engine().LoadSceneNow("one");
    Recorder* keeper = Make(w.engine(), "keeper");
    w.engine().DontDestroyOnLoad(keeper->gameObject());
    keeper->onUpdate = [&](Recorder&) {
        // The keeper survives the switch and goes on updating, so without this test it would
        // request the scene again in each later frame.
        if (w.engine().activeScene() == "one") {
            w.engine().LoadScene("two");
            EXPECT_NE(w.engine().Find("inOne"), nullptr);  // not before the frame ends
        }
    };
    w.Step(1);
    EXPECT_EQ(w.engine().activeScene(), "two");
    EXPECT_EQ(w.engine().Find("inOne"), nullptr);
    EXPECT_NE(w.engine().Find("inTwo"), nullptr);
    EXPECT_NE(w.engine().Find("keeper"), nullptr);

    w.engine().LoadScene("nowhere");  // unknown: logged, nothing changes
    w.Step(1);
    EXPECT_EQ(w.engine().activeScene(), "two");
}

TEST_F(Lifecycle, BackgroundLoadReportsProgressBeforeSwitching) {
    w.engine().RegisterScene("one", [](Engine&) {});
    w.engine().RegisterScene("two", [](Engine& e) { e.CreateObject("inTwo"); });
    w.engine().LoadSceneNow("one");
    auto op = w.engine().LoadSceneAsync("two");
    std::vector<float> seen;
    // The limit of 20 frames makes a load that never finishes fail at the ASSERT below and not
    // hang the run.
    while (!op->isDone && seen.size() < 20) {
        w.Step(1);
        seen.push_back(op->progress);
    }
    ASSERT_TRUE(op->isDone);
    // At least three reports, never falling and ending at 1, show that the load is spread over
    // frames and gives a progress bar something to display.
    EXPECT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
    EXPECT_NE(w.engine().Find("inTwo"), nullptr);
}
