/*
 * Runs the scripts' share of each simulation frame and turns queued events, unit ticks and
 * periodic game hooks into scripts_call_hook calls with named fields. scripts_frame sets the
 * order: the start hook, waiting events, units, channels, the game tick, the director, events
 * again, and last the reveals' countdown and the frame number. The counters and queues live in the
 * shared script state, and a hook may change them or kill units while a pass is running. Counts
 * are therefore read anew and units are looked up again by id.
 */
#include "game/script_frame.h"

#include "game/script_units.h"

#include <vector>

#include "port/data/port_script_calls.h"
#include "port/data/port_script_hooks.h"
#include "port/data/port_scripts.h"
#include "port/svc/svc_modes.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"

namespace {

// Needs the header area to exist; scripts_frame and scripts_flush_events reach it only after
// testing scripts_on.
ScriptStateHeader& header() {
    return script_state().header_area->header;
}

// Stricter than having a record: a unit at 0 hit points or already dying counts as gone.
bool unit_lives(const CUnit* unit) {
    return unit != nullptr && unit->sprite != nullptr && unit->hit_points > 0 && !unit_is_dying(unit);
}

// The id of a unit that still lives, else 0.
uint32_t living_id(uint32_t id) {
    return unit_lives(unit_from_id(id)) ? id : 0;
}

// Takes a frame off each reveal and closes the gaps in place. With 5, 1 and 9 frames left, the
// second ends, the third moves to slot 1 with 8 left, and the count becomes 2. Writing over the
// list while reading it works because kept never passes i.
void count_down_reveals() {
    ScriptStateHeader&  h       = header();
    ScriptReveal* const     reveals = script_state().reveals;
    ScriptRevealWide* const wides   = script_reveal_wides();
    uint16_t                kept    = 0;
    for (uint16_t i = 0; i < h.reveal_count && i < kScriptRevealRoom; ++i) {
        ScriptReveal reveal = reveals[i];
        // The test for 0 comes first, as taking one from an unsigned 0 would wrap to the largest
        // count.
        if (reveal.frames_left != 0 && --reveal.frames_left == 0) {
            continue;
        }
        // The wide players sit in a parallel array and must move along with their reveal, or it
        // would change owners.
        wides[kept]     = wides[i];
        reveals[kept++] = reveal;
    }
    // The slots freed at the end are blanked, so that ended reveals leave nothing behind in the
    // state.
    for (uint16_t i = kept; i < h.reveal_count && i < kScriptRevealRoom; ++i) {
        reveals[i] = ScriptReveal{};
        wides[i]   = ScriptRevealWide{};
    }
    h.reveal_count = kept;
}

// The walk takes the ids of the living units first and resolves each again before its hooks: a hook may
// kill or remove any unit, and a record freed that way may be taken by a unit made in the same walk. Units
// made during the walk wait for the next frame; the list's order stays, so every copy runs the same hooks.
void walk_units() {
    std::vector<uint32_t> ids;
    for (CUnit* unit = first_visible_unit(); unit != nullptr; unit = unit->next) {
        if (unit_lives(unit) && (units_dat.flags[unit->unit_type] & kTypeSubunit) == 0) {
            ids.push_back(unit_to_id(unit));
        }
    }
    for (const uint32_t id : ids) {
        CUnit* unit = unit_from_id(id);
        if (unit_lives(unit) && (units_dat.flags[unit->unit_type] & kTypeSubunit) == 0) {
            scripts_unit_tick(unit);
        }
    }
}

}  // namespace

