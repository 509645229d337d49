#pragma once
// TimeTrialConfig, the time trial's starter. The race manager adds it to the player's car,
// placed at the track's start point behind the line. The AI driver takes the car to the
// line ("Auto Drive..."); at the line the race starts ("GO!"), the car starts recording
// its laps for the ghost car and the player takes over; a second later the starter goes.

#include "platform/core/engine.h"

class TimeTrialConfig : public engine::Behaviour<TimeTrialConfig> {
public:
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    engine::Routine StartTimeTrial();
    bool crossed_ = false;  // the line is taken once
};
