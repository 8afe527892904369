// The allocation probe over a fixture game: blocks of a test site listed by when they were made, the frame
// counter among the changed globals, and the settings that leave it off.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/frame_counter.h"
#include "engine/shell/engine_main.h"
#include "platform/files.h"
#include "platform/program_sections.h"
#include "port/base/port_alloc.h"
#include "port/base/port_start_hooks.h"
#include "port/replay/port_snapprobe.h"
#include "tests/support/fight_game.h"

namespace {

// Checks the setting reader on its own, then plays a stepped fixture game with the probe on and
// reads the text report it leaves in the data folder. The fixture brings the game up, steps it by
// frame_counter and takes it down again. Order matters: the setting is given before the blocks are
// made, the blocks are made on either side of frame 100, and the report is read only once frame
// 400 has passed. part_of cuts one titled part out of the report and lists looks for a site's line
// in it.
TEST(SnapprobeSetting, BothFramesAndAnEarlierFirstTurnItOn) {
    struct Case {
        const char* text;
        bool        on;
    };
    // Equal frames count as off, like reversed ones; a missing number on either side of the comma,
    // a sign or another separator also gives off.
    const Case cases[] = {{"100,400", true}, {"0,1", true},     {"400,100", false}, {"100,100", false},
                          {"100", false},    {"100,", false},   {",400", false},    {"", false},
                          {nullptr, false},  {"-1,400", false}, {"100;400", false}};
    for (const Case& c : cases) {
        uint32_t a = 0, b = 0;
        EXPECT_EQ(read_snapprobe_setting(c.text, &a, &b), c.on) << (c.text ? c.text : "(none)");
    }
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(read_snapprobe_setting("100,400", &a, &b));
    EXPECT_EQ(a, 100u);
    EXPECT_EQ(b, 400u);
}

// The lines of one part of the report: from its title to the next blank line or title.
std::vector<std::string> part_of(const std::string& report, const std::string& title) {
    // The title must match a whole line. Lines are gathered while they begin with a space, so a
    // title that is not in the report gives an empty list.
    std::vector<std::string> lines;
    std::istringstream       in(report);
    std::string              line;
    bool                     inside = false;
    while (std::getline(in, line)) {
        if (line == title) {
            inside = true;
            continue;
        }
        // The empty test comes first, so line[0] is read only on a line that has a character.
        if (inside && (line.empty() || line[0] != ' ')) {
            break;
        }
        if (inside) {
            lines.push_back(line);
        }
    }
    return lines;
}

bool lists(const std::vector<std::string>& lines, const std::string& site, uint32_t blocks, uint64_t bytes) {
    // The site goes into the pattern as regex text, so a caller must escape special characters, as
    // "\\?:9" does for a question mark. The " +" pieces accept whatever column padding the report
    // uses.
    const std::regex pattern("  " + site + " +" + std::to_string(blocks) + " blocks +" +
                             std::to_string(bytes) + " bytes");
    for (const std::string& line : lines) {
        // regex_match needs the whole line to fit, so a count of 1 does not match a line that says
        // 11 blocks.
        if (std::regex_match(line, pattern)) {
            return true;
        }
    }
    return false;
}

class SnapprobeGame : public fight_game::FightGame {
protected:
    void TearDown() override {
        // A null setting turns the probe off before the game is taken down, so it does not stay on
        // for the next test.
        restart_snapprobe(nullptr);
        program_state = saved_state_;
        if (started_) {
            stop_game_loop(4);
            set_game_clock(nullptr);
            end_game(1);
        }
        fight_game::FightGame::TearDown();
    }
    void start() {
        // Set before the start is tried, so that TearDown also ends a game whose start failed.
        started_ = true;
        // A failed ASSERT leaves only this helper, which is why the tests check HasFatalFailure
        // after calling it.
        ASSERT_TRUE(start_stepped_game());
        program_state = 3;
    }
    static void play_to(uint32_t frame) {
        // Does nothing when the counter is already at or past the frame. The ASSERT inside also
        // ends the loop if the game stops advancing.
        while (frame_counter < frame) {
            ASSERT_EQ(run_headless_frames(1), 1) << "at frame " << frame_counter;
        }
    }

