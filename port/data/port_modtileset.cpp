/*
 * Reads the tileset changes of types.json into one record per tileset and later writes a record
 * into the tables of a tileset being loaded or previewed. Reading checks ids against the game's
 * own files, scales pictures to 32 pixels a megatile and adds to what earlier readings left, until
 * the records are cleared. Applying goes from palette to groups to megatiles to pictures, because
 * colours are matched against the changed palette and a megatile's own values override its
 * group's. Pictures are appended and references turned to them, while the existing pictures keep
 * their bytes. A load also sets an atomic flag per tileset that tells the drawing thread whether
 * the look changed.
 */
#include "port/data/port_modtileset.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "port/base/port_alloc.h"
#include "port/base/port_log.h"
#include "port/base/port_rules.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_modchecks.h"
#include "port/data/port_moddata.h"
#include "port/data/port_picture.h"

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

// The engine's own tileset stems, which the install's files are named after.
constexpr const char* kTilesetNames[kModTilesetCount] = {
    "fenmoor", "skydeck", "vaultworks", "cinderash", "thornwild", "dunesea", "rimefrost", "duskmere",
};

// Each row ends with the first and the last palette entries of its cycling ranges, both ends
// included. The count before them says how many pairs are used; the first row has 1 to 6, 7 to 13
// and 248 to 254. The order is that of the tileset names, since one index serves both tables.
constexpr TilesetColourCycles kTilesetCycles[kModTilesetCount] = {
    {0x7, 3, {1, 7, 248}, {6, 13, 254}},
    {0x0, 0, {}, {}},
    {0x0, 0, {}, {}},
    {0x7, 3, {1, 5, 9}, {4, 8, 12}},
    {0x7, 3, {1, 7, 248}, {6, 13, 254}},
    {0x3, 2, {1, 248}, {13, 254}},
    {0x3, 2, {1, 248}, {13, 254}},
    {0x3, 2, {1, 248}, {13, 254}},
};
constexpr TilesetColourCycles kNoCycles = {};

// A group record holds its flags word at byte 2 and sixteen 2-byte megatile numbers from byte 20,
// which ends at 52.
constexpr size_t   kGroupBytes     = 52;
// Sixteen 2-byte words, one for each 8 by 8 cell of the megatile.
constexpr size_t   kMegatileBytes  = 32;
// One byte, a palette index, for each pixel of an 8 by 8 picture.
constexpr size_t   kPictureBytes   = 64;
constexpr uint64_t kPictureCap     = 67108864;
constexpr uint16_t kGroupNotBuild  = 0x0080;
constexpr uint16_t kGroupCreep     = 0x0040;
constexpr uint16_t kMiniWalkable   = 0x0001;
constexpr uint16_t kMiniMiddle     = 0x0002;
constexpr uint16_t kMiniHigh       = 0x0004;
constexpr uint16_t kMiniBlocksView = 0x0008;

// Filled by the readings and only read when a tileset is applied. A second reading adds to a
// record instead of starting it anew.
std::array<PortModTileset, kModTilesetCount> records;
// Written at a tileset's load, read by the HD drawing on its own thread.
std::array<std::atomic<bool>, kModTilesetCount> look_flags{};

void clear_look_flags() {
    for (std::atomic<bool>& flag : look_flags) {
        flag.store(false);
    }
}

bool fail(std::string* error, const std::string& text) {
    *error = text;
    return false;
}

std::string list_of_names() {
    std::string text;
    for (int i = 0; i < kModTilesetCount; ++i) {
        text += i == 0 ? "" : (i == kModTilesetCount - 1 ? " and " : ", ");
        text += kTilesetNames[i];
    }
    return text;
}

// A base table's size from the game's files: 0 when it does not load.
int64_t base_count(int index, const char* extension, size_t record_bytes) {
    void*             block = nullptr;
    uint32_t          size  = 0;
    const std::string path  = tileset_file_path(index, extension);
    // The file is loaded only for its size and released at once. A count of 0 makes the id check
    // let every id through, so a missing file does not refuse the mod; ids past the real tables
    // are then passed over when the record is applied.
    if (kovel_file_load(path.c_str(), &block, &size, 0, nullptr) == 0 || block == nullptr) {
        return 0;
    }
    kovel_file_unload(block);
    return static_cast<int64_t>(size / record_bytes);
}

