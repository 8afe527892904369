/*
 * Answers where the player's game data lies by weighing the command line, the settings store and
 * the usual folders, in that order of preference. The functions ending in _in or _for do the work
 * on a store or options record passed in, and most of the plain ones call them with the program's
 * own. For a folder the player enters, probe_install_folder checks it, settle_install_kind picks
 * the kind from the two results, and open_chosen_installs stores the choice and opens the storage
 * if that kind needs it. Paths are held to 259 characters throughout, to fit a 260-byte buffer
 * with its NUL.
 */
#include "port/start/port_install_finder.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/threads.h"
#include "port/base/port_settings.h"
#include "port/base/port_translation.h"
#include "port/data/port_casc.h"
#include "port/start/port_launch_options.h"

namespace {

// Folders travel in buffers of this size wherever classic code meets them.
constexpr size_t kFolderRoom = 260;
constexpr char   kSection[]  = "vantrell";

// A word ends at its first NUL: a setting's text may hold one, and what follows it never counted.
bool same_text(const std::string& a, const char* b) {
    return plat::ascii_iequal(a.c_str(), b);
}

bool ends_in_separator(const std::string& folder) {
    return !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
}

// Callers append file names directly, so a folder handed on always ends in a separator.
std::string with_separator(std::string folder) {
    // The separator is added while the result still fits with its NUL: 258 characters grow to 259,
    // and a path of 259 is returned as it is.
    if (!ends_in_separator(folder) && folder.size() + 1 < kFolderRoom) {
        folder.push_back(plat::kPathSeparator);
    }
    return folder;
}

// A missing key and an empty text both come back as an empty string, which the callers take as no
// folder kept. Longer texts are cut to room - 1 characters, leaving a place for the NUL.
std::string setting(PortSettings& settings, const char* key, size_t room = kFolderRoom) {
    std::string text;
    if (!settings.get_text(kSection, key, text)) {
        return std::string();
    }
    if (text.size() > room - 1) {
        text.resize(room - 1);
    }
    return text;
}

// Every kind but kInstallVividset maps to the classic key, so save_install_choice_in turns other
// kinds away before it asks.
const char* key_of(InstallKind kind) {
    return kind == kInstallVividset ? "vividset" : "classic";
}

// A variable that is set but empty counts as not set.
bool env_set(const char* name) {
    auto value = plat::get_env(name);
    return value && !value->empty();
}

}  // namespace

//======================================================================================================
// What the command line asks
//======================================================================================================
bool install_folder_from_options_for(const LaunchOptions& o, std::string& folder) {
    // Leaves folder untouched when it returns false, so a caller can keep an earlier value in it.
    if (install_kind_for_options(o) != kInstallClassic ||
        !folder_has_main_archive(o.install_folder.c_str())) {
        return false;
    }
    folder = with_separator(o.install_folder.substr(0, kFolderRoom - 1));
    return true;
}

bool install_folder_from_options(std::string& folder) {
    if (install_kind_from_options() != kInstallClassic) {
        return false;
    }
    return install_folder_from_options_for(get_launch_options(), folder);
}

// The window stays away as soon as the run has been told what to do or where its data is: by one
// of these options, by a non-empty data variable, or by a window mode of hidden or background. The
// mode is compared without regard to ASCII case, so "Hidden" works too; an unset mode matches
// neither word and allows the window.
bool window_may_be_shown_for(const LaunchOptions& o) {
    const std::string* asked[] = {&o.replay,       &o.map,        &o.load,          &o.canvas,
                                  &o.bench_replay, &o.lab_worker, &o.lan_copy,      &o.lan_stream,
                                  &o.lan_tab,      &o.install,    &o.install_folder};
    for (const std::string* value : asked) {
        if (!value->empty()) {
            return false;
        }
    }
    if (o.bench || o.room) {
        return false;
    }
    for (const char* name : {"VANTRELL_DATA_SOURCE", "VANTRELL_VIVIDSET", "VANTRELL_GAME"}) {
        if (env_set(name)) {
            return false;
        }
    }
    std::string window = plat::get_env("VANTRELL_WINDOW").value_or("");
    return !(same_text(window, "hidden") || same_text(window, "background"));
}

bool window_may_be_shown() {
    return window_may_be_shown_for(get_launch_options());
}

//======================================================================================================
// What the settings keep
//======================================================================================================
void save_install_choice_in(PortSettings& settings, InstallKind kind, const char* folder) {
    if (kind != kInstallVividset && kind != kInstallClassic) {
        return;
    }
    // Both texts are set between hold and release so that they are saved together. A return added
    // in between would have to release the hold as well.
    settings.hold_saves();
    // The classic kind is stored here as "mpq", while its folder goes under the key "classic"; the
    // two words are not interchangeable.
    settings.set_text(kSection, "data", kind == kInstallVividset ? "vividset" : "mpq");
    // A null folder switches the kind and leaves the folder stored earlier as it was.
    if (folder != nullptr) {
        settings.set_text(kSection, key_of(kind), folder);
    }
    settings.release_saves();
}

