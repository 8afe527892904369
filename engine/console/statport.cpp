/*
 * Runs the portrait panel out of one shared object, panel, which holds the dialog, the pixel
 * buffer the video is decoded into, the open video and the flags for talks and transmissions.
 * Changes of portrait go through console_portrait_play, which closes the running video, records
 * unit and row on the screen control and opens a clip. Timers on that control then advance the
 * frames, thin out the static and end talks, while drawing copies the buffer, adds what static is
 * left and lays the overlay on top. The dialog has to be opened by console_portrait_load first,
 * because its init events set panel.control and allocate the buffer.
 */
#include "console/statport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/engine_capacities.h"
#include "base/input_events.h"
#include "base/local_player.h"
#include "base/tbl.h"
#include "console/console_state_record.h"
#include "console/msglines.h"
#include "console/status.h"
#include "dialogs/dlg.h"
#include "game/UnitSounds.h"
#include "game/game_setup.h"
#include "game/gamedata.h"
#include "map/mapload.h"
#include "map/minimap.h"
#include "map/view_services.h"
#include "port/base/port_alloc.h"
#include "port/base/port_settings.h"
#include "port/data/port_modlookups.h"
#include "port/video/port_kovelvid.h"
#include "sprites/CSprite.h"
#include "sprites/gamepics.h"
#include "units/core/CUnitDisplay.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitSelect.h"
#include "units/events/unit_events.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "video/cacheblit.h"
#include "video/vidblit.h"

