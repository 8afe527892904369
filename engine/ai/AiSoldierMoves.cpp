#include "ai/AiSoldierMoves.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "ai/AiAttackReactions.h"
#include "ai/AiLevel.h"
#include "ai/AiTownRules.h"
#include "ai/AiUnitOrders.h"
#include "ai/MilitaryStrength.h"
#include "ai/SAI_Banker.h"
#include "ai/TAI_Captain.h"
#include "base/compress.h"
#include "base/game_random.h"
#include "base/state_regions.h"
#include "motion/CFlingy.h"
#include "motion/approx_distance.h"
#include "pathing/PathingData.h"
#include "platform/little_endian.h"
#include "platform/threads.h"
#include "port/svc/svc_modes.h"
#include "sprites/direction.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/combat/CUnitTargeting.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/finder/UnitFinder.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/orders/CUnitCargo.h"
#include "units/races/CUnitBurrow.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "world/map_state.h"

namespace {

// Synced random use ids of this file; their draw counts are part of the state hash.
constexpr uint8_t kRandomSpread       = 56;
constexpr uint8_t kRandomWaitRegion   = 55;
constexpr uint8_t kRandomDefendedPick = 44;
constexpr uint8_t kRandomDefendedX    = 45;
constexpr uint8_t kRandomDefendedY    = 46;

constexpr int kTypeDeployed     = 30;  // the deployed form of type 5
constexpr int kTypeLeader       = 34;
constexpr int kTypeShelter      = 125;
constexpr int kTypeSpotMarker   = 13;  // a unit of this type near a point keeps a second one away
constexpr int kTypeShelterGuest = 32;

constexpr int kOrderMove          = 14;
constexpr int kOrderRunOff        = 6;
constexpr int kOrderSiege         = 98;
constexpr int kOrderUndeploy      = 99;
constexpr int kOrderMorphing      = 106;
constexpr int kOrderBuildingMorph = 150;
constexpr int kOrderEnterShelter  = 92;
constexpr int kOrderArmyMove      = 158;
constexpr int kOrderLeaderMove    = 177;
constexpr int kOrderMoveUnload    = 112;

constexpr int32_t kDeployedWatch   = 512;  // half size of the square a deployed unit watches
constexpr int32_t kLeadKeep        = 128;  // a soldier this near its lead keeps with it
constexpr int32_t kCaptainReach    = 384;  // ... or this near its captain's region centre
constexpr int32_t kRegroupApart    = 256;
constexpr int32_t kLargeRegion     = 59;  // regions larger than this (in tiles) let an army spread out
constexpr int32_t kDetectorHold    = 352;
constexpr int32_t kDefendedSpread  = 256;
constexpr int32_t kSpotMarkerReach = 96;
constexpr int     kWaitGroupRoom   = 16;

// --- the safe-route maps ---

struct SafeRouteMap {
    uint32_t built_second;
    uint16_t origin;
    bool     built;
    uint8_t  bytes[kRegionRoom];
};

// The classic 8 players' maps, then the extended 57 that snapshots copy once extended players are on.
SafeRouteMap          classic_maps[kAiClassicPlayers];
SafeRouteMap          extended_maps[kAiExtendedPlayers];
plat::InitOnce        extended_maps_once;
std::atomic<uint32_t> maps_generation{0};

SafeRouteMap& map_of(int player) {
    if (player < kAiClassicPlayers) {
        return classic_maps[player];
    }
    extended_maps_once.run([] { register_state_region(extended_maps, sizeof extended_maps); });
    return extended_maps[player - kAiClassicPlayers];
}

int32_t map_room() {
    return std::clamp(pathing_limits.region_capacity, 1, kRegionRoom);
}

bool is_building(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeBuilding) != 0;
}

bool holds_threat(const AiCaptain* c) {
    return c != nullptr && (c->air_threat != nullptr || c->ground_threat != nullptr);
}

bool in_states(const AiCaptain* c, std::initializer_list<int> states) {
    return c != nullptr && std::find(states.begin(), states.end(), c->state) != states.end();
}

bool army_state(const AiCaptain* c) {
    return in_states(c, {kCaptainAttack, kCaptainAttackLarge, kCaptainHelp, kCaptainStage, kCaptainAssault});
}

bool defends(const AiCaptain* c) {
    return in_states(c, {kCaptainDefend, kCaptainWatch});
}

void centre_of(uint16_t region, int32_t* x, int32_t* y) {
    region_center_xy(region, x, y);
}

