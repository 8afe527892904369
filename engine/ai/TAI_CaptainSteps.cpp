// The captain sweep and the steps of the captain states: each visited captain of a computer player recounts
// its strengths, picks its threats, lets its needs decay or rise and moves its army between regions.
#include <vector>

#include "ai/AiAttacks.h"
#include "ai/AiLevel.h"
#include "ai/AiTownRules.h"
#include "ai/AiTowns.h"
#include "ai/MilitaryStrength.h"
#include "ai/SAI_Banker.h"
#include "ai/Sai_path_areas.h"
#include "ai/TAI_Captain.h"
#include "motion/approx_distance.h"
#include "pathing/PathingData.h"
#include "sprites/unit_links.h"
#include "units/combat/CUnitTargeting.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/finder/UnitFinder.h"
#include "units/orders/CUnitCargo.h"
#include "units/races/CUnitBurrow.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"

namespace {

// Steps per frame for 8 players; the count grows with the players so a cycle always takes about 60 frames.
constexpr int     kStepsPer8Players = 333;
constexpr int32_t kGuardCallHalf    = 256;  // the square around a region's centre whose guards join an army
// An army of this many ground soldiers counts as a large attack: it stops waiting for stragglers.
constexpr int kLargeArmy = 20;
// Needs a fight keeps for a player that does not follow its scripts closely: the region is held at any cost.
constexpr uint16_t kFightNeed = 1000;

constexpr int kOrderBurrowedType  = 103;  // a burrowed unit of this type keeps its target rather than rise
constexpr int kOrderStrike        = 14;
constexpr int kOrderSoldierToPost = 157;
constexpr int kOrderSoldierMoving = 158;
constexpr int kOrderMorphing      = 106;
constexpr int kOrderBuildingMorph = 150;

constexpr uint16_t kNoRegion = kAiRegionNone;

// The cast holds because `link` is the first member of AiSoldier and a captain's list links
// soldier records only.
AiSoldier* next_of(const AiSoldier* s) {
    return reinterpret_cast<AiSoldier*>(s->link.next);
}

bool in_air(const CUnit* unit) {
    return (unit->status & kUnitInAir) != 0;
}

bool loaded(const CUnit* unit) {
    return (unit->status & kUnitInBuilding) != 0;
}

bool has_threat(const AiCaptain* c) {
    return c->air_threat != nullptr || c->ground_threat != nullptr;
}

// One threat that is no critter is enough. With only critters as threats a watching or helping
// captain does not go over to kCaptainFight, though choose_captain_targets may still set soldiers
// on them.
bool threat_is_not_wildlife(const AiCaptain* c) {
    return (c->air_threat != nullptr && !unit_is_critter(c->air_threat)) ||
           (c->ground_threat != nullptr && !unit_is_critter(c->ground_threat));
}

// The four states that mark an attack under way. captain_give_up sends such a captain to idle
// rather than lost, and launch_ready_attack starts nothing while one of the player's captains is
// in any of them.
bool is_attacking(int state) {
    return state == kCaptainAttack || state == kCaptainAttackLarge || state == kCaptainStage ||
           state == kCaptainAssault;
}

// The soldiers' units in list order, taken before an army is moved: moving changes the list.
std::vector<CUnit*> army_units(const AiCaptain* c) {
    std::vector<CUnit*> units;
    for (const AiSoldier* s = c->soldiers; s != nullptr; s = next_of(s)) {
        if (s->unit != nullptr) {
            units.push_back(s->unit);
        }
    }
    return units;
}

bool army_has_ground_unit(const AiCaptain* c) {
    for (const AiSoldier* s = c->soldiers; s != nullptr; s = next_of(s)) {
        if (s->unit != nullptr && !in_air(s->unit)) {
            return true;
        }
    }
    return false;
}

// Every soldier goes to its owner's captain of the region it stands in.
void scatter_army(AiCaptain* c) {
    for (CUnit* u : army_units(c)) {
        assign_soldier(captain_of_unit(u), u, true);
    }
}

void decay_needs(AiCaptain* c) {
    if ((c->flags & kCaptainKeepNeed) == 0) {
        note_captain_written(c);
        c->need_air    = decay_need(c->need_air, c->player);
        c->need_ground = decay_need(c->need_ground, c->player);
    }
}

bool base_unit_here_or_beside(int player, uint16_t region) {
    if (player_has_base_unit_at(player, region)) {
        return true;
    }
    const uint16_t* list  = nullptr;
    const int       count = region_neighbor_list(region, &list);
    for (int i = 0; i < count; ++i) {
        if (player_has_base_unit_at(player, list[i])) {
            return true;
        }
    }
    return false;
}

// The comparison uses the classic number of the type, so a type that classic_unit_type maps to one
// of these four counts as well. move_soldiers leaves such units behind unless take_casters is set.
bool is_spellcaster_type(int type) {
    const int classic = classic_unit_type(type);
    return classic == 9 || classic == 45 || classic == 46 || classic == 67;
}

// A soldier that is not fighting: its target is no enemy and it has no attacker to answer.
bool soldier_is_fighting(const CUnit* u) {
    const CUnit* target = u->order_target_unit;
    return (target != nullptr && unit_is_enemy_of_unit(u, target)) || u->auto_target != nullptr;
}

// Only a soldier that is both outside the region and not fighting holds the army up. One that is
// fighting elsewhere is not waited for, so a skirmish on the way does not delay the attack.
bool army_waits_for_stragglers(const AiCaptain* c) {
    for (const AiSoldier* s = c->soldiers; s != nullptr; s = next_of(s)) {
        const CUnit* u = s->unit;
        if (u != nullptr && !soldier_is_fighting(u) && unit_region(u) != c->region) {
            return true;
        }
    }
    return false;
}

// Strengths and threats are brought up to date even while hold_steps runs, and only the decisions
// after it wait. step_captain_record has already lowered the counter: a hold of 5 returns early on
// four steps and decides on the fifth.
void step_fight(AiCaptain* c) {
    const int  player = c->player;
    const bool script = ai_script_flag_set(player);
    recount_captain_strength(c);
    choose_captain_targets(c);
    if (c->hold_steps != 0) {
        return;
    }
    if (!script) {
        note_captain_written(c);
        uint16_t& need = region_is_inaccessible(c->region) ? c->need_ground : c->need_air;
        need           = std::max(need, kFightNeed);
    }
    if (!has_threat(c)) {
        // A player that does not follow its scripts closely always keeps watch over a region it
        // has cleared. The other kind does so only where it has a building or worker, and lets the
        // region go idle elsewhere.
        const bool watch = !script || player_has_base_unit_at(player, c->region);
        set_captain_state(c, watch ? kCaptainWatch : kCaptainIdle);
    } else if (!player_has_base_unit_at(player, c->region)) {
        captain_give_up(c);
    }
}

// The army stays while there is a threat it can get at. Otherwise it is handed to the captain of
// the next target's region, which takes over the same attack state, and this captain goes idle. It
// also goes idle when it has no soldiers or finds no target.
void step_attack(AiCaptain* c) {
    choose_captain_targets(c);
    if (c->soldiers != nullptr) {
        // The change to the large state uses up this step, so the army looks for its next target
        // on a later one at the earliest. With 19 ground soldiers the captain stays in
        // kCaptainAttack, with 20 it changes.
        if (c->state == kCaptainAttack && c->ground_soldiers >= kLargeArmy) {
            set_captain_state(c, kCaptainAttackLarge);
            return;
        }
        if (c->lead_soldier == nullptr) {
            choose_lead_soldier(c);
        }
        if (has_threat(c) && !army_is_stranded(c)) {
            return;  // the army fights here
        }
        if (CUnit* target = choose_next_target(c)) {
            AiCaptain* next = captain_at(c->player, unit_region(target));
            if (next != nullptr) {
                // c still has its attack state here, so `next` inherits it. c goes idle only after
                // the soldiers have moved.
                set_captain_state(next, c->state);
                move_soldiers(c, next, false, false, true);
            }
        }
    }
    set_captain_state(c, kCaptainIdle);
}

// The helper gathers its army at home until it matches the needs of the region it helps, then
// hands everything over and falls back to watching. A real threat in its own region comes first
// and turns it to fighting, and after a hit it may give up altogether.
void step_help(AiCaptain* c) {
    recount_captain_strength(c);
    choose_captain_targets(c);
    if ((c->flags & kCaptainAttacked) != 0 && captain_give_up(c)) {
        return;
    }
    AiCaptain* t = captain_at(c->player, c->target_region);
    if (c->priority != 50 && !has_threat(c) && (t == nullptr || !has_threat(t))) {
        note_captain_written(c);
        c->priority = 50;
    }
    if (threat_is_not_wildlife(c)) {
        set_captain_state(c, kCaptainFight);
        return;
    }
    if (t == nullptr) {
        return;
    }
    // Too weak an army waits for at most ten steps, with retry_count going from 0 to 10. On the
    // eleventh the test is passed over and the army leaves at whatever strength it has.
    if (c->retry_count < 10) {
        note_captain_written(c);
        ++c->retry_count;
        if (c->air_here < t->need_air || c->ground_here < t->need_ground) {
            return;
        }
    }
    set_captain_state(t, kCaptainFight);
    move_soldiers(c, t, true, true, false);
    set_captain_state(c, kCaptainWatch);
    // The hold is written after the state change and keeps step_fight from giving the region up
    // while the soldiers are still on their way.
    note_captain_written(t);
    t->hold_steps = 5;
}

// Whether the launch's attack list is matched by the player's ready units with an AI link.
bool attack_list_ready(int player) {
    const AiPlayer* r = ai_player(player);
    uint16_t        wanted[kAiAttackForceSize];
    int             open = 0;
    for (int i = 0; i < kAiAttackForceSize && r->attack_force[i] != 0; ++i) {
        const int type = r->attack_force[i] - 1;
        // Numbers from kNoUnitType up to the first mod type name no unit. They are dropped, as no
        // unit could ever fill them and the attack would wait for good.
        if (type < kNoUnitType || type >= kFirstModUnitType) {
            wanted[open++] = static_cast<uint16_t>(type);
        }
    }
    for (CUnit* u = first_player_unit(player); u != nullptr && open > 0; u = u->player_next) {
        const int type = u->unit_type;
        if (u->ai == nullptr || unit_is_dying(u) || (u->status & kUnitCompleted) == 0 ||
            (units_dat.ai_internal[type] & 0x1) != 0 || (units_dat.flags[type] & kTypeSubunit) != 0 ||
            u->order_id == kOrderMorphing || u->order_id == kOrderBuildingMorph ||
            orders_dat.use_weapon_targeting[u->order_id] != 0) {
            continue;
        }
        // A unit of type 30 is counted as type 5, so it fills an entry that asks for 5.
        const int counted = type == 30 ? 5 : type;
        for (int i = 0; i < open; ++i) {
            if (wanted[i] == counted) {
                // The filled entry is overwritten by the last open one and the list shrinks. With
                // {0, 5, 7} open, a unit of type 0 leaves {7, 5}. Order does not matter here, only
                // how many of each type are still open.
                wanted[i] = wanted[--open];
                break;
            }
        }
    }
    return open == 0;
}

}  // namespace

