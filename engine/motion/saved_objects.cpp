/*
 * Writes and reads back the thingies, the flingy, the images, the sprites and the bullets of a
 * saved game. Records in use are copied into Saved structs, with pointers turned into numbers, and
 * stored as a count and one compressed block. Loading first clears the live table, then refuses
 * numbers that do not fit it. Images must be loaded before sprites, whose check walks the image
 * lists, and sprites before thingies, whose target marker is known by its sprite id. The list
 * orders and the free bullets' fields are checked against loaded records, so they come after their
 * tables.
 */
#include "motion/saved_objects.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/compress.h"
#include "base/engine_capacities.h"
#include "base/saved_values.h"
#include "motion/CBullet.h"
#include "motion/CFlingy.h"
#include "motion/CThingy.h"
#include "port/formats/port_formats.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "world/map_state.h"

namespace {

// A layout number is the key under which a record form is defined and later packed, so no two
// forms here may share one: images use 0, sprites 1, thingies 2, the flingy 3 and bullets 7.
constexpr uint32_t kThingyLayout = 2;
constexpr uint32_t kFlingyLayout = 3;

// --- the entries of one table section ----------------------------------------------------------------------

struct SectionForm {
    // The layout must be defined before a section is written or read, because the entry size and
    // the packing are looked up by this number.
    uint32_t layout;
    bool     wide;  // 32-bit count and indexes
};

// A table of 65,535 records still fits 16 bits, with a count of at most 65,535 and a last index of
// 65,534; one more record and a full table's count would wrap to 0. The width is not stored in the
// section, so saving and loading must see capacities on the same side of this limit.
bool wide_table(int32_t capacity) {
    return capacity >= 65536;
}

// The narrow form holds counts up to 65,535 only, so wide may be false just for tables that cannot
// hold more records than that.
bool write_count(FILE* file, bool wide, uint32_t count) {
    return wide ? write_saved_u32(file, count) : write_saved_u16(file, count);
}

// Has to be given the same width as write_count was, or all that follows in the file is read from
// the wrong place.
bool read_count(FILE* file, bool wide, uint32_t* count) {
    return wide ? read_saved_u32(file, count) : read_saved_u16(file, count);
}

// Writes the count, then the entries (index, packed record) as one compressed block.
template <typename Saved>
bool write_entries(FILE* file, const SectionForm& form, const std::vector<uint32_t>& indexes,
                   const std::vector<Saved>& records) {
    // The two vectors run in parallel: indexes[i] is the table slot of records[i], counted from 0,
    // and both must have the same length.
    const uint32_t count = static_cast<uint32_t>(records.size());
    if (!write_count(file, form.wide, count)) {
        return false;
    }
    // An empty table ends after its count and has no block; read_entries stops at the same point.
    if (count == 0) {
        return true;
    }
    // An entry is the slot index followed by the packed record. A thingy packs into 16 bytes, so
    // its entry takes 18 bytes in a narrow table and 20 in a wide one, and three narrow entries
    // make a block of 54 bytes.
    const uint32_t       index_size = form.wide ? 4 : 2;
    const uint32_t       entry_size = index_size + saved_record_size(form.layout);
    std::vector<uint8_t> block(static_cast<size_t>(entry_size) * count);
    uint8_t*             out = block.data();
    for (uint32_t i = 0; i < count; ++i) {
        // The index goes out lowest byte first whatever the machine's byte order: slot 0x1234 in a
        // narrow table becomes 34 12.
        for (uint32_t b = 0; b < index_size; ++b) {
            *out++ = static_cast<uint8_t>(indexes[i] >> (8 * b));
        }
        out = pack_saved_record(form.layout, &records[i], out);
    }
    return write_counted_block(block.data(), static_cast<uint32_t>(block.size()), count, file) == 1;
}

// Reads the count and the entries; refuses a count above the capacity and an index outside it or seen twice.
template <typename Saved>
bool read_entries(FILE* file, const SectionForm& form, int32_t capacity, std::vector<uint32_t>& indexes,
                  std::vector<Saved>& records, const char* table, std::string* error) {
    // Nothing of the live table is touched here; the caller gets the slots and the unpacked
    // records, and must use neither when this returns false, since both may be half filled.
    uint32_t count = 0;
    if (!read_count(file, form.wide, &count)) {
        return save_refusal(error, std::string(table) + ": the record count is missing");
    }
    // The count is checked before it sizes the vectors and the block, so a damaged count cannot
    // ask for more memory than a full table needs.
    if (count > static_cast<uint32_t>(capacity)) {
        return save_refusal(error, std::string(table) + ": " + std::to_string(count) +
                                       " records do not fit a table of " + std::to_string(capacity));
    }
    indexes.assign(count, 0);
    records.assign(count, Saved{});
    if (count == 0) {
        return true;
    }
    const uint32_t       index_size = form.wide ? 4 : 2;
    const uint32_t       entry_size = index_size + saved_record_size(form.layout);
    std::vector<uint8_t> block(static_cast<size_t>(entry_size) * count);
    if (read_compressed_block(block.data(), block.size(), file) != 1) {
        return save_refusal(error, std::string(table) + ": the record block is short or damaged");
    }
    // One flag for each slot of the table, so that a second record for the same slot is noticed
    // instead of overwriting the first.
    std::vector<bool> seen(static_cast<size_t>(capacity), false);
    const uint8_t*    in = block.data();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        for (uint32_t b = 0; b < index_size; ++b) {
            index |= static_cast<uint32_t>(*in++) << (8 * b);
        }
        // The range test has to stand first: it keeps seen from being read past its end, and the
        // message below repeats it for the same reason.
        if (index >= static_cast<uint32_t>(capacity) || seen[index]) {
            return save_refusal(error, std::string(table) + ": record index " + std::to_string(index) +
                                           (index >= static_cast<uint32_t>(capacity) ? " lies past the table"
                                                                                     : " comes twice"));
        }
        seen[index] = true;
        indexes[i]  = index;
        in          = unpack_saved_record(form.layout, in, &records[i]);
    }
    return true;
}

// A sprite number: 0 none, else a 1-based index of the sprite table.
bool sprite_from_number(uint64_t number, CSprite** out) {
    // Zero is a valid answer with a null result, so a caller that needs a sprite must test the
    // pointer as well as the return value.
    if (number == 0) {
        *out = nullptr;
        return true;
    }
    // Compared in 64 bits before the cast to int, so a large number cannot be cut down to one that
    // looks valid.
    if (number > static_cast<uint64_t>(engine_capacities.sprites)) {
        return false;
    }
    *out = sprite_from_index(static_cast<int>(number));
    return *out != nullptr;
}

// --- thingies
// -----------------------------------------------------------------------------------------------

struct SavedThingy {
    // The links are written but not read back: load_thingy_table rebuilds the lists, and
    // load_thingy_order gives them their saved order.
    uint64_t prev;
    uint64_t next;
    int32_t  hit_points;
    uint64_t sprite;
};

// A row gives the place in the saved record, the member it belongs to, its size in the record and
// its conversion. The rows follow each other without a gap: four of four bytes make 16 bytes,
// although three of the members hold 64 bits in memory.
const SavedField kSavedThingyFields[] = {
    {0, offsetof(SavedThingy, prev), 4, kSavedSigned32, 0},
    {4, offsetof(SavedThingy, next), 4, kSavedSigned32, 0},
    {8, offsetof(SavedThingy, hit_points), 4, kSavedRaw, 0},
    {12, offsetof(SavedThingy, sprite), 4, kSavedSigned32, 0},
};

bool define_thingy_layout() {
    // The 4 is the number of rows in the field list and has to change with it.
    return define_saved_layout(kThingyLayout, sizeof(SavedThingy), kSavedThingyFields, 4);
}

// Serves both the thingies and the remembered buildings. The records are collected first and
// written together, because the count stands in front of them.
bool save_thingy_table(FILE* file, const ThingyTable& table) {
    const SectionForm        form{kThingyLayout, wide_table(table.capacity)};
    std::vector<uint32_t>    indexes;
    std::vector<SavedThingy> records;
    for (int32_t i = 0; i < table.capacity; ++i) {
        const CThingy& t = table.records[i];
        // A remembered building that was not lent to the sprite table has no sprite a save can name.
        if (t.sprite == nullptr || sprite_from_index(sprite_index(t.sprite)) != t.sprite) {
            continue;
        }
        indexes.push_back(static_cast<uint32_t>(i));
        records.push_back({thingy_index(table, t.prev), thingy_index(table, t.next), t.hit_points,
                           static_cast<uint64_t>(sprite_index(t.sprite))});
    }
    return write_entries(file, form, indexes, records);
}

