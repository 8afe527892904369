// The memory-address mode's side of the game: the routine of the game's table of calls, and the mode's
// listeners of what the game tells it (engine/game/game_eud.h), each doing the mode's step of that moment.
#include "engine/game/game_eud_calls.h"

#include "engine/game/game_eud.h"
#include "engine/game/victory.h"
#include "engine/sprites/sprite_draw_events.h"
#include "port/eud/port_eud.h"

// Constant-initialised: the entry is in place before any code of the game runs.
constinit const GameEudCalls game_eud_calls = {
    .eud_condition_deaths = eud_condition_deaths,
};

namespace {

void hear_triggers_read(const TriggersRead& read, void*) {
    switch (read.stage) {
        case TriggersRead::Stage::read:
            eud_scan_trigger(read.trigger);
            break;
        case TriggersRead::Stage::section_read:
            eud_after_triggers_read();
            break;
        case TriggersRead::Stage::restored:
            eud_scan_restored_triggers();
            break;
    }
}

void hear_trigger_pass(const EudTriggerPass& pass, void*) {
    switch (pass.stage) {
        case EudTriggerPass::Stage::began:
            eud_build_trigger_lists();
            break;
        case EudTriggerPass::Stage::list_due:
            eud_run_list(pass.list, run_trigger_node);
            break;
        case EudTriggerPass::Stage::ended:
            eud_after_trigger_pass();
            break;
    }
}

// Placed before main: the game's first set-up already hears the mode. This file is linked with the game's
// table above, so the listeners come with it.
[[maybe_unused]] const bool kModeHearsTheGame =
    (game_tables_loading.listen(GameTablesLoadingPlace::memory_map,
                                [](const GameTablesLoading&, void*) { eud_start_game(); }),
     ended_game_triggers_freed.listen(EndedGameTriggersFreedPlace::memory_map,
                                      [](const EndedGameTriggersFreed&, void*) { eud_end_game(); }),
     triggers_read.listen(TriggersReadPlace::memory_map, hear_triggers_read),
     trigger_list_freeing.listen(TriggerListFreeingPlace::memory_map,
                                 [](const TriggerListFreeing& freeing, void*) {
                                     if (eud_mode()) {
                                         eud_clear_trigger_list(static_cast<uint32_t>(freeing.slot));
                                     }
                                 }),
     eud_trigger_pass.listen(EudTriggerPassPlace::memory_map, hear_trigger_pass),
     eud_deaths_set.listen(EudDeathsSetPlace::memory_map,
                           [](const EudDeathsSet& set, void*) { eud_set_deaths(set.action, set.modifier); }),
     // A memory-address map may have rewritten the frame tables: its log says which images it broke.
     bad_frame_reached.listen(BadFrameReachedPlace::memory_map,
                              [](const BadFrameReached& bad, void*) {
                                  if (bad.image_id >= 0) {
                                      eud_log_undrawn_image(static_cast<uint32_t>(bad.image_id),
                                                            static_cast<uint32_t>(bad.frame),
                                                            static_cast<uint32_t>(bad.frame_count));
                                  }
                              }),
     true);

}  // namespace
