/*
 * Runs the scripted side of units and orders. scripts_unit_tick is one unit's frame: on_made and
 * tick, then charges and toggles, then autocasts, and for computer-controlled units the brain and
 * casting calls. Channels have their own pass, scripts_channel_ticks. Records, channels and the
 * frame number live in the shared script state; two cast lists are cached here. Hits, deaths,
 * toggles and channel ends are queued as events, while on_damaged runs at once because its answer
 * is the damage. A hook may end units, so code after one looks them up again by id.
 */
#include "game/script_units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/local_player.h"
#include "base/player_slot.h"
#include "game/effect_runs.h"
#include "game/game_events.h"
#include "game/script_api.h"
#include "game/script_frame.h"
#include "port/base/port_rules.h"
#include "port/data/port_modcard_store.h"
#include "port/data/port_moddata.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_hooks.h"
#include "port/data/port_scripts.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitOrders.h"
#include "units/events/unit_events.h"
#include "units/events/unit_script_calls.h"
#include "units/events/unit_work_events.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"

namespace {

// Orders 2 and 3 count as idle beside the type's own return-to-idle order.
constexpr int kIdleOrderA = 2;
constexpr int kIdleOrderB = 3;
// A script's place is cut to whole pixels inside the range the engine's orders keep a position in.
constexpr int64_t kPlaceLeast = -32768;
constexpr int64_t kPlaceMost  = 32767;
// Owners above this number are not looked up among the player slots and do not count as computer
// players.
constexpr int     kPlayerMost = 64;

// A reference into the script state, so writes such as the one to channel_count go straight to the
// shared data.
ScriptStateHeader& header() {
    return script_state().header_area->header;
}

// Takes null, so the result of unit_from_id can be passed in directly. After a hook this is the
// test that a remembered id still means a living unit.
bool unit_lives(const CUnit* unit) {
    return unit != nullptr && unit->sprite != nullptr && unit->hit_points > 0 && !unit_is_dying(unit);
}

// The unit must have a sprite: callers make sure that it lives first.
bool sprite_hidden(const CUnit* unit) {
    return (unit->sprite->flags & kSpriteHidden) != 0;
}

bool completed(const CUnit* unit) {
    return (unit->status & kUnitCompleted) != 0;
}

bool is_subunit(const CUnit* unit) {
    return (units_dat.flags[unit->unit_type] & kTypeSubunit) != 0;
}

// The unit's distance in records from the first, from 0: spreads periodic hooks and names units in traces.
int32_t table_place(const CUnit* unit) {
    return static_cast<int32_t>(unit_index(unit)) - 1;
}

// The countdowns in this file use 0 for "not running", so one that starts from a mod's number must
// start at 1 or more.
int32_t at_least_one(int32_t frames) {
    return frames < 1 ? 1 : frames;
}

// The result is the divisor of a frame test: 0 would divide by zero, and a negative number would
// become huge in the unsigned cast.
int32_t period_of(int32_t frames) {
    return frames < 2 ? 1 : frames;
}

bool idle(const CUnit* unit) {
    const int order = unit->order_id;
    return order == units_dat.return_to_idle_order[unit->unit_type] || order == kIdleOrderA ||
           order == kIdleOrderB;
}

// The orders and the trace of a decision both go through this, so the traced place is the one
// ordered.
int32_t place_whole(double number) {
    return static_cast<int32_t>(script_whole(number, kPlaceLeast, kPlaceMost));
}

// Makes no record, and asks by index and id together because an index can pass to another unit.
// Null is a normal answer.
ScriptUnitRecord* own_record(const CUnit* unit) {
    return scripts_find_unit_record(unit_index(unit), unit_to_id(unit));
}

// Copies what the hook needs out of the unit now, as the event is handled later.
void queue_toggle(const CUnit* unit, int order, bool on, uint8_t reason) {
    ScriptEvent event{};
    event.kind            = on ? kScriptEventToggleOn : kScriptEventToggleOff;
    event.owner           = unit->owner;
    event.weapon_or_order = static_cast<uint16_t>(order);
    event.unit            = unit_to_id(unit);
    event.unit_type       = unit->unit_type;
    event.reason          = reason;
    scripts_queue_event(event);
}

void flip_toggle(const CUnit* unit, OrderState& state, bool on, uint8_t reason) {
    // A toggle already in the wanted state queues no event, so the hooks hear of real changes
    // alone.
    if (((state.flags & kScriptOrderToggleOn) != 0) == on) {
        return;
    }
    state.flags =
        static_cast<uint8_t>(on ? state.flags | kScriptOrderToggleOn : state.flags & ~kScriptOrderToggleOn);
    // The part of an energy unit still owed is dropped, so a toggle starts its next run without an
    // old debt.
    state.drain_remainder = 0;
    queue_toggle(unit, state.order, on, reason);
}

// A charged order begins with all its charges. The state counts them in 8 bits, hence the cut at
// 255.
void make_state(OrderState& state, int order) {
    state       = OrderState{};
    state.order = static_cast<uint16_t>(order);
    if (const PortOrderHooks* hooks = scripts_order_hooks(order); hooks != nullptr && hooks->charges > 0) {
        state.flags   = kScriptOrderHasCharges;
        state.charges = static_cast<uint8_t>(std::min(hooks->charges, 255));
    }
}

// The order entries of a record step their drain and recharge once a frame.
void step_order_states(CUnit* unit) {
    ScriptUnitRecord* record = own_record(unit);
    // No record means that none of the unit's orders has a state yet, so there is nothing to step.
    if (record == nullptr) {
        return;
    }
    for (OrderState& state : record->orders) {
        // Order 0 marks a free place in the record. An order whose hooks are gone keeps its state
        // but is not stepped.
        const PortOrderHooks* hooks = state.order != 0 ? scripts_order_hooks(state.order) : nullptr;
        if (hooks == nullptr) {
            continue;
        }
        if ((state.flags & kScriptOrderToggleOn) != 0 && hooks->drain > 0) {
            // The drain is an amount per 24 frames, and the remainder carries what does not
            // divide. A drain of 30 takes 1, 1, 1 and 2 over four frames with remainders 6, 12, 18
            // and 0, which makes 30 in 24 frames.
            const int64_t sum     = static_cast<int64_t>(state.drain_remainder) + hooks->drain;
            state.drain_remainder = static_cast<uint16_t>(sum % 24);
            const int64_t due     = sum / 24;
            // When the energy does not cover what is due, the toggle goes off and the energy left
            // stays as it is.
            if (unit->energy < due) {
                flip_toggle(unit, state, false, kReasonEnergy);
            } else {
                unit->energy = static_cast<uint16_t>(unit->energy - due);
            }
        }
        if ((state.flags & kScriptOrderHasCharges) != 0 && hooks->charges > 0 &&
            state.charges < hooks->charges) {
            // A charge is missing but no countdown runs, so a full cooldown starts. The step below
            // already counts this frame.
            if (state.next_charge == 0) {
                state.next_charge = static_cast<uint16_t>(at_least_one(hooks->cooldown));
            }
            // The old value is compared and then lowered: a countdown of 3 gives its charge on the
            // third step and is left at 0.
            if (state.next_charge-- == 1) {
                ++state.charges;
                // With charges still missing the next countdown starts at once; at the full number
                // it stays 0, which means not running.
                if (state.charges < hooks->charges) {
                    state.next_charge = static_cast<uint16_t>(at_least_one(hooks->cooldown));
                }
            }
        }
    }
}

// The unit's owner is a computer player, or the mode owns the unit.
bool computer_controlled(const CUnit* unit) {
    // The mode's ownership is asked first, so a unit the mode owns counts even when its player is
    // no computer.
    const ScriptUnitRecord* record = own_record(unit);
    if (record != nullptr && record->owned != 0) {
        return true;
    }
    if (unit->owner > kPlayerMost) {
        return false;
    }
    const PlayerSlot* slot = get_player_slot(player_slots, unit->owner);
    return slot != nullptr && slot->type == kSlotComputerGame;
}

// A hook's one or two numbers turned into the order: a place, or a living unit (at the caster's own place
// when the order takes no unit). False when nothing was given.
enum class Cast { kNone, kPlace, kUnit, kGone };
Cast give_cast(CUnit* unit, const ScriptCastEntry& entry, int count, double first, double second,
               CUnit** chosen) {
    // Two numbers are a place and one is a unit's id. A count of 0 has to be turned away by the
    // caller, as it would be read as an id here.
    if (count >= 2) {
        order_unit_at_point(unit, entry.order, place_whole(first), place_whole(second));
        return Cast::kPlace;
    }
    CUnit* target = scripts_living_unit(first);
    *chosen       = target;
    if (target == nullptr) {
        return Cast::kGone;
    }
    if (entry.targets_unit != 0) {
        order_unit_at_unit(unit, entry.order, target);
    } else {
        order_unit_at_point(unit, entry.order, unit->sprite->x, unit->sprite->y);
    }
    return Cast::kUnit;
}

// Both lists hold one entry per matching card, for all unit types together: a type with several
// such cards has several entries, and the callers pick by unit_type.
std::vector<ScriptCastEntry> autocast_list;
std::vector<ScriptCastEntry> cast_ai_list;
uint32_t                     cast_lists_generation = 0;
bool                         cast_lists_built      = false;

// Rebuilds when first asked or when the hook lookups have a new generation. The lists are handed
// out by reference, and a rebuild clears them.
void cast_lists_ready() {
    if (!cast_lists_built || cast_lists_generation != hook_lookups_generation) {
        scripts_build_cast_lists();
    }
}

// The channels in use stand without gaps at the front, as many as the header's channel_count.
ScriptChannel* channels() {
    return script_state().channels;
}

// While a pass runs: how many of the channels that ran when it began are still in the list. They stay
// its first places in their order, since an end moves the later ones down and a new channel is appended.
int32_t pass_first = -1;

// The place of the pass's channel of the caster, -1 when it has ended.
int32_t find_channel(uint32_t caster) {
    // Looks just at the pass's own channels, so one that a hook started during the pass is not
    // found. Outside a pass the bound is -1 and the answer is -1.
    for (int32_t i = 0; i < pass_first; ++i) {
        if (channels()[i].caster == caster) {
            return i;
        }
    }
    return -1;
}

// One step of the channel at i: its ends, its tick and its time.
void step_channel(int32_t i) {
    // A copy for the tests below, while changes are made to the entry in the list.
    const ScriptChannel channel = channels()[i];
    CUnit*              caster  = unit_from_id(channel.caster);
    // This test comes first because the next ones read the caster's sprite and order.
    if (!unit_lives(caster)) {
        scripts_end_channel(i, kReasonDied);
        return;
    }
    // The start was stored in 16 bits, so the present place is cut the same way before comparing:
    // -1 reads as 65535 on both sides.
    if (static_cast<uint16_t>(caster->sprite->x) != channel.start_x ||
        static_cast<uint16_t>(caster->sprite->y) != channel.start_y) {
        scripts_end_channel(i, kReasonMoved);
        return;
    }
    const int order = caster->order_id;
    // The caster may keep the channel's order or fall back to an idle one; another order ends the
    // channel.
    if (order != channel.order && order != units_dat.return_to_idle_order[caster->unit_type] &&
        order != kIdleOrderA && order != kIdleOrderB) {
        scripts_end_channel(i, kReasonOrdered);
        return;
    }
    const PortOrderHooks* hooks = scripts_order_hooks(channel.order);
    ScriptChannel&        live  = channels()[i];
    // 0 means that no tick is running; otherwise the step from 1 to 0 is the tick, and the
    // countdown starts again before the hook is called.
    if (live.next_tick != 0 && live.next_tick-- == 1) {
        live.next_tick = static_cast<uint16_t>(hooks != nullptr ? at_least_one(hooks->channel_frames) : 24);
        ++live.ticks;
        // The hook gets its numbers from a copy, because it may end channels and so move another
        // one into this place.
        const ScriptChannel ticked = live;
        if (hooks != nullptr) {
            // A target that has died is passed as 0 and does not end the channel; the place x, y
            // stays the one noted at the start.
            const uint32_t target = unit_lives(unit_from_id(ticked.target)) ? ticked.target : 0;
            scripts_call_hook(hooks->channel_tick, "channel tick",
                              {hook_unit("caster", ticked.caster), hook_unit("target", target),
                               hook_number("x", ticked.x), hook_number("y", ticked.y),
                               hook_number("order", ticked.order), hook_number("ticks", ticked.ticks)});
        }
        // The hook may have ended or replaced channels: the time steps the same channel, wherever it is.
        i = find_channel(ticked.caster);
        if (i < 0) {
            return;
        }
    }
    ScriptChannel& now = channels()[i];
    // A duration of 0 sets no time limit: the channel then runs until its caster dies, moves,
    // takes another order or casts again.
    if (now.frames_left != 0 && now.frames_left-- == 1) {
        scripts_end_channel(i, kReasonEnded);
    }
}

}  // namespace

