// The console's controls for a HUD design: a control's box clipped to its dialog's bitmap, the menu
// buttons' labels without their code and control bytes, cut texts and the nearest palette number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/program_state.h"
#include "engine/dialogs/dlg.h"
#include "engine/world/map_state.h"
#include "port/console/port_console_controls.h"

namespace {

// Box edges are inclusive, so {2, 3, 5, 6} is 5 - 2 + 1 = 4 pixels wide and 4 high. The clip cuts
// the box to the bitmap first and then gives false if no pixel is left.
TEST(ConsoleControls, ABoxIsClippedToItsBitmapAndOneWhollyOutsideGivesFalse) {
    constexpr int32_t    kW = 20, kH = 10;
    std::vector<uint8_t> bitmap(size_t(kW) * kH);
    // The numbers x, y, w and h are the expected box after clipping, in bitmap pixels; they are
    // compared only where ok is true.
    struct Case {
        ConsoleControlBox box;
        bool              ok;
        int32_t           x, y, w, h;
    };
    // Against 20 x 10, the box {15, 8, 30, 40} keeps columns 15 to 19 and rows 8 and 9, which is 5
    // x 2. A left edge of 20 is one past the last column, so nothing remains. In {5, 5, 4, 6} the
    // right edge lies left of the left one, which counts as empty.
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
            // The view points into the caller's bitmap at the first pixel kept: for the
            // bottom-right case that is 8 * 20 + 15 = 175 bytes in. No copy is made, so the bitmap
            // has to outlive the view.
            EXPECT_EQ(view.pixels, bitmap.data() + c.y * kW + c.x);
            // The pitch stays the whole bitmap's width, not the clipped one; stepping by the
            // view's width would slide sideways on every row.
            EXPECT_EQ(view.pitch, kW);
            EXPECT_EQ(view.width, c.w);
            EXPECT_EQ(view.height, c.h);
        }
    }
    // A missing bitmap gives false even for a box that would lie wholly inside it.
    ConsolePixelView view;
    EXPECT_FALSE(clip_control_box({0, 0, 3, 3}, nullptr, kW, kH, &view)) << "a dialog without a bitmap";
}

TEST(ConsoleControls, ALabelLosesItsCodeByteAndControlBytesAndFitsItsBuffer) {
    // The first byte is taken as the hotkey code only with both flags set. With one of them the
    // byte goes through the ordinary filter, which drops it if it is a control byte.
    const uint32_t kCode = kCtrlKeyHotkey | kCtrlLetterHotkey;
    struct Case {
        const char* text;
        uint32_t    flags;
        int32_t     size;
        std::string label;
    };
    // With size 5, "Diplomacy" keeps four characters and the last byte holds the terminator. The
    // "Terrain" literal is split in two because a hex escape takes every hex digit after it, so
    // the "a" of "ain" would otherwise join \x1f. A null text gives an empty label, like an empty
    // one.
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
    // The row's size is passed rather than the buffer's real 64 bytes, so the small sizes test the
    // limit without putting memory past the array at risk.
    for (const Case& c : cases) {
        char          buffer[64];
        const int32_t n = control_label_text(c.text, c.flags, buffer, c.size);
        EXPECT_EQ(std::string(buffer), c.label) << (c.text != nullptr ? c.text : "(none)");
        // The result counts the characters written without the terminator, so an empty label gives
        // 0.
        EXPECT_EQ(n, int32_t(c.label.size()));
    }
    // A size of 0 leaves no room even for the terminator, so the buffer has to keep its old
    // content; a size of 1 in the table above gives an empty string instead.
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
    // At size 5 there is room for four bytes of text. "ab" fills 0 and 1, and the three-byte
    // character would end at byte 4, where the terminator must go, so the whole character is
    // dropped instead of leaving a broken piece. At size 6 its last byte fits and the terminator
    // takes byte 5.
    const Case cases[] = {
        {"Sentry", 4, "Sen"},
        {"ab\xE2\x80\xA6", 5, "ab"},  // the three-byte "…" would need bytes 2 to 4
        {"ab\xE2\x80\xA6", 6, "ab\xE2\x80\xA6"},
        {"abc", 1, ""},
    };
    for (const Case& c : cases) {
        char buffer[16];
        // Filling with '#' means the string read back ends where the copy put its terminator, not
        // at a zero that happened to be there already.
        std::memset(buffer, '#', sizeof buffer);
        copy_text_cut(buffer, c.size, c.text.c_str());
        EXPECT_EQ(std::string(buffer), c.cut) << c.text << " in " << c.size;
    }
    // Negative sizes are refused like 0. A size turned into an unsigned number before the check
    // would become huge and overrun the buffer.
    for (const int32_t size : {0, -1, -100}) {
        char buffer[4] = {'#', '#', '#', 0};
        copy_text_cut(buffer, size, "abc");
        EXPECT_STREQ(buffer, "###") << size;
    }
}

