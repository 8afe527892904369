// The map list, its information, the recent maps and the creation of a game from a map file or an entry.
#include "menus/gluMap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/classic_files.h"
#include "base/program_state.h"
#include "base/tbl.h"
#include "dialogs/dlg.h"
#include "game/game_create.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/gametype.h"
#include "game/saveload.h"
#include "map/maphdr.h"
#include "map/mapload.h"
#include "map/mapstr.h"
#include "menus/gluCreat.h"
#include "menus/glue.h"
#include "menus/uiMulti.h"
#include "net/NetTurns.h"
#include "net/PlayerResults.h"
#include "net/net_glue.h"
#include "net/net_slots.h"
#include "net/netapi.h"
#include "net/seating.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "port/base/port_error.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_registry.h"
#include "port/base/port_settings.h"
#include "port/data/port_kovelfile.h"
#include "port/replay/port_replay.h"
#include "world/map_state.h"

//======================================================================================================
// start_created_game
//======================================================================================================
uint32_t start_created_game(const char* map_path, const char* game_name, uint32_t type_word, int32_t speed) {
    // A missing or empty path and a missing name are refused before either way of creating a game
    // is tried. An empty name is let through.
    if (map_path == nullptr || *map_path == '\0' || game_name == nullptr) {
        return kGameDescFailed;
    }
    if (multiplayer_game) {
        // A game among several copies is created on the active provider, which other copies then join.
        return create_multiplayer_game_from_map(map_path, game_name, type_word, speed);
    }
    return create_local_game_from_map(map_path, game_name, type_word, speed);
}

namespace {

constexpr uint16_t kInfoTimer  = 12;
constexpr int      kParentText = 28;
// A saved game's record: its mark, version and state words, then the game's settings.
constexpr size_t   kSavedSettingsAt = 12;
// Last-error codes 1 to 59 are treated as read failures that may pass; 0 and codes from 60 up mean
// the map itself cannot be used.
constexpr uint32_t kReadErrorLimit  = 60;
constexpr uint32_t kErrorExists     = 183;
constexpr uint32_t kErrorNetwork68  = 68;
constexpr uint32_t kErrorService    = 0x85100085;
// Room for kRecentMapsKept paths of at most kMapPathSize - 1 characters, each with its closing
// zero, and one more zero that ends the list.
constexpr size_t   kRecentRoom      = kRecentMapsKept * kMapPathSize + 1;

// Owns the entries. The rest of the code holds plain pointers to them, which stay valid while the
// vector grows or entries change places, because each entry has its own allocation. map_list_clear
// ends them all.
std::vector<std::unique_ptr<MapListEntry>> entries;
MapListEntry*                              selected   = nullptr;
// The entry whose information waits for the timer, or null when none does. Like selected, it must
// not outlive the list, so map_list_clear resets both before it frees the entries.
MapListEntry*                              deferred   = nullptr;
// The control that carries the information timer. Without one, map_list_select reads the
// information at once.
DialogControl*                             timer_host = nullptr;
// Made on the first call of map_list_parent_name and kept from then on; is_parent recognises the
// entry that leads one folder up by comparing with it.
std::string                                parent_name;
// Null stands for the program's own settings; glue_settings_store makes that choice for this file.
PortSettings*                              recent_store = nullptr;

PortSettings& store() {
    return glue_settings_store();
}

// One receiver for each kind of information: the control together with the functions that give it
// a text and show or hide it. Either function may be null and is tested before the call.
struct Sink {
    DialogControl* control;
    MapInfoText    text;
    MapInfoVisible visible;
};
Sink sinks[kMapInfoKinds] = {};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = plat::ascii_lower(c);
    }
    return out;
}

std::string extension_of(std::string_view name) {
    // "Ridge.KXM" gives "kxm". A name without a dot, or one that ends in a dot, gives an empty
    // string, which file_kind does not list.
    const size_t dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : lower(name.substr(dot + 1));
}

// The kind of a file by its extension: 0 for none listed.
uint8_t file_kind(std::string_view name) {
    const std::string ext = extension_of(name);
    // The "kxx" maps are listed in expansion mode only, while "kxm" and "vqm" maps are listed in
    // both modes.
    if (ext == "kxm" || ext == "vqm" || (ext == "kxx" && expansion_mode != 0)) {
        return kMapEntryMap;
    }
    if (ext == "rep") {
        return kMapEntryReplay;
    }
    // Saved games are listed in the multiplayer flow only, of the mode's own edition.
    if (glue_multiplayer != 0 && ext == (expansion_mode != 0 ? "mlx" : "mlt")) {
        return kMapEntrySave;
    }
    return 0;
}

