#include "svc/svc_game.h"

#include "svc/svc_missing.h"
#include "svc/svc_unit_parts.h"

// --- the pathfinder's block --------------------------------------------------------------------------------

void init_game_data_loader() {
    svc_not_built("init_game_data_loader");
}

void raise_pending_error() {}
bool hotkey_settings_in_use() {
    return false;
}
void remap_accelerator_entry(uint16_t*, uint16_t*, uint16_t) {}

// --- the map loader's block --------------------------------------------------------------------------------

namespace {
// The tables are plain data that the trigger code reads once it is built; a map fills them already.
uint8_t unit_properties_table[kUnitPropertyRecords * 20];
uint8_t locations_table[kLocationRecords * 20];
}  // namespace

uint8_t* get_unit_properties_table() {
    return unit_properties_table;
}

uint8_t* get_locations_table() {
    return locations_table;
}

uint8_t game_start_units_choice = 0;
