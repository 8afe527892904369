// Opens a small storage made by the fixture tool after changing one of its files in place: the first byte
// picks the file (an index, a data file, a configuration or ".build.info") and, in its top bit,
// whether the file is also cut short; each following group of four bytes sets the byte at an offset (three
// bytes, taken modulo the file's size) to a value. Every file the storage names is then read, and the file
// is put back for the next input. Changing real bytes, not replacing the file, gets the fuzzer past the
// header checks into the index entries, the encoding pages and the BLTE chunks.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_temp_folder.h"
#include "platform/files.h"
#include "port/data/port_cascstore.h"
#include "tools/fixture/fixture_casc.h"

namespace {

struct Storage {
    std::string                       folder;
    std::vector<std::string>          targets;
    std::vector<std::vector<uint8_t>> originals;
};

const Storage& storage() {
    static const Storage s = [] {
        Storage made;
        made.folder = fuzz_support::run_folder("vantrell-casc-fuzz");
        fixture::CascBuild build;
        build.tags = {{"enUS", 1}, {"Windows", 2}};
        build.files.push_back({"a.txt", std::vector<uint8_t>(3000, 'a'), {"enUS"}});
        build.files.push_back({"b/c.txt", std::vector<uint8_t>(100, 'b'), {"Windows"}});
        build.chunk_size = 1000;
        fixture::CascWritten written;
        fixture::write_casc_storage(made.folder, build, nullptr, &written);
        // Every file of the storage, in a fixed order so that a saved input replays the same change.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(made.folder)) {
            if (entry.is_regular_file()) {
                made.targets.push_back(entry.path().string());
            }
        }
        std::sort(made.targets.begin(), made.targets.end());
        for (const std::string& target : made.targets) {
            made.originals.emplace_back();
            plat::read_file(target, made.originals.back());
        }
        return made;
    }();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const Storage&              s        = storage();
    const size_t                which    = (data[0] & 0x7F) % s.targets.size();
    const std::vector<uint8_t>& original = s.originals[which];
    std::vector<uint8_t>        changed  = original;
    for (size_t at = 1; at + 4 <= size && !changed.empty(); at += 4) {
        const uint32_t offset = (data[at] | (data[at + 1] << 8) | (data[at + 2] << 16)) % changed.size();
        changed[offset]       = data[at + 3];
        if ((data[0] & 0x80) != 0 && at == 1) {
            changed.resize(offset);
        }
    }
    plat::write_file_atomic(s.targets[which], changed.data(), changed.size());
    std::string error;
    if (auto store = CascStore::open(s.folder, &error)) {
        for (size_t i = 0; i < store->files().size(); ++i) {
            std::vector<uint8_t> out;
            store->read(i, out, &error);
        }
    }
    plat::write_file_atomic(s.targets[which], original.data(), original.size());
    return 0;
}