void copy(char* out, size_t room, std::string_view text) {
    // Longer text is cut: a field of 32 bytes takes 31 characters and the closing zero. The room
    // must be at least 1, since room - 1 would wrap around at 0.
    const size_t n = std::min(room - 1, text.size());
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

bool is_parent(const MapListEntry* e) {
    // The name alone is not enough, so the folder flag is tested too: a file could carry the same
    // display name.
    return (e->flags & kMapEntryFolder) != 0 && parent_name == e->display_name;
}

// Inserts before the first entry that is not smaller; appends when unsorted.
// Whether every entry so far went in at its sorted place, so that the place of the next is found by halving.
bool list_in_order = true;

MapListEntry* insert(std::unique_ptr<MapListEntry> e, bool sorted) {
    // The plain pointer is taken before the entry is moved away, because both the comparison and
    // the caller still need it.
    MapListEntry* raw = e.get();
    if (!sorted) {
        // One unsorted entry makes halving unreliable for the rest of this list, so the flag stays
        // false until map_list_clear sets it again.
        list_in_order = false;
        entries.push_back(std::move(e));
        return raw;
    }
    auto before = [&](const std::unique_ptr<MapListEntry>& x) { return map_list_compare(x.get(), raw) < 0; };
    // Both searches find the first entry that is not smaller: among a, c and e, a new d goes in at
    // index 2. Halving needs a list in order, while the linear search also works on a mixed one.
    auto at     = list_in_order ? std::partition_point(entries.begin(), entries.end(), before)
                                : std::find_if_not(entries.begin(), entries.end(), before);
    entries.insert(at, std::move(e));
    return raw;
}

std::unique_ptr<MapListEntry> new_entry() {
    auto e        = std::make_unique<MapListEntry>();
    *e            = {};
    e->list_index = kMapListNone;
    e->state      = kMapInfoUnavailable;
    // 255 stands for a count that is not known; it stays until the entry's information has been
    // read.
    e->players = e->computer_slots = e->human_slots = 255;
    return e;
}

// A listed folder in its classic form ("maps\sub") and the native folders it lies in.
std::vector<std::string> folder_places(const std::string& folder) {
    std::vector<std::string> places;
    auto                     add = [&](const std::string& p) {
        // The base path and the game folder may be the same directory, in which case it is kept
        // once and not scanned twice.
        for (const std::string& q : places) {
            if (plat::ascii_iequal(q, p)) {
                return;
            }
        }
        places.push_back(p);
    };
    const std::string native = plat::classic_to_native(folder);
    char              base[kMapPathSize];
    if (kovel_get_base_path(base, sizeof base, 0) != 0 && base[0] != '\0') {
        add(plat::join_path(base, native));
    }
    char game[kMapPathSize];
    if (get_game_folder(game, sizeof game, 0) != 0 && game[0] != '\0') {
        add(plat::join_path(game, native));
    }
    // "maps\sub" leaves "sub" to look up in each of the maps folders, and plain "maps" leaves an
    // empty rest. These places come after the base path and the game folder.
    if (plat::ascii_istarts_with(folder, "maps")) {
        const std::string rest = folder.size() > 4 ? folder.substr(5) : std::string();
        for (int i = 0; i < maps_folder_count(); ++i) {
            if (std::optional<std::string> p = maps_folder_path(i, rest)) {
                add(*p);
            }
        }
    }
    return places;
}

void scan_folder(uint32_t flags, const std::string& place, const std::string& listed, bool at_root,
                 std::set<std::string>& seen) {
    // The order of files depends on the flag, whereas folders are inserted by comparison in either
    // case.
    const bool sorted = (flags & kMapListSorted) != 0;
    for (const plat::DirEntry& d : plat::list_directory_kinds(place)) {
        if (d.name.empty() || d.name == ".") {
            continue;
        }
        if (d.is_directory) {
            // The test for a leading dot also drops "..", so the way up is offered only by the
            // entry add_parent makes.
            if ((flags & kMapListFolders) == 0 || d.name[0] == '.') {
                continue;
            }
            // The set is shared by all places of one listing, so a name found in an earlier place
            // hides the same name, in any ASCII case, in later ones. The "[" keeps folder names
            // apart from file names.
            if (!seen.insert("[" + lower(d.name)).second) {
                continue;
            }
            auto e   = new_entry();
            e->flags = kMapEntryFolder;
            copy(e->display_name, sizeof e->display_name, "[" + d.name + "]");
            // A folder keeps its classic form, such as "maps\sub", because opening it looks in all
            // its places again. A file keeps the full path of the one place where it was found.
            copy(e->path, sizeof e->path, listed + "\\" + d.name);
            copy(e->file_name, sizeof e->file_name, d.name);
            insert(std::move(e), true);
            continue;
        }
        if (d.name[0] == '.') {
            continue;  // a hidden file
        }
        const uint8_t kind = file_kind(d.name);
        if (kind == 0 || !seen.insert(lower(d.name)).second) {
            continue;
        }
        auto e   = new_entry();
        // The kind of the file is joined with the bits 0x70 of the request, which each listed file
        // inherits.
        e->flags = static_cast<uint8_t>((flags & 0x70) | kind);
        copy(e->display_name, sizeof e->display_name, d.name);
        copy(e->path, sizeof e->path, plat::join_path(place, d.name));
        copy(e->file_name, sizeof e->file_name, d.name);
        insert(std::move(e), sorted);
    }
    (void)at_root;
}

void add_parent(const std::string& listed) {
    auto         e   = new_entry();
    // The parent of "maps\a\b" is "maps\a"; a name without a backslash has the empty path as its
    // parent.
    const size_t cut = listed.find_last_of('\\');
    e->flags         = kMapEntryFolder;
    copy(e->display_name, sizeof e->display_name, map_list_parent_name());
    copy(e->path, sizeof e->path, cut == std::string::npos ? std::string() : listed.substr(0, cut));
    // Goes straight to the front, which is also where map_list_compare puts it.
    entries.insert(entries.begin(), std::move(e));
}

void set_text(char* out, size_t room, const char* text) {
    copy(out, room, text != nullptr ? text : "");
}

// Formats a numbered glue string with numbers into an entry's text. The string is game data: one that asks
// for other conversions than these numbers is copied as it is (format_data_text).
void set_format(char* out, size_t room, int glue, int a) {
    format_data_text(out, room, glue_string(glue), "d", a);
}
void set_format(char* out, size_t room, int glue, int a, int b) {
    format_data_text(out, room, glue_string(glue), "dd", a, b);
}

// The description of a recorded game: glue string 48 with the game's name, then two line breaks and what
// follows.
void set_recorded_description(MapListEntry* e, const GameSettings& game, const char* after) {
    // The recorded name may fill its field without a closing zero, so it is copied into a zeroed
    // buffer that is one byte longer.
    char name[sizeof game.game_name + 1] = {};
    std::memcpy(name, game.game_name, sizeof game.game_name);
    format_data_text(e->description, sizeof e->description, glue_string(48), "s", name);
    // The rest is written behind the text already there, with only the remaining bytes of the
    // field as its room.
    const size_t used = std::strlen(e->description);
    std::snprintf(e->description + used, sizeof e->description - used, "\r\n\r\n%s", after);
}

// An entry whose map header did not read: a read error below the limit leaves it unavailable (the file may
// come back), any other leaves it unreadable.
void refuse_unread_map(MapListEntry* e) {
    const uint32_t code = kovel_get_last_error();
    if (code >= kReadErrorLimit || code == 0) {
        set_text(e->description, sizeof e->description, glue_string(60));
        e->state = kMapInfoUnreadable;
    } else {
        set_text(e->description, sizeof e->description, glue_string(63));
    }
}

// Fills the entry from the map file. map_entry_read_info has set the state to unavailable, so each
// early return needs to set just the text the player reads.
void read_map_info(MapListEntry* e) {
    set_text(e->title, sizeof e->title, glue_string(61));
    char resolved[kMapPathSize];
    if (!resolve_map_path(e->path, resolved, sizeof resolved)) {
        set_text(e->description, sizeof e->description, glue_string(66));
        return;
    }
    // A file name of 32 characters or more, or a resolved path of more than 260, is refused before
    // the map is opened.
    if (std::strlen(e->file_name) >= 32 || std::strlen(resolved) > 260) {
        set_text(e->description, sizeof e->description, glue_string(62));
        return;
    }
    ScenarioHeader header{};
    // Cleared so that refuse_unread_map judges an error of this load and not a code left by an
    // earlier call.
    kovel_set_last_error(0);
    // The load leaves its results in shared state: the player slots, start owners, map size,
    // tileset and map name read below. Another map must not be loaded before they have been
    // copied.
    if (load_map_for_game(resolved, &header, false) == 0) {
        refuse_unread_map(e);
        return;
    }
    // The players a melee game on the map seats: its human and computer slots that own a start location
    // (every one when the map places none).
    int players = 0, computers = 0, humans = 0;
    for (int slot = 0; slot < 8; ++slot) {
        const uint8_t t     = setup_player_slots[slot].type;
        // The start location limits players but not the other two counts. With humans in slots 0
        // to 2, a computer in slot 3 and starts for slots 0 and 1 only, players is 2, humans 3 and
        // computers 1.
        const bool    start = map_start_owners == 0 || (map_start_owners >> slot & 1) != 0;
        players += (t == kSlotComputer || t == kSlotHuman) && start ? 1 : 0;
        computers += t == kSlotComputer ? 1 : 0;
        humans += t == kSlotHuman ? 1 : 0;
        e->no_start_units[slot] = slot_units_removed(slot) ? 1 : 0;
    }
    e->players        = static_cast<uint8_t>(players);
    e->computer_slots = static_cast<uint8_t>(computers);
    e->human_slots    = static_cast<uint8_t>(humans);
    e->width          = map_size.width_tiles;
    e->height         = map_size.height_tiles;
    e->tileset        = static_cast<uint16_t>(map_tileset_index);
    // Tells map_entry_show_info that no_start_units has been filled and may be applied to the
    // slots.
    e->is_map         = 1;
    e->marker_kind    = header.condition_kind;
    // A map without a name is shown under its file name, and string number 0 means it has no
    // description.
    set_text(e->title, sizeof e->title, game_map_name[0] != '\0' ? game_map_name : e->file_name);
    const char* description = header.description_string != 0 ? get_map_string(header.description_string) : "";
    set_text(e->description, sizeof e->description, description);
    set_format(e->players_text, sizeof e->players_text, 30, players);
    set_format(e->size_text, sizeof e->size_text, 32, e->width, e->height);
    set_format(e->computers_text, sizeof e->computers_text, 35, computers);
    set_format(e->humans_text, sizeof e->humans_text, 37, humans);
    set_text(e->tileset_text, sizeof e->tileset_text, glue_string(39 + e->tileset));
    e->state = kMapInfoLoaded;
}

void read_replay_entry(MapListEntry* e) {
    // Stays set after the return, whatever the outcome. map_info_load_deferred and
    // start_game_from_map_entry set it to false before they read another entry.
    replay_playing = true;
    set_text(e->title, sizeof e->title, glue_string(61));
    if (!plat::file_exists(e->path)) {
        set_text(e->description, sizeof e->description, glue_string(66));
        return;
    }
    set_text(e->title, sizeof e->title, glue_string(178));
    if (std::strlen(e->file_name) >= 32) {
        set_text(e->description, sizeof e->description, glue_string(62));
        return;
    }
    PortReplayInfo       info;
    std::vector<uint8_t> map;
    // A text left in info refuses the replay even if the read itself succeeded, and it also
    // decides which of the two messages is shown.
    if (!read_replay_info(e->path, info, &map) || !info.text.empty()) {
        e->state = kMapInfoUnreadable;
        set_text(e->description, sizeof e->description, glue_string(info.text.empty() ? 63 : 60));
        return;
    }
    // The header of the map the replay keeps, read as a map entry's is: the game's player set-up takes its
    // slots, so that the viewer's own slot is there to take when the replay starts.
    const uint8_t* const held      = replay_scenario_data;
    const uint32_t       held_size = replay_scenario_size;
    // For the length of one load the shared pointer refers to the local vector. The old pointer
    // and size must be restored before this function returns, as the vector's memory ends with it.
    replay_scenario_data           = map.data();
    replay_scenario_size           = static_cast<uint32_t>(map.size());
    ScenarioHeader header{};
    kovel_set_last_error(0);
    // A replay that holds no map counts as a failed read. The last error is then still 0, which
    // refuse_unread_map takes as unreadable.
    const int read       = map.empty() ? 0 : load_map_for_game(e->path, &header, false);
    replay_scenario_data = held;
    replay_scenario_size = held_size;
    if (read == 0) {
        refuse_unread_map(e);
        return;
    }
    e->recorded          = info.header.settings;
    e->recorded_type     = info.header.settings.game_type;
    e->recorded_sub_type = info.header.settings.sub_type;
    int computers = 0, humans = 0;
    // The counts come from the slots recorded in the replay and not from the slots of the map just
    // loaded.
    for (const PlayerSlot& s : info.header.slots) {
        humans += s.type == kSlotHumanOccupied ? 1 : 0;
        computers += s.type == kSlotComputerGame ? 1 : 0;
    }
    e->players        = 8;
    e->computer_slots = static_cast<uint8_t>(computers);
    e->human_slots    = static_cast<uint8_t>(humans);
    e->width          = info.header.settings.map_width;
    e->height         = info.header.settings.map_height;
    e->tileset        = info.header.settings.tileset;
    set_recorded_description(e, info.header.settings, "");
    set_format(e->players_text, sizeof e->players_text, 30, 1);
    set_format(e->size_text, sizeof e->size_text, 32, e->width, e->height);
    set_format(e->computers_text, sizeof e->computers_text, 35, computers);
    set_format(e->humans_text, sizeof e->humans_text, 37, humans);
    // The mask keeps the text number within 39 to 46 whatever tileset value the file holds.
    set_text(e->tileset_text, sizeof e->tileset_text, glue_string(39 + (e->tileset & 7)));
    e->state = kMapInfoLoaded;
}

void read_save_entry(MapListEntry* e) {
    set_text(e->title, sizeof e->title, glue_string(64));
    if (!plat::file_exists(e->path)) {
        set_text(e->description, sizeof e->description, glue_string(66));
        return;
    }
    set_text(e->title, sizeof e->title, glue_string(47));
    if (std::strlen(e->file_name) >= 32) {
        set_text(e->description, sizeof e->description, glue_string(65));
        return;
    }
    uint8_t   record[kSavedRecordSize] = {};
    const int result                   = read_saved_game_record(e->path, record);
    // Result 1 leaves the entry unavailable, like a missing file; any other failure marks the
    // record itself as unreadable.
    if (result == 1) {
        set_text(e->description, sizeof e->description, glue_string(66));
        return;
    }
    if (result != 0) {
        e->state = kMapInfoUnreadable;
        set_text(e->description, sizeof e->description, glue_string(67));
        return;
    }
    // The settings are copied as bytes from offset 12 of the record, so the layout of GameSettings
    // must stay equal to the saved form.
    std::memcpy(&e->recorded, record + kSavedSettingsAt, sizeof e->recorded);
    e->recorded_type                             = e->recorded.game_type;
    e->recorded_sub_type                         = e->recorded.sub_type;
    e->players                                   = e->recorded.players;
    e->width                                     = e->recorded.map_width;
    e->height                                    = e->recorded.map_height;
    e->tileset                                   = e->recorded.tileset;
    char title[sizeof e->recorded.map_title + 1] = {};
    // The stored title may lack a closing zero; the zeroed buffer with one extra byte supplies it.
    std::memcpy(title, e->recorded.map_title, sizeof e->recorded.map_title);
    set_recorded_description(e, e->recorded, title);
    set_format(e->players_text, sizeof e->players_text, 30, e->players);
    set_format(e->size_text, sizeof e->size_text, 32, e->width, e->height);
    set_text(e->tileset_text, sizeof e->tileset_text, glue_string(39 + (e->tileset & 7)));
    e->state = kMapInfoLoaded;
}

// The result points into the entry and lasts only as long as the entry does. A kind without a text
// of its own gives an empty string.
const char* sink_text(const MapListEntry* e, int kind) {
    switch (kind) {
        case kMapInfoTitle:
            return e->title;
        case kMapInfoDescription:
            return e->description;
        case kMapInfoSpare:
            return e->spare_text;
        case kMapInfoTemplate:
            return e->template_name;
        case kMapInfoPlayers:
            return e->players_text;
        case kMapInfoSize:
            return e->size_text;
        case kMapInfoComputers:
            return e->computers_text;
        case kMapInfoHumans:
            return e->humans_text;
        case kMapInfoTileset:
            return e->tileset_text;
        default:
            return "";
    }
}

void info_timer(DialogControl* control, uint16_t id) {
    // Killed before the read, so one selection leads to one read.
    dialog_kill_timer(control, id);
    map_info_load_deferred();
}

void cancel_deferred() {
    // The timer runs on timer_host, so this must happen while that control is still known. Without
    // a deferred entry there is no timer to stop.
    if (deferred != nullptr && timer_host != nullptr) {
        dialog_kill_timer(timer_host, kInfoTimer);
    }
    deferred = nullptr;
}

// A path from a stored setting or list is used only when it holds no control character.
bool clean_path(std::string_view path) {
    // The length limit leaves room for the closing zero in a buffer of kMapPathSize bytes.
    if (path.empty() || path.size() >= kMapPathSize) {
        return false;
    }
    return std::none_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
}

std::vector<std::string> read_recent_paths() {
    std::vector<std::string> paths;
    uint8_t                  bytes[kRecentRoom] = {};
    uint32_t                 length             = 0;
    // A missing value, or one longer than the buffer, counts as an empty list.
    if (kovel_reg_load_data(store(), "Dunmarrow", kRecentMapsValue, 0, bytes, sizeof bytes, &length) == 0 ||
        length > sizeof bytes) {
        return paths;
    }
    size_t at    = 0;
    int    taken = 0;
    // The value is a row of zero-terminated paths closed by an empty one: "a", 0, "b", 0, 0 gives
    // two paths and stops at the last zero. Rejected paths count towards the limit too.
    while (taken < kRecentMapsKept && at < length) {
        const void* end = std::memchr(bytes + at, 0, length - at);
        if (end == nullptr) {
            break;  // a path that does not end inside the value
        }
        const size_t n = static_cast<const uint8_t*>(end) - (bytes + at);
        if (n == 0) {
            break;
        }
        const std::string_view path(reinterpret_cast<const char*>(bytes + at), n);
        ++taken;
        if (clean_path(path)) {
            paths.emplace_back(path);
        }
        at += n + 1;
    }
    return paths;
}

// Two spellings of one file (a doubled separator, a "." component) compare as one path.
std::string normal_path(std::string_view path) {
    return std::filesystem::path(std::string(path)).lexically_normal().string();
}

MapListEntry* find_by_path(std::string_view path) {
    // Both sides are normalised and compared without regard to ASCII case. This is a comparison of
    // text, so the files need not exist.
    const std::string wanted = normal_path(path);
    for (auto& e : entries) {
        if (plat::ascii_iequal(normal_path(e->path), wanted)) {
            return e.get();
        }
    }
    return nullptr;
}

uint32_t network_error_code() {
    // Reads the last error, so it must be called directly after the failed creation, before
    // another call can replace the code.
    switch (kovel_get_last_error()) {
        case kErrorNetwork68:
            return kGameDescNetworkError68;
        case kErrorExists:
            return kGameDescExists;
        case kErrorService:
            return kGameDescProviderRefused;
        default:
            return kGameDescFailed;
    }
}

// The game description of a map that load_map_for_game has just read.
void describe_map(GameSettings* d, const char* game_name, const char* title, int players, uint32_t type_word,
                  int speed, uint32_t marker) {
    *d = {};
    copy(d->game_name, sizeof d->game_name, game_name);
    copy(d->map_title, sizeof d->map_title, title);
    // The size and tileset come from the shared state of the last map load, so no other map may be
    // loaded between that load and this call.
    d->players          = static_cast<uint8_t>(players);
    d->map_width        = map_size.width_tiles;
    d->map_height       = map_size.height_tiles;
    d->speed            = static_cast<uint8_t>(speed);
    // The type word is three values in one: 0x00020103 gives game type 3 from the low byte, sub
    // type 1 from the next and sub value 2 from the upper half.
    d->game_type        = static_cast<uint8_t>(type_word & 0xFF);
    d->sub_type         = static_cast<uint8_t>((type_word >> 8) & 0xFF);
    d->sub_value        = static_cast<uint16_t>(type_word >> 16);
    d->tileset          = static_cast<uint16_t>(map_tileset_index);
    d->service_category = static_cast<uint8_t>(marker);
}

uint32_t create_single(GameSettings* d) {
    // The player's own slot must be taken before the game is created; if there is none to take, no
    // game is made.
    if (!take_own_slot_single()) {
        return kGameDescMissing;
    }
    clear_game_creator();
    return create_network_game(d) != 0 ? kGameDescStarted : network_error_code();
}

int open_slot_count() {
    int n = 0;
    for (int slot = 0; slot < 8; ++slot) {
        // Counts the slots of type kSlotHuman in the set-up of the last loaded map, which
        // CreateGame_MultiPlayer uses as the player limit of a map-settings game.
        n += setup_player_slots[slot].type == kSlotHuman ? 1 : 0;
    }
    return n;
}

}  // namespace

