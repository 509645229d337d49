/*
 * Sends each log message to stderr, an optional file and an optional callback, and counts messages
 * by level. All functions share one State object and take its mutex, so they can be called from
 * several threads. Write does its output under that lock but calls the callback after releasing
 * it.
 */
#include "platform/core/log.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>

namespace engine::Log {
namespace {
struct State {
    std::mutex mu;  // the log may be written from the audio thread
    std::ofstream file;
    LogLevel consoleLevel = LogLevel::Info;
    // Empty until SetSink is called, and Write skips it while it is empty.
    std::function<void(LogLevel, const std::string&)> sink;
    std::array<int, 3> counts{};
};
State& state() {
    // Built on the first call, so logging works even from the constructors of other static
    // objects. The language makes this first construction thread-safe.
    static State s;
    return s;
}
const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}
}  // namespace

void Write(LogLevel level, const std::string& message) {
    auto& s = state();
    std::function<void(LogLevel, const std::string&)> sink;
    {
        std::lock_guard lock(s.mu);
        // The level is the array index, so counts needs one slot for each LogLevel value. A
        // message below the console level is counted too.
        ++s.counts[static_cast<size_t>(level)];
        std::string line = std::string("[") + LevelName(level) + "] " + message + "\n";
        if (level >= s.consoleLevel) std::cerr << line << std::flush;
        if (s.file.is_open()) {
            std::time_t t = std::time(nullptr);
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", std::localtime(&t));
            s.file << stamp << line << std::flush;
        }
        // Copied under the lock and called after it, because std::mutex is not recursive: a sink
        // that calls Count or SetSink would otherwise deadlock. A sink replaced meanwhile by
        // another thread may still get this message.
        sink = s.sink;
    }
    if (sink) sink(level, message);
}

void OpenFile(const std::filesystem::path& file) {
    auto& s = state();
    std::lock_guard lock(s.mu);
    // Opening a stream that is already open fails, so the previous file is closed first.
    if (s.file.is_open()) s.file.close();
    s.file.open(file, std::ios::app);
    // After a failed open the stream stays closed, and Write skips the file while stderr and the
    // sink keep working.
    if (!s.file) std::cerr << "[warning] cannot open the log file " << file << "\n";
}

void Close() {
    auto& s = state();
    std::lock_guard lock(s.mu);
    if (s.file.is_open()) s.file.close();
}

void SetConsoleLevel(LogLevel level) {
    auto& s = state();
    std::lock_guard lock(s.mu);
    s.consoleLevel = level;
}

void SetSink(std::function<void(LogLevel, const std::string&)> sink) {
    auto& s = state();
    std::lock_guard lock(s.mu);
    s.sink = std::move(sink);
}

int Count(LogLevel level) {
    auto& s = state();
    std::lock_guard lock(s.mu);
    return s.counts[static_cast<size_t>(level)];
}

void ResetCounts() {
    auto& s = state();
    std::lock_guard lock(s.mu);
    s.counts = {};
}

}  // namespace engine::Log
