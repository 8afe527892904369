// The real program binary under a virtual X server, in a game on the fixture's Korean map, whose texts are in
// code page 949 as maps made on Korean Windows keep them. The map's trigger line reaches the message lines
// drawn exactly as the same line of the map's UTF-8 twin is drawn (the program's own font path is the
// reference), not as the classic "?" glyphs of the line above it; the start-up log names the map by its
// title in UTF-8, the same words as the original, with no stray Latin letters. Each step waits for what it
// needs by polling the window's capture or the log against a deadline, and keeps its capture in the build's
// test-output folder.
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_korean_map.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::read_text;

// A hang guard only: the sanitizer build drawing through the CPU's Vulkan makes every screen slow to come.
constexpr int kStepSeconds = 240;
// The 4:3 display gives the default window an 848 x 480 view with the classic 640-wide layout in its
// middle.
constexpr const char* kDisplay      = "1024x768x24";
constexpr int         kWindowWidth  = 848;
constexpr int         kLayoutLeft   = (kWindowWidth - 640) / 2;
constexpr int         kPointerAside = 1000;  // an x and y of the display outside the window
// The message lines: from x 10 to 630 of the layout, the ring's rows 16 pixels apart from y 112, its newest
// line in the last of its eleven rows.
constexpr int kRingLeft   = kLayoutLeft + 10;
constexpr int kRingRight  = kLayoutLeft + 630;
constexpr int kRowHeight  = 16;
constexpr int kNewestRowY = 112 + 10 * kRowHeight;
constexpr int kMarksRowY  = kNewestRowY - kRowHeight;
// A line drawn: at least this many lit pixels over at least this many columns (the seven "?" glyphs of the
// fixture's small message font light 49 pixels over 21 columns, its seven syllables more; the ground under
// the lines is unexplored and black).
constexpr int kLinePixels  = 40;
constexpr int kLineColumns = 18;
constexpr int kLit         = 40;  // a channel above this is a glyph's pixel, not the black ground

// The lit pixels of one row of the message lines, each at its place in the row, with its colour.
using RowPixels = std::set<std::tuple<int, int, uint32_t>>;

RowPixels row_pixels(const test_support::Picture& p, int top) {
    RowPixels lit;
    if (p.w != kWindowWidth || p.h < top + kRowHeight) {
        return lit;
    }
    for (int y = top; y < top + kRowHeight; ++y) {
        for (int x = kRingLeft; x < kRingRight; ++x) {
            const uint8_t* c = p.at(x, y);
            if (c[0] > kLit || c[1] > kLit || c[2] > kLit) {
                lit.insert({x - kRingLeft, y - top, p.colour_at(x, y)});
            }
        }
    }
    return lit;
}

bool line_drawn(const RowPixels& lit) {
    std::set<int> columns;
    for (const auto& [x, y, colour] : lit) {
        columns.insert(x);
    }
    return static_cast<int>(lit.size()) >= kLinePixels && static_cast<int>(columns.size()) >= kLineColumns;
}

// What one game on a map showed: its newest message line and the line above it, and the map's title as the
// start-up log gives it.
struct Shown {
    RowPixels   newest;
    RowPixels   marks;
    std::string logged_title;
};

class KoreanMap : public test_support::ShownProgramTest {
protected:
    KoreanMap() : ShownProgramTest(kDisplay) {}

    // wait_for: the window's capture that `fits`, kept as test-output/korean-map-NAME.png.
    bool wait_for(const std::string& name, const std::function<bool(const test_support::Picture&)>& fits) {
        return wait_for_capture(name, test_support::test_output_path("korean-map-" + name + ".png"),
                                kStepSeconds, fits);
    }

    // logged_title: the quoted title of the log's "direct start: the map" line, once the line is there.
    bool logged_title(std::string* title) {
        const std::string head    = "direct start: the map \"";
        const auto        give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
        while (Clock::now() < give_up) {
            const std::string log = read_text(data_ + "vantrell_startup.log");
            const size_t      at  = log.find(head);
            const size_t      end = at == std::string::npos ? at : log.find("\"\r\n", at + head.size());
            if (end != std::string::npos) {
                *title = log.substr(at + head.size(), end - at - head.size());
                return true;
            }
            if (ended()) {
                break;
            }
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        ADD_FAILURE() << "the start-up log names no started map\n"
                      << read_text(data_ + "vantrell_startup.log");
        return false;
    }

    void end_program() {
        test_support::signal_child(pid_, SIGTERM);
        const auto give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
        while (!ended() && Clock::now() < give_up) {
            plat::sleep_ms(100);
        }
        EXPECT_EQ(pid_, -1) << "SIGTERM did not end the program";
    }

    // play: a game on the map until both lines show, then the program ended.
    Shown play(const char* map, const std::string& name) {
        Shown shown;
        start_program({"--ums", "--map", install_ + "/" + plat::classic_to_native(map)});
        // The pointer off the window, so that the program's cursor is drawn nowhere near the lines.
        xdotool("mousemove " + std::to_string(kPointerAside) + " " + std::to_string(kPointerAside));
        EXPECT_TRUE(logged_title(&shown.logged_title));
        const bool drawn = wait_for(name, [](const test_support::Picture& p) {
            return line_drawn(row_pixels(p, kNewestRowY)) && line_drawn(row_pixels(p, kMarksRowY));
        });
        if (drawn) {
            shown.newest = row_pixels(last_, kNewestRowY);
            shown.marks  = row_pixels(last_, kMarksRowY);
        }
        end_program();
        return shown;
    }
};

TEST_F(KoreanMap, CodePage949TextsShowAsTheirUtf8Twin) {
    test_support::ChildLeakCheckOff no_leak_check;
    const Shown                     korean = play(fixture::kKoreanMapName, "cp949");
    const Shown                     twin   = play(fixture::kKoreanUtf8MapName, "utf8");

    // The title decoded from the code page, on the log, is the original's UTF-8 byte for byte.
    EXPECT_EQ(korean.logged_title, fixture::kKoreanMapTitle);
    EXPECT_EQ(twin.logged_title, fixture::kKoreanMapTitle);

    ASSERT_TRUE(line_drawn(korean.newest)) << "no trigger line drawn for the code page 949 map";
    ASSERT_TRUE(line_drawn(twin.newest)) << "no trigger line drawn for the UTF-8 map";
    // The same syllables through the same font path: the very same pixels.
    EXPECT_EQ(korean.newest, twin.newest) << "the code page 949 line is drawn unlike its UTF-8 twin";
    // And not as question marks: each map's marks line is the classic "?" glyphs, the Korean line is not.
    EXPECT_NE(korean.newest, korean.marks) << "the Korean line is drawn as the \"?\" glyphs";
    EXPECT_EQ(korean.marks, twin.marks);
}

}  // namespace