// --- the list --------------------------------------------------------------------------------------------
const char* map_list_parent_name() {
    // Made on demand and not at start-up, because the glue strings have to be loaded first.
    if (parent_name.empty()) {
        parent_name = std::string("[") + glue_string(kParentText) + "]";
    }
    return parent_name.c_str();
}

// The order is the parent entry, the other folders, then files; within a group, names with a colon
// as third character, like "[c:]", come last. What remains is compared letter by letter without
// regard to ASCII case.
int map_list_compare(const MapListEntry* a, const MapListEntry* b) {
    if (is_parent(a) != is_parent(b)) {
        return is_parent(a) ? -1 : 1;
    }
    const bool fa = a->display_name[0] == '[' && (a->flags & kMapEntryFolder) != 0;
    const bool fb = b->display_name[0] == '[' && (b->flags & kMapEntryFolder) != 0;
    if (fa != fb) {
        return fa ? -1 : 1;
    }
    const bool da = std::strlen(a->display_name) > 2 && a->display_name[2] == ':';
    const bool db = std::strlen(b->display_name) > 2 && b->display_name[2] == ':';
    if (da != db) {
        return da ? 1 : -1;
    }
    for (const char *x = a->display_name, *y = b->display_name;; ++x, ++y) {
        const char cx = plat::ascii_lower(*x);
        const char cy = plat::ascii_lower(*y);
        // Equal names end here when both reach their closing zero, and a name that is the
        // beginning of another sorts before it.
        if (cx != cy || cx == '\0') {
            return cx < cy ? -1 : cx > cy ? 1 : 0;
        }
    }
}

