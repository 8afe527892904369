// Well-known folders and the process environment.
#pragma once

#include <optional>
#include <string>

namespace plat {

// The folder of the running program's own file, with a trailing separator.
std::string program_folder();

// The per-user application data folder ($XDG_DATA_HOME, else ~/.local/share), with a trailing separator.
// The Windows program's "local application data" folder maps here.
std::string local_app_data_folder();

// The user's home folder, with a trailing separator ("" when unknown).
std::string home_folder();

// An environment variable, or nothing when it is not set.
std::optional<std::string> get_env(const char* name);
bool                       set_env(const char* name, const std::string& value);
bool                       unset_env(const char* name);

}  // namespace plat
