#pragma once
// The SDL2 window with its OpenGL 3.3 core context, and the input backend: every frame
// it pumps SDL's events into engine::Input (keys, mouse, touch, game controllers that come
// and go, the accelerometer, typed text), follows resizes and focus, turns a close request
// into Engine::Quit(0), and writes screenshots (F12, or one requested after some game time).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

struct MediaOptions {
    int width = 1280;   // px, window size
    int height = 720;   // px
    bool fullscreen = false;
    bool headless = true;  // no window, no GL, loopback sound
    // --screenshot-after SECONDS FILE: a PNG after that much game time, then quit.
    std::optional<float> screenshotAfter;  // s of game time
    std::filesystem::path screenshotFile;
    // --render-scale: the 3D view's scale for this run (0 automatic); unset: the settings'.
    std::optional<float> renderScale;
};

class Window : public Subsystem {
public:
    // Opens the window; throws std::runtime_error with SDL's message when it cannot.
    Window(Engine& e, const MediaOptions& o);
    ~Window() override;

    void BeginFrame() override;
    // Swaps the frame (after the renderer's overlay), writes due screenshots, then reads the
    // events that arrived, so that the next frame sees them.
    void EndFrame() override;

    bool focused() const { return focused_; }
    // Called with the new focus state when the window gains or loses focus.
    std::vector<std::function<void(bool)>> onFocusChanged;

    int width() const { return width_; }   // drawable pixels
    int height() const { return height_; }
    void SetFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }

    // Writes a PNG of the frame once `afterGameSeconds` of game time have passed (0: the
    // next frame). quitAfter ends the run with code 0 once written (1 if it failed).
    void RequestScreenshot(const std::filesystem::path& path, float afterGameSeconds, bool quitAfter = false);
    // Saves the current frame now (after it was drawn); false with a log error on failure.
    bool SaveScreenshot(const std::filesystem::path& path);
    const char* videoDriver() const;

    // Queues a key press or release as SDL's own event, so that it reaches engine::Input
    // through the event pump at the end of this frame, as a key on the keyboard would.
    // False for codes no keyboard key carries (gamepad, mouse) or when SDL refuses it.
    bool InjectKey(KeyCode key, bool down);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Engine& engine_;
    int width_ = 0, height_ = 0;
    bool focused_ = true;
    bool fullscreen_ = false;
};

// Writes RGBA8 pixels (bottom row first) as a PNG; false when the file cannot be written.
bool WritePNG(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgbaBottomUp);

// Creates the media subsystems in frame order: window, renderer, audio, UI event system.
// Headless: audio (loopback) and the UI event system only. Throws std::runtime_error when a
// window was asked for and cannot be made.
void InitMediaSubsystems(Engine& e, const MediaOptions& o);

}  // namespace engine
