/*
 * Keeps the state of a mod's scripts in saved games and feeds it to the state hash. Saving writes
 * the live block part by part in a fixed order; loading reads the same parts into a ReadSection,
 * checks them, and copies them over the live block when the whole section has passed. Both
 * directions share the capacity rule and one error text, which scripts_section_error returns. The
 * hash walks the same parts straight from the live block, leaving out empty unit places, so a new
 * part of the state needs a place in the writer, the reader and the hasher.
 */
#include "port/replay/port_saved_scripts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/compress.h"
#include "engine/base/player_slot.h"
#include "engine/base/saved_values.h"
#include "engine/units/record/CUnit.h"
#include "port/base/port_rules.h"
#include "port/data/port_script_hooks.h"
#include "port/data/port_script_state.h"
#include "port/formats/port_formats.h"
#include "port/replay/port_state_hash.h"
#include "port/replay/port_state_walks.h"

namespace {

constexpr uint32_t kTagScripts = save_section_tag("VQLU");
// The section framing's own layout version, which every section of this program is written in.
constexpr uint16_t kFramingVersion = 1;

// Holds the reason of the last failed write or read. Both entry points clear it first, so it is
// empty after a success.
std::string error_text;

bool fail(std::string text) {
    error_text = std::move(text);
    return false;
}

// With either switch off the writer leaves the section out and the hasher feeds nothing, not even
// its mark.
bool scripts_apply() {
    return scripts_on != 0 && mod_rules_on != 0;
}

// The units the block covers in the running game.
int32_t block_capacity() {
    // The result goes into the section header, and a load demands the same number, because the
    // records are stored by unit index. A negative capacity counts as 0.
    return std::clamp(unit_table.capacity, 0, kScriptUnitRoom);
}

// Stands at the front of the section as raw bytes, so its own layout must not shift. The two sizes
// let a load notice that ScriptUnitRecord or ScriptHeaderArea, both stored as memory images, has
// changed its size since the save.
struct SectionHeader {
    uint32_t version;
    uint32_t capacity;
    uint32_t record_size;
    uint32_t header_size;
};
static_assert(sizeof(SectionHeader) == 16);

bool write_raw(FILE* file, const void* data, size_t size) {
    return size == 0 || std::fwrite(data, 1, size, file) == size;
}

// Reads bytes that must lie inside the section.
bool read_raw(FILE* file, void* out, size_t size, long end) {
    const long at = std::ftell(file);
    // The order matters: end >= at has to hold before the difference is cast, or a negative one
    // would become a huge unsigned number. At offset 100 with the end at 120, a read of 16 bytes
    // goes ahead and one of 24 is refused before fread is called.
    return at >= 0 && end >= at && static_cast<uint64_t>(end - at) >= size &&
           std::fread(out, 1, size, file) == size;
}

// A compressed block of exactly `size` bytes that must end inside the section.
bool read_block(FILE* file, void* out, size_t size, long end) {
    std::vector<uint8_t> bytes;
    if (read_claimed_block(bytes, size, size, file) != nullptr || bytes.size() != size) {
        return false;
    }
    // The end is tested after the read, when the file position tells how much room the compressed
    // block took up. Nothing is copied to the caller's buffer until this test has passed.
    const long at = std::ftell(file);
    if (at < 0 || at > end) {
        return false;
    }
    std::memcpy(out, bytes.data(), size);
    return true;
}

// The kept values of one owner: a used entry names a value name in use and is a number or true or false.
bool check_values(const KeptValue* values, int32_t count, uint16_t names, const std::string& owner) {
    for (int32_t i = 0; i < count; ++i) {
        const KeptValue& v = values[i];
        if (v.name == 0) {
            if (v.kind != 0) {
                return fail("the saved game's scripts keep a value of " + owner + " that names no name");
            }
            continue;
        }
        // Names are counted from 1, with 0 for an unused entry: of 5 names, 5 passes and 6 is
        // refused.
        if (v.name > names) {
            return fail("the saved game's scripts keep a value of " + owner + " under name " +
                        std::to_string(v.name) + " of " + std::to_string(names));
        }
        if (v.kind != kKeptNumber && v.kind != kKeptBoolean) {
            return fail("the saved game's scripts keep a value of " + owner + " of kind " +
                        std::to_string(v.kind));
        }
    }
    return true;
}

// Has to pass before the counts are used: read_section sizes its vectors by them, and the loop
// over the names relies on name_count being within its room.
bool check_header_area(const ScriptHeaderArea& area) {
    const ScriptStateHeader& h = area.header;
    if (h.name_count > kScriptNameRoom) {
        return fail("the saved game's scripts name " + std::to_string(h.name_count) + " values, past the " +
                    std::to_string(kScriptNameRoom) + " names they have room for");
    }
    if (h.event_count > kScriptEventRoom) {
        return fail("the saved game's scripts queue " + std::to_string(h.event_count) + " events, past the " +
                    std::to_string(kScriptEventRoom));
    }
    if (h.channel_count > kScriptChannelRoom) {
        return fail("the saved game's scripts run " + std::to_string(h.channel_count) +
                    " channels, past the " + std::to_string(kScriptChannelRoom));
    }
    if (h.reveal_count > kScriptRevealRoom) {
        return fail("the saved game's scripts time " + std::to_string(h.reveal_count) +
                    " reveals, past the " + std::to_string(kScriptRevealRoom));
    }
    for (int32_t i = 0; i < h.name_count; ++i) {
        const char* name = area.names[i];
        // memchr looks for the ending zero inside the fixed name field; without one, a later use
        // as a string would run on past the field.
        if (name[0] == 0 || std::memchr(name, 0, kScriptNameBytes) == nullptr) {
            return fail("the saved game's scripts' value name " + std::to_string(i + 1) +
                        " is not 1 to 31 letters");
        }
    }
    return check_values(h.game_values, kScriptGameValueRoom, h.name_count, "the game");
}

// The kind decides which field is tested: the unit type for a hit or a death, the order from
// kScriptEventToggleOn up. For the kinds below that, weapon_or_order is left untested, as it need
// not hold an order there.
bool check_events(const ScriptEvent* events, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const ScriptEvent& e     = events[i];
        const std::string  which = "the saved game's scripts' event " + std::to_string(i + 1);
        if (e.kind == 0 || e.kind > kScriptEventLastKind) {
            return fail(which + " is of kind " + std::to_string(e.kind) + ", which no game queues");
        }
        if ((e.kind == kScriptEventHit || e.kind == kScriptEventDeath) && e.unit_type >= kHookUnitLookup) {
            return fail(which + " names unit type " + std::to_string(e.unit_type) + ", past the " +
                        std::to_string(kHookUnitLookup) + " scripts can hook");
        }
        if (e.kind >= kScriptEventToggleOn && e.weapon_or_order >= kHookOrderLookup) {
            return fail(which + " names order " + std::to_string(e.weapon_or_order) + ", past the " +
                        std::to_string(kHookOrderLookup) + " scripts can hook");
        }
    }
    return true;
}

