// A mod's script files: the Luau sources under its "scripts" folder (or the texts a live push carries),
// named by their path below that folder, and the running of their compiled tops in a script state.
//
// Files run in the byte order of their names, so every copy of a game builds the same globals in the same
// order; a script's top runs once for each state made from the files, under the top's step budget and with
// the game's functions refused, so it must give the same result every time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "luau/VM.h"

struct PortJson;

// A file is read whole up to this many bytes, the cap types.json has; a longer one is passed over.
inline constexpr uint64_t kScriptFileCap = 64ull << 20;
// The deepest folder below "scripts" that is searched (the folder itself is level 0).
inline constexpr int kScriptFolderDepth = 4;

struct ScriptFile {
    std::string name;    // below scripts/, with "/" between folders ("ai/brain.lua")
    std::string code;    // the source as read, then the bytecode once compiled
    int32_t     source;  // the data load that brought the file; 0 for a mode's own scripts
};

// is_script_file_name: ends exactly in ".lua" with something before it, or in ".luau" likewise.
bool is_script_file_name(std::string_view name);

// load_script_files
// Appends every script file of the data folder's "scripts" folder (found without regard to case) below the
// sub-path `sub` ("" at the top, else folder names each followed by "/"), a folder's files before those of
// its folders, which are searched in byte order of their names down to level 4. A missing folder adds
// nothing; only regular files are read, and one that does not read or is over 64 MiB is passed over with a
// note in the mods log.
void load_script_files(const std::string& data_folder, const std::string& sub, int depth,
                       std::vector<ScriptFile>& files);

// run_script_file_top
// Loads one compiled file under the chunk name "=" + name and runs its top with the top's budgets and the
// game's functions refused; false with Luau's message (or "NAME: does not load" / "NAME: failed"). The
// stack is as it was in either case.
bool run_script_file_top(Luau::lua_State* L, const std::string& name, const std::string& code,
                         std::string* error);

// open_script_state
// A new sandboxed state (game mode) counting into heap_counter, with every file's top run in list order as
// "scripts/" + its name; null with the first failure's error, the state closed. The caller closes it.
Luau::lua_State* open_script_state(int64_t* heap_counter, const std::vector<ScriptFile>& files,
                                   std::string* error);

// check_scripts_load: whether every file loads and runs its top, tried in a throwaway state; true for none.
bool check_scripts_load(const std::vector<ScriptFile>& files, std::string* error);

// The file texts of a push by name, set around the read of pushed data (null: none, the folder's files).
void            set_pushed_scripts(const PortJson* object);
const PortJson* pushed_scripts();

// drop_script_loads_after
// Every script file, top-level function and hook record of a data load after `source` removed, the
// generate function forgotten when it came later, and the hook lookups rebuilt while scripts are on.
void drop_script_loads_after(int32_t source);

// set_failure_text: the caller's error becomes the text; always false, so a step fails in one statement.
bool set_failure_text(std::string* error, std::string text);
