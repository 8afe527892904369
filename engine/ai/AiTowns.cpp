/*
 * Tracks which workers and buildings belong to which town of a computer player, and who asked a
 * town's producers for a unit. Records come from fixed pools: a town moves between the free list
 * and its player's list, a link between a free list and a town's list, and a unit points at its
 * link through its ai field. init_towns has to chain the pools first; founding then makes a town
 * and town_add_unit fills it. The unit code's hooks move units in and out, until town_give_up
 * hands on the leftovers and frees the record.
 */
#include "ai/AiTowns.h"

#include "ai/AiGuards.h"

#include <cstring>

#include "ai/AiLevel.h"
#include "ai/AiPools.h"
#include "ai/AiRegionOperations.h"
#include "ai/AiScript.h"
#include "ai/AiTownRules.h"
#include "ai/SAI_Banker.h"
#include "ai/Sai_path_areas.h"
#include "ai/TAI_Captain.h"
#include "base/player_slot.h"
#include "base/state_regions.h"
#include "motion/approx_distance.h"
#include "pathing/PathingData.h"
#include "sprites/unit_links.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/economy/CUnitHarvest.h"
#include "units/economy/CUnitProduction.h"
#include "units/finder/UnitFinder.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"

// Records are not allocated one by one: they stay in these arrays and change lists. Subtracting
// the array's start from a record's pointer therefore gives its index, which town_index and the
// fresh bounds rely on.
AiWorkerLink   ai_worker_links[kAiLinkRoom];
AiBuildingLink ai_building_links[kAiLinkRoom];
AiTown         ai_towns[kAiTownRoom];

