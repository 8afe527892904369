#include "units/save/CUnitSave.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "base/compress.h"
#include "base/engine_capacities.h"
#include "base/saved_values.h"
#include "port/formats/port_formats.h"
#include "port/svc/svc_modes.h"
#include "sprites/CSprite.h"
#include "units/core/UnitLists.h"
#include "units/events/unit_events.h"
#include "units/finder/UnitFinder.h"
#include "units/record/CUnit.h"
#include "units/record/UnitRefIndex.h"
#include "units/record/UnitsDat.h"
#include "units/save/CUnitRefs.h"

namespace {

// The minimap blink's two bytes in the saved record (the unit's last_event_timer and last_event_colour).
constexpr size_t kSavedBlinkTimer  = 138;
constexpr size_t kSavedBlinkColour = 139;
static_assert(offsetof(CUnit, last_event_colour) == offsetof(CUnit, last_event_timer) + 1);

}  // namespace

namespace {

constexpr uint32_t kUnitLayout   = 4;
constexpr uint32_t kSlotSize     = 4;
constexpr uint32_t kOldCutAt     = 292;  // versions 1 and 2 lack bytes 292 .. 307
constexpr uint32_t kOldCutLength = kUnitSavedSize - kOldUnitSavedSize;
constexpr int      kListCount    = 4;

// The records the last load marked, ascending, and the extension record read for them.
struct PendingLoad {
    std::vector<uint32_t> slots;  // 1-based
    std::vector<uint8_t>  marks;
    std::vector<uint8_t>  extras;
    bool                  has_extras = false;
    // The power list the extension record kept (a save of an older layout keeps none).
    bool   has_power_list = false;
    CUnit* power_head     = nullptr;
    bool   power_dirty    = false;
};
PendingLoad pending;

RecordList<CUnit>* const kLists[kListCount] = {&unit_table.visible_list, &unit_table.hidden_list,
                                               &unit_table.dead_list, &unit_table.revealer_list};

int player_head_count() {
    return extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
}

std::vector<uint32_t> marked_slots(const std::vector<uint8_t>& marks) {
    std::vector<uint32_t> slots;
    for (size_t s = 0; s < marks.size(); ++s) {
        if (marks[s] != 0) {
            slots.push_back(static_cast<uint32_t>(s + 1));
        }
    }
    return slots;
}

// A refused load leaves an empty table: every record free, every list and head clear.
bool refuse_load(std::string* error, const std::string& text) {
    reset_unit_table();
    finder_reset();
    unit_table_emptied.raise({});
    pending = {};
    return save_refusal(error, "units: " + text);
}

// Each of the four lists must run straight from its head to its tail through marked records, with back links
// that match, and no record may be in two of them.
bool check_lists(const std::vector<uint8_t>& marks, std::vector<uint8_t>& listed, std::string* why) {
    for (int l = 0; l < kListCount; ++l) {
        const RecordList<CUnit>& list   = *kLists[l];
        const CUnit*             before = nullptr;
        for (CUnit* u = list.head; u != nullptr; u = u->next) {
            const uint32_t i = unit_index(u);
            if (marks[i - 1] == 0) {
                *why = "record " + std::to_string(i) + " is in a list but was not saved";
                return false;
            }
            if (listed[i - 1] != 0) {
                *why = "record " + std::to_string(i) + " is reached twice through the lists";
                return false;
            }
            if (u->prev != before) {
                *why = "record " + std::to_string(i) + " has a back link that does not match its list";
                return false;
            }
            listed[i - 1] = 1;
            before        = u;
        }
        if (before != list.tail) {
            *why = "a list does not end at its saved tail";
            return false;
        }
    }
    // A marked record outside the lists is the turret of a listed unit.
    std::vector<uint8_t> turret(marks.size(), 0);
    for (size_t t = 0; t < marks.size(); ++t) {
        const CUnit* base = unit_by_index(static_cast<uint32_t>(t + 1));
        if (listed[t] != 0 && base->subunit != nullptr) {
            turret[unit_index(base->subunit) - 1] = 1;
        }
    }
    for (size_t s = 0; s < marks.size(); ++s) {
        if (marks[s] != 0 && listed[s] == 0 && turret[s] == 0) {
            *why = "record " + std::to_string(s + 1) + " was saved but is in no list";
            return false;
        }
    }
    return true;
}

bool check_player_lists(const std::vector<uint8_t>& marks, std::string* why) {
    std::vector<uint8_t> seen(marks.size(), 0);
    for (int p = 0; p < player_head_count(); ++p) {
        const CUnit* before = nullptr;
        for (CUnit* u = first_player_unit(p); u != nullptr; u = u->player_next) {
            const uint32_t i = unit_index(u);
            if (marks[i - 1] == 0 || seen[i - 1] != 0 || u->player_prev != before) {
                *why = "the unit list of player " + std::to_string(p) + " is broken at record " +
                       std::to_string(i);
                return false;
            }
            seen[i - 1] = 1;
            before      = u;
        }
    }
    return true;
}

bool check_cloak_list(const std::vector<uint8_t>& marks, std::string* why) {
    std::vector<uint8_t> seen(marks.size(), 0);
    for (CUnit* u = cloak_list_head; u != nullptr; u = u->cloak_next) {
        const uint32_t i = unit_index(u);
        if (marks[i - 1] == 0 || seen[i - 1] != 0) {
            *why = "the cloak list is broken at record " + std::to_string(i);
            return false;
        }
        seen[i - 1] = 1;
    }
    return true;
}

bool read_unit_ref(FILE* file, CUnit** out) {
    uint32_t id = 0;
    if (!read_saved_u32(file, &id)) {
        return false;
    }
    const uint32_t index = unit_id_index(id, static_cast<uint32_t>(unit_table.id_shift));
    if (id != 0 && (index == 0 || index > static_cast<uint32_t>(unit_table.capacity))) {
        return false;
    }
    *out = id == 0 ? nullptr : unit_by_index(index);
    return true;
}

// The 320-byte record of versions 1 and 2 in the 336-byte form, its missing bytes 0, and its buildings' old
// "no research" numbers made the current ones.
void widen_old_record(const uint8_t* old_record, uint8_t* record) {
    std::memcpy(record, old_record, kOldCutAt);
    std::memset(record + kOldCutAt, 0, kOldCutLength);
    std::memcpy(record + kOldCutAt + kOldCutLength, old_record + kOldCutAt, kOldUnitSavedSize - kOldCutAt);
}

// The little-endian slot number in front of a saved record.
void put_slot(uint8_t* out, uint32_t slot) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(slot >> (8 * i));
    }
}

