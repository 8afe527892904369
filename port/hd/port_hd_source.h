// Where the HD art readers get their files and send their log lines. The program's source is the Vividset
// storage and the log channel `hd` ("vantrell_hd.log"); tests and the fuzz target hand the readers a source
// of their own, so that no reader needs a storage or a data folder to be exercised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// One whole file, released when the last copy of the holder goes.
struct PortHdFile {
    std::shared_ptr<const void> owner;  // null when the file is missing
    const uint8_t*              data = nullptr;
    size_t                      size = 0;

    bool found() const { return owner != nullptr; }
};

// The largest texture side every device we draw on takes: the readers refuse (or leave out) art that would
// need a larger one, because a texture the device cannot make would lose the whole piece at upload instead.
inline constexpr int32_t kHdLargestSide = 16384;

struct PortHdSource {
    std::function<PortHdFile(const std::string& name)> load;
    std::function<void(const std::string& line)>       log;
    int32_t                                            largest_side = kHdLargestSide;
};

// hd_file_from_bytes
// A holder of a copy of the bytes (for sources that keep their files in memory).
PortHdFile hd_file_from_bytes(const uint8_t* bytes, size_t size);

// hd_logf
// Formats like printf and hands the line to the source's log (nothing when it has none).
void hd_logf(const PortHdSource& source, const char* format, ...) __attribute__((format(printf, 2, 3)));

// hd_scale_name
// A file name of the scale: at scale 2 "HD2/" before the name, at 4 the name as it stands.
std::string hd_scale_name(int32_t scale, const std::string& name);

// casc_hd_source
// The program's source: files from the Vividset storage (released through casc_free), lines to channel `hd`.
const PortHdSource& casc_hd_source();