// Expects a table that was just cleared: slots without a record are recognised by their null
// sprite alone, and anything left over in them would be taken for a thingy in use. The name only
// goes into the refusal texts.
bool load_thingy_table(FILE* file, ThingyTable& table, const char* name, std::string* error) {
    const SectionForm        form{kThingyLayout, wide_table(table.capacity)};
    std::vector<uint32_t>    indexes;
    std::vector<SavedThingy> records;
    if (!read_entries(file, form, table.capacity, indexes, records, name, error)) {
        return false;
    }
    for (size_t i = 0; i < records.size(); ++i) {
        CThingy& t   = table.records[indexes[i]];
        t.hit_points = records[i].hit_points;
        // Number 0 passes sprite_from_number with a null sprite, but a saved thingy always had
        // one, so the pointer is tested too. A null sprite would also put the record into the free
        // list below.
        if (!sprite_from_number(records[i].sprite, &t.sprite) || t.sprite == nullptr) {
            return save_refusal(
                error, std::string(name) + ": record " + std::to_string(indexes[i]) + " names no sprite");
        }
    }
    // Table order, whatever the order was before saving.
    table.free_list   = {};
    table.active_list = {};
    for (int32_t i = 0; i < table.capacity; ++i) {
        CThingy* t = &table.records[i];
        // The sprite decides the list, so every slot lands in exactly one of the two. With sprites
        // in slots 0 and 2 of a table of four, the active list becomes 0, 2 and the free list 1,
        // 3.
        list_append(t->sprite != nullptr ? table.active_list : table.free_list, t);
    }
    return true;
}

}  // namespace

// Writes two sections one after the other, the thingies and then the remembered buildings;
// load_thingies reads them in the same order, and nothing in the sections tells them apart.
bool save_thingies(FILE* file, std::string* error) {
    if (thingy_table.records == nullptr || fog_thingy_table.records == nullptr) {
        return save_refusal(error, "thingies: the tables are not set up");
    }
    if (!define_thingy_layout()) {
        return save_refusal(error, "thingies: the saved layout cannot be defined");
    }
    if (!save_thingy_table(file, thingy_table) || !save_thingy_table(file, fog_thingy_table)) {
        return save_refusal(error, "thingies: the tables cannot be written");
    }
    return true;
}

// The sprite table must already be filled, because the marker test at the end reads the sprite id
// of the first thingy's sprite, not just its address.
bool load_thingies(FILE* file, std::string* error) {
    // Cleared first, as every table before loading; the marker is found again below.
    clear_thingy_tables();
    if (!define_thingy_layout()) {
        return save_refusal(error, "thingies: the saved layout cannot be defined");
    }
    if (!load_thingy_table(file, thingy_table, "thingies", error) ||
        !load_thingy_table(file, fog_thingy_table, "remembered buildings", error)) {
        return false;
    }
    // The marker is the first thingy every reset makes; it is only taken back while it still shows it.
    CThingy* first = &thingy_table.records[0];
    // When slot 0 is free or shows another sprite, target_marker stays as the clearing left it.
    if (first->sprite != nullptr && first->sprite->sprite_id == kTargetMarkerSprite) {
        target_marker.thingy = first;
    }
    return true;
}

// --- the flingy
// ---------------------------------------------------------------------------------------------

namespace {

// The mover's raw runs: eight bytes from the movement flags to the movement control, and 32 from the exact
// position to the wanted direction, lie in memory as in the saved form.
constexpr size_t kFlingyRawFlags = offsetof(CFlingy, x) - offsetof(CFlingy, movement_flags);
// The flags run is copied with one memcpy in each direction. If a member were added between these
// two or changed its size, the copy would take in other fields or miss some, so the build stops
// here instead.
static_assert(kFlingyRawFlags == 8, "movement flags to movement control are eight contiguous bytes");
// The + 1 counts the wanted direction itself as the last byte of the run. The size 32 appears
// again in SavedFlingy, in the field list and in both copies, and all of them have to change
// together.
static_assert(offsetof(CFlingy, wanted_direction) + 1 - offsetof(CFlingy, exact_x) == 32,
              "exact position to wanted direction are 32 contiguous bytes");

// Holds the mover's values between the live record and the packed one. Numbers are kept wide here,
// 64 bits for links and 32 for positions, and the field list below narrows them to four and two
// bytes.
struct SavedFlingy {
    uint64_t prev;
    uint64_t next;
    int32_t  hit_points;
    uint64_t sprite;
    int32_t  move_target_x;
    int32_t  move_target_y;
    uint64_t move_target_unit;
    int32_t  next_waypoint_x;
    int32_t  next_waypoint_y;
    int32_t  target_waypoint_x;
    int32_t  target_waypoint_y;
    uint8_t  flags_run[8];
    int32_t  x;
    int32_t  y;
    uint8_t  speed_run[32];
};

// The last row starts at 44 and takes 32 bytes, so a packed flingy has 76 bytes. The offsets are
// the saved form itself: moving a row would make existing saves unreadable.
const SavedField kSavedFlingyFields[] = {
    {0, offsetof(SavedFlingy, prev), 4, kSavedSigned32, 0},
    {4, offsetof(SavedFlingy, next), 4, kSavedSigned32, 0},
    {8, offsetof(SavedFlingy, hit_points), 4, kSavedRaw, 0},
    {12, offsetof(SavedFlingy, sprite), 4, kSavedSigned32, 0},
    {16, offsetof(SavedFlingy, move_target_x), 2, kSavedSigned16, 0},
    {18, offsetof(SavedFlingy, move_target_y), 2, kSavedSigned16, 0},
    {20, offsetof(SavedFlingy, move_target_unit), 4, kSavedUnsigned32, 0},
    {24, offsetof(SavedFlingy, next_waypoint_x), 2, kSavedSigned16, 0},
    {26, offsetof(SavedFlingy, next_waypoint_y), 2, kSavedSigned16, 0},
    {28, offsetof(SavedFlingy, target_waypoint_x), 2, kSavedSigned16, 0},
    {30, offsetof(SavedFlingy, target_waypoint_y), 2, kSavedSigned16, 0},
    {32, offsetof(SavedFlingy, flags_run), 8, kSavedRaw, 0},
    {40, offsetof(SavedFlingy, x), 2, kSavedSigned16, 0},
    {42, offsetof(SavedFlingy, y), 2, kSavedSigned16, 0},
    {44, offsetof(SavedFlingy, speed_run), 32, kSavedRaw, 0},
};

bool define_flingy_layout() {
    // The 15 has to match the rows of the field list, otherwise fields at the end would be left
    // out or read from past the list.
    return define_saved_layout(kFlingyLayout, sizeof(SavedFlingy), kSavedFlingyFields, 15);
}

// Counts from 1 so that 0 can stand for no flingy: the first record of the table is number 1.
uint64_t flingy_number(const CFlingy* f) {
    return f == nullptr ? 0 : static_cast<uint64_t>(f - flingy_table.records) + 1;
}

}  // namespace

// Only record 0 of the table is ever saved, so the section holds a count of 0 or 1 and is always
// narrow.
bool save_flingies(FILE* file, std::string* error) {
    if (!define_flingy_layout()) {
        return save_refusal(error, "flingy: the saved layout cannot be defined");
    }
    const CFlingy&           f = flingy_table.records[0];
    std::vector<uint32_t>    indexes;
    std::vector<SavedFlingy> records;
    // A null sprite means that no flingy is in use; the empty vectors still write a count of 0,
    // which load_flingies expects to find.
    if (f.sprite != nullptr) {
        SavedFlingy s{};
        s.prev              = flingy_number(f.prev);
        s.next              = flingy_number(f.next);
        s.hit_points        = f.hit_points;
        s.sprite            = static_cast<uint64_t>(sprite_index(f.sprite));
        s.move_target_x     = f.move_target_x;
        s.move_target_y     = f.move_target_y;
        // The unit is stored as an id, since its address means nothing in another run of the
        // program.
        s.move_target_unit  = unit_to_id(f.move_target_unit);
        s.next_waypoint_x   = f.next_waypoint_x;
        s.next_waypoint_y   = f.next_waypoint_y;
        s.target_waypoint_x = f.target_waypoint_x;
        s.target_waypoint_y = f.target_waypoint_y;
        std::memcpy(s.flags_run, &f.movement_flags, kFlingyRawFlags);
        s.x = f.x;
        s.y = f.y;
        std::memcpy(s.speed_run, &f.exact_x, 32);
        indexes.push_back(0);
        records.push_back(s);
    }
    if (!write_entries(file, {kFlingyLayout, false}, indexes, records)) {
        return save_refusal(error, "flingy: the table cannot be written");
    }
    return true;
}

