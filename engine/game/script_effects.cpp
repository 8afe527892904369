// The script functions that make things seen and heard: sounds, shown sprites, overlays, minimap pings, timed
// reveals, the minimap's picture and the readout's effects, and the reveals laid onto the fog.
//
// Sounds, pings and the minimap are the local player's presentation and change nothing of the game. Shown
// sprites, overlays and reveals change sprites and fog; scripts run in the simulation frame, so every copy
// makes them alike.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/local_player.h"
#include "game/UnitSounds.h"
#include "game/readout_play.h"
#include "game/script_api.h"
#include "game/script_effects.h"
#include "map/minimap.h"
#include "motion/CFlingy.h"
#include "motion/CThingy.h"
#include "port/base/port_json.h"
#include "port/data/port_script_json.h"
#include "port/data/port_script_state.h"
#include "port/data/port_scripts.h"
#include "port/game/port_vision.h"
#include "sprites/CSprite.h"
#include "units/record/CUnit.h"
#include "world/map_state.h"

using namespace Luau;

namespace {

// A place's coordinate as the engine keeps it.
int32_t coordinate(lua_State* L, int arg) {
    // The limits handed to script_whole are those of int32_t, to match the cast.
    return static_cast<int32_t>(script_whole(luaL_checknumber(L, arg), INT32_MIN, INT32_MAX));
}

// The ceiling fits the 16-bit frame counter of a reveal: 2700 seconds at 24 frames are 64800,
// below 65535. At 2731 seconds the count would be 65544 and wrap round to 8.
constexpr double kMostRevealSeconds = 2700;

}  // namespace

int script_sound(lua_State* L) {
    scripts_guard(L, "vq.sound", kGuardTopAndDamaged);
    const int32_t sound = scripts_arg_type(L, 1, "sounds");
    const int32_t x     = coordinate(L, 2);
    const int32_t y     = coordinate(L, 3);
    // Sound 0 plays nothing. The coordinates have been read by then, so a bad one raises its error
    // for sound 0 too.
    if (sound != 0) {
        play_sound_at_position(sound, true, pack_sound_position(x, y));
    }
    return 0;
}

int script_show(lua_State* L) {
    scripts_guard(L, "vq.show", kGuardTopAndDamaged);
    const int32_t sprite = scripts_arg_type(L, 1, "sprites");
    const int32_t x      = coordinate(L, 2);
    const int32_t y      = coordinate(L, 3);
    // The elevation keeps its low 8 bits, as the sprite's field holds them.
    const int64_t elevation =
        lua_isnoneornil(L, 4) ? 4 : script_whole(luaL_checknumber(L, 4), INT32_MIN, INT32_MAX);
    // When no thingy can be made the script gets no error and nothing is shown.
    if (CThingy* thingy = create_thingy(sprite, x, y, 0); thingy != nullptr) {
        if (thingy->sprite != nullptr) {
            // The value is made unsigned before the mask, which wraps numbers outside the byte:
            // 260 is kept as 4 and -1 as 255.
            thingy->sprite->elevation = static_cast<uint8_t>(static_cast<uint64_t>(elevation) & 0xFF);
        }
        // Done after the elevation is set, and also for a thingy that has no sprite.
        refresh_thingy_visibility(thingy);
    }
    return 0;
}

int script_overlay(lua_State* L) {
    scripts_guard(L, "vq.overlay", kGuardTopAndDamaged);
    CUnit*        unit  = scripts_arg_unit(L, 1);
    const int32_t image = scripts_arg_type(L, 2, "images");
    // A missing unit or a hidden sprite gets no overlay and raises no error. The image argument
    // has been read already, so a fault in it is reported either way.
    if (unit != nullptr && (unit->sprite->flags & kSpriteHidden) == 0) {
        unit_add_image(unit, image, 0, 0, 0);
    }
    return 0;
}

int script_ping(lua_State* L) {
    scripts_guard(L, "vq.ping", kGuardTop);
    const int32_t x = coordinate(L, 1);
    const int32_t y = coordinate(L, 2);
    // The ping belongs to the local player's slot, which differs between the copies of a game.
    // Nothing is returned, so a script cannot branch on it.
    add_minimap_ping(x, y, local_player_slot);
    return 0;
}

