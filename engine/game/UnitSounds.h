// Sounds of units and the local player's notices. A sound placed in the world is heard only where the local
// player (or a replay's viewers) can see it, fainter the farther it lies outside the view and panned to the
// side of the view it comes from. Which sound of a range plays is chosen with the classic random numbers,
// never the synchronised ones: what one machine hears must not change the game.
#pragma once

#include <cstdint>

struct CUnit;

// The sound switches of the options record: notices and speech, unit acknowledgements, building sounds.
inline constexpr uint32_t kSoundOptionSpeech    = 0x1;
inline constexpr uint32_t kSoundOptionUnits     = 0x2;
inline constexpr uint32_t kSoundOptionBuildings = 0x4;

// Set while a map's trigger mutes unit speech: every volume here is then a fifth.
extern bool speech_muted;

// play_sound_at_unit: plays the sound at the unit (unpositioned without one) when the sound is not 0, the
// sound volume option is on, `enabled` holds and the local player may hear it; the volume is the largest
// of the sound's own least volume, the distance volume and `min_volume` (percent). True when it played.
bool play_sound_at_unit(int sound, const CUnit* unit, bool enabled = true, int min_volume = 0);
// play_sound_at_point: the same for a sound that belongs to a place rather than a unit: heard by every
// player, by the distance of the point from the view.
bool play_sound_at_point(int sound, int32_t x, int32_t y);
// distance_volume: 99 inside the view's map rectangle, falling to 0 at 512 pixels outside it.
int distance_volume(int32_t x, int32_t y);
// sound_pan: hundredths of a decibel by the tile columns between the point and the view's centre, negative
// to the left.
int sound_pan(int32_t x);

// play_unit_click_sound: the answer of a unit the local player selects: its "what" sounds, and its annoyed
// ones when clicked again and again; a building answers by its state. A second click on the same unit
// within 10 ticks of the input timer is not answered.
void play_unit_click_sound(const CUnit* unit);
// choose_unit_sound: the sound of a type for a run of clicks (annoyed after the first, when it has them).
int choose_unit_sound(int type, int clicks);
// sound_timer_tick: one tick of the in-game input timer: the click window (10 ticks) and the under-attack
// cooldown (100) count down, and every second tick each unit's own notice countdown. sound_timer_event is
// the same as the game's timer input handler.
void sound_timer_tick();
struct DialogEvent;
void sound_timer_event(DialogEvent* event);

// notice_under_attack: the under-attack notice of a unit that was hit by another player. The local
// player's unit blinks on the minimap at every hit and sounds the alert once per 100 ticks, and not again
// while a unit within 352 pixels of an alert is still counting down; nothing here changes the game.
void notice_under_attack(CUnit* unit);
// attack_notice_quiet: the alert's own countdown is over (a unit's countdown aside), so the next hit on the
// local player's unit may sound it.
bool                 attack_notice_quiet();
inline constexpr int kAttackNoticeTicks = 100;
// unit_hp_in_middle_band: the unit's whole hit points lie between 34 and 66 percent of its maximum.
bool unit_hp_in_middle_band(const CUnit* unit);

// play_unit_select_sound: the acknowledgement of one of the local player's units given an order: a sound of
// its type's "yes" range, never the same one twice in a row.
void play_unit_select_sound(const CUnit* unit);
void reset_unit_sound_choice();

// player_notice: for the local player outside replays, the sound (none for 0) and status text `text`.
void player_notice(int player, int sound, int text);
// player_race_notice: for the local player outside replays, the text (none for 0) and the notice sound of
// the unit's race (the local player's race without a unit).
void player_race_notice(const CUnit* unit, int text, int player);

// play_sound_at: the script's sound at a map position, as the animation scripts tell it
// (sprites/iscript_events.h ScriptSoundPlayed).
void play_sound_at(int sound, int x, int y);
// play_sound_at_position: a sound at a map point (x in the low 32 bits, y in the high 32): only where the
// local player (or a replay's viewers) sees the tile, never outside the map; the volume is the largest of
// the sound's own, the distance volume and `min_volume`. True when it played.
bool            play_sound_at_position(int sound, bool enabled, uint64_t position, int min_volume = 0);
inline uint64_t pack_sound_position(int32_t x, int32_t y) {
    return static_cast<uint32_t>(x) | static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32;
}

// The unit-speech mute of the map's triggers: every volume here a fifth, the music 750 lower until cleared.
void set_speech_muted();
void clear_speech_muted();
// reset_notice_countdown: a unit that just sounded an alert stays quiet for 100 ticks.
void reset_notice_countdown(CUnit* unit);
// sound_length_seconds_ms: the sound's length rounded down to whole seconds, in milliseconds.
uint32_t sound_length_seconds_ms(int sound);

/*
==========
init_game_sounds

With `load`: the sound list of the local race (the common sounds, then the race's own) is preloaded and the
acknowledgement state and cooldowns are reset, at every game start. Without: the preloaded sounds go, at
every game end.
==========
*/
void init_game_sounds(bool load);
// The race's zero-terminated sound list (races 0..2; other races get race 0's).
const uint16_t* race_sound_list(int race);

// The local player's notices of its own units (never while a replay plays), each with the talking portrait.
void notice_construction_complete(const CUnit* unit, int builder_type);
void notice_build_site_lost(const CUnit* unit);
void notice_unit_ready(const CUnit* unit);
void notice_released_unit(const CUnit* unit);
void notice_placement_refused(const CUnit* unit);
void notice_placement_invalid(const CUnit* unit);
void show_unit_error(const CUnit* unit, int text);
// show_unit_error_text: a refused site or add-on: the race's refusal sound (162 + race) with the talking
// portrait, then status text `text` on the error line.
void show_unit_error_text(const CUnit* unit, int text);
void notice_research_complete(const CUnit* unit);
void notice_upgrade_complete(const CUnit* unit);
void notice_alert(CUnit* unit);
void notice_position_sound(const CUnit* unit, int placement_race);
// announce_flag_event: kinds 125 (a flag picked up), 127 (a flag back home), 129 (a capture), in the name
// of the player (or the player's team in team games); shown only in capture games, with the race's
// flag sound except for a flag back home; the units raise CaptureFlagMoved for it.
void announce_flag_event(int kind, int player);
