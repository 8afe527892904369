// The ready rooms (screens 7, 8 and 9 of the menu loop: Velkar, Skor, Aurelic) and the briefing they play:
// the map's briefing triggers, whose actions show texts and objectives, portraits in four frames that talk,
// and speech, on the room's 100 ms timer. The player starts the game, leaves, replays the briefing or, in a
// tutorial, skips the mission. A briefing comes from a map anyone can make: every action's portrait slot,
// unit type and sound path is checked before it is used.
#pragma once

#include <cstdint>
#include <string>

struct DialogControl;
struct DialogEvent;

inline constexpr int kBriefingTriggerSize = 2400;
inline constexpr int kBriefingActionsAt   = 320;
inline constexpr int kBriefingActionSize  = 32;
inline constexpr int kBriefingActionCount = 64;
inline constexpr int kBriefingPortraits   = 4;

// Briefing action ids.
enum : uint8_t {
    kBriefEnd          = 0,
    kBriefWait         = 1,
    kBriefSound        = 2,
    kBriefText         = 3,
    kBriefObjectives   = 4,
    kBriefShowPortrait = 5,
    kBriefHidePortrait = 6,
    kBriefTalk         = 7,
    kBriefTransmission = 8,
    kBriefSkipping     = 9,
};

struct ReadyRoomRace {
    int         screen;
    const char* dialog;
    int         music;
    char        letter;  // the frame pictures' letter: glue\Ready<L>\<L>Frame1.pcx
};
const ReadyRoomRace& ready_room_race(int race);

void glue_ready_room_velkar();
void glue_ready_room_skor();
void glue_ready_room_aurelic();
int  ready_room_callback(DialogControl* dialog, DialogEvent* event);
void ready_room_start(DialogControl* dialog);
// ready_room_poll_start: the multiplayer room's idle routine: the start handshake pumped; once the game
// starts (result 101) or the start failed (100) the room slides out.
void ready_room_poll_start(DialogControl* dialog);

// The briefing list. add_briefing_trigger is the map reader's call for each trigger of the briefing section
// (0 when no more can be kept).
int  add_briefing_trigger(const uint8_t* trigger);
bool briefing_add_trigger(const uint8_t* trigger);
void briefing_clear();
int  briefing_trigger_count();
// briefing_run_trigger: runs a trigger's actions until one is not done yet; true when it finished.
bool briefing_run_trigger(uint8_t* trigger);
// briefing_run_action_as: one 32-byte action of a running briefing trigger run as action `id`, whatever its
// own id byte says (a classic briefing routine named by its address); 1 when done, 0 while it waits.
int  briefing_run_action_as(uint8_t id, uint8_t* action);
void briefing_restart(DialogControl* dialog);
void briefing_stop(DialogControl* dialog);
void briefing_show_text(const char* text, uint32_t ms);
// transmission_duration: a transmission's talk time by its modifier (7 set, 8 add, 9 subtract, at least 0).
uint32_t transmission_duration(uint32_t time, uint32_t number, uint8_t modifier);
// briefing_sound_path: the sound of a campaign mission lies in its folder: "" for a name that leaves it.
std::string briefing_sound_path(const char* folder, const char* name);
// briefing_scroll: the text area's scroll start and interval for a text of text_rows pixel rows in a control
// of control_rows, shown for ms; false when it does not scroll.
bool briefing_scroll(int text_rows, int control_rows, uint32_t ms, uint32_t* start_ms, uint32_t* interval_ms,
                     int* distance);

// What the room shows (for tests): the text on screen, the objectives, the portraits' units (-1 hidden) and
// talking flags, whether the skip button shows, and whether a wait is under way.
const char* briefing_text_shown();
bool        briefing_text_visible();
const char* briefing_objectives_shown();
int         portrait_unit(int slot);
bool        portrait_talking(int slot);
bool        briefing_waiting();
int         briefing_current_trigger();
// The portraits' clips: the frame controls' handler (15 to 18), showing a portrait row in a slot (its clips
// play into the slot's 120 x 112 picture, the slot shows at its first frame), hiding it, and talking for a
// time; the data of the clips' names and the room's eight frame pictures (fatal when missing).
int  portrait_control_proc(DialogControl* control, DialogEvent* event);
void portrait_show(int slot, int row);
void portrait_hide(int slot);
void portrait_talk(int slot, uint32_t ms);
bool portrait_clip_playing(int slot);
void portrait_load_data();
void portrait_load_frames(char letter);
void portrait_free_data();
// portrait_choose_idle_clip: the idle clip 0..3 for a random value 0..100 and the clips' weights.
int portrait_choose_idle_clip(int r, const uint8_t weights[4]);
