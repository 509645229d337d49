// Rigid bodies, triggers and contacts, ray casts, layers and terrain lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/terrain.h"
#include "support/engine_fixture.h"

namespace engine {
namespace {

// Builds small scenes in a fresh engine world, steps them at a fixed 0.02 s and compares the
// outcome with values worked out by hand. A helper makes box objects, which act as static
// colliders until a test adds a rigid body. Contact and trigger tests attach a recording behaviour
// and read its tallies after stepping, while the query tests cast rays directly and need no step
// unless the scene has changed. The last test uses no engine: it fills a terrain's alpha map and
// looks weights up in it.
constexpr float kStep = 0.02f;  // one frame = one physics step

// Counts what physics tells an object, per kind and step.
class Recorder : public Behaviour<Recorder> {
public:
    // Tests read this with operator[], which creates a missing entry as 0, so a callback that
    // never came compares as zero instead of failing the lookup.
    std::map<std::string, int> counts;
    // Filled by the two enter callbacks only, so its length is also the number of enters and its
    // order is the order in which they came.
    std::vector<std::string> otherTags;
    Collision lastEnter;
    // Takes the tag from the object that bodyObject() gives, not from the collider's own object.
    // The car in the trigger test has its colliders on untagged children and its tag on the root.
    void OnTriggerEnter(Collider& o) override { ++counts["tenter"]; otherTags.push_back(o.bodyObject()->tag); }
    void OnTriggerStay(Collider&) override { ++counts["tstay"]; }
    void OnTriggerExit(Collider&) override { ++counts["texit"]; }
    void OnCollisionEnter(const Collision& c) override {
        ++counts["center"];
        otherTags.push_back(c.gameObject->tag);
        lastEnter = c;
    }
    void OnCollisionStay(const Collision&) override { ++counts["cstay"]; }
    void OnCollisionExit(const Collision&) override { ++counts["cexit"]; }
};

// The test framework constructs a new fixture for each test, so no object or body is carried from
// one test to the next.
struct PhysicsTest : ::testing::Test {
    testing::TestWorld world;
    // Must stay declared after world: members are initialised in declaration order, and this
    // reference is taken from it.
    Engine& e = world.engine();
    void Steps(int n) { world.Step(n, kStep); }
    // Sets the size on the collider and leaves the transform's scale at its default. Where a test
    // needs a moving body, it adds a RigidBody to the returned object afterwards.
    GameObject* Box(const std::string& name, Vector3 pos, Vector3 size, bool trigger = false) {
        GameObject* o = e.CreateObject(name);
        o->transform.SetPosition(pos);
        auto* b = o->AddComponent<BoxCollider>();
        b->size = size;
        b->isTrigger = trigger;
        return o;
    }
};

TEST_F(PhysicsTest, DragScalesVelocityByOneMinusDragTimesStepEachStep) {
    GameObject* o = Box("ball", {0, 10, 0}, {1, 1, 1});
    auto* rb = o->AddComponent<RigidBody>();
    rb->useGravity = false;
    rb->drag = 0.5f;
    rb->angularDrag = 0.5f;
    rb->velocity = {10, 0, 0};
    rb->angularVelocity = {0, 2, 0};
    Steps(10);
    // Each step multiplies the speed by 1 - 0.5 * 0.02 = 0.99, so ten steps leave 10 * 0.99^10,
    // about 9.04 m/s. An exponential decay would differ slightly, hence the tight tolerance.
    EXPECT_NEAR(rb->velocity.x, 10 * std::pow(1 - 0.5f * kStep, 10.0f), 1e-3f);
    EXPECT_NEAR(rb->angularVelocity.y, 2 * std::pow(1 - 0.5f * kStep, 10.0f), 1e-3f);
    // The object follows the body.
    EXPECT_GT(o->transform.position().x, 1.8f);
}

TEST_F(PhysicsTest, GravityAndForcesMoveABody) {
    GameObject* o = Box("ball", {0, 10, 0}, {1, 1, 1});
    auto* rb = o->AddComponent<RigidBody>();
    rb->mass = 2;
    Steps(50);  // one second of free fall
    EXPECT_NEAR(rb->velocity.y, -9.81f, 0.05f);
    // Gravity goes off and the speed gained in the fall is cleared, so the velocity after the next
    // step comes from the impulse alone: 4 / 2 = 2 m/s.
    rb->useGravity = false;
    rb->velocity = {};
    rb->AddForce({4, 0, 0}, ForceMode::Impulse);  // 4 N·s on 2 kg
    Steps(1);
    EXPECT_NEAR(rb->velocity.x, 2, 1e-4f);
    EXPECT_NEAR(rb->velocity.y, 0, 1e-4f);
}

TEST_F(PhysicsTest, TriggerEnterStayExitOncePerPairAndStep) {
    // With a depth of 2 m around z = 10 the gate spans z 9 to 11.
    GameObject* gate = Box("Finish", {0, 0, 10}, {10, 4, 2}, true);
    gate->tag = "FinishLine";
    auto* gateRec = gate->AddComponent<Recorder>();
    // A kinematic car with two colliders below its root still counts as one pair.
    GameObject* car = e.CreateObject("car");
    car->tag = "Player";
    auto* rb = car->AddComponent<RigidBody>();
    rb->isKinematic = true;
    // The two boxes reach from -1.55 to -0.05 and from 0.05 to 1.55 along z, so they enter and
    // leave the gate at different steps. Counting per collider would give two enters and two
    // exits.
    for (float z : {-0.8f, 0.8f}) {
        GameObject* part = e.CreateObject("part", &car->transform);
        part->transform.localPosition = {0, 0, z};
        part->AddComponent<BoxCollider>()->size = {1, 1, 1.5f};
    }
    auto* carRec = car->AddComponent<Recorder>();
    int inside = 0;
    for (int i = 0; i < 40; ++i) {
        // Moves 0.5 m per step, far less than the gate's depth, so several steps fall inside it.
        // The last position, z = 19.5, is well past the gate and leaves time for the exit call.
        rb->MovePosition({0, 0, i * 0.5f});
        Steps(1);
        if (carRec->counts["tstay"] + carRec->counts["tenter"] > inside) ++inside;
    }
    for (Recorder* r : {gateRec, carRec}) {
        EXPECT_EQ(r->counts["tenter"], 1);
        EXPECT_EQ(r->counts["texit"], 1);
        EXPECT_EQ(r->counts["tenter"] + r->counts["tstay"], inside) << "one call per step while inside";
    }
    EXPECT_GT(inside, 3);
    // Comparing the whole vector checks the count as well as the tag: a second enter would add a
    // second entry.
    EXPECT_EQ(carRec->otherTags, std::vector<std::string>{"FinishLine"});
    EXPECT_EQ(gateRec->otherTags, std::vector<std::string>{"Player"});
}

TEST_F(PhysicsTest, ContactReachesBothSidesWithTheOtherObject) {
    GameObject* wall = Box("Wall", {0, 0, 0}, {10, 1, 10});
    wall->tag = "Wall";
    auto* wallRec = wall->AddComponent<Recorder>();
    GameObject* crate = e.CreateObject("crate");
    crate->tag = "Opponent";
    crate->transform.SetPosition({0, 3, 0});
    // The body and the recorder sit on the root while the collider sits on the child below it, so
    // the contact has to be passed up from the shell to the crate.
    crate->AddComponent<RigidBody>()->mass = 10;
    GameObject* shell = e.CreateObject("shell", &crate->transform);
    shell->AddComponent<BoxCollider>();
    auto* rec = crate->AddComponent<Recorder>();
    // The crate falls 2 m before it touches, which takes about 0.64 s or 32 steps. Some 28 of the
    // 60 steps are left for the stay calls counted below.
    Steps(60);
    EXPECT_EQ(rec->counts["center"], 1);
    EXPECT_GT(rec->counts["cstay"], 10);
    // Stops the test here when no contact was reported, since front() on an empty vector is
    // undefined.
    ASSERT_FALSE(rec->otherTags.empty());
    EXPECT_EQ(rec->otherTags.front(), "Wall");
    EXPECT_EQ(wallRec->otherTags.front(), "Opponent");
    // The crate fell onto the wall: it meets it moving up relative to itself, normal pointing up at it.
    EXPECT_GT(rec->lastEnter.relativeVelocity.y, 3.0f);
    ASSERT_GT(rec->lastEnter.contactCount(), 0);
    EXPECT_GT(rec->lastEnter.contacts[0].normal.y, 0.9f);
    EXPECT_NEAR(crate->transform.position().y, 1.0f, 0.05f);  // resting on top
    // Lifting it away ends the contact once.
    crate->transform.SetPosition({0, 10, 0});
    // The speed is cleared along with the move, and at 10 m up two steps of falling cannot bring
    // the crate back to the wall, so no second contact starts.
    crate->GetComponent<RigidBody>()->velocity = {};
    Steps(2);
    EXPECT_EQ(rec->counts["cexit"], 1);
    EXPECT_EQ(wallRec->counts["cexit"], 1);
}

TEST_F(PhysicsTest, RaycastsHitBoxesAndTerrainAndRespectMasksAndTriggers) {
    auto data = std::make_shared<TerrainData>();
    data->size = {100, 10, 100};
    // Heights are fractions of the terrain's size.y: the largest value, 0.5, times 10 m gives the
    // 5 m at the top of the ramp.
    std::vector<float> h(33 * 33);
    for (int z = 0; z < 33; ++z)
        for (int x = 0; x < 33; ++x) h[static_cast<size_t>(z * 33 + x)] = static_cast<float>(x) / 32.0f * 0.5f;  // 0..5 m ramp along x
    data->SetHeights(33, h);
    GameObject* terrain = e.CreateObject("Terrain");
    // Puts the terrain's middle at world x = 0 and z = 0, and its base at y = -2.
    terrain->transform.SetPosition({-50, -2, -50});
    auto* tc = terrain->AddComponent<TerrainCollider>();
    tc->terrainData = data;
    GameObject* box = Box("box", {0, 10, 0}, {2, 2, 2});
    box->layer = 4;
    Box("trigger", {0, 20, 0}, {2, 2, 2}, true);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 30, 0}, Vector3::down(), 100, hit));
    EXPECT_EQ(hit.collider->gameObject(), box) << "triggers are ignored by default";
    // The box is 2 m high around y = 10, so its top is at 11 and the ray from 30 travels 19 m.
    EXPECT_NEAR(hit.distance, 19, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
    ASSERT_TRUE(Physics::Raycast({0, 30, 0}, Vector3::down(), 100, hit, Physics::AllLayers, QueryTriggers::Collide));
    EXPECT_EQ(hit.collider->gameObject()->name, "trigger");

    // Masking the box's layer out reaches the terrain: 2.5 m up the ramp at its middle, less the base.
    ASSERT_TRUE(Physics::Raycast({0, 30, 0}, Vector3::down(), 100, hit, ~Physics::LayerBit(4)));
    EXPECT_EQ(hit.collider, tc);
    EXPECT_NEAR(hit.point.y, -2 + 2.5f, 1e-3f);
    EXPECT_NEAR(tc->SampleHeight({0, 0, 0}), 0.5f, 1e-4f);
    // World x = 30 is 80 m along the 100 m ramp, so the ground there is 0.8 * 5 = 4 m above the
    // base. The ramp does not vary along z, so the 7 has no influence.
    EXPECT_NEAR(tc->SampleHeight({30, 0, 7}), -2 + 4.0f, 1e-3f);
    EXPECT_NEAR(hit.textureCoord.x, 0.5f, 1e-3f);
    // The ramp rises along +x, so its normal leans towards −x.
    EXPECT_LT(hit.normal.x, -0.01f);
    // Still compares with the terrain hit from the masked ray above. The casts further down reuse
    // hit, so this check has to come before them.
    EXPECT_NEAR(tc->GetInterpolatedNormal({0, 0, 0}).x, hit.normal.x, 1e-3f);

    // With triggers included the ray meets the trigger at 9 m, the box at 19 m and the terrain at
    // 29.5 m, and the hits are expected in that order.
    auto all = Physics::RaycastAll({0, 30, 0}, Vector3::down(), 100, Physics::AllLayers, QueryTriggers::Collide);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_LT(all[0].distance, all[1].distance);
    EXPECT_LT(all[1].distance, all[2].distance);
    EXPECT_FALSE(Physics::Raycast({0, 30, 0}, Vector3::up(), 100, hit));
    EXPECT_FALSE(Physics::Raycast({0, 30, 0}, Vector3::zero(), 100, hit)) << "no direction, no hit";

    ASSERT_TRUE(Physics::SphereCast({0, 30, 0}, 0.5f, Vector3::down(), 100, hit));
    // The distance is how far the sphere's centre travels: it stops 0.5 m above the box's top, at
    // y = 11.5, and 30 - 11.5 = 18.5.
    EXPECT_NEAR(hit.distance, 18.5f, 0.05f);
    // This sphere lies wholly inside the box and touches none of its faces, yet the overlap must
    // still report it.
    auto near = Physics::OverlapSphere({0, 10, 0}, 0.5f);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0]->gameObject(), box);
}

