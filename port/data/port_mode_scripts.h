// The functions of a game mode's own scripts, run for the modes when they set a mode up (its preview, its
// settings' effects and shown texts): the files of the mode's data folder's scripts folder, compiled once for
// that folder and kept until another folder's are asked for, run in a state made for each call.
//
// A mode's files are not held to the lint of the game's scripts: what they answer shapes the game's set-up
// alike on every copy, since the VM's arithmetic, its own power among it, and the order its tables walk in
// are the same on every machine. Everything here runs on the main thread.
#pragma once

#include <string>

#include "port/base/port_json.h"
#include "port/data/port_generate.h"

/*
==========
run_mode_script

Runs `function` of the scripts of `mode_folder` (a data folder, ending with a separator) with the arguments
that are given (settings and second as script values, then map as ctx.map's table, whose walk and walkable
ask `grid`, the walk's cells charged as steps), under 100,000 steps and
with the functions that need a game refused. True when it ran: `out_text` holds a text result as it is, a
number's integer part in decimal (saturated at the 64-bit range's ends), a table result as JSON (empty with a
line in the mods log when the table is no data), else nothing; `out_truth` (optional) false only for a false
result. An empty function name answers true at once. False with the reason in `error` (optional): the state's,
"NAME is no function of the mod's scripts", the script's message or "NAME failed". A file that does not
compile is left out, with a line in the mods log.
==========
*/
bool run_mode_script(const std::string& mode_folder, const std::string& function, const PortJson* settings,
                     const PortJson* second, const GenerateMap* map, std::string* out_text, bool* out_truth,
                     std::string* error, GenerateWalkGrid* grid = nullptr);

// mode_script_compiles: how many files the store has compiled since the program started (each folder's files
// are compiled when the store takes that folder).
size_t mode_script_compiles();
