/*
 * Runs a small SDL window that takes a folder for each of two kinds of install, probes both, and
 * opens the chosen one on Start. run_first_start_window owns the loop: it hands events to the
 * handlers, collects the folder chooser's answer, then redraws. Drawing also stores the rectangles
 * that the mouse handler tests later, so a draw has to come before clicks can land. The desktop
 * chooser is waited for on a second thread, which shares only the mutex-guarded pick state and the
 * atomic process handle with the loop. While the window's own folder list is open, it takes over
 * both drawing and input.
 */
#include "port/start/port_first_start.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "port/base/port_translation.h"
#include "port/start/port_startup_log.h"

namespace {

// The answer of a folder chooser that runs beside the window's loop, read and reset by the loop after
// each wait. Only one chooser is open at a time: the Browse buttons are disabled meanwhile.
struct FolderPickState {
    bool        open     = false;
    // Set by the waiting thread, while open is set by the loop; an answer is taken only when both
    // are true.
    bool        finished = false;
    bool        failed   = false;
    // The row whose Browse was pressed. It is kept here because the focus can move to the other
    // row while the chooser is open.
    int         row      = 0;
    std::string chosen;
};

// Guards every field of pick_state. Never hold it while joining the picker's thread, because that
// thread needs it to store its answer.
std::mutex& pick_mutex() {
    static std::mutex m;
    return m;
}

FolderPickState& pick_state() {
    static FolderPickState s;
    return s;
}

// The thread that waits for the desktop's chooser, and the chooser's process while it runs: both end with
// the window (or the program), never left behind.
struct FolderPicker {
    std::thread      thread;
    // Zero while no chooser runs, which is what folder_dialog_running tests. Atomic because the
    // loop reads it while the waiting thread is inside run_program_output.
    std::atomic<int> chooser{0};

    // A program that ends while the chooser is open still ends it and waits for the thread.
    ~FolderPicker() {
        if (thread.joinable()) {
            plat::end_running_program(chooser);
            // Destroying a std::thread that is still joinable calls std::terminate, so the join
            // cannot be left out.
            thread.join();
        }
    }
};

FolderPicker& folder_picker() {
    // The state the waiting thread writes is made first, so that it outlives the picker at the end.
    pick_mutex();
    pick_state();
    static FolderPicker picker;
    return picker;
}

const char* not_linked() {
    return translate("Not linked. Leave it empty if you do not have this one.");
}

bool row_found(const InstallWindowState& s, int row) {
    return s.rows[row].probe.found;
}

// Maps the kind to its row: 0 for Vividset, 1 for classic. Both the Start button and
// start_with_chosen_install depend on this answer.
bool chosen_found(const InstallWindowState& s) {
    return row_found(s, s.kind == kInstallClassic ? 1 : 0);
}

// True for either way of picking, the desktop's chooser or the window's own list, so that a second
// one cannot be started from a Browse button.
bool picking(const InstallWindowState& s) {
    std::lock_guard<std::mutex> hold(pick_mutex());
    return pick_state().open || s.list.open;
}

// The answer of the desktop's chooser, as the SDL callback would give it: a folder, a cancel (nothing),
// or a failure (no chooser could be shown).
void on_install_folder_chosen(const std::string* folder, bool failed) {
    // Called on the waiting thread, so it only records the answer; the rows belong to the loop,
    // which copies the answer over in take_folder_dialog_answer. A cancel leaves chosen empty, as
    // start_folder_dialog cleared it.
    std::lock_guard<std::mutex> hold(pick_mutex());
    FolderPickState&            p = pick_state();
    if (folder != nullptr && !folder->empty()) {
        p.chosen = *folder;
    }
    p.failed   = failed;
    p.finished = true;
}

// Body of the picker's thread: it blocks until the chooser ends, then reports exactly one answer
// on each path. Both strings are taken by value because the row's text can be edited while the
// chooser is open.
void run_desktop_chooser(std::string program, std::string start) {
    std::vector<std::string> args = {program, "--file-selection", "--directory",
                                     "--title=" + std::string(translate("Browse..."))};
    if (!start.empty()) {
        // A slash is added only when missing: "/home/games" is passed as
        // "--filename=/home/games/", and "/home/games/" stays as it is.
        args.push_back("--filename=" + start + (start.back() == '/' ? "" : "/"));
    }
    int  code   = -1;
    auto output = plat::run_program_output(args, &code, &folder_picker().chooser);
    if (!output) {
        on_install_folder_chosen(nullptr, true);
        return;
    }
    std::string folder = *output;
    // The chooser prints the path followed by a line break, which would otherwise become part of
    // the folder's name.
    while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r')) {
        folder.pop_back();
    }
    // zenity ends with 1 on cancel; any other failure means it could not show itself.
    bool failed = code != 0 && code != 1;
    // Code 0 passes the folder, code 1 passes null with failed false (a cancel), and a code such
    // as 5 passes null with failed true.
    on_install_folder_chosen(code == 0 ? &folder : nullptr, failed);
}

