// The team plan of the coming game: which team each player of a set-up is on and where each starts.
//
// The plan lives in the set-up record (port/base/port_rules.h): entry 0 stands for the local player (every
// human slot), entry r + 1 for the player of set-up row r (port/data/port_players.h). A set-up screen or the
// direct start fills it; the game start copies the record's two given-flags into the plan's own flags
// (take_team_plan_flags), which the placement of players on starts and the rules decision read, and clears
// them once the alliances are made (clear_team_plan_flags), so that they hold only inside one game start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// set_planned_team: entry 0 to 65 takes team 0 to 65 (anything else: team 0, no team) and the record's
// teams-given flag is set. Another entry is ignored.
void set_planned_team(int entry, int team);
// set_planned_teams: decimal numbers separated by commas to entries 0, 1, 2, ... as set_planned_team does.
// Blanks before a number are skipped, and one comma after it; reading stops at the end, after 66 numbers or
// where no number can be read. A number too large for an int reads as out of range. Returns the count read.
int set_planned_teams(std::string_view text);
// set_planned_start: entry 0 to 65 takes start 0 to 64 other than 11 (anything else: -1, none) and the
// record's starts-given flag is set.
void set_planned_start(int entry, int start);
// set_planned_starts: the list form of set_planned_start, read like set_planned_teams.
int set_planned_starts(std::string_view text);
// read_plan_list: the whole text as decimal numbers separated by commas (blanks around them allowed), each
// read as the lists above read it; false when anything else is in it or a number is missing, with *bad the
// text from the first byte that does not read.
bool read_plan_list(std::string_view text, std::vector<int>* values, std::string* bad);

// The plan's own flags, copied from the record at the game start and cleared after its alliances.
void take_team_plan_flags();
void clear_team_plan_flags();
// team_plan_in_force: the coming game has a plan of teams.
bool team_plan_in_force();
bool starts_planned();

// planned_start_of: the start the plan gives the player of `slot` of slot type `type` (2 a human, who
// takes entry 0's start when it is below 8), -1 when starts are not planned or no set-up row names the slot.
int planned_start_of(int slot, uint8_t type);
// start_is_planned: some entry plans the start (false while starts are not planned).
bool start_is_planned(int start);
