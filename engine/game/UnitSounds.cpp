/*
 * Decides which sounds the local viewer hears for game events, and raises the portrait talks and
 * text messages that go with them. Listeners registered during static initialisation pass events
 * to the notice, click and alert functions, which filter by owner and replay, pick a sound id and
 * hand it to one of the play functions. Apart from the flag sounds, which go out as interface
 * sounds, these paths meet in play_at_volume, which has the last word on loudness. The click
 * window, the alert cooldown and the units' alert timers run out only through sound_timer_tick, so
 * it has to be called regularly during a game. Loading the game sounds clears the shared choice
 * and click state.
 */
#include "game/UnitSounds.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/Teams.h"
#include "base/classic_options.h"
#include "base/globals_map.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "base/player_slot.h"
#include "base/screen.h"
#include "game/game_events.h"
#include "game/game_setup.h"
#include "game/gametype.h"
#include "map/los.h"
#include "map/view_services.h"
#include "sound/snd.h"
#include "sound/snd_music.h"
#include "sprites/CSprite.h"
#include "sprites/iscript_events.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitSelect.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/finder/UnitFinder.h"
#include "units/mods/RaceRules.h"
#include "units/orders/CUnitStep.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

// Besides cutting volumes to a fifth, this flag silences click answers, selection answers and the
// unit-ready notice entirely, since those functions return early on it.
bool speech_muted = false;

namespace {

// Sounds quieter than this are not worth a channel.
inline constexpr int kLeastAudibleVolume = 10;
// Types past the classic units with sound ranges, and where the mod types begin.
inline constexpr int kLastVoicedClassicType = 105;
// Types 106 to 255 lie between the two ranges and stay voiceless.
inline constexpr int kFirstModType          = 256;

// Ticks of the in-game input timer during which a second click on the same unit is not answered.
inline constexpr int kClickWindowTicks = 10;
// Clicks on one unit before its answers turn annoyed.
inline constexpr int kClicksBeforeAnnoyed   = 3;
inline constexpr int kNeutralPlayerSlot     = 11;
inline constexpr int kSoundDisabledUnit     = 15;
inline constexpr int kSoundDamagedBuilding  = 18;
inline constexpr int kSoundWreckedBuilding  = 403;
inline constexpr int kSoundDisabledBuilding = 114;

// The under-attack alert: heard at most once per cooldown, and not again near a unit that heard it.
inline constexpr int32_t kAttackNoticeReach     = 352;
inline constexpr int     kSoundBuildingAttacked = 117;  // + the local race
inline constexpr int     kSoundUnitAttacked     = 120;  // + the local race
// The attacked unit's mark on the console's minimap blinks for 20 of its drawings, in the interface colour
// the minimap gives enemies, whether or not the alert sounds.
inline constexpr uint8_t kAttackFlashDrawings = 20;
inline constexpr int     kAttackFlashColour   = 20;

// Shared by the click and selection answers so that neither repeats the sound just heard. Both put
// the old value back when their pick does not play.
int          last_chosen_sound      = 0;
int          click_window           = 0;
// Counts answers that really played, not raw clicks. It restarts when another unit is clicked and
// when the annoyed sounds have run out.
int          click_count            = 0;
// Compared by address only and not read through, so it serves as an identity and not as a
// reference to a living unit.
const CUnit* last_clicked           = nullptr;
// Counted down on each sound tick, while the units' own alert timers drop on every second tick.
// Both start from the same number, so a unit's timer takes about twice as long to run out.
int          attack_notice_cooldown = 0;
bool         countdown_tick         = false;

// The minimap ping kinds of the portrait's talks: an attack and the other notices.
inline constexpr int kAttackPing = 16;
inline constexpr int kNoticePing = 17;

// An acknowledgement's talk lasts the sound's whole seconds and the sound's own portrait offset.
void talk_for_sound(const CUnit* unit, int sound) {
    // The id is checked before it indexes the table, and an id out of range gets no adjustment.
    // The sum is signed and 64 bits wide because the adjustment may be negative: 2000 ms with an
    // adjustment of -2500 gives -500, which is clamped to 0 instead of wrapping to a huge unsigned
    // length.
    const int32_t adjust =
        sound >= 0 && static_cast<uint32_t>(sound) < kSfxRoom ? sfx_dat.length_adjust[sound] : 0;
    const int64_t ms = static_cast<int64_t>(sound_length_seconds_ms(sound)) + adjust;
    unit_spoke.raise({.unit   = unit,
                      .ms     = static_cast<uint32_t>(std::max<int64_t>(ms, 0)),
                      .centre = false,
                      .ping   = kNoticePing,
                      .sound  = static_cast<uint32_t>(sound)});
}

bool option_on(uint32_t bit) {
    return (classic_options.flags & bit) != 0;
}

// Checked before the sound range tables are indexed by type, so a type in the gap or past the mod
// types gives silence instead of a lookup.
bool voiced_type(int type) {
    return type <= kLastVoicedClassicType || (type >= kFirstModType && type < kUnitTypeRoom);
}

int local_sound_race() {
    // A replay's viewer has no seat (slot -1): the race the game's set-up gave it stands.
    if (local_player_slot < 0) {
        return ::local_race;
    }
    // A slot without a record counts as race 0, so the result can still be added to a base sound
    // id.
    const PlayerSlot* slot = get_player_slot(player_slots, local_player_slot);
    return slot != nullptr ? slot->race : 0;
}

// Outside a replay the player's own units are heard without a visibility test. In a replay even
// the units in the local slot must be visible to the viewer.
bool heard_locally(const CUnit* unit) {
    if (!replay_playing && unit->owner == local_player_slot) {
        return true;
    }
    return unit_seen_by_local_viewer(unit);
}

}  // namespace

