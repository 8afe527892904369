/*
 * Runs the settings dialog as an edit of pending values: settings_open copies each row's current
 * value into an opening and a pending array, the controls change the pending one, and
 * settings_accept hands the differences to the rows' setters, while settings_close leaves them
 * unapplied. Every frame settings_dialog lays out the box, and settings_keys handles its keys.
 * Over a game, Accept only sets a flag, and settings_accept_deferred does the work later. The
 * question boxes are a separate state in record.box, run by settings_confirmations even when the
 * dialog is closed, since the restart and display questions follow the close.
 */
#include "port/front/port_front_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/program_state.h"
#include "port/base/port_front_log.h"
#include "port/base/port_settings.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_settings_state.h"
#include "port/front/port_function_keys.h"
#include "port/front/port_message_box.h"
#include "port/front/port_notes.h"
#include "port/front/port_settings_events.h"
#include "port/front/port_settings_table.h"
#include "port/front/port_theme.h"
#include "port/front/port_theme_editor.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"

namespace {

constexpr int32_t kEscape                = 27;
constexpr int32_t kDisplayKindBorderless = 2;
constexpr int32_t kEnter                 = 13;
// Depths: the backdrop, the box, what floats in the box; the drop-down lists and notes float above.
constexpr int16_t kBackdrop = 60;
constexpr int16_t kBox      = 61;
constexpr int16_t kInBox    = 62;

// The one instance shared by the layout, the keys, the confirmations and the accessors. It holds
// the dialog's view state; the opening and pending values live in settings_dialog_state.
SettingsDialogRecord record;
// Kept outside the record, so settings_dialog_reset does not clear it. It may be null, which
// settings_confirmations checks before calling.
void (*mod_channel_answer)(bool allowed) = nullptr;

float units(float v) {
    return ui_px(ui_scale(v));
}

// Null on either side compares as unequal, even when both are null, so rows or tabs without an id
// never match.
bool is(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

SettingsDialogState& table_state() {
    return settings_dialog_state();
}

int32_t tab_of(const char* id) {
    for (int32_t i = 0; i < kSettingTabCount; ++i) {
        if (is(setting_tabs()[i].id, id)) {
            return i;
        }
    }
    return -1;
}

const SettingTab& current_tab() {
    return setting_tabs()[record.tab];
}

int32_t theme_row() {
    for (int32_t i = 0; i < kSettingRowCount; ++i) {
        if (setting_row(i)->kind == kSettingKindTheme) {
            return i;
        }
    }
    return 0;
}

bool on_hud_tab() {
    return is(current_tab().id, "hud");
}

// Estimated heights, used only to balance the two columns. The theme row reads its pending value,
// so choosing the custom theme raises it from 260 to 760 and can move rows to the other column
// while the dialog is open.
int32_t row_height(int32_t index) {
    const SettingRow& row = *setting_row(index);
    switch (row.kind) {
        case kSettingKindToggle:
            return 44;
        case kSettingKindSlider:
            return row.has_switch ? 120 : 110;
        case kSettingKindSteps:
            return 110;
        case kSettingKindTheme:
            return std::lround(table_state().pending[index].value) == kThemeCustom ? 760 : 260;
        case kSettingKindHeading:
            return 50;
        default:
            return 90;
    }
}

std::string trimmed_folder(std::string folder) {
    // A drive's root keeps its backslash.
    while (folder.size() >= 4 && (folder.back() == '\\' || folder.back() == '/')) {
        folder.pop_back();
    }
    return folder;
}

std::string stored_text(const char* key) {
    std::string text;
    settings_get_text("vantrell", key, text);
    return text;
}

// Resets whatever depends on the pointer or on one row being in use. Both opening and closing call
// it, so a key capture or an open list cannot carry over to the next time the dialog is shown.
void clear_transient() {
    record.key_capture_row = -1;
    record.hovered_note    = -1;
    record.open_dropdown   = -1;
    record.dragged_slider  = -1;
}

// The tab's key letter marked in its translated title: the first character equal to it in either case.
int32_t title_hotkey(const char* title, char key) {
    // Returns 0 when the translated title lacks the letter, which leaves the button unmarked. The
    // key still switches the tab, because settings_keys reads it from the tab table and not from
    // the title.
    return hotkey_index(title, static_cast<unsigned char>(key)) >= 0 ? key : 0;
}

void layout_tabs() {
    for (int32_t i = 0; i < kSettingTabCount; ++i) {
        const SettingTab& tab  = setting_tabs()[i];
        // Tabs are placed at a fixed pitch of 75: the third one, with index 2, sits at 87 + 150 =
        // 237 from the top of the box.
        PortUiElement     item = ui_floating_decl("settab", static_cast<uint32_t>(i), units(35),
                                                  units(87 + 75 * static_cast<float>(i)), kInBox, 0, 0);
        item.floating.attachTo = kUiAttachParent;
        item.layout.width      = ui_fixed(units(341));
        item.layout.height     = ui_fixed(units(50));
        const char* title      = translate(tab.title);
        if (ui_button(item, title, title_hotkey(title, tab.key), i == record.tab, true) && i != record.tab) {
            record.tab           = i;
            // The open list belongs to a row of the tab being left. The key route in settings_keys
            // needs no such line, as it never gets to the tabs while a list is open.
            record.open_dropdown = -1;
        }
    }
}

void layout_columns(const std::vector<int32_t>& rows) {
    const size_t  split  = settings_split_columns(rows);
    PortUiElement pair   = ui_decl("setcols", 0);
    pair.layout.width    = ui_grow();
    pair.layout.height   = ui_grow();
    pair.layout.padding  = ui_padding(ui_scale(30), ui_scale(30), ui_scale(30), ui_scale(30));
    pair.layout.childGap = static_cast<uint16_t>(units(40));
    ui_open(pair);
    // Remembered for settings_dialog, which looks up the hovered row here to find out which column
    // its note belongs to.
    record.first_column.assign(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(split));
    for (int32_t c = 0; c < 2; ++c) {
        PortUiElement column    = ui_decl("setcol", static_cast<uint32_t>(c));
        column.layout.width     = ui_grow();
        column.layout.direction = kUiTopToBottom;
        ui_open(column);
        const size_t from = c == 0 ? 0 : split;
        const size_t to   = c == 0 ? split : rows.size();
        for (size_t i = from; i < to; ++i) {
            setting_row_draw(rows[i]);
        }
        ui_close();
    }
    ui_close();
}

// Does nothing while a question box is up. Over a game it only records the wish, so the setters
// run when settings_accept_deferred is called and not in the middle of the dialog's frame.
void accept_or_defer() {
    if (record.box != kSettingsBoxNone) {
        return;
    }
    if (table_state().over_game) {
        record.deferred_accept = true;
    } else {
        settings_accept();
    }
}

// Changes pending values only, for the rows of the current tab that are not locked. Nothing
// reaches a setter until Accept, so Cancel still undoes the restoring of these rows.
void restore_defaults() {
    SettingsDialogState& state = table_state();
    if (on_hud_tab()) {
        settings_hud_tab_restored.raise({});
    }
    for (int32_t i = 0; i < kSettingRowCount; ++i) {
        const SettingRow& row = *setting_row(i);
        if (!is(row.tab, current_tab().id) || setting_locked_in_game(row)) {
            continue;
        }
        state.pending[i] = {row.default_value, true};
        // The display itself is kept apart from the row's value, so it is restored separately.
        // Without any borderless display on offer, the pending display is left as it was.
        if (row.special == 5 && !settings_displays().offered[kDisplayKindBorderless].empty()) {
            // The first monitor at its desktop size.
            state.pending_display = settings_displays().offered[kDisplayKindBorderless].front();
        }
        // The custom colours are also held outside the row values and would otherwise survive the
        // restore.
        if (row.kind == kSettingKindTheme) {
            record.pending_theme = {0x3FBFA0, 0xFF7AB8, 0x04100E, 1};
        }
    }
}

// Shared by the settings and the mod restart questions; drop_option is handed on with the event
// when a restart is chosen. During a game a single OK button only acknowledges the text and raises
// no event.
void restart_box(const std::string& text, const char* drop_option) {
    // No restart is offered during a game.
    const bool in_game = program_state == 3;
    if (in_game) {
        static const char* const kOk[] = {"OK"};
        const char*              ok[]  = {translate(kOk[0])};
        const int32_t answer           = message_box(translate("Restart Vantrell"), text.c_str(), ok, "O", 1);
        if (answer >= 0 || ui_key_pressed(kEscape) || ui_key_pressed(kEnter)) {
            record.box = kSettingsBoxNone;
        }
        return;
    }
    const char*   buttons[] = {translate("Restart now"), translate("Later")};
    const int32_t answer    = message_box(translate("Restart Vantrell"), text.c_str(), buttons, "RL", 2);
    if (answer == 0) {
        // The box is cleared before the event is raised, so a handler that puts up another box
        // does not have it wiped afterwards.
        record.box = kSettingsBoxNone;
        settings_restart_chosen.raise({drop_option});
    } else if (answer == 1 || ui_key_pressed(kEscape) || ui_key_pressed(kEnter)) {
        record.box = kSettingsBoxNone;
    }
}

// Ends the display question one way or the other. A restart question that settings_accept also
// wanted to ask has been waiting in first_restart, and comes up now.
void display_done(bool keep) {
    if (keep) {
        display_choice_kept.raise({record.display_kind, table_state().pending_display});
    } else {
        display_choice_reverted.raise({});
    }
    record.box = record.first_restart >= 0 ? kSettingsBoxRestart : kSettingsBoxNone;
}

}  // namespace

SettingsDialogRecord& settings_record() {
    return record;
}

// Returns false and keeps the current tab when the id is unknown or null.
bool settings_set_tab(const char* tab_id) {
    const int32_t tab = tab_of(tab_id);
    if (tab < 0) {
        return false;
    }
    record.tab = tab;
    return true;
}

// A null or unknown tab_id reopens the dialog on the tab last shown, as record.tab is kept between
// openings. Calling this while the dialog is open starts the edit again from the current values.
void settings_open(bool over_game, const char* tab_id) {
    SettingsDialogState& state = table_state();
    state.over_game            = over_game;
    record.deferred_accept     = false;
    if (tab_id != nullptr) {
        settings_set_tab(tab_id);
    }
    for (int32_t i = 0; i < kSettingRowCount; ++i) {
        // Both arrays start equal; settings_accept later compares them to tell which rows the user
        // changed.
        state.opening[i] = state.pending[i] = setting_current_value(*setting_row(i));
    }
    record.opening_theme = record.pending_theme = theme_read_custom();
    picker_reset();
    state.pending_display  = settings_displays().saved;
    state.opening_display  = state.pending_display;
    std::string folders[3] = {stored_text("classic"), stored_text("vividset"), stored_text("modsFolder")};
    for (int32_t i = 0; i < 3; ++i) {
        // Trimmed the same way on both sides, so a stored trailing backslash does not count as a
        // change.
        state.opening_folder[i] = state.pending_folder[i] = trimmed_folder(folders[i]);
    }
    clear_transient();
    record.key_message_row = -1;
    record.key_message.clear();
    for (std::string& message : record.folder_message) {
        message.clear();
    }
    settings_folder_forget();
    record.box = kSettingsBoxNone;
    state.open = true;
    front_log("settings: open on %s%s", current_tab().id, over_game ? ", over the game" : "");
    settings_dialog_opened.raise({});
}

bool settings_is_open() {
    return table_state().open;
}
// Also checks that the dialog is open, so the flag has no meaning on its own.
bool settings_over_game() {
    return table_state().open && table_state().over_game;
}
bool settings_accept_waiting() {
    return record.deferred_accept;
}
int32_t settings_current_tab() {
    return record.tab;
}
int32_t settings_confirmation_state() {
    return record.box;
}
const std::vector<int32_t>& settings_first_column() {
    return record.first_column;
}
int32_t settings_hovered_note() {
    return record.hovered_note;
}
int32_t settings_open_dropdown() {
    return record.open_dropdown;
}
int32_t settings_dropdown_first() {
    return record.drop_first;
}
int32_t settings_first_restart_row() {
    return record.first_restart;
}
int32_t settings_key_capture_row() {
    return record.key_capture_row;
}
int32_t settings_key_message_row() {
    return record.key_message_row;
}
const std::string& settings_key_message() {
    return record.key_message;
}
PortThemeColours& settings_pending_custom_theme() {
    return record.pending_theme;
}
const std::string& settings_folder_message(int32_t at) {
    // A static empty string, because the function returns a reference and needs something lasting
    // to refer to when the index is outside 0 to 2.
    static const std::string none;
    return at >= 0 && at < 3 ? record.folder_message[at] : none;
}

// Lists the rows of a tab in table order, except that rows not available now are moved to the end
// under a heading. The HUD tab keeps all of its rows in place. The heading row is skipped in the
// loop and added only if something is held back. A tab index out of range is clamped.
std::vector<int32_t> settings_tab_rows(int32_t tab) {
    std::vector<int32_t> rows, held;
    const char*          id  = setting_tabs()[std::clamp(tab, 0, kSettingTabCount - 1)].id;
    const bool           hud = is(id, "hud");
    for (int32_t i = 0; i < kSettingRowCount; ++i) {
        const SettingRow& row = *setting_row(i);
        if (i == kSettingHeadingRow || !is(row.tab, id)) {
            continue;
        }
        (hud || setting_available(row) ? rows : held).push_back(i);
    }
    if (!held.empty()) {
        rows.push_back(kSettingHeadingRow);
        rows.insert(rows.end(), held.begin(), held.end());
    }
    return rows;
}

// Returns the index of the first row of the second column. Heights 44, 110, 90 and 90 make 334,
// half of that is 167, and the running sum is 44, 154 and 244, so the split falls at index 3. An
// empty list returns 0, and a single row stays in the first column.
size_t settings_split_columns(const std::vector<int32_t>& rows) {
    int32_t total = 0;
    for (const int32_t row : rows) {
        total += row_height(row);
    }
    const int32_t half   = total / 2;
    int32_t       placed = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int32_t h = row_height(rows[i]);
        // A heading that would reach the halfway mark starts the second column, so it is not left
        // at the foot of the first with its rows elsewhere. For 110, heading 50 and 90, half is
        // 125 and 110 + 50 passes it, so the split is at index 1.
        if (placed >= half || (rows[i] == kSettingHeadingRow && placed + h >= half)) {
            return i;
        }
        placed += h;
    }
    return rows.size();
}

