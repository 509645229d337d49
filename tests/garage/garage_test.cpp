/*
 * Runs the garage menu on a real engine, then checks the vehicles it prepares for racing. The
 * fixture loads the garage scene and finds its MenuManager. The tests call the manager's methods,
 * step frames so that labels and bars catch up, and compare its fields with PlayerData::currency
 * and the settings store. That store is also how LoadTrack hands over the race choices, and how
 * VehicleUpgrades learns the level of a spawned vehicle.
 */
#include <gtest/gtest.h>

#include "content/content.h"
#include "support/engine_fixture.h"
#include "garage/MenuManager.h"
#include "garage/PlayerData.h"
#include "garage/VehicleUpgrades.h"
#include "garage/garage_scene.h"
#include "garage/garage_vehicles.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/collider.h"
#include "platform/physics/wheel_collider.h"

using engine::testing::TestWorld;

namespace {

// The garage scene on a fresh engine, with an empty "mainMenu" to return to.
struct GarageFixture : ::testing::Test {
    TestWorld w;
    MenuManager* m = nullptr;
    // Content and scenes are registered before the load because scenes are found by name. The
    // steps let the new objects start before a test touches them. A failed ASSERT here keeps the
    // test body from running with a null m.
    void SetUp() override {
        content::RegisterContent(w.engine());
        garage::RegisterScenes(w.engine());
        w.engine().RegisterScene("mainMenu", [](engine::Engine& e) { e.CreateObject("MainMenuMarker"); });
        w.engine().LoadSceneNow("garage");
        w.Step(2);
        m = w.engine().FindObjectOfType<MenuManager>();
        ASSERT_NE(m, nullptr);
    }
    engine::SettingsStore& store() { return w.engine().settings(); }
};

TEST(GarageFormat, CurrencyAndLoadingTexts) {
    // The minus sign belongs to the number and follows the currency mark, so -2500 reads "$
    // -2,500". Grouping begins at four digits: 999 has no comma, 1000 has one.
    struct Row {
        int64_t v;
        const char* text;
    } rows[] = {{0, "$ 0"}, {999, "$ 999"}, {1000, "$ 1,000"}, {10000, "$ 10,000"}, {1234567, "$ 1,234,567"}, {-2500, "$ -2,500"}};
    for (const Row& r : rows) EXPECT_EQ(garage::FormatCurrency(r.v), r.text) << r.v;
    EXPECT_EQ(garage::LoadingPercent(0.45f), "45%");
    // 0.29f is stored slightly below 0.29, so multiplying in double precision and cutting off the
    // fraction would give 28. The text must still read 29%.
    EXPECT_EQ(garage::LoadingPercent(0.29f), "29%");
    EXPECT_EQ(garage::LoadingPercent(1.0f), "100%");
    EXPECT_EQ(garage::LoadingPercent(0.0f), "0%");
}

TEST_F(GarageFixture, FirstStartGrantsCurrencyAndTouchControls) {
    EXPECT_EQ(store().GetInt("Currency"), 10000);
    EXPECT_EQ(store().GetString("MobileControlType"), "Touch");
    EXPECT_EQ(m->playerVehicleIndex, 0);
    EXPECT_TRUE(m->menuVehicles[0].unlocked);
    for (size_t k = 1; k < m->menuVehicles.size(); ++k) EXPECT_FALSE(m->menuVehicles[k].unlocked) << k;
    EXPECT_GE(m->menuVehicles.size(), 5u);
    EXPECT_EQ(m->raceTracks.size(), 6u);
    w.Step();
    EXPECT_EQ(m->playerCurrency->text, "$ 10,000");
}

TEST_F(GarageFixture, BuyingNeedsTheWholePrice) {
    m->ToGarage();
    // Exactly the balance: bought, nothing left.
    m->menuVehicles[1].price = 10000;
    // BuyVehicle acts on the vehicle at playerVehicleIndex, so setting the index selects one
    // without browsing.
    m->playerVehicleIndex = 1;
    m->BuyVehicle();
    EXPECT_TRUE(m->menuVehicles[1].unlocked);
    EXPECT_EQ(PlayerData::currency, 0);
    // Ownership is stored as 1 under the vehicle's name, while upgrade level and paint use keys
    // built from resourceName. Changing either field changes which saved values are found.
    EXPECT_EQ(store().GetInt(m->menuVehicles[1].name), 1);
    // Balance 0 against a price of 1: refused, nothing changes.
    m->menuVehicles[2].price = 1;
    m->playerVehicleIndex = 2;
    m->BuyVehicle();
    EXPECT_FALSE(m->menuVehicles[2].unlocked);
    EXPECT_EQ(PlayerData::currency, 0);
    // The balance lives both in PlayerData::currency and in the store, and a refused purchase must
    // leave the two in agreement.
    EXPECT_EQ(store().GetInt("Currency"), 0);
}

TEST_F(GarageFixture, UpgradesWalkTheLevelsThenStop) {
    m->ToGarage();
    m->ToCustomization();
    MenuVehicle& v = m->menuVehicles[0];
    // The loop below and the last check index three levels, so a vehicle with fewer must stop the
    // test here.
    ASSERT_EQ(v.upgradeLevels.size(), 3u);
    for (int k = 1; k <= 3; ++k) {
        // The labels are refreshed during a frame and describe the next level to buy. In the first
        // pass they show level 1 with the price of upgradeLevels[0], and upgradedLevel becomes 1
        // after the purchase.
        w.Step();
        EXPECT_EQ(m->upgradeLevel->text, "Upgrade Level : " + std::to_string(k));
        EXPECT_EQ(m->upgradePrice->text, "Price : $" + garage::GroupThousands(v.upgradeLevels[k - 1].price));
        m->UpgradeVehicle();
        EXPECT_EQ(v.upgradedLevel, k);
        EXPECT_EQ(store().GetInt(v.resourceName + "UpgradeLevel"), k);
    }
    w.Step();
    EXPECT_EQ(m->upgradeLevel->text, "Fully Upgraded!");
    EXPECT_EQ(m->upgradePrice->text, "");
    // Taken after the third upgrade, so that a further call can be shown to cost nothing.
    const int left = PlayerData::currency;
    m->UpgradeVehicle();
    EXPECT_EQ(PlayerData::currency, left);
    // The stat bars head for the last level bought.
    w.Step(120);
    // The bar moves towards its target over many frames, hence the long run before this check and
    // the tolerance.
    EXPECT_NEAR(m->topspeed_Statbar->fillAmount, v.upgradeLevels[2].topSpeed, 0.01f);
}

TEST_F(GarageFixture, UpgradeRefusedWithoutMoney) {
    // Set after the scene has loaded, because loading it on a fresh store grants 10000.
    PlayerData::currency = 10;
    m->ToGarage();
    m->ToCustomization();
    m->UpgradeVehicle();
    EXPECT_EQ(m->menuVehicles[0].upgradedLevel, 0);
    EXPECT_EQ(PlayerData::currency, 10);
}

TEST_F(GarageFixture, PaintChoiceIsStoredAndOutOfRangeIgnored) {
    m->ToGarage();
    MenuVehicle& v = m->menuVehicles[0];
    m->ChangeVehicleColor(2);
    EXPECT_EQ(store().GetInt("VehicleColor" + v.resourceName), 2);
    EXPECT_EQ(v.bodyMaterial->mainTexture, v.vehicleColors[2]);
    // 99 lies past the end of vehicleColors. The index has to be refused before it is stored or
    // used, so both the key and the texture stay at 2.
    m->ChangeVehicleColor(99);
    EXPECT_EQ(store().GetInt("VehicleColor" + v.resourceName), 2);
    EXPECT_EQ(v.bodyMaterial->mainTexture, v.vehicleColors[2]);
}

TEST_F(GarageFixture, RaceSettingsForEveryRaceType) {
    m->ToTrackSelection();
    const char* names[] = {"Circuit", "LapKnockout", "TimeTrial", "SpeedTrap", "Checkpoints", "Elimination"};
    // A step of 0 applies the current type to the track without moving on. raceIndex counts from
    // 1, so names[k] belongs to raceIndex k + 1, and Elimination is 6.
    m->AddRaceType(0);  // raceIndex 1: Circuit
    for (int k = 0; k < 6; ++k) {
        if (k > 0) m->AddRaceType(1);
        EXPECT_STREQ(RaceManager::RaceTypeName(m->raceTracks[0].raceType), names[k]);
    }
    m->AddRaceType(1);  // past the last: stays
    w.Step();
    EXPECT_STREQ(RaceManager::RaceTypeName(m->raceTracks[0].raceType), "Elimination");
    EXPECT_EQ(m->raceIndex, 6);

    // Laps and opponents stay in their ranges.
    m->AddLaps(-10);
    m->AddOpponent(10);
    // The limits are checked after a frame, so these tests promise nothing about the values
    // between the Add call and that frame.
    w.Step();
    EXPECT_EQ(m->raceTracks[0].laps, 1);
    EXPECT_EQ(m->raceTracks[0].opponents, 5);
    m->AddLaps(5000);
    m->AddOpponent(-10);
    w.Step();
    EXPECT_EQ(m->raceTracks[0].laps, 1000);
    EXPECT_EQ(m->raceTracks[0].opponents, 0);

    // Different values within both ranges, so that laps and opponents stored under each other's
    // key would be noticed.
    m->raceTracks[0].laps = 4;
    m->raceTracks[0].opponents = 2;
    m->LoadTrack();
    EXPECT_EQ(store().GetString("PlayerVehicle"), m->menuVehicles[0].resourceName);
    EXPECT_EQ(store().GetString("RaceType"), "Elimination");
    EXPECT_EQ(store().GetInt("Laps"), 4);
    EXPECT_EQ(store().GetInt("Opponents"), 2);
    EXPECT_EQ(m->menuState, MenuState::Loading);
}

TEST_F(GarageFixture, BackUndoesBrowsingAndLeavesForTheMainMenu) {
    m->ToGarage();
    m->Next();
    EXPECT_EQ(m->playerVehicleIndex, 1);
    m->Back();
    // Next had moved the selection to vehicle 1, which is still locked. Back restores index 0, so
    // browsing alone does not change the player's vehicle.
    EXPECT_EQ(m->playerVehicleIndex, 0);
    EXPECT_EQ(m->menuState, MenuState::Main);
    // From the Main state a further Back requests the other scene. Scene loads wait for the end of
    // a frame, hence the steps before the check.
    m->Back();
    w.Step(2);
    EXPECT_EQ(w.engine().activeScene(), "mainMenu");
    EXPECT_FALSE(w.engine().quitRequested());
}

TEST_F(GarageFixture, ResetKeepsOtherPartsKeys) {
    // These two keys belong to other parts of the game. ClearData therefore has to delete its own
    // keys one by one and cannot empty the whole store.
    store().SetString("PlayerName", "Ann");
    store().SetInt("BestTimeFloattest1", 7);
    m->ToGarage();
    m->ChangeVehicleColor(1);
    m->ClearData();
    EXPECT_EQ(store().GetString("PlayerName"), "Ann");
    EXPECT_TRUE(store().HasKey("BestTimeFloattest1"));
    EXPECT_FALSE(store().HasKey("VehicleColor" + m->menuVehicles[0].resourceName));
    // The starting amount must be there right after ClearData, with no frame or scene load in
    // between.
    EXPECT_EQ(store().GetInt("Currency"), 10000);
    EXPECT_TRUE(m->menuVehicles[0].unlocked);  // set up unlocked, written again
}

TEST_F(GarageFixture, LoadingBarShowsProgress) {
    m->ShowLoadProgress(0.45f);
    EXPECT_EQ(m->loadPercentageText->text, "45%");
    EXPECT_FLOAT_EQ(m->loadPercentageBar->fillAmount, 0.45f);
}

// ---- Upgrades on the race vehicle

TEST(VehicleUpgrades, LevelsReplaceRatherThanAdd) {
    TestWorld w;
    auto tmpl = engine::Engine::CreateTemplate("Racer");
    tmpl->AddComponent<engine::SimpleCarController>()->tuning.topSpeed = 100;
    auto* up = tmpl->AddComponent<VehicleUpgrades>();
    // The first number in each level is the gain in top speed: 5 for level 1 and 12 for level 2.
    up->upgradeLevels = {{5, 0, 0, 0, 0}, {12, 100, 0.1f, 0.05f, 500}};

    // A level's gain is added to the base of 100 and not to the level before it, so level 2 gives
    // 112 and not 117. No key, level 0 and level 3, which is past the two defined, leave the base.
    struct Row {
        int stored;  // -1: no key
        float topSpeed;
    } rows[] = {{-1, 100}, {0, 100}, {1, 105}, {2, 112}, {3, 100}};
    for (const Row& r : rows) {
        if (r.stored >= 0)
            w.engine().settings().SetInt("RacerUpgradeLevel", r.stored);
        else
            w.engine().settings().DeleteKey("RacerUpgradeLevel");
        engine::GameObject* car = w.engine().Instantiate(*tmpl);
        EXPECT_EQ(car->name, "Racer(Clone)");
        // The name must lose its "(Clone)" ending, or the component would look for
        // "Racer(Clone)UpgradeLevel" and miss the stored level.
        EXPECT_EQ(car->GetComponent<VehicleUpgrades>()->resourceName, "Racer");
        EXPECT_FLOAT_EQ(car->GetComponent<engine::SimpleCarController>()->tuning.topSpeed, r.topSpeed) << r.stored;
        w.engine().Destroy(car);
    }
}

TEST(SimpleVehicle, DrivesOnlyWhenControllable) {
    TestWorld w;
    engine::EnsurePhysics(w.engine());
    auto* ground = w.engine().CreateObject("Ground");
    auto* box = ground->AddComponent<engine::BoxCollider>();
    box->size = {400, 1, 400};
    // The box is 1 high and centred on its position, so at -0.5 its top lies at height 0. The
    // vehicles start 0.3 above it and drop.
    ground->transform.SetPosition({0, -0.5f, 0});
    const auto& defs = garage::GarageVehicles();
    for (const auto& def : {defs.front(), defs.back()}) {  // a car and the motorbike
        auto* car = w.engine().CreateObject(def.resourceName);
        // The two vehicles stand 20 apart sideways so that they cannot touch while driving.
        car->transform.SetPosition({def.baseCar.empty() ? 20.0f : 0.0f, 0.3f, 0});
        garage::BuildRaceVehicle(*car, def);
    }
    w.Step(60);
    for (auto* v : w.engine().FindObjectsOfType<engine::SimpleVehicle>()) {
        EXPECT_LT(v->speed(), 1.0f);
        v->canControl = true;
        v->motorInput = 1;
    }
    // The link copies the (idle) drivers' inputs; feed the controllers after it.
    for (int i = 0; i < 150; ++i) {
        for (auto* v : w.engine().FindObjectsOfType<engine::SimpleVehicle>()) {
            if (auto* l = v->GetComponent<garage::SimpleVehicleDriverLink>()) l->SetEnabled(false);
            v->canControl = true;
            v->motorInput = 1;
        }
        w.Step();
    }
    for (auto* v : w.engine().FindObjectsOfType<engine::SimpleVehicle>()) {
        EXPECT_GT(v->speed(), 20.0f) << v->gameObject()->name;
        EXPECT_GE(v->currentGear(), 2) << v->gameObject()->name;
        // The y part of the up direction is the cosine of the lean, so 0.8 allows about 37
        // degrees.
        EXPECT_GT(v->transform()->up().y, 0.8f) << v->gameObject()->name << " stays upright";
    }
}

}  // namespace
