// The skirmish set-up's live state, shared by its two files (the state and opening, the map browser): what
// lives only while the run lasts and is never part of a saved copy.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "port/setup/port_front_skirmish.h"

struct SkirmishLive {
    PortSkirmishSetup                        state;
    std::map<std::string, PortSkirmishSetup> saved;  // by context name; the plain skirmish's under ""
    const PortSetupContext*                  context = nullptr;
    std::vector<PortGameTypeEntry>           types;
    int32_t                                  type_index = -1;
    std::vector<std::string>                 sub_types;
    PortModeSelection                        mode;
    bool                                     mode_taken    = false;
    bool                                     switches_read = false;
    int32_t                                  watch_factor  = 1;
    int32_t                                  result        = kSkirmishStay;
    std::string                              error_line;
    int32_t                                  options_tab    = 0;
    int32_t                                  options_scroll = 0;
    int32_t                                  mutators_tab   = 0;
    int32_t                                  mode_focus     = 0;
    std::string                              open_dropdown;
    bool                                     big_preview = false;
    std::string                              preview_path;  // the map the set-up's preview was read for
    bool                                     start_asked = false;
};

SkirmishLive& skirmish_live();
// skirmish_log_slots: the slots in one line of the front log, with the reason.
void skirmish_log_slots(const char* reason);
// map_browser_choose_named: VANTRELL_FRONT_MAP's choice: its folder browsed and the first map whose file name
// ends with its name chosen as if clicked.
void map_browser_choose_named(const std::string& name);
// map_browser_reset: the browser's list and live fields as at the start.
void map_browser_reset();