// Covers the kinds whose text is made here: keys, folders and the theme. All others return an
// empty string.
std::string setting_value_text(int32_t index) {
    const SettingRow&          row   = *setting_row(index);
    const SettingsDialogState& state = table_state();
    switch (row.kind) {
        case kSettingKindKey: {
            // Checked before the stored code, so the field asks for a key instead of showing the
            // old one while it is capturing.
            if (record.key_capture_row == index) {
                return translate("Press a key");
            }
            const long code = std::lround(state.pending[index].value);
            if (code <= 0) {
                return translate("None");
            }
            return function_key_label(static_cast<uint32_t>(code));
        }
        case kSettingKindFolder:
            switch (row.special) {
                case 18:
                    return get_data_folder();
                case 19:
                    return settings_file_path();
                case 21:
                    return state.pending_folder[0].empty() ? translate("Vantrell.exe\xe2\x80\x99s folder")
                                                           : state.pending_folder[0];
                case 22:
                    return state.pending_folder[1].empty() ? translate("Not found") : state.pending_folder[1];
                case 23:
                    return state.pending_folder[2];
                default:
                    return {};
            }
        case kSettingKindTheme: {
            const int32_t theme = static_cast<int32_t>(std::lround(state.pending[index].value));
            return theme == kThemeCustom ? translate("Custom") : translate(theme_preset_name(theme));
        }
        default:
            return {};
    }
}

