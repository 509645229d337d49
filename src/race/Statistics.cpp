/*
 * Follows one car through its laps and decides when a lap, a knock-out or the finish happens. Each
 * frame GetPath updates passedAllNodes, and the finish-line trigger starts NewLap only while that
 * flag is set. NewLap reads lapTimeCounter for records, knock-outs and the ghost before resetting
 * it, so its steps depend on their order. The rank used at the finish and for knock-outs comes
 * from RankManager. OnEnable must have built the route and checkpoint lists first, and it needs a
 * RaceManager.
 */
#include "race/Statistics.h"

#include <cmath>

#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/simple_vehicle.h"
#include "platform/physics/vehicle.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/ghost_vehicle.h"
#include "race/race_links.h"

using RT = RaceManager::RaceType;

namespace {
const char* kBestTimeKey = "BestTime";
const char* kBestTimeFloatKey = "BestTimeFloat";
}  // namespace

bool Statistics::isPlayer() const { return gameObject()->CompareTag("Player"); }

void Statistics::Awake() {
    // An unnamed template keeps its object's name rather than leaving the car nameless.
    if (!driverName.empty()) gameObject()->name = driverName;
}

// Without a race manager there is no route or race type to read, so the component switches itself
// off. Enabling it again rebuilds the lists and puts the lap back to 1.
void Statistics::OnEnable() {
    if (!RaceManager::instance) {
        SetEnabled(false);
        return;
    }
    FindPath();
    FindCheckpoints();
    Initialize();
}

void Statistics::FindPath() {
    path = RaceManager::ChildrenDepthFirst(RaceManager::instance->pathContainer);
    passednodes.assign(path.size(), false);
    // Gives Revive a respawn point even before the first node is passed.
    lastPassedNode = path.empty() ? nullptr : path.front();
}

void Statistics::FindCheckpoints() {
    checkpoints.clear();
    const RaceManager& rm = *RaceManager::instance;
    if (rm.checkpointContainer) {
        // Only speed-trap and checkpoint races collect triggers. In other race types the list
        // stays empty, so OnCheckpointEntered finds no match. The name only has to contain the
        // word: "SpeedTrap 2" counts.
        const char* wanted = rm._raceType == RT::SpeedTrap     ? "SpeedTrap"
                             : rm._raceType == RT::Checkpoints ? "TimeCheckpoint"
                                                               : nullptr;
        if (wanted)
            for (engine::Transform* t : RaceManager::ChildrenDepthFirst(rm.checkpointContainer))
                if (t->gameObject()->name.find(wanted) != std::string::npos) checkpoints.push_back(t);
    }
    passedcheckpoints.assign(checkpoints.size(), false);
}

void Statistics::Initialize() {
    lap = 1;
    const RaceManager& rm = *RaceManager::instance;
    // These two race types count down from a starting allowance; the others count up from zero.
    if (rm._raceType == RT::Checkpoints) lapTimeCounter = rm.initialCheckpointTime;
    if (rm._raceType == RT::Elimination) lapTimeCounter = rm.eliminationTime;
}

void Statistics::Update() {
    if (!RaceManager::instance) return;
    GetPath();
    CalculateRaceTimes();
    CalculateAngleDifference();
    Revive();
}

// Only the node at currentNodeNumber is tested, so nodes cannot be skipped or taken out of order.
// The distance is measured from the tracker's target, not from the car.
void Statistics::GetPath() {
    if (path.empty() || !target) return;
    if (currentNodeNumber >= static_cast<int32_t>(path.size())) currentNodeNumber = 0;
    engine::Transform* node = path[static_cast<size_t>(currentNodeNumber)];
    const float d = engine::Vector3::Distance(target->position(), node->position());
    if (d <= registerDistance) {
        const int32_t k = currentNodeNumber;
        currentNodeNumber = k + 1;
        passednodes[static_cast<size_t>(k)] = true;
        // Stores the node before the one just registered, wrapping at the start. With 5 nodes,
        // registering node 3 stores node 2, and registering node 0 stores node 4.
        lastPassedNode = k == 0 ? path.back() : path[static_cast<size_t>(k - 1)];
    }
    // Nodes are registered in sequence, so the last flag alone tells that the route has been
    // covered. The flag stays set after the index wraps to 0, until NewLap clears the list.
    passedAllNodes = !passednodes.empty() && passednodes.back();
    if (currentNodeNumber >= static_cast<int32_t>(path.size())) currentNodeNumber = 0;
}

