// A tool of our own, loaded into the test program through VANTRELL_DLLS as a real tool is loaded into the
// program: its entry finds qm_observe among the program's exports, reads the game through the table and keeps
// what it was told in probe_answers, which the test reads back.
#include <dlfcn.h>

#include <cstdint>
#include <cstring>

#include "tests/probes/observe_probe.h"

extern "C" {

__attribute__((visibility("default"))) ProbeAnswers probe_answers;

namespace {

void hook() {
    ++probe_answers.hook_calls;
}

}  // namespace

__attribute__((visibility("default"))) void qm_init(uint32_t) {
    using Entry = const ObserveTable* (*)();
    auto* entry = reinterpret_cast<Entry>(::dlsym(RTLD_DEFAULT, "qm_observe"));
    if (entry == nullptr) {
        return;
    }
    const ObserveTable* table = entry();
    ProbeAnswers&       a     = probe_answers;
    std::memset(&a, 0, sizeof a);
    a.entered       = 1;
    a.version       = table->version;
    a.unit_capacity = table->unit_capacity();
    a.player_slots  = table->player_slots();
    table->game_state(&a.state);
    a.unit_count = table->units(a.units, 64, &a.stopped_outside);
    ObserveUnit two[2];
    uint32_t    flag   = 0;
    a.short_count      = table->units(two, 2, &flag);
    void* image        = table->classic_image();
    a.image_address    = table->classic_address(image);
    a.image_round_trip = table->port_address(a.image_address) == image ? 1 : 0;
    table->state_hash(&a.hash);
    std::memset(a.check_status, 0xFF, sizeof a.check_status);
    table->check_status(a.check_status);
    a.window      = table->window();
    a.menu_dialog = table->menu_dialog();
    table->press_menu_control(1);
    a.presenter_counts[0] = a.presenter_counts[1] = 0xFFFFFFFFu;
    table->presenter(a.presenter, sizeof a.presenter, &a.presenter_counts[0], &a.presenter_counts[1]);
    table->set_seed(0x5EED);
    table->set_frame_hook(&hook);
}
}
