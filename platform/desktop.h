// What the desktop says about itself, for windows of our own drawing.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// True when the desktop asks for dark windows: GTK_THEME ending in ":dark", or the GTK 3/4 settings file
// preferring a dark theme (gtk-application-prefer-dark-theme, or a theme name ending in "-dark").
bool desktop_prefers_dark();

// The full path of a program found on PATH, or nothing.
std::optional<std::string> find_program(const std::string& name);

// Runs a program with its arguments (never through a shell) and gives its standard output; nothing when it
// cannot start. exit_code receives its exit code (-1 when it did not end normally).
std::optional<std::string> run_program_output(const std::vector<std::string>& arguments, int* exit_code);
// The same, with the child's process id held in `running` while it runs (0 before and after), so that
// another thread can end it (end_running_program) when the window it belongs to goes away.
std::optional<std::string> run_program_output(const std::vector<std::string>& arguments, int* exit_code,
                                              std::atomic<int>* running);
// Asks the program that `running` holds to end (SIGTERM); false when none runs.
bool end_running_program(std::atomic<int>& running);

}  // namespace plat
