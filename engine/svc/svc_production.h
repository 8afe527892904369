// What harvesting calls of a neighbour that is not built yet: the mutators' resource rules. The call reports
// once that it is not built and answers that no mutator applies, so the classic rules hold.
#pragma once

#include <cstdint>

struct CUnit;

// --- the mutators of game modes
// mutator_resource_load: the load, and whether it is taken from the amount, of a resource under the
// mutators; false (the classic load of 8, always taken) while the mutators are not built.
bool mutator_resource_load(const CUnit* resource, bool gas, int* load, bool* depletes);