void Statistics::CalculateRaceTimes() {
    const RaceManager& rm = *RaceManager::instance;
    const float dt = engine::Time::deltaTime();
    // Both clocks stand still before the start and after a finish or knock-out, but the texts
    // below are still refreshed.
    if (rm.raceStarted && !knockedOut && !finishedRace) {
        if (rm._raceType == RT::Checkpoints || rm._raceType == RT::Elimination) {
            lapTimeCounter -= dt;
            // The knock-out marks the car knocked out first thing.
            if (rm._raceType == RT::Checkpoints && lapTimeCounter <= 0)
                RaceManager::instance->KnockoutRacer(gameObject());
        } else {
            lapTimeCounter += dt;
        }
        totalTimeCounter += dt;
    }
    currentLapTime = RaceManager::FormatTime(lapTimeCounter);
    totalRaceTime = RaceManager::FormatTime(totalTimeCounter);
}

void Statistics::CalculateAngleDifference() {
    if (!target) return;
    const float diff = target->eulerAngles().y - transform()->eulerAngles().y;
    // Uses the timer as the previous frame left it, so the flag follows the timer one frame late.
    goingWrongway = wrongwayTimer >= 1.0f;
    auto* rb = GetComponent<engine::RigidBody>();
    const float speedNow = rb ? rb->velocity.magnitude() : 0.0f;
    const float a = std::fabs(diff);
    // A car facing 10 degrees with its target at 190 differs by 180 and counts as wrong-way. The
    // speed condition keeps a standing or slowly turning car from building up time.
    if (a >= 120.0f && a <= 230.0f && speedNow >= 5.0f)
        wrongwayTimer += engine::Time::deltaTime();
    else
        wrongwayTimer = 0;
}

void Statistics::Revive() {
    if (finishedRace && knockedOut) return;
    const float z = transform()->eulerAngles().z;
    // Euler angles run from 0 to 360, so a lean of 10 degrees to one side reads 350 and is still
    // upright. Between 80 and 280 the car is on its side or roof.
    const bool rolled = z > 80.0f && z < 280.0f;
    const bool needsRescue = rolled || (RaceManager::instance->forceWrongwayRespawn && goingWrongway);
    if (!needsRescue) {
        reviveTimer = 0;
        return;
    }
    // The need must last five seconds without a break, as one good frame resets the timer. A
    // wrong-way car first needs a second for goingWrongway, so it is moved after about six.
    reviveTimer += engine::Time::deltaTime();
    if (reviveTimer >= 5.0f) {
        RaceManager::instance->RespawnRacer(transform(), lastPassedNode, 3.0f);
        reviveTimer = 0;
    }
}

void Statistics::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject* trigger = other.gameObject();
    if (!trigger) return;
    if (trigger->CompareTag("FinishLine")) OnFinishLineEntered();
    if (trigger->GetComponent<Checkpoint>()) OnCheckpointEntered(*trigger);
}

void Statistics::OnFinishLineEntered() {
    if (RaceManager::instance && passedAllNodes && !finishedRace) NewLap();
}

void Statistics::OnCheckpointEntered(engine::GameObject& trigger) {
    auto* cp = trigger.GetComponent<Checkpoint>();
    if (!cp) return;
    for (size_t i = 0; i < checkpoints.size(); ++i) {
        // The flag is what makes a trigger count once per lap, even if the car touches it with
        // several colliders or backs over it.
        if (checkpoints[i] != &trigger.transform || passedcheckpoints[i]) continue;
        passedcheckpoints[i] = true;
        RegisterCheckpoint(cp->checkpointType, cp->timeToAdd);
    }
}