// --- the sweep ---

int32_t captain_sweep_length() {
    return captain_id_stride();
}

namespace {

// An idle captain with nothing at all: no soldiers, sums, needs, enemies, hold or pick, and no unit of its
// player in its region. Its step would write the zeros it holds: the sweep passes it by.
bool captain_has_nothing(const AiCaptain* c) {
    return c->state == kCaptainIdle && c->soldiers == nullptr && c->hold_steps == 0 &&
           (c->flags & kCaptainPicked) == 0 && c->ground_here == 0 && c->air_here == 0 &&
           c->ground_total == 0 && c->air_total == 0 && c->need_air == 0 && c->need_ground == 0 &&
           c->enemy_air == 0 && c->enemy_ground == 0 && !own_units_may_stand_in(c->player, c->region);
}

void step_captain_record(AiCaptain* c) {
    // Units the AI must leave alone are dropped before anything is counted, so that they add
    // nothing to the strengths and get no orders below. The loop runs over a copy, because
    // forgetting a unit takes its record out of the list.
    for (CUnit* u : army_units(c)) {
        if (ai_excluded_unit(u)) {
            ai_forget_unit(u);
        }
    }
    note_captain_written(c);
    c->flags = static_cast<uint8_t>(c->flags & ~kCaptainPicked);
    if (c->hold_steps != 0) {
        --c->hold_steps;
    }
    switch (c->state) {
        case kCaptainIdle:
            recount_captain_strength(c);
            decay_needs(c);
            break;
        case kCaptainDefend:
        case kCaptainWatch:
            recount_captain_strength(c);
            choose_captain_targets(c);
            // The needs decay in this step even when the captain has just turned to fighting.
            if (threat_is_not_wildlife(c)) {
                set_captain_state(c, kCaptainFight);
            }
            decay_needs(c);
            break;
        case kCaptainFight:
            step_fight(c);
            break;
        case kCaptainHelp:
            step_help(c);
            break;
        case kCaptainAttack:
        case kCaptainAttackLarge:
            step_attack(c);
            break;
        case kCaptainLost:
            captain_help_step(c);
            break;
        case kCaptainStage:
        case kCaptainAssault:
            captain_attack_step(c);
            break;
        default:
            break;  // a state nothing sets
    }
}

}  // namespace

