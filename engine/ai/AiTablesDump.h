// The live channel's "ai_tables" command: how full the computer players' fixed pools are, and how many of
// each computer player's units the AI manages, for a tool watching a running game.
#pragma once

#include <string>

#include "port/svc/svc_control.h"

// control_cmd_ai_tables: in a game, true with the reply's members "pools", "computers" and "players";
// outside one, false with "ai_tables needs a game".
bool control_cmd_ai_tables(const ControlRequest& request, std::string& reply);

// register_ai_tables_command: the start-up's registration of "ai_tables".
void register_ai_tables_command();
