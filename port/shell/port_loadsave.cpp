/*
 * Runs the load and save dialog both in the front end and over a running game, from one file-wide
 * state object. A folder scan turns save files into entries, newest first, and the selection is a
 * position in the current tab's filtered list, not an index into the entries. The front end starts
 * a chosen save directly. Over a game, loading and saving only leave a request, which the layer
 * carries out at the start of its next draw, before any layout. Opening rescans the folder and
 * resets the state, and closing drops open questions and ends a pause the dialog made itself.
 */
#include "port/shell/port_loadsave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/base/classic_files.h"
#include "engine/base/game_flags.h"
#include "engine/base/program_state.h"
#include "engine/game/game_direct.h"
#include "engine/game/game_loop.h"
#include "engine/game/pause.h"
#include "engine/game/saveload.h"
#include "engine/net/game_settings.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/window.h"
#include "port/base/port_front_log.h"
#include "port/base/port_layer_record.h"
#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/shell/port_front_shell.h"

namespace {

// Windows virtual-key codes, as the kit's frame input holds them.
constexpr int32_t kKeyEnter  = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeyUp     = 38;
constexpr int32_t kKeyDown   = 40;

// The text header: at most this many lines of this many bytes; 0x1A ends it.
constexpr int32_t kHeaderLines    = 24;
constexpr size_t  kHeaderLineRoom = 511;
constexpr char    kHeaderEnd      = 0x1A;

// Separator, in UTF-8 bytes, between the parts of a row's subtitle and of the footer line.
constexpr const char* kDot = " \xC2\xB7 ";

// The one dialog state, used by the front end and the in-game layer alike. load_save_state hands
// out a reference to it, so a change made through that reference takes effect here at once.
LoadSaveDialog dialog;
// The keys and text of the message that opened the dialog (the game menu's hotkey, say) are not its own.
bool fresh = false;
// A single-player game waits under the dialog as it waited under the game menu the dialog replaced, whose
// closing ended that pause; only a pause the dialog made is the dialog's to end.
bool paused_game = false;

PortColour themed(uint32_t rgb, float alpha) {
    return theme_palette_colour(rgb, alpha);
}

// The length is bounded by the array, so a name that fills it without a terminator is still read
// correctly.
std::string player_name() {
    return std::string(local_player_name, strnlen(local_player_name, sizeof local_player_name));
}

// Built anew at each call from the current entries and tab. A position in the result is what
// dialog.selection counts; the value at that position is an index into dialog.entries.
std::vector<int32_t> tab_list() {
    return filter_saves_by_tab(dialog.entries, dialog.tab);
}

// A selection of -1 means that no row is selected, which is how the save mode opens.
bool selection_valid(const std::vector<int32_t>& list) {
    return dialog.selection >= 0 && dialog.selection < int32_t(list.size());
}

// Null when no row is selected. The pointer goes into dialog.entries, so a rescan or a reset ends
// its life; copy what is needed before calling either.
const SaveEntry* selected_entry() {
    const std::vector<int32_t> list = tab_list();
    return selection_valid(list) ? &dialog.entries[size_t(list[size_t(dialog.selection)])] : nullptr;
}

void open_with_scan() {
    scan_saves();
    // The reset below wipes the whole state, so the scanned entries and the last saved name are
    // lifted out first and put back after it. Tab, message, questions and pending request start
    // from their defaults.
    const std::string      last    = dialog.last_save_name;
    std::vector<SaveEntry> entries = std::move(dialog.entries);
    dialog                         = {};
    dialog.entries                 = std::move(entries);
    dialog.last_save_name          = last;
    dialog.open                    = true;
    fresh                          = true;
    front_log("load game: %u saves of %s\n", unsigned(dialog.entries.size()), player_name().c_str());
}

// Takes off trailing carriage returns, line feeds and spaces only; leading spaces stay and are
// skipped when the key is cut out.
void trim_line(std::string& line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) {
        line.pop_back();
    }
}

// The engine's reason for refusing the file as a save; empty when its record reads.
std::string refusal_of(const std::string& path) {
    // The engine's text is left from an earlier refusal when the file does not open at all; a pipe or a
    // device is never opened for reading, which could wait for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return "the file cannot be opened";
    }
    struct stat st {};
    // The kind of file is asked of the opened descriptor, not of the path again.
    const bool  regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) {
        return "the file is not a regular file";
    }
    uint8_t record[kSavedRecordSize];
    // Zero means the record was read. The empty text returned then tells refuse_load to use the
    // reason from the failed start instead.
    if (read_saved_game_record(path.c_str(), record) == 0) {
        return {};
    }
    const char* reason = saved_game_error();
    return reason != nullptr && reason[0] != '\0' ? reason : "the file cannot be read";
}

