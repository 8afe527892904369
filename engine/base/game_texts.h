// The game's text table ("rez\stat_txt.tbl"): the names of the unit types, the status line's texts and the
// panel's. It is data every folder reads, the units naming their types as the console shows its buttons, so
// it lives here at the bottom: the console loads it with a game's panel and frees it with the panel.
#pragma once

#include <cstdint>

// load_stat_txt: "rez\stat_txt.tbl" through the game's file loader (replacing a table loaded before).
void load_stat_txt();
void free_stat_txt();
// stat_txt_string: text n of the table, or null (0, or no table); 0xF000 and up are a mod's texts.
const char* stat_txt_string(uint16_t n);
