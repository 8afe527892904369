#include "port/replay/port_saved_sections.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ai/AiLevel.h"
#include "engine/base/compress.h"
#include "engine/base/engine_capacities.h"
#include "engine/base/game_random.h"
#include "engine/base/globals_map.h"
#include "engine/base/saved_values.h"
#include "engine/base/slot_colours.h"
#include "engine/game/game_loop.h"
#include "engine/game/victory.h"
#include "engine/game/victory_state.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/CThingy.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/tech/DatTables.h"
#include "port/base/port_handicaps.h"
#include "port/base/port_log.h"
#include "port/data/port_mode_choice.h"
#include "port/data/port_modraces.h"
#include "port/data/port_mutator_game.h"
#include "port/data/port_players.h"
#include "port/data/port_rich_bases.h"
#include "port/formats/port_formats.h"
#include "port/game/port_extended_state.h"
#include "port/game/port_vision.h"
#include "port/replay/port_extended_blocks.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_checks.h"
#include "port/replay/port_replay_events.h"
#include "port/replay/port_replay_extension.h"
#include "port/replay/port_saved_mod_counts.h"
#include "port/replay/port_saved_rich.h"
#include "port/replay/port_saved_scripts.h"
#include "port/replay/port_saved_statuses.h"
#include "port/svc/svc_modes.h"
#include "port/svc/svc_replay_options.h"

