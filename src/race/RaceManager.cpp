/*
 * Carries a race from its grid to the player's finish, working on templates until SpawnRacers
 * instantiates them and on the cars' Statistics afterwards. Two flags steer the later phases:
 * StartRace sets raceStarted, which respawns and the elimination clock wait for, and EndRace sets
 * raceCompleted, which stops that clock and the pause key. Knock-outs depend on RankManager
 * keeping the cars still racing in the first currentRacers entries of racerRanks. Waiting is done
 * in the coroutines Countdown and Respawn, which resume in later frames.
 */
#include "race/RaceManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "career/pd.h"
#include "platform/audio/audio.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/simple_vehicle.h"
#include "platform/physics/vehicle.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"
#include "race/race_links.h"
#include "race/variant_race_type.h"
#include "race/variant_time_trial.h"

using engine::GameObject;
using engine::Transform;

RaceManager* RaceManager::instance = nullptr;

namespace {

// Each parent comes before its own children: A with child A1, followed by B, gives A, A1, B.
void CollectDepthFirst(const Transform* t, std::vector<Transform*>& out) {
    for (Transform* ch : t->children()) {
        out.push_back(ch);
        CollectDepthFirst(ch, out);
    }
}

// "{0:00}": at least two digits, the sign in front.
std::string TwoDigits(int v) {
    char buf[16];
    // The sign is written separately because %02d counts it in the width: -5 would come out as
    // "-5" instead of "-05".
    if (v < 0)
        std::snprintf(buf, sizeof buf, "-%02d", -v);
    else
        std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// "N0": thousands separators, no decimals.
std::string WithThousands(int v) {
    // Widening before the negation keeps the smallest int from overflowing.
    std::string digits = std::to_string(v < 0 ? -static_cast<long long>(v) : v);
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int k = 0; k < n; ++k) {
        out += digits[static_cast<size_t>(k)];
        // A comma follows a digit when a multiple of three digits remains: 1234567 gets one after
        // the 1 and one after the 4, giving 1,234,567.
        if ((n - k - 1) % 3 == 0 && k != n - 1) out += ',';
    }
    return v < 0 ? "-" + out : out;
}

bool IsLive(const engine::Engine& e, const GameObject* o) {
    // Contains has to come first, because the pointer may refer to an object already gone and must
    // not be dereferenced until it is found.
    return e.Contains(o) && !o->destroyPending();
}

// The template at `path`, or null with a clear error naming the path.
GameObject* LoadCarTemplate(const std::string& path) {
    GameObject* t = engine::Resources::Load(path);
    if (!t) engine::Log::Error("Car template not found: ", path);
    return t;
}

}  // namespace

std::vector<Transform*> RaceManager::ChildrenDepthFirst(const Transform* container) {
    std::vector<Transform*> out;
    if (container) CollectDepthFirst(container, out);
    return out;
}

const char* RaceManager::RaceTypeName(RaceType t) {
    // DataLoader compares the stored race type with these strings, so changing one stops saved
    // settings from matching.
    switch (t) {
        case RaceType::Circuit: return "Circuit";
        case RaceType::LapKnockout: return "LapKnockout";
        case RaceType::TimeTrial: return "TimeTrial";
        case RaceType::SpeedTrap: return "SpeedTrap";
        case RaceType::Checkpoints: return "Checkpoints";
        case RaceType::Elimination: return "Elimination";
    }
    return "Circuit";
}

// ---- The grid of the event

void RaceManager::Awake() {
    instance = this;
    if (!pd::persistentData) {
        // A track scene started on its own keeps its scene values, but for a race variant
        // chosen on the command line.
        if (auto t = race::CommandLineRaceType()) _raceType = *t;
        return;
    }
    ChooseGridFromPersistentState();
}

void RaceManager::OnDestroy() {
    // Clears the pointer only if it still refers to this manager, so a later one that has taken
    // over stays reachable.
    if (instance == this) instance = nullptr;
}

