// The option dialogs' side of the classic options record (base/classic_options.h): they edit it in place and
// keep a snapshot to restore on cancel.
#pragma once

#include <cstdint>

#include "base/classic_options.h"

// The record as an options dialog found it, and the sound dialog's countdown of 100 ms ticks before the
// volumes it shows are applied.
struct OptionsSnapshot {
    ClassicOptions saved;
    uint8_t        delay;
};
inline constexpr uint8_t kOptionsApplyDelay = 5;

/*
==========
options_snapshot: a new snapshot of the record in a block of the tagged allocator, its delay at 5; the
dialog that made it frees it with options_snapshot_free when it closes.
==========
*/
OptionsSnapshot* options_snapshot();
void             options_snapshot_free(OptionsSnapshot* snapshot);

// The count of option dialogs open in the current chain (the options menu reopens when it is not the last).
extern uint8_t options_dialog_count;
