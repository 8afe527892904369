// The engine's folders reach the event list (port/base/port_event_list.h) by this name: the list itself sits
// in the modern layer's ground, so that the data layer below the engine tells with it too.
#pragma once

#include "port/base/port_event_list.h"