    // Read when the fixture object is built, before a test changes program_state, so TearDown can
    // put the old value back.
    int16_t saved_state_ = program_state;
    bool    started_     = false;
};

TEST_F(SnapprobeGame, BlocksAreListedByWhenTheyWereMadeAndTheFrameCounterChanged) {
    const std::string report_path = data_path("snapprobe.txt");
    // A report left by an earlier run would spoil the check that none exists before frame 400.
    std::remove(report_path.c_str());
    restart_snapprobe("100,400");
    ASSERT_TRUE(snapprobe_enabled());

    program_state = 4;  // the menus
    void* menus   = kovel_alloc(24, "probe_site", 1, 0);
    start();
    ASSERT_FALSE(HasFatalFailure());
    play_to(50);
    // Two blocks share site 2, so the report must add them up in one line: 2 blocks, 40 + 8 = 48
    // bytes.
    void* early       = kovel_alloc(40, "probe_site", 2, 0);
    void* early_again = kovel_alloc(8, "probe_site", 2, 0);
    // A block without a site name is listed under a question mark, here as ?:9.
    void* untagged    = kovel_alloc(16, nullptr, 9, 0);
    play_to(150);
    void* late = kovel_alloc(56, "probe_site", 3, 0);
    // Made after frame 100 but freed before 400, so it belongs in none of the three parts.
    void* gone = kovel_alloc(72, "probe_site", 4, 0);
    kovel_free(gone, "probe_site", 5, 0);
    // Stops one frame short of 400 to show that the report is not written early; the next play_to
    // steps past 400.
    play_to(399);
    EXPECT_FALSE(plat::file_exists(report_path)) << "written before frame b";
    play_to(401);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::read_file(report_path, bytes));
    const std::string report(bytes.begin(), bytes.end());
    EXPECT_TRUE(report.starts_with("snapprobe: frames 100 to 400\n\n")) << report;
    const auto before = part_of(report, "alive at a, allocated before the game's first frame:");
    const auto up_to  = part_of(report, "alive at a, allocated during play up to a:");
    const auto after  = part_of(report, "allocated after a and alive at b:");
    EXPECT_TRUE(lists(before, "probe_site:1", 1, 24)) << report;
    EXPECT_TRUE(lists(up_to, "probe_site:2", 2, 48)) << "one line for a site's blocks:\n" << report;
    EXPECT_TRUE(lists(up_to, "\\?:9", 1, 16)) << report;
    EXPECT_TRUE(lists(after, "probe_site:3", 1, 56)) << report;
    for (const auto* part : {&before, &up_to, &after}) {
        for (const std::string& line : *part) {
            EXPECT_EQ(line.find("probe_site:4"), std::string::npos) << "a freed block is listed: " << line;
        }
    }
    // Each of these sites belongs to another part, so a block listed under the wrong period fails
    // here.
    EXPECT_FALSE(lists(before, "probe_site:2", 2, 48));
    EXPECT_FALSE(lists(after, "probe_site:1", 1, 24));
    // Nothing after frame b is taken: the probe has finished.
    EXPECT_NE(report.find("\nimage: the classic data image changed from a to b (classic address, bytes):\n"),
              std::string::npos);
    EXPECT_NE(report.find("\nwide: the wide globals changed from a to b (offset, bytes):\n"),
              std::string::npos);

    // The frame counter is a changed run of the section that holds it.
    const plat::ProgramSection* section = plat::program_section_at(&frame_counter);
    ASSERT_NE(section, nullptr);
    const size_t offset =
        static_cast<size_t>(reinterpret_cast<const uint8_t*>(&frame_counter) - section->start);
    const auto runs =
        part_of(report, "program: " + section->name + " changed from a to b (offset in the section, bytes):");
    bool covered = false;
    for (const std::string& line : runs) {
        size_t start = 0, length = 0;
        // Only lines that give both a hexadecimal offset and a decimal length count. The run is
        // half open: start 0x10 with length 4 covers 0x10 to 0x13.
        if (std::sscanf(line.c_str(), "  0x%zX %zu", &start, &length) == 2) {
            covered = covered || (start <= offset && offset < start + length);
        }
    }
    EXPECT_TRUE(covered) << "no run of " << section->name << " covers the frame counter at +0x" << std::hex
                         << offset;

    // Frees the five blocks still held; gone was freed during play and must not be freed twice.
    for (void* block : {menus, early, early_again, untagged, late}) {
        kovel_free(block, nullptr, 0, 0);
    }
}

TEST_F(SnapprobeGame, AFirstFrameNotBeforeTheLastLeavesItOff) {
    for (const char* setting : {"400,100", "100,100", "100"}) {
        restart_snapprobe(setting);
        EXPECT_FALSE(snapprobe_enabled()) << setting;
    }
    const std::string report_path = data_path("snapprobe.txt");
    std::remove(report_path.c_str());
    // Turns the probe on first, so that the reversed setting after it must also cancel a range
    // already accepted.
    restart_snapprobe("3,4");
    ASSERT_TRUE(snapprobe_enabled());
    restart_snapprobe("4,3");
    start();
    ASSERT_FALSE(HasFatalFailure());
    // Frame 10 is past both 3 and 4, so a range still in force would have written its report by
    // now.
    play_to(10);
    EXPECT_FALSE(plat::file_exists(report_path));
}

}  // namespace