// Buttons are declared in the middle of the layout, but Accept and Cancel are acted on only at the
// end, after every element is closed. Closing the dialog earlier would change the state that the
// rest of the frame is drawn from.
void settings_dialog() {
    SettingsDialogState& state = table_state();
    if (!state.open) {
        return;
    }
    const PortThemePalette& p  = theme_palette();
    const PortUiInput&      in = ui_frame_input();
    // 1. the pending theme previews in the dialog
    theme_apply(static_cast<int32_t>(std::lround(state.pending[theme_row()].value)), record.pending_theme);
    // 2. a folder chosen since the last frame
    settings_folder_result();
    // 3. a release away from the captured key's field ends the capture; a slider is dragged only while the
    // button is held
    if (record.key_capture_row >= 0 && in.leftReleased &&
        !ui_pointer_over(ui_id("setfield", static_cast<uint32_t>(record.key_capture_row)))) {
        record.key_capture_row = -1;
    }
    // The test for leftPressed keeps a drag that begins in this very frame, even if the button
    // does not count as held yet.
    if (!ui_pointer_held() && !in.leftPressed) {
        record.dragged_slider = -1;
    }
    // Cleared before the rows are laid out and read after them, so a note disappears as soon as no
    // row claims it in the current frame.
    record.hovered_note = -1;
    // 4. the backdrop and the box
    PortUiElement backdrop     = ui_floating_decl("setblack", 0, 0, 0, kBackdrop, 0, 0);
    backdrop.floating.attachTo = kUiAttachRoot;
    backdrop.layout.width      = ui_fixed(static_cast<float>(ui_screen_width()));
    backdrop.layout.height     = ui_fixed(static_cast<float>(ui_screen_height()));
    backdrop.backgroundColour  = ui_colour({0, 0, 0, 0.72f});
    ui_open(backdrop);
    ui_close();
    PortUiElement box = ui_floating_decl(
        "setdlg", 0, (static_cast<float>(ui_screen_width()) - units(1400)) / 2, units(15), kBox, 0, 0);
    box.floating.attachTo = kUiAttachRoot;
    box.layout.width      = ui_fixed(units(1400));
    box.layout.height     = ui_fixed(units(1170));
    box.layout.direction  = kUiTopToBottom;
    box.layout.padding    = ui_padding(0, 0, ui_scale(18), 0);
    box.backgroundColour  = ui_colour(p.panelFace);
    box.border            = ui_border(p.panelEdge, 2, 2, 2, 2);
    ui_open(box);
    {
        PortUiElement title = ui_decl(nullptr, 0);
        title.layout.width  = ui_grow();
        title.layout.alignX = kUiAlignCentre;
        ui_open(title);
        ui_text(ui_frame_string(ui_upper(translate("Settings"))), 0, 24, 0.04f, p.dialogTitle, -1, 0,
                kUiWrapNever);
        ui_close();
    }
    // 5. the tabs
    layout_tabs();
    // 6. the well
    PortUiElement well     = ui_floating_decl("setwell", 0, units(386), units(78), kInBox, 0, 0);
    well.floating.attachTo = kUiAttachParent;
    well.layout.width      = ui_fixed(units(975));
    well.layout.height     = ui_fixed(units(975));
    well.layout.direction  = kUiTopToBottom;
    well.border            = ui_border(p.panelEdge, 2, 2, 2, 2);
    well.clip.vertical     = true;
    ui_open(well);
    {
        PortUiElement head  = ui_decl(nullptr, 0);
        head.layout.width   = ui_grow();
        head.layout.alignY  = kUiAlignCentre;
        head.layout.padding = ui_padding(ui_scale(30), ui_scale(30), ui_scale(24), 0);
        ui_open(head);
        ui_text(ui_frame_string(translate(current_tab().title)), 0, 22, 0, p.dialogTitle, -1, 0,
                kUiWrapNever);
        ui_spacer();
        PortUiElement restore = ui_decl("setrestore", 0);
        restore.layout.width  = ui_fixed(units(340));
        restore.layout.height = ui_fixed(units(42));
        if (ui_small_button(restore, translate("Restore Defaults"), 'R', true) &&
            record.box == kSettingsBoxNone) {
            record.box = kSettingsBoxRestore;
        }
        ui_close();
    }
    // 7 - 8. the rows
    const std::vector<int32_t> rows = settings_tab_rows(record.tab);
    if (on_hud_tab()) {
        // The HUD tab does not use the two columns, so the list from another tab is cleared to
        // keep the note's column test from using stale rows.
        record.first_column.clear();
        // Handlers receive the address of a local vector, which is valid only until
        // settings_dialog returns; they must not keep it.
        settings_hud_tab_laying.raise({&rows, &setting_row_draw});
    } else {
        layout_columns(rows);
    }
    ui_close();  // the well
    // 9. Accept, Cancel and the version line
    PortUiElement accept     = ui_floating_decl("setaccept", 0, units(382), units(1064), kInBox, 0, 0);
    accept.floating.attachTo = kUiAttachParent;
    accept.layout.width      = ui_fixed(units(315));
    accept.layout.height     = ui_fixed(units(52));
    const bool    accepted   = ui_button(accept, translate("Accept"), 'E', true, true);
    PortUiElement cancel     = ui_floating_decl("setcancel", 0, units(703), units(1064), kInBox, 0, 0);
    cancel.floating.attachTo = kUiAttachParent;
    cancel.layout.width      = ui_fixed(units(315));
    cancel.layout.height     = ui_fixed(units(52));
    const bool    cancelled  = ui_button(cancel, translate("Cancel"), 'C', false, true);
    PortUiElement foot       = ui_floating_decl("setfoot", 0, units(975), units(1062), kInBox, 0, 0);
    foot.floating.attachTo   = kUiAttachParent;
    foot.layout.width        = ui_fixed(units(330));
    foot.layout.direction    = kUiTopToBottom;
    ui_open(foot);
    ui_text(ui_frame_string(build_line_text()), 0, 14, 0, p.labelSmall, -1, 0, kUiWrapWords);
    ui_text(translate("Changes apply when you accept them."), 0, 14, 0, p.labelSmall, -1, 0, kUiWrapWords);
    ui_close();
    // 10. the note of the hovered marker
    if (record.hovered_note >= 0 && record.box == kSettingsBoxNone && record.open_dropdown < 0) {
        // Worked out again each frame from first_column, which layout_columns has just filled. On
        // the HUD tab it is false for every row.
        const bool first = on_hud_tab() ? false
                                        : std::find(record.first_column.begin(), record.first_column.end(),
                                                    record.hovered_note) != record.first_column.end();
        setting_note(record.hovered_note, !first);
    }
    ui_close();  // the box
    // 11. a release outside the open list and its field closes it
    if (record.open_dropdown >= 0 && in.leftReleased && !ui_pointer_over(ui_id("setdroplist", 0)) &&
        !ui_pointer_over(ui_id("setdrop", static_cast<uint32_t>(record.open_dropdown)))) {
        record.open_dropdown = -1;
    }
    // 12. Accept and Cancel
    if (record.box == kSettingsBoxNone) {
        if (accepted) {
            accept_or_defer();
        } else if (cancelled) {
            settings_close();
        }
    }
}

