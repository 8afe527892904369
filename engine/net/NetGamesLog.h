// The network games log: every multiplayer game that starts is noted with its protocol and its UTC start
// time in "GameCreationLog.bin" (a text, whatever its name) in the survey folder of the product in use, and
// at exit the log is counted per protocol, in total and for the month the process started in, into
// "Protocol.json" beside it, which the maker's survey tool collects.
//
// Both files are rewritten through a temporary name: a crash while logging leaves the old log whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

inline constexpr int kNetGameProtocols = 6;

// The six protocol names of the log in their order; the first ("Unknown") stands for any other provider.
const char* const* network_game_protocol_names();
// The protocol index of a provider code (four characters, the first in the high byte): 0 for an unknown one.
int network_game_protocol_of(uint32_t provider_code);
// protocol_index: which of the network games log's six protocol names begins the line (0 for the first,
// the one for no protocol, and for no match).
int protocol_index(const char* line, size_t length);

// The log's folder: the survey folder, the product code ("MARR", or "MEXP" when the menus chose the
// expansion), then "Game"; empty when there is no survey folder.
std::string network_games_folder(const char* product);

/*
==========
log_network_game

Appends "<protocol> YYYY-MM-DDTHH:MM:SS" (the UTC start time) to the log of the product in use, a new log
opening with its two comment lines. True when the line was written.
==========
*/
bool log_network_game(uint32_t provider_code);
bool log_network_game_at(const std::string& folder, uint32_t provider_code, const std::tm& utc);

/*
==========
count_network_games

Counts the log's entries per protocol, in total and for the month of the process start (the year is not
compared), and writes "Protocol.json" with the ten counts; a missing log counts nothing. Lines of no known
protocol or with a broken time are skipped. True when the JSON was written.
==========
*/
bool count_network_games();
bool count_network_games_in(const std::string& folder, const std::tm& process_start);
