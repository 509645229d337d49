#pragma once
// Input state of one frame: keys, pointer and touches, gamepad axes and buttons, tilt.
// Backends (SDL, tests) feed it through the Set/Press/Release calls; the game reads it
// through the Get calls or the static facade in namespace engine::Inputs.

#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace engine {

enum class KeyCode {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Backspace, Tab, Delete,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    // Gamepad buttons, mapped like keys.
    JoystickA, JoystickB, JoystickX, JoystickY, JoystickStart, JoystickBack,
    JoystickLeftShoulder, JoystickRightShoulder, JoystickDPadUp, JoystickDPadDown,
    JoystickDPadLeft, JoystickDPadRight,
    Mouse0, Mouse1, Mouse2,
    Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;  // pixels, origin bottom-left
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // ---- Reading (the frame's state)
    bool GetKey(KeyCode k) const { return held_[idx(k)]; }
    bool GetKeyDown(KeyCode k) const { return down_[idx(k)]; }
    bool GetKeyUp(KeyCode k) const { return up_[idx(k)]; }
    bool anyKeyDown() const;
    // "Horizontal" and "Vertical": arrows/WASD and the left stick, −1..1, moving towards
    // the pressed value at 3 units a second as the engine's keyboard axes do;
    // GetAxisRaw gives the unsmoothed value.
    float GetAxis(const std::string& axis) const;
    float GetAxisRaw(const std::string& axis) const;
    bool GetMouseButton(int b) const { return GetKey(mouseKey(b)); }
    bool GetMouseButtonDown(int b) const { return GetKeyDown(mouseKey(b)); }
    bool GetMouseButtonUp(int b) const { return GetKeyUp(mouseKey(b)); }
    Vector2 mousePosition() const { return mouse_; }  // pixels, origin bottom-left
    float mouseScroll() const { return scroll_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& GetTouch(int i) const { return touches_.at(static_cast<size_t>(i)); }
    const std::vector<Touch>& touches() const { return touches_; }
    // Device tilt in g: x to the right, y up the screen, z out of it. Flat on a table: (0,0,-1).
    Vector3 acceleration() const { return accel_; }
    // Text typed this frame (UTF-8), for text inputs.
    const std::string& inputString() const { return text_; }
    // Screen size in pixels (set by the window; 1280×720 headless).
    Vector2 screenSize() const { return screen_; }

    // ---- Feeding
    void PressKey(KeyCode k);
    void ReleaseKey(KeyCode k);
    void SetMousePosition(Vector2 p) { mouse_ = p; }
    void AddScroll(float s) { scroll_ += s; }
    void SetTouches(std::vector<Touch> t) { touches_ = std::move(t); }
    void SetAcceleration(Vector3 a) { accel_ = a; }
    void SetGamepadAxis(const std::string& axis, float v) { pad_[axis] = v; }
    void AddText(const std::string& s) { textNext_ += s; }
    void SetScreenSize(Vector2 s) { screen_ = s; }
    // Starts a new frame: clears the down/up edges and typed text, advances the axes.
    void NewFrame(float unscaledDt);
    // Everything released (focus lost).
    void ReleaseAll();

private:
    static size_t idx(KeyCode k) { return static_cast<size_t>(k); }
    static KeyCode mouseKey(int b) { return b == 0 ? KeyCode::Mouse0 : (b == 1 ? KeyCode::Mouse1 : KeyCode::Mouse2); }
    static constexpr size_t kCount = static_cast<size_t>(KeyCode::Count);
    std::array<bool, kCount> held_{}, down_{}, up_{};
    std::array<bool, kCount> downNext_{}, upNext_{};  // edges that arrived since the last frame
    Vector2 mouse_;
    float scroll_ = 0;
    std::vector<Touch> touches_;
    Vector3 accel_{0, 0, -1};
    std::map<std::string, float> pad_;
    std::map<std::string, float> smoothed_;
    std::string text_, textNext_;
    Vector2 screen_{1280, 720};
};

// Name of a key as shown to a player ("A", "Space", "Escape").
std::string KeyName(KeyCode k);

}  // namespace engine
