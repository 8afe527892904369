// The survey product data: which of the game's products ran, when, and checksums of a few of their files,
// kept where the maker's survey tool, Host Census, reads it; and the small operations the network games log
// shares with it.
//
// The survey tool is a Windows program whose launch depends on a code-signature check of the Windows trust
// service; neither exists on this system, so the launch and the checks refuse and say so in the log. The
// product data itself is written: an index file per product, a JSON text in a fixed layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "port/base/port_survey_folder.h"
#include "port/base/port_survey_product.h"

// The product whose files are written next is port/base/port_survey_product.h's; the survey's folder and
// its times are port/base/port_survey_folder.h's.

// set_survey_application_code: the application code the index names (a text of the classic data image).
void set_survey_application_code(const char* code);

// write_survey_product_data: writes "<name>.index" in the current product's folder, listing the files of
// its folder <name> that exist and are not empty. A count of 0 writes nothing and gives true.
bool write_survey_product_data(const char* name, const char* const* files, size_t count);

// launch_survey_tool: starts "HostCensus.exe" from the program's folder once its signature is verified.
bool launch_survey_tool();
bool verify_file_signature(const char* path);
bool verify_code_signer(const char* path, char* organisation, size_t room);

// make_parent_folder: makes the folder that holds a file path; false for null or a path without a folder.
bool make_parent_folder(const char* path);

// open_file_stream: a buffered file stream in the given mode; true on success.
bool open_file_stream(FILE** out, const char* path, const char* mode);

// copy_printable: copies up to n bytes of 32 and above from the source, skipping control bytes, and ends
// the copy with a zero (the destination needs n + 1 bytes). With n of 0 nothing is written.
void copy_printable(char* destination, const char* source, size_t n);