void map_list_clear() {
    // The timer and both pointers are dealt with before the entries are freed, so nothing is left
    // that refers to a freed entry.
    cancel_deferred();
    selected = nullptr;
    entries.clear();
    list_in_order = true;
}

int map_list_count() {
    return static_cast<int>(entries.size());
}

MapListEntry* map_list_at(int index) {
    return index >= 0 && index < map_list_count() ? entries[static_cast<size_t>(index)].get() : nullptr;
}

bool map_list_contains(const MapListEntry* entry) {
    // Compares addresses without reading the entry, so it can also be asked about a pointer kept
    // from an earlier list.
    return entry != nullptr &&
           std::any_of(entries.begin(), entries.end(),
                       [&](const std::unique_ptr<MapListEntry>& e) { return e.get() == entry; });
}

std::vector<std::string> map_folder_places(const char* folder) {
    // A folder name that could lead outside the game's folders gives no places at all.
    return folder != nullptr && plat::is_contained_name(folder) ? folder_places(folder)
                                                                : std::vector<std::string>();
}

bool map_folder_exists(const char* folder) {
    if (folder == nullptr || !plat::is_contained_name(folder)) {
        return false;
    }
    const std::vector<std::string> places = folder_places(folder);
    return std::any_of(places.begin(), places.end(),
                       [](const std::string& place) { return plat::directory_exists(place); });
}