void Statistics::NewLap() {
    RaceManager& rm = *RaceManager::instance;
    if (isPlayer()) {
        // Must run before lapTimeCounter is reset at the end of this method.
        CheckForBestTime(lapTimeCounter);
        if (rm._raceType == RT::Circuit) {
            if (lap == 1 || lapTimeCounter < currentBestTime) currentBestTime = lapTimeCounter;
        }
    } else if (lapTimeCounter < bestTime) {
        bestTime = lapTimeCounter;
        bestLap = RaceManager::FormatTime(lapTimeCounter);
    }

    if (rm._raceType == RT::LapKnockout) KnockoutLastPlace();

    // currentNodeNumber is left alone, so the node sequence carries on across the line while the
    // new lap has to earn its flags again.
    passednodes.assign(passednodes.size(), false);
    passedcheckpoints.assign(passedcheckpoints.size(), false);

    if (rm._raceType == RT::TimeTrial) {
        // Has to come before the increment, because the ghost logic recognises the first completed
        // lap by lap == 1.
        if (rm.enableGhostVehicle) GhostVehicleLogic();
        ++lap;
    } else if (lap < rm.totalLaps) {
        ++lap;
        if (lap == rm.totalLaps && rm.showRaceInfoMessages && isPlayer()) race::links::ShowRaceInfo("Final Lap!", 2.0f);
        if (race::links::FinishON()) {
            lapped = true;
            FinishRace();
        }
    } else if (!knockedOut && !finishedRace) {
        FinishRace();
    }

    // Takes the text CalculateRaceTimes made in its latest run, so it still describes the finished
    // lap.
    prevLapTime = currentLapTime;
    if (rm._raceType != RT::Checkpoints && rm._raceType != RT::Elimination) lapTimeCounter = 0;
}

void Statistics::CheckForBestTime(float lapTime) {
    auto& store = engine().settings();
    const std::string scene = engine().activeScene();
    const std::string textKey = kBestTimeKey + scene;
    const std::string floatKey = kBestTimeFloatKey + scene;
    const bool show = RaceManager::instance && RaceManager::instance->showRaceInfoMessages;

    // Zero, the default for a missing key, means no record yet. After a first lap of 61.5 the
    // stored value equals lapTime, so the second test fails and the message appears once.
    if (store.GetFloat(floatKey, 0) == 0) {
        store.SetString(textKey, RaceManager::FormatTime(lapTime));
        store.SetFloat(floatKey, std::fabs(lapTime));
        store.Save();
        if (show) race::links::ShowRaceInfo("New best time!", 2.0f);
    }
    if (store.GetFloat(floatKey, 0) > lapTime) {
        store.SetString(textKey, RaceManager::FormatTime(lapTime));
        store.SetFloat(floatKey, lapTime);
        store.Save();
        if (show) race::links::ShowRaceInfo("New best time!", 2.0f);
    }
}

void Statistics::FinishRace() {
    if (isPlayer()) {
        // rank is the value from the last ranking pass, so EndRace receives a position that may be
        // slightly older than this frame.
        if (RaceManager::instance) RaceManager::instance->EndRace(rank);
        race::links::PlayerFinishProcedure(*gameObject());
        race::links::SetFinishON();
    } else {
        race::links::SetFinishON();
        race::links::OpponentFinishProcedure(*gameObject());
    }
    if (!RaceManager::instance || RaceManager::instance->continueAfterFinish) AIMode();
    // From here on the clocks stop, checkpoints are ignored and the finish line no longer starts a
    // lap.
    finishedRace = true;
}

