/*
 * Keeps a binary max-heap of things to make for each player, together with the minerals, gas and
 * supply that those requests reserve. The ai_request_* functions reserve a cost and push an entry,
 * the top_request_* functions show the entry of highest priority, and ai_request_done or
 * ai_request_drop takes it off and releases its cost. manage_towns compares town task lists with
 * what the player has, requests the gap, then asks for supply and defence buildings. The
 * reservations also steer the workers: resource_shares turns them into a gas percentage, which
 * assign_town_jobs applies. ai_worker_step runs that for one player per call and then decides
 * whether to expand.
 */
#include "ai/AiRequests.h"

#include "ai/AiLevel.h"
#include "ai/AiRegionOperations.h"
#include "ai/AiReinforce.h"
#include "ai/AiScript.h"
#include "ai/AiScriptActions.h"
#include "ai/AiTownRules.h"
#include "ai/AiTowns.h"
#include "ai/AiUnitOrders.h"
#include "ai/SAI_Banker.h"
#include "ai/Sai_path_areas.h"
#include "ai/TAI_Captain.h"
#include "base/player_slot.h"
#include "pathing/PathingData.h"
#include "port/data/port_mutator_game.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitOrders.h"
#include "units/economy/CUnitProduction.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "units/tech/TechState.h"