namespace {

constexpr const char* kTag             = "statport.cpp";
constexpr int16_t     kScreenControl   = 1;
constexpr int16_t     kHotkeyControl   = -10;
constexpr uint32_t    kVideoFlags      = 0x21100000;  // into a buffer, the game's palette kept, no sound
constexpr uint8_t     kClearColour     = 15;          // the interface colour the screen is cleared to
constexpr uint8_t     kStaticAfterShow = 50;
constexpr uint8_t     kStaticStep      = 10;
constexpr uint16_t    kColouredRow     = 82;  // the player-coloured portrait and its colour rows
constexpr uint16_t    kRemappedRow     = 98;
constexpr uint32_t    kLongSounds      = 1143;  // sounds past this number end their talk by the duration
constexpr uint32_t    kTalkCheckMs     = 1000;
// Our own seeds of the noise generator, set at each load so that every game's static starts alike.
constexpr uint32_t kNoiseSeedA = 0x2468ACE1;
constexpr uint32_t kNoiseSeedB = 0x13579BDF;
constexpr uint32_t kNoiseSeedC = 0x0F1E2D3C;
// The default portrait of each race before any unit is shown.
constexpr uint16_t kRaceDefaultRow[3] = {38, 17, 60};

// The whole state of the panel. Load and unload reset it by assigning a fresh value, so the
// bitmaps, the string table and the dialog must be released before that assignment or their
// pointers are lost.
struct PortraitPanel {
    DialogControl* dialog  = nullptr;
    DialogControl* control = nullptr;
    StringTable*   folders = nullptr;
    // A null folder means the row has no clips of that kind: open_clip refuses it, and the
    // portrait then has no video.
    const char*    idle_folder[kPortraitRows]{};
    const char*    talking_folder[kPortraitRows]{};
    CBitmap        screen{};
    CBitmap        overlay{};
    VideoHandle*   video               = nullptr;
    // Roughly the percentage of pixels that show the picture: 0 is all static, and from
    // kPortraitStaticLevel on no static is drawn.
    uint8_t        static_level        = 0;
    // Set when another unit or row appears and cleared by the first frame shown. While it is set
    // the static level stays where it is, so the fade cannot run ahead of the picture.
    bool           waiting_first_frame = false;
    bool           talking             = false;
    bool           transmission        = false;
    bool           refresh_requested   = false;
    // Set with each clip that is opened. In the still mode it lets the frame timer run just until
    // one frame has been shown.
    bool           first_frame_only    = false;
    int            last_talking_clip   = -1;
    int            last_clip           = -1;
    // The unit type at the last play, kept beside the unit pointer so that
    // console_portrait_refresh notices a unit that changed its type but not its address.
    int            shown_type          = -1;
    // The sound of the current talk, kept here because the timer callback receives only the
    // control and the timer id.
    uint32_t       talk_sound          = 0;
    int32_t        transmission_x      = 0;
    int32_t        transmission_y      = 0;
    char           hotkeys[16]{};
    uint32_t       a = kNoiseSeedA, b = kNoiseSeedB, c = kNoiseSeedC;
};

PortraitPanel panel;

// Leaves the bitmap empty, so a second call does nothing. Both the dialog's destroy event and
// console_portrait_unload free the same two bitmaps and rely on this.
void free_bitmap(CBitmap* bitmap) {
    if (bitmap->data != nullptr) {
        kovel_free(bitmap->data, kTag, __LINE__, 0);
    }
    *bitmap = {};
}

void clear_screen_bitmap() {
    if (panel.screen.data != nullptr) {
        std::memset(panel.screen.data, interface_colour(kClearColour),
                    static_cast<size_t>(panel.screen.width) * panel.screen.height);
    }
}

void close_video() {
    if (panel.video != nullptr) {
        kovel_video_play_end(panel.video);
        panel.video = nullptr;
    }
}

// A view position for a map point: the point at the middle of the view, never left of or above the map.
void set_transmission_position(int32_t x, int32_t y) {
    // With a view 640 wide, a point at x 1000 gives 680, while a point at x 100 would give -220
    // and is held at 0. Only the left and top edges are limited here.
    panel.transmission_x = std::max<int32_t>(0, x - view_width() / 2);
    panel.transmission_y = std::max<int32_t>(0, y - screen_bitmap.height / 2);
}

// Expects the previous video to be closed already, since a success overwrites panel.video. The
// clip number follows the folder text directly, so any separator has to be part of that text.
bool open_clip(const char* folder, int clip) {
    if (folder == nullptr || panel.screen.data == nullptr) {
        return false;
    }
    char name[260];
    std::snprintf(name, sizeof name, "portrait\\%s%d.smk", folder, clip);
    panel.first_frame_only = true;
    // The rectangle's right and bottom are inclusive: a 60 by 56 buffer gives 0, 0, 59, 55, while
    // size carries the full 60 and 56.
    const int32_t  rect[4] = {0, 0, panel.screen.width - 1, panel.screen.height - 1};
    const uint32_t size[2] = {panel.screen.width, panel.screen.height};
    VideoHandle*   handle  = nullptr;
    // A handle is kept only when the call reports success and also delivers one; otherwise
    // panel.video stays as it was.
    if (kovel_video_play_begin(name, panel.screen.data, rect, size, nullptr, kVideoFlags, &handle) == 0 ||
        handle == nullptr) {
        return false;
    }
    panel.video = handle;
    return true;
}

// Opens clip c of a folder, or the next lower one that opens; the number that opened, or -1.
int open_clip_or_lower(const char* folder, int clip) {
    // With portraits turned off no file is tried at all, and the caller records -1 as the clip.
    if (get_unit_portraits_mode() == kPortraitsNone) {
        return -1;
    }
    for (; clip >= 0; --clip) {
        if (open_clip(folder, clip)) {
            return clip;
        }
    }
    return -1;
}

uint8_t clip_weight(int column, int row) {
    // A mod's new portrait rows carry their own chances; the classic rows read the classic table.
    return static_cast<uint8_t>(portrait_column_value(column, row, &portrait_dat.chances[0][0]));
}

int choose_talking_clip() {
    // Outside the animated mode clip 0 is taken and no noise is drawn.
    if (get_unit_portraits_mode() != kPortraitsAnimated) {
        return 0;
    }
    uint32_t g = 0;
    // Two bits give 0 to 3, and a 3 is drawn again. Taking the remainder by 3 instead would make
    // clip 0 come up twice as often as the others.
    do {
        g = portrait_noise_step() & 3;
    } while (g >= 3);
    // Two talks in a row never play the same clip.
    return static_cast<int>(g) == panel.last_talking_clip ? static_cast<int>((g + 2) % 3)
                                                          : static_cast<int>(g);
}

// Picks one of four idle clips by adding up the row's chances until they reach a random number
// from 0 to 100. With chances 50, 30, 15 and 5, a draw of 60 passes 50, reaches 80 and gives clip
// 1.
int choose_idle_clip(int row) {
    if (get_unit_portraits_mode() != kPortraitsAnimated) {
        return 0;
    }
    uint32_t h = 0;
    do {
        h = portrait_noise_step() & 0x7F;
    } while (h > 100);
    uint32_t w = clip_weight(0, row);
    int      i = 0;
    while (w < h) {
        ++i;
        if (i > 3) {
            break;
        }
        w += clip_weight(i, row);
    }
    // Chances that add up to less than the draw run i up to 4, and clip 0 stands in for the clip
    // that was not found.
    return i < 4 ? i : 0;
}

// The row of the player-coloured portrait in the unit's colour. Colours past the table's rows (those of
// 65-slot games) take the row of their colour among the first eight.
uint16_t coloured_row(const CUnit* unit) {
    // The sprite's player takes precedence over the unit's owner, which serves only when the unit
    // has no sprite.
    const int slot   = unit->sprite != nullptr ? unit->sprite->player : unit->owner;
    const int colour = player_color_of_slot(slot);
    // The score screen's colour remap is not kept yet: every colour shows its own row.
    const int row = colour < 8 ? kColouredRow + colour : kRemappedRow + colour;
    // Colour 12 would give row 110, which is past the table, so it falls back to 82 + 12 % 8 = 86.
    return static_cast<uint16_t>(row < kPortraitRows ? row : kColouredRow + colour % 8);
}

// Returns the panel to the idle portrait of the unit it shows. After a transmission the control
// has no unit, so the portrait is hidden until a requested refresh finds a unit to show.
void end_talk() {
    panel.talking = false;
    if (panel.control != nullptr) {
        dialog_kill_timer(panel.control, kPortraitTalkTimer);
    }
    close_video();
    const CUnit* unit = panel.control != nullptr ? static_cast<const CUnit*>(panel.control->user) : nullptr;
    if (unit != nullptr) {
        console_portrait_play(unit, portrait_for_unit_type(unit_effective_type(unit)), kPortraitIdle);
    } else {
        console_portrait_play(nullptr, kNoPortrait, kPortraitIdle);
    }
}

// The talk of a short sound ends after its length in whole seconds.
void talk_end_check(DialogControl* control, uint16_t) {
    // The timer is stopped first because the same id is used again below for the rest of the
    // sound, this time with console_portrait_timer as its callback.
    dialog_kill_timer(control, kPortraitTalkTimer);
    const uint32_t length = sound_length_seconds_ms(static_cast<int>(panel.talk_sound));
    // One second has passed when this runs. A length of 3000 leaves 2000 ms more, after which
    // console_portrait_timer ends the talk; a length of 1000 or less ends it now.
    if (length > kTalkCheckMs) {
        dialog_set_timer(control, kPortraitTalkTimer, length - kTalkCheckMs, console_portrait_timer);
        return;
    }
    end_talk();
}

void transmission_timer(DialogControl* control, uint16_t) {
    // The trigger's wait lasts its duration in game time (see action_transmission), so the end of the
    // portrait's local clock releases nothing.
    dialog_kill_timer(control, kPortraitTransTimer);
    // Clears only the flag that keeps unit talks out. The picture itself is ended by the talk
    // timer, which console_portrait_transmission starts with the same duration.
    panel.transmission = false;
}

void restart_idle_portrait() {
    const CUnit* unit = panel.control != nullptr ? static_cast<const CUnit*>(panel.control->user) : nullptr;
    if (unit != nullptr) {
        console_portrait_play(unit, portrait_for_unit_type(unit_effective_type(unit)), kPortraitIdle);
    }
}

}  // namespace

