// The online service's gateway list: a small store of its own, filled from the game data file
// "rez\gateways.txt" and kept as one registry-style byte value with the player's chosen gateway.
//
// The stored form is a row of NUL-ended strings: the format version ("1000"), the selected gateway as two
// digits ("00" for none), three strings per gateway (address, time zone in hours west of Greenwich, name)
// and one empty string. It comes from outside (the settings file), so every string is read within the
// value's size and a gateway whose strings run past the end is empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PortSettings;

inline constexpr const char* kGatewayKey           = "Configuration";
inline constexpr const char* kGatewayValue         = "Cindergate gateways";
inline constexpr const char* kGatewayOverrideValue = "Override Cindergate gateways";
inline constexpr const char* kGatewayFile          = "rez\\gateways.txt";
inline constexpr int         kGatewayVersion       = 1000;
inline constexpr int         kMaxGatewaySelection  = 99;

struct ZoloGatewayList {
    std::vector<char> data;  // the stored form; empty when none was loaded
    int               version       = 0;
    int               count         = 0;
    int               selected      = 0;  // 1-based, 0 for none
    bool              from_override = false;
    bool              changed       = false;
};

// load_gateways: fills the list from the stored value or, without a valid one, from the file (writing the
// file's list back at once), and chooses the gateway nearest the system's time zone when none is stored.
void load_gateways(ZoloGatewayList& list);
// The same over a given store, a given time-zone bias (minutes, UTC = local time + bias) and file text
// (null: "rez\gateways.txt" from the game data).
void load_gateways(ZoloGatewayList& list, PortSettings& store, int bias_minutes,
                   const std::string* file_text);

// gateway_name: the name of gateway n (1-based); empty when n is out of range or the gateway's address or
// time zone is empty. gateway_address: its address; empty when out of range.
std::string gateway_name(const ZoloGatewayList& list, int n);
std::string gateway_address(const ZoloGatewayList& list, int n);
// gateway_select: n (capped at 99) becomes the selection, when the list has data and 1 <= n <= count.
void gateway_select(ZoloGatewayList& list, int n);
// gateway_list_save: a changed selection is written into the value the data came from; the data are freed.
void gateway_list_save(ZoloGatewayList& list);
void gateway_list_save(ZoloGatewayList& list, PortSettings& store);

// gateways_from_text: the stored form of the gateways a "rez\gateways.txt" text lists, selection "00".
std::vector<char> gateways_from_text(const char* text, size_t size);
// system_time_bias_minutes: the system's time-zone bias now (UTC = local time + bias).
int system_time_bias_minutes();
