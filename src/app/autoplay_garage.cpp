// Autoplay "garage": opens the garage, buys a vehicle and an upgrade, picks a paint,
// walks a track through every race type and races it once. One JSON line per step.

#include "app/autoplay_garage.h"

#include <iostream>

#include <nlohmann/json.hpp>

#include "garage/MenuManager.h"
#include "garage/PlayerData.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

namespace app {

namespace {

// Takes its object by value, so the scenario tag goes onto a copy; std::endl flushes each line as
// it is written.
void Emit(nlohmann::json j) {
    j["scenario"] = "garage";
    std::cout << j.dump() << std::endl;
}

// A state machine advanced by Update: step 0 reaches the garage and runs Shop, 1 waits for the
// race to start, 2 waits for it to end. Steps 3 (finished) and 99 (failed) match no branch, so no
// stage runs again after Quit.
class GarageAutoplay : public engine::Behaviour<GarageAutoplay> {
public:
    float timeLimit = 900;  // s of game time for the whole scenario
    int step = 0;
    std::string track;

    void Update() override {
        if (engine::Time::time() > timeLimit) return Fail("time limit reached in step " + std::to_string(step));
        const std::string& scene = engine().activeScene();
        if (step == 0) {
            if (scene != "garage") {
                if (scene == "mainMenu") engine::SceneManager::LoadScene("garage");
                return;
            }
            // Shopping waits until the menu manager exists and reports itself started; until then
            // the next frame tries again.
            if (MenuManager* m = engine().FindObjectOfType<MenuManager>(); m && m->started()) Shop(*m);
            return;
        }
        if (step == 1) {
            if (scene != track) return;
            RaceManager* rm = RaceManager::instance;
            if (rm && rm->raceStarted) {
                Emit({{"event", "raceStarted"}, {"track", track}, {"racers", rm->totalRacers}, {"laps", rm->totalLaps}});
                step = 2;
            }
            return;
        }
        if (step == 2) {
            RaceManager* rm = RaceManager::instance;
            // Step 1 simply waits for a race manager, but once the race has started its absence is
            // a failure.
            if (!rm) return Fail("the race manager went away during the race");
            engine::GameObject* player = engine().FindWithTag("Player");
            auto* st = player ? player->GetComponent<Statistics>() : nullptr;
            // Either flag ends the race; without a Statistics component the rank is reported as 0.
            if (rm->raceCompleted || (st && st->finishedRace)) {
                Emit({{"event", "raceFinished"}, {"rank", st ? st->rank : 0}, {"currency", engine().settings().GetInt("Currency")}});
                Emit({{"done", true}, {"currency", engine().settings().GetInt("Currency")}, {"gameTime", engine::Time::time()}});
                engine::Application::Quit(0);
                step = 3;
            }
        }
    }

private:
    void Fail(const std::string& why) {
        Emit({{"done", false}, {"reason", why}});
        engine::Application::Quit(1);
        step = 99;
    }

    void Shop(MenuManager& m) {
        m.ToGarage();
        // The cheapest vehicle not owned yet.
        int pick = -1;
        // Keeps the lowest affordable price among locked vehicles. The comparison is strict, so a
        // tie goes to the earlier entry: with 100 to spend and locked prices 120, 80, 60, 60, pick
        // ends at 2.
        for (size_t k = 0; k < m.menuVehicles.size(); ++k)
            if (!m.menuVehicles[k].unlocked && m.menuVehicles[k].price <= PlayerData::currency &&
                (pick < 0 || m.menuVehicles[k].price < m.menuVehicles[static_cast<size_t>(pick)].price))
                pick = static_cast<int>(k);
        if (pick < 0) return Fail("no vehicle to buy with " + std::to_string(PlayerData::currency));
        while (m.playerVehicleIndex < pick) m.Next();
        // The call takes no index, so the menu's own selection has to be moved to pick first.
        m.BuyVehicle();
        // A reference, not a copy: the checks below read unlocked and upgradedLevel as the menu
        // calls leave them.
        const MenuVehicle& v = m.menuVehicles[static_cast<size_t>(pick)];
        if (!v.unlocked) return Fail("buying " + v.name + " failed");
        Emit({{"event", "bought"}, {"vehicle", v.name}, {"price", v.price}, {"currency", PlayerData::currency}});
        m.ToCustomization();
        m.UpgradeVehicle();
        if (v.upgradedLevel != 1) return Fail("upgrading " + v.name + " failed");
        Emit({{"event", "upgraded"}, {"vehicle", v.name}, {"level", v.upgradedLevel}, {"currency", PlayerData::currency}});
        m.ChangeVehicleColor(1);
        Emit({{"event", "painted"}, {"vehicle", v.name}, {"color", engine().settings().GetInt("VehicleColor" + v.resourceName)}});
        m.Back();
        m.SelectVehicle();

        m.ToTrackSelection();
        m.AddRaceType(0);
        // Six lines come from five +1 steps, as the first pass reports the starting type; the -5
        // afterwards cancels those steps.
        for (int k = 0; k < 6; ++k) {
            if (k > 0) m.AddRaceType(1);
            Emit({{"event", "raceType"}, {"track", m.raceTracks[0].trackName},
                  {"raceType", RaceManager::RaceTypeName(m.raceTracks[0].raceType)}});
        }
        m.AddRaceType(-5);
        // Also a reference, so laps and opponents change the menu's own entry and must be set
        // before LoadTrack.
        RaceTracks& t = m.raceTracks[0];
        t.laps = 1;
        t.opponents = 2;
        track = t.sceneName;
        m.LoadTrack();
        auto& s = engine().settings();
        // Read back from the settings rather than from t, so the line shows what was stored for
        // the race.
        Emit({{"event", "loading"}, {"track", track}, {"vehicle", s.GetString("PlayerVehicle")},
              {"raceType", s.GetString("RaceType")}, {"laps", s.GetInt("Laps")}, {"opponents", s.GetInt("Opponents")}});
        // Reached only when no purchase check failed; those return early and leave step at 99.
        step = 1;
    }
};

}  // namespace

void InstallGarageAutoplay(engine::Engine& e, const engine::LaunchOptions&) {
    auto* o = e.CreateObject("AutoplayGarage");
    // The scenario must outlive the scene changes from menu to garage to track.
    e.DontDestroyOnLoad(o);
    o->AddComponent<GarageAutoplay>();
}

}  // namespace app