// --- the option
// ---------------------------------------------------------------------------------------------

namespace {

// A new portraits option starts the shown unit's idle portrait again at once, unless it talks.
void portraits_option_heard(const PortraitsModeSet&, void*) {
    // A talking portrait needs no restart here: the frame timer itself drops the video when
    // portraits are turned off, and the idle clip that follows the talk is chosen under the new
    // option.
    if (!panel.talking) {
        restart_idle_portrait();
    }
}
// The comma expression registers the listener while static objects are being initialised; the
// constant exists only to give that call a place to run.
[[maybe_unused]] const bool kPortraitsOptionHeard =
    (portraits_mode_set.listen(PortraitsModeSetPlace::portrait_panel, portraits_option_heard), true);

}  // namespace

// --- the generator
// ------------------------------------------------------------------------------------------

uint32_t portrait_noise_step() {
    // The order of these steps is part of the sequence, as each uses words the earlier ones
    // changed, and the unsigned sums wrap around. From a 1, b 2, c 3 the words become a
    // 0x71823405, b 1, c 6, and the result is 0x71823404.
    panel.b += panel.a;
    panel.a += 0x71823402u;
    panel.c += panel.b;
    panel.b >>= 1;
    panel.a ^= panel.c;
    return panel.a ^ panel.b;
}

