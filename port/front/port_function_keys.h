// The thirteen in-game actions of the modern layer that the player may bind to function keys: the table of
// actions with their settings keys and default keys, which keys may be bound, the lookup of a pressed key and
// a key's label.
//
// A key code is the virtual key in bits 0-7 with 0x100 for Ctrl, 0x200 for Shift and 0x400 for Alt held;
// 0 is no key. A default key that another action has been bound to leaves its own action unbound; the rule is
// applied at every lookup, so removing that binding gives the default back without touching any setting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int      kFunctionKeyActions = 13;
inline constexpr uint32_t kKeyCodeCtrl        = 0x100;
inline constexpr uint32_t kKeyCodeShift       = 0x200;
inline constexpr uint32_t kKeyCodeAlt         = 0x400;

// The actions, in the order of their table rows.
enum FunctionKeyAction : int {
    kKeyActionArt       = 0,
    kKeyActionView      = 1,
    kKeyActionZoomOut   = 2,
    kKeyActionZoomIn    = 3,
    kKeyActionZoomReset = 4,
    kKeyActionZoomFit   = 5,
    kKeyActionFollow    = 6,
    kKeyActionTv        = 7,
    kKeyActionDebugView = 8,
    kKeyActionSubgroup  = 9,
    kKeyActionTerrain   = 10,
    kKeyActionIdle      = 11,
    kKeyActionArmy      = 12,
};

struct PortFunctionKey {
    const char* setting;  // the settings key, section "vantrell"
    uint32_t    default_code;
};
// The fixed table of actions.
const PortFunctionKey& function_key_row(int action);

// function_key_code_valid: F5 to F9, F11 or F12 with any modifiers, or Tab unless Alt is held without Ctrl.
bool function_key_code_valid(uint32_t code);
// stored_function_key: the action's stored code; 0 when missing, not positive or not a code that may be
// bound.
uint32_t stored_function_key(int action);
// function_key_binding: the stored code, else the default unless another action stores it; 0 outside 0..12.
uint32_t function_key_binding(int action);
// function_key_code: a virtual key with the modifiers held now.
uint32_t function_key_code(uint32_t virtual_key);
// function_key_action: the first action bound to the key pressed now, or -1 (also for keys other than F5 to
// F12 and Tab, without reading any setting).
int function_key_action(uint32_t virtual_key);
// function_key_label: "Ctrl+", "Shift+", "Alt+" for the held bits, then "Tab" or "F<n>".
void        function_key_label(uint32_t code, char* buffer, size_t size);
std::string function_key_label(uint32_t code);
// set_function_key: stores a code that may be bound for an action 0..12; anything else is ignored.
void set_function_key(int action, uint32_t code);
