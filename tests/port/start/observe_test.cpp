// The observation interface as a tool sees it: a small library of our own, loaded through VANTRELL_DLLS the
// way the program loads tools, finds qm_observe among the exports and reads a running fight through its
// table; its answers are the engine's own state.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/base/globals_map.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_seed.h"
#include "engine/game/game_setup.h"
#include "engine/menus/glue.h"
#include "engine/shell/engine_main.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "port/replay/port_replay_events.h"
#include "port/replay/port_state_hash.h"
#include "port/start/port_main.h"
#include "port/start/port_observe.h"
#include "port/view/port_frame_clock.h"
#include "port/window/port_present.h"
#include "tests/probes/observe_probe.h"
#include "tests/support/fight_game.h"
#include "tests/support/rules_kept.h"

namespace {

// Plays the shared fight game and undoes what the loaded tool did to the process before the base
// class cleans up.
class Observe : public fight_game::FightGame {
protected:
    void TearDown() override {
        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(0);
        // The probe fixes the game seed at 0x5EED, and that would hold for later games in this
        // process, so the fight's own seed is put back.
        observe_set_seed(fight_game::kSeed);
        FightGame::TearDown();
    }
};

// The probe takes its answers once, while load_development_dlls runs. The test then compares them
// with the engine's live state, so no frame may run and no random number be drawn between the
// loading and those comparisons.
TEST_F(Observe, AToolLoadedWithTheProgramReadsTheRunningGameThroughTheTable) {
    // A classic game: the table's image is the classic program's, and no state checks run.
    const test_support::ClassicGames classic;
    choose_map();
    enable_game_random(true);
    ASSERT_EQ(start_game(), 1);
    enable_game_random(false);
    set_game_clock(&fight_game::still_clock);
    game_running       = true;
    periodic_countdown = 1;
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(run_headless_frames(1), 1);
    }
    *player_minerals_entry(player_minerals, 1) = 175;
    // Two different amounts for two different players, so that a word read from the wrong player
    // or the wrong resource cannot match.
    player_gas[0]                              = 40;

    // A mark that a pressed menu control would overwrite; it is looked at again further down.
    dialog_result            = 55;
    int         window_mark  = 0;  // a window of its own, so that an answer of none cannot pass
    void* const saved_window = engine_window;
    engine_window            = &window_mark;
    ASSERT_EQ(::setenv("VANTRELL_DLLS", VANTRELL_OBSERVE_PROBE, 1), 0);
    load_development_dlls();
    // Put back as soon as the probe has looked, since the mark is only a local variable and no
    // window the engine could use.
    engine_window = saved_window;
    EXPECT_EQ(std::getenv("VANTRELL_DLLS"), nullptr) << "the libraries are this process's alone";
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so the answers
    // read are those of the copy the program loaded. The handle is one more reference, which the
    // last line releases.
    void* probe = ::dlopen(VANTRELL_OBSERVE_PROBE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(probe, nullptr) << "the loader keeps the probe loaded";
    const auto* a = static_cast<const ProbeAnswers*>(::dlsym(probe, "probe_answers"));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->entered, 1u) << "the probe found qm_observe among the exports";

    EXPECT_EQ(a->version, kObserveVersion);
    EXPECT_EQ(a->unit_capacity, static_cast<uint32_t>(unit_table.capacity));
    EXPECT_EQ(a->player_slots, 12u);
    const uint32_t* w = a->state.words;
    EXPECT_EQ(w[0], static_cast<uint32_t>(program_state));
    EXPECT_EQ(w[2], frame_counter);
    EXPECT_EQ(w[2], 12u);
    EXPECT_EQ(w[3], 0u) << "no replay plays";
    EXPECT_EQ(w[6], static_cast<uint32_t>(game_speed));
    EXPECT_EQ(w[8], get_random_state());
    EXPECT_EQ(w[9], static_cast<uint32_t>(get_random_draw_count()));
    // Minerals fill words 10 to 21, one for each of the 12 players, so player 1 is word 11 and gas
    // begins at word 22.
    EXPECT_EQ(w[11], 175u) << "player 1's minerals";
    EXPECT_EQ(w[22], 40u) << "player 0's gas";

