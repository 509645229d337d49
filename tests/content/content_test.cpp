// Tracks, cars and the registered resources: every file loads and keeps its invariants,
// damaged files say which file and field, and the built objects carry what the race needs.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "content/car.h"
#include "content/content.h"
#include "content/engine_audio.h"
#include "content/track.h"
#include "content/track_world.h"
#include "platform/audio/audio.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/terrain.h"
#include "platform/physics/vehicle.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture.h"
#include "platform/window/window.h"
#include "support/engine_fixture.h"

namespace {

using content::TrackDef;
using engine::Vector3;
namespace fs = std::filesystem;

// Distance along the lap from a to b, going forward (0..lap).
float Ahead(const TrackDef& t, float a, float b) {
    // fmod keeps the sign of the difference, so a negative result needs one lap added. On a lap of
    // 1000, going from 990 to 10 gives -980 and then 20.
    float d = std::fmod(b - a, t.lapLength);
    return d < 0 ? d + t.lapLength : d;
}

float AlongOf(const TrackDef& t, Vector3 p) {
    float along = 0;
    // DistanceFromLine returns the sideways distance and stores the lap position through the
    // pointer. Only the position is wanted here.
    t.DistanceFromLine(p, &along);
    return along;
}

// The parameter is a scene name, and the instantiation below runs the test once for each entry of
// TrackScenes().
class EveryTrack : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryTrack, LoadsAndKeepsItsGeometry) {
    auto t = content::LoadTrack(GetParam());
    ASSERT_TRUE(t) << GetParam();
    EXPECT_EQ(t->scene, GetParam());
    EXPECT_FALSE(t->name.empty());

    // A closed line at an even spacing: the last point leads back to the first.
    ASSERT_GT(t->line.size(), 100u);
    // The segment that closes the loop is not stored as a point, so its length is checked
    // separately. It may differ from the regular step by up to one unit.
    float gap = Vector3::Distance(t->line.back().position, t->line.front().position);
    EXPECT_NEAR(gap, content::kLineStep, 1.0f);
    EXPECT_GT(t->lapLength, 700);
    EXPECT_LT(t->lapLength, 2000);

    // The circuit starts on the finish line and runs in lap order.
    ASSERT_GE(t->waypoints.size(), 8u);
    EXPECT_LT(t->DistanceFromLine(t->waypoints.front().position), 0.5f);
    EXPECT_LT(Vector3::Distance(t->waypoints.front().position, t->finishLine.center), 5.0f);
    auto inLapOrder = [&](const std::vector<Vector3>& pts) {
        // Starting below zero lets a first point at position 0 pass. The comparison is strict, so
        // two points at the same position fail, and so does a list that runs past the finish line
        // and begins again near 0.
        float last = -1;
        for (auto& p : pts) {
            float a = AlongOf(*t, p);
            if (a <= last) return false;
            last = a;
        }
        return true;
    };
    // Each kind of marker is reduced to its centre position, so that one order check serves them
    // all.
    std::vector<Vector3> nodes, checkpoints, traps;
    for (auto& n : t->routeNodes) nodes.push_back(n.position);
    for (auto& c : t->timeCheckpoints) checkpoints.push_back(c.zone.center);
    for (auto& s : t->speedTraps) traps.push_back(s.center);
    std::vector<Vector3> nitro;
    for (auto& z : t->nitroTriggers) nitro.push_back(z.center);
    // An empty list also counts as ordered, which suits tracks without nitro. Checkpoints and
    // speed traps must exist, so they get their own checks for emptiness.
    EXPECT_TRUE(inLapOrder(nitro));
    // Nitro fires only where a straight lies ahead (a twisty track may have none).
    for (auto& z : t->nitroTriggers) {
        const float d = AlongOf(*t, z.center);
        // Samples the 40 units of road after the trigger, one line step at a time. A curvature
        // under 1/140 means a bend radius above 140, and the absolute value treats left and right
        // bends alike.
        for (float ahead = 0; ahead < 40; ahead += content::kLineStep)
            EXPECT_LT(std::abs(t->PointAt(d + ahead).curvature), 1.0f / 140) << "nitro at " << d << " + " << ahead;
    }
    EXPECT_TRUE(inLapOrder(nodes));
    EXPECT_TRUE(inLapOrder(checkpoints));
    EXPECT_TRUE(inLapOrder(traps));
    EXPECT_FALSE(checkpoints.empty());
    EXPECT_FALSE(traps.empty());
    // Route nodes stay wider apart than the distance at which a node counts as passed.
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_GT(Vector3::Distance(nodes[i], nodes[(i + 1) % nodes.size()]), 10.0f);

