/*
 * Checks whether a .vqm map can be played and reports what a map maker should know, as errors that
 * refuse it and warnings that do not. The map is opened, then converted in check-only mode, and
 * only a map that converts has its limits examined, since that step needs the player mode the
 * conversion found. Findings collect in one report, which is turned into text with a verdict line
 * and sent to a file or to standard output. The exit code is 0 when the map plays, 1 when it is
 * refused, and 2 when it cannot be opened or the report cannot be delivered.
 */
#include "port/data/port_vqm_check.h"

#include <cstdio>
#include <unordered_set>
#include <vector>

#include "port/base/port_log.h"
#include "port/data/port_tool_output.h"

namespace {

// Appended across runs, beside the compile cache's lines, so that a build script's checks stay readable.
const PortLogChannel kVqmLog = {"vantrell_vqm.log", kLogAppend, ""};

// Slot 11 has no entry in the map's "players" list, which is why the entry index and the slot
// number part ways from there on.
constexpr int32_t kNeutralSlot       = 11;
// The highest owner whose start locations are counted; it sizes the `starts` array.
constexpr int32_t kLastOwnedSlot     = 65;
constexpr int32_t kStartLocationType = 214;
// This and the next are slot types, compared with what an entry's "slot" member resolves to. They
// are not slot numbers.
constexpr int32_t kComputerSlot      = 5;
constexpr int32_t kHumanSlot         = 6;
constexpr int     kTunedPlayers      = 32;
constexpr int64_t kClassicUnitLimit  = 1700;
constexpr int64_t kExtendedUnitLimit = 262144;
// Location ids run from 1 to 255. Index 0 of the `defined` array is never set.
constexpr int64_t kLastLocation      = 255;

// Tells a value that was written from one that is absent or of another kind, which reading with a
// fallback of 0 cannot do.
bool is_number_or_flag(const PortJson& value) {
    return value.kind == kJsonNumber || value.kind == kJsonBool;
}

int64_t int_of(const PortJson& entry, std::string_view key) {
    return vqm_read_int(json_member(entry, key), 0);
}

// A map's text in a report line: every control byte written out ("\n" as the two characters \ and n), so
// that a finding is always one line of the report.
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Compared as unsigned, so bytes from 0x80 up, such as those of UTF-8 text, pass through
        // unchanged; as a signed char they could be negative and look like control bytes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            // Holds the four characters of an escape such as "\x1b" and the NUL.
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

const char* plural(size_t count) {
    return count == 1 ? "" : "s";
}

// Reports the trigger's conditions or actions that name a location the map does not define.
void check_trigger_locations(PortVqmCheckReport& report, const PortJson& list, const char* what,
                             unsigned trigger, const std::vector<bool>& defined) {
    for (size_t k = 0; k < vqm_list_size(list); ++k) {
        const PortJson& location = json_member(list.elements[k], "location");
        if (!is_number_or_flag(location)) {
            continue;
        }
        const int64_t id = vqm_read_int(location, 0);
        // Ids of 0 and below count as naming no location. The range test comes before the lookup
        // because `defined` has 256 elements: id 300 is reported without indexing it.
        if (id >= 1 && (id > kLastLocation || !defined[static_cast<size_t>(id)])) {
            // Conditions and actions are counted from 1 in the report, as triggers are.
            vqm_report_warning(report, "trigger %u, %s %u, names location %lld, which the map does not have",
                               trigger, what, static_cast<unsigned>(k + 1), static_cast<long long>(id));
        }
    }
}

}  // namespace