// "That save could not be loaded.", with the reason: the file's own when its record does not read, else
// the one the failed start gave (a fault further in the file), when there is one.
void refuse_load(const std::string& path, const std::string& start_refusal) {
    // The file is examined again after the load has failed, so the reason describes its state now.
    // When neither source has a reason, the message goes out without one.
    std::string reason = refusal_of(path);
    if (reason.empty()) {
        reason = start_refusal;
    }
    dialog.message = reason.empty() ? std::string(translate("That save could not be loaded."))
                                    : translate_format("That save could not be loaded: {0}.", {reason});
    front_log("load game: %s did not load%s%s\n", path.c_str(), reason.empty() ? "" : ": ", reason.c_str());
}

// Width and height are given in the dialog's design units and scaled by ui_font_size, as the box
// measures in load_save_dialog are.
PortUiElement sized(const char* name, uint32_t index, float width, float height) {
    PortUiElement d = ui_decl(name, index);
    d.layout.width  = ui_fixed(ui_font_size(width));
    d.layout.height = ui_fixed(ui_font_size(height));
    return d;
}

void text(const std::string& value, int32_t font, float size, const PortColour& colour) {
    ui_text(ui_frame_string(value), font, ui_scale(size), 0, colour, -1, 0, kUiWrapWords);
}

void paint_tab(int32_t tab, const char* label) {
    const bool    current = dialog.tab == tab;
    PortUiElement d       = ui_decl("lgtab", uint32_t(tab));
    const bool    hovered = ui_pointer_over(d.id);
    // The click is handled before the look is chosen and before the rows are laid out, so the new
    // tab's list appears in the same frame.
    if (ui_clicked(d.id)) {
        layout_save_tab(tab);
    }
    struct Look {
        uint32_t top, bottom, border, base, glow;
        float    glow_alpha;
    };
    static constexpr Look kCurrent = {0x000306, 0x00142D, 0xB3DAFF, 0x0046B0, 0x0078FF, 0.50f};
    static constexpr Look kHover   = {0x001227, 0x03407C, 0x84C4F6, 0x73BAF4, 0x2F4B67, 0.52f};
    static constexpr Look kRest    = {0x010407, 0x072B4F, 0x3780BC, 0x306FB0, 0x2F4B67, 0.52f};
    // Reads dialog.tab again instead of using the value taken before the click, so a tab clicked
    // in this frame already gets the current look.
    const Look&           l        = dialog.tab == tab ? kCurrent : hovered ? kHover : kRest;
    PortUiStyle           style{themed(l.top, 1),  themed(l.bottom, 1),          themed(l.border, 1),
                      themed(l.base, 1), themed(l.glow, l.glow_alpha), 6};
    d.layout.width   = ui_grow();
    d.layout.height  = ui_fixed(ui_font_size(46));
    d.layout.padding = ui_padding(ui_scale(22), ui_scale(22), 0, 0);
    d.layout.alignY  = kUiAlignCentre;
    d.customData     = ui_custom_paint(&paint_button, style, 0, 0);
    ui_open(d);
    ui_text(translate(label), kFontBold, ui_scale(16), 0.03f,
            current || hovered ? themed(0xFFFFFF, 1) : themed(0x9ECCF3, 1), -1, 0, kUiWrapNever);
    ui_close();
}

// The position counts rows of the filtered list and also tells the row elements apart. The entry
// refers into dialog.entries, and its text is read after the click has been handled.
void layout_row(int32_t position, const SaveEntry& entry, bool save_mode) {
    PortUiElement d        = ui_decl("lgrow", uint32_t(position));
    // Taken before the click is handled, so the selected border reaches a newly clicked row one
    // frame later.
    const bool    selected = dialog.selection == position;
    const bool    hovered  = ui_pointer_over(d.id);
    if (ui_clicked(d.id)) {
        // Selecting comes first because the double click builds on it: load_selected_save reads
        // the selection, and save_under_name uses the name that select_save copies into the field.
        select_save(position);
        if (ui_double_click(d.id)) {
            if (save_mode) {
                save_under_name();
            } else {
                load_selected_save();
            }
        }
    }
    d.layout.direction = kUiTopToBottom;
    d.layout.width     = ui_grow();
    d.layout.padding   = ui_padding(ui_scale(16), ui_scale(16), ui_scale(12), ui_scale(12));
    d.layout.childGap  = uint16_t(ui_px(ui_scale(3)));
    d.backgroundColour = ui_colour(selected || hovered ? themed(0x124070, 0.60f) : themed(0x081E38, 0.55f));
    ui_corner_radius(d, 3);
    d.border = ui_border(selected ? themed(0x9ED7FF, 1) : PortColour{0, 0, 0, 0}, ui_scale(1), ui_scale(1),
                         ui_scale(1), ui_scale(1));
    ui_open(d);
    text(entry.name, kFontBold, 19, selected || hovered ? themed(0xFFFFFF, 1) : themed(0xCCE7FF, 1));
    text(save_subtitle(entry), kFontText, 15, themed(0x8DBFEA, 1));
    text(save_time_text(entry), kFontText, 14, themed(0x39506D, 1));
    ui_close();
}