void save_install_choice(InstallKind kind, const char* folder) {
    save_install_choice_in(program_settings(), kind, folder);
}

// Puts the paths together without looking at the disk, so callers test each one. The order is the
// order of preference: a prefix's "Program Files (x86)" comes before its "Program Files", and both
// before the next prefix. Each prefix has to end in a separator already, because "drive_c/" is
// appended directly.
std::vector<std::string> usual_install_folders() {
    // Both kinds install into "Dunmarrow" under the Windows program folders, which on Linux sit in the
    // Wine prefix the player installed them with.
    std::vector<std::string> folders;
    for (const std::string& prefix : plat::wine_prefixes()) {
        for (const char* programs : {"Program Files (x86)", "Program Files"}) {
            folders.push_back(prefix + "drive_c/" + programs + "/Dunmarrow");
        }
    }
    return folders;
}

// Takes the first usual folder that exists, without checking what is in it. The pointer leads into
// a static string that a later successful call writes again, so copy the text at once, as
// install_folder_setting_in does.
const char* default_vividset_folder() {
    static std::mutex           guard;
    static std::string          found;
    std::lock_guard<std::mutex> hold(guard);
    for (const std::string& folder : usual_install_folders()) {
        if (plat::directory_exists(folder)) {
            found = folder;
            return found.c_str();
        }
    }
    return nullptr;
}

// A kept folder is returned unchecked, so the player is offered what was stored even if it has
// since moved. The fallbacks for the classic kind must hold the main archive; those for the other
// kind are the folder the storage code reports and then a usual folder that exists. Any other kind
// gives an empty string.
std::string install_folder_setting_in(PortSettings& settings, InstallKind kind,
                                      const std::string& program_folder) {
    if (kind == kInstallVividset) {
        if (std::string kept = setting(settings, "vividset"); !kept.empty()) {
            return kept;
        }
        if (std::string found = casc_install_folder(); !found.empty()) {
            return found;
        }
        const char* usual = default_vividset_folder();
        return usual ? std::string(usual) : std::string();
    }
    if (kind == kInstallClassic) {
        if (std::string kept = setting(settings, "classic"); !kept.empty()) {
            return kept;
        }
        if (folder_has_main_archive(program_folder.c_str())) {
            return program_folder;
        }
        for (const std::string& folder : usual_install_folders()) {
            if (folder_has_main_archive(folder.c_str())) {
                return folder;
            }
        }
    }
    return std::string();
}

std::string install_folder_setting(InstallKind kind) {
    return install_folder_setting_in(program_settings(), kind, get_program_folder());
}

// The kind asked for outranks the saved one, and with neither the search still goes ahead. It
// looks at the kept folder alone, without the fallbacks of install_folder_setting_in, and leaves
// folder untouched on failure.
bool find_classic_install_in(PortSettings& settings, InstallKind asked, std::string& folder) {
    InstallKind kind = asked != kInstallNone ? asked : saved_data_kind_in(settings);
    if (kind == kInstallVividset) {
        return false;
    }
    std::string kept = setting(settings, "classic");
    if (!folder_has_main_archive(kept.c_str())) {
        return false;
    }
    folder = with_separator(kept);
    return true;
}

bool find_classic_install(std::string& folder) {
    return find_classic_install_in(program_settings(), install_kind_from_options(), folder);
}

// A settled kind is judged by its own data: with kInstallVividset chosen, a good classic folder
// does not help. With no kind settled, either one will do.
bool install_is_usable(const std::string& game_folder) {
    bool        found = folder_has_main_archive(game_folder.c_str());
    InstallKind kind  = install_kind_from_options();
    if (kind == kInstallNone) {
        kind = saved_data_kind();
    }
    if (kind == kInstallVividset) {
        return casc_available();
    }
    if (kind == kInstallClassic) {
        return found;
    }
    return found || casc_available();
}

//======================================================================================================
// Checking a folder the player gave
//======================================================================================================
std::string install_folder_problem(const std::string& folder) {
    // Classic code keeps folders in buffers of 260 bytes with their ending NUL: a longer path would be cut
    // to another folder's name, so it is refused whole.
    if (folder.size() > kFolderRoom - 1) {
        return "its path is longer than 259 characters";
    }
    // Opening the folder tests in one step that it is a directory and that it may be listed.
    DIR* listing = ::opendir(folder.c_str());
    if (listing != nullptr) {
        ::closedir(listing);
        return std::string();
    }
    // Copied at once, because later library calls may change errno before the message is built.
    const int error = errno;
    // A folder that does not exist is no problem here; probe_install_folder goes on and reports
    // that the files were not located.
    if (error == ENOENT) {
        return std::string();
    }
    return std::string("it cannot be read (") + std::strerror(error) + ")";
}