void Statistics::AIMode() {
    auto* input = GetComponent<engine::VehicleStandardInput>();
    // A car without player input, such as one already driven by AI, is left as it is.
    if (!input) return;
    input->SetEnabled(false);
    // Reuses a driver already on the car, so repeated switching does not pile up components.
    if (engine::Component* ai = race::links::FindAIDriver(*gameObject()))
        ai->SetEnabled(true);
    else
        race::links::AddAIDriver(*gameObject());
}

void Statistics::PlayerMode() {
    engine::Component* ai = race::links::FindAIDriver(*gameObject());
    // Player input is only restored on a car that has an AI driver to switch off.
    if (!ai) return;
    ai->SetEnabled(false);
    if (auto* input = GetComponent<engine::VehicleStandardInput>())
        input->SetEnabled(true);
    else
        gameObject()->AddComponent<engine::VehicleStandardInput>();
}

void Statistics::RegisterCheckpoint(Checkpoint::CheckpointType type, float timeAdd) {
    if (finishedRace || knockedOut) return;
    const bool show = RaceManager::instance && RaceManager::instance->showRaceInfoMessages;
    if (type == Checkpoint::CheckpointType::TimeCheckpoint) {
        ++checkpoint;
        // The clock counts down in this race type, so adding seconds gives the driver more time.
        lapTimeCounter += timeAdd;
        if (isPlayer()) {
            race::links::PlaySound2D("checkpoint");
            if (show) race::links::ShowRaceInfo("+ " + RaceManager::FormatTime(timeAdd), 1.0f);
        }
        return;
    }
    if (!RaceManager::instance || RaceManager::instance->_raceType != RT::SpeedTrap) return;
    auto* vp = GetComponent<engine::VehiclePhysics>();
    auto* simple = GetComponent<engine::SimpleVehicle>();
    // 2.237 turns metres per second into miles per hour; a SimpleVehicle's speed is taken
    // unchanged.
    const float mph = vp ? vp->speed() * 2.237f : simple ? simple->speed() : 0.0f;
    // Dropping the fraction keeps the total equal to the sum of the readings shown: 30 m/s gives
    // 67.11, which adds and shows 67.
    const int reading = static_cast<int>(mph);
    speedRecord += static_cast<float>(reading);
    if (isPlayer()) {
        race::links::PlaySound2D("checkpoint");
        if (show) race::links::ShowRaceInfo("+ " + std::to_string(reading) + " mph", 1.0f);
    }
}

void Statistics::KnockoutLastPlace() {
    RankManager* rk = RankManager::instance;
    if (!rk || rk->currentRacers < 1) return;
    // Acts when the next-to-last car completes its lap, as then only one car is still behind. With
    // 6 cars, the one ranked 5 crosses and entry 5, the sixth car, is knocked out.
    if (rank != rk->currentRacers - 1) return;
    const size_t last = static_cast<size_t>(rk->currentRacers - 1);
    if (last < rk->racerRanks.size() && rk->racerRanks[last].racer)
        RaceManager::instance->KnockoutRacer(rk->racerRanks[last].racer);
}

void Statistics::GhostVehicleLogic() {
    auto* ghost = GetComponent<GhostVehicle>();
    RaceManager* rm = RaceManager::instance;
    // Needs the finished lap's time and recording, both still untouched here. An equal time takes
    // neither branch, so no ghost is created for that lap.
    if (lap == 1 || lapTimeCounter < currentBestTime) {
        currentBestTime = lapTimeCounter;
        if (ghost) ghost->KeepBestLap();
        if (ghost && rm) rm->CreateGhostVehicle(gameObject());
    } else if (lapTimeCounter > currentBestTime) {
        // A slower lap: the best lap goes round again.
        if (ghost) ghost->RestoreBestLap();
        if (ghost && rm) rm->CreateGhostVehicle(gameObject());
    }
    // Comes last, because the ghost created above needs the recorded poses; the next lap then
    // records from an empty list.
    if (ghost) ghost->ClearRecording();
}
