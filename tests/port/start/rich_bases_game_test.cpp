// The demo install's melee game against one computer under the rich-bases mutator, played in process: the
// resources turn rich at map load, a worker of a rich field carries 11 minerals, the announcement is
// made, and the game plays back from its replay, and goes on from a save, with the same state
// hashes. A game without the mutator marks nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/console/msglines.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/shell/engine_main.h"
#include "engine/units/economy/CUnitHarvest.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/data/port_mutator_game.h"
#include "port/data/port_rich_bases.h"
#include "port/replay/port_state_hash.h"
#include "port/start/port_demo_game.h"
#include "port/svc/svc_control.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/build_paths.h"
#include "tests/support/data_folder.h"
#include "tests/support/frame_digest.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// Given to set_game_clock for the loaded game, so each reading of the clock is the same 1000 and
// no real time passes between the frames that are compared.
int32_t still_clock() {
    return 1000;
}

// What a game showed of its rich resources.
struct RichSeen {
    size_t      rich_at_start  = 0;      // the rich list at the first frame
    int         fields         = 0;      // mineral fields at the first frame
    int         rich_fields    = 0;      // of them rich
    bool        carried_eleven = false;  // some worker carried 11 minerals and the rich mark
    uint32_t    most_carried   = 0;
    std::string reply;              // the "richbases" command's reply at the last frame
    bool        announced = false;  // the announcement stood in the message lines
};

// Run after each frame as play's `also`. The counts of fields are taken at frame 1 alone, before
// mining can change them much; the carried amounts and the announcement are gathered over all
// frames, so something seen once stays seen; the reply is overwritten each time, which leaves the
// last frame's.
void look(uint32_t frame, RichSeen* seen) {
    if (frame == 1) {
        seen->rich_at_start = copy_rich_list().size();
        for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            // A field counts only while it still holds 50 or more, so an almost empty one is left
            // out of both numbers and cannot upset their comparison.
            if (u->unit_type >= 176 && u->unit_type <= 178 && u->variant2.resource.resource_amount >= 50) {
                ++seen->fields;
                seen->rich_fields += is_rich_resource(unit_index(u)) ? 1 : 0;
            }
        }
    }
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        // The worker's part of variant1 is read only once the unit's type has the worker flag; for
        // another type those bytes need not be a carried amount.
        if (u->carried_kind == kCarryMinerals && (units_dat.flags[u->unit_type] & kTypeWorker) != 0) {
            const uint32_t carried = u->variant1.worker.carried_amount;
            seen->most_carried     = std::max(seen->most_carried, carried);
            // The amount and the rich mark must hold for one worker in the same frame: 11 without
            // the mark, or the mark with another amount, does not count.
            seen->carried_eleven   = seen->carried_eleven || (carried == 11 && carries_rich(unit_index(u)));
        }
    }
    const char* lines[32];
    const int   shown = get_message_lines(lines, 32);
    for (int i = 0; i < shown; ++i) {
        // A null line is passed over before the std::string is made from it, which a null pointer
        // would not allow. Once true the flag stays true, even when the line has left the screen.
        seen->announced =
            seen->announced ||
            (lines[i] != nullptr && std::string(lines[i]).find("Rich resources: ") != std::string::npos);
    }
    std::string reply;
    // The reply is a run of JSON members without the braces round them, which is why the tests add
    // "{" and "}" before parsing. A refused command leaves the earlier reply in place.
    if (run_control_command("richbases", PortJson(), reply)) {
        seen->reply = reply;
    }
}

class RichBasesGame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
        saved_state_ = program_state;
    }
    // The engine's state belongs to the process, not to the fixture, so whatever a test changed is
    // put back here. A failed ASSERT can leave a test with its game still running, its clock
    // replaced or its save open; the running game is stopped first, before the things it uses are
    // reset.
    void TearDown() override {
        if (game_running) {
            stop_game_loop(4);
        }
        set_game_clock(nullptr);
        close_saved_game();
        clear_restoring_flag();
        set_save_path_override(nullptr);
        program_state = saved_state_;
        reset_setup_record();
        read_mutators_record(nullptr, 0);
    }

    // Plays one melee game on the demo map against a single computer, with both races fixed, so
    // that the mutators' text, the seed and the number of frames are all that differ between two
    // calls. Null text sets no mutator. Bad text is reported with EXPECT, because an ASSERT cannot
    // be used in a function that returns a value.
    DemoGameResult play(const char* text, uint32_t frames, uint32_t seed,
                        std::function<void(uint32_t)> also) {
        reset_setup_record();
        if (text != nullptr) {
            EXPECT_TRUE(parse_mutators_text(text)) << text;
        }
        DemoGameOptions options;
        options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.melee_computers = 1;
        options.race            = "skor";
        options.computer_race   = "skor";
        options.seed            = seed;
        options.frame_cap       = frames;
        options.hash_frames     = true;
        options.after_frame     = std::move(also);
        return play_demo_game(options);
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    // Built from tmp_, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    std::string                  install_ = tmp_ / "install";
    DemoInstallSession           session_;
    int16_t                      saved_state_ = 0;
};

