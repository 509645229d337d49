/*
 * Opens the SDL window with its OpenGL context and feeds SDL's events into the engine's Input.
 * Each frame BeginFrame settles vsync; after drawing, EndFrame takes due screenshots, swaps, then
 * empties the event queue and hands touches, axes and acceleration to Input for the next frame.
 * Positions are converted from SDL's top-left origin to bottom-left drawable pixels on the way.
 * Impl keeps what must outlast one frame, such as open pads, finger ids and stick values. The GL
 * context is reference counted, so it can outlive the Window object. InitMediaSubsystems creates
 * the parts in the order they depend on.
 */
#include "platform/window/window.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <stdexcept>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "platform/audio/audio.h"
#include "platform/render/gl.h"
#include "platform/render/renderer.h"
#include "platform/ui/event_system.h"

namespace engine {

namespace {

KeyCode MapKey(SDL_Keycode k) {
    // Letters, digits and function keys map by offset, so their KeyCode values must stay
    // consecutive and in SDL's order: SDLK_c is A + 2.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return KeyCode::Escape;  // a phone's back key
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        default: return KeyCode::None;
    }
}

// The SDL key that MapKey turns into `kc`; SDLK_UNKNOWN for gamepad and mouse codes.
SDL_Keycode SDLKeyOf(KeyCode kc) {
    // A key given a case of its own in MapKey must be listed here too, or InjectKey cannot send
    // it. Keypad Enter and the phone's back key are left out because Return and Escape already
    // stand for the same codes.
    static const SDL_Keycode kNamed[] = {SDLK_SPACE,  SDLK_RETURN, SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_TAB,
                                         SDLK_DELETE, SDLK_UP,     SDLK_DOWN,   SDLK_LEFT,      SDLK_RIGHT,
                                         SDLK_LSHIFT, SDLK_RSHIFT, SDLK_LCTRL,  SDLK_RCTRL,     SDLK_LALT,
                                         SDLK_RALT};
    int c = static_cast<int>(kc);
    if (kc >= KeyCode::A && kc <= KeyCode::Z) return SDLK_a + (c - static_cast<int>(KeyCode::A));
    if (kc >= KeyCode::Alpha0 && kc <= KeyCode::Alpha9) return SDLK_0 + (c - static_cast<int>(KeyCode::Alpha0));
    if (kc >= KeyCode::F1 && kc <= KeyCode::F12) return SDLK_F1 + (c - static_cast<int>(KeyCode::F1));
    for (SDL_Keycode k : kNamed)
        if (MapKey(k) == kc) return k;
    return SDLK_UNKNOWN;
}

KeyCode MapButton(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return KeyCode::JoystickA;
        case SDL_CONTROLLER_BUTTON_B: return KeyCode::JoystickB;
        case SDL_CONTROLLER_BUTTON_X: return KeyCode::JoystickX;
        case SDL_CONTROLLER_BUTTON_Y: return KeyCode::JoystickY;
        case SDL_CONTROLLER_BUTTON_START: return KeyCode::JoystickStart;
        case SDL_CONTROLLER_BUTTON_BACK: return KeyCode::JoystickBack;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return KeyCode::JoystickLeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return KeyCode::JoystickRightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return KeyCode::JoystickDPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return KeyCode::JoystickDPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return KeyCode::JoystickDPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return KeyCode::JoystickDPadRight;
        default: return KeyCode::None;
    }
}

constexpr float kStickDeadZone = 0.2f;

float StickValue(Sint16 raw) {
    // Raw values run from -32768 to 32767, so the lowest one lands just below -1 and needs the
    // clamp. A raw 16384 is about 0.5 and comes out as (0.5 - 0.2) / 0.8 = 0.375.
    float v = static_cast<float>(raw) / 32767.0f;
    v = std::clamp(v, -1.0f, 1.0f);
    if (std::fabs(v) < kStickDeadZone) return 0;
    // Rescaled so that the value starts at 0 just outside the dead zone.
    return (v - std::copysign(kStickDeadZone, v)) / (1 - kStickDeadZone);
}

