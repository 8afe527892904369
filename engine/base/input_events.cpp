/*
 * Defines the shared input state; the window starts out as active.
 */
#include "base/input_events.h"

uint8_t  key_state[256];
uint16_t mouse_state    = 0;
bool     program_active = true;

constinit EventList<WindowMessagesAwaited, WindowMessagesAwaitedPlace> window_messages_awaited;