// A long wall turned across the world, as the tracks' walls are: rays meet its faces at
// the exact distance and miss when they pass beside it, however close or long the ray.
TEST_F(PhysicsTest, RaysMeetATurnedWallBoxExactlyAndMissBesideIt) {
    GameObject* wall = Box("wall", {10, 1, 20}, {0.4f, 2, 30});
    wall->transform.SetRotation(Quaternion::Euler(0, 30, 0));
    const Vector3 across = wall->transform.right();   // the wall's thin side
    const Vector3 along = wall->transform.forward();  // its 30 m length
    const Vector3 c{10, 1, 20};
    // One ray and its expected outcome. The distance and normal are compared only when a hit is
    // expected, so rows that miss leave them at zero.
    struct Case {
        const char* what;
        Vector3 origin, dir;
        float range;
        bool hits;
        float distance;  // m, when it hits
        Vector3 normal;
    };
    // The expected numbers follow from half sizes of 0.2, 1 and 15 m. Starting 5 m to the side
    // leaves 5 - 0.2 = 4.8 m to the face, so a range of 4.7 falls short. The slanted ray goes half
    // a metre along for each metre across, which stretches 4.8 m by the square root of 1.25 to
    // about 5.37 m.
    const Case cases[] = {
        {"square on the side", c - across * 5, across, 20, true, 4.8f, -across},
        {"from the other side", c + across * 5 + along * 10, -across, 20, true, 4.8f, across},
        {"onto the end", c + along * 25, -along, 20, true, 10.0f, along},
        {"slanted onto the side", c - across * 5 - along * 5, (across + along * 0.5f).normalized(), 20, true,
         4.8f * std::sqrt(1.25f), -across},
        {"down onto the top", c + Vector3{0, 5, 0}, Vector3::down(), 20, true, 4.0f, Vector3::up()},
        {"too short", c - across * 5, across, 4.7f, false, 0, {}},
        {"0.3 m past the end", c - across * 5 + along * 15.3f, across, 20, false, 0, {}},
        {"1 m past the end, long ray", c - across * 40 + along * 16, across, 80, false, 0, {}},
        {"2 m past the end, long ray", c - across * 40 + along * 17, across, 80, false, 0, {}},
        {"0.2 m over the top", c - across * 30 + Vector3{0, 1.2f, 0}, across, 60, false, 0, {}},
        {"along the side, 0.5 m off", c - across * 0.7f - along * 30, along, 60, false, 0, {}},
        {"from inside", c, across, 20, false, 0, {}},
    };
    for (const Case& k : cases) {
        RaycastHit hit;
        const bool got = Physics::Raycast(k.origin, k.dir, k.range, hit);
        EXPECT_EQ(got, k.hits) << k.what << " (at " << hit.distance << ")";
        // The checks below read the hit, so they run only where one was both expected and found. A
        // mismatch has already been reported above.
        if (!got || !k.hits) continue;
        EXPECT_EQ(hit.collider->gameObject(), wall) << k.what;
        EXPECT_NEAR(hit.distance, k.distance, 1e-3f) << k.what;
        EXPECT_NEAR(Vector3::Dot(hit.normal, k.normal), 1, 1e-4f) << k.what;
        EXPECT_NEAR(Vector3::Distance(hit.point, k.origin + k.dir.normalized() * k.distance), 0, 1e-3f) << k.what;
    }

    // Grazing rays around a shorter wall: every hit lies on the wall's surface, where the ray
    // is. (A generic convex cast reported some of these metres beyond the wall's end.)
    GameObject* post = Box("post", {-20, 1, 0}, {0.4f, 2.4f, 10});
    post->transform.SetRotation(Quaternion::Euler(0, 30, 0));
    // A fixed seed repeats the same rays on every run with the same standard library, so the ray
    // number in a failure message can be used to find the ray again.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    int hits = 0;
    for (int i = 0; i < 4000; ++i) {
        const Vector3 origin{-20 + u(rng) * 15, 1 + u(rng) * 1.5f, u(rng) * 15};
        const Vector3 dir = Vector3{u(rng), u(rng) * 0.2f, u(rng)}.normalized();
        const float range = 5 + (u(rng) + 1) * 15;
        RaycastHit hit;
        // The long wall from the first half still stands and may be met first, so hits on anything
        // but the post are passed over.
        if (!Physics::Raycast(origin, dir, range, hit) || hit.collider->gameObject() != post) continue;
        ++hits;
        const Vector3 p = post->transform.InverseTransformPoint(hit.point);
        // The largest of the three signed distances to the post's faces, in its own frame: zero on
        // the surface, negative inside and positive beyond. A point at (0.2, 0.5, 3) gives max(0,
        // -0.7, -2) = 0.
        const float outside = std::max({std::fabs(p.x) - 0.2f, std::fabs(p.y) - 1.2f, std::fabs(p.z) - 5.0f});
        ASSERT_NEAR(outside, 0, 1e-3f) << "ray " << i << " met the post off its surface";
        ASSERT_NEAR(Vector3::Distance(hit.point, origin + dir * hit.distance), 0, 1e-3f) << "ray " << i;
    }
    // Without a minimum the loop could pass by never meeting the post.
    EXPECT_GT(hits, 100);
}

