// The converter's name tables and the resolvers of names, numbers, players and groups (port_vqm_convert.h).
#include <algorithm>
#include <iterator>
#include <limits>

#include "port/data/port_moddata.h"
#include "port/data/port_modnames.h"
#include "port/data/port_vqm_convert.h"

namespace {

// Keeps the low 32 bits. Going through unsigned types makes the reduction wrap instead of
// clamping: 4294967297 becomes 1, and the largest 64-bit value, which the readers give when they
// saturate, becomes -1.
int32_t low32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// A text made only of ASCII digits (at least one), as a value saturating at the 64-bit range.
bool read_digits(std::string_view text, int64_t& value) {
    // A text without digits is no number, so "group_" with nothing behind it ends as an unknown
    // group instead of as group 0.
    if (text.empty()) {
        return false;
    }
    uint64_t sum = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        const uint64_t top   = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        // The test comes before the multiplication, so the sum cannot overflow. With
        // 922337203685477580 read so far, a 7 still fits and gives exactly the 64-bit maximum,
        // while an 8 saturates. Once there the sum stays at the maximum, but the loop goes on, so
        // a later non-digit still rejects the text.
        sum                  = sum > (top - digit) / 10 ? top : sum * 10 + digit;
    }
    // Written only on success; after a false return the caller's value is what it was before.
    value = static_cast<int64_t>(sum);
    return true;
}

// A name's place in the list is its id, so a name inserted, removed or moved changes the id of
// every name behind it.
PortVqmNameTable fixed_table(std::initializer_list<const char*> names_in_id_order) {
    PortVqmNameTable table;
    int32_t          id = 0;
    for (const char* name : names_in_id_order) {
        table.rows.push_back({id++, name});
    }
    for (const PortVqmName& row : table.rows) {
        // emplace keeps the first entry, so a name listed twice would resolve to its lower id.
        table.by_name.emplace(row.name, row.id);
    }
    return table;
}

// For tables whose ids have gaps, such as "exactly" as 10 or the force flags 1, 2, 4 and 8. A
// row's position is not its id here, so an id must be read from the row and never used as an index
// into the rows.
PortVqmNameTable table_of_rows(std::initializer_list<PortVqmName> rows) {
    PortVqmNameTable table;
    table.rows.assign(rows.begin(), rows.end());
    for (const PortVqmName& row : table.rows) {
        table.by_name.emplace(row.name, row.id);
    }
    return table;
}

