// The classic memory image and the archive view: substitutes for bytes that only the classic program had.
//
// The image is a set of records of 1.16.1 addresses and bytes that the later edition's program file
// carries; it fills the ranges of 1.16.1's own bytes. The archive view is the base library's list of open
// archives in the classic layout, with their MPQ headers and tables, the map's own archive as read from the
// map file. Everything read from a file is bounded by that file's size.
#include <cstring>

#include "engine/base/local_player.h"
#include "engine/map/mapload.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "port/data/port_casc.h"
#include "port/eud/port_eud.h"

namespace {

// image_loaded says that a load was tried, not that it worked. A failed one is not repeated until
// eud_set_memory_image_path or eud_forget_memory_image clears the flag.
std::vector<PortEudImageRecord> image_records;
bool                            image_loaded = false;
std::string                     image_path_override;

constexpr uint32_t kImageFirstAddress = 0x200000;
constexpr uint32_t kImageLastAddress  = 0x1FFFFFFF;
// The signature lies 44 bytes into the record stream, so parsing starts that far before a hit, and
// the search starts at 44 to keep that start inside the file.
constexpr size_t   kSignatureOffset   = 44;
const uint8_t      kSignature[8]      = {0x00, 0x00, 0x20, 0x80, 0x00, 0x10, 0x00, 0x80};

// --- the archive view -----------------------------------------------------------------------------------

constexpr uint32_t kListHead    = 0x1505ADF8;
constexpr uint32_t kRecordBytes = 324;
// At 16 bytes an entry this bounds a table at 256 MiB and keeps entries * 16 from overflowing in
// read_table.
constexpr uint64_t kMostEntries = 16777216;

struct Archive {
    const char*          name;
    uint8_t              header[32]  = {};
    uint32_t             sector_size = 0;
    uint32_t             offset      = 0;
    std::vector<uint8_t> hash_table;
    std::vector<uint8_t> block_table;
};

struct BuiltIn {
    const char* name;
    uint32_t    size;
    uint16_t    shift;
    uint32_t    hash_at;
    uint32_t    block_at;
    uint32_t    hash_entries;
    uint32_t    block_entries;
};

// In each row the hash table ends where the block table starts, and the block table ends the
// archive: 0x177B21 + 0x4000 * 16 = 0x1B7B21, and 0xB5 * 16 more gives the size, 0x1B8671. A
// change to one number has to be carried into the others.
const BuiltIn kBuiltIns[] = {
    {"ridov_or.oza", 0x1B8671, 3, 0x177B21, 0x1B7B21, 0x4000, 0xB5},
    {"AshnDat.mpq", 0x14C6E32, 3, 0x14B3402, 0x14C3402, 0x1000, 0x3A3},
    {"MarrDat.mpq", 0x3FD3A2C, 3, 0x3FB835C, 0x3FC835C, 0x1000, 0xB6D},
    {"the CD's archive", 0x22113408, 3, 0x221065C8, 0x2210E5C8, 0x800, 0x4E4},
};

void fill_header(uint8_t* h, uint32_t size, uint16_t shift, uint32_t hash_at, uint32_t block_at,
                 uint32_t hashes, uint32_t blocks) {
    std::memcpy(h, "MPQ\x1A", 4);
    plat::write_le32(h + 4, 32);
    plat::write_le32(h + 8, size);
    h[12] = 0;
    h[13] = 0;
    h[14] = static_cast<uint8_t>(shift);
    h[15] = static_cast<uint8_t>(shift >> 8);
    plat::write_le32(h + 16, hash_at);
    plat::write_le32(h + 20, block_at);
    plat::write_le32(h + 24, hashes);
    plat::write_le32(h + 28, blocks);
}

// A table of the map's archive, decrypted; empty when the file does not hold it whole.
std::vector<uint8_t> read_table(const std::vector<uint8_t>& file, uint64_t at, uint64_t entries,
                                const char* key) {
    std::vector<uint8_t> table;
    if (entries > kMostEntries || at + entries * 16 > file.size()) {
        return table;
    }
    table.assign(file.begin() + static_cast<ptrdiff_t>(at),
                 file.begin() + static_cast<ptrdiff_t>(at + entries * 16));
    // The encryption works on little-endian dwords, four to an entry, so the bytes are turned into
    // numbers and back rather than cast.
    std::vector<uint32_t> words(entries * 4);
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = plat::read_le32(table.data() + 4 * i);
    }
    mpq_decrypt(words.data(), words.size(), mpq_hash_string(key, 3));
    for (size_t i = 0; i < words.size(); ++i) {
        plat::write_le32(table.data() + 4 * i, words[i]);
    }
    return table;
}

