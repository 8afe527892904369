// Unpacking a HUD package: a 20 MB package of 200 deflated PNG pictures, unpacked whole each iteration (the
// stamp removed first), beside zlib's inflate of the same members into memory. The ratio is what the
// unpacker's reading, checks and atomic writes cost over the inflating that it cannot avoid.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "platform/files.h"
#include "port/base/port_start_hooks.h"
#include "port/hud/port_hud_catalogue.h"
#include "port/hud/port_hud_package.h"
#include "port/start/port_launch_options.h"
#include "tools/fixture/fixture_hud_design.h"
#include "tools/fixture/fixture_zip.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Also the number of members that zlib inflates in one iteration, so both sides grow together when
// it changes.
constexpr int kPictures = 200;
// A noisy picture of this side is about 100 KB as a PNG, so that 200 of them make about 20 MB.
constexpr int kPictureSide = 184;

// Packs the bytes in one call. The negative window size asks for a bare deflate stream without
// zlib's header and checksum, the form in which a zip holds its members. deflateBound gives the
// largest size the result can have, so Z_FINISH completes in one go and the buffer is then cut to
// total_out.
Bytes raw_deflate(const Bytes& data) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, data.size()));
    z.next_in   = const_cast<Bytef*>(data.data());
    z.avail_in  = static_cast<uInt>(data.size());
    z.next_out  = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The caller sizes out to the exact unpacked length beforehand. True means that the stream came to
// its end and filled out completely; a buffer too short or too long gives false. The window size
// has to match raw_deflate's.
bool raw_inflate(const Bytes& packed, Bytes& out) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in        = const_cast<Bytef*>(packed.data());
    z.avail_in       = static_cast<uInt>(packed.size());
    z.next_out       = out.data();
    z.avail_out      = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return result == Z_STREAM_END && z.total_out == out.size();
}

void BM_UnpackHudPackage(benchmark::State& state) {
    std::string root = (std::filesystem::temp_directory_path() / "vantrell-hud-bench.XXXXXX").string();
    // mkdtemp replaces the six X's in place, so from here on root names the new folder.
    if (::mkdtemp(root.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // The data folder is a setting of the whole process, so the earlier one is kept to be put back
    // at the end. The switch comes before user_hud_folder is asked for, so that the package and
    // its unpacked files land under the temporary folder.
    const std::string earlier_data_folder = get_data_folder();
    set_data_folder(root + "/data/");

    fixture::HudDesignFiles design = fixture::small_hud_design("Bench deck");
    // The small design's own files make way for the pictures. The last argument differs for each,
    // from 1 to 200, so the pictures are not copies of one another.
    design.files.clear();
    for (int i = 0; i < kPictures; ++i) {
        design.files.push_back({"plate" + std::to_string(i) + ".png",
                                fixture::png_picture(kPictureSide, kPictureSide, 0x303438, 1 + i)});
    }
    const Bytes       package = fixture::hud_design_package(design, true);
    const std::string path    = user_hud_folder() + "bench.hud";
    plat::create_directories(user_hud_folder());
    plat::write_file_atomic(path, package.data(), package.size());

    std::vector<Bytes> packed, inflated;
    // packed and inflated follow the order of design.files, so index i means the same picture in
    // both. Packing and sizing the buffers here leaves only the inflating for the timed side.
    for (const auto& [name, bytes] : design.files) {
        packed.push_back(raw_deflate(bytes));
        inflated.emplace_back(bytes.size());
    }

    const std::string        stamp = unpacked_package_folder("bench.hud") + "package.stamp";
    bench_support::PairTimes times;
    std::vector<std::string> warnings;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                // With the stamp in place the package would pass as unpacked already, and later
                // iterations would measure next to nothing. Removing it is timed too, one small
                // file against 200 pictures.
                plat::remove_file(stamp);
                benchmark::DoNotOptimize(unpack_hud_package(path, warnings));
            },
            [&] {
                for (size_t i = 0; i < packed.size(); ++i) {
                    benchmark::DoNotOptimize(raw_inflate(packed[i], inflated[i]));
                }
            });
    }
    // Looked at after the loop, so that the check stays out of the timing.
    if (!warnings.empty()) {
        state.SkipWithError(warnings.front().c_str());
    }
    bench_support::report_time(state, times, "zlib_inflate");
    // Megabytes of a million bytes, counted on the packed file; the bytes processed are the
    // package's too, not those of the unpacked pictures.
    state.counters["package_mb"] = static_cast<double>(package.size()) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(package.size()));
    if (!earlier_data_folder.empty()) {
        set_data_folder(earlier_data_folder);
    }
    std::error_code ignored;
    // With an error code the call does not throw, so a folder that cannot be removed does not
    // spoil a finished measurement.
    std::filesystem::remove_all(root, ignored);
}
BENCHMARK(BM_UnpackHudPackage)->Unit(benchmark::kMillisecond);

}  // namespace
