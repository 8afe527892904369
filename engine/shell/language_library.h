// The classic install's language library ("local.dll"): its language id, dialogs, accelerator tables and
// pictures, read as resources from the file (nothing in it is loaded or run; the menus read their popups
// from it through base/library_language.h's record, menus/library_resources.h); and the classic resource
// dialogs, shown through the program's own message boxes, or answered by the built-in stand-ins when no
// library is there.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/library_language.h"  // the language and the resources noted, the default without a library

// A classic dialog procedure: it sees the opening message with the caller's parameter and the command of
// the button the player chose.
using ClassicDialogProc = intptr_t (*)(void* window, uint32_t message, uintptr_t word, intptr_t parameter);

inline constexpr uint32_t kDialogInitMessage    = 0x110;
inline constexpr uint32_t kDialogCommandMessage = 0x111;

// The system's codes for why a library did not load, as the start-up log reports them.
inline constexpr uint32_t kLibraryNotFound  = 126;
inline constexpr uint32_t kLibraryBadFormat = 193;

bool     load_language_library_file(const char* path);
void     unload_language_library(uint8_t exit_code = 0);
bool     language_library_loaded();
uint32_t language_library_error();  // why the last load failed, 0 after a success
// language_id: the loaded library's language (base/library_language.h's record).
uint16_t language_id();
uint32_t locale_code_of_language(uint32_t language);

// load_accelerator_resource: the library's table, else the built-in one, else the program's own (113).
const uint8_t* load_accelerator_resource(int number, uint32_t* size);
const uint8_t* load_resource_data(void* module, int number, int type, uint32_t* size);

int run_classic_dialog(int number, ClassicDialogProc procedure, intptr_t parameter);

// What a dialog template shows: its caption, its texts and its buttons (id and title).
struct ClassicDialogText {
    std::string                              caption;
    std::string                              text;
    std::vector<std::pair<int, std::string>> buttons;
};
bool read_dialog_template(const uint8_t* data, uint32_t size, ClassicDialogText* out);
