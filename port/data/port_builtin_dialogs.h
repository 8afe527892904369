// The dialogs the program carries for the Vividset data, whose install has no classic dialog files: their
// rows, looked up by file name ("rez\ok.bin", any case), built as they are or with their texts in the game
// text locale (port_edition_links.h: find_builtin_dialog, build_translated_dialog).
#pragma once

#include <vector>

#include "port/data/port_builtin_dialog.h"

// The rows in table order.
const std::vector<BuiltinDialog>& builtin_dialog_rows();

// find_builtin_dialog_row
// The row of a dialog file name (case ignored), or none.
const BuiltinDialog* find_builtin_dialog_row(const char* name);
