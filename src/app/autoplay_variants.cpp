// Autoplay "variants": each race variant once, on its own track, with the track scene's
// own grid and the player's car handed to the AI driver. One JSON line per event on
// stdout: every knock-out in order, the time trial's laps with what became of the ghost
// car, one line per race and a final line. Exit 0 when every race ran to its end, 1 with
// the reason otherwise; a race that runs past its bound of game time is a failure. With a
// window, a picture of each race and of the ghost car goes to <data>/variants.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "career/pd.h"
#include "platform/core/cli.h"
#include "platform/core/engine.h"
#include "platform/window/window.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/ghost_vehicle.h"
#include "race/variant_race_type.h"
#include "racers/OpponentControl.h"
#include "racers/PlayerControl.h"

namespace app {

namespace {

using RaceType = RaceManager::RaceType;

// One entry of kRuns. The scene name points at a string literal, so it stays valid for the whole
// run.
struct VariantRun {
    RaceType type;
    const char* scene;
};

// A different track for each; the longest race (a lap knock-out of the whole grid) on the
// shortest lap.
const VariantRun kRuns[] = {
    {RaceType::LapKnockout, "test1"}, {RaceType::Elimination, "test2"}, {RaceType::Checkpoints, "test3"},
    {RaceType::SpeedTrap, "test4"},   {RaceType::TimeTrial, "test5"},
};

// The time trial is ended from here, not by raceCompleted: RaceIsOver stops it once the player's
// lap counter exceeds this value, so at 4, after three completed laps. It is also the least number
// of laps the time bound in Watch allows for.
constexpr int kTimeTrialLaps = 3;

// Builds a JSON string literal. Quotes and backslashes are escaped; control characters are
// dropped, so a name with a line break in it cannot split an event over two lines.
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        // The cast matters where char is signed: the bytes of a non-ASCII UTF-8 letter would be
        // negative, count as below 0x20 and be lost.
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

// Two decimals, so 83.456 becomes 83.46. Most callers put the result into the JSON unquoted, as a
// number.
std::string Seconds(float s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(s));
    return buf;
}

// Steps through kRuns one race at a time. With loading_ false, Update calls BeginRace; after that
// it waits for the scene and the race manager, then calls Watch each frame until EndRace moves
// index_ on and clears loading_. The object has to outlive the scene loads between races, because
// the results gathered so far are kept in its fields.
class VariantsRun : public engine::Behaviour<VariantsRun> {
public:
    std::filesystem::path pictures;  // folder of the pictures taken with a window
    // BeginRace overwrites the command line's race type for each race, so the value in force
    // beforehand is kept here and EndRace puts it back after the last one.
    void Start() override { saved_ = race::CommandLineRaceType(); }

    void Update() override {
        // After the last race index_ is one past the table; a frame that still comes after Quit
        // must not read kRuns there.
        if (index_ >= std::size(kRuns)) return;
        const VariantRun& run = kRuns[index_];
        if (!loading_) {
            BeginRace(run);
            return;
        }
        // The start scene moves on to the menu by itself; insist on the track.
        if (engine::SceneManager::activeSceneName() != run.scene) {
            // Only every tenth frame in the wrong scene asks again, which leaves a load already
            // requested some frames to take effect.
            if (++retry_ % 10 == 0) engine::SceneManager::LoadScene(run.scene);
            return;
        }
        RaceManager* rm = RaceManager::instance;
        if (!rm) {
            // waitFrames_ is not reset when the manager appears, so frames spent here also count
            // towards the limit on waiting for the start in Watch.
            if (++waitFrames_ > 300) EndRace(run, "the track scene has no race manager");
            return;
        }
        Watch(run, *rm);
    }

private:
    struct Knockout {
        std::string name;
        float time;  // s since the start
    };

    void BeginRace(const VariantRun& run) {
        // The track scenes run alone, with their own grid: the start scene's persistent
        // state would turn them into menu events.
        if (pd::persistentData) {
            engine::Log::Info("variants: the track scenes run alone; the start scene's game state is set aside");
            engine().Destroy(pd::persistentData->gameObject());
        }
        // Set before LoadScene, so that the variant is already in force when the track scene is
        // built.
        race::SetCommandLineRaceType(run.type);
        loading_ = true;
        retry_ = waitFrames_ = 0;
        // Negative means the race has not been seen started; Watch fills in the time of the first
        // frame with raceStarted set.
        startTime_ = -1;
        lastLap_ = 0;
        lapStart_ = 0;
        ghostAfterFirstLap_ = false;
        knockouts_.clear();
        // These pointers belong to the previous scene's cars. If one were kept and a new car got
        // the same address, its knock-out would be taken as already reported.
        counted_.clear();
        engine::SceneManager::LoadScene(run.scene);
    }