void step_captains() {
    const int     players = ai_players_in_play();
    // Multiplying before dividing keeps the remainder small for odd player counts. Eight players
    // get 333 steps, and 8 x 2,499 / 333 is about 60 frames. 65 players get 2,705 steps, and 65 x
    // 2,499 / 2,705 is again about 60.
    const int     steps   = players * kStepsPer8Players / 8;
    const int32_t length  = captain_sweep_length();
    const int32_t count   = captain_count();
    open_own_unit_census();
    // The swept player's array, asked again only when the sweep moves on to the next player.
    int        swept    = -1;
    AiCaptain* captains = nullptr;
    for (int i = 0; i < steps; ++i) {
        const int player = captain_sweep.player;
        if (player != swept) {
            swept    = player;
            // Players that are not computers keep a null array, yet their slots still use up
            // steps. The rhythm of the cycle therefore does not depend on how many computer
            // players there are.
            captains = ai_is_computer_slot(player) ? captain_array_of(player) : nullptr;
        }
        const int32_t region = captain_sweep.region;
        if (captains != nullptr && region >= 0 && region < count && !captain_has_nothing(&captains[region])) {
            step_captain_record(&captains[region]);
        }
        if (++captain_sweep.region < length) {
            continue;
        }
        // Later rounds begin at region 1, because record 0 belongs to no region.
        captain_sweep.region = 1;
        captain_sweep.player = captain_sweep.player + 1 < players ? captain_sweep.player + 1 : 0;
        // Enemy sums are recounted at the wrap to player 0, so all players of one cycle work from
        // the same recount.
        if (captain_sweep.player == 0) {
            recount_enemy_strength();
        }
        // The launch is tried once per cycle for each such player, as the sweep reaches it and
        // before its captains are stepped.
        if (ai_is_computer_slot(captain_sweep.player) && !ai_script_flag_set(captain_sweep.player)) {
            launch_ready_attack(captain_sweep.player);
        }
    }
    close_own_unit_census();
}