void portrait_noise_seed(uint32_t a, uint32_t b, uint32_t c) {
    panel.a = a;
    panel.b = b;
    panel.c = c;
}

// --- loading
// ------------------------------------------------------------------------------------------------

void console_portrait_load() {
    // Loading over a loaded panel is allowed: the old video, dialog, bitmaps and table are
    // released before the state is replaced. The fresh state also brings back the noise seeds.
    console_portrait_unload();
    panel         = PortraitPanel{};
    panel.folders = tbl_load("arr\\portdata.tbl", &load_file_whole, kTag, __LINE__);
    for (int row = 0; row < kPortraitRows; ++row) {
        // The dat table keeps its text numbers: a reload of the console looks them up again.
        panel.idle_folder[row] =
            portrait_dat.idle[row] != 0 ? tbl_string(panel.folders, portrait_dat.idle[row]) : nullptr;
        panel.talking_folder[row] =
            portrait_dat.talking[row] != 0 ? tbl_string(panel.folders, portrait_dat.talking[row]) : nullptr;
    }
    // The rows a mod edited play the mod's videos.
    write_mod_portrait_names(panel.idle_folder, panel.talking_folder, kPortraitRows);
    panel.transmission_x    = static_cast<int32_t>(screen_position_x);
    panel.transmission_y    = static_cast<int32_t>(screen_position_y);
    // Makes the first console_portrait_refresh look for a unit to show without waiting for
    // console_portrait_mark_dirty.
    panel.refresh_requested = true;
    panel.dialog            = dialog_load("rez\\statport.bin", &load_file_whole, nullptr, kTag, __LINE__);
    mark_console_panel(panel.dialog, true);
    // Comes last because console_portrait_proc writes the buffer, the overlay and the hotkeys into
    // panel, and a reset after this point would lose them.
    dialog_open(panel.dialog, console_portrait_proc);
}

void console_portrait_unload() {
    // The video goes first, since it decodes into the screen buffer that is freed below.
    close_video();
    if (panel.dialog != nullptr) {
        dialog_close(panel.dialog);
    }
    free_bitmap(&panel.screen);
    free_bitmap(&panel.overlay);
    if (panel.folders != nullptr) {
        tbl_free(panel.folders, kTag);
    }
    panel = PortraitPanel{};
}

// --- the dialog
// ---------------------------------------------------------------------------------------------

int console_portrait_proc(DialogControl* dialog, DialogEvent* event) {
    // Key presses and mouse moves are answered with 0 without reaching dialog_proc. Of the other
    // input only characters are examined here, for the centring key.
    switch (event->type) {
        case kEventKeyDown:
        case kEventKeyRepeat:
        case kEventMouseMove:
            return 0;
        case kEventChar:
            // Key 0 must be excluded because strchr also finds the terminating zero of the string
            // and would report a match. An empty hotkey text matches nothing.
            if (panel.hotkeys[0] != 0 && event->key != 0 &&
                std::strchr(panel.hotkeys, static_cast<char>(event->key)) != nullptr) {
                view_set_screen_position(panel.transmission_x, panel.transmission_y);
                return 1;
            }
            return dialog_proc(dialog, event);
        case kEventUser:
            break;
        default:
            return dialog_proc(dialog, event);
    }
    switch (event->user_code) {
        case kUserInit: {
            if (DialogControl* screen = dialog_find_control(dialog, kScreenControl)) {
                // The buffer is made to the size of the screen control, one byte per pixel. Any
                // earlier buffer is freed first so that a repeated init does not leak it.
                free_bitmap(&panel.screen);
                panel.screen.width  = static_cast<uint16_t>(rect_width(screen->rect));
                panel.screen.height = static_cast<uint16_t>(rect_height(screen->rect));
                panel.screen.data   = static_cast<uint8_t*>(kovel_alloc(
                      static_cast<uint32_t>(panel.screen.width) * panel.screen.height, kTag, __LINE__, 0));
                clear_screen_bitmap();
            }
            static const ControlProc handlers[] = {console_portrait_control_proc};
            dialog_set_control_handlers(dialog, handlers, 1);
            console_part_copy_background(dialog);
            char name[32];
            std::snprintf(name, sizeof name, "game\\%cconover.pcx", console_race_letter());
            free_bitmap(&panel.overlay);
            load_pcx_image(name, &panel.overlay, nullptr, kTag);
            // Emptied first, so a dialog without the hotkey control ends up with no centring key.
            panel.hotkeys[0] = 0;
            if (const DialogControl* keys = dialog_find_control(dialog, kHotkeyControl)) {
                control_get_text(keys, panel.hotkeys, sizeof panel.hotkeys);
            }
            break;
        }
        case kUserDestroy:
            free_bitmap(&panel.overlay);
            free_bitmap(&panel.screen);
            break;
        case kUserQuery:
            return 1;
        default:
            break;
    }
    return dialog_proc(dialog, event);
}

