// The classic options record: game speed, scroll speeds, volumes, the next tip and the option flags, kept
// in the classic data image as one 36-byte record and persisted as sixteen registry-style values
// (shell/classic_registry). The sounds, the music and the scroll read it below the dialogs that edit it, so
// it lives with the base services; the option dialogs keep their snapshot of it (dialogs/opt_dlgs.h).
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

// subtitles_enabled: transmission and display texts without their always-display bit show (the option the
// sound dialog and the settings' "Subtitles" row switch; off in a fresh install, as the classic default).
inline bool subtitles_enabled() {
    return (classic_options.flags & kOptionTransmissionTexts) != 0;
}