// Gives the script true when a reveal was made, and false when the time rounds to no frames or
// scripts_add_reveal has no room.
int script_reveal(lua_State* L) {
    scripts_guard(L, "vq.reveal", kGuardTopAndDamaged);
    const double x_number      = luaL_checknumber(L, 1);
    const double y_number      = luaL_checknumber(L, 2);
    const double radius_number = luaL_checknumber(L, 3);
    double       seconds       = lua_isnoneornil(L, 4) ? 10 : luaL_checknumber(L, 4);
    // The players list is read, and its faults raised, before anything else is decided.
    const ScriptPlayerSet players = scripts_arg_players(L, 5);
    // NaN and negative times count as 0 and so end in false, not in an error. NaN must be caught
    // here, because the ceiling's comparison below would let it through to the integer cast.
    if (std::isnan(seconds) || seconds < 0) {
        seconds = 0;
    }
    seconds              = seconds > kMostRevealSeconds ? kMostRevealSeconds : seconds;
    // Rounded to the nearest frame at 24 a second: 10 seconds give 240 frames, 0.03 gives 1, and
    // 0.02 gives 0, which makes no reveal.
    const int64_t frames = static_cast<int64_t>(std::floor(seconds * 24 + 0.5));
    // The radius arrives in pixels and is stored in whole tiles of 32: 100 pixels become 3 tiles,
    // and the limits 32 and 4096 become 1 and 128. With no frames the test stops before anything
    // is added.
    if (frames <= 0 || !scripts_add_reveal(static_cast<int32_t>(script_whole(x_number, INT32_MIN, INT32_MAX)),
                                           static_cast<int32_t>(script_whole(y_number, INT32_MIN, INT32_MAX)),
                                           static_cast<uint16_t>(script_whole(radius_number, 32, 4096) / 32),
                                           static_cast<uint16_t>(frames), players)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushboolean(L, 1);
    return 1;
}

int script_minimap(lua_State* L) {
    scripts_guard(L, "vq.minimap", kGuardTop);
    // Before the minimap has a picture and a size the result is false instead of a table, so
    // scripts have to test it before reading fields.
    if (minimap_composite.empty() || minimap_scale.width <= 0 || minimap_scale.height <= 0) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_newtable(L);
    lua_pushnumber(L, minimap_scale.width);
    // lua_setfield takes the value off the stack, so the table is back on top for the next pair
    // and at the end is the one result returned.
    lua_setfield(L, -2, "width");
    lua_pushnumber(L, minimap_scale.height);
    lua_setfield(L, -2, "height");
    lua_pushnumber(L, minimap_scale.map_pixels);
    lua_setfield(L, -2, "scale");
    return 1;
}

int script_readout_effect(lua_State* L) {
    scripts_guard(L, "vq.readout.fx", kGuardTop);
    CUnit*          unit      = scripts_arg_unit(L, 1);
    const char*     operation = luaL_checkstring(L, 2);
    PortJson        arguments;
    const PortJson* given = nullptr;
    std::string     error;
    // The third argument is optional: anything but a table leaves the pointer null, and the
    // operation is applied without arguments.
    if (lua_istable(L, 3)) {
        if (!scripts_table_to_json(L, 3, arguments, 0, &error)) {
            luaL_error(L, "vq.readout.fx: %s", error.c_str());
        }
        given = &arguments;
    }
    // Without a unit nothing is applied, though the operation's name and the table have been
    // checked by then.
    if (unit != nullptr && !readout_fx_apply(unit, operation, given, &error)) {
        // The message is passed as an argument and not as the format, so a percent sign in it is
        // printed as it is.
        luaL_error(L, "%s", error.c_str());
    }
    return 0;
}

// The running reveals fill slots 0 to reveal_count - 1 without gaps, and a new one takes the next
// slot. scripts_apply_reveals and the countdown in scripts_frame both rely on that.
bool scripts_add_reveal(int32_t x, int32_t y, uint16_t radius, uint16_t frames,
                        const ScriptPlayerSet& players) {
    ScriptStateHeader& h = script_state().header_area->header;
    if (frames == 0 || h.reveal_count >= kScriptRevealRoom) {
        return false;
    }
    ScriptReveal& reveal = script_state().reveals[h.reveal_count];
    // The slot is blanked first because the player bits below are added with OR and would
    // otherwise mix with old ones.
    reveal               = ScriptReveal{};
    reveal.x             = x;
    reveal.y             = y;
    reveal.radius        = radius < 1 ? 1 : radius;
    reveal.frames_left   = frames;
    for (size_t p = 0; p < 32; ++p) {
        if (players.test(p)) {
            reveal.players |= uint32_t{1} << p;
        }
    }
    // The players beyond the 32-bit mask have their own array, matched to the reveals by index
    // alone. Whoever moves a reveal must move its entry here as well.
    script_reveal_wides()[h.reveal_count] = scripts_wide_players(players);
    ++h.reveal_count;
    return true;
}

// Bits are only cleared here, so overlapping reveals simply add up and their order makes no
// difference.
void scripts_apply_reveals() {
    const ScriptStateHeader& h = script_state().header_area->header;
    if (scripts_on == 0 || h.reveal_count == 0 || map_tile_flags.empty()) {
        return;
    }
    VisionMask128* fog        = extended_players_enabled ? extended_fog_grid() : nullptr;
    VisionMask128* unexplored = extended_players_enabled ? extended_unexplored_grid() : nullptr;
    const int32_t  width      = map_size.width_tiles;
    const int32_t  height     = map_size.height_tiles;
    const int      count      = scripts_player_count();
    for (uint16_t i = 0; i < h.reveal_count && i < kScriptRevealRoom; ++i) {
        const ScriptReveal&   reveal  = script_state().reveals[i];
        const ScriptPlayerSet players = scripts_reveal_players(i);
        const int32_t         cx      = reveal.x / 32;
        const int32_t         cy      = reveal.y / 32;
        const int32_t         r       = reveal.radius;
        uint32_t              classic = 0;
        VisionMask128         wide{};
        for (int p = 0; p < count; ++p) {
            if (!players.test(static_cast<size_t>(p))) {
                continue;
            }
            if (p < 8) {
                // Each of the first eight players owns two bits of a tile's flags, p and 8 + p.
                // Player 2 alone gives the mask 0x404.
                classic |= (uint32_t{1} << p) | (uint32_t{1} << (8 + p));
            } else {
                wide = wide | vision_bit(p);
            }
        }
        // The extended grids are touched only when a player from 8 up is in the set and both grids
        // exist.
        const bool wide_any = (wide.low | wide.high) != 0 && fog != nullptr && unexplored != nullptr;
        // The circle's square is cut to the map, so a centre near or outside the edge still
        // reveals the part that lies inside: centre 2 with radius 5 covers columns 0 to 7. The
        // sums are 64-bit so that extreme coordinates cannot overflow.
        for (int64_t row = std::max<int64_t>(int64_t{cy} - r, 0);
             row <= std::min<int64_t>(int64_t{cy} + r, height - 1); ++row) {
            for (int64_t column = std::max<int64_t>(int64_t{cx} - r, 0);
                 column <= std::min<int64_t>(int64_t{cx} + r, width - 1); ++column) {
                const int64_t dx = column - cx;
                const int64_t dy = row - cy;
                // With radius 3, the offset (3, 0) gives 9 and is inside, while (2, 3) gives 13
                // and is left out.
                if (dx * dx + dy * dy > int64_t{r} * r) {
                    continue;
                }
                const size_t tile = static_cast<size_t>(row * width + column);
                if (tile >= map_tile_flags.size()) {
                    continue;
                }
                map_tile_flags[tile] &= ~classic;
                note_map_tile_written(kMapGridFlags, tile);
                if (wide_any) {
                    fog[tile]        = fog[tile] & ~wide;
                    unexplored[tile] = unexplored[tile] & ~wide;
                    note_extended_grid_change(tile, tile + 1);
                }
            }
        }
    }
}