namespace {

// Morphed types whose requests also ask for the units they are made from; their own requests only pop.
struct MorphBase {
    int type;
    int base;
    // Base units asked for with one morph request: a request for type 68 brings two for type 67.
    int count;
};
// Looked up by type and the search stops at the first match, so a type may have one row only; a
// base such as 43 may serve several.
constexpr MorphBase kMorphBases[] = {{44, 43, 1}, {62, 43, 1}, {63, 61, 2}, {68, 67, 2}, {103, 38, 1}};

bool is_morph_id(int id) {
    for (const MorphBase& m : kMorphBases) {
        if (m.type == id) {
            return true;
        }
    }
    return false;
}

constexpr uint16_t kFlagPending = 0x0040;  // kAiCaptainRequestsMade
// A building hit keeps the towns from asking for buildings this many game seconds.
constexpr uint32_t kBuildingHitPause = 30;
// The priority of a supply building asked for when almost none is free; it passes the building-hit pause.
constexpr int kUrgentSupplyPriority = 140;
// The usual supply request; unlike the urgent one it is held back by the building-hit pause.
constexpr int kSupplyPriority       = 120;
// Higher than both supply priorities, so the hall of a player short of minerals goes ahead of
// supply.
constexpr int kTownHallPoorPriority = 150;
constexpr int kGasFirstPriority     = 90;
constexpr int kGasMorePriority      = 80;

// The orders of a unit researching a tech and upgrading.
constexpr int kOrderResearchTech = 75;
constexpr int kOrderUpgrade      = 76;
// The psionic race's supply unit: while one is warping in, supply is planned from the free supply alone.
constexpr int kTypePsionicSupply = 156;

struct Cost {
    int32_t minerals = 0;
    int32_t gas      = 0;
    int32_t supply   = 0;
};

// Every kind other than upgrade and tech is priced from the unit table. An id outside that table
// costs nothing, so reserving or releasing it changes nothing.
Cost request_cost(int player, int kind, int id) {
    Cost c;
    if (kind == kRequestUpgrade) {
        upgrade_next_cost(player, id, &c.minerals, &c.gas);
    } else if (kind == kRequestTech) {
        tech_cost(id, &c.minerals, &c.gas);
    } else if (id >= 0 && id < unit_type_count()) {
        unit_type_cost(id, &c.minerals, &c.gas, &c.supply);
    }
    return c;
}

// Adds to the reservations only; the caller pushes the entry itself. finish_top looks the cost up
// through the same request_cost when the entry leaves.
void reserve(int player, int kind, int id) {
    const Cost c = request_cost(player, kind, id);
    AiPlayer*  r = ai_player(player);
    r->reserved_minerals += c.minerals;
    r->reserved_gas += c.gas;
    r->reserved_supply += c.supply;
}

// The worker flag is tested before the add-on flag, and whatever has neither counts as a building.
// The type indexes the table unchecked, so it must be a valid unit type.
int building_request_kind(int type) {
    const uint32_t flags = units_dat.flags[type];
    if ((flags & kTypeWorker) != 0) {
        return kRequestWorker;
    }
    if ((flags & kTypeAddon) != 0) {
        return kRequestAddOn;
    }
    return kRequestBuilding;
}

// Subtraction that stops at 0: 100 less 150 gives 0, so releasing more than is reserved can't
// leave a negative reservation.
int32_t clamp_down(int32_t value, int32_t by) {
    const int32_t left = value - by;
    return left < 0 ? 0 : left;
}

// Removes the root of the heap. The heap must not be empty, since a count of 0 would wrap to 255;
// finish_top checks this first.
void pop_top(AiPlayer* r) {
    r->request_count = static_cast<uint8_t>(r->request_count - 1);
    const int n      = r->request_count;
    if (n == 0) {
        return;
    }
    // The last entry fills the hole at the root and then sinks until no child outranks it.
    r->requests[0] = r->requests[n];
    if (n == 1) {
        return;
    }
    int h = 0;
    for (;;) {
        const int left  = 2 * h + 1;
        const int right = 2 * h + 2;
        if (left >= n) {
            return;
        }
        int child = left;
        // The child of higher priority has to move up, or it would end above a sibling that
        // outranks it. On a tie the right one is taken.
        if (right < n && r->requests[right].priority >= r->requests[left].priority) {
            child = right;
        }
        if (r->requests[h].priority >= r->requests[child].priority) {
            return;
        }
        const AiRequest kept = r->requests[h];
        r->requests[h]       = r->requests[child];
        r->requests[child]   = kept;
        h                    = child;
    }
}

// Served or dropped: the top's costs come off the reservations (and with `spent`, off the budget).
void finish_top(int player, bool spent) {
    AiPlayer* r = ai_player(player);
    if (r->request_count == 0) {
        return;
    }
    // This refers to slot 0 itself, which pop_top overwrites, so the costs have to be read before
    // the pop.
    const AiRequest& top = r->requests[0];
    if (!is_morph_id(top.id)) {
        // The cost is looked up again rather than kept in the entry. If it has changed since the
        // request, for instance for an upgrade's next level, the amount released differs from the
        // amount reserved, and the clamp holds the rest at 0.
        const Cost c         = request_cost(player, top.kind, top.id);
        r->reserved_minerals = clamp_down(r->reserved_minerals, c.minerals);
        r->reserved_gas      = clamp_down(r->reserved_gas, c.gas);
        r->reserved_supply   = clamp_down(r->reserved_supply, c.supply);
        if (spent) {
            // The budget is not clamped and may fall below 0; ai_budget_covers then still lets
            // through a request that needs none of that resource.
            r->budget_minerals -= c.minerals;
            r->budget_gas -= c.gas;
            r->budget_supply -= c.supply;
        }
    }
    pop_top(r);
}

int32_t player_minerals_now(int player) {
    const int32_t* m = player_minerals_entry(player_minerals, player);
    return m == nullptr ? 0 : *m;
}

int32_t player_gas_now(int player) {
    const int32_t* g = player_gas_entry(player_gas, player);
    return g == nullptr ? 0 : *g;
}

// The race whose types race_unit_type gives the player (the human race for a slot without a known race).
int player_race(int player) {
    const PlayerSlot* slot = get_player_slot(player_slots, player);
    return slot != nullptr && slot->race < 3 ? slot->race : 1;
}

// An upgrade's levels done, with those in research by the player's live units.
int upgrade_have(int player, int upgrade) {
    // With level 1 done and level 2 in research this gives 2, so a task that wants two levels asks
    // for nothing more.
    int n = get_upgrade_level(player, upgrade);
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        if (!unit_is_dead(u) && u->order_id == kOrderUpgrade &&
            u->variant1.building.upgrade_in_research == upgrade) {
            ++n;
        }
    }
    return n;
}

int tech_have(int player, int tech) {
    if (get_tech_researched(player, tech) != 0) {
        return 1;
    }
    // Research under way counts as had, which keeps the tech from being requested again at every
    // town step until it is finished.
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        if (u->order_id == kOrderResearchTech && u->variant1.building.tech_in_research == tech) {
            return 1;
        }
    }
    return 0;
}

