#include "shell/mod_push.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "base/game_random.h"
#include "base/local_player.h"
#include "base/player_slot.h"
#include "console/statbtn.h"
#include "game/game_direct.h"
#include "game/game_loop.h"
#include "game/script_commands.h"
#include "game/tool_acts.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_log.h"
#include "port/base/port_rules.h"
#include "port/data/port_modlist.h"
#include "port/data/port_script_files.h"
#include "port/formats/port_kovelsha.h"
#include "port/hd/port_modart.h"
#include "port/hd/port_modart_consoleart.h"
#include "port/svc/svc_control.h"
#include "shell/mod_data.h"
#include "shell/mod_read.h"
#include "units/core/CUnitOwner.h"
#include "units/mods/ModRaces.h"
#include "units/record/CUnit.h"
#include "units/tech/TechState.h"

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

// The first id of a table's new rows: a card's unit or order at or past it was made by a mod.
constexpr int kFirstNewUnit  = 256;
constexpr int kFirstNewOrder = 190;

struct Submission {
    uint32_t    number = 0;
    std::string mod;
    std::string at;
    uint32_t    counts[kModTableCount]{};
    std::string units;  // a JSON array of {"name","id"}
};

std::vector<Submission> submissions;

const char* const kCountNames[kModTableCount] = {"units",  "weapons", "flingy",   "sprites", "images",
                                                 "orders", "techs",   "upgrades", "sounds",  "portraits"};

void add_to_sha1(void* context, const void* bytes, size_t size) {
    sha1_update(static_cast<Sha1Context*>(context), bytes, size);
}

// The push's local time: localtime_r, so that no other thread's use of the shared buffer can change it.
std::string local_clock() {
    const std::time_t now = std::time(nullptr);
    std::tm           parts{};
    if (localtime_r(&now, &parts) == nullptr) {
        return "00:00:00";
    }
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(parts.tm_hour),
                  static_cast<unsigned>(parts.tm_min), static_cast<unsigned>(parts.tm_sec));
    return text;
}

// A mod's text as a JSON string: a reply must be UTF-8 whatever bytes a mod gave its names.
std::string quoted(const std::string& text) {
    return json_quote(text_to_utf8(text));
}

const PortModRow* new_unit_row(int type) {
    return type >= kFirstNewUnit ? find_new_row_by_id(kModUnits, type) : nullptr;
}

// The cards at the pushed rows: a card that makes a mod unit makes the newest row of its name, and a card
// that casts a mod order casts the newest order of its name.
void reaim_cards() {
    for (PortModCard& card : mod_tables().cards.cards) {
        if (card.unit != 0xFFFF && card.unit >= kFirstNewUnit) {
            if (const PortModRow* row = find_new_row_by_id(kModUnits, card.unit); row != nullptr) {
                const int32_t newest = row_id_by_name(kModUnits, row->name);
                if (newest >= 0) {
                    card.unit = static_cast<uint16_t>(newest);
                }
            }
        } else if (card.unit == 0xFFFF && card.research == 0 && card.upgrade == 0 &&
                   card.order >= kFirstNewOrder) {
            if (const PortModRow* row = find_new_row_by_id(kModOrders, card.order); row != nullptr) {
                const int32_t newest = row_id_by_name(kModOrders, row->name);
                if (newest >= 0) {
                    card.order = static_cast<uint16_t>(newest);
                }
            }
        }
    }
}

Submission make_submission(const std::string& name) {
    Submission made;
    made.number                = mod_tables().mod_load_index;
    made.mod                   = name;
    made.at                    = local_clock();
    const PortModTables& store = mod_tables();
    for (int t = 0; t < kModTableCount; ++t) {
        for (const PortModRow& row : store.tables[t].new_rows) {
            made.counts[t] += row.load_index == made.number ? 1 : 0;
        }
    }
    made.units = "[";
    for (const PortModRow& row : store.tables[kModUnits].new_rows) {
        if (row.load_index != made.number) {
            continue;
        }
        made.units += (made.units.size() > 1 ? ",{\"name\":" : "{\"name\":") + quoted(row.name) +
                      ",\"id\":" + std::to_string(row.id) + "}";
    }
    made.units += "]";
    return made;
}

