// Real key presses and clicks under a virtual X server reach the engine's input handlers through the
// window's messages, the pump and the window procedure; the screenshot key writes its picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/shell/wndproc.h"
#include "engine/video/vidblit.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/window.h"
#include "port/start/port_launch_options.h"
#include "port/window/port_present.h"
#include "tests/support/child_process.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"

namespace {

std::vector<DialogEvent> seen;

void record(DialogEvent* e) {
    if (e->type != kEventTimer && e->type != kEventMouseMove) {
        seen.push_back(*e);
    }
}

using test_support::VirtualDisplay;

bool pump_until(const std::function<bool()>& done, uint32_t ms) {
    const uint64_t end = plat::tick_count_ms() + ms;
    while (plat::tick_count_ms() < end) {
        // As the engine's waiting loops do: the pump hears the wait.
        window_messages_awaited.raise({.rest_while_inactive = false});
        if (done()) {
            return true;
        }
        plat::sleep_ms(5);
    }
    return false;
}

bool has(uint16_t type, uint16_t code = 0xFFFF) {
    for (const DialogEvent& e : seen) {
        if (e.type == type && (code == 0xFFFF || e.key == code)) {
            return true;
        }
    }
    return false;
}

TEST(WindowUnderXvfb, KeysAndClicksReachTheInputHandlers) {
    // SDL's video start loads the system's D-Bus library, which keeps its blocks until the process ends;
    // the copy that opens the window is not checked for leaks on that account.
    const char*       asan  = std::getenv("ASAN_OPTIONS");
    const std::string saved = asan ? asan : "";
    plat::set_env("ASAN_OPTIONS", saved + (saved.empty() ? "" : ":") + "detect_leaks=0");
    test_support::run_in_child([] {
        VirtualDisplay display;
        if (!display.start()) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        const std::string name = ":" + std::to_string(display.number);
        plat::set_env("DISPLAY", name);
        std::string error;
        void*       window = plat::create_window("VantrellInputTest", 640, 480, &error);
        ASSERT_NE(window, nullptr) << error;
        set_screen_size(640, 480);
        for (int t = 0; t < kEventTypeCount; ++t) {
            set_input_handler(static_cast<InputEventType>(t), &record);
        }
        pump_until([] { return false; }, 200);
        const std::string xdotool = "DISPLAY=" + name + " xdotool search --sync --name VantrellInputTest";
        ASSERT_EQ(std::system((xdotool + " windowfocus --sync key a").c_str()), 0);
        EXPECT_TRUE(pump_until([] { return has(kEventKeyUp, 'A'); }, 3000));
        EXPECT_TRUE(has(kEventKeyDown, 'A'));
        EXPECT_TRUE(has(kEventChar, 'a'));

        ASSERT_EQ(std::system((xdotool + " mousemove --window %1 100 50 click 1").c_str()), 0);
        EXPECT_TRUE(pump_until([] { return has(kEventLeftUp); }, 3000));
        ASSERT_TRUE(has(kEventLeftDown));
        for (const DialogEvent& e : seen) {
            if (e.type == kEventLeftDown) {
                EXPECT_EQ(e.x, 100);
                EXPECT_EQ(e.y, 50);
            }
        }

        // The screenshot key saves the frame as a PNG named by the time, in the data folder.
        test_support::TempFolder shots;
        const std::string        kept_folder = get_data_folder();
        set_data_folder(shots.path());
        create_frame_palette();
        ASSERT_EQ(std::system((xdotool + " key Print").c_str()), 0);
        const auto shot_taken = [&] { return !plat::list_directory(shots.path()).empty(); };
        EXPECT_TRUE(pump_until(shot_taken, 3000));
        const auto entries = plat::list_directory(shots.path());
        ASSERT_EQ(entries.size(), 1u) << "one file, and no temporary name left";
        EXPECT_EQ(entries[0].name.rfind("KXScrnShot_", 0), 0u) << entries[0].name;
        EXPECT_EQ(entries[0].name.substr(entries[0].name.size() - 4), ".png");
        drop_frame_palette();
        set_data_folder(kept_folder);
        plat::destroy_window(window);
    });
    if (asan != nullptr) {
        plat::set_env("ASAN_OPTIONS", saved);
    } else {
        plat::unset_env("ASAN_OPTIONS");
    }
}

}  // namespace