//======================================================================================================
// check_vqm_limits
//======================================================================================================
void check_vqm_limits(PortVqmCheckReport& report, const PortVqmMap& map, bool extended_players) {
    // Names are resolved through the report's own converter, not the one that ran the conversion,
    // so the player mode has to be copied into it before the first lookup.
    PortVqmConverter& names = report.lookups;
    names.extended_players  = extended_players;
    const PortJson& doc     = map.json;

    // 1: size.
    const PortJson& size   = json_member(doc, "size");
    const int64_t   width  = vqm_read_int(json_element(size, 0), 0);
    const int64_t   height = vqm_read_int(json_element(size, 1), 0);
    // The only error of this function, and it ends the checks: the tile count and the pixel bounds
    // below are worked out from these sides. A missing "size" reads as 0 by 0 and is refused here.
    if (width < 1 || width > kVqmPlayedSide || height < 1 || height > kVqmPlayedSide) {
        vqm_report_error(report, "the map is %lld by %lld tiles; Vantrell plays 1 to %d tiles a side",
                         static_cast<long long>(width), static_cast<long long>(height), kVqmPlayedSide);
        return;
    }
    if (width > kVqmTunedSide || height > kVqmTunedSide) {
        vqm_report_warning(
            report, "the map is %lld by %lld tiles; Vantrell plays it, but its target for now is %d a side",
            static_cast<long long>(width), static_cast<long long>(height), kVqmTunedSide);
    }
    // Cannot overflow, as both sides are within kVqmPlayedSide by now.
    const int64_t area = width * height;

    // 2: tiles. The last "tiles" layer is measured, as a map maker who adds one expects it to count.
    if (json_member(json_member(doc, "compat"), "mtxm_bytes").kind != kJsonNumber) {
        size_t tiles = 0;
        for (const PortVqmLayer& layer : map.layers) {
            if (layer.name == "tiles") {
                // Two bytes a tile, with an odd last byte not counted. The loop runs on after a
                // match, so a later layer replaces the count. A 128 by 128 map needs 16384 tiles,
                // or 32768 bytes.
                tiles = layer.bytes->size() / 2;
            }
        }
        if (static_cast<int64_t>(tiles) < area) {
            vqm_report_warning(report,
                               "the tiles layer has %u tiles where the map has %lld; the rest are tile 0",
                               static_cast<unsigned>(tiles), static_cast<long long>(area));
        }
    }

    // 3: slots and forces. Entry i is slot i below the neutral slot 11, and slot i + 1 from there on.
    const PortJson&      players = json_member(doc, "players");
    std::vector<int32_t> slot_types;
    int32_t              last_slot = -1;
    int                  open      = 0;
    for (size_t i = 0; i < vqm_list_size(players); ++i) {
        const PortJson& entry = players.elements[i];
        // Entry 10 is slot 10 and entry 11 is slot 12, so no entry ever yields slot 11.
        const int32_t   slot  = static_cast<int32_t>(i < 11 ? i : i + 1);
        const int32_t   type  = vqm_resolve_id(names, kVqmSlotNames, json_member(entry, "slot"), "slot", 0);
        if (static_cast<size_t>(slot) >= slot_types.size()) {
            // Growing to fit also creates the element for the skipped slot 11, which keeps type 0
            // and so is never taken for an open slot.
            slot_types.resize(static_cast<size_t>(slot) + 1, 0);
        }
        slot_types[static_cast<size_t>(slot)] = type;
        const PortJson& force                 = json_member(entry, "force");
        // An entry without a force is left alone; only a written value outside 0 to 3 is reported.
        if (is_number_or_flag(force)) {
            const int64_t value = vqm_read_int(force, 0);
            if (value < 0 || value > 3) {
                vqm_report_warning(report, "slot %d is in force %lld; a map has forces 0 to 3", slot,
                                   static_cast<long long>(value));
            }
        }
        if (type == kComputerSlot || type == kHumanSlot) {
            ++open;
        }
        // Ends as the highest slot whose type is not 0, or -1 when there is none. Trailing entries
        // of type 0 do not extend it, so units they own are reported below.
        if (type != 0) {
            last_slot = slot;
        }
    }
    if (open > kTunedPlayers) {
        vqm_report_warning(
            report,
            "%d slots are open to a human or a computer; Vantrell plays them, but its target for "
            "now is %d players",
            open, kTunedPlayers);
    }

    // 4: units. Their ids are gathered once, so that a map of many units checks its links in linear time.
    const PortJson&             units = json_member(doc, "units");
    const size_t                count = vqm_list_size(units);
    std::unordered_set<int64_t> ids;
    ids.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const PortJson& id = json_member(units.elements[i], "id");
        // A unit without an id goes by its index from 0, so links to it by position are found. All
        // ids are gathered before any link is checked, as a unit may link to one that comes later.
        ids.insert(is_number_or_flag(id) ? vqm_read_int(id, 0) : static_cast<int64_t>(i));
    }
    // One count for each of the slots 0 to 65, indexed by owner.
    std::vector<int> starts(static_cast<size_t>(kLastOwnedSlot) + 1, 0);
    int64_t          placed = 0;
    for (size_t i = 0; i < count; ++i) {
        const PortJson& unit   = units.elements[i];
        // Units are numbered from 1 in the report, while the ids given by position above start
        // from 0.
        const unsigned  number = static_cast<unsigned>(i + 1);
        const int32_t   type   = vqm_resolve_id(names, kVqmUnitNames, json_member(unit, "type"), "unit", 0);
        const int32_t   owner  = vqm_resolve_owner(names, json_member(unit, "owner"));
        const int64_t   x      = int_of(unit, "x");
        const int64_t   y      = int_of(unit, "y");
        // Positions are in pixels, 32 to a tile: on a map 128 tiles wide, x may be 0 to 4095, and
        // 4096 is outside.
        if (x < 0 || y < 0 || x >= width * 32 || y >= height * 32) {
            vqm_report_warning(report, "unit %u (type %d) at %lld, %lld is outside the map", number, type,
                               static_cast<long long>(x), static_cast<long long>(y));
        }
        // Neutral units are exempt because slot 11 is not among the entries, and so can lie past
        // `last_slot` on an ordinary map.
        if (owner != kNeutralSlot && owner > last_slot) {
            vqm_report_warning(report, "unit %u (type %d) belongs to slot %d, past the map's last slot",
                               number, type, owner);
        }
        const PortJson& link = json_member(unit, "link");
        if (is_number_or_flag(link)) {
            const int64_t target = vqm_read_int(link, 0);
            // A link of 0 is taken as no link.
            if (target != 0 && ids.count(target) == 0) {
                vqm_report_warning(report, "unit %u (type %d) links to unit id %lld, which no unit has",
                                   number, type, static_cast<long long>(target));
            }
        }
        // Start locations are kept out of the unit total and counted by owner instead. The range
        // test guards the index into `starts`.
        if (type == kStartLocationType) {
            if (owner >= 0 && owner <= kLastOwnedSlot) {
                ++starts[static_cast<size_t>(owner)];
            }
        } else {
            ++placed;
        }
    }

    // 5: start locations of the open slots.
    for (int32_t slot = 0; slot <= last_slot; ++slot) {
        const int32_t type = slot_types[static_cast<size_t>(slot)];
        if (type != kComputerSlot && type != kHumanSlot) {
            continue;
        }
        const int found = slot <= kLastOwnedSlot ? starts[static_cast<size_t>(slot)] : 0;
        if (found == 0) {
            vqm_report_warning(report, "slot %d is open to a %s but has no start location", slot,
                               type == kHumanSlot ? "human" : "computer");
        } else if (found > 1) {
            vqm_report_warning(report, "slot %d has %d start locations; the game uses one", slot, found);
        }
    }

    // 6: the unit total.
    const int64_t limit = extended_players ? kExtendedUnitLimit : kClassicUnitLimit;
    // A map holding exactly the limit draws no warning.
    if (placed > limit) {
        vqm_report_warning(report, "the map places %lld units; a game on it holds %lld",
                           static_cast<long long>(placed), static_cast<long long>(limit));
    }

    // 7: locations.
    std::vector<bool> defined(static_cast<size_t>(kLastLocation) + 1, false);
    const PortJson&   locations = json_member(doc, "locations");
    for (size_t i = 0; i < vqm_list_size(locations); ++i) {
        const PortJson& id = json_member(locations.elements[i], "id");
        if (!is_number_or_flag(id)) {
            continue;
        }
        const int64_t value = vqm_read_int(id, 0);
        // An id outside 1 to 255 is never marked as defined, so a trigger naming one above 255 is
        // still reported.
        if (value < 1 || value > kLastLocation) {
            continue;
        }
        if (defined[static_cast<size_t>(value)]) {
            vqm_report_warning(report, "location %lld is defined twice; the last one counts",
                               static_cast<long long>(value));
        }
        // Three definitions of one id give two warnings, one for each repeat.
        defined[static_cast<size_t>(value)] = true;
    }

    // 8: the locations the triggers name.
    const PortJson& triggers = json_member(doc, "triggers");
    // A map without triggers has a list size of 0 and passes straight through.
    for (size_t t = 0; t < vqm_list_size(triggers); ++t) {
        const PortJson& trigger = triggers.elements[t];
        const unsigned  number  = static_cast<unsigned>(t + 1);
        check_trigger_locations(report, json_member(trigger, "conditions"), "condition", number, defined);
        check_trigger_locations(report, json_member(trigger, "actions"), "action", number, defined);
    }
}