// The town's tasks turned into requests for what they miss (step 2c of the town step).
void request_town_tasks(int player, AiTown* town, int* research_counter) {
    AiPlayer*     r      = ai_player(player);
    const int     worker = race_unit_type(player, kRoleWorker);
    const int     hall   = race_unit_type(player, kRoleTownHall);
    const bool    script = ai_script_flag_set(player);
    const int32_t money  = player_minerals_now(player);
    // The task list ends at the first entry with a count of 0; entries after it are not read.
    for (const TownTask& task : town->tasks) {
        const int count = town_task_count(task);
        if (count == 0) {
            break;
        }
        const int kind = town_task_kind(task);
        const int id   = task.id;
        int       have = 0;
        if (kind == kTownTaskUnit) {
            // While the town is in danger its unit and building tasks wait, but upgrades and techs
            // are still requested.
            if (town->danger_countdown != 0) {
                continue;
            }
            // A building only a worker of this town can place waits for the town's first worker: asked for
            // before, it would stay on top of the heap over the worker the town needs and everything else.
            if (town->first_worker == nullptr && building_request_kind(id) == kRequestBuilding &&
                building_needs_worker(id)) {
                continue;
            }
            // A task counts either over the whole player or in this town alone. In the second case
            // each town with the task wants its own number.
            have = town_task_whole_player(task) ? static_cast<int>(player_unit_count(id, player))
                                                : town_unit_count(town, id, false);
        } else if (kind == kTownTaskUpgrade) {
            have = upgrade_have(player, id);
        } else {
            have = tech_have(player, id);
        }
        int want = count;
        // A worker task never asks for more than the town has work for: a task of 20 with 12
        // wanted and 9 present makes 3 requests.
        if (kind == kTownTaskUnit && id == worker && want > town->wanted_workers) {
            want = town->wanted_workers;
        }
        // One heap entry for each missing piece; when the player has as many as wanted or more,
        // the loop does not run.
        for (int missing = want - have; missing > 0; --missing) {
            int priority = task.priority;
            if (kind != kTownTaskUnit && script) {
                // manage_towns sets this flag before it walks the towns, so it survives the step
                // only if no town of a script player misses an upgrade or tech.
                r->flags = static_cast<uint16_t>(r->flags & ~kAiResearchDone);
                // Spreads script research over falling priorities in the order it is found. The
                // counter runs on across all towns of the step: three missing techs of priority 50
                // get 50, 49 and 48. Once the counter exceeds a task's priority the request gets
                // 0, as a negative value would wrap to a high one in the heap's 8-bit field.
                if (*research_counter <= priority) {
                    priority -= *research_counter;
                    ++*research_counter;
                } else {
                    priority = 0;
                }
            } else if (kind == kTownTaskUnit && id == hall && !script && money < 600) {
                priority = kTownHallPoorPriority;
            }
            ai_request_for_town(player, town, kind, id, priority);
        }
    }
}

// Step 2d: a gas building for a free gas source of the town.
void request_town_gas(int player, AiTown* town) {
    const bool swarm_hall = race_unit_type(player, kRoleTownHall) == 131;
    // Needs at least two workers, so that one is left when a gas building is placed. A single
    // worker is enough if the town has a main building and the race's hall is type 131.
    if (!(town->worker_count > 1 ||
          (town->worker_count == 1 && town->main_building != nullptr && swarm_hall))) {
        return;
    }
    int minerals_share = 0;
    int gas_share      = 0;
    resource_shares(player, &minerals_share, &gas_share);
    // With no gas share there is no reason to build for gas, unless the town has no minerals to
    // mine either.
    if (gas_share == 0 && town->mineral_unit != nullptr) {
        return;
    }
    const bool working = town_gas_site(town, 3, 1) != nullptr;
    const bool free    = town_gas_site(town, 1, 1) != nullptr;
    const int  gas     = race_unit_type(player, kRoleGasBuilding);
    // A further gas building waits until the town is well staffed (its wanted number or 15
    // workers) and 500 minerals are in stock. The first one, below, is asked for without these
    // conditions and at a higher priority.
    if (working && free) {
        if ((town->worker_count >= town->wanted_workers || town->worker_count >= 15) &&
            player_minerals_now(player) >= 500) {
            ai_request_building(player, town, gas, kGasMorePriority);
        }
    } else if (!working && free) {
        ai_request_building(player, town, gas, kGasFirstPriority);
    }
}

int32_t supply_of(int type) {
    int32_t provided = units_dat.supply_provided[type];
    if (game_mutators_on()) {
        provided = boosted_supply(provided);
    }
    return provided;
}

}  // namespace

// --- the heap ---

