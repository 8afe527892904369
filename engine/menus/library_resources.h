// The menus' popups read from the install's language library, which the shell opened and keeps
// (base/library_language.h's record of its resources), or from the built-in files that stand in for it.
#pragma once

#include <cstdint>

// load_dialog_data: a resource of the library by name (a text, or "#n" for a number) and type; with the
// built-in files in use, a named resource is the built-in picture of that name. None when missing.
const uint8_t* load_dialog_data(const char* name, const char* type, uint32_t* size);
