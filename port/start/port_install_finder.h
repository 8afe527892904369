// The install finder: which kind of the player's game data this run reads (a classic install's archives or
// the Vividset edition's storage), which folder belongs to each kind, and whether the chosen kind can be
// read now. It also checks a folder the player typed or picked, words what it found, and keeps the choice.
//
// Nothing is cached but the command line's answer: the choice lives in the settings store ("vantrell":
// "data", "vividset", "classic") and is read again on every call, so a choice stored by the first-start
// window or the settings screen is seen at once by the next caller.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "port/data/port_install_kind.h"

class PortSettings;
struct LaunchOptions;

// One folder checked as one kind. For the Vividset kind the folder is the storage's root that was found;
// for the classic kind the folder as given; empty when nothing was found.
struct InstallProbe {
    bool        found = false;
    std::string status;
    std::string folder;
};

// Stores "data" and, when given, the folder under the kind's key, as one batch; nothing for kind 0.
void save_install_choice(InstallKind kind, const char* folder);
// The folder to offer for a kind in the first-start window (empty when there is none).
std::string install_folder_setting(InstallKind kind);
// The usual install folders of both kinds on Linux: "Dunmarrow" under "Program Files (x86)" and "Program
// Files" of drive C in $WINEPREFIX, then in ~/.wine.
std::vector<std::string> usual_install_folders();
// The edition's usual install folder when it exists, else null. The text is rewritten on every call.
const char* default_vividset_folder();
// The kept classic folder with a trailing separator, unless the Vividset kind is chosen.
bool find_classic_install(std::string& folder);
// `--install-folder` with a trailing separator, when the command line asks for a classic install there.
bool install_folder_from_options(std::string& folder);
// Whether the chosen kind can be read now, with the game folder found so far.
bool install_is_usable(const std::string& game_folder);
// Whether the first-start window may appear in this run.
bool window_may_be_shown();
// Why a folder cannot hold an install whatever it contains, in plain words ("its path is longer than 259
// characters", "it cannot be read (Permission denied)"); empty when it can be looked into, or does not exist.
std::string install_folder_problem(const std::string& folder);
// Checks a folder as kind 1 or 2 and words what it found; a folder too long or unreadable says so.
InstallProbe probe_install_folder(InstallKind kind, const std::string& folder);
// The kind after a new check of both folders: it moves only when its own folder fails and the other works.
InstallKind settle_install_kind(InstallKind current, bool vividset_found, bool classic_found);
// Stores the choice (and the other row when it was found); for the Vividset kind also opens the storage.
// False with the error text when the storage does not open (the choice stays stored).
bool open_chosen_installs(InstallKind kind, const InstallProbe& vividset, const InstallProbe& classic,
                          std::string& error);

// The same answers over a given record, store and program folder, for callers that hold their own.
bool        window_may_be_shown_for(const LaunchOptions& options);
void        save_install_choice_in(PortSettings& settings, InstallKind kind, const char* folder);
std::string install_folder_setting_in(PortSettings& settings, InstallKind kind,
                                      const std::string& program_folder);
bool        find_classic_install_in(PortSettings& settings, InstallKind asked, std::string& folder);
bool        install_folder_from_options_for(const LaunchOptions& options, std::string& folder);
bool        open_chosen_installs_in(PortSettings& settings, InstallKind kind, const InstallProbe& vividset,
                                    const InstallProbe& classic, std::string& error);
