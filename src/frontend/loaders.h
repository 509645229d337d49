#pragma once
// The loader components that move the game between scenes.

#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

// In the start scene: opens the menu once the persistent state has started.
class gameload : public engine::Behaviour<gameload> {
public:
    void Start() override;
    void Update() override {}
};

// In the loader scene: opens the scene named in pd.nextScene in the background, with a
// progress bar. A missing or unknown scene name goes back to the menu instead of leaving
// the player on the loading screen.
class levelload : public engine::Behaviour<levelload> {
public:
    engine::UIImage* progressBar = nullptr;  // filled horizontally with the load's progress
    engine::UIText* caption = nullptr;

    void Start() override;
    void Update() override;

private:
    std::shared_ptr<engine::AsyncOperation> op_;
};
