#include "port/front/port_front_replays.h"

#include <algorithm>
#include <cstring>

#include "engine/net/game_settings.h"
#include "platform/ascii.h"
#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_fonts.h"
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

// The design height of one plain row of the list.
constexpr float kRowHeight = 34;

PortReplaysScreen screen;

float units(float v) {
    return ui_px(ui_scale(v));
}
float area_units(int32_t pixels) {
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

int32_t filtered_position(int32_t index) {
    const auto at = std::find(screen.filtered.begin(), screen.filtered.end(), index);
    return at == screen.filtered.end() ? -1 : static_cast<int32_t>(at - screen.filtered.begin());
}

// The list's first row moved so that the selected row shows.
void keep_selection_in_view() {
    const int32_t p = filtered_position(screen.selected);
    if (p >= 0) {
        if (p < screen.first_row) {
            screen.first_row = p;
        } else if (p >= screen.first_row + screen.rows_per_page) {
            screen.first_row = p - screen.rows_per_page + 1;
        }
    }
    const int32_t last =
        std::max<int32_t>(0, static_cast<int32_t>(screen.filtered.size()) - screen.rows_per_page);
    screen.first_row = std::clamp(screen.first_row, 0, last);
}

void layout_row(int32_t position) {
    const int32_t          index = screen.filtered[static_cast<size_t>(position)];
    const PortReplayEntry& e     = screen.entries[static_cast<size_t>(index)];
    const bool             on    = index == screen.selected;
    PortUiElement          row   = ui_decl("rprow", static_cast<uint32_t>(index));
    row.layout.width             = ui_grow();
    row.layout.height            = ui_fixed(units(kRowHeight));
    row.layout.padding           = ui_padding(units(10), units(10), 0, 0);
    row.layout.alignY            = kUiAlignCentre;
    row.layout.childGap          = static_cast<uint16_t>(units(14));
    const PortThemePalette& p    = theme_palette();
    if (on) {
        row.backgroundColour = ui_colour(p.highlight);
    }
    ui_open(row);
    const PortColour& colour = e.readable ? p.labelPrimary : p.labelDisabled;
    std::string       line   = e.name;
    if (e.readable) {
        line += "  ·  " + (e.map_title.empty() ? e.game_kind : e.map_title);
        if (!e.matchup.empty()) {
            line += "  ·  " + e.matchup;
        }
        line += "  ·  " + replay_length_text(e.frames, e.speed);
    } else {
        line += "  ·  " + std::string(translate("Unreadable"));
    }
    line += "  ·  " + relative_time_text(e.write_time);
    ui_text(ui_frame_string(line), kFontText, 17, 0, colour, -1, 0, kUiWrapNever);
    ui_close();
    if (ui_clicked(row.id)) {
        replays_select(index);
    }
}

void layout_list(float height) {
    PortUiElement list    = ui_decl("rplist", 0);
    list.layout.width     = ui_grow();
    list.layout.height    = ui_fixed(units(height));
    list.layout.direction = kUiTopToBottom;
    list.layout.childGap  = static_cast<uint16_t>(units(2));
    list.clip.vertical    = true;
    ui_open(list);
    PortUiElement search     = ui_decl("rpsearch", 0);
    search.layout.width      = ui_grow();
    search.layout.height     = ui_fixed(units(40));
    const std::string before = screen.search;
    ui_text_field(search, screen.search, kReplaysSearchBytes, translate("Search names, maps and players"),
                  screen.search_focused);
    if (ui_clicked(search.id)) {
        screen.search_focused = true;
    }
    if (screen.search != before) {
        screen.first_row = 0;
        replays_apply_filters();
    }
    screen.rows_per_page = std::max(1, static_cast<int32_t>((height - 48) / (kRowHeight + 2)));
    if (screen.scroll_to_selection) {
        keep_selection_in_view();
        screen.scroll_to_selection = false;
    }
    if (screen.filtered.empty()) {
        ui_text(translate(screen.entries.empty() ? "No replays yet: every game you play leaves one here."
                                                 : "No replay matches the filters and the search."),
                kFontText, 17, 0, theme_palette().labelSecondary, -1, 0, kUiWrapWords);
    }
    const int32_t end = std::min<int32_t>(static_cast<int32_t>(screen.filtered.size()),
                                          screen.first_row + screen.rows_per_page);
    for (int32_t position = screen.first_row; position < end; ++position) {
        layout_row(position);
    }
    ui_close();
}

void layout_side() {
    PortUiElement side    = ui_decl("rpside", 0);
    side.layout.width     = ui_fixed(units(520));
    side.layout.height    = ui_grow();
    side.layout.direction = kUiTopToBottom;
    side.layout.childGap  = static_cast<uint16_t>(units(10));
    ui_open(side);
    const PortThemePalette& p = theme_palette();
    if (const PortReplayEntry* e = replays_selected()) {
        const PortReplayVerdict v = replay_verdict(*e, screen.expansion_installed);
        ui_text(ui_frame_string(e->name), kFontWide, 22, 0, p.labelPrimary, -1, 0, kUiWrapWords);
        ui_text(ui_frame_string(v.title), kFontBold, 18, 0, p.labelPrimary, -1, 0, kUiWrapWords);
        ui_text(ui_frame_string(v.text), kFontText, 16, 0, p.labelSecondary, -1, 0, kUiWrapWords);
        if (!v.second_text.empty()) {
            ui_text(ui_frame_string(v.second_text), kFontText, 16, 0, p.labelSecondary, -1, 0, kUiWrapWords);
        }
    }
    if (!screen.status.empty()) {
        ui_text(ui_frame_string(screen.status), kFontText, 16, 0, p.labelSecondary, -1, 0, kUiWrapWords);
    }
    ui_close();
}

}  // namespace