bool check_channels(const ScriptChannel* channels, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (channels[i].order >= kHookOrderLookup) {
            return fail("the saved game's scripts' channel " + std::to_string(i + 1) + " names order " +
                        std::to_string(channels[i].order) + ", past the " + std::to_string(kHookOrderLookup) +
                        " scripts can hook");
        }
    }
    return true;
}

bool check_dead(const ScriptDeadArea& dead, uint16_t names) {
    for (uint32_t i = 0; i < dead.count; ++i) {
        if (!check_values(dead.entries[i].values, kScriptUnitValueRoom, names, "a unit that died")) {
            return false;
        }
    }
    return true;
}

// What one section holds, read whole and checked before any of it reaches the block.
struct ReadSection {
    std::vector<ScriptUnitRecord> records;
    ScriptHeaderArea              header{};
    std::vector<ScriptEvent>      events;
    std::vector<ScriptChannel>    channels;
    std::vector<ScriptReveal>     reveals;
    std::vector<ScriptRevealWide> wides;
    std::vector<uint32_t>         attackers;
    ScriptDeadArea                dead{};
};

bool read_section(FILE* file, int32_t capacity, ReadSection& in) {
    const long at = std::ftell(file);
    if (at < 0) {
        return fail("the saved game's scripts section does not read");
    }
    const long    end = at + static_cast<long>(save_section_length());
    SectionHeader header{};
    if (!read_raw(file, &header, sizeof header, end)) {
        return fail("the saved game's scripts section is cut short");
    }
    if (header.version < 1 || header.version > kScriptsSectionVersion) {
        return fail("the saved game's scripts section is of version " + std::to_string(header.version) +
                    ", which this build does not read");
    }
    if (header.capacity != static_cast<uint32_t>(capacity)) {
        return fail("the saved game's scripts were kept for " + std::to_string(header.capacity) +
                    " units, and this game has room for " + std::to_string(capacity));
    }
    if (header.record_size != sizeof(ScriptUnitRecord) || header.header_size != sizeof(ScriptHeaderArea)) {
        return fail("the saved game's scripts section is of another layout");
    }
    const auto units = static_cast<size_t>(capacity);
    in.records.resize(units);
    if (!read_block(file, in.records.data(), units * sizeof(ScriptUnitRecord), end) ||
        !read_raw(file, &in.header, sizeof in.header, end)) {
        return fail("the saved game's scripts section is cut short or damaged");
    }
    if (!check_header_area(in.header)) {
        return false;
    }
    ScriptStateHeader& h = in.header.header;
    for (size_t i = 0; i < units; ++i) {
        if (!check_values(in.records[i].values, kScriptUnitValueRoom, h.name_count,
                          "unit " + std::to_string(i + 1))) {
            return false;
        }
    }
    in.events.resize(h.event_count);
    in.channels.resize(h.channel_count);
    if (!read_raw(file, in.events.data(), in.events.size() * sizeof(ScriptEvent), end) ||
        !read_raw(file, in.channels.data(), in.channels.size() * sizeof(ScriptChannel), end)) {
        return fail("the saved game's scripts section is cut short");
    }
    if (!check_events(in.events.data(), h.event_count) ||
        !check_channels(in.channels.data(), h.channel_count)) {
        return false;
    }
    in.attackers.assign(units, 0);
    // Version 1 has neither reveals nor attackers: the attackers stay 0, and the count in the
    // header is cleared so that it agrees with the empty reveal list that will be restored.
    if (header.version == 1) {
        h.reveal_count = 0;
    } else {
        in.reveals.resize(h.reveal_count);
        if (!read_raw(file, in.reveals.data(), in.reveals.size() * sizeof(ScriptReveal), end) ||
            !read_block(file, in.attackers.data(), units * sizeof(uint32_t), end)) {
            return fail("the saved game's scripts section is cut short or damaged");
        }
    }
    // The later parts follow in order of version, each behind the ones before it, so an older
    // section reads as a shorter run of the same layout. A new part belongs at the end, with
    // kScriptsSectionVersion raised.
    if (header.version >= 3) {
        if (!read_raw(file, &in.dead.count, sizeof in.dead.count, end)) {
            return fail("the saved game's scripts section is cut short");
        }
        // Tested before the entries are read, because they go straight into a fixed array and not
        // into a vector sized by the count.
        if (in.dead.count > static_cast<uint32_t>(kScriptDeadRoom)) {
            const uint32_t count = in.dead.count;
            in.dead.count        = 0;
            return fail("the saved game's scripts keep the values of " + std::to_string(count) +
                        " units that died, past the " + std::to_string(kScriptDeadRoom));
        }
        if (!read_raw(file, in.dead.entries, in.dead.count * sizeof(ScriptDeadValues), end)) {
            return fail("the saved game's scripts section is cut short");
        }
        if (!check_dead(in.dead, h.name_count)) {
            return false;
        }
    }
    // Version 4 keeps the players 32 to 64 of each reveal after the rest; an older save's reveals name none.
    in.wides.assign(h.reveal_count, ScriptRevealWide{});
    if (header.version >= 4 &&
        !read_raw(file, in.wides.data(), in.wides.size() * sizeof(ScriptRevealWide), end)) {
        return fail("the saved game's scripts section is cut short");
    }
    if (std::ftell(file) != end) {
        return fail("the saved game's scripts section holds other than its contents");
    }
    return true;
}

}  // namespace

