// The table of system facts: the (section, key, value) texts about the build, the machine and the run that
// open every start-up log and crash report. The start notes most of them (port/start/port_system_facts.h,
// with the describers); the window, the sound and the other folders below it note and read theirs here.
//
// After every change the whole table is rendered again into two fixed buffers (a text block and a JSON
// object): the crash handler copies them without locking or allocating, which it must not do.
#pragma once

#include <string>
#include <string_view>

// Sets a fact; a (section, key) pair noted again keeps its place with the newer value.
void note_system_fact(const char* section, const char* key, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void set_system_fact(std::string_view section, std::string_view key, std::string_view value);

// The value of a fact, or "" when there is none.
std::string get_system_fact(std::string_view section, std::string_view key);

// The text form, built under the lock.
std::string system_facts_text();
// The rendered forms, read without a lock (for the crash handler): "" and "{}" before the first fact.
const char* system_facts_text_copy();
const char* system_facts_json_copy();

// printf into a string of any length; "" on a formatting error.
std::string format_to_string(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A text as a JSON string, quotes included.
std::string quote_fact_json(std::string_view value);

// Forgets every fact (tests only: the process keeps its facts for its whole life).
void clear_system_facts();
