/*
 * Reads the resources of a Windows program file straight from its bytes, without asking the system
 * to load it. Opening checks the headers, finds the section that holds the resource directory and
 * walks its three levels (type, name, language) into a flat list of entries, each an offset and a
 * size in the kept bytes. The look-ups search that list in order, and string look-ups go through
 * the same search before unpacking a block. Bounds are checked while opening, so a look-up reads
 * through an entry without checking it again. A failed open leaves no entries, and whatever an
 * earlier open had found is gone too.
 */
#include "port/formats/port_pe_resources.h"

#include "platform/ascii.h"
#include "platform/files.h"
#include "port/base/port_json.h"

namespace {

// Assembled byte by byte, low byte first, so neither alignment nor the host's byte order matters.
// The caller must have checked that the bytes exist.
uint16_t get16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Always returns false, so a caller can set the message and refuse in one statement; a null
// `error` drops the message.
bool fail(std::string* error, const char* text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

// A number never equals a name, even a name made of digits. Names compare without regard to ASCII
// case.
bool same_key(const PePortKey& a, const PePortKey& b) {
    if (a.is_number != b.is_number) {
        return false;
    }
    // A name ends at its first NUL, as a name asked for by a C string does.
    return a.is_number ? a.number == b.number : plat::ascii_iequal(a.text.c_str(), b.text.c_str());
}

}  // namespace

// `units` counts 16-bit units, so `data` must hold twice as many bytes; a zero unit does not end
// the text.
std::string utf16_to_utf8(const uint8_t* data, size_t units) {
    std::string out;
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = static_cast<uint32_t>(data[2 * i] | data[2 * i + 1] << 8);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const uint32_t low = static_cast<uint32_t>(data[2 * i + 2] | data[2 * i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                // A surrogate pair gives one code point: D83D DE00 becomes 0x10000 + (0x3D << 10)
                // + 0x200 = 0x1F600. The extra step of `i` skips the low half.
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                // The unit after an unpaired high half is not consumed; the next turn decodes it
                // by itself.
                u = 0xFFFD;
            }
        } else if (u >= 0xD800 && u < 0xE000) {
            u = 0xFFFD;
        }
        append_utf8(u, out);
    }
    return out;
}

bool PortPeResources::open_file(const std::string& path, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!plat::read_file(path, bytes, error)) {
        return false;
    }
    return open(std::move(bytes), error);
}

// Takes over the bytes and drops the old ones first, so pointers from an earlier view() end here,
// even when this open fails.
bool PortPeResources::open(std::vector<uint8_t> bytes, std::string* error) {
    open_ = false;
    entries_.clear();
    bytes_        = std::move(bytes);
    const auto& b = bytes_;
    if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') {
        return fail(error, "not a windows program file");
    }
    const uint32_t pe = get32(b, 0x3C);
    // The size is compared before it is subtracted, since an unsigned difference would wrap. The
    // 24 bytes are the signature and the file header after it.
    if (pe > b.size() || b.size() - pe < 24 || get32(b, pe) != 0x00004550) {
        return fail(error, "no pe header");
    }
    const uint16_t sections      = get16(b, pe + 6);
    const uint16_t optional_size = get16(b, pe + 20);
    const size_t   optional      = pe + 24;
    if (b.size() - optional < optional_size || optional_size < 2) {
        return fail(error, "pe optional header cut short");
    }
    const uint16_t magic = get16(b, optional);
    size_t         directories;
    // The 32-bit and 64-bit optional headers differ in length before the data directories, hence
    // the two offsets.
    if (magic == 0x10B) {
        directories = optional + 96;
    } else if (magic == 0x20B) {
        directories = optional + 112;
    } else {
        return fail(error, "unknown pe optional header");
    }
    // The resource directory is the third data directory.
    if (directories + 3 * 8 > optional + optional_size) {
        return fail(error, "no resource directory");
    }
    const uint32_t rsrc_rva  = get32(b, directories + 16);
    const uint32_t rsrc_size = get32(b, directories + 20);
    if (rsrc_rva == 0 || rsrc_size == 0) {
        return fail(error, "no resources");
    }
    const size_t table = optional + optional_size;
    // Dividing the room left by the 40 bytes of a section header avoids a product that could
    // overflow.
    if (table > b.size() || (b.size() - table) / 40 < sections) {
        return fail(error, "section table cut short");
    }
    for (uint16_t s = 0; s < sections; ++s) {
        const size_t   at       = table + 40 * size_t(s);
        const uint32_t va       = get32(b, at + 12);
        const uint32_t raw_size = get32(b, at + 16);
        const uint32_t raw      = get32(b, at + 20);
        // The match is against the section's bytes in the file, not its size in memory, because
        // only those can be read here.
        if (rsrc_rva >= va && rsrc_rva - va < raw_size) {
            if (raw > b.size() || b.size() - raw < raw_size) {
                return fail(error, "resource section outside the file");
            }
            // From address to file position: with a section at 0x5000 stored at 0x3000, a
            // directory at 0x5010 lies at 0x3010.
            const uint32_t offset = raw + (rsrc_rva - va);
            const uint32_t room   = std::min(rsrc_size, raw_size - (rsrc_rva - va));
            if (!walk(rsrc_rva, offset, room, error)) {
                entries_.clear();
                return false;
            }
            open_ = true;
            return true;
        }
    }
    return fail(error, "resource directory outside every section");
}

