/*
 * Opens a CASC storage folder and serves its files whole by name. CascStore::open follows a chain
 * in which each step needs the one before: .build.info gives the build key, the build
 * configuration gives the tables' keys, the .idx files place encoded keys in the data archives,
 * the encoding table turns content keys into encoded keys, and the root turns names into content
 * keys. A later read walks from file number to content key, encoded key and byte range, then
 * through the BLTE decoder. The maps filled while opening serve all later reads. Failures return
 * false or null, with a text in the optional error string.
 */
#include "port/data/port_cascstore.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/file_handle.h"
#include "platform/files.h"
#include "platform/little_endian.h"

namespace {

// Caps on what one storage file may claim, far above any real one: a lying size must not make us
// allocate gigabytes before the read shows the bytes are not there.
constexpr uint64_t kMaxTextFile  = 16u << 20;   // .build.info, configurations
constexpr uint64_t kMaxIndexFile = 256u << 20;  // one .idx
constexpr int      kMaxBlteNest  = 4;           // 'F' chunks inside 'F' chunks
// 9 key bytes, 5 location bytes and 4 size bytes.
constexpr size_t   kIdxEntrySize = 18;
constexpr size_t   kEntryHeader  = 30;  // reversed key, size, flags, two checksums
// The location field has 40 bits, so 10 remain above the offset for the archive number.
constexpr uint32_t kOffsetBits   = 30;

// Returns false in every case, so a caller can report and leave in one statement. A null error
// drops the text.
bool fail(std::string* error, std::string text) {
    if (error) {
        *error = std::move(text);
    }
    return false;
}

// The encoding table, install manifest and BLTE headers hold big-endian numbers, while the index
// headers and sizes go through plat::read_le32. The casts come before the shifts because a plain
// byte is promoted to signed int, and shifting it by 24 could reach the sign bit.
uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint32_t be24(const uint8_t* p) {
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}
uint16_t be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
// Five bytes, for file sizes past 4 GiB: 01 00 00 00 02 gives 4294967298.
uint64_t be40(const uint8_t* p) {
    return (uint64_t(p[0]) << 32) | be32(p + 1);
}

// Takes exactly 32 hex digits. On failure out may already hold the leading bytes, so it counts
// only after true.
bool parse_key(std::string_view hex, CascKey& out) {
    if (hex.size() != 32) {
        return false;
    }
    for (size_t i = 0; i < 16; ++i) {
        int hi = plat::hex_digit_value(static_cast<unsigned char>(hex[2 * i]));
        int lo = plat::hex_digit_value(static_cast<unsigned char>(hex[2 * i + 1]));
        if (hi < 0 || lo < 0) {
            return false;
        }
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

// The reverse of parse_key, in lower-case digits. CascStore::open builds a path from this text, so
// its form matters beyond messages.
std::string key_hex(const CascKey& key) {
    static const char* digits = "0123456789abcdef";
    std::string        out;
    for (uint8_t b : key) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Stripping '\r' lets text with CRLF line ends be split at '\n' alone. The result is a view into
// the caller's text.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Keeps empty fields, so column numbers stay in step with the header: "a||b" gives "a", "" and
// "b", and an empty text gives one empty field. The fields are views, valid only while the text
// behind s is unchanged.
std::vector<std::string_view> split(std::string_view s, char by) {
    std::vector<std::string_view> out;
    size_t                        start = 0;
    for (;;) {
        size_t cut = s.find(by, start);
        out.push_back(s.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
        if (cut == std::string_view::npos) {
            return out;
        }
        start = cut + 1;
    }
}

// The one form in which names are compared: "Data/Global/A.TXT" becomes "data\global\a.txt". Both
// the filling of by_name_ and the lookup in find must go through it, or names would stop matching.
std::string lookup_key(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
        c = c == '/' ? '\\' : plat::ascii_lower(c);
    }
    return key;
}

bool read_text(const std::string& path, std::string& out, std::string* error) {
    std::vector<uint8_t> bytes;
    std::string          why;
    if (!plat::read_file(path, bytes, &why, kMaxTextFile)) {
        return fail(error, "cannot read " + path + ": " + why);
    }
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// The active build's key from ".build.info": the column "Build Key" of the first line whose "Active" is 1
// (the first line when there is no "Active" column).
bool active_build_key(const std::string& text, CascKey& out, std::string* error) {
    // Blank lines are dropped first, so the header is the first line with content.
    std::vector<std::string_view> lines;
    for (std::string_view line : split(text, '\n')) {
        line = trim(line);
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    if (lines.empty()) {
        return fail(error, ".build.info is empty");
    }
    std::vector<std::string_view> header = split(lines[0], '|');
    int                           active = -1;
    int                           build  = -1;
    for (size_t i = 0; i < header.size(); ++i) {
        // A header cell carries its type after '!': "Build Key!HEX:16" is compared as "Build Key".
        // Without a '!' find gives npos and the whole cell is taken.
        std::string_view name = header[i].substr(0, header[i].find('!'));
        if (name == "Active") {
            active = static_cast<int>(i);
        } else if (name == "Build Key") {
            build = static_cast<int>(i);
        }
    }
    if (build < 0) {
        return fail(error, ".build.info has no \"Build Key\" column");
    }
    for (size_t l = 1; l < lines.size(); ++l) {
        std::vector<std::string_view> fields = split(lines[l], '|');
        // A line too short to reach the "Active" column counts as inactive.
        if (active >= 0 && (static_cast<size_t>(active) >= fields.size() || fields[active] != "1")) {
            continue;
        }
        // The first active line decides. A bad key there is an error, not a reason to try the next
        // line.
        if (static_cast<size_t>(build) >= fields.size() || !parse_key(trim(fields[build]), out)) {
            return fail(error, ".build.info's active build has no valid build key");
        }
        return true;
    }
    return fail(error, ".build.info has no active build");
}

}  // namespace

// The store owns the handles that data_file opened, so a pointer from data_file must not be used
// after the store is gone.
CascStore::~CascStore() {
    for (auto& [index, file] : data_files_) {
        plat::close_file(file);
    }
}

// Returns null on any failure. The half-built store is then destroyed by its unique_ptr, which
// also closes the data files opened so far.
std::unique_ptr<CascStore> CascStore::open(const std::string& folder, std::string* error) {
    std::unique_ptr<CascStore> store(new CascStore);
    store->folder_  = folder;
    auto build_info = plat::find_in_folder(folder, ".build.info");
    if (!build_info) {
        fail(error, "no .build.info in " + folder);
        return nullptr;
    }
    std::string text;
    CascKey     build_key{};
    if (!read_text(*build_info, text, error) || !active_build_key(text, build_key, error)) {
        return nullptr;
    }
    const std::string hex = key_hex(build_key);
    // The first two bytes of the key name two folder levels: a key starting 0a1fc3 lies at
    // Data/config/0a/1f/ under its full 32 digits.
    auto              config =
        plat::find_in_folder(folder, "Data/config/" + hex.substr(0, 2) + "/" + hex.substr(2, 2) + "/" + hex);
    if (!config) {
        fail(error, "the build configuration " + hex + " is missing");
        return nullptr;
    }
    if (!read_text(*config, text, error)) {
        return nullptr;
    }
    // The words are views into text, so text must not be reassigned until the last key_at call
    // below. A name that occurs twice keeps the words of its last line.
    std::map<std::string, std::vector<std::string_view>> values;
    for (std::string_view line : split(text, '\n')) {
        line = trim(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        std::vector<std::string_view> words;
        for (std::string_view w : split(trim(line.substr(eq + 1)), ' ')) {
            if (!w.empty()) {
                words.push_back(w);
            }
        }
        values[std::string(trim(line.substr(0, eq)))] = words;
    }
    CascKey root_ckey{}, encoding_ekey{}, install_ckey{}, install_ekey{};
    bool    has_install_ekey = false;
    // False when the name is missing, has too few words, or the word is not a key.
    auto    key_at           = [&](const char* name, size_t at, CascKey& out) {
        auto it = values.find(name);
        return it != values.end() && it->second.size() > at && parse_key(it->second[at], out);
    };
    // The root is taken by its content key (word 0), but the encoding table by its encoded key
    // (word 1): turning a content key into an encoded one needs the encoding table itself, which
    // is not loaded yet.
    if (!key_at("root", 0, root_ckey) || !key_at("encoding", 1, encoding_ekey)) {
        fail(error, "the build configuration lacks its root or encoding key");
        return nullptr;
    }
    // The install manifest is optional. When its line has no encoded key, it is found through the
    // encoding table, so it must be read after parse_encoding.
    const bool has_install = key_at("install", 0, install_ckey);
    if (has_install) {
        has_install_ekey = key_at("install", 1, install_ekey);
    }

    auto data = plat::find_in_folder(folder, "Data/data");
    if (!data || !plat::directory_exists(*data)) {
        fail(error, "no Data/data folder in " + folder);
        return nullptr;
    }
    // The separator matters because file names are appended to data_folder_ directly.
    store->data_folder_ = plat::with_trailing_separator(*data);
    if (!store->load_indexes(error)) {
        return nullptr;
    }

    // One buffer serves the encoding table, the manifest and the root in turn. That works because
    // each parser copies what it keeps.
    std::vector<uint8_t> bytes;
    // The encoding file's own decoded size is not known before it is read: its index entry bounds it.
    if (!store->read_encoded(encoding_ekey, UINT64_MAX, bytes, error) ||
        !store->parse_encoding(bytes, error)) {
        if (error) {
            *error = "the encoding table: " + *error;
        }
        return nullptr;
    }
    if (has_install) {
        bool ok = has_install_ekey ? store->read_encoded(install_ekey, UINT64_MAX, bytes, error)
                                   : store->read_by_content(install_ckey, bytes, error);
        if (!ok || !store->parse_install(bytes, error)) {
            if (error) {
                *error = "the install manifest: " + *error;
            }
            return nullptr;
        }
    }
    if (!store->read_by_content(root_ckey, bytes, error)) {
        if (error) {
            *error = "the root: " + *error;
        }
        return nullptr;
    }
    std::vector<std::pair<std::string, CascKey>> named;
    if (!parse_root(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), named,
                    error)) {
        return nullptr;
    }
    // The install manifest's tags reach the root's files through their content keys.
    std::map<CascKey, uint64_t> masks;
    // The manifest can list the same content several times; its tags are then merged, so masks 1
    // and 4 give 5.
    for (const auto& [ckey, mask] : store->install_masks_) {
        masks[ckey] |= mask;
    }
    for (auto& [name, ckey] : named) {
        auto content = store->encoding_.find(ckey);
        if (content == store->encoding_.end()) {
            continue;  // named but not stored locally: nothing to read
        }
        auto mask = masks.find(ckey);
        // The number stored is the place the next push_back fills, and files_ and file_ckeys_ must
        // grow together so that one number fits both. When two names fold to the same lookup key,
        // emplace keeps the first; the later one still takes a number, but find does not return
        // it.
        store->by_name_.emplace(lookup_key(name), store->files_.size());
        store->files_.push_back({name, mask == masks.end() ? 0 : mask->second, content->second.size});
        store->file_ckeys_.push_back(ckey);
    }
    store->install_masks_.clear();
    return store;
}

// Fills index_ from one .idx file per bucket. Any chosen file that is unreadable or malformed
// fails the whole load, instead of leaving keys silently missing.
bool CascStore::load_indexes(std::string* error) {
    // Only the newest version of each bucket counts: older ones are left behind by updates.
    std::map<int, std::pair<uint32_t, std::string>> newest;
    for (const plat::DirEntry& entry : plat::list_directory(data_folder_)) {
        const std::string& n = entry.name;
        // An index name is 2 hex digits of bucket, 8 of version and ".idx", 14 characters in all:
        // "0a0000001f.idx" is bucket 10, version 31. Other names are passed over without an error.
        if (entry.is_directory || n.size() != 14 || lookup_key(n.substr(10)) != ".idx") {
            continue;
        }
        int      bucket  = 0;
        uint32_t version = 0;
        bool     ok      = true;
        for (size_t i = 0; i < 10 && ok; ++i) {
            int d = plat::hex_digit_value(static_cast<unsigned char>(n[i]));
            ok    = d >= 0;
            if (i < 2) {
                bucket = bucket * 16 + d;
            } else {
                version = version * 16 + static_cast<uint32_t>(d);
            }
        }
        if (!ok || bucket > 15) {
            continue;
        }
        auto it = newest.find(bucket);
        if (it == newest.end() || it->second.first < version) {
            newest[bucket] = {version, n};
        }
    }
    if (newest.empty()) {
        return fail(error, "no index files in " + data_folder_);
    }
    for (const auto& [bucket, chosen] : newest) {
        const std::string&   name = chosen.second;
        std::vector<uint8_t> b;
        std::string          why;
        if (!plat::read_file(data_folder_ + name, b, &why, kMaxIndexFile)) {
            return fail(error, "cannot read the index " + name + ": " + why);
        }
        // An 8-byte block prefix and the 16 header bytes checked below. This test also keeps the
        // subtraction of 8 in the next check from wrapping.
        if (b.size() < 8 + 16) {
            return fail(error, "the index " + name + " is cut inside its header");
        }
        uint32_t header_size = plat::read_le32(b.data());
        if (header_size < 16 || header_size > b.size() - 8) {
            return fail(error, "the index " + name + " has a header block of " + std::to_string(header_size) +
                                   " bytes in a file of " + std::to_string(b.size()));
        }
        const uint8_t* h = b.data() + 8;
        // These fields fix the entry layout that the loop below relies on: 4 size bytes, 5
        // location bytes, 9 key bytes and 30 offset bits. Another layout would be misread, so it
        // is refused.
        if (plat::read_le16(h) != 7 || h[4] != 4 || h[5] != 5 || h[6] != 9 || h[7] != kOffsetBits) {
            return fail(error, "the index " + name + " is not of version 7 with 9-byte keys");
        }
        // The entries' block starts at the next multiple of 16: a header of 16 bytes ends at 24,
        // so the block starts at 32. Its first 8 bytes are a prefix that begins with the entries'
        // size.
        size_t at = (8 + header_size + 15) & ~size_t(15);
        if (at + 8 > b.size()) {
            return fail(error, "the index " + name + " is cut before its entries");
        }
        uint32_t entries_size = plat::read_le32(b.data() + at);
        at += 8;
        // The check above ensures that at is within the file here, so the subtraction cannot wrap.
        if (entries_size > b.size() - at) {
            return fail(error, "the index " + name + " is cut: its entries take " +
                                   std::to_string(entries_size) + " bytes, " + std::to_string(b.size() - at) +
                                   " are there");
        }
        if (entries_size % kIdxEntrySize != 0) {
            return fail(error, "the index " + name + " has a partial entry");
        }
        for (size_t e = at; e < at + entries_size; e += kIdxEntrySize) {
            std::array<uint8_t, 9> key{};
            std::memcpy(key.data(), b.data() + e, 9);
            const uint8_t* p        = b.data() + e + 9;
            // The location is big-endian, unlike the size after it. The top 10 bits are the
            // archive and the low 30 the offset: bytes 00 40 00 00 10 mean archive 1, offset 16.
            uint64_t       location = (uint64_t(p[0]) << 32) | be32(p + 1);
            Location       loc;
            loc.archive = static_cast<uint32_t>(location >> kOffsetBits);
            loc.offset  = static_cast<uint32_t>(location & ((1u << kOffsetBits) - 1));
            loc.size    = plat::read_le32(p + 5);
            index_.emplace(key, loc);  // the first entry of a key wins, as in a real storage's lookup
        }
    }
    return true;
}

// Opens an archive at its first use and keeps the handle for later reads; archive 1 is "data.001".
// A failed open is not remembered, so a later call tries again. The handle stays the store's, and
// callers must not close it. Archive numbers have 10 bits, so the name fits its 16 characters.
plat::SysFile* CascStore::data_file(uint32_t archive, std::string* error) {
    auto it = data_files_.find(archive);
    if (it != data_files_.end()) {
        return it->second;
    }
    char name[16];
    std::snprintf(name, sizeof(name), "data.%03u", archive);
    plat::SysFile* file = plat::open_file_for_reading(data_folder_ + name);
    if (file == nullptr) {
        fail(error, std::string("the data file ") + name + " is missing");
        return nullptr;
    }
    data_files_[archive] = file;
    return file;
}

// Finds the entry by the first 9 bytes of the key, checks it against the data file, and decodes
// what follows the entry header. Pass UINT64_MAX as expected_size when the decoded size is not
// known.
bool CascStore::read_encoded(const CascKey& ekey, uint64_t expected_size, std::vector<uint8_t>& out,
                             std::string* error) {
    std::array<uint8_t, 9> key{};
    std::memcpy(key.data(), ekey.data(), 9);
    auto it = index_.find(key);
    if (it == index_.end()) {
        return fail(error, "the encoded key " + key_hex(ekey) + " is in no index");
    }
    const Location& loc = it->second;
    char            name[16];
    std::snprintf(name, sizeof(name), "data.%03u", loc.archive);
    // Without this check the subtraction of kEntryHeader at the end would wrap to a huge size.
    if (loc.size < kEntryHeader) {
        return fail(error, std::string("an index entry of ") + name + " is smaller than its header");
    }
    plat::SysFile* file = data_file(loc.archive, error);
    if (file == nullptr) {
        return false;
    }
    const uint64_t file_size = plat::sys_file_size(file);
    // The sum is made in 64 bits so it cannot wrap. Checking before the buffer is made means that
    // a wrong index cannot ask for more memory than the data file has bytes.
    if (file_size == UINT64_MAX || uint64_t(loc.offset) + loc.size > file_size) {
        return fail(error, std::string("the data file ") + name + " has " + std::to_string(file_size) +
                               " bytes; its index places " + std::to_string(loc.size) + " bytes at " +
                               std::to_string(loc.offset));
    }
    std::vector<uint8_t> raw(loc.size);
    size_t               got = 0;
    if (!plat::read_file_at_offset(file, loc.offset, raw.data(), raw.size(), &got) || got != raw.size()) {
        return fail(error, std::string("cannot read ") + name);
    }
    // The entry stores its key backwards, so raw[0] must equal ekey[15]. The index knows only 9 of
    // the 16 bytes, and this is where a different key with the same start is noticed.
    for (size_t i = 0; i < 16; ++i) {
        if (raw[i] != ekey[15 - i]) {
            return fail(error, std::string("the entry at ") + std::to_string(loc.offset) + " of " + name +
                                   " belongs to another key");
        }
    }
    // The size in the entry counts its own 30-byte header, as the index's size does.
    if (plat::read_le32(raw.data() + 16) != loc.size) {
        return fail(error, std::string("the entry at ") + std::to_string(loc.offset) + " of " + name +
                               " disagrees with its index about its size");
    }
    return decode_blte(raw.data() + kEntryHeader, raw.size() - kEntryHeader, expected_size, out, error);
}

// Works only once parse_encoding has filled encoding_. The size from the table goes along as the
// expected size, so data that decodes to another length is an error.
bool CascStore::read_by_content(const CascKey& ckey, std::vector<uint8_t>& out, std::string* error) {
    auto it = encoding_.find(ckey);
    if (it == encoding_.end()) {
        return fail(error, "the content key " + key_hex(ckey) + " is not in the encoding table");
    }
    return read_encoded(it->second.ekey, it->second.size, out, error);
}

namespace {

// Inflates in a single call into a buffer of exactly the size the table gives. Success needs both
// the end of the stream and all out_size bytes, so a short result fails as well as a long one.
bool inflate_chunk(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, std::string* error) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return fail(error, "zlib does not start");
    }
    // Some zlib declarations take next_in without const; inflate does not write to its input.
    z.next_in   = const_cast<Bytef*>(in);
    z.avail_in  = static_cast<uInt>(in_size);
    z.next_out  = out;
    z.avail_out = static_cast<uInt>(out_size);
    int  rc     = inflate(&z, Z_FINISH);
    bool whole  = rc == Z_STREAM_END && z.total_out == out_size;
    inflateEnd(&z);
    if (!whole) {
        // Z_BUF_ERROR under Z_FINISH means that input or output ran out before the stream's end.
        return fail(error, rc == Z_STREAM_END || rc == Z_BUF_ERROR
                               ? "a zlib chunk does not give the size its table says"
                               : "a zlib chunk is damaged");
    }
    return true;
}

// Deflate gives at most 1,032 bytes for each byte it reads.
constexpr uint64_t kDeflateBestRatio = 1032;

// Declared ahead because an 'F' chunk makes decode_chunk call back into this function; depth
// counts those levels.
bool decode_blte_at(const uint8_t* data, size_t size, uint64_t expected_size, std::vector<uint8_t>& out,
                    std::string* error, int depth);

// One chunk, whose decoded size is known (decoded_size) or, for a single-chunk BLTE, bounded by what the
// caller expects (UINT64_MAX when it does not know).
bool decode_chunk(const uint8_t* c, size_t size, uint64_t decoded_size, bool size_known,
                  std::vector<uint8_t>& out, std::string* error, int depth) {
    // The first byte is the chunk's mode, so an empty chunk has none, and size - 1 would wrap.
    if (size == 0) {
        return fail(error, "a BLTE chunk is empty");
    }
    const uint8_t* body      = c + 1;
    const size_t   body_size = size - 1;
    switch (c[0]) {
        case 'N':
            // With no table there is nothing to compare here; decode_blte_at then checks the total
            // against the expected size, if one is known.
            if (size_known && body_size != decoded_size) {
                return fail(error, "a plain BLTE chunk's size differs from its table");
            }
            out.insert(out.end(), body, body + body_size);
            return true;
        case 'Z': {
            if (!size_known) {
                // A single zlib chunk without a table: inflate step by step, bounded by the expected size.
                z_stream z{};
                if (inflateInit(&z) != Z_OK) {
                    return fail(error, "zlib does not start");
                }
                z.next_in  = const_cast<Bytef*>(body);
                z.avail_in = static_cast<uInt>(body_size);
                uint8_t buffer[65536];
                int     rc = Z_OK;
                while (rc == Z_OK) {
                    z.next_out  = buffer;
                    z.avail_out = sizeof(buffer);
                    rc          = inflate(&z, Z_NO_FLUSH);
                    size_t made = sizeof(buffer) - z.avail_out;
                    // Checked before the bytes are added, so out does not grow past the expected
                    // size, nor past 2 GiB less one byte when the caller passed UINT64_MAX.
                    if (out.size() + made > std::min<uint64_t>(decoded_size, 0x7FFFFFFF)) {
                        inflateEnd(&z);
                        return fail(error, "a zlib chunk gives more bytes than the file has");
                    }
                    out.insert(out.end(), buffer, buffer + made);
                    // No output and Z_BUF_ERROR means that the input ended before the stream did.
                    // Another turn would change nothing, so the loop ends and the chunk is
                    // reported as cut. If bytes were made, the loop goes on with an emptied
                    // buffer.
                    if (rc == Z_BUF_ERROR && made == 0) {
                        break;
                    }
                    if (rc == Z_BUF_ERROR) {
                        rc = Z_OK;
                    }
                }
                inflateEnd(&z);
                if (rc != Z_STREAM_END) {
                    return fail(error, "a zlib chunk is damaged or cut");
                }
                return true;
            }
            // A table that claims more than the chunk's bytes can give is refused before room is made.
            if (decoded_size > uint64_t{body_size} * kDeflateBestRatio) {
                return fail(error, "a zlib chunk claims " + std::to_string(decoded_size) +
                                       " bytes, more than its " + std::to_string(body_size) + " can give");
            }
            // The chunk is inflated straight into the tail of out. The pointer is taken after
            // resize, because resize may move the buffer.
            const size_t start = out.size();
            out.resize(start + decoded_size);
            return inflate_chunk(body, body_size, out.data() + start, decoded_size, error);
        }
        case 'F': {
            // Depth starts at 0, so levels 0 to 3 may open a nested BLTE and level 4 is refused.
            // This bounds the recursion whatever the data says.
            if (depth >= kMaxBlteNest) {
                return fail(error, "BLTE nested too deeply");
            }
            // A nested BLTE needs its own buffer: decode_blte_at clears its output first and would
            // wipe the chunks already in out.
            std::vector<uint8_t> inner;
            if (!decode_blte_at(body, body_size, decoded_size, inner, error, depth + 1)) {
                return false;
            }
            if (size_known && inner.size() != decoded_size) {
                return fail(error, "a nested BLTE chunk's size differs from its table");
            }
            out.insert(out.end(), inner.begin(), inner.end());
            return true;
        }
        case 'E':
            return fail(error, "an encrypted BLTE chunk (no keys here)");
        case '4':
            return fail(error, "an LZ4 BLTE chunk (not used by this edition's files)");
        default:
            return fail(error, "a BLTE chunk of unknown mode");
    }
}

bool decode_blte_at(const uint8_t* data, size_t size, uint64_t expected_size, std::vector<uint8_t>& out,
                    std::string* error, int depth) {
    // Leaves nothing of an earlier read in out. After a failure out may hold the chunks decoded so
    // far, so callers must go by the return value.
    out.clear();
    if (size < 8 || std::memcmp(data, "BLTE", 4) != 0) {
        return fail(error, "not BLTE data");
    }
    const uint32_t header_size = be32(data + 4);
    // A header size of 0 means that there is no table: everything after the first 8 bytes is one
    // chunk whose decoded size is not stated.
    if (header_size == 0) {
        if (!decode_chunk(data + 8, size - 8, expected_size, false, out, error, depth)) {
            return false;
        }
        if (expected_size != UINT64_MAX && out.size() != expected_size) {
            return fail(error, "BLTE data gives " + std::to_string(out.size()) + " bytes, the table says " +
                                   std::to_string(expected_size));
        }
        return true;
    }
    // The 12 bytes are the magic, the header size, one flag byte and a 3-byte chunk count; the
    // reads of data[8] to data[11] rely on this check.
    if (header_size < 12 || header_size > size) {
        return fail(error,
                    "a BLTE header of " + std::to_string(header_size) + " bytes in " + std::to_string(size));
    }
    const uint32_t count = be24(data + 9);
    // Each chunk has a 24-byte table entry, beginning with its encoded and decoded sizes: 1 chunk
    // needs a header of 36 bytes, 3 chunks one of 84. Requiring equality keeps the table reads
    // below inside the header.
    if (data[8] != 0x0F || count == 0 || uint64_t(count) * 24 + 12 != header_size) {
        return fail(error, "a BLTE chunk table that does not fit its header");
    }
    // Summed in 64 bits: fewer than 2^24 chunks of 32-bit sizes cannot overflow it.
    uint64_t total_encoded = 0;
    uint64_t total_decoded = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + 12 + size_t(i) * 24;
        total_encoded += be32(entry);
        total_decoded += be32(entry + 4);
    }
    // Because the sizes add up to exactly the bytes present, the decoding loop below can step from
    // chunk to chunk without a bounds check of its own.
    if (total_encoded != size - header_size) {
        return fail(error, "BLTE chunks claim " + std::to_string(total_encoded) + " bytes; " +
                               std::to_string(size - header_size) + " are there");
    }
    if (expected_size != UINT64_MAX && total_decoded != expected_size) {
        return fail(error, "BLTE chunks decode to " + std::to_string(total_decoded) +
                               " bytes, the table says " + std::to_string(expected_size));
    }
    if (total_decoded > 0x7FFFFFFF) {
        return fail(error, "BLTE data too large");
    }
    // No chunk gives more than deflate's 1,032 bytes a byte (nested ones neither), so a table that claims
    // more than the chunks' bytes can give is refused before room is made for it.
    if (total_decoded > (size - header_size) * kDeflateBestRatio) {
        return fail(error, "BLTE chunks claim " + std::to_string(total_decoded) + " bytes, more than their " +
                               std::to_string(size - header_size) + " can give");
    }
    // Reserving the checked total lets the chunks be appended without moving the buffer.
    out.reserve(static_cast<size_t>(total_decoded));
    size_t at = header_size;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry   = data + 12 + size_t(i) * 24;
        const uint32_t encoded = be32(entry);
        const uint32_t decoded = be32(entry + 4);
        if (!decode_chunk(data + at, encoded, decoded, true, out, error, depth)) {
            return false;
        }
        at += encoded;
    }
    return true;
}

}  // namespace

bool CascStore::decode_blte(const uint8_t* data, size_t size, uint64_t expected_size,
                            std::vector<uint8_t>& out, std::string* error) {
    return decode_blte_at(data, size, expected_size, out, error, 0);
}

// Fills encoding_ with the decoded size and one encoded key for each content key. The layout is a
// 22-byte header, a block of spec_size bytes that is skipped, 32 bytes of page table per page,
// then the pages.
bool CascStore::parse_encoding(const std::vector<uint8_t>& b, std::string* error) {
    constexpr size_t kHeader = 22;
    if (b.size() < kHeader || b[0] != 'E' || b[1] != 'N') {
        return fail(error, "not an encoding table");
    }
    if (b[2] != 1 || b[3] != 16 || b[4] != 16) {
        return fail(error, "an encoding table of another version or key size");
    }
    // The header gives the page size in KiB: 4 means 4096 bytes.
    const uint64_t page_size  = uint64_t(be16(b.data() + 5)) * 1024;
    const uint64_t page_count = be32(b.data() + 9);
    const uint64_t spec_size  = be32(b.data() + 18);
    if (page_size == 0) {
        return fail(error, "an encoding table with pages of 0 bytes");
    }
    uint64_t at = kHeader + spec_size;
    // The 64-bit types matter here: a 32-bit count times 32, or times the page size below, could
    // wrap in 32 bits and pass the check.
    if (at + page_count * 32 > b.size()) {
        return fail(error, "the encoding table is cut inside its page table");
    }
    uint64_t pages = at + page_count * 32;
    if (pages + page_count * page_size > b.size()) {
        return fail(error, "the encoding table is cut inside its pages");
    }
    for (uint64_t p = 0; p < page_count; ++p) {
        const uint8_t* page = b.data() + pages + p * page_size;
        uint64_t       pos  = 0;
        while (pos + 6 + 16 <= page_size) {
            const uint8_t count = page[pos];
            // A count of 0 marks the unused rest of a page, so reading goes on with the next page.
            if (count == 0) {
                break;
            }
            // 1 count byte, 5 size bytes, the 16-byte content key, then 16 bytes per encoded key:
            // 38 bytes for one key, 54 for two. As count is at least 1 here, the first encoded key
            // lies inside the page.
            const uint64_t entry_size = 6 + 16 + uint64_t(count) * 16;
            if (pos + entry_size > page_size) {
                return fail(error, "an encoding entry runs past its page");
            }
            Content content;
            content.size = be40(page + pos + 1);
            CascKey ckey{};
            std::memcpy(ckey.data(), page + pos + 6, 16);
            // The first of the listed encoded keys is the one kept; the step by entry_size passes
            // over the others.
            std::memcpy(content.ekey.data(), page + pos + 22, 16);
            encoding_.emplace(ckey, content);
            pos += entry_size;
        }
    }
    return true;
}

// Reads the tags, each with one bit per entry, and then the entries. The tags must come first,
// since an entry's mask is gathered from their bits. The result waits in install_masks_ until open
// joins it to the root's files.
bool CascStore::parse_install(const std::vector<uint8_t>& b, std::string* error) {
    if (b.size() < 10 || b[0] != 'I' || b[1] != 'N' || b[2] != 1 || b[3] != 16) {
        return fail(error, "not an install manifest");
    }
    const uint32_t tag_count   = be16(b.data() + 4);
    const uint32_t entry_count = be32(b.data() + 6);
    // One bit per entry, rounded up to whole bytes: 10 entries take 2 bytes.
    const size_t   mask_bytes  = (size_t(entry_count) + 7) / 8;
    if (mask_bytes > b.size()) {
        return fail(error, "the install manifest claims more entries than it can hold");
    }
    size_t                            at = 10;
    std::vector<std::vector<uint8_t>> masks;
    // Reads a zero-terminated name and moves at past the zero. Callers check first that at is
    // inside the buffer; without a terminator it returns false and leaves at where it was.
    auto                              read_name = [&](std::string& out) {
        const void* end = std::memchr(b.data() + at, 0, b.size() - at);
        if (end == nullptr) {
            return false;
        }
        size_t n = static_cast<const uint8_t*>(end) - (b.data() + at);
        out.assign(reinterpret_cast<const char*>(b.data() + at), n);
        at += n + 1;
        return true;
    };
    for (uint32_t t = 0; t < tag_count; ++t) {
        CascTag tag;
        // The order of the tests matters: read_name moves at, so the last test measures from
        // behind the name.
        if (at >= b.size() || !read_name(tag.name) || at + 2 + mask_bytes > b.size()) {
            return fail(error, "the install manifest is cut inside its tags");
        }
        tag.value = be16(b.data() + at);
        at += 2;
        masks.emplace_back(b.begin() + at, b.begin() + at + mask_bytes);
        at += mask_bytes;
        tags_.push_back(tag);
    }
    for (uint32_t e = 0; e < entry_count; ++e) {
        std::string name;
        if (at >= b.size() || !read_name(name) || at + 16 + 4 > b.size()) {
            return fail(error, "the install manifest is cut inside its entries");
        }
        CascKey ckey{};
        std::memcpy(ckey.data(), b.data() + at, 16);
        // Passes over the key and the 4 bytes after it; the file's size comes from the encoding
        // table instead.
        at += 20;
        uint64_t mask = 0;
        // Bit t of the mask stands for tags_[t]. A 64-bit mask has no room for tags past the 64th,
        // which stay in tags_ without a bit.
        for (size_t t = 0; t < masks.size() && t < 64; ++t) {
            // The first entry is the highest bit of a byte: entry 10 is byte 1, bit 0x20.
            if (masks[t][e / 8] & (0x80 >> (e % 8))) {
                mask |= uint64_t(1) << t;
            }
        }
        install_masks_.emplace_back(ckey, mask);
    }
    return true;
}

// Reads the root as text, one file a line. One malformed line refuses the whole root. Blank lines
// are skipped but still counted, so the number in the message is the line's place in the text.
bool CascStore::parse_root(std::string_view text, std::vector<std::pair<std::string, CascKey>>& out,
                           std::string* error) {
    out.clear();
    size_t number = 0;
    for (std::string_view line : split(text, '\n')) {
        ++number;
        line = trim(line);
        if (line.empty()) {
            continue;
        }
        // Splits at the last bar, so a name may itself contain one.
        size_t  bar = line.rfind('|');
        CascKey key{};
        if (bar == std::string_view::npos || bar == 0 || !parse_key(trim(line.substr(bar + 1)), key)) {
            return fail(error, "the root's line " + std::to_string(number) + " is not \"name|content key\"");
        }
        std::string name(trim(line.substr(0, bar)));
        // Only the slashes are unified here; the name keeps its letter case, and lookup_key folds
        // that for searching.
        std::replace(name.begin(), name.end(), '/', '\\');
        out.emplace_back(std::move(name), key);
    }
    return true;
}

// Gives the file number that read takes. A name the root lists but whose content is not in the
// encoding table also gives nothing, because open left it out.
std::optional<size_t> CascStore::find(std::string_view name) const {
    auto it = by_name_.find(lookup_key(name));
    if (it == by_name_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// The limit is tested on the encoding table's size before anything is read; a file of exactly
// limit bytes passes. The decoder is held to the same size, so a successful read cannot exceed the
// limit. After a failure the content of out means nothing.
bool CascStore::read(size_t file, std::vector<uint8_t>& out, std::string* error, uint64_t limit) {
    if (file >= files_.size()) {
        return fail(error, "no such file");
    }
    if (files_[file].size > limit) {
        return fail(error, files_[file].name + " is too large to read whole");
    }
    if (!read_by_content(file_ckeys_[file], out, error)) {
        if (error) {
            *error = files_[file].name + ": " + *error;
        }
        return false;
    }
    return true;
}