bool is_id_key(const std::string& key) {
    // Six digits at most keep the later conversion from throwing and the id within 32 bits.
    return !key.empty() && key.size() <= 6 &&
           std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool parse_colour(const PortJson& value, uint32_t* colour) {
    if (value.kind == kJsonString) {
        return value.text.size() == 7 && value.text[0] == '#' &&
               plat::read_six_hex_digits(std::string_view(value.text).substr(1), colour);
    }
    if (value.kind != kJsonArray || value.elements.size() != 3) {
        return false;
    }
    uint32_t c = 0;
    for (const PortJson& part : value.elements) {
        // The range test is negated so that NaN fails as well. A fraction is cut off, so 255.9
        // counts as 255.
        if (part.kind != kJsonNumber || !(part.number >= 0.0 && part.number < 256.0)) {
            return false;
        }
        // Packs red, green and blue from the top byte down: [255, 128, 0] gives 0xFF8000, the same
        // value as "#ff8000".
        c = c * 256 + static_cast<uint32_t>(std::trunc(part.number));
    }
    *colour = c;
    return true;
}

int height_word(const std::string& text) {
    if (text == "low") {
        return 0;
    }
    if (text == "mid") {
        return 1;
    }
    if (text == "high") {
        return 2;
    }
    return -1;
}

bool parse_heights(const PortJson& value, PortModMegatile& megatile) {
    if (value.kind == kJsonString) {
        const int h = height_word(value.text);
        if (h < 0) {
            return false;
        }
        megatile.heights.fill(static_cast<uint8_t>(h));
        megatile.heights_given = true;
        return true;
    }
    if (value.kind != kJsonArray || value.elements.size() != 4) {
        return false;
    }
    // Filled apart from the megatile, so a bad letter in the last row leaves the heights it had
    // untouched.
    std::array<uint8_t, 16> heights{};
    for (size_t row = 0; row < 4; ++row) {
        const PortJson& line = value.elements[row];
        if (line.kind != kJsonString || line.text.size() != 4) {
            return false;
        }
        for (size_t column = 0; column < 4; ++column) {
            const char c = line.text[column];
            const int  h = (c == 'l' || c == 'L')   ? 0
                           : (c == 'm' || c == 'M') ? 1
                           : (c == 'h' || c == 'H') ? 2
                                                    : -1;
            if (h < 0) {
                return false;
            }
            // Cells run row by row from the top left, the order of the megatile's flag words: row
            // 1, column 2 is cell 6.
            heights[row * 4 + column] = static_cast<uint8_t>(h);
        }
    }
    megatile.heights       = heights;
    megatile.heights_given = true;
    return true;
}

bool read_group(const PortJson& value, const std::string& path, const std::string& data_folder,
                PortModTileGroup& group, std::string* error) {
    // Only the members present are written; a field left out keeps what the caller put in, either
    // -1 for not given or the value of an earlier reading.
    for (const PortJsonMember& member : value.members) {
        const std::string& key = member.name;
        const PortJson&    v   = member.value;
        if (key == "comment") {
            continue;
        }
        if (key == "buildable" || key == "creep" || key == "walkable" || key == "blocks_view") {
            if (v.kind != kJsonBool) {
                return fail(error, path + " " + key + " is true or false");
            }
            int32_t& field = key == "buildable"  ? group.buildable
                             : key == "creep"    ? group.creep
                             : key == "walkable" ? group.walkable
                                                 : group.blocks_view;
            field          = v.flag ? 1 : 0;
        } else if (key == "height") {
            const int h = v.kind == kJsonString ? height_word(v.text) : -1;
            if (h < 0) {
                return fail(error, path + " height is \"low\", \"mid\" or \"high\"");
            }
            group.height = h;
        } else if (key == "image") {
            if (v.kind != kJsonString) {
                return fail(error, path + " image is a file's path");
            }
            std::string message;
            // A group's picture shows its 16 megatiles side by side, hence the 16 here against the
            // 1 of a single megatile.
            if (!load_tileset_picture(data_folder, v.text, 16, group.pixels, &message)) {
                return fail(error, path + ": " + message);
            }
            group.image = v.text;
        } else {
            return fail(error,
                        path + " has no " + key +
                            ": a group gives buildable, creep, walkable, height, blocks_view and image");
        }
    }
    return true;
}

bool read_megatile(const PortJson& value, const std::string& path, const std::string& data_folder,
                   PortModMegatile& megatile, std::string* error) {
    for (const PortJsonMember& member : value.members) {
        const std::string& key = member.name;
        const PortJson&    v   = member.value;
        if (key == "comment") {
            continue;
        }
        if (key == "walkable" || key == "blocks_view") {
            // Read into a local first, as the mask's 0 and 0xFFFF both mean given and must stay
            // apart from the -1 of a field left out.
            int32_t mask = 0;
            if (!parse_cell_mask(v, &mask)) {
                return fail(error, path + " " + key + " is true, false or four rows of four of # and .");
            }
            (key == "walkable" ? megatile.walkable : megatile.blocks_view) = mask;
        } else if (key == "height") {
            if (!parse_heights(v, megatile)) {
                return fail(
                    error, path + " height is \"low\", \"mid\", \"high\" or four rows of four of l, m and h");
            }
        } else if (key == "image") {
            if (v.kind != kJsonString) {
                return fail(error, path + " image is a file's path");
            }
            std::string message;
            if (!load_tileset_picture(data_folder, v.text, 1, megatile.pixels, &message)) {
                return fail(error, path + ": " + message);
            }
            megatile.image = v.text;
        } else {
            return fail(error, path + " has no " + key +
                                   ": a megatile gives walkable, height, blocks_view and image");
        }
    }
    return true;
}

// The entries a tileset's colour cycling animates.
std::array<bool, 256> left_out_entries(int tileset) {
    std::array<bool, 256>      out{};
    const TilesetColourCycles& cycles = tileset_colour_cycles_of(tileset);
    for (int r = 0; r < cycles.count; ++r) {
        // The last entry is part of the range, so the loop includes it.
        for (int e = cycles.first[r]; e <= cycles.last[r]; ++e) {
            out[static_cast<size_t>(e)] = true;
        }
    }
    return out;
}

// A view into a record's pixels that owns nothing; the record must stay unchanged while one is in
// use. The row length differs with the source: 512 for a megatile inside a group's picture, 32 for
// its own.
struct PictureSource {
    const uint8_t* pixels     = nullptr;
    int            row_length = 0;  // in pixels
};

}  // namespace

