/*
 * Turns unit records into a position-independent saved form and back: pointers become numbers
 * (slot ids, table indexes, byte offsets) and the plain runs are copied byte for byte. A record
 * travels either through a SavedUnit, filled first and laid out in bytes afterwards, or straight
 * from record to bytes by the routine that takes tables prepared once for many units. Both routes
 * use the same choice of arm, made from the unit's type, to decide how the three variant blocks
 * are read. Loading goes the other way with the same choices, checks each reference against its
 * table and clears the record when one fails. The unit tables therefore have to stand before
 * records are loaded, since references resolve to slot addresses. Two small hashes at the end
 * condense the visible units' state into one number.
 */
#include "units/save/CUnitRefs.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "base/UnitId.h"
#include "base/engine_capacities.h"
#include "motion/COrder.h"
#include "motion/CThingy.h"
#include "pathing/Sai_path.h"
#include "platform/little_endian.h"
#include "port/formats/port_formats.h"
#include "sprites/CSprite.h"
#include "units/core/AiUnitRecord.h"
#include "units/core/UnitStepState.h"
#include "units/core/UnitTypeRules.h"
#include "units/finder/UnitFinder.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"

namespace {

// Numbers under which the three layouts are registered. The unit layout names the other two by
// number in its entries at 176 and 200, so the three must stay distinct and agree with those
// entries.
constexpr uint32_t kUnitLayout     = 4;
constexpr uint32_t kCargoLayout    = 5;
constexpr uint32_t kResearchLayout = 6;
// The current ids that mean "nothing in research", and below them the ids an older numbering used
// for the same thing. renumber_old_research turns 24 into 44 and 46 into 61.
constexpr uint16_t kNoUpgrade      = 61;
constexpr uint16_t kNoTech         = 44;
constexpr uint16_t kOldNoTech      = 24;
constexpr uint16_t kOldNoUpgrade   = 46;

// The raw runs copied byte for byte lie together in the record, as in the classic one.
static_assert(offsetof(CUnit, movement_type) - offsetof(CUnit, movement_flags) == 7);
// The owner is the last byte of the 33-byte run copied from halt_x, which is why the loader can
// read it as speed_run[32] before anything is copied.
static_assert(offsetof(CUnit, owner) - offsetof(CUnit, halt_x) == 32);
static_assert(offsetof(CUnit, reserved_1) + 2 - offsetof(CUnit, order_state) == 6);
static_assert(offsetof(CUnit, spell_cooldown) - offsetof(CUnit, order_timer) == 3);
// From order_state to spell_cooldown makes 10 bytes in one piece, the 6 of the order run followed
// by the 4 of the cooldown run. write_form copies both with a single 10-byte copy and depends on
// this.
static_assert(offsetof(CUnit, spell_cooldown) - offsetof(CUnit, order_state) == 9);
static_assert(offsetof(CUnit, generation) - offsetof(CUnit, order_queue_count) == 33);
static_assert(offsetof(CUnit, previous_hit_points) - offsetof(CUnit, hp_gain) == 6);
static_assert(offsetof(CUnit, secondary_order_position) - offsetof(CUnit, status) == 12);
static_assert(offsetof(CUnit, area_hit_timer) - offsetof(CUnit, path_collision_interval) == 23);
// The record has 18 bytes here, from dot_source_player through the two of attack_sequence, while
// the saved run is 20 bytes wide. The writers set the two left over to zero.
static_assert(offsetof(CUnit, attack_sequence) - offsetof(CUnit, dot_source_player) == 16);
static_assert(offsetof(CUnit, repulse_y) - offsetof(CUnit, air_strength) == 23);
// The blocks are also addressed as arrays of 64-bit words: four in the first, three in the second,
// two in the third. Code below reaches words[3], words[2] and words[1] of them, the last word of
// each block.
static_assert(sizeof(CUnit::variant1) == 32 && sizeof(CUnit::variant2) == 24 &&
              sizeof(CUnit::variant3) == 16);

// One table row: the byte offset in the saved form, the place in SavedUnit, the width in saved
// bytes and the kind of conversion. The closing 0 means that no nested layout is named, so rows
// that need one are written out by hand.
#define SAVED(offset, field, width, kind) \
    { offset, offsetof(SavedUnit, field), width, kind, 0 }

// One cargo entry: a 4-byte value in memory saved as a 2-byte word. Eight of them take the 16
// bytes from 176 to 191; the high halves travel in the extras.
const SavedField kCargoFields[] = {{0, 0, 2, kSavedWideWord, 0}};

// Two ids of one byte each and two raw bytes, together the 4 bytes of the union at 200. The ids
// are wider in memory, and their high bytes travel in the extras.
const SavedField kResearchFields[] = {
    {0, offsetof(SavedResearchArm, tech), 1, kSavedWideByte, 0},
    {1, offsetof(SavedResearchArm, upgrade), 1, kSavedWideByte, 0},
    {2, offsetof(SavedResearchArm, raw), 2, kSavedRaw, 0},
};

// The rows leave no gap: each offset is the one before plus its width, as in 44 + 33 = 77, and the
// last run ends at 312 + 24 = 336. The same offsets stand as plain numbers in write_saved_unit and
// write_form, so a field that moves has to move in all three places.
const SavedField kUnitFields[] = {
    SAVED(0, prev, 4, kSavedSigned32),
    SAVED(4, next, 4, kSavedSigned32),
    SAVED(8, hit_points, 4, kSavedRaw),
    SAVED(12, sprite, 4, kSavedSigned32),
    SAVED(16, move_target_x, 2, kSavedSigned16),
    SAVED(18, move_target_y, 2, kSavedSigned16),
    SAVED(20, move_target_unit, 4, kSavedSigned32),
    SAVED(24, next_waypoint_x, 2, kSavedSigned16),
    SAVED(26, next_waypoint_y, 2, kSavedSigned16),
    SAVED(28, next_target_waypoint_x, 2, kSavedSigned16),
    SAVED(30, next_target_waypoint_y, 2, kSavedSigned16),
    SAVED(32, mover_run, 8, kSavedRaw),
    SAVED(40, position_x, 2, kSavedSigned16),
    SAVED(42, position_y, 2, kSavedSigned16),
    SAVED(44, speed_run, 33, kSavedRaw),
    SAVED(77, order_id, 1, kSavedWideByte),
    SAVED(78, order_run, 6, kSavedRaw),
    SAVED(84, cooldown_run, 4, kSavedRaw),
    SAVED(88, order_target_x, 2, kSavedSigned16),
    SAVED(90, order_target_y, 2, kSavedSigned16),
    SAVED(92, order_target_unit, 4, kSavedSigned32),
    SAVED(96, shields, 4, kSavedRaw),
    SAVED(100, unit_type, 2, kSavedRaw),
    SAVED(102, reserved_2, 2, kSavedRaw),
    SAVED(104, player_prev, 4, kSavedSigned32),
    SAVED(108, player_next, 4, kSavedSigned32),
    SAVED(112, subunit, 4, kSavedSigned32),
    SAVED(116, order_queue_head, 4, kSavedSigned32),
    SAVED(120, order_queue_tail, 4, kSavedSigned32),
    SAVED(124, auto_target, 4, kSavedUnsigned32),
    SAVED(128, connected_unit, 4, kSavedSigned32),
    SAVED(132, counter_run, 34, kSavedRaw),
    SAVED(166, secondary_order_id, 1, kSavedWideByte),
    SAVED(167, overlay_state, 1, kSavedRaw),
    SAVED(168, gain_run, 8, kSavedRaw),
    {176, offsetof(SavedUnit, loaded_units), 8, kSavedArray, kCargoLayout},
    SAVED(192, first_words[0], 4, kSavedSigned32),
    SAVED(196, first_words[1], 4, kSavedSigned32),
    {200, offsetof(SavedUnit, first_word3), 4, kSavedUnion, kResearchLayout},
    SAVED(204, first_word4, 4, kSavedRaw),
    SAVED(208, second_word1, 4, kSavedSplit),
    SAVED(212, second_words[0], 4, kSavedSigned32),
    SAVED(216, second_words[1], 4, kSavedSigned32),
    SAVED(220, status_run, 16, kSavedRaw),
    SAVED(236, current_build_unit, 4, kSavedUnsigned32),
    SAVED(240, cloak_prev, 4, kSavedSigned32),
    SAVED(244, cloak_next, 4, kSavedSigned32),
    SAVED(248, third_word1, 4, kSavedSplit),
    SAVED(252, third_word2, 4, kSavedSigned32),
    SAVED(256, path, 4, kSavedSigned32),
    SAVED(260, path_run, 24, kSavedRaw),
    SAVED(284, dot_source_unit, 4, kSavedSigned32),
    SAVED(288, effect_run, 20, kSavedRaw),
    SAVED(308, ai, 4, kSavedUnsigned32),
    SAVED(312, tail_run, 24, kSavedRaw),
};

#undef SAVED

// --- which arm a unit's variant blocks take ---------------------------------------------------------------

enum class FirstArm : uint8_t { building, worker, hangar_owner, hangar_child };
// Which meaning the second block has. The names matter to saving because they tell which of its
// three words hold a pointer to be numbered and which hold raw bytes.
enum class SecondArm : uint8_t { plain, worker, position, resource, linked_unit, effect, field_sprite };
// The first block as a unit's saved form writes it: the building arm's add-on word is a reference for a
// building type (building_type), and for any other type only while the unit is a grounded building.
enum class FirstForm : uint8_t { building_arm, worker, hangar_owner, hangar_child, building_type };
// The two rally arms both save a point; they differ in the word after it, which is a unit
// reference for rally_unit and a raw number for rally_point.
enum class ThirdArm : uint8_t { rally_point, rally_unit, power_links };

bool is_hangar_owner_type(int type) {
    return type == 72 || type == 81 || type == 82 || type == 83;
}
bool is_hangar_child(int type) {
    return type == 73 || type == 85;
}
// For these types the first word of the second block is a pointer to a CThingy, saved as its table
// index. A type missing here would have the low half of that pointer saved as a raw number.
bool is_effect_type(int type) {
    return type == 1 || type == 16 || type == 99 || type == 100 || type == 104;
}
// The types whose third block keeps a unit pointer beside the rally point. The writer asks through
// third_arm and the loader asks directly, so both sides change together when a number is added.
bool is_rally_type(int type) {
    switch (type) {
        case 106:
        case 111:
        case 113:
        case 114:
        case 130:
        case 131:
        case 132:
        case 133:
        case 154:
        case 155:
        case 160:
        case 167:
            return true;
        default:
            return false;
    }
}

uint32_t type_flags(int type) {
    return unit_type_special_flags(type);
}

// The arms follow the saved layout's own choice (port_formats): the union at 200 is the 32-bit word for
// workers and hangar children, and the word at 208 splits for single items.
FirstArm first_arm(int type, uint32_t flags) {
    // The order of the tests decides when a type fits more than one: a hangar child is taken as
    // such whatever its flags say, and the worker flag goes before the list of hangar owners.
    if (is_hangar_child(type)) {
        return FirstArm::hangar_child;
    }
    if (flags & kTypeWorker) {
        return FirstArm::worker;
    }
    if (is_hangar_owner_type(type)) {
        return FirstArm::hangar_owner;
    }
    // Also the answer for types that are not buildings at all. That is why the add-on word cannot
    // be taken for a unit pointer on the strength of this arm alone; first_form and the status
    // flag settle that.
    return FirstArm::building;
}

// power_source: is_power_source(type), for a caller that has it already.
SecondArm second_arm(int type, uint32_t flags, bool power_source) {
    // The first match wins, so a single item takes the position arm even if it carries another
    // flag tested below, and a power source is recognised before a resource container.
    if (flags & kTypeSingleEntity) {
        return SecondArm::position;
    }
    if (flags & kTypeWorker) {
        return SecondArm::worker;
    }
    // For these two types the first word of the second block is a reference to another unit.
    if (type == 108 || type == 134) {
        return SecondArm::linked_unit;
    }
    if (is_effect_type(type)) {
        return SecondArm::effect;
    }
    if (power_source) {
        return SecondArm::field_sprite;
    }
    if (flags & kTypeResourceContainer) {
        return SecondArm::resource;
    }
    // Nothing in a plain block is known to be a pointer, so its three words are saved as raw
    // 4-byte numbers.
    return SecondArm::plain;
}

FirstArm first_arm(int type) {
    return first_arm(type, type_flags(type));
}
// Splits the building arm in two by the type's building flag, so that the writer knows from the
// form alone when the add-on word is a reference. With building_arm it still has to look at the
// unit's status.
FirstForm first_form(int type, uint32_t flags) {
    const FirstArm arm = first_arm(type, flags);
    if (arm == FirstArm::building) {
        return (flags & kTypeBuilding) != 0 ? FirstForm::building_type : FirstForm::building_arm;
    }
    // The cast relies on both enums giving these three arms the same values, which the assertion
    // below holds. An arm inserted in one enum must be inserted at the same place in the other.
    return static_cast<FirstForm>(arm);
}
static_assert(static_cast<int>(FirstForm::worker) == static_cast<int>(FirstArm::worker) &&
              static_cast<int>(FirstForm::hangar_owner) == static_cast<int>(FirstArm::hangar_owner) &&
              static_cast<int>(FirstForm::hangar_child) == static_cast<int>(FirstArm::hangar_child));
// A power source is tested first because its block holds two list links and no rally point. The
// loader asks in the same order.
ThirdArm third_arm(int type, bool power_source) {
    if (power_source) {
        return ThirdArm::power_links;
    }
    return is_rally_type(type) ? ThirdArm::rally_unit : ThirdArm::rally_point;
}
SecondArm second_arm(int type) {
    return second_arm(type, type_flags(type), is_power_source(type));
}

// --- numbers and pointers ---------------------------------------------------------------------------------

uint64_t unit_number(const void* pointer) {
    return unit_to_id(static_cast<const CUnit*>(pointer));
}
// The same number with the generations read from a copy the caller took once (null: from the records), and
// the table's place, size and id shift taken once.
struct RefNumbers {
    UnitRecordIds ids;

