#pragma once
// Small components of the menu scene: the turning car display, the coins line, the
// frame-time display and the focus mark of the menu's controls.

#include <string>

#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

// Turns its object about its own up axis at a steady 20 degrees a second.
class menuCar : public engine::Behaviour<menuCar> {
public:
    static constexpr float kTurnRate = 20;  // degrees/s
    void Update() override;
};

// Shows the player's coins.
class totalCoins : public engine::Behaviour<totalCoins> {
public:
    engine::UIText* tc = nullptr;
    void Update() override;
};

// The frame time, smoothed, drawn at the top-left corner; F3 shows and hides it.
class FPSDisplay : public engine::Behaviour<FPSDisplay> {
public:
    bool visible = false;   // F3 toggles
    float deltaTime = 0;    // s, smoothed frame time
    float msec = 0;         // ms
    float fps = 0;          // frames/s
    std::string text;

    void Update() override;
    void OnGUI() override;
};

class mainMenu;

// Keeps the keyboard/gamepad focus on the screen in front: when the focused control goes
// away or is switched off, the first control of the open message or panel takes it.
class menuFocusKeeper : public engine::Behaviour<menuFocusKeeper> {
public:
    mainMenu* menu = nullptr;
    void LateUpdate() override;
};

// Lights up a control of the menu while it holds the keyboard/gamepad focus: the
// background brightens and an accent bar shows at its left edge.
class menuFocusMark : public engine::Behaviour<menuFocusMark> {
public:
    engine::Selectable* target = nullptr;
    engine::UIImage* background = nullptr;
    engine::GameObject* accent = nullptr;
    engine::Color normal;
    engine::Color focused;

    void LateUpdate() override;
    void RemapReferences(const engine::CloneMap& m) override {
        target = m(target);
        background = m(background);
        accent = m(accent);
    }
};
