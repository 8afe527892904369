// What the looks use of the mod data tables.
#pragma once

// type_id_by_name: the row number of a named row of a data table ("images", "units"), mod rows included;
// -1 while mod tables are not built, so that no row has a name yet.
int type_id_by_name(const char* table, const char* name);
