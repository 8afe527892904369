// What the units ask of the game above them: the kind of game being played, the next vision frame, the
// pictures of the game's files. The game's folder sits above the units and steps them, so the units never
// name it: they call this table, which the game defines with its routines (each entry carries the routine's
// own name). The entries are constant from the start, and every call does exactly what the routine called by
// name did, game state included.
#pragma once

#include <cstdint>

struct KovelPaletteEntry;  // the palette entry of the engine's pictures (PaletteEntry)

struct UnitGameCalls {
    // The game's template keeps the map's own settings (no victory rule, start units or lock of its own).
    bool (*uses_map_settings)();
    // The vision frame (fog, sight, reveal flags) runs on the next logic frame instead of its turn.
    void (*request_vision_frame)();
    // A .pcx picture of the game's files into `buffer`, its sides into width and height; a missing or damaged
    // picture is fatal, as for every game data file.
    int (*load_pcx_fatal)(const char* name, KovelPaletteEntry* palette, void* buffer, uint32_t buffer_size,
                          int32_t* width, int32_t* height);
};
extern const UnitGameCalls unit_game_calls;