// Unlike the sweep, this steps the captain without asking whether the player is a computer or the
// captain has anything to do. Region 0 and regions outside the array do nothing.
void step_captain(int player, int region) {
    if (AiCaptain* c = captain_at(player, region)) {
        step_captain_record(c);
    }
}

// Without the script flag a need of 1,000 goes 700, 400, 100, 0 in four steps. With it the loss
// shrinks with the need: 1,001 becomes 988, 1,000 becomes 994, 200 becomes 198, and 2 or less
// becomes 0. No branch can run below zero.
uint16_t decay_need(uint16_t need, int player) {
    if (!ai_script_flag_set(player)) {
        return need > 300 ? static_cast<uint16_t>(need - 300) : 0;
    }
    if (need > 1000) {
        return static_cast<uint16_t>(need - 13);
    }
    if (need > 200) {
        return static_cast<uint16_t>(need - 6);
    }
    if (need > 2) {
        return static_cast<uint16_t>(need - 2);
    }
    return 0;
}

// --- the states' parts ---

namespace {

// A burrowed soldier rises to fight: order 156 follows when nothing else is queued. The burrowed attacker
// that already has a target fights from below and stays.
bool rise_to_fight(CUnit* u) {
    // Answering false makes ai_burrowed_unit_check answer false too, so the unit goes on searching
    // for targets where it lies.
    if (u->unit_type == kOrderBurrowedType && u->order_target_unit != nullptr) {
        return false;
    }
    // The unburrowing comes first, because the queue is tested for what is left after it. An order
    // already waiting there is kept and runs instead of the idle one.
    unit_unburrow(u);
    if (u->order_queue_head == nullptr) {
        queue_unit_order_plain(u, kOrderComputerIdle, false);
    }
    return true;
}

}  // namespace

