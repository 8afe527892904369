#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/game/game_replay_events.h"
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
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"

namespace {

// A replay named for a game is read by the replays' reader: refused or read, the game hears exactly what the
// reader answers, with its reason, and a step begins with nothing of the last one's answer. With no reader in
// place the replay is refused, never taken as read.
TEST(GameReplayStep, ANamedReplayIsReadByTheReplaysReaderAndItsRefusalComesBack) {
    test_support::TestDataFolder data;  // the replay log's lines of each refusal
    test_support::TempFolder     folder;
    struct Case {
        const char* name;
        std::string path;
        std::string bytes;  // written to `path` unless empty
    };
    const Case cases[] = {
        {"missing", folder.path() + "none.rep", ""},
        {"not a replay", folder.path() + "text.rep", "these are not the bytes of a replay"},
        {"cut short", folder.path() + "short.rep", std::string(3, '\x01')},
    };
    for (const Case& c : cases) {
        if (!c.bytes.empty()) {
            FILE* file = std::fopen(c.path.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(std::fwrite(c.bytes.data(), 1, c.bytes.size(), file), c.bytes.size());
            std::fclose(file);
        }
        int               direct_expansion = 7;
        const bool        direct           = load_replay(c.path.c_str(), &direct_expansion) != 0;
        const std::string reason           = last_replay_refusal();
        free_replay_map_data();

        replay_read           = {true, "left from before"};
        int stepped_expansion = 7;
        EXPECT_EQ(raise_replay_named(c.path.c_str(), &stepped_expansion), direct) << c.name;
        EXPECT_EQ(replay_read.read, direct) << c.name;
        EXPECT_EQ(replay_read.refusal, reason) << c.name;
        EXPECT_EQ(stepped_expansion, direct_expansion) << c.name;
        EXPECT_FALSE(direct) << c.name;
        EXPECT_FALSE(reason.empty()) << c.name;
        raise_game_replay_step(GameReplayStep::Stage::replay_map_done);
    }

    const auto reader = game_replay_step.listen(GameReplayStepPlace::replays, nullptr);
    int        needs  = 7;
    EXPECT_FALSE(raise_replay_named(cases[0].path.c_str(), &needs));
    EXPECT_FALSE(replay_read.refusal.empty());
    EXPECT_EQ(needs, 0);
    game_replay_step.listen(GameReplayStepPlace::replays, reader);
}

// A forward run left behind when no replay plays in a game is ended by the first question after it, through
// the replays' own end of a run (which gives the sound back); while a replay plays it goes on.
TEST(GameReplayStep, AForwardRunOutlivingItsReplayEndsAtTheNextQuestion) {
    const int16_t program = program_state;
    const bool    playing = replay_playing;
    struct Case {
        const char* name;
        int16_t     program;
        bool        playing;
        bool        still_running;
    };
    const Case cases[] = {
        {"a replay plays in a game", 3, true, true},
        {"the game ended", 4, true, false},
        {"no replay plays", 3, false, false},
    };
    for (const Case& c : cases) {
        replay_seek_run.running = true;
        program_state           = c.program;
        replay_playing          = c.playing;
        EXPECT_EQ(replay_seek_running(), c.still_running) << c.name;
        EXPECT_EQ(replay_seek_run.running, c.still_running) << c.name;
        end_replay_seek();
        EXPECT_FALSE(replay_seek_running()) << c.name;
    }
    program_state  = program;
    replay_playing = playing;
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