uint8_t map_list_build(uint32_t flags, const char* folder, bool at_root, MapListAdd add, void* user,
                       const char* select_name) {
    if (add == nullptr) {
        return kMapListNone;
    }
    // Building frees the old entries, so pointers from an earlier build must not be used after
    // this.
    map_list_clear();
    const std::string listed = folder != nullptr ? folder : "maps";
    if ((flags & kMapListRecent) != 0) {
        recent_maps_load();
    } else if (plat::is_contained_name(listed)) {
        // Shared by all the places scanned below: the earlier place wins when two hold the same
        // name.
        std::set<std::string> seen;
        for (const std::string& place : folder_places(listed)) {
            scan_folder(flags, place, listed, at_root, seen);
        }
        // Added after the scan, so the parent entry is there even when the folder is empty or
        // exists in no place.
        if ((flags & kMapListFolders) != 0 && !at_root) {
            add_parent(listed);
        }
    }
    int given = 0;
    for (auto& e : entries) {
        // The list box holds 254 items: the entries after them keep no item instead of a wrong one.
        e->list_index = given < kMapListMost ? add(e.get(), e->display_name, e->flags, user) : kMapListNone;
        // Only entries that received an item count towards the limit, so one refused by add does
        // not use up a place.
        given += e->list_index != kMapListNone ? 1 : 0;
    }
    if (entries.empty()) {
        return kMapListNone;
    }
    auto item_of = [](const MapListEntry* e) { return e->list_index; };
    if (select_name != nullptr && select_name[0] != '\0') {
        for (auto& e : entries) {
            // The display name has to be the beginning of select_name, ignoring ASCII case, and
            // the first entry that fits wins. select_name may therefore be longer than the name
            // shown.
            if (e->display_name[0] != '\0' && plat::ascii_istarts_with(select_name, e->display_name)) {
                return item_of(e.get());
            }
        }
    }
    // Without a match the first map is preferred to folders, replays and saved games; if there is
    // no map, the first entry is taken. The result is kMapListNone when the entry found has no
    // item.
    for (auto& e : entries) {
        const std::string ext = extension_of(e->file_name);
        if ((e->flags & kMapEntryFolder) == 0 && (ext == "kxx" || ext == "kxm" || ext == "vqm")) {
            return item_of(e.get());
        }
    }
    return item_of(entries.front().get());
}

// --- information -----------------------------------------------------------------------------------------
void map_info_add_sink(int kind, DialogControl* control, MapInfoText text, MapInfoVisible visible) {
    // A kind outside the table is ignored, and a second receiver for the same kind replaces the
    // first.
    if (kind >= 0 && kind < kMapInfoKinds) {
        sinks[kind] = {control, text, visible};
    }
}

void map_select_free() {
    for (Sink& s : sinks) {
        s = {};
    }
    // The list is cleared while timer_host is still set, because a pending information timer is
    // killed through that control. The receivers are already gone, so nothing more is shown.
    map_list_clear();
    timer_host = nullptr;
}

void map_list_set_timer_host(DialogControl* control) {
    // A pending timer belongs to the old control and must be stopped there before the new one is
    // stored.
    cancel_deferred();
    timer_host = control;
}

MapListEntry* map_list_selected() {
    return selected;
}

bool map_info_load_pending() {
    return deferred != nullptr;
}

