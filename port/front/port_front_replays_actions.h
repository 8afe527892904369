// What the replays screen does with the selected replay file: watch it (the screen ends with 19 and the
// front end starts the prepared replay), rename it, delete it after a question, and show it in the
// desktop's file manager. Each acts on the screen's selected entry and does nothing without one; a refusal
// or a failure becomes the screen's status text, and the file stays as it was.
//
// Main thread only, like the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The longest rename text, in bytes of UTF-8.
inline constexpr size_t kReplaysRenameBytes = 60;

// The front end's modal box for one frame: the chosen button, -1 while none is. The shell gives it.
using PortReplaysMessageBox = int32_t (*)(const char* title, const char* text, const char* const* buttons,
                                          const char* hotkeys, int32_t count);
void set_replays_message_box(PortReplaysMessageBox box);

// replays_watch: a selected entry that plays is set up as the next game; on success the front log's line
// "replays: watching NAME" and the result 19, else the status text and "replays: NAME did not start".
void replays_watch();
// replay_rename_text_allowed: at most 60 bytes of a name replay_name_allowed takes, its last neither "." nor
// a blank.
bool replay_rename_text_allowed(std::string_view text);
// replays_open_rename: the rename dialog opened on the selected entry's name (nothing without one).
void replays_open_rename();
void replays_close_rename();
// replays_rename_selected: the selected file moved to the rename text + ".rep" in its own folder, never over
// another file; true when it moved (the dialog then closes and the list is scanned again on the new path).
bool replays_rename_selected();
// replays_rename_dialog: the dialog "rprenamedlg" while it is open.
void replays_rename_dialog();
// replays_ask_delete: the delete question asked about the selected entry.
void replays_ask_delete();
// replays_delete_question: the question while it is asked, its answer taken.
void replays_delete_question();
// replays_delete_selected: the question closed and the selected file deleted when the scan found it under
// the replays folder; the next entry of the filtered list (or the one before the last) selected after the
// new scan.
void replays_delete_selected();
// replays_show_in_folder: the file manager asked over D-Bus (gdbus, org.freedesktop.FileManager1.ShowItems)
// to show the file, else the desktop's opener on its folder; started without a shell, not waited for.
void replays_show_in_folder();
// replay_file_uri: "file://" and the path with every byte but the unreserved ones and "/" percent-encoded.
std::string replay_file_uri(const std::string& path);
