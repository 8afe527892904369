// A mode's generate rolled outside any game: the mod checker's check of a mode's block, and `--mode-roll`,
// which writes what one roll returned as a line of JSON.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/shell/mod_check.h"
#include "port/base/port_json.h"
#include "port/base/port_start_hooks.h"
#include "port/data/port_mode_choice.h"
#include "port/data/port_mode_run.h"
#include "port/data/port_modes.h"
#include "port/start/port_launch_options.h"

namespace {

// The players of a roll: the word read as a number that saturates rather than wraps, then held to 1..8.
int32_t roll_players(const std::string& text) {
    // No players given means 2, while text without leading digits, such as "abc", gives 0 and is
    // raised to 1 by the clamp below.
    if (text.empty()) {
        return 2;
    }
    size_t at       = 0;
    bool   negative = false;
    if (text[at] == '-' || text[at] == '+') {
        negative = text[at] == '-';
        ++at;
    }
    int64_t value = 0;
    // Capping at 2^32 on each step keeps value * 10 + 9 far inside int64, however long the digits
    // run: "99999999999" stops at 4294967296 and ends as 8. Reading stops at the first non-digit,
    // so "4x" is 4, and "-3" ends as 1.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t{1} << 32);
    }
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, 1, 8));
}

// An empty text put after a member's colon would break the JSON line, so it is written as an empty
// object.
std::string json_or_empty_object(const std::string& text) {
    return text.empty() ? std::string("{}") : text;
}

}  // namespace

std::string find_roll_map() {
    const std::string& data = get_data_folder();
    if (data.empty()) {
        return std::string();
    }
    std::vector<std::string> found;
    // With an error code the walk does not throw on file system errors: a missing maps folder
    // gives no entries, and an error part way ends the loop with the maps found so far. The path
    // is a plain concatenation, so the data folder has to end with a separator.
    std::error_code          ec;
    // A link to a folder is not followed: one that points at a parent would walk for good.
    std::filesystem::recursive_directory_iterator walk(data + "maps", ec), end;
    for (; !ec && walk != end; walk.increment(ec)) {
        // This code is separate from `ec`, so one entry whose kind cannot be read does not end the
        // walk. is_regular_file looks through links, hence the second test, which leaves out links
        // to files too.
        std::error_code kind_error;
        if (!walk->is_regular_file(kind_error) || walk->is_symlink(kind_error)) {
            continue;
        }
        const std::string path = walk->path().string();
        if (ends_with_nocase(path, ".kxm") || ends_with_nocase(path, ".kxx")) {
            found.push_back(path);
        }
    }
    if (found.empty()) {
        return std::string();
    }
    // Directory order is unspecified, so the least path is taken: the same set of maps gives the
    // same choice on each run.
    return *std::min_element(found.begin(), found.end());
}

std::string describe_records(const std::string& records) {
    PortJson doc;
    if (!json_parse(records, doc) || doc.kind != kJsonObject) {
        return "no records";
    }
    std::string out;
    for (const PortJsonMember& member : doc.members) {
        // Members that are neither object nor array, and empty ones, stay at 0 and are left out.
        // {"units":[1,2,3],"tiles":{}} reads as "3 units".
        size_t count = 0;
        if (member.value.kind == kJsonObject) {
            count = member.value.members.size();
        } else if (member.value.kind == kJsonArray) {
            count = member.value.elements.size();
        }
        if (count > 0) {
            out += (out.empty() ? "" : ", ") + std::to_string(count) + " " + member.name;
        }
    }
    return out.empty() ? std::string("no records") : out;
}

bool roll_generate(CheckReport& report, const std::string& label, const std::string& map,
                   const std::string& settings, uint32_t seed, const std::string& race,
                   std::string& records) {
    // Clearing first keeps a caller from seeing an earlier roll's records after a failure. The
    // player count is fixed at 2 here, unlike in run_mode_roll. A failure is already added to the
    // report, so callers only need to return.
    records.clear();
    std::string run;
    std::string error;
    if (!run_map_generate(map, settings, seed, race, &records, &run, &error, 2)) {
        report.errors.push_back(label + ": " +
                                (error.empty() ? std::string("its generate did not run") : error));
        return false;
    }
    return true;
}

