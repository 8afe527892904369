// The system's folder chooser, in place of SDL3's open-folder dialog: SDL2 has none, so the desktop's zenity
// runs as a child process on a thread of its own and the answer is handed back on that thread, as SDL3's
// dialog answers on one of its own.
//
// VANTRELL_FOLDER_DIALOG names another program to run in zenity's place (tests give one that prints a
// folder); it gets zenity's arguments and answers as zenity does: the chosen folder on its standard output
// and exit status 0, anything else for a cancel.
#pragma once

#include <string>

namespace plat {

// The answer: the folder chosen, or null when the dialog was cancelled or could not run. Called once, on the
// dialog's thread.
using FolderDialogAnswer = void (*)(void* context, const char* folder);

// folder_dialog_program: the program that would run: VANTRELL_FOLDER_DIALOG's when it is set, else zenity
// on PATH; "" when there is none.
std::string folder_dialog_program();

// platform_pick_folder: opens the chooser for one folder, starting in start_folder ("" the chooser's own
// start), on a new thread, and returns at once; false, without calling answer, when there is no program to
// run or no thread could start.
bool platform_pick_folder(const std::string& start_folder, const char* title, FolderDialogAnswer answer,
                          void* context);

// folder_dialogs_open: the choosers started whose answer has not returned yet.
int folder_dialogs_open();

}  // namespace plat