const std::string& scripts_section_error() {
    return error_text;
}

// Writes the newest version each time. The chain stops at the first part that fails, and what was
// written before it stays in the file. Its order has to match read_section: header, unit records,
// header area, events, channels, reveals, last attackers, the dead, then the wide reveals.
bool write_scripts_section(FILE* file) {
    error_text.clear();
    if (!scripts_apply()) {
        return true;
    }
    const ScriptStateBlock&  block    = script_state();
    const int32_t            capacity = block_capacity();
    const auto               units    = static_cast<size_t>(capacity);
    const ScriptStateHeader& h        = block.header_area->header;
    const SectionHeader      header   = {kScriptsSectionVersion, static_cast<uint32_t>(capacity),
                                         sizeof(ScriptUnitRecord), sizeof(ScriptHeaderArea)};
    const uint32_t           dead     = std::min<uint32_t>(block.dead->count, kScriptDeadRoom);
    if (begin_save_section(file, kTagScripts) != 1 || !write_raw(file, &header, sizeof header) ||
        (units != 0 &&
         write_compressed_block(block.unit_records, units * sizeof(ScriptUnitRecord), file) == 0) ||
        !write_raw(file, block.header_area, sizeof(ScriptHeaderArea)) ||
        !write_raw(file, block.events,
                   std::min<size_t>(h.event_count, kScriptEventRoom) * sizeof(ScriptEvent)) ||
        !write_raw(file, block.channels,
                   std::min<size_t>(h.channel_count, kScriptChannelRoom) * sizeof(ScriptChannel)) ||
        !write_raw(file, block.reveals,
                   std::min<size_t>(h.reveal_count, kScriptRevealRoom) * sizeof(ScriptReveal)) ||
        (units != 0 && write_compressed_block(block.last_attackers, units * sizeof(uint32_t), file) == 0) ||
        !write_saved_u32(file, dead) ||
        !write_raw(file, block.dead->entries, dead * sizeof(ScriptDeadValues)) ||
        !write_raw(file, script_reveal_wides(),
                   std::min<size_t>(h.reveal_count, kScriptRevealRoom) * sizeof(ScriptRevealWide))) {
        return fail("the scripts' state could not be written");
    }
    return true;
}

