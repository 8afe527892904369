// A headless stage for dialog tests: the 8-bit screen in memory, a clock the test moves, a skin whose
// frames are blocks of their own number's colour, one small font in every slot, and dialogs built from
// rows in code.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/dialogs/dlg.h"
#include "engine/dialogs/effects.h"
#include "engine/shell/init.h"
#include "engine/shell/wndproc.h"
#include "engine/video/font.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "port/base/port_alloc.h"
#include "port/data/port_builtin_dialog.h"
#include "tests/support/screen_fade.h"
#include "tests/support/window_queue.h"
#include "tools/fixture/fixture_dialogs.h"

namespace dialog_test {

inline uint32_t clock_now = 1000;
inline uint32_t test_clock() {
    return clock_now;
}

inline BuiltinControl ctl(int16_t id, uint16_t type, int16_t left, int16_t top, int16_t right, int16_t bottom,
                          uint32_t flags, const std::string* text = nullptr) {
    BuiltinControl c;
    c.id     = id;
    c.type   = type;
    c.left   = left;
    c.top    = top;
    c.right  = right;
    c.bottom = bottom;
    c.flags  = flags;
    if (text != nullptr) {
        c.has_text = true;
        c.text     = *text;
    }
    return c;
}

// A root at (left, top) of width × height with a back buffer of that size.
inline BuiltinControl root(int16_t left, int16_t top, int16_t width, int16_t height, uint32_t flags = 0x8) {
    BuiltinControl c =
        ctl(0, 0, left, top, static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1), flags);
    c.further[0] = static_cast<uint16_t>(width);
    c.further[1] = static_cast<uint16_t>(height);
    return c;
}

inline DialogControl* load_bytes(const std::vector<uint8_t>& bytes) {
    void* block = kovel_alloc(static_cast<uint32_t>(bytes.size()), "test", __LINE__, 0);
    std::memcpy(block, bytes.data(), bytes.size());
    return dialog_load_bytes(block, nullptr, "test");
}

inline DialogControl* load_row(const std::vector<BuiltinControl>& controls) {
    BuiltinDialog row{"rez\\test.bin", controls, {}};
    return load_bytes(builtin_dialog_bytes(row));
}

inline DialogEvent event(uint16_t type, int x = 0, int y = 0, uint16_t key = 0, uint16_t flags = 0) {
    DialogEvent e{};
    e.type      = type;
    e.x         = static_cast<int16_t>(x);
    e.y         = static_cast<int16_t>(y);
    e.key       = key;
    e.key_flags = flags;
    return e;
}

inline int dispatch(uint16_t type, int x = 0, int y = 0, uint16_t key = 0, uint16_t flags = 0) {
    DialogEvent e = event(type, x, y, key, flags);
    return dialogs_dispatch_input(&e);
}

class DialogStage : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::start_faded_in();
        clock_now = 1000;
        set_dialog_clock(test_clock);
        // Keys and clicks are dropped while a button is held: start with none, whatever ran before.
        std::memset(key_state, 0, sizeof key_state);
        mouse_state = 0;
        // The menus leave their art set's shade levels for the dialogs' blits; a stage starts from the
        // plain copy.
        const uint8_t blend_levels[2] = {100, 100};
        set_dialog_blend_levels(blend_levels);
        init_image_layer();
        set_screen_size(640, 480);
        screen_.assign(static_cast<size_t>(kMaxScreenWidth) * kScreenHeight, 0);
        set_screen_buffer(screen_.data());
        dialog_layer_setup();  // the process-wide exit list is not the tests' to fill
        set_dialog_background(&screen_bitmap);
        font_bytes_ = fixture::dialog_test_font();
        ASSERT_TRUE(parse_font(font_bytes_.data(), static_cast<uint32_t>(font_bytes_.size()), &font_));
        for (ClassicFont*& slot : font_slots) {
            slot = &font_;
        }
        uint8_t colours[kFontColourTableSize];
        for (int i = 0; i < kFontColourTableSize; ++i) {
            colours[i] = static_cast<uint8_t>(100 + i);  // table t, entry e: 100 + 8t + e
        }
        set_font_colour_tables(colours);
        for (int i = 0; i < kPaletteTableEntries; ++i) {
            palette_table[i] = static_cast<uint8_t>(200 + i);
        }
        const std::vector<uint8_t> skin_file = fixture::write_dialog_skin();
        auto* frames = static_cast<GrpHeader*>(widen_grp_bytes(skin_file.data(), skin_file.size()));
        ASSERT_NE(frames, nullptr);
        skin_entry_ = dialog_skin_from_frames("dlgs\\velkar.grp", frames);
    }
    void TearDown() override {
        dialogs_reset();
        dialogs_exit(0);
        for (ClassicFont*& slot : font_slots) {
            slot = nullptr;
        }
        set_screen_buffer(nullptr);
        std::memset(screen_layers, 0, sizeof screen_layers);
        set_dialog_clock(nullptr);
        test_support::drain_window_messages();
    }

    uint8_t pixel(int x, int y) const { return screen_[static_cast<size_t>(y) * screen_bitmap.width + x]; }

    std::vector<uint8_t> screen_;
    std::vector<uint8_t> font_bytes_;
    ClassicFont          font_{};
    DialogSkin*          skin_entry_ = nullptr;
};

}  // namespace dialog_test