// The member of a carried push that holds the SHA-1 (40 hex digits) of every file the push read: the images
// and pictures a replay's push reads from the folder again must be the bytes the game pushed, or the replay
// would play another game.
constexpr const char* kFilesMember     = "files_sha1";
constexpr size_t      kFilesHashLength = 40;

void set_text_member(PortJson& object, const char* member, const std::string& text) {
    for (auto it = object.members.begin(); it != object.members.end();) {
        it = it->name == member ? object.members.erase(it) : it + 1;
    }
    PortJsonMember added;
    added.name       = member;
    added.value.kind = kJsonString;
    added.value.text = text;
    object.members.push_back(std::move(added));
}

// The push that took: what a replay needs to push the same again, whatever the folder holds by then. The
// folder's types and animation script go in when the request did not give them.
std::string replayed_request(const PortJson& request, const std::string& folder, bool types_given,
                             bool iscript_given) {
    PortJson carried = json_copy(request);
    auto     embed   = [&](const char* member, const char* file) {
        std::vector<uint8_t> bytes;
        if (!plat::read_file(folder + file, bytes)) {
            return;
        }
        set_text_member(carried, member, std::string(bytes.begin(), bytes.end()));
    };
    if (!types_given) {
        embed("types", "types.json");
    }
    if (!iscript_given) {
        embed("iscript", "iscript.txt");
    }
    // The files' hash takes its room now, so that the fit asked before the push is the carried text's.
    set_text_member(carried, kFilesMember, std::string(kFilesHashLength, '0'));
    return json_write(carried);
}

// take_push: the request's push as the command does it (its refusals asked before); false with the error.
// `recorded` gets the request a replay carries.
bool take_push(const PortJson& request, std::string& reply, std::string* recorded) {
    const std::string mod_id = json_string_or(json_member(request, "mod"), "");
    const PortMod*    found  = nullptr;
    for (const PortMod& mod : mod_list().mods) {
        if (!mod.data.empty() && mod.id == mod_id) {
            found = &mod;
            break;
        }
    }
    std::string folder = json_string_or(json_member(request, "folder"), "");
    if (folder.empty() && found != nullptr) {
        folder = mod_data_folder(*found);
    }
    if (folder.empty()) {
        reply = "mod_push needs mod, one of the mods that bring data (mods lists them), or a folder";
        return false;
    }
    const PortJson&            types_value = json_member(request, "types");
    std::optional<std::string> types;
    if (types_value.kind == kJsonObject) {
        types = json_write(types_value);
    } else if (types_value.kind == kJsonString && !types_value.text.empty()) {
        types = types_value.text;
    }
    const PortJson&            iscript_value = json_member(request, "iscript");
    std::optional<std::string> iscript;
    if (iscript_value.kind == kJsonString) {
        iscript = iscript_value.text;
    }
    const PortJson&   scripts = json_member(request, "scripts");
    const std::string name    = mod_id.empty() ? std::string("pushed") : mod_id;
    // What the replay carries is taken before the push: a push the replay could not carry is refused
    // before it changes anything.
    if (recorded != nullptr) {
        const std::string with_slash = folder.back() == '/' || folder.back() == '\\' ? folder : folder + "/";
        *recorded = replayed_request(request, with_slash, types.has_value(), iscript.has_value());
        if (!tool_act_fits("mod_push", *recorded)) {
            reply = "the push is more than this frame's replay can carry (" +
                    std::to_string(recorded->size()) + " bytes; at most " +
                    std::to_string(kToolActMostBytes - 9) + " a frame): push it in parts, a frame apart";
            return false;
        }
    }
    // A carried push reads the folder's files again: they must hash as they did when it was made (a carried
    // push of an older build holds no hash and is read as it comes).
    const std::string expected =
        recorded == nullptr ? json_string_or(json_member(request, kFilesMember), "") : std::string();
    std::string files_hash;
    set_pushed_scripts(scripts.kind == kJsonObject ? &scripts : nullptr);
    const bool pushed = apply_mod_push(folder, name, types ? &*types : nullptr, iscript ? &*iscript : nullptr,
                                       reply, expected, &files_hash);
    set_pushed_scripts(nullptr);
    if (!pushed) {
        return false;
    }
    if (recorded != nullptr) {
        PortJson carried;
        if (json_parse(std::string_view(*recorded), carried) && carried.kind == kJsonObject) {
            set_text_member(carried, kFilesMember, files_hash);
            *recorded = json_write(carried);
        }
    }
    // The units of older pushes retyped as "replace" asks.
    const int       newest  = last_mod_load_index();
    const PortJson& replace = json_member(request, "replace");
    int             which   = -1;
    if (replace.kind == kJsonString && replace.text == "last") {
        which = newest - 1;
    } else if (replace.kind == kJsonString && replace.text == "all") {
        which = 0;
    } else if (replace.kind == kJsonNumber) {
        which = json_int32_or(replace, -1);
    }
    const int replaced = which >= 0 ? retype_pushed_units(which) : 0;
    reply += ",\"replaced\":" + std::to_string(replaced);
    return true;
}

