// Which unit types, techs and upgrade levels each player has, and the map's own figures for them: "PUNI",
// "UPGR"/"PUPx", "PTEC"/"PTEx", "UNIS"/"UNIx", "UPGS"/"UPGx" and "TECS"/"TECx" (port_vqm_convert.h).
#include <algorithm>
#include <cstddef>

#include "port/data/port_vqm_convert.h"

namespace {

// Row length of the unit availability section, and the element count of each per-type array in the
// unit settings section.
constexpr size_t  kUnitTypes  = 228;
constexpr size_t  kPlayers    = 12;
constexpr int32_t kLastPlayer = 11;

// A row of a per-player availability section: its place, the member of the player's object (or of the
// document, for a global row) that sets it, and the value it starts from.
struct Row {
    // Bytes from the start of the section body to player 0's row. Player p's row starts n * p
    // bytes further on, and a global row starts exactly here.
    size_t      offset;
    const char* key;
    uint8_t     fill;
};

// Wraps an object member's name as a JSON string value, because vqm_resolve_id looks up JSON
// values and a member's name is a bare string.
PortJson name_value(const std::string& name) {
    PortJson text;
    text.kind = kJsonString;
    text.text = name;
    return text;
}

// Fills the global rows from the object's members, then, for each player member in order, resets that
// player's rows and sets them from the player's object.
void fill_availability(PortVqmConverter& context, std::vector<uint8_t>& body, const PortJson& object,
                       size_t n, const std::vector<Row>& global, const std::vector<Row>& per_player,
                       PortVqmTable table, std::string_view field) {
    // The global rows come from the object itself, before "players" is looked at, so a map that
    // names no players still gets them.
    for (const Row& row : global) {
        vqm_fill_row(context, body, row.offset, n, row.fill, json_member(object, row.key), table, field);
    }
    const PortJson& players = json_member(object, "players");
    if (players.kind != kJsonObject) {
        return;
    }
    // If two members resolve to the same player, the later one stands, since each pass starts that
    // player's rows over.
    for (const PortJsonMember& member : players.members) {
        const int32_t player = vqm_player_key(context, member.name);
        // The body holds exactly 12 rows of each kind, so a player number of 12 would write into
        // the row that follows, which belongs to another kind.
        if (player < 0 || player > kLastPlayer) {
            continue;
        }
        for (const Row& row : per_player) {
            // With n = 61, the second kind starts at 12 * 61 = 732, so player 3's row of it starts
            // at 732 + 183 = 915.
            vqm_fill_row(context, body, row.offset + n * static_cast<size_t>(player), n, row.fill,
                         json_member(member.value, row.key), table, field);
        }
    }
}

// The body of the two per-player sections of levels or techs: 12 rows of each of two kinds, the two global
// rows, then 12 use-global rows of 1.
std::vector<uint8_t> per_player_pairs(PortVqmConverter& context, const PortJson& object, size_t n,
                                      PortVqmTable table, std::string_view field, const char* first,
                                      const char* second, const char* global_first,
                                      const char* global_second) {
    // The 38 rows are 12 of the first kind, 12 of the second, 2 global and 12 use-global. For n =
    // 46 that is 1748 bytes, with the use-global rows from 26 * 46 = 1196.
    std::vector<uint8_t> body(38 * n, 0);
    // fill_availability touches the rows of named players only, so this fill is what leaves every
    // other player on the global values.
    std::fill(body.begin() + static_cast<std::ptrdiff_t>(26 * n), body.end(), 1);
    fill_availability(context, body, object, n, {{24 * n, global_first, 0}, {25 * n, global_second, 0}},
                      {{0, first, 0}, {12 * n, second, 0}, {26 * n, "use_global", 1}}, table, field);
    return body;
}

// The id a settings member names, or -1 when the section has no place for it.
int64_t settings_id(PortVqmConverter& context, const std::string& name, PortVqmTable table,
                    std::string_view field, size_t n) {
    // An id the table knows may still lie past a smaller section: id 50 has a place when n is 61
    // and gives -1 when n is 46. Callers skip the member on -1.
    const int32_t id = vqm_resolve_id(context, table, name_value(name), field, 0);
    return id >= 0 && static_cast<size_t>(id) < n ? id : -1;
}

// Upgrade and tech settings: n uses-defaults bytes, `gap` zero bytes, then one array of n 16-bit values for
// each key.
std::vector<uint8_t> cost_settings(PortVqmConverter& context, const PortJson& object, size_t n, size_t gap,
                                   const std::vector<const char*>& keys, PortVqmTable table,
                                   std::string_view field) {
    // Six keys with n = 61 and a gap of 1 give 61 + 1 + 6 * 122 = 794 bytes; four keys with n = 24
    // and no gap give 24 + 4 * 48 = 216.
    std::vector<uint8_t> body(n + gap + keys.size() * 2 * n, 0);
    std::fill(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(n), 1);
    if (object.kind != kJsonObject) {
        return body;
    }
    for (const PortJsonMember& member : object.members) {
        const int64_t id = settings_id(context, member.name, table, field, n);
        if (id < 0) {
            continue;
        }
        const auto at = static_cast<size_t>(id);
        // Naming an entry at all takes it off the defaults, so its values are then read from these
        // arrays, including the 0 written for a key the map leaves out.
        body[at]      = 0;
        for (size_t k = 0; k < keys.size(); ++k) {
            // For n = 61, gap 1, id 5 and the third key (k = 2), the value lands at 62 + 2 * 122 +
            // 10 = 316.
            vqm_put_le(body, n + gap + k * 2 * n + 2 * at,
                       static_cast<uint64_t>(vqm_read_int(json_member(member.value, keys[k]), 0)), 2);
        }
    }
    return body;
}

}  // namespace

