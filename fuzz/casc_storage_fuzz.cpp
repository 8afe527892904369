// Opens a small storage whose files the input carries: the input is the storage's files packed in the order
// of their paths (fixture::pack_storage_files), seeded with the fixture's own storage. Each file is written
// over the matching file of the storage made at the start (the paths are the target's, never the input's),
// the storage is opened and every file it names is read, and the changed files are put back for the next
// input. An input that is not such a list opens nothing.
//
// The mutator keeps that framing: it unpacks the input, changes one file with libFuzzer's own mutations and
// packs it again. Index and data files keep their length unless a cut is drawn, so that the offsets the
// indexes give still lead into the data files' entries and the changes land in the entry headers, the
// encoding pages and the BLTE chunks; the text files (the build information and the configurations) may
// grow or shrink. A file is drawn by its size, so that a change lands in the storage's bytes evenly.
//
// Structure alone narrows the search: one change in four is libFuzzer's own over the packed bytes (most land
// inside a file and keep the list whole; the rest make lists that open nothing), a binary file now and then
// grows or shrinks so that the offsets the indexes give miss their entries, and a cross-over takes each
// file from one of two inputs, so that changes found apart in the indexes and in the data meet. The storage
// lives in memory (/dev/shm where it exists): every input rewrites files, and on a disk folder the renames
// wait for the file system.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_temp_folder.h"
#include "platform/files.h"
#include "port/data/port_cascstore.h"
#include "tools/fixture/fixture_casc.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

using Files = std::vector<std::vector<uint8_t>>;

// Room a text file may gain in one mutation.
constexpr size_t kTextGrowth = 64;

struct Storage {
    std::string              folder;
    std::vector<std::string> paths;
    std::vector<bool>        text;  // the build information and the configurations
    Files                    originals;
};

const Storage& storage() {
    static const Storage s = [] {
        Storage made;
        made.folder = fuzz_support::run_folder("vantrell-casc-fuzz", true);
        std::string error;
        if (made.folder.empty() ||
            !fixture::write_casc_storage(made.folder, fixture::small_vividset(), &error)) {
            std::fprintf(stderr, "casc_storage_fuzz: the storage could not be written: %s\n", error.c_str());
            __builtin_trap();
        }
        made.paths = fixture::storage_file_paths(made.folder);
        for (const std::string& path : made.paths) {
            made.text.push_back(path.find(".build.info") != std::string::npos ||
                                path.find("config") != std::string::npos);
            made.originals.emplace_back();
            plat::read_file(path, made.originals.back());
        }
        return made;
    }();
    return s;
}

// The input as the storage's files; a broken list starts again from the storage.
Files files_of(const Storage& s, const uint8_t* data, size_t size) {
    Files files;
    if (!fixture::unpack_storage_files(data, size, files) || files.size() != s.originals.size()) {
        files = s.originals;
    }
    return files;
}

size_t pack_into(const Files& files, uint8_t* out, size_t max_size) {
    const std::vector<uint8_t> packed = fixture::pack_storage_files(files);
    if (packed.size() > max_size) {
        return 0;
    }
    std::memcpy(out, packed.data(), packed.size());
    return packed.size();
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
    const Storage&   s = storage();
    std::minstd_rand random(seed);
    if (random() % 4 == 0) {
        return LLVMFuzzerMutate(data, size, max_size);
    }
    Files files = files_of(s, data, size);
    // The file is drawn by its size, as a byte of the whole storage would be: the bytes behind the headers
    // (index entries, the data file's entries and chunks) are where the depth is, and the empty indexes'
    // headers would otherwise take most changes.
    size_t total = 0;
    for (const std::vector<uint8_t>& f : files) {
        total += f.size() + 1;
    }
    size_t pick  = random() % total;
    size_t which = 0;
    while (pick > files[which].size()) {
        pick -= files[which].size() + 1;
        ++which;
    }
    std::vector<uint8_t>& file  = files[which];
    const size_t          keep  = file.size();
    const size_t          other = size >= keep + 4 ? size - keep : 0;
    const size_t          room  = max_size > other + 4 ? max_size - other - 4 : 0;
    if (s.text[which]) {
        file.resize(std::min(room, keep + kTextGrowth));
        file.resize(LLVMFuzzerMutate(file.data(), std::min(keep, file.size()), file.size()));
    } else if (keep != 0) {
        const std::vector<uint8_t> before = file;
        const size_t               made   = LLVMFuzzerMutate(file.data(), keep, keep);
        const unsigned             draw   = random() % 16;
        if (draw < 2) {
            file.resize(made);  // now and then a file cut short
        } else if (draw == 2 && room > keep) {
            // Now and then one that grows or shrinks inside: the entries behind the change move.
            file = before;
            file.resize(std::min(room, keep + kTextGrowth));
            file.resize(LLVMFuzzerMutate(file.data(), keep, file.size()));
        } else if (made < keep) {
            std::copy(before.begin() + static_cast<long>(made), before.end(),
                      file.begin() + static_cast<long>(made));
        }
    }
    const size_t packed = pack_into(files, data, max_size);
    return packed != 0 ? packed : LLVMFuzzerMutate(data, size, max_size);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2,
                                            size_t size2, uint8_t* out, size_t max_out_size,
                                            unsigned int seed) {
    const Storage&   s     = storage();
    Files            files = files_of(s, data1, size1);
    const Files      other = files_of(s, data2, size2);
    std::minstd_rand random(seed);
    for (size_t i = 0; i < files.size(); ++i) {
        if (random() % 2 == 0) {
            files[i] = other[i];
        }
    }
    return pack_into(files, out, max_out_size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Storage& s = storage();
    Files          files;
    if (!fixture::unpack_storage_files(data, size, files) || files.size() != s.originals.size()) {
        return 0;
    }
    std::vector<size_t> changed;
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i] != s.originals[i]) {
            plat::write_file_atomic(s.paths[i], files[i].data(), files[i].size());
            changed.push_back(i);
        }
    }
    std::string error;
    if (auto store = CascStore::open(s.folder, &error)) {
        for (size_t i = 0; i < store->files().size(); ++i) {
            std::vector<uint8_t> out;
            store->read(i, out, &error);
        }
    }
    for (size_t i : changed) {
        plat::write_file_atomic(s.paths[i], s.originals[i].data(), s.originals[i].size());
    }
    return 0;
}
