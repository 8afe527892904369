// The install finder's questions that the start-up asks: which kind of install the command line asks for,
// which kind the player chose earlier, where the classic install lies, and whether the chosen kind can be
// read now. Its own issue builds the answers; until then each one says plainly that it is not built.
#pragma once

#include <cstddef>
#include <string>

enum InstallKind : int { kInstallNone = 0, kInstallVividset = 1, kInstallClassic = 2 };

// The kind asked by `--install` / `--install-folder`.
InstallKind install_kind_from_options();
// The kind kept in the settings.
InstallKind saved_data_kind();
// `--install-folder` with a trailing separator, when the command line asks for a classic install there.
bool install_folder_from_options(std::string& folder);
// The kept classic folder with a trailing separator, unless the Vividset kind is chosen.
bool find_classic_install(std::string& folder);
// Whether the chosen kind can be read now, with the game folder found so far.
bool install_is_usable(const std::string& game_folder);
// Whether the first-start window may appear in this run.
bool window_may_be_shown();
