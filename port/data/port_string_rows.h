// The row tables of the classic string tables that are built from the edition's XML strings. Row i gives
// classic string number i + 1 (the engine's table lookup counts from 1), so a table's rows fix its string
// numbers whatever the XML holds: a missing key yields an empty string, never a shifted table.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct StringTableRow {
    std::optional<std::string> key;      // looked up in the translation and then in the XML
    std::optional<std::string> literal;  // a fixed text, used when there is no key
    std::optional<std::string> suffix;   // appended to the resulting string
};

struct StringRowTable {
    const char*                 tbl;   // "rez\\gluAll.tbl"
    const char*                 xml;   // "rez\\gluAll.xml"
    const char*                 list;  // "gluall", the edition's translated string list
    std::vector<StringTableRow> rows;
};

// The five tables, in the order glue, network, tips, history, help.
const std::vector<StringRowTable>& string_row_tables();

// find_string_row_table
// The table whose string list is `list_name` (exact), or none.
const StringRowTable* find_string_row_table(const char* list_name);
