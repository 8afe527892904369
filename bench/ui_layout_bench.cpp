// A front-end frame of 1,000 elements (100 rows of three cells, each cell a panel with a label and a
// bordered badge) declared through the UI kit, laid out and drawn into the draw list, beside the same items
// pushed straight into the draw list at positions worked out by hand. The difference is what the layout
// costs a frame: ids, sizing, placing and the commands. time_vs_direct_items should stay below 3.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_ui_kit.h"

namespace {

// The sizes keep the whole scene inside the 1920 x 1080 frame: 100 rows of 10 are 1,000 high, and
// three cells take 2 + 3 * 150 + 2 * 4 = 460 of a row's 1,000 width.
constexpr int   kRows = 100, kCells = 3;
constexpr float kRowH = 10, kCellW = 150, kCellH = 8, kBadge = 6, kTextSize = 8;

const PortColour kRowColour{0.05f, 0.1f, 0.2f, 1};
const PortColour kCellColour{0.1f, 0.2f, 0.4f, 1};
const PortColour kBadgeColour{0.9f, 0.6f, 0.1f, 1};
const PortColour kEdge{1, 1, 1, 1};

// The strings "C0" to "C299" are made once before the timing, so that neither frame pays for
// building them.
std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (int i = 0; i < kRows * kCells; ++i) {
        std::string label = "C";
        label += std::to_string(i);
        out.push_back(label);
    }
    return out;
}

// Opens and closes must nest exactly: list, row, cell, badge. The text is a leaf and takes no
// close. Every element is declared by a name and an index; cells and badges use k, which counts on
// across rows (row 2, cell 1 gives 7), so no pair repeats within a frame.
void kit_frame(const std::vector<std::string>& text) {
    ui_frame_stores_reset();
    ui_draw_begin(1920, 1080);
    ui_begin_frame(0, 0, false);
    PortUiElement list    = ui_decl("benchlist", 0);
    list.layout.direction = kUiTopToBottom;
    ui_open(list);
    for (int r = 0; r < kRows; ++r) {
        PortUiElement row    = ui_decl("benchrow", uint32_t(r));
        row.layout.width     = ui_fixed(1000);
        row.layout.height    = ui_fixed(kRowH);
        // The padding of 2 and the gap of 4 put the cells at x = 2, 156 and 310, the same places
        // direct_frame works out as cx.
        row.layout.padding   = {2, 0, 0, 0};
        row.layout.childGap  = 4;
        row.layout.alignY    = kUiAlignCentre;
        row.backgroundColour = ui_colour(kRowColour);
        ui_open(row);
        for (int c = 0; c < kCells; ++c) {
            const int     k       = r * kCells + c;
            PortUiElement cell    = ui_decl("benchcell", uint32_t(k));
            cell.layout.width     = ui_fixed(kCellW);
            cell.layout.height    = ui_fixed(kCellH);
            cell.layout.padding   = {1, 0, 0, 0};
            cell.layout.childGap  = 2;
            cell.layout.alignY    = kUiAlignCentre;
            cell.backgroundColour = ui_colour(kCellColour);
            ui_open(cell);
            ui_text(text[size_t(k)].c_str(), kFontText, kTextSize, 0, kEdge, -1, 0, kUiWrapNever);
            PortUiElement badge        = ui_decl("benchbadge", uint32_t(k));
            badge.layout.width         = ui_fixed(kBadge);
            badge.layout.height        = ui_fixed(kBadge);
            badge.backgroundColour     = ui_colour(kBadgeColour);
            badge.cornerRadius.topLeft = 2;
            badge.border               = ui_border(kEdge, 1, 1, 1, 1);
            ui_open(badge);
            ui_close();
            ui_close();
        }
        ui_close();
    }
    ui_close();
    ui_end_layout();
}

// Repeats kit_frame's geometry in plain arithmetic, so a change of padding, gap or size there has
// to be made here too. The benchmark compares only the number of items, not their positions.
void direct_frame(const std::vector<std::string>& text) {
    ui_draw_begin(1920, 1080);
    float ascent = 0, descent = 0, gap = 0;
    font_vmetrics(kFontText, kTextSize, &ascent, &descent, &gap);
    // The descent counts as negative below the baseline, so subtracting it adds to the height.
    // With ascent 6, descent -2 and gap 0.5, the line is 8.5 rounded up to 9.
    const float line = std::ceil(ascent - descent + gap);
    for (int r = 0; r < kRows; ++r) {
        const float y = float(r) * kRowH;
        draw_fill_rect(0, y, 1000, kRowH, kRowColour, 0);
        for (int c = 0; c < kCells; ++c) {
            const int          k  = r * kCells + c;
            const float        cx = 2 + float(c) * (kCellW + 4), cy = y + (kRowH - kCellH) / 2;
            const std::string& t = text[size_t(k)];
            draw_fill_rect(cx, cy, kCellW, kCellH, kCellColour, 0);
            const float tw = text_width(kFontText, kTextSize, 0, t.c_str(), -1);
            const float ty = cy + (kCellH - line) / 2;
            // The line box is centred in the cell and the glyphs in the line box, then the ascent
            // leads down to the baseline. With the line of 9 above, ty is cy - 0.5 and the
            // baseline lies at cy - 0.5 + 0.5 + 6 = cy + 6.
            draw_text(cx + 1, ty + (line - (ascent - descent)) / 2 + ascent, kFontText, kTextSize, 0, kEdge,
                      t.c_str(), -1, -1);
            // The badge follows the label, so its place depends on the measured width: with tw =
            // 10, the cell at 156 has its badge at 156 + 1 + 10 + 2 = 169.
            const float bx = cx + 1 + tw + 2, by = cy + (kCellH - kBadge) / 2;
            draw_fill_rect(bx, by, kBadge, kBadge, kBadgeColour, 2);
            draw_frame_rect(bx, by, kBadge, kBadge, kEdge, 2, 1);
        }
    }
}

int32_t item_count() {
    int32_t n = 0;
    draw_items(&n);
    return n;
}

void BM_UiLayoutFrame1000(benchmark::State& state) {
    const std::vector<std::string> text = labels();
    // Both once first: the glyphs cached, the arena made, and the two frames giving the same items.
    kit_frame(text);
    // Read before direct_frame begins a draw list of its own, as item_count sees only the current
    // one.
    const int32_t ours = item_count();
    direct_frame(text);
    // The floor is 100 * (1 + 3 * 4) = 1,300: a fill for each row, and a panel, a label, a badge
    // and its border for each cell. It catches two frames that agree because both drew too little.
    if (ours != item_count() || ours < kRows * (1 + kCells * 4)) {
        state.SkipWithError("the laid-out frame and the direct one give different items");
        return;
    }
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times, [&] { kit_frame(text); }, [&] { direct_frame(text); });
    }
    state.counters["items"] = double(ours);
    bench_support::report_time(state, times, "direct_items");
}
BENCHMARK(BM_UiLayoutFrame1000);

}  // namespace
