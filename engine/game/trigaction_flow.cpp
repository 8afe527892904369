#include "game/trigaction_flow.h"

#include <algorithm>
#include <cstring>

#include "ai/AiScript.h"
#include "base/classic_options.h"
#include "base/game_random.h"
#include "base/input_handlers.h"
#include "base/local_player.h"
#include "base/player_slot.h"
#include "base/screen.h"
#include "game/UnitSounds.h"
#include "game/game_events.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/trigaction_units.h"
#include "game/trigcond.h"
#include "map/mapstr.h"
#include "map/minimap.h"
#include "map/scroll.h"
#include "map/terrain_view.h"
#include "map/tile_cache.h"
#include "map/view_services.h"
#include "net/TurnBuffer.h"
#include "net/net_slots.h"
#include "port/base/port_string.h"
#include "port/svc/svc_modes.h"
#include "sound/snd.h"
#include "sprites/CSprite.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "world/map_state.h"

namespace {

// The random caller id of the randomized switch.
constexpr uint8_t kSwitchRandomCaller = 57;
// The minimap ping of the player's own events.
constexpr int kOwnPing = 17;
// The frames a transmission's unit flashes.
constexpr uint8_t kTransmissionFlash = 45;

uint32_t mission_objectives[kMaxPlayerSlots];
char     next_scenario[32];

int current_player() {
    return trigger_current_player();
}

bool is_local(int player) {
    return player == local_player_slot;
}

bool is_computer(int player) {
    const PlayerSlot* slot = get_player_slot(player_slots, player);
    return slot != nullptr && is_computer_type(slot->type);
}

bool skipping() {
    return trigger_is_skipping() != 0;
}

// The common steps of the actions that wait on the player's wait timer: 0 while a wait of the player runs
// (this one or another), 1 once this action's wait has ended or when the trigger is being skipped, -1 when
// the action is to start its wait now.
int settle_waiting_action(TriggerAction* a, int player) {
    if (player_wait_active(player)) {
        return 0;
    }
    if ((a->flags & kActionStarted) != 0) {
        a->flags &= ~kActionStarted;
        return 1;
    }
    return skipping() ? 1 : -1;
}

// The end dialog comes at once after a trigger pause (the game is frozen for the player), else 45 frames on.
void schedule_outcome_dialog() {
    if (trigger_paused_game) {
        schedule_end_dialog_soon();
    } else {
        schedule_end_dialog();
    }
}

// defeat and draw wait while the player's victory (or a held outcome) of this pass stands.
int lose_with(uint8_t outcome) {
    const int     player = current_player();
    const uint8_t now    = get_pass_outcome(player);
    if (now == kOutcomeVictory || now == kOutcomeHeld) {
        return 0;
    }
    set_pass_outcome(player, outcome);
    schedule_outcome_dialog();
    return 1;
}

void stream_trigger_sound(uint32_t wav) {
    const char* name = get_map_string(wav);
    if (name != nullptr && name[0] != 0) {
        open_sound_stream(name);
    }
}

bool game_paused_by_menu() {
    return game_paused && !trigger_paused_game;
}

// The duration of a transmission: `time` changed by `number` as the modifier says.
uint32_t transmission_duration(const TriggerAction* a) {
    switch (a->modifier) {
        case 7:
            return a->number;
        case 8:
            return static_cast<uint32_t>(
                std::min<uint64_t>(static_cast<uint64_t>(a->time) + a->number, kWaitUnlimited - 1));
        case 9:
            return a->number > a->time ? 0 : a->time - a->number;
        default:
            return a->time;
    }
}

void set_alliance_towards(int player, int other, uint8_t status, int row_size) {
    if (other == player || other < 0 || other >= row_size) {
        return;
    }
    *player_alliance_entry(player, other) = status;
    // All of a player's allies share one status: a new non-zero status reaches every slot it is allied with.
    if (status != 0 && status != *player_alliance_entry(player, player)) {
        for (int s = 0; s < row_size; ++s) {
            uint8_t* byte = player_alliance_entry(player, s);
            if (*byte != 0) {
                *byte = status;
            }
        }
    }
}

}  // namespace

uint32_t text_display_time(const char* text) {
    if (text == nullptr || text[0] == 0) {
        return 0;
    }
    return std::max<uint32_t>(4000, 50 * static_cast<uint32_t>(std::strlen(text)));
}

uint32_t mission_objective_text(int slot) {
    return slot >= 0 && slot < kMaxPlayerSlots ? mission_objectives[slot] : 0;
}

const char* next_scenario_name() {
    return next_scenario;
}

void set_next_scenario_name(const char* name) {
    kovel_str_copy(next_scenario, name != nullptr ? name : "", sizeof(next_scenario));
}

void clear_next_scenario() {
    next_scenario[0] = 0;
}

void reset_mission_texts() {
    std::memset(mission_objectives, 0, sizeof(mission_objectives));
    next_scenario[0] = 0;
}

int action_victory(TriggerAction*) {
    set_pass_outcome(current_player(), kOutcomeVictory);
    schedule_outcome_dialog();
    return 1;
}

