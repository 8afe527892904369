// The engine's input events with their kinds, the mouse buttons' state bits, the key-state table and whether
// the program's window is the active one: what the window procedure (shell/wndproc.h) makes of the window's
// messages. Kept with the base services so that every folder reads an event's kind or a key without
// reaching up to the shell that pumps the messages.
#pragma once

#include <cstdint>

#include "base/event_list.h"

// An input event: what the window procedure makes of every key, mouse and wheel message, and what the
// classic dialogs hand to every control's handler.
struct DialogEvent {
    uint32_t user_code;  // event type 14: the user code
    uint64_t value;      // event type 14: the code's value (timer id, new value, item index)
    uint16_t key;        // virtual key (types 0 to 2), character byte (15), a timer's interval
    uint16_t key_flags;  // modifier bits; 0x100 marks a repeated character
    uint16_t type;
    int16_t  x;
    int16_t  y;
    // A mouse event's point lies over the console (its shape, a HUD design's parts or a layer that takes the
    // mouse), as the window procedure found when it handed the event to the input handler of its type, after
    // the dialogs; the game's handlers read it rather than asking the console above them.
    bool over_console = false;
};

// Event types.
enum InputEventType : uint16_t {
    kEventKeyDown      = 0,
    kEventKeyRepeat    = 1,
    kEventKeyUp        = 2,
    kEventMouseMove    = 3,
    kEventLeftDown     = 4,
    kEventLeftUp       = 5,
    kEventLeftDouble   = 6,
    kEventRightDown    = 7,
    kEventRightUp      = 8,
    kEventRightDouble  = 9,
    kEventMiddleDown   = 10,
    kEventMiddleUp     = 11,
    kEventMiddleDouble = 12,
    kEventTimer        = 13,
    kEventChar         = 15,
    kEventCommand      = 16,
    kEventWheelUp      = 17,
    kEventWheelDown    = 18,
    kEventTypeCount    = 19,
};

// Mouse state bits.
inline constexpr uint16_t kMouseMoved      = 0x01;
inline constexpr uint16_t kMouseLeftHeld   = 0x02;
inline constexpr uint16_t kMouseRightHeld  = 0x08;
inline constexpr uint16_t kMouseMiddleHeld = 0x20;

using InputHandler = void (*)(DialogEvent* event);

extern uint8_t  key_state[256];
extern uint16_t mouse_state;
// Whether the program's window is the active one (the message pump waits, and cinematics pause, without it).
extern bool program_active;

// A loop of the engine waits on the window: the keys, clicks and window messages waiting are to reach the
// input handlers now. With rest_while_inactive an inactive window may rest until a message comes (the
// game's pass, a modal dialog, a cinematic); without it only what is waiting is taken (a menu opening, the
// wait for other players).
struct WindowMessagesAwaited {
    bool rest_while_inactive = false;
};
enum class WindowMessagesAwaitedPlace {
    shell,  // the shell's message pump hands the messages on
    count
};
extern EventList<WindowMessagesAwaited, WindowMessagesAwaitedPlace> window_messages_awaited;
