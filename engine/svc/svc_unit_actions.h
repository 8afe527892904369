// What the unit command handlers ask of unit code not built yet: building placement,
// self-boost and the mod types. Each call reports once that it is not built and refuses
// (false, 0, no effect), so a command that needs it changes nothing on any copy.
#pragma once

#include <cstdint>

struct CUnit;

bool can_build_with_order(int order, int type, const CUnit* unit);
void place_build_order(int order, int type, uint32_t tile);
bool mod_type_not_building(int type);
