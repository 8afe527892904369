// The map browser: the list of one folder over every place maps are stored, its filters, the facts of the
// selected entry, and the choice that turns a map into the set-up's map with fresh slots.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

#include "engine/base/program_state.h"
#include "engine/menus/gluMap.h"
#include "engine/svc/svc_missing.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "port/base/port_cp949.h"
#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/data/port_players.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_map_preview.h"
#include "port/front/port_profiles.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/setup/port_front_skirmish.h"
#include "port/setup/port_front_skirmish_live.h"
#include "port/setup/port_setup_events.h"

namespace {

constexpr size_t  kPathMost   = 259;
// The row height in units, given to ui_font_size both when a row is laid out and when
// map_browser_list works out how many rows fit. The two uses have to agree, or scrolling would
// count rows that are not on screen.
constexpr float   kRowHeight  = 56;
constexpr int32_t kStatusRead = 0;
constexpr int32_t kStatusBad  = 1;
constexpr int32_t kStatusMany = 2;

// Both ends belong to the range: {3, 4} takes 3 and 4.
struct Range {
    int32_t low, high;
};
// The words share their index with kPlayerRanges. The literals are split after the dash because a
// hex escape takes in every hex digit that follows it: "\x93" directly before "4" would be read as
// one escape.
constexpr const char* kPlayerWords[kMapFilterCount]  = {"All",
                                                        "2",
                                                        "3\xe2\x80\x93"
                                                         "4",
                                                        "5\xe2\x80\x93"
                                                         "8",
                                                        "9\xe2\x80\x93"
                                                         "16",
                                                        "17\xe2\x80\x93"
                                                         "32"};
// Index 0 lets everything through. A map that was read but refused counts 0 players, so it passes
// at index 0 and drops out under every other player filter.
constexpr Range       kPlayerRanges[kMapFilterCount] = {{0, 999}, {2, 2}, {3, 4}, {5, 8}, {9, 16}, {17, 32}};
constexpr const char* kSizeWords[kSizeFilterCount]   = {"Any size", "To 128", "To 256", "Past 256"};
// Measured against the longer side of the map: 64 by 192 counts as 192 and falls under "To 256",
// not "To 128".
constexpr Range       kSizeRanges[kSizeFilterCount]  = {{0, 99999}, {0, 128}, {129, 256}, {257, 99999}};
// Indexed by the tileset's low three bits, so the mask with 7 cannot reach past these eight names.
constexpr const char* kTilesets[8] = {"Badlands", "Space Platform", "Installation", "Ash World",
                                      "Jungle",   "Desert",         "Arctic",       "Twilight"};

// What the browser keeps between frames. The folder, the selected row, the scroll and the filters
// are not here but in PortSkirmishSetup, reached through state().
struct Browser {
    // The rows in list order. Each holds a pointer obtained from map_list_at, so the rows have to
    // be dropped and refilled whenever the classic list is built again or cleared.
    std::vector<PortMapListEntry> entries;
    // Runs parallel to entries, one element per row. Rows that are maps, and the row that leads
    // up, keep an empty default here.
    std::vector<PortFolderMaps>   folder_maps;
    // The maps of the browsed folder itself, counted at the last rescan. The preview column shows
    // it when no map or ordinary folder is selected.
    PortFolderMaps                current;
    // Set at the end of map_browser_list from the measured box, so the keys and the scroll clamp
    // work with the number from an earlier layout.
    int32_t                       shown_rows = kMapRowsUntilMeasured;
    std::string                   message;
    // Asks the next map_browser_list to bring the selected row into view. It is used up there,
    // whether or not the row is found.
    bool                          scroll_request = false;
    // Set while the browser lies over the set-up page. Choosing a map, Cancel, the scrim and the
    // keys for cancelling clear it.
    bool                          modal          = false;
    // Counts the map reads made for the browser. map_browser_reset carries it over, so it keeps
    // growing across resets.
    int64_t                       reads          = 0;
};
Browser browser;

PortSkirmishSetup& state() {
    return skirmish_live().state;
}

// Paths cut to 259 bytes, never inside a UTF-8 character.
std::string cut_path(std::string path) {
    if (path.size() <= kPathMost) {
        return path;
    }
    // The byte at the cut is tested, not the one before it. If a three-byte character fills bytes
    // 258 to 260, byte 259 is a continuation, the cut steps back to 258, and the character goes as
    // a whole.
    size_t end = kPathMost;
    while (end > 0 && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80) {
        --end;
    }
    path.resize(end);
    return path;
}

bool is_folder(const PortMapListEntry& e) {
    return e.classic != nullptr && (e.classic->flags & kMapEntryFolder) != 0;
}
bool is_map(const PortMapListEntry& e) {
    return e.classic != nullptr && (e.classic->flags & kMapEntryKinds) == kMapEntryMap;
}
// Says that a read has been made, not that it succeeded; status_of tells the two apart. Rows that
// are not read yet show blank cells, while refused ones show a warning.
bool is_read(const PortMapListEntry& e) {
    return e.classic != nullptr && e.classic->loaded;
}
// Needs an entry whose classic pointer is set. The answer means something only once is_read holds.
int32_t status_of(const PortMapListEntry& e) {
    // The classic list tells a file that did not read from one that asks for too many slots only by its
    // read error; both are refused alike here, as unreadable.
    return e.classic->state == kMapInfoLoaded ? kStatusRead : kStatusBad;
}
// Adds the players in the slots past the eighth to the classic count: 8 classic and 4 extra make
// 12. An entry that is unread or refused gives 0.
int32_t players_of(const PortMapListEntry& e) {
    return is_read(e) && status_of(e) == kStatusRead ? e.classic->players + e.extra_players : 0;
}

// A row number can be -1 when the folder is empty, so callers get null instead of an element out
// of range. The pointer holds until the next rescan.
PortMapListEntry* entry_at(int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(browser.entries.size())
               ? &browser.entries[static_cast<size_t>(index)]
               : nullptr;
}

PortColour colour(uint32_t rgb, float alpha = 1) {
    return theme_palette_colour(rgb, alpha);
}
PortColour accent() {
    return colour(0xFFE490);
}
PortColour title_colour() {
    return colour(0xC6F0FF);
}
PortColour body() {
    return colour(0xCCE7FF);
}
PortColour secondary() {
    return colour(0x8DBFEA);
}
PortColour muted() {
    return colour(0x39506D);
}
PortColour warning() {
    return colour(0xFFB347);
}

void text(const std::string& words, int32_t font, float size, const PortColour& c, float spacing = 0,
          float line_height = 0) {
    ui_words(words, font, size, c, spacing, kUiWrapWords, line_height);
}

// The gap is in unscaled units; it is scaled and then rounded, since the layout takes whole
// numbers.
PortUiElement column(const char* name, uint32_t index, PortUiSizing width, float gap) {
    PortUiElement e    = ui_decl(name, index);
    e.layout.width     = width;
    e.layout.direction = kUiTopToBottom;
    e.layout.childGap  = static_cast<uint16_t>(std::lround(ui_scale(gap)));
    return e;
}
PortUiElement row(const char* name, uint32_t index, float gap) {
    PortUiElement e   = ui_decl(name, index);
    e.layout.width    = ui_grow();
    e.layout.childGap = static_cast<uint16_t>(std::lround(ui_scale(gap)));
    e.layout.alignY   = kUiAlignCentre;
    return e;
}
// The box is opened even for empty words. Its fixed width holds the column, so the cells after it
// stay under their headings.
void cell(float width, const std::string& words, const PortColour& c, float size = 15) {
    PortUiElement e = ui_decl(nullptr, 0);
    e.layout.width  = ui_fixed(ui_scale(width));
    ui_open(e);
    if (!words.empty()) {
        text(words, kFontText, size, c);
    }
    ui_close();
}

// Ignores ASCII case and nothing else: a path with a trailing backslash is a different folder to
// this test.
bool same_folder(std::string_view a, std::string_view b) {
    return plat::ascii_iequal(a, b);
}

// Compares byte by byte with ASCII case folded. The bytes are taken as unsigned so that those of
// non-ASCII characters sort after the ASCII ones. A name that begins another comes first, as
// "Arena" before "arena 2", and names that differ only in case keep their order.
void sort_names(std::vector<std::string>& names) {
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            const unsigned char x = static_cast<unsigned char>(plat::ascii_lower(a[i]));
            const unsigned char y = static_cast<unsigned char>(plat::ascii_lower(b[i]));
            if (x != y) {
                return x < y;
            }
        }
        return a.size() < b.size();
    });
}