void RaceManager::ChooseGridFromPersistentState() {
    // The grid comes from the league when SR is false and from srGrid otherwise. Both branches set
    // the templates, totalRacers, playerName, totalLaps and playerStartRank, which Start then
    // adjusts.
    pd& state = *pd::persistentData;
    auto firstPlayerIndex = [](const TeamList& grid) {
        // Empty slots are passed over but still count as positions: a player at index 3 starts
        // from rank 4. A grid without a player gives index 0 and so rank 1.
        for (size_t k = 0; k < grid.size(); ++k)
            if (grid[k] && !grid[k]->isAI) return static_cast<int32_t>(k);
        return int32_t{0};
    };
    auto addOpponent = [this](const careerTeam& team) {
        // A template that fails to load is left out, and totalRacers, computed from opponentCars
        // afterwards, shrinks with it.
        GameObject* t = LoadCarTemplate("AICars/oc" + team.car);
        if (!t) return;
        // The name goes into the template before any car is made from it.
        if (auto* s = t->GetComponent<Statistics>()) s->driverName = team.aiDriver;
        opponentCars.push_back(t);
    };

    if (!state.SR) {
        careerLeague* league = state.league.get();
        if (!league) {
            // A track started on its own (no career running) races the scene's own grid.
            engine::Log::Info("No career league is running; the race uses the scene's grid");
            return;
        }
        auto playerTeam = league->getPlayerTeam();
        // Without a player team the template stays null, and SpawnRacers then reports an error and
        // places no cars.
        playerCar = playerTeam ? LoadCarTemplate("PlayerCars/pc" + playerTeam->car) : nullptr;
        opponentCars.clear();
        if (!league->loadQ) {
            // Sorting must come before both the search for the player and the loop below, since
            // the order of the grid decides the start rank and the order of the AI templates.
            SortByQ(league->grid);
            playerStartRank = 1 + firstPlayerIndex(league->grid);
        }
        for (const auto& team : league->grid) {
            if (!team || !team->isAI) continue;
            addOpponent(*team);
            opponentNamesList.push_back(team->aiDriver);
        }
        totalRacers = static_cast<int32_t>(opponentCars.size()) + 1;
        playerName = state.playerName;
        if (!league->loadQ) {
            // Checks the range before indexing and then that the entry is not null, so a bad stage
            // keeps the previous lap count.
            const bool stageOk = league->stage >= 0 && league->stage < static_cast<int32_t>(league->tracks.size()) &&
                                 league->tracks[static_cast<size_t>(league->stage)];
            if (stageOk) {
                // The distance acts as a percentage of the track's laps. Multiplying first
                // preserves precision, and the integer division rounds down: 50 percent of 15 laps
                // is 750 / 100, so 7.
                totalLaps = league->distance * league->tracks[static_cast<size_t>(league->stage)]->laps / 100;
            } else {
                engine::Log::Error("Career stage ", league->stage, " has no track; keeping ", totalLaps, " laps");
            }
        } else {
            totalLaps = 2;
            playerStartRank = 1;
        }
        return;
    }

    opponentCars.clear();
    for (const auto& team : state.srGrid) {
        if (!team) continue;
        if (!team->isAI)
            playerCar = LoadCarTemplate("PlayerCars/pc" + team->car);
        else
            addOpponent(*team);
    }
    totalRacers = static_cast<int32_t>(opponentCars.size()) + 1;
    playerName = state.playerName;
    // Unlike the league branch, srGrid is not sorted here; the player's index is taken from the
    // order in which it is stored.
    if (!state.isQ) {
        totalLaps = state.SRLaps;
        playerStartRank = 1 + firstPlayerIndex(state.srGrid);
    } else {
        totalLaps = 2;
        playerStartRank = 1;
    }
}

// ---- Start-up

void RaceManager::Start() {
    // Stored choices overwrite what Awake selected, so they must be loaded before InitializeRace
    // reads the race type and the counts.
    if (loadRacePreferences)
        if (auto* loader = GetComponent<DataLoader>()) loader->LoadRacePreferences();
    InitializeRace();
}

void RaceManager::InitializeRace() {
    switch (_raceType) {
        case RaceType::LapKnockout:
            // One car leaving per lap needs one lap fewer than there are cars: 4 racers give 3
            // laps. The minimum of 2 keeps the lap count at 1 or more.
            totalRacers = std::max(totalRacers, 2);
            totalLaps = totalRacers - 1;
            break;
        case RaceType::TimeTrial:
            totalRacers = 1;
            enableReplay = false;
            break;
        case RaceType::Checkpoints: totalLaps = 1; break;
        case RaceType::Elimination:
            totalRacers = std::max(totalRacers, 2);
            // The clock starts with a full interval, so the first elimination does not fall due as
            // soon as the race starts.
            eliminationCounter = eliminationTime;
            break;
        case RaceType::Circuit:
        case RaceType::SpeedTrap: break;
    }
    // The nodes are turned before any car is spawned.
    ConfigureNodes();
    SpawnRacers();
}