bool ai_burrowed_unit_check(CUnit* u) {
    // The kind is tested before the link is read as an AiSoldier, since other kinds of link do not
    // have a captain field there.
    if (u == nullptr || u->ai == nullptr || u->ai->kind != kAiLinkSoldier ||
        (u->status & kUnitBurrowed) == 0) {
        return false;
    }
    const AiSoldier* s = reinterpret_cast<const AiSoldier*>(u->ai);
    const AiCaptain* c = s->captain;
    if (c == nullptr || !has_threat(c) || (u->status & kUnitOrderLock) != 0) {
        return false;
    }
    if (!unit_can_attack_unit(u, c->ground_threat, true) && !unit_can_attack_unit(u, c->air_threat, true)) {
        return false;
    }
    return rise_to_fight(u);
}

// The threat slots are refreshed for the region first, and only then are soldiers given orders.
// Most steps of the state machine call this before they ask has_threat, so that they do not decide
// on threats from an earlier step.
void choose_captain_targets(AiCaptain* c) {
    if (c == nullptr) {
        return;
    }
    note_captain_written(c);
    region_threat_targets(c->player, c->region, &c->air_threat, &c->ground_threat);
    // The slots may just have been filled, so the region is noted as one that can hold unit
    // pointers. Without a note, forgetting a unit could miss a slot that still names it.
    add_unit_slots_region(c->player, c->region);
    if (!has_threat(c)) {
        return;
    }
    for (AiSoldier* s = c->soldiers; s != nullptr; s = next_of(s)) {
        CUnit* u = s->unit;
        // A soldier counts only while its unit's AI link points back at this very record.
        // Buildings and units whose orders are locked cannot be sent anywhere and are passed over.
        if (u == nullptr || u->ai != &s->link || (units_dat.flags[u->unit_type] & kTypeBuilding) != 0 ||
            (u->status & kUnitOrderLock) != 0) {
            continue;
        }
        // Soldiers already on one of the two threats, or under orders 14, 157 or 158, are left to
        // finish, and so are transports.
        const CUnit* target = u->order_target_unit;
        if ((target != nullptr && (target == c->air_threat || target == c->ground_threat)) ||
            u->order_id == kOrderStrike || u->order_id == kOrderSoldierToPost ||
            u->order_id == kOrderSoldierMoving || unit_is_transport(u)) {
            continue;
        }
        if (!unit_can_attack_unit(u, c->ground_threat, true) &&
            !unit_can_attack_unit(u, c->air_threat, true)) {
            continue;
        }
        if ((u->status & kUnitBurrowed) != 0) {
            rise_to_fight(u);
        } else if (target == nullptr) {
            // Only a soldier without a target gets the idle order. One that is busy with some
            // other target keeps it.
            order_unit(u, kOrderComputerIdle);
        }
    }
}

void ai_retarget(CUnit* unit, CUnit* target) {
    if (!unit_is_mobile_soldier(unit)) {
        return;
    }
    // The link is used without a null test, which relies on unit_is_mobile_soldier having accepted
    // the unit.
    AiCaptain* c = soldier_of(unit)->captain;
    choose_captain_targets(c);
    // The ground threat is tried before the air threat. The present target is passed over, as it
    // is the one the soldier cannot reach.
    for (CUnit* threat : {c->ground_threat, c->air_threat}) {
        if (threat != nullptr && threat != target && unit_can_attack_unit(unit, threat, true) &&
            unit_in_weapon_range(unit, threat)) {
            unit_attack_target(unit, threat, false, false);
            return;
        }
    }
}

