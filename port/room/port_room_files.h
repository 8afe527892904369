// What the room server keeps in the data folder and prepares for others: lanroom.json (the room's settings,
// kept across runs and changed by the host's console), lan_room.json (the running room's claim, through which
// the multiplayer screens take a running room back), the fonts and game files it puts on its page server,
// a child copy's settings.json, the environment its child copies start with, and its generated passwords.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "port/base/port_json.h"
#include "port/base/port_lan_logs.h"

inline constexpr const char* kRoomSettingsFile = "lanroom.json";
inline constexpr const char* kRoomClaimFile    = "lan_room.json";

// The room settings: the parsed object and the text it was read from ("{}" for both when there is none).
struct RoomSettings {
    PortJson    json;
    std::string text = "{}";
    std::string fault;  // why a file that is there did not read; empty when it read or is missing or empty
};

// Reads the file whole; a missing, empty or broken file gives empty settings and leaves the file alone.
RoomSettings read_room_settings(const std::string& path);
// Writes the kept text back through a temporary name; on failure the room's log says so.
bool write_room_settings(const RoomSettings& settings, const std::string& path);

// The member's text, or the default when it is missing or not a text.
std::string room_setting_text(const RoomSettings& settings, std::string_view key, std::string_view fallback);
// False only when "password" is the boolean false.
bool room_asks_password(const RoomSettings& settings);
// False only when "browserFiles" is exactly "Never".
bool room_offers_files(const RoomSettings& settings);

// The claim's text: {"pid":<pid>,"key":<key>} and a line feed.
std::string room_claim_text(uint32_t pid, std::string_view key);
// Written only for a room with a key, readable by its owner alone: it holds the key.
bool write_room_claim(const std::string& path, uint32_t pid, std::string_view key);
// Removes the claim only when the room has a key and the claim's "pid" is this process's.
bool remove_room_claim(const std::string& path, uint32_t pid, std::string_view key);

// The fonts the program carries, on the page server at their paths ("font/ttf").
void serve_room_fonts();
// The game folder of VANTRELL_GAME's value: cut after its last "/" or "\", empty without a separator.
std::string room_game_folder(std::string_view game);
// The game's four files and "/files/files.json" on the page server when offered, taken off otherwise.
void serve_game_files(const RoomSettings& settings, std::string_view game);

// A child copy's settings.json in its data folder, unless it has one: the mods folder and the active mod
// (the "vantrell" section's "mod" setting, when set). False when the file had to be written and was not.
bool        room_write_child_settings(const std::string& child_folder, const std::string& mods,
                                      const std::string& mod);
std::string room_child_settings_text(const std::string& mods, const std::string& mod);

// The environment a child copy starts with, as "NAME=value" entries for its envp: the room's own, with
// VANTRELL_WINDOW=hidden and the dummy sound driver, and without the front end's start variables and the LAN
// key. The room's own environment is not changed.
std::vector<std::string> room_child_environment(const std::vector<std::string>& room_environment);

// A fresh password: two different words of the list, a hyphen between, a hyphen and a number from 10 to 99.
std::string room_make_password(std::mt19937& random);
// The list the passwords' words come from.
const std::vector<std::string_view>& room_password_words();
