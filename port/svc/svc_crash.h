// What the rest of the program calls of the crash reports, diagnostics and profiling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// --- the log channels' block -----------------------------------------------------------------------------
// Keeps one line (up to its first line break) in the crash report's ring of the most recent log lines,
// headed by the time since the start. Any thread, no lock, no failure.
void crash_note_line(const char* text);

// --- the start-up's and the engine shell's block -------------------------------------------------------
// Installs the crash handler at start-up (false when none could be); install_crash_handlers installs its
// filter again (engine entry).
bool install_crash_handler();
void install_crash_handlers();

// Shows the error window of the crash reports and returns when it is closed. Without a window it prints the
// title, the text and the details on standard error (the stand-in for the system's message box).
void show_error_window(const std::string& title, const std::string& text, const std::string& details,
                       const std::string& open_path);

// The start-up steps part of a report, built from the start-up log's text.
std::string startup_steps_report(const std::string& title, const std::string& log_text);

// Prints the call stack of the main thread into the buffer; the characters written, 0 when none.
size_t print_thread_stack(void* thread, char* buffer, size_t size);

// A crash-test point of VANTRELL_TEST_CRASH.
void crash_test_point(const char* point);

// Writes a report folder for an engine fatal error and starts the program to show it.
void write_crash_report(uint32_t exception_code, const std::string& text);

// Records a finished game for the notes of crash reports.
void note_played_game();

// --- the message pump ---
void rest_while_inactive();