// A call outside the game's frame changes a replay's game only when the replay does it too.
bool takes_tool_acts() {
    return game_running && game_started_directly() && !replay_playing;
}

}  // namespace

bool apply_mod_push(const std::string& data_folder, const std::string& name, const std::string* types_text,
                    const std::string* iscript_text, std::string& reply, const std::string& expected_files,
                    std::string* files_sha1) {
    // 1.
    keep_data_before_pushes();
    PortModTablesSnapshot before;
    save_mod_tables(before);
    // 2. The hash is the reader's: a push never changes the fingerprint the start's data gave.
    Sha1Context sha;
    sha1_init(&sha);
    PortModHash hash{&add_to_sha1, &sha};
    // 3.
    std::string folder = data_folder;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') {
        folder += '/';
    }
    PortModTables& store = mod_tables();
    store.error.clear();
    // 4.
    const bool  read = read_mod_types(name, folder, types_text, iscript_text, &hash);
    std::string files;
    if (read) {
        uint8_t digest[20];
        sha1_finish(digest, &sha);
        static const char kHex[] = "0123456789abcdef";
        for (const uint8_t byte : digest) {
            files += kHex[byte >> 4];
            files += kHex[byte & 15];
        }
    }
    const bool same_files = expected_files.empty() || files == expected_files;
    // 5.
    if (!read || !same_files) {
        reply = !read ? (!store.error.empty() ? store.error : std::string("the push does not load"))
                      : std::string("the files the push read in ") + folder +
                            " are not those it was made of (their hash differs)";
        log_printf(kModsLog, "mods: a push of %s does not load: %s", name.c_str(), reply.c_str());
        restore_mod_tables(before);
        forget_data_before_pushes_unless_live();
        return false;
    }
    // 6.a
    update_table_counts();
    // 6.b
    reaim_cards();
    // 6.c
    last_push_name = name;
    pushes_live    = 1;
    mod_rules_on   = 1;
    // 6.d
    if (!write_mod_rows_to_engine()) {
        log_printf(kModsLog, "mods: %s's pushed rows do not all fit this build: %s", name.c_str(),
                   mod_error_text().c_str());
    }
    draw_mod_console_art(true);
    set_mod_art_enabled(true);
    apply_mod_command_cards(true);
    // 6.e: the pushed techs and upgrades open for research, as at a game's start under the mod's rules.
    reset_mod_tech_state();
    // 6.f
    Submission made = make_submission(name);
    // 6.g
    reply = "\"submission\":" + std::to_string(made.number) + ",\"mod\":" + quoted(name) +
            ",\"units\":" + made.units + ",\"records\":{";
    for (int t = 0; t < kModTableCount; ++t) {
        reply += std::string(t == 0 ? "\"" : ",\"") + kCountNames[t] + "\":" + std::to_string(made.counts[t]);
    }
    reply += "}";
    // 6.h
    log_printf(kModsLog, "mods: pushed %s as submission %u", name.c_str(), made.number);
    submissions.push_back(std::move(made));
    if (files_sha1 != nullptr) {
        *files_sha1 = files;
    }
    return true;
}