namespace {

constexpr uint32_t kTagRules     = save_section_tag("VQGM");
constexpr uint32_t kTagColours   = save_section_tag("VQRC");
constexpr uint32_t kTagModRaces  = save_section_tag("VQRA");
constexpr uint32_t kTagAiLevels  = save_section_tag("VQAI");
constexpr uint32_t kTagHandicaps = save_section_tag("VQHC");
constexpr uint32_t kTagMutators  = save_section_tag("VQMU");
constexpr uint32_t kTagMode      = save_section_tag("VQMD");
constexpr uint32_t kTagUnitTable = save_section_tag("VQUN");
constexpr uint32_t kTagState     = save_section_tag("VQST");
constexpr uint32_t kTagWide      = save_section_tag("VQWI");
constexpr uint32_t kTagModTechs  = save_section_tag("VQMT");

constexpr uint32_t kAiLevelsBit  = 1u << 2;
constexpr uint32_t kHandicapsBit = 1u << 7;
constexpr uint32_t kMutatorsBit  = 1u << 8;
constexpr uint32_t kModeBit      = 1u << 9;
// The largest rule record a file may claim: the record's room in the reader.
constexpr uint32_t kRuleRecordRoom = 256;
constexpr size_t   kAiLevelBytes   = 2 * kAiLevelSlots;
constexpr uint64_t kListTableFloor = 1u << 20;
// The layout version begin_save_section gives every section; a later layout of a section is refused.
constexpr uint16_t kOwnSectionVersion = 1;

const PortLogChannel kSaveLog = {"vantrell_save.log", kLogAppend, ""};

// What the sections of the file being loaded carried, held until the whole file is accepted.
struct Pending {
    bool                                   pre_read   = false;
    bool                                   state_read = false;
    std::vector<uint8_t>                   rule_record;
    std::vector<std::vector<uint32_t>>     first_lists;
    std::vector<std::vector<uint32_t>>     second_lists;
    bool                                   has_colours = false;
    std::array<uint8_t, 4 * kOwnSlotCount> colours{};
    bool                                   has_mod_races = false;
    std::array<uint8_t, kOwnSlotCount>     mod_races{};
    bool                                   has_ai_levels = false;
    std::array<uint8_t, kAiLevelBytes>     ai_levels{};
    bool                                   has_handicaps = false;
    std::array<uint8_t, kOwnSlotCount>     handicaps{};
    std::vector<uint8_t>                   mutators;
    std::vector<uint8_t>                   mode;
    uint32_t                               unit_table = 0;
    // The slot set-up of a game with players beyond the classic slots, applied with the other options.
    bool                 extended = false;
    std::vector<uint8_t> slot_table;
    std::vector<uint8_t> slot_records;
    OwnStateRecord       record{};
};
Pending        pending;
OwnStateRecord captured{};
bool           captured_valid = false;
std::string    error_text;

bool fail(const std::string& text) {
    error_text = text;
    return false;
}

std::string tag_name(uint32_t tag) {
    return std::string(reinterpret_cast<const char*>(&tag), 4);
}

// --- the lists
// ----------------------------------------------------------------------------------------------------

template <typename Record>
std::vector<uint32_t> list_indexes(const RecordList<Record>& list, const Record* records, size_t pool) {
    std::vector<uint32_t> out;
    // A chain longer than its pool has a cycle: the writer stops where no list of the pool could go on.
    for (const Record* r = list.head; r != nullptr && out.size() < pool; r = r->next) {
        out.push_back(static_cast<uint32_t>(r - records));
    }
    return out;
}

// The pools of the lists of each table, in the tables' order; lists of one pool share its records.
struct ListPool {
    size_t records;
    int    pool;  // lists with the same pool number may not name a record twice between them
};

// The rules section is read before the game it restores has sized its tables, so its lists are held to the
// pools of the largest game (the unit table's capacity follows the rules); the restore of each table then
// holds every index to that table's own size.
std::vector<ListPool> first_table_pools() {
    const EngineCapacities most = extended_capacities(kMaxUnitCapacity, true);
    return {{static_cast<size_t>(std::max(engine_capacities.sprites, most.sprites)), 0},
            {static_cast<size_t>(std::max(engine_capacities.images, most.images)), 1}};
}

std::vector<ListPool> second_table_pools() {
    const auto units   = static_cast<size_t>(std::max(unit_table.room, 0));
    const auto things  = static_cast<size_t>(std::max(thingy_table.capacity, 0));
    const auto fogs    = static_cast<size_t>(std::max(fog_thingy_table.capacity, 0));
    const auto bullets = static_cast<size_t>(std::max(bullet_table.capacity, 0));
    return {{units, 0}, {things, 1}, {things, 1}, {fogs, 2}, {fogs, 2}, {bullets, 3}, {bullets, 3}};
}

std::vector<std::vector<uint32_t>> first_table_lists() {
    return {sprite_free_order(), image_free_order()};
}

std::vector<std::vector<uint32_t>> second_table_lists() {
    if (unit_table.records == nullptr || thingy_table.records == nullptr ||
        fog_thingy_table.records == nullptr || bullet_table.records == nullptr) {
        return {};
    }
    const std::vector<ListPool> pools = second_table_pools();
    return {list_indexes(unit_table.free_list, unit_table.records, pools[0].records),
            list_indexes(thingy_table.active_list, thingy_table.records, pools[1].records),
            list_indexes(thingy_table.free_list, thingy_table.records, pools[2].records),
            list_indexes(fog_thingy_table.active_list, fog_thingy_table.records, pools[3].records),
            list_indexes(fog_thingy_table.free_list, fog_thingy_table.records, pools[4].records),
            list_indexes(bullet_table.active_list, bullet_table.records, pools[5].records),
            list_indexes(bullet_table.free_list, bullet_table.records, pools[6].records)};
}

// Held to the larger of this game's tables and the largest game's: a rules section is read before the game
// it restores has sized its tables.
uint64_t list_table_cap() {
    const EngineCapacities& c        = engine_capacities;
    const EngineCapacities  most     = extended_capacities(kMaxUnitCapacity, true);
    auto                    at_least = [](int32_t now, int32_t largest) {
        return static_cast<uint64_t>(std::max({now, largest, 0}));
    };
    const uint64_t words = 4ull * at_least(c.thingies, most.thingies) +
                           2ull * at_least(c.bullets, most.bullets) +
                           at_least(c.order_nodes, most.order_nodes) + at_least(c.images, most.images) +
                           at_least(c.sprites, most.sprites) + at_least(c.units, most.units);
    return std::max<uint64_t>(kListTableFloor, 4 * words + 64);
}

// From kSaveLayoutSpans on each list is its length, its count of runs and the runs (index_runs): a free
// list keeps most of its table's reset order, so the table costs with the records its game used.
bool write_list_table(FILE* file, const std::vector<std::vector<uint32_t>>& lists) {
    const bool            runs = written_save_layout_version() >= kSaveLayoutSpans;
    std::vector<uint32_t> words;
    for (const std::vector<uint32_t>& list : lists) {
        words.push_back(static_cast<uint32_t>(list.size()));
        if (runs) {
            const std::vector<uint32_t> pairs = index_runs(list);
            words.push_back(static_cast<uint32_t>(pairs.size() / 2));
            words.insert(words.end(), pairs.begin(), pairs.end());
        } else {
            words.insert(words.end(), list.begin(), list.end());
        }
    }
    const uint64_t bytes = 4ull * words.size();
    return bytes <= UINT32_MAX && write_saved_u32(file, static_cast<uint32_t>(bytes)) &&
           write_compressed_block(words.data(), bytes, file) != 0;
}

// A list of `length` numbers from its runs at words[at] (their count, then each run's first and last), `at`
// moved past them; false for runs that are cut short, more than the numbers or not adding up to them.
bool list_from_runs(const std::vector<uint32_t>& words, size_t& at, uint32_t length,
                    std::vector<uint32_t>& list) {
    if (at >= words.size()) {
        return false;
    }
    const uint32_t run_count = words[at++];
    if (run_count > (words.size() - at) / 2) {
        return false;
    }
    const uint32_t* pairs = words.data() + at;
    at += 2 * static_cast<size_t>(run_count);
    return index_list_from_runs(pairs, run_count, length, list);
}

// Reads one list table and checks its shape against the pools: each list no longer than its pool, each
// index inside it, no record twice in the lists of one pool (relinking such a list would close a cycle),
// and the array consumed exactly.
bool read_list_table(FILE* file, const std::vector<ListPool>& pools, const char* what,
                     std::vector<std::vector<uint32_t>>& out) {
    const bool runs  = read_save_layout_version() >= kSaveLayoutSpans;
    uint32_t   bytes = 0;
    if (!read_saved_u32(file, &bytes)) {
        return fail(std::string("the ") + what + " list table is cut short");
    }
    if (bytes % 4 != 0) {
        return fail(std::string("the ") + what + " list table's size is not a multiple of 4");
    }
    std::vector<uint8_t> raw;
    if (const char* reason = read_claimed_block(raw, bytes, list_table_cap(), file)) {
        return fail(std::string("the ") + what + " list table is refused: " + reason);
    }
    std::vector<uint32_t> words(raw.size() / 4);
    std::memcpy(words.data(), raw.data(), raw.size());
    out.clear();
    size_t at = 0;
    // One byte a record: the marks are set and tested once for each index of lists spanning whole tables.
    std::vector<std::vector<uint8_t>> seen(pools.size());
    for (const ListPool& pool : pools) {
        if (at >= words.size()) {
            return fail(std::string("the ") + what + " list table holds fewer lists than it must");
        }
        const uint32_t length = words[at++];
        if (length > pool.records || (!runs && length > words.size() - at)) {
            return fail(std::string("the ") + what + " list table holds a list longer than its pool");
        }
        std::vector<uint8_t>& marks = seen[static_cast<size_t>(pool.pool)];
        marks.resize(pool.records, 0);
        std::vector<uint32_t> list;
        if (runs) {
            if (!list_from_runs(words, at, length, list)) {
                return fail(std::string("the ") + what + " list table holds runs that are not its list's");
            }
        } else {
            list.assign(words.begin() + static_cast<std::ptrdiff_t>(at),
                        words.begin() + static_cast<std::ptrdiff_t>(at + length));
            at += length;
        }
        for (const uint32_t index : list) {
            if (index >= pool.records) {
                return fail(std::string("the ") + what + " list table names a record outside its pool");
            }
            if (marks[index] != 0) {
                return fail(std::string("the ") + what + " list table names a record twice");
            }
            marks[index] = 1;
        }
        out.push_back(std::move(list));
    }
    if (at != words.size()) {
        return fail(std::string("the ") + what + " list table holds more than its lists");
    }
    return true;
}

// --- the statuses' section, before the scripts'
// ------------------------------------------------------------------------------------------------

bool write_statuses_state(FILE* file) {
    return write_statuses_section(file) || fail(statuses_section_error());
}

bool read_statuses_state(FILE* file) {
    return read_statuses_section(file) || fail(statuses_section_error());
}

// --- the scripts' section, last of the state sections
// ------------------------------------------------------------------------------------------------

bool write_scripts_state(FILE* file) {
    return write_scripts_section(file) || fail(scripts_section_error());
}

bool read_scripts_state(FILE* file) {
    return scripts_read_saved(file) || fail(scripts_section_error());
}

// --- the mod techs' section, after the mod unit types' counts
// ------------------------------------------------------------------------------------------------

bool write_mod_techs_state(FILE* file) {
    const auto techs    = static_cast<uint32_t>(std::max(tech_count_value, 0));
    const auto upgrades = static_cast<uint32_t>(std::max(upgrade_count_value, 0));
    if (!mod_tech_section_due(techs, upgrades)) {
        return true;
    }
    if (begin_save_section(file, kTagModTechs) != 1 || !save_mod_tech_state(file, techs, upgrades)) {
        return fail("the mod techs' and upgrades' state could not be written");
    }
    return true;
}

// --- section helpers
// ----------------------------------------------------------------------------------------------

// The open section's end, for the readers that must consume it exactly.
long section_end(FILE* file) {
    const long at = std::ftell(file);
    return at < 0 ? -1 : at + static_cast<long>(save_section_length());
}

// Reads size bytes that must lie before the section's end.
bool read_exact(FILE* file, void* out, size_t size, long end) {
    const long at = std::ftell(file);
    return at >= 0 && end >= at && static_cast<uint64_t>(end - at) >= size &&
           std::fread(out, 1, size, file) == size;
}

// Opens an optional section: 1 there, 0 absent, -1 (with the reason) damaged.
int open_optional(FILE* file, uint32_t tag) {
    const int opened = open_save_section(file, tag);
    if (opened < 0) {
        fail("the saved game's " + tag_name(tag) + " section is damaged");
    } else if (opened == 1 && save_section_version() != kOwnSectionVersion) {
        fail("the saved game's " + tag_name(tag) + " section is of version " +
             std::to_string(save_section_version()) + ", which this build does not read");
        return -1;
    }
    return opened;
}

bool close_exact(FILE* file, uint32_t tag, long end) {
    if (std::ftell(file) != end) {
        return fail("the saved game's " + tag_name(tag) + " section holds other than its contents");
    }
    return true;
}

// A section of a 32-bit count of 65 and then the per-slot bytes.
bool read_per_slot(FILE* file, uint32_t tag, uint8_t* out, size_t size) {
    const long end   = section_end(file);
    uint32_t   count = 0;
    if (!read_exact(file, &count, 4, end) || count != kOwnSlotCount) {
        return fail("the saved game's " + tag_name(tag) + " section is not of 65 slots");
    }
    if (!read_exact(file, out, size, end)) {
        return fail("the saved game's " + tag_name(tag) + " section is cut short");
    }
    return close_exact(file, tag, end);
}

bool write_per_slot(FILE* file, uint32_t tag, const uint8_t* data, size_t size) {
    return begin_save_section(file, tag) == 1 && write_saved_u32(file, kOwnSlotCount) &&
           std::fwrite(data, 1, size, file) == size;
}

// The mod techs' section: the tables as the saved game left them, or without it as a map load sets them (a
// restore does not reset them, and the game before it may have researched its own).
bool read_mod_techs_state(FILE* file) {
    const int opened = open_optional(file, kTagModTechs);
    if (opened < 0) {
        return false;
    }
    if (opened == 0) {
        reset_mod_tech_tables();
        return true;
    }
    const long  end = section_end(file);
    std::string why;
    if (!load_mod_tech_state(file, &why)) {
        reset_mod_tech_tables();
        return fail(why);
    }
    if (!close_exact(file, kTagModTechs, end)) {
        reset_mod_tech_tables();
        return false;
    }
    return true;
}

bool has_custom_colours(std::array<uint8_t, 4 * kOwnSlotCount>& out) {
    bool any = false;
    out.fill(0);
    for (uint32_t s = 0; s < kOwnSlotCount; ++s) {
        uint8_t rgb[3];
        if (get_slot_custom_colour(static_cast<int>(s), rgb)) {
            out[4 * s] = 1;
            std::memcpy(&out[4 * s + 1], rgb, 3);
            any = true;
        }
    }
    return any;
}

void clear_options() {
    set_pending_slot_races(nullptr, 0);
    read_replay_ai_levels(nullptr, 0);
    read_handicap_record(nullptr, 0);
    read_mutators_record(nullptr, 0);
    set_replay_mode(nullptr, 0);
    set_saved_unit_capacity(0);
}

OwnStateRecord make_state_record() {
    OwnStateRecord r{};
    r.extended            = extended_players_enabled ? 1 : 0;
    r.random_state        = game_random_state.state;
    r.random_draws        = static_cast<uint32_t>(game_random_state.draw_count);
    r.end_word            = victory_state.end_dialog_countdown;
    r.trigger_bytes       = (countdown_paused ? 1u : 0u) | (trigger_paused_game ? 1u : 0u) << 8;
    r.logic_countdown     = static_cast<uint32_t>(periodic_countdown);
    r.order_countdown     = static_cast<uint32_t>(unit_step_state.order_stagger);
    r.detection_countdown = static_cast<uint32_t>(unit_step_state.detection_stagger);
    r.classic_seed        = *game_rand_seed();
    hash_game_state(&r.hash);
    return r;
}

// The unit table's capacity, which the rules section is followed by; a file without its rules still sizes
// its tables by it, so that its other damage is the one reported.
bool read_unit_table_section(FILE* file) {
    const int opened = open_optional(file, kTagUnitTable);
    if (opened < 0) {
        return false;
    }
    if (opened == 1) {
        const long unit_end = section_end(file);
        if (!read_exact(file, &pending.unit_table, 4, unit_end) ||
            !close_exact(file, kTagUnitTable, unit_end)) {
            return fail("the saved game's VQUN section is not one unit table capacity");
        }
        pending.unit_table = std::min<uint32_t>(pending.unit_table, kMaxUnitCapacity);
    }
    return true;
}

bool read_pre_sections(FILE* file) {
    const long end  = section_end(file);
    uint32_t   size = 0;
    if (!read_exact(file, &size, 4, end)) {
        return fail("the saved game's rule record is cut short");
    }
    if (!rule_record_size_ok(size) || size > kRuleRecordRoom) {
        return fail("the saved game's rule record is of a size no form has (" + std::to_string(size) + ")");
    }
    pending.rule_record.assign(size, 0);
    if (!read_exact(file, pending.rule_record.data(), size, end)) {
        return fail("the saved game's rule record is cut short");
    }
    if (const char* refused = check_rule_record(pending.rule_record.data(), size, nullptr)) {
        log_printf(kSaveLog, "refused: %s", refused);
        return fail(std::string("the saved game needs ") + refused);
    }
    uint32_t extended = 0;
    if (!read_exact(file, &extended, 4, end) || extended > 1) {
        return fail("the saved game's extended-players flag is neither on nor off");
    }
    // The slot set-up follows the flag; it is read aside here and put in place only when the game starts.
    if (extended != 0) {
        pending.slot_table.assign(kSlotTableBytes, 0);
        pending.slot_records.assign(kSlotRecordBytes, 0);
        std::string why;
        if (!read_extended_slots(file, pending.slot_table.data(), pending.slot_records.data(), &why)) {
            return fail(why);
        }
        pending.extended = true;
    }
    if (!read_list_table(file, first_table_pools(), "first", pending.first_lists) ||
        !close_exact(file, kTagRules, end)) {
        return false;
    }
    int opened = open_optional(file, kTagColours);
    if (opened < 0) {
        return false;
    }
    if (opened == 1) {
        if (!read_per_slot(file, kTagColours, pending.colours.data(), pending.colours.size())) {
            return false;
        }
        pending.has_colours = true;
    }
    struct PerSlot {
        uint32_t tag;
        uint8_t* data;
        size_t   size;
        bool*    has;
    };
    const PerSlot per_slot[] = {
        {kTagModRaces, pending.mod_races.data(), pending.mod_races.size(), &pending.has_mod_races},
        {kTagAiLevels, pending.ai_levels.data(), pending.ai_levels.size(), &pending.has_ai_levels},
        {kTagHandicaps, pending.handicaps.data(), pending.handicaps.size(), &pending.has_handicaps},
    };
    for (const PerSlot& p : per_slot) {
        opened = open_optional(file, p.tag);
        if (opened < 0 || (opened == 1 && !read_per_slot(file, p.tag, p.data, p.size))) {
            return false;
        }
        *p.has = opened == 1;
    }
    struct Whole {
        uint32_t              tag;
        std::vector<uint8_t>* out;
        size_t                size;
    };
    const Whole wholes[] = {{kTagMutators, &pending.mutators, kMutatorRecordSize},
                            {kTagMode, &pending.mode, kModeRecordSize}};
    for (const Whole& w : wholes) {
        opened = open_optional(file, w.tag);
        if (opened < 0) {
            return false;
        }
        if (opened == 1) {
            if (static_cast<uint64_t>(save_section_length()) != w.size) {
                return fail("the saved game's " + tag_name(w.tag) + " section is of another size");
            }
            w.out->assign(w.size, 0);
            if (!read_exact(file, w.out->data(), w.size, section_end(file))) {
                return fail("the saved game's " + tag_name(w.tag) + " section is cut short");
            }
        }
    }
    // A game of a mode that is not installed, or of another version, is refused before anything of it loads.
    if (!pending.mode.empty()) {
        set_replay_mode(pending.mode.data(), pending.mode.size());
        if (const char* refused = check_replay_mode()) {
            const std::string why = refused;
            set_replay_mode(nullptr, 0);
            return fail(why);
        }
    }
    if (!read_unit_table_section(file)) {
        return false;
    }
    pending.pre_read = true;
    return true;
}

}  // namespace

