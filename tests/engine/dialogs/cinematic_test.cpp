// Cinematics headless: a movie of the archive plays on the 8-bit screen frame by frame on an injected clock,
// the keys and buttons that skip it do, others do not, and it waits while the window is not active.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dialogs/cinematic.h"
#include "engine/base/input_events.h"
#include "engine/shell/wndproc.h"
#include "engine/video/vidblit.h"
#include "port/data/port_kovelfile.h"
#include "port/sound/port_dsound.h"
#include "port/video/port_kovelvid.h"
#include "port/video/port_smacker.h"
#include "tests/support/data_folder.h"
#include "tests/support/movie_stage.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_smacker.h"

namespace {

// What the pass hook does: on pass `at` it sends `event` to the installed handler; between `inactive_from`
// and `inactive_to` the window is not active. Every pass moves the clock by one frame.
struct Script {
    // Counted from 1, since pass() adds before it compares. The defaults of -1 therefore match no
    // pass, and the empty range -1 to -1 keeps the window active.
    int                  passes = 0;
    int                  at     = -1;
    DialogEvent          event{};
    int                  inactive_from = -1, inactive_to = -1;
    std::vector<uint8_t> first_pixels;  // the screen's top-left pixel at every pass
};
Script g_script;

void pass() {
    Script& s = g_script;
    ++s.passes;
    // Equal to the movie's frame time, so one frame falls due at each pass and the tests can count
    // frames as passes.
    test_support::MovieStage::now += 100;
    // inactive_to is not part of the range: 3 and 7 stop passes 3, 4, 5 and 6.
    program_active = !(s.passes >= s.inactive_from && s.passes < s.inactive_to);
    if (s.passes == s.at) {
        InputHandler handler = input_handler(static_cast<InputEventType>(s.event.type));
        ASSERT_NE(handler, nullptr) << "a handler for event type " << s.event.type;
        handler(&s.event);
    }
}

class Cinematics : public ::testing::Test {
protected:
    void SetUp() override {
        set_cinematic_pass_hook(&pass);
        fixture::SmackerShape logo = fixture::demo_smacker_shape(320, 200, 10, false, 4);
        logo.frame_rate            = 100;
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(tmp / "movies.mpq",
                                       {{"smk\\logo.smk", fixture::write_smacker(logo), true}}, &error))
            << error;
        ASSERT_EQ(kovel_archive_open((tmp / "movies.mpq").c_str(), 1000, 0, &archive), 1);
        g_script = Script{};
    }
    // gtest runs this after a failed SetUp too. The hook, the handlers and program_active outlive
    // the fixture, so they are put back here for the next test.
    void TearDown() override {
        set_cinematic_pass_hook(nullptr);
        kovel_video_destroy_all();
        reset_input_handlers();
        program_active = true;
        kovel_archive_close(archive);
    }
    test_support::TempFolder     tmp;
    test_support::TestDataFolder data;
    test_support::MovieStage     stage;
    // Refers into stage, so it must stay declared after it: members are initialised in the order
    // of declaration.
    std::vector<uint8_t>&        screen  = stage.screen;
    KovelArchive*                archive = nullptr;
};

TEST_F(Cinematics, PlaysToTheEndUnlessSkipped) {
    EXPECT_EQ(play_cinematic(0), 0);
    EXPECT_EQ(g_script.passes, 11) << "ten frames of 100 ms, one a pass after the first wait";
    EXPECT_EQ(open_video_count(), 0);
    // The 320 by 200 movie doubles to 640 by 400, which leaves 40 of the 480 lines above it. The
    // index is column 200 of row 40, the picture's first row.
    EXPECT_NE(screen[40 * 640 + 200], 0) << "drawn doubled and centred on the screen";

    struct Case {
        const char* name;
        uint16_t    type;
        uint16_t    key;
        bool        skips;
    };
    const Case cases[] = {
        {"Enter", kEventChar, 13, true},
        {"Escape", kEventChar, 27, true},
        {"Space", kEventChar, 32, true},
        {"a letter", kEventChar, 'q', false},
        {"Tab", kEventChar, 9, false},
        {"left button released", kEventLeftUp, 0, true},
        {"right button released", kEventRightUp, 0, true},
    };
    for (const Case& c : cases) {
        g_script       = Script{};
        g_script.at    = 3;
        g_script.event = DialogEvent{0, 0, c.key, 0, c.type, 0, 0};
        EXPECT_EQ(play_cinematic(0), c.skips ? 1 : 0) << c.name;
        EXPECT_EQ(g_script.passes, c.skips ? 3 : 11) << c.name;
        EXPECT_EQ(open_video_count(), 0) << c.name;
    }
}

TEST_F(Cinematics, WaitsWhileTheWindowIsInactive) {
    g_script.inactive_from = 3;
    g_script.inactive_to   = 7;
    EXPECT_EQ(play_cinematic(0), 0);
    // The clock runs on for 400 ms during those passes, yet the movie drops no frames to catch up:
    // 11 + 4 = 15.
    EXPECT_EQ(g_script.passes, 15) << "four passes without a frame";
}

TEST_F(Cinematics, AMissingMovieIsSkippedAndNumbersOutsideTheTablePlayNothing) {
    // The table runs from 0 to 27. 1, 24, 5 and 27 lie in it but have no movie in this archive; 28
    // and -1 lie outside. The result is 0 as for a full showing, so only the pass count shows that
    // nothing played.
    for (const int n : {1, 24, 5, 27, 28, -1}) {
        g_script = Script{};
        EXPECT_EQ(play_cinematic(n), 0) << n;
        EXPECT_EQ(g_script.passes, 0) << n;
    }
    // Nothing is playing here. Were the flag kept, the next play_cinematic would return 1 as for a
    // skip.
    skip_cinematic();
    EXPECT_EQ(play_cinematic(0), 0) << "the skip flag clears when a cinematic starts";
    struct Text {
        const char* text;
        int         n;
    };
    // The whole text must be a number of the table: a trailing letter, and even the leading blank
    // that strtol would accept, give -1.
    for (const Text t : {Text{"3", 3}, Text{"27", 27}, Text{"0", 0}, Text{"28", -1}, Text{"-1", -1},
                         Text{"x", -1}, Text{"3x", -1}, Text{"", -1}, Text{" 3", -1}, Text{nullptr, -1}}) {
        EXPECT_EQ(cinematic_from_text(t.text), t.n) << (t.text != nullptr ? t.text : "(none)");
    }
    EXPECT_STREQ(cinematic_path(0), "smk\\logo.smk");
    EXPECT_EQ(cinematic_path(28), nullptr);
}

}  // namespace
