// Soldier movement, safe routes and detectors: the captains move armies by handing soldiers from region to
// region; this turns that into unit orders. A soldier sent to a region is spread around its destination so
// that an army does not pile onto one point, soldiers keep with their army's lead unit, idle soldiers walk
// back to their captain's region, detector units are lent to attacking armies, and idle computer units wait
// in regions their player defends.
//
// The safe-route map answers whether a computer unit may walk from one region to another without crossing a
// region where its player's captain sees an enemy threat: such a region may end a route but is never
// crossed. One map per player, built from the origin region and kept for 10 game seconds while the origin
// stays the same, since the threats it reads change only with the captain sweep.
#pragma once

#include <cstdint>
#include <cstdio>

struct CUnit;

// How long a player's safe-route map is reused for the same origin, in game seconds.
inline constexpr uint32_t kSafeRouteMapLifetime = 10;
// Safe-route map bytes.
enum : uint8_t {
    kSafeRouteOutside = 0,
    kSafeRouteFront   = 1,  // only while the map is built
    kSafeRouteOn      = 2,
};

// --- safe routes -----------------------------------------------------------------------------------------
// reset_safe_route_maps: every player's map unbuilt (game set-up).
void reset_safe_route_maps();
// build_safe_route_map: the player's map from the origin region, stamped with the current game second.
void build_safe_route_map(int player, uint16_t origin);
// safe_routes_generation: raised by every write of the maps (the set-up, a build, a load) and by
// raise_safe_routes_generation, which a rewind that put back the maps' memory calls. While it stands, every
// map holds what it held when it was read: the state hash reads them again only once it moved.
uint32_t safe_routes_generation();
void     raise_safe_routes_generation();
// safe_route_map_byte: the byte of the player's current map for the region (0 outside the map's room).
uint8_t safe_route_map_byte(int player, uint16_t region);
// safe_route_map_room: the bytes each map holds (the pathing's region capacity).
int32_t safe_route_map_room();
// save_safe_routes / load_safe_routes: every player's map in the AI chunk (after the guard posts), since a
// map kept for 10 game seconds decides routes a fresh one might not: one block per player slot in play, a
// header (build second, origin, built) and the map's bytes. 1 on success, 0 on the first failure; a load
// that fails (short, or a block for another room or with bytes no map holds) leaves the maps as they were.
// Saving changes nothing (the state hash writes it on worker threads).
inline constexpr size_t kSavedSafeRouteHeader = 8;
int                     save_safe_routes(FILE* file);
int                     load_safe_routes(uint32_t version, FILE* file);
// safe_route_exists: the way from one region to another of the same region group crosses no region where the
// player's captain holds a threat (true for a player outside play, the same region, a neighbour, or an
// origin whose air threat can be fought from the air).
bool safe_route_exists(int player, uint16_t from, uint16_t to);
// safe_route_between_points: safe_route_exists between the regions of two points.
bool safe_route_between_points(int player, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// unit_safe_route_to: safe_route_exists for the unit's owner from the unit's region to the point's.
bool unit_safe_route_to(const CUnit* unit, int32_t x, int32_t y);

// --- soldiers ---------------------------------------------------------------------------------------------
// spread_destination: the point a soldier standing in region `from` goes to when sent to (x, y) along a
// safe route: three synced random numbers (use id 56) turn and push the destination about the region's
// centre; (x, y) itself when the point would leave the map or (x, y)'s region group.
void spread_destination(uint16_t from, int32_t x, int32_t y, int32_t* out_x, int32_t* out_y);
// order_soldier_to_region: a soldier's move order to (x, y), spread when the way is safe.
void order_soldier_to_region(CUnit* unit, int order, int32_t x, int32_t y);
// soldier_step: the order step of a soldier with nothing to do: take shelter, fight, or walk back to the
// captain's region (to the lead unit's while an attacking army waits for a unit not ready).
void soldier_step(CUnit* unit);
// soldier_rejoin_captain: a soldier standing on its move target outside its captain's region walks back;
// true when it was sent.
bool soldier_rejoin_captain(CUnit* unit);
// soldier_near_lead: the soldier may go on with its army (it is close enough to the lead unit, or the army
// has none to keep with).
bool soldier_near_lead(const CUnit* unit);
// soldier_should_regroup: some soldier of the unit's army near it fell behind the army's lead unit.
bool soldier_should_regroup(const CUnit* unit);

// soldier_group_step: the army's rules for a member of a computer attack group in its group move (order
// 158): a member falling behind the lead unit goes to it, and waits while another member waits to unload;
// the lead waits while members lag behind; a member that arrived outside its captain's region is sent on.
// True when the rules decided the member's step.
bool soldier_group_step(CUnit* unit);
// order_group_attack_move: the handler of order 158, which the computer players place in the unit step at
// start. Every 15 frames of its way, once it is not fighting on it, the army's rules come first; else the
// member attacks on its way as any attack move does, goes on to its point when it stands in another region
// or still 96 or less from it, and looks for targets there.
void order_group_attack_move(CUnit* unit);

// move_to_friendly_neighbour: a computer unit that must leave its place (a transport that cannot unload
// here) goes to a neighbouring region (first list): the last one a captain defends, watches, stages or
// assaults, else the last idle one, else the last one; its own region without neighbours. A region ground
// units cannot enter sends it to safety instead; otherwise it moves there to unload (order 112).
void move_to_friendly_neighbour(CUnit* unit);

// --- detectors and waiting places ------------------------------------------------------------------------
// lend_detector: 1 when the unit became the detector of the first attacking army that has none.
int lend_detector(CUnit* unit);
// detector_step: 1 while the unit serves an army (it holds near the army's region centre or goes there);
// 0 when its army went back to other work, which frees the detector slot.
int detector_step(CUnit* unit);
// choose_wait_region: where an idle unit of a computer player waits: the centre of a neighbouring region the
// player defends (its captain gets `picked`), else of the nearest such region, else of its own.
void choose_wait_region(CUnit* unit, int32_t* x, int32_t* y);
// choose_spot_in_defended_region: a point near the centre of a defended base region of the unit's owner,
// false when none fits (another region group, inaccessible, or a type-13 unit of the owner close by).
bool choose_spot_in_defended_region(CUnit* unit, int32_t* x, int32_t* y);