//======================================================================================================
// writing
//======================================================================================================
bool own_sections_apply() {
    // A game of mod races goes on only with each slot's race, which the own sections carry; a game of a mode
    // only with its mode.
    return own_rules_or_extended() || any_mod_race() || !fixed_game_mode().id.empty();
}

void capture_own_state_record() {
    captured_valid = own_sections_apply();
    if (captured_valid) {
        captured = make_state_record();
    }
}

bool write_own_pre_sections(FILE* file) {
    error_text.clear();
    if (!own_sections_apply()) {
        return true;
    }
    uint8_t rules[kRuleRecordSize];
    build_rule_record(rules);
    const bool extended = extended_players_enabled;
    if (begin_save_section(file, kTagRules) != 1 || !write_saved_u32(file, kRuleRecordSize) ||
        std::fwrite(rules, 1, sizeof rules, file) != sizeof rules ||
        !write_saved_u32(file, extended ? 1 : 0)) {
        return fail("the rules section could not be written");
    }
    if (extended && !save_extended_slots(file)) {
        return fail("the slot set-up of the players beyond the classic slots could not be written");
    }
    if (!write_list_table(file, first_table_lists())) {
        return fail("the rules section could not be written");
    }
    std::array<uint8_t, 4 * kOwnSlotCount> colours{};
    if (has_custom_colours(colours) && !write_per_slot(file, kTagColours, colours.data(), colours.size())) {
        return fail("the custom colours could not be written");
    }
    if ((rules_flags() & kAiLevelsBit) != 0) {
        uint8_t levels[kAiLevelBytes];
        write_replay_ai_levels(levels);
        if (!write_per_slot(file, kTagAiLevels, levels, sizeof levels)) {
            return fail("the computer players' levels could not be written");
        }
    }
    if (any_mod_race()) {
        std::array<uint8_t, kOwnSlotCount> races{};
        for (size_t s = 0; s < kOwnSlotCount; ++s) {
            races[s] = static_cast<uint8_t>(player_mod_race(static_cast<int>(s)));
        }
        if (!write_per_slot(file, kTagModRaces, races.data(), races.size())) {
            return fail("the slots' mod races could not be written");
        }
    }
    if ((rules_flags() & kRulesHandicapsBit) != 0) {
        uint8_t handicaps[kHandicapRecordSize];
        write_handicap_record(handicaps);
        if (!write_per_slot(file, kTagHandicaps, handicaps, sizeof handicaps)) {
            return fail("the handicaps could not be written");
        }
    }
    if ((rules_flags() & kRulesMutatorsBit) != 0) {
        uint8_t mutators[kMutatorRecordSize];
        write_game_mutators_record(mutators);
        if (begin_save_section(file, kTagMutators) != 1 ||
            std::fwrite(mutators, 1, sizeof mutators, file) != sizeof mutators) {
            return fail("the game's mutators could not be written");
        }
    }
    if (!fixed_game_mode().id.empty()) {
        uint8_t mode[kModeRecordBytes];
        write_mode_record(mode);
        if (begin_save_section(file, kTagMode) != 1 ||
            std::fwrite(mode, 1, sizeof mode, file) != sizeof mode) {
            return fail("the game's mode could not be written");
        }
    }
    if (unit_table.capacity != kClassicCapacities.units &&
        (begin_save_section(file, kTagUnitTable) != 1 ||
         !write_saved_u32(file, static_cast<uint32_t>(unit_table.capacity)))) {
        return fail("the unit table's capacity could not be written");
    }
    return true;
}