namespace {

// The free lists of the three pools and every player's town list (newest first).
AiWorkerLink*   free_workers   = nullptr;
AiBuildingLink* free_buildings = nullptr;
AiTown*         free_towns     = nullptr;
// Sized for kAiMaxPlayers, while in_play accepts just the first ai_players_in_play() of them.
AiTown*         town_heads[kAiMaxPlayers];
// The pools' records and free heads are game state through the pool table (AiPools.cpp); the players' town
// lists are too: a rewind past a town's founding would keep a list that starts at a town not yet founded.
[[maybe_unused]] const bool town_heads_kept_as_game_state =
    register_state_region(town_heads, sizeof town_heads);

// Orders during which a worker is busy building or carrying and is never handed to another town.
constexpr int kBusyWorkerOrders[] = {25, 26, 30, 31, 33, 70, 83, 87, 88};
// A unit in one of these orders is leaving its owner's hands and joins no town.
constexpr int kOrderBeingTakenA = 106;
constexpr int kOrderBeingTakenB = 150;
// The secondary order a new completed town hall of the swarm race takes beside its AI order.
constexpr int kHallSecondaryOrder = 102;

// The guards a shelter (125) and the fourth tower (124) of a town get a post for. The post asks its
// producers for the type until a guard comes, so it is placed only where the type is of the building's
// race: a game whose data gives the shelter to a race that does not make that type (the Velkar of the
// demo's data build the shelter, and nothing of theirs makes type 5) had the post's request come back to
// the top of the request heap at every wait, where no producer could serve it and the town's own requests
// waited under it.
constexpr int kShelterGuardType = 5;
constexpr int kTowerGuardType   = 1;

// same_race_group: the two types share one of the race groups (swarm, human, psionic).
bool same_race_group(int a, int b) {
    constexpr uint8_t kRaces = kGroupSwarm | kGroupHuman | kGroupPsionic;
    return (units_dat.group_flags[a] & units_dat.group_flags[b] & kRaces) != 0;
}

// A town the player founds after its first marks a narrower base area.
constexpr int kBaseAreaFirstTown   = 5;
constexpr int kBaseAreaFurtherTown = 2;

// From which record on every one of each pool is as init_towns made it.
AiFreshBound fresh_workers;
AiFreshBound fresh_buildings;
AiFreshBound fresh_towns;

bool in_play(int player) {
    return player >= 0 && player < ai_players_in_play();
}

// Returns a reference so that new_town and town_give_up can replace the head in place. It does no
// range check, so the player has to have passed in_play or come from a town on a list.
AiTown*& head_of(int player) {
    return town_heads[player];
}

// Answers whether a worker must stay where it is when town_pull_workers looks for hands; a busy
// worker is passed over, not interrupted.
bool order_is_busy_for_pull(int order) {
    for (int o : kBusyWorkerOrders) {
        if (o == order) {
            return true;
        }
    }
    return false;
}

// --- the pools' free lists ---

AiWorkerLink* take_worker_link() {
    // Pops the head of the free list, or answers null when the pool is used up. The record still
    // carries its old next pointer, so the caller clears it before linking it into a town.
    AiWorkerLink* w = free_workers;
    if (w != nullptr) {
        // The pointer difference is the record's index; the fresh bound has to hear of it because
        // the record is about to stop being as init_towns made it.
        fresh_workers.taken(static_cast<size_t>(w - ai_worker_links));
        free_workers = next_worker(w);
        if (free_workers != nullptr) {
            free_workers->link.prev = nullptr;
        }
    }
    return w;
}

AiBuildingLink* take_building_link() {
    AiBuildingLink* b = free_buildings;
    if (b != nullptr) {
        fresh_buildings.taken(static_cast<size_t>(b - ai_building_links));
        free_buildings = next_building(b);
        if (free_buildings != nullptr) {
            free_buildings->link.prev = nullptr;
        }
    }
    return b;
}

// Wipes the whole record before chaining it, so anything still needed from it, such as its town or
// slot owners, must be read beforehand. The wipe also leaves prev null, as the head of a list
// requires.
template <typename Link>
void push_free(Link*& head, Link* link) {
    std::memset(static_cast<void*>(link), 0, sizeof *link);
    link->link.next = head == nullptr ? nullptr : &head->link;
    if (head != nullptr) {
        head->link.prev = &link->link;
    }
    head = link;
}

// Takes a record out of a doubly linked list in constant time. The casts turn a pointer to the
// link member back into a pointer to the record, which holds only while link is the record's first
// member.
template <typename Link>
void unlink_from(Link*& head, Link* link) {
    Link* next = reinterpret_cast<Link*>(link->link.next);
    Link* prev = reinterpret_cast<Link*>(link->link.prev);
    if (prev != nullptr) {
        prev->link.next = link->link.next;
    } else {
        // No predecessor means the record is the head, so the list now starts at its successor, or
        // is empty if there is none.
        head = next;
    }
    if (next != nullptr) {
        next->link.prev = link->link.prev;
    }
    link->link.next = nullptr;
    link->link.prev = nullptr;
}

// Puts the record at the head, so a walk over a town's workers or buildings meets the latest to
// join first.
template <typename Link>
void push_front(Link*& head, Link* link) {
    link->link.prev = nullptr;
    link->link.next = head == nullptr ? nullptr : &head->link;
    if (head != nullptr) {
        head->link.prev = &link->link;
    }
    head = link;
}

// Takes a unit's worker or building link out of its town without the town giving up: what a unit whose
// type changed in place, or a morph, needs before it joins again. Answers the town it left.
AiTown* unlink_from_town(CUnit* unit) {
    // A unit has one ai pointer and its link has one kind, so at most one of the two branches
    // applies. A unit without a worker or building link is left untouched and null is answered.
    if (AiWorkerLink* w = unit_worker_link(unit)) {
        AiTown* town = w->town;
        unlink_from(town->first_worker, w);
        // The count stops at zero instead of wrapping round if it ever disagrees with the list.
        if (town->worker_count != 0) {
            --town->worker_count;
        }
        if (town->repair_worker == unit) {
            town->repair_worker = nullptr;
        }
        // The record is wiped here, which is why the town was copied out of it first. Clearing
        // unit->ai afterwards keeps the unit from pointing at a free record.
        push_free(free_workers, w);
        unit->ai = nullptr;
        return town;
    }
    if (AiBuildingLink* b = unit_building_link(unit)) {
        AiTown* town = b->town;
        unlink_from(town->first_building, b);
        // No other hall is promoted here; main_building stays null until another hall or depot
        // joins through town_add_unit. The gas sites are not touched either: ai_resource_unit_gone
        // clears those.
        if (town->main_building == unit) {
            town->main_building = nullptr;
        }
        if (town->repair_worker == unit) {
            town->repair_worker = nullptr;
        }
        push_free(free_buildings, b);
        unit->ai = nullptr;
        return town;
    }
    return nullptr;
}

// A unit the town keeps in its building list: buildings other than the gas source, and the swarm race's
// spawnling, egg and supply unit.
bool is_town_building_type(int type) {
    return ((units_dat.flags[type] & kTypeBuilding) != 0 && type != kTypeGasSource) || type == 35 ||
           type == 36 || type == kTypeSwarmSupply;
}

// Expects a type already mapped by classic_unit_type, as found_town_in_rect does;
// is_worker_classic has the same requirement.
bool is_town_hall_classic(int type) {
    return type == 106 || type == 131 || type == 132 || type == 133 || type == 154;
}

bool is_worker_classic(int type) {
    return type == 7 || type == 41 || type == 64;
}

// The count of one unit for town_unit_count.
int unit_counts_as(const CUnit* unit, int type, bool completed_only) {
    // With completed_only, a unit counts when it is finished and of exactly this type. Without it,
    // an unfinished unit or one that is making the type counts too, but one unit adds at most 1
    // here.
    if (completed_only) {
        return (unit->status & kUnitCompleted) != 0 && unit->unit_type == type ? 1 : 0;
    }
    return unit->unit_type == type || unit_makes_type(unit, type) ? 1 : 0;
}

// A later form of a building also counts as the forms before it, but not the reverse. For
// completed units, a 133 counts 1 when 131, 132 or 133 is asked for, while a 131 counts 0 when 132
// is asked for.
int building_counts_as(const CUnit* unit, int type, bool completed_only) {
    int n = unit_counts_as(unit, type, completed_only);
    switch (type) {
        case 131:
            n += unit_counts_as(unit, 132, completed_only) + unit_counts_as(unit, 133, completed_only);
            break;
        case 132:
            n += unit_counts_as(unit, 133, completed_only);
            break;
        case 141:
            n += unit_counts_as(unit, 137, completed_only);
            break;
        case 143:
            n += unit_counts_as(unit, 146, completed_only) + unit_counts_as(unit, 144, completed_only);
            break;
        default:
            break;
    }
    return n;
}

// The enemy unit nearest to the centre of the region at (x, y): not dying, a grounded building.
CUnit* nearest_enemy_building_to_region(int player, int32_t x, int32_t y) {
    int32_t cx = x;
    int32_t cy = y;
    // Without regions there is no centre to look up, so the distance is measured from the given
    // point itself.
    if (region_count() > 0) {
        region_center_xy(region_at(x, y), &cx, &cy);
    }
    CUnit*  best      = nullptr;
    int32_t best_dist = 0;
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (unit_is_dying(u) || (u->status & kUnitGroundedBuilding) == 0 || !unit_is_enemy_of(player, u)) {
            continue;
        }
        const int32_t d = approx_distance(u->position_x, cx, u->position_y, cy);
        // The strict comparison keeps the earlier unit of the list when two are equally far, and
        // the null test lets the first candidate in whatever its distance.
        if (best == nullptr || d < best_dist) {
            best      = u;
            best_dist = d;
        }
    }
    return best;
}

// A completed hall of the swarm race runs the computer's idle order with the hall's secondary order.
void give_hall_orders(CUnit* unit) {
    // Called both when a building joins a town and when it is completed, so a hall that joined
    // while unfinished gets its orders later through ai_unit_completed.
    if ((unit->status & kUnitCompleted) != 0 && unit->unit_type >= 131 && unit->unit_type <= 133) {
        order_unit(unit, kOrderComputerIdle);
        unit_set_secondary_order(unit, kHallSecondaryOrder);
    }
}

}  // namespace

// --- lists and links ---

