/*
 * Carries out what the user asks of the selected replay and runs the rename and delete dialogs
 * frame by frame. Everything works on the one state behind replays_screen(): a flag there opens a
 * dialog, the dialog's function runs while the flag is set, and the answer leads to the function
 * that touches the disk. Rename and delete change the file first and scan the folder afterwards,
 * so an entry pointer or index taken before replays_scan is not to be used after it. The delete
 * question also needs the message box given by set_replays_message_box.
 */
#include "port/front/port_front_replays_actions.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "engine/game/game_direct.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/process.h"
#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_replays.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/replay/port_replay_names.h"

namespace {

// Null until set_replays_message_box is called; without it replays_delete_question drops the
// question and nothing is deleted.
PortReplaysMessageBox message_box_hook = nullptr;
// The file managers started and not yet seen to end: each is reaped at a later call, so that none stays a
// zombie for the rest of the run.
std::vector<uint32_t> started_openers;

// The warning form of a text: the side panel's and the dialog's refusals.
constexpr PortColour kWarning = {1.0f, 0.478f, 0.416f, 1.0f};

float units(float v) {
    return ui_px(ui_scale(v));
}

// The sizes are compared first, so the loop can index b with a's positions. Letter case is folded
// byte by byte through ascii_lower.
bool equal_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (plat::ascii_lower(a[i]) != plat::ascii_lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Turns an index into entries into its place in the filtered list, -1 when the filters hide that
// entry.
int32_t filtered_position(int32_t index) {
    const std::vector<int32_t>& f  = replays_screen().filtered;
    const auto                  at = std::find(f.begin(), f.end(), index);
    return at == f.end() ? -1 : static_cast<int32_t>(at - f.begin());
}

// Finds an entry again after a scan, when old indexes no longer count, and asks
// replays_list_layout to bring its row into view. A path that is not in the list leaves the
// selection as it is.
void select_path(const std::string& path) {
    PortReplaysScreen& s = replays_screen();
    for (size_t i = 0; i < s.entries.size(); ++i) {
        if (s.entries[i].path == path) {
            replays_select(static_cast<int32_t>(i));
            s.scroll_to_selection = true;
            return;
        }
    }
}

}  // namespace

void set_replays_message_box(PortReplaysMessageBox box) {
    message_box_hook = box;
}

void replays_watch() {
    PortReplaysScreen&     s = replays_screen();
    const PortReplayEntry* e = replays_selected();
    if (e == nullptr || !replay_plays(*e, s.expansion_installed)) {
        return;
    }
    if (start_replay_file(e->path.c_str())) {
        front_log("replays: watching %s\n", e->relative_name.c_str());
        s.result = kReplaysWatch;
        return;
    }
    s.status = translate("That replay could not be started.");
    front_log("replays: %s did not start\n", e->relative_name.c_str());
}

bool replay_rename_text_allowed(std::string_view text) {
    // The order matters: back() on an empty string is undefined, so the name check, which has to
    // refuse an empty text, stands before both uses of it.
    return text.size() <= kReplaysRenameBytes && replay_name_allowed(text) && text.back() != '.' &&
           text.back() != ' ';
}

void replays_open_rename() {
    PortReplaysScreen&     s = replays_screen();
    const PortReplayEntry* e = replays_selected();
    if (e == nullptr) {
        return;
    }
    s.rename_open  = true;
    s.rename_text  = e->name.substr(0, kReplaysRenameBytes);
    // The two dialogs exclude each other: opening this one withdraws the delete question, and
    // replays_ask_delete closes this one.
    s.delete_asked = false;
    // The dialog shows its own refusals: an earlier failure (a replay that did not start) is not one.
    s.status.clear();
}

void replays_close_rename() {
    PortReplaysScreen& s = replays_screen();
    s.rename_open        = false;
    s.status.clear();
}

bool replays_rename_selected() {
    PortReplaysScreen& s = replays_screen();
    PortReplayEntry*   e = s.selected >= 0 && static_cast<size_t>(s.selected) < s.entries.size()
                               ? &s.entries[static_cast<size_t>(s.selected)]
                               : nullptr;
    if (e == nullptr) {
        return false;
    }
    const std::string& text = s.rename_text;
    if (!replay_rename_text_allowed(text)) {
        s.status = translate("A replay's name cannot be empty or hold \\ / : * ? \" < > |.");
        return false;
    }
    // The path is taken to end in the entry's name and a four-byte extension. For
    // ".../AutoSave/game1.rep" with the name "game1" the cut is 5 + 4 = 9, which leaves
    // ".../AutoSave/", and the text "final" then gives ".../AutoSave/final.rep". A path shorter
    // than the cut is refused, since the subtraction below would wrap around.
    const size_t cut = e->name.size() + 4;
    if (e->path.size() < cut) {
        s.status = translate("That replay could not be renamed.");
        return false;
    }
    const std::string old_path = e->path;
    const std::string new_path = old_path.substr(0, old_path.size() - cut) + text + ".rep";
    if (new_path == old_path) {
        // The name it has already: nothing to move.
        replays_close_rename();
        return true;
    }
    // A change of letter case alone names the same file only where names ignore case; on a file system
    // that tells them apart, "lastreplay.rep" may be a second file, and it is never replaced.
    const bool same = equal_ignoring_case(new_path, old_path) && plat::same_file(new_path, old_path);
    if (!same && plat::path_exists(new_path)) {
        s.status = translate("A replay of that name is already there.");
        return false;
    }
    // When only the letter case changes on one and the same file, the target exists already as the
    // file itself, so the plain rename is used. In the other case the no-replace form guards
    // against a file that appears after path_exists has looked.
    const bool moved =
        same ? plat::rename_file(old_path, new_path) : plat::rename_file_no_replace(old_path, new_path);
    if (!moved) {
        // errno is read first, before another call can change it; EEXIST gives the same message as
        // the check above.
        s.status = errno == EEXIST ? translate("A replay of that name is already there.")
                                   : translate("That replay could not be renamed.");
        return false;
    }
    front_log("replays: %s renamed %s\n", e->relative_name.c_str(), text.c_str());
    // The entry gets its new path before the scan, so that the selection is known by a path that
    // exists on the disk.
    e->path = new_path;
    replays_close_rename();
    replays_scan();
    return true;
}

void replays_rename_dialog() {
    PortReplaysScreen& s = replays_screen();
    if (!s.rename_open) {
        return;
    }
    const bool scrim = ui_modal_box("rprenamedlg", 760, 260, 300, 70);
    ui_dialog_title(translate("RENAME REPLAY"));
    PortUiElement field = ui_decl("rprenameedit", 0);
    field.layout.width  = ui_grow();
    field.layout.height = ui_fixed(ui_font_size(44));
    const bool entered =
        ui_text_field(field, s.rename_text, kReplaysRenameBytes, translate("The replay's name"), true);
    if (!s.status.empty()) {
        ui_text(ui_frame_string(s.status), kFontText, 15, 0, kWarning, -1, 0, kUiWrapWords);
    }
    PortUiElement row   = ui_decl("rprenamerow", 0);
    row.layout.width    = ui_grow();
    row.layout.childGap = static_cast<uint16_t>(units(12));
    ui_open(row);
    PortUiElement ok     = ui_decl("rprenameok", 0);
    ok.layout.width      = ui_fixed(ui_font_size(220));
    ok.layout.height     = ui_fixed(ui_font_size(52));
    const bool    rename = ui_button(ok, translate("Rename"), 0, true, true);
    PortUiElement no     = ui_decl("rprenameno", 0);
    no.layout.width      = ui_fixed(ui_font_size(220));
    no.layout.height     = ui_fixed(ui_font_size(52));
    const bool cancel    = ui_button(no, translate("Cancel"), 0, false, true);
    ui_close();
    ui_close();
    // The answers are taken only after both elements are closed, so a rename and its scan never
    // run in the middle of the dialog's layout. Enter or the button wins over a cancel in the same
    // frame, and a refused name leaves the dialog open with its status text.
    if (rename || entered) {
        replays_rename_selected();
    } else if (cancel || scrim) {
        replays_close_rename();
    }
}

void replays_ask_delete() {
    PortReplaysScreen& s = replays_screen();
    if (replays_selected() != nullptr) {
        s.delete_asked = true;
        s.rename_open  = false;
    }
}

void replays_delete_question() {
    PortReplaysScreen& s = replays_screen();
    if (!s.delete_asked) {
        return;
    }
    const PortReplayEntry* e = replays_selected();
    if (e == nullptr || message_box_hook == nullptr) {
        s.delete_asked = false;
        return;
    }
    const std::string title     = translate_format("Delete {0}?", {e->name});
    const std::string text      = translate_format("The file {0} is deleted.", {e->relative_name});
    const char* const buttons[] = {translate("Delete"), translate("Cancel")};
    // The answer is an index into buttons, so their order, the hotkeys and the tests below belong
    // together: 0 deletes, 1 withdraws the question, and -1 leaves delete_asked set so that the
    // box is shown again next frame.
    const int32_t     answer    = message_box_hook(title.c_str(), text.c_str(), buttons, "DC", 2);
    if (answer == 0) {
        replays_delete_selected();
    } else if (answer == 1) {
        s.delete_asked = false;
    }
}

void replays_delete_selected() {
    PortReplaysScreen& s     = replays_screen();
    // Cleared before anything can fail, so a failed delete shows its status text and does not ask
    // again.
    s.delete_asked           = false;
    const PortReplayEntry* e = replays_selected();
    if (e == nullptr) {
        return;
    }
    // Only a file the scan found below the replays folder: a path of any other origin is never removed.
    const bool found = !s.folder.empty() && e->path.size() > s.folder.size() &&
                       e->path.compare(0, s.folder.size(), s.folder) == 0 &&
                       plat::is_contained_name(e->relative_name);
    if (!found || !plat::remove_file(e->path)) {
        s.status = translate("That replay could not be deleted.");
        return;
    }
    front_log("replays: %s deleted\n", e->relative_name.c_str());
    // The neighbour is chosen before the scan and kept as a path, because positions shift once the
    // file is gone. With three rows, deleting position 1 picks position 2, and deleting position 2
    // picks position 1; a lone row leaves next empty and nothing is selected.
    const int32_t p = filtered_position(s.selected);
    std::string   next;
    if (p >= 0 && static_cast<size_t>(p) + 1 < s.filtered.size()) {
        next = s.entries[static_cast<size_t>(s.filtered[static_cast<size_t>(p) + 1])].path;
    } else if (p > 0) {
        next = s.entries[static_cast<size_t>(s.filtered[static_cast<size_t>(p) - 1])].path;
    }
    s.selected = -1;
    replays_scan();
    if (!next.empty()) {
        select_path(next);
    }
}

std::string replay_file_uri(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string       uri    = "file://";
    for (const char c : path) {
        // Made unsigned first: where char is signed, a byte above 127 would be negative, and the
        // shift below would index outside the hex table.
        const unsigned char b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
            b == '.' || b == '_' || b == '~' || b == '/') {
            uri.push_back(c);
        } else {
            // A blank, byte 0x20, becomes "%20"; an apostrophe becomes "%27", so it cannot end the
            // quoted string that replays_show_in_folder builds around the URI.
            uri.push_back('%');
            uri.push_back(kHex[b >> 4]);
            uri.push_back(kHex[b & 15]);
        }
    }
    return uri;
}

