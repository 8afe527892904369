/*
 * Saves and restores the two thingy tables and the single flingy record as sections made of a
 * count and one compressed block of indexed, packed records. Saving copies each record that has a
 * sprite into a plain intermediate struct, turning pointers into numbers, and packs it through a
 * registered field layout. Loading clears or resets the live tables first, checks the count and
 * indexes, turns the numbers back into pointers and rebuilds the list membership. The layout must
 * be defined before entries are written or read, and sections must be read in the order they were
 * written. Sprite numbers are resolved during loading, so the sprite table has to be in place by
 * then.
 */
#include "engine/saved_objects.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/CFlingy.h"
#include "engine/CSprite.h"
#include "engine/CThingy.h"
#include "engine/compress.h"
#include "engine/engine_capacities.h"
#include "engine/saved_values.h"
#include "engine/svc/svc_units.h"
#include "port/port_formats.h"

namespace {

// These numbers are the keys under which the layouts are defined and later looked up for packing,
// so each record type needs its own.
constexpr uint32_t kThingyLayout = 2;
constexpr uint32_t kFlingyLayout = 3;

// --- the entries of one table section ----------------------------------------------------------------------

struct SectionForm {
    uint32_t layout;
    bool     wide;  // 32-bit count and indexes
};

// The limit is set by the count, not by the highest index. A full table of 65,536 has indexes up
// to 65,535, which fit 16 bits, but its count does not; a table of 65,535 still fits both. The
// width is not stored in the section, so saving and loading must run with capacities on the same
// side of the limit.
bool wide_table(int32_t capacity) {
    return capacity >= 65536;
}

bool write_count(FILE* file, bool wide, uint32_t count) {
    return wide ? write_saved_u32(file, count) : write_saved_u16(file, count);
}

bool read_count(FILE* file, bool wide, uint32_t* count) {
    return wide ? read_saved_u32(file, count) : read_saved_u16(file, count);
}

// Writes the count, then the entries (index, packed record) as one compressed block.
template <typename Saved>
bool write_entries(FILE* file, const SectionForm& form, const std::vector<uint32_t>& indexes,
                   const std::vector<Saved>& records) {
    // Both vectors run in parallel: indexes[i] is the table slot of records[i], so they must have
    // the same length.
    const uint32_t count = static_cast<uint32_t>(records.size());
    if (!write_count(file, form.wide, count)) {
        return false;
    }
    // An empty table is just its count, with no block after it. read_entries stops at the same
    // point; if only one side did, the next section would be read from the wrong place.
    if (count == 0) {
        return true;
    }
    const uint32_t       index_size = form.wide ? 4 : 2;
    const uint32_t       entry_size = index_size + saved_record_size(form.layout);
    std::vector<uint8_t> block(static_cast<size_t>(entry_size) * count);
    uint8_t*             out = block.data();
    for (uint32_t i = 0; i < count; ++i) {
        // The index goes out low byte first whatever the machine's byte order: 0x0102 in a narrow
        // table becomes 02 01.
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
    uint32_t count = 0;
    if (!read_count(file, form.wide, &count)) {
        return save_refusal(error, std::string(table) + ": the record count is missing");
    }
    // Checked before anything is sized from the count, so a damaged count cannot ask for more
    // entries than the table holds.
    if (count > static_cast<uint32_t>(capacity)) {
        return save_refusal(error, std::string(table) + ": " + std::to_string(count) +
                                       " records do not fit a table of " + std::to_string(capacity));
    }
    indexes.assign(count, 0);
    records.assign(count, Saved{});
    if (count == 0) {
        return true;
    }
    // Must match the entry size used in write_entries, since the block is read back at exactly
    // this total size.
    const uint32_t       index_size = form.wide ? 4 : 2;
    const uint32_t       entry_size = index_size + saved_record_size(form.layout);
    std::vector<uint8_t> block(static_cast<size_t>(entry_size) * count);
    if (read_compressed_block(block.data(), block.size(), file) != 1) {
        return save_refusal(error, std::string(table) + ": the record block is short or damaged");
    }
    std::vector<bool> seen(static_cast<size_t>(capacity), false);
    const uint8_t*    in = block.data();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        for (uint32_t b = 0; b < index_size; ++b) {
            index |= static_cast<uint32_t>(*in++) << (8 * b);
        }
        // The range test comes first because it guards the lookup in seen, which has one flag per
        // table slot. Refusing repeats means each accepted record fills a slot of its own.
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
    // Zero succeeds with a null pointer. Callers whose record cannot exist without a sprite
    // therefore test for null as well as for failure.
    if (number == 0) {
        *out = nullptr;
        return true;
    }
    // Compared at full 64-bit width before the cast to int, so a large number cannot be shortened
    // into a valid one.
    if (number > static_cast<uint64_t>(engine_capacities.sprites)) {
        return false;
    }
    *out = sprite_from_index(static_cast<int>(number));
    return *out != nullptr;
}

// --- thingies
// -----------------------------------------------------------------------------------------------

struct SavedThingy {
    // Links and sprites are held as 64-bit numbers here and take four bytes each in the file.
    uint64_t prev;
    uint64_t next;
    int32_t  hit_points;
    uint64_t sprite;
};

// Each row gives the offset in the packed record, the offset in the struct, the packed size and
// the conversion. Packed offsets follow on without gaps: the last field starts at 12 and ends at
// 16.
const SavedField kSavedThingyFields[] = {
    {0, offsetof(SavedThingy, prev), 4, kSavedSigned32, 0},
    {4, offsetof(SavedThingy, next), 4, kSavedSigned32, 0},
    {8, offsetof(SavedThingy, hit_points), 4, kSavedRaw, 0},
    {12, offsetof(SavedThingy, sprite), 4, kSavedSigned32, 0},
};

bool define_thingy_layout() {
    // The last argument is the number of rows above and has to change with them.
    return define_saved_layout(kThingyLayout, sizeof(SavedThingy), kSavedThingyFields, 4);
}

bool save_thingy_table(FILE* file, const ThingyTable& table) {
    const SectionForm        form{kThingyLayout, wide_table(table.capacity)};
    std::vector<uint32_t>    indexes;
    std::vector<SavedThingy> records;
    for (int32_t i = 0; i < table.capacity; ++i) {
        const CThingy& t = table.records[i];
        // A null sprite marks an unused slot. Only used slots are written, each with its index, so
        // a record returns to the same slot on loading.
        if (t.sprite == nullptr) {
            continue;
        }
        indexes.push_back(static_cast<uint32_t>(i));
        records.push_back({thingy_index(table, t.prev), thingy_index(table, t.next), t.hit_points,
                           static_cast<uint64_t>(sprite_index(t.sprite))});
    }
    return write_entries(file, form, indexes, records);
}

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
        // A used slot is recognised by its sprite alone, so a record without one would fall into
        // the free list below; it is refused instead.
        if (!sprite_from_number(records[i].sprite, &t.sprite) || t.sprite == nullptr) {
            return save_refusal(
                error, std::string(name) + ": record " + std::to_string(indexes[i]) + " names no sprite");
        }
    }
    // Table order, whatever the order was before saving.
    table.free_list   = {};
    table.active_list = {};
    // Every slot is visited, not just the loaded ones, so each lands in exactly one list. The
    // saved prev and next are not consulted: with slots 5 and 2 loaded, the active list runs 2, 5.
    for (int32_t i = 0; i < table.capacity; ++i) {
        CThingy* t = &table.records[i];
        list_append(t->sprite != nullptr ? table.active_list : table.free_list, t);
    }
    return true;
}

}  // namespace

