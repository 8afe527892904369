// The classic options record: game speed, scroll speeds, volumes, the next tip and the option flags, kept
// in the classic data image as one 36-byte record and persisted as sixteen registry-style values
// (shell/classic_registry). The option dialogs edit it in place and keep a snapshot to restore on cancel.
#pragma once

#include <cstdint>

struct ClassicOptions {
    uint32_t game_speed;          // 0 to 6
    uint32_t mouse_scroll_speed;  // single player, 0 to 6
    uint32_t key_scroll_speed;
    uint32_t music_volume;  // 0 to 100; 0xFFFFFFFF not chosen yet (the sound start-up picks 25)
    uint32_t sound_volume;  // 0 to 100; 0xFFFFFFFF not chosen yet (50)
    uint32_t next_tip;
    uint32_t flags;  // kOption* bits
    uint32_t multiplayer_mouse_scroll_speed;
    uint32_t multiplayer_key_scroll_speed;
};
static_assert(sizeof(ClassicOptions) == 36, "the classic data image keeps the record at this size");

extern ClassicOptions classic_options;

inline constexpr uint32_t kOptionUnitSpeech              = 0x1;
inline constexpr uint32_t kOptionUnitNoise               = 0x2;
inline constexpr uint32_t kOptionBuildingNoise           = 0x4;
inline constexpr uint32_t kOptionTips                    = 0x100;
inline constexpr uint32_t kOptionIntroNotPlayed          = 0x200;
inline constexpr uint32_t kOptionTransmissionTexts       = 0x400;
inline constexpr uint32_t kOptionExpansionIntroNotPlayed = 0x800;
inline constexpr uint32_t kOptionChatColours             = 0x1000;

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
