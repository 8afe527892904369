// What the rest of the program calls of the crash reports, diagnostics and profiling.
#pragma once

// --- the log channels' block -----------------------------------------------------------------------------
// Keeps one line (up to its first line break) in the crash report's ring of the most recent log lines,
// headed by the time since the start. Any thread, no lock, no failure.
void crash_note_line(const char* text);