uint8_t take_entry(MapListEntry*, const char*, uint8_t, void*) {
    return 0;  // the browser reads the whole list afterwards; the classic list box's 254 items do not bind it
}

void select_row(int32_t index) {
    state().map_row = index;
}

// The selection moved by the keys: a row above the window becomes the first shown, one below the last.
void scroll_to_position(int32_t position) {
    PortSkirmishSetup& s = state();
    if (position < s.map_scroll) {
        s.map_scroll = position;
    } else if (position >= s.map_scroll + browser.shown_rows) {
        // With 10 rows shown from 0, a move to position 10 gives a scroll of 1, so positions 1 to
        // 10 are on screen.
        s.map_scroll = position - browser.shown_rows + 1;
    }
}

// Draws one of two shapes in fractions of the box, so the icon scales with it. folder_icon passes
// the colour in faceTop and the choice of shape in flags.
void folder_icon_painter(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortColour& c = paint.style.faceTop;
    // A flag other than 0 draws the arrow that leads up: a stem and two strokes from the top
    // centre.
    if (paint.flags != 0) {
        draw_fill_rect(x + 0.38f * w, y + 0.45f * h, 0.24f * w, 0.55f * h, c, 0);
        draw_line(x + 0.5f * w, y, x + 0.08f * w, y + 0.55f * h, c, 2.5f);
        draw_line(x + 0.5f * w, y, x + 0.92f * w, y + 0.55f * h, c, 2.5f);
        return;
    }
    draw_fill_rect(x, y, 0.45f * w, 0.30f * h, c, 1);
    draw_fill_rect(x, y + 0.18f * h, w, 0.82f * h, c, 1);
}

void folder_icon(bool up) {
    PortUiElement icon = ui_decl(nullptr, 0);
    icon.layout.width  = ui_fixed(ui_scale(18));
    icon.layout.height = ui_fixed(ui_scale(13));
    PortUiStyle look{};
    look.faceTop    = secondary();
    icon.customData = ui_custom_paint(&folder_icon_painter, look, 0, up ? 1u : 0u);
    ui_open(icon);
    ui_close();
}