bool load_flingies(FILE* file, std::string* error) {
    // The reset comes first, so that an empty section leaves a table without an active flingy, and
    // so that record 0 is in the free list from which it is unlinked at the end.
    reset_flingies();
    if (!define_flingy_layout()) {
        return save_refusal(error, "flingy: the saved layout cannot be defined");
    }
    std::vector<uint32_t>    indexes;
    std::vector<SavedFlingy> records;
    // A capacity of 1 makes read_entries refuse a count above one and an index other than 0, so
    // records[0] can be put into slot 0 without another test.
    if (!read_entries(file, {kFlingyLayout, false}, 1, indexes, records, "flingy", error)) {
        return false;
    }
    if (records.empty()) {
        return true;
    }
    const SavedFlingy& s = records[0];
    CFlingy&           f = flingy_table.records[0];
    // The failed lookup may already have written to the record, so it is emptied and the table is
    // reset before the refusal; otherwise a flingy without a sprite would be left behind.
    if (!sprite_from_number(s.sprite, &f.sprite) || f.sprite == nullptr) {
        f = {};
        reset_flingies();
        return save_refusal(error, "flingy: the record names no sprite");
    }
    f.hit_points        = s.hit_points;
    f.move_target_x     = s.move_target_x;
    f.move_target_y     = s.move_target_y;
    f.move_target_unit  = unit_slot_from_id(static_cast<UnitId>(s.move_target_unit));
    f.next_waypoint_x   = s.next_waypoint_x;
    f.next_waypoint_y   = s.next_waypoint_y;
    f.target_waypoint_x = s.target_waypoint_x;
    f.target_waypoint_y = s.target_waypoint_y;
    // These two copies mirror the ones in save_flingies. The second must come before the wide-map
    // step below, which reads the exact position it restores.
    std::memcpy(&f.movement_flags, s.flags_run, kFlingyRawFlags);
    std::memcpy(&f.exact_x, s.speed_run, 32);
    f.x = s.x;
    f.y = s.y;
    // For example, an x of 40,000 would come back from its signed 16 bits as -25,536, while an
    // exact x of 10,240,000 shifted right by 8 gives 40,000 again. On a classic map the saved x
    // and y are kept.
    if (engine_capacities.position_mask != kClassicCapacities.position_mask) {
        // The classic form keeps the position in 16 bits; on a wide map the exact position, which travels
        // whole, gives it back without the wrap past 32,767.
        f.x = normalise_coordinate(f.exact_x >> 8);
        f.y = normalise_coordinate(f.exact_y >> 8);
    }
    // The record moves from the free to the active list only once all its fields are in place. Its
    // saved links are not used, as there is only one record to link.
    list_unlink(flingy_table.free_list, &f);
    list_link_behind_head(flingy_table.active_list, &f);
    return true;
}

// --- images
// -------------------------------------------------------------------------------------------------

namespace {

constexpr uint32_t kImageLayout  = 0;
constexpr uint32_t kSpriteLayout = 1;

// These three runs are copied with memcpy as well, so the order and the sizes of the members they
// span are part of the saved form.
static_assert(offsetof(CImage, y_offset) + 1 - offsetof(CImage, image_id) == 8,
              "image id to y offset are eight contiguous bytes");
static_assert(offsetof(CImage, bounds_height) + 2 - offsetof(CImage, screen_x) == 12,
              "screen position and bounds are twelve contiguous bytes");
static_assert(offsetof(CSprite, selection_timer) + 1 - offsetof(CSprite, sprite_id) == 8,
              "sprite id to selection timer are eight contiguous bytes");

// Pictures, units and sprites are kept as numbers here, because the live image holds pointers to
// them. The packed form takes 64 bytes.
struct SavedImage {
    uint64_t prev;
    uint64_t next;
    uint8_t  id_run[8];
    uint32_t header;
    uint32_t pc;
    uint32_t return_address;
    uint8_t  frame_run[6];  // animation, wait, frameset, frame
    int32_t  map_x;
    int32_t  map_y;
    uint8_t  screen_run[12];
    uint64_t grp;
    uint64_t colouring;
    uint64_t render_routine;
    uint64_t update_routine;
    uint64_t sprite;
};

const SavedField kSavedImageFields[] = {
    {0, offsetof(SavedImage, prev), 4, kSavedSigned32, 0},
    {4, offsetof(SavedImage, next), 4, kSavedSigned32, 0},
    {8, offsetof(SavedImage, id_run), 8, kSavedRaw, 0},
    {16, offsetof(SavedImage, header), 2, kSavedWideWord, 0},
    {18, offsetof(SavedImage, pc), 2, kSavedWideWord, 0},
    {20, offsetof(SavedImage, return_address), 2, kSavedWideWord, 0},
    {22, offsetof(SavedImage, frame_run), 6, kSavedRaw, 0},
    {28, offsetof(SavedImage, map_x), 2, kSavedSigned16, 0},
    {30, offsetof(SavedImage, map_y), 2, kSavedSigned16, 0},
    {32, offsetof(SavedImage, screen_run), 12, kSavedRaw, 0},
    {44, offsetof(SavedImage, grp), 4, kSavedSigned32, 0},
    {48, offsetof(SavedImage, colouring), 4, kSavedUnsigned32, 0},
    {52, offsetof(SavedImage, render_routine), 4, kSavedSigned32, 0},
    {56, offsetof(SavedImage, update_routine), 4, kSavedSigned32, 0},
    {60, offsetof(SavedImage, sprite), 4, kSavedSigned32, 0},
};

// The draw functions whose colouring needs care when saving: for 11 it is the address of a unit,
// for 9 a number that is kept only within 1 to 7.
constexpr int kBarsDrawFunction  = 11;
constexpr int kLightDrawFunction = 9;

// The 1-based image id whose loaded picture this is, 0 when it is none of them. A mod image's own frames
// are known by the image's own id, which a load finds again once the mod's rows are in the tables.
uint32_t picture_number(const CImage* image) {
    // Several ids may share one loaded picture; the scan then returns the lowest of them, which
    // gives the same picture on loading. An image showing the picture of id 0 gets number 1, as 0
    // is kept for none.
    for (int id = 0; id < kClassicImageCount; ++id) {
        if (image_grps[id] == image->grp) {
            return static_cast<uint32_t>(id) + 1;
        }
    }
    // Past the classic ids only the image's own row is tried. The bounds come before
    // image_picture, so an id past the rows is never looked up.
    const int own = image->image_id;
    if (own >= kClassicImageCount && own < image_rows() && image_picture(own) == image->grp) {
        return static_cast<uint32_t>(own) + 1;
    }
    return 0;
}

// The image counterpart of sprite_from_number: 0 gives null and succeeds, a number past the table
// fails, and the comparison is made in 64 bits before the cast.
bool image_from_number(uint64_t number, CImage** out) {
    if (number == 0) {
        *out = nullptr;
        return true;
    }
    if (number > static_cast<uint64_t>(image_table_capacity())) {
        return false;
    }
    *out = image_from_index(static_cast<int>(number));
    return *out != nullptr;
}

bool sprite_link_from_number(uint64_t number, CSprite** out) {
    return sprite_from_number(number, out);
}

std::string record_text(const char* table, uint32_t index, const char* what) {
    // The number in the text is the slot counted from 0, as in the entries, not the number counted
    // from 1 that links use.
    return std::string(table) + ": record " + std::to_string(index) + " " + what;
}

}  // namespace