bool write_own_state_section(FILE* file) {
    error_text.clear();
    if (!own_sections_apply()) {
        return write_mod_unit_counts(file, &error_text) && write_mod_techs_state(file) &&
               write_statuses_state(file) && write_scripts_state(file);
    }
    if (!captured_valid) {
        captured = make_state_record();
    }
    captured_valid = false;
    sync_dump("saved");
    const std::vector<std::vector<uint32_t>> lists = second_table_lists();
    if (lists.size() != kSecondListCount) {
        return fail("the tables of the lists are not set up");
    }
    if (begin_save_section(file, kTagState) != 1 ||
        std::fwrite(&captured, 1, sizeof captured, file) != sizeof captured) {
        return fail("the state section could not be written");
    }
    // The players beyond the classic slots: their eighteen tables, then their vision grids and masks.
    if (captured.extended != 0 && (!extended_players_enabled || !save_extended_state(file))) {
        return fail("the state of the players beyond the classic slots could not be written");
    }
    if (captured.extended != 0 && save_extended_vision(file) != 1) {
        return fail("the vision of the players beyond the classic slots could not be written");
    }
    // The rich resources and the workers carrying their loads: the map's choice is never made again.
    if (rich_bases_on() && !save_rich_bases(file, unit_table.capacity)) {
        return fail("the rich bases could not be written");
    }
    if (!write_list_table(file, lists)) {
        return fail("the state section could not be written");
    }
    return write_mod_unit_counts(file, &error_text) && write_mod_techs_state(file) &&
           write_statuses_state(file) && write_scripts_state(file);
}

