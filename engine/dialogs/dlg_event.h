// The input event of the classic dialogs: what the window procedure makes of every key, mouse and wheel
// message, and what the framework hands to every control's handler. Kept apart from the framework so that
// the window layer can build events without knowing dialogs.
#pragma once

#include <cstdint>

struct DialogEvent {
    uint32_t user_code;  // event type 14: the user code
    uint64_t value;      // event type 14: the code's value (timer id, new value, item index)
    uint16_t key;        // virtual key (types 0 to 2), character byte (15), a timer's interval
    uint16_t key_flags;  // modifier bits; 0x100 marks a repeated character
    uint16_t type;
    int16_t  x;
    int16_t  y;
};
