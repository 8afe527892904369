// The texts of a game mode's presentation functions (vq.message, vq.timer, vq.banner, vq.counter, vq.hud).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "luau/VM.h"

// scripts_text
// The text as the mode's players read it and, when `values_at` is the stack place of a table, its
// placeholders filled: the values are the table's member "values" when that is a table, else the table
// itself; for each value in turn the first "%" of the text (searched from the front each time, and not its
// last byte) and the byte after it become the value's text (a number by "%.10g", a text as it is, anything
// else empty). 0 for `values_at` fills nothing.
std::string scripts_text(Luau::lua_State* L, std::string_view text, int values_at);
// scripts_text_field: the text member `field` of the table at `at`, filled from that table; empty for no
// text.
std::string scripts_text_field(Luau::lua_State* L, int at, const char* field);
// scripts_banner_lines: the member "lines" of the table at `at`, at most 8: texts (and numbers) as they are,
// tables by their "text" filled from their own values; other entries are left out.
std::vector<std::string> scripts_banner_lines(Luau::lua_State* L, int at);
