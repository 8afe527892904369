// The ready rooms' shared screen routine and callback, and the briefing script they play.
#include "menus/gluRdy.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/globals_map.h"
#include "base/local_player.h"
#include "base/program_state.h"
#include "base/tbl.h"
#include "console/statport.h"
#include "dialogs/dlg.h"
#include "game/game_loop.h"
#include "game/gamedata.h"
#include "game/trigaction_flow.h"
#include "map/maphdr.h"
#include "map/mapload.h"
#include "map/mapstr.h"
#include "menus/credits.h"
#include "menus/glue.h"
#include "menus/uiSingle.h"
#include "net/net_glue.h"
#include "net/net_start.h"
#include "platform/files.h"
#include "port/base/port_alloc.h"
#include "port/data/port_modlookups.h"
#include "port/video/port_kovelvid.h"
#include "scenario/scenario_events.h"
#include "sound/snd.h"
#include "sound/snd_music.h"
#include "sprites/gamepics.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"

namespace {

// Runs the mission briefing room: a modal dialog that plays a list of trigger records as a timed
// script of text, sound and talking portraits. Once the dialog has slid in, the map's briefing is
// read and the records naming the local player are copied into the shared `room`. A repeating
// timer then runs the current record, one action after another, until an action has to wait.
// Portrait videos step on timers of their own and take their talking state from `room`. In a
// multiplayer game an idle routine also follows the start handshake and closes the room when it
// ends.
constexpr ReadyRoomRace kRooms[3] = {
    {8, "rez\\glurdys.bin", 10, 'S'},
    {7, "rez\\glurdyv.bin", 11, 'V'},
    {9, "rez\\glurdya.bin", 12, 'A'},
};

// Positive ids are the buttons and portrait frames, which also index `kHandlers` by id minus one.
// The negative ones are the text areas and labels that the script only shows, hides or fills.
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
// The script and wait timers share the dialog with text timers 1 to 3, so these five ids must stay
// distinct. `briefing_restart` stops all but the script timer, which has to go on ticking for the
// replay.
constexpr uint16_t kScriptTimer    = 10;
constexpr uint16_t kWaitTimer      = 11;
constexpr uint16_t kTextHideTimer  = 1;
constexpr uint16_t kTextStartTimer = 2;
constexpr uint16_t kTextStepTimer  = 3;
constexpr int      kMenuMusic      = 22;
// Upper bound on the kept copies. The next matching trigger is refused, which also ends the
// reading of the list.
constexpr int      kMostTriggers   = 1024;
// The value byte 15 of a trigger must hold for its actions to run; a trigger with any other value
// there counts as finished at once.
constexpr int      kTriggerOk      = 13;

using BriefingTrigger = std::array<uint8_t, kBriefingTriggerSize>;

// What the script believes a slot shows, apart from the video state in `PortraitClip`. A unit of
// -1 is an empty slot, and the talk actions ignore such a slot.
struct Portrait {
    int  unit    = -1;
    bool talking = false;
};

// The state of the one running room. `dialog` is null while no room is open, which turns the
// control helpers below into no-ops.
struct Room {
    DialogControl*               dialog = nullptr;
    std::vector<BriefingTrigger> triggers;
    // Index of the trigger being played, or -1 when the script is idle: before the start, after
    // the last trigger, or once the player is waiting for the others.
    int                          current = -1;
    // True while a wait or transmission is timed. There is one such flag for the whole room, so a
    // second timed action cannot begin before the first has run out.
    bool                         waiting = false;
    std::string                  text;
    bool                         text_visible = false;
    int                          text_rows    = 0;
    // Rows the text has moved up so far. `text_step` raises it by one per tick until it reaches
    // `scroll_end`.
    int                          scroll       = 0;
    int                          scroll_end   = 0;
    std::string                  objectives;
    Portrait                     portraits[kBriefingPortraits];
    char                         letter = 'S';  // the running room's frame pictures
};
Room room;

// The portraits' clips: each frame control's 120 x 112 picture with the video playing into it, the room's
// frame pictures (idle 1-4, talking 1-4) and the clips' names.
constexpr int         kPortraitWidth      = 120;
constexpr int         kPortraitHeight     = 112;
// These ids repeat those of the text timers, but they are set on the portrait controls and not on
// the dialog.
constexpr uint16_t    kBriefStepTimer     = 1;
constexpr uint16_t    kBriefTalkTimer     = 2;
constexpr uint32_t    kPortraitStepMs     = 50;
constexpr uint32_t    kPortraitVideoFlags = 0x21100200;
constexpr const char* kPortraitTag        = "gluRdy.cpp";

// The playing side of one portrait slot. The control's open event allocates `picture` and its
// destroy event frees it, and an open video draws into that memory, so the video must be closed
// before the picture is released.
struct PortraitClip {
    DialogControl* control = nullptr;
    CBitmap        picture{};
    VideoHandle*   video             = nullptr;
    // Row of the portrait tables that supplies the clip names; -1 means no new clip is started.
    int            row               = -1;
    // Set by `portrait_show` so that a hidden control is stepped all the same. The first decoded
    // picture clears it and shows the control.
    bool           await_first       = false;
    // The kind of clip now open. When it differs from the slot's talking state, the step closes
    // the clip and opens one of the other kind.
    bool           video_talking     = false;
    int            last_talking_clip = -1;
};
// One entry per portrait slot, indexed like `room.portraits`; the two are kept apart because the
// script resets its own half alone.
PortraitClip clips[kBriefingPortraits];
StringTable* portrait_names = nullptr;
// The beginnings of each portrait row's video names: the classic table's, or a mod's for a row it edited.
const char* idle_names[kPortraits]{};
const char* talking_names[kPortraits]{};
CBitmap     frame_pictures[2 * kBriefingPortraits]{};
bool        portrait_data_loaded = false;

// Maps control ids to slots, so 15 gives slot 0 and 18 gives slot 3. Any other id gives -1, which
// callers test before indexing.
int slot_of_control(const DialogControl* c) {
    const int slot = c->id - 15;
    return slot >= 0 && slot < kBriefingPortraits ? slot : -1;
}

void stop_clip(PortraitClip& p) {
    if (p.video != nullptr) {
        kovel_video_play_end(p.video);
        p.video = nullptr;
    }
}

// The beginning of a clip's file name, or null when the table is not loaded, the row is out of
// range or the row has no name. `open_portrait_clip` takes null as a clip that will not open.
const char* clip_name(int row, bool talking) {
    if (portrait_names == nullptr || row < 0 || row >= kPortraits) {
        return nullptr;
    }
    return talking ? talking_names[row] : idle_names[row];
}

// Builds the file name from the row's name and the clip number: a name `abc` with clip 2 gives
// `portrait\abc2.smk`. `p.video` is set on success alone, so the caller can try another number
// after a failure. The caller must have closed the earlier video, because its handle is
// overwritten here.
bool open_portrait_clip(PortraitClip& p, const char* folder, int clip) {
    if (folder == nullptr || folder[0] == '\0' || p.picture.data == nullptr) {
        return false;
    }
    char name[300];
    std::snprintf(name, sizeof name, "portrait\\%s%d.smk", folder, clip);
    const int32_t  rect[4] = {0, 0, kPortraitWidth - 1, kPortraitHeight - 1};
    const uint32_t size[2] = {kPortraitWidth, kPortraitHeight};
    VideoHandle*   handle  = nullptr;
    if (kovel_video_play_begin(name, p.picture.data, rect, size, nullptr, kPortraitVideoFlags, &handle) ==
            0 ||
        handle == nullptr) {
        return false;
    }
    p.video = handle;
    return true;
}

// Clip c, or the next lower one that opens; the clip that opened, or -1.
int open_clip_or_lower(PortraitClip& p, const char* folder, int clip) {
    // A row may have fewer clips than the number drawn. With clip 2 absent and clip 1 present, a
    // request for 2 opens and returns 1.
    for (; clip >= 0; --clip) {
        if (open_portrait_clip(p, folder, clip)) {
            return clip;
        }
    }
    return -1;
}

// Reads a little-endian value byte by byte, so the field needs no alignment: bytes 0x10 0x27 0 0
// give 0x2710, which is 10000.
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

// String number 0 means no text. That and a string the map lacks both give an empty string, so
// callers need no null test.
const char* map_text(uint32_t number) {
    const char* t = number != 0 ? get_map_string(number) : nullptr;
    return t != nullptr ? t : "";
}

// Ends the wait that `start_wait` began. Timers repeat, so the callback kills its own; the waiting
// action sees the cleared flag at the next script tick and finishes there.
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

// Runs when the text's time is up. The scroll timers are killed as well, otherwise they would go
// on moving a hidden text and run into the next one.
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

// Milliseconds per scrolled row, handed from `briefing_show_text` to `text_scroll_start`, since a
// timer callback receives no data of its own.
uint32_t step_interval = 0;
// Ends the opening pause and swaps the one-shot start timer for the repeating step timer. An
// interval of 0, as when 100 ms are spread over 150 rows, is raised to 1.
void     text_scroll_start(DialogControl* dialog, uint16_t id) {
        dialog_kill_timer(dialog, id);
        dialog_set_timer(dialog, kTextStepTimer, std::max<uint32_t>(step_interval, 1), &text_step);
}

// In a campaign mission the name is taken relative to the map's folder, otherwise it is used as it
// stands. Both ways refuse a name that fails the containment check, and an empty or missing name
// plays nothing.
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

// Each handler answers true when done. The action runs as `id`, which its own id byte names when the
// briefing's list runs it and its classic code address names when classic data calls it.
bool run_action_as(uint8_t id, uint8_t* a) {
    const uint32_t time  = read32(a + 12);
    const uint32_t text  = read32(a + 4);
    const uint32_t sound = read32(a + 8);
    const uint16_t unit  = static_cast<uint16_t>(a[24] | a[25] << 8);
    uint8_t&       flags = a[28];
    switch (id) {
        case kBriefWait:
        case kBriefTransmission: {
            // Bit 0 set means this action has already started its wait. Later calls return false
            // until `wait_done` clears `room.waiting`; then the bit is cleared, so a replay starts
            // the action afresh.
            if ((flags & 1) != 0) {
                if (room.waiting) {
                    return false;
                }
                flags &= static_cast<uint8_t>(~1);
                return true;
            }
            // Another action's wait is still running, so this one leaves its bit clear and starts
            // on a later call.
            if (room.waiting) {
                return false;
            }
            uint32_t d = time;
            // The text stays up for the plain time, while the talk and the wait use the modified
            // one. With a time of 3000, a number of 1000 and modifier 8, the text lasts 3000 ms
            // and the wait 4000 ms.
            if (id == kBriefTransmission) {
                d = transmission_duration(time, read32(a + 20), a[27]);
                play_briefing_sound(sound);
                briefing_show_text(map_text(text), time);
                if (const int slot = slot_of(a); slot >= 0 && room.portraits[slot].unit >= 0) {
                    portrait_talk(slot, d);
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
            // The unit type is checked before it indexes the portrait lookup. A type without a
            // portrait passes row -1, so the slot is taken but no clip is opened.
            if (const int slot = slot_of(a); slot >= 0 && unit < kUnitTypeRoom) {
                room.portraits[slot] = {unit, false};
                show(kFirstPortrait + slot, true);
                portrait_show(
                    slot, portrait_for_unit_type(unit) == kNoPortrait ? -1 : portrait_for_unit_type(unit));
            }
            return true;
        case kBriefHidePortrait:
            if (const int slot = slot_of(a); slot >= 0) {
                room.portraits[slot] = {};
                portrait_hide(slot);
                show(kFirstPortrait + slot, false);
            }
            return true;
        case kBriefTalk:
            if (const int slot = slot_of(a); slot >= 0 && room.portraits[slot].unit >= 0) {
                portrait_talk(slot, time);
            }
            return true;
        case kBriefSkipping:
            // The skip button is offered in single player campaign missions only; elsewhere the
            // action does nothing.
            if (glue_multiplayer == 0 && campaign_mission != 0) {
                show(kSkipButton, true);
                show(kSkipLabel, true);
            }
            return true;
        default:
            return true;  // an id the briefing does not know does nothing
    }
}

// Brings a trigger stopped midway back to its start. The last byte is the index of the action in
// progress; that action's started bit is cleared before the index returns to 0, or on replay it
// would pass for a wait already begun.
void reset_trigger(BriefingTrigger& t) {
    const uint8_t index = t[kBriefingTriggerSize - 1];
    if (index < kBriefingActionCount) {
        t[kBriefingActionsAt + kBriefingActionSize * index + 28] &= static_cast<uint8_t>(~1);
    }
    t[2368] &= static_cast<uint8_t>(~1);
    t[kBriefingTriggerSize - 1] = 0;
}

// The other players learn that this one is ready (command 0x54, once) or leaves the start.
void report_ready(bool cancel) {
    if (glue_multiplayer != 0) {
        confirm_start(cancel);
    }
}

// The room's idle routine while it is installed; whatever idle routine was there before comes back.
void (*idle_before)(DialogControl*) = nullptr;
bool idle_installed                 = false;

// The guard matters: a second install would save this room's own routine as the earlier one, and
// removing it would then put it back.
void install_poll() {
    if (!idle_installed) {
        idle_before      = dialog_idle_hook;
        dialog_idle_hook = &ready_room_poll_start;
        idle_installed   = true;
    }
}

// May be called repeatedly. The start, the cancel and the destroy paths all come here, and only
// the first call after an install restores the earlier routine.
void remove_poll() {
    if (idle_installed) {
        dialog_idle_hook = idle_before;
        idle_before      = nullptr;
        idle_installed   = false;
    }
}

// Ends the script and disables the start button once the player has chosen or the briefing has run
// out. When ready, the idle routine stays installed to see the game start; on cancel it is removed
// so that it cannot close the room a second time.
void set_waiting(DialogControl* dialog, bool cancel) {
    room.current = -1;
    if (DialogControl* start = control(kStartButton)) {
        control_set_disabled(start, true);
    }
    if (glue_multiplayer != 0) {
        show(kWaitLabel, true);
    }
    report_ready(cancel);
    if (cancel) {
        remove_poll();
    }
    (void)dialog;
}

// Called every 100 ms. It runs at most one trigger per tick and moves on when that one reports
// done. In a multiplayer game, running past the last trigger reports the player ready without a
// press of the start button.
void script_tick(DialogControl* dialog, uint16_t) {
    if (room.current < 0 || room.current >= static_cast<int>(room.triggers.size())) {
        return;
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
    // Values 18 to 21 stand for forces 1 to 4, so 19 matches when the local slot's force is 2. The
    // slot is checked first because it indexes the player table.
    if (index >= 18 && index <= 21 && slot >= 0 && slot < 8) {
        return player_slots[slot].force == index - 17;
    }
    return false;
}

// Advances one portrait by a step: close a clip of the wrong kind, decode the next picture, open a
// new clip if none is left, then redraw. Opening in the same call in which the old clip ended
// leaves no gap between clips. Hidden portraits are skipped unless they await their first picture.
void portrait_clip_step(int slot) {
    PortraitClip& p = clips[slot];
    if (p.control == nullptr || ((p.control->flags & kCtrlVisible) == 0 && !p.await_first)) {
        return;
    }
    const bool talking = room.portraits[slot].talking;
    if (p.video != nullptr && p.video_talking != talking) {
        stop_clip(p);  // a talk began or ended: the other kind of clip plays from here
    }
    bool shown = false;
    if (p.video != nullptr) {
        int status = 0;
        if (kovel_video_play_continue(p.video, 0, &status) == 0) {
            // The handle is already closed here, so it is only forgotten; `stop_clip` would close
            // it twice.
            p.video = nullptr;  // the interface closed it at its end
        } else if (status == 1) {
            shown = true;
        }
    }
    if (p.video == nullptr && p.row >= 0) {
        p.video_talking = talking;
        if (talking) {
            // Draws clip 0 to 2 and steps away from the one played last: after clip 1, a draw of 1
            // becomes (1 + 2) % 3 = 0. The clip that really opened is remembered, which may be a
            // lower one than was drawn.
            int c = (game_rand() >> 8) % 3;
            if (c == p.last_talking_clip) {
                c = (c + 2) % 3;
            }
            const int opened = open_clip_or_lower(p, clip_name(p.row, true), c);
            if (opened >= 0) {
                p.last_talking_clip = opened;
            }
        } else {
            // A roll from 0 to 100, set against the row's four idle chances.
            const int     r          = (game_rand() >> 8) % 101;
            const uint8_t weights[4] = {portrait_dat.chances[0][p.row], portrait_dat.chances[1][p.row],
                                        portrait_dat.chances[2][p.row], portrait_dat.chances[3][p.row]};
            open_clip_or_lower(p, clip_name(p.row, false), portrait_choose_idle_clip(r, weights));
        }
        if (p.video != nullptr) {
            int status = 0;
            if (kovel_video_play_continue(p.video, 1, &status) == 0) {
                p.video = nullptr;
            }
            shown = true;
        }
    }
    if (shown) {
        if (p.await_first) {
            p.await_first = false;
            control_show(p.control);
        }
        control_invalidate(p.control);
    }
}

void portrait_step_timer(DialogControl* control, uint16_t) {
    if (const int slot = slot_of_control(control); slot >= 0) {
        portrait_clip_step(slot);
    }
}

// Ends a talk once. The talking clip is closed and an idle one opened in the same call, without
// waiting for the next 50 ms step.
void portrait_talk_timer(DialogControl* control, uint16_t id) {
    dialog_kill_timer(control, id);
    if (const int slot = slot_of_control(control); slot >= 0) {
        room.portraits[slot].talking = false;
        stop_clip(clips[slot]);
        portrait_clip_step(slot);
    }
}

// Centres the video picture in the control and draws the room's frame over it. The second half of
// `frame_pictures` holds the talking frames, so slot 2 uses entry 2 when idle and entry 6 when
// talking.
void portrait_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    const int slot = slot_of_control(c);
    if (slot < 0) {
        return;
    }
    const PortraitClip& p  = clips[slot];
    const int           ox = c->rect.left + x + (rect_width(c->rect) - (kPortraitWidth - 1)) / 2;
    const int           oy = c->rect.top + y + (rect_height(c->rect) - (kPortraitHeight - 1)) / 2;
    draw_bitmap_clipped(&p.picture, ox, oy, clip, 0);
    const CBitmap& frame = frame_pictures[(room.portraits[slot].talking ? kBriefingPortraits : 0) + slot];
    draw_bitmap_clipped(&frame, c->rect.left + x, c->rect.top + y, clip, kCtrlTransparent);
}

}  // namespace

// Ties the life of a slot's video, picture and timers to its control. Open and destroy both close
// the video before they free the picture it draws into. Other events go on to the control type's
// own routine, or to the common one when the type has none.
int portrait_control_proc(DialogControl* control, DialogEvent* event) {
    const int slot = slot_of_control(control);
    if (event->type == kEventUser && slot >= 0) {
        PortraitClip& p = clips[slot];
        switch (event->user_code) {
            case kUserOpen: {
                stop_clip(p);
                if (p.picture.data != nullptr) {
                    kovel_free(p.picture.data, kPortraitTag, __LINE__, 0);
                }
                p         = PortraitClip{};
                p.control = control;
                p.picture = {kPortraitWidth, kPortraitHeight,
                             static_cast<uint8_t*>(
                                 kovel_alloc(kPortraitWidth * kPortraitHeight, kPortraitTag, __LINE__, 0))};
                // Cleared so that a draw before the first decoded picture does not show
                // uninitialised memory.
                std::memset(p.picture.data, 0, kPortraitWidth * kPortraitHeight);
                control->draw = &portrait_draw;
                dialog_set_timer(control, kBriefStepTimer, kPortraitStepMs, &portrait_step_timer);
                // The common routine handles the open event before the control is hidden. The
                // portrait then stays hidden until the script shows it or its first picture
                // arrives.
                const int result = control_common_proc(control, event);
                control_hide(control);
                return result;
            }
            case kUserDestroy:
                stop_clip(p);
                dialog_kill_timer(control, kBriefStepTimer);
                dialog_kill_timer(control, kBriefTalkTimer);
                if (p.picture.data != nullptr) {
                    kovel_free(p.picture.data, kPortraitTag, __LINE__, 0);
                }
                p = PortraitClip{};
                break;
            default:
                break;
        }
    }
    const ControlProc proc = control_type_proc(control->type);
    return proc != nullptr ? proc(control, event) : control_common_proc(control, event);
}

// Puts a new portrait row in the slot. The old clip is closed first, as it belongs to the former
// row, and a step is taken at once so that the first picture need not wait for the timer.
void portrait_show(int slot, int row) {
    if (slot < 0 || slot >= kBriefingPortraits) {
        return;
    }
    PortraitClip& p = clips[slot];
    stop_clip(p);
    p.row         = row;
    p.await_first = true;
    portrait_clip_step(slot);
}

void portrait_hide(int slot) {
    if (slot < 0 || slot >= kBriefingPortraits) {
        return;
    }
    PortraitClip& p = clips[slot];
    stop_clip(p);
    p.row         = -1;
    p.await_first = false;
    if (p.control != nullptr) {
        // Without this a talk begun for the old portrait could run out later and cut short that of
        // the next one in the slot.
        dialog_kill_timer(p.control, kBriefTalkTimer);
        control_hide(p.control);
    }
}

// Marks the slot as talking for the given time and steps it at once, which swaps the idle clip for
// a talking one. A time of 0 is raised to 1 ms, so the timer still fires and ends the talk.
void portrait_talk(int slot, uint32_t ms) {
    if (slot < 0 || slot >= kBriefingPortraits) {
        return;
    }
    room.portraits[slot].talking = true;
    if (clips[slot].control != nullptr) {
        dialog_set_timer(clips[slot].control, kBriefTalkTimer, std::max<uint32_t>(ms, 1),
                         &portrait_talk_timer);
    }
    portrait_clip_step(slot);
}

bool portrait_clip_playing(int slot) {
    return slot >= 0 && slot < kBriefingPortraits && clips[slot].video != nullptr;
}

// Frees the old data first, so it can be called again without a leak. That also drops the frame
// pictures, which is why `portrait_load_frames` must come after this call. A string number of 0 in
// the data leaves the row without a name.
void portrait_load_data() {
    portrait_free_data();
    size_t               count   = 0;
    const WideDatColumn* columns = portdata_dat_columns(&count);
    load_wide_dat_file("arr\\portdata.dat", columns, count);
    portrait_names = tbl_load("arr\\portdata.tbl", &load_file_whole, kPortraitTag, __LINE__);
    for (int row = 0; row < kPortraits; ++row) {
        idle_names[row]    = portrait_names != nullptr && portrait_dat.idle[row] != 0
                                 ? tbl_string(portrait_names, portrait_dat.idle[row])
                                 : nullptr;
        talking_names[row] = portrait_names != nullptr && portrait_dat.talking[row] != 0
                                 ? tbl_string(portrait_names, portrait_dat.talking[row])
                                 : nullptr;
    }
    // Comes after the loop, which would otherwise overwrite a mod's names with those of the table.
    write_mod_portrait_names(idle_names, talking_names, kPortraits);
    portrait_data_loaded = true;
}

// For the letter S, entry 0 is `glue\ReadyS\SFrame1.pcx` and entry 4, the first talking frame, is
// `glue\ReadyS\SFrameH1.pcx`.
void portrait_load_frames(char letter) {
    for (int i = 0; i < 2 * kBriefingPortraits; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "glue\\Ready%c\\%cFrame%s%d.pcx", letter, letter,
                      i < kBriefingPortraits ? "" : "H", i % kBriefingPortraits + 1);
        if (frame_pictures[i].data != nullptr) {
            kovel_free(frame_pictures[i].data, kPortraitTag, __LINE__, 0);
        }
        load_pcx_image(name, &frame_pictures[i], nullptr, kPortraitTag);
    }
}

// The name arrays are cleared along with the table their strings came from, so no pointer into the
// freed table is left behind.
void portrait_free_data() {
    if (portrait_names != nullptr) {
        tbl_free(portrait_names, kPortraitTag);
        portrait_names = nullptr;
        std::fill(std::begin(idle_names), std::end(idle_names), nullptr);
        std::fill(std::begin(talking_names), std::end(talking_names), nullptr);
    }
    for (CBitmap& b : frame_pictures) {
        if (b.data != nullptr) {
            kovel_free(b.data, kPortraitTag, __LINE__, 0);
        }
        b = {};
    }
    portrait_data_loaded = false;
}

// A race outside 0 to 2 gets the first room, so the reference returned is valid for any input.
const ReadyRoomRace& ready_room_race(int race) {
    return kRooms[race >= 0 && race < 3 ? race : 0];
}

// --- the briefing list -----------------------------------------------------------------------------------
int add_briefing_trigger(const uint8_t* trigger) {
    return briefing_add_trigger(trigger) ? 1 : 0;
}

// Tests the 27 player bytes from offset 2372 and stores a copy for each set byte that names the
// local player. The room needs its own copies because playing writes progress into the record. A
// trigger for other players alone returns true without being kept; false means a null pointer or a
// full list.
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

// Runs actions until one is unfinished, the end action is met or the last one is done. The index
// lives in the trigger's last byte, so a call that returned false resumes at the same action on
// the next tick. On completion the index returns to 0, which leaves the trigger ready for a
// replay.
bool briefing_run_trigger(uint8_t* t) {
    if (t[15] != kTriggerOk) {
        return true;
    }
    t[2368] |= 1;
    uint8_t& index = t[kBriefingTriggerSize - 1];
    while (index < kBriefingActionCount) {
        uint8_t* a = t + kBriefingActionsAt + kBriefingActionSize * index;
        // Bit 1 of the flag byte marks an action to pass over; it still uses up its place in the
        // list.
        if ((a[28] & 2) != 0) {
            ++index;
            continue;
        }
        if (a[26] == kBriefEnd) {
            break;
        }
        if (!run_action_as(a[26], a)) {
            return false;
        }
        ++index;
    }
    t[2368] &= static_cast<uint8_t>(~1);
    index = 0;
    return true;
}

int briefing_run_action_as(uint8_t id, uint8_t* action) {
    return action != nullptr && run_action_as(id, action) ? 1 : 0;
}

// Modifier 7 sets the duration, 8 adds to it and 9 subtracts from it. Subtraction stops at 0: a
// time of 3000 less 5000 gives 0, where unsigned arithmetic would wrap to a very long wait. Other
// modifiers leave the time alone.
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

// Plans a scroll for text taller than its area; false means it fits and the outputs are untouched.
// For 200 rows in an area of 100 over 10000 ms, the distance is max(200 - 50, 50) = 150, the start
// is 4000 and the interval is 6000 / 150 = 40 ms. The distance is at least 1 for a text that does
// not fit, so the division cannot be by zero.
bool briefing_scroll(int text_rows, int control_rows, uint32_t ms, uint32_t* start_ms, uint32_t* interval_ms,
                     int* distance) {
    if (text_rows <= control_rows) {
        return false;
    }
    const int r = control_rows / 2;
    const int d = std::max(text_rows - r, r);
    *distance   = d;
    // A text shown for 4 seconds or less has no time for the opening pause, so its whole time goes
    // to scrolling.
    if (ms <= 4000) {
        *start_ms    = 0;
        *interval_ms = ms / static_cast<uint32_t>(d);
    } else {
        *start_ms    = 4000;
        *interval_ms = (ms - 4000) / static_cast<uint32_t>(d);
    }
    return true;
}

// Replaces the text on screen and times its removal. The string is kept in `room`, so the pointer
// given to the control outlives this call. The old scroll timers are killed before new ones are
// set, as the former text's steps would move this one.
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
    // At least 1, so a missing font height cannot make the text count as 0 rows. Lines are the
    // newlines plus one: two newlines at height 16 make 3 * 16 = 48 rows.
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

// Clears the stage and sets the script back to the first trigger, for the first play as well as
// for a replay. Only the trigger in progress needs a reset, since finished ones have reset
// themselves. The script timer keeps running and picks up trigger 0 at its next tick.
void briefing_restart(DialogControl* dialog) {
    stop_sound_streams();
    for (int s = 0; s < kBriefingPortraits; ++s) {
        room.portraits[s] = {};
        portrait_hide(s);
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

// Silences the room and also kills the script timer, so nothing more plays until
// `ready_room_start` sets it again. The trigger list is left alone; the destroy event clears it.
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
        portrait_hide(s);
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

// Picks the first clip whose running total of weights reaches r. With weights 50, 30, 15 and 5, a
// roll of 60 passes 50 and stops at 80, giving clip 1. If the weights add up to less than r, clip
// 0 is used.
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

// The entry for control id n is at index n - 1: index 12 serves the start button 13, and indexes
// 14 to 17 the portraits 15 to 18. Inserting an entry would shift every control after it.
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
    &portrait_control_proc,
    &portrait_control_proc,
    &portrait_control_proc,
    &portrait_control_proc,
    &animated_button_plain_proc,
    &animated_button_plain_proc,
};
const GlueSlideItem kSlides[7] = {{5, 3}, {6, 0}, {7, 3}, {9, 0}, {10, 0}, {11, 2}, {12, 2}};

// Shows one race's room and turns the dialog's result into the next step. Results 100 and 101 come
// from the start handshake and the others from buttons. The ways back to the menus restore the
// menu music; a game that starts does not.
void run_room(int race) {
    const ReadyRoomRace& r = ready_room_race(race);
    music_fade_out();
    play_music_track(r.music);
    show_mission_start_text();
    // The mission start text runs first, and if the program state is no longer 4 afterwards the
    // room is not opened at all.
    if (program_state != 4) {
        return;
    }
    glue_forget_palette();
    room.letter           = r.letter;
    DialogControl* dialog = glue_load_patch_dialog(r.dialog);
    // Stays -3 when the dialog cannot be loaded, which falls to the default case and sets screen
    // 0.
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

// Order matters here. `room.dialog` must be set before any control is looked up, and the old list
// cleared before `read_scenario_briefing`, whose triggers arrive through `keep_briefing_triggers`
// and are appended. The names are loaded before the script can show a portrait.
void ready_room_start(DialogControl* dialog) {
    room.dialog = dialog;
    briefing_clear();
    read_scenario_briefing();
    portrait_load_data();
    room.objectives.clear();
    dialog_set_timer(dialog, kScriptTimer, 100, &script_tick);
    briefing_restart(dialog);
    // With nothing to play, a single player game just has its replay button disabled, while a
    // multiplayer game reports the player ready at once.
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

void ready_room_poll_start(DialogControl* dialog) {
    // The menus' own idle routine (the return check) runs first, as it did before the room installed this.
    if (idle_before != nullptr && idle_before != &ready_room_poll_start) {
        idle_before(dialog);
    }
    // Idle calls can come for other dialogs, so the handshake is pumped for the room's own dialog
    // only.
    if (!idle_installed || room.dialog == nullptr || dialog == nullptr || dialog_of(dialog) != room.dialog) {
        return;
    }
    bool       started = false;
    const bool holds   = pump_start_handshake(&started);
    // Still in progress. Past this line the handshake has either started the game or come to an
    // end without it.
    if (holds && !started) {
        return;
    }
    // The game starts (101) or the start failed (100): the room stops its briefing and slides out.
    remove_poll();
    // These codes are no button ids, so the activate event sent next passes by the start, cancel
    // and replay cases and goes straight to stopping and sliding out.
    dialog_result = static_cast<int16_t>(started ? 101 : 100);
    control_send_user_event(room.dialog, kUserActivate, 0);
}

// Handles the room's life in the order open, slide done, activate and destroy. The briefing begins
// only when the slide-in is done. Events that do not return early here go on to `dialog_proc`.
int ready_room_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen:
                room.dialog = dialog;
                if (glue_multiplayer != 0) {
                    show(5, false);
                    show(kReplayButton, false);
                    begin_start_handshake();
                    install_poll();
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
            case kGlueSlideDone:
                ready_room_start(dialog);
                // Must follow `ready_room_start`, because loading the portrait data there frees
                // the frame pictures.
                portrait_load_frames(room.letter);
                break;
            case kUserDestroy:
                remove_poll();
                // Done while `room.dialog` is still set, since the controls are hidden by looking
                // them up through it.
                briefing_stop(dialog);
                briefing_clear();
                portrait_free_data();
                room.dialog  = nullptr;
                room.waiting = false;
                break;
            case kUserActivate: {
                const int id = dialog_result;
                // In a multiplayer game the start button does not close the room: it reports ready
                // and returns, and the idle routine closes the room when the handshake ends. In
                // single player it falls through to the slide-out below.
                if (id == kStartButton && glue_multiplayer != 0) {
                    briefing_stop(dialog);
                    set_waiting(dialog, false);
                    return 1;
                }
                if (id == kCancelButton && glue_multiplayer != 0) {
                    // Cancel reports that the player leaves the start and then carries on to the
                    // slide-out, unlike the start button above.
                    briefing_stop(dialog);
                    set_waiting(dialog, true);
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

namespace {

// The scenario reader below this folder tells of the briefing's triggers as it reads them: the room keeps
// them in the map's order and stops at the first it cannot keep.
void keep_briefing_triggers(const MapBriefingRead& read, void*) {
    for (size_t i = 0; i < read.count; ++i) {
        if (add_briefing_trigger(read.triggers + i * read.record_bytes) == 0) {
            break;
        }
    }
}
// The value is never read. Its initialiser registers the listener during static initialisation,
// and the comma expression yields true only to give the constant a value.
[[maybe_unused]] const bool kBriefingListenerPlaced =
    (map_briefing_read.listen(MapBriefingReadPlace::ready_room, keep_briefing_triggers), true);

}  // namespace
