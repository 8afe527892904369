// The portrait panel: the console part ("rez\statport.bin") that plays the shown unit's portrait video: an
// idle clip while the unit is selected, a talking clip while it speaks, and a talking portrait without a
// unit while a map trigger sends a transmission. A new portrait fades in through television static; the
// portrait option turns the video off, to a still first frame or to animated random clips; a key centres
// the view on the place of the last transmission.
//
// The static and the clip choice draw from the panel's own generator (three words A, B, C), seeded afresh
// at each console load: presentation only, never the game's synchronised random generator, so nothing here
// can make two machines' games differ, and pictures repeat for tests.
#pragma once

#include <cstdint>

#include "game/portraits_option.h"

struct CUnit;
struct DialogControl;
struct DialogEvent;
struct DlgRect;

inline constexpr uint16_t kNoPortrait      = 0xFFFF;
inline constexpr int      kPortraitIdle    = 1;
inline constexpr int      kPortraitTalking = 2;
inline constexpr int      kPortraitRows    = 110;
// The panel's timers on its screen control: frames, static, the end of a talk, the end of a transmission.
inline constexpr uint16_t kPortraitFrameTimer  = 1;
inline constexpr uint16_t kPortraitStaticTimer = 2;
inline constexpr uint16_t kPortraitTalkTimer   = 3;
inline constexpr uint16_t kPortraitTransTimer  = 4;
inline constexpr uint32_t kPortraitFrameMs     = 50;
inline constexpr uint32_t kPortraitStaticMs    = 30;
inline constexpr uint8_t  kPortraitStaticLevel = 80;  // no static at and above this level

// console_portrait_load: the clip folders from "arr\portdata.tbl", the transmission position at the view,
// the dialog opened; console_portrait_unload stops the video and closes it.
void console_portrait_load();
void console_portrait_unload();
// console_portrait_mark_dirty: the portrait is looked at again in the next refresh (console_mark_dirty).
void console_portrait_mark_dirty();
// console_portrait_refresh: the portrait step of console_update: when asked and not talking, the shown
// unit's idle portrait (or none).
void console_portrait_refresh();

/*
==========
console_portrait_talk

One of the local player's units speaks a sound: its talking portrait plays (not while a transmission
runs) for `ms`, or with 0 for the sound's length in whole seconds; with the centre flag the centring key
goes to the unit and the minimap pings it with the ping kind.
==========
*/
void console_portrait_talk(const CUnit* unit, uint32_t ms, bool centre, int ping, uint32_t sound);
// show_unit_subtitle: a mod sound's "subtitle", spoken by a unit of the local player, on the status line for
// 7 seconds, after the unit's name when its type has one; nothing while the settings' "vantrell" /
// unitSubtitles is 0 or missing. A unit type or player of -1 stands for none.
void show_unit_subtitle(int sound, int unit_type, int player);
// console_portrait_transmission: a talking portrait of a unit type without a unit for `ms`; x of -1 keeps
// the centring key's place. Returns 1.
int console_portrait_transmission(int unit_type, int32_t x, int32_t y, uint32_t ms);
// end_transmission: a running transmission ends now, with its talk.
void end_transmission();
// console_portrait_forget_unit: the portrait is cleared when it shows the unit.
void console_portrait_forget_unit(const CUnit* unit);

// portrait_for_unit_type: the portrait row of a type (units.dat), the campaign's later missions taking
// the portraits of their new leaders; kNoPortrait for a type past the table.
uint16_t portrait_for_unit_type(int type);
/*
==========
console_portrait_play

Plays row p for the unit (or none) as an idle (1) or talking (2) portrait: kNoPortrait hides the control;
a row of the player-coloured portrait 82 takes the unit's colour. A clip that does not open gives way to
the next lower clip number.
==========
*/
void console_portrait_play(const CUnit* unit, uint16_t row, int kind);

int  console_portrait_proc(DialogControl* dialog, DialogEvent* event);
int  console_portrait_control_proc(DialogControl* control, DialogEvent* event);
void console_portrait_timer(DialogControl* control, uint16_t id);
void draw_console_portrait(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip);

// portrait_noise_step: the next word of the panel's generator; portrait_noise_seed sets its three words.
uint32_t portrait_noise_step();
void     portrait_noise_seed(uint32_t a, uint32_t b, uint32_t c);

// portrait_movie_state: the portrait movie playing now: its path, current frame and frame period in tens
// of microseconds; false while none plays.
bool portrait_movie_state(const char** path, uint32_t* frame, uint64_t* period);

// What the panel shows, for tests and the HUD.
struct PortraitView {
    DialogControl* dialog;
    DialogControl* control;
    const CUnit*   unit;
    uint16_t       row;
    bool           video_open;
    bool           talking;
    bool           transmission;
    bool           waiting_first_frame;
    uint8_t        static_level;
    int            last_talking_clip;
    int            last_clip;  // the clip number that opened last, -1 when none did
    int32_t        transmission_x;
    int32_t        transmission_y;
};
PortraitView console_portrait_view();