void RaceManager::ConfigureNodes() {
    // A null pathContainer yields an empty list, so the loop and its modulo by the node count
    // never run.
    auto nodes = ChildrenDepthFirst(pathContainer);
    for (size_t k = 0; k < nodes.size(); ++k) {
        // The last node wraps round to the first. With a single node, next is the node itself,
        // which has no direction to look in and is skipped.
        Transform* next = nodes[(k + 1) % nodes.size()];
        if (next != nodes[k]) nodes[k]->LookAt(*next);
    }
    if (pathContainer)
        if (auto* circuit = pathContainer->gameObject()->GetComponent<WaypointCircuit>())
            if (!circuit->distances.empty()) raceDistance = circuit->distances.back();
}

int32_t RaceManager::SetValue(int32_t val, int32_t otherVal) {
    // Limits val to the range from 1 to otherVal: (6, 4) gives 4 and (0, 4) gives 1. The lower
    // limit wins if otherVal is below 1.
    int32_t v = val > otherVal ? otherVal : val;
    // Below 1 would index before the first spawn point.
    return v < 1 ? 1 : v;
}

void RaceManager::SpawnRacers() {
    if (!playerCar) {
        engine::Log::Error("Please add a player vehicle!");
        return;
    }
    spawnpoints = ChildrenDepthFirst(spawnpointContainer);
    if (spawnpoints.empty()) {
        engine::Log::Error("RaceManager: the track has no spawn points");
        return;
    }
    // The order of the limits matters: racers are first cut to the spawn points, then to
    // kMaxRacers, and the start rank to the result. That keeps every index into spawnpoints below
    // within range.
    totalRacers = SetValue(totalRacers, static_cast<int32_t>(spawnpoints.size()));
    if (totalRacers > RankManager::kMaxRacers) {
        engine::Log::Error("RaceManager: ", totalRacers, " racers asked for, at most ", RankManager::kMaxRacers,
                           " can race");
        totalRacers = RankManager::kMaxRacers;
    }
    playerStartRank = SetValue(playerStartRank, totalRacers);

    if (_playerSpawnPosition == PlayerSpawnPosition::Randomized)
        playerStartRank = engine::Random::Range(1, totalRacers);

    // With fewer templates than AI places, such as 3 templates for 5 opponents, cars have to
    // repeat, so the spawn type is overridden to draw with duplicates.
    if (totalRacers - 1 > static_cast<int32_t>(opponentCars.size())) {
        _aiSpawnType = AISpawnType::Randomized;
        allowDuplicateRacers = true;
    }

    Transform* q = spawnpoints[static_cast<size_t>(playerStartRank - 1)];
    for (int32_t k = 0; k < totalRacers; ++k) {
        Transform* p = spawnpoints[static_cast<size_t>(k)];
        if (p == q) {
            // A time trial car starts at startPoint when the scene has one, otherwise at its grid
            // place, and receives its TimeTrialConfig here.
            if (_raceType == RaceType::TimeTrial) {
                Transform* at = startPoint ? startPoint : p;
                engine().Instantiate(*playerCar, at->position(), at->rotation())->AddComponent<TimeTrialConfig>();
            } else
                engine().Instantiate(*playerCar, p->position(), p->rotation());
            continue;
        }
        // Without AI templates the place stays vacant, but the loop goes on because the player's
        // place may come later.
        if (opponentCars.empty()) continue;
        // In Order mode pick stays 0, and erasing the used template brings the next one to the
        // front. A random draw without duplicates also erases, so no entry is used twice; with
        // duplicates the list stays whole.
        size_t pick = 0;
        if (_aiSpawnType == AISpawnType::Randomized)
            pick = static_cast<size_t>(engine::Random::Range(0, static_cast<int>(opponentCars.size())));
        engine().Instantiate(*opponentCars[pick], p->position(), p->rotation());
        if (!(_aiSpawnType == AISpawnType::Randomized && allowDuplicateRacers))
            opponentCars.erase(opponentCars.begin() + static_cast<std::ptrdiff_t>(pick));
    }

    // The recount and SetRacerPreferences both come after the loop, as they deal with cars that
    // must already exist.
    if (RankManager::instance) RankManager::instance->RefreshRacerCount();
    StartCoroutine(Countdown(countdownDelay));
    SetRacerPreferences();
}