// The player's town list is the only owner of a town record: a town not on it has been freed.
bool town_is_live(const AiTown* town) {
    // Compares pointers along the player's list. A freed record was zeroed by town_give_up, so its
    // player reads as 0; the walk then goes over player 0's list and does not find it there.
    if (town == nullptr || !in_play(town->player)) {
        return false;
    }
    for (const AiTown* t = head_of(town->player); t != nullptr; t = t->next) {
        if (t == town) {
            return true;
        }
    }
    return false;
}

AiTown* first_town(int player) {
    return in_play(player) ? head_of(player) : nullptr;
}

// New towns go to the front, so the last one is the oldest. town_pull_workers starts here and
// walks back through previous towards the newer ones.
AiTown* last_town(int player) {
    AiTown* t = first_town(player);
    while (t != nullptr && t->next != nullptr) {
        t = t->next;
    }
    return t;
}

// Meaningful just for a pointer into ai_towns; a null or foreign pointer must not be passed.
int town_index(const AiTown* town) {
    return static_cast<int>(town - ai_towns);
}

// Checks the index against the pool's size, not whether the town is founded: a free record is
// returned as well, and town_is_live tells the two apart.
AiTown* town_from_index(int index) {
    return index >= 0 && index < ai_town_capacity() ? &ai_towns[index] : nullptr;
}

// The kind tag has to be checked before the cast, because unit->ai can point at different record
// types. Answers null for a null unit, an unlinked one, or one whose link is of another kind.
AiWorkerLink* unit_worker_link(const CUnit* unit) {
    if (unit == nullptr || unit->ai == nullptr || unit->ai->kind != kAiLinkWorker) {
        return nullptr;
    }
    return reinterpret_cast<AiWorkerLink*>(unit->ai);
}

AiBuildingLink* unit_building_link(const CUnit* unit) {
    if (unit == nullptr || unit->ai == nullptr || unit->ai->kind != kAiLinkBuilding) {
        return nullptr;
    }
    return reinterpret_cast<AiBuildingLink*>(unit->ai);
}

// Notes who asked for the unit in this production slot; deliver_produced_unit reads the note when
// the unit is finished. A producer without a building link or a slot out of range is ignored.
void ai_production_queued(CUnit* producer, int slot, int kind, void* owner) {
    AiBuildingLink* link = unit_building_link(producer);
    if (link == nullptr || slot < 0 || slot >= kProductionSlots) {
        return;
    }
    link->slot_kinds[slot]  = static_cast<uint8_t>(kind);
    link->slot_owners[slot] = owner;
}

// Keeps the notes in step when a queue entry changes its slot. The source slot is cleared after
// the copy, so from and to must differ, or the note would be lost.
void ai_production_slot_moved(CUnit* producer, int from, int to) {
    AiBuildingLink* link = unit_building_link(producer);
    if (link == nullptr || from < 0 || from >= kProductionSlots || to < 0 || to >= kProductionSlots) {
        return;
    }
    link->slot_kinds[to]    = link->slot_kinds[from];
    link->slot_owners[to]   = link->slot_owners[from];
    link->slot_kinds[from]  = kSlotOwnerNone;
    link->slot_owners[from] = nullptr;
}

// A closed slot must forget its owner, or the next unit made from that slot would be delivered to
// whoever asked for the previous one.
void ai_production_slot_closed(CUnit* producer, int slot) {
    ai_production_queued(producer, slot, kSlotOwnerNone, nullptr);
}

AiTown* unit_town(const CUnit* unit) {
    if (AiWorkerLink* w = unit_worker_link(unit)) {
        return w->town;
    }
    if (AiBuildingLink* b = unit_building_link(unit)) {
        return b->town;
    }
    return nullptr;
}

// Gives the address of the head rather than its value, so the holder can replace the head as well
// as read it. The two functions below do the same for their pools.
AiWorkerLink** town_free_workers_head() {
    return &free_workers;
}
AiBuildingLink** town_free_buildings_head() {
    return &free_buildings;
}
AiTown** town_free_towns_head() {
    return &free_towns;
}
// A bound can lie beyond its array, so each is capped at the array's room before it is narrowed to
// int32_t.
TownPoolsFresh town_pools_fresh() {
    const auto within = [](const AiFreshBound& bound, size_t room) {
        return static_cast<int32_t>(std::min(bound.from, room));
    };
    return {within(fresh_workers, kAiLinkRoom), within(fresh_buildings, kAiLinkRoom),
            within(fresh_towns, kAiTownRoom)};
}

const AiFreshBound& town_fresh_workers() {
    return fresh_workers;
}
const AiFreshBound& town_fresh_buildings() {
    return fresh_buildings;
}
const AiFreshBound& town_fresh_towns() {
    return fresh_towns;
}

void town_pools_loaded(size_t kept_workers, size_t kept_buildings, size_t kept_towns) {
    fresh_workers.loaded(kept_workers);
    fresh_buildings.loaded(kept_buildings);
    fresh_towns.loaded(kept_towns);
}

// Accepts the whole array of heads, not just the players in play, unlike first_town.
AiTown** town_list_head(int player) {
    return player >= 0 && player < kAiMaxPlayers ? &town_heads[player] : nullptr;
}

// --- set-up and founding ---