    // Ten grid places behind the line, on the road, facing the way of travel, apart.
    ASSERT_EQ(t->spawnPoints.size(), 10u);
    for (size_t i = 0; i < t->spawnPoints.size(); ++i) {
        const auto& s = t->spawnPoints[i];
        float along = 0;
        float off = t->DistanceFromLine(s.position, &along);
        // The finish line is at position 0, so this is the distance still to drive to it. On a lap
        // of 1000, a spawn at 980 is 20 behind. One placed just past the line would come out at
        // nearly a full lap and break the upper limit.
        float behind = Ahead(*t, along, 0);
        EXPECT_GT(behind, 4) << "spawn " << i;
        EXPECT_LT(behind, 60) << "spawn " << i;
        // The car's centre must stay at least one unit inside the road edge: on a road 12 wide it
        // may be at most 5 from the centre line.
        EXPECT_LT(off, t->PointAt(along).width * 0.5f - 1.0f) << "spawn " << i;
        // A dot product of 0.95 between unit vectors allows roughly 18 degrees of deviation from
        // the road's direction.
        EXPECT_GT(Vector3::Dot(s.rotation * Vector3::forward(), t->PointAt(along).forward), 0.95f);
        EXPECT_NEAR(s.position.y, t->terrain.HeightAt(s.position.x, s.position.z), 0.6f);
        // Comparing only with earlier places tests each pair once and never a place with itself.
        for (size_t j = 0; j < i; ++j)
            EXPECT_GT(Vector3::Distance(s.position, t->spawnPoints[j].position), 4.0f) << i << " vs " << j;
    }
    // The place with the shorter distance left to the line is further forward, so the first entry
    // must give the smaller number.
    float grid1 = Ahead(*t, AlongOf(*t, t->spawnPoints.front().position), 0);
    float grid10 = Ahead(*t, AlongOf(*t, t->spawnPoints.back().position), 0);
    EXPECT_LT(grid1, grid10) << "the first spawn point is the front of the grid";
    EXPECT_GT(Ahead(*t, AlongOf(*t, t->startPoint.position), 0), 5);

    // Walls stand off the road and cover most of the lap on both sides.
    float wallLength = 0;
    for (auto& w : t->wallLines) {
        // Writing i + 1 < size() keeps the loop from running on an empty wall, where size() - 1
        // would wrap around to a huge unsigned value.
        for (size_t i = 0; i + 1 < w.size(); ++i) wallLength += Vector3::Distance(w[i], w[i + 1]);
        for (auto& p : w) {
            float along = 0;
            float off = t->DistanceFromLine(p, &along);
            EXPECT_GT(off, t->PointAt(along).width * 0.5f + 0.5f) << "wall point on the road";
        }
    }
    // Unbroken walls on both sides would come to about two lap lengths, so 1.6 leaves about a
    // fifth of that for gaps.
    EXPECT_GT(wallLength, 1.6f * t->lapLength);