int console_portrait_control_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit:
                control->user       = nullptr;
                control->draw       = draw_console_portrait;
                // The clamp keeps the index inside the three entries: a local_race of 6 reads the
                // last one, row 60, and a negative value the first, row 38.
                control->frame_base = kRaceDefaultRow[std::clamp<int>(local_race, 0, 2)];
                panel.control       = control;
                // Both timers run for the life of the control. They return early while it is
                // hidden or no video is open, so playing a clip does not have to start them.
                dialog_set_timer(control, kPortraitFrameTimer, kPortraitFrameMs, console_portrait_timer);
                dialog_set_timer(control, kPortraitStaticTimer, kPortraitStaticMs, console_portrait_timer);
                return 1;
            case kUserDestroy:
                // Relies on the four timer ids being consecutive, from kPortraitFrameTimer to
                // kPortraitTransTimer. A new timer id has to fall within this range to be stopped
                // here.
                for (uint16_t id = kPortraitFrameTimer; id <= kPortraitTransTimer; ++id) {
                    dialog_kill_timer(control, id);
                }
                close_video();
                // After this the play, talk and transmission functions find no control and leave
                // the destroyed one alone.
                if (panel.control == control) {
                    panel.control = nullptr;
                }
                break;
            case kUserActivate:
                // A transmission's portrait has no unit, so activating it moves nothing.
                if (control->user != nullptr) {
                    center_view_on_unit(static_cast<const CUnit*>(control->user));
                }
                return 1;
            default:
                break;
        }
    }
    return control_type_proc(control->type)(control, event);
}

// --- playing
// ------------------------------------------------------------------------------------------------

uint16_t portrait_for_unit_type(int type) {
    // The type indexes units_dat directly below, so values outside the table must leave here.
    if (type < 0 || type >= kUnitTypeRoom) {
        return kNoPortrait;
    }
    const uint16_t row = units_dat.portrait[type];
    // The campaign's later chapters show their new leaders in the portraits of the old.
    if (row == 38 && current_mission_index >= 32) {
        return units_dat.portrait[152];
    }
    if (row == 60 && current_mission_index > 27) {
        return units_dat.portrait[78];
    }
    return row;
}

