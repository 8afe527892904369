// The real program binary under a virtual X server with the demo mod, playing the mod's Marshfolk, who start
// with two of the mod's runners beside their workers: a runner clicked by xdotool shows its name in the
// console's name line in the language the program runs in. Under VANTRELL_LANGUAGE=deDE the line reads the
// German name the mod's lang/deDE.json gives ("Moorläufer"; the demo font has no "ä", so its letters around
// it are read), and without a language the mod's own English name ("Fen Runner"). The line is read back
// from the window's captures by region; each step waits for what it needs by polling the captures (never by
// a sleep) and keeps its capture in the build's test-output folder.
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/folders.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/demo_text_reader.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"
#include "tests/support/window_stage.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::coloured_thousandths;
using test_support::read_text;

// A hang guard only: the sanitizer build is slow to draw each screen.
constexpr int         kStepSeconds = 240;
constexpr const char* kDisplay     = "1024x768x24";
constexpr int         kWindowWidth = 848;
constexpr int         kConsoleLeft = (kWindowWidth - 640) / 2;
constexpr const char* kMapFile     = "maps/demo/(2)Fen Crossing.kxm";
// The data panel's name line: the panel stands at (154, 390) of the console, its name line at (80, 0) of
// it, 200 x 16.
constexpr std::array<int, 4> kNameLine = {kConsoleLeft + 154 + 80, 390, kConsoleLeft + 154 + 80 + 200,
                                          390 + 16};
constexpr demo_text::Frame   kWindowFrame{kWindowWidth, 480};

// The name line's box cut to its letters' five rows. A character the demo font lacks ("ä") is drawn as a
// block taller than the letters, which would start the reading above them: the letters' top is the line's
// first row with at least a third as many pixels off its ground (its commonest colour) as its fullest row.
std::array<int, 4> letters_box(const test_support::Picture& p) {
    if (p.w < kNameLine[2] || p.h < kNameLine[3]) {
        return kNameLine;
    }
    std::map<uint32_t, int> colours;
    for (int y = kNameLine[1]; y < kNameLine[3]; ++y) {
        for (int x = kNameLine[0]; x < kNameLine[2]; ++x) {
            ++colours[p.colour_at(x, y)];
        }
    }
    const uint32_t ground =
        std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    std::vector<int> counts;
    for (int y = kNameLine[1]; y < kNameLine[3]; ++y) {
        int n = 0;
        for (int x = kNameLine[0]; x < kNameLine[2]; ++x) {
            n += p.colour_at(x, y) != ground ? 1 : 0;
        }
        counts.push_back(n);
    }
    const int most = *std::max_element(counts.begin(), counts.end());
    for (size_t i = 0; i < counts.size() && most > 0; ++i) {
        if (counts[i] * 3 >= most) {
            const int top = kNameLine[1] + int(i);
            return {kNameLine[0], top, kNameLine[2], std::min(kNameLine[3], top + 5)};
        }
    }
    return kNameLine;
}

struct Point {
    int x, y;
};
// The Marshfolk's first runner in the row below their hall at the demo map's start with seed 4 (the workers
// stand left of the runners), and a rest for the pointer clear of the console and the units.
constexpr Point kRunner{464, 246};
constexpr Point kRest{220, 60};

class TranslatedName : public test_support::ShownProgramTest {
protected:
    TranslatedName() : ShownProgramTest(kDisplay) {}

    void SetUp() override {
        ShownProgramTest::SetUp();
        kept_language_         = plat::get_env("VANTRELL_LANGUAGE");
        const std::string mods = data_ + "mods";
        ASSERT_EQ(
            std::system((std::string(VANTRELL_FIXTURE_TOOL) + " mods " + mods + " > /dev/null").c_str()), 0);
    }
    void TearDown() override {
        ShownProgramTest::TearDown();
        if (kept_language_) {
            plat::set_env("VANTRELL_LANGUAGE", *kept_language_);
        } else {
            plat::unset_env("VANTRELL_LANGUAGE");
        }
    }

    // The program in the language (none: the program's own choice), the player of the mod's Marshfolk.
    void start_in(const char* language) {
        if (language != nullptr) {
            plat::set_env("VANTRELL_LANGUAGE", language);
        } else {
            plat::unset_env("VANTRELL_LANGUAGE");
        }
        start_program({"--seed", "4", "--map", install_ + "/" + kMapFile, "--mod", "demo-mod", "--race",
                       "marshfolk", "--renderer", "gpu"});
    }

    std::string move_to(Point at) const {
        return "mousemove --window " + window_ + " " + std::to_string(at.x) + " " + std::to_string(at.y);
    }

    // wait_until: polls the window until its capture fits, for at most `seconds`; kept as
    // test-output/translated-name-NAME.png.
    bool wait_until(const std::string& name, const std::function<bool(const test_support::Picture&)>& fits,
                    int seconds) {
        const std::string keep    = test_support::test_output_path("translated-name-" + name + ".png");
        const auto        give_up = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < give_up && !ended()) {
            test_support::Picture now = capture(keep);
            if (now.w != 0) {
                read_ = demo_text::upper(demo_text::read_box(now, kWindowFrame, letters_box(now)).text);
            }
            if (now.w != 0 && fits(now)) {
                last_ = std::move(now);
                return true;
            }
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        return false;
    }

    // The name line's text once a click on the runners' row showed `wanted` there; the last line read when
    // no click did.
    std::string clicked_name(const std::string& step, const std::regex& wanted) {
        EXPECT_TRUE(wait_until(
            step + "-game", [](const test_support::Picture& p) { return coloured_thousandths(p) >= 200; },
            kStepSeconds))
            << read_text(output_) << read_text(data_ + "vantrell_startup.log");
        const auto shown = [&](const test_support::Picture&) { return std::regex_search(read_, wanted); };
        EXPECT_FALSE(std::regex_search(read_, wanted)) << "a name before any click: " << read_;
        // The view's start may lie a few pixels off, so the row is tried point by point.
        for (int x = kRunner.x; x <= kRunner.x + 24; x += 8) {
            for (const int y : {kRunner.y, kRunner.y + 8}) {
                xdotool(move_to({x, y}) + " click 1 " + move_to(kRest));
                if (wait_until(step + "-clicked", shown, 20)) {
                    return read_;
                }
            }
        }
        return read_;
    }

    void end_program() {
        test_support::signal_child(pid_, SIGTERM);
        const auto give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
        while (!ended() && Clock::now() < give_up) {
            plat::sleep_ms(100);
        }
        EXPECT_EQ(pid_, -1) << "SIGTERM did not end the program";
    }

    std::optional<std::string> kept_language_;
    std::string                read_;
};

TEST_F(TranslatedName, AClickedRunnerShowsItsNameInTheProgramsLanguage) {
    test_support::ChildLeakCheckOff no_leak_check;
    const struct {
        const char* language;
        const char* name;  // the line as read: capitals, anything where the demo font has no glyph
        const char* not_name;
    } runs[] = {
        {"deDE", "^MOORL.+UFER$", "FEN"},
        {nullptr, "^FEN RUNNER$", "MOORL"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.language != nullptr ? run.language : "the program's own language");
        start_in(run.language);
        const std::string step = run.language != nullptr ? run.language : "own";
        const std::string read = clicked_name(step, std::regex(run.name));
        EXPECT_TRUE(std::regex_search(read, std::regex(run.name)))
            << "the name line reads \"" << read << "\"";
        EXPECT_EQ(read.find(run.not_name), std::string::npos) << read;
        end_program();
    }
}

}  // namespace