    uint64_t operator()(const void* pointer) const { return ids(static_cast<const CUnit*>(pointer)); }
};

RefNumbers ref_numbers(const uint8_t* generations) {
    return RefNumbers{unit_record_ids(generations)};
}

// A pointer kept in a raw 64-bit word of a variant block.
template <typename T>
T* word_pointer(const uint64_t& word) {
    // The bytes are copied rather than the word being read through a pointer of another type,
    // which the language's aliasing rules do not allow.
    T* p;
    std::memcpy(&p, &word, sizeof p);
    return p;
}
template <typename T>
void set_word_pointer(uint64_t& word, T* p) {
    // Writes just as many bytes as a pointer has. The rest of the word keeps its content, which is
    // zero while loading because the record has been cleared.
    std::memcpy(&word, &p, sizeof p);
}

// Takes four bytes by their place in memory, which on a little-endian machine are the low half of
// the word when the offset is 0.
uint32_t low_bytes(const uint64_t& word, uint32_t offset = 0) {
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&word) + offset, 4);
    return v;
}
// The other four bytes of the word stay as they are. After loading they are zero, even for a
// negative number, and this does no harm to a later save, which reads the low four bytes and
// extends the sign again.
void put_low_bytes(uint64_t& word, uint32_t v, uint32_t offset = 0) {
    std::memcpy(reinterpret_cast<uint8_t*>(&word) + offset, &v, 4);
}

// A raw saved word is held sign-extended in its 64-bit slot; its 4 bytes are what travels.
uint64_t raw_number(uint32_t v) {
    // For example 0xFFFFFFFE becomes 0xFFFFFFFFFFFFFFFE here, and put32_at cuts it back to
    // 0xFFFFFFFE. The widening makes the slot agree with the signed 32-bit kind that the layout
    // gives these words.
    return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v)));
}

uint64_t path_number(const PathRecord* path) {
    // 0 stands for no path. It is also the answer while no path table exists, as there is then no
    // base to count from.
    if (path == nullptr || path_records == nullptr) {
        return 0;
    }
    // The classic byte offset of the record, counted from one record before the table so that the first
    // record is not mistaken for none.
    return static_cast<uint64_t>(path - path_records + 1) * kPathRecordSize;
}

// --- loading: every number is checked against its table ----------------------------------------------------

class Resolver {
public:
    // Turns saved numbers back into pointers. Each lookup returns false for a number its table
    // cannot hold, and the text goes to `error`, which may be null. Callers chain the lookups with
    // &&, so after one failure the following ones do not run and its text stays.
    explicit Resolver(std::string* error) : error_(error) {}