// The index points into browser.entries, not into the visible list. That keeps a row's id the same
// while filters and scrolling move it about.
void list_row(int32_t index, bool selected) {
    PortMapListEntry& e       = browser.entries[static_cast<size_t>(index)];
    // Name and number have to match those given to row() below, since hover, click and
    // double-click are all looked up by this id.
    const PortUiId    id      = ui_id("skrow", static_cast<uint32_t>(index));
    const bool        hovered = ui_pointer_over(id);
    PortUiElement     r       = row("skrow", static_cast<uint32_t>(index), 12);
    r.layout.height           = ui_fixed(ui_font_size(kRowHeight));
    r.layout.padding          = ui_padding(ui_scale(12), ui_scale(12), 0, 0);
    r.border = ui_border(selected ? accent() : colour(0x3980BC, 0.35f), selected ? 3 : 0, 0, 0, 1);
    if (selected) {
        r.backgroundColour = ui_colour(colour(0x124070, 0.8f));
    } else if (hovered) {
        r.backgroundColour = ui_colour(colour(0x124070, 0.6f));
    }
    ui_open(r);
    if (is_folder(e)) {
        folder_icon(map_entry_is_up(e));
    }
    PortUiElement names = column(nullptr, 0, ui_grow(), 2);
    ui_open(names);
    text(map_entry_is_up(e) ? translate("Up One Level") : map_entry_name(e), kFontBold, 18,
         selected || hovered ? accent() : body());
    if (is_map(e)) {
        text(e.classic->file_name, kFontText, 13, muted());
    } else if (map_entry_is_up(e)) {
        text(translate_format("To {0} \xc2\xb7 Backspace", {folder_display_path(e.classic->path)}), kFontText,
             13, muted());
    } else if (is_folder(e)) {
        text(translate("Folder"), kFontText, 13, muted());
    }
    ui_close();
    if (is_folder(e) && !map_entry_is_up(e)) {
        const int32_t count = browser.folder_maps[static_cast<size_t>(index)].count;
        cell(510,
             count > 0 ? translate_plural("{0} map", "{0} maps", count, {std::to_string(count)})
                       : translate("No maps"),
             count > 0 ? secondary() : muted());
    } else if (is_map(e)) {
        if (!is_read(e)) {
            // Nothing is known of this map yet. The four blank cells repeat the column widths
            // until map_browser_list has read it.
            cell(90, "", body()), cell(120, "", body()), cell(160, "", body()), cell(110, "", body());
        } else if (status_of(e) != kStatusRead) {
            cell(90, translate(status_of(e) == kStatusMany ? "Too many" : "Unreadable"), warning());
            cell(120, "", body()), cell(160, "", body()), cell(110, "", body());
        } else {
            const MapListEntry& c      = *e.classic;
            // More than 8 players, or either side past 256 tiles, rules out the classic rules.
            // map_browser_preview applies the same limits and has to change with these.
            const bool          beyond = players_of(e) > 8 || c.width > 256 || c.height > 256;
            cell(90, std::to_string(players_of(e)), body());
            cell(120, std::to_string(c.width) + " \xc3\x97 " + std::to_string(c.height), body());
            cell(160, translate(kTilesets[c.tileset & 7]), body());
            cell(110, beyond ? "Vantrell" : translate("Either"), beyond ? warning() : muted());
        }
    }
    ui_close();
    // The row is selected before the double-click is looked at, because map_browser_activate takes
    // no index and acts on the selected row.
    if (ui_clicked(id)) {
        select_row(index);
        browser.message.clear();
        if (ui_double_click(id)) {
            map_browser_activate();
        }
    }
}

// Describes a folder in the preview column. It serves both a selected folder row and the browsed
// folder, and only the first gets the hint on how to open it.
void summary(const std::string& path, const PortFolderMaps& maps, bool selected_folder) {
    const size_t cut  = path.find_last_of('\\');
    // The root "maps" is four characters long, so a path of that length gets the translated title.
    // From "maps\ladder\old" the title is "old".
    std::string  name = path.size() <= 4           ? translate("Maps")
                        : cut == std::string::npos ? path
                                                   : path.substr(cut + 1);
    text(name, kFontBold, 24, title_colour());
    text(folder_display_path(path), kFontText, 16, body());
    text(translate_plural("{0} map, counting its folders", "{0} maps, counting its folders", maps.count,
                          {std::to_string(maps.count)}),
         kFontText, 14, muted());
    PortUiElement box  = column(nullptr, 0, ui_grow(), 4);
    box.layout.padding = ui_padding(ui_scale(14), ui_scale(14), ui_scale(10), ui_scale(10));
    box.border         = ui_border(colour(0x3980BC, 0.35f), 1, 1, 1, 1);
    ui_open(box);
    // At most eight names are listed and the rest become a number: 11 names give eight lines and
    // "and 3 more".
    const size_t shown = std::min<size_t>(8, maps.names.size());
    for (size_t i = 0; i < shown; ++i) {
        text(maps.names[i], kFontText, 16, body());
    }
    if (maps.names.size() > 8) {
        text(translate_format("and {0} more", {std::to_string(maps.names.size() - 8)}), kFontText, 16,
             muted());
    }
    ui_close();
    if (selected_folder) {
        text(translate("Double-click or Enter opens it."), kFontText, 14, muted());
    }
}

// Shared by the page and the modal. The element names, the words and the letter of the second
// button differ between them; the first button always does what map_browser_activate does.
void buttons(bool modal) {
    const PortMapListEntry* e      = entry_at(state().map_row);
    const bool              folder = e != nullptr && is_folder(*e);
    // Without a selected folder or map the first button is passed as not usable.
    const bool              usable = e != nullptr && (is_folder(*e) || is_map(*e));
    PortUiElement           r      = row(nullptr, 0, 14);
    ui_open(r);
    PortUiElement choose = ui_decl(modal ? "skbchoose" : "skchoose", 0);
    choose.layout.width  = ui_fixed(ui_scale(250));
    choose.layout.height = ui_fixed(ui_scale(52));
    const bool    chosen = ui_button(choose,
                                     translate(folder  ? "Open Folder"
                                               : modal ? "Choose"
                                                       : "Choose Map"),
                                     'O', true, usable);
    PortUiElement back   = ui_decl(modal ? "skbcancel" : "skback", 0);
    back.layout.width    = ui_fixed(ui_scale(250));
    back.layout.height   = ui_fixed(ui_scale(52));
    const bool backed = ui_button(back, translate(modal ? "Cancel" : "Back"), modal ? 'C' : 'B', false, true);
    ui_close();
    if (chosen) {
        map_browser_activate();
    } else if (backed) {
        // Cancel closes the modal and leaves the set-up beneath as it was. On the page, a room's
        // lobby is told through an event and decides for itself; without one the whole screen ends
        // with kSkirmishLeave.
        if (modal) {
            browser.message.clear();
            browser.modal = false;
        } else if (const PortSetupContext* context = skirmish_context();
                   context != nullptr && context->room_lobby) {
            setup_map_page_back_chosen.raise({context});
        } else {
            skirmish_live().result = kSkirmishLeave;
        }
    }
}

}  // namespace