struct Screenshot {
    std::filesystem::path path;
    // An absolute game time, not a delay; EndFrame takes the shot on the first frame that reaches
    // it.
    float atGameTime;
    bool quitAfter;
};

}  // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Open controllers by instance id, closed on removal or in the destructor.
    std::map<SDL_JoystickID, SDL_GameController*> pads;
    SDL_Sensor* accel = nullptr;
    // Maps SDL's finger ids to the small ids the game sees; an entry lives only while the finger
    // is down.
    std::map<SDL_FingerID, int> fingerIds;
    // Kept between frames, because SDL reports a finger only when something about it changes.
    std::vector<Touch> touches;
    std::vector<Screenshot> shots;
    Vector2 mouseDelta;
    // Last known positions, held because SDL sends axis events only on change. Connected pads all
    // write to the same values, so the latest event wins.
    float stickX = 0, stickY = 0;
    float triggerL = 0, triggerR = 0;
    // Differs from both values BeginFrame can ask for, so the first frame always sets the
    // interval.
    int swapInterval = -2;
};

bool WritePNG(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgbaBottomUp) {
    // Refuses empty sizes and buffers too short for width * height RGBA pixels, since the writer
    // would read past the end.
    if (width <= 0 || height <= 0 || rgbaBottomUp.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return false;
    // PNG rows go top first.
    const uint8_t* last = rgbaBottomUp.data() + static_cast<size_t>(height - 1) * static_cast<size_t>(width) * 4;
    // The negative stride walks from the last stored row back to the first, which flips the
    // picture without a copy. For 4 x 3 pixels a row is 16 bytes, so writing starts at byte 32 and
    // steps back by 16.
    return stbi_write_png(path.string().c_str(), width, height, 4, last, -width * 4) != 0;
}

Window::Window(Engine& e, const MediaOptions& o) : impl_(std::make_unique<Impl>()), engine_(e) {
    // Without a display SDL would quietly pick an invisible window: say so instead.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if ((!driver || !*driver) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        throw std::runtime_error(
            "No display to open a window on: run with --headless, under xvfb-run -a, or with "
            "SDL_VIDEODRIVER=offscreen");
    // With both conversions off, a finger arrives only as a finger and the mouse only as a mouse;
    // otherwise one tap would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the engine handles SIGINT/SIGTERM itself
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("Cannot start SDL video: ") + SDL_GetError());
    // Game controllers and sensors are optional.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    // The results of these two calls are ignored on purpose: a machine without pads or sensors
    // still gets its window.
    SDL_InitSubSystem(SDL_INIT_SENSOR);

    // SDL reads these attributes when the window and context are created, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    int w = std::clamp(o.width, 64, 16384), h = std::clamp(o.height, 64, 16384);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    fullscreen_ = o.fullscreen;
    Impl& I = *impl_;
    I.window = SDL_CreateWindow("Dustline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!I.window) {
        // A constructor that throws does not run its destructor, so each failure from here on
        // undoes by hand what was opened before it. The error text is copied first because the
        // cleanup calls may replace it.
        std::string err = SDL_GetError();
        SDL_Quit();
        throw std::runtime_error("Cannot open the window: " + err);
    }
    I.context = SDL_GL_CreateContext(I.window);
    if (!I.context) {
        std::string err = SDL_GetError();
        SDL_DestroyWindow(I.window);
        SDL_Quit();
        throw std::runtime_error("Cannot create an OpenGL 3.3 core context: " + err);
    }
    std::string glErr;
    // Needs a current context, which SDL_GL_CreateContext has just provided.
    if (!gl::LoadGL(&glErr)) {
        SDL_GL_DeleteContext(I.context);
        SDL_DestroyWindow(I.window);
        SDL_Quit();
        throw std::runtime_error(glErr);
    }
    SDL_Window* win = I.window;
    SDL_GLContext ctx = I.context;
    // Captures plain copies of the handles, not impl_, because the last holder may let go after
    // this Window and its Impl are gone.
    gl::SetContextDestroyer([win, ctx] {
        SDL_GL_DeleteContext(ctx);
        SDL_DestroyWindow(win);
        // Closes the display connection too, so that a later window may open on another.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    });
    // The window's own hold on the context, given back by ReleaseContext in the destructor.
    gl::RetainContext();
    Log::Info("Window ", w, "x", h, " on ", SDL_GetCurrentVideoDriver(), ", OpenGL ",
              reinterpret_cast<const char*>(gl::glGetString(GL_VERSION)), " (",
              reinterpret_cast<const char*>(gl::glGetString(GL_RENDERER)), ")");

    // Takes the first accelerometer that opens; if none does, accel stays null and EndFrame leaves
    // the acceleration alone.
    for (int i = 0; i < SDL_NumSensors(); ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
            I.accel = SDL_SensorOpen(i);
            if (I.accel) break;
        }
    SDL_StartTextInput();
    // On high-density displays the drawable has more pixels than the window has units, and
    // rendering and input both work in drawable pixels.
    SDL_GL_GetDrawableSize(I.window, &width_, &height_);
    engine_.input().SetScreenSize({static_cast<float>(width_), static_cast<float>(height_)});
    // Devices already plugged in arrive as "added" events.
    EndFrame();
}

Window::~Window() {
    Impl& I = *impl_;
    // Pads and sensor are closed while their SDL subsystems still run; those are shut down at the
    // end.
    for (auto& [id, pad] : I.pads) SDL_GameControllerClose(pad);
    if (I.accel) SDL_SensorClose(I.accel);
    // The renderer may still hold the context; the last holder closes the window.
    gl::ReleaseContext();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
}

const char* Window::videoDriver() const { return SDL_GetCurrentVideoDriver(); }

// Queues a synthetic event instead of calling Input, so the key takes the same path as a real one
// and has no effect until EndFrame next polls. It returns false for codes without an SDL key, such
// as gamepad buttons, and when the queue refuses the event. It produces no text input.
bool Window::InjectKey(KeyCode key, bool down) {
    SDL_Keycode k = SDLKeyOf(key);
    if (k == SDLK_UNKNOWN) return false;
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.timestamp = SDL_GetTicks();
    ev.key.windowID = SDL_GetWindowID(impl_->window);
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // A repeat would be dropped by EndFrame before reaching PressKey.
    ev.key.repeat = 0;
    ev.key.keysym.sym = k;
    ev.key.keysym.scancode = SDL_GetScancodeFromKey(k);
    ev.key.keysym.mod = KMOD_NONE;
    if (SDL_PushEvent(&ev) < 0) {
        Log::Warning("A key event could not be queued: ", SDL_GetError());
        return false;
    }
    return true;
}

void Window::SetFullscreen(bool on) {
    // fullscreen_ follows only a successful switch, so the next Alt+Enter toggles from the real
    // state.
    if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
        fullscreen_ = on;
    else
        Log::Warning("Cannot switch fullscreen: ", SDL_GetError());
}

void Window::RequestScreenshot(const std::filesystem::path& path, float afterGameSeconds, bool quitAfter) {
    // A negative delay counts as zero. The shot is only queued here, and EndFrame saves it.
    impl_->shots.push_back({path, engine_.time() + std::max(0.0f, afterGameSeconds), quitAfter});
}

bool Window::SaveScreenshot(const std::filesystem::path& path) {
    auto* r = engine_.GetSubsystem<Renderer>();
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    if (r) {
        // The renderer fills in the size of what it read; without a renderer the window's back
        // buffer is read at the drawable size.
        px = r->ReadPixels(w, h);
    } else {
        w = width_;
        h = height_;
        px.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        gl::glFinish();
        gl::glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
    // Opaque pixels, whatever alpha the blending left.
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    if (!WritePNG(path, w, h, px)) {
        Log::Error("Cannot write the screenshot ", path.string());
        return false;
    }
    Log::Info("Screenshot written: ", path.string());
    return true;
}

void Window::BeginFrame() {
    // Vsync only while the game does not cap its own rate (it cannot be had under Xvfb).
    int want = engine_.targetFrameRate() > 0 ? 0 : 1;
    // Asks the driver only when the wish changes, not on every frame.
    if (want != impl_->swapInterval) {
        SDL_GL_SetSwapInterval(want);
        impl_->swapInterval = want;
    }
}

void Window::EndFrame() {
    Impl& I = *impl_;
    Input& in = engine_.input();

    // Screenshots of the frame just drawn, then show it. glFinish makes the frame time honest
    // on drivers whose swap returns before the frame is done.
    for (size_t i = 0; i < I.shots.size();) {
        // The small margin keeps float rounding from delaying a shot by a frame when the time is
        // just reached.
        if (engine_.time() + 1e-6f < I.shots[i].atGameTime) {
            ++i;
            continue;
        }
        // Copied because the entry is erased before the copy is used. The index stays put, as the
        // next shot has moved into this slot.
        Screenshot s = I.shots[i];
        I.shots.erase(I.shots.begin() + static_cast<long>(i));
        bool ok = SaveScreenshot(s.path);
        // A failed write ends the run with exit code 1, so a script waiting for the picture can
        // tell.
        if (s.quitAfter) engine_.Quit(ok ? 0 : 1);
    }
    gl::glFinish();
    // Swapping comes after the screenshots because the back buffer's contents are undefined once
    // it has been swapped.
    SDL_GL_SwapWindow(I.window);

    // Touches: fingers lifted last frame go; the others rest until they move.
    std::erase_if(I.touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    // A touch that began last frame also becomes Stationary here, so Began lasts exactly one frame
    // unless the touch ends sooner.
    for (auto& t : I.touches) t.phase = TouchPhase::Stationary;
    I.mouseDelta = {};

    int winW = 1, winH = 1;
    SDL_GetWindowSize(I.window, &winW, &winH);
    // Mouse events come in window units. A window 800 wide with a 1600 pixel drawable gives sx =
    // 2, so x = 100 becomes pixel 200.
    float sx = static_cast<float>(width_) / static_cast<float>(std::max(1, winW));
    float sy = static_cast<float>(height_) / static_cast<float>(std::max(1, winH));

    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT: engine_.Quit(0); break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    SDL_GL_GetDrawableSize(I.window, &width_, &height_);
                    in.SetScreenSize({static_cast<float>(std::max(1, width_)), static_cast<float>(std::max(1, height_))});
                    // The scale is worked out again at once because mouse events later in this
                    // same queue already use the new size.
                    SDL_GetWindowSize(I.window, &winW, &winH);
                    sx = static_cast<float>(width_) / static_cast<float>(std::max(1, winW));
                    sy = static_cast<float>(height_) / static_cast<float>(std::max(1, winH));
                } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST || ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    bool f = ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                    if (f != focused_) {
                        focused_ = f;
                        // Keys held while focus leaves would otherwise stay down.
                        if (!f) {
                            in.ReleaseAll();
                            I.touches.clear();
                            I.fingerIds.clear();
                        }
                        // Iterates over a copy, so a listener may add or remove listeners while it
                        // is being called.
                        auto listeners = onFocusChanged;
                        for (auto& l : listeners)
                            if (l) l(f);
                    }
                }
                break;
            case SDL_KEYDOWN: {
                SDL_Keycode k = ev.key.keysym.sym;
                // Alt+Enter is used up here, so the game gets no Return press from it.
                if (k == SDLK_RETURN && (ev.key.keysym.mod & KMOD_ALT)) {
                    if (!ev.key.repeat) SetFullscreen(!fullscreen_);
                    break;
                }
                // Repeats stop here, so Input sees one press for each time a key really goes down.
                if (ev.key.repeat) {
                    // Held Backspace keeps deleting in text fields.
                    if (k == SDLK_BACKSPACE) in.AddText("\b");
                    break;
                }
                // There is no break: the game receives F12 as well. The shot is taken in the next
                // EndFrame, because this frame has already been swapped.
                if (k == SDLK_F12) {
                    auto t = std::time(nullptr);
                    char name[64];
                    std::strftime(name, sizeof name, "screenshot-%Y%m%d-%H%M%S.png", std::localtime(&t));
                    RequestScreenshot(engine_.dataDir() / name, 0);
                }
                KeyCode kc = MapKey(k);
                if (kc != KeyCode::None) in.PressKey(kc);
                break;
            }
            case SDL_KEYUP: {
                KeyCode kc = MapKey(ev.key.keysym.sym);
                if (kc != KeyCode::None) in.ReleaseKey(kc);
                break;
            }
            case SDL_TEXTINPUT: in.AddText(ev.text.text); break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
                // SDL counts y from the top. With a 600 pixel high drawable and sy = 1, y = 100
                // becomes 500.
                in.SetMousePosition({static_cast<float>(ev.motion.x) * sx, static_cast<float>(height_) - static_cast<float>(ev.motion.y) * sy});
                // Added up, since one frame can bring several motion events; yrel is negated to
                // make upward movement positive.
                I.mouseDelta = I.mouseDelta + Vector2{static_cast<float>(ev.motion.xrel), static_cast<float>(-ev.motion.yrel)};
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (ev.button.which == SDL_TOUCH_MOUSEID) break;
                KeyCode kc = ev.button.button == SDL_BUTTON_LEFT    ? KeyCode::Mouse0
                             : ev.button.button == SDL_BUTTON_RIGHT ? KeyCode::Mouse1
                             : ev.button.button == SDL_BUTTON_MIDDLE ? KeyCode::Mouse2
                                                                     : KeyCode::None;
                // The position is updated even if no motion event came first, so the press is seen
                // where the button went down.
                in.SetMousePosition({static_cast<float>(ev.button.x) * sx, static_cast<float>(height_) - static_cast<float>(ev.button.y) * sy});
                if (kc != KeyCode::None) {
                    if (ev.type == SDL_MOUSEBUTTONDOWN)
                        in.PressKey(kc);
                    else
                        in.ReleaseKey(kc);
                }
                break;
            }
            case SDL_MOUSEWHEEL: in.AddScroll(static_cast<float>(ev.wheel.y)); break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // SDL gives finger positions as shares from 0 to 1, so they are multiplied by the
                // drawable size directly and need no sx or sy.
                Vector2 p{ev.tfinger.x * static_cast<float>(width_), (1 - ev.tfinger.y) * static_cast<float>(height_)};
                auto it = I.fingerIds.find(ev.tfinger.fingerId);
                // A moving finger without an id, for example one still down after losing focus
                // cleared the table, starts a new touch. Lifting such a finger is ignored, as the
                // game has no touch to end.
                if (ev.type == SDL_FINGERDOWN || it == I.fingerIds.end()) {
                    if (ev.type == SDL_FINGERUP) break;
                    // The smallest id no finger holds, so ids read 0, 1, 2 as on phones.
                    int id = 0;
                    // Tries ids upwards until none matches: with 0 and 2 held, 0 is taken and 1 is
                    // chosen. The inner break leaves before the loop can increment the free id.
                    for (bool taken = true; taken; ++id) {
                        taken = false;
                        for (auto& [k, v] : I.fingerIds) taken = taken || v == id;
                        if (!taken) break;
                    }
                    I.fingerIds[ev.tfinger.fingerId] = id;
                    I.touches.push_back({id, p, TouchPhase::Began});
                    break;
                }
                int id = it->second;
                for (auto& t : I.touches)
                    if (t.fingerId == id) {
                        // A finger that lands and moves within one frame stays Began, so the game
                        // does not miss its start, while lifting overrides either phase.
                        t.position = p;
                        if (ev.type == SDL_FINGERUP)
                            t.phase = TouchPhase::Ended;
                        else if (t.phase != TouchPhase::Began)
                            t.phase = TouchPhase::Moved;
                    }
                // Only the id mapping goes now; the touch stays listed as Ended for the coming
                // frame and is dropped in the next EndFrame.
                if (ev.type == SDL_FINGERUP) I.fingerIds.erase(it);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which)) {
                    // The added event carries a device index while the removed event carries an
                    // instance id, so pads are stored under the instance id.
                    SDL_JoystickID jid = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                    // SDL counts opens of the same device, so closing here gives back only the
                    // extra one and the stored pad stays usable.
                    if (I.pads.count(jid))
                        SDL_GameControllerClose(pad);
                    else {
                        I.pads[jid] = pad;
                        Log::Info("Game controller connected: ", SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?");
                    }
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (auto it = I.pads.find(ev.cdevice.which); it != I.pads.end()) {
                    SDL_GameControllerClose(it->second);
                    I.pads.erase(it);
                    Log::Info("Game controller disconnected");
                    // Whatever it held is let go.
                    for (int b = static_cast<int>(KeyCode::JoystickA); b <= static_cast<int>(KeyCode::JoystickDPadRight); ++b)
                        in.ReleaseKey(static_cast<KeyCode>(b));
                    // No further axis events come from the removed pad, so a stick held at that
                    // moment would otherwise stay deflected.
                    I.stickX = I.stickY = 0;
                    I.triggerL = I.triggerR = 0;
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                KeyCode kc = MapButton(ev.cbutton.button);
                if (kc == KeyCode::None) break;
                if (ev.type == SDL_CONTROLLERBUTTONDOWN)
                    in.PressKey(kc);
                else
                    in.ReleaseKey(kc);
                break;
            }
            case SDL_CONTROLLERAXISMOTION:
                if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) I.stickX = StickValue(ev.caxis.value);
                // SDL's stick y grows downwards; the sign is turned so that up is positive.
                if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) I.stickY = -StickValue(ev.caxis.value);
                // Triggers rest at 0 and press towards 1: throttle and brake.
                if (ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) I.triggerR = std::max(0.0f, StickValue(ev.caxis.value));
                if (ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) I.triggerL = std::max(0.0f, StickValue(ev.caxis.value));
                break;
            default: break;
        }
    }
    // State is handed over once the queue is empty, and the axes are written even when zero so
    // that a released stick or a resting mouse returns to 0.
    in.SetTouches(I.touches);
    in.SetGamepadAxis("Horizontal", I.stickX);
    in.SetGamepadAxis("Vertical", I.stickY);
    in.SetGamepadAxis("RightTrigger", I.triggerR);
    in.SetGamepadAxis("LeftTrigger", I.triggerL);
    // Mouse axes: the usual 0.1 per pixel moved.
    in.SetGamepadAxis("Mouse X", I.mouseDelta.x * 0.1f);
    in.SetGamepadAxis("Mouse Y", I.mouseDelta.y * 0.1f);
    if (I.accel) {
        float d[3] = {0, 0, 0};
        // A failed read passes nothing on, instead of reporting the zeros in d as a real
        // measurement.
        if (SDL_SensorGetData(I.accel, d, 3) == 0)
            // SDL gives m/s² with +Y up for an upright device; the game reads g with the
            // device pulling towards the ground (upright: y = -1).
            in.SetAcceleration({-d[0] / SDL_STANDARD_GRAVITY, -d[1] / SDL_STANDARD_GRAVITY, -d[2] / SDL_STANDARD_GRAVITY});
    }
}

