/*
 * Carries out scripted changes by filling in a trigger action, aiming reserved locations at the
 * wanted area and calling the routine for that action. The entry points for outside callers check
 * their arguments or look up the unit first, then ask whether a replay or network game forbids the
 * change; the in-frame and as-trigger variants skip that question. The box operations share two
 * location records and the trigger runner's current player: scope guards put the player back,
 * while the boxes keep their last contents. Text and sound helpers bypass both the refusal and the
 * trigger runner.
 */
#include "game/game_ops.h"

#include <algorithm>
#include <cstdio>

#include "base/local_player.h"
#include "game/game_events.h"
#include "game/trigaction_flow.h"
#include "game/trigaction_units.h"
#include "game/trigcond.h"
#include "game/victory.h"
#include "map/minimap.h"
#include "net/net_glue.h"
#include "port/svc/svc_control.h"
#include "port/svc/svc_modes.h"
#include "sound/snd.h"
#include "sprites/CSprite.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitShow.h"
#include "units/orders/CUnitCargo.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

namespace {

// Trigger action ids and operands the operations build.
inline constexpr uint8_t  kActionVictory      = 1;
inline constexpr uint8_t  kActionDefeat       = 2;
inline constexpr uint8_t  kActionRemoveUnit   = 24;
inline constexpr uint8_t  kActionCreateUnit   = 44;
inline constexpr uint8_t  kActionOrder        = 46;
inline constexpr uint16_t kAnyUnit            = 229;
inline constexpr uint32_t kCurrentPlayer      = 13;
inline constexpr int      kLastClassicPlayer  = 11;
// Ids 228 to 255 lie between the classic and mod ranges and are rejected as spawn types, which
// also keeps kAnyUnit (229) from being taken for a real type.
inline constexpr int      kLastClassicUnit    = 227;
inline constexpr int      kFirstModUnit       = 256;
inline constexpr int      kMostSpawned        = 64;
// Half the side of the box: a spawn at (100, 200) uses the box from (84, 184) to (116, 216).
inline constexpr int32_t  kSpawnHalfBox       = 16;
inline constexpr int32_t  kDestinationHalfBox = 16;
inline constexpr int      kPingTransmission   = 17;
inline constexpr uint8_t  kTransmissionFlash  = 45;  // the frames the unit flashes

// Upper bound, exclusive, of the player numbers accepted here; it follows the game's mode, so it
// is read at each call.
int slot_count() {
    return extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
}

// Logs as a side effect, so callers put it last in their condition: a call with bad arguments
// returns silently, and only one that would otherwise have run is reported.
bool refused(const char* operation) {
    const char* why = game_operation_refusal();
    if (why == nullptr) {
        return false;
    }
    std::fprintf(stderr, "%s refused: %s\n", operation, why);
    return true;
}

// Takes the 1-based number that trigger operands use, while trigger_location counts from 0:
// location 255 is record 254. The edges are not clipped, so a point near the map's corner gives
// negative ones.
void set_box(int location, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    TriggerLocation* box = trigger_location(location - 1);
    box->left            = left;
    box->top             = top;
    box->right           = right;
    box->bottom          = bottom;
    box->flags           = 0;
}

// The acting player of an action: a classic player by number; an extended one as "current player", with
// the runner's current player set to it until the guard puts the previous one back.
class ActingPlayer {
public:
    // Player 5 gives operand 5 and leaves the runner alone; player 14 makes 14 the runner's
    // current player and gives operand 13. The previous player is saved before either case.
    explicit ActingPlayer(int player)
        : saved_(trigger_current_player()), player_(static_cast<uint32_t>(player)) {
        if (player > kLastClassicPlayer) {
            set_trigger_current_player(player);
            player_ = kCurrentPlayer;
        }
    }
    // Restores for classic players too, where it writes back the value just read. The guard has to
    // stay in scope until the action routine returns.
    ~ActingPlayer() { restore_trigger_player(saved_); }
    ActingPlayer(const ActingPlayer&)            = delete;
    ActingPlayer& operator=(const ActingPlayer&) = delete;
    uint32_t      operand() const { return player_; }

private:
    int      saved_;
    uint32_t player_;
};

// A player whose action runs with the runner's current player set to it (victory and defeat).
class CurrentPlayer {
public:
    // Switches the runner for classic players as well, unlike ActingPlayer, because the victory
    // and defeat actions are built without a player operand.
    explicit CurrentPlayer(int player) : saved_(trigger_current_player()) {
        set_trigger_current_player(player);
    }
    ~CurrentPlayer() { restore_trigger_player(saved_); }
    CurrentPlayer(const CurrentPlayer&)            = delete;
    CurrentPlayer& operator=(const CurrentPlayer&) = delete;

private:
    int saved_;
};

}  // namespace

const char* game_operation_refusal() {
    if (replay_playing) {
        return "a replay plays the game it recorded, and an operation outside its commands would change it";
    }
    if (network_game_in_progress()) {
        return "in a network game every copy must run the same commands, and this change would reach only "
               "one";
    }
    return nullptr;
}