void console_portrait_play(const CUnit* unit, uint16_t row, int kind) {
    // Closing comes before the control is checked and before a clip is opened, so there is never
    // more than one video on the buffer, even if the new clip fails to open.
    close_video();
    DialogControl* control = panel.control;
    if (control == nullptr) {
        return;
    }
    // The colour is resolved before the row is compared with the one on the control. Otherwise a
    // coloured portrait would look new at each clip and start its static again.
    if (row == kColouredRow && unit != nullptr) {
        row = coloured_row(unit);
    }
    // Rows past the table belong to mods' portraits, which none has yet.
    if (row == kNoPortrait || row >= kPortraitRows) {
        // Hiding leaves panel.talking alone, so callers that break off a talk clear it first, as
        // end_talk and console_portrait_forget_unit do.
        control->user       = nullptr;
        control->frame_base = kNoPortrait;
        panel.shown_type    = -1;
        control_hide(control);
        return;
    }
    // Only another unit or row clears the buffer and starts the static. When one clip follows
    // another of the same portrait, the last picture stays up until the next clip draws over it.
    if (control->user != unit || control->frame_base != row) {
        clear_screen_bitmap();
        control_show(control);
        control_invalidate(control);
        control->user             = const_cast<CUnit*>(unit);  // shown, never changed
        control->frame_base       = row;
        panel.static_level        = 0;
        panel.waiting_first_frame = true;
    }
    panel.shown_type = unit != nullptr ? unit->unit_type : -1;
    if (kind == kPortraitTalking) {
        panel.last_clip         = open_clip_or_lower(panel.talking_folder[row], choose_talking_clip());
        // Holds the clip that opened, which may be lower than the one chosen, for the next
        // choose_talking_clip.
        panel.last_talking_clip = panel.last_clip;
        panel.talking           = true;
    } else {
        panel.last_clip = open_clip_or_lower(panel.idle_folder[row], choose_idle_clip(row));
        panel.talking   = false;
    }
    control_invalidate(control);
}

void console_portrait_timer(DialogControl* control, uint16_t id) {
    const bool visible = (control->flags & kCtrlVisible) != 0;
    bool       shown   = false;
    switch (id) {
        case kPortraitFrameTimer: {
            if (!visible || panel.video == nullptr) {
                return;
            }
            if (get_unit_portraits_mode() == kPortraitsNone) {
                // Portraits were turned off while a video ran. Playing the same row again closes
                // that video and opens none, but keeps the unit, the row and the talking state.
                console_portrait_play(static_cast<const CUnit*>(control->user), control->frame_base,
                                      panel.talking ? kPortraitTalking : kPortraitIdle);
                return;
            }
            // In the still mode the video stays open on its first frame and is not advanced any
            // further.
            if (get_unit_portraits_mode() != kPortraitsAnimated && !panel.first_frame_only) {
                return;
            }
            // A frame drawn late still counts as shown: only its frame number tells it from no frame due.
            uint32_t before = 0;
            kovel_video_get_frame_info(panel.video, nullptr, &before, nullptr);
            int        status  = 0;
            const bool playing = kovel_video_play_continue(panel.video, 0, &status) != 0;
            uint32_t   after   = before;
            if (playing) {
                kovel_video_get_frame_info(panel.video, nullptr, &after, nullptr);
            }
            // Either sign is enough: a status of 1 or a frame number that moved during the call.
            if (status == 1 || after != before) {
                shown                  = true;
                panel.first_frame_only = false;
            }
            if (!playing) {
                // Has to be cleared before the play calls below, whose close_video would otherwise
                // end the same handle a second time.
                panel.video       = nullptr;  // the interface closed it at its end
                const CUnit* unit = static_cast<const CUnit*>(control->user);
                if (panel.talking) {
                    // A talk that outlasts its clip goes on with another one, until the talk timer
                    // ends it. The row on the control is reused, so a transmission keeps its
                    // portrait without having a unit.
                    console_portrait_play(unit, control->frame_base, kPortraitTalking);
                } else if (unit != nullptr) {
                    // The row is looked up again between idle clips, so a change of the unit's
                    // effective type is picked up here.
                    console_portrait_play(unit, portrait_for_unit_type(unit_effective_type(unit)),
                                          kPortraitIdle);
                } else {
                    console_portrait_play(nullptr, control->frame_base, kPortraitIdle);
                }
            }
            if (shown && panel.waiting_first_frame) {
                panel.waiting_first_frame = false;
                // The first frame takes the level from 0 to 50 at once. The static timer then adds
                // 10 every 30 ms, so it passes 60 and 70 and reaches 80, where the static ends,
                // after three ticks.
                panel.static_level        = kStaticAfterShow;
            }
            break;
        }
        case kPortraitStaticTimer:
            if (!visible || panel.video == nullptr) {
                return;
            }
            if (!panel.waiting_first_frame && panel.static_level < kPortraitStaticLevel) {
                panel.static_level = static_cast<uint8_t>(panel.static_level + kStaticStep);
            }
            // Redraws at every tick, so the static keeps moving while the first frame is still
            // awaited.
            control_invalidate(control);
            break;
        case kPortraitTalkTimer:
            end_talk();
            break;
        case kPortraitTransTimer:
            transmission_timer(control, id);
            break;
        default:
            break;
    }
    if (shown) {
        control_invalidate(control);
    }
}