const char* tileset_name(int index) {
    return index >= 0 && index < kModTilesetCount ? kTilesetNames[index] : nullptr;
}

std::string tileset_file_path(int index, const char* extension) {
    const char* name = tileset_name(index);
    // An index outside the eight tilesets gives an empty path, not a null one.
    return name != nullptr ? std::string("Tileset\\") + name + extension : std::string();
}

const TilesetColourCycles& tileset_colour_cycles_of(int index) {
    return index >= 0 && index < kModTilesetCount ? kTilesetCycles[index] : kNoCycles;
}

std::array<PortModTileset, kModTilesetCount>& mod_tilesets() {
    return records;
}

void clear_mod_tilesets() {
    for (PortModTileset& record : records) {
        // Assigning a fresh record drops the decoded pixels along with the values. The look flags
        // go too, so no tileset still counts as changed.
        record = PortModTileset{};
    }
    clear_look_flags();
}

bool parse_cell_mask(const PortJson& value, int32_t* mask) {
    if (value.kind == kJsonBool) {
        *mask = value.flag ? 0xFFFF : 0;
        return true;
    }
    if (value.kind != kJsonArray || value.elements.size() != 4) {
        return false;
    }
    // Collected in a local, so the caller's mask changes only when all sixteen characters are
    // good.
    int32_t bits = 0;
    for (size_t row = 0; row < 4; ++row) {
        const PortJson& line = value.elements[row];
        if (line.kind != kJsonString || line.text.size() != 4) {
            return false;
        }
        for (size_t column = 0; column < 4; ++column) {
            const char c = line.text[column];
            if (c == '#' || c == 'x' || c == 'X' || c == '1') {
                // Bit 0 is the top left cell and bit 15 the bottom right. The rows "#...", ".#..",
                // "....", "...." set bits 0 and 5, which is 0x21.
                bits |= 1 << (row * 4 + column);
            } else if (c != '.' && c != '-' && c != '0') {
                return false;
            }
        }
    }
    *mask = bits;
    return true;
}

bool check_tileset_id(const std::string& path, const char* name, int64_t id, int count, std::string* error) {
    // A count of 0 means the table's size is unknown and lets the id pass. Otherwise a count of
    // 100 takes ids 0 to 99.
    if (count != 0 && id >= count) {
        return fail(error, path + ": " + name + " " + std::to_string(id) + " is past the tileset's " +
                               std::to_string(count));
    }
    return true;
}