void restore_trigger_player(int saved) {
    set_trigger_current_player(saved);
}

bool spawn_args_valid(int type, int32_t x, int32_t y, int player, int count) {
    const bool type_ok =
        (type >= 0 && type <= kLastClassicUnit) || (type >= kFirstModUnit && type < kUnitTypeRoom);
    // Positions are pixels and a tile is 32 of them: on a map 64 tiles wide, x runs from 0 to
    // 2047. The count limit also keeps the later cast to a byte lossless.
    return type_ok && x >= 0 && y >= 0 && x < map_size.width_tiles * 32 && y < map_size.height_tiles * 32 &&
           player >= 0 && player < slot_count() && count >= 1 && count <= kMostSpawned;
}

namespace {

// create_units_at: the create-units action around the point, the new units' indexes appended when asked.
void create_units_at(int type, int32_t x, int32_t y, int player, int count,
                     std::vector<uint32_t>* new_units) {
    // The units already on the map, sorted so that the new ones are told apart by a search.
    std::vector<const CUnit*> before;
    // The action routine's result is not used to find what it made, so the new units are found by
    // comparing the visible list before and after. Without an output vector both walks are
    // skipped.
    if (new_units != nullptr) {
        for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            before.push_back(u);
        }
        std::sort(before.begin(), before.end());
    }
    set_box(kScriptSourceLocation, x - kSpawnHalfBox, y - kSpawnHalfBox, x + kSpawnHalfBox,
            y + kSpawnHalfBox);
    {
        // The inner block ends the guard's life right after the action, so the runner has its own
        // player back before the list is walked again.
        ActingPlayer  acting(player);
        TriggerAction a{};
        a.type     = kActionCreateUnit;
        a.location = kScriptSourceLocation;
        a.player   = acting.operand();
        a.unit     = static_cast<uint16_t>(type);
        a.modifier = static_cast<uint8_t>(count);
        action_create_unit(&a);
    }
    if (new_units != nullptr) {
        for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            // Binary search relies on the sort above. A unit that is not on the visible list after
            // the action is not reported, so fewer than `count` indexes may be appended.
            if (!std::binary_search(before.begin(), before.end(), u)) {
                new_units->push_back(unit_index(u));
            }
        }
    }
}

}  // namespace

void spawn_units_for_player(int type, int32_t x, int32_t y, int player, int count,
                            std::vector<uint32_t>* new_units, bool notify) {
    if (!spawn_args_valid(type, x, y, player, count) || refused("spawn_units_for_player")) {
        return;
    }
    create_units_at(type, x, y, player, count, new_units);
    if (notify) {
        mark_game_changed();
    }
}

void spawn_units_in_frame(int type, int32_t x, int32_t y, int player, int count,
                          std::vector<uint32_t>* new_units) {
    // A mod type past the game's unit table has no row to make it from, whatever room the tables keep.
    const bool in_table = type >= 0 && type < unit_type_count_value && type < kUnitTypeRoom &&
                          (type <= kLastClassicUnit || type >= kFirstModUnit);
    // Stricter than spawn_args_valid, which allows mod types up to kUnitTypeRoom: with a table
    // count of 300, type 299 is made and type 300 is dropped without a log line.
    if (in_table && spawn_args_valid(type, x, y, player, count)) {
        create_units_at(type, x, y, player, count, new_units);
    }
}

CUnit* script_unit_by_index(uint32_t index) {
    CUnit* unit = unit_by_index(index);
    if (unit == nullptr) {
        return nullptr;
    }
    // A record found by index may belong to a unit that is not on the map, so it counts only if
    // the visible list holds it. The cost is a walk of that list per lookup.
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u == unit) {
            return unit_is_dying(unit) ? nullptr : unit;
        }
    }
    return nullptr;
}

bool order_unit_by_index(uint32_t index, int32_t x, int32_t y, int order_kind) {
    CUnit* unit = script_unit_by_index(index);
    if (unit == nullptr || refused("order_unit_by_index")) {
        return false;
    }
    order_unit_with_kind(unit, x, y, trigger_order_of_kind(order_kind));
    mark_game_changed();
    return true;
}

void order_player_units_in_box(int player, int32_t x, int32_t y, int32_t radius, int32_t to_x, int32_t to_y,
                               int order_kind) {
    if (player < 0 || player >= slot_count() || refused("order_player_units_in_box")) {
        return;
    }
    // The area is a square, not a circle: radius 100 around (500, 500) spans 400 to 600 on both
    // axes, so its corners lie about 141 pixels from the centre.
    set_box(kScriptSourceLocation, x - radius, y - radius, x + radius, y + radius);
    set_box(kScriptDestinationLocation, to_x - kDestinationHalfBox, to_y - kDestinationHalfBox,
            to_x + kDestinationHalfBox, to_y + kDestinationHalfBox);
    {
        ActingPlayer  acting(player);
        TriggerAction a{};
        a.type     = kActionOrder;
        a.location = kScriptSourceLocation;
        // The order action takes two locations: `location` selects the units and `number` holds
        // the destination.
        a.number   = kScriptDestinationLocation;
        a.unit     = kAnyUnit;
        a.player   = acting.operand();
        a.modifier = static_cast<uint8_t>(order_kind);
        action_order(&a);
    }
    mark_game_changed();
}