int32_t distance_to(const CUnit* u, int32_t x, int32_t y) {
    return approx_distance(u->position_x, x, u->position_y, y);
}

int32_t distance_between(const CUnit* a, const CUnit* b) {
    return approx_distance(a->position_x, b->position_x, a->position_y, b->position_y);
}

bool on_map(int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < map_size.width_pixels && y < map_size.height_pixels;
}

bool is_caster_type(int type) {
    const int classic = classic_unit_type(type);
    return classic == 9 || classic == 45 || classic == 46 || classic == 67;
}

// A unit inside a bunker, transport or building: it must come out before it can walk.
bool loaded(const CUnit* u) {
    return (u->status & kUnitInBuilding) != 0;
}

// The enemies a deployed unit may hit within its watch; the nearest one its weapon reaches.
bool deployed_unit_fights(CUnit* unit) {
    CUnit** found =
        find_units_in_rect(FinderRect{unit->position_x - kDeployedWatch, unit->position_y - kDeployedWatch,
                                      unit->position_x + kDeployedWatch, unit->position_y + kDeployedWatch});
    bool    enemy     = false;
    CUnit*  nearest   = nullptr;
    int32_t best_dist = 0;
    for (CUnit** p = found; *p != nullptr; ++p) {
        CUnit* t = *p;
        if (!unit_is_enemy_of_unit(unit, t) || !unit_can_attack_unit(unit, t, true)) {
            continue;
        }
        enemy = true;
        if (!unit_in_weapon_range(unit, t)) {
            continue;
        }
        const int32_t d = distance_between(unit, t);
        if (nearest == nullptr || d < best_dist) {
            nearest   = t;
            best_dist = d;
        }
    }
    finder_pop_result();
    if (enemy && unit->order_target_unit == nullptr && nearest != nullptr) {
        order_unit_at_unit(unit, units_dat.attack_unit_order[unit->unit_type], nearest);
    }
    return enemy;
}

// The shelter a soldier of classic type 0 or 32 may enter in its captain's region.
CUnit* shelter_for(CUnit* unit, uint16_t region) {
    int32_t l = 0;
    int32_t t = 0;
    int32_t r = 0;
    int32_t b = 0;
    region_bounds(region, &l, &t, &r, &b);
    CUnit** found  = find_units_in_rect(FinderRect{l, t, r, b});
    CUnit*  chosen = nullptr;
    for (CUnit** p = found; *p != nullptr && chosen == nullptr; ++p) {
        CUnit* s = *p;
        if (s->unit_type != kTypeShelter || s->owner != unit->owner || unit_region(s) != region ||
            !unit_can_load_into(unit, s)) {
            continue;
        }
        bool guest_inside = false;
        for (int slot = 0; slot < kCargoSlots; ++slot) {
            const CUnit* c = transport_cargo_unit(s, slot);
            guest_inside =
                guest_inside || (c != nullptr && classic_unit_type(c->unit_type) == kTypeShelterGuest);
        }
        if (classic_unit_type(unit->unit_type) == kTypeShelterGuest && guest_inside) {
            continue;
        }
        chosen = s;
    }
    finder_pop_result();
    return chosen;
}

void hold_position(CUnit* unit) {
    set_move_target_point(unit, unit->position_x, unit->position_y);
}

bool type13_near(const CUnit* unit, int32_t x, int32_t y) {
    CUnit** found = find_units_in_rect(
        FinderRect{x - kSpotMarkerReach, y - kSpotMarkerReach, x + kSpotMarkerReach, y + kSpotMarkerReach});
    bool near = false;
    for (CUnit** p = found; *p != nullptr && !near; ++p) {
        near = (*p)->unit_type == kTypeSpotMarker && (*p)->owner == unit->owner;
    }
    finder_pop_result();
    return near;
}

}  // namespace

// --- safe routes ---