//======================================================================================================
// vqm_check_map
//======================================================================================================
int vqm_check_map(const std::string& map_path, bool names_readable, PortVqmCheckReport& report) {
    PortVqmMap  map;
    std::string error;
    if (!open_vqm(map_path, map, error)) {
        // Passed as an argument to "%s" and not as the format, since the text can carry names from
        // the map and a percent sign in them must stay plain. Escaping keeps it on one line.
        vqm_report_error(report, "%s", escaped(error).c_str());
        return 2;
    }
    // Without the install's tables every unit named by a word would be "unknown": one error says why.
    if (!names_readable) {
        vqm_report_error(report, "%s", kVqmNoInstallError);
        return 1;
    }
    PortVqmConverter converter;
    // Must be set before the conversion starts. The scenario it fills is dropped on return.
    converter.check_only = true;
    std::vector<uint8_t> scenario;
    // A map that does not convert gets this one error and no limit checks, as `extended_players`
    // would not be settled.
    if (!vqm_to_scenario(converter, map, scenario)) {
        vqm_report_error(report, "%s", escaped(converter.error).c_str());
        return 1;
    }
    check_vqm_limits(report, map, converter.extended_players);
    // Warnings alone still give 0; the limit checks refuse a map only through an error.
    return report.errors.empty() ? 0 : 1;
}