void check_mode_block(CheckReport& report, const PortMod& mod) {
    const PortModeManifest* mode = find_mode(mod.id);
    if (mode == nullptr) {
        report.errors.push_back(
            "its \"mode\" block does not read, so no game can play it; vantrell_mods.log says why");
        return;
    }
    report.notes.push_back("the mode " + mode->id + ": " + std::to_string(mode->settings.size()) +
                           " settings, " + std::to_string(mode->presets.size()) + " presets, " +
                           std::to_string(mode->min_players) + " to " + std::to_string(mode->max_players) +
                           " players, " + (mode->sim ? "simulation" : "presentation"));
    if (!mode->available) {
        report.warnings.push_back("it is not available: " + mode->unavailable_reason);
        return;
    }
    const std::string map = find_roll_map();
    if (map.empty()) {
        report.warnings.push_back("the install has no map, so its generate is not rolled");
        return;
    }
    report.notes.push_back("its generate is rolled on " + path_in_mods(map));

    const std::string      base       = mode_base_settings_text(*mode);
    const PortModeSetting* difficulty = nullptr;
    // There is no break, so the last setting with this id would be the one used.
    for (const PortModeSetting& setting : mode->settings) {
        if (setting.id == "difficulty") {
            difficulty = &setting;
        }
    }
    std::vector<std::string> texts;
    std::vector<std::string> names;
    // Either branch leaves at least one entry in `texts`, which texts.front() below relies on.
    // `names` grows in step with it, for the notes.
    if (difficulty != nullptr && !difficulty->choices.empty()) {
        for (const PortModeSettingChoice& choice : difficulty->choices) {
            texts.push_back(normalize_mode_settings(*mode, "{\"difficulty\":" + json_quote(choice.id) + "}"));
            names.push_back(choice.id);
        }
    } else {
        texts.push_back(base);
        names.push_back("its own settings");
    }
    std::string first;
    // These rolls differ only in their settings: map, seed 1 and race stay the same. The first
    // roll's records are kept for the comparison at the end, and the first failure ends the whole
    // check.
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string records;
        if (!roll_generate(report, "its generate, settings " + texts[i], map, texts[i], 1, "velkar",
                           records)) {
            return;
        }
        if (i == 0) {
            first = records;
        }
        report.notes.push_back("a roll of " + names[i] + ": " + describe_records(records));
    }
    // The other two races roll with the base settings only, not once per difficulty.
    for (const char* race : {"skor", "aurelic"}) {
        std::string records;
        if (!roll_generate(report, std::string("its generate for ") + race, map, base, 1, race, records)) {
            return;
        }
        report.notes.push_back(std::string("a roll for ") + race + ": " + describe_records(records));
    }
    std::string again;
    // The arguments must match those of the first roll in the loop above exactly, or the
    // comparison would report a difference the mode did not cause.
    if (!roll_generate(report, "its generate rolled again", map, texts.front(), 1, "velkar", again)) {
        return;
    }
    // The records are compared as text, so a different member order counts as a difference too.
    if (again != first) {
        report.errors.push_back(
            "its generate gives different records for the same seed, so a game of it would not play back; "
            "everything a roll reads must come from ctx");
        return;
    }
    // The 3 are the two race rolls and the repeat: a mode with three difficulties reports 6 rolls.
    report.notes.push_back(std::to_string(texts.size() + 3) +
                           " rolls, and the same seed twice gives the same records");
}