void InitMediaSubsystems(Engine& e, const MediaOptions& o) {
    // Either the option or the engine itself can make the run headless. No window or renderer is
    // created then, but audio and UI events still exist for the game to use.
    bool headless = o.headless || e.headless();
    if (headless) {
        // Fails at startup, because without a window no EndFrame would take the shot and the run
        // would not end by it.
        if (o.screenshotAfter)
            throw std::runtime_error("--screenshot-after needs a window: drop --headless (use xvfb-run -a where "
                                     "there is no display)");
        EnsureAudio(e);
        EnsureUIEventSystem(e);
        return;
    }
    // Frame order: the window's events are read first, the renderer's overlay is drawn
    // before the window swaps.
    auto* w = e.AddSubsystem(std::make_unique<Window>(e, o));
    // Must follow the window, whose constructor made the OpenGL context and loaded its functions.
    // The result may be null, hence the check before the scale override.
    Renderer* r = EnsureRenderer(e);
    if (r && o.renderScale) r->SetRenderScaleOverride(*o.renderScale);
    EnsureAudio(e);
    EnsureUIEventSystem(e);
    // The last argument makes the engine quit once the picture has been taken.
    if (o.screenshotAfter) w->RequestScreenshot(o.screenshotFile, *o.screenshotAfter, true);
}

}  // namespace engine