namespace {

// The region graph's answer to whether every way along it can be walked back: each walkable neighbour a
// region lists lists that region in turn, among the regions of the map's room that some list names (an
// inaccessible region lists walkable neighbours that do not list it, but no list names it, so no route
// passes it). Made once for the captains' arrays of a map: the graph changes only with a new map or a load,
// and each gives the captains new arrays.
struct RouteGraph {
    uint32_t             generation = 0;
    const PathingData*   data       = nullptr;
    int32_t              room       = -1;
    bool                 walks_back = false;
    std::vector<uint8_t> named;  // by region: some list names it
};
RouteGraph route_graph;

const RouteGraph& current_route_graph(int32_t room) {
    RouteGraph& g = route_graph;
    if (g.room == room && g.generation == captain_generation() && g.data == pathing_data) {
        return g;
    }
    g.generation = captain_generation();
    g.data       = pathing_data;
    g.room       = room;
    g.named.assign(static_cast<size_t>(room), 0);
    for (int32_t r = 0; r < room; ++r) {
        const uint16_t* list  = nullptr;
        const int       count = region_neighbor_list(static_cast<uint16_t>(r), &list);
        for (int i = 0; i < count; ++i) {
            if (list[i] < room) {
                g.named[list[i]] = 1;
            }
        }
    }
    g.walks_back = true;
    for (int32_t r = 0; r < room && g.walks_back; ++r) {
        if (g.named[static_cast<size_t>(r)] == 0) {
            continue;
        }
        const uint16_t* list  = nullptr;
        const int       count = region_neighbor_list(static_cast<uint16_t>(r), &list);
        for (int i = 0; i < count && g.walks_back; ++i) {
            if (list[i] >= room) {
                continue;
            }
            const uint16_t* back       = nullptr;
            const int       back_count = region_neighbor_list(list[i], &back);
            g.walks_back               = std::find(back, back + back_count, r) != back + back_count;
        }
    }
    return g;
}

// Each player's last map built by a search, with the threats it read, kept outside the game state. Nearly
// every build of a game gives the bytes of the build before it: the regions a player's units stand in lie
// mostly in one stretch free of threats, and a map is that stretch with the threat regions at its edge.
// So a build first asks whether the kept map is its answer (see kept_map_answers).
struct KeptRouteMap {
    bool                  valid      = false;
    uint32_t              generation = 0;
    const PathingData*    data       = nullptr;
    const AiCaptain*      captains   = nullptr;
    int32_t               length     = 0;
    int32_t               room       = 0;
    uint16_t              origin     = 0;
    bool                  shared     = false;  // may answer for another origin: see kept_map_answers
    std::vector<uint16_t> clear;   // the regions on the map whose captains held no threat, ascending
    std::vector<uint16_t> held;    // and those whose captains held one
    std::vector<uint8_t>  threat;  // by region: its captain held a threat at the build
    std::vector<uint8_t>  bytes;
};
KeptRouteMap kept_maps[kAiMaxPlayers];

// A new game or a load: no kept map speaks for it, whatever its arrays.
void forget_kept_maps() {
    for (KeptRouteMap& k : kept_maps) {
        k.valid = false;
    }
    route_graph.room = -1;
}

bool threat_at(const AiCaptain* captains, int32_t length, uint16_t region) {
    return holds_threat(region < length ? &captains[region] : nullptr);
}

/*
==========
kept_map_answers

Whether the player's kept map is the map a search from `origin` would build now. The search reads the threat
of every region it puts on the map but the origin's, and nothing else that changes within a map's arrays: so
with the same origin and every region on the kept map holding the threat it held, the search would do what
it did. From another origin, on the kept map and free of threats, the search reaches the same regions: every
way from the kept origin (itself free of threats and named by some list) to it runs through regions free of
threats and can be walked back, so each origin reaches the other and all the first reaches.
==========
*/
bool kept_map_answers(const KeptRouteMap& k, uint16_t origin, const AiCaptain* captains, int32_t length,
                      int32_t room) {
    if (!k.valid || k.generation != captain_generation() || k.data != pathing_data ||
        k.captains != captains || k.length != length || k.room != room) {
        return false;
    }
    if (origin != k.origin && (!k.shared || k.bytes[origin] != kSafeRouteOn || k.threat[origin] != 0 ||
                               !current_route_graph(room).walks_back)) {
        return false;
    }
    for (const uint16_t r : k.clear) {
        if (threat_at(captains, length, r)) {
            return false;
        }
    }
    for (const uint16_t r : k.held) {
        if (!threat_at(captains, length, r)) {
            return false;
        }
    }
    return true;
}

void keep_map(KeptRouteMap& k, const SafeRouteMap& m, const AiCaptain* captains, int32_t length,
              int32_t room) {
    k.valid      = true;
    k.generation = captain_generation();
    k.data       = pathing_data;
    k.captains   = captains;
    k.length     = length;
    k.room       = room;
    k.origin     = m.origin;
    k.bytes.assign(m.bytes, m.bytes + room);
    k.threat.assign(static_cast<size_t>(room), 0);
    k.clear.clear();
    k.held.clear();
    for (int32_t r = 0; r < room; ++r) {
        if (m.bytes[r] == kSafeRouteOn) {
            const bool held                  = threat_at(captains, length, static_cast<uint16_t>(r));
            k.threat[static_cast<size_t>(r)] = held ? 1 : 0;
            (held ? k.held : k.clear).push_back(static_cast<uint16_t>(r));
        }
    }
    k.shared = k.threat[m.origin] == 0 && current_route_graph(room).named[m.origin] != 0;
}

}  // namespace