void RaceManager::SetRacerPreferences() {
    for (Statistics* s : engine().FindObjectsOfType<Statistics>()) {
        GameObject* car = s->gameObject();
        // The tag tells the player's car from the AI cars. Only the player's is renamed here, and
        // only AI cars get a name tag.
        if (car->CompareTag("Player")) {
            car->name = playerName;
            if (showRacerPointers && playerPointer)
                race::links::FollowCar(*engine().Instantiate(*playerPointer), car->transform);
        } else {
            if (showRacerNames && racerName) race::links::FollowCar(*engine().Instantiate(*racerName), car->transform);
            if (showRacerPointers && opponentPointer)
                race::links::FollowCar(*engine().Instantiate(*opponentPointer), car->transform);
        }
    }
}

// ---- Countdown and start

engine::Routine RaceManager::Countdown(float delay) {
    // A time trial ends the routine here, so its start does not come through the StartRace call
    // below.
    if (_raceType == RaceType::TimeTrial) co_return;
    co_await engine::WaitForSeconds{delay};
    // One is added because the count drops before it is shown: from 3 it begins at 4, and the
    // first expiry displays 3.
    currentCountdownTime = countdownFrom + 1;
    startCountdown = true;
    while (startCountdown) {
        countdownTimer -= engine::Time::deltaTime();
        // Tested before the timer, so the start comes in the frame after the count falls from 1 to
        // 0. Nothing is shown for 0, and "1" stays up until then.
        if (currentCountdownTime < 1) {
            startCountdown = false;
            race::links::SetCountdownText("G0!");
            race::links::PlaySound2D("start");
            StartRace();
            // The start message remains for a second while the race is already running.
            co_await engine::WaitForSeconds{1.0f};
            race::links::SetCountdownText("");
            co_return;
        }
        if (countdownTimer < 0.01f) {
            currentCountdownTime -= 1;
            countdownTimer = 1.0f;
            if (currentCountdownTime >= 1) {
                race::links::SetCountdownText(std::to_string(currentCountdownTime));
                race::links::PlaySound2D("countdown");
            }
        }
        // Yields until the next frame; without this the loop would never give control back to the
        // engine.
        co_await engine::NextFrame{};
    }
}

void RaceManager::StartRace() {
    auto all = engine().FindObjectsOfType<Statistics>();
    for (Statistics* s : all) {
        GameObject& car = *s->gameObject();
        // Cars differ in which of these components they carry, so each is looked up and enabled on
        // its own.
        if (auto* simple = car.GetComponent<engine::SimpleVehicle>()) simple->canControl = true;
        if (engine::Component* ai = race::links::FindAIDriver(car)) ai->SetEnabled(true);
        if (auto* input = car.GetComponent<engine::VehicleStandardInput>()) input->SetEnabled(true);
        // Elimination works on this list, which AllOpponentsEliminated later thins out as cars are
        // knocked out.
        if (_raceType == RaceType::Elimination) eliminationList.push_back(s);
    }
    if (enableReplay) race::links::StartReplayRecording(*gameObject(), all);
    raceStarted = true;
}

// ---- Every frame

void RaceManager::Update() {
    // The pause key is ignored once the race is complete, so it cannot toggle the time scale after
    // the finish.
    if (!raceCompleted && engine().input().GetKeyDown(engine::KeyCode::Escape)) PauseRace();
    if (_raceType == RaceType::Elimination) CalculateEliminationTime();
}

void RaceManager::PauseRace() {
    // HandlePanelActivation receives no argument, so the flag is flipped before the call.
    racePaused = !racePaused;
    race::links::HandlePanelActivation();
    if (racePaused) {
        engine().SetTimeScale(0);
        engine::AudioListener::SetVolume(0);
    } else {
        engine().SetTimeScale(1);
        race::links::RestoreVolume();
    }
}

// ---- The end of the player's race

void RaceManager::EndRace(int32_t rank) {
    // Set first, because it shuts off the pause key and the elimination clock.
    raceCompleted = true;
    engine::Log::Info("You finished ", rank, " in ", RaceTypeName(_raceType), " race");
    race::links::HandlePanelActivation();
    race::links::StopReplayRecording(*gameObject());
    if (GameObject* cam = engine().Find("Minimap_Camera")) cam->SetActive(false);
    race::links::DestroyNameTags();

    // Ranks start at 1 and may exceed the configured rewards: with 3 entries, rank 4 earns nothing
    // and rank 3 reads index 2.
    if (rank >= 1 && rank <= static_cast<int32_t>(raceRewards.size())) {
        const RaceRewards& r = raceRewards[static_cast<size_t>(rank - 1)];
        engine::Log::Info("Race Rewards - Currency : ", r.currency, " Car Unlock : ", r.carUnlock,
                          " Track Unlock : ", r.trackUnlock);
        race::links::AddCurrency(r.currency);
        auto& store = engine().settings();
        if (!r.carUnlock.empty()) store.SetInt(r.carUnlock, 1);
        if (!r.trackUnlock.empty()) store.SetInt(r.trackUnlock, 1);
        // An empty key means no unlock, so the store is saved only when one of the two was
        // written.
        if (!r.carUnlock.empty() || !r.trackUnlock.empty()) store.Save();
        race::links::SetRewardText(WithThousands(r.currency), r.carUnlock, r.trackUnlock);
    }
}