//======================================================================================================
// vqm_check_report_text
//======================================================================================================
std::string vqm_check_report_text(const PortVqmCheckReport& report, int code) {
    std::string text;
    // Errors come before warnings, each group in the order it was found.
    for (const std::string& line : report.errors) {
        text += "error: " + line + "\n";
    }
    for (const std::string& line : report.warnings) {
        text += "warning: " + line + "\n";
    }
    char verdict[96];
    // The verdict word follows `code`, not the error count, so the caller has to pass the code
    // that vqm_check_map returned with this report.
    std::snprintf(verdict, sizeof verdict, "%s: %zu error%s, %zu warning%s\n",
                  code != 0 ? "refused" : "plays", report.errors.size(), plural(report.errors.size()),
                  report.warnings.size(), plural(report.warnings.size()));
    return text + verdict;
}

//======================================================================================================
// vqm_check_command
//======================================================================================================
int vqm_check_command(const char* map_path, const char* report_path, bool names_readable) {
    PortVqmCheckReport report;
    const int          code = vqm_check_map(map_path, names_readable, report);
    const std::string  text = vqm_check_report_text(report, code);
    // A null report path means standard output. There the flush is part of the test, because
    // buffered text can be accepted by fwrite and fail only when it is really written.
    if (report_path != nullptr) {
        std::string error;
        if (!write_tool_output(report_path, text.data(), text.size(), error)) {
            return 2;
        }
    } else if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        // Standard output sent to a full disk: the caller never received the verdict.
        return 2;
    }
    // Reached only once the report was delivered, so a check that ended in a write failure leaves
    // no line in the log.
    log_printf(kVqmLog, "vqm: check %s: %u errors, %u warnings", escaped(map_path).c_str(),
               static_cast<unsigned>(report.errors.size()), static_cast<unsigned>(report.warnings.size()));
    return code;
}
