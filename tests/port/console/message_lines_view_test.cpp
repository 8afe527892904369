// The message lines over the running game's view: a line a script or trigger shows is drawn into the game
// view's picture at its row of the ring, in the layout's place inside a wide frame, and nowhere else; once
// it expires, the view under it is drawn again without it. The demo game runs in process and its frames are
// drawn as the program draws them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/program_state.h"
#include "engine/console/console_state_record.h"
#include "engine/console/msglines.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "engine/shell/init.h"
#include "engine/video/game_view.h"
#include "engine/video/vidblit.h"
#include "platform/files.h"
#include "port/start/port_demo_game.h"
#include "port/view/port_game_view.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

uint32_t clock_ms = 1000;
uint32_t test_clock() {
    return clock_ms;
}

std::vector<uint8_t> screen_pixels() {
    return std::vector<uint8_t>(screen_bitmap.data,
                                screen_bitmap.data + screen_bitmap.width * screen_bitmap.height);
}

void draw_view() {
    invalidate_game_view();
    refresh_screen();
}

TEST(MessageLinesInTheView, ALineIsDrawnOverTheViewAtItsRowAndTheViewComesBackWhenItExpires) {
    test_support::TestDataFolder data;
    test_support::TempFolder     tmp;
    const std::string            install = tmp / "install";
    std::string                  error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    for (const int width : {640, 848}) {
        SCOPED_TRACE(width);
        test_support::GameScreen screen;
        set_initial_view_width(width);
        DemoInstallSession session;
        ASSERT_TRUE(session.open(install, &error)) << error;
        load_game_fonts();
        set_dialog_clock(&test_clock);
        const int16_t kept = program_state;

        DemoGameOptions options;
        options.map       = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
        options.seed      = 3;
        options.frame_cap = 40;
        int  left = -1, top = -1, bottom = -1;
        int  changed = 0, outside = 0, left_after = -1;
        bool checked        = false;
        options.after_frame = [&](uint32_t frame) {
            program_state = 3;
            if (frame != 30) {
                return;
            }
            draw_view();
            const std::vector<uint8_t> without = screen_pixels();
            show_text_line("SIGNAL LIT", 2000);
            draw_view();
            const std::vector<uint8_t> with = screen_pixels();
            // The newest line stands in the ring's bottom row, x from 10 of the layout on.
            left   = console_panel_shift(nullptr) + 10;
            top    = message_line_y(10);
            bottom = top + message_lines.line_height;
            for (int y = 0; y < screen_bitmap.height; ++y) {
                for (int x = 0; x < screen_bitmap.width; ++x) {
                    const size_t k = static_cast<size_t>(y) * screen_bitmap.width + x;
                    if (with[k] == without[k]) {
                        continue;
                    }
                    const bool in_line = y >= top && y < bottom && x >= left && x < left + 620;
                    (in_line ? changed : outside) += 1;
                    left_after = in_line && (left_after < 0 || x < left_after) ? x : left_after;
                }
            }
            // Past its time the line goes, and the view under it is drawn again.
            clock_ms += 2001;
            expire_message_lines();
            draw_view();
            checked = screen_pixels() == without;
        };
        const DemoGameResult game = play_demo_game(options);
        program_state             = kept;
        set_dialog_clock(nullptr);
        free_fonts();
        set_initial_view_width(640);
        ASSERT_TRUE(game.ready) << game.error;
        EXPECT_GE(changed, 20) << "no line drawn in the ring's bottom row at y " << top;
        EXPECT_EQ(outside, 0) << "the line drew outside its row";
        EXPECT_GE(left_after, left);
        EXPECT_LT(left_after, left + 8) << "the line does not start at the layout's left edge";
        EXPECT_TRUE(checked) << "the expired line stayed in the view";
    }
}

}  // namespace