bool save_images(FILE* file, std::string* error) {
    if (!define_saved_layout(kImageLayout, sizeof(SavedImage), kSavedImageFields, 15)) {
        return save_refusal(error, "images: the saved layout cannot be defined");
    }
    const int               capacity = image_table_capacity();
    std::vector<uint32_t>   indexes;
    std::vector<SavedImage> records;
    // Slots count from 0 and image_from_index counts from 1, hence i + 1 here and again when
    // loading.
    for (int i = 0; i < capacity; ++i) {
        const CImage* image = image_from_index(i + 1);
        if (!image_in_use(image)) {
            continue;
        }
        // Starts from zeros. The render and update routines are never filled in, so they are saved
        // as 0, and load_images chooses them again.
        SavedImage s{};
        s.prev = static_cast<uint64_t>(image_index(image->prev));
        s.next = static_cast<uint64_t>(image_index(image->next));
        std::memcpy(s.id_run, &image->image_id, 8);
        s.header         = image->script.header;
        s.pc             = image->script.pc;
        s.return_address = image->script.return_address;
        s.frame_run[0]   = image->script.animation;
        s.frame_run[1]   = image->script.wait;
        // The script's animation and wait take the first two bytes of the run, and the frameset
        // and the frame two bytes each after them, which makes the six bytes of the saved field.
        std::memcpy(s.frame_run + 2, &image->frameset, 2);
        std::memcpy(s.frame_run + 4, &image->frame, 2);
        s.map_x = image->map_x;
        s.map_y = image->map_y;
        std::memcpy(s.screen_run, &image->screen_x, 12);
        // 0: an image of its sprite whose id has no picture.
        s.grp = image->grp != nullptr ? picture_number(image) : 0;
        // A picture that has no number could not be found again on loading, so the save is
        // refused. Without this test the image would come back as one that has no picture.
        if (image->grp != nullptr && s.grp == 0) {
            return save_refusal(error,
                                record_text("images", static_cast<uint32_t>(i), "shows no loaded picture"));
        }
        // Here the colouring is a pointer in disguise. It is saved as a unit id, and load_images
        // turns the id back into an address under the same draw function.
        if (image->draw_function == kBarsDrawFunction) {
            s.colouring =
                unit_to_id(reinterpret_cast<const CUnit*>(static_cast<uintptr_t>(image->colouring)));
        } else if (image->draw_function == kLightDrawFunction) {
            // Values outside 1 to 7 are saved as 0: a colouring of 5 stays 5, and one of 8 becomes
            // 0.
            s.colouring = image->colouring >= 1 && image->colouring <= 7 ? image->colouring : 0;
        } else {
            s.colouring = image->colouring;
        }
        s.sprite = static_cast<uint64_t>(sprite_index(image->sprite));
        indexes.push_back(static_cast<uint32_t>(i));
        records.push_back(s);
    }
    if (!write_entries(file, {kImageLayout, wide_table(capacity)}, indexes, records)) {
        return save_refusal(error, "images: the table cannot be written");
    }
    return true;
}

// The pictures must be loaded before this runs, since a picture number is only accepted when
// image_picture has something for it. Records are written straight into the live table, and for
// that reason each refusal inside the loop goes through fail.
bool load_images(FILE* file, std::string* error) {
    image_table_clear();
    if (!define_saved_layout(kImageLayout, sizeof(SavedImage), kSavedImageFields, 15)) {
        return save_refusal(error, "images: the saved layout cannot be defined");
    }
    const int               capacity = image_table_capacity();
    std::vector<uint32_t>   indexes;
    std::vector<SavedImage> records;
    // Clears the whole table and not only the bad record, because earlier images may already link
    // to each other, and then makes the free list valid again for whoever goes on using the table.
    auto                    fail = [&](const std::string& text) {
        image_table_clear();
        image_rebuild_free_list();
        return save_refusal(error, text);
    };
    if (!read_entries(file, {kImageLayout, wide_table(capacity)}, capacity, indexes, records, "images",
                      error)) {
        // read_entries has already put its text into error. The text is copied first because fail
        // writes to that same string while it reads its argument.
        const std::string text = error != nullptr ? *error : std::string();
        return fail(text);
    }
    for (size_t i = 0; i < records.size(); ++i) {
        const SavedImage& s     = records[i];
        CImage*           image = image_from_index(static_cast<int>(indexes[i]) + 1);
        // Links may point to slots whose records are still to be filled, as the address of a slot
        // is enough. Whether the links form proper lists is checked later, in load_sprites.
        if (!image_from_number(s.prev, &image->prev) || !image_from_number(s.next, &image->next)) {
            return fail(record_text("images", indexes[i], "links past the table"));
        }
        // Only the address of the sprite's slot is needed here, so images can be loaded although
        // the sprite table has not been filled yet.
        if (!sprite_from_number(s.sprite, &image->sprite)) {
            return fail(record_text("images", indexes[i], "names no sprite"));
        }
        // Number 0 is accepted only for an image that belongs to a sprite, which is the case
        // save_images writes it for. Any other number must lie within the image rows and have a
        // picture; the range is tested before the cast and the lookup.
        if (s.grp == 0 ? image->sprite == nullptr
                       : s.grp > static_cast<uint64_t>(image_rows()) ||
                             image_picture(static_cast<int>(s.grp - 1)) == nullptr) {
            return fail(record_text("images", indexes[i], "names no loaded picture"));
        }
        image->grp = s.grp != 0 ? image_picture(static_cast<int>(s.grp - 1)) : nullptr;
        std::memcpy(&image->image_id, s.id_run, 8);
        image->script.header         = s.header;
        image->script.pc             = s.pc;
        image->script.return_address = s.return_address;
        image->script.animation      = s.frame_run[0];
        image->script.wait           = s.frame_run[1];
        std::memcpy(&image->frameset, s.frame_run + 2, 2);
        std::memcpy(&image->frame, s.frame_run + 4, 2);
        image->map_x = s.map_x;
        image->map_y = s.map_y;
        std::memcpy(&image->screen_x, s.screen_run, 12);
        // The test reads the draw function of the live image, so it has to stay after the copies
        // that restore the record.
        if (image->draw_function == kBarsDrawFunction) {
            image->colouring = static_cast<uint64_t>(
                reinterpret_cast<uintptr_t>(unit_slot_from_id(static_cast<UnitId>(s.colouring))));
        } else {
            image->colouring = s.colouring;
        }
        // Routine pointers cannot be carried over to another run, and the saved fields hold 0, so
        // they are chosen once the record is filled.
        image_choose_routines(image);
    }
    // Done after the last record, when it is settled which slots remain free. load_image_order can
    // then put the free list into its saved order.
    image_rebuild_free_list();
    return true;
}

// --- sprites
// ------------------------------------------------------------------------------------------------

namespace {

// Sprite and image links are numbers counted from 1, with 0 for none. The index is written but not
// taken back, since load_sprites numbers the slots itself at the end.
struct SavedSprite {
    uint64_t prev;
    uint64_t next;
    uint8_t  id_run[8];
    uint32_t index;
    uint8_t  width;
    uint8_t  height;
    int32_t  x;
    int32_t  y;
    uint64_t primary;
    uint64_t first_image;
    uint64_t last_image;
};

// There are ten rows for eleven members: the width row covers two bytes and so carries the height
// as well. The packed record has 36 bytes.
const SavedField kSavedSpriteFields[] = {
    {0, offsetof(SavedSprite, prev), 4, kSavedSigned32, 0},
    {4, offsetof(SavedSprite, next), 4, kSavedSigned32, 0},
    {8, offsetof(SavedSprite, id_run), 8, kSavedRaw, 0},
    {16, offsetof(SavedSprite, index), 2, kSavedUnsigned16, 0},
    {18, offsetof(SavedSprite, width), 2, kSavedRaw, 0},
    {20, offsetof(SavedSprite, x), 2, kSavedSigned16X, 0},
    {22, offsetof(SavedSprite, y), 2, kSavedSigned16, 0},
    {24, offsetof(SavedSprite, primary), 4, kSavedSigned32, 0},
    {28, offsetof(SavedSprite, first_image), 4, kSavedSigned32, 0},
    {32, offsetof(SavedSprite, last_image), 4, kSavedSigned32, 0},
};

// Without this adjacency the two-byte width row would pack a wrong byte in place of the height.
static_assert(offsetof(SavedSprite, height) == offsetof(SavedSprite, width) + 1, "width and height adjacent");

// At least 256 rows are written, however small the map: 64 rows give 256 and 300 give 300, as long
// as kMaxMapRows is not exceeded. The number is not stored, so map_size must be set to the saved
// map before load_sprites runs.
int saved_row_count() {
    const int rows = map_size.height_tiles > 256 ? map_size.height_tiles : 256;
    return rows > kMaxMapRows ? kMaxMapRows : rows;
}

// A chain of records through prev/next must run from head to tail without revisiting a record (seen is
// shared by every chain of one table, so a record in two chains is caught too).
template <typename Record, typename IndexOf>
bool chain_is_straight(Record* head, Record* tail, std::vector<bool>& seen, IndexOf index_of, int* length) {
    // Walks from the head and expects each record's prev to be the one just left. For records A
    // and B, A must have a null prev, B must have A, and the tail must be B; the length is then 2.
    Record* before = nullptr;
    int     n      = 0;
    for (Record* r = head; r != nullptr; r = r->next) {
        const int i = index_of(r);
        // The seen flag is what ends the walk on a loop: a record met again fails at once. Record
        // numbers start at 1, hence the test for 0 and the i - 1.
        if (i <= 0 || seen[static_cast<size_t>(i - 1)] || r->prev != before) {
            return false;
        }
        seen[static_cast<size_t>(i - 1)] = true;
        before                           = r;
        ++n;
    }
    if (length != nullptr) {
        *length = n;
    }
    // This covers the empty list as well: a null head passes only together with a null tail.
    return before == tail;
}

}  // namespace