// ---- Respawn

void RaceManager::RespawnRacer(Transform* racer, Transform* node, float ignoreCollisionTime) {
    if (!raceStarted || !racer) return;
    StartCoroutine(Respawn(racer, node, ignoreCollisionTime));
}

engine::Routine RaceManager::Respawn(Transform* racer, Transform* node, float ignoreCollisionTime) {
    GameObject* car = racer->gameObject();
    if (auto* rb = car->GetComponent<engine::RigidBody>()) {
        // Without clearing both velocities the car would carry its old motion and spin into the
        // new place.
        rb->velocity = engine::Vector3::zero();
        rb->angularVelocity = engine::Vector3::zero();
    }
    if (node) {
        // The car is set 3 units above the node, facing the node's way, and drops from there. A
        // null node leaves it where it is.
        const engine::Vector3 p = node->position();
        racer->SetPositionAndRotation({p.x, p.y + 3.0f, p.z}, node->rotation());
    }
    // The car's parts stay on this layer for ignoreCollisionTime seconds, then return to Default.
    ChangeLayer(racer, "IgnoreCollision");
    co_await engine::WaitForSeconds{ignoreCollisionTime};
    // The car may have been removed while it passed through the others.
    if (IsLive(engine(), car)) ChangeLayer(racer, "Default");
}

void RaceManager::ChangeLayer(Transform* racer, const std::string& LayerName) {
    if (!racer) return;
    // Changes everything below racer but not racer's own object. An unknown name gives a negative
    // index and leaves all layers as they were.
    const int layer = engine::Layers::NameToLayer(LayerName);
    if (layer < 0) {
        engine::Log::Error("Unknown collision layer '", LayerName, "'");
        return;
    }
    for (Transform* ch : racer->children()) {
        ch->gameObject()->layer = layer;
        ChangeLayer(ch, LayerName);
    }
}

// ---- Time format and names

std::string RaceManager::FormatTime(float time) {
    // All parts are cut off rather than rounded: 83.456 gives 1 minute, 83 % 60 = 23 seconds and
    // 8345 % 100 = 45 hundredths, so "01:23:45".
    const int minutes = static_cast<int>(std::floor(time / 60.0f));
    const int seconds = static_cast<int>(time) % 60;
    const float centi = time * 100.0f;
    const int hundredths = static_cast<int>(centi) % 100;
    return TwoDigits(minutes) + ":" + TwoDigits(seconds) + ":" + TwoDigits(hundredths);
}

void RaceManager::LoadRacerNames() {
    opponentNames = engine().LoadText("RacerNames");
    if (!opponentNames) {
        engine::Log::Info(
            "Names not found! Please add a .txt file named 'RacerNames' with a list of names to /Resources folder.");
        return;
    }
    std::istringstream nameReader(*opponentNames);
    std::string line;
    size_t k = 0;
    while (std::getline(nameReader, line)) {
        ++k;
        // getline removes only the newline, so a file with Windows line ends would leave a
        // carriage return on each name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (opponentNamesList.size() < k) opponentNamesList.push_back(line);
    }
}

// ---- Race-type variants