// Full volume 99 inside the view, falling with the horizontal plus vertical distance outside it. A
// point 100 pixels off one edge gives 100 * 99 / 512 = 19, so volume 80. From 518 pixels on the
// result is 0, and from 461 pixels on it is 10 or less, too quiet to play unless a least volume
// lifts it.
int distance_volume(int32_t x, int32_t y) {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    view_get_map_rect(&left, &top, &right, &bottom);
    const int64_t dx = x < left ? left - x : x > right ? x - right : 0;
    const int64_t dy = y < top ? top - y : y > bottom ? y - bottom : 0;
    const int64_t d  = (dx + dy) * 99;
    return d < 51200 ? static_cast<int>(99 - d / 512) : 0;
}

// Finds the left edge, in tiles, that a view centred on x would have, and pans by how far the real
// left edge is from it. With a view 640 wide at left 320, x = 960 gives 30 - 10 = 20 against 10, a
// difference of 10 and a pan of 300 to the right. Within 2 tiles of the centre the sound is not
// panned, and beyond 80 tiles the pan stays at 10000. Negative values are left.
int sound_pan(int32_t x) {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    view_get_map_rect(&left, &top, &right, &bottom);
    const int t   = x / 32 - view_width() / 64;
    const int a   = std::abs(t - left / 32);
    int       pan = 10000;
    if (a <= 2) {
        pan = 0;
    } else if (a <= 5) {
        pan = 100;
    } else if (a <= 10) {
        pan = 300;
    } else if (a <= 20) {
        pan = 600;
    } else if (a <= 40) {
        pan = 1000;
    } else if (a <= 80) {
        pan = 5000;
    }
    return t < left / 32 ? -pan : pan;
}

namespace {

// The volume of a sound: the largest of its own least volume, the distance volume and the caller's least,
// a fifth while speech is muted; not played unless above the least audible volume.
bool play_at_volume(int sound, int distance, int min_volume, int pan, const CUnit* unit) {
    // The fifth is taken after the maximum, so a least volume does not shield a sound from muting.
    // A notice at 99 drops to 19 and still plays, while a sound at 54 drops to 10 and is refused;
    // 55 is the lowest that survives.
    int volume = std::max({static_cast<int>(sfx_dat.min_volume[sound]), distance, min_volume});
    if (speech_muted) {
        volume /= 5;
    }
    if (volume <= kLeastAudibleVolume) {
        return false;
    }
    return play_sfx_scaled(static_cast<uint32_t>(sound), volume, pan, unit) != 0;
}

}  // namespace

// Returns true only when the sound was really started, and callers rely on that to decide whether
// a portrait talks or a choice is kept. A null unit means a sound without a place: full distance
// volume, no pan and no visibility test.
bool play_sound_at_unit(int sound, const CUnit* unit, bool enabled, int min_volume) {
    // The local player's mod race hears its own advisor in place of the classic one.
    sound = mod_advisor_sound(sound);
    // The range test comes after the advisor replacement, so it covers the replaced id as well. Id
    // 0 means no sound, which lets callers pass an empty choice straight through.
    if (sound <= 0 || static_cast<uint32_t>(sound) >= kSfxRoom || !enabled ||
        classic_options.sound_volume == 0) {
        return false;
    }
    int distance = 99;
    int pan      = 0;
    if (unit != nullptr) {
        // Visibility is settled before volume, so even a least volume of 99 does not make an
        // unseen foreign unit audible.
        if (!heard_locally(unit)) {
            return false;
        }
        distance = distance_volume(unit->position_x, unit->position_y);
        pan      = sound_pan(unit->position_x);
    }
    return play_at_volume(sound, distance, min_volume, pan, unit);
}

