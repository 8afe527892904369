/*
 * Runs the replay screen from one file-local record that holds the scanned entries, the filters,
 * the selection and the map preview. A scan reads and sorts the replays, rebuilds the list of
 * player names, applies the filters and then selects an entry, which loads its map. The selection
 * and the filtered list are positions in the entries, so a change of the entries must be followed
 * by filtering and selecting again. Keys move the selection, start an action or set the result
 * that the caller reads, and the layout draws the record's state each time it is called.
 */
#include "port/front/port_front_replays.h"

#include <algorithm>
#include <cstring>

#include "engine/net/game_settings.h"
#include "platform/ascii.h"
#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_replays_actions.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_map_preview.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"

namespace {

constexpr int32_t kKeyEnter    = 13;
constexpr int32_t kKeyEscape   = 27;
constexpr int32_t kKeyPageUp   = 33;
constexpr int32_t kKeyPageDown = 34;
constexpr int32_t kKeyUp       = 38;
constexpr int32_t kKeyDown     = 40;

PortReplaysScreen screen;

float units(float v) {
    return ui_px(ui_scale(v));
}
constexpr int32_t kKeyDelete = 46;
// The way back from pixels to layout units: at 2 pixels a unit, 1,920 pixels are 960 units. A
// scale of zero or less gives 0 instead of a division by zero.
float             area_units(int32_t pixels) {
                const float unit = ui_scale(1) * ui_scale_factor();
                return unit > 0 ? static_cast<float>(pixels) / unit : 0;
}

// The lower-case form the search compares: ASCII letters alone, as the classic lower-casing of the
// program's code page does for the bytes a name or title holds.
std::string folded(std::string text) {
    for (char& c : text) {
        c = plat::ascii_lower(c);
    }
    return text;
}

// Turns an entry's index into its row in the filtered list, or -1 when the filters hide it. With
// rows {2, 5, 9} the entry 5 is row 1. An index of -1 is never in the list, so no selection gives
// -1 too.
int32_t filtered_position(int32_t index) {
    const auto at = std::find(screen.filtered.begin(), screen.filtered.end(), index);
    return at == screen.filtered.end() ? -1 : static_cast<int32_t>(at - screen.filtered.begin());
}

}  // namespace

PortReplaysScreen& replays_screen() {
    return screen;
}

// Resets what belongs to one visit, such as dialogs, focus and result, while the filters and the
// search text stay as they were. A dialog flag left set would make replays_keys swallow the list's
// keys.
void replays_open(bool expansion_installed) {
    screen.expansion_installed = expansion_installed;
    screen.status.clear();
    screen.result         = kReplaysStay;
    screen.search_focused = false;
    screen.rename_open    = false;
    screen.delete_asked   = false;
    front_open_dropdown().clear();
    replays_scan();
    uint32_t own = 0, unreadable = 0;
    for (const PortReplayEntry& e : screen.entries) {
        // The own flag counts only for an entry that could be read, so no entry is in both counts.
        own += e.readable && e.info.own ? 1 : 0;
        unreadable += e.readable ? 0 : 1;
    }
    front_log("replays: %u in %s (%u Vantrell, %u unreadable)\n",
              static_cast<unsigned>(screen.entries.size()), screen.folder.c_str(), own, unreadable);
}

// Empties the list and the preview but remembers the selected path for the next scan. The path is
// copied first, because the pointer leads into the entries cleared below. The names stay, since
// the scan needs them to carry the player filter over.
void replays_keep_selection() {
    const PortReplayEntry* e = replays_selected();
    screen.remembered_path   = e != nullptr ? e->path : std::string();
    screen.selected          = -1;
    screen.entries.clear();
    screen.filtered.clear();
    screen.preview = PortMapPreview{};
    screen.preview_path.clear();
}

int32_t replays_result() {
    return screen.result;
}

