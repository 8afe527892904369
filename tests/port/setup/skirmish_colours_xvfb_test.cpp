// The real program under Xvfb on the demo install and a four-start map of the fixture's in the data folder:
// slot 2's colour swatch opens its picker, the cell of slot 1's colour swaps the two, T spreads the colours
// (Distinct Colours), the map panel's Enlarge shows the big preview with each player's number on its start
// and C closes it; Start plays the game with the set-up's colours.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "port/front/port_colour_picker.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/setup/port_front_skirmish.h"
#include "port/setup/port_front_skirmish_live.h"
#include "port/shell/port_front_shell.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/kit_frames.h"
#include "tests/support/process_signal.h"
#include "tests/support/settings_store.h"
#include "tests/support/shown_program.h"
#include "tools/fixture/fixture_maps_folder.h"

namespace {

constexpr uint64_t kShowLimitMs = 90000;
constexpr uint64_t kStepLimitMs = 60000;

class SkirmishColoursShown : public test_support::ShownProgramTest {
protected:
    SkirmishColoursShown() : ShownProgramTest("1024x768x24") {}

    void TearDown() override {
        ShownProgramTest::TearDown();
        for (const char* name : {"VANTRELL_FRONT", "VANTRELL_FRONT_OPEN", "VANTRELL_FRONT_MAP"}) {
            ::unsetenv(name);
        }
    }

    bool wait_for(const std::string& text, size_t count, uint64_t limit_ms) {
        return wait_until([&] { return count_of(front_log(), text) >= count; }, limit_ms);
    }

    // The box of an element of the set-up page of the four-slot map (you and three computers), laid out here
    // at the window's size: the kit is deterministic, and the places do not hang on the texts (nor on the
    // game types, which this process has not read: a slot's colour column is the same box either way).
    PortLayoutBox setup_box(int w, int h, const char* name, uint32_t index) {
        test_support::TestSettingsStore settings;
        front_shell_reset();
        ui_layout_reset();
        skirmish_reset();
        theme_palette()         = theme_designed_palette();
        SkirmishLive&      live = skirmish_live();
        PortSkirmishSetup& s    = live.state;
        s.page                  = 1;
        s.map.path              = "(4)Quarters.kxm";
        s.map.title             = "Quarters";
        s.map.width = s.map.height = 96;
        s.map.players              = 4;
        s.slots.assign(4, PortSetupSlot{});
        s.slots[0].kind = kSetupSlotYou;
        for (size_t i = 0; i < s.slots.size(); ++i) {
            s.slots[i].colour = static_cast<int32_t>(i);
        }
        // as many game types as the demo install's list
        live.types.assign(5, PortGameTypeEntry{});
        live.type_index = 0;
        test_support::lay_out_twice(w, h, skirmish_setup_page);
        const PortLayoutElementData data = ui_element_box(ui_id(name, index));
        EXPECT_TRUE(data.found) << name << " " << index;
        front_open_dropdown().clear();
        skirmish_reset();
        ui_layout_reset();
        return data.box;
    }
    static std::pair<int, int> centre(const PortLayoutBox& b) {
        return {static_cast<int>(b.x + b.w / 2), static_cast<int>(b.y + b.h / 2)};
    }
    void click_at(std::pair<int, int> at) {
        if (window_.empty()) {
            window_ = test_support::shell_line("DISPLAY=" + display_ +
                                               " xdotool search --onlyvisible --name '^Vantrell' | head -1");
        }
        // the pointer moved first and left to rest: a press counts for the element a drawn frame put under it
        xdotool("mousemove --window " + window_ + " " + std::to_string(at.first) + " " +
                std::to_string(at.second));
        plat::sleep_ms(300);
        xdotool("windowfocus --sync " + window_ + " mousemove --window " + window_ + " " +
                std::to_string(at.first) + " " + std::to_string(at.second) + " click 1");
    }
    // A capture taken once the screen had 1.5 s to show the last step.
    test_support::Picture settled_capture(const char* step, const char* file) {
        const uint64_t since = plat::tick_count_ms();
        EXPECT_TRUE(wait_for_capture(
            step, test_support::test_output_path(file), 60,
            [&](const test_support::Picture& p) { return p.w > 0 && plat::tick_count_ms() >= since + 1500; },
            std::chrono::milliseconds(0), [this] { return said(); }));
        return last_;
    }

    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(SkirmishColoursShown, ASwatchPicksASwappedColourTSpreadsThemEnlargeShowsTheStartsAndTheGameTakesThem) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    fixture::MapsFolderFile map = {"maps/(4)Quarters.kxm", "Quarters", 4};
    map.width = map.height = 96;
    map.starts             = true;
    std::string error;
    ASSERT_TRUE(fixture::write_maps_folder(data_, {map}, &error)) << error;
    ::setenv("VANTRELL_FRONT", "1", 1);
    ::setenv("VANTRELL_FRONT_OPEN", "skirmish", 1);
    ::setenv("VANTRELL_FRONT_MAP", "Quarters.kxm", 1);
    start_program({});
    ASSERT_TRUE(wait_for("(4)Quarters.kxm: 1 you ", 1, kShowLimitMs)) << said();
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << said();
    settled_capture("the set-up page", "skirmish-colours-page.png");

