// Built-in stand-ins for files an install lacks when the language library is not there: the start-up
// questions as message boxes, the small error dialogs with their pictures, the accelerator tables and the
// game-type templates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The questions the engine asks at start (ids 108, 109, 111, 112); 1 go on, 2 quit. Quiet runs
// (VANTRELL_QUIET set, or "vantrell_quiet.flag" in the current folder) answer 1 without a box.
int show_startup_warnings(int question, const char* parameter);

// The text of a question, "" for an id that has none (the parameter of 112 is the free space, "?" when
// none).
std::string startup_warning_text(int question, const char* parameter);

// The built-in accelerator table of a resource id (0x65, 0x66, 0x67), not a copy; none for another id.
const uint8_t* builtin_accelerators(int resource_id, uint32_t* out_size);

// "GLUEOK_BIN", "GLUEOKCANCEL_BIN", "GLUEOK_PCX", "GLUEOKCANCEL_PCX" (any case): made once per run and
// kept; the caller must not free them. None for any other name.
const uint8_t* builtin_error_art(const char* name, uint32_t* out_size);

// A fresh copy of the built-in file after the prefix "Templates\" (release with casc_free), or none.
void* builtin_template(const char* name, uint32_t* out_size);

// The dark field with a light frame that stands in for a missing error picture (an 8-bit PCX).
std::vector<uint8_t> make_placeholder_pcx();

// The switch that turns the stand-ins on when no language library is loaded.
void enable_builtin_files();
bool builtin_files_enabled();
