// The console's controls for a HUD design: a control's box clipped to its dialog's bitmap, the menu
// buttons' labels without their code and control bytes, cut texts and the nearest palette number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/program_state.h"
#include "engine/dialogs/dlg.h"
#include "engine/map/map_state.h"
#include "port/console/port_console_controls.h"

namespace {

TEST(ConsoleControls, ABoxIsClippedToItsBitmapAndOneWhollyOutsideGivesFalse) {
    constexpr int32_t    kW = 20, kH = 10;
    std::vector<uint8_t> bitmap(size_t(kW) * kH);
    struct Case {
        ConsoleControlBox box;
        bool              ok;
        int32_t           x, y, w, h;
    };
    const Case cases[] = {
        {{2, 3, 5, 6}, true, 2, 3, 4, 4},       // inside
        {{-4, -2, 3, 1}, true, 0, 0, 4, 2},     // over the top-left corner
        {{15, 8, 30, 40}, true, 15, 8, 5, 2},   // over the bottom-right corner
        {{20, 0, 25, 5}, false, 0, 0, 0, 0},    // right of the bitmap
        {{-9, -9, -1, -1}, false, 0, 0, 0, 0},  // above and left
        {{5, 5, 4, 6}, false, 0, 0, 0, 0},      // empty
    };
    for (const Case& c : cases) {
        ConsolePixelView view;
        ASSERT_EQ(clip_control_box(c.box, bitmap.data(), kW, kH, &view), c.ok)
            << c.box.left << "," << c.box.top;
        if (c.ok) {
            EXPECT_EQ(view.pixels, bitmap.data() + c.y * kW + c.x);
            EXPECT_EQ(view.pitch, kW);
            EXPECT_EQ(view.width, c.w);
            EXPECT_EQ(view.height, c.h);
        }
    }
    ConsolePixelView view;
    EXPECT_FALSE(clip_control_box({0, 0, 3, 3}, nullptr, kW, kH, &view)) << "a dialog without a bitmap";
}

TEST(ConsoleControls, ALabelLosesItsCodeByteAndControlBytesAndFitsItsBuffer) {
    const uint32_t kCode = kCtrlKeyHotkey | kCtrlLetterHotkey;
    struct Case {
        const char* text;
        uint32_t    flags;
        int32_t     size;
        std::string label;
    };
    const Case cases[] = {
        {"\x01Menu", kCode, 64, "Menu"},           // the code byte skipped
        {"\x01Menu", kCtrlKeyHotkey, 64, "Menu"},  // one flag: the byte stays but is a control byte
        {"xMenu", kCode, 64, "Menu"},              // the first byte is the code whatever it is
        {"xMenu", 0, 64, "xMenu"},
        {"Te\x03rr\x1f"
         "ain",
         0, 64, "Terrain"},           // control bytes dropped
        {"Diplomacy", 0, 5, "Dipl"},  // never past size - 1
        {"Diplomacy", 0, 1, ""},
        {"", kCode, 64, ""},
        {nullptr, kCode, 64, ""},
    };
    for (const Case& c : cases) {
        char          buffer[64];
        const int32_t n = control_label_text(c.text, c.flags, buffer, c.size);
        EXPECT_EQ(std::string(buffer), c.label) << (c.text != nullptr ? c.text : "(none)");
        EXPECT_EQ(n, int32_t(c.label.size()));
    }
    char untouched[4] = {'#', '#', '#', 0};
    EXPECT_EQ(control_label_text("abc", 0, untouched, 0), 0);
    EXPECT_STREQ(untouched, "###") << "a size of 0 writes nothing";
}

TEST(ConsoleControls, ACutTextEndsBeforeAManyByteCharacterAndASizeOfZeroWritesNothing) {
    struct Case {
        std::string text;
        int32_t     size;
        std::string cut;
    };
    const Case cases[] = {
        {"Sentry", 4, "Sen"},
        {"ab\xE2\x80\xA6", 5, "ab"},  // the three-byte "…" would need bytes 2 to 4
        {"ab\xE2\x80\xA6", 6, "ab\xE2\x80\xA6"},
        {"abc", 1, ""},
    };
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        copy_text_cut(buffer, c.size, c.text.c_str());
        EXPECT_EQ(std::string(buffer), c.cut) << c.text << " in " << c.size;
    }
    for (const int32_t size : {0, -1, -100}) {
        char buffer[4] = {'#', '#', '#', 0};
        copy_text_cut(buffer, size, "abc");
        EXPECT_STREQ(buffer, "###") << size;
    }
}