    bool unit(uint64_t number, CUnit** out, const char* what) {
        // The slot index alone picks the record; the generation in the upper bits of the id is not
        // compared here. An id with generation bits but index 0 is refused, while the plain number
        // 0 means no unit.
        const UnitId   id    = static_cast<UnitId>(number);
        const uint32_t index = unit_id_index(id, static_cast<uint32_t>(unit_table.id_shift));
        if (number > 0xFFFFFFFFull ||
            (id != 0 && (index == 0 || index > static_cast<uint32_t>(unit_table.capacity)))) {
            return fail(std::string(what) + " names no unit slot");
        }
        *out = id == 0 ? nullptr : unit_by_index(index);
        return true;
    }
    // For fields declared as UnitRef. The number is resolved into a plain pointer first, so a
    // refused number leaves the field untouched.
    bool unit(uint64_t number, UnitRef* out, const char* what) {
        CUnit* p = nullptr;
        if (!unit(number, &p, what)) {
            return false;
        }
        *out = p;
        return true;
    }
    bool order(uint64_t number, COrder** out, const char* what) {
        // The number is cut to 32 bits here, so the test below looks at the full 64 bits as well:
        // 0x100000001 would otherwise pass for entry 1. Indexes count from 1, entry 1 being
        // records[0], to leave 0 for none.
        const uint32_t index = static_cast<uint32_t>(number);
        if (number > 0xFFFFFFFFull || index > static_cast<uint32_t>(order_pool.capacity)) {
            return fail(std::string(what) + " names no order entry");
        }
        *out = index == 0 ? nullptr : &order_pool.records[index - 1];
        return true;
    }
    // The lookup itself tells whether the sprite exists: a null answer for an index other than 0
    // is a failure. The upper limit is that of a signed int, the type the lookup takes. Here the
    // output is written before the check, so after a failure it must not be used.
    bool sprite(uint64_t number, CSprite** out, const char* what) {
        const uint32_t index = static_cast<uint32_t>(number);
        *out                 = index == 0 ? nullptr : sprite_from_index(static_cast<int>(index));
        if (number > 0x7FFFFFFFull || (index != 0 && *out == nullptr)) {
            return fail(std::string(what) + " names no sprite");
        }
        return true;
    }
    // The same counting from 1 as for orders. A number other than 0 is also refused when the table
    // has no records, since its address would be computed from a null base.
    bool thingy(uint64_t number, CThingy** out) {
        const uint32_t index = static_cast<uint32_t>(number);
        if (number > 0xFFFFFFFFull || index > static_cast<uint32_t>(thingy_table.capacity) ||
            (index != 0 && thingy_table.records == nullptr)) {
            return fail("the effect names no effect object");
        }
        *out = index == 0 ? nullptr : &thingy_table.records[index - 1];
        return true;
    }
    bool path(uint64_t number, PathRecord** out) {
        if (number == 0) {
            *out = nullptr;
            return true;
        }
        // Undoes path_number: the first record was saved as one record size and divides back to 1,
        // which is path_records[0]. A multiple of the size that is not 0 gives at least 1, so the
        // subtraction below cannot go under the table.
        const uint64_t record = number / kPathRecordSize;
        if (number % kPathRecordSize != 0 || record > static_cast<uint64_t>(path_record_capacity) ||
            path_records == nullptr) {
            return fail("the path names no path record");
        }
        *out = &path_records[record - 1];
        return true;
    }
    // A computer player's link: its kind (1 to 4) above bit 16, or bit 24 once the pools reach 65,536
    // records, and its number in that kind's pool. The link itself is not taken from here: the computer
    // players' chunk, loaded after the unit table, replaces the pools and gives every managed unit its link
    // back from the record that names the unit, so a pointer made now would point into the pool it replaces.
    bool ai_link(uint64_t number) {
        if (number == 0) {
            return true;
        }
        const int32_t  capacity = ai_unit_pool_capacity();
        // The shift has to follow the pool's capacity as the number's writer did. With a capacity
        // of 1,000, the number 0x20005 splits at bit 16 into kind 2 and record 5; with 65,536
        // records or more, the same pair is 0x2000005. Records count from 1, so a kind with record
        // 0 is refused.
        const int      shift    = capacity < 65536 ? 16 : 24;
        const uint64_t kind     = number >> shift;
        const uint64_t record   = number & ((uint64_t{1} << shift) - 1);
        if (number > 0xFFFFFFFFull || kind < kAiLinkGuard || kind > kAiLinkSoldier || record == 0 ||
            record > static_cast<uint64_t>(capacity)) {
            return fail("the computer-player record names no record of its pools");
        }
        return true;
    }
    // Always returns false, so that a check can report and leave in one statement.
    bool fail(const std::string& text) {
        if (error_ != nullptr) {
            *error_ = text;
        }
        return false;
    }

private:
    std::string* error_;
};

// Two ranges are valid: 0 to 227, and from 256 up to the smaller of the loaded type count and the
// room of the type tables. Numbers 228 to 255 are refused whatever the count is.
bool valid_unit_type(uint32_t type) {
    return type < 228 || (type >= 256 && static_cast<int32_t>(type) < unit_type_count() &&
                          type < static_cast<uint32_t>(kUnitTypeRoom));
}

// The variant blocks' words of the saved form, as SavedUnit holds them.
struct VariantWords {
    uint64_t first_words[2];
    // Eight bytes that hold either a 64-bit number or the bytes of a SavedResearchArm. Nothing in
    // them tells which, so a reader has to go by the unit's type.
    uint8_t  first_word3[8];
    uint8_t  first_word4[4];
    uint8_t  second_word1[8];
    uint64_t second_words[2];
    uint8_t  third_word1[8];
    uint64_t third_word2;
};

// The three variant blocks' saved words, from the arms the unit's type takes (form); ref numbers a unit.
// Inline: a walk over many units writes each one's form, and a call would read the tables again.
template <typename Ref>
[[gnu::always_inline]] inline void fill_variant_words(const CUnit* u, const UnitTypeSavedForm& form,
                                                      const Ref& ref, VariantWords* out) {
    VariantWords& v = *out;
    // First block: classic words 1..4 from the arm's fields.
    const auto&      v1 = u->variant1;
    // Used by the hangar owner and the building arms, which share the shape of two ids and two raw
    // bytes at 200.
    SavedResearchArm research{};
    switch (static_cast<FirstForm>(form.first)) {
        case FirstForm::worker:
            v.first_words[0] = ref(v1.worker.carried_powerup);
            // The worker's second word is not a known pointer, so its four bytes go out raw, as
            // does the start of the fourth word below.
            v.first_words[1] = raw_number(low_bytes(v1.words[1]));
            {
                const uint64_t target = ref(v1.worker.gather_target_unit);
                std::memcpy(v.first_word3, &target, 8);
            }
            std::memcpy(v.first_word4, &v1.words[3], 4);
            break;
        case FirstForm::hangar_child:
            v.first_words[0] = ref(v1.hangar_child.parent);
            v.first_words[1] = ref(v1.hangar_child.next);
            {
                const uint64_t prev = ref(v1.hangar_child.prev);
                std::memcpy(v.first_word3, &prev, 8);
            }
            std::memcpy(v.first_word4, &v1.words[3], 4);
            break;
        case FirstForm::hangar_owner:
            v.first_words[0] = ref(v1.hangar.inside_head);
            v.first_words[1] = ref(v1.hangar.outside_head);
            // The hangar's small counters borrow the fields of the research shape. After writing,
            // the inside count stands at byte 200, the reserved byte at 201, the outside count at
            // 202 and the fourth byte of the word at 203. The word's upper half follows at 204.
            research.tech    = v1.hangar.inside_count;
            research.upgrade = v1.hangar.reserved;
            research.raw[0]  = v1.hangar.outside_count;
            research.raw[1]  = reinterpret_cast<const uint8_t*>(&v1.words[2])[3];
            std::memcpy(v.first_word3, &research, sizeof research);
            std::memcpy(v.first_word4, reinterpret_cast<const uint8_t*>(&v1.words[2]) + 4, 4);
            break;
        case FirstForm::building_type:
        case FirstForm::building_arm:
        default:
            // A unit whose type has no building flag can still be a grounded building by its
            // status, and its add-on word is a unit pointer for just that time. Otherwise the word
            // is copied as raw bytes, since numbering it as a unit would lose its value.
            if (static_cast<FirstForm>(form.first) == FirstForm::building_type ||
                (u->status & kUnitGroundedBuilding)) {
                v.first_words[0] = ref(v1.building.addon);
            } else {
                v.first_words[0] = raw_number(low_bytes(v1.words[0]));
            }
            v.first_words[1] = raw_number(low_bytes(v1.words[1]));
            research.tech    = v1.building.tech_in_research;
            research.upgrade = v1.building.upgrade_in_research;
            research.raw[0]  = v1.building.spawn_timer;
            research.raw[1]  = v1.building.landing;
            std::memcpy(v.first_word3, &research, sizeof research);
            std::memcpy(v.first_word4, v1.building.reserved, 4);
            break;
    }

    // Second block.
    const auto& v2 = u->variant2;
    uint64_t    second1;
    const auto  arm = static_cast<SecondArm>(form.second);
    switch (arm) {
        case SecondArm::position: {
            // Both coordinates are kept here in full, 4 bytes each. They become 16-bit halves of
            // one 4-byte word when put_split writes them.
            const int32_t home[2] = {v2.powerup.home_x, v2.powerup.home_y};
            std::memcpy(v.second_word1, home, 8);
            v.second_words[0] = ref(v2.powerup.carrier);
            v.second_words[1] = raw_number(low_bytes(v2.words[2]));
            break;
        }
        case SecondArm::worker:
            second1           = ref(v2.worker.harvest_target);
            v.second_words[0] = ref(v2.worker.harvest_prev);
            v.second_words[1] = ref(v2.worker.harvest_next);
            std::memcpy(v.second_word1, &second1, 8);
            break;
        // The remaining arms differ in what their first word is: a unit, an effect object, a
        // sprite or a raw number. The other two words are raw, apart from the resource's second,
        // which heads its queue of waiting workers.
        default: {
            if (arm == SecondArm::linked_unit) {
                second1 = ref(v2.link.linked);
            } else if (arm == SecondArm::effect) {
                second1 = thingy_index(thingy_table, word_pointer<CThingy>(v2.words[0]));
            } else if (arm == SecondArm::field_sprite) {
                second1 = static_cast<uint64_t>(sprite_index(word_pointer<CSprite>(v2.words[0])));
            } else {
                second1 = raw_number(low_bytes(v2.words[0]));
            }
            std::memcpy(v.second_word1, &second1, 8);
            v.second_words[0] = arm == SecondArm::resource ? ref(v2.resource.first_waiting)
                                                           : raw_number(low_bytes(v2.words[1]));
            v.second_words[1] = raw_number(low_bytes(v2.words[2]));
            break;
        }
    }
    // Third block: the power list's two links, or a rally point and its unit.
    const auto& v3 = u->variant3;
    // Two links for a power source. Otherwise the point goes into the same eight bytes as two
    // 32-bit values, and the type alone decides whether the last word is numbered as a unit or
    // copied raw.
    if (static_cast<ThirdArm>(form.third) == ThirdArm::power_links) {
        const uint64_t first = ref(v3.links.first);
        std::memcpy(v.third_word1, &first, 8);
        v.third_word2 = ref(v3.links.second);
    } else {
        const int32_t rally[2] = {v3.rally.x, v3.rally.y};
        std::memcpy(v.third_word1, rally, 8);
        v.third_word2 = static_cast<ThirdArm>(form.third) == ThirdArm::rally_unit
                            ? ref(v3.rally.unit)
                            : raw_number(low_bytes(v3.words[1]));
    }
}

}  // namespace