TEST_F(PhysicsTest, KinematicBodyFollowsMovesAndPushesDynamicBodies) {
    Box("floor", {0, -0.5f, 0}, {50, 1, 50});
    GameObject* pusher = Box("pusher", {-3, 1, 0}, {1, 2, 2});
    auto* kin = pusher->AddComponent<RigidBody>();
    kin->isKinematic = true;
    GameObject* crate = Box("crate", {0, 0.5f, 0}, {1, 1, 1});
    auto* rb = crate->AddComponent<RigidBody>();
    rb->mass = 5;
    for (int i = 1; i <= 50; ++i) {
        // Advances 0.1 m per step, which over 0.02 s is the 5 m/s checked below. The pusher's
        // front starts 2 m short of the crate, so the push begins at about the twentieth step.
        kin->MovePosition({-3 + i * 0.1f, 1, 0});
        Steps(1);
    }
    EXPECT_NEAR(pusher->transform.position().x, 2, 1e-4f);
    EXPECT_NEAR(kin->velocity.x, 5, 1e-3f);
    // The pusher's front face ends at x = 2.5, and a crate half a metre deep on each side has to
    // be clear of it, at about 3. The lower bound leaves room for contact softness.
    EXPECT_GT(crate->transform.position().x, 2.2f) << "the kinematic body pushed the crate";
    // A kinematic body ignores gravity and forces.
    kin->AddForce({0, 1000, 0});
    Steps(5);
    EXPECT_NEAR(pusher->transform.position().y, 1, 1e-4f);
    // Setting the placement teleports a body.
    crate->transform.SetPosition({10, 5, 10});
    // Both speeds are cleared so that motion left over from the push cannot carry the crate off x
    // = 10. One step of gravity then lowers it by a few millimetres.
    rb->velocity = {};
    rb->angularVelocity = {};
    Steps(1);
    EXPECT_NEAR(crate->transform.position().x, 10, 1e-3f);
    EXPECT_LT(crate->transform.position().y, 5);
}