uint32_t safe_routes_generation() {
    return maps_generation.load(std::memory_order_relaxed);
}

void raise_safe_routes_generation() {
    maps_generation.fetch_add(1, std::memory_order_relaxed);
}

void reset_safe_route_maps() {
    raise_safe_routes_generation();
    for (int p = 0; p < kAiMaxPlayers; ++p) {
        if (p < kAiClassicPlayers || extended_players_enabled) {
            SafeRouteMap& m = map_of(p);
            m.built         = false;
            m.built_second  = 0;
            m.origin        = 0;
        }
    }
    forget_kept_maps();
}

int32_t safe_route_map_room() {
    return map_room();
}

uint8_t safe_route_map_byte(int player, uint16_t region) {
    if (player < 0 || player >= kAiMaxPlayers || region >= map_room()) {
        return kSafeRouteOutside;
    }
    const SafeRouteMap& m = map_of(player);
    return m.built ? m.bytes[region] : static_cast<uint8_t>(kSafeRouteOutside);
}

void build_safe_route_map(int player, uint16_t origin) {
    if (player < 0 || player >= kAiMaxPlayers) {
        return;
    }
    raise_safe_routes_generation();
    SafeRouteMap& m                 = map_of(player);
    const int32_t room              = map_room();
    m.built_second                  = game_seconds();
    m.origin                        = origin;
    m.built                         = true;
    const AiCaptain* const captains = captain_array_of(player);
    const int32_t          length   = captains != nullptr ? captain_count() : 0;
    KeptRouteMap&          kept     = kept_maps[player];
    if (origin < room && kept_map_answers(kept, origin, captains, length, room)) {
        std::memcpy(m.bytes, kept.bytes.data(), static_cast<size_t>(room));
        return;
    }
    std::fill(m.bytes, m.bytes + room, kSafeRouteOutside);
    if (origin >= room) {
        return;
    }
    // The front of regions reached but not yet looked beyond. A region whose captain holds a threat is
    // marked on the route at once and never enters the front: the route may end there but not cross it.
    // The same regions end on the route whatever the order the front is taken in.
    // The front's room is kept from one build to the next, and the captains are read from the player's
    // array straight: a build looks at every neighbour of every region it reaches.
    static std::vector<uint16_t> front;
    front.assign(1, origin);
    m.bytes[origin] = kSafeRouteFront;
    while (!front.empty()) {
        const uint16_t r = front.back();
        front.pop_back();
        m.bytes[r]            = kSafeRouteOn;
        const uint16_t* list  = nullptr;
        const int       count = region_neighbor_list(r, &list);
        for (int i = 0; i < count; ++i) {
            const uint16_t n = list[i];
            if (n >= room || m.bytes[n] != kSafeRouteOutside) {
                continue;
            }
            if (holds_threat(n < length ? &captains[n] : nullptr)) {
                m.bytes[n] = kSafeRouteOn;
            } else {
                m.bytes[n] = kSafeRouteFront;
                front.push_back(n);
            }
        }
    }
    keep_map(kept, m, captains, length, room);
}

bool safe_route_exists(int player, uint16_t from, uint16_t to) {
    if (player < 0 || player >= ai_players_in_play() || from == to) {
        return true;
    }
    if (region_group(from) != region_group(to)) {
        return false;
    }
    const uint16_t* list  = nullptr;
    const int       count = region_neighbor_list_all(from, &list);
    if (std::find(list, list + count, to) != list + count) {
        return true;
    }
    const AiCaptain* c = captain_at(player, from);
    if (c != nullptr && c->air_threat != nullptr && unit_air_weapon(c->air_threat) != kNoWeapon) {
        return true;
    }
    const SafeRouteMap& m = map_of(player);
    if (!m.built || m.origin != from || game_seconds() - m.built_second >= kSafeRouteMapLifetime) {
        build_safe_route_map(player, from);
    }
    return safe_route_map_byte(player, to) == kSafeRouteOn;
}