bool save_thingies(FILE* file, std::string* error) {
    if (thingy_table.records == nullptr || fog_thingy_table.records == nullptr) {
        return save_refusal(error, "thingies: the tables are not set up");
    }
    if (!define_thingy_layout()) {
        return save_refusal(error, "thingies: the saved layout cannot be defined");
    }
    // The main table goes first and the fog table second; load_thingies reads them in that order,
    // and nothing in a section says which table it belongs to.
    if (!save_thingy_table(file, thingy_table) || !save_thingy_table(file, fog_thingy_table)) {
        return save_refusal(error, "thingies: the tables cannot be written");
    }
    return true;
}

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
// Each run is copied with one memcpy starting at its first member, so a member added, moved or
// resized in CFlingy must stop the build here rather than shift the saved bytes.
static_assert(kFlingyRawFlags == 8, "movement flags to movement control are eight contiguous bytes");
static_assert(offsetof(CFlingy, wanted_direction) + 1 - offsetof(CFlingy, exact_x) == 32,
              "exact position to wanted direction are 32 contiguous bytes");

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

// The two raw runs travel as plain bytes without per-field conversion. Positions and waypoints
// take two bytes each, and the last run ends at byte 76.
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
    return define_saved_layout(kFlingyLayout, sizeof(SavedFlingy), kSavedFlingyFields, 15);
}