    // The terrain's road layer dominates on the centre line.
    const auto& td = t->terrain;
    for (size_t i = 0; i < t->line.size(); i += 25) {
        auto p = t->line[i].position;
        // Turns a world position into a cell of the weight map: the offset from the terrain
        // origin, as a fraction of its size, times the cells per side. With origin -200, size 400
        // and 256 cells, x = 0 falls in column 128. The row comes from z in the same way.
        int col = static_cast<int>((p.x - td.origin.x) / td.size.x * td.alphaSize);
        int row = static_cast<int>((p.z - td.origin.z) / td.size.z * td.alphaSize);
        // Each cell stores four layer weights side by side, row after row. Row 2, column 3 of a
        // 256-cell map starts at (2 * 256 + 3) * 4 = 2060.
        const float* w = &td.alpha[static_cast<size_t>((row * td.alphaSize + col) * 4)];
        EXPECT_GT(w[content::kLayerRoad], 0.5f) << "line point " << i;
    }
    ASSERT_EQ(t->control.qTimes.size(), 3u);
    EXPECT_FALSE(t->decoration.empty());
}

INSTANTIATE_TEST_SUITE_P(Tracks, EveryTrack, ::testing::ValuesIn(content::TrackScenes()));

TEST(Tracks, AreDistinctPlaces) {
    std::vector<std::string> names, roads;
    std::vector<float> laps;
    for (auto& s : content::TrackScenes()) {
        auto t = content::LoadTrack(s);
        ASSERT_TRUE(t);
        names.push_back(t->name);
        // Road and offroad textures form one key, so two tracks may share either surface but not
        // both.
        roads.push_back(t->terrain.layers[content::kLayerRoad].texture + "/" + t->terrain.layers[content::kLayerOffroad].texture);
        laps.push_back(t->lapLength);
    }
    // Pins the order of TrackScenes() as well as the names, so adding or moving a track means
    // updating this list.
    EXPECT_EQ(names, (std::vector<std::string>{"Southern Dirt", "Hazy Mountains", "Hot Mesa", "Snowy Hills", "Jungle",
                                               "Dusty Bowl"}));
    for (size_t i = 0; i < roads.size(); ++i)
        for (size_t j = 0; j < i; ++j) EXPECT_NE(roads[i], roads[j]) << names[i] << " looks like " << names[j];
}

TEST(Cars, EveryCarLoadsAndTuningRisesWithSponsorMoney) {
    std::vector<std::shared_ptr<const content::CarDef>> cars;
    for (auto& id : content::CarIds()) {
        auto c = content::LoadCar(id);
        ASSERT_TRUE(c) << id;
        EXPECT_EQ(c->id, id);
        cars.push_back(c);
    }
    // Once the cars are sorted by sponsor money, comparing neighbours is enough to show that each
    // value never falls along the whole list. Equal values are allowed.
    std::sort(cars.begin(), cars.end(), [](auto& a, auto& b) { return a->sponsorMoney < b->sponsorMoney; });
    for (size_t i = 1; i < cars.size(); ++i) {
        const auto& lo = *cars[i - 1];
        const auto& hi = *cars[i];
        EXPECT_GE(hi.maxForwardSpeed, lo.maxForwardSpeed) << hi.id;
        EXPECT_GE(hi.maxPower, lo.maxPower) << hi.id;
        EXPECT_GE(hi.tireFriction, lo.tireFriction) << hi.id;
        EXPECT_GE(hi.maxBrakeForce, lo.maxBrakeForce) << hi.id;
        EXPECT_GE(hi.qClass, lo.qClass) << hi.id;
    }
    EXPECT_EQ(cars.front()->id, "TypeR_3");  // the starter car of the cheapest team
    // The two ends of the sorted list must reach the lowest and highest class, so the classes
    // cannot all be the same.
    EXPECT_EQ(cars.front()->qClass, 0);
    EXPECT_EQ(cars.back()->qClass, 2);
}

// ---- Damaged files

struct Damage {
    const char* what;
    std::function<void(nlohmann::json&)> edit;
    const char* field;  // expected in the message
};

class DamagedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directories.
        dir_ = fs::temp_directory_path() / ("dustline_content_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    // Runs after every test of the fixture, also when an assertion has ended the test early.
    void TearDown() override { fs::remove_all(dir_); }
    std::string Write(const std::string& name, const std::string& text) {
        auto p = (dir_ / name).string();
        // The stream is a temporary that closes with this statement, so the file can be read as
        // soon as the path is returned.
        std::ofstream(p) << text;
        return p;
    }
    // Parses the shipped file anew on every call, so an edit never reaches the asset or the next
    // case.
    static nlohmann::json Original(const std::string& rel) {
        std::ifstream in(engine::Engine::AssetDir() / rel);
        return nlohmann::json::parse(in);
    }
    fs::path dir_;
};

TEST_F(DamagedFiles, TrackErrorsNameTheFileAndTheField) {
    // Every row makes one change to a valid track, so the reported field can only come from that
    // change. Missing keys, wrong types, wrong lengths and values out of range are covered, along
    // with rules that span several values, such as fog ending before it starts or a road crossing
    // its own path.
    const std::vector<Damage> cases = {
        {"name missing", [](auto& j) { j.erase("name"); }, "'name'"},
        {"scene differs from the file", [](auto& j) { j["scene"] = "test9"; }, "'scene'"},
        {"too few control points", [](auto& j) { j["line"] = {{0, 0}, {100, 0}, {100, 100}}; }, "'line'"},
        {"control point not numbers", [](auto& j) { j["line"][3] = "north"; }, "'line[3]'"},
        {"control point off the terrain", [](auto& j) { j["line"][2] = {900, 0}; }, "'line[2]'"},
        {"road runs into itself", [](auto& j) { j["line"] = {{0, -150}, {150, 0}, {0, 150}, {-150, 0}, {0, -140}, {120, 0}}; }, "'line'"},
        {"unknown road surface", [](auto& j) { j["surfaces"]["road"] = "lava"; }, "'surfaces.road'"},
        {"qTimes of wrong length", [](auto& j) { j["control"]["qTimes"] = {40, 39}; }, "'control.qTimes'"},
        {"qTimes missing", [](auto& j) { j["control"].erase("qTimes"); }, "'control.qTimes'"},
        {"laps not whole", [](auto& j) { j["race"]["laps"] = 2.5; }, "'race.laps'"},
        {"colour out of range", [](auto& j) { j["dust"] = {2, 0, 0}; }, "'dust'"},
        {"unknown decoration", [](auto& j) { j["decoration"][0]["kind"] = "castle"; }, "'decoration[0].kind'"},
        {"fog ends before it starts", [](auto& j) { j["atmosphere"]["fogEnd"] = 10; }, "'atmosphere.fogEnd'"},
    };
    for (const auto& c : cases) {
        auto j = Original("tracks/test1.json");
        c.edit(j);
        // The scene must match the file name, so every case overwrites the same test1.json. Under
        // another name each row would also have a scene mismatch.
        auto path = Write("test1.json", j.dump());
        try {
            content::ReadTrackFile(path);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const content::AssetError& e) {
            std::string msg = e.what();
            // The message has to contain the full path as well as the field, so that a damaged
            // asset can be located from the text alone.
            EXPECT_NE(msg.find(path), std::string::npos) << c.what << ": " << msg;
            EXPECT_NE(msg.find(c.field), std::string::npos) << c.what << ": " << msg;
        }
    }
}

TEST_F(DamagedFiles, CarErrorsNameTheFileAndTheField) {
    const std::vector<Damage> cases = {
        {"unknown make", [](auto& j) { j["make"] = "Zeppelin"; }, "'make'"},
        {"id differs from the file", [](auto& j) { j["id"] = "TypeR_4"; }, "'id'"},
        {"mass missing", [](auto& j) { j["tuning"].erase("mass"); }, "'tuning.mass'"},
        {"negative top speed", [](auto& j) { j["tuning"]["maxForwardSpeed"] = -5; }, "'tuning.maxForwardSpeed'"},
        {"class out of range", [](auto& j) { j["qClass"] = 7; }, "'qClass'"},
        {"colour too short", [](auto& j) { j["colors"]["body"] = {1, 0}; }, "'colors.body'"},
    };
    for (const auto& c : cases) {
        auto j = Original("cars/TypeR_3.json");
        c.edit(j);
        // The id must agree with the file name here too, which is why the damaged copy keeps the
        // name TypeR_3.json.
        auto path = Write("TypeR_3.json", j.dump());
        try {
            content::ReadCarFile(path);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const content::AssetError& e) {
            std::string msg = e.what();
            EXPECT_NE(msg.find(path), std::string::npos) << c.what << ": " << msg;
            EXPECT_NE(msg.find(c.field), std::string::npos) << c.what << ": " << msg;
        }
    }
}

