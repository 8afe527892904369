/*
 * Saves the units' status records and the effect runs as one section, and restores them on load.
 * The writer streams the live arrays straight to the file; the reader fills local vectors, checks
 * them and only then copies them over the live arrays. The saved capacity is compared with that of
 * the live unit table, so the table must have its capacity before the section is read. Refusals
 * leave their reason in one shared text, which both entry points clear as they start.
 */
#include "port/replay/port_saved_statuses.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/compress.h"
#include "engine/base/saved_values.h"
#include "engine/units/record/CUnit.h"
#include "port/base/port_rules.h"
#include "port/data/port_statuses.h"
#include "port/formats/port_formats.h"

namespace {

constexpr uint32_t kTagStatuses    = save_section_tag("VQSU");
constexpr uint16_t kFramingVersion = 1;
constexpr uint32_t kRunRoom        = kEffectRunRoom;
constexpr uint32_t kPlayerRoom     = 65;

std::string error_text;

bool fail(std::string text) {
    error_text = std::move(text);
    return false;
}

// Writer and reader both take the capacity from here, so the number in the header and the one it
// is compared with are clamped alike. A unit table larger than kStatusUnitRoom counts as exactly
// that room.
int32_t game_capacity() {
    return std::clamp(unit_table.capacity, 0, kStatusUnitRoom);
}

// Refuses before reading when fewer than size bytes are left before end, so a short section cannot
// draw bytes from whatever follows it. With 10 bytes left, a read of 12 fails and the file
// position stays put. The test end >= at comes first because a negative difference would become a
// huge unsigned one.
bool read_raw(FILE* file, void* out, size_t size, long end) {
    const long at = std::ftell(file);
    return at >= 0 && end >= at && static_cast<uint64_t>(end - at) >= size &&
           std::fread(out, 1, size, file) == size;
}

bool check_record(const PortUnitStatuses& r, size_t unit) {
    const std::string which = "the saved game's statuses of unit " + std::to_string(unit + 1);
    if (r.zero != 0) {
        return fail(which + " hold a byte no game writes");
    }
    uint32_t occupied = 0;
    for (const PortStatusSlot& slot : r.slots) {
        if (slot.index == 0) {
            if (slot.frames_left != 0 || slot.stacks != 0 || slot.player != 0 || slot.remainder != 0) {
                return fail(which + " hold a free slot that is not empty");
            }
            continue;
        }
        ++occupied;
        if (slot.stacks == 0 || slot.player >= kPlayerRoom || slot.remainder > 2) {
            return fail(which + " hold a slot of " + std::to_string(slot.stacks) + " stacks for player " +
                        std::to_string(slot.player) + " with remainder " + std::to_string(slot.remainder) +
                        ", which no game keeps");
        }
    }
    // Free slots may lie between occupied ones: indexes 5, 0 and 7 with the rest free make two
    // occupied slots, so count must be 2.
    if (occupied != r.count) {
        return fail(which + " count " + std::to_string(r.count) + " slots and hold " +
                    std::to_string(occupied));
    }
    // The count needs no test of its own here, since it already equals occupied.
    if (r.owner == 0 &&
        (occupied != 0 || r.countdowns[0] != 0 || r.countdowns[1] != 0 || r.countdowns[2] != 0)) {
        return fail(which + " belong to no unit and are not empty");
    }
    return true;
}

// A deeper run would step past its repeat levels, and an index past its order's list would read past it.
// The game steps every run with its indexes tested again, since a push may rebuild the lists meanwhile.
bool check_run(const PortEffectRun& run, size_t at) {
    const std::string which = "the saved game's effect run " + std::to_string(at + 1);
    if (run.depth > kEffectBlockDepth) {
        return fail(which + " nests " + std::to_string(run.depth) + " repeats, past the " +
                    std::to_string(kEffectBlockDepth));
    }
    const PortStatusTables& t = status_tables();
    // The range test on order has to come before the lookup it guards; a negative entry means that
    // the order has no list.
    if (!t.live || run.order >= kStatusOrderLookup || t.orders[run.order] < 0) {
        return true;  // no list: the run ends at its first step
    }
    const size_t size = t.effect_lists[static_cast<size_t>(t.orders[run.order])].size();
    // next may equal the size, when no block is left to step, but a repeat level must name a block
    // that exists. For a list of 4 blocks, next 4 passes and a level's block 4 is refused.
    bool         past = run.next > size;
    for (int level = 0; level < run.depth; ++level) {
        past = past || run.levels[level].block >= size;
    }
    if (past) {
        return fail(which + " names a block past the " + std::to_string(size) + " blocks of order " +
                    std::to_string(run.order));
    }
    return true;
}

}  // namespace

