// The thread-sanitizer build of the extended players' vision links the vision, the sight shapes, the map's
// fields and the pool alone. What the rest of the program gives them comes from here: the ground level read
// from the tile's ground bits (where the map reads its megatiles' mini-tiles), the allocator on the C heap,
// log lines on the error output, and the sprite and unit tables, which these tests never fill.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/base/compress.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/record/CUnit.h"
#include "engine/world/map_state.h"
#include "port/base/port_alloc.h"
#include "port/base/port_log.h"
#include "port/data/port_players.h"
#include "port/game/port_vision_map_calls.h"

bool      extended_players_enabled = false;
UnitTable unit_table               = {};

namespace {

int ground_level(int x, int y) {
    const int column = x >> 5, row = y >> 5;
    if (x < 0 || y < 0 || column >= map_size.width_tiles || row >= map_size.height_tiles) {
        return 0;
    }
    const uint32_t flags = map_tile_flags[static_cast<size_t>(row) * map_size.width_tiles + column];
    return (flags & kTileHighGround) != 0 ? 2 : (flags & kTileMiddleGround) != 0 ? 1 : 0;
}

}  // namespace

constinit const VisionMapCalls vision_map_calls = {
    .get_elevation_at = ground_level,
};

int sprite_table_capacity() {
    return 0;
}

void sprite_redraw_for_viewers(CSprite*, bool) {}

void* kovel_alloc(uint32_t size, const char*, int32_t, uint32_t) {
    return std::calloc(1, size == 0 ? 1 : size);
}

int kovel_free(void* block, const char*, int32_t, uint32_t) {
    std::free(block);
    return 1;
}

int log_printf(const PortLogChannel& channel, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::fprintf(stderr, "%s: ", channel.file);
    const int written = std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
    return written;
}

// Saved games are not written here: the vision's save and load of its grids fail as a full disk would.
uint32_t write_compressed_block(const void*, size_t, FILE*) {
    return 0;
}

int read_compressed_block(void*, size_t, FILE*) {
    return 0;
}