// Writes three parts that load_sprites reads in the same order: the sprite records, the heads of
// the map's row lists and their tails.
bool save_sprites(FILE* file, std::string* error) {
    if (!define_saved_layout(kSpriteLayout, sizeof(SavedSprite), kSavedSpriteFields, 10)) {
        return save_refusal(error, "sprites: the saved layout cannot be defined");
    }
    const int                capacity = sprite_table_capacity();
    std::vector<uint32_t>    indexes;
    std::vector<SavedSprite> records;
    for (int i = 0; i < capacity; ++i) {
        const CSprite* sprite = sprite_from_index(i + 1);
        // A sprite counts as in use when it has an image. load_sprites holds to the same rule and
        // refuses a record without a first image.
        if (sprite->first_image == nullptr) {
            continue;
        }
        SavedSprite s{};
        s.prev = static_cast<uint64_t>(sprite_index(sprite->prev));
        s.next = static_cast<uint64_t>(sprite_index(sprite->next));
        std::memcpy(s.id_run, &sprite->sprite_id, 8);
        s.index       = static_cast<uint32_t>(sprite->index);
        s.width       = sprite->width;
        s.height      = sprite->height;
        s.x           = sprite->x;
        s.y           = sprite->y;
        s.primary     = static_cast<uint64_t>(image_index(sprite->primary));
        s.first_image = static_cast<uint64_t>(image_index(sprite->first_image));
        s.last_image  = static_cast<uint64_t>(image_index(sprite->last_image));
        indexes.push_back(static_cast<uint32_t>(i));
        records.push_back(s);
    }
    if (!write_entries(file, {kSpriteLayout, wide_table(capacity)}, indexes, records)) {
        return save_refusal(error, "sprites: the table cannot be written");
    }
    const int             n    = saved_row_count();
    const SpriteList*     rows = sprite_row_lists();
    std::vector<uint64_t> heads(static_cast<size_t>(n), 0);
    std::vector<uint64_t> tails(static_cast<size_t>(n), 0);
    // Rows past the map's height keep the 0 they were filled with, which means an empty list; the
    // row lists themselves are not read beyond the map.
    for (int r = 0; r < n && r < map_size.height_tiles; ++r) {
        heads[static_cast<size_t>(r)] = static_cast<uint64_t>(sprite_index(rows[r].head));
        tails[static_cast<size_t>(r)] = static_cast<uint64_t>(sprite_index(rows[r].tail));
    }
    if (write_narrowed_u32_block(heads.data(), static_cast<uint32_t>(n), file) != 1 ||
        write_narrowed_u32_block(tails.data(), static_cast<uint32_t>(n), file) != 1) {
        return save_refusal(error, "sprites: the row lists cannot be written");
    }
    return true;
}

// The images must be loaded first: the checks at the end follow their links and compare the sprite
// each image names. All records are filled before anything is checked for connection, because
// links may run forward to later records.
bool load_sprites(FILE* file, std::string* error) {
    sprite_table_clear();
    if (!define_saved_layout(kSpriteLayout, sizeof(SavedSprite), kSavedSpriteFields, 10)) {
        return save_refusal(error, "sprites: the saved layout cannot be defined");
    }
    const int                capacity = sprite_table_capacity();
    std::vector<uint32_t>    indexes;
    std::vector<SavedSprite> records;
    // The refusals from here on share this clearing, so a save that fails halfway leaves no sprite
    // linked into a row.
    auto                     fail = [&](const std::string& text) {
        sprite_table_clear();
        sprite_rebuild_free_list();
        return save_refusal(error, text);
    };
    if (!read_entries(file, {kSpriteLayout, wide_table(capacity)}, capacity, indexes, records, "sprites",
                      error)) {
        const std::string text = error != nullptr ? *error : std::string();
        return fail(text);
    }
    for (size_t i = 0; i < records.size(); ++i) {
        const SavedSprite& s      = records[i];
        CSprite*           sprite = sprite_from_index(static_cast<int>(indexes[i]) + 1);
        if (!sprite_link_from_number(s.prev, &sprite->prev) ||
            !sprite_link_from_number(s.next, &sprite->next)) {
            return fail(record_text("sprites", indexes[i], "links past the table"));
        }
        // The primary and the last image may be none at this point, but a first image is required.
        // A null last image is caught later, when the tail of the image list is compared.
        if (!image_from_number(s.primary, &sprite->primary) ||
            !image_from_number(s.first_image, &sprite->first_image) ||
            !image_from_number(s.last_image, &sprite->last_image) || sprite->first_image == nullptr) {
            return fail(record_text("sprites", indexes[i], "names images past the table"));
        }
        std::memcpy(&sprite->sprite_id, s.id_run, 8);
        sprite->width  = s.width;
        sprite->height = s.height;
        sprite->x      = s.x;
        sprite->y      = s.y;
    }
    sprite_rebuild_free_list();

    const int             n = saved_row_count();
    std::vector<uint64_t> heads(static_cast<size_t>(n), 0);
    std::vector<uint64_t> tails(static_cast<size_t>(n), 0);
    // Both blocks are read at the full row count even when the map is smaller, otherwise the tails
    // would be looked for in the middle of the heads.
    if (read_widened_u32_block(heads.data(), static_cast<uint32_t>(n), file) != 1 ||
        read_widened_u32_block(tails.data(), static_cast<uint32_t>(n), file) != 1) {
        return fail("sprites: the row lists are short or damaged");
    }
    SpriteList* rows = sprite_row_lists();
    for (int r = 0; r < n && r < map_size.height_tiles; ++r) {
        // The file holds 32 bits for each row. The mask drops whatever the widening put above
        // them, so that the number can be compared with the table's size.
        const uint64_t head = heads[static_cast<size_t>(r)] & 0xFFFFFFFFu;
        const uint64_t tail = tails[static_cast<size_t>(r)] & 0xFFFFFFFFu;
        if (!sprite_from_number(head, &rows[r].head) || !sprite_from_number(tail, &rows[r].tail)) {
            return fail("sprites: row " + std::to_string(r) + " names a sprite past the table");
        }
    }

    // Every sprite in use lies in exactly one row list, each row list is a straight chain, and so is each
    // sprite's image list, whose images all name it.
    std::vector<bool> seen_sprites(static_cast<size_t>(capacity), false);
    // Counts the sprites over all rows. As seen_sprites is shared by the rows, a sprite that is
    // linked into two of them fails in the second.
    int               in_rows = 0;
    for (int r = 0; r < map_size.height_tiles && r < kMaxMapRows; ++r) {
        int length = 0;
        if (!chain_is_straight(rows[r].head, rows[r].tail, seen_sprites, sprite_index, &length)) {
            return fail("sprites: the list of row " + std::to_string(r) + " loops or does not hang together");
        }
        in_rows += length;
    }
    // Catches a sprite that was saved but hangs in no row: with 40 records and 39 sprites in the
    // lists, the load is refused.
    if (in_rows != static_cast<int>(records.size())) {
        return fail("sprites: " + std::to_string(records.size()) + " sprites in use but " +
                    std::to_string(in_rows) + " in the row lists");
    }
    // Shared by all sprites, so an image that is part of two sprites' lists is refused at the
    // second one.
    std::vector<bool> seen_images(static_cast<size_t>(image_table_capacity()), false);
    for (size_t i = 0; i < records.size(); ++i) {
        CSprite* sprite = sprite_from_index(static_cast<int>(indexes[i]) + 1);
        if (!sprite->first_image ||
            !chain_is_straight(sprite->first_image, sprite->last_image, seen_images, image_index, nullptr)) {
            return fail(
                record_text("sprites", indexes[i], "has an image list that loops or does not hang together"));
        }
        // This loop has no guard of its own against a circle; it ends because chain_is_straight
        // has just walked the same list to its tail.
        for (CImage* image = sprite->first_image; image != nullptr; image = image->next) {
            if (image->sprite != sprite) {
                return fail(record_text("sprites", indexes[i], "holds an image of another sprite"));
            }
        }
    }
    // Each slot gets its own position as index, free ones included, so the saved index has no
    // influence.
    for (int i = 0; i < capacity; ++i) {
        sprite_from_index(i + 1)->index = i;
    }
    return true;
}