// --- cast lists -------------------------------------------------------------------------------------------

void scripts_build_cast_lists() {
    autocast_list.clear();
    cast_ai_list.clear();
    cast_lists_built         = true;
    // Stored with the lists so that cast_lists_ready can tell when they are out of date.
    cast_lists_generation    = hook_lookups_generation;
    size_t             count = 0;
    const PortModCard* cards = mod_cards(&count);
    for (size_t i = 0; i < count; ++i) {
        const PortModCard& card = cards[i];
        // Only the cards that cast an order: no build, train, research or upgrade, no classic button.
        if (card.order == 0 || card.classic != 0 || card.unit != 0xFFFF || card.research != 0 ||
            card.upgrade != 0) {
            continue;
        }
        ScriptCastEntry entry;
        entry.unit_type    = card.owner;
        entry.order        = card.order;
        entry.targets_unit = card.target;
        if (const PortOrderHooks* hooks = scripts_order_hooks(card.order);
            hooks != nullptr && !hooks->autocast_choose.empty()) {
            // Added before function and frames are set below: autocasting takes its hook and its
            // period from the order's hooks instead. One card may end up in both lists.
            autocast_list.push_back(entry);
        }
        // A card without a call keeps 0xFFFF, which reads as -1.
        if (const char* call = card_call_name(static_cast<int16_t>(card.ai_call)); call != nullptr) {
            entry.function = call;
            entry.frames   = at_least_one(card.ai_interval);
            cast_ai_list.push_back(entry);
        }
    }
}