bool load_tileset_picture(const std::string& data_folder, const std::string& path, int megatiles,
                          std::vector<uint8_t>& pixels, std::string* error) {
    const std::string name = "the picture " + path;
    // Tested before the path is looked up: a step to a parent folder or a drive letter could lead
    // out of the data folder, and a zero character would cut the path short where it is used as a
    // C string.
    if (path.empty() || path.find("..") != std::string::npos || path.find(':') != std::string::npos ||
        path.find('\0') != std::string::npos) {
        return fail(error, name + " is no file of the data folder");
    }
    const std::optional<std::string> file = mod_image_file(data_folder, path);
    std::vector<uint8_t>             bytes;
    if (!file || !plat::read_file(*file, bytes, nullptr, kPictureCap)) {
        return fail(error, name + " is not in the data folder");
    }
    std::vector<uint8_t> decoded;
    int32_t              width = 0, height = 0;
    std::string          message;
    if (!decode_picture(bytes.data(), bytes.size(), path, decoded, width, height, message)) {
        return fail(error, name + " does not decode: " + message);
    }
    // The height sets the scale and the width must follow from it exactly: 1024 by 64 is a group
    // at double size, 1024 by 32 is refused. Refusing heights under 32 also keeps the divisor
    // below from being 0.
    if (height < 32 || height % 32 != 0 || static_cast<int64_t>(width) != int64_t{megatiles} * height) {
        return fail(error,
                    name + " is " + std::to_string(width) + " by " + std::to_string(height) +
                        (megatiles == 1 ? " pixels; a megatile's is 32 by 32, or a multiple of it"
                                        : " pixels; a group's is its 16 megatiles in a row, 512 by 32, or a "
                                          "multiple of it"));
    }
    // Each output pixel is the average of an s by s block. A megatile of 64 by 64 has s = 2 and a
    // divisor of 4, so four reds of 10, 20, 30 and 41 add up to 101 and give 25.
    const int64_t s       = height / 32;
    const int64_t out_w   = int64_t{megatiles} * 32;
    const int64_t divisor = s * s;
    // Four bytes a pixel whatever the source size: 4096 bytes for a megatile, 65536 for a group.
    pixels.assign(static_cast<size_t>(out_w * 32 * 4), 0);
    for (int64_t y = 0; y < 32; ++y) {
        for (int64_t x = 0; x < out_w; ++x) {
            uint64_t sums[4] = {0, 0, 0, 0};
            for (int64_t dy = 0; dy < s; ++dy) {
                const uint8_t* row = &decoded[static_cast<size_t>(((y * s + dy) * width + x * s) * 4)];
                for (int64_t dx = 0; dx < s; ++dx) {
                    // Alpha is averaged like the colours. Whether a pixel counts as covered is
                    // decided from that average when the picture is applied.
                    for (int c = 0; c < 4; ++c) {
                        sums[c] += row[dx * 4 + c];
                    }
                }
            }
            uint8_t* out = &pixels[static_cast<size_t>((y * out_w + x) * 4)];
            for (int c = 0; c < 4; ++c) {
                out[c] = static_cast<uint8_t>(sums[c] / static_cast<uint64_t>(divisor));
            }
        }
    }
    return true;
}

