/*
 * Runs one named function of a mode folder's scripts and turns its result into text and a truth
 * value. files_of compiles a folder's scripts once and keeps the bytecode; run_mode_script opens a
 * fresh script state from it for each call, so nothing a script leaves in its globals reaches the
 * next call. The step budgets, the no-game flag and the map table's grid are shared by all
 * scripts, so they are saved before the call and put back after it.
 */
#include "port/data/port_mode_scripts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "luau/VM.h"
#include "port/base/port_log.h"
#include "port/data/port_script_files.h"
#include "port/data/port_script_json.h"
#include "port/data/port_scripts.h"

using namespace Luau;

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

// The mode files' store: the folder named last and its compiled files (source 0), for the program's run.
struct ModeFileStore {
    bool                    held = false;
    std::string             folder;
    std::vector<ScriptFile> files;
    size_t                  compiles = 0;
};
ModeFileStore store;

// The reference points into the store and holds until another folder is asked for. The folder is
// marked as held before its files load, so a folder without scripts is not searched again, and a
// file changed on disk is not read again while its folder stays held.
const std::vector<ScriptFile>& files_of(const std::string& folder) {
    if (store.held && store.folder == folder) {
        return store.files;
    }
    store.held   = true;
    store.folder = folder;
    store.files.clear();
    std::vector<ScriptFile> found;
    load_script_files(folder, std::string(), 0, found);
    // Sorted by name so that the order in which the files are handed to the state does not depend
    // on the order the folder lists them in.
    std::sort(found.begin(), found.end(),
              [](const ScriptFile& a, const ScriptFile& b) { return a.name < b.name; });
    for (ScriptFile& file : found) {
        std::string bytecode, message;
        // Counted before the outcome is known, so files that fail to compile count too.
        ++store.compiles;
        if (!compile_script("scripts/" + file.name, file.code, &bytecode, &message)) {
            log_printf(kModsLog, "modes: %s does not compile: %s", file.name.c_str(), message.c_str());
            continue;
        }
        store.files.push_back(ScriptFile{file.name, std::move(bytecode), 0});
    }
    return store.files;
}

// The result's table as JSON, in a protected call: the conversion charges the budgets and may raise.
struct TableRead {
    PortJson    value;
    std::string reason;
    bool        read = false;
};
// The protected function is handed only the script value, so it finds where to write through this
// pointer, which is set just around that one call. The TableRead itself lives in the caller, so it
// is still there when the conversion raises.
TableRead* current_read = nullptr;
int        read_result_table(lua_State* L) {
           current_read->read = scripts_table_to_json(L, 1, current_read->value, 0, &current_read->reason);
           return 0;
}

// A number's integer part, toward zero; past the 64-bit range it stays at the range's end, NaN is 0.
int64_t integer_part(double number) {
    if (!(number == number)) {
        return 0;
    }
    // As a double this limit is 2 to the 63rd, one past INT64_MAX, hence >= and not >: casting a
    // value out of range is undefined. Inside the range 2.7 gives 2 and -2.7 gives -2.
    if (number >= 9223372036854775807.0) {
        return INT64_MAX;
    }
    if (number <= -9223372036854775808.0) {
        return INT64_MIN;
    }
    return static_cast<int64_t>(std::trunc(number));
}

}  // namespace

size_t mode_script_compiles() {
    return store.compiles;
}