PortReplaysScreen& replays_screen() {
    return screen;
}

void replays_open(bool expansion_installed) {
    screen.expansion_installed = expansion_installed;
    screen.status.clear();
    screen.result         = kReplaysStay;
    screen.search_focused = false;
    replays_scan();
    uint32_t own = 0, unreadable = 0;
    for (const PortReplayEntry& e : screen.entries) {
        own += e.readable && e.info.own ? 1 : 0;
        unreadable += e.readable ? 0 : 1;
    }
    front_log("replays: %u in %s (%u Vantrell, %u unreadable)\n",
              static_cast<unsigned>(screen.entries.size()), screen.folder.c_str(), own, unreadable);
}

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
    const std::string      select = was != nullptr ? was->path : screen.remembered_path;
    std::string            kept_name;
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
    std::stable_sort(screen.entries.begin(), screen.entries.end(), replay_entry_before);
    screen.names.clear();
    for (const PortReplayEntry& e : screen.entries) {
        for (const PortReplayEntryPlayer& player : e.players) {
            if (player.kind == 2 && !player.name.empty() &&
                std::find(screen.names.begin(), screen.names.end(), player.name) == screen.names.end()) {
                screen.names.push_back(player.name);
            }
        }
    }
    screen.profile_filter = 0;
    if (keep_name) {
        const auto at = std::find(screen.names.begin(), screen.names.end(), kept_name);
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
    if (chosen < 0 && !screen.filtered.empty()) {
        chosen = screen.filtered.front();
    }
    // The preview is read again from the replay when it is selected.
    screen.preview_path.clear();
    replays_select(chosen);
    screen.scroll_to_selection = true;
}

bool replay_entry_matches(const PortReplayEntry& e) {
    if (screen.format_filter != 0 && (!e.readable || e.info.own != (screen.format_filter == 2))) {
        return false;
    }
    if (screen.game_filter != 0 && (!e.readable || e.expansion != (screen.game_filter == 2))) {
        return false;
    }
    if (screen.profile_filter != 0) {
        const size_t n = static_cast<size_t>(screen.profile_filter);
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
    std::string searched = e.name + " " + e.map_title;
    for (const PortReplayEntryPlayer& p : e.players) {
        searched += " " + p.name;
    }
    return folded(searched).find(folded(screen.search)) != std::string::npos;
}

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
    const int32_t p    = std::max(0, filtered_position(screen.selected));
    const int32_t last = static_cast<int32_t>(screen.filtered.size()) - 1;
    replays_select(screen.filtered[static_cast<size_t>(std::clamp(p + rows, 0, last))]);
    screen.scroll_to_selection = true;
}

const PortReplayEntry* replays_selected() {
    if (screen.selected < 0 || static_cast<size_t>(screen.selected) >= screen.entries.size()) {
        return nullptr;
    }
    return &screen.entries[static_cast<size_t>(screen.selected)];
}

bool replays_keys() {
    if (screen.search_focused) {
        if (ui_key_pressed(kKeyEscape) || ui_key_pressed(kKeyEnter)) {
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
    } else if (ui_key_pressed(kKeyEscape) || ui_key_pressed('B')) {
        screen.result = kReplaysBack;
    }
    return true;
}

void replays_layout() {
    clear_map_preview_queue();
    const float aw = area_units(ui_screen_width());
    const float ah = area_units(ui_screen_height());
    const float w  = std::max(0.0f, aw - 2 * 58);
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
    layout_list(std::max(0.0f, h - 18 - 16 - 80));
    layout_side();
    ui_close();
    ui_close();
    ui_draw_tooltip();
}
