// The ready rooms' shared screen routine and callback, and the briefing script they play.
#include "menus/gluRdy.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/dlg.h"
#include "game/game_loop.h"
#include "game/trigaction_flow.h"
#include "map/maphdr.h"
#include "map/mapload.h"
#include "map/mapstr.h"
#include "menus/credits.h"
#include "menus/glue.h"
#include "menus/uiSingle.h"
#include "net/net_glue.h"
#include "platform/files.h"
#include "shell/engine_main.h"
#include "sound/snd.h"
#include "sound/snd_music.h"
#include "svc/svc_missing.h"
#include "svc/svc_net.h"
#include "units/UnitsDat.h"

namespace {

constexpr ReadyRoomRace kRooms[3] = {
    {8, "rez\\glurdys.bin", 10, 'S'},
    {7, "rez\\glurdyv.bin", 11, 'V'},
    {9, "rez\\glurdya.bin", 12, 'A'},
};

constexpr int      kStartButton    = 13;
constexpr int      kCancelButton   = 14;
constexpr int      kFirstPortrait  = 15;
constexpr int      kSkipButton     = 19;
constexpr int      kReplayButton   = 20;
constexpr int      kTextArea       = -10;
constexpr int      kObjectives     = -11;
constexpr int      kWaitLabel      = -12;
constexpr int      kSkipLabel      = -13;
constexpr int      kNoBriefing     = -14;
constexpr uint16_t kScriptTimer    = 10;
constexpr uint16_t kWaitTimer      = 11;
constexpr uint16_t kTextHideTimer  = 1;
constexpr uint16_t kTextStartTimer = 2;
constexpr uint16_t kTextStepTimer  = 3;
constexpr int      kMenuMusic      = 22;
constexpr int      kMostTriggers   = 1024;
constexpr int      kTriggerOk      = 13;

using BriefingTrigger = std::array<uint8_t, kBriefingTriggerSize>;

struct Portrait {
    int  unit    = -1;
    bool talking = false;
};

struct Room {
    DialogControl*               dialog = nullptr;
    std::vector<BriefingTrigger> triggers;
    int                          current = -1;
    bool                         waiting = false;
    std::string                  text;
    bool                         text_visible = false;
    int                          text_rows    = 0;
    int                          scroll       = 0;
    int                          scroll_end   = 0;
    std::string                  objectives;
    Portrait                     portraits[kBriefingPortraits];
};
Room room;

uint32_t read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

DialogControl* control(int id) {
    return room.dialog != nullptr ? dialog_find_control(room.dialog, id) : nullptr;
}

void show(int id, bool visible) {
    if (DialogControl* c = control(id)) {
        if (visible) {
            control_show(c);
        } else {
            control_hide(c);
        }
    }
}

void kill(uint16_t id) {
    if (room.dialog != nullptr) {
        dialog_kill_timer(room.dialog, id);
    }
}

void set_control_text(int id, const std::string& text) {
    if (DialogControl* c = control(id)) {
        control_set_text(c, const_cast<char*>(text.c_str()));
    }
}

const char* map_text(uint32_t number) {
    const char* t = number != 0 ? get_map_string(number) : nullptr;
    return t != nullptr ? t : "";
}

void wait_done(DialogControl* dialog, uint16_t id) {
    dialog_kill_timer(dialog, id);
    room.waiting = false;
}

void start_wait(uint32_t ms) {
    room.waiting = true;
    if (room.dialog != nullptr) {
        dialog_set_timer(room.dialog, kWaitTimer, std::max<uint32_t>(ms, 1), &wait_done);
    }
}

void text_hide(DialogControl* dialog, uint16_t id) {
    dialog_kill_timer(dialog, id);
    dialog_kill_timer(dialog, kTextStartTimer);
    dialog_kill_timer(dialog, kTextStepTimer);
    room.text_visible = false;
    show(kTextArea, false);
}

void text_step(DialogControl* dialog, uint16_t id) {
    if (room.scroll < room.scroll_end) {
        ++room.scroll;
    } else {
        dialog_kill_timer(dialog, id);
    }
}

uint32_t step_interval = 0;
void     text_scroll_start(DialogControl* dialog, uint16_t id) {
        dialog_kill_timer(dialog, id);
        dialog_set_timer(dialog, kTextStepTimer, std::max<uint32_t>(step_interval, 1), &text_step);
}

void play_briefing_sound(uint32_t string) {
    if (string == 0) {
        return;
    }
    const char* name = map_text(string);
    if (name[0] == '\0') {
        return;
    }
    std::string path = name;
    if (campaign_mission != 0) {
        path = briefing_sound_path(get_map_path(1), name);
        if (path.empty()) {
            return;  // a name that leaves the mission's folder
        }
    } else if (!plat::is_contained_name(path)) {
        return;
    }
    open_sound_stream(path.c_str());
}

// A portrait slot 0..3 of an action; -1 for any other.
int slot_of(const uint8_t* action) {
    const uint32_t slot = read32(action + 16);
    return slot < kBriefingPortraits ? static_cast<int>(slot) : -1;
}

// Each handler answers true when done.
bool run_action(uint8_t* a) {
    const uint8_t  id    = a[26];
    const uint32_t time  = read32(a + 12);
    const uint32_t text  = read32(a + 4);
    const uint32_t sound = read32(a + 8);
    const uint16_t unit  = static_cast<uint16_t>(a[24] | a[25] << 8);
    uint8_t&       flags = a[28];
    switch (id) {
        case kBriefWait:
        case kBriefTransmission: {
            if ((flags & 1) != 0) {
                if (room.waiting) {
                    return false;
                }
                flags &= static_cast<uint8_t>(~1);
                return true;
            }
            if (room.waiting) {
                return false;
            }
            uint32_t d = time;
            if (id == kBriefTransmission) {
                d = transmission_duration(time, read32(a + 20), a[27]);
                play_briefing_sound(sound);
                briefing_show_text(map_text(text), time);
                if (const int slot = slot_of(a); slot >= 0) {
                    room.portraits[slot].talking = room.portraits[slot].unit >= 0;
                }
                sound_streams_poll();
            }
            flags |= 1;
            start_wait(d);
            return false;
        }
        case kBriefSound:
            play_briefing_sound(sound);
            return true;
        case kBriefText:
            briefing_show_text(map_text(text), time);
            return true;
        case kBriefObjectives:
            room.objectives = map_text(text);
            set_control_text(kObjectives, room.objectives);
            show(kObjectives, true);
            return true;
        case kBriefShowPortrait:
            if (const int slot = slot_of(a); slot >= 0 && unit < kUnitTypeRoom) {
                room.portraits[slot] = {unit, false};
                show(kFirstPortrait + slot, true);
            }
            return true;
        case kBriefHidePortrait:
            if (const int slot = slot_of(a); slot >= 0) {
                room.portraits[slot] = {};
                show(kFirstPortrait + slot, false);
            }
            return true;
        case kBriefTalk:
            if (const int slot = slot_of(a); slot >= 0 && room.portraits[slot].unit >= 0) {
                room.portraits[slot].talking = true;
            }
            return true;
        case kBriefSkipping:
            if (glue_multiplayer == 0 && campaign_mission != 0) {
                show(kSkipButton, true);
                show(kSkipLabel, true);
            }
            return true;
        default:
            return true;  // an id the briefing does not know does nothing
    }
}

void reset_trigger(BriefingTrigger& t) {
    const uint8_t index = t[kBriefingTriggerSize - 1];
    if (index < kBriefingActionCount) {
        t[kBriefingActionsAt + kBriefingActionSize * index + 28] &= static_cast<uint8_t>(~1);
    }
    t[2368] &= static_cast<uint8_t>(~1);
    t[kBriefingTriggerSize - 1] = 0;
}

// The lobby's ready message (0x54) and the start poll belong to the network screens, which are not built.
void report_ready(bool cancel) {
    if (glue_multiplayer != 0) {
        svc_not_built(cancel ? "the ready room's leave message" : "the ready room's ready message");
    }
}

void set_waiting(DialogControl* dialog, bool cancel) {
    room.current = -1;
    if (DialogControl* start = control(kStartButton)) {
        control_set_disabled(start, true);
    }
    if (glue_multiplayer != 0) {
        show(kWaitLabel, true);
    }
    report_ready(cancel);
    (void)dialog;
}

void script_tick(DialogControl* dialog, uint16_t) {
    if (room.current < 0 || room.current >= static_cast<int>(room.triggers.size())) {
        return;
    }
    // Talking stops with the wait that timed it.
    if (!room.waiting) {
        for (Portrait& p : room.portraits) {
            p.talking = false;
        }
    }
    if (briefing_run_trigger(room.triggers[static_cast<size_t>(room.current)].data())) {
        ++room.current;
        if (room.current >= static_cast<int>(room.triggers.size())) {
            room.current = -1;
            if (glue_multiplayer != 0) {
                set_waiting(dialog, false);
            }
        }
    }
}

// The local player named by a trigger's player byte: its slot, all players (17) or its force (18..21).
bool names_local(int index) {
    const int slot = local_player_slot;
    if (index == slot || index == 17) {
        return true;
    }
    if (index >= 18 && index <= 21 && slot >= 0 && slot < 8) {
        return player_slots[slot].force == index - 17;
    }
    return false;
}

}  // namespace

