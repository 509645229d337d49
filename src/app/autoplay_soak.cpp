// Autoplay "soak": career seasons and single races back to back in one process, driven by
// the same event drivers as "career-season" and "single-race". After each season or race
// the resident memory and the open files are sampled and printed as one JSON line; the
// summary fails when either keeps growing past the first season. DUSTLINE_SOAK="S,R" sets
// the number of seasons and races (default 3,20).

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "career/pd.h"
#include "frontend/main_menu.h"

namespace app {

engine::GameObject* InstallEventDriver(engine::Engine& e, const engine::LaunchOptions& o, bool careerSeason,
                                       std::function<void(bool ok)> onFinished);

namespace {

using json = nlohmann::ordered_json;

// MiB of resident memory the process may gain after its first season: one race's replay
// and the caches that fill once per track.
constexpr double kGrowthAllowanceMiB = 24;

double ResidentMiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int OpenFiles() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n - 1;  // the listing's own
}

class SoakDriver : public engine::Behaviour<SoakDriver> {
public:
    engine::LaunchOptions opts;
    int seasons = 3, races = 20;

    void Start() override { Next(); }

    void Update() override {
        if (!pendingNext_) return;
        // A finished season is closed in the menu before the next one is signed.
        if (needFinishSeason_) {
            if (engine().activeScene() != "mainMenu" || !mainMenu::menu) return;
            if (pd::persistentData && pd::persistentData->league) mainMenu::menu->finishSeason();
            needFinishSeason_ = false;
        }
        pendingNext_ = false;
        Next();
    }

private:
    void Next() {
        if (seasonsDone_ < seasons) {
            current_ = InstallEventDriver(engine(), opts, true, [this](bool ok) { Finished(ok, "season"); });
        } else if (racesDone_ < races) {
            current_ = InstallEventDriver(engine(), opts, false, [this](bool ok) { Finished(ok, "race"); });
        } else {
            Summary();
        }
    }

    void Finished(bool ok, const char* what) {
        if (current_) engine::Object::Destroy(current_);
        current_ = nullptr;
        if (!ok) {
            std::cout << json{{"scenario", "soak"}, {"done", false}, {"error", std::string(what) + " failed"}}.dump()
                      << std::endl;
            engine().Quit(1);
            return;
        }
        if (std::string(what) == "season") {
            ++seasonsDone_;
            needFinishSeason_ = true;
        } else {
            ++racesDone_;
        }
        const double rss = ResidentMiB();
        const int files = OpenFiles();
        if (samples_ == 0 || (seasonsDone_ == 1 && std::string(what) == "season")) {
            baseRss_ = rss;
            baseFiles_ = files;
        }
        ++samples_;
        peakGrowth_ = std::max(peakGrowth_, rss - baseRss_);
        lastRss_ = rss;
        lastFiles_ = files;
        std::cout << json{{"scenario", "soak"}, {"sample", samples_},      {"after", what},
                          {"seasons", seasonsDone_}, {"races", racesDone_}, {"rssMiB", std::round(rss * 10) / 10},
                          {"openFiles", files}}
                         .dump()
                  << std::endl;
        pendingNext_ = true;
    }

    void Summary() {
        const bool memoryOk = lastRss_ - baseRss_ <= kGrowthAllowanceMiB;
        const bool filesOk = lastFiles_ <= baseFiles_;
        json j = {{"scenario", "soak"},
                  {"done", memoryOk && filesOk},
                  {"seasons", seasonsDone_},
                  {"races", racesDone_},
                  {"baseRssMiB", std::round(baseRss_ * 10) / 10},
                  {"lastRssMiB", std::round(lastRss_ * 10) / 10},
                  {"peakGrowthMiB", std::round(peakGrowth_ * 10) / 10},
                  {"baseOpenFiles", baseFiles_},
                  {"lastOpenFiles", lastFiles_}};
        std::cout << j.dump() << std::endl;
        if (!memoryOk) engine::Log::Error("soak: resident memory grew by ", lastRss_ - baseRss_, " MiB");
        if (!filesOk) engine::Log::Error("soak: open files grew from ", baseFiles_, " to ", lastFiles_);
        engine().Quit(memoryOk && filesOk ? 0 : 1);
    }

    engine::GameObject* current_ = nullptr;
    int seasonsDone_ = 0, racesDone_ = 0, samples_ = 0;
    bool pendingNext_ = false, needFinishSeason_ = false;
    double baseRss_ = 0, lastRss_ = 0, peakGrowth_ = 0;
    int baseFiles_ = 0, lastFiles_ = 0;
};

}  // namespace

void InstallSoak(engine::Engine& e, const engine::LaunchOptions& o) {
    auto* obj = e.CreateObject("AutoplaySoak");
    auto* d = obj->AddComponent<SoakDriver>();
    d->opts = o;
    if (const char* env = std::getenv("DUSTLINE_SOAK")) std::sscanf(env, "%d,%d", &d->seasons, &d->races);
    e.DontDestroyOnLoad(obj);
}

}  // namespace app