// Offsets inside the directory count from `base`, while data entries hold image addresses, which
// is why `rsrc_rva` is needed as well. The depth is fixed at three levels, so a directory that
// points back to itself cannot recurse. One damaged entry refuses the whole walk.
bool PortPeResources::walk(uint32_t rsrc_rva, uint32_t base, uint32_t size, std::string* error) {
    const auto& b = bytes_;
    // The name of an entry: a number, or a counted UTF-16 text inside the resource section.
    auto key_of = [&](uint32_t raw, PePortKey* key) {
        if (!(raw & 0x80000000u)) {
            *key = PePortKey::of(raw & 0xFFFF);
            return true;
        }
        const uint32_t at = raw & 0x7FFFFFFFu;
        if (at > size || size - at < 2) {
            return false;
        }
        const uint16_t units = get16(b, base + at);
        if ((size - at - 2) / 2 < units) {
            return false;
        }
        *key = {false, 0, utf16_to_utf8(b.data() + base + at + 2, units)};
        return true;
    };
    // One directory level: its entries, each (key, offset); false when the directory is outside.
    auto level = [&](uint32_t at, std::vector<std::pair<PePortKey, uint32_t>>* out) {
        if (at > size || size - at < 16) {
            return false;
        }
        // Named entries and numbered ones are counted separately but stored in one run, so the sum
        // covers both.
        const uint32_t count = uint32_t(get16(b, base + at + 12)) + get16(b, base + at + 14);
        if ((size - at - 16) / 8 < count) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t e = base + at + 16 + 8 * i;
            PePortKey      key;
            if (!key_of(get32(b, e), &key)) {
                return false;
            }
            out->emplace_back(key, get32(b, e + 4));
        }
        return true;
    };
    std::vector<std::pair<PePortKey, uint32_t>> types;
    if (!level(0, &types)) {
        return fail(error, "resource directory damaged");
    }
    for (const auto& [type, type_at] : types) {
        std::vector<std::pair<PePortKey, uint32_t>> names;
        // The high bit marks an offset to a further directory; it must be set at this level and
        // the next, and clear at the language level.
        if (!(type_at & 0x80000000u) || !level(type_at & 0x7FFFFFFFu, &names)) {
            return fail(error, "resource type directory damaged");
        }
        for (const auto& [name, name_at] : names) {
            std::vector<std::pair<PePortKey, uint32_t>> languages;
            if (!(name_at & 0x80000000u) || !level(name_at & 0x7FFFFFFFu, &languages) || languages.empty()) {
                return fail(error, "resource name directory damaged");
            }
            // The first language stands for the resource, as a resource-only load finds it.
            const uint32_t data_at = languages.front().second;
            if ((data_at & 0x80000000u) || data_at > size || size - data_at < 16) {
                return fail(error, "resource data entry damaged");
            }
            const uint32_t rva = get32(b, base + data_at);
            const uint32_t len = get32(b, base + data_at + 4);
            // Checked in this order, neither subtraction can wrap. A length of zero passes.
            if (rva < rsrc_rva || rva - rsrc_rva > size || size - (rva - rsrc_rva) < len) {
                return fail(error, "resource data outside the resource section");
            }
            entries_.push_back({type, name, base + (rva - rsrc_rva), len});
        }
    }
    return true;
}

// The first match in directory order wins. A null `out` makes this a plain test of existence.
bool PortPeResources::find(const PePortKey& type, const PePortKey& name, std::vector<uint8_t>* out) const {
    for (const Entry& e : entries_) {
        if (same_key(e.type, type) && same_key(e.name, name)) {
            if (out != nullptr) {
                out->assign(bytes_.begin() + e.offset, bytes_.begin() + e.offset + e.size);
            }
            return true;
        }
    }
    return false;
}

// Hands out a pointer into this object's own bytes, not a copy, so it must not be used past the
// next open or the object's life.
const uint8_t* PortPeResources::view(const PePortKey& type, const PePortKey& name, uint32_t* size) const {
    for (const Entry& e : entries_) {
        if (same_key(e.type, type) && same_key(e.name, name)) {
            if (size != nullptr) {
                *size = e.size;
            }
            return bytes_.data() + e.offset;
        }
    }
    if (size != nullptr) {
        *size = 0;
    }
    return nullptr;
}

bool PortPeResources::string_resource(uint32_t id, std::string* out) const {
    // Strings live in blocks of 16, block n + 1 holding the ids 16n to 16n + 15, each a counted UTF-16 text.
    std::vector<uint8_t> block;
    // Id 37 is in block 37 / 16 + 1 = 3, at place 37 % 16 = 5.
    if (!find(PePortKey::of(kPeResourceString), PePortKey::of(id / 16 + 1), &block)) {
        return false;
    }
    size_t at = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        if (block.size() - at < 2 || at > block.size()) {
            return false;
        }
        const uint16_t units = static_cast<uint16_t>(block[at] | block[at + 1] << 8);
        at += 2;
        if ((block.size() - at) / 2 < units) {
            return false;
        }
        if (i == id % 16) {
            // Unused places in a block are stored with length zero, so an empty string counts as
            // not found.
            if (units == 0) {
                return false;
            }
            if (out != nullptr) {
                *out = utf16_to_utf8(block.data() + at, units);
            }
            return true;
        }
        // The block has no index, so each earlier text must be stepped over by its own length to
        // reach the wanted one.
        at += 2 * size_t(units);
    }
    return false;
}