// Opens the desktop's chooser for a row, or the window's own list when zenity is not installed. It
// returns at once in both cases; the result reaches the row through a later pass of the loop.
void start_folder_dialog(InstallWindowState& s, int row) {
    s.focus                   = row;
    const std::string& start  = s.rows[row].folder;
    auto               zenity = plat::find_program("zenity");
    if (!zenity) {
        open_folder_list(s, row, start);
        return;
    }
    // The thread of an earlier, finished pick is still joinable until someone joins it, and
    // assigning a new thread over a joinable one calls std::terminate.
    stop_folder_dialog();
    {
        std::lock_guard<std::mutex> hold(pick_mutex());
        FolderPickState&            p = pick_state();
        // Reset after the old thread is joined and before the new one starts: earlier, the old
        // thread could still write here; later, a quick answer from the new one could be wiped.
        p.open = true, p.finished = false, p.failed = false, p.chosen.clear(), p.row = row;
    }
    folder_picker().thread = std::thread(run_desktop_chooser, *zenity, start);
}

// Cuts the folder to 259 bytes, the same limit that typing and the kept folders follow, then
// probes both rows again.
void set_row_folder(InstallWindowState& s, int row, const std::string& folder) {
    s.rows[row].folder = folder.substr(0, 259);
    refresh_install_rows(s);
}

// The loop's look at the chooser after each wait.
void take_folder_dialog_answer(InstallWindowState& s) {
    std::lock_guard<std::mutex> hold(pick_mutex());
    FolderPickState&            p = pick_state();
    if (!p.open || !p.finished) {
        return;
    }
    // Only open is cleared. finished stays set until the next pick, and stop_folder_dialog relies
    // on that to leave its loop when the chooser has already gone.
    p.open = false;
    if (p.failed) {
        // The row counts as not found until the next refresh probes it again, so Start cannot use
        // it meanwhile. The folder's text is kept.
        s.rows[p.row].probe.found = false;
        s.rows[p.row].probe.status =
            translate("Browse could not open a folder dialog here: type or paste the folder.");
        return;
    }
    // An empty answer is a cancel and leaves the row as it was.
    if (!p.chosen.empty()) {
        s.rows[p.row].folder = p.chosen.substr(0, 259);
        s.rows[0].probe      = probe_install_folder(kInstallVividset, s.rows[0].folder);
        s.rows[1].probe      = probe_install_folder(kInstallClassic, s.rows[1].folder);
        s.kind               = settle_install_kind(s.kind, s.rows[0].probe.found, s.rows[1].probe.found);
    }
}

//------------------------------------------------------------------------------------------------------
// The window's own folder list
//------------------------------------------------------------------------------------------------------
constexpr int kListLines = 9;

// Returns the parent with a trailing slash: "/home/ann/" loses its last slash, the last one left
// is at index 5, and the result is "/home/". "/home/", "/" and a name without any slash all give
// "/", so going up stops at the root.
std::string parent_of(const std::string& folder) {
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') {
        f.pop_back();
    }
    size_t at = f.find_last_of('/');
    return at == std::string::npos || at == 0 ? std::string("/") : f.substr(0, at + 1);
}

