/*
 * Forwards single calls from the race flow to the controller, the display, the sound manager, the
 * cars' components and the settings store. Singletons and components are looked up afresh on each
 * call and no pointer is kept, so these pieces may come and go between calls. Where the piece
 * asked for is absent, a command is skipped and FinishON answers false.
 */
#include "race/race_links.h"

#include "platform/audio/audio.h"
#include "platform/ui/widgets.h"
#include "race/minimap_markers.h"
#include "race/name_racer_name.h"
#include "race/sound_manager.h"
#include "race/ui_race_ui.h"
#include "racers/OpponentControl.h"
#include "racers/gameControl.h"
#include "racers/racer_managers.h"
#include "replay/ReplayManager.h"

namespace race::links {

bool FinishON() { return gameControl::gc && gameControl::gc->finishON; }

void SetFinishON() {
    if (gameControl::gc) gameControl::gc->finishON = true;
}

void PlayerFinishProcedure(engine::GameObject& car) {
    if (auto* m = car.GetComponent<playerManager>()) m->finishProcedure();
}

void OpponentFinishProcedure(engine::GameObject& car) {
    if (auto* m = car.GetComponent<opponentManager>()) m->finishProcedure();
}

// Both return the base Component type, so callers can test for a driver without knowing
// OpponentControl. The second adds one without looking for an existing driver.
engine::Component* FindAIDriver(engine::GameObject& car) { return car.GetComponent<OpponentControl>(); }
engine::Component* AddAIDriver(engine::GameObject& car) { return car.AddComponent<OpponentControl>(); }

void ShowRaceInfo(const std::string& message, float seconds) {
    if (RaceUI::instance) RaceUI::instance->ShowRaceInfo(message, seconds);
}

void SetCountdownText(const std::string& text) {
    if (RaceUI::instance && RaceUI::instance->countdown) RaceUI::instance->countdown->text = text;
}

void HandlePanelActivation() {
    if (RaceUI::instance) RaceUI::instance->HandlePanelActivation();
}

void SetRewardText(const std::string& currency, const std::string& carUnlock, const std::string& trackUnlock) {
    if (RaceUI::instance) RaceUI::instance->SetRewardText(currency, carUnlock, trackUnlock);
}

void RaceInfo(const std::string& message, float seconds) {
    // RaceInfo is a coroutine, so it is started on the display itself and plays out over time
    // instead of finishing within this call.
    if (RaceUI::instance) RaceUI::instance->StartCoroutine(RaceUI::instance->RaceInfo(message, seconds));
}

void FollowCar(engine::GameObject& marker, engine::Transform& car) {
    // A marker may carry either component, and each one present gets the car. The pointer is not
    // owned: both components test it with IsLive before use, so a car may be destroyed before its
    // marker.
    if (auto* p = marker.GetComponent<RacerPointer>()) p->target = &car;
    if (auto* n = marker.GetComponent<RacerName>()) n->target = &car;
}

void DestroyNameTags() {
    // Destroys the whole object, so the text and the plate below it go along with the component.
    for (RacerName* n : engine::Object::FindObjectsOfType<RacerName>()) engine::Object::Destroy(n->gameObject());
}

void PlaySound2D(const std::string& name) {
    if (SoundManager::instance) SoundManager::instance->PlaySound(name, true);
}

void RestoreVolume() {
    if (SoundManager::instance) {
        SoundManager::instance->SetVolume();
        return;
    }
    engine::AudioListener::SetVolume(1.0f);
}

// Only a race manager that carries a replay manager records its races.
void StartReplayRecording(engine::GameObject& raceManagerObject, const std::vector<Statistics*>& racers) {
    if (auto* replay = raceManagerObject.GetComponent<ReplayManager>()) {
        // The racers are handed over before the flag is raised, so recording does not begin
        // without them.
        replay->AddRacers(racers);
        replay->record = true;
    }
}

void StopReplayRecording(engine::GameObject& raceManagerObject) {
    if (auto* replay = raceManagerObject.GetComponent<ReplayManager>()) replay->record = false;
}

void AddCurrency(int amount) {
    auto& s = engine::Engine::get().settings();
    // A missing entry counts as 0: with 150 stored, adding 50 writes 200, and the first 50 ever
    // earned writes 50.
    s.SetInt("Currency", s.GetInt("Currency", 0) + amount);
    s.Save();
}

}  // namespace race::links