    std::vector<const CUnit*> listed;
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        listed.push_back(u);
    }
    // Fatal when the counts differ, because the loop below reads the probe's units by the index of
    // this list. Both follow the visible units in the same order.
    ASSERT_EQ(a->unit_count, listed.size());
    ASSERT_GE(listed.size(), 12u) << "the fight's soldiers";
    EXPECT_EQ(a->stopped_outside, 0u);
    EXPECT_EQ(a->short_count, 2u) << "the walk stops at the room it was given";
    for (size_t i = 0; i < listed.size(); ++i) {
        const CUnit*    u  = listed[i];
        const uint32_t* uw = a->units[i].words;
        EXPECT_EQ(uw[0], unit_index(u)) << i;
        // Owner in the high half, type in the low: owner 1 with type 5 gives 65541.
        EXPECT_EQ(uw[1], (static_cast<uint32_t>(u->owner) << 16) | u->unit_type) << i;
        EXPECT_EQ(uw[2], static_cast<uint32_t>(u->hit_points)) << i;
        // x is in the low half and y in the high. The masks keep a negative coordinate's sign bits
        // out of the other half; x 100 and y 200 give 13107300.
        EXPECT_EQ(uw[5], (static_cast<uint32_t>(u->position_x) & 0xFFFF) |
                             ((static_cast<uint32_t>(u->position_y) & 0xFFFF) << 16))
            << i;
        EXPECT_EQ(uw[6], u->order_id | (static_cast<uint32_t>(u->order_state) << 8)) << i;
        EXPECT_EQ(uw[7], unit_index(u->order_target_unit)) << i;
        EXPECT_EQ(uw[8], u->status) << i;
    }

    EXPECT_EQ(a->image_address, kClassicDataBase);
    EXPECT_EQ(a->image_round_trip, 1);
    // Zeroed first, because the comparison below covers every byte of the record.
    PortStateHash ours{};
    hash_game_state(&ours);
    EXPECT_EQ(std::memcmp(&ours, &a->hash, sizeof ours), 0) << "the state hash of the same frame";
    for (uint32_t word : a->check_status) {
        EXPECT_EQ(word, 0u) << "a classic game runs no state checks: the record stays zero";
    }

    EXPECT_EQ(a->window, &window_mark) << "the engine's game window";
    EXPECT_EQ(a->menu_dialog, nullptr) << "no menu dialog in a game";
    EXPECT_EQ(glue_current_dialog, nullptr);
    EXPECT_EQ(dialog_result, 55) << "a menu control pressed in a game changes nothing";
    char text[64];
    int  first = -1, second = -1;
    renderer_description(text, sizeof text, &first, &second);
    EXPECT_STREQ(a->presenter, text) << "the presenter's own description";
    // Found at position 0, so the description has to begin with this word and not merely contain
    // it.
    EXPECT_EQ(std::string(a->presenter).rfind("sdl ", 0), 0u) << a->presenter;
    EXPECT_EQ(a->presenter_counts[0], static_cast<uint32_t>(first));
    EXPECT_EQ(a->presenter_counts[1], static_cast<uint32_t>(second));

    // The seed offered here is passed over for the one the tool fixed.
    EXPECT_EQ(choose_game_seed(1234), 0x5EEDu) << "the seed the tool fixed";
    // The answers live in the probe's own memory, so this count goes on changing as the hook is
    // called, unlike the values taken at loading.
    EXPECT_EQ(a->hook_calls, 0u);
    // The hook hears each frame whose state checks ran, as the replays tell it.
    ASSERT_NE(replay_frame_checked.listener_at(ReplayFrameCheckedPlace::observe), nullptr);
    // Raised by hand, since a classic game runs no state checks that would raise it.
    replay_frame_checked.raise({1});
    replay_frame_checked.raise({2});
    EXPECT_EQ(a->hook_calls, 2u);
    qm_observe()->set_frame_hook(nullptr);
    replay_frame_checked.raise({3});
    // With no hook set, the direct call must do nothing as well, and the count stays at 2.
    call_observe_frame_hook();
    EXPECT_EQ(a->hook_calls, 2u) << "the hook replaced by none";
    ::dlclose(probe);
}

}  // namespace
