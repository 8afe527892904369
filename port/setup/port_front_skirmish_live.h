// The skirmish set-up's live state, shared by its two files (the state and opening, the map browser): what
// lives only while the run lasts and is never part of a saved copy.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "port/front/port_front_mode.h"
#include "port/front/port_theme.h"
#include "port/setup/port_front_skirmish.h"

// The set-up screen's text colours by role, as the theme recolours them.
inline PortColour setup_title_colour() {
    return theme_palette_colour(0xFFFFFF, 1);
}
inline PortColour setup_body_colour() {
    return theme_palette_colour(0xCCE7FF, 1);
}
inline PortColour setup_secondary_colour() {
    return theme_palette_colour(0x8DBFEA, 1);
}
inline PortColour setup_accent_colour() {
    return theme_palette_colour(0xFFE490, 1);
}
inline PortColour setup_dim_colour() {
    return theme_palette_colour(0x2C445B, 1);
}
// The warning of colours hard to tell apart: a rim, a badge, a note.
inline PortColour setup_warning_colour() {
    return theme_palette_colour(0xF8A030, 1);
}

struct SkirmishLive {
    PortSkirmishSetup                        state;
    std::map<std::string, PortSkirmishSetup> saved;  // by context name; the plain skirmish's under ""
    const PortSetupContext*                  context = nullptr;
    std::vector<PortGameTypeEntry>           types;
    int32_t                                  type_index = -1;
    std::vector<PortGameTypeEntry>           sub_types;
    PortModeSelection                        mode;
    bool                                     mode_taken    = false;
    bool                                     switches_read = false;
    int32_t                                  watch_factor  = 1;
    int32_t                                  result        = kSkirmishStay;
    std::string                              error_line;
    std::string    start_label;  // the caller's label of the start button as it last told it (empty: none)
    int32_t        options_tab          = 0;
    float          options_scroll       = 0;  // the panel's scroll, UI units
    float          options_scroll_limit = 0;
    std::string    open_dropdown;
    bool           big_preview = false;
    std::string    preview_path;  // the map the set-up's preview was read for
    PortMapPreview preview;
    uint64_t       race_chosen_ms     = 0;  // when the player last chose a race
    uint64_t       handicap_chosen_ms = 0;
    uint64_t       mirror_read_ms     = 0;  // the guest's last read of a missing preview
    // The slot list's numbers from one frame to the next.
    int32_t     visible_rows  = 8;
    float       rows_unit     = 0;  // pixels a design unit in the frame whose layout measured visible_rows
    bool        folded        = false;
    int32_t     frames_shown  = 1;
    bool        room_watching = true;  // the room's settings as the mirror last read them
    int32_t     room_delay    = 10;
    std::string team_match_map;  // the map a team match began on while Team Match stays chosen
    // The colour picker of a slot: the drop-down key of the slot it edits ("colour#" and the index), its tab
    // (0 the game's colours, 1 any colour), the colour it opened on, the own colour being made, and whether
    // that colour may be used (as the last layout found).
    std::string picker_slot;
    int32_t     picker_tab       = 0;
    uint32_t    picker_start     = 0;
    uint32_t    picked_colour    = 0;
    bool        picker_use_ready = false;
};

SkirmishLive& skirmish_live();
// skirmish_mode_panel_input: what the game-mode panel is given this frame: the choice, whether this copy may
// change it, the chosen map and its preview, the players and whether their starts are fixed.
PortModePanelInput skirmish_mode_panel_input();
// setup_slot_plays: the slot's player takes part in the game (you, a computer or a room's person).
inline bool setup_slot_plays(const PortSetupSlot& slot) {
    return slot.kind != kSetupSlotClosed && slot.kind != kSetupSlotOpen;
}
// setup_playing_count: how many of the set-up's slots take part.
inline int32_t setup_playing_count() {
    int32_t count = 0;
    for (const PortSetupSlot& slot : skirmish_live().state.slots) {
        count += setup_slot_plays(slot) ? 1 : 0;
    }
    return count;
}
// setup_is_guest: the set-up is a room guest's mirror of the host's.
inline bool setup_is_guest() {
    const PortSetupContext* context = skirmish_live().context;
    return context != nullptr && context->room_role == 2;
}
// setup_file_name: the part of a path after its last "\\" or "/" (the whole path when it has neither).
inline std::string setup_file_name(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}
// setup_tileset_name: the tileset's name (0..7, the low three bits of the index), translated.
const char* setup_tileset_name(int32_t tileset);
// skirmish_log_slots: the slots in one line of the front log, with the reason.
void skirmish_log_slots(const char* reason);
// map_browser_choose_named: VANTRELL_FRONT_MAP's choice: its folder browsed and the first map whose file name
// ends with its name chosen as if clicked.
void map_browser_choose_named(const std::string& name);
// map_browser_reset: the browser's list and live fields as at the start.
void map_browser_reset();