ModeRollOutcome run_mode_roll(const LaunchOptions& options) {
    const std::string&      id   = options.mode_roll;
    const PortModeManifest* mode = find_mode(id);
    std::string             map  = options.map;
    if (!map.empty()) {
        std::error_code ec;
        // A path that names a regular file is used as it stands; otherwise it is looked up with
        // find_maps_file. If that finds nothing, the given text is kept and passed on to the roll.
        if (!std::filesystem::is_regular_file(map, ec)) {
            if (const std::optional<std::string> found = find_maps_file(map)) {
                map = *found;
            }
        }
    } else {
        map = find_roll_map();
    }
    const std::string race    = options.race.empty() ? std::string("velkar") : options.race;
    const int32_t     players = roll_players(options.players);
    std::string       settings;
    uint32_t          seed = 0;
    // For an unknown mode the selection is not read, so the line shows seed 0 and empty settings.
    if (mode != nullptr) {
        const PortModeSelection& chosen = mode_options();
        settings                        = chosen.settings;
        seed                            = chosen.seed;
    }
    std::string error;
    std::string records;
    std::string run;
    // The tests run in this order so that the roll is reached only with a mode and a map, and an
    // unknown mode is named first when both are missing.
    if (mode == nullptr) {
        error = "no mode has the id " + id + " in " + mods_folder();
    } else if (map.empty()) {
        error = "there is no map to roll on: name one with --map";
    } else if (!run_map_generate(map, settings, seed, race, &records, &run, &error, players)) {
        if (error.empty()) {
            error = "its generate did not run";
        }
    } else {
        // `failed` below is decided by whether `error` has text, so anything left in it by a
        // successful roll must go.
        error.clear();
    }
    ModeRollOutcome out;
    out.line = "{\"mode\":" + json_quote(id);
    if (mode != nullptr) {
        out.line += ",\"version\":" + json_quote(mode->version);
    }
    // std::to_string writes plain ASCII digits whatever the locale, so the line stays JSON.
    out.line += ",\"map\":" + json_quote(map) + ",\"players\":" + std::to_string(players) +
                ",\"race\":" + json_quote(race) + ",\"seed\":" + std::to_string(seed) +
                ",\"settings\":" + json_or_empty_object(settings);
    const bool failed = mode == nullptr || map.empty() || !error.empty();
    if (failed) {
        out.line += ",\"error\":" + json_quote(error);
    } else {
        out.line += ",\"run\":" + json_or_empty_object(run) + ",\"records\":" + json_or_empty_object(records);
    }
    out.line += "}\n";
    // 2 means no such mode, 1 a missing map or a failed generate, 0 a roll that ran. roll_mode
    // adds 3 for output that could not be written.
    out.code = mode == nullptr ? 2 : (failed ? 1 : 0);
    return out;
}

void roll_mode() {
    const LaunchOptions& options = get_launch_options();
    // The game's tables and the mode's own data; a mode whose data does not load has no generate to roll,
    // which the roll's line tells.
    // An id no mod has loads nothing: the start would end on the missing mod before the line says so.
    const PortModList& list  = mod_list();
    const bool         known = std::any_of(list.mods.begin(), list.mods.end(),
                                           [&](const PortMod& mod) { return mod.id == options.mode_roll; });
    if (known) {
        std::string ignored;
        // The load's result is dropped on purpose: the roll is still tried, and its own line
        // carries the failure.
        load_check_data(ignored);
    }
    const ModeRollOutcome outcome = run_mode_roll(options);
    int32_t               code    = outcome.code;
    bool                  written;
    if (options.mode_roll_out.empty()) {
        written = std::fwrite(outcome.line.data(), 1, outcome.line.size(), stdout) == outcome.line.size();
        // fwrite may only fill the buffer, so a full disk or closed pipe can show first at the
        // flush. fflush stands left of && so that it runs even after a short write.
        written = std::fflush(stdout) == 0 && written;
    } else {
        written = write_report_file(options.mode_roll_out, outcome.line);
    }
    if (!written) {
        std::fprintf(stderr, "vantrell: the mode roll could not be written to %s\n",
                     options.mode_roll_out.empty() ? "standard output" : options.mode_roll_out.c_str());
        // This replaces the roll's own code, since the caller did not get the line that explains
        // it.
        code = 3;
    }
    // Logged before std::exit, which does not return.
    log_program_end(code);
    std::exit(code);
}