bool define_unit_layouts() {
    // The count of layout changes at a definition that found all three as they stood and changed nothing:
    // while the count stands there, nothing has changed them since (each hash asks, from the walk's
    // threads too).
    static std::atomic<uint64_t> standing_at{0};
    // The acquire load pairs with the release store at the end of a successful definition, so a
    // thread that finds the count unchanged also sees what was done before that store.
    if (standing_at.load(std::memory_order_acquire) == saved_layouts_changes()) {
        return true;
    }
    // The first pass may change the layouts and with them the count, which then cannot be
    // recorded. If it moves the count from 7 to 10, the second pass finds 10 before and after and
    // records 10. Should the count move during the second pass too, nothing is recorded and the
    // next call goes through the definitions again.
    for (int pass = 0; pass < 2; ++pass) {
        const uint64_t before = saved_layouts_changes();
        // The two nested layouts come first, so that they exist when the unit layout that names
        // them is defined. A refusal stops the chain, and the count is not recorded.
        if (!define_saved_layout(kCargoLayout, 4, kCargoFields, 1) ||
            !define_saved_layout(kResearchLayout, sizeof(SavedResearchArm), kResearchFields,
                                 sizeof(kResearchFields) / sizeof(kResearchFields[0])) ||
            !define_saved_layout(kUnitLayout, sizeof(SavedUnit), kUnitFields,
                                 sizeof(kUnitFields) / sizeof(kUnitFields[0]))) {
            return false;
        }
        if (saved_layouts_changes() == before) {
            standing_at.store(before, std::memory_order_release);
            break;
        }
    }
    return true;
}

// Starts from a zeroed SavedUnit, so a field that the fill does not reach would still have a fixed
// value.
SavedUnit unit_refs_to_saved(const CUnit* u, bool list_links) {
    SavedUnit s{};
    fill_saved_unit(u, list_links, &s);
    return s;
}

// Takes references apart into numbers while keeping ids at their full width; the cut to saved
// widths comes in write_saved_unit. Without `list_links` the two list links are saved as 0, which
// reads back as no neighbour.
void fill_saved_unit(const CUnit* u, bool list_links, SavedUnit* out) {
    SavedUnit& s    = *out;
    const int  type = u->unit_type;
    s.prev          = list_links ? unit_number(u->prev) : 0;
    s.next          = list_links ? unit_number(u->next) : 0;
    std::memcpy(s.hit_points, &u->hit_points, 4);
    s.sprite                 = static_cast<uint64_t>(sprite_index(u->sprite));
    s.move_target_x          = u->move_target_x;
    s.move_target_y          = u->move_target_y;
    s.move_target_unit       = unit_number(u->move_target_unit);
    s.next_waypoint_x        = u->next_waypoint_x;
    s.next_waypoint_y        = u->next_waypoint_y;
    s.next_target_waypoint_x = u->next_target_waypoint_x;
    s.next_target_waypoint_y = u->next_target_waypoint_y;
    std::memcpy(s.mover_run, &u->movement_flags, sizeof s.mover_run);
    s.position_x = u->position_x;
    s.position_y = u->position_y;
    // Copies 33 bytes beginning at halt_x and ending with owner, far past the named field. The
    // assertions near the top hold the fields of such runs in place.
    std::memcpy(s.speed_run, &u->halt_x, sizeof s.speed_run);
    s.order_id = u->order_id;
    std::memcpy(s.order_run, &u->order_state, sizeof s.order_run);
    std::memcpy(s.cooldown_run, &u->order_timer, sizeof s.cooldown_run);
    s.order_target_x    = u->order_target_x;
    s.order_target_y    = u->order_target_y;
    s.order_target_unit = unit_number(u->order_target_unit);
    std::memcpy(s.shields, &u->shields, 4);
    s.unit_type = u->unit_type;
    std::memcpy(s.reserved_2, u->reserved_2, 2);
    s.player_prev      = unit_number(u->player_prev);
    s.player_next      = unit_number(u->player_next);
    s.subunit          = unit_number(u->subunit);
    s.order_queue_head = order_index(u->order_queue_head);
    s.order_queue_tail = order_index(u->order_queue_tail);
    s.auto_target      = unit_number(u->auto_target);
    s.connected_unit   = unit_number(u->connected_unit);
    std::memcpy(s.counter_run, &u->order_queue_count, sizeof s.counter_run);
    s.secondary_order_id = u->secondary_order_id;
    s.overlay_state      = u->overlay_state;
    std::memcpy(s.gain_run, &u->hp_gain, sizeof s.gain_run);
    std::memcpy(s.loaded_units, u->loaded_units, sizeof s.loaded_units);

    VariantWords v;
    // The form is worked out from the type, and generations come from the thread's copy if there
    // is one, or else from the records.
    fill_variant_words(u, unit_type_saved_form(type), ref_numbers(unit_generation_copy()), &v);
    std::memcpy(s.first_words, v.first_words, sizeof s.first_words);
    std::memcpy(s.first_word3, v.first_word3, sizeof s.first_word3);
    std::memcpy(s.first_word4, v.first_word4, sizeof s.first_word4);
    std::memcpy(s.second_word1, v.second_word1, sizeof s.second_word1);
    std::memcpy(s.second_words, v.second_words, sizeof s.second_words);
    std::memcpy(s.status_run, &u->status, sizeof s.status_run);
    s.current_build_unit = unit_number(u->current_build_unit);
    s.cloak_prev         = unit_number(u->cloak_prev);
    s.cloak_next         = unit_number(u->cloak_next);

    std::memcpy(s.third_word1, v.third_word1, sizeof s.third_word1);
    s.third_word2 = v.third_word2;
    s.path        = path_number(u->path);
    std::memcpy(s.path_run, &u->path_collision_interval, sizeof s.path_run);
    s.dot_source_unit = unit_number(u->dot_source_unit);
    // 18 bytes come from the record. The last two of the saved run are set to zero so that equal
    // units give equal bytes.
    std::memcpy(s.effect_run, &u->dot_source_player, 18);
    s.effect_run[18] = 0;
    s.effect_run[19] = 0;
    // Saved as no link, which ai_link accepts on loading.
    s.ai             = 0;
    std::memcpy(s.tail_run, &u->air_strength, sizeof s.tail_run);
    int32_t finder[4];
    // The finder's four current positions replace bytes 4 to 19 of the tail run, which are bytes
    // 316 to 331 of the saved form. This has to follow the copy of the whole run, or that copy
    // would put the record's own bytes back over them.
    finder_unit_positions(u, finder);
    std::memcpy(s.tail_run + 4, finder, sizeof finder);
}

