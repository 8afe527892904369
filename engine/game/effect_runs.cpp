/*
 * Carries out the effect blocks of an order in place of its weapon shot. effect_block_queue_cast
 * turns a shot into a run at the end of a shared list, and the start of each status frame calls
 * step_effect_runs, which advances the runs and closes the gaps. step_effect_run is a small
 * interpreter: it keeps its position, wait and open repeats in the run itself, so it can stop and
 * resume between frames, and hands the acting blocks to run_effect_block. Blocks that fire a
 * weapon or call a script can lead back into the casting code, so effect_block_firing and the
 * append-only use of the list during a step matter.
 */
#include "game/effect_runs.h"

#include <algorithm>

#include "base/state_regions.h"
#include "game/UnitSounds.h"
#include "game/game_ops.h"
#include "game/script_api.h"
#include "game/script_frame.h"
#include "game/statuses_command.h"
#include "motion/CThingy.h"
#include "sound/snd.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitPlace.h"
#include "units/core/CUnitShow.h"
#include "units/core/CUnitStatus.h"
#include "units/economy/CUnitResearch.h"
#include "units/mods/UnitStatuses.h"
#include "units/mods/status_events.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "units/tech/TechState.h"

bool effect_block_firing = false;

namespace {

// The runs and their count are game state: snapshots, rewinds and state comparisons take them.
[[maybe_unused]] const bool runs_kept =
    register_state_region(effect_runs(), sizeof(PortEffectRun) * kEffectRunRoom) &&
    register_state_region(&effect_run_count, sizeof effect_run_count);

constexpr int     kTeleportSprite     = 379;
constexpr uint8_t kGroundThingyHeight = 4;

// Id 0 means no unit, so a run cast at bare ground gets null here without a lookup.
CUnit* living(uint32_t id) {
    return id == 0 ? nullptr : scripts_living_unit(static_cast<double>(id));
}

// Also serves pointers that did not come from a run's id, such as an order's target, which may be
// null or already dying.
bool alive(const CUnit* u) {
    return u != nullptr && u->sprite != nullptr && u->hit_points > 0 && !unit_is_dying(u);
}

bool sprite_shown(const CUnit* u) {
    return u->sprite != nullptr && (u->sprite->flags & kSpriteHidden) == 0;
}

bool is_building(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeBuilding) != 0;
}

// The place of a block: its at unit's sprite, or the run's place without one.
void block_place(const PortEffectRun& run, const PortEffectBlock& block, int32_t* x, int32_t* y) {
    const CUnit* at = living(block.at == 1 ? run.caster : run.target);
    *x              = at != nullptr ? at->sprite->x : run.x;
    *y              = at != nullptr ? at->sprite->y : run.y;
}

// The effect is drawn one level above the caster, so a caster at elevation 4 gives 5; without a
// caster it takes the fixed ground height. When no thingy can be created, nothing is shown.
void show_thingy(int sprite, int32_t x, int32_t y, const CUnit* caster) {
    if (CThingy* t = create_thingy(sprite, x, y, 0)) {
        if (t->sprite != nullptr) {
            t->sprite->elevation = caster != nullptr && caster->sprite != nullptr
                                       ? static_cast<uint8_t>(caster->sprite->elevation + 1)
                                       : kGroundThingyHeight;
        }
        refresh_thingy_visibility(t);
    }
}

void fire_block(const PortEffectRun& run, const PortEffectBlock& block) {
    CUnit* caster = living(run.caster);
    if (caster == nullptr) {
        return;
    }
    // A block without a weapon of its own (a negative ref) falls back to the weapon of the run's
    // order.
    const int weapon = block.ref >= 0 ? block.ref : orders_dat.weapon[run.order];
    if (!weapon_is_valid(weapon)) {
        return;
    }
    // The shot is aimed through the caster's order fields, which by now may belong to a later
    // order. They are borrowed for the call and put back, so that the unit's current order keeps
    // its own target.
    CUnit* const  saved_unit = caster->order_target_unit;
    const int32_t saved_x = caster->order_target_x, saved_y = caster->order_target_y;
    caster->order_target_unit = living(run.target);
    caster->order_target_x    = run.x;
    caster->order_target_y    = run.y;
    // While this is set, effect_block_queue_cast returns false. Without it, a caster still on the
    // same order would have this shot turned into a new run. It must be cleared straight after the
    // call, or later casts would start no runs.
    effect_block_firing       = true;
    unit_fire_weapon(caster, weapon, ShotFrom::effect_block);
    effect_block_firing       = false;
    caster->order_target_unit = saved_unit;
    caster->order_target_x    = saved_x;
    caster->order_target_y    = saved_y;
}