// Shows a folder from its first entry. Keeps the rule that list.folder ends in a slash, which lets
// the click handler append a name directly; an empty folder becomes "/". Files and names starting
// with a dot are left out.
void list_folder(FolderList& list, const std::string& folder) {
    list.folder = folder.empty() || folder.back() != '/' ? folder + "/" : folder;
    list.first  = 0;
    list.entries.clear();
    for (const plat::DirEntry& e : plat::list_directory(list.folder)) {
        if (e.is_directory && !e.name.empty() && e.name[0] != '.') {
            list.entries.push_back(e.name);
        }
    }
}

// Draws the list from y down and returns the y of its bottom edge. The rectangles for the entries
// and the three buttons are stored for handle_folder_list_event.
float draw_folder_list(InstallWindowState& s, float y) {
    PortSysWindow&        w = s.win;
    const SysWindowTheme& t = *w.theme;
    FolderList&           l = s.list;
    y += sys_window_draw_wrapped(w, kSysFaceBold, 17, translate("Browse..."), 20, y, 600, t.text) + 4;
    sys_window_draw_text(w, kSysFaceText, 15, l.folder, 20, y, t.secondary, 600);
    y += 28;
    // Rebuilt on each draw, with hit i standing for entry first + i, so a list scrolled by 4 has
    // entry 4 at hit 0.
    l.hits.clear();
    SysRect box{20, y, 600, kListLines * 30.0f + 8};
    sys_window_fill_rect(w, box, t.field);
    sys_window_frame_rect(w, box, t.border, 1);
    int shown = 0;
    // Two limits apply: the end of the entries and the nine lines that fit in the box, which is 9
    // * 30 + 8 = 278 high.
    for (int i = l.first; i < int(l.entries.size()) && shown < kListLines; ++i, ++shown) {
        SysRect r{24, y + 4 + float(shown) * 30, 592, 30};
        if (sys_rect_contains(r, w.pointer_x, w.pointer_y)) {
            sys_window_fill_rect(w, r, t.button_hot);
        }
        sys_window_draw_text(w, kSysFaceText, 16, l.entries[size_t(i)] + "/", 32, r.y + 4, t.text, 576);
        l.hits.push_back(r);
    }
    y += box.h + 16;
    l.up     = {20, y, 110, 34};
    l.choose = {410, y, 100, 34};
    l.cancel = {520, y, 100, 34};
    sys_window_button(w, l.up, "..", l.folder != "/", false);
    sys_window_button(w, l.choose, translate("OK"), true, true);
    sys_window_button(w, l.cancel, translate("Cancel"), true, false);
    return y + 34;
}

// Handles input while the list is open. Keys and clicks not named here do nothing, so typed text
// does not reach the rows behind it. Escape and Cancel close the list without touching the row.
bool handle_folder_list_event(InstallWindowState& s, const SDL_Event& e) {
    FolderList& l = s.list;
    if (e.type == SDL_MOUSEWHEEL) {
        // With 20 entries the furthest first line is 20 - 9 = 11, which keeps the last page full;
        // with nine or fewer it is 0 and the wheel moves nothing. A positive wheel step scrolls
        // towards the top.
        int most = std::max(0, int(l.entries.size()) - kListLines);
        l.first  = std::clamp(l.first - e.wheel.y, 0, most);
    } else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) {
        l.open = false;
    } else if (e.type == SDL_KEYDOWN &&
               (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)) {
        l.open = false;
        // Takes the folder being shown, not an entry under the pointer; to choose a subfolder the
        // player has to enter it first.
        set_row_folder(s, l.row, l.folder);
    } else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_BACKSPACE) {
        list_folder(l, parent_of(l.folder));
    } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
        float x = s.win.pointer_x, y = s.win.pointer_y;
        for (size_t i = 0; i < l.hits.size(); ++i) {
            if (sys_rect_contains(l.hits[i], x, y)) {
                // The new path is a temporary built before the call, which matters because
                // list_folder clears the entries the name comes from. Returning at once ends the
                // loop over the old hits.
                list_folder(l, l.folder + l.entries[size_t(l.first) + i] + "/");
                return true;
            }
        }
        if (sys_rect_contains(l.up, x, y)) {
            list_folder(l, parent_of(l.folder));
        } else if (sys_rect_contains(l.choose, x, y)) {
            l.open = false;
            set_row_folder(s, l.row, l.folder);
        } else if (sys_rect_contains(l.cancel, x, y)) {
            l.open = false;
        }
    } else if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
        // Sets done but not started, so run_first_start_window returns 0.
        s.done = true;
    }
    return true;
}