namespace {

// The saved form's little-endian fields.
inline void put16_at(uint8_t* at, uint32_t v) {
    // Keeps the low 16 bits, so a negative coordinate goes out in two's complement: -2 is saved as
    // the bytes FE FF.
    plat::write_le16(at, static_cast<uint16_t>(v));
}
inline void put32_at(uint8_t* at, uint64_t v) {
    plat::write_le32(at, static_cast<uint32_t>(v));
}
// A split word: a point as two 16-bit coordinates, or the low 4 bytes of a 64-bit number.
inline void put_split(uint8_t* at, const uint8_t word[8], bool point) {
    // For the point 100, 50 the four bytes are 64 00 32 00. Taken as a number instead, the same
    // eight bytes would lose the second coordinate, so `point` must match the arm that filled the
    // word.
    if (point) {
        int32_t xy[2];
        std::memcpy(xy, word, sizeof xy);
        put16_at(at, static_cast<uint32_t>(xy[0]));
        put16_at(at + 2, static_cast<uint32_t>(xy[1]));
    } else {
        uint64_t v;
        std::memcpy(&v, word, sizeof v);
        put32_at(at, v);
    }
}

// The union at 200: the research arm's two ids as bytes and its raw bytes, or the low 4 bytes of the word.
inline void put_first_word3(uint8_t* out, const uint8_t word3[8], uint32_t arms) {
    // An id is cut to its low byte here and put_extras keeps the rest: tech 300, which is 0x12C,
    // leaves 0x2C at byte 200 and 0x01 in extra[18].
    if ((arms & kUnitArmResearch) != 0) {
        SavedResearchArm research;
        std::memcpy(&research, word3, sizeof research);
        out[200] = static_cast<uint8_t>(research.tech);
        out[201] = static_cast<uint8_t>(research.upgrade);
        std::memcpy(out + 202, research.raw, 2);
    } else {
        uint64_t word;
        std::memcpy(&word, word3, sizeof word);
        put32_at(out + 200, word);
    }
}
// The extras: the high parts of the widened fields, in field order.
inline void put_extras(uint8_t* extra, uint32_t order_id, uint32_t secondary_order_id,
                       const uint32_t loaded_units[8], const uint8_t word3[8], uint32_t arms) {
    // The extras take 20 bytes: one each for the two order ids, sixteen for the cargo and two for
    // the research ids. A reader that joins them to the low parts gets the full values back.
    extra[0] = static_cast<uint8_t>(order_id >> 8);
    extra[1] = static_cast<uint8_t>(secondary_order_id >> 8);
    for (int i = 0; i < 8; ++i) {
        // The high half of each cargo entry. For 0x00050012 the word at 176 has 0x0012 and this
        // one has 0x0005.
        put16_at(extra + 2 + 2 * i, loaded_units[i] >> 16);
    }
    // For the other arms the eight bytes are a unit's number and not ids, so both high bytes are
    // written as 0 instead of pieces of that number.
    const bool       research_arm = (arms & kUnitArmResearch) != 0;
    SavedResearchArm research;
    std::memcpy(&research, word3, sizeof research);
    extra[18] = research_arm ? static_cast<uint8_t>(research.tech >> 8) : 0;
    extra[19] = research_arm ? static_cast<uint8_t>(research.upgrade >> 8) : 0;
}

}  // namespace

// Lays a filled SavedUnit out in bytes at the offsets of kUnitFields. `out` must have room for
// kUnitSavedSize bytes and the 20 bytes of extras after them. How the union at 200 and the words
// at 208 and 248 are written follows from the unit's type, as it did when they were filled.
void write_saved_unit(const SavedUnit& s, uint8_t* out) {
    const uint32_t arms = saved_unit_arms(s.unit_type, saved_unit_types());
    put32_at(out + 0, s.prev);
    put32_at(out + 4, s.next);
    std::memcpy(out + 8, s.hit_points, 4);
    put32_at(out + 12, s.sprite);
    put16_at(out + 16, static_cast<uint32_t>(s.move_target_x));
    put16_at(out + 18, static_cast<uint32_t>(s.move_target_y));
    put32_at(out + 20, s.move_target_unit);
    put16_at(out + 24, static_cast<uint32_t>(s.next_waypoint_x));
    put16_at(out + 26, static_cast<uint32_t>(s.next_waypoint_y));
    put16_at(out + 28, static_cast<uint32_t>(s.next_target_waypoint_x));
    put16_at(out + 30, static_cast<uint32_t>(s.next_target_waypoint_y));
    std::memcpy(out + 32, s.mover_run, 8);
    put16_at(out + 40, static_cast<uint32_t>(s.position_x));
    put16_at(out + 42, static_cast<uint32_t>(s.position_y));
    std::memcpy(out + 44, s.speed_run, 33);
    out[77] = static_cast<uint8_t>(s.order_id);
    std::memcpy(out + 78, s.order_run, 6);
    std::memcpy(out + 84, s.cooldown_run, 4);
    put16_at(out + 88, static_cast<uint32_t>(s.order_target_x));
    put16_at(out + 90, static_cast<uint32_t>(s.order_target_y));
    put32_at(out + 92, s.order_target_unit);
    std::memcpy(out + 96, s.shields, 4);
    put16_at(out + 100, s.unit_type);
    std::memcpy(out + 102, s.reserved_2, 2);
    put32_at(out + 104, s.player_prev);
    put32_at(out + 108, s.player_next);
    put32_at(out + 112, s.subunit);
    put32_at(out + 116, s.order_queue_head);
    put32_at(out + 120, s.order_queue_tail);
    put32_at(out + 124, s.auto_target);
    put32_at(out + 128, s.connected_unit);
    std::memcpy(out + 132, s.counter_run, 34);
    out[166] = static_cast<uint8_t>(s.secondary_order_id);
    out[167] = s.overlay_state;
    std::memcpy(out + 168, s.gain_run, 8);
    for (int i = 0; i < 8; ++i) {
        put16_at(out + 176 + 2 * i, s.loaded_units[i]);
    }
    put32_at(out + 192, s.first_words[0]);
    put32_at(out + 196, s.first_words[1]);
    put_first_word3(out, s.first_word3, arms);
    std::memcpy(out + 204, s.first_word4, 4);
    put_split(out + 208, s.second_word1, (arms & kUnitArmSecondSplit) != 0);
    put32_at(out + 212, s.second_words[0]);
    put32_at(out + 216, s.second_words[1]);
    std::memcpy(out + 220, s.status_run, 16);
    put32_at(out + 236, s.current_build_unit);
    put32_at(out + 240, s.cloak_prev);
    put32_at(out + 244, s.cloak_next);
    put_split(out + 248, s.third_word1, (arms & kUnitArmThirdSplit) != 0);
    put32_at(out + 252, s.third_word2);
    put32_at(out + 256, s.path);
    std::memcpy(out + 260, s.path_run, 24);
    put32_at(out + 284, s.dot_source_unit);
    std::memcpy(out + 288, s.effect_run, 20);
    put32_at(out + 308, s.ai);
    std::memcpy(out + 312, s.tail_run, 24);
    // The extras: the high parts of the widened fields, in field order.
    put_extras(out + kUnitSavedSize, s.order_id, s.secondary_order_id, s.loaded_units, s.first_word3, arms);
}