void ai_request(int player, int kind, int id, int priority, void* data) {
    // Pushes the entry without reserving its cost; the functions below call reserve first. Only
    // unit, guard, worker and free requests are held to the type limits, so buildings, add-ons,
    // upgrades and techs pass. Priority is stored in 8 bits and must lie within 0 to 255.
    AiPlayer* r = ai_player(player);
    if ((kind == kRequestUnit || kind == kRequestGuard || kind == kRequestWorker || kind == kRequestFree) &&
        id >= 0 && id < kAiTypeLimits && type_limit_reached(player, id)) {
        return;
    }
    int at = r->request_count;
    // When the heap is full the new entry replaces the one in the last slot. That slot is a leaf,
    // so moving the new entry up from there is enough to restore the order.
    if (at >= kAiRequestSlots) {
        at = kAiRequestSlots - 1;
    } else {
        r->request_count = static_cast<uint8_t>(at + 1);
    }
    r->requests[at] = AiRequest{static_cast<uint8_t>(priority), static_cast<uint8_t>(kind),
                                static_cast<uint16_t>(id), data};
    // An entry rises while it strictly outranks its parent: one placed in slot 5 is compared with
    // slot 2, then with slot 0. Equal priorities don't swap.
    while (at > 0) {
        const int parent = (at - 1) / 2;
        if (r->requests[parent].priority >= r->requests[at].priority) {
            break;
        }
        const AiRequest kept = r->requests[parent];
        r->requests[parent]  = r->requests[at];
        r->requests[at]      = kept;
        at                   = parent;
    }
}

// Asks for the units a morph is made from, and does nothing for a type that is not in the table.
// The bases go in one priority lower: type 68 at 50 brings two requests for type 67 at 49, for the
// same captain.
void request_morph_base(int player, int type, int priority, void* data) {
    for (const MorphBase& m : kMorphBases) {
        if (m.type != type) {
            continue;
        }
        for (int i = 0; i < m.count; ++i) {
            reserve(player, kRequestUnit, m.base);
            ai_request(player, kRequestUnit, m.base, priority - 1, data);
        }
        return;
    }
}

void ai_request_unit(int player, void* captain, int type, int priority, uint32_t keep_flags, bool forced) {
    AiPlayer* r = ai_player(player);
    // Once the player's army is marked as stronger, only forced requests are taken.
    if (!forced && (r->flags & kAiArmyStronger) != 0) {
        return;
    }
    // A new request means that some captain still lacks something, so the mark that all are
    // content is cleared unless the caller passes that flag to keep it.
    if ((keep_flags & kAiCaptainsContent) == 0) {
        r->flags = static_cast<uint16_t>(r->flags & ~kAiCaptainsContent);
    }
    r->flags = static_cast<uint16_t>(r->flags | kFlagPending);
    reserve(player, kRequestUnit, type);
    ai_request(player, kRequestUnit, type, priority, captain);
    request_morph_base(player, type, priority, captain);
}

// Turns a town task into a request with the town as its data. The building-hit pause of
// ai_request_building is not applied here, so tasks are requested even just after a hit.
void ai_request_for_town(int player, AiTown* town, int task_kind, int id, int priority) {
    int kind = kRequestBuilding;
    if (task_kind == kTownTaskUpgrade) {
        kind = kRequestUpgrade;
    } else if (task_kind == kTownTaskTech) {
        kind = kRequestTech;
    } else {
        kind = building_request_kind(id);
    }
    reserve(player, kind, id);
    ai_request(player, kind, id, priority, town);
}

void ai_request_building(int player, AiTown* town, int type, int priority) {
    const AiPlayer* r = ai_player(player);
    // A stamp of 0 means no hit so far. A hit at second 100 blocks requests up to second 129, and
    // at 130 they pass again.
    const bool      paused =
        r->building_hit_stamp != 0 && game_seconds() - r->building_hit_stamp < kBuildingHitPause;
    if (paused && type != race_unit_type(player, kRoleGasBuilding) && priority != kUrgentSupplyPriority) {
        return;
    }
    const int kind = building_request_kind(type);
    reserve(player, kind, type);
    ai_request(player, kind, type, priority, town);
}

void ai_request_guard_unit(int player, void* guard, void* captain, int type) {
    const AiPlayer* r = ai_player(player);
    // Guard requests have no exception to the pause, whatever their type.
    if (r->building_hit_stamp != 0 && game_seconds() - r->building_hit_stamp < kBuildingHitPause) {
        return;
    }
    const int asked = type == 30 ? 5 : type;
    reserve(player, kRequestGuard, asked);
    ai_request(player, kRequestGuard, asked, 50, guard);
    // The guard's own request carries the guard as its data, but the base units go to the captain
    // as ordinary unit requests.
    request_morph_base(player, asked, 50, captain);
}