// One-based so that zero can mean no link: the record in slot 0 gets number 1.
uint64_t flingy_number(const CFlingy* f) {
    return f == nullptr ? 0 : static_cast<uint64_t>(f - flingy_table.records) + 1;
}

}  // namespace

bool save_flingies(FILE* file, std::string* error) {
    if (!define_flingy_layout()) {
        return save_refusal(error, "flingy: the saved layout cannot be defined");
    }
    const CFlingy&           f = flingy_table.records[0];
    std::vector<uint32_t>    indexes;
    std::vector<SavedFlingy> records;
    // Only slot 0 is ever saved. Without a sprite it is unused, and the section is written with a
    // count of zero.
    if (f.sprite != nullptr) {
        SavedFlingy s{};
        s.prev              = flingy_number(f.prev);
        s.next              = flingy_number(f.next);
        s.hit_points        = f.hit_points;
        s.sprite            = static_cast<uint64_t>(sprite_index(f.sprite));
        s.move_target_x     = f.move_target_x;
        s.move_target_y     = f.move_target_y;
        // A pointer would mean nothing in a later run, so the target unit is saved as its id and
        // looked up again on loading.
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
    reset_flingies();
    if (!define_flingy_layout()) {
        return save_refusal(error, "flingy: the saved layout cannot be defined");
    }
    std::vector<uint32_t>    indexes;
    std::vector<SavedFlingy> records;
    // With a capacity of 1 the only index accepted is 0, which is why the code below uses slot 0
    // without looking at indexes.
    if (!read_entries(file, {kFlingyLayout, false}, 1, indexes, records, "flingy", error)) {
        return false;
    }
    // An empty section is valid and leaves the flingy as the reset made it.
    if (records.empty()) {
        return true;
    }
    const SavedFlingy& s = records[0];
    CFlingy&           f = flingy_table.records[0];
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
    std::memcpy(&f.movement_flags, s.flags_run, kFlingyRawFlags);
    std::memcpy(&f.exact_x, s.speed_run, 32);
    f.x = s.x;
    f.y = s.y;
    // For example, x = 40,000 comes back from a signed 16-bit field as -25,536, while exact_x
    // holds 40,000 * 256 = 10,240,000, and shifting that right by 8 gives 40,000 again. This must
    // follow the copy of the speed run, which fills exact_x and exact_y.
    if (engine_capacities.position_mask != kClassicCapacities.position_mask) {
        // The classic form keeps the position in 16 bits; on a wide map the exact position, which travels
        // whole, gives it back without the wrap past 32,767.
        f.x = normalise_coordinate(f.exact_x >> 8);
        f.y = normalise_coordinate(f.exact_y >> 8);
    }
    // The record must leave the free list before it joins the active one, since both use the same
    // links. This counts on the reset having put it on the free list; the saved prev and next are
    // not applied.
    list_unlink(flingy_table.free_list, &f);
    list_link_behind_head(flingy_table.active_list, &f);
    return true;
}