InstallProbe probe_install_folder(InstallKind kind, const std::string& typed) {
    InstallProbe probe;
    // Nothing typed gives an empty status, so no failure is reported for a blank row.
    if (typed.empty()) {
        return probe;
    }
    // A folder typed the Windows way names a place inside the Wine prefix.
    const std::string given = plat::windows_path_in_wine(typed);
    // Measures the translated path, which can be longer than what was typed.
    // install_folder_problem would refuse this length too, but testing it first gives the player
    // the message about length instead of the one about reading.
    if (given.size() > kFolderRoom - 1) {
        probe.status = translate("Files not located: the folder's path is longer than 259 characters.");
        return probe;
    }
    if (!install_folder_problem(given).empty()) {
        probe.status = translate("Files not located: the folder cannot be read.");
        return probe;
    }
    std::string folder            = given.substr(0, kFolderRoom - 1);
    char        root[kFolderRoom] = {};
    // Both kinds are looked for whichever was asked, so that the failure text at the end can tell
    // the player the folder belongs in the other row.
    const bool  storage           = find_casc_root(folder.c_str(), root, sizeof root) != 0;
    const bool  archive           = folder_has_main_archive(folder.c_str());

    if (kind == kInstallVividset && storage) {
        char locale[16] = {};
        casc_folder_text_locale(root, locale, sizeof locale);
        probe.found  = true;
        // Keeps the root that was found, which may differ from the folder typed; the classic
        // branch keeps the folder as given.
        probe.folder = root;
        probe.status = translate_format("Files located: Dunmarrow: Vividset in {0}, its text in {1}.",
                                        {root, casc_locale_name(locale)});
        return probe;
    }
    if (kind == kInstallClassic && archive) {
        // The main archive is known to be there by now; the other two are named if present, and
        // their absence does not make the probe fail.
        std::string names = "MarrDat.mpq";
        if (folder_has_file(folder, "AshnDat.mpq")) {
            names += ", AshnDat.mpq";
        }
        if (folder_has_file(folder, "ridov_or.oza")) {
            names += ", ridov_or.oza";
        }
        probe.found  = true;
        probe.folder = given;
        probe.status = translate_format("Files located: {0}.", {names});
        return probe;
    }
    probe.status = translate("Files not located. Are you sure you chose the correct folder?");
    if (kind == kInstallVividset && archive) {
        probe.status += translate(" This one holds classic Dunmarrow's files: put it under Classic.");
    } else if (kind == kInstallClassic && storage) {
        probe.status += translate(" This one is Dunmarrow: Vividset: put it under Dunmarrow: Vividset.");
    }
    return probe;
}

// Classic gives way when it was not found and the other kind was. Any other current value,
// kInstallNone included, ends as kInstallVividset unless classic alone was found. So with both
// found, or neither, a kind already chosen stays.
InstallKind settle_install_kind(InstallKind current, bool vividset_found, bool classic_found) {
    if (current == kInstallClassic) {
        return !classic_found && vividset_found ? kInstallVividset : kInstallClassic;
    }
    return vividset_found || !classic_found ? kInstallVividset : kInstallClassic;
}

//======================================================================================================
// Keeping the choice
//======================================================================================================
bool open_chosen_installs_in(PortSettings& settings, InstallKind kind, const InstallProbe& vividset,
                             const InstallProbe& classic, std::string& error) {
    // The row not chosen stays linked, so that the settings screen can switch to it later.
    const InstallProbe& other = kind == kInstallVividset ? classic : vividset;
    // When the other row was not found, its stored folder is left alone instead of being
    // overwritten with an empty text.
    if (other.found) {
        settings.set_text(kSection, kind == kInstallVividset ? "classic" : "vividset", other.folder);
    }
    if (kind != kInstallVividset && kind != kInstallClassic) {
        return true;
    }
    const InstallProbe& chosen = kind == kInstallVividset ? vividset : classic;
    // Stored before the storage is tried, so the choice is kept even when opening fails and the
    // player has to try again.
    save_install_choice_in(settings, kind, chosen.folder.c_str());
    if (kind == kInstallClassic) {
        return true;
    }
    // Has to come before casc_available, so that the answer is about the folder just chosen.
    casc_check_folder(chosen.folder.c_str());
    if (casc_available()) {
        return true;
    }
    // error is written on this path alone; when the function returns true it still holds whatever
    // the caller had in it.
    error = translate(
        "Files located, but Vantrell could not open them. Let the Cindergate app finish installing or "
        "updating Dunmarrow, then try again.");
    return false;
}

bool open_chosen_installs(InstallKind kind, const InstallProbe& vividset, const InstallProbe& classic,
                          std::string& error) {
    return open_chosen_installs_in(program_settings(), kind, vividset, classic, error);
}
