#pragma once
// Developer log with levels, to stderr and to log.txt in the data folder.

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

namespace engine {

enum class LogLevel { Info, Warning, Error };

namespace Log {
void Write(LogLevel level, const std::string& message);
// Opens (appends to) the log file; until then and after Close, only stderr is written.
void OpenFile(const std::filesystem::path& file);
void Close();
// Lowest level that reaches stderr (the file gets everything). Tests quieten it.
void SetConsoleLevel(LogLevel level);
// Extra sink, e.g. for tests that check what was logged. Pass nullptr to remove.
void SetSink(std::function<void(LogLevel, const std::string&)> sink);
// Counts of what was written since start (or the last Reset), for soak checks.
int Count(LogLevel level);
void ResetCounts();

template <class... A>
std::string Concat(A&&... a) {
    std::ostringstream s;
    (s << ... << a);
    return s.str();
}
template <class... A> void Info(A&&... a) { Write(LogLevel::Info, Concat(std::forward<A>(a)...)); }
template <class... A> void Warning(A&&... a) { Write(LogLevel::Warning, Concat(std::forward<A>(a)...)); }
template <class... A> void Error(A&&... a) { Write(LogLevel::Error, Concat(std::forward<A>(a)...)); }
}  // namespace Log

}  // namespace engine