// The unit table must already have the loaded game's capacity, since block_capacity reads it. The
// result is true for a save without the section as well as for one restored.
bool scripts_read_saved(FILE* file) {
    error_text.clear();
    const int32_t capacity = block_capacity();
    // Comes before the section is opened, so that a save without one, or with one that is refused,
    // does not go on with the values of the game before it.
    scripts_clear_state(capacity);
    const int opened = open_save_section(file, kTagScripts);
    if (opened < 0) {
        return fail("the saved game's scripts section is damaged");
    }
    if (opened == 0) {
        return true;
    }
    // Two versions are checked: the framing's here, and that of the contents in read_section,
    // which takes 1 to kScriptsSectionVersion.
    if (save_section_version() != kFramingVersion) {
        return fail("the saved game's scripts section is of version " +
                    std::to_string(save_section_version()) + ", which this build does not read");
    }
    ReadSection in;
    if (!read_section(file, capacity, in)) {
        return false;
    }
    const ScriptStateBlock& block = script_state();
    std::copy(in.records.begin(), in.records.end(), block.unit_records);
    *block.header_area = in.header;
    std::copy(in.events.begin(), in.events.end(), block.events);
    std::copy(in.channels.begin(), in.channels.end(), block.channels);
    std::copy(in.reveals.begin(), in.reveals.end(), block.reveals);
    std::copy(in.wides.begin(), in.wides.end(), script_reveal_wides());
    std::copy(in.attackers.begin(), in.attackers.end(), block.last_attackers);
    *block.dead = in.dead;
    // Has to follow the copies: hash_script_state looks for used places within
    // script_units_extent, so an extent from before the load could leave restored records out of
    // the hash.
    scripts_find_units_extent();
    return true;
}

