// The live channel's commands on a game's scripts: "scripts" (what the scripts hold now and their log) and
// "script_call" (a script function called by hand in a game started directly). A call that ran is written
// into the game's recorded commands (game/tool_acts.h) with its units as table places, so that the replay
// calls it again on its frame whatever the viewer has selected.
#pragma once

#include <string>

struct PortJson;

// control_cmd_scripts: the members "on", "files", "functions", "frame", "errors", "heap", "channels",
// "game", "units" (while the scripts are on), "logged" and "log" (the kept lines numbered at least "since").
// Never fails.
bool control_cmd_scripts(const PortJson& request, std::string& reply);

// control_cmd_script_call: "function" called with the event fields of "unit" (a table place, "selected" or
// "second": the first or second unit of the local selection), "target", "x" and "y"; the members "called",
// "unit", "result" and "result2" (the numbers it gave), and "log" (the lines written by the call). Refused
// in a game not started directly and in a game without scripts.
bool control_cmd_script_call(const PortJson& request, std::string& reply);

// replay_script_call: a recorded call done again as a replay plays it (its units are table places).
void replay_script_call(const PortJson& request);

// script_value_json: a kept value as the replies write it: true or false, a number as "%.10g", and null for
// a number that is not finite (JSON has no form for it).
std::string script_value_json(unsigned kind, double number);