void replays_scan() {
    char base[1024] = {};
    kovel_get_base_path(base, sizeof base, 1);
    screen.folder                 = std::string(base) + "maps/replays/";
    const PortReplayEntry* was    = replays_selected();
    // A copy, not a reference: the entry it comes from is destroyed when the list is cleared.
    // Without a selection the path remembered by replays_keep_selection is used.
    const std::string      select = was != nullptr ? was->path : screen.remembered_path;
    std::string            kept_name;
    // The player filter is a position in the names counted from 1, with 0 for no filter. The names
    // are rebuilt below, so the name itself is carried over: filter 2 of {A, B} becomes 1 if the
    // new list is {B, C}.
    const bool             keep_name =
        screen.profile_filter > 0 && static_cast<size_t>(screen.profile_filter) <= screen.names.size();
    if (keep_name) {
        kept_name = screen.names[static_cast<size_t>(screen.profile_filter - 1)];
    }
    screen.entries.clear();
    screen.selected = -1;
    replays_scan_folder(screen.folder, "", 0, screen.entries);
    for (PortReplayEntry& e : screen.entries) {
        replay_entry_read(e);
    }
    // Sorting must come before the names, the filters and the selection, which all depend on the
    // entries' order. Entries that compare equal keep the order in which they were found.
    std::stable_sort(screen.entries.begin(), screen.entries.end(), replay_entry_before);
    screen.names.clear();
    for (const PortReplayEntry& e : screen.entries) {
        for (const PortReplayEntryPlayer& player : e.players) {
            // The same kind is tested in replay_entry_matches, so each name offered here matches
            // at least the entry it came from. A name is added once, at its first appearance.
            if (player.kind == 2 && !player.name.empty() &&
                std::find(screen.names.begin(), screen.names.end(), player.name) == screen.names.end()) {
                screen.names.push_back(player.name);
            }
        }
    }
    screen.profile_filter = 0;
    if (keep_name) {
        const auto at = std::find(screen.names.begin(), screen.names.end(), kept_name);
        // A name that no replay holds any more drops the filter to 0 rather than leaving an empty
        // list.
        screen.profile_filter =
            at == screen.names.end() ? 0 : static_cast<int32_t>(at - screen.names.begin()) + 1;
    }
    replays_apply_filters();
    int32_t chosen = -1;
    for (size_t i = 0; i < screen.entries.size(); ++i) {
        if (screen.entries[i].path == select) {
            chosen = static_cast<int32_t>(i);
            break;
        }
    }
    // When the earlier replay is gone, the first row shown is taken; with no rows the index stays
    // -1 and nothing is selected.
    if (chosen < 0 && !screen.filtered.empty()) {
        chosen = screen.filtered.front();
    }
    // The preview is read again from the replay when it is selected.
    screen.preview_path.clear();
    replays_select(chosen);
    screen.scroll_to_selection = true;
}

bool replay_entry_matches(const PortReplayEntry& e) {
    // 0 lets everything pass, 2 wants own replays and another value wants the rest. An unreadable
    // entry has no format to compare, so it passes only at 0. The game filter below works alike.
    if (screen.format_filter != 0 && (!e.readable || e.info.own != (screen.format_filter == 2))) {
        return false;
    }
    if (screen.game_filter != 0 && (!e.readable || e.expansion != (screen.game_filter == 2))) {
        return false;
    }
    if (screen.profile_filter != 0) {
        const size_t n = static_cast<size_t>(screen.profile_filter);
        // A number past the end of the names matches nothing, which keeps the index below in
        // range.
        if (n > screen.names.size()) {
            return false;
        }
        const std::string& wanted = screen.names[n - 1];
        if (std::none_of(e.players.begin(), e.players.end(),
                         [&](const PortReplayEntryPlayer& p) { return p.kind == 2 && p.name == wanted; })) {
            return false;
        }
    }
    if (screen.search.empty()) {
        return true;
    }
    // The name, map title and players are joined by spaces and searched as one text, so a search
    // may also match across the end of one and the start of the next.
    std::string searched = e.name + " " + e.map_title;
    for (const PortReplayEntryPlayer& p : e.players) {
        searched += " " + p.name;
    }
    return folded(searched).find(folded(screen.search)) != std::string::npos;
}

// To be called after a change of a filter, the search or the entries. A selection that still
// passes is left alone; otherwise the first row is selected, or none.
void replays_apply_filters() {
    screen.filtered.clear();
    for (size_t i = 0; i < screen.entries.size(); ++i) {
        if (replay_entry_matches(screen.entries[i])) {
            screen.filtered.push_back(static_cast<int32_t>(i));
        }
    }
    if (filtered_position(screen.selected) < 0) {
        replays_select(screen.filtered.empty() ? -1 : screen.filtered.front());
    }
}

// Takes an index into the entries, not a row, with -1 for none. The status line is cleared even
// when the index stays the same, the side panel's scroll only when it changes.
void replays_select(int32_t index) {
    if (index != screen.selected) {
        screen.side_scroll = 0;
    }
    screen.selected = index;
    screen.status.clear();
    const PortReplayEntry* e = replays_selected();
    if (e == nullptr || e->path == screen.preview_path) {
        return;
    }
    screen.preview      = PortMapPreview{};
    // Set before the file is read, so a replay that cannot be read keeps a blank preview and is
    // not opened again at each call for the same path.
    screen.preview_path = e->path;
    PortReplayInfo       info;
    std::vector<uint8_t> map;
    if (read_replay_info(e->path.c_str(), info, &map) && !map.empty()) {
        map_preview_from_chk(screen.preview, e->name, map.data(), map.size());
    }
}

void replays_move_selection(int32_t rows) {
    if (screen.filtered.empty()) {
        return;
    }
    // Steps count in filtered rows, so hidden entries are skipped. A selection that is missing or
    // hidden counts as row 0. The clamp stops at the ends: from row 8 of 10, a step of 5 lands on
    // row 9.
    const int32_t p    = std::max(0, filtered_position(screen.selected));
    const int32_t last = static_cast<int32_t>(screen.filtered.size()) - 1;
    replays_select(screen.filtered[static_cast<size_t>(std::clamp(p + rows, 0, last))]);
    screen.scroll_to_selection = true;
}

