// The resources of a Windows PE file (the classic install's language library), read from its bytes.
//
// The library is never loaded or run: its resource tree is walked as data, the way the system's
// resource-only load would present it. Every offset in the file is checked against the file's size and
// the resource section, so a damaged or hostile library yields an error, never a read outside the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A resource type or name: a number, or a text (matched without regard to case, as the system does).
struct PePortKey {
    bool        is_number = true;
    uint32_t    number    = 0;
    std::string text;

    static PePortKey of(uint32_t n) { return {true, n, {}}; }
    static PePortKey of(const char* t) { return {false, 0, t ? t : ""}; }
};

inline constexpr uint32_t kPeResourceDialog      = 5;
inline constexpr uint32_t kPeResourceString      = 6;
inline constexpr uint32_t kPeResourceAccelerator = 9;

class PortPeResources {
public:
    // Reads the file's resource tree; false with a plain error text when the bytes are no PE file with
    // resources, or the tree points outside them.
    bool open(std::vector<uint8_t> bytes, std::string* error);
    bool open_file(const std::string& path, std::string* error);
    bool is_open() const { return open_; }

    // The bytes of the first language of a resource, or false when there is none.
    bool find(const PePortKey& type, const PePortKey& name, std::vector<uint8_t>* out) const;
    // The same bytes in place, alive while this reader is; none when missing.
    const uint8_t* view(const PePortKey& type, const PePortKey& name, uint32_t* size) const;
    // A string of the string tables (UTF-8), or false when the table or the string is missing.
    bool string_resource(uint32_t id, std::string* out) const;

private:
    struct Entry {
        PePortKey type;
        PePortKey name;
        uint32_t  offset = 0;  // of the data in the file
        uint32_t  size   = 0;
    };
    bool walk(uint32_t rsrc_rva, uint32_t rsrc_offset, uint32_t rsrc_size, std::string* error);
    std::vector<uint8_t> bytes_;
    std::vector<Entry>   entries_;
    bool                 open_ = false;
};

// UTF-16 little-endian text to UTF-8 (unpaired surrogates become U+FFFD).
std::string utf16_to_utf8(const uint8_t* data, size_t units);