//======================================================================================================
// reading
//======================================================================================================
bool read_own_pre_sections(FILE* file, bool* carried) {
    error_text.clear();
    pending          = {};
    *carried         = false;
    const int opened = open_optional(file, kTagRules);
    if (opened < 0) {
        return false;
    }
    if (opened == 0) {
        return read_unit_table_section(file);
    }
    if (!read_pre_sections(file)) {
        pending = {};
        return false;
    }
    *carried = true;
    return true;
}

void apply_own_pre_sections() {
    clear_options();
    if (!pending.pre_read) {
        reset_extended_players();
        clear_recorded_rules();
        set_saved_unit_capacity(static_cast<int32_t>(pending.unit_table));
        return;
    }
    apply_rule_record(pending.rule_record.data(), pending.rule_record.size());
    // The saved slot set-up is the game's, whatever map or game was read before the restore; a game saved
    // without extended players has none of them.
    reset_extended_players();
    if (pending.extended) {
        apply_extended_slots(pending.slot_table.data(), pending.slot_records.data());
    }
    if (pending.has_mod_races) {
        set_pending_slot_races(pending.mod_races.data(), kOwnSlotCount);
    }
    if (pending.has_ai_levels) {
        read_replay_ai_levels(pending.ai_levels.data(), static_cast<int>(kOwnSlotCount), kAiLevelBytes);
    }
    if (pending.has_handicaps) {
        read_handicap_record(pending.handicaps.data(), kOwnSlotCount);
    }
    if (!pending.mutators.empty()) {
        read_mutators_record(pending.mutators.data(), pending.mutators.size());
    }
    if (!pending.mode.empty()) {
        set_replay_mode(pending.mode.data(), pending.mode.size());
    }
    set_saved_unit_capacity(static_cast<int32_t>(pending.unit_table));
}