    static std::vector<Statistics*> Racers() { return engine::Object::FindObjectsOfType<Statistics>(); }

    // Looked up afresh on each call, since every scene brings its own cars. Null when nothing is
    // tagged Player or the car has no Statistics; the callers handle both alike.
    Statistics* PlayerStats() const {
        engine::GameObject* car = engine::Object::FindWithTag("Player");
        return car ? car->GetComponent<Statistics>() : nullptr;
    }

    // The AI driver drives the player's car from the start; the time trial's starter hands
    // the car back to the player at the line, so this is repeated.
    static void KeepAIDriving(Statistics& player) {
        engine::GameObject& car = *player.gameObject();
        if (auto* input = car.GetComponent<PlayerControl>()) engine::Object::Destroy(input);
        auto* ai = car.GetComponent<OpponentControl>();
        if (!ai) {
            car.AddComponent<OpponentControl>()->SetEnabled(true);
            return;
        }
        // AIMode gets the first chance to switch the car over; the second test enables the driver
        // directly if it is still off after that.
        if (!ai->enabled()) player.AIMode();
        if (!ai->enabled()) ai->SetEnabled(true);
    }

    // One frame of a running race. Knock-outs and laps are reported before the test for the end,
    // so an event in the last frame still gets its line and is counted by Check.
    void Watch(const VariantRun& run, RaceManager& rm) {
        Statistics* player = PlayerStats();
        const float now = engine::Time::time();
        if (!rm.raceStarted) {
            // 3600 frames, less those already spent waiting for the race manager. Frames are
            // counted because the race clock has not begun.
            if (++waitFrames_ > 30 * 120) EndRace(run, "the race never started");
            return;
        }
        if (startTime_ < 0) {
            startTime_ = now;
            Picture(std::string("variant-") + RaceManager::RaceTypeName(run.type) + ".png", 12);
        }
        if (player && !player->finishedRace) KeepAIDriving(*player);

        for (Statistics* s : Racers()) {
            // knockedOut stays set on later frames, so counted_ makes sure that each car is
            // reported once.
            if (!s->knockedOut || std::find(counted_.begin(), counted_.end(), s) != counted_.end()) continue;
            counted_.push_back(s);
            std::string name = s->gameObject()->name;
            // Drops a trailing "(K.O)" of five characters, so "Car 3(K.O)" is reported as "Car 3".
            // The same text in the middle of a name is left alone.
            if (const auto cut = name.rfind("(K.O)"); cut != std::string::npos && cut + 5 == name.size()) name.resize(cut);
            // Cars knocked out within one frame share a time, and their order is then the order in
            // which Racers returns them.
            knockouts_.push_back({name, now - startTime_});
            Emit("{\"scenario\":\"variants\",\"event\":\"knockout\",\"raceType\":" +
                 Quoted(RaceManager::RaceTypeName(run.type)) + ",\"scene\":" + Quoted(run.scene) +
                 ",\"order\":" + std::to_string(knockouts_.size()) + ",\"racer\":" + Quoted(name) +
                 ",\"time\":" + Seconds(now - startTime_) + ",\"player\":" + (s->isPlayer() ? "true" : "false") + "}");
        }

        if (run.type == RaceType::TimeTrial && player) WatchTimeTrialLaps(run, rm, *player, now);

        // 150 s a lap plus 120 s, with at least three laps assumed: a one-lap race gets 570 s, a
        // nine-lap race 1470 s.
        const float bound = 150.0f * static_cast<float>(std::max(rm.totalLaps, kTimeTrialLaps)) + 120.0f;
        // Tested before the bound, so a race that ends in the very frame the bound is passed is
        // still judged by Check.
        if (RaceIsOver(run, rm, player)) {
            EndRace(run, Check(run, rm, player));
            return;
        }
        if (now - startTime_ > bound)
            EndRace(run, "the race did not finish within " + std::to_string(static_cast<int>(bound)) + " s of game time");
    }

