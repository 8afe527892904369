// Games made from a map file: the description of the game checked against its template, and the game created
// on this copy; and the map list of the create game screen and its starts from a list entry, which build on
// these. The list merges one folder as it lies under the base folder, the game folder and every extra maps
// folder, keeps the five most recently started maps, and reads an entry's information only once it has
// stayed selected for 100 ms. Names from map lists, replays and the "Recent Maps" setting are untrusted:
// every path is resolved to an absolute POSIX path and checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game_create.h"
#include "game/game_setup.h"
#include "game/gametype.h"

struct DialogControl;

/*
==========
start_created_game

A game from a map file as the set-up screens start it: among several copies, the network game created on
the active provider (create_multiplayer_game_from_map); else the game of this copy alone
(create_local_game_from_map, game/game_create.h). kGameDescStarted, or the refusal's code, with nothing
created.
==========
*/
uint32_t start_created_game(const char* map_path, const char* game_name, uint32_t type_word, int32_t speed);

// --- the map list --------------------------------------------------------------------------------------
// Entry kinds and marks (the flags byte).
enum : uint8_t {
    kMapEntrySave   = 0x01,
    kMapEntryMap    = 0x04,
    kMapEntryFolder = 0x08,
    kMapEntryRecent = 0x10,
    kMapEntrySorted = 0x20,
    kMapEntryReplay = 0x80,
    kMapEntryKinds  = 0x8F,
};
// map_list_build's flags.
enum : uint32_t {
    kMapListFolders = 0x08,
    kMapListRecent  = 0x10,
    kMapListSorted  = 0x20,
};
// The information states of an entry.
enum : uint8_t {
    kMapInfoLoaded      = 0,
    kMapInfoUnavailable = 1,
    kMapInfoUnreadable  = 2,
};
// The information kinds a sink can show.
enum : int {
    kMapInfoTitle       = 0,
    kMapInfoDescription = 1,
    kMapInfoSpare       = 2,
    kMapInfoTemplate    = 3,
    kMapInfoPlayers     = 4,
    kMapInfoSize        = 5,
    kMapInfoComputers   = 6,
    kMapInfoHumans      = 7,
    kMapInfoTileset     = 8,
    kMapInfoVisibility  = 9,
    kMapInfoKinds       = 10,
};

inline constexpr int         kMapPathSize     = 260;
inline constexpr uint8_t     kMapListNone     = 255;
inline constexpr int         kMapListMost     = 254;
inline constexpr uint32_t    kMapInfoDelayMs  = 100;
inline constexpr int         kRecentMapsKept  = 5;
inline constexpr const char* kRecentMapsValue = "Recent Maps";

struct MapListEntry {
    char         display_name[65];
    char         title[32];
    char         description[256];
    char         template_name[32];
    char         spare_text[28];
    char         players_text[35];
    char         computers_text[35];
    char         humans_text[35];
    char         size_text[35];
    char         tileset_text[35];
    uint8_t      list_index;  // 255 while the list box holds none
    uint8_t      state;
    bool         loaded;
    uint32_t     marker_kind;
    uint8_t      flags;
    char         path[kMapPathSize];
    char         file_name[kMapPathSize];
    uint16_t     width;
    uint16_t     height;
    uint16_t     tileset;
    uint8_t      is_map;
    uint8_t      players;
    uint8_t      computer_slots;
    uint8_t      human_slots;
    GameSettings recorded;  // replays and saved games
    uint8_t      recorded_type;
    uint8_t      recorded_sub_type;
    uint8_t      no_start_units[8];
};

// The add routine of map_list_build: the item index the entry got (255 when the list took none).
using MapListAdd = uint8_t (*)(MapListEntry* entry, const char* display_name, uint8_t flags, void* user);

/*
==========
map_list_build

Lists a folder (a path under the data folders, "maps" or below) over every place maps are stored, or with
kMapListRecent only the recent maps, calls add for each entry in list order and answers the item to select:
the first entry whose name begins the name to select, else the first map, else 0 (255 for an empty list).
At most 254 entries get an item; the rest keep 255.
==========
*/
uint8_t map_list_build(uint32_t flags, const char* folder, bool at_root, MapListAdd add, void* user,
                       const char* select_name);
