// The active mod's data at start and in every game.
//
// load_mod_data runs once the image tables are read: it reads the types of every mod of the active mod's
// load order, dependencies first, into the mod tables, hashing the files read into the mod data fingerprint.
// The load succeeds for the whole order or leaves the program on the classic data with a warning (the log
// line first, then a box unless the run is hidden or checks mods). mod_data_for_game, as each game's unit
// and order files are read (units/events/unit_events.h), writes the loaded rows into the engine's tables and
// serves the mod's requirement lists to the requirement checks. What a game's pushes and its mode read over
// that data lasts for the game alone: the state loop puts it away after the game, and the next game's set-up
// before it makes its own.
#pragma once

#include <cstdint>
#include <string>

#include "port/data/port_moddata.h"

// load_mod_data: the load at start (again when a tool loads the tables anew).
void load_mod_data();

// mod_data_for_game: the mod's rows into the engine's tables for one game, or the classic ones back when
// the program's own rules are off.
void mod_data_for_game();
// put_mod_rows_back: the classic rows and counts back in the engine when the last game had the mod's rows.
void put_mod_rows_back();

// write_row_to_engine: the row's values into the engine's columns of the table; false with mod_error_text
// "<table> <row>.<column> is past the rows the build holds" when a column has no room for the row's id
// (the earlier columns stay written).
bool write_row_to_engine(int table, const PortModRow& row);

// write_mod_rows_to_engine: every row of the mod tables into the engine's tables (new techs and upgrades,
// then the edits, then the other new rows) and the engine's row counts set to the tables'; false with
// mod_error_text set when a row does not fit (the others are written).
bool write_mod_rows_to_engine();

// restore_classic_rows: each edited row's classic values back in the engine's tables.
void restore_classic_rows();

// --- what a game's pushes and its mode bring -----------------------------------------------------------
// pushes_live: a push or a mode's data has been read over the mod data since the last put-away;
// mode_data_loaded: a mode's data has. Both are set by the reading that brings the data, after
// keep_data_before_pushes; last_push_name is the name the last push gave (the put-away's log line names it).
extern uint8_t     pushes_live;
extern uint8_t     mode_data_loaded;
extern std::string last_push_name;
// keep_data_before_pushes: the mod data as it is now becomes the state the put-away returns to, unless such
// a state was kept since the last put-away (the first push or mode of a game keeps it).
void keep_data_before_pushes();
// forget_data_before_pushes_unless_live: the kept state dropped while no push or mode is live, so that a mode
// that did not load leaves nothing the next push or mode would take for its own state before it.
void forget_data_before_pushes_unless_live();
// put_away_pushed_data: when pushes_live, the engine's tables and the mod data as they were before the first
// push or mode, the mode's run text and looks emptied, both flags cleared and a line in the mods log; else
// nothing.
void put_away_pushed_data();
// put_away_after_game: the state loop's call after every game, once its replay is written.
void put_away_after_game();