    // slot 2's swatch opens its picker
    const PortLayoutBox first = setup_box(w, h, "skcolour", 0);
    const PortLayoutBox sw    = setup_box(w, h, "skcolour", 1);
    click_at(centre(sw));
    const test_support::Picture open = settled_capture("slot 2's picker", "skirmish-colours-picker.png");
    ASSERT_GT(open.w, 0);
    // slot 1's colour as its swatch's chip shows it, found among the picker's cells under slot 2's swatch
    const float    s = static_cast<float>(w) / 1920;
    const uint32_t red =
        open.colour_at(static_cast<int>(first.x + 18 * 0.9f * s), static_cast<int>(first.y + first.h / 2));
    // the picker's box under the swatch (478 design units wide, under 400 high) covers the rows below it, so
    // the only pixels of that colour there are its cell's
    const int left   = static_cast<int>(sw.x);
    const int top    = static_cast<int>(sw.y + sw.h);
    const int right  = std::min(open.w, static_cast<int>(sw.x + 478 * 0.9f * s));
    const int bottom = std::min(open.h, static_cast<int>(sw.y + sw.h + 400 * 0.9f * s));
    int       cell_x = -1, cell_y = -1;
    for (int y = top; y < bottom && cell_x < 0; ++y) {
        for (int x = left; x + 6 < right && cell_x < 0; ++x) {
            bool run = true;
            for (int k = 0; k < 6; ++k) {
                run = run && open.colour_at(x + k, y) == red;
            }
            if (run) {
                cell_x = x + 3;
                cell_y = y + 3;
            }
        }
    }
    ASSERT_GE(cell_x, 0) << "slot 1's colour " << std::hex << red << " among the cells";
    const size_t picks = count_of(front_log(), "skirmish: a colour: ");
    click_at({cell_x, cell_y});
    ASSERT_TRUE(wait_for("skirmish: a colour: ", picks + 1, kStepLimitMs)) << said();
    const std::string log       = front_log();
    const std::string chosen    = log.substr(log.find("(4)Quarters.kxm: 1 you "));
    const std::string swapped   = log.substr(log.rfind("skirmish: a colour: "));
    auto              colour_of = [](const std::string& line, const char* seat) {
        const size_t at = line.find(seat) + std::strlen(seat);
        return line.substr(at, line.find(" race ", at) - at);
    };
    EXPECT_EQ(colour_of(swapped, "1 you "), colour_of(chosen, "2 computer ")) << swapped;
    EXPECT_EQ(colour_of(swapped, "2 computer "), colour_of(chosen, "1 you ")) << swapped;
    settled_capture("the rows with the swap", "skirmish-colours-swapped.png");

    // Escape closes the picker; T spreads the colours
    key("Escape");
    plat::sleep_ms(300);
    for (int i = 0; i < 3 && !wait_for("skirmish: Distinct Colours: ", 1, 5000); ++i) {
        key("t");
    }
    ASSERT_TRUE(wait_for("skirmish: Distinct Colours: ", 1, kStepLimitMs)) << said();

    // Enlarge: the big preview with the numbers on the starts; C closes it
    const test_support::Picture before = settled_capture("before Enlarge", "skirmish-colours-before.png");
    click_at(centre(setup_box(w, h, "skenlarge", 0)));
    const test_support::Picture big = settled_capture("the big preview", "skirmish-colours-big.png");
    // the options and the map's column, which the modal covers (the planet behind them turns)
    const test_support::DesignArea covered = {-500, 100, 500, 400};
    EXPECT_GT(test_support::area_changed_thousandths(before, big, covered), 300) << "the modal's preview";
    key("c");
    const test_support::Picture closed =
        settled_capture("the big preview closed", "skirmish-colours-closed.png");
    EXPECT_LT(test_support::area_changed_thousandths(before, closed, covered), 50);

    // Start: each of the set-up's rows plays in its colour
    const std::string last = front_log().substr(front_log().rfind("skirmish: Distinct Colours: "));
    key("g");
    ASSERT_TRUE(wait_for("intro: the game goes after ", 1, kShowLimitMs)) << said();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the game", test_support::test_output_path("skirmish-colours-game.png"), 60,
        [](const test_support::Picture& p) { return test_support::coloured_thousandths(p) > 20; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    const std::string game = front_log();
    for (int row = 0; row < 4; ++row) {
        const std::string said_row = "the set-up's row " + std::to_string(row) + ", colour ";
        const size_t      at       = game.find(said_row);
        ASSERT_NE(at, std::string::npos) << said_row << "\n" << game;
        const int   colour = std::atoi(game.c_str() + at + said_row.size());
        const char* seat   = row == 0   ? "1 you "
                             : row == 1 ? "2 computer "
                             : row == 2 ? "3 computer "
                                        : "4 computer ";
        EXPECT_EQ(player_colour_name(colour), colour_of(last, seat)) << row << ": " << last;
    }
    if (pid_ > 0) {
        test_support::signal_child(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

}  // namespace
