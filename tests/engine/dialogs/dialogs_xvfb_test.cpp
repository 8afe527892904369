// Real typing and clicks under a virtual X server reach a classic dialog's edit box and list through the
// platform window, the message pump and the dialog dispatch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/dialogs/dlg.h"
#include "engine/shell/init.h"
#include "engine/shell/wndproc.h"
#include "engine/video/font.h"
#include "engine/video/vidblit.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/window.h"
#include "tests/engine/dialogs/dialog_harness.h"
#include "tests/support/child_process.h"
#include "tests/support/outside_tool.h"
#include "tests/support/virtual_display.h"

namespace {

using namespace dialog_test;

bool pump_until(const std::function<bool()>& done, uint32_t ms) {
    const uint64_t end = plat::tick_count_ms() + ms;
    while (plat::tick_count_ms() < end) {
        pump_messages(3);
        refresh_screen();
        if (done()) {
            return true;
        }
        plat::sleep_ms(5);
    }
    return false;
}

TEST(DialogsUnderXvfb, TypingIntoAnEditBoxAndPickingAListItem) {
    // SDL's video start loads the system's D-Bus library, which keeps its blocks until the process ends.
    const char*       asan  = std::getenv("ASAN_OPTIONS");
    const std::string saved = asan ? asan : "";
    plat::set_env("ASAN_OPTIONS", saved + (saved.empty() ? "" : ":") + "detect_leaks=0");
    test_support::run_in_child([] {
        test_support::VirtualDisplay display;
        if (!display.start()) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        const std::string name = ":" + std::to_string(display.number);
        plat::set_env("DISPLAY", name);
        std::string error;
        void*       window = plat::create_window("VantrellDialogTest", 640, 480, &error);
        ASSERT_NE(window, nullptr) << error;

        std::vector<uint8_t> screen(static_cast<size_t>(kMaxScreenWidth) * kScreenHeight);
        init_image_layer();
        set_screen_size(640, 480);
        set_screen_buffer(screen.data());
        dialog_layer_setup();
        set_dialog_background(&screen_bitmap);
        std::vector<uint8_t> font_bytes = fixture::dialog_test_font();
        ClassicFont          font{};
        ASSERT_TRUE(parse_font(font_bytes.data(), static_cast<uint32_t>(font_bytes.size()), &font));
        for (ClassicFont*& slot : font_slots) {
            slot = &font;
        }
        const std::vector<uint8_t> skin_file = fixture::write_dialog_skin();
        dialog_skin_from_frames("dlgs\\skor.grp",
                                static_cast<GrpHeader*>(widen_grp_bytes(skin_file.data(), skin_file.size())));

        DialogControl* d = load_row(
            {root(0, 0, 640, 480), ctl(1, 8, 10, 10, 209, 29, 0x18), ctl(2, 12, 10, 60, 209, 139, 0x18)});
        dialog_open(d, nullptr);
        DialogControl* edit = dialog_find_control(d, 1);
        DialogControl* list = dialog_find_control(d, 2);
        for (const char* race : {"Velkar", "Skor", "Aurelic"}) {
            list_box_add_item(list, race, 0);
        }
        list_box_select(list, 0);
        pump_until([] { return false; }, 200);

        const std::string xdotool = "DISPLAY=" + name + " xdotool search --sync --name VantrellDialogTest";
        ASSERT_EQ(std::system((xdotool + " windowfocus --sync mousemove --window %1 20 20 click 1").c_str()),
                  0);
        EXPECT_TRUE(pump_until([&] { return d->dialog.focus == edit; }, 3000));
        ASSERT_EQ(std::system((xdotool + " type --delay 20 skor").c_str()), 0);
        EXPECT_TRUE(pump_until([&] { return std::string(edit->text) == "skor"; }, 3000)) << edit->text;

        // Typing hid the cursor and captured the mouse; the first move shows it again and frees the mouse
        // (a click in the same pass would only do that), then a line is 8 pixels from the list's top at
        // 60: the second item's row holds y 68 to 75.
        ASSERT_EQ(std::system((xdotool + " mousemove --window %1 60 90").c_str()), 0);
        EXPECT_TRUE(pump_until([] { return captured_control(kEventLeftDown) == nullptr; }, 3000));
        ASSERT_EQ(std::system((xdotool + " mousemove --window %1 50 71 click 1").c_str()), 0);
        EXPECT_TRUE(pump_until([&] { return list_box_get_selection(list) == 1; }, 3000));
        EXPECT_STREQ(list_box_get_item_text(list, list_box_get_selection(list)), "Skor");
        EXPECT_EQ(d->dialog.focus, list);

        dialogs_reset();
        for (ClassicFont*& slot : font_slots) {
            slot = nullptr;
        }
        set_screen_buffer(nullptr);
        plat::destroy_window(window);
    });
    if (asan != nullptr) {
        plat::set_env("ASAN_OPTIONS", saved);
    } else {
        plat::unset_env("ASAN_OPTIONS");
    }
}

}  // namespace
