// The two costs of classic dialogs that a frame can feel: rebuilding the blend tables after a palette
// change (beside a plain nearest-colour search over the whole palette, the obvious way to build them),
// and a refresh in which every control of a full-screen menu is redrawn.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_reference.h"
#include "engine/dialogs/dlg.h"
#include "engine/dialogs/effects.h"
#include "engine/shell/init.h"
#include "engine/video/font.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "port/base/port_alloc.h"
#include "port/data/port_builtin_dialog.h"
#include "tools/fixture/fixture_dialogs.h"

namespace {

// A palette shaped like a game's: ramps of a dozen hues, with some repeats.
std::vector<PaletteEntry> game_like_palette(uint32_t seed) {
    std::mt19937              random(seed);
    std::vector<PaletteEntry> palette(kPaletteSize);
    for (int i = 0; i < kPaletteSize; ++i) {
        // Sixteen steps to a hue: entry 35 is hue 2, step 3, with red 113 to 120, green 215 and
        // blue 151 to 154. Larger sums wrap round through the mask.
        const int hue = i / 16, step = i % 16;
        palette[i] = {static_cast<uint8_t>((hue * 37 + step * 13 + random() % 8) & 0xFF),
                      static_cast<uint8_t>((hue * 91 + step * 11) & 0xFF),
                      static_cast<uint8_t>((hue * 53 + step * 15 + random() % 4) & 0xFF), 0};
    }
    return palette;
}

// Blends n eighths of colour k into 8 - n eighths of colour j and stores the index of the nearest
// palette entry at table[j * 256 + k]. With n = 2, reds of 200 and 40 give (6 * 200 + 2 * 40) / 8
// = 160. Row 0 and column 0 are left as they were, and the table needs room for 65,536 entries.
void nearest_by_scan(const std::vector<PaletteEntry>& palette, int n, uint8_t* table) {
    for (int j = 1; j < 256; ++j) {
        for (int k = 1; k < 256; ++k) {
            const int r    = ((8 - n) * palette[j].red + n * palette[k].red) / 8;
            const int g    = ((8 - n) * palette[j].green + n * palette[k].green) / 8;
            const int b    = ((8 - n) * palette[j].blue + n * palette[k].blue) / 8;
            // The start value is above the greatest possible distance, 3 * 255 * 255 = 195,075, so
            // the first entry is always taken.
            int       best = 0, best_d = 1 << 30;
            for (int i = 0; i < kPaletteSize; ++i) {
                const int dr = palette[i].red - r, dg = palette[i].green - g, db = palette[i].blue - b;
                const int d = dr * dr + dg * dg + db * db;
                // The strict comparison gives a tie to the lowest index, which matters because a
                // palette may repeat a colour.
                if (d < best_d) {
                    best_d = d;
                    best   = i;
                }
            }
            table[j * 256 + k] = static_cast<uint8_t>(best);
        }
    }
}

// Switches between two palettes, so that each rebuild really has a changed palette to work
// through.
void BM_BlendTableRebuild(benchmark::State& state) {
    const auto a = game_like_palette(1), b = game_like_palette(2);
    blend_tables_init(nullptr, nullptr);
    std::vector<uint8_t>     reference(kBlendTableSize);
    bench_support::PairTimes times;
    bool                     flip = false;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times, [&] { blend_tables_set_palette(flip ? a.data() : b.data(), nullptr); },
            [&] {
                // One scan for each n from 1 to 3, all into the same buffer: only the time counts
                // here, not the tables.
                for (int n = 1; n <= 3; ++n) {
                    nearest_by_scan(flip ? a : b, n, reference.data());
                }
            });
        // Flipped after both sides have run, so the two are timed on the same palette.
        flip = !flip;
        benchmark::DoNotOptimize(blend_table(1));
    }
    bench_support::report_speed(state, times, "full_palette_scan");
    blend_tables_free();
}
BENCHMARK(BM_BlendTableRebuild)->Unit(benchmark::kMillisecond);

