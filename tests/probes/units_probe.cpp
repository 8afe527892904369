// A tool of our own that a test loads into the program through VANTRELL_DLLS, as a real tool is loaded: every
// fourth game frame it writes what qm_observe tells of the game to the file VANTRELL_UNITS_REPORT names (the
// frame, each player's minerals, then one line per unit: index, owner, type, order and position), through a
// temporary name renamed over the last report, so that the test reads whole reports only. It only reads the
// game.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "port/start/port_observe.h"

namespace {

const ObserveTable* table = nullptr;
std::string         report;
ObserveUnit         units[1700];

void write_report() {
    ObserveState state;
    table->game_state(&state);
    if (state.words[2] % 4 != 0) {
        return;
    }
    const std::string part = report + ".part";
    FILE*             f    = std::fopen(part.c_str(), "w");
    if (f == nullptr) {
        return;
    }
    std::fprintf(f, "frame %u\nminerals", state.words[2]);
    for (int p = 0; p < 12; ++p) {
        std::fprintf(f, " %u", state.words[10 + p]);
    }
    std::fprintf(f, "\n");
    uint32_t       outside = 0;
    const uint32_t count   = table->units(units, sizeof units / sizeof units[0], &outside);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* w = units[i].words;
        std::fprintf(f, "unit %u %u %u %u %u %u\n", w[0], w[1] >> 16, w[1] & 0xFFFFu, w[6] & 0xFFu,
                     w[5] & 0xFFFFu, w[5] >> 16);
    }
    std::fclose(f);
    std::rename(part.c_str(), report.c_str());
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void qm_init(uint32_t) {
    using Entry       = const ObserveTable* (*)();
    auto*       entry = reinterpret_cast<Entry>(::dlsym(RTLD_DEFAULT, "qm_observe"));
    const char* to    = std::getenv("VANTRELL_UNITS_REPORT");
    if (entry == nullptr || to == nullptr) {
        return;
    }
    table  = entry();
    report = to;
    table->set_frame_hook(&write_report);
}
}