// Tests neither the map bounds nor whether the point is seen, unlike play_sound_at_position, and
// does no advisor replacement. Distance from the view is what makes it fade.
bool play_sound_at_point(int sound, int32_t x, int32_t y) {
    if (sound <= 0 || static_cast<uint32_t>(sound) >= kSfxRoom || classic_options.sound_volume == 0) {
        return false;
    }
    return play_at_volume(sound, distance_volume(x, y), 0, sound_pan(x), nullptr);
}

// Forgets the unit last clicked along with the counters, so that a unit of the next game at the
// same address is not taken for it.
void reset_unit_sound_choice() {
    last_chosen_sound      = 0;
    click_window           = 0;
    click_count            = 0;
    last_clicked           = nullptr;
    attack_notice_cooldown = 0;
    countdown_tick         = false;
}

void sound_timer_tick() {
    if (click_window > 0) {
        --click_window;
    }
    if (attack_notice_cooldown > 0) {
        --attack_notice_cooldown;
    }
    // The flag halves the rate of the unit timers: after a reset the first tick walks the units,
    // the second returns here, the third walks them again.
    countdown_tick = !countdown_tick;
    if (!countdown_tick) {
        return;
    }
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->attack_notify_timer > 0) {
            --u->attack_notify_timer;
        }
    }
    // Hidden units are kept in a separate list and must count down too, or their timers would
    // stand still until they appeared again.
    for (CUnit* u = first_hidden_unit(); u != nullptr; u = u->next) {
        if (u->attack_notify_timer > 0) {
            --u->attack_notify_timer;
        }
    }
}

void sound_timer_event(DialogEvent*) {
    sound_timer_tick();
}

// True when the cooldown alone would let an alert through; the attacked unit's own timer can still
// hold it back.
bool attack_notice_quiet() {
    return attack_notice_cooldown == 0;
}

void notice_under_attack(CUnit* unit) {
    if (unit == nullptr || unit->owner != local_player_slot || replay_playing) {
        return;
    }
    // The mark is set before the cooldown test, so every hit renews the blinking even while the
    // alert has to stay silent.
    unit->last_event_timer  = kAttackFlashDrawings;
    unit->last_event_colour = palette_table[kAttackFlashColour];
    if (attack_notice_cooldown != 0 || unit->attack_notify_timer != 0 || unit->sprite == nullptr) {
        return;
    }
    // The square reaches 352 pixels each way from the sprite: one at (1000, 800) covers x 648 to
    // 1352 and y 448 to 1152.
    const FinderRect r    = {unit->sprite->x - kAttackNoticeReach, unit->sprite->y - kAttackNoticeReach,
                             unit->sprite->x + kAttackNoticeReach, unit->sprite->y + kAttackNoticeReach};
    // The list ends with a null entry and belongs to the finder, which gets it back through
    // finder_pop_result once the loop is done. The timers are set on whatever units it holds,
    // without regard to owner.
    CUnit**          list = get_units_in_rect(r);
    for (CUnit** p = list; *p != nullptr; ++p) {
        (*p)->attack_notify_timer = kAttackNoticeTicks;
    }
    finder_pop_result();
    // The attacked unit itself counts down too, whether or not the finder holds it.
    unit->attack_notify_timer = kAttackNoticeTicks;
    // The cooldown starts before the sound is tried, so an alert that is switched off or too far
    // away to hear still uses it up.
    attack_notice_cooldown    = kAttackNoticeTicks;
    const bool building       = (units_dat.flags[unit->unit_type] & kTypeBuilding) != 0;
    // A building gives 117 to 119 and anything else 120 to 122, by the local player's race and not
    // by the unit's. For race 1 an attacked unit sounds 121.
    const int  sound          = (building ? kSoundBuildingAttacked : kSoundUnitAttacked) + local_sound_race();
    // The least volume is 0, so an attack far from the view may fall below the audible limit
    // unless the sound's own least volume holds it up. In that case no portrait talks either.
    if (play_sound_at_unit(sound, unit, option_on(kSoundOptionSpeech), 0)) {
        unit_spoke.raise({.unit   = unit,
                          .ms     = 0,
                          .centre = true,
                          .ping   = kAttackPing,
                          .sound  = static_cast<uint32_t>(sound)});
    }
}