bool captain_give_up(AiCaptain* c) {
    // Falling short in one kind is enough to give up, and a surplus in the other does not make up
    // for it: needs of 100 air and 0 ground with 99 air and 500 ground here still fail. A captain
    // with no needs never gives up.
    if (c == nullptr || (c->air_here >= c->need_air && c->ground_here >= c->need_ground)) {
        return false;
    }
    const int  player = c->player;
    const bool script = ai_script_flag_set(player);
    // Only the head of the list, the newest soldier, decides this exception.
    if (!script && c->soldiers != nullptr && c->soldiers->unit != nullptr &&
        (c->soldiers->unit->unit_type == 32 || c->soldiers->unit->unit_type == 37)) {
        return false;
    }
    // Lost makes later steps ask a neighbour for help. Idle drops the region without that, which
    // suits an attacker and a script player that still has a base unit here or next door.
    int next = kCaptainLost;
    if ((script && base_unit_here_or_beside(player, c->region)) || is_attacking(c->state)) {
        next = kCaptainIdle;
    }
    set_captain_state(c, next);
    scatter_army(c);
    return true;
}

// Nothing is sent from here: the chosen neighbour is put into the help state with this region as
// its target, and its own step_help does the rest. If no neighbour fits, this captain stays lost
// and asks again on its next step.
void captain_help_step(AiCaptain* c) {
    if (c == nullptr) {
        return;
    }
    const int  player = c->player;
    const bool script = ai_script_flag_set(player);
    recount_captain_strength(c);
    choose_captain_targets(c);
    if (!has_threat(c)) {
        decay_needs(c);
    }
    const uint16_t* list  = nullptr;
    // An inaccessible region needs the full neighbour list, as its helpers have to come from
    // regions the ordinary list may leave out.
    const int       count = region_is_inaccessible(c->region) ? region_neighbor_list_all(c->region, &list)
                                                              : region_neighbor_list(c->region, &list);
    for (int i = 0; i < count; ++i) {
        const AiCaptain* n = captain_at(player, list[i]);
        if (n != nullptr && n->state == kCaptainHelp && n->target_region == c->region) {
            return;  // a neighbour is on its way
        }
    }
    const AiTown*  town      = first_town(player);
    const uint16_t town_from = town != nullptr ? region_at(town->centre_x, town->centre_y) : 0;
    AiCaptain*     largest   = nullptr;
    AiCaptain*     second    = nullptr;
    for (int i = 0; i < count; ++i) {
        AiCaptain* n = captain_at(player, list[i]);
        // A helper must have no threat of its own and no other task. For a script player an idle
        // neighbour does not count, and once the player has a town the way from it to the helper
        // must be clear.
        if (n == nullptr || n->region == 0 || has_threat(n) ||
            !(n->state == kCaptainIdle || n->state == kCaptainDefend || n->state == kCaptainWatch) ||
            (script && n->state == kCaptainIdle) ||
            (town != nullptr && !ai_route_is_clear(player, town_from, n->region))) {
            continue;
        }
        if (largest == nullptr || region_size(n->region) > region_size(largest->region)) {
            largest = n;
        } else if (second == nullptr || region_size(n->region) > region_size(second->region)) {
            second = n;
        }
    }
    // `second` wins over `largest` when both are set: sizes 30 and then 20 send the neighbour of
    // size 20. It is filled only by a candidate that comes after the current largest and does not
    // beat it, so the order of the list matters.
    AiCaptain* chosen = second != nullptr ? second : largest;
    if (chosen != nullptr) {
        note_captain_written(chosen);
        chosen->target_region = c->region;
        set_captain_state(chosen, kCaptainHelp);
    }
}