uint32_t slot_at(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
           (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

// A free record that holds nothing but its generation and its free-list links: one never taken, or one
// cleared when its unit went.
bool blank_free_record(const CUnit* u) {
    uint8_t bytes[sizeof(CUnit)];
    std::memcpy(bytes, static_cast<const void*>(u), sizeof bytes);
    bytes[offsetof(CUnit, generation)] = 0;
    std::memset(bytes + offsetof(CUnit, prev), 0, sizeof u->prev);
    std::memset(bytes + offsetof(CUnit, next), 0, sizeof u->next);
    return std::all_of(bytes, bytes + sizeof bytes, [](uint8_t b) { return b == 0; });
}

}  // namespace

uint32_t mark_units_in_use(uint8_t* marks, int32_t capacity) {
    std::memset(marks, 0, static_cast<size_t>(capacity));
    uint32_t count = 0;
    auto     mark  = [&](const CUnit* u) {
        const uint32_t i = unit_index(u);
        if (i != 0 && i <= static_cast<uint32_t>(capacity) && marks[i - 1] == 0) {
            marks[i - 1] = 1;
            ++count;
        }
    };
    for (const RecordList<CUnit>* list : kLists) {
        for (const CUnit* u = list->head; u != nullptr; u = u->next) {
            mark(u);
            if (u->subunit != nullptr && (units_dat.flags[u->subunit->unit_type] & kTypeSubunit)) {
                mark(u->subunit);
            }
        }
    }
    return count;
}

bool save_units(FILE* file, std::string* error) {
    if (unit_table.records == nullptr) {
        return save_refusal(error, "units: the table is not set up");
    }
    if (!define_unit_layouts()) {
        return save_refusal(error, "units: the saved layout cannot be defined");
    }
    const int32_t        capacity = unit_table.capacity;
    std::vector<uint8_t> marks(static_cast<size_t>(capacity));
    const uint32_t       count = mark_units_in_use(marks.data(), capacity);
    if (write_compressed_block(marks.data(), marks.size(), file) == 0 || !write_saved_u32(file, count)) {
        return save_refusal(error, "units: the use marks cannot be written");
    }
    if (count > 0) {
        const size_t         entry = kSlotSize + kUnitSavedSize;
        std::vector<uint8_t> block(entry * count);
        uint8_t*             out = block.data();
        for (uint32_t slot : marked_slots(marks)) {
            put_slot(out, slot - 1);
            const SavedUnit saved  = unit_refs_to_saved(unit_by_index(slot), true);
            uint8_t*        record = out + kSlotSize;
            out                    = pack_saved_record(kUnitLayout, &saved, record, saved_unit_types());
            // The minimap's blink of an attacked unit is the local player's picture, not the game: a save
            // keeps none, so that saving the game restored from it gives the same record again.
            record[kSavedBlinkTimer]  = 0;
            record[kSavedBlinkColour] = 0;
        }
        if (write_counted_block(block.data(), static_cast<uint32_t>(block.size()), count, file) != 1) {
            return save_refusal(error, "units: the records cannot be written");
        }
    }
    bool ok = write_saved_u32(file, save_cloak_list_head());
    for (const RecordList<CUnit>* list : kLists) {
        ok = ok && write_saved_u32(file, unit_to_id(list->head));
    }
    for (const RecordList<CUnit>* list : kLists) {
        ok = ok && write_saved_u32(file, unit_to_id(list->tail));
    }
    for (int p = 0; p < player_head_count(); ++p) {
        ok = ok && write_saved_u32(file, unit_to_id(first_player_unit(p)));
    }
    return ok ? true : save_refusal(error, "units: the list heads cannot be written");
}

bool save_unit_extras(FILE* file, std::string* error, uint32_t layout) {
    if (unit_table.records == nullptr || !define_unit_layouts()) {
        return save_refusal(error, "unit extras: the table is not set up");
    }
    std::vector<uint8_t> marks(static_cast<size_t>(unit_table.capacity));
    const uint32_t       count = mark_units_in_use(marks.data(), unit_table.capacity);
    if (!write_saved_u32(file, count)) {
        return save_refusal(error, "unit extras: the count cannot be written");
    }
    const uint32_t per_record = record_extras_size(kUnitLayout);
    if (count != 0 && per_record != 0) {
        std::vector<uint8_t> extras(static_cast<size_t>(per_record) * count);
        uint8_t*             cursor = extras.data();
        for (uint32_t slot : marked_slots(marks)) {
            const SavedUnit saved = unit_refs_to_saved(unit_by_index(slot), true);
            write_record_extras(kUnitLayout, &saved, 1, cursor, extras.data() + extras.size(),
                                saved_unit_types());
        }
        if (write_compressed_block(extras.data(), extras.size(), file) == 0) {
            return save_refusal(error, "unit extras: the block cannot be written");
        }
    }
    // The free records: the order of their list decides which record the next unit takes, and their
    // generations the ids the next units get. The classic record keeps neither.
    std::vector<uint32_t> free_order;
    for (const CUnit* u = unit_table.free_list.head;
         u != nullptr && free_order.size() < static_cast<size_t>(unit_table.capacity); u = u->next) {
        free_order.push_back(unit_index(u));
    }
    std::vector<uint8_t> generations(static_cast<size_t>(unit_table.capacity));
    for (int32_t i = 1; i <= unit_table.capacity; ++i) {
        // Read in place: the save writes no record, and asking by index would count each as written.
        generations[static_cast<size_t>(i - 1)] = unit_table.records[i].generation;
    }
    // A record whose unit went keeps that unit's fields (outside the games that clear it), and the next unit
    // in it takes over those its set-up leaves alone: its weapon cooldowns, order timer, speed. Every free
    // record that is not blank goes in whole: slot, classic record and its extras.
    std::vector<uint8_t> kept;
    uint32_t             kept_count = 0;
    const size_t         entry      = kSlotSize + kUnitSavedSize + per_record;
    for (uint32_t slot : free_order) {
        const CUnit* u = unit_by_index(slot);
        if (blank_free_record(u)) {
            continue;
        }
        kept.resize(kept.size() + entry);
        uint8_t* out = kept.data() + kept.size() - entry;
        put_slot(out, slot);
        const SavedUnit saved = unit_refs_to_saved(u, false);
        out                   = pack_saved_record(kUnitLayout, &saved, out + kSlotSize, saved_unit_types());
        write_record_extras(kUnitLayout, &saved, 1, out, kept.data() + kept.size(), saved_unit_types());
        ++kept_count;
    }
    if (!write_index_list(file, free_order, layout >= kSaveLayoutSpans) ||
        write_compressed_block(generations.data(), generations.size(), file) == 0 ||
        !write_saved_u32(file, kept_count) ||
        (kept_count != 0 && write_compressed_block(kept.data(), kept.size(), file) == 0)) {
        return save_refusal(error, "unit extras: the free records cannot be written");
    }
    // The power list stays as it is in the game that saves: its head and whether the power of the buildings
    // is to be worked out again (the sources' links and field sprites are in their records).
    if (!write_saved_u32(file, unit_to_id(power_list_head())) ||
        !write_saved_u32(file, power_is_dirty() ? 1 : 0)) {
        return save_refusal(error, "unit extras: the power list cannot be written");
    }
    return true;
}

bool load_units(FILE* file, int version, std::string* error) {
    reset_unit_table();
    // The load writes records in any order: until it is finished the whole table counts as written, so that
    // a refused load's reset sets every record again.
    unit_table.untouched = {};
    finder_reset();
    unit_table_emptied.raise({});
    pending = {};
    if (!define_unit_layouts()) {
        return refuse_load(error, "the saved layout cannot be defined");
    }
    const int32_t        capacity = unit_table.capacity;
    std::vector<uint8_t> marks(static_cast<size_t>(capacity));
    uint32_t             count = 0;
    if (read_compressed_block(marks.data(), marks.size(), file) != 1) {
        return refuse_load(error, "the use marks are short or damaged");
    }
    if (!read_saved_u32(file, &count)) {
        return refuse_load(error, "the record count is missing");
    }
    uint32_t set = 0;
    for (uint8_t m : marks) {
        if (m > 1) {
            return refuse_load(error, "a use mark is neither 0 nor 1");
        }
        set += m;
    }
    if (count != set) {
        return refuse_load(
            error, std::to_string(count) + " records are counted but " + std::to_string(set) + " are marked");
    }

    // The list links of the records are resolved with them; the lists are checked once all are in.
    unit_table.free_list = {};
    for (int32_t i = 1; i <= capacity; ++i) {
        CUnit* u = unit_by_index(static_cast<uint32_t>(i));
        u->prev = u->next = nullptr;
    }
    std::vector<CUnit*> in_finder;
    if (count > 0) {
        const uint32_t       record_size = version > 2 ? kUnitSavedSize : kOldUnitSavedSize;
        const size_t         entry       = kSlotSize + record_size;
        std::vector<uint8_t> block(entry * count);
        if (read_compressed_block(block.data(), block.size(), file) != 1) {
            return refuse_load(error, "the record block is short or damaged");
        }
        uint32_t previous = 0;
        uint8_t  record[kUnitSavedSize];
        for (uint32_t n = 0; n < count; ++n) {
            const uint8_t* in = block.data() + entry * n;
            const uint32_t s  = slot_at(in);
            if (s >= static_cast<uint32_t>(capacity)) {
                return refuse_load(error, "slot " + std::to_string(s) + " lies past the table of " +
                                              std::to_string(capacity));
            }
            if (marks[s] == 0 || (n > 0 && s + 1 <= previous)) {
                return refuse_load(error, "slot " + std::to_string(s) + " is not marked or out of order");
            }
            previous = s + 1;
            if (version > 2) {
                std::memcpy(record, in + kSlotSize, kUnitSavedSize);
            } else {
                widen_old_record(in + kSlotSize, record);
            }
            SavedUnit saved{};
            unpack_saved_record(kUnitLayout, record, &saved, saved_unit_types());
            if (version <= 2) {
                renumber_old_research(saved);
            }
            CUnit*      u = unit_by_index(s + 1);
            std::string why;
            if (!unit_refs_from_saved(saved, u, true, &why)) {
                return refuse_load(error, "record " + std::to_string(s + 1) + ": " + why);
            }
            pending.slots.push_back(s + 1);
            if (u->finder_left >= 0) {
                in_finder.push_back(u);
            }
        }
    }

    CUnit* cloak_head = nullptr;
    CUnit* ends[2 * kListCount];
    bool   ok = read_unit_ref(file, &cloak_head);
    for (CUnit*& end : ends) {
        ok = ok && read_unit_ref(file, &end);
    }
    for (int p = 0; ok && p < player_head_count(); ++p) {
        ok = read_unit_ref(file, player_unit_head_slot(p));
    }
    if (!ok) {
        return refuse_load(error, "the list heads are missing or name no unit slot");
    }
    for (int l = 0; l < kListCount; ++l) {
        kLists[l]->head = ends[l];
        kLists[l]->tail = ends[kListCount + l];
    }
    load_cloak_list_head(unit_to_id(cloak_head));
    std::vector<uint8_t> listed(marks.size(), 0);
    std::string          why;
    if (!check_lists(marks, listed, &why) || !check_player_lists(marks, &why) ||
        !check_cloak_list(marks, &why)) {
        return refuse_load(error, why);
    }

    // The free list in table order by the list rule, as a fresh table links it, until the extension record
    // puts back its saved order.
    pending.marks = marks;
    for (int32_t i = 1; i <= capacity; ++i) {
        if (marks[static_cast<size_t>(i - 1)] == 0) {
            list_link_behind_head(unit_table.free_list, unit_by_index(static_cast<uint32_t>(i)));
        }
    }
    finder_restore_units(in_finder.data(), in_finder.size());
    for (CUnit* u : in_finder) {
        if (u->status & kUnitGroundedBuilding) {
            mark_building_footprint_at(
                u, normalise_coordinate(u->sprite != nullptr ? u->sprite->x : u->position_x),
                normalise_coordinate(u->sprite != nullptr ? u->sprite->y : u->position_y));
        }
        unit_restored_to_finder.raise({u});
    }
    return true;
}

bool load_unit_extras(FILE* file, std::string* error, uint32_t layout) {
    const bool with_power_list = layout >= 3;
    uint32_t   count           = 0;
    if (!read_saved_u32(file, &count)) {
        return refuse_load(error, "the extension record's count is missing");
    }
    if (count != pending.slots.size()) {
        return refuse_load(error, "the extension record is for " + std::to_string(count) + " records, not " +
                                      std::to_string(pending.slots.size()));
    }
    const uint32_t per_record = record_extras_size(kUnitLayout);
    pending.extras.assign(static_cast<size_t>(per_record) * count, 0);
    if (!pending.extras.empty() &&
        read_compressed_block(pending.extras.data(), pending.extras.size(), file) != 1) {
        return refuse_load(error, "the extension record is short or damaged");
    }
    pending.has_extras = true;

    // The free list in its saved order: every record not saved, each once.
    const int32_t         capacity = unit_table.capacity;
    std::vector<uint32_t> free_order;
    std::vector<uint8_t>  generations(static_cast<size_t>(capacity));
    if (!read_index_list(file, static_cast<size_t>(capacity), free_order, layout >= kSaveLayoutSpans) ||
        read_compressed_block(generations.data(), generations.size(), file) != 1) {
        return refuse_load(error, "the free records are missing, short or damaged");
    }
    const size_t free_count = static_cast<size_t>(capacity) - pending.slots.size();
    if (free_order.size() != free_count) {
        return refuse_load(error, "the free list holds " + std::to_string(free_order.size()) +
                                      " records, not " + std::to_string(free_count));
    }
    std::vector<uint8_t> seen(static_cast<size_t>(capacity), 0);
    for (uint32_t slot : free_order) {
        if (slot == 0 || slot > static_cast<uint32_t>(capacity) || pending.marks[slot - 1] != 0 ||
            seen[slot - 1] != 0) {
            return refuse_load(error, "the free list names record " + std::to_string(slot) +
                                          ", which is past the table, in use or named twice");
        }
        seen[slot - 1] = 1;
    }
    uint32_t kept_count = 0;
    if (!read_saved_u32(file, &kept_count) || kept_count > free_count) {
        return refuse_load(error, "the count of kept free records is missing or too large");
    }
    const size_t         entry = kSlotSize + kUnitSavedSize + per_record;
    std::vector<uint8_t> kept(entry * kept_count);
    if (kept_count != 0 && read_compressed_block(kept.data(), kept.size(), file) != 1) {
        return refuse_load(error, "the kept free records are short or damaged");
    }
    std::vector<uint8_t> filled(static_cast<size_t>(capacity), 0);
    for (uint32_t n = 0; n < kept_count; ++n) {
        const uint8_t* in   = kept.data() + entry * n;
        const uint32_t slot = slot_at(in);
        if (slot == 0 || slot > static_cast<uint32_t>(capacity) || seen[slot - 1] == 0 ||
            filled[slot - 1] != 0) {
            return refuse_load(error, "a kept free record names record " + std::to_string(slot) +
                                          ", which is not free or kept twice");
        }
        filled[slot - 1] = 1;
        SavedUnit      saved{};
        const uint8_t* extras = unpack_saved_record(kUnitLayout, in + kSlotSize, &saved, saved_unit_types());
        std::string    why;
        if (!read_record_extras(kUnitLayout, &saved, 1, extras, in + entry, saved_unit_types()) ||
            !unit_refs_from_saved(saved, unit_by_index(slot), false, &why)) {
            return refuse_load(error, "kept free record " + std::to_string(slot) + ": " + why);
        }
        unit_wide_fields_from_saved(saved, unit_by_index(slot));
    }
    unit_table.free_list = {};
    for (uint32_t slot : free_order) {
        CUnit* u      = unit_by_index(slot);
        u->generation = generations[slot - 1];
        list_append(unit_table.free_list, u);
    }
    if (with_power_list) {
        uint32_t dirty = 0;
        if (!read_unit_ref(file, &pending.power_head) || !read_saved_u32(file, &dirty) || dirty > 1) {
            return refuse_load(error, "the power list is missing or names no unit slot");
        }
        if (pending.power_head != nullptr && pending.marks[unit_index(pending.power_head) - 1] == 0) {
            return refuse_load(error, "the power list's head is a free record");
        }
        pending.has_power_list = true;
        pending.power_dirty    = dirty != 0;
    }
    return true;
}

void forget_units_load() {
    pending = {};
}

bool finish_units_load(std::string* error, bool power_later) {
    count_units_in_use();
    if (pending.has_extras) {
        const uint8_t* cursor = pending.extras.data();
        const uint8_t* end    = cursor + pending.extras.size();
        for (uint32_t slot : pending.slots) {
            CUnit*    u     = unit_by_index(slot);
            SavedUnit saved = unit_refs_to_saved(u, true);
            if (!read_record_extras(kUnitLayout, &saved, 1, cursor, end, saved_unit_types())) {
                return refuse_load(error, "the extension record is short");
            }
            if (saved.order_id >= kOrderRoom || saved.secondary_order_id >= kOrderRoom) {
                return refuse_load(error,
                                   "record " + std::to_string(slot) + ": an order lies past the order table");
            }
            unit_wide_fields_from_saved(saved, u);
        }
    }
    // The records were filled from bytes: the reference index is built afresh from them, and the span of
    // records still as the reset left them is found again.
    invalidate_unit_reference_index();
    find_untouched_units();
    const PendingLoad loaded = pending;
    pending                  = {};
    if (loaded.has_power_list) {
        if (!restore_power_list(loaded.power_head, loaded.power_dirty)) {
            return refuse_load(error, "the power list loops, breaks its back links or holds no power source");
        }
        saved_units_read.raise({true});
        return true;
    }
    // A save that kept no power list kept no field sprites either: every completed source is linked again
    // with a new one.
    if (!power_later) {
        saved_units_read.raise({false});
    }
    return true;
}
