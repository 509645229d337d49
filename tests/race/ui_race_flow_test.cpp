// The race display in a whole race on the small test track: the countdown and "G0!", the
// HUD lines while racing, name tags and pointers on the cars, the minimap above the
// player, Escape pausing, and the race-complete panel when the player's race ends.

#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/render/text_mesh.h"
#include "race/minimap_markers.h"
#include "race/name_racer_name.h"
#include "race/sound_manager.h"
#include "race/ui_race_ui.h"
#include "race_fixture.h"

namespace {

using racetest::RaceFixture;
using racetest::RouteDriver;

TEST(RaceDisplayInARace, CountdownHudMarkersAndFinish) {
    RaceFixture f;
    race::RaceSceneValues v;
    v.totalRacers = 4;
    v.playerStartRank = 4;
    RaceManager* rm = f.Build(v);
    ASSERT_NE(rm, nullptr);
    ASSERT_NE(RaceUI::instance, nullptr);
    ASSERT_NE(SoundManager::instance, nullptr);
    RaceUI* ui = RaceUI::instance;
    EXPECT_EQ(rm->racerName, f.e().LoadTemplate(race::kRacerNameTemplate));

    bool sawThree = false, sawGo = false;
    f.world.StepUntil(
        [&] {
            sawThree = sawThree || ui->countdown->text == "3";
            sawGo = sawGo || ui->countdown->text == "G0!";
            return rm->raceStarted;
        },
        400);
    ASSERT_TRUE(rm->raceStarted);
    EXPECT_TRUE(sawThree);
    f.world.Step();
    EXPECT_TRUE(sawGo || ui->countdown->text == "G0!");
    f.world.Step(40);  // more than a second after the start
    EXPECT_EQ(ui->countdown->text, "");

    // Every car gets a pointer, every AI car a name tag; the minimap camera follows the player.
    EXPECT_EQ(f.e().FindObjectsOfType<RacerPointer>().size(), 4u);
    EXPECT_EQ(f.e().FindObjectsOfType<RacerName>().size(), 3u);
    int tagsShown = 0;
    for (RacerName* tag : f.e().FindObjectsOfType<RacerName>()) {
        const std::string& text = tag->GetComponent<engine::TextMesh>()->text;
        if (text.empty()) continue;
        ++tagsShown;
        EXPECT_NE(text.find("  " + tag->target->gameObject()->name + "  "), std::string::npos) << text;
        EXPECT_EQ(text.back(), 'M') << text;
    }
    EXPECT_GE(tagsShown, 1);  // the grid ahead of the player is within reach
    engine::GameObject* minimap = f.e().Find("Minimap_Camera");
    ASSERT_NE(minimap, nullptr);
    engine::Vector3 p = f.Player()->transform.position();
    EXPECT_NEAR(minimap->transform.position().x, p.x, 1e-3);
    EXPECT_NEAR(minimap->transform.position().z, p.z, 1e-3);
    EXPECT_FLOAT_EQ(minimap->transform.position().y, 100);

    for (auto* car : f.e().FindGameObjectsWithTag("Opponent")) car->GetComponent<RouteDriver>()->speed = 30;
    f.Player()->GetComponent<RouteDriver>()->speed = 40;
    f.world.Step(60);
    EXPECT_EQ(ui->lap->text, "Lap 1/3");
    EXPECT_EQ(ui->rank->text.rfind("Pos ", 0), 0u);
    EXPECT_EQ(ui->rank->text.substr(ui->rank->text.size() - 2), "/4");
    EXPECT_EQ(ui->previousLapTime->text, "Last --:--:--");
    EXPECT_EQ(ui->bestLapTime->text, "Best --:--:--");
    EXPECT_EQ(ui->currentLapTime->text.rfind("Current 00:0", 0), 0u);

    // Escape pauses and resumes the race; the pause panel comes and goes.
    f.world.Tap(engine::KeyCode::Escape);
    EXPECT_TRUE(rm->racePaused);
    EXPECT_TRUE(ui->pausePanel->activeSelf());
    f.world.Step(2);
    f.world.Tap(engine::KeyCode::Escape);
    EXPECT_FALSE(rm->racePaused);
    EXPECT_TRUE(ui->racePanel->activeSelf());

    // The player's finish: the results panel shows, the name tags and the minimap go away.
    rm->EndRace(f.PlayerStats()->rank);
    f.world.Step();
    EXPECT_TRUE(ui->raceCompletePanel->activeSelf());
    EXPECT_FALSE(ui->racePanel->activeSelf());
    EXPECT_TRUE(f.e().FindObjectsOfType<RacerName>().empty());
    EXPECT_EQ(f.e().Find("Minimap_Camera"), nullptr);
}

}  // namespace