// The order decides who gets a key: first a key capture, then a question box, the theme editor, an
// open list, and last the dialog's own letters. Each stage returns, so one press does not act
// twice.
void settings_keys() {
    if (record.key_capture_row >= 0 && table_state().open) {
        key_capture();
        return;
    }
    if (record.box != kSettingsBoxNone || !table_state().open) {
        return;
    }
    // An entry of the theme editor being typed into keeps Escape, Enter and the letters.
    if (picker_owns_keys()) {
        return;
    }
    // While a list is open, Escape closes just the list, and the letters do nothing.
    if (record.open_dropdown >= 0) {
        if (ui_key_pressed(kEscape)) {
            record.open_dropdown = -1;
        }
        return;
    }
    if (ui_key_pressed(kEscape) || ui_key_pressed('C')) {
        settings_close();
        return;
    }
    if (ui_key_pressed('E')) {
        accept_or_defer();
        return;
    }
    if (ui_key_pressed('R')) {
        record.box = kSettingsBoxRestore;
        return;
    }
    // Comes after C, E and R, so a tab whose key is one of those letters could not be reached from
    // here.
    for (int32_t i = 0; i < kSettingTabCount; ++i) {
        if (ui_key_pressed(setting_tabs()[i].key)) {
            record.tab = i;
            return;
        }
    }
}