// --- the list -------------------------------------------------------------------------------------------
void map_browser_rescan() {
    PortSkirmishSetup& s = state();
    // The rows go before the classic list is rebuilt, since they point at its entries.
    browser.entries.clear();
    browser.folder_maps.clear();
    map_list_build(kMapListFolders | kMapListSorted, s.browsed_folder.c_str(),
                   same_folder(s.browsed_folder, "maps"), &take_entry, nullptr, nullptr);
    // The row that leads up is an ordinary folder entry in the classic list; it is recognised by
    // bearing the parent's name.
    const std::string parent = map_list_parent_name();
    for (int i = 0; i < map_list_count(); ++i) {
        MapListEntry* classic = map_list_at(i);
        const bool    up      = (classic->flags & kMapEntryFolder) != 0 && parent == classic->display_name;
        browser.entries.push_back({classic, classic->display_name, 0, up});
    }
    // The first map is selected, so that the preview has something to show: with the row up, a
    // folder and then a map, row 2. A folder without maps selects row 0, and an empty list leaves
    // -1.
    s.map_row = -1;
    for (size_t i = 0; i < browser.entries.size(); ++i) {
        if (is_map(browser.entries[i])) {
            s.map_row = static_cast<int32_t>(i);
            break;
        }
    }
    if (s.map_row < 0 && !browser.entries.empty()) {
        s.map_row = 0;
    }
    s.map_scroll = 0;
    // Sized to the rows before any is filled, so the same index serves both lists even for rows
    // that get no count.
    browser.folder_maps.resize(browser.entries.size());
    for (size_t i = 0; i < browser.entries.size(); ++i) {
        const PortMapListEntry& e = browser.entries[i];
        // The row up is left out, since counting it would scan the parent and everything below it.
        if (is_folder(e) && !e.up) {
            browser.folder_maps[i] = folder_map_count(e.classic->path);
        }
    }
    browser.current = folder_map_count(s.browsed_folder);
}

// Counts the maps of one folder over all the places it is stored in. Each call scans the places
// again, so it is made on a rescan and not on each frame.
PortFolderMaps folder_map_count(const std::string& path) {
    PortFolderMaps        maps;
    // One set goes through the scans of all places, so a later place can tell what an earlier one
    // has already given.
    std::set<std::string> seen;
    for (const std::string& place : map_folder_places(path.c_str())) {
        map_folder_scan(place, "", 0, seen, maps, expansion_mode != 0);
    }
    // Names arrive place by place, so they are put in order once, after the last scan.
    sort_names(maps.names);
    return maps;
}

// Gives indices into browser.entries in list order. The layout and the keys both call it, so that
// they agree on which row follows which; the result is out of date after a rescan or a change of
// filter.
std::vector<int32_t> map_browser_visible_entries() {
    const PortSkirmishSetup& s = state();
    // The stored choices index the range tables, so values outside them are brought to the nearest
    // end.
    const int32_t            f = std::clamp(s.map_filter, 0, kMapFilterCount - 1);
    const int32_t            z = std::clamp(s.size_filter, 0, kSizeFilterCount - 1);
    std::vector<int32_t>     visible;
    for (size_t i = 0; i < browser.entries.size(); ++i) {
        const PortMapListEntry& e = browser.entries[i];
        // Folders always stay. A map not read yet stays too, because its facts are unknown: it has
        // to be shown to be read, and may drop out of the list on the next frame.
        if ((f != 0 || z != 0) && is_map(e) && is_read(e)) {
            const int32_t players = players_of(e);
            // Size goes by the longer side, so a map of 64 by 192 is hidden under "To 128".
            const int32_t side    = std::max(e.classic->width, e.classic->height);
            if (players < kPlayerRanges[f].low || players > kPlayerRanges[f].high ||
                side < kSizeRanges[z].low || side > kSizeRanges[z].high) {
                continue;
            }
        }
        visible.push_back(static_cast<int32_t>(i));
    }
    return visible;
}

// Reads a map's facts through the classic overload and adds what the classic entry does not hold.
// Folders and maps already read return at once, so it can be called whenever the facts are needed.
void map_entry_read_info(PortMapListEntry& e) {
    if (!is_map(e) || is_read(e)) {
        return;
    }
    map_entry_read_info(e.classic);
    ++browser.reads;
    e.extra_players = 0;
    // The extended slot functions take no map, so they are asked straight after the read. Slots
    // count from 0 and the classic count covers the first eight, so the sum starts at 8: of 12
    // slots, with 8, 9 and 11 in play, 3 are added.
    if (extended_players_enabled && status_of(e) == kStatusRead && extended_slot_count() >= 9) {
        for (int slot = 8; slot < extended_slot_count(); ++slot) {
            e.extra_players += extended_slot_plays(slot) ? 1 : 0;
        }
    }
}

bool map_entry_is_up(const PortMapListEntry& e) {
    return is_folder(e) && map_entry_name(e) == "Up One Level";
}

// Goes by what follows the last dot, in any case: "Old.Rim.VQM" gives "VQM". A name without a dot,
// or with another ending, takes the last text.
std::string map_kind_text(const std::string& file_name) {
    const size_t           dot = file_name.find_last_of('.');
    const std::string_view ext =
        dot == std::string::npos ? std::string_view() : std::string_view(file_name).substr(dot + 1);
    if (plat::ascii_iequal(ext, "kxx")) {
        return translate("Ashen Rim map (.kxx)");
    }
    if (plat::ascii_iequal(ext, "vqm")) {
        return translate("Vantrell map (.vqm)");
    }
    return translate("Dunmarrow map (.kxm)");
}