void map_list_select(MapListEntry* entry) {
    // Comes first, so the entry chosen before is no longer read, even when the new one turns out
    // not to be in the list.
    cancel_deferred();
    if (!map_list_contains(entry)) {
        return;
    }
    selected = entry;
    // Folders have nothing to read and loaded entries keep their texts, so both are shown at once
    // without the timer.
    if ((entry->flags & kMapEntryFolder) != 0 || entry->loaded) {
        map_entry_show_info(entry);
        return;
    }
    // The texts of the former entry are blanked at once, so they do not stand beside the new
    // selection during the delay.
    for (int kind = 0; kind < kMapInfoKinds; ++kind) {
        if (sinks[kind].text != nullptr) {
            sinks[kind].text(kind, sinks[kind].control, "");
        }
    }
    clear_slot_units_removed();
    deferred = entry;
    // Moving quickly through the list restarts the delay and reads just the entry it stops on.
    // With no control or no timer to be had, the information is read immediately.
    if (timer_host == nullptr ||
        dialog_set_timer(timer_host, kInfoTimer, kMapInfoDelayMs, &info_timer) == nullptr) {
        map_info_load_deferred();
    }
}

void map_info_load_deferred() {
    MapListEntry* e = deferred;
    // Cleared before the read, so map_info_load_pending reports false from here on. A null or
    // foreign pointer ends at the membership test.
    deferred        = nullptr;
    if (!map_list_contains(e)) {
        return;
    }
    replay_playing = false;
    map_entry_read_info(e);
    map_entry_show_info(e);
}

void map_entry_read_info(MapListEntry* e) {
    if (e == nullptr || e->loaded || (e->flags & kMapEntryFolder) != 0) {
        return;
    }
    // Marked before the attempt, so a failed read is not repeated each time the entry is selected.
    // start_game_from_map_entry clears the mark for replays to force a new read.
    e->loaded = true;
    // The readers rely on this as the starting state and change it only for loaded or unreadable
    // files.
    e->state  = kMapInfoUnavailable;
    if ((e->flags & kMapEntryReplay) != 0) {
        read_replay_entry(e);
    } else if ((e->flags & kMapEntrySave) != 0) {
        read_save_entry(e);
    } else {
        read_map_info(e);
    }
}

void map_entry_show_info(MapListEntry* e) {
    // The recorded settings are filled only by a successful read of a replay or saved game, so the
    // template name is looked up for those alone.
    const bool recorded =
        e->loaded && e->state == kMapInfoLoaded && (e->flags & (kMapEntryReplay | kMapEntrySave)) != 0;
    e->template_name[0] = '\0';
    if (recorded) {
        if (const char* name = template_name(e->recorded_type, e->recorded_sub_type)) {
            set_text(e->template_name, sizeof e->template_name, name);
        }
    }
    const bool replay = (e->flags & kMapEntryReplay) != 0;
    for (int kind : {kMapInfoComputers, kMapInfoVisibility}) {
        if (sinks[kind].visible != nullptr) {
            sinks[kind].visible(kind, sinks[kind].control, replay);
        }
    }
    // Control characters other than tab, line feed and carriage return leave the description.
    char* w = e->description;
    for (const char* r = e->description; *r != '\0'; ++r) {
        const auto c = static_cast<unsigned char>(*r);
        if (c >= 32 || c == '\t' || c == '\n' || c == '\r') {
            *w++ = *r;
        }
    }
    *w = '\0';
    for (int kind : {0, 1, 3, 4, 6, 7, 5, 2, 8}) {
        if (sinks[kind].text != nullptr) {
            sinks[kind].text(kind, sinks[kind].control, sink_text(e, kind));
        }
    }
    // The flags for removed units exist for entries read as maps only; other entries leave the
    // slots' state untouched.
    if (e->is_map != 0) {
        set_slot_units_removed(e->no_start_units);
    }
    create_game_map_changed(replay_playing && replay ? e->recorded.players : e->players);
}

bool map_entry_summary(const MapListEntry* e, MapEntrySummary* out) {
    // The membership test lets a caller pass a pointer it has kept: an entry no longer in the list
    // gives false and is not read.
    if (out == nullptr || !map_list_contains(e)) {
        return false;
    }
    *out                = {};
    out->loaded         = e->loaded;
    out->flags          = e->flags;
    const bool known    = e->loaded && e->state == kMapInfoLoaded;
    // Counts are passed on only from a successful read; before that, or after a failure, 255 tells
    // the caller they are unknown.
    out->computer_slots = known ? e->computer_slots : 255;
    out->human_slots    = known ? e->human_slots : 255;
    out->players        = known ? e->players : 255;
    // Marker kinds 1, 2, 5 and 6 become one bit each, 1, 2, 4 and 8; for other kinds no bit is
    // set.
    switch (e->marker_kind) {
        case 1:
            out->marker_flags = 1;
            break;
        case 2:
            out->marker_flags = 2;
            break;
        case 5:
            out->marker_flags = 4;
            break;
        case 6:
            out->marker_flags = 8;
            break;
        default:
            break;
    }
    out->recorded = e->recorded;
    return true;
}

// --- recent maps -----------------------------------------------------------------------------------------
void recent_maps_load() {
    // The entries are appended in stored order, the last used map first, which is the order
    // recent_maps_save writes.
    for (const std::string& path : read_recent_paths()) {
        char resolved[kMapPathSize];
        if (resolve_map_path(path.c_str(), resolved, sizeof resolved)) {
            if (MapListEntry* e = find_by_path(resolved)) {
                // A map already listed is moved to the end and not added twice. Ownership leaves
                // the vector before the erase, so the entry and pointers to it survive the move.
                auto                          it    = std::find_if(entries.begin(), entries.end(),
                                                                   [&](const std::unique_ptr<MapListEntry>& x) { return x.get() == e; });
                std::unique_ptr<MapListEntry> moved = std::move(*it);
                entries.erase(it);
                moved->flags |= kMapEntryRecent;
                entries.push_back(std::move(moved));
                continue;
            }
            auto         e   = new_entry();
            const size_t cut = std::string_view(resolved).find_last_of('/');
            e->flags         = kMapEntryMap | kMapEntryRecent;
            copy(e->path, sizeof e->path, normal_path(resolved));
            copy(e->file_name, sizeof e->file_name,
                 cut == std::string_view::npos ? resolved : resolved + cut + 1);
            copy(e->display_name, sizeof e->display_name, e->file_name);
            entries.push_back(std::move(e));
        }
    }
}

