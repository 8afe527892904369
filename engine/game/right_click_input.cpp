/*
 * Turns mouse clicks on the map and minimap into right-click and targeted-order commands, and
 * tells the player why a click is refused. Map clicks are converted to map coordinates and pass
 * through right_click_at_point, which gates on the selection, sends the command and then asks
 * right_click_feedback whether to acknowledge or complain. Clicks that finish a target selection
 * go through targeting_click, which judges the order for the units in the console list before
 * sending it. Nothing here changes units directly: the results are sent commands, sounds, messages
 * and raised events. A listener registered at start-up cancels placement and targeting when the
 * selection becomes empty.
 */
#include "game/right_click_input.h"

#include "base/input_events.h"
#include "base/local_player.h"
#include "game/UnitSounds.h"
#include "game/game_events.h"
#include "game/play_mode.h"
#include "map/view_services.h"
#include "motion/CThingy.h"
#include "net/TurnBuffer.h"
#include "sprites/CSprite.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitSpells.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitDeath.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitSelect.h"
#include "units/events/unit_events.h"
#include "units/orders/CUnitRightClick.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"

namespace {

// Compared with an order's obscured entry in targeting_click; on a match the clicked type is
// replaced by kNoUnitType before any unit is judged.
inline constexpr int kUndecided   = 189;
inline constexpr int kGasVentType = 188;

// Status texts and sounds of refused clicks (the race is added to the sounds and to the race texts).
inline constexpr int kTextCannotTarget   = 879;
inline constexpr int kTextOutOfRange     = 888;
inline constexpr int kTextTooClose       = 889;
inline constexpr int kTextInvalidTarget  = 876;
inline constexpr int kTextInvincibleBldg = 877;
inline constexpr int kTextFrozenTarget   = 900;
inline constexpr int kTextNoEnergy       = 864;
// Race is added to this text and to kTextNoEnergy, so race 2 gives 895 here; the other texts are
// used as they stand.
inline constexpr int kTextGasVent        = 893;
inline constexpr int kSoundRefused       = 138;
inline constexpr int kSoundNoEnergy      = 156;

bool grounded(const CUnit* u) {
    return (u->status & kUnitGroundedBuilding) != 0;
}

bool single_entity(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeSingleEntity) != 0;
}

// Some unit of the console list takes right clicks at all, and (for the ground) one that moves for them.
bool console_list_takes_right_click(bool ground) {
    // The two answers may come from different units: one that accepts the click and another whose
    // kind moves. A list holding only kind 3 units passes for a unit target but fails for the
    // ground, and an empty list fails both.
    CUnit**   list  = console_selection();
    const int n     = console_selection_count();
    bool      takes = false;
    bool      moves = false;
    for (int i = 0; i < n; ++i) {
        takes          = takes || unit_accepts_right_click(list[i]);
        const int kind = unit_right_click_kind(list[i]);
        moves          = moves || kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 6;
    }
    return takes && (!ground || moves);
}

bool shown_unit_is_local() {
    const CUnit* shown = console_shown_unit();
    return shown != nullptr && shown->owner == local_player_slot;
}

// The range tests come before the flags are read, so a negative or too large type simply counts as
// not vulnerable.
bool vulnerable_type(int type) {
    return type >= 0 && type < unit_type_count() && type < kUnitTypeRoom &&
           !(units_dat.flags[type] & kTypeInvincible);
}

}  // namespace

// Returns true only when the command went out. A refusal notice from right_click_feedback does not
// change that, because the feedback runs after the send.
bool right_click_at_point(int32_t x, int32_t y, CUnit* target) {
    if (replay_playing || sent_selection_owner() != local_player_slot || !shown_unit_is_local()) {
        return false;
    }
    if (!console_list_takes_right_click(false)) {
        return false;
    }
    CUnit** list = console_selection();
    // A lone unit clicked on itself gets no command, except a grounded building with a rally
    // point.
    if (console_selection_count() == 1 && target == list[0] &&
        !(grounded(target) && type_has_rally_point(target))) {
        return false;
    }
    if (target == nullptr && !console_list_takes_right_click(true)) {
        return false;
    }
    // Must come before the send: what it returns supplies the unit type that goes into the
    // command.
    const CThingy* remembered = show_click_feedback(x, y, target);
    send_cmd_right_click(x, y, target, fog_thingy_unit_type(remembered), shift_held());
    if (right_click_feedback(target) == 1) {
        play_unit_select_sound(console_shown_unit());
    }
    return true;
}

void on_right_click(DialogEvent* event) {
    if (event->over_console) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    if (!view_screen_to_map(event->x, event->y, &x, &y)) {
        return;
    }
    right_click_at_point(x, y, unit_at_point(x, y));
}

