// What the room server calls of what comes later of the room: the launch steps, the console's launch
// commands, and whether its page server can give browsers the game.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/base/port_json.h"

// Whether the room's page server holds the browser build of the game; false while the page server is not
// built.
bool page_server_can_play();