// Used for Cancel and at the end of Accept. The dialog applies the pending theme every frame, so
// ui_load_theme is needed here to end that preview. The pending values and record.box are left
// alone, and settings_accept relies on both after the close.
void settings_close() {
    SettingsDialogState& state = table_state();
    state.open                 = false;
    state.over_game            = false;
    record.deferred_accept     = false;
    ui_load_theme();
    clear_transient();
}

// Applies the changed rows in table order, saves the custom theme, closes the dialog and only then
// puts up the question that follows. It does not check that the dialog is open;
// settings_accept_deferred does that for itself.
void settings_accept() {
    SettingsDialogState& state = table_state();
    record.first_restart       = -1;
    // The setters, the theme save and the events all run before settings_release_saves, so a
    // return added in between would leave the saves held.
    settings_hold_saves();
    bool changed = false, display_changed = false;
    for (int32_t i = 0; i < kSettingRowCount; ++i) {
        const SettingRow& row = *setting_row(i);
        if (row.setter == nullptr || setting_locked_in_game(row)) {
            continue;
        }
        // Rows that cannot change now are never applied, whatever is pending.
        if (row.special == 6 || row.special == 7 || row.special == 9 ||
            (row.special == 3 && !settings_in_multiplayer_game()) ||
            (row.special == 8 && !vividset_install_usable())) {
            continue;
        }
        // Rows left as they were never reach their setter, so accepting without a change applies
        // nothing.
        if (setting_unchanged(row, state.pending[i], state.opening[i])) {
            continue;
        }
        // The two display rows are not set one by one. They are applied together after the close,
        // because the user may still have to confirm the result.
        if (row.special == 4 || row.special == 5) {
            display_changed = true;
            continue;
        }
        const bool restart = row.setter(row, state.pending[i]);
        changed            = true;
        // A restart can be asked for by the setter's result or by the row's own entry. Only the
        // first such row is remembered, and the restart question names that one.
        if ((restart || is(row.applies, "restart")) && record.first_restart < 0) {
            record.first_restart = i;
        }
    }
    const PortThemeColours& a = record.pending_theme;
    const PortThemeColours& b = record.opening_theme;
    // The custom colours are not compared by the loop over the rows, so a change to any of the
    // four fields is looked for here.
    if (a.accent != b.accent || a.accent2 != b.accent2 || a.panel != b.panel || a.light != b.light) {
        theme_save_custom(record.pending_theme);
    }
    settings_dialog_accepted.raise({});
    if (changed) {
        settings_committed.raise({});
    }
    settings_release_saves();
    front_log("settings: accepted, %s", changed || display_changed ? "changes applied" : "nothing changed");
    settings_close();
    if (record.first_restart >= 0) {
        record.box = kSettingsBoxRestart;
        front_log("settings: restart offered for %s", setting_row(record.first_restart)->label);
    }
    if (display_changed) {
        // The pending array is still intact after settings_close, so the chosen kind of display
        // can be read from it.
        for (int32_t i = 0; i < kSettingRowCount; ++i) {
            if (setting_row(i)->special == 4) {
                record.display_kind = static_cast<int32_t>(std::lround(state.pending[i].value));
            }
        }
        if (settings_displays().movable) {
            display_choice_applied.raise({record.display_kind, state.pending_display});
            // Takes the place of a restart question set just above. That one is not lost:
            // first_restart stays set, and display_done turns to it once the display is settled.
            record.box              = kSettingsBoxDisplay;
            record.display_deadline = ui_clock_ms() + kSettingsDisplayKeepMs;
        } else {
            // With no movable display there is nothing to try out, so the choice counts as kept at
            // once and no question is asked.
            display_choice_kept.raise({record.display_kind, state.pending_display});
        }
    }
}