const ReadyRoomRace& ready_room_race(int race) {
    return kRooms[race >= 0 && race < 3 ? race : 0];
}

// --- the briefing list -----------------------------------------------------------------------------------
int add_briefing_trigger(const uint8_t* trigger) {
    return briefing_add_trigger(trigger) ? 1 : 0;
}

bool briefing_add_trigger(const uint8_t* trigger) {
    if (trigger == nullptr) {
        return false;
    }
    for (int i = 0; i < 27; ++i) {
        if (trigger[2372 + i] != 0 && names_local(i)) {
            if (static_cast<int>(room.triggers.size()) >= kMostTriggers) {
                return false;
            }
            BriefingTrigger t;
            std::memcpy(t.data(), trigger, t.size());
            room.triggers.push_back(t);
        }
    }
    return true;
}

void briefing_clear() {
    room.triggers.clear();
    room.current = -1;
}

int briefing_trigger_count() {
    return static_cast<int>(room.triggers.size());
}

bool briefing_run_trigger(uint8_t* t) {
    if (t[15] != kTriggerOk) {
        return true;
    }
    t[2368] |= 1;
    uint8_t& index = t[kBriefingTriggerSize - 1];
    while (index < kBriefingActionCount) {
        uint8_t* a = t + kBriefingActionsAt + kBriefingActionSize * index;
        if ((a[28] & 2) != 0) {
            ++index;
            continue;
        }
        if (a[26] == kBriefEnd) {
            break;
        }
        if (!run_action(a)) {
            return false;
        }
        ++index;
    }
    t[2368] &= static_cast<uint8_t>(~1);
    index = 0;
    return true;
}

