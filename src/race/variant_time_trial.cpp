/*
 * Hands the player's car from the AI driver to the player at the finish line. Start switches the
 * AI on, the first finish-line trigger starts the race through a coroutine, and that coroutine
 * removes the component at the end.
 */
#include "race/variant_time_trial.h"

#include "platform/physics/collider.h"
#include "platform/physics/simple_vehicle.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/ghost_vehicle.h"
#include "race/race_links.h"

void TimeTrialConfig::Start() {
    if (auto* stats = GetComponent<Statistics>()) stats->AIMode();
    race::links::ShowRaceInfo("Auto Drive...", 5.0f);
    if (auto* simple = GetComponent<engine::SimpleVehicle>()) simple->canControl = true;
    // AIMode may have just added the driver, which waits for the race start on its own.
    if (engine::Component* ai = race::links::FindAIDriver(*gameObject())) ai->SetEnabled(true);
}

void TimeTrialConfig::OnTriggerEnter(engine::Collider& other) {
    if (crossed_ || !other.gameObject() || !other.gameObject()->CompareTag("FinishLine")) return;
    // Set before the coroutine starts, since the component lives on for another second and could
    // meet the line again.
    crossed_ = true;
    StartCoroutine(StartTimeTrial());
}

engine::Routine TimeTrialConfig::StartTimeTrial() {
    RaceManager* rm = RaceManager::instance;
    race::links::SetCountdownText("GO!");
    race::links::PlaySound2D("start");
    if (rm) rm->StartRace();
    // A car that already has a GhostVehicle keeps it unchanged.
    if (rm && rm->enableGhostVehicle && !GetComponent<GhostVehicle>())
        gameObject()->AddComponent<GhostVehicle>()->record = true;
    if (auto* stats = GetComponent<Statistics>()) stats->PlayerMode();
    co_await engine::WaitForSeconds{1.0f};
    race::links::SetCountdownText("");
    // Comes last because the coroutine runs on this component.
    engine().Destroy(this);
}
