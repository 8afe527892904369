// The replays screen, screen 3 of the front end: every replay file under the data folder's
// "maps/replays/", "LastReplay.rep" on top and the rest newest first, narrowed by the format, game and
// profile filters and the search text, with the chosen replay's verdict beside the list.
//
// The front end runs it in its frame loop: replays_open when it opens, each frame replays_keys (unless an
// overlay of the front end takes them) and replays_layout, replays_result after each frame,
// replays_keep_selection when the loop ends, so that the next opening selects the same file again. The state
// lives for the whole run. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/data/port_modemap.h"
#include "port/front/port_draw_list.h"
#include "port/replay/port_replay_list.h"

inline constexpr int32_t kReplaysStay  = 0;
inline constexpr int32_t kReplaysWatch = 19;
inline constexpr int32_t kReplaysBack  = 20;
// The search text's longest form in bytes of UTF-8.
inline constexpr size_t kReplaysSearchBytes = 40;

struct PortReplaysScreen {
    std::vector<PortReplayEntry> entries;   // display order
    std::vector<int32_t>         filtered;  // indexes into entries passing the filters, display order
    int32_t                      selected = -1;
    std::string                  remembered_path;
    std::vector<std::string>     names;               // the human players' names, for the profile filter
    int32_t                      profile_filter = 0;  // 0 every profile, n names[n-1]
    int32_t                      game_filter    = 0;  // 0 all, 1 Dunmarrow alone, 2 Ashen Rim
    int32_t                      format_filter  = 0;  // 0 any, 1 classic, 2 Vantrell's own
    std::string                  search;
    bool                         search_focused      = false;
    int32_t                      first_row           = 0;
    bool                         scroll_to_selection = false;
    int32_t                      rows_per_page       = 10;
    std::string                  status;
    std::string                  folder;
    PortMapPreview               preview;
    std::string                  preview_path;
    float                        side_scroll = 0;
    int32_t                      result      = kReplaysStay;
    bool                         rename_open = false;
    std::string                  rename_text;  // the rename dialog's field, at most 60 bytes
    bool                         delete_asked        = false;
    float                        side_scroll_limit   = 0;
    bool                         expansion_installed = false;  // told by the classic menus at each opening
};

PortReplaysScreen& replays_screen();

// replays_open: the status, result, search focus cleared, the folder scanned, and the front log's line
// "replays: N in FOLDER (V Vantrell, U unreadable)".
void replays_open(bool expansion_installed);
// replays_keep_selection: the selected path remembered, the list emptied; filters, search and names stay.
void    replays_keep_selection();
int32_t replays_result();
// replays_keys: the frame's keys; true (the screen takes every key).
bool replays_keys();
void replays_layout();

void replays_scan();
void replays_apply_filters();
bool replay_entry_matches(const PortReplayEntry& entry);
// replays_select: the index selected; the map preview is read once per selected path.
void                   replays_select(int32_t index);
void                   replays_move_selection(int32_t rows);
const PortReplayEntry* replays_selected();

// The side panel (port_front_replays_side.cpp): laid out each frame beside the list. The side scroll and its
// limit are in pixels; the limit is the last layout's overflow of the body.
void replays_side_panel();
// replay_picture_box: the map picture's design size, 260 high and as wide as the map's proportions give,
// at most 480 (260 when a side is below 1).
void replay_picture_box(int32_t map_width, int32_t map_height, float* width, float* height);
// replay_more_players_text: past 8 players, "and N more: C computers" for those after the first 6; else
// empty.
std::string replay_more_players_text(const PortReplayEntry& entry);
// replay_details: the detail rows of a readable entry in their order (none for an unreadable one).
struct PortReplayDetail {
    std::string label;
    std::string value;
    bool        warning = false;
};
std::vector<PortReplayDetail> replay_details(const PortReplayEntry& entry);
void                          replay_info_row(const char* label, const std::string& value, bool warning);
void                          replay_player_row(const PortReplayEntryPlayer& player, uint32_t index);

// The list (port_front_replays_list.cpp): the filter bar, the head band and a row of 58 per filtered entry,
// rows per page measured from the last layout; the tabs float above the screen's panel.
void replays_list_layout();
void replays_filter_bar();
void replays_tabs();
// ui_table_cell: a cell of a fixed design width whose text is cut to fit.
void ui_table_cell(float width, const std::string& text, const PortColour& colour, float size, uint8_t align);