bool read_mod_tileset(const PortJson& value, int index, int group_count, int megatile_count,
                      const std::string& data_folder, PortModTileset& record, std::string* error) {
    // The index must name a tileset, since the name is joined here without a test for null. The
    // record is changed as the members are read, so after a refusal it may hold part of them; the
    // caller therefore passes a copy.
    const std::string prefix = std::string("tilesets ") + tileset_name(index);
    if (value.kind != kJsonObject) {
        return fail(error, prefix + " is no object");
    }
    for (const PortJsonMember& section : value.members) {
        const std::string& key = section.name;
        if (key == "comment") {
            continue;
        }
        if (key != "palette" && key != "groups" && key != "megatiles") {
            return fail(error, prefix + " has no " + key + ": a tileset gives palette, groups and megatiles");
        }
        if (section.value.kind != kJsonObject) {
            return fail(error, prefix + " " + key + " is no object");
        }
        const char* members = key == "palette" ? "palette's entries" : key.c_str();
        for (const PortJsonMember& member : section.value.members) {
            const std::string path = prefix + " " + key + " " + member.name;
            if (!is_id_key(member.name)) {
                return fail(error, path + ": the members are numbers, the " + members);
            }
            // Cannot throw or go negative, as the key was found to be one to six digits.
            const int64_t id = std::stoll(member.name);
            if (key == "palette") {
                if (id > 255) {
                    return fail(error, path + ": a palette has entries 0 to 255");
                }
                uint32_t colour = 0;
                if (!parse_colour(member.value, &colour)) {
                    return fail(error, path + " is no colour: \"#rrggbb\" or [r, g, b]");
                }
                record.palette[static_cast<int32_t>(id)] = colour;
                continue;
            }
            if (member.value.kind != kJsonObject) {
                return fail(error, path + " is no object");
            }
            if (key == "groups") {
                if (!check_tileset_id(path, "group", id, group_count, error)) {
                    return false;
                }
                // Starts from what an earlier reading stored for this group, so that a reading
                // giving only creep keeps the earlier height and picture. The merged group goes
                // back only when all its members were good.
                auto             found = record.groups.find(static_cast<int32_t>(id));
                PortModTileGroup group = found != record.groups.end() ? found->second : PortModTileGroup{};
                if (!read_group(member.value, path, data_folder, group, error)) {
                    return false;
                }
                record.groups[static_cast<int32_t>(id)] = std::move(group);
            } else {
                if (!check_tileset_id(path, "megatile", id, megatile_count, error)) {
                    return false;
                }
                // Merged in the same way as a group, so values from several readings add up field
                // by field.
                auto            found = record.megatiles.find(static_cast<int32_t>(id));
                PortModMegatile megatile =
                    found != record.megatiles.end() ? found->second : PortModMegatile{};
                if (!read_megatile(member.value, path, data_folder, megatile, error)) {
                    return false;
                }
                record.megatiles[static_cast<int32_t>(id)] = std::move(megatile);
            }
        }
    }
    return true;
}

bool read_mod_tilesets(const PortJson& types, const std::string& data_folder, std::string* error) {
    const PortJson& tilesets = json_member(types, "tilesets");
    if (tilesets.kind == kJsonAbsent) {
        return true;
    }
    if (tilesets.kind != kJsonObject) {
        return fail(error, "types.json's tilesets is no object");
    }
    for (const PortJsonMember& member : tilesets.members) {
        int index = -1;
        for (int i = 0; i < kModTilesetCount; ++i) {
            if (member.name == kTilesetNames[i]) {
                index = i;
            }
        }
        if (index < 0) {
            return fail(error, "types.json's tilesets has no " + member.name + ": the tilesets are " +
                                   list_of_names());
        }
        const int64_t  groups    = base_count(index, ".cv5", kGroupBytes);
        const int64_t  megatiles = base_count(index, ".vf4", kMegatileBytes);
        // Read into a copy that is moved back on success, so a refused tileset keeps its former
        // record. Tilesets that came before it in the object keep their new ones.
        PortModTileset copy      = records[static_cast<size_t>(index)];
        if (!read_mod_tileset(member.value, index, static_cast<int>(groups), static_cast<int>(megatiles),
                              data_folder, copy, error)) {
            return false;
        }
        records[static_cast<size_t>(index)] = std::move(copy);
    }
    // Lists every record that holds something, including those from earlier readings.
    for (const std::string& line : mod_tileset_summary()) {
        log_printf(kModsLog, "mods: %s", line.c_str());
    }
    return true;
}

void set_megatile_flags(uint16_t* minis, int32_t walkable, int32_t blocks_view, int32_t height,
                        const uint8_t* heights) {
    for (int k = 0; k < 16; ++k) {
        uint16_t word = minis[k];
        // For both masks -1 leaves the bit as it is. Any other value sets or clears it in all
        // sixteen cells: a walkable mask of 0x21 makes cells 0 and 5 walkable and the other
        // fourteen not.
        if (walkable != -1) {
            word = static_cast<uint16_t>((walkable >> k) & 1 ? word | kMiniWalkable : word & ~kMiniWalkable);
        }
        if (blocks_view != -1) {
            word = static_cast<uint16_t>((blocks_view >> k) & 1 ? word | kMiniBlocksView
                                                                : word & ~kMiniBlocksView);
        }
        // One height for all cells goes before the list of heights; with neither, the height bits
        // stay.
        const int32_t h = height >= 0 ? height : (heights != nullptr ? heights[k] : -1);
        if (h >= 0) {
            // Both bits are cleared first, because low is the absence of both and a cell going
            // from high to middle must not keep the high bit.
            word = static_cast<uint16_t>(word & ~(kMiniMiddle | kMiniHigh));
            word = static_cast<uint16_t>(word | (h == 1 ? kMiniMiddle : h == 2 ? kMiniHigh : 0));
        }
        minis[k] = word;
    }
}

