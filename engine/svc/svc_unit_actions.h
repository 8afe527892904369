// What the unit command handlers ask of unit code not built yet: self-boost and the mod races' own orders.
// Each call reports once that it is not built and refuses (false, 0, no effect), so a command that needs it
// changes nothing on any copy.
#pragma once

#include <cstdint>

// worker_build_order: the placement order of a worker of worker_type's race, the classic races'
// default_order; a mod race's own order is not built (its worker places with the default).
int worker_build_order(int worker_type, int default_order);
// mod_landing_type: the type a mod building lands as; 228 (none) while mod races are not built.
int mod_landing_type(int type);