//------------------------------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------------------------------
float draw_install_row(InstallWindowState& s, int index, float y, const char* title, const char* hint) {
    PortSysWindow&        w   = s.win;
    const SysWindowTheme& t   = *w.theme;
    InstallRow&           row = s.rows[index];
    sys_window_draw_text(w, kSysFaceBold, 17, title, 20, y, t.text, 0);
    float h   = y + 25 + sys_window_draw_wrapped(w, kSysFaceText, 15, hint, 20, y + 25, 600, t.secondary) + 6;
    row.field = {20, h, 480, 34};
    sys_window_fill_rect(w, row.field, t.field);
    sys_window_frame_rect(w, row.field, s.focus == index ? t.accent : t.border, 1);
    float drawn = 0;
    if (row.folder.empty()) {
        sys_window_draw_text(w, kSysFaceText, 16, translate("Type or paste a folder, or Browse"), 28,
                             h + 6.2f, t.disabled, 0);
    } else {
        drawn = sys_window_draw_text(w, kSysFaceText, 16, row.folder, 28, h + 6.2f, t.text, 462);
    }
    // The caret is on for 530 ms and off for the next 530. It needs no timer, since the loop
    // redraws at least about every 100 ms. For an empty row drawn is 0, which puts the caret at
    // the field's start.
    if (s.focus == index && (SDL_GetTicks() / 530) % 2 == 0) {
        sys_window_fill_rect(w, {28 + drawn + 1, h + 7, 1, 20}, t.text);
    }
    row.browse = {510, h, 110, 34};
    sys_window_button(w, row.browse, translate("Browse..."), !picking(s), false);
    float status = 0;
    if (!row.folder.empty()) {
        status = sys_window_draw_wrapped(w, kSysFaceBold, 16, row.probe.status, 20, h + 44, 600,
                                         row.probe.found ? t.success : t.error);
    } else {
        status = sys_window_draw_wrapped(w, kSysFaceText, 16, not_linked(), 20, h + 44, 600, t.secondary);
    }
    // At least 44.8 is reserved for the status, so a short message and a slightly longer one leave
    // the parts below in the same place.
    return (h + 44 - y) + std::max(status, 44.8f);
}

// Draws one choice and returns its width, so that the next can be placed beside it. A kind whose
// folder was not found is never shown as selected, even when s.kind names it.
float draw_install_radio(InstallWindowState& s, int index, float x, float y, const char* label) {
    PortSysWindow&        w        = s.win;
    const SysWindowTheme& t        = *w.theme;
    bool                  found    = row_found(s, index);
    bool                  selected = s.kind == (index == 0 ? kInstallVividset : kInstallClassic);
    sys_window_fill_circle(w, x + 8, y + 10, 8, selected && found ? t.accent : t.border);
    // A smaller disc over the first leaves a ring 1.5 wide.
    sys_window_fill_circle(w, x + 8, y + 10, 6.5f, t.field);
    if (selected && found) {
        sys_window_fill_circle(w, x + 8, y + 10, 4, t.accent);
    }
    float lw = sys_window_text_width(w, kSysFaceText, 16, label);
    sys_window_draw_text(w, kSysFaceText, 16, label, x + 24, y, found ? t.text : t.disabled, 0);
    // The click area covers the label too and reaches 4 past the drawn part on the left and right.
    s.marks[index] = {x - 4, y - 4, lw + 32, 28};
    return lw + 24;
}

}  // namespace

