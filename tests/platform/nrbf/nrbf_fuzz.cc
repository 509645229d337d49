// libFuzzer target for the MS-NRBF reader: any input must either decode or fail with
// FormatError, within the reader's limits; anything else (a crash, a sanitizer report,
// another exception) is a bug. A decoded graph is written and read again, which must
// give the same bytes. Build and run (seed corpus: tests/data/career/peer):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//       tests/platform/nrbf/nrbf_fuzz.cc src/platform/nrbf/*.cpp -o nrbf_fuzz
//   ./nrbf_fuzz -max_total_time=60 -rss_limit_mb=2048 corpus/ tests/data/career/peer/

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/nrbf/nrbf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace engine::nrbf;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    Value v;
    try {
        v = Read(in);
    } catch (const FormatError&) {
        return 0;
    }
    if (v.isNull() || v.primitive()) return 0;
    std::string once = Write(v);
    if (Write(Read(once)) != once) std::abort();
    return 0;
}
