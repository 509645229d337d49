/*
 * Implements how widgets react to pointer, keyboard and gamepad input and how they show their
 * state. Handlers change a value through a setter, which stores it, updates the visuals and then
 * calls the listeners if something changed. The WithoutNotify variants stop before the listeners.
 * LateUpdate then writes tints, slider anchors and field text from the stored state, so it
 * overwrites what other code put there earlier in the frame. Overrides of LateUpdate, OnDisable
 * and the slider's OnPointerDown call the Selectable version first, because it keeps the press
 * count and tint.
 */
#include "platform/ui/widgets.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/event_system.h"

namespace engine {

// ---- Selectable

bool Selectable::IsInteractable() const { return interactable && isActiveAndEnabled(); }

// Only looks the event system up, while Select creates it when needed; without one, nothing is
// focused.
bool Selectable::isFocused() const {
    auto* e = gameObject() ? gameObject()->engine() : nullptr;
    auto* es = e ? e->GetSubsystem<UIEventSystem>() : nullptr;
    return es && es->focused() == this;
}

void Selectable::Select() {
    if (auto* e = gameObject() ? gameObject()->engine() : nullptr) EnsureUIEventSystem(*e).SetFocus(this);
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<UIGraphic>();
}

void Selectable::OnPointerDown(const PointerEvent&) { ++pressCount_; }

// OnDisable zeroes the count while a finger may still be down, so a late release must not push it
// below zero.
void Selectable::OnPointerUp(const PointerEvent&) { pressCount_ = std::max(0, pressCount_ - 1); }

void Selectable::OnDisable() { pressCount_ = 0; }

void Selectable::LateUpdate() {
    // The state tint: greyed when not interactable, darker while held, lighter when focused.
    Color tint = colors.normalColor;
    bool on = IsInteractable();
    if (!on)
        tint = colors.disabledColor;
    else if (pressCount_ > 0)
        tint = colors.pressedColor;
    else if (isFocused())
        tint = colors.highlightedColor;
    // This sets stateTint and leaves the graphic's own color alone; drawColor multiplies the two.
    if (targetGraphic) targetGraphic->stateTint = tint;
    // Captions and other texts below fade with a greyed widget.
    for (UIText* t : GetComponentsInChildren<UIText>(true))
        if (t != targetGraphic) t->stateTint = on ? Color::white() : Color{1, 1, 1, 0.5f};
}

// ---- Button

void Button::OnPointerClick(const PointerEvent&) {
    if (IsInteractable()) onClick.Invoke();
}

void Button::OnSubmit() { Click(); }

void Button::Click() {
    if (IsInteractable()) onClick.Invoke();
}

// ---- Toggle

void Toggle::SetIsOn(bool on) {
    // Stopping on an equal value also ends the loop when a listener sets the same state again.
    if (on == isOn_) return;
    isOn_ = on;
    ShowGraphic();
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (graphic) graphic->SetEnabled(isOn_);
}

void Toggle::Start() { ShowGraphic(); }

void Toggle::OnPointerClick(const PointerEvent&) {
    if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::OnSubmit() {
    if (IsInteractable()) SetIsOn(!isOn_);
}

// ---- Slider

float Slider::normalizedValue() const {
    // Value 5 in a range of 0 to 20 gives 0.25; an empty or reversed range gives 0 instead of
    // dividing by zero.
    return maxValue > minValue ? Mathf::Clamp01((value_ - minValue) / (maxValue - minValue)) : 0.0f;
}

void Slider::SetValueWithoutNotify(float v) {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN has to go before the clamp, since comparisons with it are false and it could pass
    // straight through.
    if (std::isnan(v)) v = lo;
    v = Mathf::Clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    value_ = v;
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    float before = value_;
    SetValueWithoutNotify(v);
    // Compares what was stored, not what was asked for, so pushing past an end that is already
    // reached notifies nobody.
    if (value_ != before) onValueChanged.Invoke(value_);
}

void Slider::SetFromPointer(Vector2 p) {
    auto* r = GetComponent<UIRect>();
    if (!r || !IsInteractable()) return;
    // For a slider starting at x = 100, 200 wide, with range 0 to 10, a pointer at 150 gives t =
    // 0.25 and value 2.5; RightToLeft gives 0.75 and 7.5.
    Rect sr = r->screenRect();
    float t = 0;
    switch (direction) {
        case SliderDirection::LeftToRight: t = sr.width > 0 ? (p.x - sr.x) / sr.width : 0; break;
        case SliderDirection::RightToLeft: t = sr.width > 0 ? 1 - (p.x - sr.x) / sr.width : 0; break;
        case SliderDirection::BottomToTop: t = sr.height > 0 ? (p.y - sr.y) / sr.height : 0; break;
        case SliderDirection::TopToBottom: t = sr.height > 0 ? 1 - (p.y - sr.y) / sr.height : 0; break;
    }
    SetValue(minValue + (maxValue - minValue) * Mathf::Clamp01(t));
}

void Slider::OnPointerDown(const PointerEvent& e) {
    Selectable::OnPointerDown(e);
    SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerEvent& e) { SetFromPointer(e.position); }

bool Slider::OnMoveHorizontal(int dir) {
    if (!IsInteractable()) return false;
    if (direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom) return false;
    int sign = direction == SliderDirection::RightToLeft ? -dir : dir;
    float step = wholeNumbers ? 1.0f : (maxValue - minValue) * keyStep;
    SetValue(value_ + step * static_cast<float>(sign));
    // True even when the value was already at its end, so the move still counts as used.
    return true;
}

void Slider::UpdateVisuals() {
    // Works purely through anchors: at t = 0.25 a reversed slider fills from 0.75 to 1 and puts
    // its handle at 0.75.
    float t = normalizedValue();
    bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    if (fillRect) {
        if (horizontal) {
            fillRect->anchorMin = {reversed ? 1 - t : 0, 0};
            fillRect->anchorMax = {reversed ? 1 : t, 1};
        } else {
            fillRect->anchorMin = {0, reversed ? 1 - t : 0};
            fillRect->anchorMax = {1, reversed ? 1 : t};
        }
    }
    if (handleRect) {
        float at = reversed ? 1 - t : t;
        if (horizontal) {
            handleRect->anchorMin = {at, 0};
            handleRect->anchorMax = {at, 1};
        } else {
            handleRect->anchorMin = {0, at};
            handleRect->anchorMax = {1, at};
        }
    }
}

void Slider::LateUpdate() {
    Selectable::LateUpdate();
    // Repeated each frame so that direct writes to minValue, maxValue or direction show up without
    // a setter.
    UpdateVisuals();
}

// ---- InputField

namespace {
// Number of UTF-8 characters.
size_t CharCount(const std::string& s) {
    // Continuation bytes have the form 10xxxxxx and are not counted, so a two-byte letter counts
    // once.
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
// Removes the last UTF-8 character.
void PopChar(std::string& s) {
    // Drops continuation bytes from the end until the lead byte, or a plain ASCII byte, has gone
    // too.
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}
}  // namespace

void InputField::SetText(const std::string& t) {
    std::string v;
    // Keeps whole characters up to the limit; control characters are not text.
    size_t count = 0;
    for (size_t i = 0; i < t.size();) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        // The lead byte tells the length; a stray continuation byte counts as one. A sequence cut
        // off at the end is harmless to append, which stops at the end of the string.
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        if (c < 0x20 || c == 0x7F) {
            ++i;
            continue;
        }
        if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
        v.append(t, i, len);
        i += len;
        ++count;
    }
    if (v == text_) return;
    text_ = std::move(v);
    onValueChanged.Invoke(text_);
}

void InputField::StartEditing() {
    if (editing_ || !IsInteractable()) return;
    editing_ = true;
    // Remembered so that the Return press that opened the field through OnSubmit does not close it
    // in the same frame's Update.
    editStartFrame_ = gameObject() && gameObject()->engine() ? gameObject()->engine()->frameCount() : -1;
    Select();
}

void InputField::EndEditing() {
    if (!editing_) return;
    // Cleared before the listeners run, so a listener that calls EndEditing again returns at once.
    editing_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(const PointerEvent&) { StartEditing(); }

void InputField::OnSubmit() { StartEditing(); }

void InputField::OnDisable() {
    Selectable::OnDisable();
    EndEditing();
}

void InputField::Update() {
    if (!editing_) return;
    Input& in = engine().input();
    // Edits gather in a copy and go through SetText once, giving at most one onValueChanged from
    // here per frame.
    std::string t = text_;
    for (char ch : in.inputString()) {
        if (ch == '\b') {
            PopChar(t);
        } else if (ch == '\n' || ch == '\r') {
            // handled as Return below
        } else {
            if (characterLimit > 0 && CharCount(t) >= static_cast<size_t>(characterLimit)) continue;
            t.push_back(ch);
        }
    }
    // The window adds '\b' to the text only for key repeats; the first press arrives as a key
    // alone and is handled here.
    if (in.GetKeyDown(KeyCode::Backspace)) PopChar(t);
    SetText(t);
    bool started = engine().frameCount() == editStartFrame_;
    if (!started && (in.GetKeyDown(KeyCode::Return) || in.inputString().find('\n') != std::string::npos)) EndEditing();
}

void InputField::LateUpdate() {
    Selectable::LateUpdate();
    // A caret while editing, blinking twice a second.
    bool caret = editing_ && std::fmod(engine().unscaledTime(), 1.0f) < 0.5f;
    // The caret goes into the displayed text only and does not enter text_.
    if (textComponent) textComponent->text = text_ + (caret ? "|" : "");
    if (placeholder) placeholder->SetEnabled(text_.empty() && !editing_);
}

}  // namespace engine