void captain_attack_step(AiCaptain* c) {
    if (c == nullptr) {
        return;
    }
    const int player = c->player;
    recount_captain_strength(c);
    choose_captain_targets(c);
    if ((c->flags & kCaptainAttacked) != 0 && captain_give_up(c)) {
        return;
    }
    // A ground army in an inaccessible region cannot march out, so it never waits to be complete.
    // It takes the second half of the step and looks for another target.
    const bool cut_off = army_has_ground_unit(c) && region_is_inaccessible(c->region);
    if (!cut_off && !army_is_stranded(c)) {
        // Once the timer is due, both waits are skipped and the army leaves with whoever is there.
        if (attack_timer_due(player) == 0) {
            uint16_t missing[kAiAttackForceSize];
            if (missing_attack_units(c, true, missing) > 0 || army_waits_for_stragglers(c)) {
                return;
            }
        }
        if (c->target_region != 0) {
            if (AiCaptain* t = captain_at(player, c->target_region)) {
                set_captain_state(t, kCaptainAttack);
                move_soldiers(c, t, false, false, true);
            }
        }
        set_captain_state(c, kCaptainIdle);
        return;
    }
    // Going idle before the search matters: choose_next_target prefers regions whose captain is
    // idle, so enemies in this very region now qualify. The soldiers stay in the list and can
    // still be examined and moved.
    set_captain_state(c, kCaptainIdle);
    CUnit*     target = choose_next_target(c);
    AiCaptain* next   = target != nullptr ? captain_at(player, unit_region(target)) : nullptr;
    if (next != nullptr) {
        set_captain_state(next, kCaptainAssault);
        move_soldiers(c, next, false, false, true);
    } else {
        scatter_army(c);
    }
}

// The newest soldier stands for the whole army: if it can reach the centre of the region, the army
// is not stranded. An empty army, one of flyers only, or a player with transport never is.
bool army_is_stranded(const AiCaptain* c) {
    if (c == nullptr || c->soldiers == nullptr || !army_has_ground_unit(c) ||
        has_transport_means(c->player)) {
        return false;
    }
    const CUnit* first = c->soldiers->unit;
    int32_t      x     = 0;
    int32_t      y     = 0;
    region_center_xy(c->region, &x, &y);
    return first != nullptr && !unit_can_reach_point(first, x, y);
}

CUnit* choose_next_target(const AiCaptain* c) {
    if (c == nullptr || c->soldiers == nullptr) {
        return nullptr;
    }
    const int player        = c->player;
    // The two gun flags start true and fall as soon as one soldier has such a weapon, so a target
    // is ruled out only if nobody in the army can hit it.
    bool      no_ground_gun = true;
    bool      no_air_gun    = true;
    bool      ground_army   = false;
    for (const AiSoldier* s = c->soldiers; s != nullptr; s = next_of(s)) {
        if (s->unit == nullptr) {
            continue;
        }
        const CUnit* holder = unit_weapon_holder(s->unit);
        no_ground_gun       = no_ground_gun && unit_ground_weapon(holder) == kNoWeapon;
        no_air_gun          = no_air_gun && unit_air_weapon(holder) == kNoWeapon;
        ground_army         = ground_army || !in_air(s->unit);
    }
    const CUnit* first     = c->soldiers->unit;
    const bool   transport = ground_army && has_transport_means(player);
    // With transport every place counts as reachable. Otherwise the newest soldier answers for the
    // army.
    auto         reachable = [&](const CUnit* u) {
        return first == nullptr || transport || unit_can_reach_point(first, u->position_x, u->position_y);
    };
    int32_t cx = 0;
    int32_t cy = 0;
    region_center_xy(c->region, &cx, &cy);
    CUnit*  fallback      = nullptr;
    CUnit*  building      = nullptr;
    CUnit*  other         = nullptr;
    int32_t building_dist = 0;
    int32_t other_dist    = 0;
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (unit_is_dying(u) || !unit_is_enemy_of(player, u)) {
            continue;
        }
        const uint16_t   region = unit_region(u);
        const AiCaptain* there  = captain_at(player, region);
        if (there == nullptr) {
            continue;
        }
        // A region whose captain is already busy yields only a fallback, and the last such unit
        // found replaces any earlier one. A unit in an idle region becomes the fallback only while
        // there is none.
        if (there->state != kCaptainIdle) {
            fallback = u;
            continue;
        }
        const int type = u->unit_type;
        if (type >= 194 && type <= 199) {
            continue;
        }
        if (fallback == nullptr) {
            fallback = u;
        }
        // An army of flyers only passes over these four types, while an army with ground units has
        // to be able to get to the target instead.
        if (!ground_army) {
            if (type == 124 || type == 125 || type == 144 || type == 162) {
                continue;
            }
        } else if (region_is_inaccessible(region) || !reachable(u)) {
            continue;
        }
        if (in_air(u) ? no_air_gun : no_ground_gun) {
            continue;
        }
        // Distance is measured from the centre of the captain's region, not from where the
        // soldiers stand.
        const int32_t d = approx_distance(cx, u->position_x, cy, u->position_y);
        if ((u->status & kUnitGroundedBuilding) != 0) {
            if (building == nullptr || d < building_dist) {
                building      = u;
                building_dist = d;
            }
        } else if (other == nullptr || d < other_dist) {
            other      = u;
            other_dist = d;
        }
    }
    // A grounded building wins at any distance: one 900 away is taken before a unit 100 away.
    if (building != nullptr) {
        return building;
    }
    if (other != nullptr) {
        return other;
    }
    // The fallback was noted before the tests of reach, so a ground army has to pass them here.
    // Weapons are not tested for it.
    if (fallback != nullptr && ground_army &&
        (region_is_inaccessible(unit_region(fallback)) || !reachable(fallback))) {
        return nullptr;
    }
    return fallback;
}