void draw_console_portrait(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip) {
    const int x = control->rect.left + x_offset;
    const int y = control->rect.top + y_offset;
    // With portraits off neither the picture nor the static is drawn, only the overlay.
    if (get_unit_portraits_mode() != kPortraitsNone) {
        draw_bitmap_clipped(&panel.screen, x, y, clip, 0);
        CBitmap* target = dialog_target;
        if (panel.static_level < kPortraitStaticLevel && target != nullptr && target->data != nullptr) {
            const int w = rect_width(control->rect);
            const int h = rect_height(control->rect);
            for (int py = 0; py < h; ++py) {
                for (int px = 0; px < w; ++px) {
                    uint32_t level = 0;
                    // Seven bits give 0 to 127, and values above 100 are drawn again. At level 50
                    // the draws 0 to 49 keep the picture's pixel and 50 to 100 put static over it.
                    do {
                        level = portrait_noise_step() & 0x7F;
                    } while (level > 100);
                    if (level < panel.static_level) {
                        continue;
                    }
                    // The colour is drawn before the position is tested, so the number of
                    // generator steps does not depend on the clip rectangle.
                    const uint8_t colour = interface_colour(static_cast<int>(portrait_noise_step() & 0xF));
                    const int     sx     = x + px;
                    const int     sy     = y + py;
                    // The bitmap's width and height are exclusive limits, while the clip's right
                    // and bottom are inclusive. A null clip leaves only the bitmap's own edges.
                    const bool    inside = sx >= 0 && sy >= 0 && sx < target->width && sy < target->height &&
                                        (clip == nullptr || (sx >= clip->left && sx <= clip->right &&
                                                             sy >= clip->top && sy <= clip->bottom));
                    if (inside) {
                        target->data[static_cast<size_t>(sy) * target->width + sx] = colour;
                    }
                }
            }
        }
    }
    // Drawn last so that it also covers the static, with its transparent pixels letting the
    // portrait through.
    draw_bitmap_clipped(&panel.overlay, x, y, clip, kCtrlTransparent);
}

// --- talking
// ------------------------------------------------------------------------------------------------

void show_unit_subtitle(int sound, int unit_type, int player) {
    // The test for a negative player stands on its own, so that no player at all cannot match a
    // local slot that is negative too.
    if (sound <= 0 || player < 0 || player != local_player_slot) {
        return;
    }
    const char* text = mod_sound_subtitle(sound);
    if (text == nullptr) {
        return;
    }
    double shown = 0;
    // A missing setting and a setting of 0 both keep the subtitle off.
    if (!settings_get_number("vantrell", "unitSubtitles", shown) || shown == 0) {
        return;
    }
    const std::string name = unit_type >= 0 ? unit_type_name(unit_type) : std::string();
    // A type without a name shows the bare text, otherwise the line reads as name, colon, text.
    // The joined string is a temporary that lives until the call returns.
    show_error_line(name.empty() ? text : (name + ": " + text).c_str());
}

void console_portrait_talk(const CUnit* unit, uint32_t ms, bool centre, int ping, uint32_t sound) {
    // Comes before the checks below, so a unit's subtitle still appears while a transmission keeps
    // its portrait out.
    show_unit_subtitle(static_cast<int>(sound), unit != nullptr ? unit->unit_type : -1,
                       unit != nullptr ? unit->owner : -1);
    if (panel.transmission || unit == nullptr || panel.control == nullptr) {
        return;
    }
    console_portrait_play(unit, portrait_for_unit_type(unit_effective_type(unit)), kPortraitTalking);
    // A talk that starts during another must stop the old timer, or the earlier deadline would cut
    // the new one short.
    dialog_kill_timer(panel.control, kPortraitTalkTimer);
    // Sound 500 with ms 3000 ends after 3000 ms. The same sound with ms 0 is checked after one
    // second by talk_end_check, which works out the rest from its length.
    if (ms != 0 || sound > kLongSounds) {
        dialog_set_timer(panel.control, kPortraitTalkTimer, ms, console_portrait_timer);
    } else {
        panel.talk_sound = sound;
        dialog_set_timer(panel.control, kPortraitTalkTimer, kTalkCheckMs, talk_end_check);
    }
    if (centre) {
        // Moves the place the centring key goes to, not the view itself. The mask is applied only
        // to x for that place; the ping takes the unit's coordinates as they are.
        set_transmission_position(
            static_cast<int32_t>(static_cast<uint32_t>(unit->position_x) & engine_capacities.position_mask),
            unit->position_y);
        add_minimap_ping(unit->position_x, unit->position_y, ping);
    }
}