void teleport_block(const PortEffectRun& run) {
    CUnit* caster = living(run.caster);
    if (caster == nullptr || is_building(caster)) {
        return;
    }
    const int32_t old_x = caster->position_x, old_y = caster->position_y;
    // The caster is already at the destination when the free spot is searched for, so a failed
    // search has to move it back to the saved position.
    move_unit_to(caster, run.x, run.y);
    int32_t x = 0, y = 0;
    if (!find_free_spot_for_unit(caster, run.x, run.y, &x, &y, nullptr, 0, 0)) {
        move_unit_to(caster, old_x, old_y);
        return;
    }
    // Taken off the map: references, bullets and the finder forget it, its sprites are redrawn and its
    // movement starts again.
    unit_take_off_map(caster, false);
    // The old target is dropped before the unit reappears, and the idle order given below replaces
    // whatever it was doing.
    caster->order_target_unit = nullptr;
    move_unit_to(caster, x, y);
    unit_show(caster);
    order_unit(caster, units_dat.return_to_idle_order[caster->unit_type]);
    show_thingy(kTeleportSprite, x, y, caster);
}

// The listeners are placed while this constant is initialised; the comma expression runs the three
// calls in turn and ends in true only to give the constant a value.
[[maybe_unused]] const bool kStatusesHeard =
    (status_frame_begun.listen(StatusFrameBegunPlace::effect_runs,
                               [](const StatusFrameBegun&, void*) { step_effect_runs(); }),
     statuses_first_set_up.listen(StatusesFirstSetUpPlace::live_channel,
                                  [](const StatusesFirstSetUp&, void*) { register_statuses_command(); }),
     status_ended.listen(StatusEndedPlace::scripts,
                         [](const StatusEnded& ended, void*) {
                             scripts_status_on_end(ended.unit, *ended.function, *ended.status);
                         }),
     true);

}  // namespace

bool effect_block_queue_cast(CUnit* unit) {
    // Returning false leaves the shot to the caller: for no unit, for a fire block's own shot, and
    // for an order without an effect list.
    if (unit == nullptr || effect_block_firing || order_effect_list(unit->order_id) == nullptr) {
        return false;
    }
    if (effect_run_count >= kEffectRunRoom) {
        return true;
    }
    PortEffectRun run{};
    run.order        = static_cast<uint16_t>(unit->order_id);
    run.player       = static_cast<uint8_t>(unit->owner);
    run.caster       = unit_to_id(unit);
    const CUnit* aim = unit->order_target_unit;
    // A living aim is stored as an id along with its present place, which blocks fall back on once
    // it dies. Otherwise target stays 0 and the order's ground point is used.
    if (alive(aim)) {
        run.target = unit_to_id(aim);
        run.x      = aim->sprite->x;
        run.y      = aim->sprite->y;
    } else {
        run.x = unit->order_target_x;
        run.y = unit->order_target_y;
    }
    effect_runs()[effect_run_count++] = run;
    return true;
}

void step_effect_runs() {
    PortEffectRun* runs  = effect_runs();
    // Only runs present at the start are stepped. effect_run_count is left alone until the loop
    // ends, so a cast made by a block lands past this count and cannot overwrite a run still to be
    // visited.
    const int32_t  count = std::clamp(effect_run_count, 0, kEffectRunRoom);
    int32_t        kept  = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The step works on a copy, written back only if the run goes on. Since kept never exceeds
        // i, the write cannot reach a run not yet stepped.
        PortEffectRun run = runs[i];
        if (step_effect_run(run)) {
            runs[kept++] = run;
        }
    }
    // Runs a block started meanwhile (a script's cast) follow the kept ones, to be stepped next frame.
    const int32_t added = std::clamp(effect_run_count, count, kEffectRunRoom) - count;
    // For example, with 5 runs of which 2 end and 1 is added, index 5 moves to index 3, the count
    // becomes 4, and indices 4 and 5 are zeroed below.
    std::copy(runs + count, runs + count + added, runs + kept);
    effect_run_count = kept + added;
    // The room past the count holds zeros, as in a game loaded from a save, so that the state compares.
    std::fill(runs + effect_run_count, runs + count + added, PortEffectRun{});
}