uint8_t tileset_colour_index(const uint8_t* palette, int tileset, uint32_t colour) {
    // Entries that cycle are left out, as a still picture matched to one would change colour while
    // the game runs.
    const std::array<bool, 256> out           = left_out_entries(tileset);
    const int64_t               r             = (colour >> 16) & 0xFF;
    const int64_t               g             = (colour >> 8) & 0xFF;
    const int64_t               b             = colour & 0xFF;
    int64_t                     best_distance = -1;
    uint8_t                     best          = 0;
    for (int i = 0; i < 256; ++i) {
        if (out[static_cast<size_t>(i)]) {
            continue;
        }
        const int64_t dr       = palette[4 * i] - r;
        const int64_t dg       = palette[4 * i + 1] - g;
        const int64_t db       = palette[4 * i + 2] - b;
        // A squared distance with green weighted most and red least. For 0x0A0000 a black entry
        // scores 2 * 100 = 200 and an entry (10, 5, 0) scores 4 * 25 = 100, so the second one
        // wins.
        const int64_t distance = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
        // Only a strictly smaller distance replaces the best, so of two equal entries the lower
        // index stays.
        if (best_distance < 0 || distance < best_distance) {
            best_distance = distance;
            best          = static_cast<uint8_t>(i);
        }
    }
    return best;
}