bool read_own_state_section(FILE* file) {
    error_text.clear();
    const int opened = open_optional(file, kTagState);
    if (opened < 0) {
        return false;
    }
    if (opened == 0) {
        return read_mod_unit_counts(file, &error_text) && read_mod_techs_state(file) &&
               read_statuses_state(file) && read_scripts_state(file);
    }
    if (!pending.pre_read) {
        return fail("the saved game's state section stands without its rules section");
    }
    const long     end = section_end(file);
    OwnStateRecord r{};
    if (!read_exact(file, &r, sizeof r, end)) {
        return fail("the saved game's state record is cut short");
    }
    const uint8_t paused_countdown = static_cast<uint8_t>(r.trigger_bytes);
    const uint8_t paused_game      = static_cast<uint8_t>(r.trigger_bytes >> 8);
    if (r.extended != (pending.extended ? 1u : 0u) || r.zero != 0 || (r.trigger_bytes >> 16) != 0 ||
        paused_countdown > 1 || paused_game > 1 || r.end_word > UINT16_MAX) {
        return fail("the saved game's state record holds values no game has");
    }
    if (r.extended != 0) {
        std::string why;
        if (!extended_players_enabled) {
            return fail("the saved game's players beyond the classic slots were not set up for its restore");
        }
        if (!load_extended_state(file, &why)) {
            return fail(why);
        }
        if (load_extended_vision(file, &why) != 1) {
            return fail("the saved game's extended state is damaged: " + why);
        }
    }
    // A restore makes no choice of rich bases: a game saved with them brings its flags, one without none.
    reset_rich_bases();
    if (rich_bases_on()) {
        std::string why;
        if (!load_rich_bases(file, unit_table.capacity, &why)) {
            return fail(why);
        }
    }
    if (!read_list_table(file, second_table_pools(), "second", pending.second_lists) ||
        !close_exact(file, kTagState, end) || !read_mod_unit_counts(file, &error_text)) {
        return false;
    }
    // The wide records belong to a subsystem this build does not have.
    const int wide = open_optional(file, kTagWide);
    if (wide < 0) {
        return false;
    }
    if (wide == 1) {
        return fail("the saved game's " + tag_name(kTagWide) +
                    " section is of an option this build does not have");
    }
    if (!read_mod_techs_state(file)) {
        return false;
    }
    victory_state.end_dialog_countdown = static_cast<uint16_t>(r.end_word);
    countdown_paused                   = paused_countdown != 0;
    trigger_paused_game                = paused_game != 0;
    unit_step_state.order_stagger      = static_cast<int32_t>(r.order_countdown);
    unit_step_state.detection_stagger  = static_cast<int32_t>(r.detection_countdown);
    pending.record                     = r;
    pending.state_read                 = true;
    return read_statuses_state(file) && read_scripts_state(file);
}