TEST(ConsoleControls, TheNearestPaletteNumberSkipsZeroAndTheTilesetsCyclingColours) {
    // The palette is 256 entries of three bytes, red, green and blue, so entry n starts at byte n
    // * 3.
    std::vector<uint8_t> rgb(768, 0);
    const auto           set = [&](int n, int r, int g, int b) {
        rgb[size_t(n) * 3] = uint8_t(r), rgb[size_t(n) * 3 + 1] = uint8_t(g),
                        rgb[size_t(n) * 3 + 2] = uint8_t(b);
    };
    // White everywhere first keeps the untouched entries far from the dark and red colours looked
    // up below, so only the entries set by hand can win those.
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
    // 0x1E140A is red 10, green 20, blue 30. On tileset 0 entries 0 and 5 are passed over, and 20,
    // off by 2 in red, beats 21, off by 4 in blue. White gives 14 on tileset 0, the first entry
    // after the cycling 1 to 13, and 1 on tileset 1, because 0 is skipped there too.
    const Case cases[] = {
        {0, 0x1E140A, 20}, {1, 0x1E140A, 5},  // tileset 1 has no cycling colours
        {0, 0x0000C8, 40}, {0, 0xFFFFFF, 14}, {1, 0xFFFFFF, 1},
    };
    // The lookup takes the tileset from this global and not from an argument, so the old value is
    // put back at the end for the tests that run later in the same process.
    const int32_t kept = map_tileset_index;
    for (const Case& c : cases) {
        map_tileset_index = c.tileset;
        EXPECT_EQ(nearest_palette_number(rgb.data(), c.colour), c.number)
            << c.tileset << " " << std::hex << c.colour;
    }
    map_tileset_index = kept;
}

// No console is loaded here, so both queries must give false for kinds 0 to 5 in either program
// state, without relying on a dialog being there.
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
    // The label starts as "#", so reading it back empty proves that the terminator was written and
    // the buffer not just left alone.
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
    // The top-left pixel is see-through, so the next in order, 7, stands for the block; the halved
    // picture is not an average and holds only numbers the original had.
    EXPECT_EQ(halve_wireframe(block, 2, 2), std::vector<int32_t>{7});
    EXPECT_EQ(halve_wireframe({-1, -1, 5, 6}, 2, 2), std::vector<int32_t>{5});
    EXPECT_EQ(halve_wireframe({-1, -1, -1, -1}, 2, 2), std::vector<int32_t>{-1});
    // The second block has just the column of the 3 and no second row; pixels outside the picture
    // are passed over, not read.
    EXPECT_EQ(halve_wireframe({1, 2, 3}, 3, 1), (std::vector<int32_t>{1, 3})) << "an odd width rounds up";

    // The sizes cover a single pixel, both sides odd, and rows that are still wider than 63 pixels
    // after halving, so that the encoder has to split its opaque runs.
    struct Case {
        int32_t width, height;
    };
    for (const Case c : {Case{1, 1}, Case{7, 5}, Case{150, 3}, Case{300, 2}}) {
        // Runs of see-through and opaque pixels longer than one run holds, and palette number 0 opaque.
        std::vector<int32_t> pixels(size_t(c.width) * size_t(c.height));
        // See-through and opaque stretches swap every 70 columns and on every row. In 150 x 3 the
        // first two rows fill each other's gaps and halve to 75 opaque pixels, a run of 63 or less
        // and a rest. The last row has no partner and halves to 35 see-through, 35 opaque and 5
        // see-through.
        for (int32_t i = 0; i < c.height; ++i) {
            for (int32_t j = 0; j < c.width; ++j) {
                pixels[size_t(i) * size_t(c.width) + size_t(j)] =
                    ((j / 70 + i) % 2 == 0) ? -1 : (j * 7 + i) % 256;
            }
        }
        const std::vector<int32_t> half = halve_wireframe(pixels, c.width, c.height);
        // Both sides round up, so 7 x 5 becomes 4 x 3. The encoder and decoder need these same
        // numbers, because the run data does not carry the size.
        const int32_t              hw = (c.width + 1) / 2, hh = (c.height + 1) / 2;
        ASSERT_EQ(half.size(), size_t(hw) * size_t(hh));
        const std::vector<uint8_t> data = encode_run_frame(half, hw, hh);
        std::vector<int32_t>       back;
        ASSERT_TRUE(decode_run_frame(data, hw, hh, &back)) << c.width << "x" << c.height;
        EXPECT_EQ(back, half) << c.width << "x" << c.height;
        // The walk starts after the table of two-byte row offsets, one per row. A code with the
        // high bit set is a see-through run and has no bytes after it; any other code is a count
        // followed by that many palette numbers, which the walk must step over to reach the next
        // code.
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
    // The first data has a row offset but no run bytes behind it. In the second the offset 2 leads
    // to a run of 5 in a row only 2 wide; the decoder must give false before writing past the row.
    EXPECT_FALSE(decode_run_frame({0, 0}, 2, 1, &out)) << "a row without runs";
    EXPECT_FALSE(decode_run_frame({2, 0, 5, 1}, 2, 1, &out)) << "a run past the row";
}

}  // namespace