bool step_effect_run(PortEffectRun& run) {
    // A wait of 3 returns here on the next two frames and goes on in the third. Waits of 0 and 1
    // both resume on the next frame, because the wait block itself ends the current step.
    if (run.wait > 0 && --run.wait > 0) {
        return true;
    }
    const std::vector<PortEffectBlock>* list = order_effect_list(run.order);
    // The depth is checked before it is used to index run.levels.
    if (list == nullptr || run.depth > kEffectBlockDepth) {
        return false;
    }
    // Every index is tested against the list: a run from a saved game or one whose list a push rebuilt
    // shorter ends rather than read past it.
    const size_t size = list->size();
    for (int32_t i = 0; i < kEffectRunSteps; ++i) {
        if (run.depth > 0) {
            PortEffectRepeat& level = run.levels[run.depth - 1];
            if (level.block >= size) {
                return false;
            }
            const PortEffectBlock& repeat = (*list)[level.block];
            // The end of the innermost repeat is tested before the next block is read. With a
            // repeat at index 2, end 5 and amount 3, blocks 3 and 4 run; reaching 5 lowers passes
            // to 2, then 1, and the third arrival closes the level and carries on from 5. A
            // negative end counts as 0, so the body is left at once.
            if (run.next >= static_cast<uint32_t>(std::max(repeat.end, 0))) {
                if (level.passes <= 1) {
                    level = PortEffectRepeat{};
                    --run.depth;
                } else {
                    --level.passes;
                    run.next = static_cast<uint16_t>(level.block + 1);
                }
                // Going round again tests the enclosing repeat too, as an inner and an outer body
                // may end at the same index.
                continue;
            }
        }
        if (run.next >= size) {
            return false;
        }
        const PortEffectBlock& block = (*list)[run.next];
        if (block.kind == kEffectRepeat) {
            if (run.depth < kEffectBlockDepth) {
                // The amount is held to 1 at least, so a repeat of 0 still makes one pass.
                run.levels[run.depth] =
                    PortEffectRepeat{run.next, static_cast<uint16_t>(std::clamp(block.amount, 1, 65535))};
                ++run.depth;
                ++run.next;
            } else {
                // A repeat nested too deeply is skipped with its whole body. The lower bound of
                // next + 1 makes sure the run moves forward even if end is too small.
                run.next = static_cast<uint16_t>(std::clamp<int32_t>(block.end, run.next + 1, 65535));
            }
            continue;
        }
        // Advanced before the block acts, so that a run stopped by a wait resumes at the block
        // after it.
        ++run.next;
        if (block.kind == kEffectWait) {
            run.wait = static_cast<uint16_t>(std::clamp(block.frames, 0, 65535));
            return true;
        }
        run_effect_block(run, block);
    }
    // The frame's iterations are used up, and position and levels stay in the run. An empty repeat
    // of 10000 passes, for instance, finishes in its third frame, as opening it and each pass cost
    // one iteration.
    return true;
}

void block_targets(const PortEffectRun& run, const PortEffectBlock& block, std::vector<CUnit*>& out) {
    out.clear();
    CUnit* at = living(block.at == 1 ? run.caster : run.target);
    // With a radius, the circle is centred on the unit if it still lives and on the run's stored
    // place if not, so an area effect still happens after its target dies.
    if (block.radius > 0) {
        const int32_t x = at != nullptr ? at->sprite->x : run.x;
        const int32_t y = at != nullptr ? at->sprite->y : run.y;
        units_in_circle(x, y, block.radius, run.player, block.targets, block.buildings, out);
        return;
    }
    // Only a run that never had a target turns to its caster. If it had one that has since died,
    // the list stays empty.
    if (block.at == 0 && run.target == 0) {
        at = living(run.caster);
    }
    if (at != nullptr && sprite_shown(at)) {
        out.push_back(at);
    }
}