// Hit points are stored in 1/256 units and rounded up to whole points. With a maximum of 60,
// exactly 20 points give 33 percent and miss the band, while 20 and a fraction count as 21, give
// 35 percent and fall in it. The maximum is raised to at least 1 to avoid dividing by zero.
bool unit_hp_in_middle_band(const CUnit* unit) {
    const int32_t maximum = std::max<int32_t>(1, unit_max_hit_points(unit) / 256);
    const int32_t percent = (unit->hit_points + 255) / 256 * 100 / maximum;
    return percent >= 34 && percent <= 66;
}

// Returns 0 when the type has nothing to say. A positive clicks value is a 1-based position in the
// annoyed sounds, which play in order, while 0 asks for a random ordinary answer.
int choose_unit_sound(int type, int clicks) {
    if (!voiced_type(type)) {
        return 0;
    }
    const int annoyed_first = units_dat.pissed_sound_first[type];
    const int annoyed_last  = units_dat.pissed_sound_last[type];
    if (annoyed_first != 0 && annoyed_last >= annoyed_first) {
        // With annoyed sounds 200 to 203, clicks 1 to 4 return 200 to 203. Click 5 exceeds the
        // four sounds, so the shared count restarts and an ordinary answer is chosen below.
        if (annoyed_last - annoyed_first + 1 < clicks) {
            click_count = 0;
            clicks      = 0;
        } else if (clicks >= 1) {
            return annoyed_first + clicks - 1;
        }
    }
    const int first = units_dat.what_sound_first[type];
    const int last  = units_dat.what_sound_last[type];
    if (first == 0 || last < first) {
        return 0;
    }
    int sound = first + (game_rand() >> 8) % (last - first + 1);
    // A repeat moves on to the next sound and wraps at the end: in a range of 10 to 13, drawing 13
    // again gives 10. A range holding a single sound can only repeat itself.
    if (sound == last_chosen_sound) {
        sound = sound == last ? first : sound + 1;
    }
    last_chosen_sound = sound;
    return sound;
}

// Of the neutral player only the resources and the critters answer a click.
bool answers_clicks(const CUnit* unit) {
    if (unit->owner == local_player_slot) {
        return true;
    }
    const int t = unit->unit_type;
    return unit->owner == kNeutralPlayerSlot &&
           ((t >= 176 && t <= 178) || t == 188 || t == 89 || t == 90 || (t >= 93 && t <= 96));
}

void play_unit_click_sound(const CUnit* unit) {
    if (unit == nullptr || speech_muted || replay_playing || !answers_clicks(unit)) {
        return;
    }
    // A quick second click on the same unit is dropped without restarting the window, so steady
    // clicking is answered again once the window runs out.
    if (unit == last_clicked && click_window > 0) {
        return;
    }
    click_window = kClickWindowTicks;
    if (unit != last_clicked) {
        click_count = 0;
    }
    last_clicked     = unit;
    // choose_unit_sound overwrites the last choice before it is known whether the sound will play,
    // so the old value is saved here for the failure path.
    const int  kept  = last_chosen_sound;
    const int  race  = unit_race(unit);
    // A building still under construction does not count as built and takes the unit path, with
    // the unit option and the portrait talk.
    const bool built = (units_dat.flags[unit->unit_type] & kTypeBuilding) && (unit->status & kUnitCompleted);
    int        sound = 0;
    if (!built) {
        // The count is taken before it is raised, so the first four answers see 0 to 3 and stay
        // ordinary. The fifth sees 4, which gives clicks 1 and the first annoyed sound.
        sound = unit_is_disabled(unit)
                    ? kSoundDisabledUnit
                    : choose_unit_sound(unit->unit_type, std::max(click_count - kClicksBeforeAnnoyed, 0));
    } else if (unit_is_heavily_damaged(unit) && (race == 1 || race == 2)) {
        // Damage comes before the disabled state, so a heavily damaged, disabled building of race
        // 1 or 2 sounds damaged. Race 0 has no damage sounds here and falls through to the later
        // cases.
        sound = race == 1 ? kSoundWreckedBuilding : kSoundDamagedBuilding;
    } else if (unit_hp_in_middle_band(unit) && (race == 1 || race == 2)) {
        sound = kSoundDamagedBuilding;
    } else if (unit_is_disabled(unit)) {
        sound = kSoundDisabledBuilding + race;
    } else {
        sound = choose_unit_sound(unit->unit_type, 0);
    }
    const uint32_t option = built ? kSoundOptionBuildings : kSoundOptionUnits;
    // A choice of 0 fails here as well, so a silent type neither raises the click count nor
    // changes the last choice.
    if (!play_sound_at_unit(sound, unit, option_on(option), 0)) {
        last_chosen_sound = kept;
        return;
    }
    // Finished buildings answer without a portrait talk and without counting clicks, so they do
    // not grow annoyed.
    if (!built) {
        talk_for_sound(unit, sound);
        ++click_count;
    }
}

