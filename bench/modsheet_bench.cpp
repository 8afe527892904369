// Cutting a picture sheet into frames against decoding the same sheet's PNG: a mod of many frames loads
// every sheet at start, and the cutting should cost no more than twice the decoding it follows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "port/data/port_picture.h"
#include "port/formats/port_modsheet.h"
#include "tools/fixture/fixture_zip.h"

namespace {

// The sheet comes to 2,560 x 1,600 pixels, which is 16,384,000 bytes of RGBA.
constexpr int kCell = 64, kColumns = 40, kRows = 25;  // 1,000 frames

std::vector<uint8_t> sheet_pixels() {
    const int            w = kCell * kColumns, h = kCell * kRows;
    // The vector starts as zeroes, so a pixel the loop leaves alone stays fully transparent, and
    // each figure has an empty border around it.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t*  p  = rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
            // Offsets from the cell's centre run from -32 to 31. With a radius of 26 the figure
            // fills columns 7 to 57 of its cell and never touches a neighbour.
            const int dx = x % kCell - kCell / 2, dy = y % kCell - kCell / 2;
            // A round figure in each cell, shaded across the sheet.
            if (dx * dx + dy * dy < 26 * 26) {
                // The casts keep the low eight bits, so the shade wraps: x = 100 gives 300, stored
                // as 44.
                p[0] = static_cast<uint8_t>(x * 3), p[1] = static_cast<uint8_t>(y * 5);
                p[2] = static_cast<uint8_t>((x ^ y) & 0xFF), p[3] = 255;
            }
        }
    }
    return rgba;
}

void BM_SheetCanvasAgainstDecoding(benchmark::State& state) {
    SheetPalette palette;
    palette.loaded = true;
    for (int i = 0; i < 256; ++i) {
        // Each factor is odd, so each channel takes all 256 values once and no two entries are
        // alike; entry 100 is (188, 20, 84).
        palette.colours[static_cast<size_t>(i)] = {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13),
                                                   static_cast<uint8_t>(i * 29)};
    }
    // The palette is shared by the whole program, so the old one is kept and put back after the
    // loop.
    const SheetPalette saved = sheet_palette();
    set_sheet_palette(palette);
    const std::vector<uint8_t> png =
        fixture::png_rgba_picture(kCell * kColumns, kCell * kRows, sheet_pixels());
    PortSheetCells cells;
    cells.cell_width = cells.cell_height = kCell;
    cells.origin_x = cells.origin_y = kCell / 2.0;
    cells.levels.push_back(PortSheetLevelSize{1, kCell * kColumns, kCell * kRows});
    double decode_s = 0, canvas_s = 0;
    for (auto _ : state) {
        // Declared empty in each round, so that the decoder's time includes allocating its output
        // every time.
        std::vector<uint8_t> pixels;
        int32_t              w = 0, h = 0;
        std::string          error;
        const auto           t0 = std::chrono::steady_clock::now();
        decode_picture(png.data(), png.size(), "sheet.png", pixels, w, h, error);
        const auto      t1 = std::chrono::steady_clock::now();
        PortSheetCanvas canvas;
        // Cuts the pixels just decoded, so the decoding has to come first.
        build_sheet_canvas(cells, pixels, nullptr, false, canvas, error);
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(canvas.frames.data());
        decode_s += std::chrono::duration<double>(t1 - t0).count();
        canvas_s += std::chrono::duration<double>(t2 - t1).count();
    }
    set_sheet_palette(saved);
    const double n              = static_cast<double>(state.iterations());
    state.counters["decode_ms"] = 1000 * decode_s / n;
    state.counters["canvas_ms"] = 1000 * canvas_s / n;
    // Both sums cover the same rounds, so the number of rounds cancels out.
    state.counters["ratio"]     = canvas_s / decode_s;  // goal: at most 2
}
BENCHMARK(BM_SheetCanvasAgainstDecoding)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
