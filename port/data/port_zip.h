// A minimal reader of zip archives held whole in memory: the program's own packages (".vqm" maps, HUD
// design packages). It reads the central directory and extracts one entry at a time, stored or deflated;
// spanning, ZIP64, encryption and other methods are not read. Every offset and length comes from outside
// and is checked against the buffer before use. Entry names are returned as stored: a caller that turns
// one into a disk path must check it first (plat::is_contained_name).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The archive's bytes; the caller owns the buffer and keeps it alive while the zip is used.
struct PortZip {
    const uint8_t* begin = nullptr;
    const uint8_t* end   = nullptr;
};

struct PortZipEntry {
    std::string name;  // as stored: no decoding, no path normalisation
    uint16_t    method              = 0;
    uint32_t    compressed_size     = 0;
    uint32_t    size                = 0;
    uint32_t    local_header_offset = 0;
};

// The largest entry extracted; a bigger one is refused before any inflating.
inline constexpr uint32_t kZipMaxEntrySize = 268435456;

// zip_read_directory
// Appends one entry per central-directory record. True when every record was read (also for none);
// false when the end record is missing or a record is cut short, keeping the entries read before it.
bool zip_read_directory(const PortZip& zip, std::vector<PortZipEntry>& entries);

// zip_extract
// Replaces `bytes` with the entry's content; true only when it is complete and of the directory's size.
bool zip_extract(const PortZip& zip, const PortZipEntry& entry, std::vector<uint8_t>& bytes);
