// Feeds arbitrary bytes to the map archive container as a map file: opened through StormLib as the data
// layer opens archives, each file a map holds looked up and read whole; then as the program opens a map,
// its condition files and signature checked and its scenario read out, and the header list run over it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/map/maphdr.h"
#include "fuzz/fuzz_temp_folder.h"
#include "port/data/port_mpq.h"

namespace {

// A file's bytes are read up to this much: a table of the container may claim any size.
constexpr uint32_t kMostRead = 1u << 22;

void read_whole(MpqArchive archive, const char* name) {
    uint32_t error = 0;
    MpqFile  file  = mpq_open_file(archive, name, 0, &error);
    if (file == nullptr) {
        return;
    }
    uint32_t flags = 0, position = 0;
    mpq_file_info(archive, file, &flags, &position);
    const uint32_t       size = mpq_file_size(file);
    std::vector<uint8_t> bytes(size < kMostRead ? size : kMostRead);
    uint32_t             got = 0;
    if (mpq_read_file(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &got, &error) &&
        got > bytes.size()) {
        std::abort();
    }
    if (size > 16) {
        mpq_seek_file(file, size / 2);
        uint8_t tail[16];
        mpq_read_file(file, tail, sizeof tail, &got, &error);
    }
    mpq_close_file(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzz_support::run_folder("map_archive_fuzz", true);
    if (folder.empty()) {
        __builtin_trap();
    }
    const std::string path = folder + "fuzzed.kxm";
    FILE*             out  = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) {
        __builtin_trap();
    }
    uint32_t   error   = 0;
    MpqArchive archive = mpq_open_archive(path.c_str(), &error);
    if (archive != nullptr) {
        for (const char* name : {"dunmedit\\scenario.chk", "(listfile)", "(attributes)", "(signature)",
                                 "dunmedit\\wav\\fen.wav"}) {
            read_whole(archive, name);
        }
        mpq_close_archive(archive);
    } else if (error == 0) {
        std::abort();
    }
    uint32_t scenario_size = 0;
    uint8_t* scenario      = read_scenario_chk(path.c_str(), &scenario_size);
    if (scenario == nullptr && scenario_size != 0) {
        std::abort();
    }
    free_scenario_chk(scenario);
    ScenarioHeader header{};
    read_scenario_header(path.c_str(), &header);
    close_map_archive();
    return 0;
}
