// The set-up screen's keys, the trainer's launch from the set-up page, and a room guest's set-up following
// the room it is in.
#include <algorithm>
#include <string>

#include "engine/base/classic_files.h"
#include "engine/svc/svc_missing.h"
#include "platform/files.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_translation.h"
#include "port/data/port_modes.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_profiles.h"
#include "port/front/port_ui_kit.h"
#include "port/setup/port_front_skirmish.h"
#include "port/setup/port_front_skirmish_live.h"
#include "port/setup/port_setup_events.h"

namespace {

constexpr int32_t  kEnterKey    = 13;
constexpr uint64_t kMirrorRetry = 1000;
constexpr size_t   kPathRoom    = 260;

SkirmishLive& live = skirmish_live();

bool installed_mode_chosen() {
    return !live.mode.id.empty() && find_mode(live.mode.id) != nullptr;
}

void start() {
    if (live.context != nullptr && live.context->room_lobby) {
        setup_start_chosen.raise({live.context});
    } else if (live.context == nullptr) {
        skirmish_start();
    }
}

void to_map_page() {
    live.state.page = 0;
    live.error_line.clear();
    map_browser_show_chosen();
}

// A room's file name only: a guest's path comes from the room, and only its last part is looked up among
// the map places, so that a room cannot have this copy read a file of its choosing.
bool safe_map_name(const std::string& name) {
    return !name.empty() && name.find("..") == std::string::npos &&
           name.find_first_of("\\/:") == std::string::npos;
}

}  // namespace

bool skirmish_keys() {
    return skirmish_keys_over_page() || skirmish_page_keys();
}

bool skirmish_keys_over_page() {
    if (ui_frame_input().keys.empty()) {
        return false;
    }
    // 2. - 4. the open colour picker first, then any open drop-down
    if (skirmish_picker_keys()) {
        return true;
    }
    if (ui_close_dropdown_on_escape()) {
        return true;
    }
    if (map_browser_modal_open()) {
        return map_browser_keys(true);
    }
    if (live.big_preview) {
        if (ui_key_pressed(kEscapeKey) || ui_key_pressed('C') || ui_key_pressed(kEnterKey)) {
            live.big_preview = false;
        }
        return true;
    }
    return false;
}

bool skirmish_page_keys() {
    if (ui_frame_input().keys.empty()) {
        return false;
    }
    // 6.
    if (live.state.page == 0) {
        return map_browser_keys(false);
    }
    // 7.
    if (ui_key_pressed('O')) {
        live.options_tab = 0;
        return true;
    }
    if (ui_key_pressed('U')) {
        live.options_tab = 1;
        return true;
    }
    if (ui_key_pressed('M')) {
        if (installed_mode_chosen()) {
            live.options_tab = live.options_tab == 2 ? 0 : 2;
        }
        return true;
    }
    // 8. The mode's tab: Escape leaves it, the panel has its own keys.
    if (live.options_tab == 2 && installed_mode_chosen()) {
        if (ui_key_pressed(kEscapeKey)) {
            live.options_tab = 0;
        } else {
            bool changed = false;
            mode_box_keys(skirmish_mode_panel_input(), &changed);
            if (changed) {
                log_mode();
            }
        }
        return true;
    }
    // 9.
    if (live.options_tab == kOptionsTabMutators) {
        bool changed = false;
        if (mutators_panel_keys(setup_mutators_input(), &changed)) {
            if (changed) {
                log_mutators();
            }
            return true;
        }
        // Any other key but Escape is the page's, as on the other tabs (G still starts the game).
        if (ui_key_pressed(kEscapeKey)) {
            live.options_tab = 0;
            return true;
        }
    }
    // 10.
    if (setup_is_guest()) {
        if (ui_key_pressed('G') || ui_key_pressed(kEnterKey)) {
            start();
        } else if ((ui_key_pressed(kEscapeKey) || ui_key_pressed('B')) && live.context->room_lobby) {
            setup_leave_chosen.raise({live.context});
        }
        return true;
    }
    // 11.
    const std::vector<PortSetupSlot>& slots = live.state.slots;
    if (ui_key_pressed('G') || ui_key_pressed(kEnterKey)) {
        start();
    } else if (ui_key_pressed('F') && fill_empty_enabled()) {
        fill_empty();
    } else if (ui_key_pressed('N') && teams_in_use() && live.state.team_names.size() < slots.size()) {
        skirmish_new_team();
    } else if (ui_key_pressed('T') && distinct_colours_enabled()) {
        distinct_colours();
    } else if (ui_key_pressed('A')) {
        map_browser_set_modal_open(true);
        live.error_line.clear();
        map_browser_show_chosen();
    } else if (ui_key_pressed(kEscapeKey) || ui_key_pressed('B')) {
        to_map_page();
    }
    return true;
}