const std::vector<ScriptCastEntry>& scripts_autocast_list() {
    cast_lists_ready();
    return autocast_list;
}

const std::vector<ScriptCastEntry>& scripts_cast_ai_list() {
    cast_lists_ready();
    return cast_ai_list;
}

// --- order states -----------------------------------------------------------------------------------------

OrderState* scripts_order_state(CUnit* unit, int order, bool make) {
    // Orders are stored in 16 bits with 0 as the mark of a free place, so neither 0 nor a larger
    // number can have a state.
    if (unit == nullptr || order <= 0 || order > 0xFFFF) {
        return nullptr;
    }
    // With make the unit's record may be created as well; without it a question leaves the shared
    // state unchanged.
    ScriptUnitRecord* record =
        make ? scripts_unit_record(unit_index(unit), unit_to_id(unit)) : own_record(unit);
    if (record == nullptr) {
        return nullptr;
    }
    for (OrderState& state : record->orders) {
        if (state.order == order) {
            return &state;
        }
    }
    if (!make) {
        return nullptr;
    }
    // Runs after the whole record was searched, because a free place may stand before the order's
    // own one, and the order would then get a second state.
    for (OrderState& state : record->orders) {
        if (state.order == 0) {
            make_state(state, order);
            return &state;
        }
    }
    // The record has no free place. Callers treat the null as an order without state:
    // scripts_order_ready, for one, lets it be cast.
    return nullptr;
}