TEST_F(DamagedFiles, BrokenOrMissingFilesAreReported) {
    auto broken = Write("test2.json", "{ \"scene\": \"test2\", ");
    // The inner catch inspects the message and the stored file name, then rethrows so that
    // EXPECT_THROW still sees the exception. If nothing is thrown, the inner checks are skipped
    // and the outer one fails.
    EXPECT_THROW(
        {
            try {
                content::ReadTrackFile(broken);
            } catch (const content::AssetError& e) {
                EXPECT_NE(std::string(e.what()).find("not valid JSON"), std::string::npos);
                EXPECT_EQ(e.file(), broken);
                throw;
            }
        },
        content::AssetError);
    EXPECT_THROW(content::ReadCarFile((dir_ / "TypeR_99.json").string()), content::AssetError);
    // Looking up an unknown name gives null, whereas reading a file that does not exist, as above,
    // throws.
    EXPECT_EQ(content::LoadTrack("no_such_track"), nullptr);
    EXPECT_EQ(content::LoadCar("TypeR_99"), nullptr);
}

// ---- Registered resources and built objects

TEST(Resources, EveryNamedResourceExists) {
    engine::testing::TestWorld w;
    auto& e = w.engine();
    // Has to come before the lookups below, which find assets by the names registered here.
    content::RegisterContent(e);
    for (auto* name : {"countdown", "start", "checkpoint", "Button", "Engine", "Music/menu", "Music/race", "Skid/dirt",
                       "Skid/gravel", "Skid/snow", "Skid/mud", "Skid/sand", "Skid/grass"}) {
        auto clip = e.LoadAsset<engine::AudioClip>(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_GT(clip->length(), 0.03f) << name;
    }
    EXPECT_GT(e.LoadAsset<engine::AudioClip>("Music/race")->length(), 8.0f);
    for (auto& scene : content::TrackScenes()) {
        // Each track's picture is registered under its plain scene name.
        auto tex = e.LoadAsset<engine::Texture>(scene);
        ASSERT_TRUE(tex) << scene;
        EXPECT_GT(tex->width(), 64);
    }
    auto names = e.LoadText("RacerNames");
    ASSERT_TRUE(names);
    // Counts line breaks, so a last name without one after it is not included.
    EXPECT_GE(std::count(names->begin(), names->end(), '\n'), 10);
    for (auto& id : content::CarIds()) {
        // The menu model's name is built from the car id: TypeR_3 becomes MenuCars/mcTypeR_3. A
        // new car therefore needs a template under that pattern.
        auto* car = e.LoadTemplate("MenuCars/mc" + id);
        ASSERT_TRUE(car) << id;
        EXPECT_FALSE(car->GetComponentsInChildren<engine::MeshRenderer>(true).empty());
        EXPECT_EQ(car->GetComponentInChildren<engine::VehiclePhysics>(true), nullptr) << "a display model does not drive";
    }
    // Every terrain layer of every track is a registered surface texture.
    auto table = content::SurfaceTable(e);
    for (auto& scene : content::TrackScenes())
        for (auto& l : content::LoadTrack(scene)->terrain.layers) {
            // Reset for each layer. A table row counts only if its name and its texture both
            // match, so a correct name tied to the wrong texture is still reported.
            bool found = false;
            for (auto& row : table) found |= row.name == l.texture && row.texture == content::SurfaceTexture(e, l.texture);
            EXPECT_TRUE(found) << scene << " " << l.texture;
        }
}

int CountTagged(const engine::GameObject& o, const std::string& tag) {
    // The object itself is counted before its children, and the recursion covers the whole tree.
    // An untagged root with four tagged children gives 4.
    int n = o.tag == tag ? 1 : 0;
    for (auto* c : o.transform.children()) n += CountTagged(*c->gameObject(), tag);
    return n;
}

TEST(CarBody, RaceCarsCarryWhatTheRaceNeeds) {
    engine::testing::TestWorld w;
    auto car = content::LoadCar("TypeR_8");
    ASSERT_TRUE(car);
    // Holds only what differs between the two uses, the tag and whether there is a player input.
    // The remaining checks in the loop apply to both.
    struct Row {
        content::CarUse use;
        const char* tag;
        bool input;
    };
    for (const Row& r : {Row{content::CarUse::Player, "Player", true}, Row{content::CarUse::AI, "Opponent", false}}) {
        auto root = engine::Engine::CreateTemplate("car");
        content::BuildCarBody(*root, *car, r.use);
        EXPECT_EQ(root->tag, r.tag);
        // Wheel colliders and objects tagged "Wheel" are counted separately, since neither count
        // implies the other.
        EXPECT_EQ(root->GetComponentsInChildren<engine::WheelCollider>(true).size(), 4u);
        EXPECT_EQ(CountTagged(*root, "Wheel"), 4);
        for (auto* name : {"camTarget", "camPos1", "BlobShadow", "Dust", "Body"}) EXPECT_TRUE(root->transform.Find(name)) << name;
        auto* vp = root->GetComponent<engine::VehiclePhysics>();
        ASSERT_TRUE(vp);
        // Compares with the loaded definition rather than a fixed number, so retuning the car does
        // not break the test.
        EXPECT_FLOAT_EQ(vp->maxForwardSpeed, car->maxForwardSpeed);
        EXPECT_TRUE(root->GetComponent<engine::VehicleDamage>());
        auto* input = root->GetComponent<engine::VehicleStandardInput>();
        EXPECT_EQ(input != nullptr, r.input);
        // An AI car has no input component, so the pointer may be null here. The line above has
        // already checked that this is as expected.
        if (input) {
            EXPECT_FALSE(input->enabled()) << "the race switches the input on at the start";
        }
        // The colliding hull sits below the root, so that the race can move it between layers.
        EXPECT_EQ(root->GetComponent<engine::BoxCollider>(), nullptr);
        EXPECT_TRUE(root->GetComponentInChildren<engine::BoxCollider>(true));
    }
}

bool AllOnLayer(const engine::GameObject& o, int layer) {
    // Stops at the first object on another layer. A leaf on the right layer has no children to
    // check and returns true.
    if (o.layer != layer) return false;
    for (auto* c : o.transform.children())
        if (!AllOnLayer(*c->gameObject(), layer)) return false;
    return true;
}

TEST(CarBody, GhostIsAShellThatTouchesNothing) {
    engine::testing::TestWorld w;
    auto car = content::LoadCar("TypeR_5");
    ASSERT_TRUE(car);
    auto root = engine::Engine::CreateTemplate("ghost");
    content::BuildCarBody(*root, *car, content::CarUse::Ghost);
    // Both collider kinds are searched through the whole tree, so one left on a child part would
    // be found as well.
    EXPECT_TRUE(root->GetComponentsInChildren<engine::Collider>(true).empty());
    EXPECT_TRUE(root->GetComponentsInChildren<engine::WheelCollider>(true).empty());
    EXPECT_EQ(root->GetComponent<engine::VehiclePhysics>(), nullptr);
    auto* rb = root->GetComponent<engine::RigidBody>();
    ASSERT_TRUE(rb);
    // A kinematic body is moved by code and does not respond to forces, which suits a car without
    // vehicle physics.
    EXPECT_TRUE(rb->isKinematic);
    // The layer is stored on each object, so setting it on the root alone would not be enough.
    EXPECT_TRUE(AllOnLayer(*root, engine::Layers::Ghost));
    // Every material of every mesh must be blended. On failure the name of the object is printed,
    // which identifies the part that was left opaque.
    for (auto* r : root->GetComponentsInChildren<engine::MeshRenderer>(true))
        for (auto& m : r->materials) EXPECT_TRUE(m->blended()) << r->gameObject()->name;
}

TEST(TrackWorld, TerrainFollowsTheRoadAndWallsAreTagged) {
    engine::testing::TestWorld w;
    auto t = content::LoadTrack("test2");
    ASSERT_TRUE(t);
    auto* root = content::BuildTrackWorld(w.engine(), *t);
    ASSERT_TRUE(root);
    w.Step(1);
    // The terrain is fetched through a static accessor, so it has to exist by now: the track is
    // built and the world stepped first.
    auto* terrain = engine::TerrainCollider::active();
    ASSERT_TRUE(terrain);
    for (size_t i = 0; i < t->line.size(); i += 40) {
        auto p = t->line[i].position;
        // The height is compared with the line's own y in both directions, so a road that is
        // buried fails just like one that floats. Every 40th point is sampled.
        EXPECT_NEAR(terrain->SampleHeight(p), p.y, 0.3f) << "line point " << i;
        EXPECT_EQ(terrain->GetTerrainTexture(p), content::kLayerRoad) << "line point " << i;
    }
    auto walls = w.engine().FindGameObjectsWithTag("Wall");
    EXPECT_GT(walls.size(), 100u);
    // The collider must be on the tagged object itself, because GetComponent does not look at
    // children.
    for (auto* wall : walls) EXPECT_TRUE(wall->GetComponent<engine::BoxCollider>());
}

}  // namespace