void init_towns() {
    // One capacity serves both link pools. It must not exceed kAiLinkRoom, nor the town capacity
    // kAiTownRoom, since the clears and loops below run up to these values without another check.
    const int links = ai_unit_pool_capacity();
    const int towns = ai_town_capacity();
    std::memset(static_cast<void*>(ai_worker_links), 0, sizeof(AiWorkerLink) * static_cast<size_t>(links));
    std::memset(static_cast<void*>(ai_building_links), 0,
                sizeof(AiBuildingLink) * static_cast<size_t>(links));
    std::memset(static_cast<void*>(ai_towns), 0, sizeof(AiTown) * static_cast<size_t>(towns));
    // Chains the records in index order with null at both ends, so a fresh pool hands out record 0
    // first, then 1, and so on.
    for (int i = 0; i < links; ++i) {
        ai_worker_links[i].link.prev   = i == 0 ? nullptr : &ai_worker_links[i - 1].link;
        ai_worker_links[i].link.next   = i + 1 < links ? &ai_worker_links[i + 1].link : nullptr;
        ai_building_links[i].link.prev = i == 0 ? nullptr : &ai_building_links[i - 1].link;
        ai_building_links[i].link.next = i + 1 < links ? &ai_building_links[i + 1].link : nullptr;
    }
    for (int i = 0; i < towns; ++i) {
        ai_towns[i].previous = i == 0 ? nullptr : &ai_towns[i - 1];
        ai_towns[i].next     = i + 1 < towns ? &ai_towns[i + 1] : nullptr;
    }
    free_workers   = links > 0 ? &ai_worker_links[0] : nullptr;
    free_buildings = links > 0 ? &ai_building_links[0] : nullptr;
    free_towns     = towns > 0 ? &ai_towns[0] : nullptr;
    fresh_workers.made();
    fresh_buildings.made();
    fresh_towns.made();
    // The town records were just wiped and put on the free list, so a head left over from before
    // would make a free record look like a player's town.
    std::memset(town_heads, 0, sizeof town_heads);
    ai_frame_state.worker_step_cursor = 0;
}

// Answers null when the pool is used up or the player is out of play, so callers must check before
// filling in the town.
AiTown* new_town(int player, int32_t x, int32_t y) {
    AiTown* t = free_towns;
    if (t == nullptr || !in_play(player)) {
        return nullptr;
    }
    fresh_towns.taken(static_cast<size_t>(t - ai_towns));
    // The free list has to move on before the clear below, which wipes t->next.
    free_towns = t->next;
    if (free_towns != nullptr) {
        free_towns->previous = nullptr;
    }
    std::memset(static_cast<void*>(t), 0, sizeof *t);
    t->player   = static_cast<uint8_t>(player);
    t->centre_x = x;
    t->centre_y = y;
    t->next     = head_of(player);
    if (t->next != nullptr) {
        t->next->previous = t;
    }
    head_of(player) = t;
    return t;
}

AiTown* found_town_at(int player, int32_t x, int32_t y, uint32_t area) {
    if (!in_play(player) || first_player_unit(player) == nullptr) {
        return nullptr;
    }
    // Read before new_town, after which the player has at least one town. It decides whether empty
    // guards are freed and how wide the base area is marked.
    const bool had_towns = head_of(player) != nullptr;
    if (!had_towns) {
        free_empty_guards(player);
    }
    AiTown* town = new_town(player, x, y);
    if (town == nullptr) {
        return nullptr;
    }
    // Area 0 stands for no area: town_give_up then has nothing to unclaim, and area_changed is not
    // raised for it.
    town->resource_area = static_cast<uint8_t>(area);
    town->area_changed  = area != 0 ? 1 : 0;
    // Distance plays no part: every finished unit of the player that nothing holds yet is offered
    // to the new town. town_add_unit then keeps the workers and town buildings and ignores the
    // rest.
    for (CUnit* u = first_player_unit(player); u != nullptr;) {
        CUnit* next = u->player_next;  // joining may give a unit orders, never moves it between lists
        if (!unit_is_dying(u) && (u->status & kUnitCompleted) != 0 && u->order_id != kOrderBeingTakenA &&
            u->order_id != kOrderBeingTakenB && u->ai == nullptr) {
            town_add_unit(town, u);
        }
        u = next;
    }
    if (!ai_script_flag_set(player)) {
        ai_spread_marks(player, x, y, had_towns ? kBaseAreaFurtherTown : kBaseAreaFirstTown);
        defend_approaches(player, x, y);
    }
    return town;
}

AiTown* found_town_in_rect(int player, const int32_t* rect, uint32_t area) {
    if (!in_play(player)) {
        return nullptr;
    }
    const FinderRect r{rect[0], rect[1], rect[2], rect[3]};
    // The result has to be popped on each way out of the function, and it is read again after the
    // town is made, so the pop waits until the last loop is done.
    CUnit**          found = get_units_in_rect(r);
    int              mine  = 0;
    for (CUnit** at = found; *at != nullptr; ++at) {
        if ((*at)->owner == player) {
            ++mine;
        }
    }
    if (mine == 0) {
        finder_pop_result();
        return nullptr;
    }
    // The town starts at (0, 0) because its centre depends on which units join; it is set at the
    // end.
    AiTown* town = new_town(player, 0, 0);
    if (town == nullptr) {
        finder_pop_result();
        return nullptr;
    }
    town->resource_area = static_cast<uint8_t>(area);
    town->area_changed  = area != 0 ? 1 : 0;
    const CUnit* hall   = nullptr;
    const CUnit* worker = nullptr;
    for (CUnit** at = found; *at != nullptr; ++at) {
        CUnit* u = *at;
        // Units another town or captain holds neither join nor place the centre: a rectangle of linked units
        // founds an empty town in its middle.
        if (u->owner != player || u->ai != nullptr) {
            continue;
        }
        const int classic = classic_unit_type(u->unit_type);
        // Each hall found replaces the one before, so the last one in the result sets the centre,
        // whereas for workers the first one counts.
        if (is_town_hall_classic(classic)) {
            hall = u;
        } else if (worker == nullptr && is_worker_classic(classic)) {
            worker = u;
        }
        town_add_unit(town, u);
    }
    finder_pop_result();
    // The centre is taken from a hall, else from a worker, else from the middle of the rectangle.
    // For a rectangle of 100, 200, 300, 400 the middle is (200, 300).
    if (const CUnit* at = hall != nullptr ? hall : worker) {
        town->centre_x = at->position_x;
        town->centre_y = at->position_y;
    } else {
        town->centre_x = (rect[0] + rect[2]) / 2;
        town->centre_y = (rect[1] + rect[3]) / 2;
    }
    return town;
}

// --- units joining and leaving ---