void scripts_set_toggle(CUnit* unit, int order, bool on, uint8_t reason) {
    // Makes the state when there is none, so the first cast of a toggle finds it off and can
    // switch it on.
    if (OrderState* state = scripts_order_state(unit, order, true); state != nullptr) {
        flip_toggle(unit, *state, on, reason);
    }
}

bool scripts_order_ready(CUnit* unit, int order) {
    const PortOrderHooks* hooks = scripts_order_hooks(order);
    if (hooks == nullptr || hooks->charges <= 0) {
        return true;
    }
    // Asks without making a state. None yet means that no charge was spent, so the order is ready.
    const OrderState* state = scripts_order_state(unit, order, false);
    return state == nullptr || state->charges != 0;
}

std::string scripts_not_ready_text(int32_t frames) {
    // At most 95 bytes; the text is plain ASCII, so any cut falls on a character.
    char text[96];
    // Rounds up to whole seconds: 24 frames read as 1 and 25 as 2, so the text does not say 0
    // while time is left.
    std::snprintf(text, sizeof text, "Not ready: %d more seconds", (frames + 23) / 24);
    return text;
}

// True means that the order was turned away and the unit already sent to idle. An order without
// charges, or in order_state 2, goes on.
bool scripts_order_not_ready(CUnit* unit) {
    if (scripts_on == 0 || unit->order_state == 2) {
        return false;
    }
    const PortOrderHooks* hooks = scripts_order_hooks(unit->order_id);
    if (hooks == nullptr || hooks->charges <= 0) {
        return false;
    }
    // Made here if need be; a fresh state has its charges, so a first cast passes the next test.
    const OrderState* state = scripts_order_state(unit, unit->order_id, true);
    if (state == nullptr || state->charges != 0) {
        return false;
    }
    // The notice is the owner's alone: only the copy of the game where the owner plays shows it.
    if (unit->owner == local_player_slot) {
        player_message_given.raise({.kind = PlayerMessageGiven::Kind::error_line,
                                    .text = scripts_not_ready_text(state->next_charge).c_str()});
    }
    // Stands outside the test for the local player: every copy of the game must change the unit's
    // order alike, whoever sees the notice.
    unit_return_to_idle(unit);
    return true;
}

void scripts_use_charge(CUnit* unit) {
    if (scripts_on == 0) {
        return;
    }
    const PortOrderHooks* hooks = scripts_order_hooks(unit->order_id);
    if (hooks == nullptr || hooks->charges <= 0) {
        return;
    }
    // Unlike scripts_order_ready this makes the state, since the spent charge has to be stored.
    OrderState* state = scripts_order_state(unit, unit->order_id, true);
    if (state == nullptr || state->charges == 0) {
        return;
    }
    // Just the first charge spent from full starts the countdown. A second use while it runs
    // leaves it alone, so quick casting does not put off the next charge.
    if (state->charges >= hooks->charges) {
        state->next_charge = static_cast<uint16_t>(at_least_one(hooks->cooldown));
    }
    --state->charges;
}

// --- computer casting -------------------------------------------------------------------------------------

void scripts_autocast(CUnit* unit, const ScriptCastEntry& entry) {
    const PortOrderHooks* hooks = scripts_order_hooks(entry.order);
    // The unit's place is not added to the frame, so units with the same order are asked in the
    // same frames, unlike in scripts_cast_ai.
    if (hooks == nullptr || header().frame % static_cast<uint32_t>(period_of(hooks->autocast_frames)) != 0) {
        return;
    }
    // The unit must be idle, so autocasting does not break into another order.
    if (!completed(unit) || sprite_hidden(unit) || !idle(unit) || !scripts_order_ready(unit, entry.order)) {
        return;
    }
    // No state means that autocasting was not switched off; the question makes none.
    if (const OrderState* state = scripts_order_state(unit, entry.order, false);
        state != nullptr && (state->flags & kScriptOrderAutocastOff) != 0) {
        return;
    }
    // The energy is just compared here, and nothing is taken from the unit.
    if (unit->energy < order_energy_cost(entry.order)) {
        return;
    }
    // Kept from before the hook: afterwards the same record could belong to another unit, and the
    // id is what tells them apart.
    const uint32_t id     = unit_to_id(unit);
    double         first  = 0;
    double         second = 0;
    int            count  = 0;
    if (!scripts_call_hook(hooks->autocast_choose, "autocast choose",
                           {hook_unit("unit", id), hook_number("order", entry.order)}, &first, &second,
                           &count) ||
        count == 0 || !unit_lives(unit_from_id(id))) {
        return;
    }
    CUnit* chosen = nullptr;
    give_cast(unit, entry, count, first, second, &chosen);
}