// Depends on the type and the type tables alone, so a caller with many units of one type can work
// it out once and hand it to write_unit_as_saved. It has to be worked out anew if the type's flags
// change.
UnitTypeSavedForm unit_type_saved_form(int type) {
    const uint32_t flags        = type_flags(type);
    const bool     power_source = is_power_source(type);
    return UnitTypeSavedForm{static_cast<uint8_t>(first_form(type, flags)),
                             static_cast<uint8_t>(second_arm(type, flags, power_source)),
                             static_cast<uint8_t>(third_arm(type, power_source)),
                             static_cast<uint8_t>(saved_unit_arms(type, saved_unit_types()))};
}

void write_unit_as_saved(const CUnit* u, bool list_links, uint8_t* out) {
    write_unit_as_saved(u, list_links, out, unit_type_saved_form(u->unit_type));
}

// Gathers the addresses that the writer needs, so that a walk over many units looks them up once.
// They are plain pointers into the tables and hold for as long as those tables are neither
// replaced nor moved.
UnitFormTables unit_form_tables() {
    return UnitFormTables{unit_record_ids(unit_generation_copy()), order_pool.records, path_records,
                          finder_position_tables()};
}

// For a caller that knows the form but has no tables at hand; they are gathered again for each
// unit, which a long walk avoids by passing them in.
void write_unit_as_saved(const CUnit* u, bool list_links, uint8_t* out, const UnitTypeSavedForm& form) {
    write_unit_as_saved(u, list_links, out, form, unit_form_tables());
}

namespace {

static_assert(uint64_t{kMaxUnitCapacity} * sizeof(CUnit) <= 0xFFFFFFFFull);

// A unit's number by its record's byte offset from record 1: one unsigned comparison answers a pointer
// outside records 1 .. capacity and a game without a table (no bytes), as unit_record_ids' rule does for the
// table's own records. The generation is read from the thread's copy (kCopy) or from the record named.
struct UnitNumbersByOffset {
    // The address of record 1, as slot 0 is no unit. The sum is made on integers, so it is also
    // defined when the table's address is null.
    uintptr_t      first;
    uintptr_t      bytes;
    uint32_t       shift;
    const uint8_t* generations;

    explicit UnitNumbersByOffset(const UnitRecordIds& ids)
        : first(reinterpret_cast<uintptr_t>(ids.records) + sizeof(CUnit)),
          bytes(ids.records != nullptr ? uintptr_t{ids.capacity} * sizeof(CUnit) : 0),
          shift(ids.shift),
          generations(ids.generations) {}

    // Most references of most units are empty: they are answered before the offset is taken.
    template <bool kCopy>
    uint32_t number(const void* pointer) const {
        if (pointer == nullptr) {
            return 0;
        }
        // The subtraction is unsigned, so a pointer below record 1 wraps to a very large offset
        // and fails the same test as one past the end. A pointer to record 3 gives an offset of
        // two records, and the division below plus 1 gives 3 again.
        const uintptr_t offset = reinterpret_cast<uintptr_t>(pointer) - first;
        if (offset >= bytes) {
            return 0;
        }
        // The largest table's bytes fit 32 bits, so the offset is divided as a 32-bit number.
        const uint32_t index = static_cast<uint32_t>(offset) / uint32_t{sizeof(CUnit)} + 1;
        // The choice is made when the template is compiled, so it costs nothing per reference.
        // With kCopy the array must not be null, which the caller at the end ensures by testing it
        // first.
        const uint32_t generation =
            kCopy ? generations[index] : static_cast<const CUnit*>(pointer)->generation;
        // The index fills the low bits and the generation stands above them. With a shift of 11,
        // slot 5 in generation 2 gives 5 + 4096 = 4101.
        return index | (generation << shift);
    }
};

// The record's references every unit's form numbers alike, by their byte offsets in the record and in the
// saved form (the list links, saved at 0 and 4, apart: they are written only when asked).
struct RefPlace {
    // Offsets are held in 16 bits. The brace initialisation below would not compile if an offset
    // in the record outgrew that.
    uint16_t record;
    uint16_t saved;
};
// The order of the rows does not matter, as each writes its own four bytes. A new reference in the
// record needs a row here as well as its line in fill_saved_unit and in the loader.
constexpr RefPlace kUnitRefPlaces[] = {
    {offsetof(CUnit, move_target_unit), 20}, {offsetof(CUnit, order_target_unit), 92},
    {offsetof(CUnit, player_prev), 104},     {offsetof(CUnit, player_next), 108},
    {offsetof(CUnit, subunit), 112},         {offsetof(CUnit, auto_target), 124},
    {offsetof(CUnit, connected_unit), 128},  {offsetof(CUnit, current_build_unit), 236},
    {offsetof(CUnit, cloak_prev), 240},      {offsetof(CUnit, cloak_next), 244},
    {offsetof(CUnit, dot_source_unit), 284},
};

// Reads the field's bytes as a pointer whatever its declared type, so each field listed in
// kUnitRefPlaces must store a plain pointer at its start.
inline const void* pointer_at(const CUnit* u, size_t offset) {
    const void* p;
    std::memcpy(&p, reinterpret_cast<const uint8_t*>(u) + offset, sizeof p);
    return p;
}

// Writes the bytes straight from the record, without a SavedUnit between. The offsets and cuts
// repeat those of write_saved_unit, so a change in one belongs in the other too. `out` is declared
// as overlapping nothing else used here, so it must not point into the record or the tables.
template <bool kCopy>
void write_form(const CUnit* u, bool list_links, uint8_t* __restrict out, const UnitTypeSavedForm& form,
                const UnitFormTables& tables) {
    const UnitNumbersByOffset numbers(tables.ids);
    const auto ref = [&numbers](const void* p) -> uint64_t { return numbers.number<kCopy>(p); };
    put32_at(out + 0, list_links ? ref(u->prev) : 0);
    put32_at(out + 4, list_links ? ref(u->next) : 0);
#pragma GCC unroll 16
    for (const RefPlace& place : kUnitRefPlaces) {
        put32_at(out + place.saved, ref(pointer_at(u, place.record)));
    }
    std::memcpy(out + 8, &u->hit_points, 4);
    put32_at(out + 12, static_cast<uint64_t>(sprite_index(u->sprite)));
    put16_at(out + 16, static_cast<uint32_t>(u->move_target_x));
    put16_at(out + 18, static_cast<uint32_t>(u->move_target_y));
    put16_at(out + 24, static_cast<uint32_t>(u->next_waypoint_x));
    put16_at(out + 26, static_cast<uint32_t>(u->next_waypoint_y));
    put16_at(out + 28, static_cast<uint32_t>(u->next_target_waypoint_x));
    put16_at(out + 30, static_cast<uint32_t>(u->next_target_waypoint_y));
    std::memcpy(out + 32, &u->movement_flags, 8);
    put16_at(out + 40, static_cast<uint32_t>(u->position_x));
    put16_at(out + 42, static_cast<uint32_t>(u->position_y));
    // The 33 bytes up to and including owner, which end just before the order id at 77.
    std::memcpy(out + 44, &u->halt_x, 33);
    out[77] = static_cast<uint8_t>(u->order_id);
    // order_state .. spell_cooldown: the order run and the cooldown run lie together in the record too.
    std::memcpy(out + 78, &u->order_state, 10);
    put16_at(out + 88, static_cast<uint32_t>(u->order_target_x));
    put16_at(out + 90, static_cast<uint32_t>(u->order_target_y));
    std::memcpy(out + 96, &u->shields, 4);
    put16_at(out + 100, u->unit_type);
    std::memcpy(out + 102, u->reserved_2, 2);
    put32_at(out + 116, order_index_in(tables.orders, u->order_queue_head));
    put32_at(out + 120, order_index_in(tables.orders, u->order_queue_tail));
    std::memcpy(out + 132, &u->order_queue_count, 34);
    out[166] = static_cast<uint8_t>(u->secondary_order_id);
    out[167] = u->overlay_state;
    std::memcpy(out + 168, &u->hp_gain, 8);
    for (int i = 0; i < 8; ++i) {
        put16_at(out + 176 + 2 * i, u->loaded_units[i]);
    }
    VariantWords v;
    // The same routine as on the SavedUnit route fills the variant words, here with numbers taken
    // from byte offsets, so the choice of arms exists once.
    fill_variant_words(u, form, ref, &v);
    const uint32_t arms = form.arms;
    put32_at(out + 192, v.first_words[0]);
    put32_at(out + 196, v.first_words[1]);
    put_first_word3(out, v.first_word3, arms);
    std::memcpy(out + 204, v.first_word4, 4);
    put_split(out + 208, v.second_word1, (arms & kUnitArmSecondSplit) != 0);
    put32_at(out + 212, v.second_words[0]);
    put32_at(out + 216, v.second_words[1]);
    std::memcpy(out + 220, &u->status, 16);
    put_split(out + 248, v.third_word1, (arms & kUnitArmThirdSplit) != 0);
    put32_at(out + 252, v.third_word2);
    const PathRecord* path = u->path;
    // The rule of path_number, with the table's address taken from the prepared tables instead of
    // being read again.
    put32_at(out + 256, path != nullptr && tables.paths != nullptr
                            ? static_cast<uint64_t>(path - tables.paths + 1) * kPathRecordSize
                            : 0);
    std::memcpy(out + 260, &u->path_collision_interval, 24);
    std::memcpy(out + 288, &u->dot_source_player, 18);
    // Six bytes at once: the two left over in the effect run, 306 and 307, and the computer
    // player's link at 308, which is saved as none.
    std::memset(out + 306, 0, 6);
    std::memcpy(out + 312, &u->air_strength, 24);
    const FinderPositionTables& positions = tables.positions;
    // The prepared position tables are used when both of them exist; otherwise the finder is asked
    // for the unit. Either way this follows the 24-byte copy, because it replaces the bytes from
    // 316 on.
    if (positions.starts[0] != nullptr && positions.starts[1] != nullptr) {
        positions.write(unit_index_in(tables.ids.records, u), out + 316);
    } else {
        finder_write_unit_positions(u, out + 316);
    }
    put_extras(out + kUnitSavedSize, u->order_id, u->secondary_order_id, u->loaded_units, v.first_word3,
               arms);
}

}  // namespace