// Answers from the yes sounds of the local player's own visible, working units. It shares the
// no-repeat memory with the click answers but neither reads nor changes the click window or count.
void play_unit_select_sound(const CUnit* unit) {
    if (unit == nullptr || speech_muted || replay_playing || unit->owner != local_player_slot ||
        unit->sprite == nullptr || (unit->sprite->flags & kSpriteHidden) || unit_is_disabled(unit) ||
        !voiced_type(unit->unit_type)) {
        return;
    }
    const int first = units_dat.yes_sound_first[unit->unit_type];
    const int last  = units_dat.yes_sound_last[unit->unit_type];
    if (first == 0 || last < first) {
        return;
    }
    const int kept  = last_chosen_sound;
    int       sound = first + (game_rand() >> 8) % (last - first + 1);
    if (sound == last_chosen_sound) {
        sound = sound == last ? first : sound + 1;
    }
    last_chosen_sound = sound;
    if (!play_sound_at_unit(sound, unit, option_on(kSoundOptionUnits), 0)) {
        last_chosen_sound = kept;
        return;
    }
    talk_for_sound(unit, sound);
}

void player_notice(int player, int sound, int text) {
    // Raised before the local test, so its listeners learn of notices for other players and during
    // replays too, and get the text id before any advisor replacement.
    player_noticed.raise({player, text});
    if (player != local_player_slot || replay_playing) {
        return;
    }
    if (sound != 0) {
        play_sound_at_unit(sound, nullptr, true, 99);
    }
    player_message_given.raise({.kind     = PlayerMessageGiven::Kind::status_text,
                                .player   = player,
                                .stat_txt = mod_advisor_text(text)});
}

void player_race_notice(const CUnit* unit, int text, int player) {
    if (player != local_player_slot || replay_playing) {
        return;
    }
    // Text 0 gives the sound alone.
    if (text != 0) {
        player_message_given.raise({.kind     = PlayerMessageGiven::Kind::player_error,
                                    .player   = player,
                                    .stat_txt = mod_advisor_text(text)});
    }
    // Without a unit the local player's race picks the sound. The ids are 1 to 3 for races 0 to 2.
    const int race = unit != nullptr ? unit_race(unit) : local_sound_race();
    play_sound_at_unit(race + 1, nullptr, true, 99);
}

namespace {

// The sounds every race hears (ids 1..113), then each race's own range.
inline constexpr int kCommonSoundLast = 113;
// Both ends belong to the range.
struct RaceRange {
    int first;
    int last;
};
// Indexed by race, so the order matters: race 0 owns 213 ids, race 1 owns 299 and race 2 owns 282.
// A range longer than race 1's would need more room in the lists.
inline constexpr RaceRange kRaceSoundRanges[3] = {{755, 967}, {174, 472}, {473, 754}};
// The longest own range is the second race's, then the end mark.
inline constexpr int kRaceListRoom = kCommonSoundLast + (472 - 174 + 1) + 1;
// Each list ends with 0, which works as an end mark because ids start at 1.
uint16_t             race_lists[3][kRaceListRoom];
bool                 race_lists_built = false;

// Builds all three lists on first use. Race 1 fills 113 + 299 = 412 entries and its end mark takes
// the last of the 413 places; race 0 ends earlier, with its mark at index 326.
void build_race_lists() {
    if (race_lists_built) {
        return;
    }
    for (int race = 0; race < 3; ++race) {
        int n = 0;
        for (int id = 1; id <= kCommonSoundLast; ++id) {
            race_lists[race][n++] = static_cast<uint16_t>(id);
        }
        for (int id = kRaceSoundRanges[race].first; id <= kRaceSoundRanges[race].last; ++id) {
            race_lists[race][n++] = static_cast<uint16_t>(id);
        }
        race_lists[race][n] = 0;
    }
    race_lists_built = true;
}

inline constexpr uint8_t kAlertFlashFrames = 45;

// The music's lowering while speech is muted.
bool music_lowered_for_speech = false;

// The notices: the local player's own unit, no replay; the sound at the unit with the least volume 99.
bool notice_heard(const CUnit* unit) {
    // The null test comes first because the owner is read next. Notices that look up the unit's
    // race or type do so only after this check has passed.
    return unit != nullptr && unit->owner == local_player_slot && !replay_playing;
}

void sound_notice(const CUnit* unit, int sound, bool enabled) {
    // The portrait event follows only a sound that started, so a switched-off option suppresses
    // both.
    if (play_sound_at_unit(sound, unit, enabled, 99)) {
        unit_spoke.raise({.unit   = unit,
                          .ms     = 0,
                          .centre = true,
                          .ping   = kNoticePing,
                          .sound  = static_cast<uint32_t>(sound)});
    }
}

// A notice heard at its own volume (at least 99) without distance.
// No unit speaks it, so no portrait talks.
void sound_flat_notice(int sound) {
    play_sound_at_unit(sound, nullptr, true, 99);
}

}  // namespace