void scripts_cast_ai(CUnit* unit, const ScriptCastEntry& entry) {
    const uint32_t place = static_cast<uint32_t>(table_place(unit));
    // The unit's place spreads the calls over the period: with 24 frames the unit at place 5 is
    // asked in frames 19, 43 and so on, the next unit one frame earlier.
    if ((header().frame + place) % static_cast<uint32_t>(period_of(entry.frames)) != 0 || !completed(unit) ||
        sprite_hidden(unit) || !scripts_order_ready(unit, entry.order)) {
        return;
    }
    // Needs no idle unit, but one already carrying out this order is left to finish it.
    if (unit->energy < order_energy_cost(entry.order) || unit->order_id == entry.order) {
        return;
    }
    // Opened after the tests above, so the trace holds the times the script was really asked. No
    // path below returns early, so the decision is always closed.
    scripts_open_decision("cast", table_place(unit), unit->unit_type, unit->owner, entry.function);
    const uint32_t id     = unit_to_id(unit);
    double         first  = 0;
    double         second = 0;
    int            count  = 0;
    const bool     ran    = scripts_call_hook(entry.function, "cast ai",
                                              {hook_unit("unit", id), hook_number("order", entry.order)}, &first,
                                              &second, &count);
    // Stays null when an order was given; otherwise it says why none was.
    const char*    reason = nullptr;
    if (!ran || count == 0) {
        reason = "it chose no target";
    } else if (!unit_lives(unit_from_id(id))) {
        reason = "the caster is gone";
    } else {
        CUnit*     chosen = nullptr;
        // The chosen unit is resolved after the hook has run, so one that the hook ended is
        // reported as gone.
        const Cast cast   = give_cast(unit, entry, count, first, second, &chosen);
        if (cast == Cast::kPlace) {
            scripts_decision_order(entry.order, -1, place_whole(first), place_whole(second));
        } else if (cast == Cast::kUnit) {
            // The trace names units by their place in the table, with -1 for the coordinates not
            // given.
            scripts_decision_order(entry.order, table_place(chosen), -1, -1);
        } else {
            reason = "the unit it chose is gone";
        }
    }
    scripts_close_decision(reason);
}

// --- a unit's frame ---------------------------------------------------------------------------------------

void scripts_unit_tick(CUnit* unit) {
    const uint32_t       id    = unit_to_id(unit);
    const uint32_t       index = unit_index(unit);
    const PortUnitHooks* hooks = scripts_unit_hooks(unit->unit_type);
    // An unfinished unit gets neither hook; its on_made comes in the first frame that finds it
    // completed.
    if (hooks != nullptr && (!hooks->on_made.empty() || !hooks->tick.empty()) && completed(unit)) {
        ScriptUnitRecord* record = scripts_unit_record(index, id);
        if (record != nullptr && record->hooks_started == 0) {
            // Marked before the call, so on_made runs once for a record even if something in the
            // hook leads back here.
            record->hooks_started  = 1;
            record->tick_countdown = static_cast<uint16_t>(hooks->tick_frames);
            if (!hooks->on_made.empty()) {
                scripts_call_hook(hooks->on_made, "on_made", {hook_unit("unit", id)});
            }
        }
        // The on_made hook may have ended the unit and its record gone to another.
        if (!hooks->tick.empty() && unit_lives(unit_from_id(id)) && !sprite_hidden(unit)) {
            // Looked up again, as the pointer from before on_made may now belong to another unit.
            record = own_record(unit);
            // tick_frames of 0 means no ticks. The countdown already steps in the frame it is set,
            // so with 24 the first tick comes 23 frames after on_made. While the unit is hidden it
            // stands still.
            if (record != nullptr && record->tick_countdown != 0 && record->tick_countdown-- == 1) {
                record->tick_countdown = static_cast<uint16_t>(hooks->tick_frames);
                scripts_call_hook(hooks->tick, "tick", {hook_unit("unit", id)});
            }
        }
    }
    if (!unit_lives(unit_from_id(id))) {
        return;
    }
    // Runs for hidden and unfinished units as well, so charges come back and toggles drain while a
    // unit is out of sight.
    step_order_states(unit);
    for (const ScriptCastEntry& entry : scripts_autocast_list()) {
        // Asked again for each entry, because the hook of the one before may have ended the unit.
        if (entry.unit_type == unit->unit_type && unit_lives(unit_from_id(id))) {
            scripts_autocast(unit, entry);
        }
    }
    // Below here just the computer's thinking follows: the brain first, then the casting calls.
    if (!unit_lives(unit_from_id(id)) || sprite_hidden(unit) || !completed(unit) ||
        !computer_controlled(unit)) {
        return;
    }
    if (hooks != nullptr && !hooks->brain.empty()) {
        const uint32_t place = static_cast<uint32_t>(table_place(unit));
        // Spread by the unit's place like the casting calls, so that many brains do not all run in
        // one frame.
        if ((header().frame + place) % static_cast<uint32_t>(period_of(hooks->brain_frames)) == 0) {
            scripts_open_decision("brain", table_place(unit), unit->unit_type, unit->owner, hooks->brain);
            scripts_call_hook(hooks->brain, "brain", {hook_unit("unit", id)});
            // The brain gives its orders itself, through the API, so there is no reason to report.
            scripts_close_decision(nullptr);
        }
    }
    for (const ScriptCastEntry& entry : scripts_cast_ai_list()) {
        if (entry.unit_type == unit->unit_type && unit_lives(unit_from_id(id))) {
            scripts_cast_ai(unit, entry);
        }
    }
}

