// The program's HD art source, apart from the readers so that they build without the storage.
#include "port/base/port_log.h"
#include "port/data/port_casc.h"
#include "port/hd/port_hd_source.h"

namespace {

const PortLogChannel kHdLog = {"vantrell_hd.log", kLogFresh, ""};

// A failed load returns the default PortHdFile, which readers test with found().
PortHdFile load_from_storage(const std::string& name) {
    uint64_t   size   = 0;
    void*      buffer = casc_load_art_file(name.c_str(), &size);
    PortHdFile file;
    if (buffer == nullptr) {
        return file;
    }
    // The shared owner frees the storage's buffer when its last copy goes; data is a bare pointer
    // into that buffer and must not outlive it.
    file.owner = std::shared_ptr<const void>(buffer, [](const void* p) { casc_free(const_cast<void*>(p)); });
    file.data  = static_cast<const uint8_t*>(buffer);
    file.size  = static_cast<size_t>(size);
    return file;
}

}  // namespace

// Built on the first call; later calls return the same object.
const PortHdSource& casc_hd_source() {
    static const PortHdSource source = {load_from_storage,
                                        [](const std::string& line) { log_write_line(kHdLog, line); }};
    return source;
}