bool safe_route_between_points(int player, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return safe_route_exists(player, region_at(x1, y1), region_at(x2, y2));
}

bool unit_safe_route_to(const CUnit* unit, int32_t x, int32_t y) {
    return unit != nullptr && safe_route_exists(unit->owner, unit_region(unit), region_at(x, y));
}

int save_safe_routes(FILE* file) {
    const auto room = static_cast<size_t>(map_room());
    for (int p = 0; p < ai_players_in_play(); ++p) {
        const SafeRouteMap& m = map_of(p);
        CompressedBlockOut  out(kSavedSafeRouteHeader + room, file);
        uint8_t*            header = out.take(kSavedSafeRouteHeader);
        std::memset(header, 0, kSavedSafeRouteHeader);
        plat::write_le32(header, m.built_second);
        plat::write_le16(header + 4, m.origin);
        header[6] = m.built ? 1 : 0;
        if (m.built) {
            out.bytes(m.bytes, room);
        } else {
            out.zeros(room);
        }
        if (out.finish() == 0) {
            return 0;
        }
    }
    return 1;
}

int load_safe_routes(uint32_t, FILE* file) {
    const int32_t                     room    = map_room();
    const int                         players = ai_players_in_play();
    std::vector<std::vector<uint8_t>> blocks(static_cast<size_t>(players));
    for (auto& bytes : blocks) {
        bytes.resize(kSavedSafeRouteHeader + static_cast<size_t>(room));
        if (read_compressed_block(bytes.data(), bytes.size(), file) == 0) {
            return 0;
        }
        const bool map_bytes_sound =
            std::all_of(bytes.begin() + kSavedSafeRouteHeader, bytes.end(),
                        [](uint8_t b) { return b == kSafeRouteOutside || b == kSafeRouteOn; });
        if (bytes[6] > 1 || bytes[7] != 0 || !map_bytes_sound) {
            return 0;  // a finished map holds only 0 and 2
        }
    }
    raise_safe_routes_generation();
    for (int p = 0; p < players; ++p) {
        const std::vector<uint8_t>& bytes = blocks[static_cast<size_t>(p)];
        SafeRouteMap&               m     = map_of(p);
        m.built_second                    = plat::read_le32(bytes.data());
        m.origin                          = plat::read_le16(bytes.data() + 4);
        m.built                           = bytes[6] != 0;
        std::copy(bytes.begin() + kSavedSafeRouteHeader, bytes.end(), m.bytes);
    }
    forget_kept_maps();
    return 1;
}

// --- soldiers ---

void spread_destination(uint16_t from, int32_t x, int32_t y, int32_t* out_x, int32_t* out_y) {
    int32_t cx = 0;
    int32_t cy = 0;
    centre_of(from, &cx, &cy);
    const uint8_t d = direction_to_point(cx, cy, x, y);
    // Bit 0x8 of the first draw turns the push to the far side of the destination (d - 128); clear, it
    // stays on the near side (d). Either way it runs across the line from the centre (+ 192).
    const uint8_t         side = (game_random(kRandomSpread) & 0x8) != 0 ? static_cast<uint8_t>(d - 128) : d;
    const uint8_t         across = static_cast<uint8_t>(side + 192);
    const DirectionVector push   = direction_to_vector(across, game_random(kRandomSpread) & 0x7F);
    const int32_t         px     = x + push.x;
    const int32_t         py     = y + push.y;
    const int32_t         length = approx_distance(cx, px, cy, py) - 64 + (game_random(kRandomSpread) & 0x7F);
    const DirectionVector reach  = direction_to_vector(direction_to_point(cx, cy, px, py), length);
    const int32_t         sx     = cx + reach.x;
    const int32_t         sy     = cy + reach.y;
    if (on_map(sx, sy) && region_group(region_at(sx, sy)) == region_group(region_at(x, y))) {
        *out_x = sx;
        *out_y = sy;
    } else {
        *out_x = x;
        *out_y = y;
    }
}

