#include <gtest/gtest.h>

#include "engine/game/game_replay_calls.h"
#include "engine/net/net_replay_calls.h"
#include "port/replay/port_observe_mode.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_checks.h"
#include "port/replay/port_replay_extension.h"
#include "port/replay/port_replay_seek.h"
#include "port/replay/port_replay_speed.h"
#include "port/replay/port_saved_sections.h"
#include "port/replay/port_snapprobe.h"
#include "port/replay/port_snaptest.h"
#include "port/replay/port_state_hash.h"

namespace {

// The game and the network layer reach the replays only through these tables. Each is defined by name, so
// a missing one fails the link; an entry given another routine of the same type (one frame step for
// another, a saved game's first group of sections for its state section) would not, and a replay or a
// saved game would then go out of step with the game that made it. Each entry must be the replays' routine
// of its own name.
TEST(GameReplayCalls, EachEntryIsTheRoutineOfTheReplaysAbove) {
    EXPECT_EQ(game_replay_calls.load_replay, &load_replay);
    EXPECT_EQ(game_replay_calls.last_replay_refusal, &last_replay_refusal);
    EXPECT_EQ(game_replay_calls.free_replay_map_data, &free_replay_map_data);
    EXPECT_EQ(game_replay_calls.apply_replay_slots, &apply_replay_slots);
    EXPECT_EQ(game_replay_calls.apply_replay_colours, &apply_replay_colours);
    EXPECT_EQ(game_replay_calls.decide_own_replay, &decide_own_replay);
    EXPECT_EQ(game_replay_calls.save_game_replay, &save_game_replay);
    EXPECT_EQ(game_replay_calls.reset_replay_checks, &reset_replay_checks);
    EXPECT_EQ(game_replay_calls.check_loaded_state, &check_loaded_state);
    EXPECT_EQ(game_replay_calls.note_game_saved, &note_game_saved);
    EXPECT_EQ(game_replay_calls.replay_seek_running, &replay_seek_running);
    EXPECT_EQ(game_replay_calls.seek_picture_due, &seek_picture_due);
    EXPECT_EQ(game_replay_calls.replay_display_step, &replay_display_step);
    EXPECT_EQ(game_replay_calls.observe_apply_speed, &observe_apply_speed);
    EXPECT_EQ(game_replay_calls.capture_own_state_record, &capture_own_state_record);
    EXPECT_EQ(game_replay_calls.write_own_pre_sections, &write_own_pre_sections);
    EXPECT_EQ(game_replay_calls.write_own_state_section, &write_own_state_section);
    EXPECT_EQ(game_replay_calls.read_own_pre_sections, &read_own_pre_sections);
    EXPECT_EQ(game_replay_calls.apply_own_pre_sections, &apply_own_pre_sections);
    EXPECT_EQ(game_replay_calls.read_own_state_section, &read_own_state_section);
    EXPECT_EQ(game_replay_calls.apply_saved_lists, &apply_saved_lists);
    EXPECT_EQ(game_replay_calls.apply_saved_colours, &apply_saved_colours);
    EXPECT_EQ(game_replay_calls.forget_own_sections, &forget_own_sections);
    EXPECT_EQ(game_replay_calls.clear_own_section_options, &clear_own_section_options);
    EXPECT_EQ(game_replay_calls.own_sections_error, &own_sections_error);
}

TEST(NetReplayCalls, EachEntryIsTheRoutineOfTheReplaysAbove) {
    EXPECT_EQ(net_replay_calls.hash_game_state, &hash_game_state);
}

}  // namespace
