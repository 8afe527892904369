// Opens a small storage one of whose files the fuzzer has replaced: the first byte picks the file (an
// index, the data file, the build configuration or ".build.info"), the rest is its new contents. Every
// file the storage names is then read.
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "port/data/port_cascstore.h"
#include "tools/fixture/fixture_casc.h"

namespace {

struct Storage {
    std::string              folder;
    std::vector<std::string> targets;
};

const Storage& storage() {
    static const Storage s = [] {
        Storage made;
        made.folder = "/tmp/vantrell-casc-fuzz-" + std::to_string(::getpid()) + "/";
        fixture::CascBuild build;
        build.tags = {{"enUS", 1}, {"Windows", 2}};
        build.files.push_back({"a.txt", std::vector<uint8_t>(3000, 'a'), {"enUS"}});
        build.files.push_back({"b/c.txt", std::vector<uint8_t>(100, 'b'), {"Windows"}});
        build.chunk_size = 1000;
        fixture::CascWritten written;
        fixture::write_casc_storage(made.folder, build, nullptr, &written);
        made.targets = written.index_files;
        made.targets.push_back(written.data_files[0]);
        made.targets.push_back(made.folder + ".build.info");
        return made;
    }();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const Storage&       s      = storage();
    const std::string&   target = s.targets[data[0] % s.targets.size()];
    std::vector<uint8_t> saved;
    plat::read_file(target, saved);
    plat::write_file_atomic(target, data + 1, size - 1);
    std::string error;
    if (auto store = CascStore::open(s.folder, &error)) {
        for (size_t i = 0; i < store->files().size(); ++i) {
            std::vector<uint8_t> out;
            store->read(i, out, &error);
        }
    }
    plat::write_file_atomic(target, saved.data(), saved.size());
    return 0;
}
