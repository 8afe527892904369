// The first-start window: asks for the folders of the two kinds of install, one row each, checks every
// folder as it is typed, picked or pasted, says under each row what it found, lets the player choose the
// kind to use, and on Start keeps the choice (and for the Vividset edition opens its storage).
//
// Drawn with the program's own window kit; Browse uses the desktop's folder chooser (zenity) when there is
// one and the window's own folder list otherwise. A chosen folder is passed as data, never through a shell.
#pragma once

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "port/start/port_install_finder.h"
#include "port/start/port_sys_window.h"

// 0 the player quit, 1 an install was chosen, 2 no window could be shown.
int run_first_start_window();

// --- the drawn window's parts, for the window itself and its tests ---------------------------------------
struct InstallRow {
    std::string  folder;
    InstallProbe probe;
    SysRect      field;
    SysRect      browse;
};

// The window's own folder list, shown in place of the rows when the desktop has no folder chooser.
struct FolderList {
    bool                     open = false;
    int                      row  = 0;
    std::string              folder;     // the folder shown, with a trailing separator
    std::vector<std::string> entries;    // its subfolders, by name
    int                      first = 0;  // the first entry on screen
    std::vector<SysRect>     hits;       // of the entries on screen, then ".." (the parent)
    SysRect                  choose, cancel, up;
};

struct InstallWindowState {
    PortSysWindow win;
    InstallRow    rows[2];  // 0 the Vividset edition, 1 a classic install
    int           focus = 0;
    InstallKind   kind  = kInstallVividset;
    SysRect       marks[2];
    SysRect       start, quit;
    float         content_height = 0;
    bool          done           = false;
    bool          started        = false;
    FolderList    list;
};

// Fills the rows from the kept folders, picks the focus and checks both rows.
void  begin_install_window(InstallWindowState& s, InstallKind starting_kind);
void  refresh_install_rows(InstallWindowState& s);
float draw_install_window(InstallWindowState& s);
void  handle_install_window_event(InstallWindowState& s, SDL_Event& event);
void  start_with_chosen_install(InstallWindowState& s);
// Appends pasted or typed text to the focused row, without line breaks, and checks both rows.
void add_to_install_row(InstallWindowState& s, std::string_view text);
// Removes the focused row's last character (a whole UTF-8 character) and checks both rows.
void erase_from_install_row(InstallWindowState& s);
// Ends the desktop's folder chooser if it is open (its process first, then the thread that waits for it);
// the window does it when it closes, so that no chooser outlives it.
void stop_folder_dialog();
// Whether the desktop's folder chooser runs now.
bool folder_dialog_running();
// Opens the window's own folder list for a row at a folder (the nearest existing one upwards, or "/").
void open_folder_list(InstallWindowState& s, int row, const std::string& start);
