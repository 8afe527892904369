/*
 * Picks one unit's look id from its rich flag byte, its type and its load. Both looks are found by
 * name once, when the first flagged unit is met. The resource bit is tested before the load, so a
 * unit with that bit never reaches the carrying test.
 */
#include "port/looks/port_rich_looks.h"

#include "engine/units/record/CUnit.h"
#include "port/data/port_rich_bases.h"
#include "port/looks/port_looks.h"

namespace {

constexpr int     kFirstMineralType = 176;
constexpr int     kLastMineralType  = 178;
constexpr uint8_t kCarriesMinerals  = 2;

}  // namespace

int rich_look(int unit_index, const CUnit* unit) {
    if (unit == nullptr || unit_index <= 0 || !rich_bases_on()) {
        return 0;
    }
    const uint8_t flags = rich_flag_byte(static_cast<uint32_t>(unit_index));
    if (flags == 0) {
        return 0;
    }
    // Looked up once: the catalogue's ids stay for the process.
    static const int gold   = find_look("rich-gold");
    static const int violet = find_look("rich-violet");
    if ((flags & kRichResourceBit) != 0) {
        if (unit->unit_type >= kFirstMineralType && unit->unit_type <= kLastMineralType) {
            return gold;
        }
        return unit->variant2.resource.resource_amount > 0 ? violet : 0;
    }
    // A flag without the resource bit counts only while something is carried.
    if (unit->carried_kind == 0) {
        return 0;
    }
    return unit->carried_kind == kCarriesMinerals ? gold : violet;
}