std::vector<uint8_t> vqm_puni_section(PortVqmConverter& context, const PortJson& units_availability) {
    // 5700 bytes are 25 rows of 228: 12 available rows, the global row at 2736 and 12 use-global
    // rows from 2964. Everything starts at 1, so an untouched section makes every unit available.
    std::vector<uint8_t> body(5700, 1);
    fill_availability(context, body, units_availability, kUnitTypes, {{kPlayers * kUnitTypes, "global", 1}},
                      {{0, "available", 1}, {kPlayers * kUnitTypes + kUnitTypes, "use_global", 1}},
                      kVqmUnitNames, "unit");
    return body;
}

std::vector<uint8_t> vqm_upgrade_availability_section(PortVqmConverter& context, const PortJson& object,
                                                      size_t n) {
    return per_player_pairs(context, object, n, kVqmUpgradeNames, "upgrade", "max", "start", "global_max",
                            "global_start");
}

std::vector<uint8_t> vqm_tech_availability_section(PortVqmConverter& context, const PortJson& object,
                                                   size_t n) {
    return per_player_pairs(context, object, n, kVqmTechNames, "tech", "available", "researched",
                            "global_available", "global_researched");
}

std::vector<uint8_t> vqm_unit_settings_section(PortVqmConverter& context, const PortJson& object,
                                               bool expansion) {
    const size_t         weapons = expansion ? 130 : 100;
    // The fixed part is 16 bytes for each of the 228 types (1 flag, 4 for hp, 1 for armor, 2 for
    // each of the other five fields), 3648 in all. The two weapon arrays add 4 bytes a weapon, for
    // 4048 or 4168 bytes.
    std::vector<uint8_t> body(3648 + 4 * weapons, 0);
    std::fill(body.begin(), body.begin() + kUnitTypes, 1);
    const PortJson& units = json_member(object, "units");
    if (units.kind == kJsonObject) {
        for (const PortJsonMember& member : units.members) {
            const int64_t id = settings_id(context, member.name, kVqmUnitNames, "unit", kUnitTypes);
            if (id < 0) {
                continue;
            }
            const auto      t     = static_cast<size_t>(id);
            const PortJson& unit  = member.value;
            const auto      value = [&](const char* key) {
                return static_cast<uint64_t>(vqm_read_int(json_member(unit, key), 0));
            };
            // As in cost_settings, a named unit leaves the defaults as a whole, and the fields
            // below are all written, with 0 for those the map omits.
            body[t] = 0;
            // Each field is an array over all types, so a unit's values are spread through the
            // body: type 10 has its hp at 228 + 40 = 268 and its shields at 1140 + 20 = 1160.
            vqm_put_le(body, 228 + 4 * t, value("hp"), 4);
            vqm_put_le(body, 1140 + 2 * t, value("shields"), 2);
            vqm_put_le(body, 1596 + t, value("armor"), 1);
            vqm_put_le(body, 1824 + 2 * t, value("build_time"), 2);
            vqm_put_le(body, 2280 + 2 * t, value("minerals"), 2);
            vqm_put_le(body, 2736 + 2 * t, value("gas"), 2);
            vqm_put_le(body, 3192 + 2 * t,
                       vqm_text_field16(context, vqm_text_id(context, json_member(unit, "name"))), 2);
        }
    }
    const PortJson& damage = json_member(object, "weapons");
    if (damage.kind == kJsonObject) {
        for (const PortJsonMember& member : damage.members) {
            // Weapons are keyed by number alone, with no name table. The upper bound depends on
            // `expansion`: weapon 110 is kept with 130 weapons and skipped with 100.
            const int64_t w = vqm_read_decimal(member.name);
            if (w < 0 || static_cast<uint64_t>(w) >= weapons) {
                continue;
            }
            const auto at = static_cast<size_t>(w);
            // The member's value is a list of two: element 0 goes to the first array and element 1
            // to the second, 2 * weapons bytes later. With 130 weapons, weapon 3 uses offsets 3654
            // and 3914.
            vqm_put_le(body, 3648 + 2 * at,
                       static_cast<uint64_t>(vqm_read_int(json_element(member.value, 0), 0)), 2);
            vqm_put_le(body, 3648 + 2 * weapons + 2 * at,
                       static_cast<uint64_t>(vqm_read_int(json_element(member.value, 1), 0)), 2);
        }
    }
    return body;
}

std::vector<uint8_t> vqm_upgrade_settings_section(PortVqmConverter& context, const PortJson& object,
                                                  bool expansion) {
    // The gap of 1 after 61 flag bytes puts the 16-bit arrays at the even offset 62; 46 flags need
    // none. The key order is the order of the arrays in the section.
    return cost_settings(context, object, expansion ? 61 : 46, expansion ? 1 : 0,
                         {"minerals", "minerals_factor", "gas", "gas_factor", "time", "time_factor"},
                         kVqmUpgradeNames, "upgrade");
}

std::vector<uint8_t> vqm_tech_settings_section(PortVqmConverter& context, const PortJson& object,
                                               bool expansion) {
    // Both tech counts are even, so the 16-bit arrays follow the flags directly.
    return cost_settings(context, object, expansion ? 44 : 24, 0, {"minerals", "gas", "time", "energy"},
                         kVqmTechNames, "tech");
}