TEST(ConsoleControls, TheNearestPaletteNumberSkipsZeroAndTheTilesetsCyclingColours) {
    std::vector<uint8_t> rgb(768, 0);
    const auto           set = [&](int n, int r, int g, int b) {
        rgb[size_t(n) * 3] = uint8_t(r), rgb[size_t(n) * 3 + 1] = uint8_t(g),
                        rgb[size_t(n) * 3 + 2] = uint8_t(b);
    };
    for (int n = 0; n < 256; ++n) {
        set(n, 255, 255, 255);
    }
    set(0, 10, 20, 30);  // exact, but never given
    set(5, 10, 20, 30);  // exact, but cycles on tileset 0 (1 to 13 and 248 to 254)
    set(20, 12, 20, 30);
    set(21, 10, 20, 34);
    set(40, 200, 0, 0);
    set(41, 200, 0, 0);  // a tie: the lower number wins
    struct Case {
        int32_t  tileset;
        uint32_t colour;  // red in the low byte
        uint8_t  number;
    };
    const Case cases[] = {
        {0, 0x1E140A, 20}, {1, 0x1E140A, 5},  // tileset 1 has no cycling colours
        {0, 0x0000C8, 40}, {0, 0xFFFFFF, 14}, {1, 0xFFFFFF, 1},
    };
    const int32_t kept = map_tileset_index;
    for (const Case& c : cases) {
        map_tileset_index = c.tileset;
        EXPECT_EQ(nearest_palette_number(rgb.data(), c.colour), c.number)
            << c.tileset << " " << std::hex << c.colour;
    }
    map_tileset_index = kept;
}

TEST(ConsoleControls, NoControlHasABoxWhileNoDesignDrawsTheConsole) {
    const int16_t kept = program_state;
    for (const int16_t state : {int16_t(0), int16_t(3)}) {
        program_state = state;
        for (int kind = 0; kind <= 5; ++kind) {
            DialogControl*    dialog = nullptr;
            ConsoleControlBox box;
            EXPECT_FALSE(console_control_box(kind, 0, &dialog, &box)) << kind;
            ConsolePixelView view;
            EXPECT_FALSE(console_control_pixels(kind, 0, &view)) << kind;
        }
    }
    program_state = kept;
    char label[8] = "#";
    EXPECT_EQ(console_button_label(0, label, 8), 0) << "no console: an empty label";
    EXPECT_STREQ(label, "");
}

}  // namespace

namespace {

TEST(ConsoleControls, AHalfSizeWireframeDecodesBackToItsHalvedPixels) {
    // Each 2 x 2 block gives its first opaque pixel in the order top-left, top-right, bottom-left,
    // bottom-right.
    const std::vector<int32_t> block = {-1, 7, 8, 9};
    EXPECT_EQ(halve_wireframe(block, 2, 2), std::vector<int32_t>{7});
    EXPECT_EQ(halve_wireframe({-1, -1, 5, 6}, 2, 2), std::vector<int32_t>{5});
    EXPECT_EQ(halve_wireframe({-1, -1, -1, -1}, 2, 2), std::vector<int32_t>{-1});
    EXPECT_EQ(halve_wireframe({1, 2, 3}, 3, 1), (std::vector<int32_t>{1, 3})) << "an odd width rounds up";

    struct Case {
        int32_t width, height;
    };
    for (const Case c : {Case{1, 1}, Case{7, 5}, Case{150, 3}, Case{300, 2}}) {
        // Runs of see-through and opaque pixels longer than one run holds, and palette number 0 opaque.
        std::vector<int32_t> pixels(size_t(c.width) * size_t(c.height));
        for (int32_t i = 0; i < c.height; ++i) {
            for (int32_t j = 0; j < c.width; ++j) {
                pixels[size_t(i) * size_t(c.width) + size_t(j)] =
                    ((j / 70 + i) % 2 == 0) ? -1 : (j * 7 + i) % 256;
            }
        }
        const std::vector<int32_t> half = halve_wireframe(pixels, c.width, c.height);
        const int32_t              hw = (c.width + 1) / 2, hh = (c.height + 1) / 2;
        ASSERT_EQ(half.size(), size_t(hw) * size_t(hh));
        const std::vector<uint8_t> data = encode_run_frame(half, hw, hh);
        std::vector<int32_t>       back;
        ASSERT_TRUE(decode_run_frame(data, hw, hh, &back)) << c.width << "x" << c.height;
        EXPECT_EQ(back, half) << c.width << "x" << c.height;
        for (size_t at = size_t(hh) * 2; at < data.size();) {
            const uint8_t code = data[at++];
            if ((code & 0x80) != 0) {
                EXPECT_LE(code & 0x7F, 127);
            } else {
                EXPECT_LE(code, 63) << "an opaque run holds at most 63";
                at += code;
            }
        }
    }
    std::vector<int32_t> out;
    EXPECT_FALSE(decode_run_frame({0, 0}, 2, 1, &out)) << "a row without runs";
    EXPECT_FALSE(decode_run_frame({2, 0, 5, 1}, 2, 1, &out)) << "a run past the row";
}

}  // namespace
