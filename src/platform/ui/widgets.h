#pragma once
// UI widgets. Each sits on an object with a UIRect below a Canvas. Graphics (text, image)
// draw; selectables (button, toggle, slider, input field) take pointer presses and
// keyboard/gamepad focus through the UIEventSystem.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/render/font.h"
#include "platform/render/texture.h"
#include "platform/ui/canvas.h"

namespace engine {

// Listeners called in the order added. A listener may add or remove listeners; the
// change applies from the next Invoke.
template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;
    void AddListener(Listener l) { listeners_.push_back(std::move(l)); }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    void Invoke(Args... args) const {
        auto copy = listeners_;
        for (auto& l : copy)
            if (l) l(args...);
    }

private:
    std::vector<Listener> listeners_;
};

// A press, move or release of one pointer (the mouse is pointer -1, fingers use their id).
struct PointerEvent {
    int pointerId = -1;
    Vector2 position;  // window pixels, origin bottom-left
    Vector2 delta;     // pixels moved since the last event of this pointer
};

// A component that wants pointer events on its object (or on a child that is hit).
// The game's touch buttons implement it alongside their Behaviour base.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    // Released over the object it was pressed on.
    virtual void OnPointerClick(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    // Whether this handler takes pointer events now (a greyed button does not).
    virtual bool acceptsPointer() const { return true; }
};

// ---- Graphics

class UIGraphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;  // takes pointer hits (and blocks what lies beneath)
    // Multiplied with color when drawn; selectables set it from their state.
    Color stateTint = Color::white();
    Color drawColor() const {
        return {color.r * stateTint.r, color.g * stateTint.g, color.b * stateTint.b, color.a * stateTint.a};
    }
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class UIImage : public Behaviour<UIImage, UIGraphic> {
public:
    std::shared_ptr<Texture> sprite;  // null: plain colour
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;        // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial: 0 bottom
    float fillAmount = 1;      // 0..1, shown share when Filled
    bool fillClockwise = true;  // Radial360

    void SetAlpha(float a) { color.a = a; }
};

enum class HorizontalWrap { Wrap, Overflow };

class UIText : public Behaviour<UIText, UIGraphic> {
public:
    UIText() { raycastTarget = false; }
    std::string text;       // '\n' breaks lines
    float fontSize = 24;    // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrap horizontalOverflow = HorizontalWrap::Wrap;
    float lineSpacing = 1;
    std::shared_ptr<Font> font;  // null: the default font
};

// ---- Selectables

struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};  // focused by keyboard/gamepad
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

class Selectable : public Component, public PointerHandler {
public:
    bool interactable = true;
    ColorBlock colors;
    UIGraphic* targetGraphic = nullptr;  // tinted by the state; found on the object when empty

    bool IsInteractable() const;  // interactable, active and enabled
    bool isPressed() const { return pressCount_ > 0; }
    bool isFocused() const;
    // Focus this widget for keyboard/gamepad navigation.
    void Select();

    bool acceptsPointer() const override { return IsInteractable(); }
    void OnPointerDown(const PointerEvent&) override;
    void OnPointerUp(const PointerEvent&) override;

    // Enter / gamepad A while focused.
    virtual void OnSubmit() {}
    // Left/right while focused; true when the widget used it (a slider), so focus stays.
    virtual bool OnMoveHorizontal(int /*dir*/) { return false; }

    void Awake() override;
    void LateUpdate() override;  // applies the state tint
    void OnDisable() override;
    void RemapReferences(const CloneMap& m) override { targetGraphic = m(targetGraphic); }

    // Pointers holding it down (several fingers at once).
    int pressCount() const { return pressCount_; }

protected:
    int pressCount_ = 0;
};

class Button : public Behaviour<Button, Selectable> {
public:
    UIEvent<> onClick;
    void OnPointerClick(const PointerEvent&) override;
    void OnSubmit() override;
    // Clicks as a press and release would, when interactable.
    void Click();
    // The caption text below the button, if any.
    UIText* caption() const { return GetComponentInChildren<UIText>(true); }
};

class Toggle : public Behaviour<Toggle, Selectable> {
public:
    UIGraphic* graphic = nullptr;  // the check mark, shown while on
    UIEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // Sets the state and calls the listeners when it changes.
    void SetIsOn(bool on);
    // Sets the state without calling the listeners (restoring a saved option).
    void SetIsOnWithoutNotify(bool on);

    void OnPointerClick(const PointerEvent&) override;
    void OnSubmit() override;
    void Start() override;
    void RemapReferences(const CloneMap& m) override {
        Selectable::RemapReferences(m);
        graphic = m(graphic);
    }

private:
    void ShowGraphic();
    bool isOn_ = true;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Behaviour<Slider, Selectable> {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    UIRect* fillRect = nullptr;    // stretched from the start to the value
    UIRect* handleRect = nullptr;  // placed at the value
    float keyStep = 0.1f;          // share of the range one left/right press moves
    UIEvent<float> onValueChanged;

    float value() const { return value_; }
    float normalizedValue() const;
    void SetValue(float v);  // clamped (and rounded with wholeNumbers); listeners on change
    void SetValueWithoutNotify(float v);

    void OnPointerDown(const PointerEvent&) override;
    void OnDrag(const PointerEvent&) override;
    bool OnMoveHorizontal(int dir) override;
    void LateUpdate() override;
    void RemapReferences(const CloneMap& m) override {
        Selectable::RemapReferences(m);
        fillRect = m(fillRect);
        handleRect = m(handleRect);
    }

private:
    void SetFromPointer(Vector2 p);
    void UpdateVisuals();
    float value_ = 0;
};

class InputField : public Behaviour<InputField, Selectable> {
public:
    UIText* textComponent = nullptr;  // shows the text
    UIText* placeholder = nullptr;    // shown while the text is empty
    int characterLimit = 0;           // 0: none; counted in characters, not bytes
    UIEvent<std::string> onValueChanged;
    UIEvent<std::string> onEndEdit;  // editing ended (Enter, a click elsewhere, focus moved)

    const std::string& text() const { return text_; }
    void SetText(const std::string& t);  // listeners of onValueChanged on change
    bool isEditing() const { return editing_; }
    void StartEditing();
    void EndEditing();

    void OnPointerClick(const PointerEvent&) override;
    void OnSubmit() override;
    void Update() override;  // typing, Backspace, Enter while editing
    void LateUpdate() override;
    void OnDisable() override;
    void RemapReferences(const CloneMap& m) override {
        Selectable::RemapReferences(m);
        textComponent = m(textComponent);
        placeholder = m(placeholder);
    }

private:
    std::string text_;
    bool editing_ = false;
    long editStartFrame_ = -1;
};

}  // namespace engine
