// Feeds arbitrary bytes to the scenario section walk as a map's scenario data, runs the header list's
// handlers over them (version, size, tileset, slots, names, forces, validation block, both string forms),
// then looks up every string number the kept block could name.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/map/Gamemap.h"
#include "engine/map/maphdr.h"
#include "engine/map/mapload.h"
#include "engine/map/mapstr.h"
#include "engine/shell/appexi.h"
#include "engine/shell/engine_main.h"
#include "engine/world/map_state.h"

// What the header handlers write, defined here so that the target needs no more of the engine.
MapSize    map_size          = {};
int32_t    map_tileset_index = 0;
uint8_t    expansion_mode    = 1;
PlayerSlot setup_player_slots[kClassicPlayerSlots];

void set_map_size(uint16_t width_tiles, uint16_t height_tiles) {
    map_size = {width_tiles, height_tiles, width_tiles * 32, height_tiles * 32};
}
int add_exit_callback(ExitCallback) {
    return 1;
}
// The units section's reader of start owners lives beside the header readers; this target's list leaves
// the units section out, so the reader is linked but never runs.
uint8_t map_start_owners = 0;

int mark_start_location_owners(const ScenarioSectionRef*, uint32_t, void*) {
    return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) {
        return 0;
    }
    static const ScenarioSection list[] = {
        {section_tag("TYPE"), read_map_type, 0},
        {section_tag("VER "), read_map_version, 0},
        {section_tag("DIM "), read_map_dimensions, 0},
        {section_tag("ERA "), read_map_era, 0},
        {section_tag("OWNR"), read_map_owners, 0},
        {section_tag("SIDE"), read_map_sides, 0},
        {section_tag("STR "), read_map_strings, 0},
        {section_tag("STRx"), read_map_strings_extended, 0},
        {section_tag("SPRP"), read_map_scenario_properties, 0},
        {section_tag("FORC"), read_map_forces, 0},
        {section_tag("VCOD"), read_map_vcod, 0},
    };
    std::memset(setup_player_slots, 0, sizeof(setup_player_slots));
    ScenarioHeader header{};
    run_section_list(data, static_cast<uint32_t>(size), list, sizeof(list) / sizeof(list[0]), &header);
    if (map_strings != nullptr) {
        for (uint32_t number = 0; number < 300; ++number) {
            const char* text = get_map_string(number);
            if (text != nullptr) {
                volatile size_t length = std::strlen(text);
                (void)length;
            }
        }
    }
    // The evaluation as the handler runs it (a block of its length over a player table of its size), from
    // the input's first bytes: its work stays linear in the input.
    const uint32_t block_bytes = static_cast<uint32_t>(std::min<size_t>(size, kVcodBlockLength));
    const uint32_t data_bytes =
        static_cast<uint32_t>(std::min<size_t>(size - block_bytes, sizeof(setup_player_slots)));
    evaluate_vcod_block(data, block_bytes, data + block_bytes, data_bytes);
    free_map_strings();
    return 0;
}