//======================================================================================================
// The window's state
//======================================================================================================
void refresh_install_rows(InstallWindowState& s) {
    s.rows[0].probe = probe_install_folder(kInstallVividset, s.rows[0].folder);
    s.rows[1].probe = probe_install_folder(kInstallClassic, s.rows[1].folder);
    s.kind          = settle_install_kind(s.kind, s.rows[0].probe.found, s.rows[1].probe.found);
}

void begin_install_window(InstallWindowState& s, InstallKind starting_kind) {
    // Any starting kind other than classic becomes Vividset, since the window has only these two
    // rows.
    s.kind           = starting_kind == kInstallClassic ? kInstallClassic : kInstallVividset;
    s.rows[0].folder = install_folder_setting(kInstallVividset).substr(0, 259);
    s.rows[1].folder = install_folder_setting(kInstallClassic).substr(0, 259);
    // The second row gets the focus only when the first is filled and the second is empty;
    // otherwise typing starts in the first.
    s.focus          = !s.rows[0].folder.empty() && s.rows[1].folder.empty() ? 1 : 0;
    refresh_install_rows(s);
}

// Appends at the end, as the rows have no caret position. Bytes past 259 are dropped, and the
// check after the loop removes a UTF-8 character that this limit cut in two.
void add_to_install_row(InstallWindowState& s, std::string_view text) {
    std::string& folder = s.rows[s.focus].folder;
    for (char c : text) {
        if (c != '\r' && c != '\n' && folder.size() < 259) {
            folder.push_back(c);
        }
    }
    // A cut in the middle of a character would leave a broken name; drop the broken tail.
    size_t lead = folder.size();
    // Steps back over continuation bytes (10xxxxxx) until lead - 1 is the index of the last
    // character's first byte.
    while (lead > 0 && (static_cast<unsigned char>(folder[lead - 1]) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead > 0) {
        unsigned char c    = static_cast<unsigned char>(folder[lead - 1]);
        // The first byte tells the length: 110xxxxx is 2 bytes, 1110xxxx is 3, 11110xxx is 4.
        // Example: at 258 bytes, adding C3 A9 stores only C3; need is 2, 259 - 258 = 1 byte is
        // there, so the row goes back to 258.
        size_t        need = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (folder.size() - (lead - 1) < need) {
            folder.resize(lead - 1);
        }
    }
    refresh_install_rows(s);
}

void erase_from_install_row(InstallWindowState& s) {
    std::string& folder = s.rows[s.focus].folder;
    if (folder.empty()) {
        return;
    }
    size_t at = folder.size() - 1;
    // Moves from the last byte to the start of its character: for C3 A9 it skips A9 and cuts at
    // C3, removing both bytes.
    while (at > 0 && (static_cast<unsigned char>(folder[at]) & 0xC0) == 0x80) {
        --at;
    }
    folder.resize(at);
    refresh_install_rows(s);
}

void open_folder_list(InstallWindowState& s, int row, const std::string& start) {
    std::string folder = start;
    while (!folder.empty() && !plat::directory_exists(folder)) {
        // Each step gives a shorter path or "/", and "/" itself gives an empty string, so the loop
        // ends even when nothing exists. "/games/old" tries "/games/" and then "/".
        folder = folder == "/" ? std::string() : parent_of(folder);
    }
    if (folder.empty()) {
        // Reached for an empty row or when no folder upwards exists: the list starts in the home
        // folder, or at the root without HOME.
        folder = plat::get_env("HOME").value_or("/");
    }
    s.list.open = true;
    s.list.row  = row;
    s.focus     = row;
    list_folder(s.list, folder);
}

void start_with_chosen_install(InstallWindowState& s) {
    // The Enter key comes here without regard to the Start button's state, so the check is needed
    // here as well.
    if (!chosen_found(s)) {
        return;
    }
    std::string error;
    if (open_chosen_installs(s.kind, s.rows[0].probe, s.rows[1].probe, error)) {
        s.done    = true;
        s.started = true;
        return;
    }
    InstallRow& row  = s.rows[s.kind == kInstallClassic ? 1 : 0];
    // A failed open keeps the window up and shows the error in the chosen row. Clearing found also
    // disables Start until the next refresh probes the folder again.
    row.probe.found  = false;
    row.probe.status = error;
}

// Lays the window out from top to bottom, each part placed by the measured height of the wrapped
// text above it, so translations of any length fit. Returns the content height, which the first
// call uses to place the window.
float draw_install_window(InstallWindowState& s) {
    PortSysWindow&        w = s.win;
    const SysWindowTheme& t = *w.theme;
    sys_window_set_clip(w, nullptr);
    // The theme's colours hold red in the lowest byte, then green, then blue.
    SDL_SetRenderDrawColor(w.renderer, t.background & 0xFF, (t.background >> 8) & 0xFF,
                           (t.background >> 16) & 0xFF, 255);
    SDL_RenderClear(w.renderer);
    float y =
        20 + sys_window_draw_wrapped(w, kSysFaceText, 17,
                                     translate("Vantrell plays Dunmarrow from your own copy of its files. "
                                               "Link the ones you have: one is enough."),
                                     20, 20, 600, t.text);
    if (s.list.open) {
        float end        = draw_folder_list(s, y + 16);
        // The list never lowers the height that the rows needed; the rows' own layout sets it
        // afresh.
        s.content_height = std::max(s.content_height, end + 20);
        SDL_RenderPresent(w.renderer);
        return s.content_height;
    }
    y += 16;
    y += draw_install_row(
        s, 0, y, translate("Dunmarrow: Vividset, from Cindergate (free)"),
        translate("Choose the Dunmarrow folder itself, the one that holds Dunmarrow Launcher.exe "
                  "and the x86_64 and Data folders, for example ~/.wine/drive_c/Program Files "
                  "(x86)/Dunmarrow."));
    y += 14;
    y += draw_install_row(
        s, 1, y, translate("Classic (1.16.1 and prior)"),
        translate("Choose the folder that holds MarrDat.mpq and AshnDat.mpq, where the classic "
                  "game is installed, for example ~/.wine/drive_c/Program Files (x86)/Dunmarrow."));
    float c = y + 16;
    float label =
        sys_window_draw_text(w, kSysFaceText, 16, translate("Use as the game's files:"), 20, c, t.text, 0);
    float x = 20 + label + 16;
    // The edition's name is the same in every language, so its mark is not translated.
    x += draw_install_radio(s, 0, x, c, "Dunmarrow: Vividset") + 24;
    draw_install_radio(s, 1, x, c, translate_in_context("the install", "Classic"));
    float note = sys_window_draw_wrapped(
        w, kSysFaceText, 15,
        translate("The other stays linked: switch to it later in Settings, under Vantrell."), 20, c + 30, 600,
        t.secondary);
    float by = c + 30 + note + 16;
    s.start  = {410, by, 100, 34};
    s.quit   = {520, by, 100, 34};
    sys_window_button(w, s.start, translate("Start"), chosen_found(s), true);
    sys_window_button(w, s.quit, translate("Quit"), true, false);
    s.content_height = by + 34 + 20;
    SDL_RenderPresent(w.renderer);
    return s.content_height;
}

void handle_install_window_event(InstallWindowState& s, SDL_Event& e) {
    // Comes before the hit tests, which read the pointer's position from s.win and not from the
    // event.
    sys_window_track_event(s.win, e);
    if (s.list.open) {
        handle_folder_list_event(s, e);
        return;
    }
    if (e.type == SDL_KEYDOWN) {
        SDL_Keycode key  = e.key.keysym.sym;
        bool        ctrl = (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
        if (key == SDLK_BACKSPACE) {
            erase_from_install_row(s);
        } else if (key == SDLK_v && ctrl) {
            if (char* text = SDL_GetClipboardText()) {
                add_to_install_row(s, text);
                // SDL allocates the clipboard text, and the caller has to release it with
                // SDL_free.
                SDL_free(text);
            }
        } else if (key == SDLK_TAB) {
            s.focus = 1 - s.focus;
        } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
            start_with_chosen_install(s);
        } else if (key == SDLK_ESCAPE) {
            s.done = true;
        } else if (key == SDLK_UP || key == SDLK_DOWN) {
            s.kind = key == SDLK_UP ? kInstallVividset : kInstallClassic;
            // The refresh may move the kind again, as settle_install_kind has the last word when
            // the folders were not both found.
            refresh_install_rows(s);
        }
    } else if (e.type == SDL_TEXTINPUT) {
        add_to_install_row(s, e.text.text);
    } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
        float x = s.win.pointer_x, y = s.win.pointer_y;
        for (int i = 0; i < 2; ++i) {
            if (sys_rect_contains(s.marks[i], x, y)) {
                s.kind = i == 0 ? kInstallVividset : kInstallClassic;
                refresh_install_rows(s);
                return;
            }
            if (sys_rect_contains(s.rows[i].browse, x, y)) {
                // The click is consumed even while a pick is open; only the start of another is
                // skipped.
                if (!picking(s)) {
                    start_folder_dialog(s, i);
                }
                return;
            }
            if (sys_rect_contains(s.rows[i].field, x, y)) {
                s.focus = i;
                return;
            }
        }
        if (sys_rect_contains(s.start, x, y)) {
            start_with_chosen_install(s);
        } else if (sys_rect_contains(s.quit, x, y)) {
            s.done = true;
        }
    } else if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
        s.done = true;
    }
}