// The low 32 bits of the position hold x and the high 32 bits hold y. A point off the map or on a
// tile the viewer does not see is silent, whatever least volume the caller asks for.
bool play_sound_at_position(int sound, bool enabled, uint64_t position, int min_volume) {
    const auto x = static_cast<int32_t>(static_cast<uint32_t>(position));
    const auto y = static_cast<int32_t>(static_cast<uint32_t>(position >> 32));
    if (sound <= 0 || static_cast<uint32_t>(sound) >= kSfxRoom || !enabled ||
        classic_options.sound_volume == 0 || x < 0 || y < 0 || x >= map_size.width_pixels ||
        y >= map_size.height_pixels) {
        return false;
    }
    // Tiles are 32 pixels square and stored row by row: on a map 128 tiles wide, pixel (100, 70)
    // is tile 2 * 128 + 3 = 259.
    const size_t tile = static_cast<size_t>(y / 32) * map_size.width_tiles + static_cast<size_t>(x / 32);
    if (tile >= map_tile_flags.size() || (map_tile_flags[tile] & view_unseen_bits) != 0) {
        return false;
    }
    return play_at_volume(sound, distance_volume(x, y), min_volume, sound_pan(x), nullptr);
}

void set_speech_muted() {
    speech_muted = true;
    // The music is lowered on the first call only, so repeated muting does not lower it further
    // and one clear restores it.
    if (!music_lowered_for_speech) {
        music_lowered_for_speech = true;
        music_lower_volume();
    }
}

void clear_speech_muted() {
    speech_muted = false;
    // Clearing without an earlier mute leaves the music volume alone.
    if (music_lowered_for_speech) {
        music_lowered_for_speech = false;
        music_restore_volume();
    }
}

// Starts the unit's timer as if it had just heard an alert, so a hit on it sounds none until the
// timer has run out.
void reset_notice_countdown(CUnit* unit) {
    if (unit != nullptr) {
        unit->attack_notify_timer = kAttackNoticeTicks;
    }
}

uint32_t sound_length_seconds_ms(int sound) {
    if (sound <= 0 || static_cast<uint32_t>(sound) >= kSfxRoom) {
        return 0;
    }
    // Whole-number division cuts the length to full seconds: 2750 ms gives 2000 and 900 ms gives
    // 0.
    return sfx_duration_ms(static_cast<uint32_t>(sound)) / 1000 * 1000;
}

// A race outside 0 to 2 gets the list of race 0. The result points into static storage, so the
// caller must not free it.
const uint16_t* race_sound_list(int race) {
    build_race_lists();
    return race_lists[race >= 0 && race < 3 ? race : 0];
}

// Only the load case picks a list by the local race and resets the choice state, so the local slot
// and race must be set before it runs.
void init_game_sounds(bool load) {
    if (!load) {
        preload_sound_list(nullptr);
        return;
    }
    preload_sound_list(race_sound_list(local_sound_race()));
    reset_unit_sound_choice();
}

void notice_construction_complete(const CUnit* unit, int builder_type) {
    if (!notice_heard(unit)) {
        return;
    }
    const int race  = unit_race(unit);
    // Race 1 has two sounds, 136 when the builder is type 7 and 126 otherwise. The other races
    // share 135 whatever the builder.
    const int sound = race == 1 ? (builder_type == 7 ? 136 : 126) : 135;
    sound_notice(unit, sound, option_on(kSoundOptionSpeech));
}

void notice_build_site_lost(const CUnit* unit) {
    if (!notice_heard(unit)) {
        return;
    }
    // Not tied to the speech option, and the message below is raised even when the sound does not
    // play.
    sound_notice(unit, 162 + unit_race(unit), true);
    player_message_given.raise(
        {.kind = PlayerMessageGiven::Kind::player_error, .player = unit->owner, .stat_txt = 856});
}