void recent_maps_save(MapListEntry* entry) {
    if (entry == nullptr) {
        return;
    }
    char              resolved[kMapPathSize];
    const std::string path =
        normal_path(resolve_map_path(entry->path, resolved, sizeof resolved) ? resolved : entry->path);
    // The map just used heads the list, and the older ones follow in their former order.
    std::vector<std::string> paths{path};
    for (const std::string& p : read_recent_paths()) {
        // Only the stored maps that are still found are kept, as the list that loads them holds.
        char again[kMapPathSize];
        if (!resolve_map_path(p.c_str(), again, sizeof again)) {
            continue;
        }
        const std::string full = normal_path(again);
        // An older copy of the same map is dropped, so using a map again moves it to the front.
        // Once kRecentMapsKept paths are held, the oldest fall away.
        if (!plat::ascii_iequal(full, path) && paths.size() < kRecentMapsKept) {
            paths.push_back(full);
        }
    }
    std::vector<uint8_t> bytes;
    for (const std::string& p : paths) {
        bytes.insert(bytes.end(), p.begin(), p.end());
        bytes.push_back(0);
    }
    // The extra zero makes an empty path, the end mark at which read_recent_paths stops.
    bytes.push_back(0);
    kovel_reg_save_data(store(), "Dunmarrow", kRecentMapsValue, 0, bytes.data(),
                        static_cast<uint32_t>(bytes.size()));
    entry->flags |= kMapEntryRecent;
}

PortSettings& glue_settings_store() {
    return recent_store != nullptr ? *recent_store : program_settings();
}

void set_recent_maps_store(PortSettings* s) {
    recent_store = s;
}

// --- creating games --------------------------------------------------------------------------------------
uint32_t create_multiplayer_game_from_map(const char* map_path, const char* game_name, uint32_t type_word,
                                          int speed) {
    char resolved[kMapPathSize];
    // The name must fit the 24 characters that CreateGame_MultiPlayer copies for the provider; a
    // longer one is refused here instead of being cut.
    if (map_path == nullptr || game_name == nullptr || std::strlen(game_name) > 24 ||
        !resolve_map_path(map_path, resolved, sizeof resolved)) {
        return kGameDescMissing;
    }
    ScenarioHeader header{};
    if (load_map_for_game(resolved, &header, false) == 0) {
        return kGameDescUnreadable;
    }
    GameSettings d;
    describe_map(&d, game_name, game_map_name, 8 - 0, type_word, speed, header.condition_kind);
    // The template is applied after the map has been described, and the caller gets its refusal
    // unchanged.
    if (const uint32_t r = game_desc_apply_template(&d, speed); r != kGameDescStarted) {
        return r;
    }
    return CreateGame_MultiPlayer(&d, "") ? kGameDescStarted : network_error_code();
}

bool CreateGame_MultiPlayer(GameSettings* d, const char* password) {
    if (d == nullptr) {
        return false;
    }
    // Game type, sub type and sub value together pick the template; without one the error is
    // raised and nothing is created.
    const TemplateEntry* row = find_game_template(d->game_type, d->sub_type, d->sub_value);
    if (row == nullptr) {
        raise_game_error(93, "CreateGame_MultiPlayer()", "net_glue", __LINE__, false);
        return false;
    }
    const GameTemplate& t = row->game_template;
    std::memcpy(d->game_template, &t, sizeof t);
    // Up to 24 characters are accepted, and the cleared field below takes them without a closing
    // zero being written.
    if (std::strlen(network_player_name) >= 25) {
        return false;
    }
    // The creator's name rides in the statistics text: a listing whose name is empty does not parse.
    std::memset(d->unused_52, 0, sizeof d->unused_52);
    std::memcpy(d->unused_52, network_player_name, std::strlen(network_player_name));
    uint32_t cap = 8;
    // The word that begins the statistics record, the saved-game identifier: 0 for a game made from a map.
    if (d->save_request == 0) {
        // Teams keep all 8 places, a one-on-one game has 2, and a map-settings game has as many as
        // the map has slots of type kSlotHuman. A recorded game with a nonzero save_request stays
        // at 8.
        if (t.team_count != 0) {
            cap = 8;
        } else if (t.victory_condition == kVictoryOneOnOne) {
            cap = std::min<uint32_t>(2, cap);
        } else if (t.victory_condition == kVictoryMapSettings) {
            cap = static_cast<uint32_t>(open_slot_count());
        }
    }
    uint32_t mode = 0;
    if (t.game_type == 9 && t.sub_value == 2) {
        mode = 16;
    } else if (t.game_type == 128 && t.sub_type != 0) {
        // The sub type goes into the top byte: sub type 2 with sub value 2 gives 0x800020 |
        // 0x02000000 | 0x10 = 0x02800030.
        mode = 0x800020 | uint32_t(t.sub_type) << 24 | (t.sub_value == 2 ? 0x10 : 0);
    }
    if (replay_playing) {
        mode |= 0x80;
    }
    // The cap is the description's most players. A listing parses only with players <= most players, so
    // the advertised record counts no more players than the cap (a map-settings map's computer slots are
    // no places for joiners).
    d->places               = static_cast<uint8_t>(cap);
    // Only this copy has its player count lowered. The description kept for the game retains the
    // map's own count: 6 players under a cap of 4 are advertised as 4 and stay 6 in d.
    GameSettings advertised = *d;
    advertised.players      = static_cast<uint8_t>(std::min<uint32_t>(advertised.players, cap));
    char stats[128];
    // The statistics record is the description's bytes 28 to 108, which the joiners' listings parse.
    format_game_statistics(reinterpret_cast<const uint8_t*>(&advertised) + 28, stats, sizeof stats);
    char name[25] = {};
    // Copies at most 24 bytes into a zeroed buffer of 25, so the name is closed even if it fills
    // its field.
    std::memcpy(name, d->game_name, 24);
    uint32_t own = 0;
    // The game's mode word is the template's mode flags. The template's first word and the provider value
    // ride in the two words no provider reads: taken as the mode word, a first word's game type would set
    // the word's own bits (type 10's bit 3 closes the game, so no joiner ever heard a map-settings game).
    if (!netapi_create_game_ex(name, password != nullptr ? password : "", stats, mode,
                               template_first_word(&t), 0, &t, sizeof t, cap, network_player_name, "",
                               &own)) {
        return false;
    }
    // The creator's own network id, which the lobby and the map transfer address it by.
    local_network_id = own;
    set_game_creator(true);
    // The network id, the creator mark and the shared settings are set only after the provider has
    // accepted the game, so a failure leaves the former ones in force.
    game_settings = *d;
    return true;
}