// A request that belongs to no captain, guard or town, so its data is null; base units of a
// morphed type are not added.
void ai_request_free_unit(int player, int type, int priority) {
    reserve(player, kRequestFree, type);
    ai_request(player, kRequestFree, type, priority, nullptr);
}

int top_request_kind(int player) {
    const AiPlayer* r = ai_player(player);
    return r->request_count == 0 ? static_cast<int>(kRequestNone) : static_cast<int>(r->requests[0].kind);
}

// An empty heap gives 0, which may also be a real id, so check top_request_kind first.
int top_request_id(int player) {
    const AiPlayer* r = ai_player(player);
    return r->request_count == 0 ? 0 : r->requests[0].id;
}

// What the pointer refers to depends on the kind of the top request. The functions above store the
// captain for a unit, the guard for a guard unit, the town for buildings, add-ons, workers,
// upgrades and techs, and null for a free unit.
void* top_request_data(int player) {
    const AiPlayer* r = ai_player(player);
    return r->request_count == 0 ? nullptr : r->requests[0].data;
}

void ai_request_done(int player) {
    finish_top(player, true);
}

// Gives up on the top: its reservation is released but the budget is not charged, so the next
// request finds it unchanged.
void ai_request_drop(int player) {
    finish_top(player, false);
}

// --- the banker ---

// A cost of nothing is covered whatever the budget has come to: the budget's supply is the player's free
// supply, below 0 once a supply unit is lost while the supply it gave is used, and the supply unit that
// mends it needs none (else the town waits on it for good).
bool ai_budget_covers(int player) {
    const AiPlayer* r       = ai_player(player);
    // With a supply budget of -3, a request that needs 0 supply is covered and one that needs 1 is
    // not.
    auto            covered = [](int32_t budget, int32_t cost) { return cost <= 0 || budget >= cost; };
    return covered(r->budget_minerals, pending_minerals(player)) &&
           covered(r->budget_gas, pending_gas(player)) && covered(r->budget_supply, pending_supply(player));
}

bool ai_can_pay_unit(int player, int type) {
    return can_afford_unit(player, type, true, false) && ai_budget_covers(player);
}

bool ai_can_pay_upgrade(int player, int upgrade) {
    return can_afford_upgrade(player, upgrade, false) && ai_budget_covers(player);
}

bool ai_can_pay_tech(int player, int tech) {
    return can_afford_tech(player, tech, false) && ai_budget_covers(player);
}

bool type_limit_reached(int player, int type) {
    // Types outside the limit table are unlimited.
    if (type < 0 || type >= kAiTypeLimits) {
        return false;
    }
    const uint8_t limit = ai_player(player)->type_limits[type];
    // A limit of 0 means none is set and 255 bars the type altogether. Any other value is the
    // highest count allowed: with a limit of 3, the third unit closes the type.
    if (limit == 0) {
        return false;
    }
    if (limit == 255) {
        return true;
    }
    return ai_paired_count(&player_unit_count, type, player) >= limit;
}

// --- the town step ---

void manage_towns(int player) {
    AiPlayer* r              = ai_player(player);
    // Set in advance and taken back by request_town_tasks when it finds research missing, so this
    // has to come before the loop over the towns.
    r->flags                 = static_cast<uint16_t>(r->flags | kAiResearchDone);
    int     research_counter = 0;
    bool    surplus          = false;
    AiTown* last             = nullptr;
    AiTown* supplier         = nullptr;  // the oldest town with a worker to place the supply building
    for (AiTown* town = first_town(player); town != nullptr; town = town->next) {
        last = town;
        if (town->first_worker != nullptr) {
            supplier = town;
        }
        for (AiBuildingLink* b = town->first_building; b != nullptr; b = next_building(b)) {
            // A building that has changed owner may still be linked to the town; its queue is left
            // alone.
            if (b->unit->owner != town->player) {
                continue;
            }
            // From the last slot back: a cancel moves the later entries up.
            for (int slot = kBuildQueueSize - 1; slot >= 1; --slot) {
                // The loop stops at slot 1, so slot 0 is not cancelled.
                unit_cancel_queue_slot(b->unit, slot);
            }
        }
        if (town->first_worker == nullptr) {
            const CUnit* main = town->main_building;
            // A town without workers calls for one, except while its type-131 main building is
            // still unfinished.
            if (!(main != nullptr && main->unit_type == 131 && (main->status & kUnitCompleted) == 0)) {
                town_pull_workers(town, 1);
            }
        } else if (town->worker_count > town->wanted_workers) {
            surplus = true;
        }
        request_town_tasks(player, town, &research_counter);
        request_town_gas(player, town);
    }
    // Runs after the first loop because a surplus may turn up in any town. Each town with a
    // finished main building and too few workers pulls one per step, so workers move over
    // gradually.
    if (surplus) {
        for (AiTown* town = first_town(player); town != nullptr; town = town->next) {
            const CUnit* main = town->main_building;
            if (main != nullptr && (main->status & kUnitCompleted) != 0 &&
                town->worker_count < town->wanted_workers) {
                town_pull_workers(town, 1);
            }
        }
    }
    if (last != nullptr) {
        // Supply and defence buildings are requested once per player rather than once per town. If
        // no town has a worker, the last town of the list stands in.
        request_supply(supplier != nullptr ? supplier : last);
        fill_shelters(player, last);
        request_type124_building(player, last);
    }
}