TEST_F(RichBasesGame, EveryResourceRichGivesElevenMineralsAndIsAnnounced) {
    RichSeen   seen;
    const auto game = play("rich=every", 1500, 5, [&](uint32_t frame) { look(frame, &seen); });
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_GT(seen.fields, 0);
    EXPECT_EQ(seen.rich_fields, seen.fields);
    // The list may be longer than the count of fields, since geysers are rich too and `look`
    // counts mineral fields alone; it may not be shorter.
    EXPECT_GE(seen.rich_at_start, static_cast<size_t>(seen.fields));
    EXPECT_TRUE(seen.carried_eleven) << "most carried: " << seen.most_carried;
    EXPECT_TRUE(seen.announced);
    PortJson reply;
    ASSERT_TRUE(json_parse("{" + seen.reply + "}", reply)) << seen.reply;
    // rfind from position 0 finds the text only at the very start, so this fixes the first members
    // and their order, not just their presence.
    EXPECT_EQ(seen.reply.rfind("\"on\":true,\"where\":4,\"radius\":", 0), 0u) << seen.reply;
    EXPECT_NE(seen.reply.find("\"message\":\"Rich resources: every mineral field and geyser is rich.\""),
              std::string::npos)
        << seen.reply;
}

TEST_F(RichBasesGame, AnAnnouncementTurnedOffIsNotShownButTheCommandStillSaysIt) {
    RichSeen   seen;
    const auto game = play("rich=every,announce=no", 20, 5, [&](uint32_t frame) { look(frame, &seen); });
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_FALSE(seen.announced);
    EXPECT_NE(seen.reply.find("\"message\":\"Rich resources: every mineral field and geyser is rich.\""),
              std::string::npos)
        << seen.reply;
}

// The same seed and the same 1500 frames as the test with every resource rich, so the mutator is
// the only difference. The exact 8 also shows that workers did mine: had none carried anything,
// most_carried would still be 0.
TEST_F(RichBasesGame, AGameWithoutTheMutatorMarksNothingAndCarriesEight) {
    RichSeen   seen;
    const auto game = play(nullptr, 1500, 5, [&](uint32_t frame) { look(frame, &seen); });
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_FALSE(rich_bases_on());
    EXPECT_EQ(seen.rich_at_start, 0u);
    EXPECT_EQ(seen.rich_fields, 0);
    EXPECT_EQ(seen.most_carried, 8u);
}

TEST_F(RichBasesGame, TheMapsAnalysisIsReportedInTheCommandsOrder) {
    RichSeen   seen;
    const auto game =
        play("rich=naturals,chance=100,atleast=yes", 10, 5, [&](uint32_t frame) { look(frame, &seen); });
    ASSERT_TRUE(game.ready) << game.error;
    PortJson reply;
    ASSERT_TRUE(json_parse("{" + seen.reply + "}", reply)) << seen.reply;
    // The members in their order, the analysis' after the command's own.
    size_t at = 0;
    // Each search starts where the member before was found, so a member that stands too early is
    // not found and fails the test, although it is in the reply.
    for (const char* member : {"\"on\":", "\"where\":", "\"radius\":", "\"chance\":", "\"rules\":",
                               "\"message\":", "\"rich\":", "\"starts\":", "\"bases\":"}) {
        const size_t found = seen.reply.find(member, at);
        ASSERT_NE(found, std::string::npos) << member << " in " << seen.reply;
        at = found;
    }
    EXPECT_NE(seen.reply.find("\"kind\":\"main\""), std::string::npos) << seen.reply;
    // The demo map's analysis as the golden file holds it: its starts, bases, distances and the choice.
    std::vector<uint8_t> golden_bytes;
    ASSERT_TRUE(plat::read_file(std::string(VANTRELL_SOURCE_DIR) + "/tests/port/start/rich_report_demo.json",
                                golden_bytes));
    PortJson golden, report;
    ASSERT_TRUE(json_parse(std::string(golden_bytes.begin(), golden_bytes.end()), golden));
    ASSERT_TRUE(json_parse("{" + rich_report() + "}", report)) << rich_report();
    // Both sides are parsed and written again by json_write, so the golden file's spacing and line
    // breaks do not matter, only what it holds.
    EXPECT_EQ(json_write(report), json_write(golden)) << "{" << rich_report() << "}";
}