// The tables are built once, on the first call, and shared by all conversions. Their order must
// follow PortVqmTable, because the enum value is the index; the three derived tables hold empty
// places so that the ones behind them keep their positions.
const PortVqmNameTable& fixed_names(PortVqmTable which) {
    static const PortVqmNameTable kTables[] = {
        table_of_rows({{0, "at_least"}, {1, "at_most"}, {10, "exactly"}}),
        table_of_rows({{1, "random_start"}, {2, "allies"}, {4, "allied_victory"}, {8, "shared_vision"}}),
        fixed_table(
            {"skor", "velkar", "aurelic", "independent", "neutral", "user_select", "random", "inactive"}),
        fixed_table(
            {"badlands", "platform", "installation", "ashworld", "jungle", "desert", "ice", "twilight"}),
        fixed_table({"inactive", "computer_game", "human_occupied", "rescuable", "unused", "computer",
                     "human", "neutral", "closed"}),
        fixed_table({"none", "wait", "play_wav", "text_message", "mission_objectives", "show_portrait",
                     "hide_portrait", "display_speaking_portrait", "transmission", "skip_tutorial_enabled"}),
        fixed_table({"none",
                     "countdown_timer",
                     "command",
                     "bring",
                     "accumulate",
                     "kill",
                     "command_the_most",
                     "commands_the_most_at",
                     "most_kills",
                     "highest_score",
                     "most_resources",
                     "switch",
                     "elapsed_time",
                     "mission_briefing",
                     "opponents",
                     "deaths",
                     "command_the_least",
                     "command_the_least_at",
                     "least_kills",
                     "lowest_score",
                     "least_resources",
                     "score",
                     "always",
                     "never"}),
        PortVqmNameTable{},  // techs: derived
        fixed_table({"none",
                     "victory",
                     "defeat",
                     "preserve_trigger",
                     "wait",
                     "pause_game",
                     "unpause_game",
                     "transmission",
                     "play_wav",
                     "display_text",
                     "center_view",
                     "create_unit_with_properties",
                     "set_mission_objectives",
                     "set_switch",
                     "set_countdown_timer",
                     "run_ai_script",
                     "run_ai_script_at",
                     "leaderboard_control",
                     "leaderboard_control_at",
                     "leaderboard_resources",
                     "leaderboard_kills",
                     "leaderboard_points",
                     "kill_unit",
                     "kill_unit_at",
                     "remove_unit",
                     "remove_unit_at",
                     "set_resources",
                     "set_score",
                     "minimap_ping",
                     "talking_portrait",
                     "mute_unit_speech",
                     "unmute_unit_speech",
                     "leaderboard_computer_players",
                     "leaderboard_goal_control",
                     "leaderboard_goal_control_at",
                     "leaderboard_goal_resources",
                     "leaderboard_goal_kills",
                     "leaderboard_goal_points",
                     "move_location",
                     "move_unit",
                     "leaderboard_greed",
                     "set_next_scenario",
                     "set_doodad_state",
                     "set_invincibility",
                     "create_unit",
                     "set_deaths",
                     "order",
                     "comment",
                     "give_units_to_player",
                     "modify_unit_hit_points",
                     "modify_unit_energy",
                     "modify_unit_shield_points",
                     "modify_unit_resource_amount",
                     "modify_unit_hangar_count",
                     "pause_timer",
                     "unpause_timer",
                     "draw",
                     "set_alliance_status",
                     "disable_debug_mode",
                     "enable_debug_mode"}),
        PortVqmNameTable{},  // upgrades: derived
        fixed_table({"red",           "blue",
                     "teal",          "purple",
                     "orange",        "brown",
                     "white",         "yellow",
                     "green",         "pale_yellow",
                     "tan",           "azure",
                     "pale_green",    "blueish_grey",
                     "pale_yellow_2", "cyan",
                     "pink",          "olive",
                     "lime",          "navy",
                     "magenta",       "grey",
                     "black",         "electric_blue",
                     "forest",        "cream",
                     "sky",           "yellow_vq",
                     "teal_vq",       "maroon",
                     "moss",          "cornflower",
                     "yellow_2",      "pale_yellow_vq",
                     "green_vq",      "orange_vq",
                     "red_vq",        "amber",
                     "green_2",       "red_2",
                     "dusty_mint",    "pale_dusty_aqua",
                     "yellow_3",      "blue_vq",
                     "mauve",         "deep_green",
                     "indigo",        "orange_2",
                     "blue_2",        "orange_3",
                     "deep_red",      "orange_4",
                     "yellow_4",      "blue_3",
                     "orange_5",      "dusty_green",
                     "orange_6",      "white_vq",
                     "deep_amber",    "dusty_indigo",
                     "dusty_orange",  "dusty_orange_2",
                     "deep_red_2",    "yellow_5",
                     "yellow_6"}),
        PortVqmNameTable{},  // units: derived
    };
    // Catches a table added or dropped on one side only. Two tables that swapped places would
    // still pass.
    static_assert(sizeof(kTables) / sizeof(kTables[0]) == kVqmTableCount);
    return kTables[which];
}

// The shape of a derived table: the built-in list it draws on, the ids it holds, and the rows the map
// format fixes itself, which take the place of the install's name for their id.
struct DerivedShape {
    // The selector handed to builtin_names.
    int                  list;
    // The table covers ids 0 to ids - 1. make_derived sizes its arrays by this and indexes them
    // with the unused and fixed ids unchecked, so those must lie below it.
    int32_t              ids;
    const char*          unused_word;  // "unused_tech_" + id for an id the game has no row for; null for none
    // Must stay empty where unused_word is null, since make_derived builds a string from that word
    // for every id listed here.
    std::vector<int32_t> unused_ids;
    std::vector<PortVqmName> fixed;
};