void request_supply(AiTown* town) {
    if (town == nullptr) {
        return;
    }
    const int     player  = town->player;
    const int     supply  = race_unit_type(player, kRoleSupply);
    const int32_t free    = player_supply_free_for_type(race_unit_type(player, kRoleWorker), player);
    bool          warping = false;
    bool          stuck   = false;
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        if (u->unit_type == kTypePsionicSupply && (u->status & kUnitCompleted) == 0) {
            warping = true;
        }
        // A disabled unit in a clear region is taken as a sign that supply buildings are missing,
        // whatever the supply count says.
        if ((u->status & kUnitDisabled) != 0 && unit_region_is_clear(u)) {
            stuck = true;
        }
    }
    const bool from_count = !warping && stuck;
    int        d          = 0;
    if (from_count) {
        // Setting the limit to the present count makes the test at the end succeed, so exactly one
        // more supply unit is requested.
        d = town_type_count(player, supply);
    } else {
        if (free >= 13) {
            return;
        }
        // Plans for the supply in use plus a margin of 13, less what one town hall provides.
        const int32_t n = player_supply_used(player_race(player), player) + 13;
        const int32_t h = supply_of(race_unit_type(player, kRoleTownHall));
        if (h >= n) {
            return;
        }
        const int32_t each = supply_of(supply);
        if (each <= 0) {
            return;  // a supply unit that provides nothing is never worth asking for
        }
        // With 40 used, a hall giving 20 and 16 per supply unit, this is (53 - 20) / 16 = 2. The
        // comparison below is "at most", so a third unit is asked for while there are two: two
        // would reach 52, one short of 53. Rounding down here and "<=" there belong together.
        d = (n - h) / each;
    }
    const AiPlayer* r = ai_player(player);
    // Under kAiSupplyWhenOut the request waits until no supply is free, unless disabled units call
    // for it.
    if ((free == 0 || (r->flags & kAiSupplyWhenOut) == 0 || from_count) &&
        town_type_count(player, supply) <= d) {
        ai_request_building(player, town, supply, free <= 8 ? kUrgentSupplyPriority : kSupplyPriority);
    }
}

// Splits the workers' effort by what the requests have reserved. If the stock covers one resource
// and not the other, everything goes to the one that is short; if both are covered or both are
// short, the split follows the reserved amounts.
void resource_shares(int player, int* minerals_percent, int* gas_percent) {
    const AiPlayer* r        = ai_player(player);
    const int64_t   reserved = r->reserved_minerals;
    const int64_t   gas      = r->reserved_gas;
    const int64_t   have_m   = player_minerals_now(player);
    const int64_t   have_g   = player_gas_now(player);
    // Reservations of 300 minerals and 100 gas give 25 percent gas and 75 percent minerals. The
    // cases where either is 0 are handled before any call, so the divisor is not 0, and 64-bit
    // values keep the product by 100 from overflowing.
    auto            split    = [&] {
        const int g       = static_cast<int>(gas * 100 / (gas + reserved));
        *gas_percent      = g;
        *minerals_percent = 100 - g;
    };
    // Also covers the case of nothing reserved at all: everyone mines minerals.
    if (gas == 0) {
        *minerals_percent = 100;
        *gas_percent      = 0;
    } else if (reserved == 0) {
        *minerals_percent = 0;
        *gas_percent      = 100;
    } else if (reserved <= have_m) {
        if (gas > have_g) {
            *minerals_percent = 0;
            *gas_percent      = 100;
        } else {
            split();
        }
    } else if (gas <= have_g) {
        *minerals_percent = 100;
        *gas_percent      = 0;
    } else {
        split();
    }
}