std::string folder_display_path(const std::string& path) {
    // Replaces the first four characters: "maps\ladder" becomes "Maps\ladder\". The length test
    // keeps substr from being asked for a start past the end, which would throw.
    return (path.size() > 3 ? "Maps" + path.substr(4) : path) + "\\";
}

// Moves to a folder and lists it. On the way up it selects the folder just left, so that the user
// keeps their place; on the way down the selection made by the rescan stands.
void map_browser_open_folder(const std::string& path) {
    PortSkirmishSetup& s   = state();
    // A copy, because the next line overwrites the path it comes from.
    const std::string  old = s.browsed_folder;
    s.browsed_folder       = cut_path(path);
    map_browser_rescan();
    const std::string& now = s.browsed_folder;
    // The old path must go on with a backslash right after the new one. Otherwise "maps\ab" would
    // pass for a folder inside "maps\a".
    if (old.size() > now.size() && plat::ascii_istarts_with(old, now) && old[now.size()] == '\\') {
        // Finds the child of the new folder that led to the old one. From "maps\a\b\c" up to
        // "maps\a" the search starts at 7, finds the backslash at 8, and gives "maps\a\b".
        const size_t      next = old.find('\\', now.size() + 1);
        const std::string down = next == std::string::npos ? old : old.substr(0, next);
        for (size_t i = 0; i < browser.entries.size(); ++i) {
            if (is_folder(browser.entries[i]) && plat::ascii_iequal(browser.entries[i].classic->path, down)) {
                s.map_row              = static_cast<int32_t>(i);
                browser.scroll_request = true;
                break;
            }
        }
    }
}

// The one action behind the first button, a double-click and the keys: a folder is opened, a map
// is chosen, and with nothing selected nothing happens.
void map_browser_activate() {
    PortMapListEntry* e = entry_at(state().map_row);
    if (e == nullptr) {
        return;
    }
    if (is_folder(*e)) {
        map_browser_open_folder(e->classic->path);
    } else if (is_map(*e)) {
        skirmish_select_map(state().map_row);
    }
}

// Takes the facts into a value of its own, which outlives the next rescan. The entry should be
// read before, or the player count comes out as 0.
PortSetupMap map_entry_describe(const PortMapListEntry& e) {
    PortSetupMap map;
    map.path        = e.classic->path;
    map.list_name   = e.list_name;
    // Kept so that map_browser_show_chosen and find_chosen_map_entry can return to the folder the
    // map was chosen in.
    map.folder      = state().browsed_folder;
    map.title       = map_entry_name(e);
    map.description = cp949_to_utf8(e.classic->description);
    map.width       = e.classic->width;
    map.height      = e.classic->height;
    map.tileset     = e.classic->tileset & 7;
    map.players     = players_of(e);
    return map;
}

// Turns a row into the set-up's map. Refusals leave the earlier map and its slots untouched;
// success moves on to the set-up page.
void skirmish_select_map(int32_t index) {
    PortMapListEntry* e = entry_at(index);
    if (e == nullptr || !is_map(*e)) {
        return;
    }
    // The row may have been chosen before its turn in the list's reading came, so it is read here
    // if need be.
    map_entry_read_info(*e);
    if (status_of(*e) != kStatusRead) {
        browser.message =
            translate(status_of(*e) == kStatusMany ? "That map has more players than Vantrell holds."
                                                   : "That map could not be read.");
        return;
    }
    browser.message.clear();
    SkirmishLive&      live = skirmish_live();
    PortSkirmishSetup& s    = live.state;
    // Choosing the same map again keeps the slots as the user left them. Another map, or a set-up
    // without slots, starts afresh.
    if (s.map.path != e->classic->path || s.slots.empty()) {
        s.map               = map_entry_describe(*e);
        const bool    room  = live.context != nullptr && live.context->room_role != 0;
        // At least two slots, so there is an opponent even on a map that counts one player. It
        // also makes slots[0] below valid.
        const int32_t count = std::max(2, s.map.players);
        PortSetupSlot plain;
        // In a room the other slots stand open for people to join; alone they are filled by the
        // computer.
        plain.kind = room ? kSetupSlotOpen : kSetupSlotComputer;
        s.slots.assign(static_cast<size_t>(count), plain);
        // Slot 0 is changed after the fill, which made all slots alike, and becomes the user's
        // own.
        s.slots[0].kind   = kSetupSlotYou;
        s.slots[0].is_you = true;
        s.slots[0].race   = profile_race();
        s.slot_owner      = current_profile_name();
        for (int32_t i = 0; i < count; ++i) {
            // The first eight slots take colours 0 to 7. Beyond them the extended colours count
            // from 0 again, so slot 9 takes default_extended_colour(1).
            s.slots[static_cast<size_t>(i)].colour = i < 8 ? i : default_extended_colour(i - 8);
        }
        // These belong to the slots just replaced, so they are put back along with them.
        s.slot_scroll  = 0;
        s.team_names   = {"Everyone"};
        s.quick_layout = 0;
        s.starts       = 0;
    }
    // The variants depend on the slot count (Top vs Bottom keeps a bottom).
    rebuild_subtypes();
    // skirmish_layout shows the browser at page 0 and the set-up at any other, so this is what
    // leaves the browser.
    s.page = 1;
    live.error_line.clear();
    browser.modal = false;
    skirmish_log_slots(s.map.path.c_str());
}

