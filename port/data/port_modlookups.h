// What the engine's classic code asks the loaded mod data at fixed points: unit names, what a new unit
// type looks like and whose buttons it shows, whether it is a building, which classic behaviour a new order
// runs, a mod sound's interval and subtitle, which movie file a mod puts in place of a classic one, and a
// portrait's idle chances.
//
// Each lookup has the classic answer as its fallback: no mod data, a classic row, or (where it says so) the
// program's own rules off for the game (`mod_rules_on`) leave the classic behaviour untouched, so the
// engine asks without testing first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// edited_unit_name: a classic unit's name a mod changed, while the rules are on; null for none.
const char* edited_unit_name(int unit_type);
// mod_unit_name: the edited name of a type, else a new unit row's "name" when a text, else the row's name;
// empty for none.
std::string mod_unit_name(int unit_type);

// mod_unit_classic_type: the classic unit a new type looks like: its "looks" when that names a classic type,
// else the row's base; 0 when no new row has the id.
int mod_unit_classic_type(int unit_type);
// unit_button_set: whose command-card buttons a new type shows: its "buttons" when that names a classic
// type, else mod_unit_classic_type; 228 (none) when no new row has the id.
int unit_button_set(int unit_type);
// mod_type_not_building: a new unit type whose "flags" has bit 0 (building) clear; false for no new row.
bool mod_type_not_building(int unit_type);

// The classic behaviour a new order runs in the order dispatcher: its base when that is one of the orders
// with a behaviour a new order may take; kGenericCastOrder when the order names no tech, or a new tech made
// from classic tech 0; 0 (none) otherwise and whenever the rules are off.
inline constexpr int kGenericCastOrder = 256;
int                  mod_order_behaviour(int order, int order_tech);

// mod_sound_min_interval: a sound row's "min_interval" when a number, else -1. mod_sound_subtitle: its
// "subtitle" when a text that is not empty (kept for the program's life), else null.
int         mod_sound_min_interval(int sound);
const char* mod_sound_subtitle(int sound);

/*
==========
find_mod_movie

The file of the active mod's chain that stands in for a classic movie: the chain walked from the active mod
to the mods it depends on (last loaded first), in each mod's data folder the movie's stem with ".webm",
".mkv", ".mp4", ".m4v", ".mov" or ".smk", matched case-blind; only a regular file counts. True with the
path (shorter than `size`) in `out`; false for a name without an extension, no chain or no file.
==========
*/
bool find_mod_movie(const char* movie_name, char* out, size_t size);

// portrait_column_value: a portrait's idle chance of column 0 to 3: the classic table's byte for a classic
// portrait (`classic_columns`: the four columns of 110 bytes one after another), a new row's "idle_chance_N";
// 100 for column 0 and 0 for the others when the portrait is no row or the column is past 3.
int portrait_column_value(int column, int portrait, const uint8_t* classic_columns);

// write_mod_portrait_names: while the rules are on, the "idle" and "talking" names of each portrait row a
// mod edited (a mod's "vqmod\<id>\<path>", or the classic name the edit kept), in the order the edits were
// applied, into the name columns at the row's id: the beginnings of the names of the row's videos. The
// console's portrait panel and the briefing room's portraits call it once they filled the columns from the
// classic table; a row at or past `rows` is left alone.
void write_mod_portrait_names(const char** idle, const char** talking, int rows);