void move_soldiers(AiCaptain* from, AiCaptain* to, bool call_guards, bool take_casters, bool loaded_rule) {
    if (from == nullptr || to == nullptr) {
        return;
    }
    // The detector goes along only if the receiving captain has none, and leaves the old slot so
    // that two captains do not claim it.
    if (to->detector == nullptr && from != to) {
        note_captain_written(to);
        to->detector = from->detector;
        note_captain_written(from);
        from->detector = nullptr;
    }
    add_unit_slots_region(to->player, to->region);
    const bool script = ai_script_flag_set(from->player);
    for (CUnit* u : army_units(from)) {
        // Units skipped here remain soldiers of `from`, which can therefore still have an army
        // after the move.
        if ((!take_casters && is_spellcaster_type(u->unit_type)) || (loaded(u) && loaded_rule && !script)) {
            continue;
        }
        assign_soldier(to, u, true);
    }
    if (!call_guards) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    region_center_xy(to->region, &x, &y);
    std::vector<CUnit*> guards;
    CUnit**             found = find_units_in_rect(
                    FinderRect{x - kGuardCallHalf, y - kGuardCallHalf, x + kGuardCallHalf, y + kGuardCallHalf});
    // The result ends with a null entry. Guards are copied out first, because the list is given
    // back by finder_pop_result before any of them changes its link.
    for (CUnit** at = found; *at != nullptr; ++at) {
        CUnit* u = *at;
        // The square is 512 wide and can reach into neighbouring regions, so the region is
        // compared as well.
        if (u->owner == to->player && ai_record_kind(u) == kAiLinkGuard && !loaded(u) &&
            unit_region(u) == to->region) {
            guards.push_back(u);
        }
    }
    finder_pop_result();
    for (CUnit* u : guards) {
        // The guard link has to go before the unit can take a soldier link, as a unit has one AI
        // link.
        ai_forget_unit(u);
        assign_soldier(to, u, true);
    }
}

// Every condition is checked before anything is changed, so a launch that falls through leaves the
// captains as they were and does not use up the counter.
void launch_ready_attack(int player) {
    if (!counted_attack_allowed(player) || !attack_list_ready(player)) {
        return;
    }
    for (int32_t r = 1; r < captain_count(); ++r) {
        const AiCaptain* c = captain_at(player, r);
        if (c != nullptr && is_attacking(c->state)) {
            return;
        }
    }
    const int area = ai_nearest_area(player, 0, 0);
    if (area <= 0) {
        return;
    }
    // kNoRegion marks that no staging region was found, and it is tested before captain_at is
    // asked for one.
    uint16_t       staging = kNoRegion;
    const uint16_t start   = region_at(area_x(area), area_y(area));
    const uint16_t target  = ai_nearest_enemy_area(player, start, &staging);
    AiCaptain*     stage   = staging != kNoRegion ? captain_at(player, staging) : nullptr;
    if (target == kNoRegion || stage == nullptr || captain_at(player, target) == nullptr) {
        return;
    }
    set_gathering_captain(player, staging, true);
    set_captain_state(stage, kCaptainStage);
    note_captain_written(stage);
    // The target is written after the state change. captain_attack_step later reads it to know
    // where the gathered army goes, and takes 0 as no target.
    stage->target_region = target;
    use_attack_counter(player);
}