namespace {

// After the last run of places: no place is this large.
constexpr uint64_t kRunsEnd = ~uint64_t{0};

// A place whose record is all zeros still counts as used while it has a last attacker, because the
// hash feeds both arrays for the same run.
bool units_place_empty(const ScriptStateBlock& block, int32_t place) {
    static constexpr ScriptUnitRecord kEmpty{};
    return block.last_attackers[place] == 0 &&
           std::memcmp(&block.unit_records[place], &kEmpty, sizeof kEmpty) == 0;
}

}  // namespace

// The order of the feeds is part of the hash, so moving one changes the result for the same state.
// The arrays are fed up to their counts, and what lies past the used entries has no effect.
void hash_script_state(StateHasher* hasher) {
    if (!scripts_apply()) {
        return;
    }
    const ScriptStateBlock& block = script_state();
    const int32_t           units = std::clamp(script_state_capacity, 0, kScriptUnitRoom);
    // Only the places that hold something, run by run: the extent bounds them, and each run of places
    // other than zero is fed with its first place and length, so that the words depend on the records alone
    // (a copy whose extent grew wider, a rewind or a load hash alike). The capacity and the runs name the
    // rest as zeros.
    const ScriptStateHeader& h = block.header_area->header;
    hasher_mark(hasher, kWalkScriptState, 0);
    hasher_feed(hasher, static_cast<uint64_t>(units));
    for_each_used_run(
        script_units_extent, units, [&block](int32_t place) { return units_place_empty(block, place); },
        [hasher, &block](int32_t first, int32_t end) {
            // A run is half open: with places 2, 3 and 7 in use the runs are 2 to 4 and 7 to 8, so
            // two records follow the first place number and one follows the second.
            const auto count = static_cast<size_t>(end - first);
            hasher_feed(hasher, static_cast<uint64_t>(first));
            hasher_feed_bytes(hasher, block.unit_records + first, count * sizeof(ScriptUnitRecord));
            hasher_feed_bytes(hasher, block.last_attackers + first, count * sizeof(uint32_t));
        });
    // The number of runs is not fed, so this value marks where they stop and the header area
    // begins.
    hasher_feed(hasher, kRunsEnd);
    hasher_feed_bytes(hasher, block.header_area, sizeof(ScriptHeaderArea));
    hasher_feed_bytes(hasher, block.events,
                      std::min<size_t>(h.event_count, kScriptEventRoom) * sizeof(ScriptEvent));
    hasher_feed_bytes(hasher, block.channels,
                      std::min<size_t>(h.channel_count, kScriptChannelRoom) * sizeof(ScriptChannel));
    hasher_feed_bytes(hasher, block.reveals,
                      std::min<size_t>(h.reveal_count, kScriptRevealRoom) * sizeof(ScriptReveal));
    // The players past 32 of the reveals count only in a game that has them, so that a smaller game's
    // hashes stay as they were.
    if (extended_players_enabled) {
        hasher_feed_bytes(hasher, script_reveal_wides(),
                          std::min<size_t>(h.reveal_count, kScriptRevealRoom) * sizeof(ScriptRevealWide));
    }
    const uint32_t dead = std::min<uint32_t>(block.dead->count, kScriptDeadRoom);
    // Feeds the count and its used entries as one stretch of memory, which relies on the entries
    // following the 32-bit count directly. With 3 dead units that is 4 bytes and 3 entries.
    hasher_feed_bytes(hasher, block.dead, sizeof(uint32_t) + dead * sizeof(ScriptDeadValues));
}