TEST_F(PhysicsTest, IgnoreCollisionBodiesPassThroughBodiesButNotStaticColliders) {
    Box("floor", {0, -0.5f, 0}, {100, 1, 100});
    auto makeBall = [&](const char* name, Vector3 pos, Vector3 vel, int layer) {
        GameObject* root = e.CreateObject(name);
        root->transform.SetPosition(pos);
        auto* rb = root->AddComponent<RigidBody>();
        rb->useGravity = false;
        rb->velocity = vel;
        GameObject* part = e.CreateObject("shell", &root->transform);
        // The layer is set on the child that holds the collider, while the root with the body
        // keeps its own. Filtering therefore has to go by the collider's object.
        part->layer = layer;
        part->AddComponent<SphereCollider>();
        return rb;
    };
    auto* a = makeBall("a", {-5, 2, 0}, {5, 0, 0}, Layers::IgnoreCollision);
    auto* b = makeBall("b", {5, 2, 0}, {-5, 0, 0}, Layers::Default);
    // Two seconds at 5 m/s cover 10 m, so unhindered the balls swap places and end near x = 5 and
    // x = -5.
    Steps(100);
    EXPECT_GT(a->position().x, 3) << "passed through the other body";
    EXPECT_LT(b->position().x, -3);
    // The same layer still stops at a wall.
    Box("wall", {10, 2, 0}, {1, 4, 10});
    // The wall's near face is at x = 9.5. Ball a would travel 6 m in these 1.2 s and reach about
    // 11 if nothing stopped it.
    Steps(60);
    EXPECT_LT(a->position().x, 9.6f);
    // Changing the layer takes effect at once: now they collide.
    a->transform()->GetChild(0)->gameObject()->layer = Layers::Default;
    a->transform()->SetPosition({-5, 2, 5});
    b->transform()->SetPosition({5, 2, 5});
    a->velocity = {5, 0, 0};
    b->velocity = {-5, 0, 0};
    Steps(50);
    EXPECT_LT(a->position().x, b->position().x);
    // The layer matrix can switch a pair of layers off.
    Physics::IgnoreLayerCollision(0, 0, true);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(0, 0));
}

