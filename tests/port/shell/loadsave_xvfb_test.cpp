// The real program under Xvfb on lavapipe, in the demo skirmish with the new menus on, walked by xdotool as
// a player: F10 and the game menu's S open the Save Game dialog over the game, a typed "alpha" and Enter
// write the save through the command stream, the dialog lists it at its next opening, Enter on the same
// name asks first and R replaces it; F10 and L open Load Game, whose D asks before deleting and whose C in
// that question keeps the save, Enter loads it and the game starts again from it; a second Load Game deletes
// it after D and D.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/shown_program.h"

namespace {

constexpr uint64_t kShowLimitMs = 90000;
constexpr uint64_t kStepLimitMs = 30000;

class LoadSaveShown : public test_support::ShownProgramTest {
protected:
    LoadSaveShown() : ShownProgramTest("1024x768x24") {}

    void TearDown() override {
        ShownProgramTest::TearDown();
        ::unsetenv("VANTRELL_FRONT");
    }
    bool wait_for(const std::string& file, const std::string& text, size_t count, uint64_t limit_ms) {
        return wait_until([&] { return count_of(test_support::read_text(data_ + file), text) >= count; },
                          limit_ms);
    }
    void type(const char* text) { xdotool(std::string("type --window ") + window_ + " " + text); }

