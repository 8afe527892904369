// What the map asks of the game above it: whether the game's template keeps the map's own settings, the
// game's reading of the map's trigger sections and forces, the screen's move to the map's view start, the
// game's loaders of the minimap's pictures and the drag box of selecting on the view, which a scroll erases.
// The game loads the map and sits above it, so the map never names it: it calls this table, which the game
// defines with its routines (each entry carries the routine's own name). The entries are constant from the
// start, and every call does exactly what the routine called by name did, game state included.
#pragma once

#include <cstdint>

struct GrpHeader;
struct KovelPaletteEntry;  // the palette entry of the engine's pictures (PaletteEntry)

struct MapGameCalls {
    // The game's template keeps the map's own settings (no victory rule, start units or lock of its own).
    bool (*uses_map_settings)();

    // --- the map's sections the game keeps
    // The TRIG body, refused (false) unless a whole number of triggers; the VQTE body of the triggers'
    // extended slot masks.
    bool (*read_triggers_section)(const uint8_t* body, uint32_t size);
    bool (*read_extended_trigger_section)(const uint8_t* body, uint32_t size);
    // The map's FORC section into the force table; after a map load, the slots 0..7 that can receive a
    // player take the table's force.
    void (*load_forces)(const uint8_t* forc_section);
    void (*copy_slot_forces)();

    // --- the view
    // The screen goes to the view start tile the map's units gave (0xFFFF in either: 0, 0).
    void (*go_to_view_start)(uint16_t column, uint16_t row);
    // The drag box of selecting on the view is shown; erase_selection_box takes it off the screen.
    bool (*selection_box_shown)();
    void (*erase_selection_box)();

    // --- the game's pictures; a missing or damaged picture is fatal, as for every game data file
    // A .grp frame set, widened for drawing, in a block of the tagged allocator.
    GrpHeader* (*load_grp)(const char* name, const char* tag, int32_t line);
    // A .pcx picture into `buffer`, its sides into width and height (either may be null).
    int (*load_pcx_fatal)(const char* name, KovelPaletteEntry* palette, void* buffer, uint32_t buffer_size,
                          int32_t* width, int32_t* height);
};
extern const MapGameCalls map_game_calls;