bool read_map_archive(const std::string& path, Archive& archive) {
    std::vector<uint8_t> file;
    if (path.empty() || !plat::read_file(path, file, nullptr, uint64_t{1} << 30)) {
        return false;
    }
    // An MPQ archive may follow other data in its file, with its header on a 512-byte boundary.
    // The first header that passes the test below is taken.
    for (uint64_t at = 0; at + 32 <= file.size(); at += 512) {
        const uint8_t* h = file.data() + at;
        if (std::memcmp(h, "MPQ\x1A", 4) != 0 || plat::read_le32(h + 4) < 32) {
            continue;
        }
        std::memcpy(archive.header, h, 32);
        const uint16_t shift  = static_cast<uint16_t>(h[14] | h[15] << 8);
        // A shift of 3 gives 512 << 3 = 4096; the remainder keeps a wild value from shifting by 32
        // or more, which is undefined.
        archive.sector_size   = 512u << (shift % 32);
        archive.offset        = static_cast<uint32_t>(at);
        // The top four bits of the count are dropped, and the header copy gets the reduced count
        // so that it matches the table: 0x10000400 becomes 0x400.
        const uint32_t hashes = plat::read_le32(h + 24) & 0x0FFFFFFF;
        plat::write_le32(archive.header + 24, hashes);
        archive.hash_table = read_table(file, at + plat::read_le32(h + 16), hashes, "(hash table)");
        archive.block_table =
            read_table(file, at + plat::read_le32(h + 20), plat::read_le32(h + 28), "(block table)");
        return true;
    }
    return false;
}

}  // namespace

// --- the image --------------------------------------------------------------------------------------------

bool eud_parse_memory_image(const uint8_t* start, const uint8_t* end,
                            std::vector<PortEudImageRecord>& records) {
    // Three record forms may follow one another until a zero dword. Every break leads to the clear
    // at the bottom, so a caller gets the whole list or nothing, and a list without a record
    // counts as a failure.
    records.clear();
    const uint8_t* p = start;
    for (;;) {
        if (end - p < 4) {
            break;
        }
        const uint32_t first = plat::read_le32(p);
        if (first == 0) {
            if (records.empty()) {
                break;
            }
            return true;
        }
        const uint32_t address = first & 0x7FFFFFFF;
        // Twelve bytes are demanded even of the 8-byte form. That loses nothing, as at least the
        // closing zero dword must follow it: 8 + 4 = 12.
        if (end - p < 12 || address < kImageFirstAddress || address > kImageLastAddress ||
            records.size() >= kEudImageMaxRecords) {
            break;
        }
        PortEudImageRecord record{address, {}};
        const uint32_t     second = plat::read_le32(p + 4);
        if ((first & 0x80000000u) == 0) {
            record.bytes.assign(p + 4, p + 8);
            p += 8;
        } else if ((second & 0x80000000u) == 0) {
            if (second > kEudImageMaxLength || static_cast<uint64_t>(end - (p + 8)) < second) {
                break;
            }
            record.bytes.assign(p + 8, p + 8 + second);
            p += 8 + second;
        } else {
            // Here the total and the stored length differ, and the rest is filled with zeros. With
            // total 100 and stored 20, p moves on by 32 and the record has 100 bytes.
            const uint32_t total  = second & 0x7FFFFFFF;
            const uint32_t stored = plat::read_le32(p + 8);
            if (total > kEudImageMaxLength || stored > total ||
                static_cast<uint64_t>(end - (p + 12)) < stored) {
                break;
            }
            record.bytes.assign(p + 12, p + 12 + stored);
            record.bytes.resize(total, 0);
            p += 12 + stored;
        }
        records.push_back(std::move(record));
    }
    records.clear();
    return false;
}