void write_unit_as_saved(const CUnit* u, bool list_links, uint8_t* __restrict out,
                         const UnitTypeSavedForm& form, const UnitFormTables& tables) {
    // Asked once per unit, so that the loop over the references carries no test for where
    // generations are read.
    if (tables.ids.generations != nullptr) {
        write_form<true>(u, list_links, out, form, tables);
    } else {
        write_form<false>(u, list_links, out, form, tables);
    }
}

bool unit_refs_from_saved(const SavedUnit& s, CUnit* u, bool list_links, std::string* error) {
    Resolver r(error);
    // Everything below builds on a cleared record: raw words are filled in their low half alone,
    // and the list links stay null when the caller does not ask for them.
    std::memset(static_cast<void*>(u), 0, sizeof *u);
    const uint32_t type = s.unit_type;
    // Comes before the rest because the type picks the arm of each variant block and is used to
    // look up the type tables.
    if (!valid_unit_type(type)) {
        return r.fail("type " + std::to_string(type) + " is not a unit type");
    }
    uint8_t owner = s.speed_run[32];
    // Checked before the run with the owner is copied, as the owner picks the player whose upgrade
    // level is read at the end.
    if (owner >= kMaxPlayerSlots) {
        return r.fail("owner " + std::to_string(owner) + " is not a player slot");
    }
    if (s.order_id >= kOrderRoom || s.secondary_order_id >= kOrderRoom) {
        return r.fail("an order lies past the order table");
    }
    // `ok` gathers the result of the lookups. Plain fields are copied even after a failure, but no
    // further reference is resolved, and the test near the end throws the whole record away.
    bool ok = true;
    if (list_links) {
        ok = r.unit(s.prev, &u->prev, "the list link") && r.unit(s.next, &u->next, "the list link");
    }
    std::memcpy(&u->hit_points, s.hit_points, 4);
    ok                        = ok && r.sprite(s.sprite, &u->sprite, "the unit's sprite");
    u->move_target_x          = s.move_target_x;
    u->move_target_y          = s.move_target_y;
    ok                        = ok && r.unit(s.move_target_unit, &u->move_target_unit, "the move target");
    u->next_waypoint_x        = s.next_waypoint_x;
    u->next_waypoint_y        = s.next_waypoint_y;
    u->next_target_waypoint_x = s.next_target_waypoint_x;
    u->next_target_waypoint_y = s.next_target_waypoint_y;
    std::memcpy(&u->movement_flags, s.mover_run, sizeof s.mover_run);
    u->position_x = s.position_x;
    u->position_y = s.position_y;
    std::memcpy(&u->halt_x, s.speed_run, sizeof s.speed_run);
    u->order_id = s.order_id;
    std::memcpy(&u->order_state, s.order_run, sizeof s.order_run);
    std::memcpy(&u->order_timer, s.cooldown_run, sizeof s.cooldown_run);
    u->order_target_x = s.order_target_x;
    u->order_target_y = s.order_target_y;
    ok                = ok && r.unit(s.order_target_unit, &u->order_target_unit, "the order target");
    std::memcpy(&u->shields, s.shields, 4);
    u->unit_type = static_cast<uint16_t>(type);
    std::memcpy(u->reserved_2, s.reserved_2, 2);
    ok = ok && r.unit(s.player_prev, &u->player_prev, "the player list link") &&
         r.unit(s.player_next, &u->player_next, "the player list link") &&
         r.unit(s.subunit, &u->subunit, "the subunit") &&
         r.order(s.order_queue_head, &u->order_queue_head, "the order queue's head") &&
         r.order(s.order_queue_tail, &u->order_queue_tail, "the order queue's tail") &&
         r.unit(s.auto_target, &u->auto_target, "the automatic target") &&
         r.unit(s.connected_unit, &u->connected_unit, "the connected unit");
    std::memcpy(&u->order_queue_count, s.counter_run, sizeof s.counter_run);
    // An empty place in the queue is kNoUnitType and is accepted by its own test; anything else
    // must be a type that exists.
    for (uint16_t queued : u->build_queue) {
        if (queued != kNoUnitType && !valid_unit_type(queued)) {
            return r.fail("the build queue holds " + std::to_string(queued) + ", not a unit type");
        }
    }
    u->secondary_order_id = s.secondary_order_id;
    u->overlay_state      = s.overlay_state;
    std::memcpy(&u->hp_gain, s.gain_run, sizeof s.gain_run);
    std::memcpy(u->loaded_units, s.loaded_units, sizeof s.loaded_units);

    auto&            v1 = u->variant1;
    SavedResearchArm research;
    // The same eight bytes are read both as a research arm and as one number. The arm chosen below
    // decides which of the two readings means anything.
    std::memcpy(&research, s.first_word3, sizeof research);
    uint64_t word3;
    std::memcpy(&word3, s.first_word3, 8);
    switch (first_arm(static_cast<int>(type))) {
        case FirstArm::worker:
            ok = ok && r.unit(s.first_words[0], &v1.worker.carried_powerup, "the carried powerup") &&
                 r.unit(word3, &v1.worker.gather_target_unit, "the gather target");
            put_low_bytes(v1.words[1], static_cast<uint32_t>(s.first_words[1]));
            std::memcpy(&v1.words[3], s.first_word4, 4);
            break;
        case FirstArm::hangar_child:
            ok = ok && r.unit(s.first_words[0], &v1.hangar_child.parent, "the hangar parent") &&
                 r.unit(s.first_words[1], &v1.hangar_child.next, "the hangar link") &&
                 r.unit(word3, &v1.hangar_child.prev, "the hangar link");
            std::memcpy(&v1.words[3], s.first_word4, 4);
            break;
        case FirstArm::hangar_owner:
            ok = ok && r.unit(s.first_words[0], &v1.hangar.inside_head, "the hangar's inside list") &&
                 r.unit(s.first_words[1], &v1.hangar.outside_head, "the hangar's outside list");
            // Undoes the borrowing in fill_variant_words: the counts come back out of the research
            // fields, and the word's fourth byte and upper half are put back by their place in
            // memory.
            v1.hangar.inside_count                      = static_cast<uint8_t>(research.tech);
            v1.hangar.reserved                          = static_cast<uint8_t>(research.upgrade);
            v1.hangar.outside_count                     = research.raw[0];
            reinterpret_cast<uint8_t*>(&v1.words[2])[3] = research.raw[1];
            std::memcpy(reinterpret_cast<uint8_t*>(&v1.words[2]) + 4, s.first_word4, 4);
            break;
        case FirstArm::building:
            // The same condition the writer used, or a raw number would be looked up as a unit.
            // The flag is read from the saved bytes because u->status is not filled until after
            // the second block.
            if ((type_flags(static_cast<int>(type)) & kTypeBuilding) ||
                (static_cast<uint32_t>(s.status_run[0]) & kUnitGroundedBuilding)) {
                ok = ok && r.unit(s.first_words[0], &v1.building.addon, "the add-on");
            } else {
                put_low_bytes(v1.words[0], static_cast<uint32_t>(s.first_words[0]));
            }
            put_low_bytes(v1.words[1], static_cast<uint32_t>(s.first_words[1]));
            v1.building.tech_in_research    = research.tech;
            v1.building.upgrade_in_research = research.upgrade;
            v1.building.spawn_timer         = research.raw[0];
            v1.building.landing             = research.raw[1];
            std::memcpy(v1.building.reserved, s.first_word4, 4);
            break;
    }

    auto&    v2 = u->variant2;
    uint64_t second1;
    std::memcpy(&second1, s.second_word1, 8);
    // Chosen from the type by the same function as in saving, so each word is resolved as the kind
    // of thing it was numbered from.
    const SecondArm arm2 = second_arm(static_cast<int>(type));
    switch (arm2) {
        case SecondArm::position: {
            int32_t home[2];
            std::memcpy(home, s.second_word1, 8);
            v2.powerup.home_x = home[0];
            v2.powerup.home_y = home[1];
            ok                = ok && r.unit(s.second_words[0], &v2.powerup.carrier, "the item's carrier");
            put_low_bytes(v2.words[2], static_cast<uint32_t>(s.second_words[1]));
            break;
        }
        case SecondArm::worker:
            ok = ok && r.unit(second1, &v2.worker.harvest_target, "the harvest target") &&
                 r.unit(s.second_words[0], &v2.worker.harvest_prev, "the harvest queue link") &&
                 r.unit(s.second_words[1], &v2.worker.harvest_next, "the harvest queue link");
            break;
        default:
            if (arm2 == SecondArm::linked_unit) {
                ok = ok && r.unit(second1, &v2.link.linked, "the linked unit");
            } else if (arm2 == SecondArm::effect) {
                // The result goes through a local because the block keeps it in a raw 64-bit word.
                // It starts as null, so after an earlier failure null is stored and not an
                // undefined value.
                CThingy* t = nullptr;
                ok         = ok && r.thingy(second1, &t);
                set_word_pointer(v2.words[0], t);
            } else if (arm2 == SecondArm::field_sprite) {
                CSprite* field = nullptr;
                ok             = ok && r.sprite(second1, &field, "the power field");
                set_word_pointer(v2.words[0], field);
            } else {
                put_low_bytes(v2.words[0], static_cast<uint32_t>(second1));
            }
            if (arm2 == SecondArm::resource) {
                ok = ok && r.unit(s.second_words[0], &v2.resource.first_waiting, "the harvest queue's head");
            } else {
                put_low_bytes(v2.words[1], static_cast<uint32_t>(s.second_words[0]));
            }
            put_low_bytes(v2.words[2], static_cast<uint32_t>(s.second_words[1]));
            break;
    }
    std::memcpy(&u->status, s.status_run, sizeof s.status_run);
    // The mark on a single unit is enough to raise this shared flag. It is not lowered here for a
    // unit without the mark, since another unit may have it.
    if (u->status & kUnitInAreaEffect) {
        area_effect_marks_possible = true;
    }
    ok = ok && r.unit(s.current_build_unit, &u->current_build_unit, "the unit being built") &&
         r.unit(s.cloak_prev, &u->cloak_prev, "the cloak list link") &&
         r.unit(s.cloak_next, &u->cloak_next, "the cloak list link");

    auto& v3 = u->variant3;
    // Must agree with third_arm: links for a power source, otherwise a point followed by a unit or
    // a raw number.
    if (is_power_source(static_cast<int>(type))) {
        uint64_t first;
        std::memcpy(&first, s.third_word1, 8);
        ok = ok && r.unit(first, &v3.links.first, "the power list link") &&
             r.unit(s.third_word2, &v3.links.second, "the power list link");
    } else {
        int32_t rally[2];
        std::memcpy(rally, s.third_word1, 8);
        v3.rally.x = rally[0];
        v3.rally.y = rally[1];
        if (is_rally_type(static_cast<int>(type))) {
            ok = ok && r.unit(s.third_word2, &v3.rally.unit, "the rally unit");
        } else {
            put_low_bytes(v3.words[1], static_cast<uint32_t>(s.third_word2));
        }
    }
    ok = ok && r.path(s.path, &u->path);
    std::memcpy(&u->path_collision_interval, s.path_run, sizeof s.path_run);
    ok = ok && r.unit(s.dot_source_unit, &u->dot_source_unit, "the damage source");
    std::memcpy(&u->dot_source_player, s.effect_run, 18);
    // The number is checked, but nothing is written to the record.
    ok = ok && r.ai_link(s.ai);
    std::memcpy(&u->air_strength, s.tail_run, sizeof s.tail_run);
    // Clears the record once more, so that no pointer resolved before the failure is left in a
    // unit that did not load.
    if (!ok) {
        std::memset(static_cast<void*>(u), 0, sizeof *u);
        return false;
    }

    // A research started before the level byte existed: the level it reaches is the next one.
    if ((u->status & kUnitGroundedBuilding) && v1.building.upgrade_in_research != kNoUpgrade &&
        v1.building.upgrade_level_in_research == 0) {
        // Reads the player's present level, so the players' upgrade levels have to be in place
        // before their units are loaded. A player at level 1 gets 2 here. A level byte other than
        // 0 is kept as saved.
        v1.building.upgrade_level_in_research =
            static_cast<uint8_t>(get_upgrade_level(u->owner, v1.building.upgrade_in_research) + 1);
    }
    return true;
}

