/*
 * Checks an MPQ archive from its raw bytes, read through a file descriptor, and answers with an
 * empty string to accept or a message to refuse. check_tables comes first: it reads the header,
 * decrypts the hash and block tables and fills a Layout. check_block then relies on that Layout to
 * follow one block's sector table and look at the compression byte of its sectors. Both stop at
 * the first thing they refuse. The string hash and the two cipher directions share one table,
 * built on first use.
 */
#include "port/data/port_mpq_check.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/little_endian.h"

namespace mpq_check {

namespace {

// The cipher's table of 0x500 words, made once from the format's seed.
const std::array<uint32_t, 0x500>& cipher_table() {
    // A function-local static is built by the first caller and only read afterwards; the language
    // makes that first build safe between threads.
    static const std::array<uint32_t, 0x500> table = [] {
        std::array<uint32_t, 0x500> made{};
        uint32_t                    seed = 0x00100001;
        for (uint32_t first = 0; first < 0x100; ++first) {
            // The words are not made in index order: first = 0 fills 0x000, 0x100, 0x200, 0x300
            // and 0x400 before first = 1 begins. Swapping the loops would give each slot a
            // different word and break every hash and key.
            for (uint32_t at = first, round = 0; round < 5; ++round, at += 0x100) {
                seed                = (seed * 125 + 3) % 0x2AAAAB;
                // Each word takes two steps of the generator, the earlier one giving the high 16
                // bits.
                const uint32_t high = (seed & 0xFFFF) << 16;
                seed                = (seed * 125 + 3) % 0x2AAAAB;
                made[at]            = high | (seed & 0xFFFF);
            }
        }
        return made;
    }();
    return table;
}

// No archive holds tables of more entries than this; the header's claims are checked against it before
// room is made for them.
constexpr uint32_t kMostTableEntries = 1u << 22;
// A shift of 15 gives sectors of 512 << 15 = 16777216 bytes.
constexpr uint16_t kMostSectorShift  = 15;
constexpr uint32_t kKnownFlags = kFileImplode | kFileCompress | kFileEncrypted | kFileFixKey | kFilePatch |
                                 kFileSingleUnit | kFileDeleted | kFileSectorCrc | kFileSignature |
                                 kFileExists;
constexpr uint32_t kCompressionFlags = 0x0000FF00;
// A compressed file kept as one unit is made whole in memory before any byte of it is handed out: no
// archive keeps a file this large that way (large files are kept in sectors).
constexpr uint32_t kMostSingleUnitBytes = 64u << 20;
// The compressions a sector's first byte may name, alone or together: Huffman, zlib, PKWARE, bzip2 and the
// two ADPCM kinds. zlib with bzip2 is the code of LZMA, which no map or data archive of the game uses.
constexpr uint8_t kKnownCompressions = 0x01 | 0x02 | 0x08 | 0x10 | 0x40 | 0x80;

// Reads exactly size bytes or fails. pread may return fewer bytes than asked, so the loop carries
// on from what it has; a result of 0, the end of the file, fails just as an error does, and the
// buffer may then be partly filled.
bool read_at(int fd, void* buffer, size_t size, uint64_t at) {
    auto*  bytes = static_cast<uint8_t*>(buffer);
    size_t done  = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes + done, size - done, static_cast<off_t>(at + done));
        if (got <= 0) {
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

// Messages are cut at 255 characters, so a long file name can push out the end of one. The values
// go through C varargs: pass c_str() rather than a std::string, and match each type to its
// pattern.
std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

std::string compression_refusal(uint8_t mask) {
    // 0x12 and 0xC0 consist of known bits only, so the test for unknown bits lets them through and
    // each pair needs its own test. 0x04, in contrast, fails the unknown-bit test.
    if (mask == 0 || (mask & ~kKnownCompressions) != 0 || (mask & 0x12) == 0x12 || (mask & 0xC0) == 0xC0) {
        return format("unknown compression 0x%02X", mask);
    }
    return {};
}

// The compression byte of stored data of size stored at position, decrypted with key when there is one.
bool first_byte(int fd, uint64_t position, uint32_t stored, uint32_t key, bool encrypted, uint8_t* out) {
    uint8_t word[4] = {};
    if (!read_at(fd, word, stored < 4 ? stored : 4, position)) {
        return false;
    }
    // The cipher's first word depends on nothing after it, so four bytes are enough to recover the
    // first one. Data shorter than a word is left plain by the cipher and is taken as it stands.
    if (encrypted && stored >= 4) {
        decrypt(word, 4, key);
    }
    *out = word[0];
    return true;
}

// position_word and count_word are byte offsets into the header. The count is limited before the
// table's range is worked out, and both are checked before out is resized, so a false claim cannot
// ask for a huge buffer: the largest accepted table is 4194304 * 16 bytes, or 64 MiB.
std::string read_table(int fd, const Layout& layout, const uint8_t* header, int position_word, int count_word,
                       uint32_t key, const char* what, std::vector<uint8_t>* out) {
    const uint32_t count    = plat::read_le32(header + count_word);
    const uint64_t position = layout.header_at + plat::read_le32(header + position_word);
    if (count > kMostTableEntries) {
        return format("the %s claims %u entries, more than any archive holds", what, count);
    }
    if (position + uint64_t{count} * 16 > layout.end) {
        return format("the %s (%u entries at %llu) runs past the archive's end (%llu bytes)", what, count,
                      static_cast<unsigned long long>(position), static_cast<unsigned long long>(layout.end));
    }
    out->resize(size_t{count} * 16);
    // An empty table is accepted without a read and leaves out empty.
    if (count > 0 && !read_at(fd, out->data(), out->size(), position)) {
        return format("the %s cannot be read", what);
    }
    decrypt(out->data(), out->size(), key);
    return {};
}

// The order of the tests decides which message is given. The flag tests come first, so the size
// rules below them deal only with known flags and at most one of implode and compress.
std::string block_refusal(const Layout& layout, uint32_t index, const Block& block) {
    const uint32_t flags = block.flags;
    if ((flags & kCompressionFlags & ~(kFileImplode | kFileCompress)) != 0) {
        return format("block %u carries unknown compression flags (0x%08X)", index, flags);
    }
    if ((flags & ~kKnownFlags) != 0) {
        return format("block %u carries flags unknown to a map archive (0x%08X)", index, flags);
    }
    if ((flags & kFilePatch) != 0) {
        return format("block %u is a patch file, which a map archive never holds", index);
    }
    if ((flags & kFileDeleted) != 0) {
        return format("block %u is a deletion marker, which a map archive never holds", index);
    }
    const bool compressed = (flags & (kFileImplode | kFileCompress)) != 0;
    if ((flags & kFileImplode) != 0 && (flags & kFileCompress) != 0) {
        return format("block %u is both imploded and compressed", index);
    }
    // Block positions count from the header, so the room does too. The header was read at
    // header_at, which puts the file's end beyond it and keeps this difference from wrapping.
    const uint64_t room = layout.end - layout.header_at;
    // The sum is made in 64 bits. In 32 bits, position 0xFFFFFFF0 with 0x20 stored bytes would
    // wrap to 0x10 and seem to fit.
    if (uint64_t{block.position} + block.stored_size > room) {
        return format("block %u (%u bytes at %u) lies past the archive's end (%llu bytes)", index,
                      block.stored_size, block.position, static_cast<unsigned long long>(room));
    }
    if ((flags & kFileSectorCrc) != 0 && (flags & kFileSingleUnit) != 0) {
        return format("block %u is kept as one unit yet claims sector checksums", index);
    }
    if ((flags & kFileSectorCrc) != 0 && !compressed) {
        return format("block %u is stored plain yet claims sector checksums", index);
    }
    // Plain data may take more room than its size but not less, since a reader copies plain_size
    // bytes straight from the archive.
    if (!compressed && block.stored_size < block.plain_size) {
        return format("block %u is stored plain in %u bytes yet claims %u", index, block.stored_size,
                      block.plain_size);
    }
    if (compressed && (flags & kFileSingleUnit) != 0 && block.plain_size > kMostSingleUnitBytes) {
        return format("block %u claims %u bytes as one compressed unit (at most %u)", index, block.plain_size,
                      kMostSingleUnitBytes);
    }
    if (compressed && block.plain_size > 0 && block.stored_size == 0) {
        return format("block %u claims %u bytes and stores none", index, block.plain_size);
    }
    return {};
}

}  // namespace

// kind picks a 0x100-word section of the table, so it must be one of the small hash kinds;
// kHashTableKey and kBlockTableKey are finished keys and would index far outside it. Empty text
// gives the starting seed, 0x7FED7FED.
uint32_t hash_string(std::string_view text, uint32_t kind) {
    const auto& table = cipher_table();
    uint32_t    seed1 = 0x7FED7FED;
    uint32_t    seed2 = 0xEEEEEEEE;
    for (char c : text) {
        // The cast to uint8_t keeps bytes above 0x7F from becoming negative indexes. Only ASCII
        // letters are folded to upper case.
        uint8_t ch = static_cast<uint8_t>(c == '/' ? '\\' : c);
        if (ch >= 'a' && ch <= 'z') {
            ch = static_cast<uint8_t>(ch - 'a' + 'A');
        }
        seed1 = table[(kind << 8) + ch] ^ (seed1 + seed2);
        seed2 = ch + seed1 + seed2 + (seed2 << 5) + 3;
    }
    return seed1;
}

// Works in place. Each plain word feeds the seed for the next, so decryption has to start at the
// first word and go in order. With size 10, two words are decrypted and the last 2 bytes stay as
// they are.
void decrypt(uint8_t* bytes, size_t size, uint32_t key) {
    const auto& table = cipher_table();
    uint32_t    seed  = 0xEEEEEEEE;
    for (size_t at = 0; at + 4 <= size; at += 4) {
        seed += table[0x400 + (key & 0xFF)];
        const uint32_t plain = plat::read_le32(bytes + at) ^ (key + seed);
        key                  = ((~key << 21) + 0x11111111) | (key >> 11);
        seed                 = plain + seed + (seed << 5) + 3;
        plat::write_le32(bytes + at, plain);
    }
}

void encrypt(uint8_t* bytes, size_t size, uint32_t key) {
    const auto& table = cipher_table();
    uint32_t    seed  = 0xEEEEEEEE;
    for (size_t at = 0; at + 4 <= size; at += 4) {
        seed += table[0x400 + (key & 0xFF)];
        const uint32_t plain = plat::read_le32(bytes + at);
        // The seed is fed with the plain word, not the one written here, which is what lets
        // decrypt follow the same sequence with the same key.
        plat::write_le32(bytes + at, plain ^ (key + seed));
        key  = ((~key << 21) + 0x11111111) | (key >> 11);
        seed = plain + seed + (seed << 5) + 3;
    }
}

uint32_t file_key(std::string_view name, uint32_t position, uint32_t plain_size, uint32_t flags) {
    // Only the part after the last separator counts, so a file has the same base key in any
    // folder.
    const size_t cut = name.find_last_of("\\/");
    uint32_t     key = hash_string(cut == std::string_view::npos ? name : name.substr(cut + 1), kHashFileKey);
    if ((flags & kFileFixKey) != 0) {
        // position is the block table's own value, counted from the header and not from the start
        // of the file.
        key = (key + position) ^ plain_size;
    }
    return key;
}

// Use layout only after an empty answer: a refusal can leave it partly filled.
std::string check_tables(int fd, uint64_t header_at, Layout* layout) {
    // This moves the descriptor's own offset to the end. The reads here name their positions and
    // do not depend on it.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    uint8_t     header[32];
    if (end < 0 || !read_at(fd, header, sizeof header, header_at) || std::memcmp(header, "MPQ\x1A", 4) != 0) {
        return "the archive's header cannot be read";
    }
    layout->header_at    = header_at;
    layout->end          = static_cast<uint64_t>(end);
    const uint16_t shift = plat::read_le16(header + 14);
    // The limit has to come before the shift below, as shifting a 32-bit value by 32 or more is
    // undefined. A shift of 3 gives sectors of 4096 bytes.
    if (shift > kMostSectorShift) {
        return format("the header's sector size 512 << %u is none an archive uses", shift);
    }
    layout->sector_size = 512u << shift;
    std::vector<uint8_t> hashes;
    std::vector<uint8_t> blocks;
    // The numbers are header offsets: the hash table's position is at byte 16 and its count at 24,
    // the block table's at 20 and 28.
    std::string refused = read_table(fd, *layout, header, 16, 24, kHashTableKey, "hash table", &hashes);
    if (refused.empty()) {
        refused = read_table(fd, *layout, header, 20, 28, kBlockTableKey, "block table", &blocks);
    }
    if (!refused.empty()) {
        return refused;
    }
    const uint32_t block_count = static_cast<uint32_t>(blocks.size() / 16);
    // A hash entry takes 16 bytes, with its block index in the last four.
    for (size_t at = 0; at < hashes.size(); at += 16) {
        const uint32_t index = plat::read_le32(hashes.data() + at + 12);
        // 0xFFFFFFFF ends a search and 0xFFFFFFFE marks an entry freed; both name no block.
        if (index < 0xFFFFFFFE && index >= block_count) {
            return format("hash table entry %zu names block %u of %u", at / 16, index, block_count);
        }
    }
    // Free entries keep their place, so an index from the hash table can be used on layout.blocks
    // directly.
    layout->blocks.resize(block_count);
    for (uint32_t i = 0; i < block_count; ++i) {
        const uint8_t* entry = blocks.data() + size_t{i} * 16;
        Block&         block = layout->blocks[i];
        block = {plat::read_le32(entry), plat::read_le32(entry + 4), plat::read_le32(entry + 8),
                 plat::read_le32(entry + 12)};
        if ((block.flags & kFileExists) == 0) {
            continue;  // a free block is never opened
        }
        if (std::string why = block_refusal(*layout, i, block); !why.empty()) {
            return why;
        }
    }
    return {};
}

// layout must come from a check_tables call that accepted the archive, because the block's range
// within the file is not checked again here. For an encrypted block, name must end in the name it
// was stored under, or the key comes out wrong.
std::string check_block(int fd, const Layout& layout, uint32_t index, std::string_view name) {
    const std::string file(name);
    if (index >= layout.blocks.size()) {
        return format("%s names block %u of %zu", file.c_str(), index, layout.blocks.size());
    }
    const Block&   block     = layout.blocks[index];
    const bool     encrypted = (block.flags & kFileEncrypted) != 0;
    const bool     squeezed  = (block.flags & kFileCompress) != 0;
    const uint64_t at        = layout.header_at + block.position;
    if ((block.flags & (kFileImplode | kFileCompress)) == 0 || block.plain_size == 0) {
        return {};  // read as it is stored, inside the archive as the tables' check found
    }
    const uint32_t key = encrypted ? file_key(name, block.position, block.plain_size, block.flags) : 0;
    if ((block.flags & kFileSingleUnit) != 0) {
        uint8_t mask = 0;
        // When the stored and plain sizes are equal the data was kept uncompressed and has no
        // compression byte. Imploded data has none at any size.
        if (squeezed && block.stored_size < block.plain_size) {
            if (!first_byte(fd, at, block.stored_size, key, encrypted, &mask)) {
                return format("%s cannot be read", file.c_str());
            }
            if (std::string why = compression_refusal(mask); !why.empty()) {
                return file + ": " + why;
            }
        }
        return {};
    }
    // Rounds up, with the sum in 64 bits so that sizes near 4 GiB do not wrap. For 10000 bytes in
    // sectors of 4096 this gives 3 sectors, hence 4 table entries (16 bytes), or 5 (20 bytes) with
    // checksums.
    const uint32_t sectors =
        static_cast<uint32_t>((uint64_t{block.plain_size} + layout.sector_size - 1) / layout.sector_size);
    const uint32_t entries = sectors + 1 + ((block.flags & kFileSectorCrc) != 0 ? 1 : 0);
    const uint64_t table   = uint64_t{entries} * 4;
    // Checked before the buffer is made, which bounds it by the block's stored bytes.
    if (table > block.stored_size) {
        return format("%s: its sector table of %u entries is larger than its %u stored bytes", file.c_str(),
                      entries, block.stored_size);
    }
    std::vector<uint8_t> offsets(table);
    if (!read_at(fd, offsets.data(), offsets.size(), at)) {
        return format("%s: its sector table cannot be read", file.c_str());
    }
    if (encrypted) {
        // The sector table is encrypted under the key just before the file's own; sector i uses
        // key + i.
        decrypt(offsets.data(), offsets.size(), key - 1);
    }
    auto offset = [&](uint32_t i) { return plat::read_le32(offsets.data() + size_t{i} * 4); };
    if (offset(0) != table) {
        return format("%s: its first sector starts at %u, not at the end of its sector table (%llu)",
                      file.c_str(), offset(0), static_cast<unsigned long long>(table));
    }
    // Each entry is both the end of one sector and the start of the next. Starting after the
    // table, never falling and never passing stored_size keeps every sector inside the block.
    for (uint32_t i = 0; i + 1 < entries; ++i) {
        const uint32_t from = offset(i);
        const uint32_t to   = offset(i + 1);
        if (to < from || to > block.stored_size) {
            return format("%s: sector %u ends at %u, before its start %u or past its %u stored bytes",
                          file.c_str(), i, to, from, block.stored_size);
        }
        if (i >= sectors) {
            continue;  // the checksums, never read
        }
        // The last sector holds the remainder: 10000 - 2 * 4096 = 1808 bytes in the example above.
        const uint32_t plain =
            i + 1 < sectors ? layout.sector_size : block.plain_size - i * layout.sector_size;
        const uint32_t stored = to - from;
        // A sector as long as its plain size is stored raw, so equality is allowed and skips the
        // compression test below.
        if (stored == 0 || stored > plain) {
            return format("%s: sector %u stores %u bytes of %u", file.c_str(), i, stored, plain);
        }
        if (squeezed && stored < plain) {
            uint8_t mask = 0;
            if (!first_byte(fd, at + from, stored, key + i, encrypted, &mask)) {
                return format("%s: sector %u cannot be read", file.c_str(), i);
            }
            if (std::string why = compression_refusal(mask); !why.empty()) {
                return format("%s: sector %u has %s", file.c_str(), i, why.c_str());
            }
        }
    }
    return {};
}

}  // namespace mpq_check
