// Well-known folders and the process environment.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plat {

// The folder of the running program's own file, with a trailing separator.
std::string program_folder();

// The per-user application data folder ($XDG_DATA_HOME, else ~/.local/share), with a trailing separator.
// The Windows program's "local application data" folder maps here.
std::string local_app_data_folder();

// The user's home folder, with a trailing separator ("" when unknown).
std::string home_folder();

// The user's documents folder, with a trailing separator: XDG_DOCUMENTS_DIR of the user's folder names
// ($XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs; "$HOME" at its start expanded), else
// ~/Documents; "" when no home folder is known.
std::string documents_folder();

// The Wine prefixes a player's Windows programs live in, each with a trailing separator: $WINEPREFIX when
// it is set (an absolute path), then ~/.wine; the same folder is named once.
std::vector<std::string> wine_prefixes();

// A Windows path with a drive letter ("C:\Program Files (x86)\Dunmarrow", "d:/games") read as the folder
// inside the first Wine prefix: through its "dosdevices" link of that letter when there is one, else its
// "drive_<letter>" folder, with "/" separators. Any other text comes back as it is.
std::string windows_path_in_wine(const std::string& path);

// An environment variable, or nothing when it is not set.
std::optional<std::string> get_env(const char* name);
bool                       set_env(const char* name, const std::string& value);
bool                       unset_env(const char* name);

}  // namespace plat
