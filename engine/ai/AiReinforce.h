// Reinforcing captains: a captain that needs more strength than its soldiers bring takes suitable units from
// other captains or from guard posts, and asks the player's request heap (the banker) for new ones. The pass
// runs once per town step of the player; it also fills the player's shelters and marks the base regions
// that want a shelter (type 125) or a type-124 building.
//
// Borrowing never strips a captain below its own needs, never takes from an army that stages, attacks or
// helps, and takes from a captain of lower priority only; what is requested counts as obtained, so one pass
// asks for a build list again and again until the summed strengths cover the gap, whether or not the banker
// keeps every request.
#pragma once

#include <cstdint>

struct AiCaptain;
struct AiTown;
struct CUnit;

// The answer of request_captain_strength when nothing can be had.
inline constexpr uint32_t kNoStrengthToHave = 999;

// request_captain_units: the player's reinforcement pass over every region's captain, then the closing
// transport requests (unless script opcode 43 turned them off).
void request_captain_units(int player);
// request_captain_strength: borrows or requests strength of the kind (air or ground) for the captain on
// behalf of the needy captain; the strength obtained, or kNoStrengthToHave.
uint32_t request_captain_strength(AiCaptain* captain, AiCaptain* needy, bool air, uint32_t missing);
// borrow_soldiers: one unit of each type of the list (type + 1 entries, 0 ends) is taken from other captains
// or guard posts where one can be had; the summed type strengths of the kind moved.
uint32_t borrow_soldiers(AiCaptain* captain, const uint16_t* list, bool air);
// borrow_soldier_of_type: one unit of the type at the priority; true when one was moved.
bool borrow_soldier_of_type(AiCaptain* captain, int type, int priority);
// find_soldier_to_borrow: the nearest soldier of the type whose captain can spare it (never type 5, never
// from the excluded captain while the captain helps or stages).
CUnit* find_soldier_to_borrow(const AiCaptain* captain, int type, int32_t x, int32_t y,
                              const AiCaptain* excluded);
// find_unit_to_borrow: the nearest guard or soldier of the type, of a captain of lower priority.
CUnit* find_unit_to_borrow(const AiCaptain* captain, int priority, int type, int32_t x, int32_t y,
                           const AiCaptain* excluded);
// unit_may_join_army: a ready unit of the type (type 30 stands for 5) that is not engaged with an enemy that
// hits back, not loaded when asked, and fit enough.
bool unit_may_join_army(const CUnit* unit, int type, bool not_loaded);

// fill_shelters / request_type124_building: the town step's defence building requests.
void fill_shelters(int player, AiTown* town);
void request_type124_building(int player, AiTown* town);
// next_wanted_building_spot: the centre of the first region whose captain wants a building of the type
// (125 or 124), whose flag is cleared; false when none does.
bool next_wanted_building_spot(int player, int type, int32_t* x, int32_t* y);
// mark_defence_build_regions: base regions without such a building come to want one (at most 3 for type
// 125, where the player must have a building or worker; at most 6 for type 124). defence_builds_done: no
// captain of the player still wants one.
void mark_defence_build_regions(int player, int type);
bool defence_builds_done(int player, int type);