bool apply_saved_lists() {
    error_text.clear();
    if (!pending.pre_read) {
        return true;
    }
    if (pending.first_lists.size() != kFirstListCount || !restore_sprite_free_order(pending.first_lists[0]) ||
        !restore_image_free_order(pending.first_lists[1])) {
        return fail("the saved game's first list table does not fit the sprites' and images' tables");
    }
    pending.first_lists.clear();
    // The classic sections relinked these lists already; the state section's copy must name the same.
    if (pending.state_read && pending.second_lists != second_table_lists()) {
        return fail("the saved game's second list table disagrees with its tables");
    }
    pending.second_lists.clear();
    return true;
}

void apply_saved_colours() {
    if (!pending.has_colours) {
        return;
    }
    for (uint32_t s = 0; s < kOwnSlotCount; ++s) {
        const uint8_t* c = &pending.colours[4 * s];
        if (c[0] != 0) {
            kept_custom_colour_restored.raise({static_cast<int>(s), c[1], c[2], c[3]});
        }
    }
    pending.has_colours = false;
}

void forget_own_sections() {
    pending = {};
}

void clear_own_section_options() {
    clear_options();
    reset_mod_tech_tables();
    // A refused restore leaves none of its players beyond the classic slots: the next game starts as a map
    // load sets them.
    reset_extended_players();
}

bool own_sections_read() {
    return pending.pre_read;
}

bool saved_state_loaded() {
    return pending.state_read;
}

void forget_saved_state() {
    pending.state_read = false;
    pending.pre_read   = false;
}

const OwnStateRecord& saved_state_record() {
    return pending.record;
}

const std::string& own_sections_error() {
    return error_text;
}

const PortLogChannel& save_log() {
    return kSaveLog;
}