namespace {

// A worker that has shown no sign of work for a minute is given its computer's idle order again, whose step
// gives it its town's next job.
void retry_idle_worker(AiTown* town, AiWorkerLink* w) {
    CUnit* u = w->unit;
    // These orders, and being carried in a transport, count as signs of work and restart the
    // minute.
    if (u->order_id == 26 || u->order_id == 33 || u->order_id == 96 || (u->status & kUnitInTransport) != 0) {
        w->stamp = game_seconds();
    } else if (game_seconds() - w->stamp >= 60) {
        order_unit(u, kOrderComputerIdle);
        w->countdown = 10;
        ++w->retries;
        // Without a fresh stamp the order would be given again at the next pass instead of a
        // minute later.
        w->stamp = game_seconds();
        town_pull_workers(town, 1);
    }
}

}  // namespace

void assign_town_jobs(AiTown* town) {
    if (town == nullptr) {
        return;
    }
    if (town->has_buildings == 0) {
        // A town without buildings has no jobs to give yet, but its workers are retried all the same: the
        // first of them puts up its hall, and one left standing in another order (sent off by a refused
        // site or a threat) held the hall's request on top of its player's heap for the rest of the game,
        // over every unit the player asked for while its minerals piled up.
        for (AiWorkerLink* w = town->first_worker; w != nullptr;) {
            // Read before the retry, which may pull workers, so that the walk does not depend on
            // this link afterwards.
            AiWorkerLink* next = next_worker(w);
            retry_idle_worker(town, w);
            w = next;
        }
        return;
    }
    const int player = town->player;
    // Area 0 stands for no area yet. Setting area_changed makes the block below load the new
    // area's gas sites in the same call.
    if (town->resource_area == 0) {
        town->resource_area = static_cast<uint8_t>(ai_nearest_area(player, town->centre_x, town->centre_y));
        town->area_changed  = 1;
    }
    const int area = town->resource_area;
    if (town->area_changed != 0) {
        town->area_changed = 0;
        area_geyser_units(area, town->gas_sites);
        for (CUnit* gas : town->gas_sites) {
            if (gas != nullptr) {
                mark_base_region_of_unit(player, gas);
            }
        }
    }
    // Looked up again on each call for as long as the town has no mineral unit.
    if (town->mineral_unit == nullptr) {
        town->mineral_unit = area_mineral_unit(area);
        if (town->mineral_unit != nullptr) {
            mark_base_region_of_unit(player, town->mineral_unit);
        }
    }
    if (area != 0) {
        const uint32_t wanted =
            scale_town_workers(player, static_cast<uint32_t>(area_worker_need_total(area, player)));
        // Capped because the field holds 8 bits; 256 would otherwise be stored as 0.
        town->wanted_workers = static_cast<uint8_t>(wanted > 255 ? 255 : wanted);
    }
    int minerals_share = 0;
    int gas_share      = 0;
    resource_shares(player, &minerals_share, &gas_share);
    // Gas places are counted as four workers per geyser, and the gas share of the town's workers
    // is held to that number.
    int       e = area_geysers(area) * 4;
    const int o = town->worker_count * gas_share / 100;
    if (e >= o) {
        e = o;
        if (player_gas_now(player) < 800) {
            const uint32_t workers =
                ai_paired_count(&player_completed_count, race_unit_type(player, kRoleWorker), player);
            // With under 800 gas in stock, a minimum that grows with the player's finished workers
            // applies. For example, 12 workers at a gas share of 0 would send nobody, but the
            // minimum still sends 2.
            const int floor = workers < 5 ? 0 : workers < 10 ? 1 : workers < 15 ? 2 : workers < 20 ? 3 : 4;
            e               = o > floor ? o : floor;
        }
    }
    // c is the job for the first e workers and d the job for the rest. Without a usable gas site
    // both stay on minerals, so e has no effect; without a mineral unit both are gas.
    int c = kWorkerJobMinerals;
    int d = kWorkerJobMinerals;
    if (town_gas_site(town, 3, 1) != nullptr || town_gas_site(town, 2, 1) != nullptr) {
        c = kWorkerJobGasFirst;
        d = town->mineral_unit != nullptr ? kWorkerJobMinerals : kWorkerJobGasFirst;
    }
    int on_gas = 0;
    for (AiWorkerLink* w = town->first_worker; w != nullptr;) {
        AiWorkerLink* next = next_worker(w);
        retry_idle_worker(town, w);
        const int job = e != 0 ? c : d;
        w->job        = static_cast<uint8_t>(job);
        if (e != 0) {
            --e;
        }
        // After every fourth gas worker the next gas job number is used, and after job 4 it starts
        // over at kWorkerJobGasFirst. c and d are both moved on if both stood at the filled job,
        // so the rest of the workers don't crowd onto it.
        if (job >= kWorkerJobGasFirst && ++on_gas == 4) {
            const int moved = job == 4 ? kWorkerJobGasFirst : job + 1;
            if (c == job) {
                c = moved;
            }
            if (d == job) {
                d = moved;
            }
            on_gas = 0;
        }
        w = next;
    }
}