const std::string& statuses_section_error() {
    return error_text;
}

bool write_statuses_section(FILE* file) {
    error_text.clear();
    if (mod_rules_on == 0 || !status_tables().live) {
        return true;
    }
    const int32_t  capacity = game_capacity();
    const auto     runs     = static_cast<uint32_t>(std::clamp(effect_run_count, 0, kEffectRunRoom));
    const uint32_t header[] = {kStatusesSectionVersion, static_cast<uint32_t>(capacity), runs};
    // The chain stops at the first failure. With a capacity of 0 no compressed block is written,
    // and the reader skips it under the same condition.
    if (begin_save_section(file, kTagStatuses) != 1 ||
        std::fwrite(header, 1, sizeof header, file) != sizeof header ||
        (capacity != 0 &&
         write_compressed_block(status_unit_records(),
                                static_cast<size_t>(capacity) * sizeof(PortUnitStatuses), file) == 0)) {
        return fail("the statuses on units could not be written");
    }
    if (runs != 0 && std::fwrite(effect_runs(), sizeof(PortEffectRun), runs, file) != runs) {
        return fail("the effect runs could not be written");
    }
    return true;
}

bool read_statuses_section(FILE* file) {
    error_text.clear();
    const int opened = open_save_section(file, kTagStatuses);
    if (opened < 0) {
        return fail("the saved game's statuses section is damaged");
    }
    if (opened == 0) {
        return true;
    }
    if (save_section_version() != kFramingVersion) {
        return fail("the saved game's statuses section is of framing version " +
                    std::to_string(save_section_version()) + ", which this build does not read");
    }
    const long at = std::ftell(file);
    if (at < 0) {
        return fail("the saved game's statuses section does not read");
    }
    // The section's length counts from here, after its framing, so end bounds the header, the
    // block and the runs together.
    const long end       = at + static_cast<long>(save_section_length());
    uint32_t   header[3] = {};
    if (!read_raw(file, header, sizeof header, end)) {
        return fail("the saved game's statuses section is cut short");
    }
    if (header[0] != kStatusesSectionVersion) {
        return fail("the saved game's statuses section is of version " + std::to_string(header[0]) +
                    ", which this build does not read");
    }
    const int32_t capacity = game_capacity();
    if (header[1] != static_cast<uint32_t>(capacity)) {
        return fail("the saved game's statuses were kept for " + std::to_string(header[1]) +
                    " units, and this game has room for " + std::to_string(capacity));
    }
    // Tested before the count sizes the vector of runs, so a damaged number cannot ask for a huge
    // allocation.
    if (header[2] > kRunRoom) {
        return fail("the saved game's statuses section holds " + std::to_string(header[2]) +
                    " effect runs, past the " + std::to_string(kRunRoom));
    }
    const size_t                  units = static_cast<size_t>(capacity);
    std::vector<PortUnitStatuses> records(units);
    std::vector<uint8_t>          bytes;
    const size_t                  size = units * sizeof(PortUnitStatuses);
    // This read is not given end, so the position is compared with it afterwards. The unpacked
    // size must also be exactly what the capacity calls for.
    if (units != 0 && (read_claimed_block(bytes, size, size, file) != nullptr || bytes.size() != size ||
                       std::ftell(file) > end)) {
        return fail("the saved game's statuses section is cut short or damaged");
    }
    if (units != 0) {
        std::memcpy(static_cast<void*>(records.data()), bytes.data(), size);
    }
    std::vector<PortEffectRun> runs(header[2]);
    if (!runs.empty() && !read_raw(file, runs.data(), runs.size() * sizeof(PortEffectRun), end)) {
        return fail("the saved game's effect runs are cut short");
    }
    // The runs must finish exactly at the end: bytes left over mean that the counts in the header
    // do not describe this section.
    if (std::ftell(file) != end) {
        return fail("the saved game's statuses section holds other than its contents");
    }
    for (size_t u = 0; u < units; ++u) {
        if (!check_record(records[u], u)) {
            return false;
        }
    }
    for (size_t r = 0; r < runs.size(); ++r) {
        if (!check_run(runs[r], r)) {
            return false;
        }
    }
    // Nothing from here on can fail, so the live arrays are never left half replaced.
    std::copy(records.begin(), records.end(), status_unit_records());
    find_status_units_extent();
    // The whole array is emptied first, so that no older run survives behind the restored ones:
    // with 5 live runs and 2 saved, entries 2 to 4 end up empty.
    std::fill(effect_runs(), effect_runs() + kEffectRunRoom, PortEffectRun{});
    std::copy(runs.begin(), runs.end(), effect_runs());
    effect_run_count = static_cast<int32_t>(runs.size());
    return true;
}