void layout_empty_list(bool load_mode) {
    PortUiElement d    = ui_decl("lgempty", 0);
    d.layout.width     = ui_grow();
    d.layout.height    = ui_grow();
    d.layout.direction = kUiTopToBottom;
    d.layout.alignX    = kUiAlignCentre;
    d.layout.alignY    = kUiAlignCentre;
    d.layout.childGap  = uint16_t(ui_px(ui_scale(10)));
    ui_open(d);
    // Tells a profile without saves from a tab that merely filters them all out.
    const std::string empty = dialog.entries.empty()
                                  ? translate_format("{0} has no saved games yet.", {player_name()})
                                  : std::string(translate("No saves of this kind."));
    text(empty, kFontBold, 21, themed(0xCCE7FF, 1));
    if (load_mode) {
        PortUiElement help = ui_decl("lghelp", 0);
        help.layout.width  = ui_fixed(ui_font_size(560));
        ui_open(help);
        ui_text(
            translate("Save during a mission or a skirmish with F10, Save Game. Saves belong to the profile "
                      "that made them, in save\\<profile>\\."),
            kFontText, ui_scale(17), 0, themed(0x8DBFEA, 1), -1, 1.45f, kUiWrapWords);
        ui_close();
    }
    ui_close();
}

}  // namespace

LoadSaveDialog& load_save_state() {
    return dialog;
}

// Drops everything, the entries and the last saved name included, whereas closing keeps both. A
// pause made by the dialog is ended here too, since the flag that remembers it would otherwise
// outlive the dialog.
void load_save_reset() {
    dialog = {};
    if (paused_game) {
        paused_game = false;
        resume_game(false);
    }
}

namespace {

// The header's fields: the most the header's lines can take is read at once.
SaveHeaderFields read_header(const std::string& path) {
    SaveHeaderFields fields;
    // Not blocking: a pipe or a device named like a save must not hold the scan.
    const int   fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0) {
        return fields;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fields;
    }
    // One buffer for every file of a scan (main thread only), not cleared: only what was read is looked at.
    static char buffer[size_t(kHeaderLines) * kHeaderLineRoom];
    size_t      filled = 0;
    // One read may bring less than was asked for, so reading goes on until the buffer is full or
    // the file ends. An interrupted read is tried again; any other error ends the loop, and the
    // bytes that did arrive are still parsed. The buffer holds 24 * 511 = 12264 bytes.
    while (filled < sizeof buffer) {
        const ssize_t got = ::read(fd, buffer + filled, sizeof buffer - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        filled += size_t(got);
    }
    ::close(fd);
    // A view with an explicit length: the static buffer has no terminator and may hold bytes of
    // the previous file beyond what was filled.
    const std::string_view head(buffer, filled);
    size_t                 at = 0;
    for (int32_t n = 0; n < kHeaderLines && at < head.size(); ++n) {
        // One line as a 512-byte line buffer reads it: up to its line feed or 511 bytes, NULs read past.
        const size_t feed = head.find('\n', at);
        size_t       end  = feed == std::string::npos ? head.size() : feed + 1;
        // An overlong line is split, and each piece counts towards the 24. A line of 600 bytes
        // gives one piece of 511 and one of 89.
        end               = std::min(end, at + kHeaderLineRoom);
        std::string line(head.substr(at, end - at));
        at = end;
        // The line that holds the end mark is dropped as a whole, including text in front of the
        // mark.
        if (line.find(kHeaderEnd) != std::string::npos) {
            break;
        }
        trim_line(line);
        // A field is a key, a colon and two spaces, then the value. In "Game Type:  Skirmish" the
        // colon is at 9 and the value starts at 12. A field without a value has lost its two
        // spaces to trim_line and is no longer found here, so it sets nothing.
        const size_t colon = line.find(":  ");
        if (line.size() > 2 && colon != std::string::npos) {
            // Leading spaces are not part of the key. When nothing but spaces precedes the colon,
            // start equals colon and the key is empty, which matches no field.
            const size_t      start = line.find_first_not_of(' ');
            const std::string key   = start < colon ? line.substr(start, colon - start) : std::string();
            const std::string value = line.substr(colon + 3);
            // A key that occurs more than once keeps its last value. Fields that are not found
            // keep the defaults of SaveHeaderFields, so a save without a readable header is still
            // listed.
            if (key == "Game Type") {
                fields.game_type = value;
            } else if (key == "KXM Title") {
                fields.title = value;
            } else if (key == "KXM Path") {
                // Only the start of the path decides between campaign and skirmish, compared
                // without regard to ASCII case.
                fields.campaign = plat::ascii_istarts_with(value, "campaign\\");
            }
        }
    }
    return fields;
}

}  // namespace

SaveHeaderFields read_save_header_fields(const std::string& path) {
    return read_header(path);
}