void on_minimap_right_click(DialogEvent* event) {
    if (replay_playing || !shown_unit_is_local() || !console_list_takes_right_click(true)) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    if (!minimap_point_to_map(event->x, event->y, &x, &y)) {
        return;
    }
    // A minimap click never names a unit, so it is always a ground order; that is why the gate
    // above asks for a unit that moves.
    send_cmd_right_click(x, y, nullptr, kNoUnitType, shift_held());
    play_unit_select_sound(console_shown_unit());
    show_target_marker(x, y);
}

// Returns 1 as soon as one unit can act on the click, so a refusal is heard only if none can. The
// walk runs from the last unit to the first and later refusals overwrite earlier ones: if unit 2
// is out of range (888) and unit 0 cannot target (879), the player sees 879.
int right_click_feedback(CUnit* target, int* text_shown) {
    const CUnit* shown = console_shown_unit();
    CUnit**      list  = console_selection();
    int          sound = 0;
    int          text  = 0;
    for (int i = console_selection_count() - 1; i >= 0; --i) {
        const CUnit* u    = list[i];
        const int    kind = right_click_handler_kind(u);
        const int    race = unit_race(u);
        if (kind > 5 || kind == 2) {
            return 1;
        }
        if (kind == 0) {
            continue;
        }
        // Kind 3 is judged by attack and range alone; ground, beacons and single-entity targets
        // are passed over without a text.
        if (kind == 3) {
            if (target == nullptr || is_beacon_type(target) || single_entity(target)) {
                continue;
            }
            if (!unit_can_attack_unit(u, target, true)) {
                text = kTextCannotTarget;
            } else if (unit_out_of_weapon_range(u, target)) {
                text = kTextOutOfRange;
            } else if (unit_inside_min_range(u, target)) {
                text = kTextTooClose;
            } else {
                return 1;
            }
            sound = kSoundRefused + race;
            continue;
        }
        if (target == nullptr) {
            return 1;
        }
        if (kind == 4 || kind == 5) {
            if (single_entity(target)) {
                return 1;
            }
            if (target->unit_type == kGasVentType) {
                // With race 1 this gives sound 2 and text 894. The loop goes on, since another
                // unit may still accept the click.
                sound = race + 1;
                text  = kTextGasVent + race;
                continue;
            }
        }
        // Hostility is judged from the shown unit, with the listed unit as fallback, while the
        // ability to attack is always the listed unit's own.
        const CUnit* judge = shown != nullptr ? shown : u;
        if (!unit_is_enemy_of_unit(judge, target) || is_beacon_type(target) || single_entity(target) ||
            unit_can_attack_unit(u, target, true)) {
            return 1;
        }
        text  = kTextCannotTarget;
        sound = kSoundRefused + race;
    }
    // If every unit was skipped, sound and text are both still 0; the call is made all the same,
    // but no message is raised.
    play_sound_at_unit(sound, nullptr);
    if (text != 0) {
        player_message_given.raise(
            {.kind = PlayerMessageGiven::Kind::player_error, .player = local_player_slot, .stat_txt = text});
    }
    // Written only on this path; when 1 is returned the caller's variable keeps its old value.
    if (text_shown != nullptr) {
        *text_shown = text;
    }
    return 0;
}

void on_selection_emptied() {
    // Placing is cancelled unconditionally, targeting only when it is under way.
    play_mode_cancelled.raise({PlayModeCancelled::Mode::placing});
    if (play_mode.targeting) {
        play_mode_cancelled.raise({PlayModeCancelled::Mode::targeting});
    }
}

