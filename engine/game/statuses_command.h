// The live channel's "statuses": whether the game's statuses are on, the statuses its tables know, the
// effect runs in flight and which units carry which statuses.
#pragma once

#include <string>

#include "port/svc/svc_control.h"

struct CUnit;

// control_cmd_statuses: "on", "statuses", "runs" and "units" (each unit that carries a status, filtered
// by owner when the request's "player" is a number). Never refuses.
bool control_cmd_statuses(const ControlRequest& request, std::string& reply);
// unit_statuses_json: a comma and the member "statuses" with the unit's own slots; empty when the tables
// are not live or the unit carries none.
std::string unit_statuses_json(const CUnit* unit);
// register_statuses_command: registers "statuses" the first time; later calls do nothing.
void register_statuses_command();