int action_defeat(TriggerAction*) {
    return lose_with(kOutcomeDefeat);
}

int action_draw(TriggerAction*) {
    return lose_with(kOutcomeDraw);
}

int action_preserve_trigger(TriggerAction*) {
    trigger_set_preserved();
    return 1;
}

int action_wait(TriggerAction* a) {
    const int player = current_player();
    if (const int settled = settle_waiting_action(a, player); settled >= 0) {
        return settled;
    }
    start_player_wait(player, a->time);
    a->flags |= kActionStarted;
    return 0;
}

int action_pause_game(TriggerAction*) {
    const int player = current_player();
    if (multiplayer_game || trigger_paused_game || is_computer(player) || skipping()) {
        return 1;
    }
    save_accelerators();
    use_default_accelerators();
    trigger_pause_changed.raise({true});
    game_paused = true;
    trigger_set_paused_game();
    trigger_paused_game = true;
    return 1;
}

void restore_after_trigger_pause() {
    trigger_pause_changed.raise({false});
    restore_accelerators();
}

int action_unpause_game(TriggerAction*) {
    if (multiplayer_game || !trigger_paused_game || is_computer(current_player())) {
        return 1;
    }
    resume_game_from_trigger();
    return 1;
}

// The wait of a transmission lasts its duration in game time in every game. A single-player game's wait
// could instead end with the portrait's talk, but that ends on the local clock, and a replay played at
// another speed would then run the following actions in another logic frame than the game did.
int action_transmission(TriggerAction* a) {
    const int player = current_player();
    const int index  = trigger_location_index(a->location);
    if (index < 0 || is_computer(player)) {
        return 1;
    }
    if (const int settled = settle_waiting_action(a, player); settled >= 0) {
        return settled;
    }
    const uint32_t duration = transmission_duration(a);
    a->flags |= kActionStarted;
    start_player_wait(player, duration);
    if (!is_local(player)) {
        return 0;
    }
    if (!replay_playing && a->wav != 0) {
        stream_trigger_sound(a->wav);
    }
    int32_t x    = -1;
    int32_t y    = -1;
    CUnit*  unit = find_unit_in_location(a->unit, kGroupAllPlayers, index);
    if (unit != nullptr) {
        if (unit->sprite != nullptr) {
            unit->sprite->selection_timer = kTransmissionFlash;
        }
        x = unit->position_x;
        y = unit->position_y;
        add_minimap_ping(x, y, kOwnPing);
    }
    transmission_started.raise({.unit_type = a->unit, .x = x, .y = y, .ms = duration});
    if (!subtitles_enabled() && (a->flags & kActionAlwaysDisplay) == 0) {
        return 0;
    }
    const char* text = a->text != 0 ? get_map_string(a->text) : nullptr;
    player_message_given.raise({.kind = PlayerMessageGiven::Kind::text_line,
                                .text = text != nullptr ? text : "",
                                .ms   = text != nullptr ? std::max(duration, text_display_time(text)) : 0});
    return 0;
}

int action_play_wav(TriggerAction* a) {
    if (!replay_playing && is_local(current_player()) && a->wav != 0 && !skipping()) {
        stream_trigger_sound(a->wav);
    }
    return 1;
}

int action_display_text(TriggerAction* a) {
    if (!is_local(current_player()) || skipping() ||
        (!subtitles_enabled() && (a->flags & kActionAlwaysDisplay) == 0)) {
        return 1;
    }
    const char* text = a->text != 0 ? get_map_string(a->text) : nullptr;
    player_message_given.raise({.kind = PlayerMessageGiven::Kind::text_line,
                                .text = text != nullptr ? text : "",
                                .ms   = text_display_time(text)});
    return 1;
}

// A single-player centring waits for the view's scroll, which ends the wait when it arrives. Only the local
// player's view scrolls, so a centring for another human slot finishes at once instead of waiting for an
// end that never comes.
void center_view_scroll_ended() {
    send_cmd_scroll_ended();
}

void centred_view_origin(int32_t x, int32_t y, int32_t* origin_x, int32_t* origin_y) {
    // A screen not laid out yet is the classic one's width.
    const int32_t width  = screen_bitmap.width != 0 ? screen_bitmap.width : 640;
    const int32_t most_x = static_cast<int32_t>(map_size.width_tiles) * 32 - width - 1;
    const int32_t most_y = static_cast<int32_t>(map_size.height_tiles) * 32 - game_view_height - 1;
    *origin_x            = std::clamp(x - width / 2, 0, std::max(0, most_x));
    *origin_y            = std::clamp(y - game_view_height / 2, 0, std::max(0, most_y));
}

