// Which kind of the player's game data the launch options ask for (`--install`, `--install-folder`): a
// classic install's archives or the Vividset edition's storage. The data layer reads it as it chooses its
// source and finds the storage, and the install finder above it as it finds the install; the answer is
// worked out here, from the launch record and the folder's own files, once per process. The kind the
// settings keep, which the install finder writes as the player chooses, is read here too.
#pragma once

#include <string>

class PortSettings;
struct LaunchOptions;

enum InstallKind : int { kInstallNone = 0, kInstallVividset = 1, kInstallClassic = 2 };

// True when the folder holds an entry of that name (of any kind; names match without regard to case).
bool folder_has_file(const std::string& folder, const char* name);
// True when the folder is given, non-empty and holds "MarrDat.mpq".
bool folder_has_main_archive(const char* folder);

// The kind kept in the settings (the key "data"): "vividset" 1, "mpq" 2, anything else 0; the install
// finder writes it as the player chooses an install.
InstallKind saved_data_kind();
InstallKind saved_data_kind_in(PortSettings& settings);

// The kind asked by `--install` / `--install-folder`, worked out once per process.
InstallKind install_kind_from_options();
// The same answer over a given record.
InstallKind install_kind_for_options(const LaunchOptions& options);
