/*
 * Keeps key state and turns key events into edges that last one frame. Presses and releases change
 * the held state at once but queue their edges, and NewFrame moves the queued edges and text to
 * where the game reads them. It then eases the two keyboard axes towards GetAxisRaw, so events
 * have to arrive before NewFrame to count in that frame.
 */
#include "platform/core/input.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Input::PressKey(KeyCode k) {
    size_t i = idx(k);
    // Repeated presses of a held key queue no new edge. A press and release between two frames
    // leaves held_ false but queues both edges, so a quick tap is still seen.
    if (!held_[i]) downNext_[i] = true;
    held_[i] = true;
}

void Input::ReleaseKey(KeyCode k) {
    size_t i = idx(k);
    if (held_[i]) upNext_[i] = true;
    held_[i] = false;
}

void Input::ReleaseAll() {
    // Going through ReleaseKey queues an up edge for each held key, which the next NewFrame shows.
    // The smoothed axes are left to glide back to 0.
    for (size_t i = 0; i < kCount; ++i)
        if (held_[i]) ReleaseKey(static_cast<KeyCode>(i));
    touches_.clear();
    pad_.clear();
}

bool Input::anyKeyDown() const {
    return std::any_of(down_.begin(), down_.end(), [](bool b) { return b; });
}

float Input::GetAxisRaw(const std::string& axis) const {
    float v = 0;
    if (axis == "Horizontal") {
        if (GetKey(KeyCode::RightArrow) || GetKey(KeyCode::D) || GetKey(KeyCode::JoystickDPadRight)) v += 1;
        if (GetKey(KeyCode::LeftArrow) || GetKey(KeyCode::A) || GetKey(KeyCode::JoystickDPadLeft)) v -= 1;
    } else if (axis == "Vertical") {
        if (GetKey(KeyCode::UpArrow) || GetKey(KeyCode::W) || GetKey(KeyCode::JoystickDPadUp)) v += 1;
        if (GetKey(KeyCode::DownArrow) || GetKey(KeyCode::S) || GetKey(KeyCode::JoystickDPadDown)) v -= 1;
    }
    // The stick wins only when pushed further than the keys: with no key held 0.3 gives 0.3, but a
    // held right key beats a stick at -1, since a tie keeps the key value.
    if (auto it = pad_.find(axis); it != pad_.end() && std::fabs(it->second) > std::fabs(v)) v = it->second;
    return std::clamp(v, -1.0f, 1.0f);
}

float Input::GetAxis(const std::string& axis) const {
    if (axis == "Horizontal" || axis == "Vertical") {
        auto it = smoothed_.find(axis);
        return it == smoothed_.end() ? 0.0f : it->second;
    }
    return GetAxisRaw(axis);
}

void Input::NewFrame(float dt) {
    down_ = downNext_;
    up_ = upNext_;
    downNext_ = {};
    upNext_ = {};
    text_ = std::move(textNext_);
    textNext_.clear();
    // Scroll has no queue as text does, so AddScroll has to run after this call to be seen in the
    // frame.
    scroll_ = 0;
    // Keyboard axes glide towards the pressed value at 3 units/s, and snap to 0 when
    // the direction reverses, as the usual keyboard axes do.
    for (const char* a : {"Horizontal", "Vertical"}) {
        float target = GetAxisRaw(a);
        float& s = smoothed_[a];
        // With dt 0.1 the step is 0.3: an axis at -0.6 whose target turns to 1 restarts at 0 and
        // reads 0.3 after this call.
        if (target != 0 && s != 0 && (target > 0) != (s > 0)) s = 0;
        float step = 3.0f * dt;
        if (std::fabs(target - s) <= step)
            s = target;
        else
            s += target > s ? step : -step;
    }
}

std::string KeyName(KeyCode k) {
    int i = static_cast<int>(k);
    // The range tests and offsets here need letters, digits and F keys to stay contiguous and in
    // order in KeyCode.
    if (k >= KeyCode::A && k <= KeyCode::Z) return std::string(1, static_cast<char>('A' + (i - static_cast<int>(KeyCode::A))));
    if (k >= KeyCode::Alpha0 && k <= KeyCode::Alpha9)
        return std::string(1, static_cast<char>('0' + (i - static_cast<int>(KeyCode::Alpha0))));
    if (k >= KeyCode::F1 && k <= KeyCode::F12) return "F" + std::to_string(i - static_cast<int>(KeyCode::F1) + 1);
    switch (k) {
        case KeyCode::Space: return "Space";
        case KeyCode::Return: return "Enter";
        case KeyCode::Escape: return "Escape";
        case KeyCode::Backspace: return "Backspace";
        case KeyCode::Tab: return "Tab";
        case KeyCode::UpArrow: return "Up";
        case KeyCode::DownArrow: return "Down";
        case KeyCode::LeftArrow: return "Left";
        case KeyCode::RightArrow: return "Right";
        // Keys without a name show their enum value, so Delete gives "Key42" and the number shifts
        // if enumerators are inserted before it.
        default: return "Key" + std::to_string(i);
    }
}

}  // namespace engine