bool eud_find_memory_image(const uint8_t* file, size_t size, std::vector<PortEudImageRecord>& records) {
    records.clear();
    for (size_t at = kSignatureOffset; at + 8 <= size; ++at) {
        // The length lets a hit start no later than size - 8, so the memcmp below stays inside the
        // file.
        const void* hit = std::memchr(file + at, kSignature[0], size - 8 - at + 1);
        if (hit == nullptr) {
            break;
        }
        at = static_cast<size_t>(static_cast<const uint8_t*>(hit) - file);
        // Matching bytes may be chance, so the records must parse as well; otherwise the search
        // goes on one byte after the hit.
        if (std::memcmp(file + at, kSignature, 8) == 0 &&
            eud_parse_memory_image(file + at - kSignatureOffset, file + size, records)) {
            return true;
        }
    }
    records.clear();
    return false;
}

void eud_set_memory_image_path(const std::string& path) {
    image_path_override = path;
    image_loaded        = false;
}

// The path override stays, so the next load reads the same file again.
void eud_forget_memory_image() {
    image_records.clear();
    image_loaded = false;
}

const std::vector<PortEudImageRecord>& eud_memory_image() {
    return image_records;
}

void eud_load_memory_image() {
    if (image_loaded) {
        return;
    }
    image_loaded = true;
    image_records.clear();
    std::string path = image_path_override;
    if (path.empty()) {
        if (!casc_available()) {
            return;
        }
        path = casc_install_folder() + "/x86_64/Dunmarrow.exe";
    }
    std::vector<uint8_t> file;
    if (!plat::read_file(path, file)) {
        eud_log("1.16.1's memory as a game starts: %s not read", path.c_str());
        return;
    }
    // The result is not needed: a failed search leaves the records empty, and the log line then
    // says nowhere.
    eud_find_memory_image(file.data(), file.size(), image_records);
    uint64_t bytes = 0;
    for (const PortEudImageRecord& r : image_records) {
        bytes += r.bytes.size();
    }
    eud_log("1.16.1's memory as a game starts: %u records, %u bytes, from %s",
            static_cast<uint32_t>(image_records.size()), static_cast<uint32_t>(bytes),
            image_records.empty() ? "nowhere" : path.c_str());
}

// --- the MPQ format's encryption ------------------------------------------------------------------------

const uint32_t* mpq_crypt_table() {
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(1280);
        uint32_t              seed = 0x00100001;
        for (uint32_t index = 0; index < 256; ++index) {
            for (uint32_t row = 0; row < 5; ++row) {
                seed                 = (seed * 125 + 3) % 0x2AAAAB;
                const uint32_t hi    = (seed & 0xFFFF) << 16;
                // Each entry takes two steps of the generator, high half first, and the five rows
                // are filled together for one index, so the loops cannot be swapped. The first two
                // seeds are 0x2555C6 and 0x1036E2, which make entry 0 0x55C636E2.
                seed                 = (seed * 125 + 3) % 0x2AAAAB;
                t[row * 256 + index] = hi | (seed & 0xFFFF);
            }
        }
        return t;
    }();
    return table.data();
}

uint32_t mpq_hash_string(const char* text, uint32_t kind) {
    const uint32_t* table = mpq_crypt_table();
    uint32_t        seed1 = 0x7FED7FED;
    uint32_t        seed2 = 0xEEEEEEEE;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        // Letters are hashed in upper case, so case does not matter. kind picks a row of 256
        // entries and must be 0 to 4: the table keys use 3, the row from 0x300.
        const uint32_t ch = (*p >= 'a' && *p <= 'z') ? *p - 32u : *p;
        seed1             = table[(kind << 8) + ch] ^ (seed1 + seed2);
        seed2             = ch + seed1 + seed2 + (seed2 << 5) + 3;
    }
    return seed1;
}