std::vector<SaveEntry> scan_saves_in(const std::string& folder, const char* extension) {
    std::vector<SaveEntry> out;
    // Hidden files too: the engine's lists leave them out, the dialog shows every file of the kind.
    for (const SaveFolderFile& file : save_folder_files(folder, extension, true)) {
        SaveEntry entry;
        entry.path       = file.path;
        // Cuts at the last dot only, so "a.b.sng" is listed as "a.b". A name without a dot is kept
        // whole.
        entry.name       = file.file_name.substr(0, file.file_name.find_last_of('.'));
        entry.last_write = file.file_time;
        // A pipe or a device is listed without being opened.
        SaveHeaderFields fields = file.regular ? read_header(entry.path) : SaveHeaderFields{};
        entry.title             = std::move(fields.title);
        entry.game_type         = std::move(fields.game_type);
        entry.campaign          = fields.campaign;
        out.push_back(std::move(entry));
    }
    // Equal times by name: the list stays the same between scans.
    std::sort(out.begin(), out.end(), [](const SaveEntry& a, const SaveEntry& b) {
        // The newest save comes first, so the front end's default selection after a change of tab,
        // position 0, is the latest one.
        return a.last_write != b.last_write ? a.last_write > b.last_write : a.name < b.name;
    });
    return out;
}

// The selection is left alone here, so a caller that rescans with the dialog open must bring it
// back into range, as delete_selected_save does.
void scan_saves() {
    // Cleared before the folder is looked up: without a folder path the list ends empty instead of
    // showing the former entries.
    dialog.entries.clear();
    char folder[kMaxClassicPath];
    if (save_folder_path(local_player_name, folder, sizeof folder, false) == 0) {
        return;
    }
    dialog.entries = scan_saves_in(plat::classic_to_native(folder), save_file_extension());
}

// The result keeps the order of the entries, so the newest save also comes first within a tab.
std::vector<int32_t> filter_saves_by_tab(const std::vector<SaveEntry>& entries, int32_t tab) {
    std::vector<int32_t> out;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Tab 0 keeps everything, tab 1 the campaign saves and tab 2 the others. For tab 2 and a
        // skirmish save both sides are false, so they are equal and the entry stays.
        if (tab == 0 || (tab == 1) == entries[i].campaign) {
            out.push_back(int32_t(i));
        }
    }
    return out;
}

