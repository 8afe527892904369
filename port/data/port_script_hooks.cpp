/*
 * Turns the script hooks of a types.json root into records of one process-wide table, and answers
 * the running game's questions about them by unit type or order. read_script_hooks gathers files,
 * functions and records in a HookRead, checks them all, and only then appends them to the table,
 * so an early return leaves the table alone. The new records are not in use yet:
 * build_hook_lookups must run after a read to point the lookups at them. The lookups hold indexes
 * into the table's vectors, so code that removes or reorders records has to build them again as
 * well.
 */
#include "port/data/port_script_hooks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "port/base/port_json.h"
#include "port/data/port_moddata.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_state.h"
#include "port/data/port_scripts.h"

namespace {

PortHookTable table_;

// The lookups in use for the running game: indexes into the table's records, -1 for none. Wider than the
// 16 bits a lookup needs for one load, so that any number of pushes cannot wrap an index.
template <size_t N>
constexpr std::array<int32_t, N> no_records() {
    // Zero is a valid record index, so arrays left at zero would give every type and order the
    // table's first record.
    std::array<int32_t, N> out{};
    out.fill(-1);
    return out;
}
std::array<int32_t, kHookUnitLookup>  unit_lookup  = no_records<kHookUnitLookup>();
std::array<int32_t, kHookOrderLookup> order_lookup = no_records<kHookOrderLookup>();
// A copy of the last game record, not an index, so it stays as it is while the table grows, until
// the lookups are built or cleared.
PortGameHooks                         game_in_use;

// The shortest interval of a tick, one frame, as seconds; messages print it as 0.0416667.
constexpr double kOneFrame = 1.0 / kHookFramesPerSecond;

// A bound as %g prints it, whatever the locale: the messages are the same on every machine.
std::string bound_text(double value) {
    char       text[32];
    // std::to_chars writes no terminating zero, so the string is made from the range up to
    // result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

// A period of 0 frames would be no interval at all. The readers' lowest bound of one frame already
// comes out as 1 (1/24 x 24 + 0.5 = 1.5, floor 1), and the clamp holds that for any smaller value
// too.
int32_t frames_at_least_one(double seconds) {
    return std::max(seconds_to_frames(seconds), 1);
}

// Asks only about absence: a member of the wrong kind counts as present, and so reaches the reader
// that refuses it with a message instead of being passed over.
bool has(const PortJson& object, std::string_view key) {
    return json_member(object, key).kind != kJsonAbsent;
}

// The script files of a push: an object of texts by name, each name a file of scripts/ or a folder in it.
bool read_pushed_files(const PortJson& pushed, std::vector<ScriptFile>& files, std::string* error) {
    if (pushed.kind != kJsonObject) {
        return set_failure_text(error, "a push's scripts are an object, each file's text by its name");
    }
    for (const PortJsonMember& member : pushed.members) {
        const std::string& name = member.name;
        // The name becomes part of a path under scripts/, so backslashes, colons and ".." are
        // refused. The last is looked for anywhere in the name, so "a..b.lua" is refused as well.
        if (!is_script_file_name(name) || name.find('\\') != std::string::npos ||
            name.find(':') != std::string::npos || name.find("..") != std::string::npos ||
            member.value.kind != kJsonString) {
            return set_failure_text(error,
                                    "a push's scripts name files of scripts/ or a folder in it, .lua or "
                                    ".luau, each with its text");
        }
        // The 0 is filled in later: read_script_hooks sets the load's number once the file has
        // compiled.
        files.push_back(ScriptFile{name, member.value.text, 0});
    }
    return true;
}

// The records one read makes, appended to the table only when the whole read succeeds.
struct HookRead {
    // Each file's code is source text at first and bytecode once read_script_hooks has compiled
    // it; only bytecode reaches the table.
    std::vector<ScriptFile>         files;
    // Starts as a copy of the table's functions and grows with those of the new files, so it can
    // replace the table's list whole at the end.
    std::vector<ScriptFunctionInfo> known;
    std::vector<PortUnitHooks>      units;
    std::vector<PortOrderHooks>     orders;
    std::vector<PortGameHooks>      games;
    std::string                     generate;
};

// The caller makes sure that row.value is not null and has "scripts". A "scripts" object without
// any function still makes a record, and as a later record replaces an earlier one whole, that
// leaves the unit type with no hooks.
bool read_unit_hooks(const PortModRowRef& row, HookRead& read, std::string* error) {
    const PortJson&   value = json_member(*row.value, "scripts");
    const std::string path  = "units " + row.name + ".scripts";
    if (!check_hook_object(value, {"on_hit", "on_damaged", "on_death", "on_made", "tick", "every", "brain"},
                           path, error)) {
        return false;
    }
    PortUnitHooks hooks;
    hooks.unit_type = row.id;
    // Pairs each key with the field it fills. The pointers lead into the local record, so it may
    // be moved into the list only after the loop.
    const struct {
        const char*  key;
        std::string* name;
    } functions[] = {{"on_hit", &hooks.on_hit},     {"on_damaged", &hooks.on_damaged},
                     {"on_death", &hooks.on_death}, {"on_made", &hooks.on_made},
                     {"tick", &hooks.tick},         {"brain", &hooks.brain}};
    for (const auto& f : functions) {
        if (!read_hook_function(value, f.key, false, read.known, f.name, path, error)) {
            return false;
        }
    }
    double every = 1;
    if (!read_hook_number(value, "every", kOneFrame, 600, 1, &every, path, error)) {
        return false;
    }
    // One "every" sets both periods: 0.5 seconds gives 12 frames for the tick and for the brain.
    hooks.tick_frames  = frames_at_least_one(every);
    hooks.brain_frames = hooks.tick_frames;
    read.units.push_back(std::move(hooks));
    return true;
}

// Runs for every order row that has a value, and adds a record only if the row has one of the keys
// read here. The row's other keys are not checked, as they belong to other readers.
bool read_order_hooks(const PortModRowRef& row, HookRead& read, std::string* error) {
    const PortJson&   order = *row.value;
    const std::string path  = "orders " + row.name;
    PortOrderHooks    hooks;
    hooks.order = row.id;
    bool wanted = false;
    if (has(order, "toggle")) {
        const PortJson&   toggle = json_member(order, "toggle");
        const std::string at     = path + ".toggle";
        double            drain  = 0;
        // The conditions run from left to right and stop at the first failure: the object's shape
        // and keys are checked before any member is read, and the error tells of the first thing
        // wrong.
        if (!check_hook_object(toggle, {"on", "off", "drain"}, at, error) ||
            !read_hook_function(toggle, "on", false, read.known, &hooks.toggle_on, at, error) ||
            !read_hook_function(toggle, "off", false, read.known, &hooks.toggle_off, at, error) ||
            !read_hook_number(toggle, "drain", 0, 255, 0, &drain, at, error)) {
            return false;
        }
        // Rounds to the nearest 1/256: a drain of 1.5 a second becomes 384, and the highest, 255,
        // becomes 65,280.
        hooks.drain     = static_cast<int32_t>(std::floor(drain * 256 + 0.5));
        hooks.is_toggle = 1;
        wanted          = true;
    }
    if (has(order, "channel")) {
        // This works because the toggle is read before the channel.
        if (hooks.is_toggle != 0) {
            return set_failure_text(error, path + " is a toggle or a channel, not both");
        }
        const PortJson&   channel = json_member(order, "channel");
        const std::string at      = path + ".channel";
        double            every = 1, seconds = 0;
        if (!check_hook_object(channel, {"tick", "every", "stop", "seconds"}, at, error) ||
            !read_hook_function(channel, "tick", false, read.known, &hooks.channel_tick, at, error) ||
            !read_hook_function(channel, "stop", false, read.known, &hooks.channel_stop, at, error) ||
            !read_hook_number(channel, "every", kOneFrame, 600, 1, &every, at, error) ||
            !read_hook_number(channel, "seconds", 0, 2700, 0, &seconds, at, error)) {
            return false;
        }
        // "every" is at least one frame, while a duration may stay 0, which means no end. With
        // every 0.25 and seconds 2.5 the channel ticks each 6 frames for 60 frames.
        hooks.channel_frames   = frames_at_least_one(every);
        hooks.channel_duration = seconds_to_frames(seconds);
        hooks.is_channel       = 1;
        wanted                 = true;
    }
    if (has(order, "autocast")) {
        const PortJson&   autocast = json_member(order, "autocast");
        const std::string at       = path + ".autocast";
        double            every    = 0.5;
        // Unlike the functions of a toggle or a channel, "choose" is required. An autocast may
        // stand alone or beside a toggle, a channel or a cooldown.
        if (!check_hook_object(autocast, {"choose", "every"}, at, error) ||
            !read_hook_function(autocast, "choose", true, read.known, &hooks.autocast_choose, at, error) ||
            !read_hook_number(autocast, "every", kOneFrame, 60, 0.5, &every, at, error)) {
            return false;
        }
        hooks.autocast_frames = frames_at_least_one(every);
        wanted                = true;
    }
    const bool cooldown = has(order, "cooldown");
    if (!cooldown && has(order, "charges")) {
        return set_failure_text(error,
                                path + ".charges come back one each cooldown: give cooldown too, in seconds");
    }
    if (cooldown) {
        double seconds = 0, charges = 1;
        // The cooldown's fallback of 0 is never used, since the key is known to be present here;
        // the one for charges is, so a cooldown alone gives one charge.
        if (!read_hook_number(order, "cooldown", kOneFrame, 2700, 0, &seconds, path, error) ||
            !read_hook_number(order, "charges", 1, 255, 1, &charges, path, error)) {
            return false;
        }
        hooks.cooldown = frames_at_least_one(seconds);
        // A fraction is dropped: 2.7 charges become 2. The lowest bound of 1 keeps the result from
        // being 0, which stands for an order without a cooldown.
        hooks.charges  = static_cast<int32_t>(charges);
        wanted         = true;
    }
    // A row with none of these keys adds nothing, so the order keeps the record of an earlier
    // load. A row with any of them replaces that record whole: a push that gives only a cooldown
    // takes away an earlier toggle.
    if (wanted) {
        read.orders.push_back(std::move(hooks));
    }
    return true;
}

bool read_game_hooks(const PortJson& root, HookRead& read, std::string* error) {
    const PortJson& game = json_member(root, "game");
    if (game.kind == kJsonAbsent) {
        // Success without a record: the last game record of an earlier load stays the one in use.
        return true;
    }
    const std::string path = "game";
    PortGameHooks     hooks;
    double            every = 1;
    if (!check_hook_object(game, {"start", "tick", "every", "on_death", "director"}, path, error) ||
        !read_hook_function(game, "start", false, read.known, &hooks.start, path, error) ||
        !read_hook_function(game, "tick", false, read.known, &hooks.tick, path, error) ||
        !read_hook_function(game, "on_death", false, read.known, &hooks.on_death, path, error) ||
        !read_hook_number(game, "every", kOneFrame, 600, 1, &every, path, error)) {
        return false;
    }
    hooks.tick_frames = frames_at_least_one(every);
    // The director has a period of its own, apart from the game's tick. Without a director its
    // name stays empty and the period stays at the default.
    if (has(game, "director")) {
        const PortJson&   director = json_member(game, "director");
        const std::string at       = "game's director";
        double            period   = 1;
        if (!check_hook_object(director, {"call", "every"}, at, error) ||
            !read_hook_function(director, "call", true, read.known, &hooks.director, at, error) ||
            !read_hook_number(director, "every", kOneFrame, 600, 1, &period, at, error)) {
            return false;
        }
        hooks.director_frames = frames_at_least_one(period);
    }
    read.games.push_back(std::move(hooks));
    return true;
}

}  // namespace

// The caller may change the table through this reference. After records are taken out,
// build_hook_lookups must run, or an index may lead to another type's record.
PortHookTable& hook_table() {
    return table_;
}

bool hook_table_holds_anything() {
    return !table_.files.empty() || !table_.units.empty() || !table_.orders.empty() || !table_.games.empty();
}

int32_t seconds_to_frames(double seconds) {
    // Rounds to the nearest frame, halves upward: 0.5 seconds gives 12 frames, 0.03 gives 1 and
    // 0.02 gives 0. The result must fit 32 bits; the longest time the readers here let through,
    // 2,700 seconds, gives 64,800.
    return static_cast<int32_t>(std::floor(seconds * kHookFramesPerSecond + 0.5));
}

// The keys must keep step with those that read_unit_hooks and read_order_hooks read: a key added
// there has to be added here too.
bool is_script_key(int table, std::string_view key) {
    if (table == kModUnits) {
        return key == "scripts";
    }
    if (table == kModOrders) {
        return key == "toggle" || key == "channel" || key == "autocast" || key == "cooldown" ||
               key == "charges";
    }
    return false;
}

bool check_hook_object(const PortJson& value, const std::vector<std::string_view>& allowed,
                       const std::string& path, std::string* error) {
    if (value.kind != kJsonObject) {
        return set_failure_text(error, path + " is an object");
    }
    for (const PortJsonMember& member : value.members) {
        // A "comment" member is let through in every hook object, whatever its value, so callers
        // do not list it.
        if (member.name != "comment" &&
            std::find(allowed.begin(), allowed.end(), std::string_view(member.name)) == allowed.end()) {
            return set_failure_text(error, path + " has no field " + member.name);
        }
    }
    return true;
}

bool read_hook_function(const PortJson& object, std::string_view key, bool required,
                        const std::vector<ScriptFunctionInfo>& known, std::string* name,
                        const std::string& path, std::string* error) {
    const PortJson&   value = json_member(object, key);
    const std::string k(key);
    if (value.kind == kJsonAbsent) {
        if (required) {
            return set_failure_text(error, path + " needs " + k + ", a function of the mod's scripts");
        }
        name->clear();
        return true;
    }
    // An empty name is refused, so an empty string in a record can only mean that no function was
    // given.
    if (value.kind != kJsonString || value.text.empty()) {
        return set_failure_text(error, path + "." + k + " names a function of the mod's scripts");
    }
    // The known functions include those of earlier loads, so a push may name a function that the
    // mod's own scripts define.
    const bool given = std::any_of(known.begin(), known.end(),
                                   [&](const ScriptFunctionInfo& f) { return f.name == value.text; });
    if (!given) {
        return set_failure_text(error,
                                path + "." + k + " names " + value.text +
                                    ", which no script of the mod gives (a function at a script's top)");
    }
    *name = value.text;
    return true;
}

bool read_hook_number(const PortJson& object, std::string_view key, double lowest, double highest,
                      double fallback, double* number, const std::string& path, std::string* error) {
    const PortJson& value = json_member(object, key);
    if (value.kind == kJsonAbsent) {
        *number = fallback;
        return true;
    }
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. A lowest bound of 1/24 is printed as 0.0416667, which is slightly above it, so the
    // number from the message is accepted when typed in.
    if (value.kind != kJsonNumber || !(value.number >= lowest && value.number <= highest)) {
        return set_failure_text(error, path + "." + std::string(key) + " takes a number from " +
                                           bound_text(lowest) + " to " + bound_text(highest));
    }
    *number = value.number;
    return true;
}

bool read_script_hooks(const PortJson& root, const std::string& data_folder, int32_t source,
                       const std::vector<PortModRowRef>& rows, std::vector<ScriptSource>* sources,
                       std::string* error) {
    HookRead read;
    // A push's scripts take the place of the data folder's files for this read; the folder is then
    // not looked at.
    if (const PortJson* pushed = pushed_scripts(); pushed != nullptr) {
        if (!read_pushed_files(*pushed, read.files, error)) {
            return false;
        }
    } else {
        load_script_files(data_folder, "", 0, read.files);
    }
    // Sorting by name makes the order of compiling and loading, and so which error comes first,
    // independent of the order in which the files were found or pushed.
    std::sort(read.files.begin(), read.files.end(),
              [](const ScriptFile& a, const ScriptFile& b) { return a.name < b.name; });
    read.known = table_.functions;
    std::vector<ScriptSource> taken;
    for (ScriptFile& file : read.files) {
        const std::string               path = "scripts/" + file.name;
        std::vector<LintDiagnostic>     reports;
        std::vector<ScriptFunctionInfo> functions;
        const bool                      clean = lint_script(file.code, reports, functions);
        // Any report stops the read, whatever its kind. Reports are looked at before the parse
        // result because they carry a line number for the message.
        if (!reports.empty()) {
            const LintDiagnostic& first = reports.front();
            return set_failure_text(error,
                                    path + ":" + std::to_string(first.begin_line) + ": " + first.message);
        }
        if (!clean) {
            return set_failure_text(error, path + ": does not parse");
        }
        std::string bytecode;
        if (!compile_script(path, file.code, &bytecode, error)) {
            return false;
        }
        // The source text must be moved out before the next line puts the bytecode in its place;
        // linting and compiling, which need the text, are done by now.
        taken.push_back(ScriptSource{path, std::move(file.code)});
        file.code   = std::move(bytecode);
        file.source = source;
        for (ScriptFunctionInfo& function : functions) {
            function.file   = file.name;
            function.source = source;
            read.known.push_back(std::move(function));
        }
    }
    if (!read.files.empty()) {
        // The new files are tried together with those already in the table, which come first. This
        // is a copy, so a failure leaves both lists as they were.
        std::vector<ScriptFile> all = table_.files;
        all.insert(all.end(), read.files.begin(), read.files.end());
        if (!check_scripts_load(all, error)) {
            return false;
        }
    }
    for (const PortModRowRef& row : rows) {
        if (row.table == kModUnits && row.value != nullptr && has(*row.value, "scripts") &&
            !read_unit_hooks(row, read, error)) {
            return false;
        }
    }
    // A second pass over the rows, so that unit errors are reported before order errors however
    // the rows are mixed.
    for (const PortModRowRef& row : rows) {
        if (row.table == kModOrders && row.value != nullptr && !read_order_hooks(row, read, error)) {
            return false;
        }
    }
    if (!read_game_hooks(root, read, error)) {
        return false;
    }
    const bool generates = has(root, "generate");
    if (generates &&
        !read_hook_function(root, "generate", true, read.known, &read.generate, "types.json", error)) {
        return false;
    }

    // No check follows from here on: the records get their load's number and go into the table. A
    // new check that can fail belongs above this point, or a failed read would leave the table
    // half grown.
    for (PortUnitHooks& hooks : read.units) {
        hooks.source = source;
    }
    for (PortOrderHooks& hooks : read.orders) {
        hooks.source = source;
    }
    for (PortGameHooks& hooks : read.games) {
        hooks.source = source;
    }
    table_.files.insert(table_.files.end(), std::make_move_iterator(read.files.begin()),
                        std::make_move_iterator(read.files.end()));
    table_.units.insert(table_.units.end(), read.units.begin(), read.units.end());
    table_.orders.insert(table_.orders.end(), read.orders.begin(), read.orders.end());
    table_.games.insert(table_.games.end(), read.games.begin(), read.games.end());
    // Nothing is lost by replacing the list, as it began as a copy of the table's own.
    table_.functions = std::move(read.known);
    // A load without "generate" keeps the function of an earlier load, together with that load's
    // number.
    if (generates) {
        table_.generate        = read.generate;
        table_.generate_source = source;
    }
    if (sources != nullptr) {
        sources->insert(sources->end(), std::make_move_iterator(taken.begin()),
                        std::make_move_iterator(taken.end()));
    }
    // Comes after the table has grown, so that the new files are in it when the states are loaded.
    // The lookups are not touched here.
    if (scripts_on != 0) {
        scripts_load_states();
    }
    return true;
}

bool scripts_has_function(std::string_view name) {
    return std::any_of(table_.functions.begin(), table_.functions.end(),
                       [name](const ScriptFunctionInfo& f) { return f.name == name; });
}

uint32_t hook_lookups_generation = 0;

void build_hook_lookups() {
    // Clearing first takes out entries whose records are gone, and raises the generation, once for
    // each build.
    clear_hook_lookups();
    for (size_t i = 0; i < table_.units.size(); ++i) {
        const int32_t type = table_.units[i].unit_type;
        // A record outside the lookup's room stays in the table but is never found.
        if (type >= 0 && type < kHookUnitLookup) {
            // Walking forward lets the last record win: with records 0 and 3 both for unit type 7,
            // the entry ends as 3.
            unit_lookup[static_cast<size_t>(type)] = static_cast<int32_t>(i);
        }
    }
    for (size_t i = 0; i < table_.orders.size(); ++i) {
        const int32_t order = table_.orders[i].order;
        if (order >= 0 && order < kHookOrderLookup) {
            order_lookup[static_cast<size_t>(order)] = static_cast<int32_t>(i);
        }
    }
    if (!table_.games.empty()) {
        game_in_use = table_.games.back();
    }
}

void clear_hook_lookups() {
    // Unsigned, so it wraps without harm; users should compare it for being different, not for
    // being greater.
    ++hook_lookups_generation;
    unit_lookup.fill(-1);
    order_lookup.fill(-1);
    game_in_use = PortGameHooks{};
}

const PortUnitHooks* scripts_unit_hooks(int32_t unit_type) {
    if (unit_type < 0 || unit_type >= kHookUnitLookup) {
        return nullptr;
    }
    const int32_t at = unit_lookup[static_cast<size_t>(unit_type)];
    // The index is checked against the present size because the table can shrink through
    // hook_table() after a build. The pointer leads into the vector, so it must not be kept across
    // a read or a reset.
    return at >= 0 && static_cast<size_t>(at) < table_.units.size() ? &table_.units[static_cast<size_t>(at)]
                                                                    : nullptr;
}

const PortOrderHooks* scripts_order_hooks(int32_t order) {
    if (order < 0 || order >= kHookOrderLookup) {
        return nullptr;
    }
    const int32_t at = order_lookup[static_cast<size_t>(order)];
    // The same check and the same short life of the pointer as for unit hooks.
    return at >= 0 && static_cast<size_t>(at) < table_.orders.size() ? &table_.orders[static_cast<size_t>(at)]
                                                                     : nullptr;
}

const PortGameHooks& scripts_game_hooks() {
    // The reference stays valid for the whole run, but what it shows changes with each build or
    // clear.
    return game_in_use;
}

void reset_hook_table() {
    table_ = PortHookTable{};
    // Goes with the emptying above, so that no index or game copy outlives the records it came
    // from.
    clear_hook_lookups();
}