void ai_worker_step() {
    AiFrameState& s = ai_frame_state;
    // Each call serves one player, in turn, so a player's timers here advance once per round of
    // the players and not once per call.
    s.worker_step_cursor += 1;
    if (s.worker_step_cursor >= ai_players_in_play()) {
        s.worker_step_cursor = 0;
    }
    const int player = s.worker_step_cursor;
    if (first_town(player) == nullptr) {
        return;
    }
    bool spoiled  = false;
    int  with_gas = 0;
    int  slots    = 0;
    int  towns    = 0;
    for (AiTown* town = first_town(player); town != nullptr; town = town->next) {
        ++towns;
        if (town_gas_site(town, 3, 1) != nullptr || town_gas_site(town, 1, 1) != nullptr) {
            ++with_gas;
        }
        const CUnit* main = town->main_building;
        // One town without a finished main building is enough to put off expanding, but the loop
        // goes on, since the other towns still need their jobs.
        if (town->has_buildings == 0 || main == nullptr || (main->status & kUnitCompleted) == 0) {
            spoiled = true;
        }
        assign_town_jobs(town);
        if (town->resource_area != 0) {
            slots += area_worker_need(town->resource_area, player);
        }
        // While this runs, request_town_tasks skips the town's unit tasks.
        if (town->danger_countdown != 0) {
            --town->danger_countdown;
        }
    }
    if (spoiled) {
        return;
    }
    // Work enough for the workers: towns whose fields are mined out (no slot left) have none, and look for
    // another area as towns short of slots do.
    const bool enough = (slots > 15 && towns < 2) || slots >= 20;
    // A player with work enough stays put if it has a single town or gas in at least two. One town
    // with 16 slots stays; three towns with 24 slots but gas in only one go on to expand.
    if (enough && (towns < 2 || with_gas >= 2)) {
        const int32_t   minerals = player_minerals_now(player);
        const int32_t   gas      = player_gas_now(player);
        const AiPlayer* r        = ai_player(player);
        // The exception to staying put: stocks within this band, a stronger army and few mineral
        // fields left.
        const bool      rich     = minerals >= 2000 && minerals <= 4999 && gas >= 1000 && gas <= 2999 &&
                          (r->flags & kAiArmyStronger) != 0 && towns_mineral_fields(player) <= 23;
        if (!rich) {
            return;
        }
    }
    // New towns stand at the front of the list, so the expansion is sought from the area of the
    // latest one.
    AiTown* newest = first_town(player);
    start_expansion(player, newest->centre_x, newest->centre_y, newest);
}

void start_expansion(int player, int32_t, int32_t, AiTown* town) {
    const AiPlayer* r = ai_player(player);
    if (r->expansion_script == 0 || town == nullptr) {
        return;
    }
    // Outside a script, a player with this much of both resources does not expand; a large stock
    // of only one doesn't stop it.
    if (player_minerals_now(player) >= 5000 && player_gas_now(player) >= 3000 &&
        !ai_script_flag_set(player)) {
        return;
    }
    if (town->resource_area == 0) {
        return;
    }
    // 0 means no suitable area was found, and nothing is started.
    const int area = ai_choose_expansion(player, town->resource_area, 2);
    if (area == 0) {
        return;
    }
    // The expansion runs as a thread of the player from the classic script file.
    AiScriptThread from{};
    // Only the player is filled in; the rest of the thread stays zeroed by its initializer.
    from.player = static_cast<uint32_t>(player);
    start_area_script(&from, area, r->expansion_script);
}