bool trainer_launch_from_setup(PortGameLaunch* launch) {
    const PortSkirmishSetup& s    = live.state;
    auto                     fail = [](const char* text) {
        live.error_line = translate(text);
        return false;
    };
    if (s.map.path.empty() || live.type_index < 0 ||
        live.type_index >= static_cast<int32_t>(live.types.size())) {
        return fail("Choose a map first.");
    }
    int32_t computers = 0;
    int32_t playing   = 0;
    for (size_t i = 0; i < s.slots.size(); ++i) {
        computers += i > 0 && s.slots[i].kind == kSetupSlotComputer ? 1 : 0;
        playing += s.slots[i].kind == kSetupSlotYou || s.slots[i].kind == kSetupSlotComputer ||
                           s.slots[i].kind == kSetupSlotPerson
                       ? 1
                       : 0;
    }
    if (!is_use_map_settings() && computers == 0) {
        return fail("A session needs at least one computer.");
    }
    if (const std::string needs = mode_requirement_text(live.mode.id, playing, first_enemy_computer() >= 0);
        !needs.empty()) {
        live.error_line = needs;
        return false;
    }
    char resolved[kPathRoom] = {};
    if (find_chosen_map_entry() == nullptr ||
        !resolve_map_path(s.map.path.c_str(), resolved, sizeof resolved)) {
        return fail("That map is no longer there.");
    }
    skirmish_build_launch(launch, computers);
    launch->map_path = resolved;
    profile_set_last_race(skirmish_race_word(s.slots.empty() ? kSetupRaceRandom : s.slots[0].race));
    live.error_line.clear();
    live.state.started_here = 1;
    return true;
}

void skirmish_mirror_room(const PortRoomSettings& room) {
    if (live.context == nullptr || live.context->room_role != 2) {
        return;
    }
    PortSkirmishSetup& s = live.state;
    // 1. a new map of the room
    if (room.map_path != s.map.path || s.slots.size() != room.seats.size()) {
        s.map           = PortSetupMap{};
        s.map.path      = room.map_path;
        s.map.list_name = setup_file_name(room.map_path);
        s.map.title     = room.map_title;
        s.map.players   = room.slot_count;
        PortSetupSlot open;
        open.kind   = kSetupSlotOpen;
        open.level  = 0;
        open.colour = -1;
        s.slots.assign(std::max<size_t>(2, room.seats.size()), open);
        live.preview = PortMapPreview{};
        live.preview_path.clear();
        s.slot_scroll  = 0;
        s.team_names   = {"Everyone"};
        s.quick_layout = 0;
        s.starts       = 0;
        s.page         = 1;
    }
    // 2. - 3. the preview, read again at most once a second (the kit's clock) while the room's map is missing
    const bool shown = live.preview_path == s.map.path && live.preview.width > 0;
    if (!shown && ui_clock_ms() - live.mirror_read_ms >= kMirrorRetry) {
        live.mirror_read_ms = ui_clock_ms();
        live.preview        = PortMapPreview{};
        live.preview_path.clear();
        const std::string name             = setup_file_name(s.map.path);
        char              found[kPathRoom] = {};
        if (safe_map_name(name)) {
            // the file the room sent into lan/maps/ first, then the maps folders, then the name as the map
            // places take it
            const std::string in_lan  = get_data_folder() + "lan/maps/" + name;
            const std::string in_maps = "maps\\" + name;
            load_setup_preview(plat::file_exists(in_lan)                                ? in_lan
                               : resolve_map_path(in_maps.c_str(), found, sizeof found) ? in_maps
                                                                                        : name);
            live.preview_path = name;
        } else {
            live.preview_path = name;  // refused: the preview stays empty
        }
    }
    if (live.preview_path == setup_file_name(s.map.path) && live.preview.width > 0) {
        s.map.width   = live.preview.width;
        s.map.height  = live.preview.height;
        s.map.tileset = live.preview.tileset;
    }
    // 4. the game type by name; a name of none of the entries leaves the choice
    for (size_t i = 0; i < live.types.size(); ++i) {
        if (live.types[i].name == room.game_type_name && static_cast<int32_t>(i) != live.type_index) {
            live.type_index  = static_cast<int32_t>(i);
            s.game_type_name = live.types[i].name;
            rebuild_subtypes();
        }
    }
    // 5.
    s.speed          = room.speed >= 0 && room.speed <= 6 ? room.speed : 6;
    s.rules          = room.program_rules != 0 ? 1 : 0;
    s.mutators       = room.mutators;
    s.mutators.units = 0;  // the room's unit limit is its host's
    live.mode_taken  = true;
    // who may watch, for the observers frame
    live.room_watching = room.watching;
    live.room_delay    = std::max(0, room.delay);
    // 6.
    if (room.mode_id != live.mode.id || room.mode_settings != live.mode.settings ||
        room.mode_seed != live.mode.seed) {
        live.mode.id       = room.mode_id;
        live.mode.settings = room.mode_settings;
        live.mode.seed     = room.mode_seed;
        for (size_t i = 0; i < live.types.size() && !room.mode_id.empty(); ++i) {
            if (live.types[i].mode_id == room.mode_id) {
                if (static_cast<int32_t>(i) != live.type_index) {
                    live.type_index  = static_cast<int32_t>(i);
                    s.game_type_name = live.types[i].name;
                    rebuild_subtypes();
                }
                break;
            }
        }
        log_mode();
    }
    // 7.
    skirmish_sync_room_seats(room.seats);
}
