#pragma once
// The race flow's calls into the pieces that sit around it: the race controller and the
// racers' managers and drivers, the race display, the sound manager, the replay and the
// garage's coin purse. Kept in one place so the race code reads as its algorithm.

#include <string>
#include <vector>

#include "platform/core/engine.h"

class Statistics;

namespace race::links {

// gameControl.gc.finishON: some car has finished.
bool FinishON();
void SetFinishON();
// The car's racer manager's finishProcedure.
void PlayerFinishProcedure(engine::GameObject& car);
void OpponentFinishProcedure(engine::GameObject& car);
// The car's AI driver (OpponentControl): null when it has none.
engine::Component* FindAIDriver(engine::GameObject& car);
engine::Component* AddAIDriver(engine::GameObject& car);

// Race display (RaceUI.instance); nothing happens without one.
void ShowRaceInfo(const std::string& message, float seconds);
void SetCountdownText(const std::string& text);
void HandlePanelActivation();
void SetRewardText(const std::string& currency, const std::string& carUnlock, const std::string& trackUnlock);
// The display's own timed message routine (RaceInfo), used for knock-outs.
void RaceInfo(const std::string& message, float seconds);

// Name tags and minimap pointers: make a marker created from a template follow a car,
// and remove every name tag when the player's race is over.
void FollowCar(engine::GameObject& marker, engine::Transform& car);
void DestroyNameTags();

// Sound manager (SoundManager.instance), 2D sounds.
void PlaySound2D(const std::string& name);
// Restores the listener volume from the stored "Sound" setting (1 when absent).
void RestoreVolume();

// Replay manager on the race manager's object.
void StartReplayRecording(engine::GameObject& raceManagerObject, const std::vector<Statistics*>& racers);
void StopReplayRecording(engine::GameObject& raceManagerObject);

// The garage's coins ("Currency"): add and save.
void AddCurrency(int amount);

}  // namespace race::links