// Puts the selection on the map already chosen. The folder is listed again only when another one
// is being browsed, which spares the scan and keeps the facts already read.
void map_browser_show_chosen() {
    PortSkirmishSetup& s = state();
    if (s.map.path.empty()) {
        return;
    }
    if (!same_folder(s.browsed_folder, s.map.folder)) {
        s.browsed_folder = s.map.folder;
        map_browser_rescan();
    }
    for (size_t i = 0; i < browser.entries.size(); ++i) {
        if (is_map(browser.entries[i]) && s.map.path == browser.entries[i].classic->path) {
            s.map_row = static_cast<int32_t>(i);
        }
    }
    // Harmless when the map is not listed or a filter hides it: the list then finds no position
    // and drops the request.
    browser.scroll_request = true;
}

// Finds the row of the chosen map, with its facts read, or null when its file is gone. It may move
// the browser to the map's folder, and the pointer holds until the next rescan.
const PortMapListEntry* find_chosen_map_entry() {
    PortSkirmishSetup& s = state();
    // The first round tries the rows at hand and the second those of the map's own folder, listed
    // anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A listed file that has gone since the listing is not there: the folder is listed again.
        for (PortMapListEntry& e : browser.entries) {
            if (is_map(e) && s.map.path == e.classic->path && plat::file_exists(e.classic->path)) {
                map_entry_read_info(e);
                return &e;
            }
        }
        s.browsed_folder = s.map.folder;
        map_browser_rescan();
    }
    return nullptr;
}

// Takes a name relative to the maps folder: "ladder\Arena.kxm" opens "maps\ladder" and looks for
// "Arena.kxm". The first match is selected and chosen; without one the folder stays open and no
// map is chosen.
void map_browser_choose_named(const std::string& name) {
    const size_t      cut    = name.find_last_of('\\');
    const std::string folder = cut == std::string::npos ? "maps" : "maps\\" + name.substr(0, cut);
    const std::string file   = cut == std::string::npos ? name : name.substr(cut + 1);
    map_browser_open_folder(folder);
    for (size_t i = 0; i < browser.entries.size(); ++i) {
        const PortMapListEntry& e = browser.entries[i];
        if (is_map(e) && plat::ascii_iends_with(e.classic->file_name, file)) {
            select_row(static_cast<int32_t>(i));
            skirmish_select_map(static_cast<int32_t>(i));
            return;
        }
    }
}

// --- the layout -----------------------------------------------------------------------------------------
void map_browser_list() {
    PortSkirmishSetup&         s       = state();
    const std::vector<int32_t> visible = map_browser_visible_entries();
    PortUiElement              list    = column("sklist", 0, ui_grow(), 0);
    list.layout.height                 = ui_grow();
    list.clip.vertical                 = true;
    ui_open(list);
    PortUiElement head  = row(nullptr, 0, 12);
    head.layout.height  = ui_fixed(ui_font_size(36));
    head.layout.padding = ui_padding(ui_scale(12), ui_scale(12), 0, 0);
    ui_open(head);
    PortUiElement grow = ui_decl(nullptr, 0);
    grow.layout.width  = ui_grow();
    ui_open(grow);
    text(translate("MAP"), kFontText, 12, secondary(), 0.05f);
    ui_close();
    // The widths 90, 120, 160 and 110 are those of the cells in list_row and have to change
    // together with them.
    cell(90, translate("PLAYERS"), secondary(), 12);
    cell(120, translate("SIZE"), secondary(), 12);
    cell(160, translate("TILESET"), secondary(), 12);
    cell(110, translate("RULES"), secondary(), 12);
    ui_close();
    // scrolling: the wheel, the request to bring the selection into view, then the clamp
    s.map_scroll += 3 * ui_wheel_steps(ui_pointer_over(ui_id("sklist", 0)), 1);
    const auto    at       = std::find(visible.begin(), visible.end(), s.map_row);
    // The position is -1 when a filter hides the selected row, which is then neither scrolled to
    // nor marked.
    const int32_t position = at == visible.end() ? -1 : static_cast<int32_t>(at - visible.begin());
    if (browser.scroll_request) {
        browser.scroll_request = false;
        if (position >= 0 && (position < s.map_scroll || position >= s.map_scroll + browser.shown_rows)) {
            // Puts the row about the middle, and only if it was out of view: with 10 rows shown,
            // position 40 scrolls to 35.
            s.map_scroll = position - browser.shown_rows / 2;
        }
    }
    // The last scroll that still fills the window: 25 rows with 10 shown give 15, and a short list
    // gives 0. The clamp has to come before the casts to size_t below, where a negative scroll
    // would become a huge index.
    const int32_t most = std::max(0, static_cast<int32_t>(visible.size()) - browser.shown_rows);
    s.map_scroll       = std::clamp(s.map_scroll, 0, most);
    // reading: at most three maps a frame, among the rows shown
    const size_t end   = std::min(visible.size(), static_cast<size_t>(s.map_scroll + browser.shown_rows));
    int32_t      reads = 0;
    // Keeps opening a large folder from stalling a frame. Ten unread maps in view are done after
    // four frames, as 3, 3, 3 and 1; maps out of view wait until they are scrolled to.
    for (size_t i = static_cast<size_t>(s.map_scroll); i < end && reads < kMapReadsPerFrame; ++i) {
        PortMapListEntry& e = browser.entries[static_cast<size_t>(visible[i])];
        if (is_map(e) && !is_read(e)) {
            map_entry_read_info(e);
            ++reads;
        }
    }
    for (size_t i = static_cast<size_t>(s.map_scroll); i < end; ++i) {
        list_row(visible[i], visible[i] == s.map_row);
    }
    // The row up is no content of its own, so a list holding nothing else counts as empty and gets
    // the note.
    if (visible.empty() ||
        (visible.size() == 1 && map_entry_is_up(browser.entries[static_cast<size_t>(visible[0])]))) {
        PortUiElement note  = ui_decl(nullptr, 0);
        note.layout.padding = ui_padding(ui_scale(12), ui_scale(12), ui_scale(16), 0);
        ui_open(note);
        // The folder's own count tells a filter that hid everything from a folder that has no
        // maps.
        text(
            translate(browser.current.count != 0 ? "No map in this folder has that many players at that size."
                                                 : "No maps in this folder."),
            kFontText, 17, muted());
        ui_close();
    }
    ui_close();
    const PortLayoutElementData box = ui_element_box(ui_id("sklist", 0));
    // Until the box is known, the earlier row count stands.
    if (box.found) {
        // The 40 units set aside cover the heading of 36 with a little to spare. For a box of 600,
        // if ui_font_size changes nothing, 560 / 56 gives 10 rows. At least one is kept, so
        // scrolling always has a window.
        const float usable = box.box.h - ui_font_size(40);
        browser.shown_rows = std::max(1, static_cast<int32_t>(usable / ui_font_size(kRowHeight)));
    }
}