void town_add_unit(AiTown* town, CUnit* unit) {
    // A unit must hold no link when it joins, because its ai pointer is overwritten below;
    // ai_worker_changed unlinks first for that reason. Types that are neither workers nor town
    // buildings are ignored, and if the pool is used up the unit stays without a town.
    if (town == nullptr || unit == nullptr || ai_excluded_unit(unit)) {
        return;
    }
    const int      type  = unit->unit_type;
    const uint32_t flags = units_dat.flags[type];
    if ((flags & kTypeWorker) != 0) {
        AiWorkerLink* w = take_worker_link();
        if (w == nullptr) {
            return;
        }
        // Clears the pointers left from the free list before the record enters the town's list;
        // the job, stamp and owners are then set on a blank record.
        std::memset(static_cast<void*>(w), 0, sizeof *w);
        w->link.kind = kAiLinkWorker;
        w->job       = kWorkerJobMinerals;
        w->stamp     = game_seconds();
        w->unit      = unit;
        w->town      = town;
        push_front(town->first_worker, w);
        // The town decides where its workers gather: whatever the worker waited for is let go.
        leave_gather_queue(unit);
        unit->ai = &w->link;
        ++town->worker_count;
        return;
    }
    if (!is_town_building_type(type)) {
        return;
    }
    AiBuildingLink* b = take_building_link();
    if (b == nullptr) {
        return;
    }
    std::memset(static_cast<void*>(b), 0, sizeof *b);
    b->link.kind = kAiLinkBuilding;
    b->unit      = unit;
    b->town      = town;
    push_front(town->first_building, b);
    unit->ai = &b->link;
    give_hall_orders(unit);
    const int player = town->player;
    // While the script flag is off, each building that joins marks its region as base. While it is
    // on, just grounded buildings outside the listed types do so.
    if (!ai_script_flag_set(player) ||
        ((unit->status & kUnitGroundedBuilding) != 0 && type != 124 && type != 125 && type != 143 &&
         type != 144 && type != 146 && type != 156 && type != 162)) {
        mark_base_region_of_unit(player, unit);
    }
    // The first building switches the town on, and the resource sites are emptied before the code
    // below may enter this very building as a gas site. town_pull_workers also reads has_buildings
    // to recognise a town that has not had one yet.
    if (town->has_buildings == 0) {
        town->has_buildings = 1;
        town->mineral_unit  = nullptr;
        for (CUnit*& gas : town->gas_sites) {
            gas = nullptr;
        }
    }
    const bool hall = type == race_unit_type(player, kRoleTownHall);
    if (!hall && !unit_is_resource_depot(unit)) {
        if (type == race_unit_type(player, kRoleGasBuilding) || type == kTypeGasSource) {
            // The building takes the first empty slot. If all are taken it still belongs to the
            // town but is not listed as a gas site.
            for (CUnit*& gas : town->gas_sites) {
                if (gas == nullptr) {
                    gas = unit;
                    break;
                }
            }
            if (town->resource_area != 0) {
                town->area_changed = 1;
            }
        }
        return;
    }
    // Further halls join the building list without displacing the main one.
    if (town->main_building == nullptr) {
        town->main_building = unit;
    }
}

int town_remove_unit(CUnit* unit) {
    if (unit == nullptr) {
        return 0;
    }
    // Runs before the unlinking and whether or not the unit has a town, because towns can point at
    // a resource unit they do not hold a link for.
    if ((units_dat.flags[unit->unit_type] & kTypeResourceContainer) != 0) {
        ai_resource_unit_gone(unit);
    }
    AiTown* town = unlink_from_town(unit);
    if (town == nullptr) {
        return 0;
    }
    // The town may be freed by this call, so it must not be used afterwards. The result of 1 says
    // the unit had a town, not that the town is gone.
    town_give_up(town);
    return 1;
}

void town_give_up(AiTown* town) {
    // A call that arrives while another is running returns at once, so the town being emptied
    // cannot be freed underneath the loops below. Every return after the flag is raised has to
    // lower it again, or no town would be given up any more.
    static bool running = false;
    if (running || !town_is_live(town)) {
        return;
    }
    running             = true;
    bool keeps_building = false;
    // One building other than the supply unit is enough to keep the town; workers and supply units
    // alone are not.
    for (AiBuildingLink* b = town->first_building; b != nullptr; b = next_building(b)) {
        if (b->unit->unit_type != kTypeSwarmSupply) {
            keeps_building = true;
            break;
        }
    }
    if (keeps_building) {
        running = false;
        return;
    }
    if (town->first_building != nullptr || town->first_worker != nullptr) {
        AiTown* nearest = nullptr;
        int32_t best    = 0;
        // Picks the player's town whose centre is closest. If there is no other town, this one
        // stays with the units it has; a town with no units at all skips this step and is freed
        // even when it is the last.
        for (AiTown* t = head_of(town->player); t != nullptr; t = t->next) {
            if (t == town) {
                continue;
            }
            const int32_t d = approx_distance(t->centre_x, town->centre_x, t->centre_y, town->centre_y);
            if (nearest == nullptr || d < best) {
                nearest = t;
                best    = d;
            }
        }
        if (nearest == nullptr) {
            running = false;
            return;
        }
        // Takes the head of the list afresh each round, as the list shrinks while units leave. The
        // loop depends on ai_forget_unit taking the unit out of this town; the worker loop below
        // works the same way.
        while (town->first_building != nullptr) {
            CUnit* u = town->first_building->unit;
            ai_forget_unit(u);
            town_add_unit(nearest, u);
        }
        while (town->first_worker != nullptr) {
            CUnit* u = town->first_worker->unit;
            ai_forget_unit(u);
            town_add_unit(nearest, u);
        }
    }
    // Threads and the claimed area are released while the record still holds its data, since the
    // clear further down wipes the area number too.
    end_town_threads(town);
    if (town->resource_area != 0) {
        unclaim_area(town->resource_area);
    }
    AiTown*& head = head_of(town->player);
    if (town->previous != nullptr) {
        town->previous->next = town->next;
    } else {
        head = town->next;
    }
    if (town->next != nullptr) {
        town->next->previous = town->previous;
    }
    std::memset(static_cast<void*>(town), 0, sizeof *town);
    town->next = free_towns;
    if (free_towns != nullptr) {
        free_towns->previous = town;
    }
    free_towns = town;
    running    = false;
}