void mpq_decrypt(uint32_t* words, size_t count, uint32_t key) {
    const uint32_t* table = mpq_crypt_table();
    uint32_t        seed  = 0xEEEEEEEE;
    for (size_t i = 0; i < count; ++i) {
        // The last row of the table feeds the seed. As the seed also takes in each decrypted word,
        // decryption must start at the first word and go in order.
        seed += table[0x400 + (key & 0xFF)];
        const uint32_t plain = words[i] ^ (key + seed);
        key                  = ((~key << 0x15) + 0x11111111) | (key >> 0x0B);
        seed                 = plain + seed + (seed << 5) + 3;
        words[i]             = plain;
    }
}

// --- the archive list -----------------------------------------------------------------------------------

std::string eud_map_file_path() {
    // Empty during a replay; given to eud_build_archive_list, an empty path makes read_map_archive
    // fail and leaves the built-in archives alone in the list.
    return replay_playing ? std::string() : std::string(get_map_path(1));
}

void eud_build_archive_list(const std::string& map_path) {
    uint8_t* head = eud_private_block(12);
    // The dword at 4 names the last record and the one at 8 the first. While the list is empty
    // they hold the head's own address plus 4 and the end mark.
    plat::write_le32(head + 4, kListHead + 4);
    plat::write_le32(head + 8, kEudArchiveListEnd);
    std::vector<Archive> archives;
    for (const BuiltIn& b : kBuiltIns) {
        Archive a;
        a.name = b.name;
        fill_header(a.header, b.size, b.shift, b.hash_at, b.block_at, b.hash_entries, b.block_entries);
        // In the MPQ format a hash entry of all ones is a free one that ends a search, so a lookup
        // in a built-in archive finds no file.
        a.hash_table.assign(static_cast<size_t>(b.hash_entries) * 16, 0xFF);
        a.block_table.assign(static_cast<size_t>(b.block_entries) * 16, 0);
        archives.push_back(std::move(a));
    }
    Archive own;
    own.name = "the map's archive";
    if (read_map_archive(map_path, own)) {
        archives.push_back(std::move(own));
    }
    uint8_t* previous = nullptr;
    for (size_t i = 0; i < archives.size(); ++i) {
        Archive&   a        = archives[i];
        const bool stand_in = i < std::size(kBuiltIns);
        uint8_t*   record   = eud_private_block(kRecordBytes);
        uint8_t*   header   = eud_private_block(32);
        std::memcpy(header, a.header, 32);
        plat::write_le32(record + 304, eud_place_item(header, 32, "archive header", false));
        auto place_table = [&](std::vector<uint8_t>& table, const char* name, uint32_t at) {
            if (table.empty()) {
                return;
            }
            uint8_t* bytes = eud_private_block(static_cast<uint32_t>(table.size()));
            std::memcpy(bytes, table.data(), table.size());
            const uint32_t address = eud_place_item(bytes, static_cast<uint32_t>(table.size()), name, false);
            plat::write_le32(record + at, address);
            if (stand_in) {
                eud_mark_served_empty(address);
            }
        };
        place_table(a.block_table, "archive block table", 308);
        place_table(a.hash_table, "archive hash table", 312);
        if (!stand_in) {
            plat::write_le32(record + 288, a.sector_size);
            plat::write_le32(record + 300, a.offset);
        }
        // Links are classic addresses, so a record's own is known only once it is placed. Its back
        // link is the old last, which for the first record points into the head; then the earlier
        // record's next and the head's last are moved to it.
        const uint32_t last = plat::read_le32(head + 4);
        plat::write_le32(record + 0, last);
        plat::write_le32(record + 4, kEudArchiveListEnd);
        const uint32_t at = eud_place_item(record, kRecordBytes, a.name, false);
        if (plat::read_le32(head + 8) == kEudArchiveListEnd) {
            plat::write_le32(head + 8, at);
        }
        if (previous != nullptr) {
            plat::write_le32(previous + 4, at);
        }
        plat::write_le32(head + 4, at);
        previous = record;
    }
    // The head must appear at the fixed address kListHead, unlike the records, which take the
    // address eud_place_item returns. It is added once the links are complete.
    eud_add_item(eud_make_item(kListHead, head, 12, "archive list", false));
}
