// The Vividset edition's storage as the program uses it: found once per run, opened once, and asked for
// whole files by name. Names the program never reads from it (HD animations, re-recorded sounds, videos,
// and the like) are refused before any lookup. Every buffer handed out here is released with casc_free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// True when the storage is open (it is opened on the first call that needs it).
bool casc_available();

// The install's folder as found (kept also when the storage did not open; empty when none was found).
std::string casc_install_folder();

// The install's text and speech locale codes ("enUS" until the storage opens).
std::string casc_install_text_locale();
std::string casc_speech_locale();

// The whole file, or none. The caller owns the buffer and releases it with casc_free.
void* casc_load_file(const char* name, uint64_t* out_size);
void  casc_free(void* buffer);

// As casc_load_file, but also for the HD art names that the classic file layer is never served: only the HD
// art readers ask for those, by the edition's own names.
void* casc_load_art_file(const char* name, uint64_t* out_size);

// True when the run that makes an English install behave like another language treats the file as absent.
bool casc_test_lacks_file(const char* name);

// 1 when the open storage is at the folder, 2 when it is open at another folder, 0 when none opens.
int casc_check_folder(const char* folder);

// True when the buffer names a folder holding ".build.info".
bool find_vividset_install(char* buffer, size_t capacity);

// 1 with the install's root folder (the nearest folder upwards whose ".build.info" marks this edition).
int find_casc_root(const char* start_folder, char* out, size_t capacity);

// The text locale of any install folder.
void casc_folder_text_locale(const char* folder, char* out, size_t capacity);

// The English display name of a locale code, or the code itself.
std::string casc_locale_name(const std::string& code);

// True when the storage never serves this name.
bool casc_refuses_file(const char* name);