void replays_show_in_folder() {
    const PortReplayEntry* e = replays_selected();
    if (e == nullptr) {
        return;
    }
    // The file manager's own call selects the file in its folder; the URI's percent forms keep every byte
    // of the path out of the call's text syntax. Without gdbus the desktop's opener shows the folder.
    // The openers are this list's children: it reaps those that ended, and forgets their ids with that.
    started_openers.erase(std::remove_if(started_openers.begin(), started_openers.end(),
                                         [](uint32_t pid) { return plat::reap_ended_child(pid); }),
                          started_openers.end());
    const std::string gdbus = plat::find_program_on_path("gdbus");
    uint32_t          pid   = 0;
    if (!gdbus.empty()) {
        pid = plat::start_process({gdbus, "call", "--session", "--dest", "org.freedesktop.FileManager1",
                                   "--object-path", "/org/freedesktop/FileManager1", "--method",
                                   "org.freedesktop.FileManager1.ShowItems",
                                   "['" + replay_file_uri(e->path) + "']", ""});
    } else {
        pid = plat::start_process({plat::get_explorer_path(), plat::parent_folder(e->path)});
    }
    // A pid of 0 means that no process started, so there is nothing to reap later.
    if (pid != 0) {
        started_openers.push_back(pid);
    }
}
