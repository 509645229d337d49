/*
 * Carries the garage's claim on a race across a scene load and applies it on the other side. A
 * ticket object holds the track's scene name; PrepareGarageRace finds it and adds a setup
 * component to the race manager's object, whose Awake rewrites the grid, start rank and rewards.
 * During the race the ticket watches the next scene's name and turns the exit towards the garage.
 */
#include "garage/garage_race.h"

#include <algorithm>

#include "career/pd.h"
#include "content/car.h"
#include "content/content.h"
#include "content/track.h"
#include "garage/garage_vehicles.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

namespace garage {

namespace {

class GarageRaceTicket : public engine::Behaviour<GarageRaceTicket> {
public:
    std::string scene;
    void LateUpdate() override {
        const std::string& active = engine().activeScene();
        // Reaching the main menu ends the garage's claim, so a later race started from there keeps
        // its own exit.
        if (active == "mainMenu") {
            engine().Destroy(gameObject());
            return;
        }
        // The race's exit heads for the game's menu; a garage race returns to the garage.
        if (active == scene)
            if (pd* p = pd::persistentData; p && p->nextScene == "mainMenu") p->nextScene = "garage";
    }
};

// Sits on the race manager's object after RaceManager, so that its Awake follows the
// race manager's choice of grid and replaces it with the garage's.
class GarageRaceSetup : public engine::Behaviour<GarageRaceSetup> {
public:
    void Awake() override {
        auto* rm = GetComponent<RaceManager>();
        if (!rm) return;
        rm->loadRacePreferences = true;
        rm->opponentCars.clear();
        rm->opponentNamesList.clear();
        const auto& vehicles = GarageVehicles();
        const int wanted = std::max(engine().settings().GetInt("Opponents", 4), 0);
        // Goes round the vehicle list until enough cars have loaded. The bound on k ends the loop
        // when too few load: 4 wanted gives at most 24 tries.
        for (int k = 0, made = 0; made < wanted && k < wanted * 4 + 8; ++k) {
            const GarageVehicleDef& v = vehicles[static_cast<size_t>(k) % vehicles.size()];
            if (v.baseCar.empty()) continue;
            engine::GameObject* t = engine::Resources::Load("AICars/oc" + v.baseCar);
            if (!t) continue;
            rm->opponentCars.push_back(t);
            ++made;
        }
        if (rm->allowDuplicateRacers == false) rm->allowDuplicateRacers = true;
        // Puts the player behind the opponents: 4 of them give rank 5, and ranks stop at 10.
        rm->playerStartRank = std::clamp<int32_t>(static_cast<int32_t>(rm->opponentCars.size()) + 1, 1, 10);
        if (rm->raceRewards.empty())
            for (int coins : kGarageRewards) rm->raceRewards.push_back(RaceRewards{coins, "", ""});
        // Winning a track opens the next one.
        const auto& scenes = content::TrackScenes();
        auto it = std::find(scenes.begin(), scenes.end(), engine().activeScene());
        if (it != scenes.end() && it + 1 != scenes.end() && !rm->raceRewards.empty() && rm->raceRewards[0].trackUnlock.empty())
            if (auto next = content::LoadTrack(*(it + 1))) rm->raceRewards[0].trackUnlock = next->name;
    }
};

GarageRaceTicket* FindTicket(engine::Engine& e) {
    for (engine::GameObject* o : e.objects())
        if (!o->destroyPending())
            if (auto* t = o->GetComponent<GarageRaceTicket>()) return t;
    return nullptr;
}

}  // namespace

void IssueRaceTicket(engine::Engine& e, const std::string& scene) {
    GarageRaceTicket* t = FindTicket(e);
    // An existing ticket is reused, so a new choice of track replaces the old one.
    if (!t) {
        engine::GameObject* o = e.CreateObject("GarageRaceTicket");
        e.DontDestroyOnLoad(o);
        t = o->AddComponent<GarageRaceTicket>();
    }
    t->scene = scene;
}

void TearUpRaceTickets(engine::Engine& e) {
    while (GarageRaceTicket* t = FindTicket(e)) e.Destroy(t->gameObject());
}

void PrepareGarageRace(engine::Engine& e, const std::string& scene) {
    GarageRaceTicket* t = FindTicket(e);
    if (!t || t->scene != scene) return;
    auto* rm = e.FindObjectOfType<RaceManager>();
    if (!rm) {
        engine::Log::Error("Garage race on ", scene, " without a race manager");
        return;
    }
    rm->loadRacePreferences = true;
    rm->gameObject()->AddComponent<GarageRaceSetup>();
}

}  // namespace garage