    void WatchTimeTrialLaps(const VariantRun& run, RaceManager& rm, Statistics& player, float now) {
        // Zero means no lap has been seen yet. The first call only notes the starting values; as
        // long as the player's counter is 0 this repeats, so the lap start moves along with it.
        if (lastLap_ == 0) {
            lastLap_ = player.lap;
            lapStart_ = now;
            bestBefore_ = player.currentBestTime;
            return;
        }
        if (player.lap == lastLap_) return;
        const int completed = lastLap_;
        std::string ghost = "none";
        GhostVehicle* playback = rm.activeGhostCar ? rm.activeGhostCar->GetComponent<GhostVehicle>() : nullptr;
        // Called in the frame the lap counter changes, so a playing ghost with progress of at most
        // 2 has only just begun its playback.
        const bool fresh = playback && playback->play && playback->progress <= 2;
        // The first lap has no earlier best time to compare with, so it has its own answers.
        // Later, a best time that fell from 62.00 to 60.50 gives "replaced", an unchanged one
        // "replayed", and no fresh playback leaves "none".
        if (completed == 1) ghost = fresh ? "created" : "missing";
        else if (fresh) ghost = player.currentBestTime < bestBefore_ ? "replaced" : "replayed";
        if (completed == 1) ghostAfterFirstLap_ = fresh;
        if (completed == 1 && fresh) Picture("variant-TimeTrial-ghost.png", 4);
        // "time" is measured here between the frames in which the counter changed; "lapTime" is
        // the race's own text for the lap, so the two may differ slightly.
        Emit("{\"scenario\":\"variants\",\"event\":\"lap\",\"raceType\":\"TimeTrial\",\"scene\":" + Quoted(run.scene) +
             ",\"lap\":" + std::to_string(completed) + ",\"time\":" + Seconds(now - lapStart_) +
             ",\"lapTime\":" + Quoted(player.prevLapTime) +
             ",\"best\":" + Seconds(player.currentBestTime) + ",\"ghost\":" + Quoted(ghost) +
             ",\"ghostPoses\":" + std::to_string(playback ? playback->vehiclePosition.size() : 0) + "}");
        lastLap_ = player.lap;
        lapStart_ = now;
        bestBefore_ = player.currentBestTime;
    }

    static bool RaceIsOver(const VariantRun& run, const RaceManager& rm, const Statistics* player) {
        // A missing car ends the race at once, so that Check can give that as the reason instead
        // of the time bound running out.
        if (!player) return true;
        if (run.type == RaceType::TimeTrial) return player->lap > kTimeTrialLaps;
        if (!rm.raceCompleted && !player->knockedOut) return false;
        // The player is done; the rest of the field runs to its end.
        for (Statistics* s : Racers())
            if (!s->finishedRace && !s->knockedOut) {
                // The last car left in an elimination may be neither finished nor knocked out.
                // With at most one current racer nobody remains to be eliminated, so that car must
                // not hold up the end.
                if (run.type == RaceType::Elimination && RankManager::instance &&
                    RankManager::instance->currentRacers <= 1)
                    return true;
                return false;
            }
        return true;
    }

    // Empty when the race went as its variant says it must.
    std::string Check(const VariantRun& run, const RaceManager& rm, const Statistics* player) const {
        // Has to come first: the cases below read through the pointer.
        if (!player) return "the player's car is missing";
        const size_t racers = Racers().size();
        switch (run.type) {
            case RaceType::LapKnockout:
                // Each lap removes one car until one is left, so ten cars need nine laps and nine
                // knock-outs.
                if (rm.totalLaps != static_cast<int32_t>(racers) - 1)
                    return std::to_string(racers) + " cars should run " + std::to_string(racers - 1) + " laps, not " +
                           std::to_string(rm.totalLaps);
                if (knockouts_.size() + 1 != racers)
                    return "only " + std::to_string(knockouts_.size()) + " of " + std::to_string(racers - 1) +
                           " cars were knocked out";
                break;
            case RaceType::Elimination:
                if (knockouts_.empty()) return "nobody was eliminated";
                // Half a second of tolerance: with an eliminationTime of 30, a first knock-out at
                // 29.6 s passes and one at 29.4 s fails.
                if (knockouts_.front().time < rm.eliminationTime - 0.5f)
                    return "the first elimination came before " + Seconds(rm.eliminationTime) + " s";
                break;
            case RaceType::Checkpoints:
                if (rm.totalLaps != 1) return "a checkpoint race runs one lap";
                if (player->checkpoints.empty()) return "the track has no time checkpoints";
                // A player knocked out before the first checkpoint is a valid outcome, so a count
                // of zero fails only a car still in the race.
                if (!player->knockedOut && player->checkpoint == 0) return "the player passed no checkpoint";
                break;
            case RaceType::SpeedTrap:
                if (player->checkpoints.empty()) return "the track has no speed traps";
                if (player->speedRecord <= 0) return "no speed-trap reading for the player";
                break;
            case RaceType::TimeTrial:
                if (racers != 1) return "a time trial is driven alone";
                if (!ghostAfterFirstLap_) return "no ghost car after the first lap";
                break;
            case RaceType::Circuit: break;
        }
        if (!rm.raceCompleted && !player->knockedOut && run.type != RaceType::TimeTrial)
            return "the player's race did not end";
        return "";
    }