// The slot is the index vqm_names also uses for the context's derived tables: 0 techs, 1 upgrades,
// 2 units.
const DerivedShape& derived_shape(int slot) {
    static const DerivedShape kShapes[3] = {
        {kModTechs, 44, "unused_tech_", {26, 33, 35, 36, 37, 38, 39, 40, 41, 42, 43}, {}},
        {kModUpgrades, 61, "unused_upgrade_", {45, 46, 48, 50, 55, 56, 57, 58, 59, 60}, {}},
        {kModUnits,
         233,
         nullptr,
         {},
         {{214, "start_location"},
          {228, "none"},
          {229, "any_unit"},
          {230, "men"},
          {231, "buildings"},
          {232, "factories"}}},
    };
    return kShapes[slot];
}

// Builds the table in layers: the install's names go in first, then the unused and the fixed names
// overwrite theirs, then clashes are renamed, and only the finished rows are indexed. The layers
// depend on this order, since a later one replaces what an earlier one wrote.
PortVqmNameTable make_derived(const DerivedShape& shape) {
    std::vector<std::string> by_id(static_cast<size_t>(shape.ids));
    for (const PortBuiltinName& made : builtin_names(shape.list)) {
        // Rows outside the table are dropped, and where several built-in names share a row the
        // first non-empty one stays.
        if (made.row >= 0 && made.row < shape.ids && by_id[static_cast<size_t>(made.row)].empty()) {
            by_id[static_cast<size_t>(made.row)] = made.name;
        }
    }
    // Marks the ids whose name comes from the map format, which are exempt from the renaming
    // below.
    std::vector<bool> own(static_cast<size_t>(shape.ids), false);
    for (int32_t id : shape.unused_ids) {
        by_id[static_cast<size_t>(id)] = shape.unused_word + std::to_string(id);
        own[static_cast<size_t>(id)]   = true;
    }
    for (const PortVqmName& row : shape.fixed) {
        by_id[static_cast<size_t>(row.id)] = row.name;
        own[static_cast<size_t>(row.id)]   = true;
    }
    // A name of the install that is also one of the format's own keeps its id after it, so that no name of
    // the table stands for two ids.
    std::unordered_set<std::string> own_names;
    // Collected in full before any row is made, because an install name at a low id can clash with
    // a format name at a higher one.
    for (int32_t id = 0; id < shape.ids; ++id) {
        if (own[static_cast<size_t>(id)]) {
            own_names.insert(by_id[static_cast<size_t>(id)]);
        }
    }
    PortVqmNameTable table;
    for (int32_t id = 0; id < shape.ids; ++id) {
        std::string name = by_id[static_cast<size_t>(id)];
        // An id without a name gets no row, so the rows can skip ids; without an install only the
        // unused and fixed names remain.
        if (name.empty()) {
            continue;
        }
        // If the install called unit 50 "men", its row would become "men_50", and "men" would go
        // on meaning 230.
        if (!own[static_cast<size_t>(id)] && own_names.count(name) != 0) {
            name += "_" + std::to_string(id);
        }
        table.rows.push_back({id, std::move(name)});
    }
    for (const PortVqmName& row : table.rows) {
        // Rows are in id order, so if two install rows carry the same name, the look-up gives the
        // lower id.
        table.by_name.emplace(row.name, row.id);
    }
    return table;
}

}  // namespace

