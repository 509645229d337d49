/*
 * Holds the live player state and moves it to and from disk through savefile. Start publishes the
 * instance, sets defaults and calls load, which applies a decoded PlayerSave or falls back to
 * first-run values; save goes the opposite way through MakeSave and Encode. PlayerSave carries the
 * league by shared pointer, so a snapshot still refers to the live league and later changes to
 * that league show in it.
 */
#include "career/pd.h"

#include <fstream>
#include <sstream>

#include "career/save_file.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"

pd* pd::persistentData = nullptr;

namespace {

// A save file is a few kilobytes; anything this big is not one.
constexpr std::uintmax_t kMaxSaveBytes = 64u << 20;

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::error_code ec;
    // The size is tested before the contents are read, so an oversized file never fills memory.
    // The limit is 64 * 2^20 = 67108864 bytes, and a file of exactly that size still passes.
    auto size = std::filesystem::file_size(path, ec);
    if (ec) throw savefile::SaveError("cannot read the file: " + ec.message());
    if (size > kMaxSaveBytes) throw savefile::SaveError("not a save file (" + std::to_string(size) + " bytes)");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw savefile::SaveError("cannot open the file");
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw savefile::SaveError("cannot read the file");
    return ss.str();
}

// Moves an unreadable save out of the way, so that the next save cannot overwrite what
// the player may still want back: "plrData.dat.bad", or ".bad.1", ".bad.2", ... if taken.
void KeepAside(const std::filesystem::path& path) {
    std::error_code ec;
    for (int n = 0; n < 1000; ++n) {
        std::filesystem::path target = path;
        target += n == 0 ? std::string(".bad") : ".bad." + std::to_string(n);
        // A taken name moves on to the next number: with .bad and .bad.1 present, n = 2 gives
        // plrData.dat.bad.2. A failed rename ends the search and leaves its reason in ec for the
        // message below.
        if (std::filesystem::exists(target, ec)) continue;
        std::filesystem::rename(path, target, ec);
        if (!ec) {
            engine::Log::Warning("The unreadable save file was kept as ", target.string());
            return;
        }
        break;
    }
    engine::Log::Error("Could not move the unreadable save file ", path.string(), " aside",
                       ec ? ": " + ec.message() : std::string());
}

}  // namespace

void pd::Awake() {
    engine().DontDestroyOnLoad(gameObject());
}

void pd::Start() {
    persistentData = this;
    SRDiff = 5;
    rtg = 0;
    playerName = "Player";
    uCars.clear();
    uTracks.clear();
    auto& settings = engine().settings();
    if (!settings.HasKey("MobileControlType")) settings.SetString("MobileControlType", "Touch");
    // load follows the defaults because a stored save must overwrite them.
    load();
    menuAS = 1;
    menuLC = 2;
    if (!hookAdded_) {
        hookAdded_ = true;
        // The hook holds only a weak pointer to the token, so once the component is destroyed lock
        // returns null and the dangling this is not used.
        std::weak_ptr<bool> alive = alive_.p;
        engine().AddQuitHook([this, alive] {
            if (alive.lock()) save();
        });
    }
}

void pd::OnDestroy() {
    // The test keeps a late destruction from clearing a pointer that another instance has since
    // set.
    if (persistentData == this) persistentData = nullptr;
}

std::filesystem::path pd::savePath() const {
    return engine().dataDir() / savefile::kFileName;
}

pd::PlayerSave pd::MakeSave() const {
    PlayerSave s;
    s.svdLeague = league;
    s.svdPlayerName = playerName;
    s.svdTuPower = tuPower;
    s.svdTuBrakes = tuBrakes;
    s.svdTuHandle = tuHandle;
    s.svdTeamMoney = teamMoney;
    s.svdCoins = coins;
    s.svdUCars = uCars;
    s.svdUTracks = uTracks;
    s.svdOptMusic = optMusic;
    s.svdOptDust = optDust;
    s.svdOptDmg = optDmg;
    return s;
}

void pd::ApplySave(const PlayerSave& s) {
    league = s.svdLeague;
    playerName = s.svdPlayerName;
    tuPower = s.svdTuPower;
    tuBrakes = s.svdTuBrakes;
    tuHandle = s.svdTuHandle;
    teamMoney = s.svdTeamMoney;
    coins = s.svdCoins;
    uCars = s.svdUCars;
    uTracks = s.svdUTracks;
    optMusic = s.svdOptMusic;
    optDmg = s.svdOptDmg;
    optDust = s.svdOptDust;
}

void pd::FirstRunValues() {
    league = nullptr;
    optMusic = 0.5f;
    optDmg = false;
    optDust = false;
}

void pd::load() {
    const std::filesystem::path path = savePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        FirstRunValues();
    } else {
        auto startAfresh = [&] {
            // As on a first run; whatever was stored stays in the file kept aside.
            KeepAside(path);
            FirstRunValues();
            playerName = "Player";
            tuPower = tuBrakes = tuHandle = 0;
            teamMoney = 0;
            coins = 0;
            uCars.clear();
            uTracks.clear();
        };
        try {
            // A null root decodes to nullopt, which is no error: the state keeps the values it had
            // and the file stays in place.
            if (auto s = savefile::Decode(ReadWholeFile(path))) ApplySave(*s);
        } catch (const savefile::SaveError& e) {
            engine::Log::Error("Failed to deserialize. Reason: ", e.what());
            startAfresh();
        } catch (const std::exception& e) {
            engine::Log::Error("Cannot read the save file ", path.string(), ": ", e.what());
            startAfresh();
        }
    }
    // This runs after each path above, also for a valid save with empty lists, so at least one car
    // and one track are unlocked.
    if (uCars.empty()) uCars.push_back("TypeR_3");
    if (uTracks.empty()) uTracks.push_back("test1");
}

bool pd::save() {
    const std::filesystem::path path = savePath();
    std::string bytes;
    try {
        bytes = savefile::Encode(MakeSave());
    } catch (const std::exception& e) {
        engine::Log::Error("Could not encode the save: ", e.what());
        return false;
    }
    if (!engine::WriteFileAtomically(path, bytes)) {
        engine::Log::Error("Saving failed; the previous save file ", path.string(), " is unchanged");
        return false;
    }
    return true;
}