// --- bullets
// ------------------------------------------------------------------------------------------------

namespace {

constexpr uint32_t kBulletLayout       = 7;
// The current record has 112 bytes. The older one ends at 108, just before the tail field, which
// is why a short record can be completed with zeros.
constexpr uint32_t kBulletSavedSize    = 112;
constexpr uint32_t kOldBulletSavedSize = 108;  // saved-game versions 2 and below

// The + 2 takes in the wanted direction and the byte after it, one byte more than the run of the
// flingy. The 33 is repeated in SavedBullet, the field list and both copies.
static_assert(offsetof(CBullet, wanted_direction) + 2 - offsetof(CBullet, exact_x) == 33,
              "exact position to the player are 33 contiguous bytes");
// Guards the six-byte copies of order_run in saved_bullet and load_bullets, which start at
// order_state.
static_assert(offsetof(CBullet, order_unit_type) + 4 - offsetof(CBullet, order_state) == 6,
              "order state to the two unused bytes are six contiguous bytes");

// The first members follow SavedFlingy up to the speed run, which is one byte longer here. State
// and weapon have 16 bits in memory and one byte each in the saved record.
struct SavedBullet {
    uint64_t prev;
    uint64_t next;
    int32_t  hit_points;
    uint64_t sprite;
    int32_t  move_target_x;
    int32_t  move_target_y;
    uint64_t move_target_unit;
    int32_t  next_waypoint_x;
    int32_t  next_waypoint_y;
    int32_t  target_waypoint_x;
    int32_t  target_waypoint_y;
    uint8_t  flags_run[8];
    int32_t  x;
    int32_t  y;
    uint8_t  speed_run[33];
    uint16_t state;
    uint8_t  order_run[6];
    uint8_t  unused[4];
    int32_t  target_x;
    int32_t  target_y;
    uint64_t target_unit;
    uint16_t weapon;
    uint8_t  counters[3];
    uint64_t source_unit;
    uint64_t previous_target;
    uint8_t  tail[4];
};

// The odd length of the speed run puts the state at 77, and the rows go on from there without
// padding. The last row ends at 112, which must stay equal to kBulletSavedSize.
const SavedField kSavedBulletFields[] = {
    {0, offsetof(SavedBullet, prev), 4, kSavedSigned32, 0},
    {4, offsetof(SavedBullet, next), 4, kSavedSigned32, 0},
    {8, offsetof(SavedBullet, hit_points), 4, kSavedRaw, 0},
    {12, offsetof(SavedBullet, sprite), 4, kSavedSigned32, 0},
    {16, offsetof(SavedBullet, move_target_x), 2, kSavedSigned16, 0},
    {18, offsetof(SavedBullet, move_target_y), 2, kSavedSigned16, 0},
    {20, offsetof(SavedBullet, move_target_unit), 4, kSavedUnsigned32, 0},
    {24, offsetof(SavedBullet, next_waypoint_x), 2, kSavedSigned16, 0},
    {26, offsetof(SavedBullet, next_waypoint_y), 2, kSavedSigned16, 0},
    {28, offsetof(SavedBullet, target_waypoint_x), 2, kSavedSigned16, 0},
    {30, offsetof(SavedBullet, target_waypoint_y), 2, kSavedSigned16, 0},
    {32, offsetof(SavedBullet, flags_run), 8, kSavedRaw, 0},
    {40, offsetof(SavedBullet, x), 2, kSavedSigned16, 0},
    {42, offsetof(SavedBullet, y), 2, kSavedSigned16, 0},
    {44, offsetof(SavedBullet, speed_run), 33, kSavedRaw, 0},
    {77, offsetof(SavedBullet, state), 1, kSavedWideByte, 0},
    {78, offsetof(SavedBullet, order_run), 6, kSavedRaw, 0},
    {84, offsetof(SavedBullet, unused), 4, kSavedRaw, 0},
    {88, offsetof(SavedBullet, target_x), 2, kSavedSigned16, 0},
    {90, offsetof(SavedBullet, target_y), 2, kSavedSigned16, 0},
    {92, offsetof(SavedBullet, target_unit), 4, kSavedUnsigned32, 0},
    {96, offsetof(SavedBullet, weapon), 1, kSavedWideByte, 0},
    {97, offsetof(SavedBullet, counters), 3, kSavedRaw, 0},
    {100, offsetof(SavedBullet, source_unit), 4, kSavedUnsigned32, 0},
    {104, offsetof(SavedBullet, previous_target), 4, kSavedUnsigned32, 0},
    {108, offsetof(SavedBullet, tail), 4, kSavedRaw, 0},
};

bool define_bullet_layout() {
    // The row count is taken from the list itself, so a new row is counted without a change here.
    return define_saved_layout(kBulletLayout, sizeof(SavedBullet), kSavedBulletFields,
                               sizeof(kSavedBulletFields) / sizeof(kSavedBulletFields[0]));
}

SavedBullet saved_bullet(const CBullet& b) {
    // Zeroed first, since only the first of the four tail bytes is filled below; the other three
    // are always saved as 0.
    SavedBullet s{};
    s.prev          = bullet_number(b.prev);
    s.next          = bullet_number(b.next);
    s.hit_points    = b.hit_points;
    s.sprite        = static_cast<uint64_t>(sprite_index(b.sprite));
    s.move_target_x = b.move_target_x;
    s.move_target_y = b.move_target_y;
    // A homing bullet's unit: without it a restored bullet would aim anew and fly another path.
    s.move_target_unit  = unit_to_id(b.move_target_unit);
    s.next_waypoint_x   = b.next_waypoint_x;
    s.next_waypoint_y   = b.next_waypoint_y;
    s.target_waypoint_x = b.target_waypoint_x;
    s.target_waypoint_y = b.target_waypoint_y;
    std::memcpy(s.flags_run, &b.movement_flags, 8);
    s.x = b.x;
    s.y = b.y;
    std::memcpy(s.speed_run, &b.exact_x, 33);
    s.state = b.state;
    std::memcpy(s.order_run, &b.order_state, 6);
    std::memcpy(s.unused, b.unused, 4);
    s.target_x        = b.target_x;
    s.target_y        = b.target_y;
    s.target_unit     = unit_to_id(b.target_unit);
    s.weapon          = b.weapon;
    // Three single-byte fields share one saved row. Their order in the array is fixed by the saved
    // form, and load_bullets takes them out in the same order.
    s.counters[0]     = b.time_left;
    s.counters[1]     = b.hit_flags;
    s.counters[2]     = b.bounces_left;
    s.source_unit     = unit_to_id(b.source_unit);
    s.previous_target = unit_to_id(b.previous_target);
    s.tail[0]         = b.offset_index;
    return s;
}

}  // namespace

bool save_bullets(FILE* file, std::string* error) {
    if (bullet_table.records == nullptr) {
        return save_refusal(error, "bullets: the table is not set up");
    }
    if (!define_bullet_layout()) {
        return save_refusal(error, "bullets: the saved layout cannot be defined");
    }
    std::vector<uint32_t>    indexes;
    std::vector<SavedBullet> records;
    for (int32_t i = 0; i < bullet_table.capacity; ++i) {
        const CBullet& b = bullet_table.records[i];
        // Free bullets are left out here. What their fields still hold is saved apart by
        // save_free_bullet_fields.
        if (b.sprite != nullptr) {
            indexes.push_back(static_cast<uint32_t>(i));
            records.push_back(saved_bullet(b));
        }
    }
    if (!write_entries(file, {kBulletLayout, false}, indexes, records)) {
        return save_refusal(error, "bullets: the table cannot be written");
    }
    return true;
}