// Derived tables live in the context, not in a static, so each conversion builds its own from the
// names present at that time. The returned reference points into the context for those and must
// not outlive it.
const PortVqmNameTable& vqm_names(PortVqmConverter& context, PortVqmTable table) {
    int slot = -1;
    if (table == kVqmTechNames) {
        slot = 0;
    } else if (table == kVqmUpgradeNames) {
        slot = 1;
    } else if (table == kVqmUnitNames) {
        slot = 2;
    }
    if (slot < 0) {
        return fixed_names(table);
    }
    // A separate flag marks the table as made, so that one which came out empty is not built again
    // at each look-up.
    if (!context.derived_made[slot]) {
        context.derived[slot]      = make_derived(derived_shape(slot));
        context.derived_made[slot] = true;
    }
    return context.derived[slot];
}

// Ids are not checked against the table: a number or digit text past its end is returned as it is,
// and callers that index with the result must check the range, as vqm_fill_row does.
int32_t vqm_resolve_id(PortVqmConverter& context, PortVqmTable table, const PortJson& value,
                       std::string_view field, int32_t fallback) {
    switch (value.kind) {
        case kJsonAbsent:
        case kJsonNull:
            return fallback;
        case kJsonNumber:
            return low32(vqm_read_int(value, 0));
        case kJsonString: {
            const PortVqmNameTable& names = vqm_names(context, table);
            // Names come before digits, so a table name made only of digits would win over its
            // numeric reading.
            if (auto row = names.by_name.find(value.text); row != names.by_name.end()) {
                return row->second;
            }
            int64_t digits = 0;
            // Only bare digits count: "37" gives 37, while "-1" or " 37" goes on to the error.
            if (read_digits(value.text, digits)) {
                return low32(digits);
            }
            // The mod look-up hangs on the field's text, not on the table: a caller that reads the
            // unit table under another field name gets no mod units.
            if (field == "unit") {
                // Reached also by install names that a fixed row displaced, such as the one for id
                // 214, which the table lists as "start_location".
                const int mod_unit = type_id_by_name("units", value.text.c_str());
                if (mod_unit >= 0) {
                    // A built-in name the format's table replaced by its own is still a classic unit.
                    if (builtin_type_id_by_name("units", value.text) != mod_unit) {
                        context.places_mod_units = true;
                    }
                    return mod_unit;
                }
            }
            vqm_set_error(context, "unknown " + std::string(field) + " " + value.text);
            return fallback;
        }
        // A boolean lands here too: true is an error and not id 1, although vqm_read_int would
        // read it as 1.
        default:
            vqm_set_error(context, "unknown " + std::string(field) + " value");
            return fallback;
    }
}

// Absent and null are errors here, unlike in vqm_resolve_id, so a caller with an optional player
// must handle absence first, as vqm_resolve_owner does.
int32_t vqm_resolve_player(PortVqmConverter& context, const PortJson& value) {
    if (value.kind == kJsonNumber) {
        const int64_t player = vqm_read_int(value, 0);
        // The limit holds for plain numbers only. The number 17 records the error, while
        // "all_players" and "group_17" give the same 17 without one.
        if (player >= 11) {
            vqm_set_error(context, "a player past slot 10 does not fit a classic map");
        }
        return low32(player);
    }
    if (value.kind == kJsonString) {
        // The order is the id: entry i stands for 11 + i, from "neutral" at 11 to
        // "non_allied_victory_players" at 26.
        static const char* const kGroups[] = {
            "neutral",   "unused_12",       "current_player", "foes",
            "allies",    "neutral_players", "all_players",    "force_1",
            "force_2",   "force_3",         "force_4",        "unused_22",
            "unused_23", "unused_24",       "unused_25",      "non_allied_victory_players"};
        for (int32_t i = 0; i < static_cast<int32_t>(std::size(kGroups)); ++i) {
            if (value.text == kGroups[i]) {
                return 11 + i;
            }
        }
        constexpr std::string_view kGroupWord = "group_";
        int64_t                    group      = 0;
        if (value.text.rfind(kGroupWord, 0) == 0 &&
            read_digits(std::string_view(value.text).substr(kGroupWord.size()), group)) {
            return low32(group);
        }
        vqm_set_error(context, "unknown player or group " + value.text);
        return 0;
    }
    vqm_set_error(context, "unknown player or group ");
    return 0;
}