void order_soldier_to_region(CUnit* unit, int order, int32_t x, int32_t y) {
    const AiSoldier* s = soldier_of(unit);
    if (s == nullptr || is_building(unit) || !(unit->status & kUnitCompleted) ||
        unit->order_id == kOrderMorphing || unit->order_id == kOrderBuildingMorph) {
        return;
    }
    if (loaded(unit)) {
        unload_unit(unit);
    } else if (unit->order_id == kOrderSiege || unit->order_id == kOrderRunOff) {
        return;
    }
    const bool deployed = unit->unit_type == kTypeDeployed;
    if (deployed) {
        if (unit->order_id == kOrderUndeploy || deployed_unit_fights(unit)) {
            return;
        }
        order_unit(unit, kOrderUndeploy);
    }
    if (!is_caster_type(unit->unit_type) &&
        in_states(s->captain, {kCaptainAttack, kCaptainStage, kCaptainAssault})) {
        order = unit->unit_type == kTypeLeader ? kOrderLeaderMove : kOrderArmyMove;
    }
    if ((unit->status & (kUnitInBuilding | kUnitInTransport)) != kUnitInTransport) {
        int32_t tx = x;
        int32_t ty = y;
        if (safe_route_exists(unit->owner, unit_region(unit), region_at(x, y))) {
            spread_destination(unit_region(unit), x, y, &tx, &ty);
        }
        if (!deployed) {
            order_unit_at_point(unit, order, tx, ty);
        } else if (unit->order_queue_head == nullptr) {
            queue_unit_order_at_point(unit, order, tx, ty, false);
            unit_return_to_idle(unit);
        }
        return;
    }
    if (unit->status & kUnitBurrowed) {
        if (unit->unit_type == 103 && unit->order_target_unit != nullptr) {
            return;
        }
        unit_unburrow(unit);
        if (unit->order_queue_head == nullptr) {
            queue_unit_order_plain(unit, kOrderComputerIdle, false);
        }
    } else if (unit->order_target_unit == nullptr) {
        order_unit(unit, kOrderComputerIdle);
    }
}