// Sets up the screen, fonts, skin and one dialog of sixty controls by hand, then times only the
// redraw. The screen vector and the font are locals that globals point to, so the end of the
// function must clear those pointers.
void BM_FullScreenRefresh(benchmark::State& state) {
    std::vector<uint8_t> screen(static_cast<size_t>(kMaxScreenWidth) * kScreenHeight);
    init_image_layer();
    set_screen_size(640, 480);
    set_screen_buffer(screen.data());
    dialog_layer_setup();
    set_dialog_background(&screen_bitmap);
    for (int i = 0; i < kPaletteTableEntries; ++i) {
        // Entry i becomes 200 + i, which makes a drawn interface colour easy to recognise in the
        // screen buffer.
        palette_table[i] = static_cast<uint8_t>(200 + i);
    }
    std::vector<uint8_t> font_bytes = fixture::dialog_test_font();
    ClassicFont          font{};
    parse_font(font_bytes.data(), static_cast<uint32_t>(font_bytes.size()), &font);
    for (ClassicFont*& slot : font_slots) {
        slot = &font;
    }
    const std::vector<uint8_t> skin_file = fixture::write_dialog_skin();
    dialog_skin_from_frames("dlgs\\velkar.grp",
                            static_cast<GrpHeader*>(widen_grp_bytes(skin_file.data(), skin_file.size())));
    // A menu screen: buttons, labels, check boxes and a list over the whole frame.
    BuiltinControl root;
    // Edges are inclusive, so 639 and 479 go with the size of 640 by 480 given below.
    root.type       = 0;
    root.right      = 639;
    root.bottom     = 479;
    root.flags      = 0x8;
    root.further[0] = 640;
    root.further[1] = 480;
    BuiltinDialog row{"rez\\bench.bin", {root}, {}};
    const char*   texts[] = {"Velkar", "Skor", "Aurelic"};
    // Six columns by ten rows. The last control, i = 59, spans 528 to 623 across and 404 to 431
    // down, so the whole grid stays inside the frame.
    for (int i = 0; i < 60; ++i) {
        BuiltinControl c;
        c.id       = static_cast<int16_t>(i + 1);
        // Type and text both follow i % 3, and six columns divide evenly by three, so each column
        // holds a single type with a single text.
        c.type     = static_cast<uint16_t>(i % 3 == 0 ? 2 : i % 3 == 1 ? 9 : 4);
        c.left     = static_cast<int16_t>((i % 6) * 104 + 8);
        c.top      = static_cast<int16_t>((i / 6) * 44 + 8);
        c.right    = static_cast<int16_t>(c.left + 95);
        c.bottom   = static_cast<int16_t>(c.top + 27);
        c.flags    = 0x18;
        c.has_text = true;
        c.text     = texts[i % 3];
        row.controls.push_back(c);
    }
    const std::vector<uint8_t> bytes = builtin_dialog_bytes(row);
    void*                      block = kovel_alloc(static_cast<uint32_t>(bytes.size()), "bench", __LINE__, 0);
    std::memcpy(block, bytes.data(), bytes.size());
    DialogControl* dialog = dialog_load_bytes(block, nullptr, "bench");
    dialog_open(dialog, nullptr);
    // The first draw happens here, outside the timing.
    refresh_screen();
    for (auto _ : state) {
        // Marks everything as changed before each refresh; otherwise the loop wouldn't measure a
        // full redraw.
        dialogs_invalidate_all();
        refresh_screen();
        benchmark::DoNotOptimize(screen.data());
    }
    // Pixel (4, 100) lies left of the first column, which starts at x = 8, so no control of the
    // grid covers it.
    state.counters["fill_pixel"] =
        screen[100 * 640 + 4];  // 212, interface colour 12, when the frame was drawn
    dialogs_reset();
    dialogs_exit(0);
    for (ClassicFont*& slot : font_slots) {
        slot = nullptr;
    }
    // The buffer belongs to the local vector, so the screen must let go of it before the function
    // returns.
    set_screen_buffer(nullptr);
}
BENCHMARK(BM_FullScreenRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