uint32_t map_create_last_error() {
    return kovel_get_last_error();
}

namespace {

// A saved game's or replay's recorded game under the new game's name.
GameSettings renamed_recording(const MapListEntry* e, const char* game_name) {
    GameSettings d = e->recorded;
    // The whole field is cleared first, so no part of a longer recorded name remains behind the
    // new one.
    std::memset(d.game_name, 0, sizeof d.game_name);
    copy(d.game_name, sizeof d.game_name, game_name);
    return d;
}

uint32_t create_recorded_multiplayer(GameSettings* d, const char* password) {
    // The last error is read right after the failed creation; a name already in use is told apart
    // from the other failures.
    return CreateGame_MultiPlayer(d, password)      ? kGameDescStarted
           : kovel_get_last_error() == kErrorExists ? kGameDescExists
                                                    : kGameDescFailed;
}

}  // namespace

uint32_t start_game_from_map_entry(MapListEntry* e, const char* game_name, const char* password,
                                   uint32_t type_word, int speed, char* path_out, size_t path_room) {
    // Starting reads what it needs itself, so a pending timer must not load information in
    // between.
    cancel_deferred();
    if ((game_name == nullptr && path_out == nullptr) || !map_list_contains(e)) {
        return kGameDescFailed;
    }
    replay_playing = false;
    auto copy_path = [&] {
        if (path_out != nullptr && path_room > 0) {
            copy(path_out, path_room, e->path);
        }
    };
    if ((e->flags & kMapEntryFolder) != 0) {
        // For a folder the caller gets the path to list next, and kGameDescFolder tells it that no
        // game was made.
        copy_path();
        return kGameDescFolder;
    }
    if ((e->flags & kMapEntrySave) != 0) {
        // Does nothing if the information is already there, so the result of an earlier read, a
        // failure included, is used again.
        map_entry_read_info(e);
        if (e->state != kMapInfoLoaded) {
            return e->state == kMapInfoUnavailable ? kGameDescMissing : kGameDescUnreadable;
        }
        // Without a name the call just checks the entry: it hands back the path and reports
        // success, but creates nothing.
        if (game_name == nullptr) {
            copy_path();
            return kGameDescStarted;
        }
        // An empty password is refused for a recorded game, while a null one is let through and
        // becomes an empty one in CreateGame_MultiPlayer.
        if (password != nullptr && password[0] == '\0') {
            return kGameDescSavePassword;
        }
        GameSettings d = renamed_recording(e, game_name);
        return create_recorded_multiplayer(&d, password);
    }
    if ((e->flags & kMapEntryReplay) != 0) {
        replay_playing = true;
        // Forces a new read even for a loaded entry, because reading also puts the replay's map
        // into the shared player slots, which another selection may have replaced since.
        e->loaded      = false;
        map_entry_read_info(e);
        if (e->state != kMapInfoLoaded) {
            // The flag must not stay set after a failure, as CreateGame_MultiPlayer would add a
            // mode bit for it to the next game.
            replay_playing = false;
            return e->state == kMapInfoUnavailable ? kGameDescMissing : kGameDescUnreadable;
        }
        if (game_name == nullptr) {
            copy_path();
            return kGameDescStarted;
        }
        if (password != nullptr && password[0] == '\0') {
            return kGameDescReplayPassword;
        }
        set_map_path(e->path, false);
        GameSettings d = renamed_recording(e, game_name);
        if (glue_multiplayer == 0) {
            // The shared settings are filled before the game is created, because
            // create_network_game is given them directly.
            game_settings = d;
            if (!take_own_slot_single()) {
                return kGameDescMissing;
            }
            clear_game_creator();
            return create_network_game(&game_settings) != 0 ? kGameDescStarted : kGameDescFailed;
        }
        return create_recorded_multiplayer(&d, password);
    }
    // A map.
    char resolved[kMapPathSize];
    if (!resolve_map_path(e->path, resolved, sizeof resolved)) {
        return kGameDescMissing;
    }
    ScenarioHeader header{};
    // A stale error code would otherwise decide between a missing and an unreadable map below.
    kovel_set_last_error(0);
    if (load_map_for_game(resolved, &header, false) == 0) {
        const uint32_t code = kovel_get_last_error();
        return code != 0 && code < kReadErrorLimit ? kGameDescMissing : kGameDescUnreadable;
    }
    // Supplies the title for the description. An entry not yet read loads the map once more and
    // refills the player slots, so this has to come before the slots are seated and counted.
    map_entry_read_info(e);
    if (game_name == nullptr) {
        copy_path();
        return kGameDescStarted;
    }
    const bool map_settings =
        template_uses_map_settings(type_word & 0xFF, (type_word >> 8) & 0xFF, type_word >> 16);
    if (!map_settings) {
        // Seating comes before the count below, which reads the same slots. Templates that use the
        // map's own settings keep the slots as the map defines them.
        seat_melee_map_records();
    }
    int humans = 0, computers = 0;
    for (int slot = 0; slot < 8; ++slot) {
        humans += setup_player_slots[slot].type == kSlotHuman;
        computers += setup_player_slots[slot].type == kSlotComputer;
    }
    const int players = humans + computers;
    if (glue_multiplayer == 0) {
        // A map-settings game needs at least one human and one computer slot; other games need two
        // slots of either kind. So two human slots and no computer pass for melee and are refused
        // for map settings.
        if (map_settings) {
            if (humans == 0) {
                return kGameDescNoHumanSlot;
            }
            if (computers == 0) {
                return kGameDescTooFewSlots;
            }
        } else if (players < 2) {
            return kGameDescTooFewSlots;
        }
    }
    GameSettings d;
    describe_map(&d, game_name, e->title, players, type_word, speed, header.condition_kind);
    if (const uint32_t r = game_desc_apply_template(&d, speed); r != kGameDescStarted) {
        return r;
    }
    uint32_t result = kGameDescStarted;
    if (glue_multiplayer != 0) {
        result = CreateGame_MultiPlayer(&d, password) ? kGameDescStarted : network_error_code();
    } else {
        // create_single works on the shared settings, so they are filled from the finished
        // description first.
        game_settings = d;
        result        = create_single(&game_settings);
        // The speed bar's speed (or the one the template forces) is the game's pace.
        set_custom_game_speed(result == kGameDescStarted ? d.speed : -1);
    }
    // Only maps get this far, since replays and saved games have returned above, and a game that
    // failed to start does not change the recent list.
    if (result == kGameDescStarted) {
        recent_maps_save(e);
    }
    return result;
}