void scripts_frame() {
    if (scripts_on == 0) {
        return;
    }
    const PortGameHooks& game = scripts_game_hooks();
    scripts_log_state.frame   = header().frame;
    // The flag is kept in the state and set before the hook is called, so the start hook runs once
    // for that state. The countdown is loaded here as well, so the first game tick comes a full
    // period after the start.
    if (header().started == 0) {
        header().tick_countdown = static_cast<uint16_t>(game.tick_frames);
        header().started        = 1;
        scripts_call_hook(game.start, "game start", {hook_number("frame", header().frame)});
    }
    // Delivers what was queued since the last frame, and by the start hook, before any unit ticks.
    scripts_flush_events();
    walk_units();
    scripts_channel_ticks();
    // The countdown drops by one each frame and the hook runs when it was 1. Loaded with 24 on
    // frame 0, it calls the hook on frame 23 and then every 24 frames. A countdown of 0 is left
    // alone, so no tick runs.
    if (!game.tick.empty() && header().tick_countdown != 0 && header().tick_countdown-- == 1) {
        header().tick_countdown = static_cast<uint16_t>(game.tick_frames);
        scripts_call_hook(game.tick, "game tick", {hook_number("frame", header().frame)});
    }
    // Any setting of 1 or less means every frame, which also keeps the remainder below from
    // dividing by 0. A period of 48 runs the director on frames 0, 48 and 96.
    const uint32_t period = game.director_frames > 1 ? static_cast<uint32_t>(game.director_frames) : 1;
    if (!game.director.empty() && header().frame % period == 0) {
        scripts_game_director();
    }
    // The second flush delivers the events raised by this frame's ticks and director within the
    // same frame.
    scripts_flush_events();
    // Comes after all the hooks, so a reveal made during this frame has its first frame counted
    // here.
    count_down_reveals();
    ++header().frame;
    scripts_log_state.frame = header().frame;
    // Refilled at the end, so hooks that run between two frames already draw on the new budget.
    scripts_frame_budget    = kScriptsFrameSteps;
}

void scripts_flush_events() {
    if (scripts_on == 0) {
        return;
    }
    ScriptEvent* const events = script_state().events;
    // The count is read anew each time: the hooks of an event may queue more.
    for (uint16_t i = 0; i < header().event_count && i < kScriptEventRoom; ++i) {
        // Works on a copy, so a hook that alters the queue cannot change the event being
        // dispatched.
        const ScriptEvent event = events[i];
        scripts_dispatch_event(event);
    }
    for (uint16_t i = 0; i < header().event_count && i < kScriptEventRoom; ++i) {
        events[i] = ScriptEvent{};
    }
    header().event_count    = 0;
    // The values kept for dead units are cleared only after the whole queue is through, so they
    // outlast every event dispatched above.
    ScriptDeadArea& dead    = *script_state().dead;
    const uint32_t  entries = dead.count < kScriptDeadRoom ? dead.count : kScriptDeadRoom;
    for (uint32_t i = 0; i < entries; ++i) {
        dead.entries[i] = ScriptDeadValues{};
    }
    dead.count = 0;
}

