// Pushes of mod data into a running game, and the submissions they leave.
//
// A tool that edits a mod pushes its data into a game started directly: new and edited rows, an animation
// script and scripts are read over the data already loaded, the engine's tables take them at once, and the
// push is kept as a numbered submission that the tool can list and whose units it can retype to the newest
// push's rows. What pushes bring lasts for the game: the next game's set-up puts it away with the
// submissions (put_away_pushed_data). Each push that took is written into the game's recorded commands
// (game/tool_acts.h), so that the replay pushes it again on its frame. Everything here runs on the main
// thread, between the game's frames.
#pragma once

#include <cstdint>
#include <string>

struct PortJson;

// apply_mod_push: the push read over the mod data from the data folder under the name, with the types text
// and the animation script given in place of the folder's files (null: the file). True with the reply's
// members ("submission", "mod", "units", "records") and, when asked, the SHA-1 of every file the push read
// (40 hex digits); false with the reader's error text (or "the push does not load"), the mod data as it was
// before the push. A push given the hash it must read (not empty) is refused, changing nothing, when the
// folder's files hash otherwise.
bool apply_mod_push(const std::string& data_folder, const std::string& name, const std::string* types_text,
                    const std::string* iscript_text, std::string& reply,
                    const std::string& expected_files = {}, std::string* files_sha1 = nullptr);

// mod_submissions_json: the members "live", "mod" and "submissions" of the pushes since the last put-away.
std::string mod_submissions_json();
// clear_mod_submissions: no submissions, as the put-away leaves them.
void clear_mod_submissions();

// last_mod_load_index: the newest reading's number, after a push its submission's.
int last_mod_load_index();
// load_index_of_unit_type: the reading that made the new unit row of the type; 0 for no new row.
int load_index_of_unit_type(int type);
// newest_unit_type_of_name: the id of the last new unit row of the same name as the type's new row; the
// type itself when it is no new row.
int newest_unit_type_of_name(int type);

// retype_pushed_units: each unit of the map made from an older push's unit row changed to the newest row of
// its name: `which` is the submission whose units change, 0 for every older one; the count changed.
int retype_pushed_units(int which);

// The live channel's "mod_push" and "mod_submissions" commands, and their registration (once).
bool control_cmd_mod_push(const PortJson& request, std::string& reply);
bool control_cmd_mod_submissions(const PortJson& request, std::string& reply);
void register_mod_push_commands();

// replay_tool_act: a recorded act of a tool done again as a replay plays it (tool_act_replayed).
void replay_tool_act(const std::string& command, const std::string& request);