int action_center_view(TriggerAction* a) {
    const int player = current_player();
    const int index  = trigger_location_index(a->location);
    if (index < 0 || game_paused_by_menu() || is_computer(player)) {
        return 1;
    }
    int32_t x = 0;
    int32_t y = 0;
    location_centre(*trigger_location(index), &x, &y);
    // The camera remembers the centre a scripted scroll heads for (a zoomed view aims at it).
    scroll_centred.raise({x, y});
    centred_view_origin(x, y, &x, &y);
    if (multiplayer_game) {
        if (is_local(player)) {
            set_screen_position(x, y);
        }
        return 1;
    }
    if (const int settled = settle_waiting_action(a, player); settled >= 0) {
        return settled;
    }
    if (!is_local(player)) {
        return 1;
    }
    // The scroll ends on this copy's presentation; its end is sent as a command, so that the wait ends at
    // the frame the command runs, the same in the replay whatever its speed.
    start_scroll_animation(x, y, center_view_scroll_ended);
    a->flags |= kActionStarted;
    start_player_wait(player, kWaitUnlimited);
    return 0;
}

int action_set_mission_objectives(TriggerAction* a) {
    const int player = current_player();
    if (player >= 0 && player < kMaxPlayerSlots) {
        mission_objectives[player] = a->text;
    }
    return 1;
}

int action_set_switch(TriggerAction* a) {
    if (a->number >= 256) {
        log_trigger_refusal("set_switch: switch %u refused", a->number);
        return 1;
    }
    uint32_t&      word = trigger_switches[a->number / 32];
    const uint32_t bit  = 1u << (a->number % 32);
    switch (a->modifier) {
        case 4:
            word |= bit;
            break;
        case 5:
            word &= ~bit;
            break;
        case 6:
            word ^= bit;
            break;
        case 11:
            if ((game_random(kSwitchRandomCaller) & 0x80) != 0) {
                word |= bit;
            } else {
                word &= ~bit;
            }
            break;
        default:
            break;
    }
    return 1;
}

int action_set_countdown_timer(TriggerAction* a) {
    int64_t value = countdown_seconds;
    switch (a->modifier) {
        case 7:
            value = a->time;
            break;
        case 8:
            value += a->time;
            break;
        case 9:
            value -= a->time;
            break;
        default:
            break;
    }
    countdown_seconds = static_cast<uint32_t>(std::clamp<int64_t>(value, 0, kCountdownMax));
    return 1;
}

int action_run_ai_script(TriggerAction* a) {
    start_ai_script(a->number, current_player(), nullptr);
    return 1;
}

int action_run_ai_script_at(TriggerAction* a) {
    const int index = trigger_location_index(a->location);
    if (index < 0) {
        return 1;
    }
    const TriggerLocation* location = trigger_location(index);
    const int32_t          area[4]  = {location->left, location->top, location->right, location->bottom};
    start_ai_script(a->number, current_player(), area);
    return 1;
}

int action_minimap_ping(TriggerAction* a) {
    const int index = trigger_location_index(a->location);
    if (index < 0 || !is_local(current_player()) || skipping()) {
        return 1;
    }
    int32_t x = 0;
    int32_t y = 0;
    location_centre(*trigger_location(index), &x, &y);
    add_minimap_ping(x, y, kOwnPing);
    return 1;
}

int action_talking_portrait(TriggerAction* a) {
    if (is_local(current_player()) && !skipping()) {
        transmission_started.raise({.unit_type = a->unit, .x = -1, .y = -1, .ms = a->time});
    }
    return 1;
}

int action_mute_unit_speech(TriggerAction*) {
    if (is_local(current_player()) && !skipping()) {
        set_speech_muted();
    }
    return 1;
}

int action_unmute_unit_speech(TriggerAction*) {
    if (is_local(current_player())) {
        clear_speech_muted();
    }
    return 1;
}

int action_set_next_scenario(TriggerAction* a) {
    const char* name = a->text != 0 ? get_map_string(a->text) : nullptr;
    set_next_scenario_name(name);
    return 1;
}

int action_comment(TriggerAction*) {
    return 1;
}

int action_pause_timer(TriggerAction*) {
    countdown_paused = true;
    return 1;
}

int action_unpause_timer(TriggerAction*) {
    countdown_paused = false;
    return 1;
}

int action_set_alliance_status(TriggerAction* a) {
    const uint32_t player = a->player;
    if (player == kGroupCurrentPlayer || (player >= kGroupUnused22 && player <= kGroupUnused25) ||
        (player >= 27 && (player & kConcreteSlotBit) == 0)) {
        return 1;
    }
    const uint8_t status   = a->unit == 1 || a->unit == 2 ? static_cast<uint8_t>(a->unit) : 0;
    const int     current  = current_player();
    const int     row_size = extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
    uint32_t      members[kMaxGroupMembers];
    const int     count = expand_player_group(player, members);
    for (int i = 0; i < count; ++i) {
        set_alliance_towards(current, static_cast<int>(members[i]), status, row_size);
    }
    refresh_unit_targets(current);
    if (is_local(current)) {
        refresh_alliance_view();
    }
    return 1;
}

int action_disable_debug_mode(TriggerAction*) {
    trigger_set_no_skip();
    return 1;
}

int action_enable_debug_mode(TriggerAction*) {
    trigger_clear_no_skip();
    return 1;
}
