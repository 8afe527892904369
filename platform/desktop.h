// What the desktop says about itself, for windows of our own drawing.
#pragma once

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

}  // namespace plat
