// A tool of our own that a test loads into the program through VANTRELL_DLLS, as a real tool is loaded, to
// hold a shown game still at a frame: it asks for one game frame per pass of the loop (each frame then drawn
// and shown), watches the frame count through qm_observe and, once the game has run the frame
// VANTRELL_CAPTURE_FRAME names, writes the count it read to the file VANTRELL_CAPTURE_REPORT names and stops
// the whole process, so that the test captures the window as it stands and then ends the program. The watch
// runs beside the game's thread and only reads the frame count: nothing of it feeds the game.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "port/start/port_observe.h"

namespace {

void watch(const ObserveTable* table, uint32_t target, std::string report) {
    for (;;) {
        ObserveState state;
        table->game_state(&state);
        const uint32_t frame = state.words[2];
        if (frame >= target) {
            const std::string part = report + ".part";
            if (FILE* f = std::fopen(part.c_str(), "w")) {
                std::fprintf(f, "frame %u\n", frame);
                std::fclose(f);
                std::rename(part.c_str(), report.c_str());
            }
            ::kill(::getpid(), SIGSTOP);
            return;
        }
        ::usleep(200);  // a poll of the game from the side, not a wait for it
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void qm_init(uint32_t) {
    using Entry       = const ObserveTable* (*)();
    auto*       entry = reinterpret_cast<Entry>(::dlsym(RTLD_DEFAULT, "qm_observe"));
    const char* at    = std::getenv("VANTRELL_CAPTURE_FRAME");
    const char* to    = std::getenv("VANTRELL_CAPTURE_REPORT");
    if (entry == nullptr || at == nullptr || to == nullptr) {
        return;
    }
    const ObserveTable* table = entry();
    table->set_pacing(1, 1);
    std::thread(watch, table, static_cast<uint32_t>(std::strtoul(at, nullptr, 10)), std::string(to)).detach();
}
}