// The right column, by what is selected: facts and preview for a map that is read, an empty box
// for one that is not, the contents for a folder. It reads nothing itself and relies on the list
// for that.
void map_browser_preview() {
    PortUiElement col = column("skbrcol", 0, ui_fixed(ui_scale(500)), 8);
    ui_open(col);
    PortMapListEntry* e = entry_at(state().map_row);
    if (e != nullptr && is_map(*e) && is_read(*e)) {
        const PortSetupMap map = map_entry_describe(*e);
        // the markers float over the box: above the modal browser's card when it is the modal
        setup_preview_box("skbrpreview", &map, 500, 480, browser.modal ? 75 : 30, false);
        text(map.title, kFontBold, 24, title_colour());
        if (status_of(*e) != kStatusRead) {
            text(translate(status_of(*e) == kStatusMany ? "That map has more players than Vantrell holds."
                                                        : "That map could not be read."),
                 kFontText, 16, warning());
        } else {
            text(translate_format("{0} starts \xc2\xb7 {1} \xc3\x97 {2} tiles \xc2\xb7 {3}",
                                  {std::to_string(map.players), std::to_string(map.width),
                                   std::to_string(map.height), translate(kTilesets[map.tileset & 7])}),
                 kFontText, 16, body());
            text(folder_display_path(state().browsed_folder) + e->classic->file_name, kFontText, 14, muted());
            text(map_kind_text(e->classic->file_name), kFontText, 14, muted());
            if (map.players <= 8 && map.width <= 256 && map.height <= 256) {
                text(translate("Classic or Vantrell rules."), kFontText, 14, muted());
            } else {
                text(translate(map.players >= 9
                                   ? "Plays under Vantrell rules: past the original\xe2\x80\x99s 8 players."
                                   : "Plays under Vantrell rules: past the original\xe2\x80\x99s 256 tiles."),
                     kFontText, 14, warning());
            }
            if (!map.description.empty()) {
                text(map.description, kFontText, 15, body(), 0, 1.35f);
            }
        }
    } else if (e != nullptr && is_map(*e)) {
        // The empty box has the size of the real preview, so the column does not jump when the map
        // has been read.
        map_preview_box("skbrpreview", nullptr, 0, nullptr, 0, 0, 500, 480, 0, false, false, nullptr,
                        nullptr);
    } else if (e != nullptr && is_folder(*e) && !e->up) {
        summary(e->classic->path, browser.folder_maps[static_cast<size_t>(state().map_row)], true);
    } else {
        // Reached with no selection and on the row up; both show the folder being browsed.
        summary(state().browsed_folder, browser.current, false);
    }
    ui_close();
}

// Heading, filters, list and preview, as used by both the page and the modal. The list runs before
// the preview, so a map read in this frame is shown with its facts at once.
void map_browser_panel() {
    PortSkirmishSetup& s = state();
    text(translate("CHOOSE A MAP"), kFontWide, 28, title_colour(), 0.04f);
    PortUiElement filters = row(nullptr, 0, 12);
    ui_open(filters);
    text(translate("Players"), kFontText, 16, body());
    const char* players[kMapFilterCount];
    for (int32_t i = 0; i < kMapFilterCount; ++i) {
        players[i] = translate(kPlayerWords[i]);
    }
    const int32_t picked =
        ui_segmented_choice("skfilter", players, kMapFilterCount, s.map_filter, 0, nullptr, 40);
    text(translate("Size"), kFontText, 16, body());
    const char* sizes[kSizeFilterCount];
    for (int32_t i = 0; i < kSizeFilterCount; ++i) {
        sizes[i] = translate(kSizeWords[i]);
    }
    const int32_t sized =
        ui_segmented_choice("sksize", sizes, kSizeFilterCount, s.size_filter, 0, nullptr, 40);
    ui_close();
    // A negative answer means that nothing was picked. A new filter makes another list, in which
    // the old scroll has no meaning, so it starts at the top.
    if (picked >= 0 && picked != s.map_filter) {
        s.map_filter = picked;
        s.map_scroll = 0;
    }
    if (sized >= 0 && sized != s.size_filter) {
        s.size_filter = sized;
        s.map_scroll  = 0;
    }
    text(translate(expansion_mode != 0 ? "Maps for Ashen Rim" : "Maps for Dunmarrow"), kFontText, 16,
         secondary());
    text(folder_display_path(s.browsed_folder), kFontBold, 18, body());
    PortUiElement sides = row(nullptr, 0, 24);
    sides.layout.height = ui_grow();
    sides.layout.alignY = kUiAlignStart;
    ui_open(sides);
    map_browser_list();
    map_browser_preview();
    ui_close();
}