void RaceManager::KnockoutRacer(GameObject* racer) {
    if (!racer) return;
    auto* stats = racer->GetComponent<Statistics>();
    // Once out, out: a second knock-out would rename and recount the car again.
    if (stats && stats->knockedOut) return;
    if (stats) stats->knockedOut = true;
    if (racer->CompareTag("Player")) {
        raceKO = true;
        if (stats) stats->AIMode();
        race::links::HandlePanelActivation();
    }
    // The message is built before "(K.O)" is added below, so it shows the plain name.
    if (showRaceInfoMessages)
        race::links::RaceInfo(
            racer->name + " has been " + (_raceType == RaceType::Elimination ? "Eliminated " : "knocked out"), 2.0f);
    ChangeLayer(&racer->transform, "IgnoreCollision");
    racer->name += "(K.O)";
    if (RankManager* rk = RankManager::instance) {
        // The car's entry goes to the end of the ranked cars, where the recount leaves it
        // with the cars knocked out before; a car timed out mid-field (checkpoint race)
        // would otherwise be written over by a car still racing.
        const auto ranked = rk->racerRanks.begin() +
                            std::clamp<std::ptrdiff_t>(rk->currentRacers, 0, static_cast<std::ptrdiff_t>(rk->racerRanks.size()));
        // Searches only the cars still ranked as racing, so an entry already behind them is not
        // moved again.
        const auto it = std::find_if(rk->racerRanks.begin(), ranked,
                                     [racer](const RankManager::Ranker& r) { return r.racer == racer; });
        // Shifts the car behind the others without changing their order: knocking out B turns A B
        // C D into A C D B.
        if (it != ranked) std::rotate(it, it + 1, ranked);
        rk->RefreshRacerCount();
    }
    // Out of the race, a simple car or bike cruises on slowly.
    if (auto* simple = racer->GetComponent<engine::SimpleVehicle>()) simple->tuning.topSpeed = 50;
}

GameObject* RaceManager::LastPlace() {
    RankManager* rk = RankManager::instance;
    // Cars still racing fill the front of racerRanks, so with 3 of 4 left the last is at index 2.
    // The null result for an empty or inconsistent count is accepted by KnockoutRacer.
    if (!rk || rk->currentRacers < 1 || rk->currentRacers > static_cast<int32_t>(rk->racerRanks.size())) return nullptr;
    return rk->racerRanks[static_cast<size_t>(rk->currentRacers - 1)].racer;
}

void RaceManager::AllOpponentsEliminated() {
    // Cars that are out must be dropped before the size is tested. The player finishes only as the
    // sole car left; a lone AI car triggers nothing.
    std::erase_if(eliminationList, [](Statistics* s) { return !s || s->knockedOut; });
    if (eliminationList.size() == 1 && eliminationList[0]->gameObject()->CompareTag("Player"))
        eliminationList[0]->FinishRace();
}

void RaceManager::CalculateEliminationTime() {
    if (!raceStarted || raceCompleted) return;
    eliminationCounter -= engine::Time::deltaTime();
    if (eliminationCounter <= 0) {
        eliminationCounter = eliminationTime;
        // At least two cars must be racing, so the last one is never knocked out. The check that
        // follows relies on the knockedOut flag this call sets.
        if (RankManager::instance && RankManager::instance->currentRacers >= 2) KnockoutRacer(LastPlace());
        AllOpponentsEliminated();
    }
}

// ---- Garage choices

void DataLoader::LoadRacePreferences() {
    RaceManager* rm = RaceManager::instance;
    if (!rm) return;
    auto& store = engine().settings();
    if (store.HasKey("PlayerVehicle")) {
        const std::string v = store.GetString("PlayerVehicle");
        engine::Log::Info("Loading Player Vehicle : ", v);
        // A vehicle that cannot be loaded leaves the current playerCar in place.
        if (GameObject* t = LoadCarTemplate(ResourceFolder + v)) rm->playerCar = t;
    }
    if (store.HasKey("PlayerName")) {
        const std::string v = store.GetString("PlayerName");
        if (!v.empty()) {
            engine::Log::Info("Loading Player Name : ", v);
            rm->playerName = v;
        }
    }
    if (store.HasKey("Laps")) {
        const int laps = store.GetInt("Laps");
        engine::Log::Info("Loading Laps : ", laps);
        rm->totalLaps = laps;
    }
    // Unlike the other settings this one always applies: a missing key counts as 0 opponents and
    // leaves the player alone.
    rm->totalRacers = store.GetInt("Opponents", 0) + 1;
    if (store.HasKey("RaceType")) {
        const std::string v = store.GetString("RaceType");
        if (v.empty()) {
            engine::Log::Info("Race type was not loaded");
        } else {
            // Covers the six enum values 0 to 5, so a new race type needs a higher bound. A name
            // that matches none keeps the current type.
            for (int k = 0; k <= 5; ++k) {
                auto t = static_cast<RaceManager::RaceType>(k);
                if (v == RaceManager::RaceTypeName(t)) {
                    engine::Log::Info("Loading Race Type : ", v);
                    rm->_raceType = t;
                    break;
                }
            }
        }
    }
}