uint32_t transmission_duration(uint32_t time, uint32_t number, uint8_t modifier) {
    switch (modifier) {
        case 7:
            return number;
        case 8:
            return time + number;
        case 9:
            return number > time ? 0 : time - number;
        default:
            return time;
    }
}

std::string briefing_sound_path(const char* folder, const char* name) {
    if (folder == nullptr || name == nullptr || name[0] == '\0' || !plat::is_contained_name(name)) {
        return {};
    }
    return std::string(folder) + "\\" + name;
}

bool briefing_scroll(int text_rows, int control_rows, uint32_t ms, uint32_t* start_ms, uint32_t* interval_ms,
                     int* distance) {
    if (text_rows <= control_rows) {
        return false;
    }
    const int r = control_rows / 2;
    const int d = std::max(text_rows - r, r);
    *distance   = d;
    if (ms <= 4000) {
        *start_ms    = 0;
        *interval_ms = ms / static_cast<uint32_t>(d);
    } else {
        *start_ms    = 4000;
        *interval_ms = (ms - 4000) / static_cast<uint32_t>(d);
    }
    return true;
}

void briefing_show_text(const char* text, uint32_t ms) {
    room.text         = text != nullptr ? text : "";
    room.text_visible = true;
    room.scroll       = 0;
    set_control_text(kTextArea, room.text);
    show(kTextArea, true);
    if (room.dialog == nullptr) {
        return;
    }
    dialog_kill_timer(room.dialog, kTextStartTimer);
    dialog_kill_timer(room.dialog, kTextStepTimer);
    dialog_set_timer(room.dialog, kTextHideTimer, std::max<uint32_t>(ms, 1), &text_hide);
    DialogControl* area = control(kTextArea);
    if (area == nullptr) {
        return;
    }
    const int line     = std::max(glue_font_line_height(2), 1);
    const int lines    = 1 + static_cast<int>(std::count(room.text.begin(), room.text.end(), '\n'));
    uint32_t  start    = 0;
    int       distance = 0;
    if (briefing_scroll(lines * line, area->rect.bottom - area->rect.top + 1, ms, &start, &step_interval,
                        &distance)) {
        room.scroll_end = distance;
        dialog_set_timer(room.dialog, kTextStartTimer, std::max<uint32_t>(start, 1), &text_scroll_start);
    }
}

void briefing_restart(DialogControl* dialog) {
    stop_sound_streams();
    for (int s = 0; s < kBriefingPortraits; ++s) {
        room.portraits[s] = {};
        show(kFirstPortrait + s, false);
    }
    room.text.clear();
    room.text_visible = false;
    show(kTextArea, false);
    show(kObjectives, false);
    for (uint16_t id : {kTextHideTimer, kTextStartTimer, kTextStepTimer, kWaitTimer}) {
        kill(id);
    }
    room.waiting = false;
    if (room.current >= 0 && room.current < static_cast<int>(room.triggers.size())) {
        reset_trigger(room.triggers[static_cast<size_t>(room.current)]);
    }
    room.current = room.triggers.empty() ? -1 : 0;
    (void)dialog;
}