// --- hook points ------------------------------------------------------------------------------------------

int32_t scripts_damage_hook(CUnit* target, int weapon, CUnit* attacker, int attacking_player,
                            int32_t damage) {
    // The weapons' way in, with the tests for running scripts. vq.damage calls scripts_on_damaged
    // directly.
    if (scripts_on == 0 || !scripts_have_game_state()) {
        return damage;
    }
    return scripts_on_damaged(target, weapon, attacker, attacking_player, damage);
}

int32_t scripts_on_damaged(CUnit* target, int weapon, CUnit* source, int player, int32_t damage) {
    const PortUnitHooks* hooks = scripts_unit_hooks(target->unit_type);
    if (hooks == nullptr || hooks->on_damaged.empty()) {
        return damage;
    }
    // Restored afterwards instead of cleared: a vq.damage inside the hook comes through here
    // again, and the inner call must not take away the outer one's mark.
    const uint8_t earlier     = scripts_inside_on_damaged;
    scripts_inside_on_damaged = 1;
    double     number         = 0;
    int        count          = 0;
    const bool ran            = scripts_call_hook(
                   hooks->on_damaged, "on_damaged",
                   {hook_unit("unit", unit_to_id(target)), hook_unit("source", unit_to_id(source)),
                    hook_number("damage", damage / 256.0),
         weapon >= 0 ? hook_number("weapon", weapon) : hook_nil("weapon"), hook_number("player", player)},
                   &number, nullptr, &count);
    scripts_inside_on_damaged = earlier;
    // A NaN would pass both bounds and has no whole value: it counts as no number.
    if (!ran || count == 0 || std::isnan(number)) {
        return damage;
    }
    // Held to 0 at the least, so a negative answer does not heal, and at the most to what fits 32
    // bits in steps. An answer of 2.5 becomes 640.
    const double points = std::max(std::min(number, 8388607.0), 0.0);
    return static_cast<int32_t>(std::floor(points * 256 + 0.5));
}

void scripts_note_attacker(CUnit* target, CUnit* attacker) {
    const uint32_t index = unit_index(target);
    // Without an attacker the earlier note stays, and the unit hit last keeps the credit; index 0
    // has no place in the list.
    if (attacker == nullptr || index == 0 || index > static_cast<uint32_t>(script_state_capacity)) {
        return;
    }
    const CUnit* credited = attacker;
    if (is_subunit(attacker) && attacker->subunit != nullptr) {
        credited = attacker->subunit;
    }
    scripts_note_last_attacker(index, unit_to_id(credited));
}

// Notes the attacker for a later death in any case, then queues an on_hit event if a type has that
// hook. The hook itself runs when the event is handled, not inside the hit.
void scripts_unit_hit(CUnit* target, int weapon, CUnit* attacker, int attacking_player, int32_t damage,
                      int32_t taken) {
    (void)attacking_player;
    if (scripts_on == 0 || attacker == nullptr) {
        return;
    }
    scripts_note_attacker(target, attacker);
    CUnit*               hitter = attacker;
    const PortUnitHooks* hooks  = scripts_unit_hooks(attacker->unit_type);
    // A subunit's own on_hit goes first. Without one the unit it is linked to counts as the
    // hitter, and the event carries that unit's id, owner and type.
    if ((hooks == nullptr || hooks->on_hit.empty()) && is_subunit(attacker) && attacker->subunit != nullptr) {
        hitter = attacker->subunit;
        hooks  = scripts_unit_hooks(hitter->unit_type);
    }
    if (hooks == nullptr || hooks->on_hit.empty()) {
        return;
    }
    ScriptEvent event{};
    event.kind            = kScriptEventHit;
    event.owner           = hitter->owner;
    event.weapon_or_order = static_cast<uint16_t>(weapon);
    event.unit            = unit_to_id(hitter);
    event.target          = unit_to_id(target);
    event.unit_type       = hitter->unit_type;
    // The place is noted now, because the target may be gone when the event is handled; without a
    // sprite it is 0, 0.
    event.x               = target->sprite != nullptr ? target->sprite->x : 0;
    event.y               = target->sprite != nullptr ? target->sprite->y : 0;
    event.damage          = damage;
    event.taken_or_ticks  = taken;
    scripts_queue_event(event);
}