bool write_mod_tileset_tables(const PortModTileset& record, ModTilesetTables& tables,
                              std::vector<uint8_t>& new_pictures) {
    // Must come before the pictures, whose colours are looked up in this palette. The fourth byte
    // of an entry keeps its value.
    for (const auto& [entry, colour] : record.palette) {
        uint8_t* at = tables.palette + 4 * entry;
        at[0]       = static_cast<uint8_t>(colour >> 16);
        at[1]       = static_cast<uint8_t>(colour >> 8);
        at[2]       = static_cast<uint8_t>(colour);
    }
    bool                             flags_changed = false;
    std::map<int64_t, PictureSource> pictured;
    for (const auto& [id, group] : record.groups) {
        // Ids past the table occur when its size was unknown at reading, and writing them would
        // run over the end.
        if (id >= tables.group_count) {
            continue;
        }
        uint8_t* at    = tables.groups + static_cast<size_t>(id) * kGroupBytes;
        uint16_t flags = plat::read_le16(at + 2);
        if (group.buildable != -1) {
            // The stored bit means not buildable, so a true value clears it.
            flags = static_cast<uint16_t>(group.buildable ? flags & ~kGroupNotBuild : flags | kGroupNotBuild);
        }
        if (group.creep != -1) {
            flags = static_cast<uint16_t>(group.creep ? flags | kGroupCreep : flags & ~kGroupCreep);
        }
        plat::write_le16(at + 2, flags);
        const bool sets_flags = group.walkable != -1 || group.blocks_view != -1 || group.height != -1;
        for (int t = 0; t < 16; ++t) {
            const int64_t megatile = plat::read_le16(at + 20 + 2 * t);
            // An empty slot is passed over, so a group never changes megatile 0; only an entry in
            // the megatiles section does.
            if (megatile == 0) {
                continue;
            }
            if (sets_flags && tables.flags != nullptr && megatile < tables.megatile_count) {
                // The flags belong to the megatile, not to the group, so every other group using
                // the same megatile gets them too. Values the group does not give are passed as -1
                // and leave their bits alone.
                set_megatile_flags(
                    tables.flags + 16 * megatile, group.walkable == -1 ? -1 : (group.walkable ? 0xFFFF : 0),
                    group.blocks_view == -1 ? -1 : (group.blocks_view ? 0xFFFF : 0), group.height, nullptr);
                flags_changed = true;
            }
            // When a megatile appears in several slots or groups, the first picture found for it
            // is kept.
            if (!group.pixels.empty() && pictured.find(megatile) == pictured.end()) {
                // Steps 32 pixels of 4 bytes to the right for each slot: slot 3 starts 384 bytes
                // into the first row. The rows stay 512 pixels apart.
                pictured[megatile] = {group.pixels.data() + static_cast<size_t>(t) * 32 * 4, 512};
            }
        }
    }
    // Runs after the groups so that a megatile's own flags overwrite those its group set, and its
    // own picture replaces the piece of the group's.
    for (const auto& [id, megatile] : record.megatiles) {
        const bool sets_flags =
            megatile.walkable != -1 || megatile.blocks_view != -1 || megatile.heights_given;
        if (sets_flags && tables.flags != nullptr && id < tables.megatile_count) {
            set_megatile_flags(tables.flags + 16 * static_cast<size_t>(id), megatile.walkable,
                               megatile.blocks_view, -1,
                               megatile.heights_given ? megatile.heights.data() : nullptr);
            flags_changed = true;
        }
        if (!megatile.pixels.empty()) {
            pictured[id] = {megatile.pixels.data(), 32};
        }
    }

    const std::vector<uint8_t>&                            old_pictures = *tables.pictures;
    // Counts whole pictures only. The callers cut the vector to this many before appending, which
    // makes the indexes given out below come true.
    const uint64_t                                         old_count    = old_pictures.size() / kPictureBytes;
    // Each new colour costs a search through the palette, so its answer is kept for the pixels
    // that share it.
    std::unordered_map<uint32_t, uint8_t>                  colours;
    // Finds a picture made earlier in this call, so equal cells share one copy instead of growing
    // the table.
    std::map<std::array<uint8_t, kPictureBytes>, uint32_t> made;
    for (const auto& [id, source] : pictured) {
        // Bounds the write to the references, which have a length of their own, apart from that of
        // the flags.
        if (id >= tables.ref_megatiles) {
            continue;
        }
        for (int k = 0; k < 16; ++k) {
            const int                          row = k / 4, column = k % 4;
            uint32_t&                          ref       = tables.refs[16 * static_cast<size_t>(id) + k];
            // A reference holds the picture's index above bit 0 and a left-right mirror flag in
            // bit 0: the value 7 is picture 3, mirrored.
            const uint64_t                     old_index = ref >> 1;
            const bool                         mirrored  = (ref & 1) != 0;
            std::array<uint8_t, kPictureBytes> picture{};
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    const size_t offset =
                        static_cast<size_t>((row * 8 + y) * source.row_length + column * 8 + x);
                    const uint8_t* p   = source.pixels + 4 * offset;
                    uint8_t&       out = picture[static_cast<size_t>(y * 8 + x)];
                    // Pixels at least half opaque take the mod's colour. The others show the old
                    // picture through, so an image can cover just part of a megatile.
                    if (p[3] >= 128) {
                        const uint32_t colour = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
                        auto           found  = colours.find(colour);
                        if (found == colours.end()) {
                            found = colours
                                        .emplace(colour,
                                                 tileset_colour_index(tables.palette, tables.index, colour))
                                        .first;
                        }
                        out = found->second;
                    } else if (old_index < old_count) {
                        // The new picture is stored as it is seen, so a mirrored old one is read
                        // from right to left.
                        out = old_pictures[old_index * kPictureBytes + static_cast<size_t>(y * 8) +
                                           static_cast<size_t>(mirrored ? 7 - x : x)];
                    } else {
                        out = 0;
                    }
                }
            }
            auto found = made.find(picture);
            if (found == made.end()) {
                // New pictures are numbered on from the old ones: with 1000 old and 2 made so far,
                // the next is 1002 and its reference 2004. The old ones are not overwritten, as
                // other megatiles may refer to them.
                const uint32_t index = static_cast<uint32_t>(old_count + new_pictures.size() / kPictureBytes);
                new_pictures.insert(new_pictures.end(), picture.begin(), picture.end());
                found = made.emplace(picture, index).first;
            }
            // The shift leaves the mirror bit 0, which is right because any mirroring is already
            // in the pixels.
            ref = found->second << 1;
        }
    }
    // True once any flag words were written, even if they came out the same as before.
    return flags_changed;
}