// Clears the flag before acting, so one Accept is carried out once. If the dialog was closed in
// the meantime, the wish is dropped.
void settings_accept_deferred() {
    if (!record.deferred_accept) {
        return;
    }
    record.deferred_accept = false;
    if (table_state().open) {
        settings_accept();
    }
}

// The text is used only by the two mod questions; the other boxes build their own. A box already
// showing is replaced.
void settings_set_confirmation(int32_t state, const std::string& text) {
    record.box      = state;
    record.mod_text = text;
}

void set_settings_mod_channel_answer(void (*answer)(bool allowed)) {
    mod_channel_answer = answer;
}

// Has to be called every frame whether or not the dialog is open. At most one question is shown at
// a time, because record.box holds a single state.
void settings_confirmations() {
    switch (record.box) {
        case kSettingsBoxRestore: {
            const std::string title =
                translate_format("Restore the {0} settings?", {translate(current_tab().title)});
            const char*   buttons[] = {translate("Continue"), translate("Cancel")};
            const int32_t answer =
                message_box(title.c_str(),
                            translate("Every setting on this tab goes back to its default. The other "
                                      "tabs keep theirs."),
                            buttons, "C ", 2);
            if (answer == 0) {
                restore_defaults();
                record.box = kSettingsBoxNone;
            } else if (answer == 1 || (answer < 0 && ui_key_pressed(kEscape))) {
                record.box = kSettingsBoxNone;
            }
            break;
        }
        case kSettingsBoxRestart: {
            // Falls back to row 0 when no row is recorded, as a negative index would not name a
            // row.
            const int32_t     row = std::max(record.first_restart, 0);
            const std::string text = translate_format("The setting “{0}” changes when Vantrell next starts.",
                                                      {setting_label(row)});
            restart_box(text, "");
            break;
        }
        case kSettingsBoxModRestart:
            restart_box(record.mod_text, "--mod");
            break;
        case kSettingsBoxDisplay: {
            // The remaining time is rounded up to whole seconds: 1001 ms left shows 2, 1000 ms
            // shows 1, and 1 ms still shows 1. Zero is therefore reached only at the deadline, and
            // the comparison before it keeps the unsigned subtraction from wrapping.
            const uint64_t    now  = ui_clock_ms();
            const int64_t     left = now >= record.display_deadline
                                         ? 0
                                         : static_cast<int64_t>((record.display_deadline - now + 999) / 1000);
            const std::string text = translate_plural(
                "Vantrell goes back to the display it had in {0} second.",
                "Vantrell goes back to the display it had in {0} seconds.", left, {std::to_string(left)});
            const char*   buttons[] = {translate("Keep"), translate("Revert")};
            const int32_t answer =
                message_box(translate("Keep this display?"), text.c_str(), buttons, "KR", 2);
            if (answer == 0) {
                display_done(true);
            } else if (answer == 1 || left == 0 || ui_key_pressed(kEscape)) {
                display_done(false);
            }
            break;
        }
        case kSettingsBoxModChannel: {
            const char*   buttons[] = {translate("Allow"), translate("Don't allow")};
            const int32_t answer =
                message_box(translate("Open the live channel?"), record.mod_text.c_str(), buttons, "AD", 2);
            // Escape leaves the answer negative, which the callback receives as false, the same as
            // "Don't allow". The box is cleared first, so the callback is free to put up another
            // one.
            if (answer >= 0 || ui_key_pressed(kEscape)) {
                record.box = kSettingsBoxNone;
                if (mod_channel_answer != nullptr) {
                    mod_channel_answer(answer == 0);
                }
            }
            break;
        }
        default:
            break;
    }
}

// Puts the record and the dialog state back to their starting values without raising events or
// restoring a previewed theme; settings_close is the way to end a dialog that is in use.
void settings_dialog_reset() {
    settings_folder_forget();
    reset_settings_dialog_state();
    record = {};
}
