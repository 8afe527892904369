// System facts: the block of (section, key, value) texts about the build, the machine and the run that opens
// every start-up log and crash report, so that a log read elsewhere tells what ran where.
//
// After every change the whole table is rendered again into two fixed buffers (a text block and a JSON
// object): the crash handler copies them without locking or allocating, which it must not do.
//
// mask_user_profile is the one gate every logged command line, path or environment value goes through: it
// hides the values of secret options and variables and replaces the user's home folder by "%USERPROFILE%".
#pragma once

#include <string>
#include <string_view>

// Sets a fact; a (section, key) pair noted again keeps its place with the newer value.
void note_system_fact(const char* section, const char* key, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void set_system_fact(std::string_view section, std::string_view key, std::string_view value);

// The value of a fact, or "" when there is none.
std::string get_system_fact(std::string_view section, std::string_view key);

// Notes the build, system and run facts; sdl_loaded tells whether SDL could be used.
void record_system_facts(bool sdl_loaded);

// The text form, built under the lock.
std::string system_facts_text();
// The rendered forms, read without a lock (for the crash handler): "" and "{}" before the first fact.
const char* system_facts_text_copy();
const char* system_facts_json_copy();

// Hides secret option and variable values and the user's home folder.
std::string mask_user_profile(const char* text);
std::string mask_user_profile(std::string_view text);

// printf into a string of any length; "" on a formatting error.
std::string format_to_string(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The facts' describers, each on its own so that tests can check them.
std::string list_environment();
std::string describe_kept_settings();
std::string describe_os_version();
std::string describe_memory();
std::string describe_cpu();
std::string list_gpus();
std::string describe_symbols();
std::string quote_fact_json(std::string_view value);
std::string trim_blanks(std::string_view text);

// Forgets every fact (tests only: the process keeps its facts for its whole life).
void clear_system_facts();
