// The structures of an MPQ archive checked from its raw bytes before StormLib reads a file of it.
//
// Maps come from other players, and StormLib trusts what an archive's tables say: a block that claims more
// sectors than it stores, a sector table that runs backwards, a patch or an unknown compression sends it
// past its buffers or into an assertion. These checks read the header, the hash and block tables (decrypted
// as the format does), and for a file about to be read its sector offset table and the compression of each
// sector; each answers an empty text when all is sound, else the reason in plain words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mpq_check {

// The hash kinds of the format's string hash: table position, the two name checks, and the file key.
inline constexpr uint32_t kHashOffset    = 0;
inline constexpr uint32_t kHashNameA     = 1;
inline constexpr uint32_t kHashNameB     = 2;
inline constexpr uint32_t kHashFileKey   = 3;
inline constexpr uint32_t kHashTableKey  = 0xC3AF3770;  // the file key of "(hash table)"
inline constexpr uint32_t kBlockTableKey = 0xEC83B3A3;  // the file key of "(block table)"

// Block flags a map or data archive may carry.
inline constexpr uint32_t kFileImplode    = 0x00000100;
inline constexpr uint32_t kFileCompress   = 0x00000200;
inline constexpr uint32_t kFileEncrypted  = 0x00010000;
inline constexpr uint32_t kFileFixKey     = 0x00020000;
inline constexpr uint32_t kFilePatch      = 0x00100000;
inline constexpr uint32_t kFileSingleUnit = 0x01000000;
inline constexpr uint32_t kFileDeleted    = 0x02000000;
inline constexpr uint32_t kFileSectorCrc  = 0x04000000;
inline constexpr uint32_t kFileSignature  = 0x10000000;
inline constexpr uint32_t kFileExists     = 0x80000000;

// The string hash of the format: case-blind, '/' taken as '\'.
uint32_t hash_string(std::string_view text, uint32_t kind);
// The format's table cipher over whole 32-bit little-endian words (a trailing part of a word stays plain).
void decrypt(uint8_t* bytes, size_t size, uint32_t key);
void encrypt(uint8_t* bytes, size_t size, uint32_t key);
// The key of a file's data: the hash of its name's last part, moved by its position and size when the block
// says so.
uint32_t file_key(std::string_view name, uint32_t position, uint32_t plain_size, uint32_t flags);

struct Block {
    uint32_t position;     // from the archive's header
    uint32_t stored_size;  // the bytes it takes in the archive
    uint32_t plain_size;
    uint32_t flags;
};

struct Layout {
    uint64_t           header_at   = 0;  // the header's offset in the file
    uint64_t           end         = 0;  // the file's size
    uint32_t           sector_size = 0;
    std::vector<Block> blocks;
};

// The header at header_at in the file fd, its hash and block tables and every block in use: its flags and
// where it lies. Fills layout on success.
std::string check_tables(int fd, uint64_t header_at, Layout* layout);

// A block about to be read under name: its sector offset table (or its single unit) and the compression of
// every sector, decrypted with the name's key when the block is encrypted.
std::string check_block(int fd, const Layout& layout, uint32_t index, std::string_view name);

}  // namespace mpq_check
