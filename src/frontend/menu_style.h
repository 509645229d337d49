#pragma once
// Builders for the menu's widgets in one style: dark translucent panels, flat buttons that
// brighten with an amber bar while focused, white text. Positions are canvas units from
// the parent's top-left corner (x right, y down), which is how the screens are drawn up.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace frontend::style {

inline constexpr engine::Color kPanel{0.05f, 0.06f, 0.08f, 0.84f};
inline constexpr engine::Color kBackdrop{0, 0, 0, 0.6f};
inline constexpr engine::Color kButton{0.17f, 0.19f, 0.23f, 0.97f};
inline constexpr engine::Color kButtonFocus{0.31f, 0.34f, 0.41f, 1};
inline constexpr engine::Color kAccent{0.96f, 0.6f, 0.16f, 1};
inline constexpr engine::Color kText{0.95f, 0.95f, 0.96f, 1};
inline constexpr engine::Color kDim{0.68f, 0.7f, 0.74f, 1};

// Sizes and shades of one menu's controls, in canvas units. The defaults are the front
// end's; the garage draws its screens a little tighter and without the focus bar.
struct Look {
    engine::Color focused = kButtonFocus;  // background of the control holding the focus
    bool focusBar = true;                  // accent bar at a focused button's or toggle's left edge
    float disabledAlpha = 0.55f;           // opacity of a switched-off control
    // Panel: title and rule inset from the panel's sides.
    float panelInset = 28;
    float titleY = 18;
    float titleFont = 32;
    float ruleY = 66;
    float buttonFont = 26;
    // Toggle, slider and field rows: a label at the left, the control after it.
    float labelX = 22;
    float labelFont = 24;          // also a field's text
    float labelW = 180;            // slider and field rows
    float controlX = 210;          // left edge of a slider's track or a field's box
    float trackRight = 28;         // gap right of a slider's track
    bool sliderHandle = true;
    float fieldRight = 28;         // gap right of a field's box
    float fieldInsetY = 8;         // field box from the row's top and bottom
    float fieldPad = 12;           // text inset inside a field's box
    float toggleLabelCut = 110;    // row width the toggle's label leaves to its box
    float toggleBoxInset = 10;     // box from the row's top and bottom
    float toggleBoxRight = 18;     // box from the row's right edge
    float checkInset = 6;          // check mark inside the box
};
inline constexpr Look kFrontLook{};

// An empty node with a rectangle at (x, y) from the parent's top-left, w × h.
engine::GameObject* Node(engine::GameObject& parent, const std::string& name, float x, float y, float w, float h);
// A node that fills its parent.
engine::GameObject* Fill(engine::GameObject& parent, const std::string& name);
engine::UIImage* Image(engine::GameObject& parent, const std::string& name, float x, float y, float w, float h,
                       engine::Color c);
// An image that lets pointer hits through to what lies beneath (rules, bars, pictures).
engine::UIImage* Decor(engine::GameObject& parent, const std::string& name, float x, float y, float w, float h,
                       engine::Color c);
engine::UIText* Text(engine::GameObject& parent, const std::string& name, const std::string& text, float x, float y,
                     float w, float h, float size = 24, engine::TextAnchor align = engine::TextAnchor::MiddleLeft,
                     engine::Color c = kText);
// A panel with a title line; returns the panel's root.
engine::GameObject* Panel(engine::GameObject& parent, const std::string& name, const std::string& title, float x,
                          float y, float w, float h, const Look& look = kFrontLook);
// fontSize: the look's button font when not given.
engine::Button* MakeButton(engine::GameObject& parent, const std::string& name, const std::string& caption, float x,
                           float y, float w, float h, std::function<void()> onClick,
                           std::optional<float> fontSize = std::nullopt, const Look& look = kFrontLook);
engine::Toggle* MakeToggle(engine::GameObject& parent, const std::string& name, const std::string& label, float x,
                           float y, float w, float h, std::function<void(bool)> onChange,
                           const Look& look = kFrontLook);
engine::Slider* MakeSlider(engine::GameObject& parent, const std::string& name, const std::string& label, float x,
                           float y, float w, float h, std::function<void(float)> onChange,
                           const Look& look = kFrontLook);
engine::InputField* MakeInput(engine::GameObject& parent, const std::string& name, const std::string& label, float x,
                              float y, float w, float h, std::function<void(const std::string&)> onEndEdit,
                              const Look& look = kFrontLook);

// A modal message: a full-screen dim backdrop with a centred box, its text and a row of
// buttons along the bottom. Starts hidden.
struct MessageButton {
    std::string name;
    std::string caption;
    std::function<void()> onClick;
};
engine::GameObject* Message(engine::GameObject& canvas, const std::string& name, const std::string& text,
                            const std::vector<MessageButton>& buttons, engine::UIText** textOut = nullptr,
                            std::vector<engine::Button*>* buttonsOut = nullptr);

}  // namespace frontend::style
