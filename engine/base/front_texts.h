// The front end's texts: the string table rez\gluAll.tbl, read at its first use, whose numbered lines the
// menus show and the game's templates and end-of-mission dialogs name. Kept at the bottom so that the game
// and its dialogs read a text without reaching up to the menus that show most of them.
#pragma once

#include <cstdint>

// glue_string: text n of "rez\gluAll.tbl" (read once); "" past its end.
const char* glue_string(int index);
// free_glue_texts: the exit callback that frees the table (read again on the next use).
void free_glue_texts(uint8_t exit_code);
// glue_string_if_present: the same for callers outside the menus, "" when the data hold no such table.
const char* glue_string_if_present(int index);
