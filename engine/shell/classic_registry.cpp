/*
 * Carries the classic options between classic_options and the settings store. One table describes
 * the settings, with a pointer to the variable behind each, and loading and saving both walk it,
 * so a new setting needs only a row and a matching kClassicSettingRows. Loading first puts the
 * defaults in place and then lays valid stored values over them. Saving does nothing unless the
 * exit code is 0.
 */
#include "shell/classic_registry.h"

#include <cstring>

#include "dialogs/opt_dlgs.h"
#include "port/base/port_registry.h"
#include "port/base/port_settings.h"

namespace {

using Kind = ClassicSettingKind;

ClassicSettingRow* rows() {
    // The volumes default to 0xFFFFFFFF, outside their range of 0 to 100, so an unset volume can
    // be told from a chosen one. The mark survives a save: read back, it fails the range check and
    // falls back to itself. Bit rows share classic_options.flags and differ only in their mask.
    static ClassicSettingRow table[kClassicSettingRows] = {
        {"speed", Kind::number, 0, 6, 4, &classic_options.game_speed, 0, nullptr, 0},
        {"mscroll", Kind::number, 0, 6, 3, &classic_options.mouse_scroll_speed, 0, nullptr, 0},
        {"kscroll", Kind::number, 0, 6, 3, &classic_options.key_scroll_speed, 0, nullptr, 0},
        {"m_mscroll", Kind::number, 0, 6, 3, &classic_options.multiplayer_mouse_scroll_speed, 0, nullptr, 0},
        {"m_kscroll", Kind::number, 0, 6, 3, &classic_options.multiplayer_key_scroll_speed, 0, nullptr, 0},
        {"music", Kind::number, 0, 100, 0xFFFFFFFF, &classic_options.music_volume, 0, nullptr, 0},
        {"sfx", Kind::number, 0, 100, 0xFFFFFFFF, &classic_options.sound_volume, 0, nullptr, 0},
        {"tipnum", Kind::number, 0, 0xFFFFFFFF, 0, &classic_options.next_tip, 0, nullptr, 0},
        {"intro", Kind::bit, 0, 0, 1, &classic_options.flags, 0x200, nullptr, 0},
        {"introX", Kind::bit, 0, 0, 1, &classic_options.flags, 0x800, nullptr, 0},
        {"unitspeech", Kind::bit, 0, 0, 1, &classic_options.flags, 0x1, nullptr, 0},
        {"unitnoise", Kind::bit, 0, 0, 1, &classic_options.flags, 0x2, nullptr, 0},
        {"bldgnoise", Kind::bit, 0, 0, 1, &classic_options.flags, 0x4, nullptr, 0},
        {"tip", Kind::bit, 0, 0, 1, &classic_options.flags, 0x100, nullptr, 0},
        {"trigtext", Kind::bit, 0, 0, 0, &classic_options.flags, 0x400, nullptr, 0},
        {"usechatcolors", Kind::bit, 0, 0, 1, &classic_options.flags, 0x1000, nullptr, 0},
    };
    return table;
}

// Touches only the bits of the row's mask, since several rows write to the same variable.
void set_bit(const ClassicSettingRow& row, bool on) {
    if (on) {
        *row.number |= row.bit_mask;
    } else {
        *row.number &= ~row.bit_mask;
    }
}

}  // namespace

const ClassicSettingRow* classic_setting_rows() {
    return rows();
}

void load_registry_settings() {
    load_registry_settings(program_settings());
}

void save_registry_settings(uint8_t exit_code) {
    save_registry_settings(program_settings(), exit_code);
}

void load_registry_settings(PortSettings& store) {
    ClassicSettingRow* table = rows();
    // Defaults go in first for the whole table, so a setting that is absent from the store needs
    // no handling in the second loop.
    for (int i = 0; i < kClassicSettingRows; ++i) {
        const ClassicSettingRow& row = table[i];
        switch (row.kind) {
            case Kind::number:
                *row.number = row.fallback;
                break;
            case Kind::bit:
                set_bit(row, row.fallback != 0);
                break;
            case Kind::text:
                if (row.text != nullptr && row.text_room > 0) {
                    row.text[0] = '\0';
                }
                break;
        }
    }
    for (int i = 0; i < kClassicSettingRows; ++i) {
        const ClassicSettingRow& row = table[i];
        if (row.kind == Kind::text) {
            char stored[260];
            // The length must be below text_room to leave a byte for the terminator: nine
            // characters need room for ten. A longer string is dropped, not cut, and the text
            // stays empty.
            if (row.text != nullptr &&
                kovel_reg_load_string(store, kClassicRegistryKey, row.name, 0, stored, sizeof stored) &&
                std::strlen(stored) < row.text_room) {
                std::strcpy(row.text, stored);
            }
            continue;
        }
        uint32_t stored = 0;
        if (!kovel_reg_load_value(store, kClassicRegistryKey, row.name, 0, &stored)) {
            continue;
        }
        // Any stored value but 0 sets a bit. A number outside its range is replaced, not clamped:
        // a stored speed of 9 becomes 4, not 6.
        if (row.kind == Kind::bit) {
            set_bit(row, stored != 0);
        } else {
            *row.number = stored >= row.low && stored <= row.high ? stored : row.fallback;
        }
    }
}

void save_registry_settings(PortSettings& store, uint8_t exit_code) {
    // Must stay ahead of the writes, so that an exit with an error code leaves the stored settings
    // as they were.
    if (exit_code != 0) {
        return;
    }
    const ClassicSettingRow* table = rows();
    for (int i = 0; i < kClassicSettingRows; ++i) {
        const ClassicSettingRow& row = table[i];
        switch (row.kind) {
            case Kind::number:
                kovel_reg_save_value(store, kClassicRegistryKey, row.name, 0, *row.number);
                break;
            case Kind::bit:
                // Writes the masked bit itself, not 1: intro is stored as 512 when set. Loading
                // accepts this because it only tests for nonzero.
                kovel_reg_save_value(store, kClassicRegistryKey, row.name, 0, *row.number & row.bit_mask);
                break;
            case Kind::text:
                if (row.text != nullptr) {
                    kovel_reg_save_string(store, kClassicRegistryKey, row.name, 0, row.text);
                }
                break;
        }
    }
}
