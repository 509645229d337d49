#pragma once
// Timed routines: C++20 coroutines owned by a component and resumed by the engine once
// per frame, after the frame updates.
//
//   engine::Routine Countdown() {
//       co_await engine::WaitForSeconds{1.0f};   // scaled game time: stops while paused
//       co_await engine::NextFrame{};            // resumes on the next frame, paused or not
//       co_await engine::WaitUntil{[this] { return ready; }};
//   }
//   StartCoroutine(Countdown());
//
// A routine stops when its component is destroyed or its object deactivated; disabling
// the component alone leaves it running, as scripts expect.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

namespace engine {

struct WaitForSeconds {
    float seconds = 0;  // s of scaled game time
};
struct WaitForSecondsRealtime {
    float seconds = 0;  // s of unscaled time
};
struct NextFrame {};
struct WaitUntil {
    std::function<bool()> condition;
};

class Routine;

namespace detail {
// What a suspended routine waits for; read by the scheduler each frame.
struct RoutineWait {
    enum class Kind { None, Seconds, Realtime, Frame, Until, Child } kind = Kind::None;
    float remaining = 0;
    std::function<bool()> condition;
    std::shared_ptr<struct RoutineState> child;
};
struct RoutineState {
    std::coroutine_handle<> handle;
    RoutineWait wait;
    bool done = false;
    bool cancelled = false;
    long setFrame = -1;  // frame in which the current wait began
    ~RoutineState();
};
}  // namespace detail

// Handle to a started routine; `co_await handle` waits until it ends.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
    bool running() const { return state_ && !state_->done && !state_->cancelled; }
    const std::shared_ptr<detail::RoutineState>& state() const { return state_; }

private:
    std::shared_ptr<detail::RoutineState> state_;
};

class Routine {
public:
    struct promise_type {
        std::weak_ptr<detail::RoutineState> state;
        std::shared_ptr<detail::RoutineState> pending;  // until the engine takes it
        Routine get_return_object();
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { throw; }

        template <class W>
        struct Awaiter {
            promise_type* p;
            W w;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) noexcept;
            void await_resume() const noexcept {}
        };
        Awaiter<WaitForSeconds> await_transform(WaitForSeconds w) { return {this, w}; }
        Awaiter<WaitForSecondsRealtime> await_transform(WaitForSecondsRealtime w) { return {this, w}; }
        Awaiter<NextFrame> await_transform(NextFrame w) { return {this, w}; }
        Awaiter<WaitUntil> await_transform(WaitUntil w) { return {this, std::move(w)}; }
        Awaiter<RoutineHandle> await_transform(RoutineHandle w) { return {this, std::move(w)}; }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : state_(std::move(o.state_)) {}
    Routine& operator=(Routine&& o) noexcept { state_ = std::move(o.state_); return *this; }
    std::shared_ptr<detail::RoutineState> release() { return std::move(state_); }

private:
    explicit Routine(std::shared_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::RoutineState> state_;
};

inline Routine Routine::promise_type::get_return_object() {
    auto s = std::make_shared<detail::RoutineState>();
    s->handle = std::coroutine_handle<promise_type>::from_promise(*this);
    s->wait.kind = detail::RoutineWait::Kind::Frame;  // the first step runs at once when started
    state = s;
    return Routine(s);
}

template <class W>
void Routine::promise_type::Awaiter<W>::await_suspend(std::coroutine_handle<>) noexcept {
    auto s = p->state.lock();
    if (!s) return;
    using K = detail::RoutineWait::Kind;
    detail::RoutineWait wait;
    if constexpr (std::is_same_v<W, WaitForSeconds>) {
        wait.kind = K::Seconds;
        wait.remaining = w.seconds;
    } else if constexpr (std::is_same_v<W, WaitForSecondsRealtime>) {
        wait.kind = K::Realtime;
        wait.remaining = w.seconds;
    } else if constexpr (std::is_same_v<W, NextFrame>) {
        wait.kind = K::Frame;
    } else if constexpr (std::is_same_v<W, WaitUntil>) {
        wait.kind = K::Until;
        wait.condition = std::move(w.condition);
    } else {
        wait.kind = K::Child;
        wait.child = w.state();
    }
    s->wait = std::move(wait);
}

}  // namespace engine