void scripts_unit_died(CUnit* unit) {
    if (scripts_on == 0 || unit->sprite == nullptr) {
        return;
    }
    const PortUnitHooks* hooks = scripts_unit_hooks(unit->unit_type);
    // Either the type or the game mode may have the hook. With neither, no event is queued and no
    // values are kept.
    if ((hooks == nullptr || hooks->on_death.empty()) && scripts_game_hooks().on_death.empty()) {
        return;
    }
    const uint32_t index  = unit_index(unit);
    uint32_t       killer = 0;
    if (index != 0 && index <= static_cast<uint32_t>(script_state_capacity)) {
        // Indexes count from 1 and the list from 0. The entry was written by the last hit noted, 0
        // for no attacker.
        killer = script_state().last_attackers[index - 1];
    }
    // A killer that has itself died by now is not named.
    if (killer != 0 && !unit_lives(unit_from_id(killer))) {
        killer = 0;
    }
    ScriptEvent event{};
    event.kind      = kScriptEventDeath;
    event.owner     = unit->owner;
    event.unit      = unit_to_id(unit);
    event.target    = killer;
    event.unit_type = unit->unit_type;
    event.x         = unit->sprite->x;
    event.y         = unit->sprite->y;
    scripts_queue_event(event);
    const ScriptUnitRecord* record = own_record(unit);
    ScriptDeadArea&         dead   = *script_state().dead;
    // The unit's script values are copied beside the event, because the record may be gone when
    // on_death reads them. When the room is full the event still goes out, without a copy.
    if (record != nullptr && dead.count < static_cast<uint32_t>(kScriptDeadRoom)) {
        ScriptDeadValues& entry = dead.entries[dead.count++];
        entry.unit              = record->unit;
        std::copy(std::begin(record->values), std::end(record->values), std::begin(entry.values));
    }
}

// True tells that the order was a scripted toggle or channel and has been dealt with here; false
// leaves it to the ordinary cast.
bool scripts_cast_hook(CUnit* unit) {
    if (scripts_on == 0) {
        return false;
    }
    const int             order = unit->order_id;
    const PortOrderHooks* hooks = scripts_order_hooks(order);
    if (hooks == nullptr) {
        return false;
    }
    // Tested before the channel, so an order marked as both acts as a toggle. Casting flips the
    // state found.
    if (hooks->is_toggle != 0) {
        const OrderState* state = scripts_order_state(unit, order, true);
        const bool        on    = state != nullptr && (state->flags & kScriptOrderToggleOn) != 0;
        scripts_set_toggle(unit, order, !on, kReasonCast);
        return true;
    }
    if (hooks->is_channel == 0) {
        return false;
    }
    const uint32_t id = unit_to_id(unit);
    // A caster has one channel at a time. The index stays where it is after an end, since the next
    // channel has moved into that place.
    for (int32_t i = 0; i < header().channel_count && i < kScriptChannelRoom;) {
        if (channels()[i].caster == id) {
            scripts_end_channel(i, kReasonCast);
        } else {
            ++i;
        }
    }
    // With the list full no channel starts, but the order still counts as taken.
    if (header().channel_count >= kScriptChannelRoom) {
        return true;
    }
    ScriptChannel channel{};
    channel.caster                       = id;
    CUnit*     target                    = unit->order_target_unit;
    // The place is fixed at the start: a living target's, or else the point of the order. It does
    // not follow a target that moves.
    const bool has_one                   = unit_lives(target);
    channel.target                       = has_one ? unit_to_id(target) : 0;
    channel.x                            = has_one ? target->sprite->x : unit->order_target_x;
    channel.y                            = has_one ? target->sprite->y : unit->order_target_y;
    channel.order                        = static_cast<uint16_t>(order);
    // The first tick comes after a full period, not at the start.
    channel.next_tick                    = static_cast<uint16_t>(at_least_one(hooks->channel_frames));
    channel.frames_left                  = hooks->channel_duration;
    channel.start_x                      = static_cast<uint16_t>(unit->sprite->x);
    channel.start_y                      = static_cast<uint16_t>(unit->sprite->y);
    channel.owner                        = unit->owner;
    // Appended at the end, so a pass that is running keeps its own channels in the first places.
    channels()[header().channel_count++] = channel;
    // A channel order's effect blocks run from its start, as a shot's would.
    effect_block_queue_cast(unit);
    return true;
}

void scripts_end_channel(int32_t index, uint8_t reason) {
    const int32_t count = std::min<int32_t>(header().channel_count, kScriptChannelRoom);
    // An index outside the list is ignored, so a channel is not ended twice by way of a place no
    // longer in use.
    if (index < 0 || index >= count) {
        return;
    }
    // Copied out before the others move down, since the event below still needs it.
    const ScriptChannel channel = channels()[index];
    // A channel of the running pass ends, so the pass has one fewer. Outside a pass the count is
    // -1, and no index lies below it.
    if (index < pass_first) {
        --pass_first;
    }
    // Moving down keeps the order of the rest. With A, B, C and an end at 0 the list becomes B, C,
    // and the last place, which still holds C, is cleared.
    std::copy(channels() + index + 1, channels() + count, channels() + index);
    channels()[count - 1]  = ScriptChannel{};
    header().channel_count = static_cast<uint16_t>(count - 1);
    ScriptEvent event{};
    event.kind            = kScriptEventChannelStop;
    event.owner           = channel.owner;
    event.weapon_or_order = channel.order;
    event.unit            = channel.caster;
    event.target          = channel.target;
    event.reason          = reason;
    event.x               = channel.x;
    event.y               = channel.y;
    event.taken_or_ticks  = channel.ticks;
    scripts_queue_event(event);
}