// One game of 1000 frames serves both checks. Its replay must give the same hashes from the start,
// and its save from frame 700 must give, over the next 40 frames, the hashes kept in by_frame.
TEST_F(RichBasesGame, AGameOfRichBasesPlaysBackAndLoadsWithItsHashes) {
    constexpr uint32_t           kSaveFrame = 700;
    const char*                  text       = "rich=every";
    std::map<uint32_t, uint64_t> by_frame;
    std::vector<uint32_t>        rich_at_save;
    const auto                   saving = play(text, 1000, 5, [&](uint32_t frame) {
        // The hash is taken before the save of the same frame, and the game goes on to its end
        // after saving, so the frames past 700 are there to hold the loaded game against.
        by_frame[frame] = game_state_hash();
        if (frame == kSaveFrame) {
            rich_at_save           = copy_rich_list();
            const std::string path = tmp_ / "rich.snx";
            set_save_path_override(path.c_str());
            EXPECT_EQ(save_game(1, "Rich", 0), 1) << saved_game_error();
            // Taken back before `path` goes out of scope, so no pointer into the destroyed string
            // is left behind.
            set_save_path_override(nullptr);
        }
    });
    ASSERT_TRUE(saving.ready) << saving.error;
    // The loaded game is followed up to frame 740, and by_frame must have a hash for each of those
    // frames.
    ASSERT_GT(saving.frames, kSaveFrame + 40);
    const std::vector<uint32_t> recorded = copy_rich_list();
    ASSERT_FALSE(recorded.empty());

    const DemoGameResult replayed = play_demo_replay(data_.path() + "maps/replays/LastReplay.rep", true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_TRUE(rich_bases_on());
    EXPECT_EQ(copy_rich_list(), recorded) << "the replay's list, not a new choice";
    test_support::expect_same_digests(saving.hashes, replayed.hashes, "the replay played back");

    // A classic game between them leaves no rich flag behind for the load.
    reset_setup_record();
    read_mutators_record(nullptr, 0);
    ASSERT_TRUE(play(nullptr, 10, 5, nullptr).ready);
    EXPECT_TRUE(copy_rich_list().empty());

    ASSERT_EQ(open_saved_game_path((tmp_ / "rich.snx").c_str()), 1) << saved_game_error();
    enable_game_random(true);
    // The result is kept and checked only after the random switch is off again, since a failed
    // ASSERT leaves the test at once and would skip the line that turns it off.
    const int ready = start_game();
    enable_game_random(false);
    ASSERT_EQ(ready, 1) << saved_game_error();
    EXPECT_TRUE(rich_bases_on());
    EXPECT_EQ(copy_rich_list(), rich_at_save);
    set_game_clock(&still_clock);
    begin_game_run();
    std::vector<uint64_t> expected, loaded;
    // One frame at a time, each looked up by the engine's own frame_counter and not by a count
    // kept here, so the two games are compared at the same frame wherever the load resumed.
    while (frame_counter < kSaveFrame + 40 && run_headless_frames(1) == 1) {
        const auto at = by_frame.find(frame_counter);
        ASSERT_TRUE(at != by_frame.end()) << frame_counter;
        expected.push_back(at->second);
        loaded.push_back(game_state_hash());
    }
    // A game that resumes at 700 gives 40 hashes. Without this lower bound a loop that stopped
    // early would compare two short or empty lists and pass.
    EXPECT_GE(loaded.size(), 36u);
    test_support::expect_same_digests(expected, loaded, "the loaded game");
    stop_game_loop(4);
    set_game_clock(nullptr);
    end_game(0);
}

}  // namespace