// Works on the saved form, so it has to run before the record is filled from it.
void renumber_old_research(SavedUnit& s) {
    // Other arms keep different things in these bytes. A hangar owner with a count of 24 would
    // come out with 44 if it were not left alone here.
    if (first_arm(s.unit_type) != FirstArm::building || !(type_flags(s.unit_type) & kTypeBuilding)) {
        return;
    }
    SavedResearchArm arm;
    std::memcpy(&arm, s.first_word3, sizeof arm);
    if (arm.tech == kOldNoTech) {
        arm.tech = kNoTech;
    }
    if (arm.upgrade == kOldNoUpgrade) {
        arm.upgrade = kNoUpgrade;
    }
    std::memcpy(s.first_word3, &arm, sizeof arm);
}

// Sets the fields whose values can be wider than their classic saved places, and leaves the rest
// of the record as it is. The record's unit_type must be set already, since it decides whether the
// first block has research ids to fill.
void unit_wide_fields_from_saved(const SavedUnit& s, CUnit* u) {
    u->order_id           = s.order_id;
    u->secondary_order_id = s.secondary_order_id;
    std::memcpy(u->loaded_units, s.loaded_units, sizeof u->loaded_units);
    // A worker or a hangar has pointers or counters at this place of the block, which the ids
    // would overwrite.
    if (first_arm(u->unit_type) == FirstArm::building) {
        SavedResearchArm arm;
        std::memcpy(&arm, s.first_word3, sizeof arm);
        u->variant1.building.tech_in_research    = arm.tech;
        u->variant1.building.upgrade_in_research = arm.upgrade;
    }
}

// Each value is mixed in after a rotation by three bits, so the order of the fields is part of the
// result. Hit points count in 256ths: 2305 and 2560 both give 10, while 2304 gives 9. The sum is
// made in 64 bits so that adding 255 cannot overflow.
uint32_t unit_state_hash(const CUnit* u) {
    auto     rotl3 = [](uint32_t v) { return (v << 3) | (v >> 29); };
    uint32_t h     = u->unit_type;
    h              = rotl3(h) ^ static_cast<uint32_t>(u->shields);
    h              = rotl3(h) ^ u->energy;
    // A unit without a sprite counts as standing at 0, 0.
    h = rotl3(h) ^ static_cast<uint32_t>(u->sprite != nullptr ? normalise_coordinate(u->sprite->x) : 0);
    h = rotl3(h) ^ static_cast<uint32_t>(u->sprite != nullptr ? u->sprite->y : 0);
    // Whole points, rounded up: a unit a fraction of a point lower hashes alike.
    h = rotl3(h) ^ static_cast<uint32_t>((static_cast<int64_t>(u->hit_points) + 255) >> 8);
    return rotl3(h);
}

// Follows the visible units' list from its head and rotates after each unit, so the result depends
// on the order of the list as well as on the units. An empty list gives 0.
uint32_t units_state_hash() {
    uint32_t s = 0;
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        s ^= unit_state_hash(u);
        s = (s << 3) | (s >> 29);
    }
    return s;
}