std::string mod_submissions_json() {
    std::string out = std::string("\"live\":") + (pushes_live != 0 ? "true" : "false") +
                      ",\"mod\":" + quoted(active_mod_id()) + ",\"submissions\":[";
    for (size_t i = 0; i < submissions.size(); ++i) {
        const Submission& s = submissions[i];
        out += (i == 0 ? "{" : ",{") + std::string("\"submission\":") + std::to_string(s.number) +
               ",\"mod\":" + quoted(s.mod) + ",\"at\":" + quoted(s.at) + ",\"units\":" + s.units + "}";
    }
    return out + "]";
}

void clear_mod_submissions() {
    submissions.clear();
}

int last_mod_load_index() {
    return static_cast<int>(mod_tables().mod_load_index);
}

int load_index_of_unit_type(int type) {
    const PortModRow* row = new_unit_row(type);
    return row != nullptr ? static_cast<int>(row->load_index) : 0;
}

int newest_unit_type_of_name(int type) {
    const PortModRow* row = new_unit_row(type);
    if (row == nullptr) {
        return type;
    }
    const PortModRow* newest = find_new_row(kModUnits, row->name);
    return newest != nullptr ? newest->id : type;
}

int retype_pushed_units(int which) {
    const int newest  = last_mod_load_index();
    int       changed = 0;
    for (CUnit* unit = first_visible_unit(); unit != nullptr;) {
        CUnit*    next = unit->next;
        const int type = unit->unit_type;
        const int made = load_index_of_unit_type(type);
        if (made != 0 && made != newest && (which == 0 || which == made)) {
            const int to = newest_unit_type_of_name(type);
            if (to >= 0 && to != type && change_unit_type(unit, to)) {
                ++changed;
            }
        }
        unit = next;
    }
    return changed;
}

bool control_cmd_mod_push(const PortJson& request, std::string& reply) {
    if (!takes_tool_acts()) {
        reply = "mod_push needs Debug Tools' canvas game";
        return false;
    }
    std::string recorded;
    // A push is game logic (its retyping may draw): the synced generator draws as in the replay's push.
    const bool random_was = enable_game_random(true);
    const bool pushed     = take_push(request, reply, &recorded);
    enable_game_random(random_was);
    if (!pushed) {
        return false;
    }
    mark_game_changed();
    record_tool_act("mod_push", recorded);
    note_game_push(recorded);
    return true;
}

bool control_cmd_mod_submissions(const PortJson&, std::string& reply) {
    reply = mod_submissions_json();
    return true;
}

void register_mod_push_commands() {
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    register_control_command("mod_push", control_cmd_mod_push);
    register_control_command("mod_submissions", control_cmd_mod_submissions);
    tool_act_replayed.listen(ToolActReplayedPlace::shell, [](const ToolActReplayed& act, void*) {
        replay_tool_act(std::string(act.command), std::string(act.request));
    });
    tool_push_again = [](std::string_view request, std::string* error) {
        PortJson parsed;
        if (!json_parse(request, parsed) || parsed.kind != kJsonObject) {
            *error = "the push does not read";
            return false;
        }
        std::string reply;
        const bool  random_was = enable_game_random(true);
        const bool  pushed     = take_push(parsed, reply, nullptr);
        enable_game_random(random_was);
        if (!pushed) {
            *error = reply;
            return false;
        }
        note_game_push(request);
        return true;
    };
}

void replay_tool_act(const std::string& command, const std::string& request) {
    PortJson parsed;
    if (!json_parse(std::string_view(request), parsed) || parsed.kind != kJsonObject) {
        log_printf(kModsLog, "mods: a replay's %s does not read", command.c_str());
        return;
    }
    std::string reply;
    if (command == "mod_push") {
        const bool random_was = enable_game_random(true);
        const bool pushed     = take_push(parsed, reply, nullptr);
        enable_game_random(random_was);
        if (!pushed) {
            log_printf(kModsLog, "mods: a replay's push does not load again: %s", reply.c_str());
        } else {
            note_game_push(request);
        }
    } else if (command == "script_call") {
        replay_script_call(parsed);
    }
}