int remove_player_units(int player) {
    if (player < 0 || player >= slot_count() || refused("remove_player_units")) {
        return 0;
    }
    int count = 0;
    // Counted before the action runs, since removal takes units off this list. The result is
    // therefore what was there, not a tally kept by the action.
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        count += u->owner == player;
    }
    TriggerAction a{};
    a.type   = kActionRemoveUnit;
    a.unit   = kAnyUnit;
    // An extended player is named in the operand itself, so no guard is needed. The added bit
    // keeps slot 13 apart from the plain operand 13, which means the current player.
    a.player = player > kLastClassicPlayer
                   ? static_cast<uint32_t>(kConcreteSlotBit) + static_cast<uint32_t>(player)
                   : static_cast<uint32_t>(player);
    action_remove_unit(&a);
    mark_game_changed();
    return count;
}

bool remove_unit_by_index(uint32_t index, bool kill) {
    CUnit* unit = script_unit_by_index(index);
    if (unit == nullptr || refused("remove_unit_by_index")) {
        return false;
    }
    if (kill) {
        kill_unit(unit);
    } else if (unit_is_transport(unit)) {
        // Transports take their own removal routine; other units are hidden first and then go
        // through the same kill_unit as a real kill.
        remove_unit_silently(unit);
    } else {
        unit_hide(unit);
        kill_unit(unit);
    }
    // The count is refreshed after whichever path removed the unit and before the change is
    // announced.
    count_units_in_use();
    mark_game_changed();
    return true;
}

void player_defeat(int player) {
    if (player < 0 || player >= slot_count() || refused("player_defeat")) {
        return;
    }
    player_defeat_as_trigger(player);
}

void player_victory(int player) {
    if (player < 0 || player >= slot_count() || refused("player_victory")) {
        return;
    }
    player_victory_as_trigger(player);
}

void player_victory_as_trigger(int player) {
    // Checked again because in-frame callers come here directly, without passing through
    // player_victory.
    if (player < 0 || player >= slot_count()) {
        return;
    }
    CurrentPlayer current(player);
    TriggerAction a{};
    a.type = kActionVictory;
    action_victory(&a);
}

void player_defeat_as_trigger(int player) {
    if (player < 0 || player >= slot_count()) {
        return;
    }
    // Must be a named object: a temporary would restore the old player at the end of this
    // statement, before the action runs.
    CurrentPlayer current(player);
    TriggerAction a{};
    a.type = kActionDefeat;
    action_defeat(&a);
}

void settle_outcomes_as_trigger_pass() {
    check_game_over();
}

void play_script_sound(const char* file) {
    if (file != nullptr && *file != '\0') {
        open_sound_stream(file);
    }
}

void show_script_text(const char* text, uint32_t ms) {
    if (text == nullptr || *text == '\0') {
        return;
    }
    // A nonzero `ms` is taken as given, even if shorter than the text's own reading time; zero
    // selects that time.
    player_message_given.raise({.kind = PlayerMessageGiven::Kind::text_line,
                                .text = text,
                                .ms   = ms != 0 ? ms : text_display_time(text)});
}

void script_transmission(int portrait_type, uint32_t unit_index, const char* text, const char* sound_file,
                         uint32_t ms) {
    play_script_sound(sound_file);
    CUnit* unit = script_unit_by_index(unit_index);
    // The flash and the ping need a unit on the map with a sprite; the portrait, text and sound go
    // ahead without one.
    if (unit != nullptr && unit->sprite != nullptr) {
        unit->sprite->selection_timer = kTransmissionFlash;
        add_minimap_ping(unit->position_x, unit->position_y, kPingTransmission);
    }
    if (portrait_type >= 0) {
        if (unit != nullptr) {
            transmission_started.raise(
                {.unit_type = portrait_type, .x = unit->position_x, .y = unit->position_y, .ms = ms});
        } else {
            // With no unit to point at, the position is sent as (-1, -1). A negative portrait type
            // skips this event altogether.
            transmission_started.raise({.unit_type = portrait_type, .x = -1, .y = -1, .ms = ms});
        }
    }
    if (text != nullptr && *text != '\0') {
        // Here `ms` can only lengthen the display: if the text's own time is 3000, passing 1000
        // still shows it for 3000, whereas show_script_text would use 1000.
        player_message_given.raise({.kind = PlayerMessageGiven::Kind::text_line,
                                    .text = text,
                                    .ms   = std::max(ms, text_display_time(text))});
    }
}