void briefing_stop(DialogControl* dialog) {
    for (uint16_t id : {kTextHideTimer, kTextStartTimer, kTextStepTimer, kScriptTimer, kWaitTimer}) {
        if (dialog != nullptr) {
            dialog_kill_timer(dialog, id);
        }
    }
    stop_sound_streams();
    room.text_visible = false;
    show(kTextArea, false);
    show(kObjectives, false);
    for (int s = 0; s < kBriefingPortraits; ++s) {
        room.portraits[s] = {};
        show(kFirstPortrait + s, false);
    }
}

const char* briefing_text_shown() {
    return room.text.c_str();
}
bool briefing_text_visible() {
    return room.text_visible;
}
const char* briefing_objectives_shown() {
    return room.objectives.c_str();
}
int portrait_unit(int slot) {
    return slot >= 0 && slot < kBriefingPortraits ? room.portraits[slot].unit : -1;
}
bool portrait_talking(int slot) {
    return slot >= 0 && slot < kBriefingPortraits && room.portraits[slot].talking;
}
bool briefing_waiting() {
    return room.waiting;
}
int briefing_current_trigger() {
    return room.current;
}

int portrait_choose_idle_clip(int r, const uint8_t weights[4]) {
    int sum = 0;
    for (int i = 0; i < 4; ++i) {
        sum += weights[i];
        if (sum >= r) {
            return i;
        }
    }
    return 0;
}

// --- the room --------------------------------------------------------------------------------------------
namespace {

const ControlProc kHandlers[20] = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    &animated_button_proc,
    &animated_button_plain_proc,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    &animated_button_plain_proc,
    &animated_button_plain_proc,
};
const GlueSlideItem kSlides[7] = {{5, 3}, {6, 0}, {7, 3}, {9, 0}, {10, 0}, {11, 2}, {12, 2}};

void run_room(int race) {
    const ReadyRoomRace& r = ready_room_race(race);
    music_fade_out();
    play_music_track(r.music);
    show_mission_start_text();
    if (program_state != 4) {
        return;
    }
    glue_forget_palette();
    DialogControl* dialog = glue_load_patch_dialog(r.dialog);
    int            result = -3;
    if (dialog != nullptr) {
        result = dialog_run_modal(dialog, &ready_room_callback);
    }
    switch (result) {
        case kCancelButton:
            if (glue_multiplayer != 0) {
                glue_screen_for_provider();
            } else {
                glue_screen = expansion_mode != 0 ? 22 : 6;
            }
            music_fade_out();
            play_music_track(kMenuMusic);
            break;
        case 100:
            music_fade_out();
            play_music_track(kMenuMusic);
            break;
        case kSkipButton:
            single_player_continue(true);
            break;
        case 101:
        case kStartButton:
            program_state = 1;
            break;
        default:
            glue_screen = 0;
            music_fade_out();
            play_music_track(kMenuMusic);
            break;
    }
    glue_screen_leave();
}

}  // namespace

void glue_ready_room_velkar() {
    run_room(1);
}
void glue_ready_room_skor() {
    run_room(0);
}
void glue_ready_room_aurelic() {
    run_room(2);
}

void ready_room_start(DialogControl* dialog) {
    room.dialog = dialog;
    briefing_clear();
    read_scenario_briefing();
    room.objectives.clear();
    dialog_set_timer(dialog, kScriptTimer, 100, &script_tick);
    briefing_restart(dialog);
    if (room.triggers.empty()) {
        show(kNoBriefing, true);
        if (glue_multiplayer == 0) {
            if (DialogControl* replay = control(kReplayButton)) {
                control_set_disabled(replay, true);
            }
        } else {
            set_waiting(dialog, false);
        }
    }
}

int ready_room_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen:
                room.dialog = dialog;
                if (glue_multiplayer != 0) {
                    show(5, false);
                    show(kReplayButton, false);
                }
                show(kSkipButton, false);
                show(kSkipLabel, false);
                show(kWaitLabel, false);
                show(kNoBriefing, false);
                glue_slide_in_begin(dialog, kSlides, 7, 80);
                glue_dialog_init(dialog, kHandlers, 20, nullptr);
                break;
            case kUserInit:
                glue_dialog_activate(dialog);
                break;
            case 1029:
                ready_room_start(dialog);
                break;
            case kUserDestroy:
                briefing_stop(dialog);
                briefing_clear();
                room.dialog  = nullptr;
                room.waiting = false;
                break;
            case kUserActivate: {
                const int id = dialog_result;
                if (id == kStartButton && glue_multiplayer != 0) {
                    briefing_stop(dialog);
                    set_waiting(dialog, false);
                    return 1;
                }
                if (id == kReplayButton) {
                    briefing_restart(dialog);
                    return 1;
                }
                briefing_stop(dialog);
                glue_slide_out_begin(dialog);
                return 1;
            }
            default:
                break;
        }
    }
    return dialog_proc(dialog, event);
}