// Returns the text shown, or 0. Zero does not prove an order was sent, as it also covers no
// targeting and an order out of range; a nonzero text can still accompany a sent attack that has
// no weapon of its own.
int targeting_click(int32_t x, int32_t y, CUnit* target, int type) {
    if (!play_mode.targeting) {
        return 0;
    }
    // The target's click ends the wait before its order goes out; the orders stay in the record.
    play_mode_cancelled.raise({PlayModeCancelled::Mode::targeting});
    const int order = target_order_for(target != nullptr, type);
    // The order indexes the orders_dat tables below, so it has to be in range first.
    if (order < 0 || order >= kOrderRoom) {
        return 0;
    }
    const bool     weapon_targeting = orders_dat.use_weapon_targeting[order] != 0;
    const int      weapon           = orders_dat.weapon[order];
    const int      tech             = orders_dat.tech[order];
    const uint16_t cost             = order_energy_cost(order);
    if (orders_dat.obscured[order] == kUndecided) {
        type = kNoUnitType;
    }
    const CUnit* shown  = console_shown_unit();
    const int    owner  = shown != nullptr ? shown->owner : local_player_slot;
    const int    race   = shown != nullptr ? unit_race(shown) : 0;
    CUnit**      list   = console_selection();
    bool         can    = false;
    // Set once a single able unit can pay the cost; one such unit is enough for the group.
    bool         energy = false;
    int          text   = 0;
    for (int i = 0; i < console_selection_count(); ++i) {
        CUnit* u = list[i];
        if (unit_is_disabled(u)) {
            continue;
        }
        bool able = false;
        if (weapon_targeting && weapon != kNoWeapon) {
            able = weapon_can_target(u, weapon, target) || vulnerable_type(type);
        } else if (weapon_targeting) {
            if (target != nullptr) {
                if (unit_right_click_kind(u) == 3 && unit_out_of_weapon_range(u, target)) {
                    // The text stays set even if another unit can attack, so one unit out of range
                    // is enough to bring up the notice below.
                    text = kTextOutOfRange;
                    continue;
                }
                if (unit_right_click_kind(u) == 3 && unit_inside_min_range(u, target)) {
                    text = kTextTooClose;
                    continue;
                }
                can = can || unit_can_attack_unit(u, target, true);
            } else {
                can = can || u->unit_type == 50 || unit_can_attack_type(u, type);
            }
        } else if (tech == kNoTech) {
            // Only the text matters here: the result is dropped and can stays false, so an order
            // without a tech is refused through text alone.
            target != nullptr ? check_order_target_unit(u, order, target, &text)
                              : check_order_target_type(u, order, type, &text);
        } else {
            // A unit target is judged at its sprite's position, not at the clicked point, which
            // may lie off its centre.
            const int32_t px = target != nullptr && target->sprite != nullptr ? target->sprite->x : x;
            const int32_t py = target != nullptr && target->sprite != nullptr ? target->sprite->y : y;
            able             = tech_target_valid(u, tech, target, type, px, py, &text);
        }
        if (able) {
            can    = true;
            energy = energy || !unit_lacks_energy(u, cost);
        }
    }
    if (weapon_targeting && (!can || text != 0)) {
        // Invincibility replaces any text found in the loop, with the frozen case tested before
        // the grounded building. Otherwise a range text is kept, and only without one does the
        // weapon's own target_error, if nonzero, replace the general text.
        if (target != nullptr && (target->status & kUnitInvincible)) {
            text = target->freeze_timer != 0 ? kTextFrozenTarget
                   : grounded(target)        ? kTextInvincibleBldg
                                             : kTextInvalidTarget;
        } else if (text == 0) {
            text = kTextCannotTarget;
            if (weapon != kNoWeapon && weapon >= 0 && weapon < kWeaponRoom &&
                weapons_dat.target_error[weapon]) {
                text = weapons_dat.target_error[weapon];
            }
        }
        player_notice(owner, kSoundRefused + race, text);
        if (weapon == kNoWeapon) {
            // An attack without a weapon of its own is still given: each unit picks its own weapon.
            play_unit_select_sound(shown);
            send_cmd_targeted_order(x, y, target, type, order, shift_held());
        }
        return text;
    }
    if (cost != 0) {
        // Tested before energy, so a tech that no unit can use on this target reports the target
        // and not the cost.
        if (tech != kNoTech && !can) {
            text = text != 0 ? text : kTextInvalidTarget;
            player_race_notice(shown, text, owner);
            return text;
        }
        // Units could act but none can pay: race 1 gets sound 157 and text 865, and nothing is
        // sent.
        if (can && !energy) {
            player_notice(owner, kSoundNoEnergy + race, kTextNoEnergy + race);
            return kTextNoEnergy + race;
        }
    }
    // A text left by any unit's check stops the order for the whole selection, even when another
    // unit was able.
    if (text != 0) {
        player_race_notice(shown, text, owner);
        return text;
    }
    play_unit_select_sound(shown);
    send_cmd_targeted_order(x, y, target, type, order, shift_held());
    return 0;
}

namespace {

// Nothing left selected to act ends the placement and the target selection under way.
void selection_heard(const SelectionChanged& change, void*) {
    if (change.kind == SelectionChanged::Kind::emptied) {
        on_selection_emptied();
    }
}
// The comma expression registers the listener as a side effect of initialising this constant, so
// no set-up call is needed; nothing reads the value.
[[maybe_unused]] const bool kSelectionHeard =
    (selection_changed.listen(SelectionChangedPlace::input, selection_heard), true);

}  // namespace
