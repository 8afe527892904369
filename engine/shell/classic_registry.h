// The engine's 16 classic registry-style settings (game speed, scroll speeds, volumes, tips, intro and sound
// flags), kept under the key "Dunmarrow" of the settings store: read at start, written back at an orderly
// exit.
#pragma once

#include <cstdint>

#include "port/base/port_registry.h"

enum class ClassicSettingKind : uint8_t { number = 1, bit = 2, text = 3 };

struct ClassicSettingRow {
    const char*        name;
    ClassicSettingKind kind;
    uint32_t           low;  // numbers: the range; bits: the flag in `bit_mask`
    uint32_t           high;
    uint32_t           fallback;  // numbers: the default; bits: 1 set, 0 clear
    uint32_t*          number;    // what a number row fills
    uint32_t           bit_mask;
    char*              text;  // what a text row fills, with its room
    uint32_t           text_room;
};

inline constexpr int     kClassicSettingRows = 16;
const ClassicSettingRow* classic_setting_rows();

class PortSettings;

void load_registry_settings();
// save_registry_settings: writes every row back, but only for exit code 0 (a fatal exit keeps the store).
void save_registry_settings(uint8_t exit_code);
// The same over a given store (tests, tools).
void load_registry_settings(PortSettings& store);
void save_registry_settings(PortSettings& store, uint8_t exit_code);
