/*
 * Turns a pressed key and the modifiers held at that moment into an action of the table, and turns
 * codes into labels. Bindings are not cached: each lookup reads the settings again through
 * stored_function_key, and function_key_binding falls back to the table's default. A key press
 * runs through function_key_action, which builds the code with function_key_code and compares it
 * with the binding of one row after another until one matches.
 */
#include "port/front/port_function_keys.h"

#include <cmath>
#include <cstdio>

#include "engine/base/input_events.h"
#include "platform/window.h"
#include "port/base/port_settings.h"

namespace {

constexpr uint32_t kTab = 9;
constexpr uint32_t kF5  = 116;
constexpr uint32_t kF9  = 120;
constexpr uint32_t kF10 = 121;
constexpr uint32_t kF11 = 122;
constexpr uint32_t kF12 = 123;

// The row order must follow FunctionKeyAction, whose values index this table. The codes are sums:
// 372 is 0x100 + 116, Ctrl+F5, and 634 is 0x200 + 122, Shift+F11.
constexpr PortFunctionKey kActions[kFunctionKeyActions] = {
    {"keyArt", 116},       {"keyView", 372},    {"keyZoomOut", 118}, {"keyZoomIn", 119},
    {"keyZoomReset", 120}, {"keyZoomFit", 632}, {"keyFollow", 122},  {"keyTv", 123},
    {"keyDebugView", 117}, {"keySubgroup", 9},  {"keyTerrain", 265}, {"keyIdle", 634},
    {"keyArmy", 635},
};

bool bindable_virtual_key(uint32_t vk) {
    return (vk >= kF5 && vk <= kF12) || vk == kTab;
}

}  // namespace

const PortFunctionKey& function_key_row(int action) {
    return kActions[action];
}

bool function_key_code_valid(uint32_t code) {
    if (code == 0 || code > 0x7FF) {
        return false;
    }
    const uint32_t vk = code & 0xFF;
    if (vk == kTab) {
        // Alt+Tab is the window switch on Windows, so Tab with Alt passes only when Ctrl is held
        // as well.
        return !((code & kKeyCodeAlt) != 0 && (code & kKeyCodeCtrl) == 0);
    }
    return (vk >= kF5 && vk <= kF9) || vk == kF11 || vk == kF12;
}

uint32_t stored_function_key(int action) {
    if (action < 0 || action >= kFunctionKeyActions) {
        return 0;
    }
    double value = 0;
    // Written as !(value > 0) so that NaN is refused too. The upper bound keeps the cast to
    // uint32_t below defined.
    if (!settings_get_number("vantrell", kActions[action].setting, value) || !(value > 0) ||
        value > 0xFFFFFFFF) {
        return 0;
    }
    const auto code = static_cast<uint32_t>(std::trunc(value));
    return function_key_code_valid(code) ? code : 0;
}

uint32_t function_key_binding(int action) {
    if (action < 0 || action >= kFunctionKeyActions) {
        return 0;
    }
    if (const uint32_t stored = stored_function_key(action); stored != 0) {
        return stored;
    }
    const uint32_t fallback = kActions[action].default_code;
    // Compares with what other rows store, not with their defaults. If keyTv stores 116, keyArt
    // with nothing stored returns 0 instead of its default F5.
    for (int other = 0; other < kFunctionKeyActions; ++other) {
        if (other != action && stored_function_key(other) == fallback) {
            return 0;
        }
    }
    return fallback;
}

uint32_t function_key_code(uint32_t virtual_key) {
    uint32_t code = virtual_key & 0xFF;
    if (key_state[plat::kKeyControl] != 0) {
        code |= kKeyCodeCtrl;
    }
    if (key_state[plat::kKeyShift] != 0) {
        code |= kKeyCodeShift;
    }
    if (key_state[plat::kKeyAlt] != 0) {
        code |= kKeyCodeAlt;
    }
    return code;
}

int function_key_action(uint32_t virtual_key) {
    if (!bindable_virtual_key(virtual_key) || virtual_key == kF10) {
        return -1;
    }
    const uint32_t pressed = function_key_code(virtual_key);
    for (int action = 0; action < kFunctionKeyActions; ++action) {
        // An unbound action's 0 cannot match, because the pressed code holds a non-zero virtual
        // key here. Modifiers must match exactly, and of two actions storing the same code the
        // earlier row wins.
        if (function_key_binding(action) == pressed) {
            return action;
        }
    }
    return -1;
}

void function_key_label(uint32_t code, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    const uint32_t vk = code & 0xFF;
    char           key[16];
    if (vk == kTab) {
        std::snprintf(key, sizeof key, "Tab");
    } else {
        // Virtual keys for F keys run on from 112 for F1, so 116 prints as F5.
        std::snprintf(key, sizeof key, "F%u", vk - 111);
    }
    std::snprintf(buffer, size, "%s%s%s%s", (code & kKeyCodeCtrl) != 0 ? "Ctrl+" : "",
                  (code & kKeyCodeShift) != 0 ? "Shift+" : "", (code & kKeyCodeAlt) != 0 ? "Alt+" : "", key);
}

std::string function_key_label(uint32_t code) {
    char label[32] = {};
    function_key_label(code, label, sizeof label);
    return label;
}

void set_function_key(int action, uint32_t code) {
    if (action < 0 || action >= kFunctionKeyActions || !function_key_code_valid(code)) {
        return;
    }
    settings_set_number("vantrell", kActions[action].setting, code);
}