bool run_mode_script(const std::string& mode_folder, const std::string& function, const PortJson* settings,
                     const PortJson* second, const GenerateMap* map, std::string* out_text, bool* out_truth,
                     std::string* error, GenerateWalkGrid* grid) {
    // 1.
    out_text->clear();
    if (out_truth != nullptr) {
        *out_truth = true;
    }
    if (function.empty()) {
        return true;
    }
    std::string reason;
    // 2.
    const std::vector<ScriptFile>& files = files_of(mode_folder);
    // 3. A state of its own, its tops run under their own budget; the budgets are put back afterwards.
    const int64_t call_budget  = scripts_call_budget;
    const int64_t frame_budget = scripts_frame_budget;
    const uint8_t was_no_game  = scripts_no_game_yet;
    int64_t       counter      = 0;
    lua_State*    L            = open_script_state(&counter, files, &reason);
    if (L == nullptr) {
        scripts_call_budget  = call_budget;
        scripts_frame_budget = frame_budget;
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    }
    // 4. No game is there to act on while a mode is set up; the map's table walks on the grid given.
    scripts_no_game_yet           = 1;
    GenerateWalkGrid* grid_before = set_map_table_grid(map != nullptr ? grid : nullptr);
    bool              ran         = false;
    // 5.
    lua_getglobal(L, function.c_str());
    if (!lua_isfunction(L, -1)) {
        reason = function + " is no function of the mod's scripts";
    } else {
        // 6.
        int arguments = 0;
        // Arguments that are null are left out, not passed as nil: with settings null, `second`
        // becomes the function's first argument.
        if (settings != nullptr) {
            json_to_script(L, *settings);
            ++arguments;
        }
        if (second != nullptr) {
            json_to_script(L, *second);
            ++arguments;
        }
        if (map != nullptr) {
            generate_map_table(L, map);
            ++arguments;
        }
        // 7.
        scripts_call_budget  = kScriptsReadoutSteps;
        scripts_frame_budget = kScriptsReadoutSteps;
        if (lua_pcall(L, arguments, 1, 0) != LUA_OK) {
            // 8.
            const int   kind = lua_type(L, -1);
            // An error value may be of any type; one that is neither text nor a number gets the
            // general message. The text is copied into `reason`, since it belongs to the state
            // closed below.
            const char* text = kind == LUA_TSTRING || kind == LUA_TNUMBER ? lua_tostring(L, -1) : nullptr;
            reason           = text != nullptr ? std::string(text) : function + " failed";
        } else {
            // 9.
            ran            = true;
            const int kind = lua_type(L, -1);
            if (kind == LUA_TSTRING) {
                // The length is taken along so that a text with zero bytes in it is kept whole.
                size_t      size = 0;
                const char* text = lua_tolstring(L, -1, &size);
                out_text->assign(text, size);
            } else if (kind == LUA_TNUMBER) {
                *out_text = std::to_string(integer_part(lua_tonumber(L, -1)));
            } else if (kind == LUA_TTABLE) {
                TableRead read;
                const int result = lua_gettop(L);
                lua_pushcfunction(L, read_result_table, "mode result");
                lua_pushvalue(L, result);
                current_read      = &read;
                const bool called = lua_pcall(L, 1, 0, 0) == LUA_OK;
                current_read      = nullptr;
                // A raised conversion leaves its message on the stack. Popping it makes the result
                // the top value again, which the truth test below reads.
                if (!called) {
                    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
                    read.reason      = text != nullptr ? text : "the table does not read";
                    lua_pop(L, 1);
                }
                if (called && read.read) {
                    *out_text = json_write(read.value);
                } else {
                    // An unreadable table does not fail the run: the function ran, so the answer
                    // is still true, with empty text.
                    log_printf(kModsLog, "modes: %s's table does not read: %s", function.c_str(),
                               read.reason.c_str());
                }
            }
            // Only the boolean false counts as false; a function that returns nothing gives true.
            if (out_truth != nullptr) {
                *out_truth = !(kind == LUA_TBOOLEAN && lua_toboolean(L, -1) == 0);
            }
        }
    }
    // `error` is written on failure alone, so after a success it still holds whatever the caller
    // had in it.
    if (!ran && error != nullptr) {
        *error = reason;
    }
    // 10.
    set_map_table_grid(grid_before);
    scripts_no_game_yet  = was_no_game;
    scripts_call_budget  = call_budget;
    scripts_frame_budget = frame_budget;
    lua_close(L);
    return ran;
}