TEST_F(PhysicsTest, DestroyingAndDisablingRemovesBodiesAndColliders) {
    GameObject* box = Box("box", {0, 0, 0}, {2, 2, 2});
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), 20, hit));
    // No step runs between the switch and the next ray, so queries must see the change at once.
    // The destroyed box further down is given one step before it is checked.
    box->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, Vector3::down(), 20, hit));
    box->SetActive(true);
    EXPECT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), 20, hit));
    e.Destroy(box);
    Steps(1);
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, Vector3::down(), 20, hit));
}

// A region that leaves its caster's body out still sees everything else as it is at the
// step it was gathered: static colliders added or moved, other bodies, and the ground
// around the caster wherever it has gone.
TEST_F(PhysicsTest, RayRegionWithoutItsCasterSeesMovedCollidersAndOtherBodies) {
    GameObject* self = Box("self", {0, 1, 0}, {1, 1, 1});
    auto* rb = self->AddComponent<RigidBody>();
    rb->isKinematic = true;
    GameObject* wall = Box("wall", {3, 1, 0}, {1, 4, 4});
    GameObject* far = Box("far", {40, 1, 3}, {4, 4, 1});
    Steps(1);
    // Gathers a new region at the caster's present position on each call, so what a test changed
    // before its last step is included. The 8 m ray stays within the 10 m region, and a miss
    // returns a default hit, whose gameObject() is expected to be null.
    auto nearest = [&](Vector3 dir) -> RaycastHit {
        const Vector3 from = rb->transform()->position();
        auto region = Physics::GatherRayRegion(from, 10, Physics::DefaultRaycastLayers, QueryTriggers::Ignore, rb);
        auto hits = Physics::RaycastAll(region, from, dir, 8);
        return hits.empty() ? RaycastHit{} : hits.front();
    };
    RaycastHit h = nearest(Vector3::right());
    EXPECT_EQ(h.gameObject(), wall) << "the caster's own box is left out";
    EXPECT_NEAR(h.distance, 2.5f, 1e-3f);

    GameObject* added = Box("added", {0, 1, 3}, {4, 4, 1});
    Steps(1);
    EXPECT_EQ(nearest(Vector3::forward()).gameObject(), added) << "a static collider added";

    wall->transform.SetPosition({5, 1, 0});
    Steps(1);
    EXPECT_NEAR(nearest(Vector3::right()).distance, 4.5f, 1e-3f) << "a moved static collider";
    // Doubling the scale along x grows the wall's half thickness from 0.5 to 1 m, which brings its
    // near face from 4.5 to 4 m.
    wall->transform.localScale = {2, 1, 1};
    Steps(1);
    EXPECT_NEAR(nearest(Vector3::right()).distance, 4.0f, 1e-3f) << "a rescaled static collider";

    GameObject* other = Box("other", {-3, 1, 0}, {1, 1, 1});
    other->AddComponent<RigidBody>()->isKinematic = true;
    Steps(1);
    EXPECT_EQ(nearest(Vector3::left()).gameObject(), other) << "another body";
    other->GetComponent<RigidBody>()->MovePosition({-6, 1, 0});
    Steps(1);
    EXPECT_NEAR(nearest(Vector3::left()).distance, 5.5f, 1e-3f) << "another body, moved";

    rb->MovePosition({40, 1, 0});
    Steps(1);
    // The caster moved 40 m, so nothing gathered around the origin would help here. Only the far
    // box is within reach, its near face 2.5 m ahead.
    EXPECT_EQ(nearest(Vector3::forward()).gameObject(), far) << "around the caster's new place";
    EXPECT_EQ(nearest(Vector3::right()).gameObject(), nullptr);

    // A box region covers only the rays inside it; one that leaves it asks the whole world.
    PhysicsWorld& w = *EnsurePhysics(e);
    const Vector3 from = rb->transform()->position();
    auto box = w.GatherRayRegion(from - Vector3{1, 1, 1}, from + Vector3{1, 3, 1}, Physics::DefaultRaycastLayers,
                                 QueryTriggers::Ignore, rb);
    // The box reaches 1 m ahead of the caster and this ray ends at 0.9 m, so it stays inside and
    // finds nothing. The far box starts only at 2.5 m.
    EXPECT_TRUE(w.RaycastAll(box, from, Vector3::forward(), 0.9f).empty());
    auto leaving = w.RaycastAll(box, from, Vector3::forward(), 8);
    ASSERT_EQ(leaving.size(), 1u);
    EXPECT_EQ(leaving[0].gameObject(), far);
}