// The pointer leads into the entries and is void once they are scanned again or cleared.
const PortReplayEntry* replays_selected() {
    if (screen.selected < 0 || static_cast<size_t>(screen.selected) >= screen.entries.size()) {
        return nullptr;
    }
    return &screen.entries[static_cast<size_t>(screen.selected)];
}

// The order of the tests is the order of the layers: rename dialog, delete question, open
// dropdown, search field, list. Each takes the keys from those after it, so one Escape closes one
// layer and only the last leaves the screen.
bool replays_keys() {
    if (screen.rename_open) {
        // Enter is the name field's: it answers once it has taken the letters typed in the same frame.
        if (ui_key_pressed(kKeyEscape)) {
            replays_close_rename();
        }
        return true;
    }
    if (screen.delete_asked) {
        if (ui_key_pressed(kKeyEscape)) {
            screen.delete_asked = false;
        }
        return true;
    }
    if (ui_close_dropdown_on_escape()) {
        return true;
    }
    // While the field has focus, letters such as W, N or B belong to the search text, so only
    // Escape and the arrows act here.
    if (screen.search_focused) {
        if (ui_key_pressed(kKeyEscape)) {
            screen.search_focused = false;
        } else if (ui_key_pressed(kKeyDown)) {
            replays_move_selection(1);
        } else if (ui_key_pressed(kKeyUp)) {
            replays_move_selection(-1);
        }
        return true;
    }
    if (ui_key_pressed(kKeyDown)) {
        replays_move_selection(1);
    } else if (ui_key_pressed(kKeyUp)) {
        replays_move_selection(-1);
    } else if (ui_key_pressed(kKeyPageDown)) {
        replays_move_selection(screen.rows_per_page);
    } else if (ui_key_pressed(kKeyPageUp)) {
        replays_move_selection(-screen.rows_per_page);
    } else if (ui_key_pressed('W') || ui_key_pressed(kKeyEnter)) {
        replays_watch();
    } else if (ui_key_pressed('N')) {
        if (replays_selected() != nullptr) {
            replays_open_rename();
            // The N that opened the dialog is no letter of the name.
            ui_frame_input().typed.clear();
        }
    } else if (ui_key_pressed('F')) {
        replays_show_in_folder();
    } else if (ui_key_pressed(kKeyDelete)) {
        replays_ask_delete();
    } else if (ui_key_pressed(kKeyEscape) || ui_key_pressed('B')) {
        // Only notes the wish to leave; the caller learns of it through replays_result.
        screen.result = kReplaysBack;
    }
    return true;
}

void replays_layout() {
    clear_map_preview_queue();
    replays_tabs();
    const float aw = area_units(ui_screen_width());
    const float ah = area_units(ui_screen_height());
    const float w  = std::max(0.0f, aw - 2 * 58);
    // 176 units are kept free above and 74 below, and the height stays between 0 and 950. An area
    // 1,080 units high gives 830, one of 1,300 gives 950.
    const float h  = std::max(0.0f, std::min(950.0f, ah - 176 - 74));

    PortUiElement panel     = ui_floating_decl("rppanel", 0, units(58), units(176), 20, 0, 0);
    panel.floating.attachTo = kUiAttachRoot;
    panel.layout.width      = ui_fixed(units(w));
    panel.layout.height     = ui_fixed(units(h));
    panel.layout.padding    = ui_padding(units(16), units(16), units(18), units(16));
    panel.layout.direction  = kUiTopToBottom;
    panel.layout.childGap   = static_cast<uint16_t>(units(10));
    ui_panel_look(panel, 2);
    ui_open(panel);
    const PortThemePalette& p = theme_palette();
    ui_text(translate("My Replays"), kFontWide, 27, 0, p.labelPrimary, -1, 0, kUiWrapNever);
    const std::string player = local_player_name[0] != '\0'
                                   ? translate_format("{0} is playing", {std::string(local_player_name)})
                                   : std::string(translate("no profile yet"));
    const std::string head =
        std::string(translate("replays/ in Vantrell’s data folder")) + " · " +
        translate_plural("{0} replay", "{0} replays", static_cast<int64_t>(screen.entries.size()),
                         {std::to_string(screen.entries.size())}) +
        " · " + player;
    ui_text(ui_frame_string(head), kFontText, 16, 0, p.labelSecondary, -1, 0, kUiWrapNever);
    PortUiElement row   = ui_decl("rpbody", 0);
    row.layout.width    = ui_grow();
    row.layout.height   = ui_grow();
    row.layout.childGap = static_cast<uint16_t>(units(14));
    ui_open(row);
    replays_list_layout();
    replays_side_panel();
    ui_close();
    // The two closes match the body row and then the panel. Each ui_open needs its own, and the
    // dialogs come after both so that they are not laid out inside the panel.
    ui_close();
    replays_rename_dialog();
    replays_delete_question();
    ui_draw_tooltip();
    ui_close_dropdown_on_outside_click();
}
