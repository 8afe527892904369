// The built-in names by which mods name the classic rows of the ten tables ("velkar_text_8" for a unit).
//
// No file of ours may hold the classic data's names, so the lists are made from the install on first use:
// units, weapons, orders, techs and upgrades from their labels in "rez\stat_txt.tbl" (the English table: a
// translated one would have copies in two languages resolve one name to different rows), images from
// "arr\images.tbl", flingy and sprites after their image, sounds from "arr\sfxdata.tbl" and portraits from
// their folder in "arr\portdata.tbl". A name is the text in lower case with its words joined by
// underscores; a row of a race begins with our race word ("skor_", "velkar_", "aurelic_") in place of the
// race name the text itself begins with, the word most of the race's rows begin with; a row the text calls
// unused keeps "unused" with its row number; wherever a name would repeat, each of its rows adds its row
// number, so that no name occurs twice in a list and the lists come out the same on every run.
//
// Beside the made names each list has its fixed rows: units 228 "none", 229 "any_unit", 230 "men",
// 231 "buildings", 232 "factories"; orders 189 "none"; sounds 0 "none". A list accepts a row only below its
// limit (units 229, weapons 130, flingy 209, sprites 517, images 999, orders 190, techs 44, upgrades 61,
// sounds 1144, portraits 110), so "men" names no row. Without an install only the fixed rows are there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PortBuiltinName {
    int32_t     row = 0;
    std::string name;
};

// builtin_names: the list of a table (its index, port_moddata.h), made on first use; empty for no table.
const std::vector<PortBuiltinName>& builtin_names(int table);
// builtin_type_id_by_name: the row of the first entry of that exact name below the list's limit; -1 for
// none, or an unknown list name.
int builtin_type_id_by_name(std::string_view list, std::string_view name);
// builtin_type_name_by_id: the name of the first entry of that row below the limit; null for none.
const char* builtin_type_name_by_id(std::string_view list, int row);
// builtin_row_by_name: builtin_type_id_by_name by table index.
int32_t builtin_row_by_name(int table, std::string_view name);

// builtin_name_words: a text as a name's words: lower case, every run of other characters one underscore,
// none at either end.
std::string builtin_name_words(std::string_view text);

// reset_builtin_names: the lists are made again on next use (a test's new install).
void reset_builtin_names();