void run_effect_block(const PortEffectRun& run, const PortEffectBlock& block) {
    std::vector<CUnit*> targets;
    int32_t             x = 0, y = 0;
    switch (block.kind) {
        case kEffectFire:
            fire_block(run, block);
            break;
        case kEffectDamage: {
            block_targets(run, block, targets);
            // This may be null when the caster died during the run; the damage still lands and is
            // credited to run.player.
            CUnit* attacker = living(run.caster);
            for (CUnit* u : targets) {
                int64_t part = 0;
                if (block.share != 0) {
                    const int32_t most = unit_max_hit_points(u);
                    // The share is a percentage of full life in whole points. A unit with 200
                    // points and a share of 25 gives 50, and an amount of 10 makes it 60. The
                    // upper bound keeps the later scaling by 256 within 32 bits.
                    part               = static_cast<int64_t>(most >> 8) * block.share / 100;
                }
                const int64_t damage = std::clamp<int64_t>(block.amount + part, 1, INT32_MAX / 256);
                effect_damage(u, static_cast<int32_t>(damage), block.damage_type, attacker, run.player);
            }
            break;
        }
        case kEffectHeal:
            block_targets(run, block, targets);
            for (CUnit* u : targets) {
                // Buildings are tested here because a block without a radius takes its unit from
                // block_targets without looking at block.buildings.
                if (alive(u) && (block.buildings || !is_building(u))) {
                    const int64_t life = static_cast<int64_t>(u->hit_points) + int64_t{block.amount} * 256;
                    unit_set_hit_points(u, static_cast<int32_t>(std::clamp<int64_t>(life, 0, INT32_MAX)));
                }
            }
            break;
        case kEffectEnergy:
            block_targets(run, block, targets);
            for (CUnit* u : targets) {
                if (units_dat.flags[u->unit_type] & kTypeSpellcaster) {
                    // Energy is kept in 256ths. The sum is made in 64 bits and clamped before it
                    // is narrowed, so a negative amount stops at 0 instead of wrapping round.
                    const int64_t energy = int64_t{u->energy} + int64_t{block.amount} * 256;
                    u->energy = static_cast<uint16_t>(std::clamp<int64_t>(energy, 0, unit_max_energy(u)));
                }
            }
            break;
        case kEffectStatus:
            block_targets(run, block, targets);
            for (CUnit* u : targets) {
                apply_status(u, block.ref, run.player);
            }
            break;
        case kEffectRemoveStatuses:
            // A named status the tables lost (a push took it away) ends nothing rather than every status.
            if (!block.status.empty() && block.ref < 0) {
                break;
            }
            block_targets(run, block, targets);
            for (CUnit* u : targets) {
                remove_statuses(u, block.status.empty() ? -1 : block.ref);
            }
            break;
        case kEffectSpawn: {
            block_place(run, block, &x, &y);
            std::vector<uint32_t> made;
            spawn_units_in_frame(block.ref, x, y, run.player, block.amount, &made);
            // A positive frame count gives a limited life to the units of this spawn alone; with 0
            // their timers are left untouched.
            if (block.frames > 0) {
                for (uint32_t index : made) {
                    if (CUnit* u = unit_by_index(index)) {
                        u->death_timer = static_cast<uint16_t>(std::min(block.frames, 65535));
                    }
                }
            }
            break;
        }
        case kEffectTeleport:
            teleport_block(run);
            break;
        case kEffectSound:
            // A sound named past the table is never played.
            if (block.ref >= 0 && static_cast<uint32_t>(block.ref) < sound_count) {
                block_place(run, block, &x, &y);
                play_sound_at_position(block.ref, true, pack_sound_position(x, y), 0);
            }
            break;
        case kEffectShow:
            if (block.ref >= 0 && block.ref < sprite_rows()) {
                block_place(run, block, &x, &y);
                show_thingy(block.ref, x, y, living(run.caster));
            }
            break;
        case kEffectScript:
            // The script receives ids, not pointers, so 0 stands for no target.
            scripts_block_script(block.call.c_str(), run.caster, run.target, run.x, run.y, run.order,
                                 run.player);
            break;
        default:
            break;
    }
}

void effect_damage(CUnit* unit, int32_t amount, int damage_type, CUnit* attacker, int player) {
    if (!alive(unit) || (unit->status & kUnitInvincible)) {
        return;
    }
    const bool independent = damage_type == kDamageIndependent;
    // From here damage is in 256ths of a point, the unit of hit points and shields, so the floor
    // of 128 is half a point.
    int64_t    d           = int64_t{amount} * 256;
    if (attacker != nullptr) {
        d = status_damage_dealt(attacker, static_cast<int32_t>(std::clamp<int64_t>(d, 0, INT32_MAX)));
    }
    d = std::max<int64_t>(
        status_damage_taken(unit, static_cast<int32_t>(std::clamp<int64_t>(d, 0, INT32_MAX))), 128);
    const int type   = unit->unit_type;
    int64_t   shield = 0;
    // Shields count only from one whole point up. For 10 points of damage (2560) against shield
    // upgrade 1 and 1024 of shields, with no status changes, 2304 remains, the shields absorb 1024
    // and 1280 goes on to armour.
    if (units_dat.shields_enabled[type] && unit->shields >= 256) {
        if (!independent) {
            const int64_t upgrade = int64_t{get_upgrade_level(unit->owner, kShieldUpgrade)} * 256;
            d                     = upgrade >= d ? 128 : d - upgrade;
        }
        shield = std::min<int64_t>(unit->shields, d);
        d -= shield;
    }
    if (!independent) {
        // Independent damage skips armour as it did the shield upgrade. In the same example,
        // armour of 1 takes 256 and leaves 1024.
        const int32_t armour =
            status_armor(unit, (units_dat.armor[type] + unit_armor_upgrade_level(unit)) * 256);
        d = std::max<int64_t>(0, d - armour);
    }
    // The multiplier for damage type and unit size applies only to what is left for hit points;
    // the shields' part was fixed before it.
    d = apply_damage_multiplier(static_cast<int32_t>(d), damage_type, units_dat.size[type]);
    if (shield > 0) {
        // A hit partly taken by shields may cost no hit points at all, whereas one that met no
        // shields costs at least half a point.
        unit_lose_hit_points(unit, static_cast<int32_t>(d), attacker, player, true);
        unit->shields -= static_cast<int32_t>(shield);
    } else {
        unit_lose_hit_points(unit, static_cast<int32_t>(std::max<int64_t>(d, 128)), attacker, player, true);
    }
}
