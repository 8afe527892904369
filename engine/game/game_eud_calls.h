// What the game asks of the memory-address mode above it: the mode's start and end with each game, the
// reading of a map's triggers that decides it, the deaths conditions and set-deaths actions served through
// the classic memory map, the emulated trigger lists the runner walks, whether the triggers stopped, whether
// the game can be saved, and the log of an image drawn past its frames. The mode reads and writes the
// game's own records, so its folder sits above the game and the game never names it: it calls this table,
// which the mode defines with its routines (each entry carries the routine's own name). The entries are
// constant from the start, and every call does exactly what the routine called by name did.
#pragma once

#include <cstdint>

struct Trigger;
struct TriggerCondition;
struct TriggerAction;
struct TriggerNode;

struct GameEudCalls {
    // --- each game: its start and end, and the set-up that clears the mode until the triggers are read
    void (*eud_start_game)();
    void (*eud_end_game)();
    void (*eud_reset_game_state)();

    // --- the map's triggers read, or a restored saved game's lists scanned: the mode decided
    void (*eud_scan_trigger)(const Trigger* trigger);
    void (*eud_after_triggers_read)();
    void (*eud_scan_restored_triggers)();
    bool (*eud_mode)();

    // --- the deaths conditions and set-deaths actions through the memory map
    int (*eud_expand_player)(uint32_t player, uint32_t* members);
    uint32_t (*eud_read_deaths)(uint32_t player, uint32_t unit);
    void (*eud_write_deaths)(uint32_t player, uint32_t unit, uint32_t value, int modifier);
    void (*eud_set_condition_mask)(const TriggerCondition* condition);
    void (*eud_set_action_mask)(const TriggerAction* action);
    void (*eud_clear_mask)();

    // --- the emulated trigger lists the runner walks, and their stop
    void (*eud_build_trigger_lists)();
    void (*eud_clear_trigger_list)(uint32_t list);
    uint32_t (*eud_node_count)();
    void (*eud_run_list)(uint32_t list, void (*run_node)(TriggerNode* node));
    void (*eud_after_trigger_pass)();
    bool (*eud_triggers_stopped)();

    // --- a game whose map writes memory cannot be saved; an image drawn past its picture's frames
    bool (*eud_blocks_saving)();
    void (*eud_log_undrawn_image)(uint32_t image_id, uint32_t frame, uint32_t frame_count);
};
extern const GameEudCalls game_eud_calls;
