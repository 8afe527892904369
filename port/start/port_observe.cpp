/*
 * Offers tools inside the process a constant table of plain functions for reading the game's state
 * and driving parts of it. Most entries are thin adapters over one engine call; the larger ones
 * copy engine values into flat arrays of 32-bit words that the tool supplies. The one thing stored
 * here is the frame hook: a table entry sets it, and call_observe_frame_hook runs it from the
 * game's side.
 */
#include "port/start/port_observe.h"

#include <cstdio>
#include <cstring>

#include "engine/base/engine_capacities.h"
#include "engine/base/game_random.h"
#include "engine/base/globals_map.h"
#include "engine/base/input_events.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/console/cur.h"
#include "engine/game/game_input.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_seed.h"
#include "engine/game/saveload.h"
#include "engine/menus/glue.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/video/vidinimo.h"
#include "port/replay/port_player_digest.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_checks.h"
#include "port/replay/port_state_hash.h"
#include "port/svc/svc_modes.h"
#include "port/window/port_present.h"

namespace {

// There is room for one hook: setting another replaces it, and setting null removes it.
ObserveFrameHook frame_hook = nullptr;

void game_state(ObserveState* out) {
    if (out == nullptr) {
        return;
    }
    std::memset(out, 0, sizeof *out);
    uint32_t* w = out->words;
    w[0]        = static_cast<uint32_t>(program_state);
    w[1]        = static_cast<uint32_t>(glue_screen);
    w[2]        = frame_counter;
    w[3]        = replay_playing ? 1 : 0;
    w[4]        = replay_frame_count();
    w[5]        = replay_seed();
    w[6]        = static_cast<uint32_t>(game_speed);
    // A speed outside the table gives a time of 0 instead of reading past it; word 6 still holds
    // the speed as it is.
    w[7] = game_speed >= 0 && game_speed < kGameSpeeds ? static_cast<uint32_t>(frame_time_ms[game_speed]) : 0;
    w[8] = get_random_state();
    w[9] = static_cast<uint32_t>(get_random_draw_count());
    // Minerals start at word 10 and gas at word 22, which gives each twelve places and ends gas at
    // word 33, the last of the 34. More slots than that would overrun the state.
    for (int p = 0; p < kClassicPlayerSlots; ++p) {
        w[10 + p] = static_cast<uint32_t>(player_minerals[p]);
        w[22 + p] = static_cast<uint32_t>(player_gas[p]);
    }
}

// Returns the number of records written. A null array writes nothing and returns 0, so the call
// cannot be used to ask for a count. A full array ends the walk without setting stopped_outside,
// so a result equal to the capacity may be a partial list.
uint32_t units(ObserveUnit* out, uint32_t capacity, uint32_t* stopped_outside) {
    if (stopped_outside != nullptr) {
        *stopped_outside = 0;
    }
    uint32_t count = 0;
    for (const CUnit* u = first_visible_unit(); u != nullptr && count < capacity && out != nullptr;
         u              = u->next) {
        const uint32_t index = unit_index(u);
        // An index of 0 ends the walk and is reported, so the caller can tell a list cut short
        // here from a complete one. The records already written still count.
        if (index == 0) {
            if (stopped_outside != nullptr) {
                *stopped_outside = 1;
            }
            break;
        }
        const uint32_t mask = engine_capacities.position_mask;
        uint32_t*      w    = out[count++].words;
        w[0]                = index;
        w[1]                = (static_cast<uint32_t>(u->owner) << 16) | (u->unit_type & 0xFFFFu);
        w[2]                = static_cast<uint32_t>(u->hit_points);
        w[3]                = static_cast<uint32_t>(u->shields);
        w[4]                = static_cast<uint32_t>(u->energy) & 0xFFFFu;
        // Both halves are cut to 16 bits so that neither spills into the other. With a mask that
        // keeps all their bits, x 100 and y 200 give 0x00C80064.
        w[5]                = (static_cast<uint32_t>(u->position_x) & mask & 0xFFFFu) |
               ((static_cast<uint32_t>(u->position_y) & mask & 0xFFFFu) << 16);
        w[6] = (u->order_id & 0xFFFFu) | (static_cast<uint32_t>(u->order_state) << 8);
        w[7] = unit_index(u->order_target_unit);
        w[8] = u->status;
    }
    return count;
}

const void* palette() {
    return current_palette;
}

// A zero leaves its setting alone, so this can make the program active but not inactive, and
// cannot set the frames per pass to 0.
void set_pacing(uint32_t keep_active, uint32_t catch_up_frames) {
    if (keep_active != 0) {
        program_active = true;
    }
    if (catch_up_frames != 0) {
        frames_per_pass = static_cast<int32_t>(catch_up_frames);
    }
}

void restart_cursor(uint32_t tick_ms) {
    cursor_restart_animation(tick_ms);
}

void center_view(int32_t tile_x, int32_t tile_y) {
    center_view_on_tile(tile_x, tile_y);
}

void press_menu_control(int32_t control_id) {
    glue_press_control(control_id);
}

void* classic_image() {
    return globals_map().image();
}

void* window() {
    return engine_window;
}

void* menu_dialog() {
    return glue_current_dialog;
}

void* port_address(uint32_t classic) {
    return port_address_of(classic);
}

uint32_t classic_address(const void* address) {
    return classic_address_of(address);
}

// The table takes the name first and save_game the value first, so the arguments change places
// here.
int32_t save(const char* name, uint32_t value) {
    return save_game(value, name, 0);
}

void set_seed(uint32_t seed) {
    observe_set_seed(seed);
}

// The description goes through a local buffer, so what reaches the caller is cut to its size and
// terminated. Each output may be null, and a text of size 0 is left untouched.
void presenter(char* text, uint32_t size, uint32_t* first, uint32_t* second) {
    char text_room[256] = "";
    int  a = 0, b = 0;
    renderer_description(text_room, static_cast<int>(sizeof text_room), &a, &b);
    if (text != nullptr && size > 0) {
        std::snprintf(text, size, "%s", text_room);
    }
    if (first != nullptr) {
        *first = static_cast<uint32_t>(a);
    }
    if (second != nullptr) {
        *second = static_cast<uint32_t>(b);
    }
}

uint32_t player_slots() {
    return extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
}

// The digest is computed into a local array, so a caller passing null still gets its last word as
// the result. A given array must hold all kPlayerDigestWords words.
uint32_t player_digest(int32_t slot, uint32_t* out33) {
    uint32_t digest[kPlayerDigestWords];
    get_player_digest(slot, digest);
    if (out33 != nullptr) {
        std::memcpy(out33, digest, sizeof digest);
    }
    return digest[kPlayerDigestWords - 1];
}

// The engine's configured capacity stands in while the unit table has none of its own.
uint32_t unit_capacity() {
    return static_cast<uint32_t>(unit_table.capacity > 0 ? unit_table.capacity : engine_capacities.units);
}

// The check record in the order tools read it: the state, the first differing frame and its domains come
// first; the counts and the text follow.
void check_status(uint32_t* out21) {
    if (out21 == nullptr) {
        return;
    }
    const PortReplayCheck& record = replay_check_record();
    out21[0]                      = record.state;
    out21[1]                      = record.first_difference_frame;
    out21[2]                      = record.first_difference_domains;
    out21[3]                      = record.checkpoints;
    out21[4]                      = record.compared;
    // The text fills words 5 to 20, which makes 21 in all. The assertion stops a change of its
    // size from overrunning the tool's array.
    static_assert(sizeof record.text == 16 * sizeof(uint32_t));
    std::memcpy(out21 + 5, record.text, sizeof record.text);
}

uint64_t state_hash(PortStateHash* out) {
    return out != nullptr ? hash_game_state(out) : 0;
}

void set_frame_hook(ObserveFrameHook hook) {
    frame_hook = hook;
}

// The entries are matched by position. Neighbours of the same type, such as window and
// menu_dialog, could change places without a compile error, so keep the order of ObserveTable.
constexpr ObserveTable kTable = {kObserveVersion, game_state,     units,         palette,
                                 set_pacing,      restart_cursor, center_view,   press_menu_control,
                                 classic_image,   window,         menu_dialog,   port_address,
                                 classic_address, save,           set_seed,      presenter,
                                 player_slots,    player_digest,  unit_capacity, check_status,
                                 state_hash,      set_frame_hook};

}  // namespace

// C linkage keeps the name plain, so a tool can look it up by that name.
extern "C" const ObserveTable* qm_observe() {
    return &kTable;
}

// The hook runs inside this call, so the caller waits until it returns.
void call_observe_frame_hook() {
    if (frame_hook != nullptr) {
        frame_hook();
    }
}