void    map_list_clear();
// map_folder_places: the native folders a listed folder ("maps" or below) lies in, in the list's order (the
// base folder, the game folder when it differs, then each extra maps folder); none for a folder that leaves
// them.
std::vector<std::string> map_folder_places(const char* folder);
// Whether a folder ("maps" or below) is there in any place maps are stored.
bool map_folder_exists(const char* folder);
// The entries in list order, and their number.
int           map_list_count();
MapListEntry* map_list_at(int index);
bool          map_list_contains(const MapListEntry* entry);
// The parent entry's display name: "[" + glue string 28 + "]".
const char* map_list_parent_name();
// map_list_compare: below zero when a goes before b.
int map_list_compare(const MapListEntry* a, const MapListEntry* b);

// The information sinks, kinds 0 to 9.
using MapInfoText    = void (*)(int kind, DialogControl* control, const char* text);
using MapInfoVisible = void (*)(int kind, DialogControl* control, bool visible);
void map_info_add_sink(int kind, DialogControl* control, MapInfoText text, MapInfoVisible visible);
// map_select_free: the sinks removed, a pending information load cancelled, the list cleared.
void map_select_free();
// map_list_select: the entry becomes the selected one; its information shows now when it is loaded (or is
// a folder's), else 100 ms later through window timer 12 (at once when the timer cannot be set).
void          map_list_select(MapListEntry* entry);
MapListEntry* map_list_selected();
// map_info_load_deferred: the deferred load's routine (the timer calls it; tests may too).
void map_info_load_deferred();
bool map_info_load_pending();
// map_entry_read_info: reads the entry's information once (the loaded flag is set first).
void map_entry_read_info(MapListEntry* entry);
void map_entry_show_info(MapListEntry* entry);

struct MapEntrySummary {
    bool         loaded;
    uint8_t      flags;
    uint8_t      computer_slots;
    uint8_t      human_slots;
    uint8_t      players;
    uint8_t      marker_flags;  // bits 0, 1, 2, 3 for marker kinds 1, 2, 5, 6
    GameSettings recorded;
};
bool map_entry_summary(const MapListEntry* entry, MapEntrySummary* out);

// Recent maps: the setting's paths (at most five, each ended by a NUL, then one more NUL).
void recent_maps_load();
void recent_maps_save(MapListEntry* entry);
// set_recent_maps_store: the settings store of the value (the program's by default; tests give their own,
// null gives the program's back).
class PortSettings;
void set_recent_maps_store(PortSettings* store);
// glue_settings_store: the store of the menus' registry-style values (the recent maps, the create game
// screen's choices): the one set_recent_maps_store gave, else the program's.
PortSettings& glue_settings_store();

/*
==========
start_game_from_map_entry

Creates the game of an entry: a saved game or replay from its recorded description, a map from its header
checked against the game type (type in bits 0-7 of the type word, sub-type 8-15, sub-value 16-31). Without
a game name nothing is created and the entry's path is copied out. Answers a creation result code.
==========
*/
uint32_t start_game_from_map_entry(MapListEntry* entry, const char* game_name, const char* password,
                                   uint32_t type_word, int speed, char* path_out, size_t path_room);
// create_multiplayer_game_from_map: the same for a map file through CreateGame_MultiPlayer.
uint32_t create_multiplayer_game_from_map(const char* map_path, const char* game_name, uint32_t type_word,
                                          int speed);
// CreateGame_MultiPlayer: the multiplayer game of a description on the active provider.
bool CreateGame_MultiPlayer(GameSettings* description, const char* password);
// The error the last failed creation left (the network layer's last error), for the result codes.
uint32_t map_create_last_error();
// map_list_set_timer_host: the control whose dialog timer 12 defers an entry's information (the create
// screen's list); without one the information loads at once.
void map_list_set_timer_host(DialogControl* control);
