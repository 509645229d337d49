#pragma once
// A scripted walk through the menus, for screenshots and smoke runs: main panel, career
// entry, offers, signing with the first team, standings, a tune-up, the single-race
// screens, options, and finally the start of the season's first qualifying. After each
// step it calls `shoot` with a short name for the screen ("main", "offer", ...).

#include <functional>
#include <string>

#include "platform/core/engine.h"

class menuWalk : public engine::Behaviour<menuWalk> {
public:
    float interval = 1.5f;  // s of game time on each screen
    std::function<void(const std::string& screen)> shoot;
    std::function<void()> done;  // after the qualifying has been started

    void Awake() override;
    void Update() override;

private:
    void Do(int step);
    int step_ = 0;
    float next_ = 0;  // engine time of the next step
};