// Drops what the dialog does not take in a file name: bytes from 128 up, the characters listed
// below and NUL. Only the newly typed text passes through here, not the name already in the field.
std::string filter_typed_name(std::string_view typed, bool field_empty) {
    std::string out;
    for (const char c : typed) {
        const auto byte = uint8_t(c);
        if (byte >= 128 || std::strchr("\\/:*?\"<>|", c) != nullptr || c == '\0') {
            continue;
        }
        // A name may not begin with a space. Typing " a b" into an empty field gives "a b", while
        // the same text typed after other letters keeps its first space.
        if (c == ' ' && field_empty && out.empty()) {
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// A campaign save shows just that word. A skirmish adds the game type and the title where the
// header had them, and a missing part leaves no separator behind.
std::string save_subtitle(const SaveEntry& entry) {
    if (entry.campaign) {
        return translate("Campaign");
    }
    std::string out = translate("Skirmish");
    if (!entry.game_type.empty()) {
        out += kDot + entry.game_type;
    }
    if (!entry.title.empty()) {
        out += kDot + entry.title;
    }
    return out;
}

std::string save_time_text(const SaveEntry& entry) {
    // Whole seconds, rounded down also before 1970.
    const int64_t ns      = entry.last_write;
    // Division rounds towards zero, so a negative remainder takes off one more second: -1 ns gives
    // 0 - 1 = -1, while 1500000000 ns gives 1.
    const int64_t seconds = ns / 1000000000 - (ns % 1000000000 < 0 ? 1 : 0);
    return translate_format("Saved {0}", {format_file_time(seconds)});
}

int32_t load_save_row_room(float box_height, bool save_mode) {
    // Takes the height of the fixed parts off the box, with the name field's 76 in save mode, and
    // divides by 82 for a row. A box of 925 leaves 714 and shows 8 rows; in save mode 638 are
    // left, for 7.
    const float room = box_height - 75 - 120 - 16 - (save_mode ? 76.0f : 0.0f);
    // A box too low for one row still shows the selected one first.
    return std::max<int32_t>(1, int32_t(room / 82));
}

// Scrolls just far enough to keep the selected row as the last whole one. With 8 rows, selection
// 10 starts the list at row 3 and shows 3 to 10. A selection of -1 starts it at 0.
int32_t load_save_first_row(int32_t selection, int32_t rows) {
    return selection < rows ? 0 : selection - rows + 1;
}

// Sets no mode and relies on the default that the reset in open_with_scan leaves. It does not
// pause a game either.
void open_load_dialog_front() {
    open_with_scan();
}

void open_load_save_in_game(bool save) {
    open_with_scan();
    dialog.mode = save ? kLoadSaveGameSave : kLoadSaveGameLoad;
    // Saving opens with no row selected and the last saved name in the field, so saving again
    // under it takes one Enter and the replace question.
    if (save) {
        dialog.selection = -1;
        dialog.name      = dialog.last_save_name;
    }
    // A game that is already paused is left alone and the flag is not set, so closing will not end
    // someone else's pause. If the dialog is opened again during its own pause, the flag simply
    // stays set.
    if (game_running && !multiplayer_game && !is_game_paused()) {
        pause_game();
        paused_game = true;
    }
}

// A request or question still pending is dropped, so it cannot be acted on after the dialog is
// gone. Entries, the typed name and the loaded flag stay until the next opening or reset.
void close_load_save_dialog() {
    dialog.open            = false;
    dialog.confirm_delete  = false;
    dialog.confirm_replace = false;
    dialog.request         = kLoadSaveNoRequest;
    if (paused_game) {
        // Cleared before the game resumes, so the dialog ends its pause once only, however often
        // it is closed.
        paused_game = false;
        resume_game(true);
    }
}

bool is_load_save_open() {
    return dialog.open;
}

// Set by a successful start from the front end. Closing leaves it, so it can be asked for after
// the dialog has gone; the next opening or load_save_reset clears it.
bool was_save_loaded() {
    return dialog.loaded;
}

// A position only has meaning within one tab's list, so a new tab needs a new selection. Saving
// selects no row, and the typed name stays. Loading takes the first row, which load_save_dialog
// turns into -1 when the tab is empty.
void layout_save_tab(int32_t tab) {
    dialog.tab       = tab;
    dialog.selection = dialog.mode == kLoadSaveGameSave ? -1 : 0;
}

// The position is stored unchecked; its readers test it with selection_valid. An earlier failure
// message goes away, since it spoke of another choice.
void select_save(int32_t position) {
    dialog.selection = position;
    dialog.message.clear();
    const std::vector<int32_t> list = tab_list();
    if (dialog.mode == kLoadSaveGameSave && selection_valid(list)) {
        // Cut to the same byte limit that the name field is given, so a longer file name cannot
        // enter the field whole.
        dialog.name = dialog.entries[size_t(list[size_t(position)])].name.substr(0, kLoadSaveNameBytes);
    }
}

void load_selected_save() {
    const SaveEntry* entry = selected_entry();
    if (entry == nullptr) {
        return;
    }
    // Over a game the load is only asked for here, in the middle of a frame's layout;
    // run_load_save_request performs it before the next frame begins. The name is copied so that
    // the request does not depend on the selection.
    if (dialog.mode == kLoadSaveGameLoad) {
        dialog.request      = kLoadSaveAskLoad;
        dialog.pending_name = entry->name;
        return;
    }
    if (dialog.mode != kLoadSaveFrontLoad) {
        return;
    }
    // The engine checks the whole file before it stops anything for it, and a refused one leaves the
    // program's state as it was.
    const std::string path = entry->path;
    if (start_saved_game_file(path.c_str())) {
        front_log("load game: %s\n", path.c_str());
        close_load_save_dialog();
        // A failed start does not come this way: the dialog stays open with the reason as its
        // message.
        dialog.loaded = true;
    } else {
        // Kept before the file is looked at again for its own reason, which may set the engine's text anew.
        const char*       text = saved_game_error();
        const std::string why  = text != nullptr ? text : "";
        refuse_load(path, why);
    }
}

void save_under_name() {
    std::string name = dialog.name;
    // Trailing spaces are cut here and not while typing, since a space at the end may be followed
    // by another word. The field itself keeps them.
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    if (name.empty()) {
        return;
    }
    dialog.pending_name = name;
    // Searches the entries of all tabs, not just the shown one, and ignores ASCII case: typing
    // "ALPHA" with a save "Alpha" in the list raises the replace question.
    for (const SaveEntry& e : dialog.entries) {
        if (plat::ascii_iequal(e.name, name)) {
            dialog.confirm_replace = true;
            return;
        }
    }
    // Carried out by the next layer_draw through run_load_save_request.
    dialog.request = kLoadSaveAskSave;
}

// Returns true when the load or save succeeded and the dialog has closed. On failure it stays
// open, with a message or the replace question where the result calls for one.
bool run_load_save_request() {
    const int32_t request = dialog.request;
    // Taken off before it is carried out, so a request that fails is not tried again each frame.
    dialog.request        = kLoadSaveNoRequest;
    if (request == kLoadSaveAskLoad) {
        if (load_saved_game_by_name(dialog.pending_name.c_str())) {
            front_log("load game: %s, from the game menu\n", dialog.pending_name.c_str());
            close_load_save_dialog();
            return true;
        }
        // Loading went by name, but the reason needs the file, so the path is looked up among the
        // entries. If none has the name the path stays empty, which refusal_of reports as a file
        // that cannot be opened.
        std::string path;
        for (const SaveEntry& e : dialog.entries) {
            path = e.name == dialog.pending_name ? e.path : path;
        }
        refuse_load(path, {});
        return false;
    }
    if (request != kLoadSaveAskSave && request != kLoadSaveAskReplace) {
        return false;
    }
    // The second argument is 1 only after the player has agreed to replace the save.
    switch (request_save(dialog.pending_name.c_str(), request == kLoadSaveAskReplace ? 1 : 0)) {
        case 0:
            front_log("save game: %s\n", dialog.pending_name.c_str());
            dialog.last_save_name = dialog.pending_name;
            close_load_save_dialog();
            return true;
        case 1:
            // The name turned out to be taken although save_under_name found no match in the list.
            // The same question is raised, and agreeing sends the request again as a replacement.
            dialog.confirm_replace = true;
            return false;
        case 2:
            dialog.message =
                translate("The profile has 128 saved games, the most it keeps. Delete one to save another.");
            return false;
        case 3:
            dialog.message = translate("A file cannot be named that. Try another name.");
            return false;
        case 4:
            dialog.message = translate("The save of that name could not be replaced.");
            return false;
        default:
            return false;
    }
}

void delete_selected_save() {
    // The question is closed before anything can fail, so a failed deletion shows its message and
    // not the question again.
    dialog.confirm_delete  = false;
    const SaveEntry* entry = selected_entry();
    if (entry == nullptr) {
        return;
    }
    // The listed file itself: its extension may be in another case than the kind's ("A.SNG" copied in),
    // and a file beside it whose name differs only in case is another save.
    const std::string path = entry->path;
    // Here zero means failure, unlike read_saved_game_record, where zero is success.
    if (delete_saved_game_file(path.c_str()) == 0) {
        dialog.message = translate("That save could not be deleted.");
        return;
    }
    front_log("load game: %s deleted\n", path.c_str());
    scan_saves();
    const int32_t count = int32_t(tab_list().size());
    // The selection keeps its position, so the following save moves into it. After the last of
    // five rows is deleted, 4 becomes 3; after the only one, 0 becomes -1.
    if (dialog.selection >= count) {
        dialog.selection = count - 1;
    }
}

// Returns whether the dialog was open when called, not whether a key did something, so it is true
// also for a key without a meaning here.
bool load_save_keys() {
    if (!dialog.open) {
        return false;
    }
    // With a question up, only Escape is handled here, as a refusal. The answer letters go to
    // front_message_box, and the list keys must not move the selection the delete question is
    // about.
    if (dialog.confirm_delete || dialog.confirm_replace) {
        if (ui_key_pressed(kKeyEscape)) {
            dialog.confirm_delete  = false;
            dialog.confirm_replace = false;
        }
        return true;
    }
    const int32_t count = int32_t(tab_list().size());
    // The arrows come before the test for save mode and so work in both modes. The list does not
    // wrap, and from -1, nothing selected, Down goes to the first row.
    if (ui_key_pressed(kKeyDown)) {
        if (dialog.selection + 1 < count) {
            select_save(dialog.selection + 1);
        }
    } else if (ui_key_pressed(kKeyUp)) {
        if (dialog.selection > 0) {
            select_save(dialog.selection - 1);
        }
    } else if (dialog.mode == kLoadSaveGameSave) {
        // Enter is the name field's: it answers once it has taken the letters typed in the same frame.
        if (ui_key_pressed(kKeyEscape)) {
            close_load_save_dialog();
        }
    } else if (ui_key_pressed('L') || ui_key_pressed(kKeyEnter)) {
        load_selected_save();
    } else if (ui_key_pressed('D')) {
        if (count > 0) {
            dialog.confirm_delete = true;
        }
    } else if (ui_key_pressed('C') || ui_key_pressed(kKeyEscape)) {
        close_load_save_dialog();
    }
    return true;
}

void layout_save_name_field(bool focused) {
    PortUiInput& in = ui_frame_input();
    // The frame's Backspaces keep their places among the characters the filter leaves.
    for (size_t& at : in.backspaceAt) {
        // Each place becomes the length of the filtered text before it. With "a?b" typed and a
        // Backspace at 3, the filter leaves "ab" and the place becomes 2. This must run before
        // in.typed is filtered below, because the places count characters of the unfiltered text.
        at = filter_typed_name(std::string_view(in.typed).substr(0, std::min(at, in.typed.size())),
                               dialog.name.empty())
                 .size();
    }
    in.typed            = filter_typed_name(in.typed, dialog.name.empty());
    PortUiElement row   = ui_decl("lgnamerow", 0);
    row.layout.width    = ui_grow();
    row.layout.alignY   = kUiAlignCentre;
    row.layout.childGap = uint16_t(ui_px(ui_scale(12)));
    ui_open(row);
    ui_text(translate("Save as"), kFontBold, ui_scale(18), 0, themed(0x66D5FE, 1), -1, 0, kUiWrapNever);
    PortUiElement field = ui_decl("lgname", 0);
    field.layout.width  = ui_grow();
    field.layout.height = ui_fixed(ui_font_size(52));
    // The field reads the frame's input, so the filtering above has to come first. A true result
    // means Enter, and dialog.name then already holds this frame's letters.
    const bool entered =
        ui_text_field(field, dialog.name, kLoadSaveNameBytes, translate("A name for the save"), focused);
    ui_close();
    if (entered) {
        save_under_name();
    }
}

void load_save_dialog() {
    if (!dialog.open) {
        return;
    }
    const bool  save_mode = dialog.mode == kLoadSaveGameSave;
    const float unit      = ui_font_size(1);
    // The screen is measured in design units, so the limits below hold at any scale. With 1920 by
    // 1080 units the box is 1545 wide, its most, and 1080 - 220 = 860 high.
    const float area_w    = float(ui_screen_width()) / unit;
    const float area_h    = float(ui_screen_height()) / unit;
    const float box_w     = std::min(1545.0f, area_w - 160);
    const float box_h     = std::min(925.0f, area_h - 220);
    const bool  scrim     = ui_modal_box("lgdlg", box_w, box_h, 150, 70);
    ui_dialog_title(translate(save_mode ? "SAVE GAME" : "LOAD GAME"));

    PortUiElement body   = ui_decl("lgbody", 0);
    body.layout.width    = ui_grow();
    body.layout.height   = ui_grow();
    body.layout.childGap = uint16_t(ui_px(ui_scale(24)));
    ui_open(body);
    PortUiElement tabs    = ui_decl("lgtabs", 0);
    tabs.layout.width     = ui_fixed(ui_font_size(320));
    tabs.layout.direction = kUiTopToBottom;
    tabs.layout.childGap  = uint16_t(ui_px(ui_scale(12)));
    ui_open(tabs);
    paint_tab(0, "All Saves");
    paint_tab(1, "Campaign");
    paint_tab(2, "Skirmish");
    ui_close();

    PortUiElement well    = ui_decl("lgwell", 0);
    well.layout.width     = ui_grow();
    well.layout.height    = ui_grow();
    well.layout.padding   = ui_padding(ui_scale(8), ui_scale(8), ui_scale(8), ui_scale(8));
    well.layout.childGap  = uint16_t(ui_px(ui_scale(4)));
    well.layout.direction = kUiTopToBottom;
    well.clip.vertical    = true;
    ui_panel_look(well, 2);
    ui_open(well);
    const std::vector<int32_t> list  = tab_list();
    const int32_t              count = int32_t(list.size());
    // A click on a tab or a rescan can leave the selection past the end of the list. An empty list
    // gives -1.
    if (dialog.selection >= count) {
        dialog.selection = count - 1;
    }
    if (list.empty()) {
        layout_empty_list(!save_mode);
    } else {
        const int32_t rows  = load_save_row_room(box_h, save_mode);
        const int32_t first = load_save_first_row(dialog.selection, rows);
        // The well clips what does not fit: rows past the first shown ones and one more (a part row) would
        // only be laid out to be cut away, and a folder of thousands of saves would cost frames.
        const int32_t last = std::min(count, std::max(first, 0) + rows + 1);
        // The list and its bounds are fixed before the loop, so a click that moves the selection
        // does not change which rows this frame lays out.
        for (int32_t i = std::max(first, 0); i < last; ++i) {
            layout_row(i, dialog.entries[size_t(list[size_t(i)])], save_mode);
        }
    }
    ui_close();
    ui_close();

    if (save_mode) {
        // The field loses its focus while a question is up, so the answer's letter does not end up
        // in the name.
        layout_save_name_field(!dialog.confirm_delete && !dialog.confirm_replace);
    }

    PortUiElement buttons   = ui_decl("lgbuttons", 0);
    buttons.layout.width    = ui_grow();
    buttons.layout.childGap = uint16_t(ui_px(ui_scale(12)));
    buttons.layout.alignY   = kUiAlignCentre;
    ui_open(buttons);
    // Worked out again because a row clicked above may have changed the selection in this frame.
    const bool valid = selection_valid(tab_list());
    // The buttons get their letters only when loading, for the same reason load_save_keys ignores
    // them when saving. Saving needs a name, loading a list that is not empty.
    const bool primary =
        save_mode ? ui_button(sized("lgload", 0, 275, 52), translate("Save"), 0, true, !dialog.name.empty())
                  : ui_button(sized("lgload", 0, 275, 52), translate("Load"), 'L', true, !list.empty());
    const bool remove =
        ui_button(sized("lgdelete", 0, 200, 52), translate("Delete"), save_mode ? 0 : 'D', false, valid);
    const bool close = ui_button(sized("lgclose", 0, 200, 52),
                                 translate(dialog.mode == kLoadSaveFrontLoad ? "Close" : "Cancel"),
                                 save_mode ? 0 : 'C', false, true);
    ui_close();

    PortUiElement footer = ui_decl("lgfooter", 0);
    footer.layout.width  = ui_grow();
    ui_open(footer);
    if (!dialog.message.empty()) {
        text(dialog.message, kFontText, 15, themed(0xFFE490, 1));
    }
    ui_spacer();
    text(translate_format("Saves of {0}", {player_name()}) + kDot +
             translate(expansion_mode != 0 ? "Ashen Rim" : "Dunmarrow"),
         kFontText, 15, themed(0x8DBFEA, 1));
    ui_close();
    ui_close();  // the box

    // Answers and buttons are acted on after the box is laid out, since deleting rebuilds the
    // entries that the rows refer to. An open question goes first in this chain, so a button
    // pressed in the same frame is passed over. Testing valid is what allows selected_entry to be
    // used without a null check.
    if (dialog.confirm_delete && valid) {
        const std::string title    = translate_format("Delete {0}?", {selected_entry()->name});
        const char* const labels[] = {translate("Delete"), translate("Cancel")};
        const int32_t     answer   = front_message_box(
                  title.c_str(), translate("The saved game is deleted. Your campaign progress stays."), labels,
                  "DC", 2);
        // The answer is the place of the label: 0 for the first, 1 for the second. Other values
        // mean no answer yet, and the question is put again next frame.
        if (answer == 0) {
            delete_selected_save();
        } else if (answer == 1) {
            dialog.confirm_delete = false;
        }
    } else if (dialog.confirm_replace) {
        const std::string title    = translate_format("Replace {0}?", {dialog.pending_name});
        const char* const labels[] = {translate("Replace"), translate("Cancel")};
        const int32_t     answer   = front_message_box(
                  title.c_str(), translate("A saved game of that name is there already. Saving replaces it."),
                  labels, "RC", 2);
        if (answer == 0) {
            // dialog.pending_name still holds the name the question was about, so the request
            // needs nothing else.
            dialog.request         = kLoadSaveAskReplace;
            dialog.confirm_replace = false;
        } else if (answer == 1) {
            dialog.confirm_replace = false;
        }
    } else if (primary) {
        if (save_mode) {
            save_under_name();
        } else {
            load_selected_save();
        }
    } else if (remove) {
        dialog.confirm_delete = true;
    } else if (close || scrim) {
        close_load_save_dialog();
    }
}

// --- over the game ----------------------------------------------------------------------------------------
namespace {

// An in-game dialog belongs to its game (state 3): once that game has ended it closes, so that it never
// holds the input of the screens after it.
bool open_over_game() {
    if (dialog.open && dialog.mode != kLoadSaveFrontLoad && program_state != 3) {
        close_load_save_dialog();
    }
    // False for the front end's load dialog, which this layer neither draws nor feeds with input.
    return dialog.open && dialog.mode != kLoadSaveFrontLoad;
}

bool layer_active() {
    return open_over_game();
}

// One kit frame over the game each presented frame: first the request the last frame's click asked for,
// then the keys and the layout.
bool layer_draw(uint32_t, uint32_t, float, float, float, float) {
    if (!open_over_game()) {
        return false;
    }
    // The result is not needed: dialog.open, tested below, tells whether the request closed the
    // dialog.
    run_load_save_request();
    PortUiInput& in = ui_frame_input();
    // Comes after the request and before load_save_keys, so the key press that opened the dialog
    // cannot also choose or close something in it.
    if (fresh) {
        in.keys.clear();
        in.typed.clear();
        fresh = false;
    }
    if (!dialog.open) {
        // The request above has just closed the dialog. The input gathered for it is dropped, so
        // it is not left over for the kit's next user.
        ui_input_clear();
        return false;
    }
    ui_frame_reset();
    ui_begin_frame(in.pointerX, in.pointerY, ui_pointer_down());
    front_layout_begin(nullptr);
    PortUiElement root = ui_decl("lgroot", 0);
    root.layout.width  = ui_grow();
    root.layout.height = ui_grow();
    ui_open(root);
    // Keys are handled before the layout, so a moved selection or a closed dialog shows in this
    // same frame.
    load_save_keys();
    load_save_dialog();
    ui_close();
    front_layout_end();
    ui_end_layout();
    // Input gathers between frames and is cleared once used, so a key press or click counts in one
    // frame only.
    ui_input_clear();
    return true;
}

// While open the dialog takes the pointer, the keys and the text, so that nothing reaches the game under
// it; the window's other messages pass.
bool layer_input(uint32_t message, uint64_t wparam, int64_t lparam) {
    if (!open_over_game()) {
        return false;
    }
    const bool pointer = message >= plat::kMsgMouseMove && message <= plat::kMsgMouseWheel;
    const bool keys    = message == plat::kMsgKeyDown || message == plat::kMsgKeyUp ||
                      message == plat::kMsgChar || message == plat::kMsgSysChar ||
                      message == plat::kMsgSysKeyDown;
    if (!pointer && !keys) {
        return false;
    }
    // The kit is asked first, so it sees each pointer and key message. Those are then kept from
    // the game whatever it answers, except a system key press, which passes on when the kit has no
    // use for it; Alt+F4 arrives that way.
    return ui_input_message(message, wparam, lparam) || pointer || message != plat::kMsgSysKeyDown;
}

const LayerDescriptor       kLoadSaveLayer           = {"loadsave",    860,     kLayerMenuOverGame,
                                                        &layer_active, nullptr, &layer_draw,
                                                        &layer_input,  nullptr, nullptr,
                                                        nullptr,       nullptr};
// The layer registers itself during static initialisation, and the constant exists only to run
// that call. The descriptor is handed over by address, so it has static lifetime and is defined
// before this line.
[[maybe_unused]] const bool kLoadSaveLayerRegistered = register_layer(&kLoadSaveLayer);

}  // namespace
