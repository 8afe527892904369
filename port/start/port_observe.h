// The observation interface: the one function the program exports for tools that run inside its process
// (test harnesses, recorders loaded through VANTRELL_DLLS). `qm_observe` gives a constant table through which
// such a tool reads the game's state and its units, converts classic addresses, saves the game, fixes the
// next games' seed, reads the state hash and hooks itself into every game frame. Entries whose part of the
// program waits for another subsystem say so once, naming it, and answer nothing (zeros, none).
#pragma once

#include <cstddef>
#include <cstdint>

struct PortStateHash;

inline constexpr uint64_t kObserveVersion    = 11;
inline constexpr int      kObserveEntryCount = 21;

// 34 words, zero-filled before they are filled.
struct ObserveState {
    uint32_t words[34];
};
static_assert(sizeof(ObserveState) == 136);

// Nine words per unit.
struct ObserveUnit {
    uint32_t words[9];
};
static_assert(sizeof(ObserveUnit) == 36);

using ObserveFrameHook = void (*)();

// The table of version 11: the version, then the 21 entries in this order.
struct ObserveTable {
    uint64_t version;
    void (*game_state)(ObserveState* out);
    uint32_t (*units)(ObserveUnit* out, uint32_t capacity, uint32_t* stopped_outside);
    const void* (*palette)();
    void (*set_pacing)(uint32_t keep_active, uint32_t catch_up_frames);
    void (*restart_cursor)(uint32_t tick_ms);
    void (*center_view)(int32_t tile_x, int32_t tile_y);
    void (*press_menu_control)(int32_t control_id);
    void* (*classic_image)();
    void* (*window)();
    void* (*menu_dialog)();
    void* (*port_address)(uint32_t classic_address);
    uint32_t (*classic_address)(const void* address);
    int32_t (*save_game)(const char* name, uint32_t value);
    void (*set_seed)(uint32_t seed);
    void (*presenter)(char* text, uint32_t size, uint32_t* first, uint32_t* second);
    uint32_t (*player_slots)();
    uint32_t (*player_digest)(int32_t slot, uint32_t* out33);
    uint32_t (*unit_capacity)();
    void (*check_status)(uint32_t* out21);
    uint64_t (*state_hash)(PortStateHash* out);
    void (*set_frame_hook)(ObserveFrameHook hook);
};
static_assert(sizeof(ObserveTable) == 8 + 8 * kObserveEntryCount);

extern "C" const ObserveTable* qm_observe();

// call_observe_frame_hook: the tool's frame hook, when one is set (the per-frame state checks call it).
void call_observe_frame_hook();
