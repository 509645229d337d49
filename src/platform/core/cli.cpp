/*
 * Turns the argument list into launch options in one pass from left to right, and supplies the
 * help text and the fallback data folder. A recognised option writes its own field of the result,
 * while the first problem puts a message into the error, which also ends the pass. Options read
 * before the bad one stay set, so a caller has to look at the error before using them. Nothing is
 * printed and nothing quits here: help and version are only flags for the caller.
 */
#include "platform/core/cli.h"

#include <charconv>
#include <cstdlib>

namespace engine {

namespace {
// Succeeds only when the whole string is one number that fits T: "12" passes, while "", " 12",
// "+12" and "12x" fail. With an unsigned T, "-1" fails too. After a failure `out` may be unset or
// hold the leading part, so read it only on true.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
    auto* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}
}  // namespace

// The text is kept by hand apart from the parser, so a new or changed option has to be edited in
// both places, as does the default window size, which LaunchOptions also holds.
std::string Usage(const std::string& program) {
    return "Usage: " + program +
           " [options]\n"
           "  --headless              run without a window or sound device\n"
           "  --data-dir DIR          folder for the save file, settings and log\n"
           "                          (default: $XDG_DATA_HOME/dustline or ~/.local/share/dustline)\n"
           "  --seed N                seed the game's random numbers (repeatable runs)\n"
           "  --scene NAME            start with this scene instead of the start scene\n"
           "  --race-type NAME        with --scene: run the track as this race variant\n"
           "  --autoplay SCENARIO     let the game play itself (see --help-autoplay in the README)\n"
           "  --difficulty N          AI strength 1..10 for the autoplay career (default 5)\n"
           "  --frames N              quit after N frames\n"
           "  --window WxH            window size in pixels (default 1280x720)\n"
           "  --fullscreen            start in fullscreen (Alt+Enter toggles)\n"
           "  --render-scale X        draw the 3D view at X of the window (0.5..1), 0: automatic\n"
           "                          (this run only; the setting RenderScale stays as it is)\n"
           "  --screenshot-after S FILE  write a PNG after S seconds of game time, then quit\n"
           "  --help                  show this help\n"
           "  --version               show the version\n";
}

// `args` must not include the program name, since the first entry is already parsed as an option.
// When an option is repeated, the last one wins.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    LaunchOptions& o = r.options;
    // Moves the caller's index onto the value, so the loop's own ++i then steps past it. The next
    // argument is taken whatever it looks like: "--scene --headless" names a scene "--headless".
    auto need = [&](size_t& i, const std::string& opt) -> const std::string* {
        if (i + 1 >= args.size()) {
            r.error = opt + " needs a value";
            return nullptr;
        }
        return &args[++i];
    };
    for (size_t i = 0; i < args.size() && r.error.empty(); ++i) {
        const std::string& a = args[i];
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--data-dir") {
            if (auto* v = need(i, a)) {
                if (v->empty()) r.error = "--data-dir needs a folder";
                else o.dataDir = *v;
            }
        } else if (a == "--seed") {
            if (auto* v = need(i, a)) {
                uint64_t s;
                if (ParseNumber(*v, s)) o.seed = s;
                else r.error = "--seed needs a whole number, not '" + *v + "'";
            }
        } else if (a == "--scene") {
            if (auto* v = need(i, a)) o.scene = *v;
        } else if (a == "--race-type") {
            if (auto* v = need(i, a)) o.raceType = *v;
        } else if (a == "--autoplay") {
            if (auto* v = need(i, a)) o.autoplay = *v;
        } else if (a == "--difficulty") {
            if (auto* v = need(i, a)) {
                int d;
                if (ParseNumber(*v, d) && d >= 1 && d <= 10) o.difficulty = d;
                else r.error = "--difficulty needs a whole number from 1 to 10, not '" + *v + "'";
            }
        } else if (a == "--frames") {
            if (auto* v = need(i, a)) {
                long n;
                if (ParseNumber(*v, n) && n > 0) o.frames = n;
                else r.error = "--frames needs a positive whole number, not '" + *v + "'";
            }
        } else if (a == "--window") {
            if (auto* v = need(i, a)) {
                auto x = v->find('x');
                int w = 0, h = 0;
                // "1280x720" splits at index 4 into "1280" and "720"; "1280x720x2" fails because
                // "720x2" is no number. The npos test has to come first, as npos + 1 would wrap to
                // 0.
                if (x == std::string::npos || !ParseNumber(v->substr(0, x), w) || !ParseNumber(v->substr(x + 1), h) ||
                    w < 160 || h < 120 || w > 16384 || h > 16384)
                    r.error = "--window needs WIDTHxHEIGHT (at least 160x120), not '" + *v + "'";
                else {
                    o.windowWidth = w;
                    o.windowHeight = h;
                }
            }
        } else if (a == "--render-scale") {
            if (auto* v = need(i, a)) {
                float s;
                // A stored 0 means automatic was asked for, which differs from the empty optional
                // left when the option is absent.
                if (ParseNumber(*v, s) && (s == 0 || (s >= 0.5f && s <= 1))) o.renderScale = s;
                else r.error = "--render-scale needs 0 (automatic) or a number from 0.5 to 1, not '" + *v + "'";
            }
        } else if (a == "--screenshot-after") {
            // Takes two values, so both are checked for at once instead of through `need`.
            if (i + 2 >= args.size()) {
                r.error = "--screenshot-after needs SECONDS and FILE";
            } else {
                float s;
                // from_chars for float is in libstdc++ 11+.
                if (!ParseNumber(args[i + 1], s) || s < 0) r.error = "--screenshot-after needs seconds >= 0, not '" + args[i + 1] + "'";
                else {
                    o.screenshotAfter = s;
                    o.screenshotFile = args[i + 2];
                }
                i += 2;
            }
        } else {
            r.error = "unknown option '" + a + "'";
        }
    }
    return r;
}

std::filesystem::path DefaultDataDir() {
    // A variable that is set but empty counts as unset. The path is only put together here, not
    // created.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "dustline";
    if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local/share/dustline";
    // With neither variable, the folder is relative to the current directory.
    return std::filesystem::path(".dustline");
}

}  // namespace engine
