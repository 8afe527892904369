// Cutting a mod's 4x picture sheet into one HD image against decoding the sheet's part files alone: the
// builder cuts every sheet image the renderer asks for, so its rescaling, crops, packing and team split
// should stay a small multiple of the decoding they start with ("time_vs_decode").
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "platform/files.h"
#include "port/data/port_picture.h"
#include "port/hd/port_modart.h"
#include "tools/fixture/fixture_zip.h"

namespace {

// One cell covers 32 * 4 = 128 sheet pixels a side, so the square sheet is 8 * 128 = 1,024 pixels
// wide and high.
constexpr int kCell = 32, kScale = 4, kSide = 8;  // 64 cells of 32 x 32 game pixels at 4x

// Draws either the colour sheet or, with `team` set, its mask. Both use the same circle and band
// tests, so the mask covers exactly the pixels the colour sheet paints as band. The vector starts
// zeroed, which leaves everything outside the circles fully transparent.
std::vector<uint8_t> sheet_pixels(bool team) {
    const int            w = kCell * kScale * kSide;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * w * 4);
    for (int y = 0; y < w; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t*  p    = rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
            // The offset from the centre of the pixel's own cell: with half = 64, x = 200 gives
            // 200 % 128 - 64 = 8.
            const int half = kCell * kScale / 2;
            const int dx = x % (2 * half) - half, dy = y % (2 * half) - half;
            // A round figure in each cell with a team band across it.
            if (dx * dx + dy * dy < (half - 8) * (half - 8)) {
                // The band is the 23 rows from -11 to 11 around the cell's centre.
                const bool band = dy > -12 && dy < 12;
                if (team) {
                    p[0] = p[1] = p[2] = p[3] = band ? 255 : 0;
                } else {
                    p[0] = band ? 220 : static_cast<uint8_t>(x * 3);
                    p[1] = band ? 40 : static_cast<uint8_t>(y * 5);
                    p[2] = band ? 40 : static_cast<uint8_t>((x ^ y) & 0xFF);
                    p[3] = 255;
                }
            }
        }
    }
    return rgba;
}

void BM_CutModSheetAgainstDecoding(benchmark::State& state) {
    const int32_t               scale = static_cast<int32_t>(state.range(0));
    // The process id in the name keeps two runs at the same time out of each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vantrell-modart-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const int                  w    = kCell * kScale * kSide;
    const std::vector<uint8_t> png  = fixture::png_rgba_picture(w, w, sheet_pixels(false));
    const std::vector<uint8_t> team = fixture::png_rgba_picture(w, w, sheet_pixels(true));
    std::string                error;
    plat::write_file_atomic((folder / "sheet.png").string(), png.data(), png.size(), &error);
    plat::write_file_atomic((folder / "sheet_team.png").string(), team.data(), team.size(), &error);

    PortModSheetJob job;
    job.data_folder = folder.string() + "/";
    job.cell_width = job.cell_height = kCell;
    // 8 * 8 = 64 frames, one for each cell of the sheet.
    job.frames                       = kSide * kSide;
    job.canvas_width = job.canvas_height = kCell;
    // The one level on offer is the 4x sheet, so the benchmark's argument 4 asks for the sheet's
    // own scale and 2 for half of it.
    job.levels.push_back({kScale, {"sheet.png"}, {"sheet_team.png"}});

    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                std::string why;
                // The job names files in a folder, while the other side decodes bytes already in
                // memory. The result goes out of scope inside the lambda, so releasing it is timed
                // too.
                auto        anim = cut_mod_sheet(job, 1000, why, scale);
                benchmark::DoNotOptimize(anim.get());
            },
            [&] {
                for (const std::vector<uint8_t>* file : {&png, &team}) {
                    // A new buffer for each picture, so its allocation counts as part of the
                    // decoding.
                    std::vector<uint8_t> pixels;
                    int32_t              pw = 0, ph = 0;
                    std::string          why;
                    decode_picture(file->data(), file->size(), "sheet.png", pixels, pw, ph, why);
                    benchmark::DoNotOptimize(pixels.data());
                }
            });
    }
    bench_support::report_time(state, times, "decode");
    // Only after the loop, because the job refers to these files in each iteration.
    std::filesystem::remove_all(folder);
}
// The iteration count is fixed at five for each scale instead of being chosen by the library from
// the elapsed time.
BENCHMARK(BM_CutModSheetAgainstDecoding)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