namespace {

// Pictures drawn as text rows: '.' see-through (-1), a digit its palette number.
std::vector<int32_t> rows_of(const std::vector<std::string>& rows) {
    // The rows are joined top to bottom without a separator: {"5.5", "535"} becomes 5, -1, 5, 5,
    // 3, 5. Rows of one picture must be equally long, since callers take the width from the first.
    std::vector<int32_t> out;
    for (const std::string& row : rows) {
        for (const char c : row) {
            out.push_back(c == '.' ? -1 : c - '0');
        }
    }
    return out;
}

TEST(ConsoleControls, APictureMarksOnlyThePixelsThePanelShowsOfIt) {
    // A 6 x 4 panel all of number 5 but its bottom-right pixel, 3.
    std::vector<uint8_t> bitmap(24, 5);
    bitmap[23] = 3;
    struct Case {
        const char*              what;
        std::vector<std::string> picture;
        int32_t                  px, py;
        int32_t                  mask_w, mask_h;  // the mask, against the panel's 6 x 4
        int32_t                  view_w;          // how much of the panel's width the view holds
        std::vector<std::string> marked;          // the mask's rows: '1' marked
        bool                     any;
    };
    // In the first case the picture stands at (1, 1). Its first row marks columns 1 and 3, the
    // see-through middle being left out; its second row marks the same two, because its 3 lies
    // over a 5. Clipped at (-1, -1), only the picture's bottom-right pixel lands on the panel, at
    // (0, 0).
    const Case cases[] = {
        {"equal pixels, see-through left out",
         {"5.5", "535"},
         1,
         1,
         6,
         4,
         6,
         {"000000", "010100", "010100", "000000"},
         true},
        {"a different number marks nothing",
         {"44"},
         0,
         0,
         6,
         4,
         6,
         {"000000", "000000", "000000", "000000"},
         false},
        {"clipped at the top-left",
         {"55", "55"},
         -1,
         -1,
         6,
         4,
         6,
         {"100000", "000000", "000000", "000000"},
         true},
        {"the panel's other number", {"53"}, 4, 3, 6, 4, 6, {"000000", "000000", "000000", "000011"}, true},
        {"a mask smaller than the panel", {"555"}, 2, 0, 3, 2, 6, {"001", "000"}, true},
        {"a view narrower than the mask", {"555"}, 2, 0, 6, 1, 3, {"001000"}, true},
    };
    for (const Case& c : cases) {
        // The pitch stays 6 when the view is narrower, so rows are still found correctly while
        // columns from view_w on count as outside the panel.
        const ConsolePixelView panel = {bitmap.data(), 6, c.view_w, 4};
        std::vector<uint8_t>   mask(size_t(c.mask_w) * size_t(c.mask_h));
        const int32_t          pw = int32_t(c.picture[0].size()), ph = int32_t(c.picture.size());
        // The result tells whether at least one pixel was marked. Marks are limited by the mask,
        // the view and the picture together: "555" at x = 2 marks just column 2, both in a mask 3
        // wide and in a view 3 wide.
        EXPECT_EQ(mark_picture_pixels(mask.data(), c.mask_w, c.mask_h, panel, rows_of(c.picture), pw, ph,
                                      c.px, c.py),
                  c.any)
            << c.what;
        std::vector<uint8_t> want;
        for (const std::string& row : c.marked) {
            for (const char m : row) {
                want.push_back(m == '1' ? 1 : 0);
            }
        }
        EXPECT_EQ(mask, want) << c.what;
    }
}

// A pixel belongs to the rim if going one or two steps straight left, right, up or down reaches a
// see-through pixel or leaves the drawing. Of the rim, a pixel is kept where the panel under it
// shows 0, and everything else in the image becomes -1.
TEST(ConsoleControls, TheRimIsTwoPixelsDeepAndKeptOnlyWhereThePanelShowsZero) {
    struct Case {
        const char*              what;
        std::vector<std::string> drawing;
        std::vector<std::string> panel;  // the panel behind the drawing, standing at (1, 1) of it
        std::vector<std::string> kept;   // the image's rows
    };
    // In the 6 x 6 square, column 1 leaves the drawing in two steps and column 2 needs three,
    // hence the empty middle. Since the drawing stands at (1, 1), the panel's 7 at (1, 1) removes
    // the drawing's pixel (0, 0), and the one at (6, 6) removes (5, 5).
    const Case cases[] = {
        {"a whole square: every pixel but the middle 2 x 2",
         {"777777", "777777", "777777", "777777", "777777", "777777"},
         {"0000000", "0000000", "0000000", "0000000", "0000000", "0000000", "0000000"},
         {"777777", "777777", "77..77", "77..77", "777777", "777777"}},
        {"only where the panel shows 0",
         {"777777", "777777", "777777", "777777", "777777", "777777"},
         {"0000000", "0700000", "0000000", "0000000", "0000000", "0000000", "0000007"},
         {".77777", "777777", "77..77", "77..77", "777777", "77777."}},
        {"a hole one or two steps off in line makes a pixel rim; three off or aslant does not",
         {"11111111111", "11111111111", "11111111111", "11111111111", "11111111111", "11111.11111",
          "11111111111", "11111111111", "11111111111", "11111111111", "11111111111"},
         std::vector<std::string>(12, std::string(12, '0')),
         {"11111111111", "11111111111", "11.......11", "11...1...11", "11...1...11", "11.11.11.11",
          "11...1...11", "11...1...11", "11.......11", "11111111111", "11111111111"}},
        {"a bigger square keeps its inside",
         {"22222222", "22222222", "22222222", "22222222", "22222222", "22222222", "22222222", "22222222"},
         {"000000000", "000000000", "000000000", "000000000", "000000000", "000000000", "000000000",
          "000000000", "000000000"},
         {"22222222", "22222222", "22....22", "22....22", "22....22", "22....22", "22222222", "22222222"}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bitmap;
        for (const std::string& row : c.panel) {
            for (const char p : row) {
                bitmap.push_back(uint8_t(p - '0'));
            }
        }
        const int32_t              pw = int32_t(c.panel[0].size()), ph = int32_t(c.panel.size());
        const ConsolePixelView     panel = {bitmap.data(), pw, pw, ph};
        const int32_t              n = int32_t(c.drawing[0].size()), m = int32_t(c.drawing.size());
        std::vector<int32_t>       image;
        const std::vector<int32_t> want = rows_of(c.kept);
        // The expected answer is worked out from the wanted rows: true if at least one pixel of
        // them is opaque.
        EXPECT_EQ(rim_outside(rows_of(c.drawing), n, m, panel, 1, 1, &image),
                  std::count_if(want.begin(), want.end(), [](int32_t p) { return p >= 0; }) > 0)
            << c.what;
        EXPECT_EQ(image, want) << c.what;
    }
    // A drawing standing partly off the panel keeps nothing there.
    std::vector<uint8_t>   zeros(4, 0);
    // All nine pixels of a 3 x 3 drawing are rim, so the third row and column go missing purely
    // because the 2 x 2 panel has no pixel under them.
    const ConsolePixelView small = {zeros.data(), 2, 2, 2};
    std::vector<int32_t>   image;
    EXPECT_TRUE(rim_outside(rows_of({"333", "333", "333"}), 3, 3, small, 0, 0, &image));
    EXPECT_EQ(image, rows_of({"33.", "33.", "..."}));
}

}  // namespace
