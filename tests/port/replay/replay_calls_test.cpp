#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/game/game_replay_calls.h"
#include "engine/game/saved_game_events.h"
#include "engine/net/net_replay_calls.h"
#include "port/formats/port_formats.h"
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
#include "tests/support/temp_folder.h"

namespace {

// The game and the network layer reach the replays only through these tables. Each is defined by name, so
// a missing one fails the link; an entry given another routine of the same type (one frame step for
// another, one replay's colours for another's) would not, and a replay would then go out of step with the
// game that made it. Each entry must be the replays' routine of its own name.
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
    EXPECT_EQ(game_replay_calls.replay_seek_running, &replay_seek_running);
    EXPECT_EQ(game_replay_calls.seek_picture_due, &seek_picture_due);
    EXPECT_EQ(game_replay_calls.replay_display_step, &replay_display_step);
    EXPECT_EQ(game_replay_calls.observe_apply_speed, &observe_apply_speed);
}

// A save of one section after the format's tag: the section's tag and its body's bytes.
std::string one_section_file(const std::string& path, uint32_t tag, const std::vector<uint8_t>& body) {
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(write_save_format_tag(file), 1);
    EXPECT_EQ(begin_save_section(file, tag), 1);
    EXPECT_EQ(std::fwrite(body.data(), 1, body.size(), file), body.size());
    EXPECT_EQ(end_save_section(file), 1);
    std::fclose(file);
    return path;
}

// The first group's reader called directly, keeping what it found of the program's own sections.
bool carried_directly = false;
bool read_pre_sections_directly(FILE* file) {
    carried_directly = false;
    return read_own_pre_sections(file, &carried_directly);
}

// The steps of a restore that read the program's own sections reach the replays' readers, which refuse a
// damaged section: the refusal and its reason come back to the game through the step's refusal, exactly as
// the reader answers, and the next step starts with none; whether the sections followed the game block comes
// back as the reader found it.
TEST(SavedGameStep, AReadStepAnswersAsTheReplaysReaderAndItsReasonComesBack) {
    using Stage = SavedGameStep::Stage;
    test_support::TempFolder folder;
    struct Case {
        const char* name;
        Stage       stage;
        bool (*reader)(FILE*);
        uint32_t             tag;
        std::vector<uint8_t> body;
        const char*          reason;  // a part of the reason, or null when the section is accepted
    };
    const Case cases[] = {
        {"state without rules",
         Stage::view_read,
         read_own_state_section,
         save_section_tag("VQST"),
         {0, 0, 0, 0},
         "stands without its rules section"},
        {"rules cut short",
         Stage::game_block_checked,
         read_pre_sections_directly,
         save_section_tag("VQGM"),
         {7, 0},
         "rule record is cut short"},
        {"no own section",
         Stage::game_block_checked,
         read_pre_sections_directly,
         save_section_tag("PLYR"),
         {1, 2, 3},
         nullptr},
    };
    for (const Case& c : cases) {
        raise_saved_game_step(Stage::restore_abandoned);
        const std::string path = one_section_file(folder.path() + "save", c.tag, c.body);

        FILE* direct = std::fopen(path.c_str(), "rb");
        ASSERT_NE(direct, nullptr);
        ASSERT_EQ(read_save_format_tag(direct), 1);
        const bool        read   = c.reader(direct);
        const std::string reason = own_sections_error();
        std::fclose(direct);
        raise_saved_game_step(Stage::restore_abandoned);

        FILE* stepped = std::fopen(path.c_str(), "rb");
        ASSERT_NE(stepped, nullptr);
        ASSERT_EQ(read_save_format_tag(stepped), 1);
        EXPECT_EQ(raise_saved_game_step(c.stage, stepped), read) << c.name;
        std::fclose(stepped);
        if (c.stage == Stage::game_block_checked) {
            EXPECT_EQ(saved_sections_found.own_sections, carried_directly) << c.name;
        }
        EXPECT_EQ(saved_sections_refusal.refused, !read) << c.name;
        if (c.reason != nullptr) {
            EXPECT_FALSE(read) << c.name;
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
            EXPECT_EQ(saved_sections_refusal.reason, reason) << c.name;
        } else {
            EXPECT_TRUE(read) << c.name << ": " << reason;
            EXPECT_TRUE(saved_sections_refusal.reason.empty()) << c.name;
        }

        EXPECT_TRUE(raise_saved_game_step(Stage::restore_abandoned)) << c.name;
        EXPECT_FALSE(saved_sections_refusal.refused) << c.name << ": a step begins with no refusal";
        EXPECT_FALSE(own_sections_read()) << c.name << ": an abandoned restore leaves nothing pending";
        read_save_format_tag(nullptr);  // the sections' reading put away for the next test
    }
}

TEST(NetReplayCalls, EachEntryIsTheRoutineOfTheReplaysAbove) {
    EXPECT_EQ(net_replay_calls.hash_game_state, &hash_game_state);
}

}  // namespace