bool apply_mod_tileset(int index, uint8_t* palette, uint8_t* groups, int64_t group_count, uint16_t* flags,
                       int64_t megatile_count, void* refs_block, std::vector<uint8_t>& pictures) {
    // Cleared ahead of every early return, so after a load no flag but this tileset's can be set.
    clear_look_flags();
    if (mod_rules_on == 0 || index < 0 || index >= kModTilesetCount || palette == nullptr ||
        groups == nullptr || flags == nullptr || refs_block == nullptr) {
        return false;
    }
    const PortModTileset& record = records[static_cast<size_t>(index)];
    if (!record.holds_anything()) {
        return false;
    }
    ModTilesetTables tables;
    tables.index          = index;
    tables.palette        = palette;
    tables.groups         = groups;
    tables.group_count    = group_count;
    tables.flags          = flags;
    tables.megatile_count = megatile_count;
    tables.refs           = static_cast<uint32_t*>(refs_block);
    // A megatile has sixteen 4-byte references, 64 bytes, so the block's size gives the count.
    tables.ref_megatiles  = static_cast<int64_t>(kovel_block_size(refs_block) / 64);
    tables.pictures       = &pictures;
    // Kept apart from the picture table, which is still being read for see-through pixels while
    // new ones are made.
    std::vector<uint8_t> made;
    const bool           flags_changed = write_mod_tileset_tables(record, tables, made);
    // Drops a broken picture at the end before appending: 202 bytes become 192, three pictures,
    // and the first new one is then number 3 as its reference says.
    pictures.resize(pictures.size() / kPictureBytes * kPictureBytes);
    pictures.insert(pictures.end(), made.begin(), made.end());
    // Only a palette colour or an image counts as a changed look; a record that merely sets flags
    // leaves this false.
    bool looks = !record.palette.empty();
    for (const auto& [id, group] : record.groups) {
        looks = looks || !group.image.empty();
    }
    for (const auto& [id, megatile] : record.megatiles) {
        looks = looks || !megatile.image.empty();
    }
    // Stored last, once the tables are written.
    look_flags[static_cast<size_t>(index)].store(looks);
    return flags_changed;
}

bool apply_mod_tileset_preview(int index, uint8_t* palette, uint8_t* groups, int64_t group_count,
                               uint32_t* refs, int64_t ref_megatiles, std::vector<uint8_t>& pictures) {
    // Asks for an active mod where the load asks for the rules switch, and leaves the look flags
    // alone, so a preview does not alter what the drawing thread sees.
    if (active_mod_id().empty() || index < 0 || index >= kModTilesetCount || palette == nullptr ||
        groups == nullptr || refs == nullptr) {
        return false;
    }
    const PortModTileset& record = records[static_cast<size_t>(index)];
    if (!record.holds_anything()) {
        return false;
    }
    // No flag table is handed over, so the flag steps are skipped and only palette, group words,
    // references and pictures change.
    ModTilesetTables tables;
    tables.index         = index;
    tables.palette       = palette;
    tables.groups        = groups;
    tables.group_count   = group_count;
    tables.refs          = refs;
    tables.ref_megatiles = ref_megatiles;
    tables.pictures      = &pictures;
    std::vector<uint8_t> made;
    write_mod_tileset_tables(record, tables, made);
    pictures.resize(pictures.size() / kPictureBytes * kPictureBytes);
    pictures.insert(pictures.end(), made.begin(), made.end());
    // Tells that a record was applied, unlike the load's answer, which tells whether flags were
    // written.
    return true;
}

bool mod_tileset_look_changed(int index) {
    // The range is tested first, so any index may be asked; one outside the tilesets answers
    // false.
    return index >= 0 && index < kModTilesetCount && look_flags[static_cast<size_t>(index)].load();
}

std::vector<std::string> mod_tileset_summary() {
    auto counted = [](size_t n, const char* one) {
        return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
    };
    std::vector<std::string> lines;
    for (int i = 0; i < kModTilesetCount; ++i) {
        const PortModTileset& record = records[static_cast<size_t>(i)];
        if (!record.holds_anything()) {
            continue;
        }
        size_t flag_groups = 0, flag_megatiles = 0, images = 0;
        for (const auto& [id, g] : record.groups) {
            // Adds 1 when the group gives at least one flag value, however many it gives. A group
            // with only an image counts as a picture alone.
            flag_groups += g.buildable != -1 || g.creep != -1 || g.walkable != -1 || g.blocks_view != -1 ||
                           g.height != -1;
            images += !g.image.empty();
        }
        for (const auto& [id, m] : record.megatiles) {
            flag_megatiles += m.walkable != -1 || m.blocks_view != -1 || m.heights_given;
            images += !m.image.empty();
        }
        // A line reads like "tileset fenmoor: 2 colours, flags of 1 group and 0 megatiles, 1
        // picture".
        lines.push_back(std::string("tileset ") + kTilesetNames[i] + ": " +
                        counted(record.palette.size(), "colour") + ", flags of " +
                        counted(flag_groups, "group") + " and " + counted(flag_megatiles, "megatile") + ", " +
                        counted(images, "picture"));
    }
    return lines;
}