void notice_unit_ready(const CUnit* unit) {
    // Types 73 and 85 become ready without a notice.
    if (!notice_heard(unit) || speech_muted || unit->unit_type == 73 || unit->unit_type == 85) {
        return;
    }
    // A type whose ready sound is 0 stays silent, as play_sound_at_unit refuses that id.
    sound_notice(unit, units_dat.ready_sound[unit->unit_type], option_on(kSoundOptionSpeech));
}

void notice_released_unit(const CUnit* unit) {
    if (notice_heard(unit)) {
        sound_notice(unit, 130, option_on(kSoundOptionBuildings));
    }
}

// Refused placement uses sounds 144 to 146 by the unit's race, while invalid placement uses 141 to
// 143.
void notice_placement_refused(const CUnit* unit) {
    if (notice_heard(unit)) {
        sound_notice(unit, 144 + unit_race(unit), true);
    }
}

void notice_placement_invalid(const CUnit* unit) {
    if (notice_heard(unit)) {
        sound_notice(unit, 141 + unit_race(unit), true);
    }
}

// Differs from show_unit_error_text in both sound and message: 159 to 161 with a player error
// here, 162 to 164 with a status text there.
void show_unit_error(const CUnit* unit, int text) {
    if (!notice_heard(unit)) {
        return;
    }
    sound_notice(unit, 159 + unit_race(unit), true);
    player_message_given.raise(
        {.kind = PlayerMessageGiven::Kind::player_error, .player = unit->owner, .stat_txt = text});
}

void show_unit_error_text(const CUnit* unit, int text) {
    if (!notice_heard(unit)) {
        return;
    }
    sound_notice(unit, 162 + unit_race(unit), true);
    player_message_given.raise(
        {.kind = PlayerMessageGiven::Kind::status_text, .player = unit->owner, .stat_txt = text});
}

// Research sounds 123 to 125 and upgrades 131 to 133, by the unit's race. The unit only decides
// who hears them, so its distance from the view does not matter.
void notice_research_complete(const CUnit* unit) {
    if (notice_heard(unit)) {
        sound_flat_notice(123 + unit_race(unit));
    }
}

void notice_upgrade_complete(const CUnit* unit) {
    if (notice_heard(unit)) {
        sound_flat_notice(131 + unit_race(unit));
    }
}

void notice_alert(CUnit* unit) {
    if (!notice_heard(unit)) {
        return;
    }
    // The unit flashes where it stands while the alert sounds.
    if (unit->sprite != nullptr) {
        unit->sprite->selection_timer = kAlertFlashFrames;
    }
    // Unlike the other unit notices this one has a least volume of 0, so it fades with distance.
    // The race is the local player's, not the unit's.
    if (play_sound_at_unit(32 + local_sound_race(), unit, true, 0)) {
        unit_spoke.raise({.unit   = unit,
                          .ms     = 0,
                          .centre = true,
                          .ping   = kNoticePing,
                          .sound  = static_cast<uint32_t>(32 + local_sound_race())});
    }
}

// The race comes from the caller and may differ from the unit's, giving sounds 4 to 6 for races 0
// to 2.
void notice_position_sound(const CUnit* unit, int placement_race) {
    if (notice_heard(unit)) {
        sound_flat_notice(4 + placement_race);
    }
}

// The flag sounds of the races, one after another from this sound.
constexpr int kFlagSoundBase = 32;

// The player names whose flag event it is and does not limit who hears it, so the local viewer is
// told of other players' flags too.
void announce_flag_event(int kind, int player) {
    if (!is_capture_game() || player < 0 || player >= kMaxPlayerSlots) {
        return;
    }
    // Kind 127 brings its message without a sound. A replay or a viewer without a seat uses race
    // 1, so sound 33.
    if (kind != 127) {
        const int race = replay_playing || local_player_slot < 0 || local_player_slot >= kMaxPlayerSlots
                             ? 1
                             : player_slots[local_player_slot].race;
        play_ui_sfx(static_cast<uint32_t>(kFlagSoundBase + race));
    }
    char name[64] = {};
    // The kind doubles as the id of the network text. In team games the text right after it is
    // used, with the force's name in place of the player's.
    int  text     = kind;
    if (is_team_game()) {
        get_force_name(force_of_slot(player), name, sizeof name);
        text = kind + 1;
    } else {
        std::snprintf(name, sizeof name, "%s", player_slots[player].name);
    }
    const char* format = get_network_text(text);
    // A missing text drops the message only; the sound has already been played.
    if (format == nullptr || format[0] == '\0') {
        return;
    }
    // The table's text is a printf format with one string; anything else is shown as it stands.
    char        message[256] = {};
    const char* s            = std::strstr(format, "%s");
    // The text is used as a format only when its first percent sign starts the %s and none
    // follows. A text such as "%s has %d" is shown literally, because printing it with one
    // argument would read an argument that was not passed.
    if (s != nullptr && std::strchr(s + 2, '%') == nullptr && std::strchr(format, '%') == s) {
        std::snprintf(message, sizeof message, format, name);
    } else {
        std::snprintf(message, sizeof message, "%s", format);
    }
    player_message_given.raise({.kind = PlayerMessageGiven::Kind::system, .text = message, .ms = 0});
}

