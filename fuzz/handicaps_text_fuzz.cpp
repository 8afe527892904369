// Feeds arbitrary bytes to the handicaps' list as the command line gives it, and to the handicap record as a
// replay or saved game gives it: whatever the bytes, every entry read and every recorded slot is a handicap
// the game can play (50 to 100 in steps of ten), and the reader never claims more than the text holds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "port/base/port_handicaps.h"
#include "port/base/port_rules.h"

namespace {

bool playable(uint8_t h) {
    return h >= 50 && h <= 100 && h % 10 == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_setup_record();
    const std::string_view    text(reinterpret_cast<const char*>(data), size);
    const HandicapsTextResult r = parse_handicaps_text(text);
    if (r.entries < 0 || r.entries > kSetupEntries || r.read > size || r.whole != (r.read == size) ||
        (game_setup_extras().handicaps_set != 0) != (r.entries > 0)) {
        std::abort();
    }
    for (const SetupEntry& e : game_setup_extras().entries) {
        if (!playable(e.handicap)) {
            std::abort();
        }
    }
    read_handicap_record(data, size);
    if (recorded_handicaps().read != (data != nullptr)) {
        std::abort();
    }
    for (size_t s = 0; s < kHandicapRecordSize; ++s) {
        const uint8_t h = recorded_handicaps().table[s];
        if (!playable(h) || (s >= size && h != 100)) {
            std::abort();
        }
    }
    return 0;
}