int32_t vqm_resolve_trigger_player(PortVqmConverter& context, const PortJson& value) {
    // Compared as a double, so 11.5 enters this branch and fails the whole-number test below.
    // Exactly 11 does not enter and gets the classic rule, which records an error for it.
    if (context.extended_players && value.kind == kJsonNumber && value.number > 11) {
        const int64_t slot = vqm_read_int(value, 0);
        // The slot must be a whole number below slot_count: with 20 slots, 19 passes, while 20 and
        // 15.5 record the error. The conversion still goes on with a value.
        if (!(value.number < context.slot_count && static_cast<double>(slot) == value.number)) {
            vqm_set_error(context, "a trigger names a slot the map does not have");
        }
        // Slot 15 becomes 271, which keeps it apart from the classic groups, where 15 means
        // "allies". The sum is unsigned because a signed one could overflow for a very large
        // number.
        return static_cast<int32_t>(static_cast<uint32_t>(low32(slot)) + 256u);
    }
    return vqm_resolve_player(context, value);
}

int32_t vqm_resolve_owner(PortVqmConverter& context, const PortJson& value) {
    // Only an absent owner defaults to player 0; a null one goes on to vqm_resolve_player and
    // records an error.
    if (value.kind == kJsonAbsent) {
        return 0;
    }
    // The slot is stored as it is, without the 256 that triggers add, and is compared with the
    // fixed bound of 65, not with slot_count. With extended players, 12 gives 12, while 70 falls
    // through and records the classic error.
    if (context.extended_players && value.kind == kJsonNumber && value.number > 11 && value.number < 65) {
        return low32(vqm_read_int(value, 0));
    }
    return vqm_resolve_player(context, value);
}

int32_t vqm_player_key(PortVqmConverter& context, std::string_view key) {
    int64_t player = 0;
    // Digits skip the limit that vqm_resolve_player sets for numbers, so the key "12" gives 12
    // without an error. The caller decides which players its section holds.
    if (read_digits(key, player)) {
        return low32(player);
    }
    // Wrapped as a JSON text so that group names and "group_" numbers resolve by the same rules as
    // a player value.
    PortJson text;
    text.kind = kJsonString;
    text.text = std::string(key);
    return vqm_resolve_player(context, text);
}

void vqm_fill_row(PortVqmConverter& context, std::vector<uint8_t>& body, size_t offset, size_t length,
                  uint8_t fill, const PortJson& object, PortVqmTable table, std::string_view field) {
    // Only grows the body; bytes behind the row, and a body already long enough, keep their size.
    if (body.size() < offset + length) {
        body.resize(offset + length, 0);
    }
    // The whole row is reset first, so a second call on the same row drops what the first one set
    // there.
    std::fill(body.begin() + static_cast<ptrdiff_t>(offset),
              body.begin() + static_cast<ptrdiff_t>(offset + length), fill);
    // Members are taken in order, so when two of them resolve to one id, for example a name and
    // its number as text, the later one wins.
    for (const PortJsonMember& member : object.members) {
        PortJson name;
        name.kind        = kJsonString;
        name.text        = member.name;
        // An unknown name resolves to 0 and so writes to row 0, but its error is recorded by then.
        const int32_t id = vqm_resolve_id(context, table, name, field, 0);
        // Leaves out ids beyond the row without an error: "any_unit" (229) has no place in a row
        // of 228 units. Negative ids must be caught before the cast, which would turn them into
        // huge sizes.
        if (id >= 0 && static_cast<size_t>(id) < length) {
            uint8_t byte = 0;
            if (member.value.kind == kJsonNumber) {
                // Wraps instead of clamping: 300 is stored as 44 and -1 as 255.
                byte = static_cast<uint8_t>(static_cast<uint64_t>(vqm_read_int(member.value, 0)));
            } else if (member.value.kind == kJsonBool) {
                byte = member.value.flag ? 1 : 0;
            }
            body[offset + static_cast<size_t>(id)] = byte;
        }
    }
}