//======================================================================================================
// run_first_start_window
//======================================================================================================
void stop_folder_dialog() {
    // Safe to call when nothing was started: without a joinable thread it returns at once.
    FolderPicker& picker = folder_picker();
    if (!picker.thread.joinable()) {
        return;
    }
    // The chooser may not have started yet: ask again until the waiting thread is done.
    while (!plat::end_running_program(picker.chooser)) {
        std::lock_guard<std::mutex> hold(pick_mutex());
        if (pick_state().finished) {
            break;
        }
        plat::sleep_ms(5);
    }
    // Joined without the lock, because the thread may still be waiting for it in
    // on_install_folder_chosen.
    picker.thread.join();
    std::lock_guard<std::mutex> hold(pick_mutex());
    // Drops an answer nobody has taken: take_folder_dialog_answer ignores it once open is false.
    pick_state().open = false;
}

bool folder_dialog_running() {
    return folder_picker().chooser.load() != 0;
}

int run_first_start_window() {
    // No desktop to show it on: the start goes on and ends with its own clear message.
    auto x11     = plat::get_env("DISPLAY");
    auto wayland = plat::get_env("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    if ((!x11 || x11->empty()) && (!wayland || wayland->empty())) {
        startup_log_line("first start", "no display to show the window on");
        return 2;
    }
    InstallWindowState s;
    std::string        failure;
    if (!sys_window_open(s.win, translate("Vantrell: Dunmarrow's files"), 640, failure)) {
        // Read before the logging calls, since a later SDL call could replace the message.
        const char* why = SDL_GetError();
        SDL_Log("Vantrell: the first start's window could not open (%s: %s)", failure.c_str(), why);
        log_startup_step("first start", "the window could not open: %s: %s", failure.c_str(), why);
        return 2;
    }
    begin_install_window(s, saved_data_kind() == kInstallClassic ? kInstallClassic : kInstallVividset);
    // The first draw also measures: its height goes to sys_window_place, and its rectangles are
    // ready before the first event.
    sys_window_place(s.win, draw_install_window(s));
    SDL_StartTextInput();
    while (!s.done) {
        SDL_Event e;
        // The timeout keeps the loop turning without input, which the chooser's answer and the
        // blinking caret both need.
        if (SDL_WaitEventTimeout(&e, 100)) {
            handle_install_window_event(s, e);
            // Empties the queue before drawing, so a burst of events costs one redraw. It stops as
            // soon as one of them ends the window.
            while (!s.done && SDL_PollEvent(&e)) {
                handle_install_window_event(s, e);
            }
        }
        take_folder_dialog_answer(s);
        if (!s.done) {
            draw_install_window(s);
        }
    }
    SDL_StopTextInput();
    // Done before the window closes, so neither the chooser nor its thread is left running after
    // the return.
    stop_folder_dialog();
    sys_window_close(s.win);
    return s.started ? 1 : 0;
}
