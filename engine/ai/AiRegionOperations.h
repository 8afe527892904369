// Region and unit operations of the computer players: the small steps through which the script opcodes, the
// towns and the units' AI orders change captains. Each turns a decision ("defend the regions around the
// base", "this building makes its region a base", "stand down here") into captain states, flags and needs;
// the captains' own sweep then acts on them.
//
// Every walk over regions covers the pathing's whole region list (1 below region_count), never a fixed
// classic range, so that maps with more than 2,500 regions are defended alike.
#pragma once

#include <cstdint>

struct CUnit;

// defend_region: an idle captain of the region defends it as a base; strong also keeps its need and asks
// for 1,000 ground strength (not in a region ground units cannot enter).
void defend_region(int player, int region, bool strong);
// defend_approaches: the regions on the short ways from (x, y) toward each enemy's nearest unit are
// defended as strong bases.
void defend_approaches(int player, int32_t x, int32_t y);
// mark_defend_regions: every region loses its base mark, then the idle neighbours of defended or fighting
// regions become bases; a second pass grows the ring once more through small regions (size 10 or less).
void mark_defend_regions(int player);
// alert_region_at: the captain of the region at (x, y), unless it already fights (state 6 or higher),
// watches it with both needs at 200 or more.
void alert_region_at(int player, int32_t x, int32_t y);
// idle_captains_in_area: every captain whose region centre lies in the rectangle (left, top, right,
// bottom; edges included) stands down.
void idle_captains_in_area(int player, const int32_t* rect);
// settle_isolated_regions: captains of regions cut off from other quiet or attacking regions defend.
void settle_isolated_regions(int player);
// help_allied_bases: idle captains of players allied both ways defend where the player's captains act.
void help_allied_bases(int player);
// assign_to_captain_at: the unit leaves its AI link and serves its owner's captain of the region at (x, y).
void assign_to_captain_at(CUnit* unit, int32_t x, int32_t y);
// assign_to_attack_at: the unit's owner's captain of other's region attacks when idle; other serves it.
void assign_to_attack_at(CUnit* unit, CUnit* other);
// mark_base_region_of_unit: the unit's region becomes a watched base of the player (and a defended one of
// its allies); a depot or main hall there makes it a fought-for base with high needs.
void mark_base_region_of_unit(int player, CUnit* unit);

// find_morph_candidate: a free unit of the type to morph: the first whose link is a guard or a soldier of a
// quiet captain (state 0, 4 or 5), else the last one serving any other captain; null when none.
CUnit* find_morph_candidate(int player, int type);
// find_merge_pair: two units of the kind (61, or what stands for 67) to merge; false when there are not two.
bool find_merge_pair(int player, int kind, CUnit* pair[2]);
