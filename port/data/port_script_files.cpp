/*
 * Collects script files from a mod's folder tree and runs compiled files in Luau states.
 * load_script_files gathers names and sources; run_script_file_top expects bytecode in the same
 * code field, so compiling has to happen between the two. open_script_state and check_scripts_load
 * build on the latter and give up at the first failure. drop_script_loads_after undoes later data
 * loads in the shared hook table.
 */
#include "port/data/port_script_files.h"

#include <algorithm>
#include <optional>

#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/data/port_moddata.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_hooks.h"
#include "port/data/port_script_state.h"
#include "port/data/port_scripts.h"

using namespace Luau;

namespace {

// Borrowed, not owned: whoever sets it keeps the object alive until it is set back to null.
const PortJson* pushed_object = nullptr;

bool ends_with(std::string_view text, std::string_view end) {
    // The length test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The message a failed load or call left on the stack, else the fallback.
std::string stack_message(lua_State* L, const std::string& fallback) {
    const char* text = lua_gettop(L) > 0 ? lua_tostring(L, -1) : nullptr;
    return text != nullptr ? std::string(text) : fallback;
}

// Works on any record type with a source field and keeps the order of those that remain. With
// sources 0, 2 and 5, dropping after 2 leaves 0 and 2.
template <typename Record>
void drop_after(std::vector<Record>& records, int32_t source) {
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [source](const Record& r) { return r.source > source; }),
                  records.end());
}

}  // namespace

bool is_script_file_name(std::string_view name) {
    // The lengths rule out a bare ".lua" (4 characters) or ".luau" (5). The match is
    // case-sensitive, so "a.LUA" is no script.
    return (ends_with(name, ".lua") && name.size() >= 5) || (ends_with(name, ".luau") && name.size() >= 6);
}

void load_script_files(const std::string& data_folder, const std::string& sub, int depth,
                       std::vector<ScriptFile>& files) {
    // With the first call at depth 0, files in a/b/c/d/ are at level 4 and still read, while
    // a/b/c/d/e/ is skipped.
    if (depth > kScriptFolderDepth) {
        return;
    }
    const std::optional<std::string> scripts = plat::find_in_folder(data_folder, "scripts");
    if (!scripts || !plat::directory_exists(*scripts)) {
        return;
    }
    const std::string        folder = plat::with_trailing_separator(plat::join_path(*scripts, sub));
    std::vector<std::string> folders;
    for (const plat::DirEntry& entry : plat::list_directory(folder)) {
        if (entry.is_directory) {
            // Folders are set aside until the listing is done, so that this folder's own files are
            // appended first.
            folders.push_back(entry.name);
            continue;
        }
        if (!is_script_file_name(entry.name)) {
            continue;
        }
        const std::string    name = sub + entry.name;
        std::vector<uint8_t> bytes;
        // Only regular files are read (a pipe or a device in a mod's folder could hold the start forever),
        // and no more of one than types.json may hold.
        if (entry.size > kScriptFileCap) {
            mod_note("scripts/" + name + " is larger than 64 MiB and is passed over");
            continue;
        }
        if (!plat::read_file(folder + entry.name, bytes, nullptr, kScriptFileCap)) {
            mod_note("scripts/" + name + " does not read and is passed over");
            continue;
        }
        // The function is not told which data load it serves, so the record goes in with source 0.
        files.push_back(ScriptFile{name, std::string(bytes.begin(), bytes.end()), 0});
    }
    // The listing comes sorted already; the folders are searched in byte order whatever the listing's.
    std::sort(folders.begin(), folders.end());
    for (const std::string& name : folders) {
        load_script_files(data_folder, sub + name + "/", depth + 1, files);
    }
}

bool run_script_file_top(lua_State* L, const std::string& name, const std::string& code, std::string* error) {
    const int         top   = lua_gettop(L);
    // The leading "=" makes Luau show the name as it stands in its messages.
    const std::string chunk = "=" + name;
    if (luau_load(L, chunk.c_str(), code.data(), code.size(), 0) != 0) {
        *error = stack_message(L, name + ": does not load");
        lua_settop(L, top);
        return false;
    }
    // Each file starts with the full allowance, so a costly top does not shorten the next one's.
    scripts_call_budget       = kScriptsTopSteps;
    scripts_frame_budget      = kScriptsTopSteps;
    // The old value is put back rather than 0, since the caller may itself be running with no game
    // yet.
    const uint8_t was_no_game = scripts_no_game_yet;
    scripts_no_game_yet       = 1;
    const int status          = lua_pcall(L, 0, 0, 0);
    scripts_no_game_yet       = was_no_game;
    if (status != LUA_OK) {
        *error = stack_message(L, name + ": failed");
        lua_settop(L, top);
        return false;
    }
    lua_settop(L, top);
    return true;
}

lua_State* open_script_state(int64_t* heap_counter, const std::vector<ScriptFile>& files,
                             std::string* error) {
    lua_State* L = scripts_new_state(heap_counter);
    if (L == nullptr) {
        *error = "no memory for the scripts";
        return nullptr;
    }
    if (!scripts_open_sandbox(L, false, error)) {
        lua_close(L);
        return nullptr;
    }
    for (const ScriptFile& file : files) {
        // One bad file ends the whole attempt here, unlike load_state in the calls file, which
        // logs it and goes on.
        if (!run_script_file_top(L, "scripts/" + file.name, file.code, error)) {
            lua_close(L);
            return nullptr;
        }
    }
    return L;
}

bool check_scripts_load(const std::vector<ScriptFile>& files, std::string* error) {
    // The state counts into this local, so it must be closed before the function returns.
    int64_t    counter = 0;
    lua_State* L       = open_script_state(&counter, files, error);
    if (L == nullptr) {
        return false;
    }
    lua_close(L);
    return true;
}

void set_pushed_scripts(const PortJson* object) {
    pushed_object = object;
}

const PortJson* pushed_scripts() {
    return pushed_object;
}

void drop_script_loads_after(int32_t source) {
    PortHookTable& table = hook_table();
    drop_after(table.files, source);
    drop_after(table.functions, source);
    drop_after(table.units, source);
    drop_after(table.orders, source);
    drop_after(table.games, source);
    // The generate function is a single name rather than a list, so its source is compared by hand
    // and reset along with it.
    if (table.generate_source > source) {
        table.generate.clear();
        table.generate_source = 0;
    }
    // The reload comes last because the new states are built from the trimmed table. It also
    // closes the running states, so Lua values held in them are lost.
    if (scripts_on != 0) {
        scripts_load_states();
    }
}

bool set_failure_text(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
    return false;
}