    // The boxes' edges: runs of rows whose stretch between the two shares of the width is mostly the
    // edges' blue (the rows' lighter borders do not count). The dialog's edges reach past a fifth of the
    // width on both sides; a question's box is narrower and adds its own two within the middle third.
    static int edges_across(const test_support::Picture& p, int from_percent, int to_percent) {
        int  runs = 0;
        bool in   = false;
        for (int y = 0; y < p.h; ++y) {
            const int x0 = p.w * from_percent / 100, x1 = p.w * to_percent / 100;
            int       blue = 0;
            for (int x = x0; x < x1; ++x) {
                const uint8_t* c = &p.rgb[(size_t(y) * p.w + x) * 3];
                blue += c[2] > 150 && c[2] > c[0] + 60 && c[0] < 130 ? 1 : 0;
            }
            const bool edge = blue * 4 >= (x1 - x0) * 3;
            runs += edge && !in ? 1 : 0;
            in = edge;
        }
        return runs;
    }
    // The primary button's orange, which it shows only when enabled.
    static bool save_lit(const test_support::Picture& p) {
        size_t orange = 0;
        for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
            const int r = p.rgb[i], g = p.rgb[i + 1], b = p.rgb[i + 2];
            orange += r >= 50 && g > 10 && g * 2 < r + 10 && b * 4 < r ? 1 : 0;
        }
        return orange > size_t(p.w) * p.h / 1500;
    }
    static bool dialog_shown(const test_support::Picture& p) { return edges_across(p, 18, 82) >= 2; }
    static bool question_shown(const test_support::Picture& p) {
        return edges_across(p, 36, 64) >= edges_across(p, 18, 82) + 2;
    }
    // The game menu, then its letter once the menu is open (as a player sees it before pressing), until the
    // dialog's opening with that many saves is logged `count` times. A key the game did not take (a frame
    // that was saving, say) is sent again; an F10 that found the menu open closes it, and the next opens it.
    void open_dialog(const char* letter, const std::string& opened, size_t count) {
        const std::string menu_opened = "game menu: menu opened\n";
        for (int i = 0; i < 10; ++i) {
            const size_t menus = count_of(front_log(), menu_opened);
            key("F10");
            if (!wait_for("vantrell_front.log", menu_opened, menus + 1, 5000)) {
                continue;
            }
            key(letter);
            if (wait_for("vantrell_front.log", opened, count, 5000)) {
                return;
            }
        }
        FAIL() << "the dialog did not open\n" << said();
    }

    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(LoadSaveShown, SaveReplaceLoadAndDeleteByKeysOverTheDemoGame) {
    test_support::pin_lavapipe();
    ::setenv("VANTRELL_FRONT", "1", 1);
    start_program({"--map", install_ + "/maps/demo/(2)Fen Skirmish.kxm"});
    ASSERT_TRUE(wait_for("vantrell_startup.log", "game rules: own rules,", 1, kShowLimitMs)) << said();
    ASSERT_TRUE(wait_for_capture(
        "the game", tmp_ / "loadsave_game.png", 60,
        [](const test_support::Picture& p) { return test_support::coloured_thousandths(p) > 20; },
        std::chrono::milliseconds(0), [this] { return said(); }));

    // Save Game from the game menu: an empty list, the name typed, Enter.
    ASSERT_NO_FATAL_FAILURE(open_dialog("s", "load game: 0 saves of ", 1));
    ASSERT_TRUE(wait_for_capture("the Save Game dialog", tmp_ / "loadsave_save.png", 30, &dialog_shown,
                                 std::chrono::milliseconds(0), [this] { return said(); }));
    type("alpha");
    // Enter counts once the name is in the field: the Save button lights up.
    ASSERT_TRUE(wait_for_capture("the name typed", tmp_ / "loadsave_named.png", 30, &save_lit,
                                 std::chrono::milliseconds(0), [this] { return said(); }));
    key("Return");
    ASSERT_TRUE(wait_for("vantrell_front.log", "save game: alpha\n", 1, kStepLimitMs)) << said();
    ASSERT_TRUE(wait_until([&] { return !save_path("alpha.snx").empty(); }, kStepLimitMs))
        << "the save was not written\n"
        << said();
    const std::string path = save_path("alpha.snx");
    EXPECT_TRUE(test_support::read_text(path).find("KXM Title:  ") != std::string::npos);

    // The same name again: the question first, R replaces.
    ASSERT_NO_FATAL_FAILURE(open_dialog("s", "load game: 1 saves of ", 1));
    ASSERT_TRUE(wait_for_capture("the Save Game dialog again", tmp_ / "loadsave_save_again.png", 30,
                                 &dialog_shown, std::chrono::milliseconds(0), [this] { return said(); }));
    key("Return");
    ASSERT_TRUE(wait_for_capture("the Replace question", tmp_ / "loadsave_replace.png", 30, &question_shown,
                                 std::chrono::milliseconds(0), [this] { return said(); }));
    const std::optional<uint64_t> first_write = plat::file_write_time(path);
    key("r");
    ASSERT_TRUE(wait_for("vantrell_front.log", "save game: alpha\n", 2, kStepLimitMs)) << said();
    ASSERT_TRUE(wait_until([&] { return plat::file_write_time(path) != first_write; }, kStepLimitMs))
        << "the save was not replaced\n"
        << said();

    // Load Game: D asks, the question's C keeps the save, Enter loads it and the game starts from it.
    ASSERT_NO_FATAL_FAILURE(open_dialog("l", "load game: 1 saves of ", 2));
    ASSERT_TRUE(wait_for_capture("the Load Game dialog", tmp_ / "loadsave_load.png", 30, &dialog_shown,
                                 std::chrono::milliseconds(0), [this] { return said(); }));
    key("d");
    ASSERT_TRUE(wait_for_capture("the Delete question kept", tmp_ / "loadsave_keep.png", 30, &question_shown,
                                 std::chrono::milliseconds(0), [this] { return said(); }));
    key("c");
    ASSERT_TRUE(wait_for_capture(
        "the question gone", tmp_ / "loadsave_kept.png", 30,
        [](const test_support::Picture& p) { return !question_shown(p); }, std::chrono::milliseconds(0),
        [this] { return said(); }));
    key("Return");
    ASSERT_TRUE(wait_for("vantrell_front.log", "load game: alpha, from the game menu\n", 1, kStepLimitMs))
        << said();
    EXPECT_TRUE(plat::file_exists(path)) << "Cancel kept the save";
    ASSERT_TRUE(wait_for("vantrell_startup.log", "game rules: own rules as recorded", 1, kShowLimitMs))
        << said();

    // In the game loaded from it, a second Load Game deletes it after the question.
    ASSERT_TRUE(wait_for_capture(
        "the loaded game", tmp_ / "loadsave_loaded.png", 60,
        [](const test_support::Picture& p) { return test_support::coloured_thousandths(p) > 20; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    window_.clear();
    ASSERT_NO_FATAL_FAILURE(open_dialog("l", "load game: 1 saves of ", 3));
    ASSERT_TRUE(wait_for_capture("the Load Game dialog again", tmp_ / "loadsave_load_again.png", 30,
                                 &dialog_shown, std::chrono::milliseconds(0), [this] { return said(); }));
    key("d");
    ASSERT_TRUE(wait_for_capture("the Delete question", tmp_ / "loadsave_delete.png", 30, &question_shown,
                                 std::chrono::milliseconds(0), [this] { return said(); }));
    key("d");
    ASSERT_TRUE(wait_for("vantrell_front.log", " deleted\n", 1, kStepLimitMs)) << said();
    EXPECT_FALSE(plat::file_exists(path));
    EXPECT_FALSE(ended()) << said();
}

}  // namespace
