// The active mod's data at start and in every game.
//
// load_mod_data runs once the image tables are read: it reads the types of every mod of the active mod's
// load order, dependencies first, into the mod tables, hashing the files read into the mod data fingerprint.
// The load succeeds for the whole order or leaves the program on the classic data with a warning (the log
// line first, then a box unless the run is hidden or checks mods). mod_data_for_game, at each game's set-up
// of units and orders, writes the loaded rows into the engine's tables and serves the mod's requirement
// lists to the requirement checks.
#pragma once

#include <cstdint>
#include <string>

#include "port/data/port_moddata.h"

// load_mod_data: the load at start (again when a tool loads the tables anew).
void load_mod_data();

// mod_data_for_game: the mod's rows into the engine's tables for one game, or the classic ones back when
// the program's own rules are off.
void mod_data_for_game();

// write_row_to_engine: the row's values into the engine's columns of the table; false with mod_error_text
// "<table> <row>.<column> is past the rows the build holds" when a column has no room for the row's id
// (the earlier columns stay written).
bool write_row_to_engine(int table, const PortModRow& row);