void town_pull_workers(AiTown* town, int count) {
    // Any non-zero danger countdown stops the pull, so no workers are sent to a town that was
    // marked as attacked.
    if (town == nullptr || town->danger_countdown != 0) {
        return;
    }
    // The asked count is used as it stands just for a town without workers. Otherwise the gap to
    // wanted_workers replaces it: with 9 of 12 workers present, n becomes 3 even if 2 were asked
    // for.
    int n = count;
    if (town->first_worker != nullptr) {
        if (town->worker_count >= town->wanted_workers) {
            return;
        }
        n = town->wanted_workers - town->worker_count;  // the classic lowers the asked count to the gap
    }
    if (n <= 0) {
        return;
    }
    for (AiTown* other = last_town(town->player); other != nullptr && n > 0;) {
        // Fetched before the donor is handled, so both the skip and the normal path can move on to
        // the next newer town.
        AiTown* newer = other->previous;
        // A town gives workers when its hall stands; so does a town that has no building yet (an expansion
        // whose hall its player cannot pay for, or one that gathered the player's free workers), since a
        // town gives its workers jobs only once it has buildings: its workers would else stand idle for good.
        const bool gives = unit_is_resource_depot(other->main_building) ||
                           (other->main_building == nullptr && other->has_buildings == 0);
        // A donor needs more than one worker and, once the receiving town has a worker, more than
        // it wants itself. The receiver's state is read again for each donor, so the surplus rule
        // starts to apply after the first worker has moved. The limits are tested on reaching a
        // donor, not after each move.
        if (other == town || other->worker_count <= 1 || !gives ||
            (town->first_worker != nullptr && other->worker_count <= other->wanted_workers)) {
            other = newer;
            continue;
        }
        for (AiWorkerLink* w = other->first_worker; w != nullptr && n > 0;) {
            // Has to be read before the unlinking, which wipes the link and puts it on the free
            // list.
            AiWorkerLink* next = next_worker(w);
            CUnit*        u    = w->unit;
            if (!order_is_busy_for_pull(u->order_id) && (u->status & kUnitCompleted) != 0) {
                // Uses unlink_from_town rather than town_remove_unit, so that the donor is not
                // given up in the middle of the walk over its workers.
                unlink_from_town(u);
                town_add_unit(town, u);
                --n;
            }
            w = next;
        }
        other = newer;
    }
}

// --- queries ---

int town_unit_count(const AiTown* town, int type, bool completed_only) {
    // Looks at the town's workers and buildings, where later building forms count for earlier
    // ones. Other units are on neither list, so they show up just while a linked unit is making
    // them, and then only without completed_only.
    if (town == nullptr) {
        return 0;
    }
    int n = 0;
    for (const AiWorkerLink* w = town->first_worker; w != nullptr; w = next_worker(w)) {
        n += unit_counts_as(w->unit, type, completed_only);
    }
    for (const AiBuildingLink* b = town->first_building; b != nullptr; b = next_building(b)) {
        n += building_counts_as(b->unit, type, completed_only);
    }
    return n;
}

bool town_counts_reached(const AiTown* town, int type, int count, bool completed_only) {
    // A null town fails even for a count of 0, while a real town passes it.
    return town != nullptr && town_unit_count(town, type, completed_only) >= count;
}

// Adds up all the player's towns, including unfinished units and ones being made; a player out of
// play gives 0.
int town_type_count(int player, int type) {
    int n = 0;
    for (const AiTown* t = first_town(player); t != nullptr; t = t->next) {
        n += town_unit_count(t, type, false);
    }
    return n;
}

int town_count(int player) {
    int n = 0;
    for (const AiTown* t = first_town(player); t != nullptr; t = t->next) {
        ++n;
    }
    return n;
}

// The list is newest first, so this is the centre of the town founded last. On false, x and y are
// left as they were.
bool first_town_centre(int player, int32_t* x, int32_t* y) {
    const AiTown* t = first_town(player);
    if (t == nullptr) {
        return false;
    }
    *x = t->centre_x;
    *y = t->centre_y;
    return true;
}

int town_resource_area(const AiTown* town) {
    return town == nullptr ? 0 : town->resource_area;
}

// Added up town by town, so an area shared by two towns is counted twice.
int towns_mineral_fields(int player) {
    int n = 0;
    for (const AiTown* t = first_town(player); t != nullptr; t = t->next) {
        n += area_mineral_fields(t->resource_area);
    }
    return n;
}

bool town_place(const AiTown* town, int place, int32_t* x, int32_t* y) {
    if (town == nullptr) {
        return false;
    }
    const CUnit* at = nullptr;
    // Place 0 is the centre, 1 the mineral unit, and any other value the gas site. Without such a
    // unit the answer is false and x and y stay unchanged.
    if (place == 0) {
        *x = town->centre_x;
        *y = town->centre_y;
        return true;
    }
    if (place == 1) {
        at = town->mineral_unit;
    } else {
        // Prefers a finished gas building (state 3) and falls back to one still being built (state
        // 2); a bare gas source does not count.
        at = town_gas_site(town, 3, 1);
        if (at == nullptr) {
            at = town_gas_site(town, 2, 1);
        }
    }
    if (at == nullptr) {
        return false;
    }
    *x = at->position_x;
    *y = at->position_y;
    return true;
}

// Answers 0 for nothing usable, 1 for a bare gas source, 2 for the player's gas building under
// construction and 3 for a finished one. A gas building that is not the one of the player's race
// gives 0.
int gas_site_state(const CUnit* unit, int player) {
    if (unit == nullptr || unit_is_dying(unit)) {
        return 0;
    }
    if (unit->unit_type == kTypeGasSource) {
        return 1;
    }
    if (unit->unit_type != race_unit_type(player, kRoleGasBuilding)) {
        return 0;
    }
    return (unit->status & kUnitCompleted) != 0 ? 3 : 2;
}