void scripts_channel_ticks() {
    if (scripts_on == 0) {
        return;
    }
    // Each channel that runs when the pass begins is stepped once, found by its caster among the pass's
    // own channels (a caster has one channel at a time): a tick hook that ends channels moves the others
    // without repeating them, a channel it starts waits for the next frame, and ends come in list order
    // on every copy.
    pass_first = std::min<int32_t>(header().channel_count, kScriptChannelRoom);
    // Remembered by caster and not by place, since places change when channels end.
    std::vector<uint32_t> casters;
    for (int32_t i = 0; i < pass_first; ++i) {
        casters.push_back(channels()[i].caster);
    }
    for (const uint32_t caster : casters) {
        const int32_t at = find_channel(caster);
        // -1 when an earlier step's hook has already ended this channel.
        if (at >= 0) {
            step_channel(at);
        }
    }
    // Back to "no pass", or later ends would count against a pass that is over.
    pass_first = -1;
}

// Constant-initialised: the entries are in place before any code of the units runs.
constinit const UnitScriptCalls unit_script_calls = {
    .scripts_order_not_ready = scripts_order_not_ready,
};
// The game's place in the weapons' rules: a hit's damage is what the scripts leave; the cooldown, the armour
// and the statuses' share of the damage the weapons read in the statuses' modifiers.
constinit WeaponModHooks weapon_mod_hooks = {
    .damage = scripts_damage_hook,
};

namespace {

// A shot a mod's order took casts in its place: a scripted toggle flips or a channel starts, or the order's
// effect list starts its run.
void order_takes_shot(const ShotTakenByOrder& shot, void*) {
    // Shots taken by something other than these two are left alone.
    if (shot.by == ShotTaker::scripted_cast) {
        scripts_cast_hook(shot.unit);
    } else if (shot.by == ShotTaker::effect_list) {
        effect_block_queue_cast(shot.unit);
    }
}
// The comma expression registers the listener while the program's globals are set up, and the bool
// is there to carry it. The lines for casts, deaths and hits below work the same way.
[[maybe_unused]] const bool kOrdersTakeShots =
    (shot_taken_by_order.listen(ShotTakenByOrderPlace::mod_orders, order_takes_shot), true);

// A weapon's hit runs the scripts' hit hooks while the program's own rules are on; a hit the scripts spared
// tells them of no damage.
void scripts_hear_hit(const UnitDamaged& hit, void*) {
    if (mod_rules_on == 0) {
        return;
    }
    // The event's dealt amount and what the unit really lost are passed apart, and on_hit gets
    // both.
    if (hit.kind == UnitDamaged::Kind::weapon_hit) {
        scripts_unit_hit(hit.unit, hit.weapon, hit.attacker, hit.attacking_player, hit.dealt,
                         unit_damage_taken(hit));
    } else if (hit.kind == UnitDamaged::Kind::spared_hit) {
        // A spared hit still notes the attacker and may still queue on_hit, with 0 for both
        // amounts.
        scripts_unit_hit(hit.unit, hit.weapon, hit.attacker, hit.attacking_player, 0, 0);
    }
}
// A mod's order that reached its cast spends one charge of a charged order while the program's own rules
// are on.
void scripts_hear_cast(const ModOrderCast& cast, void*) {
    // Runs when a mod's order has reached its cast, so an order turned away for want of charges
    // costs none.
    if (mod_rules_on != 0) {
        scripts_use_charge(cast.unit);
    }
}
[[maybe_unused]] const bool kScriptsHearCasts =
    (mod_order_cast.listen(ModOrderCastPlace::scripts, scripts_hear_cast), true);
// A unit's first death queues the scripts' death hooks while the program's own rules are on.
void scripts_hear_death(const UnitKilled& killed, void*) {
    // The test for the first report keeps one death from queueing its hooks twice.
    if (mod_rules_on != 0 && killed.first) {
        scripts_unit_died(killed.unit);
    }
}
[[maybe_unused]] const bool kScriptsHearDeaths =
    (unit_killed.listen(UnitKilledPlace::scripts, scripts_hear_death), true);
[[maybe_unused]] const bool kScriptsHearHits =
    (unit_damaged.listen(UnitDamagedPlace::scripts, scripts_hear_hit), true);

}  // namespace

TraceUnit trace_unit_of(const CUnit* unit) {
    // Copies the place, type and owner, so the result can still be traced after the unit is gone.
    // Null gives the empty default.
    return unit != nullptr ? TraceUnit{table_place(unit), unit->unit_type, unit->owner} : TraceUnit{};
}