namespace {
// Writes each track's preview picture next to the screenshots (docs/tracks/).
TEST(Previews, DISABLED_WritePreviewPictures) {
    // Going up two levels from tests/data leads to the project root. The test writes into the
    // documentation folder there, and its DISABLED_ prefix makes the test runner skip it unless
    // disabled tests are requested.
    auto dir = fs::path(DUSTLINE_TEST_DATA).parent_path().parent_path() / "docs" / "tracks";
    fs::create_directories(dir);
    for (auto& scene : content::TrackScenes()) {
        auto t = content::LoadTrack(scene);
        ASSERT_TRUE(t);
        auto tex = content::DrawTrackPreview(*t, 320, 240);
        EXPECT_TRUE(engine::WritePNG(dir / ("preview_" + scene + ".png"), tex->width(), tex->height(), tex->pixels()));
    }
}
}  // namespace

namespace {
// The engine note climbs through each gear and falls back at every change.
TEST(EngineNote, PitchClimbsThroughTheGearsAndDropsAtEachShift) {
    content::EngineAudio a;
    EXPECT_FLOAT_EQ(a.PitchAt(0), a.idlePitch);
    int drops = 0;
    float last = a.PitchAt(0);
    // Sweeps from standstill to top speed in 200 steps, each half a percent of the top speed. The
    // steps must be fine enough to see every gear change separately.
    for (int i = 1; i <= 200; ++i) {
        float p = a.PitchAt(static_cast<float>(i) / 200);
        // The small allowance absorbs float rounding when the pitch is right at the shift point.
        EXPECT_LE(p, a.shiftPitch + 1e-4f);
        EXPECT_GE(p, a.idlePitch);
        // A fall of more than 0.05 within one step counts as a gear change, while smaller dips are
        // ignored.
        if (p < last - 0.05f) ++drops;
        last = p;
    }
    // There is one change between each pair of neighbouring gears, so five gears would give four
    // drops.
    EXPECT_EQ(drops, a.gears - 1);
    // The argument is a fraction of the top speed, so 2.0 means twice that speed and must give the
    // same pitch as 1.0.
    EXPECT_FLOAT_EQ(a.PitchAt(2.0f), a.PitchAt(1.0f)) << "beyond the top speed the note stays put";
}
}  // namespace