CUnit* town_gas_site(const AiTown* town, int state, int n) {
    if (town == nullptr) {
        return nullptr;
    }
    int seen = 0;
    for (CUnit* gas : town->gas_sites) {
        // n counts from 1, and seen rises only for sites in the wanted state because the tests
        // before it stop the evaluation. With sites in states 3, 2 and 3, state 3 and n = 2 gives
        // the third site.
        if (gas != nullptr && gas_site_state(gas, town->player) == state && ++seen == n) {
            return gas;
        }
    }
    return nullptr;
}

// Falls back to race 1 when there is no town, no enemy building or no player slot to read.
int nearest_enemy_race(const AiTown* town) {
    if (town == nullptr) {
        return 1;
    }
    const CUnit* u = nearest_enemy_unit_at(town->player, town->centre_x, town->centre_y);
    if (u == nullptr) {
        return 1;
    }
    const PlayerSlot* slot = get_player_slot(player_slots, u->owner);
    return slot == nullptr ? 1 : slot->race;
}

CUnit* nearest_enemy_unit_at(int player, int32_t x, int32_t y) {
    // Considers grounded buildings only, and measures from the centre of the region around the
    // point, so two points in one region give the same answer.
    return nearest_enemy_building_to_region(player, x, y);
}

CUnit* nearest_unit_of_player(int player, int owner, int32_t x, int32_t y) {
    CUnit*  best      = nullptr;
    int32_t best_dist = 0;
    for (CUnit* u = first_player_unit(owner); u != nullptr; u = u->player_next) {
        // Skips subunits, which are parts of another unit, and units in regions marked
        // inaccessible. Unlike the search for buildings above, the distance is measured from the
        // exact point.
        if (unit_is_dying(u) || (units_dat.flags[u->unit_type] & kTypeSubunit) != 0 ||
            !unit_is_enemy_of(player, u) || region_is_inaccessible(unit_region(u))) {
            continue;
        }
        const int32_t d = approx_distance(u->position_x, x, u->position_y, y);
        if (best == nullptr || d < best_dist) {
            best      = u;
            best_dist = d;
        }
    }
    return best;
}

// --- tasks ---

void add_town_task(AiTown* town, int kind, int count, int id, int priority, bool whole_player) {
    // The count must fit the five bits it gets in the packed byte, hence the limit of 31. It must
    // also be at least 1, because a count of 0 marks a free slot.
    if (town == nullptr || !ai_is_computer_slot(town->player) || count < 1 || count > 31) {
        return;
    }
    // A unit task keeps at most 30 units of a type that exists.
    if (kind == kTownTaskUnit &&
        (count > 30 || id < 0 || !((id < kAiTypeLimits) || (id >= 256 && id < unit_type_count())))) {
        return;
    }
    // Uses the first free slot; when all are taken the task is dropped and the caller is not told.
    for (TownTask& t : town->tasks) {
        if (town_task_count(t) != 0) {
            continue;
        }
        // The count sits above the lowest three bits, the kind in the next two and the
        // whole-player flag in the lowest. Count 3, kind 1 and the flag set give 24 + 2 + 1 = 27.
        // A kind above 3 would spill into the count.
        t.packed   = static_cast<uint8_t>(count * 8 + kind * 2 + (whole_player ? 1 : 0));
        t.priority = static_cast<uint8_t>(priority);
        t.id       = static_cast<uint16_t>(id);
        return;
    }
}

// --- the unit code's hooks ---

void ai_add_to_first_town(CUnit* unit) {
    if (unit == nullptr || !ai_is_computer_slot(unit->owner)) {
        return;
    }
    // The first town is the newest. For a player without towns it is null, which town_add_unit
    // ignores.
    town_add_unit(first_town(unit->owner), unit);
}

void ai_take_placed_unit(CUnit* unit) {
    ai_add_to_first_town(unit);
}

void ai_worker_changed(CUnit* unit) {
    AiTown* town = unit_town(unit);
    if (town == nullptr) {
        return;
    }
    // Leaving and joining again moves the unit to the list that suits its present type. The town
    // is not given up in between, even if this was its last building. The new link starts blank,
    // so a building's slot owners and a worker's job are not carried over.
    unlink_from_town(unit);
    town_add_unit(town, unit);
}

void ai_building_changed(CUnit* unit) {
    ai_worker_changed(unit);
}

void ai_resource_unit_gone(CUnit* unit) {
    // Searches the towns of all players in play, since several of them can refer to the same
    // resource unit. Clearing these pointers keeps them from outliving the unit.
    for (int p = 0; p < ai_players_in_play(); ++p) {
        for (AiTown* t = head_of(p); t != nullptr; t = t->next) {
            bool had = false;
            if (t->mineral_unit == unit) {
                t->mineral_unit = nullptr;
                had             = true;
            }
            for (CUnit*& gas : t->gas_sites) {
                if (gas == unit) {
                    gas = nullptr;
                    had = true;
                }
            }
            if (had && t->resource_area != 0) {
                t->area_changed = 1;
            }
        }
    }
}

void town_mark_attacked(CUnit* unit) {
    if (AiTown* town = unit_town(unit)) {
        // Sets the countdown to 1 whatever it held before; that is enough for town_pull_workers to
        // leave the town alone.
        town->danger_countdown = 1;
    }
}

void ai_repair_worker_lost(CUnit* unit) {
    AiTown* town = unit_town(unit);
    // A null unit has no town, so the first test also guards the read of the unit's type.
    if (town != nullptr && classic_unit_type(unit->unit_type) == 7 && town->repair_worker == unit) {
        town->repair_worker = nullptr;
    }
}

CUnit* town_repair_worker_of(const CUnit* unit) {
    const AiTown* town = unit_town(unit);
    return town == nullptr ? nullptr : town->repair_worker;
}

// Lowers the caller's amounts by the cost of buildings that workers are already on their way to
// place, so that the same money is not planned twice.
void ai_budget_pending_builds(int player, int32_t* minerals, int32_t* gas) {
    for (AiTown* t = first_town(player); t != nullptr; t = t->next) {
        for (AiWorkerLink* w = t->first_worker; w != nullptr; w = next_worker(w)) {
            const CUnit* u = w->unit;
            if (!worker_on_build_order(u)) {
                continue;
            }
            // The remainder keeps the slot number inside the queue array.
            const int type = u->build_queue[u->build_queue_slot % kBuildQueueSize];
            // Checks the type before the cost tables are indexed with it. can_afford_unit is not
            // given the amounts being lowered, so each pending build is judged by itself.
            if (type == kNoUnitType || type >= unit_type_count() ||
                !can_afford_unit(player, type, true, false)) {
                continue;
            }
            *minerals -= units_dat.minerals[type];
            *gas -= units_dat.gas[type];
        }
    }
}