void soldier_step(CUnit* unit) {
    AiSoldier* s = soldier_of(unit);
    if (s == nullptr || is_building(unit)) {
        return;
    }
    AiCaptain* c       = s->captain;
    const int  classic = classic_unit_type(unit->unit_type);
    if (classic == 0 || classic == kTypeShelterGuest) {
        if (CUnit* shelter = shelter_for(unit, c->region)) {
            order_unit_at_unit(unit, kOrderEnterShelter, shelter);
            return;
        }
    }
    if (ai_cast_spells(unit, false) == 1 || ai_unit_pick_target(unit, false, true, false)) {
        return;
    }
    uint16_t destination = c->region;
    if (c->state == kCaptainAttack && army_has_unready_unit(c)) {
        if (c->lead_soldier == nullptr) {
            choose_lead_soldier(c);
        }
        if (c->lead_soldier != nullptr) {
            destination = unit_region(c->lead_soldier);
        }
    }
    if (unit_region(unit) == destination) {
        hold_position(unit);
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    centre_of(destination, &x, &y);
    order_soldier_to_region(unit, kOrderMove, x, y);
}

bool soldier_rejoin_captain(CUnit* unit) {
    const AiSoldier* s = soldier_of(unit);
    if (s == nullptr || is_building(unit) || unit->position_x != unit->move_target_x ||
        unit->position_y != unit->move_target_y || unit_region(unit) == s->captain->region) {
        return false;
    }
    int32_t x = 0;
    int32_t y = 0;
    centre_of(s->captain->region, &x, &y);
    order_unit_at_point(unit, unit->unit_type == kTypeLeader ? kOrderLeaderMove : kOrderArmyMove, x, y);
    return true;
}

bool soldier_near_lead(const CUnit* unit) {
    const AiSoldier* s = soldier_of(unit);
    if (s == nullptr) {
        return true;
    }
    const AiCaptain* c    = s->captain;
    const CUnit*     lead = c->lead_soldier;
    if (lead == nullptr || (lead->status & kUnitInTransport) || lead == unit ||
        c->state == kCaptainAttackLarge) {
        return true;
    }
    const uint16_t lead_region = unit_region(lead);
    if (region_size(lead_region) > kLargeRegion &&
        safe_route_exists(unit->owner, unit_region(unit), lead_region) &&
        distance_between(unit, lead) > kLeadKeep) {
        int32_t x = 0;
        int32_t y = 0;
        centre_of(c->region, &x, &y);
        return distance_to(unit, x, y) <= kCaptainReach;
    }
    return true;
}

bool soldier_should_regroup(const CUnit* unit) {
    const AiSoldier* s = soldier_of(unit);
    if (s == nullptr || is_building(unit) || s->captain->state == kCaptainAttackLarge) {
        return false;
    }
    const AiCaptain* c = s->captain;
    for (const AiSoldier* other = c->soldiers; other != nullptr;
         other                  = reinterpret_cast<const AiSoldier*>(other->link.next)) {
        const CUnit* r = other->unit;
        if (r == nullptr || r == unit || distance_between(unit, r) > kCaptainReach ||
            !safe_route_exists(unit->owner, unit_region(unit), unit_region(r)) || is_building(r)) {
            continue;
        }
        const CUnit* lead = c->lead_soldier;
        if (lead == nullptr || (lead->status & kUnitInTransport) || lead == r) {
            continue;
        }
        const uint16_t lead_region = unit_region(lead);
        int32_t        cx          = 0;
        int32_t        cy          = 0;
        centre_of(c->region, &cx, &cy);
        if (region_size(unit_region(r)) > kLargeRegion &&
            safe_route_exists(r->owner, unit_region(r), lead_region) &&
            distance_between(r, lead) > kLeadKeep && distance_to(r, cx, cy) > kCaptainReach &&
            distance_between(r, unit) > kRegroupApart) {
            return true;
        }
    }
    return false;
}

bool soldier_group_step(CUnit* unit) {
    const AiSoldier* s = soldier_of(unit);
    if (s == nullptr || is_building(unit)) {
        return false;
    }
    CUnit* lead = s->captain->lead_soldier;
    if (lead != nullptr && lead != unit) {
        if (!soldier_near_lead(unit)) {
            move_to_point(unit, lead->position_x, lead->position_y);
            return true;
        }
        if (army_has_order96_unit(unit)) {
            stop_unit_here(unit);
            return true;
        }
    } else if (lead == unit && soldier_should_regroup(unit)) {
        stop_unit_here(unit);
        return true;
    }
    return soldier_rejoin_captain(unit);
}

void order_group_attack_move(CUnit* u) {
    constexpr int     kOrderGroupAttackMove = 158;
    constexpr uint8_t kSearchWait           = 15;
    if (!attack_move_engage(u, kOrderGroupAttackMove) || u->order_timer != 0) {
        return;
    }
    u->order_timer = kSearchWait;
    if (soldier_group_step(u)) {
        return;
    }
    if (unit_at_move_target(u) == 0) {
        attack_move_acquire(u, kOrderGroupAttackMove);
        return;
    }
    const int32_t x           = u->order_target_x;
    const int32_t y           = u->order_target_y;
    const bool    other_place = region_of_point(x, y) != region_of_point(unit_sprite_x(u), unit_sprite_y(u));
    const bool    close_by    = (unit_sprite_x(u) != x || unit_sprite_y(u) != y) &&
                          flingy_in_range_of_point(unit_flingy(u), 96, x, y);
    if (other_place || close_by) {
        if (move_to_point(u, x, y) != 0) {
            attack_move_acquire(u, kOrderGroupAttackMove);
        }
        return;
    }
    unit_return_to_idle(u);
    attack_move_acquire(u, kOrderGroupAttackMove);
}

// --- leaving a place ---

void move_to_friendly_neighbour(CUnit* unit) {
    const int       player = unit->owner;
    const uint16_t  own    = unit_region(unit);
    const uint16_t* list   = nullptr;
    const int       count  = region_neighbor_list(own, &list);
    int             held   = -1;
    int             idle   = -1;
    for (int i = 0; i < count; ++i) {
        const AiCaptain* c = captain_at(player, list[i]);
        if (in_states(c, {kCaptainDefend, kCaptainWatch, kCaptainStage, kCaptainAssault})) {
            held = list[i];
        } else if (in_states(c, {kCaptainIdle})) {
            idle = list[i];
        }
    }
    const uint16_t chosen = held >= 0   ? static_cast<uint16_t>(held)
                            : idle >= 0 ? static_cast<uint16_t>(idle)
                            : count > 0 ? list[count - 1]
                                        : own;
    if (region_is_inaccessible(chosen)) {
        unit_flee_to_safety(unit);
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    centre_of(chosen, &x, &y);
    order_unit_at_point(unit, kOrderMoveUnload, x, y);
}

// --- detectors and waiting places ---

int lend_detector(CUnit* unit) {
    const int player = unit->owner;
    if ((ai_player(player)->flags & kAiLendDetector) == 0) {
        return 0;
    }
    const int32_t count = captain_count();
    for (int32_t r = 1; r < count; ++r) {
        AiCaptain* c = captain_at(player, r);
        if (c == nullptr || c->soldiers == nullptr || c->detector != nullptr ||
            !in_states(c,
                       {kCaptainAttack, kCaptainAttackLarge, kCaptainHelp, kCaptainStage, kCaptainAssault})) {
            continue;
        }
        note_captain_written(c);
        c->detector = unit;
        add_unit_slots_region(player, r);
        int32_t x = 0;
        int32_t y = 0;
        centre_of(c->region, &x, &y);
        set_move_target_point(unit, x, y);
        return 1;
    }
    return 0;
}

int detector_step(CUnit* unit) {
    const int32_t count = captain_count();
    for (int32_t r = 1; r < count; ++r) {
        AiCaptain* c = captain_at(unit->owner, r);
        if (c == nullptr || c->detector != unit) {
            continue;
        }
        if (!army_state(c)) {
            note_captain_written(c);
            c->detector = nullptr;
            hold_position(unit);
            return 0;
        }
        int32_t x = 0;
        int32_t y = 0;
        centre_of(c->region, &x, &y);
        if (distance_to(unit, x, y) <= kDetectorHold) {
            hold_position(unit);
        } else {
            set_move_target_point(unit, x, y);
        }
        return 1;
    }
    return 0;
}

void choose_wait_region(CUnit* unit, int32_t* x, int32_t* y) {
    const int       player = unit->owner;
    const uint16_t  own    = unit_region(unit);
    const uint16_t* list   = nullptr;
    const int       count  = region_neighbor_list_all(own, &list);
    // The groups by the captains' flags: base and picked, base only, picked only, neither.
    std::vector<uint16_t> groups[4];
    for (int i = 0; i < count; ++i) {
        const AiCaptain* c = captain_at(player, list[i]);
        if (!defends(c)) {
            continue;
        }
        const bool base   = (c->flags & kCaptainBase) != 0;
        const bool picked = (c->flags & kCaptainPicked) != 0;
        auto&      group  = groups[base ? (picked ? 0 : 1) : (picked ? 2 : 3)];
        if (static_cast<int>(group.size()) < kWaitGroupRoom) {
            group.push_back(list[i]);
        }
    }
    uint16_t chosen = own;
    for (int g : {1, 0, 3, 2}) {
        if (!groups[g].empty()) {
            chosen = groups[g][static_cast<size_t>(game_random(kRandomWaitRegion)) % groups[g].size()];
            break;
        }
    }
    if (!defends(captain_at(player, chosen))) {
        int32_t best = -1;
        for (int32_t r = 1; r < captain_count(); ++r) {
            if (!defends(captain_at(player, r))) {
                continue;
            }
            int32_t cx = 0;
            int32_t cy = 0;
            centre_of(static_cast<uint16_t>(r), &cx, &cy);
            const int32_t d = distance_to(unit, cx, cy);
            if (best < 0 || d < best) {
                best   = d;
                chosen = static_cast<uint16_t>(r);
            }
        }
    }
    centre_of(chosen, x, y);
    if (AiCaptain* c = captain_at(player, chosen)) {
        note_captain_written(c);
        c->flags |= kCaptainPicked;
    }
}

bool choose_spot_in_defended_region(CUnit* unit, int32_t* x, int32_t* y) {
    std::vector<uint16_t> candidates;
    for (int32_t r = 1; r < captain_count(); ++r) {
        const AiCaptain* c = captain_at(unit->owner, r);
        if (defends(c) && (c->flags & (kCaptainBase | kCaptainKeepNeed)) != 0) {
            candidates.push_back(static_cast<uint16_t>(r));
        }
    }
    if (candidates.empty()) {
        return false;
    }
    const uint16_t region =
        candidates[static_cast<size_t>(game_random(kRandomDefendedPick)) % candidates.size()];
    int32_t cx = 0;
    int32_t cy = 0;
    centre_of(region, &cx, &cy);
    const int32_t px =
        std::clamp(cx + game_random_range(-kDefendedSpread, kDefendedSpread - 1, kRandomDefendedX), 0,
                   std::max(map_size.width_pixels - 1, 0));
    const int32_t py =
        std::clamp(cy + game_random_range(-kDefendedSpread, kDefendedSpread - 1, kRandomDefendedY), 0,
                   std::max(map_size.height_pixels - 1, 0));
    if (region_group(region_at(px, py)) != region_group(unit_region(unit)) ||
        position_is_inaccessible(px, py) || type13_near(unit, px, py)) {
        return false;
    }
    *x = px;
    *y = py;
    return true;
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state = register_state_region(&classic_maps, sizeof classic_maps);

}  // namespace