// Picks the hooks by the event's kind and names its fields for the script. Some fields are shared
// between kinds: taken_or_ticks is damage for a hit and a tick count for a stopped channel.
void scripts_dispatch_event(const ScriptEvent& event) {
    switch (event.kind) {
        case kScriptEventHit: {
            const PortUnitHooks* hooks = scripts_unit_hooks(event.unit_type);
            if (hooks == nullptr || hooks->on_hit.empty()) {
                return;
            }
            // Damage is kept in 256ths, so a stored 1536 reaches the script as 6. The hitting unit
            // may have died since the event was queued, in which case its id is given as 0.
            scripts_call_hook(
                hooks->on_hit, "on_hit",
                {hook_unit("unit", living_id(event.unit)), hook_unit("target", event.target),
                 hook_number("weapon", event.weapon_or_order), hook_number("damage", event.damage / 256.0),
                 hook_number("taken", event.taken_or_ticks / 256.0), hook_number("player", event.owner),
                 hook_number("x", event.x), hook_number("y", event.y)});
            return;
        }
        // The unit type's own hook runs before the game's, both with the same fields. The ids go
        // out as queued: a living test would turn the dead unit's id into 0.
        case kScriptEventDeath: {
            const std::vector<HookField> fields = {
                hook_unit("unit", event.unit),     hook_number("type", event.unit_type),
                hook_number("owner", event.owner), hook_number("x", event.x),
                hook_number("y", event.y),         hook_unit("killer", event.target)};
            const PortUnitHooks* hooks = scripts_unit_hooks(event.unit_type);
            if (hooks != nullptr && !hooks->on_death.empty()) {
                scripts_call_hook(hooks->on_death, "on_death", fields);
            }
            scripts_call_hook(scripts_game_hooks().on_death, "game on_death", fields);
            return;
        }
        case kScriptEventToggleOn:
        case kScriptEventToggleOff: {
            const PortOrderHooks* hooks = scripts_order_hooks(event.weapon_or_order);
            if (hooks == nullptr) {
                return;
            }
            const bool on = event.kind == kScriptEventToggleOn;
            scripts_call_hook(on ? hooks->toggle_on : hooks->toggle_off, on ? "toggle on" : "toggle off",
                              {hook_unit("unit", event.unit), hook_number("order", event.weapon_or_order),
                               hook_text("reason", script_reason_name(event.reason))});
            return;
        }
        case kScriptEventChannelStop: {
            const PortOrderHooks* hooks = scripts_order_hooks(event.weapon_or_order);
            if (hooks == nullptr) {
                return;
            }
            scripts_call_hook(
                hooks->channel_stop, "channel stop",
                {hook_unit("caster", event.unit), hook_unit("target", event.target),
                 hook_number("x", event.x), hook_number("y", event.y),
                 hook_number("order", event.weapon_or_order), hook_number("ticks", event.taken_or_ticks),
                 hook_text("reason", script_reason_name(event.reason))});
            return;
        }
        default:
            return;
    }
}

// Without an own player (a negative number) the hook is still called, with all counts and
// resources at 0.
void scripts_game_director() {
    const int player    = mode_own_player();
    int32_t   units     = 0;
    int32_t   buildings = 0;
    int32_t   minerals  = 0;
    int32_t   gas       = 0;
    if (player >= 0) {
        for (CUnit* unit = first_player_unit(player); unit != nullptr; unit = unit->player_next) {
            const uint32_t flags = units_dat.flags[unit->unit_type];
            // Subunits are passed over, so a unit that carries one is counted once.
            if (!unit_lives(unit) || (flags & kTypeSubunit) != 0) {
                continue;
            }
            ++((flags & kTypeBuilding) != 0 ? buildings : units);
        }
        minerals = *player_minerals_entry(player_minerals, player);
        gas      = *player_gas_entry(player_gas, player);
    }
    // At 24 frames a second, frame 36 is given as 1.5 seconds.
    const uint32_t frame = header().frame;
    scripts_call_hook(
        scripts_game_hooks().director, "game director",
        {hook_number("frame", frame), hook_number("seconds", frame / 24.0), hook_number("player", player),
         hook_number("units", units), hook_number("buildings", buildings), hook_number("minerals", minerals),
         hook_number("gas", gas)});
}

void scripts_block_script(const char* function, uint32_t caster, uint32_t target, int32_t x, int32_t y,
                          int32_t order, int32_t player) {
    if (scripts_on == 0 || function == nullptr) {
        return;
    }
    // The caster's id goes out under two names and as given, while a target that no longer lives
    // becomes 0.
    scripts_call_hook(function, "block script",
                      {hook_unit("caster", caster), hook_unit("unit", caster),
                       hook_unit("target", living_id(target)), hook_number("x", x), hook_number("y", y),
                       hook_number("order", order), hook_number("player", player)});
}

// A status without an end hook has an empty name here and ends without a call. The unit's id is
// passed without a living test.
void scripts_status_on_end(CUnit* unit, const std::string& hook, const std::string& status) {
    if (scripts_on == 0 || unit == nullptr || hook.empty()) {
        return;
    }
    scripts_call_hook(hook, "a status's on_end",
                      {hook_unit("unit", unit_to_id(unit)), hook_text("status", status)});
}
