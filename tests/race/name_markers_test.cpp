// Name tags above the AI cars, minimap pointers and the minimap camera.

#include <gtest/gtest.h>

#include <string>

#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "race/Statistics.h"
#include "race/minimap_markers.h"
#include "race/name_racer_name.h"
#include "race/ui_race_ui.h"
#include "support/engine_fixture.h"

namespace {

using Format = RacerName::DisplayFormat;

// The player car stands at the origin with rank 4, so the ranks given to rivals are read against
// it: rank 3 is directly ahead, rank 2 is two places ahead and rank 7 is behind in the order.
struct TagWorld {
    engine::testing::TestWorld world;
    engine::GameObject* player = nullptr;

    TagWorld() {
        player = Car("You", {0, 0, 0}, 4);
        player->tag = "Player";
    }
    engine::Engine& e() { return world.engine(); }

    engine::GameObject* Car(const std::string& name, engine::Vector3 pos, int rank) {
        engine::GameObject* car = e().CreateObject(name);
        car->transform.SetPosition(pos);
        car->AddComponent<Statistics>()->rank = rank;  // no race manager: it only holds the data
        return car;
    }
    // A tag like the game's template: the 3D text on the tag, a plate on a child.
    RacerName* Tag(engine::GameObject& car, Format f, bool onlyAhead = false) {
        engine::GameObject* o = e().CreateObject("RacerName");
        o->AddComponent<engine::TextMesh>();
        auto* tag = o->AddComponent<RacerName>();
        tag->displayFormat = f;
        tag->onlyShowRankAhead = onlyAhead;
        tag->target = &car.transform;
        // The plate has to be the tag's first child, because PlateShown looks it up as child 0.
        engine::GameObject* plate = e().CreateObject("Plate", &o->transform);
        plate->AddComponent<engine::MeshRenderer>(engine::Mesh::Quad(), nullptr);
        return tag;
    }
    static const std::string& TextOf(RacerName* tag) { return tag->GetComponent<engine::TextMesh>()->text; }
    static bool PlateShown(RacerName* tag) {
        return tag->transform()->GetChild(0)->gameObject()->GetComponent<engine::MeshRenderer>()->enabled();
    }
};

// The tag sits at the car + (0, 1.75, 0.5); put the car so that the tag ends up at `tagAt`.
engine::Vector3 CarUnderTag(engine::Vector3 tagAt) { return tagAt - engine::Vector3{0, 1.75f, 0.5f}; }

// Each row puts a rival where its tag lands on `tagAt`, then reads the text and the plate.
// Distances are cut to whole metres: 20.9 gives "20M", and {3, 0, 4} gives the square root of 9 +
// 16, so "5M". With `onlyAhead` set the rank has to be one better than the player's 4, so 3 shows
// and 2 does not, and the reach still applies, as the 30.5 m row shows.
TEST(RacerName, TextShowsOnlyForCarsInReachAheadOfThePlayer) {
    struct Row {
        const char* what;
        engine::Vector3 tagAt;
        int rank;
        Format format;
        bool onlyAhead;
        const char* text;
    };
    const Row rows[] = {
        {"20.9 m ahead, all parts", {0, 0, 20.9f}, 3, Format::RankNameDistance, false, "3  Rival  20M"},
        {"rank only", {0, 0, 20.9f}, 3, Format::Rank, false, "3"},
        {"rank and name", {0, 0, 20.9f}, 3, Format::RankAndName, false, "3  Rival"},
        {"name and distance", {3, 0, 4}, 7, Format::NameAndDistance, false, "Rival  5M"},
        {"31 m ahead is too far", {0, 0, 31}, 3, Format::RankNameDistance, false, ""},
        {"behind the player", {0, 1.75f, -10}, 3, Format::RankNameDistance, false, ""},
        {"only the car directly ahead in the order: it is", {0, 0, 12}, 3, Format::Rank, true, "3"},
        {"only the car directly ahead in the order: it is not", {0, 0, 12}, 2, Format::Rank, true, ""},
        {"directly ahead but too far", {0, 0, 30.5f}, 3, Format::Rank, true, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new world per row keeps the rival and tag of one row out of the next.
        TagWorld w;
        engine::GameObject* rival = w.Car("Rival", CarUnderTag(r.tagAt), r.rank);
        RacerName* tag = w.Tag(*rival, r.format, r.onlyAhead);
        w.world.Step(3);  // the distance is measured from where the tag stood the frame before
        EXPECT_EQ(TagWorld::TextOf(tag), r.text);
        // The plate follows the text: an empty text hides it too. Building a std::string makes
        // this compare characters, where a bare `r.text != ""` would compare pointers.
        EXPECT_EQ(TagWorld::PlateShown(tag), std::string(r.text) != "");
        // Tag() sets the target but not the player, so the tag has to find the player by itself.
        EXPECT_EQ(tag->player, w.player);
    }
}

// The offset is added along the world axes, not the car's: a car at {4, 0, 10} turned by 90
// degrees has its tag at {4, 1.75, 10.5}. Were the offset turned with the car, the half metre
// would show up in x instead of z.
TEST(RacerName, FollowsTheCarAndTakesItsHeadingOnly) {
    TagWorld w;
    engine::GameObject* rival = w.Car("Rival", {4, 0, 10}, 3);
    rival->transform.SetRotation(engine::Quaternion::Euler(10, 90, 5));
    RacerName* tag = w.Tag(*rival, Format::Rank);
    tag->transform()->SetRotation(engine::Quaternion::Euler(15, 0, 0));
    w.world.Step(2);
    engine::Vector3 p = tag->transform()->position();
    EXPECT_NEAR(p.x, 4, 1e-4);
    EXPECT_NEAR(p.y, 1.75, 1e-4);
    EXPECT_NEAR(p.z, 10.5, 1e-4);
    // The tag keeps its own pitch of 15 and takes the heading of 90 from the car; the car's pitch
    // of 10 and roll of 5 do not reach it.
    engine::Vector3 euler = tag->transform()->eulerAngles();
    EXPECT_NEAR(euler.x, 15, 0.05);
    EXPECT_NEAR(euler.y, 90, 0.05);
    EXPECT_NEAR(euler.z, 0, 0.05);
}

// FormatTag answers nullopt for a format it does not know, which is different from an empty
// string: empty clears the tag and hides the plate, while nullopt leaves both alone.
TEST(RacerName, UnknownFormatLeavesTheTextAsItWas) {
    EXPECT_EQ(RacerName::FormatTag(static_cast<Format>(9), 3, "Rival", 10), std::nullopt);
    TagWorld w;
    engine::GameObject* rival = w.Car("Rival", CarUnderTag({0, 0, 10}), 3);
    RacerName* tag = w.Tag(*rival, static_cast<Format>(9));
    // Set before the first step, so that any write by the tag would replace it and be noticed.
    tag->GetComponent<engine::TextMesh>()->text = "as built";
    w.world.Step(3);
    EXPECT_EQ(TagWorld::TextOf(tag), "as built");
    EXPECT_TRUE(TagWorld::PlateShown(tag));
}

// The height is settled on the first step, at 27 for a car at y 2, and stays there when the car
// later climbs to 9. Afterwards x and z come from the car and y from `wantedHeight`.
TEST(RacerPointer, HoversAtAFixedHeightAndTurnsOnlyAboutTheVertical) {
    engine::testing::TestWorld world;
    engine::GameObject* car = world.engine().CreateObject("car");
    car->transform.SetPosition({10, 2, -5});
    engine::GameObject* marker = world.engine().CreateObject("pointer");
    auto* pointer = marker->AddComponent<RacerPointer>();
    pointer->target = &car->transform;
    world.Step();
    EXPECT_FLOAT_EQ(pointer->wantedHeight, 27);

    car->transform.SetPositionAndRotation({40, 9, 12}, engine::Quaternion::Euler(20, 45, 10));
    world.Step();
    engine::Vector3 p = marker->transform.position();
    EXPECT_FLOAT_EQ(p.x, 40);
    EXPECT_FLOAT_EQ(p.y, 27);
    EXPECT_FLOAT_EQ(p.z, 12);
    engine::Quaternion q = marker->transform.rotation();
    engine::Quaternion c = car->transform.rotation();
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.z, 0);
    // The expected turn is the car's quaternion with x and z dropped and the rest scaled back to
    // length 1. For a car that also pitches and rolls this need not equal its Euler heading, so
    // the test compares components and not the angle of 45.
    const float n = std::sqrt(c.y * c.y + c.w * c.w);
    EXPECT_NEAR(q.y, c.y / n, 1e-5);
    EXPECT_NEAR(q.w, c.w / n, 1e-5);
}

// The camera starts before there is a player and has to cope with that by staying put. It looks
// for the player again on later steps, so a car created afterwards is picked up and followed
// within a single step.
TEST(MinimapFollowTarget, StaysWithoutAPlayerThenFollowsThePlayerAtItsHeight) {
    engine::testing::TestWorld world;
    engine::GameObject* cam = world.engine().CreateObject("Minimap_Camera");
    cam->transform.SetPosition({1, 2, 3});
    auto* follow = cam->AddComponent<MinimapFollowTarget>();
    world.Step(2);
    EXPECT_EQ(cam->transform.position(), (engine::Vector3{1, 2, 3}));

    engine::GameObject* car = world.engine().CreateObject("You");
    car->tag = "Player";
    car->transform.SetPosition({50, 4, -20});
    world.Step();
    // The test does not assign a target; the camera finds the car through its "Player" tag. It
    // then takes x and z from the car but goes to y 100, which is neither the car's 4 nor its own
    // earlier 2.
    EXPECT_EQ(follow->target, &car->transform);
    EXPECT_EQ(cam->transform.position(), (engine::Vector3{50, 100, -20}));
}

TEST(RaceMarkers, TemplatesCarryTheirComponentsAndTheMinimapLayer) {
    engine::testing::TestWorld world;
    auto& e = world.engine();
    race::RegisterMarkerTemplates(e);
    race::RegisterMarkerTemplates(e);  // a second scene build changes nothing
    engine::GameObject* tag = e.LoadTemplate(race::kRacerNameTemplate);
    ASSERT_NE(tag, nullptr);
    EXPECT_NE(tag->GetComponent<RacerName>(), nullptr);
    EXPECT_NE(tag->GetComponent<engine::TextMesh>(), nullptr);
    // The layer belongs to a single object and is not inherited, so a pointer needs it on the root
    // and again on its child.
    for (const char* path : {race::kPlayerPointerTemplate, race::kOpponentPointerTemplate}) {
        engine::GameObject* p = e.LoadTemplate(path);
        ASSERT_NE(p, nullptr) << path;
        EXPECT_NE(p->GetComponent<RacerPointer>(), nullptr);
        EXPECT_EQ(p->layer, engine::Layers::Minimap);
        ASSERT_EQ(p->transform.childCount(), 1);
        EXPECT_EQ(p->transform.GetChild(0)->gameObject()->layer, engine::Layers::Minimap);
    }
}

}  // namespace
