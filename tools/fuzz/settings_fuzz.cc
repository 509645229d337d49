// libFuzzer target for the settings-store reader: any bytes in settings.json must give a
// usable store (empty or partly read) that saves and reads back; never a crash.
// Seed corpus: any settings.json from a data folder.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path dir = fs::temp_directory_path() / ("dustline_settings_fuzz_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "settings.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        engine::SettingsStore s(file);
        for (const auto& [k, v] : s.values()) (void)s.GetString(k), (void)s.GetInt(k), (void)s.GetFloat(k);
        s.SetInt("fuzz", 1);
        if (!s.Save()) std::abort();
    }
    engine::SettingsStore again(file);
    if (again.GetInt("fuzz") != 1) std::abort();
    return 0;
}
