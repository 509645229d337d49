// libFuzzer targets for the track and car loaders: any bytes must either load or fail
// with content::AssetError naming the file; any other exception, a crash or a sanitizer
// report is a bug. One source, two targets (DUSTLINE_FUZZ_CAR picks the car loader).
// Seed corpus: assets/tracks/ or assets/cars/.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "content/car.h"
#include "content/track.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/dustline_fuzz_" + std::to_string(getpid()) + ".json";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
#ifdef DUSTLINE_FUZZ_CAR
        content::ReadCarFile(path);
#else
        content::ReadTrackFile(path);
#endif
    } catch (const content::AssetError& e) {
        if (std::string(e.what()).find(path) == std::string::npos) std::abort();  // must name the file
    }
    return 0;
}