// The browser as a full page. In a room's lobby, others add their own part through an event, drawn
// into a floating element.
void map_browser_page() {
    const PortSetupContext* context = skirmish_context();
    if (context != nullptr && context->room_lobby) {
        PortUiElement pick     = ui_floating_decl("skhostpick", 0, 0, 0, 20, 6, 6);
        pick.floating.attachTo = kUiAttachParent;
        ui_open(pick);
        // Raised between ui_open and ui_close, so that whatever the handlers lay out lands inside
        // this element.
        setup_map_page_opened.raise({context});
        ui_close();
    }
    PortUiElement page  = column("skpage", 0, ui_grow(), 12);
    page.layout.height  = ui_grow();
    page.layout.padding = ui_padding(ui_scale(48), ui_scale(48), ui_scale(32), ui_scale(32));
    ui_open(page);
    map_browser_panel();
    buttons(false);
    const PortSkirmishSetup& s = state();
    // One line at most: a refusal comes first, then the reminder that a set-up is waiting, then
    // the hint on what follows.
    if (!browser.message.empty()) {
        text(browser.message, kFontText, 16, warning());
    } else if (!s.map.path.empty() && !s.slots.empty()) {
        text(translate_format("The set-up waits: choose {0} again to keep it.", {s.map.title}), kFontText, 16,
             secondary());
    } else {
        text(context != nullptr && context->hint != nullptr && context->hint[0] != '\0'
                 ? translate(context->hint)
                 : translate("Slots, races and options come next."),
             kFontText, 16, secondary());
    }
    ui_close();
}

void map_browser_modal() {
    // The screen's height in unscaled units. A scale of 0 would divide by zero, so 1080 is taken
    // instead.
    const float units =
        ui_scale_factor() > 0 ? static_cast<float>(ui_screen_height()) / ui_scale_factor() : 1080.0f;
    // Leaves 140 units free and never goes past 960: a screen of 1440 at scale 1.5 is 960 units,
    // which gives a card of 820.
    const float height = std::min(960.0f, units - 140.0f);
    const bool  scrim  = ui_modal_box("skbrowse", 1500, height, 70, 40);
    map_browser_panel();
    buttons(true);
    if (!browser.message.empty()) {
        text(browser.message, kFontText, 16, warning());
    }
    ui_close();
    // Handled after the box is closed, and with the same effect as Cancel.
    if (scrim) {
        browser.message.clear();
        browser.modal = false;
    }
}

// Handles one key per call, as the tests form a single chain. Moves go through the visible list,
// so rows hidden by a filter are stepped over.
bool map_browser_keys(bool modal) {
    PortSkirmishSetup&         s       = state();
    const std::vector<int32_t> visible = map_browser_visible_entries();
    const auto                 at      = std::find(visible.begin(), visible.end(), s.map_row);
    const int32_t position = at == visible.end() ? -1 : static_cast<int32_t>(at - visible.begin());
    const int32_t before   = s.map_row;
    // With the selected row hidden, position is -1 and this goes to the first visible row. The
    // opposite key then does nothing, since it needs a position above 0.
    if (ui_key_pressed(40) && position + 1 < static_cast<int32_t>(visible.size())) {
        s.map_row = visible[static_cast<size_t>(position + 1)];
        scroll_to_position(position + 1);
    } else if (ui_key_pressed(38) && position > 0) {
        s.map_row = visible[static_cast<size_t>(position - 1)];
        scroll_to_position(position - 1);
    } else if (ui_key_pressed(8) && !same_folder(s.browsed_folder, "maps")) {
        const size_t cut = s.browsed_folder.find_last_of('\\');
        // The parent is what stands before the last backslash: "maps\a\b" gives "maps\a". A path
        // without one goes to the root.
        map_browser_open_folder(cut == std::string::npos ? std::string("maps")
                                                         : s.browsed_folder.substr(0, cut));
    } else if (ui_key_pressed(13) || ui_key_pressed('O')) {
        map_browser_activate();
    } else if (modal && (ui_key_pressed(kEscapeKey) || ui_key_pressed('C'))) {
        browser.message.clear();
        browser.modal = false;
    } else if (!modal && (ui_key_pressed(kEscapeKey) || ui_key_pressed('B'))) {
        // The keys of the Back button, which in a room's form is the room's.
        if (const PortSetupContext* context = skirmish_context(); context != nullptr && context->room_lobby) {
            setup_map_page_back_chosen.raise({context});
        } else {
            skirmish_live().result = kSkirmishLeave;
        }
    }
    (void)before;
    return true;
}

// --- the screen -----------------------------------------------------------------------------------------
void skirmish_layout() {
    front_layout_begin(&clear_map_preview_queue);
    // Page 0 is the browser itself, where the modal flag has no effect. On the set-up page the
    // modal is laid out last, over what it covers.
    if (state().page == 0) {
        map_browser_page();
    } else {
        skirmish_setup_page();
        if (browser.modal) {
            map_browser_modal();
        }
    }
    front_layout_end();
}

// --- for the tests --------------------------------------------------------------------------------------
const std::vector<PortMapListEntry>& map_browser_entries() {
    return browser.entries;
}
const std::vector<PortFolderMaps>& map_browser_folder_maps() {
    return browser.folder_maps;
}
const PortFolderMaps& map_browser_current_folder_maps() {
    return browser.current;
}
const std::string& map_browser_message() {
    return browser.message;
}
int32_t map_browser_shown_rows() {
    return browser.shown_rows;
}
bool map_browser_modal_open() {
    return browser.modal;
}
void map_browser_set_modal_open(bool open) {
    browser.modal = open;
}
int64_t map_browser_reads() {
    return browser.reads;
}
// Puts the browser back to its start, apart from the count of reads. The rows are dropped before
// the classic list they point into is cleared. The folder, selection and filters in
// PortSkirmishSetup are not touched.
void map_browser_reset() {
    const int64_t reads = browser.reads;
    browser             = Browser{};
    browser.reads       = reads;
    map_list_clear();
}