// Reads its block itself instead of calling read_entries, because the record size depends on the
// version, while read_entries takes it from the layout. The index is always 16 bits wide, as
// save_bullets writes the narrow form.
bool load_bullets(FILE* file, int version, std::string* error) {
    clear_bullet_table();
    if (!define_bullet_layout()) {
        return save_refusal(error, "bullets: the saved layout cannot be defined");
    }
    uint32_t count = 0;
    if (!read_saved_u16(file, &count)) {
        return save_refusal(error, "bullets: the record count is missing");
    }
    if (count > static_cast<uint32_t>(bullet_table.capacity)) {
        return save_refusal(error, "bullets: " + std::to_string(count) + " records do not fit a table of " +
                                       std::to_string(bullet_table.capacity));
    }
    if (count == 0) {
        return true;
    }
    // From version 3 on an entry takes 2 + 112 = 114 bytes, before that 2 + 108 = 110. A wrong
    // choice would shift every entry after the first.
    const uint32_t       record_size = version > 2 ? kBulletSavedSize : kOldBulletSavedSize;
    const uint32_t       entry_size  = 2 + record_size;
    std::vector<uint8_t> block(static_cast<size_t>(entry_size) * count);
    if (read_compressed_block(block.data(), block.size(), file) != 1) {
        return save_refusal(error, "bullets: the record block is short or damaged");
    }
    std::vector<bool> seen(static_cast<size_t>(bullet_table.capacity), false);
    const uint8_t*    in = block.data();
    for (uint32_t i = 0; i < count; ++i, in += entry_size) {
        const uint32_t index = static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8);
        // As in read_entries, the range is tested before seen is read. The table is cleared on
        // refusal, because bullets from earlier entries are already in it.
        if (index >= static_cast<uint32_t>(bullet_table.capacity) || seen[index]) {
            clear_bullet_table();
            return save_refusal(
                error, "bullets: record index " + std::to_string(index) +
                           (seen.size() > index && seen[index] ? " comes twice" : " lies past the table"));
        }
        seen[index]                     = true;
        // The buffer has the full size and starts as zeros. An old record fills its first 108
        // bytes, so its tail and with it offset_index come out as 0, and one layout serves both
        // versions.
        uint8_t saved[kBulletSavedSize] = {};
        std::memcpy(saved, in + 2, record_size);
        SavedBullet s{};
        unpack_saved_record(kBulletLayout, saved, &s);
        CBullet& b = bullet_table.records[index];
        // Reported before the first field changes, so that the slot no longer counts as still
        // being as the set-up left it.
        note_bullet_written(&b);
        if (!sprite_from_number(s.sprite, &b.sprite) || b.sprite == nullptr) {
            clear_bullet_table();
            return save_refusal(error, "bullets: record " + std::to_string(index) + " names no sprite");
        }
        // The state is restored as a plain number, so anything above kBulletToUnitOffset, the
        // highest value accepted, is refused before it reaches the bullet.
        if (s.state > kBulletToUnitOffset) {
            clear_bullet_table();
            return save_refusal(error, "bullets: record " + std::to_string(index) + " has no valid state");
        }
        b.hit_points        = s.hit_points;
        b.move_target_x     = s.move_target_x;
        b.move_target_y     = s.move_target_y;
        b.move_target_unit  = unit_slot_from_id(static_cast<UnitId>(s.move_target_unit));
        b.next_waypoint_x   = s.next_waypoint_x;
        b.next_waypoint_y   = s.next_waypoint_y;
        b.target_waypoint_x = s.target_waypoint_x;
        b.target_waypoint_y = s.target_waypoint_y;
        std::memcpy(&b.movement_flags, s.flags_run, 8);
        b.x = s.x;
        b.y = s.y;
        std::memcpy(&b.exact_x, s.speed_run, 33);
        b.state = s.state;
        std::memcpy(&b.order_state, s.order_run, 6);
        std::memcpy(b.unused, s.unused, 4);
        b.target_x        = s.target_x;
        b.target_y        = s.target_y;
        b.target_unit     = unit_slot_from_id(static_cast<UnitId>(s.target_unit));
        b.weapon          = s.weapon;
        b.time_left       = s.counters[0];
        b.hit_flags       = s.counters[1];
        b.bounces_left    = s.counters[2];
        b.source_unit     = unit_from_id(static_cast<UnitId>(s.source_unit));
        b.previous_target = unit_from_id(static_cast<UnitId>(s.previous_target));
        b.offset_index    = s.tail[0];
        // The same step as in load_flingies, and again it needs the exact position that the speed
        // run has just restored: an exact x of 10,240,000 gives 40,000.
        if (engine_capacities.position_mask != kClassicCapacities.position_mask) {
            b.x = normalise_coordinate(b.exact_x >> 8);
            b.y = normalise_coordinate(b.exact_y >> 8);
        }
    }
    // Table order, whatever the order was before saving.
    bullet_table.free_list    = {};
    bullet_table.active_list  = {};
    // The count is kept beside the list, so it is set to 0 here and raised with each bullet
    // appended.
    bullet_table.active_count = 0;
    for (int32_t i = 0; i < bullet_table.capacity; ++i) {
        CBullet* b = &bullet_table.records[i];
        if (b->sprite != nullptr) {
            list_append(bullet_table.active_list, b);
            ++bullet_table.active_count;
        } else {
            list_append(bullet_table.free_list, b);
        }
    }
    return true;
}

// --- the order of the lists
// ----------------------------------------------------------------------------------

namespace {

// The indexes of a list from its head.
template <typename Record>
void append_list_indexes(const RecordList<Record>& list, const Record* base, std::vector<uint32_t>& out) {
    // Subtracting base turns a record's address into its slot, so the list must consist of records
    // from the array that base points to.
    for (const Record* r = list.head; r != nullptr; r = r->next) {
        out.push_back(static_cast<uint32_t>(r - base));
    }
}

// One compressed block of 32-bit words: the active count and indexes, then the free count and indexes.
template <typename Record>
bool write_list_order(FILE* file, const Record* records, const RecordList<Record>& active,
                      const RecordList<Record>& free) {
    // The first word is reserved for the active count and filled once the list has been walked. In
    // a table of four with 2, 0 active and 1, 3 free, the words are 2, 2, 0, 2, 1, 3: always two
    // more than the table has records.
    std::vector<uint32_t> words(1, 0);
    append_list_indexes(active, records, words);
    words[0]           = static_cast<uint32_t>(words.size() - 1);
    const size_t count = words.size();
    words.push_back(0);
    append_list_indexes(free, records, words);
    // The free count is what was added after its own reserved word; in the example that is 6 - 3 -
    // 1 = 2.
    words[count] = static_cast<uint32_t>(words.size() - count - 1);
    return write_saved_u32(file, static_cast<uint32_t>(words.size())) &&
           write_compressed_block(words.data(), words.size() * 4, file) != 0;
}

// Relinks both lists in the saved order once the order is checked: every record of the table in exactly
// one of them, and in the active list exactly those in use.
template <typename Record, typename InUse>
bool read_list_order(FILE* file, Record* records, int32_t capacity, RecordList<Record>& active,
                     RecordList<Record>& free, InUse in_use, const char* name, std::string* error) {
    uint32_t total = 0;
    // Each record is named once and there are two counts, so the total must be the capacity plus
    // 2. This also fixes the size of the buffer before it is allocated.
    if (!read_saved_u32(file, &total) || total != static_cast<uint32_t>(capacity) + 2) {
        return save_refusal(error, std::string(name) + ": the order of the lists does not cover the table");
    }
    std::vector<uint32_t> words(total);
    if (read_compressed_block(words.data(), words.size() * 4, file) != 1) {
        return save_refusal(error, std::string(name) + ": the order of the lists is short or damaged");
    }
    const uint32_t    active_count = words[0];
    std::vector<bool> seen(static_cast<size_t>(capacity), false);
    // The first test keeps the second one inside the words: with active_count at most the
    // capacity, 1 + active_count is at most the last position, and the subtraction cannot wrap.
    if (active_count > static_cast<uint32_t>(capacity) ||
        words[1 + active_count] != static_cast<uint32_t>(capacity) - active_count) {
        return save_refusal(error, std::string(name) + ": the lists' counts do not add up to the table");
    }
    for (uint32_t i = 0; i < total; ++i) {
        // Skips the two count words. With 2 active records of four these are positions 0 and 3, so
        // 1 and 2 name active records and 4 and 5 free ones.
        if (i == 0 || i == 1 + active_count) {
            continue;
        }
        const uint32_t index = words[i];
        // There are exactly as many names as records, so if none lies outside the table and none
        // comes twice, every record is named. The last test ties the lists to the records: in use
        // must mean active.
        if (index >= static_cast<uint32_t>(capacity) || seen[index] ||
            in_use(records[index]) != (i <= active_count)) {
            return save_refusal(error, std::string(name) + ": the order of the lists names record " +
                                           std::to_string(index) + " wrongly");
        }
        seen[index] = true;
    }
    // The lists are emptied only after the whole order has passed, so a refused order leaves them
    // as they were.
    active = {};
    free   = {};
    for (uint32_t i = 0; i < total; ++i) {
        if (i != 0 && i != 1 + active_count) {
            list_append(i <= active_count ? active : free, &records[words[i]]);
        }
    }
    return true;
}

bool thingy_in_use(const CThingy& t) {
    return t.sprite != nullptr;
}

bool bullet_in_use(const CBullet& b) {
    return b.sprite != nullptr;
}

}  // namespace