// Goes through the position check, so sounds of animation scripts on unseen tiles are not heard.
void play_sound_at(int sound, int x, int y) {
    play_sound_at_position(sound, true, pack_sound_position(x, y), 0);
}

namespace {

// The animation scripts below this folder tell of their sounds; the listener is placed before main.
[[maybe_unused]] const bool kScriptSoundsHeard =
    (script_sound_played.listen(
         ScriptSoundPlayedPlace::sounds,
         [](const ScriptSoundPlayed& played, void*) { play_sound_at(played.sound, played.x, played.y); }),
     true);

}  // namespace

namespace {

// The units below this folder tell of their sounds and the local player's notices on their events; the
// sounds' places are filled before main.
void unit_sound_heard(const UnitSounded& sounded, void*) {
    play_sound_at_unit(sounded.sound, sounded.unit);
}
// Takes the path without the seen-tile test, so these sounds are audible at points the viewer
// cannot see.
void point_sound_heard(const MapPointSounded& sounded, void*) {
    play_sound_at_point(sounded.sound, sounded.x, sounded.y);
}
void selection_announcement_heard(const SelectionAnnounced& announced, void*) {
    play_unit_click_sound(announced.leader);
}
void rescue_heard(const UnitRescued& rescued, void*) {
    notice_alert(rescued.unit);
}
void player_notice_heard(const PlayerNoticeDue& due, void*) {
    player_notice(due.player, due.sound, due.text);
}
void refusal_heard(const UnitActionRefused& refused, void*) {
    // Each reason has its own voice: the plain race error is addressed to the player in the event,
    // while the other two depend on the unit's owner.
    switch (refused.why) {
        case UnitActionRefused::Why::cannot:
            player_race_notice(refused.unit, refused.text, refused.player);
            break;
        case UnitActionRefused::Why::placement_refused:
            notice_placement_refused(refused.unit);
            break;
        case UnitActionRefused::Why::site_blocked:
            show_unit_error_text(refused.unit, refused.text);
            break;
    }
}
void flag_move_heard(const CaptureFlagMoved& moved, void*) {
    announce_flag_event(moved.kind, moved.player);
}
// The comma chain runs each listen call once and ends in true, which gives the constant a value.
// The constant exists only for this effect.
[[maybe_unused]] const bool kUnitSoundNoticesHeard =
    (unit_sounded.listen(UnitSoundedPlace::sounds, unit_sound_heard),
     map_point_sounded.listen(MapPointSoundedPlace::sounds, point_sound_heard),
     selection_announced.listen(SelectionAnnouncedPlace::sounds, selection_announcement_heard),
     unit_rescued.listen(UnitRescuedPlace::sounds, rescue_heard),
     player_notice_due.listen(PlayerNoticeDuePlace::sounds, player_notice_heard),
     unit_action_refused.listen(UnitActionRefusedPlace::sounds, refusal_heard),
     capture_flag_moved.listen(CaptureFlagMovedPlace::sounds, flag_move_heard), true);

// A hit the local player may hear of sounds the under-attack alert.
void attack_notice_heard(const UnitDamaged& damage, void*) {
    if (damage.noticed) {
        notice_under_attack(damage.unit);
    }
}
// A finished building, unit, research or upgrade sounds the local player's notice.
void completion_heard(const UnitCompleted& done, void*) {
    // The builder type matters for buildings alone, where it can change the sound.
    switch (done.kind) {
        case UnitCompleted::Kind::building:
            notice_construction_complete(done.unit, done.builder_type);
            break;
        case UnitCompleted::Kind::unit:
            notice_unit_ready(done.unit);
            break;
        case UnitCompleted::Kind::research:
            notice_research_complete(done.unit);
            break;
        case UnitCompleted::Kind::upgrade:
            notice_upgrade_complete(done.unit);
            break;
    }
}
[[maybe_unused]] const bool kCompletionHeard =
    (unit_completed.listen(UnitCompletedPlace::notice, completion_heard), true);
[[maybe_unused]] const bool kAttackNoticeHeard =
    (unit_damaged.listen(UnitDamagedPlace::attack_notice, attack_notice_heard), true);

}  // namespace