    // Every race leaves through here, with an empty failure meaning success. It can be called
    // before the race manager or the player's car exists, so each of them is tested before it is
    // read.
    void EndRace(const VariantRun& run, const std::string& failure) {
        RaceManager* rm = RaceManager::instance;
        Statistics* player = PlayerStats();
        std::string order;
        for (const Knockout& k : knockouts_) order += (order.empty() ? "" : ",") + Quoted(k.name);
        // The car in front of the race order at its end.
        std::string winner;
        if (RankManager* rk = RankManager::instance; rk && !rk->racerRanks.empty() && rk->racerRanks.front().racer)
            winner = rk->racerRanks.front().racer->name;
        std::ostringstream line;
        line << "{\"scenario\":\"variants\",\"event\":\"race\",\"raceType\":" << Quoted(RaceManager::RaceTypeName(run.type))
             << ",\"scene\":" << Quoted(run.scene) << ",\"laps\":" << (rm ? rm->totalLaps : 0)
             << ",\"racers\":" << Racers().size() << ",\"position\":" << (player ? player->rank : 0)
             << ",\"time\":" << Seconds(player ? player->totalTimeCounter : 0)
             << ",\"finished\":" << (player && player->finishedRace ? "true" : "false")
             << ",\"knockedOut\":" << (player && player->knockedOut ? "true" : "false")
             << ",\"knockoutOrder\":[" << order << "],\"winner\":" << Quoted(winner);
        if (player && run.type == RaceType::SpeedTrap) line << ",\"speedRecord\":" << player->speedRecord;
        if (player && run.type == RaceType::Checkpoints)
            line << ",\"checkpoints\":" << player->checkpoint << ",\"timeLeft\":" << Seconds(player->lapTimeCounter);
        // lap is the lap being driven, so a counter of 4 means three laps done.
        if (player && run.type == RaceType::TimeTrial)
            line << ",\"lapsDriven\":" << (player->lap - 1) << ",\"bestLap\":" << Seconds(player->currentBestTime);
        line << ",\"ok\":" << (failure.empty() ? "true" : "false");
        if (!failure.empty()) line << ",\"reason\":" << Quoted(failure);
        line << "}";
        Emit(line.str());
        // A failure is only noted; the remaining races still run, and the exit code is decided
        // after the last one.
        if (!failure.empty()) failures_.push_back(std::string(RaceManager::RaceTypeName(run.type)) + " on " + run.scene +
                                                  ": " + failure);
        ++index_;
        // The next Update sees this and begins the following race.
        loading_ = false;
        if (index_ < std::size(kRuns)) return;

        if (saved_) race::SetCommandLineRaceType(*saved_);
        else race::ClearCommandLineRaceType();
        std::string reasons;
        for (const std::string& f : failures_) reasons += (reasons.empty() ? "" : ",") + Quoted(f);
        Emit("{\"scenario\":\"variants\",\"done\":true,\"races\":" + std::to_string(std::size(kRuns)) +
             ",\"failures\":" + std::to_string(failures_.size()) + ",\"reasons\":[" + reasons + "]}");
        for (const std::string& f : failures_) engine::Log::Error("variants: ", f);
        engine::Application::Quit(failures_.empty() ? 0 : 1);
    }

    // endl flushes, so each event reaches a reading process as it happens.
    static void Emit(const std::string& line) { std::cout << line << std::endl; }

    void Picture(const std::string& file, float afterSeconds) const {
        auto* w = engine().GetSubsystem<engine::Window>();
        if (!w || pictures.empty()) return;
        // With the error code, a folder that cannot be created does not throw and the race goes
        // on.
        std::error_code ec;
        std::filesystem::create_directories(pictures, ec);
        w->RequestScreenshot(pictures / file, afterSeconds);
    }

    size_t index_ = 0;
    bool loading_ = false;
    int retry_ = 0, waitFrames_ = 0;
    float startTime_ = -1;
    std::optional<RaceType> saved_;
    std::vector<Knockout> knockouts_;
    std::vector<const Statistics*> counted_;
    int lastLap_ = 0;
    float lapStart_ = 0, bestBefore_ = 0;
    bool ghostAfterFirstLap_ = false;
    std::vector<std::string> failures_;
};

}  // namespace

// Each race loads a new scene, which would otherwise take this object and its results with it.
void InstallVariants(engine::Engine& e, const engine::LaunchOptions&) {
    auto* o = e.CreateObject("AutoplayVariants");
    o->AddComponent<VariantsRun>()->pictures = e.dataDir() / "variants";
    e.DontDestroyOnLoad(o);
}

}  // namespace app