// --- made and placed units ---

namespace {

// The types a producer's new unit of which goes to nobody: morph bases and parts made on their own.
bool delivered_to_nobody(int type) {
    return type == 44 || type == 62 || type == 63 || type == 68 || type == 84 || type == 103 || type == 14;
}

constexpr uint32_t kUnitHallucinated = 0x40000000;

// The unit goes to whoever asked for it: the captain or guard post of the producer's queue slot.
void deliver_produced_unit(CUnit* maker, CUnit* unit) {
    const int type = unit->unit_type;
    // These two leave before the hallucination test, so they go to nobody in any case. The other
    // types in delivered_to_nobody still go to a captain when hallucinated.
    if (type == 44 || type == 62) {
        return;
    }
    if ((unit->status & kUnitHallucinated) != 0) {
        assign_soldier(captain_of_unit(unit), unit, false);
        return;
    }
    if (delivered_to_nobody(type)) {
        return;
    }
    AiBuildingLink* b = unit_building_link(maker);
    if (b == nullptr) {
        return;
    }
    // A morph, or a unit of the maker's own type, is looked up in slot 0; anything else in the
    // slot the maker's queue points at.
    const int slot =
        unit == maker || unit->unit_type == maker->unit_type ? 0 : maker->build_queue_slot % kProductionSlots;
    // Kind and owner are copied out now because the unlinking below wipes the link when the unit
    // is its own maker.
    uint8_t kind  = b->slot_kinds[slot];
    void*   owner = b->slot_owners[slot];
    if (unit == maker) {
        unlink_from_town(unit);  // a morph: the building link was the maker's own
    }
    // If the guard post does not take the unit, it goes to the captain instead, so both kind and
    // owner are switched for the test that follows.
    if (kind == kSlotOwnerGuard) {
        if (attach_guard_unit(owner, unit)) {
            return;
        }
        kind  = kSlotOwnerCaptain;
        owner = captain_of_unit(unit);
    }
    if (kind == kSlotOwnerCaptain) {
        assign_soldier(static_cast<AiCaptain*>(owner), unit, false);
        return;
    }
    // Reached when nobody was noted for the slot, or an owner of some other kind: the unit gets a
    // guard post of its own.
    create_guard_for_unit(unit);
}

}  // namespace

void ai_unit_made(CUnit* maker, CUnit* unit) {
    if (maker == nullptr || unit == nullptr || !ai_is_computer_slot(maker->owner)) {
        return;
    }
    ai_track_type34_unit(unit);
    if ((units_dat.flags[unit->unit_type] & kTypeWorker) != 0) {
        // Has to be looked up before the unlinking, after which a worker that is its own maker no
        // longer leads to a town.
        AiTown* town = unit_town(maker);
        if (maker == unit) {
            unlink_from_town(unit);
        }
        if (town_is_live(town)) {
            town_add_unit(town, unit);
        }
        return;
    }
    // The supply unit is kept in the town's building list, so it takes the path of a placed
    // building instead of going to a captain or guard post.
    if (unit->unit_type == kTypeSwarmSupply) {
        ai_building_placed(maker, unit);
        return;
    }
    if (unit->unit_type == 40) {
        assign_to_attack_at(unit, unit);
        return;
    }
    deliver_produced_unit(maker, unit);
}

void ai_building_placed(CUnit* worker, CUnit* building) {
    if (worker == nullptr || building == nullptr || worker->ai == nullptr ||
        !ai_is_computer_slot(worker->owner)) {
        return;
    }
    AiTown* town = unit_town(worker);
    if (town == nullptr) {
        return;
    }
    // When the worker itself turned into the building, it still holds its old link and must drop
    // it before joining again. The town was read beforehand, so it is still known.
    if (building == worker) {
        unlink_from_town(worker);
    }
    town_add_unit(town, building);
    const int player = town->player;
    // A shelter gets its post only once more than 60 game seconds have passed. For towers the new
    // one has already joined, and unfinished ones count, so the fourth and each later one in the
    // town gets a post.
    if (building->unit_type == 125 && game_seconds() > 60) {
        if (same_race_group(kShelterGuardType, building->unit_type)) {
            add_guard_post(player, kShelterGuardType, building->position_x, building->position_y);
        }
    } else if (building->unit_type == 124 && town_unit_count(town, 124, false) >= 4) {
        if (same_race_group(kTowerGuardType, building->unit_type)) {
            add_guard_post(player, kTowerGuardType, building->position_x, building->position_y);
        }
    }
}

void ai_unit_trained(CUnit* producer, CUnit* unit) {
    ai_unit_made(producer, unit);
}

void ai_unit_produced(CUnit* unit) {
    // Passing the unit as its own maker marks it as a morph, which makes ai_unit_made drop the old
    // link before the unit is handed on.
    ai_unit_made(unit, unit);
}

void ai_worker_became_building(CUnit* building) {
    ai_building_placed(building, building);
}

void ai_worker_building_cancelled(CUnit* worker) {
    // The unit is a worker again, so its building link is exchanged for a worker link in the same
    // town.
    ai_worker_changed(worker);
}

void ai_unit_completed(CUnit* unit) {
    // A unit with a building link joined a town earlier, perhaps while unfinished, when
    // give_hall_orders did nothing; now that it is complete the orders can be given.
    if (unit == nullptr || unit_building_link(unit) == nullptr || !ai_is_computer_slot(unit->owner)) {
        return;
    }
    give_hall_orders(unit);
}

void ai_unit_changed(CUnit* unit) {
    if (unit_town(unit) != nullptr) {
        ai_worker_changed(unit);
    }
}