// Terrain alpha-map lookups: integer part of offset / size × map size, clamped at the edges.
TEST(TerrainData, AlphamapLookupsAndDominantLayer) {
    TerrainData d;
    d.size = {100, 10, 100};
    std::vector<float> w(512 * 4 * 3, 0);
    // Weights are stored row by row with the layers of one sample side by side. Column 256, row 0,
    // layer 2 is at 256 * 3 + 2 = 770.
    auto at = [&](int col, int row, int layer) -> float& { return w[static_cast<size_t>((row * 512 + col) * 3 + layer)]; };
    at(256, 0, 2) = 1;
    at(511, 3, 1) = 1;
    at(0, 0, 0) = 1;
    d.SetAlphamaps(512, 4, 3, w);
    struct Row { float x, z; int column, row; };
    // For the first row, 50.1 / 100 * 512 = 256.5, which is cut to 256. On the far edge the same
    // sum gives 512, one past the last column, so it is clamped to 511.
    const Row rows[] = {
        {50.1f, 0, 256, 0},    // the documented example
        {0, 0, 0, 0},          // the near corner
        {-5, -5, 0, 0},        // before the terrain: clamped to the first sample
        {100, 100, 511, 3},    // on the far edge: the last sample
        {250, 99.9f, 511, 3},  // past it
    };
    for (const Row& r : rows) {
        EXPECT_EQ(d.AlphamapColumn(r.x), r.column) << r.x;
        EXPECT_EQ(d.AlphamapRow(r.z), r.row) << r.z;
    }
    EXPECT_EQ(DominantLayer(d.GetAlphamap(256, 0)), 2);
    EXPECT_EQ(DominantLayer(d.GetAlphamap(9999, 9999)), 1);
    // Layers 1 and 2 tie, and the lower index wins. With all weights zero, or with no weights, the
    // answer is layer 0.
    EXPECT_EQ(DominantLayer({0.2f, 0.5f, 0.5f}), 1);
    EXPECT_EQ(DominantLayer({0, 0, 0}), 0);
    EXPECT_EQ(DominantLayer({}), 0);
    // The copy-free lookup agrees, clamping included.
    for (auto [col, row] : {std::pair{256, 0}, {511, 3}, {0, 0}, {9999, 9999}, {-4, 2}, {100, 1}})
        EXPECT_EQ(d.DominantLayerAt(col, row), DominantLayer(d.GetAlphamap(col, row))) << col << "," << row;
    // Bad sizes are refused and change nothing.
    d.SetAlphamaps(3, 3, 2, {1, 2, 3});
    EXPECT_EQ(d.alphamapWidth(), 512);
    TerrainData empty;
    EXPECT_TRUE(empty.GetAlphamap(0, 0).empty());
    EXPECT_EQ(empty.DominantLayerAt(0, 0), 0);
}

}  // namespace
}  // namespace engine