bool save_thingy_order(FILE* file, std::string* error) {
    if (thingy_table.records == nullptr || fog_thingy_table.records == nullptr ||
        !write_list_order(file, thingy_table.records, thingy_table.active_list, thingy_table.free_list) ||
        !write_list_order(file, fog_thingy_table.records, fog_thingy_table.active_list,
                          fog_thingy_table.free_list)) {
        return save_refusal(error, "thingies: the order of the lists cannot be written");
    }
    return true;
}

// Both tables must have been loaded before, since the order is compared with which records have a
// sprite. The second is read only when the first succeeds.
bool load_thingy_order(FILE* file, std::string* error) {
    return read_list_order(file, thingy_table.records, thingy_table.capacity, thingy_table.active_list,
                           thingy_table.free_list, thingy_in_use, "thingies", error) &&
           read_list_order(file, fog_thingy_table.records, fog_thingy_table.capacity,
                           fog_thingy_table.active_list, fog_thingy_table.free_list, thingy_in_use,
                           "remembered buildings", error);
}

bool save_bullet_order(FILE* file, std::string* error) {
    if (bullet_table.records == nullptr ||
        !write_list_order(file, bullet_table.records, bullet_table.active_list, bullet_table.free_list)) {
        return save_refusal(error, "bullets: the order of the lists cannot be written");
    }
    return true;
}

bool load_bullet_order(FILE* file, std::string* error) {
    if (!read_list_order(file, bullet_table.records, bullet_table.capacity, bullet_table.active_list,
                         bullet_table.free_list, bullet_in_use, "bullets", error)) {
        return false;
    }
    // The lists back in their saved order: the bound of the records still as the set-up left them is found
    // from the records.
    find_untouched_bullets();
    return true;
}

namespace {

// Each field becomes one 32-bit word in the order of the visit, so the number of words is the
// number of fields visited. The const is cast away only to suit the visitor; the function given to
// it just reads.
std::vector<uint32_t> plain_bullet_words(const CBullet& b) {
    std::vector<uint32_t> words;
    visit_plain_bullet_fields(const_cast<CBullet&>(b),
                              [&](auto& field) { words.push_back(static_cast<uint32_t>(field)); });
    return words;
}

// The words back into the record; false when a word does not fit its field.
bool set_plain_bullet_words(CBullet& b, const uint32_t* words) {
    // The words go into a copy first, so that a value that does not fit leaves the bullet wholly
    // unchanged.
    CBullet copy = b;
    size_t  at   = 0;
    bool    fits = true;
    visit_plain_bullet_fields(copy, [&](auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        field       = static_cast<Field>(words[at]);
        // Converting back shows whether anything was lost: 300 put into an unsigned byte becomes
        // 44 and fails, while -1 in a signed field was saved as 0xFFFFFFFF, comes back as -1 and
        // passes.
        fits        = fits && static_cast<uint32_t>(field) == words[at];
        ++at;
    });
    if (fits) {
        b = copy;
    }
    return fits;
}

}  // namespace

// Saves what the fields of free bullets still hold, so that a loaded table matches the saved one
// there too. An entry is the slot followed by one word for each field.
bool save_free_bullet_fields(FILE* file, std::string* error) {
    if (bullet_table.records == nullptr) {
        return save_refusal(error, "bullets: the table is not set up");
    }
    std::vector<uint32_t> words;
    uint32_t              count = 0;
    for (int32_t i = 0; i < bullet_table.capacity; ++i) {
        const CBullet& b = bullet_table.records[i];
        if (b.sprite != nullptr) {
            continue;
        }
        std::vector<uint32_t> plain = plain_bullet_words(b);
        // A record with nothing but zeros is left out; loading does not touch such a slot, which
        // keeps what clear_bullet_table gave it.
        if (std::all_of(plain.begin(), plain.end(), [](uint32_t w) { return w == 0; })) {
            continue;
        }
        words.push_back(static_cast<uint32_t>(i));
        words.insert(words.end(), plain.begin(), plain.end());
        ++count;
    }
    if (!write_saved_u32(file, count) ||
        (count != 0 && write_compressed_block(words.data(), words.size() * 4, file) == 0)) {
        return save_refusal(error, "bullets: the fields of the free records cannot be written");
    }
    return true;
}

// Has to run after load_bullets, because a slot whose bullet has a sprite is refused here.
bool load_free_bullet_fields(FILE* file, std::string* error) {
    uint32_t count = 0;
    if (!read_saved_u32(file, &count) || count > static_cast<uint32_t>(bullet_table.capacity)) {
        return save_refusal(error, "bullets: the count of free records with fields is missing or too large");
    }
    if (count == 0) {
        return true;
    }
    // The file does not hold the number of fields; it is counted on an empty bullet. A field added
    // to the visit or taken from it changes the entry size, and words saved before would no longer
    // line up.
    const size_t          entry = 1 + plain_bullet_words(CBullet{}).size();
    std::vector<uint32_t> words(entry * count);
    if (read_compressed_block(words.data(), words.size() * 4, file) != 1) {
        return save_refusal(error, "bullets: the fields of the free records are short or damaged");
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* in    = words.data() + entry * i;
        const uint32_t  index = in[0];
        if (index < static_cast<uint32_t>(bullet_table.capacity)) {
            note_bullet_written(&bullet_table.records[index]);
        }
        // The tests stop at the first that fails, so the record is looked at only when the index
        // is inside the table, and written only when it is free.
        if (index >= static_cast<uint32_t>(bullet_table.capacity) ||
            bullet_table.records[index].sprite != nullptr ||
            !set_plain_bullet_words(bullet_table.records[index], in + 1)) {
            return save_refusal(error, "bullets: free record " + std::to_string(index) +
                                           " is in use, past the table or holds a value its field cannot");
        }
    }
    return true;
}

// The layout picks one of two forms of the index list. The section does not tell which was used,
// so load_image_order must be given the same layout.
bool save_image_order(FILE* file, std::string* error, uint32_t layout) {
    if (!write_index_list(file, image_free_order(), layout >= kSaveLayoutSpans)) {
        return save_refusal(error, "images: the order of the free list cannot be written");
    }
    return true;
}

// Follows load_images, which has rebuilt the free list in an order of its own; this one replaces
// it, or refuses when restore_image_free_order does not accept the list.
bool load_image_order(FILE* file, std::string* error, uint32_t layout) {
    std::vector<uint32_t> order;
    if (!read_index_list(file, static_cast<size_t>(engine_capacities.images), order,
                         layout >= kSaveLayoutSpans) ||
        !restore_image_free_order(order)) {
        return save_refusal(error, "images: the order of the free list is damaged");
    }
    return true;
}

bool save_sprite_order(FILE* file, std::string* error, uint32_t layout) {
    if (!write_index_list(file, sprite_free_order(), layout >= kSaveLayoutSpans)) {
        return save_refusal(error, "sprites: the order of the free list cannot be written");
    }
    return true;
}

// Works on the free list that load_sprites has rebuilt, and treats a list that cannot be read and
// one that does not suit the table as the same damage.
bool load_sprite_order(FILE* file, std::string* error, uint32_t layout) {
    std::vector<uint32_t> order;
    if (!read_index_list(file, static_cast<size_t>(engine_capacities.sprites), order,
                         layout >= kSaveLayoutSpans) ||
        !restore_sprite_free_order(order)) {
        return save_refusal(error, "sprites: the order of the free list is damaged");
    }
    return true;
}