int console_portrait_transmission(int unit_type, int32_t x, int32_t y, uint32_t ms) {
    if (panel.control == nullptr) {
        return 1;
    }
    // From here console_portrait_talk is turned away, and the talking state set by the play call
    // below holds off console_portrait_refresh as well.
    panel.transmission = true;
    dialog_set_timer(panel.control, kPortraitTransTimer, ms, transmission_timer);
    console_portrait_play(nullptr, portrait_for_unit_type(unit_type), kPortraitTalking);
    dialog_set_timer(panel.control, kPortraitTalkTimer, ms, console_portrait_timer);
    // When x is -1, y is ignored as well.
    if (x != -1) {
        set_transmission_position(x, y);
    }
    return 1;
}

void end_transmission() {
    if (!panel.transmission || panel.control == nullptr) {
        return;
    }
    panel.transmission = false;
    // end_talk stops only the talk timer, so the transmission's own timer is stopped here; left
    // running, it could clear the flag of a later transmission.
    dialog_kill_timer(panel.control, kPortraitTransTimer);
    end_talk();
}

void console_portrait_forget_unit(const CUnit* unit) {
    // The null test matters because the control's unit is null during a transmission, and a null
    // argument would then match and clear it.
    if (panel.control != nullptr && unit != nullptr && panel.control->user == unit) {
        if (panel.talking) {
            panel.talking = false;
            // Stops the pending end of the talk, which would otherwise fire later and interrupt
            // whatever portrait is shown by then.
            dialog_kill_timer(panel.control, kPortraitTalkTimer);
        }
        console_portrait_play(nullptr, kNoPortrait, kPortraitIdle);
    }
}

void console_portrait_mark_dirty() {
    panel.refresh_requested = true;
}

void console_portrait_refresh() {
    // A request made during a talk is not dropped: the flag stays set, and the refresh happens at
    // the first call after the talk.
    if (!panel.refresh_requested || panel.talking || panel.control == nullptr) {
        return;
    }
    CUnit* shown = console_shown_unit();
    if (shown == nullptr) {
        console_portrait_play(nullptr, kNoPortrait, kPortraitIdle);
    } else if (panel.control->user != shown || panel.shown_type != shown->unit_type) {
        console_portrait_play(shown, portrait_for_unit_type(unit_effective_type(shown)), kPortraitIdle);
    }
    panel.refresh_requested = false;
}

bool portrait_movie_state(const char** path, uint32_t* frame, uint64_t* period) {
    // While no video is open the outputs are left untouched.
    return panel.video != nullptr && kovel_video_get_frame_info(panel.video, path, frame, period);
}

PortraitView console_portrait_view() {
    PortraitView v{};
    v.dialog       = panel.dialog;
    v.control      = panel.control;
    // Null while a transmission is shown, so the row alone then tells which portrait is up.
    v.unit         = panel.control != nullptr ? static_cast<const CUnit*>(panel.control->user) : nullptr;
    v.row          = panel.control != nullptr ? panel.control->frame_base : kNoPortrait;
    v.video_open   = panel.video != nullptr;
    v.talking      = panel.talking;
    v.transmission = panel.transmission;
    v.waiting_first_frame = panel.waiting_first_frame;
    v.static_level        = panel.static_level;
    v.last_talking_clip   = panel.last_talking_clip;
    v.last_clip           = panel.last_clip;
    v.transmission_x      = panel.transmission_x;
    v.transmission_y      = panel.transmission_y;
    return v;
}

namespace {

// A unit no unit names any more is no portrait's either.
[[maybe_unused]] const bool kUnitForgottenHeard =
    (unit_forgotten.listen(
         UnitForgottenPlace::portrait,
         [](const UnitForgotten& forgotten, void*) { console_portrait_forget_unit(forgotten.unit); }),
     true);

}  // namespace
