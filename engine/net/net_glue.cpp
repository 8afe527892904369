/*
 * Starts and stops a network provider, creates, lists and joins games over it, prepares the lobby,
 * and routes network errors to the player. A provider is started first; a game is then created or
 * joined, and begin_network_game clears the old state and opens the lobby. abort_network_game
 * undoes a set-up that failed part way. The provider code, the creator flag and the game settings
 * are shared by these steps, so their order matters. Errors are shown at once when a dialog can
 * appear, and otherwise one is kept for later.
 */
#include "net/net_glue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/game_flags.h"
#include "base/library_language.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "base/program_state.h"
#include "base/screen.h"
#include "map/maphdr.h"
#include "map/mapload.h"
#include "net/CommandExec.h"
#include "net/NetTurns.h"
#include "net/PlayerResults.h"
#include "net/fd_user.h"
#include "net/game_settings.h"
#include "net/net_chat.h"
#include "net/net_events.h"
#include "net/net_game_calls.h"
#include "net/net_lan_provider.h"
#include "net/net_lobby.h"
#include "net/net_player.h"
#include "net/net_slots.h"
#include "net/net_start.h"
#include "net/netapi.h"
#include "net/seating.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "port/base/port_error.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_start_hooks.h"
#include "port/svc/svc_modes.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitSelect.h"

// Holds 24 bytes and the terminator; a longer name is cut. Creating or joining a game falls back
// to "Player" when no name is set.
char network_player_name[25] = {};

namespace {

// Stays kNoNetworkProvider until a provider has started and passed the capability checks;
// shutdown_network relies on that to do nothing when there is none.
uint32_t network_provider = kNoNetworkProvider;
// Decides which copy prepares the map's records, resets the slots and offers the map. Creating a
// game sets it; joining, aborting and forgetting the listed games clear it.
bool     game_creator     = false;
uint16_t statistics_word  = 0;
bool     start_requested  = false;

// A network error raised while it cannot be shown, kept until the menus show it.
struct KeptError {
    bool        pending = false;
    int         code    = 0;
    // The strings are owned copies, because report_network_error passes a text buffer on its own
    // stack that is gone when the error is finally shown.
    std::string text;
    std::string file;
    int         line = 0;
};
KeptError kept_error;

// Kept sorted by name. find_listed_game hands out pointers into it, so they last only until the
// list next changes.
std::vector<ListedGame> listed_games;

inline constexpr const char* kGlueFile = "net_glue";
// The turn buffer's bounds on a provider's largest message, and the turns kept in flight.
inline constexpr uint32_t kLeastMessageSize    = 128;
inline constexpr uint32_t kLargestTurn         = 512;
inline constexpr uint32_t kMostTurnsAhead      = 8;
inline constexpr uint32_t kLeastTurnsAhead     = 2;
inline constexpr uint32_t kLeaveWaitMs         = 1000;
inline constexpr int      kLeaveQuit           = 3;
inline constexpr uint32_t kLeaveAbort          = 0x40000001;
inline constexpr int      kStateMenusAfterQuit = 2;
inline constexpr int      kStopToMenus         = 4;
inline constexpr size_t   kDetailRoom          = 255;
// The bytes of the game settings that a listing and a description carry.
inline constexpr size_t kListedBytes      = 109;
inline constexpr size_t kDescriptionBytes = 141;
inline constexpr size_t kStatisticsAt     = 28;

// Event kinds the set-up registers, in the order it registers them.
inline constexpr uint32_t kEventJoined   = 2;
inline constexpr uint32_t kEventLeft     = 3;
inline constexpr uint32_t kEventService  = 4;
inline constexpr uint32_t kEventTemplate = 1;

void on_creator_template(const NetEvent* event) {
    // accept_creator_template gets only a pointer and no length, so a message shorter than a whole
    // template has to be dropped here.
    if (event != nullptr && event->data != nullptr && event->length >= sizeof(GameTemplate)) {
        accept_creator_template(event->data);
    }
}

// The player information record (size 32, the name, an empty description) and the interface record (176
// bytes, its size and a flag) that a provider is started with.
struct PlayerInfo {
    uint32_t    size;
    uint32_t    unused;
    const char* name;
    const char* description;
    uint64_t    unused_24;
};
// Two 4-byte words, two 8-byte pointers and an 8-byte tail make 32, so a build with 4-byte
// pointers stops here.
static_assert(sizeof(PlayerInfo) == 32);

struct InterfaceInfo {
    uint32_t size;
    uint32_t flag;
    uint8_t  unused[168];
};
static_assert(sizeof(InterfaceInfo) == 176);

// Packs four letters with the first in the highest byte: "MARR" becomes 0x4D415252. The letters
// must be ASCII, since a negative char would widen with its upper bits set and spoil the bytes
// above it.
uint32_t pack_code(const char* four) {
    return static_cast<uint32_t>(four[0]) << 24 | static_cast<uint32_t>(four[1]) << 16 |
           static_cast<uint32_t>(four[2]) << 8 | static_cast<uint32_t>(four[3]);
}

void reset_provider_state() {
    network_provider = kNoNetworkProvider;
    netapi_reset();
    statistics_word = 0;
}

// Returns 0 so that a failing start can clean up and report failure in one statement.
int fail_provider() {
    network_provider = kNoNetworkProvider;
    netapi_reset();
    return 0;
}

// A null name becomes empty and a long one is cut, with the terminator kept. The name is an
// argument and not the format, so a percent sign in it is copied as it stands.
void copy_name(char* out, size_t size, const char* in) {
    std::snprintf(out, size, "%s", in != nullptr ? in : "");
}

// The listing's order: names compared without regard to case, as the game list shows them.
bool name_sorts_before(const char* a, const char* b) {
    // The loop stops at the first difference or where both names end, so neither is read past its
    // terminator. "Ab" sorts before "abc" because the terminator is less than 'c'; equal names
    // return false. Bytes above 0x7F sort after ASCII because they are compared unsigned.
    for (;; ++a, ++b) {
        const char x = plat::ascii_lower(*a);
        const char y = plat::ascii_lower(*b);
        if (x != y || x == '\0') {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
    }
}

void clear_slot_records() {
    std::memset(player_slots, 0, sizeof player_slots);
    // The extended records are a separate block, asked for only when they are enabled.
    if (extended_players_enabled) {
        std::memset(static_cast<void*>(extended_player_slots()), 0,
                    sizeof(PlayerSlot) * (kMaxPlayerSlots - kClassicPlayerSlots));
    }
}

}  // namespace

void fill_program_info(ProgramInfo* info) {
    // Zeroed first, so that a field not set below reads as zero.
    std::memset(static_cast<void*>(info), 0, sizeof *info);
    const bool expansion = expansion_mode != 0;
    info->size           = sizeof *info;
    info->program_name   = expansion ? "Ashen Rim" : "Dunmarrow";
    info->version_text   = "internal version unknown";
    info->program_code   = pack_code(expansion ? "MEXP" : "MARR");
    info->version        = 213;
    info->most_players   = 8;
    info->value_52       = 255;
    info->language       = library_language_id;
}

void set_local_player_name(const char* name) {
    statistics_word = 0;
    copy_name(network_player_name, sizeof network_player_name, name);
    // One name: the player chosen at the login is the one whose profile, saves and score the single-player
    // screens read, not only the name the network providers are told.
    copy_name(local_player_name, sizeof local_player_name, name);
}

// Returns 1 with the provider recorded and its handlers registered, or 0 after fail_provider has
// reset the network interface. The turn limits are set here too, so the turn code and the map
// transfer depend on this having succeeded.
int start_network_provider(uint32_t code) {
    ProgramInfo program;
    fill_program_info(&program);
    const PlayerInfo player{sizeof(PlayerInfo), 0, network_player_name, "", 0};
    InterfaceInfo    iface{};
    iface.size = sizeof iface;
    iface.flag = 1;
    if (!netapi_init_provider(code, &program, &player, &iface)) {
        const uint32_t error = kovel_get_last_error();
        if (error == KOVEL_ERROR_REQUIRES_UPGRADE) {
            // Starts as a value that is none of the states tested below, so a query that writes
            // nothing ends in the upgrade error.
            uint32_t state = 0xFFFFFFFF;
            netapi_upgrade_state(&state);
            if (state == 2) {
                program_state = kStateMenusAfterQuit;
                return fail_provider();
            }
            // States 0 and 1 are not failures: control goes on to the capability check as after an
            // ordinary start.
            if (state != 0 && state != 1) {
                report_network_error(kNetErrorUpgrade, kGlueFile, 0, true);
                return fail_provider();
            }
        } else {
            // A failed online provider is not reported here; its caller learns of it only from the
            // 0 returned.
            if (code == kProviderSingleMachine) {
                raise_game_error(kNetErrorLocalProvider, nullptr, kGlueFile, 0, true);
            } else if (code != kProviderOnline) {
                report_network_error(kNetErrorProvider, kGlueFile, 0, false);
            }
            return fail_provider();
        }
    }
    NetCaps caps{};
    caps.size = kNetCapsSize;
    if (!netapi_caps(&caps)) {
        report_network_error(kNetErrorCaps, kGlueFile, 214, false);
        return fail_provider();
    }
    if (caps.max_message_size < kLeastMessageSize) {
        raise_game_error(kNetErrorCaps, "caps.maxmessagesize", kGlueFile, 218, false);
        return fail_provider();
    }
    // Largest messages between 128 and 512 bytes are used as they are: 500 stays 500, while 1024
    // is cut to 512. Anything under 128 was refused above.
    max_message_size = static_cast<int32_t>(std::min(caps.max_message_size, kLargestTurn));
    if (code == kProviderSingleMachine) {
        provider_turn_count = 1;
    } else {
        // The provider's figure is held between 2 and 8: 12 gives 8, 5 stays 5 and 1 gives 2.
        provider_turn_count = static_cast<int32_t>(caps.turns_in_transit >= kMostTurnsAhead
                                                       ? kMostTurnsAhead
                                                       : std::max(caps.turns_in_transit, kLeastTurnsAhead));
    }
    // Recorded before the handlers are registered; if a registration fails, fail_provider takes it
    // back.
    network_provider = code;
    clear_pending_leaves();
    const struct {
        uint32_t        kind;
        NetEventHandler handler;
    } handlers[] = {{kEventJoined, &on_player_joined},
                    {kEventLeft, &on_player_left},
                    {kEventService, &show_service_text},
                    {kEventTemplate, &on_creator_template}};
    for (const auto& h : handlers) {
        if (!netapi_register_event(h.kind, h.handler)) {
            report_network_error(kNetErrorEvents, kGlueFile, 254, true);
            return fail_provider();
        }
    }
    return 1;
}

uint32_t get_network_provider() {
    return network_provider;
}

// Resets without leaving a game first; quit_network_provider is the way out when a game has to be
// left.
void stop_network_provider() {
    reset_provider_state();
}

// Makes a game of this copy alone and starts its turns. Returns 0 for null settings, when several
// copies are to play, or when any step fails.
int create_network_game(const GameSettings* settings) {
    if (settings == nullptr) {
        return 0;
    }
    if (multiplayer_game) {
        // This makes a game of this copy alone; a game among several copies is created by the multiplayer
        // set-up screen (CreateGame_MultiPlayer) over the provider it chose, with its statistics text.
        std::fprintf(stderr,
                     "a game among several copies is created by the multiplayer set-up screen, "
                     "not as a game of this copy alone\n");
        return 0;
    }
    // A new game is never silenced by the fatal error that ended the last one.
    clear_network_error_shown();
    reset_provider_state();
    if (start_network_provider(kProviderSingleMachine) == 0) {
        return 0;
    }
    // One byte longer than the field, so a name that fills the field completely still ends in a
    // NUL.
    char game_name[sizeof settings->game_name + 1] = {};
    std::memcpy(game_name, settings->game_name, sizeof settings->game_name);
    // A player without a name still gets a game: the provider needs a name for the game and its player.
    PlayerSlot* local = get_player_slot(player_slots, local_player_slot);
    const char* name  = local != nullptr && local->name[0] != '\0' ? local->name
                        : network_player_name[0] != '\0'           ? network_player_name
                                                                   : "Player";
    uint32_t    own   = kNoNetSlot;
    if (!netapi_create_game(game_name[0] != '\0' ? game_name : name, "", "", 0, nullptr, 0,
                            settings->places != 0 ? settings->places : 1, name, "", &own)) {
        report_network_error(kNetErrorCreate, kGlueFile, 577, true);
        return 0;
    }
    game_creator = true;
    if (local != nullptr) {
        local->network_id = static_cast<int32_t>(own);
    }
    // Only ids 0 to 7 are entered in the two tables, so an id outside that range is never used as
    // an index.
    if (own < 8) {
        net_acting_slot[own] = static_cast<uint8_t>(local_player_slot);
        net_own_seat[own]    = static_cast<uint8_t>(local_seat);
    }
    // The caller may pass the global settings themselves, which then need no copy.
    if (settings != &game_settings) {
        game_settings = *settings;
    }
    map_network_players(own);
    clear_pending_leaves();
    // One copy keeps one turn in flight and starts its turns at once: the loop-back answers every one.
    if (!start_single_machine_turns(own)) {
        report_network_error(kNetErrorCreate, kGlueFile, 577, true);
        return 0;
    }
    // A game restored from a save keeps the outcomes as they stand; only a new game starts with
    // them cleared.
    if (game_settings.save_request == 0) {
        clear_player_outcomes();
    }
    return 1;
}

// Refuses what it can judge from the listing, then asks the provider, and takes over the listing's
// settings only once the join has succeeded. Success leaves this copy with its own network id and
// without the creator's role.
int join_network_game(const ListedGame& listed) {
    const GameSettings& r   = listed.record;
    game_settings.game_type = r.game_type;
    game_settings.sub_type  = r.sub_type;
    game_settings.sub_value = r.sub_value;
    // Refused before the provider is asked: a game without a free place, and one whose kind this copy does
    // not know (its template could never be matched, so the lobby could not agree on the rules).
    const bool full    = r.places != 0 && r.players >= r.places;
    const bool unknown = find_game_template(r.game_type, r.sub_type, r.sub_value) == nullptr;
    // A listing with 0 places never counts as full; 8 players of 8 places does. When the game is
    // both full and unknown, the full error is the one reported.
    if (full || unknown) {
        // The refusal carries the reason a provider would have given, so the report reads it alike.
        kovel_set_last_error(full ? KOVEL_ERROR_GAME_FULL : KOVEL_ERROR_VERSION_MISMATCH);
        report_network_error(kNetErrorJoinRefused, kGlueFile, 443, false);
        return 0;
    }
    uint32_t own = kNoNetSlot;
    // A stale code of an earlier call must not decide which refusal this one was.
    kovel_set_last_error(0);
    if (!netapi_join_game(listed.id(), 0, "", network_player_name[0] != '\0' ? network_player_name : "Player",
                          "", &own)) {
        // A version mismatch found by the provider is reported with the same code as the local
        // refusal above; every other failure gets the general join error.
        const bool refused = kovel_get_last_error() == KOVEL_ERROR_VERSION_MISMATCH;
        report_network_error(refused ? kNetErrorJoinRefused : kNetErrorJoin, kGlueFile, refused ? 443 : 445,
                             false);
        return 0;
    }
    // The template already in the settings is set aside and put back, so copying the listing's
    // first 109 bytes cannot replace it.
    const GameTemplate kept = *reinterpret_cast<const GameTemplate*>(game_settings.game_template);
    std::memcpy(&game_settings, &r, kListedBytes);
    std::memcpy(game_settings.game_template, &kept, sizeof kept);
    // The replay flag of a listing is the creator's business: a joiner plays the game it joins.
    game_settings.unused_50 = 0;
    copy_name(game_map_name, sizeof game_map_name, r.map_title);
    local_network_id = own;
    game_creator     = false;
    return 1;
}

// Runs after a game was created or joined. It opens the save if one is restored, clears what the
// last game left, prepares the map's records on the creator's copy, and only then starts the map
// transfer and opens the lobby. Failures from the save onwards go through abort_network_game.
int begin_network_game() {
    start_requested = false;
    if (!game_creator && local_network_id == 0) {
        lobby_refused_status(4);
        return 0;
    }
    clear_lobby_slot_map();
    const bool restoring = game_settings.save_request != 0;
    if (restoring) {
        if (!net_game_calls.open_network_saved_game(game_settings.save_request)) {
            // Aborting comes before the error is raised, so the game is already left when the
            // player hears of it.
            abort_network_game();
            raise_game_error(kNetErrorSavedGame, ".", kGlueFile, 0, false);
            return 0;
        }
        if (game_creator) {
            // Runs while the slot records still hold what the steps before left in them; they are
            // zeroed just below.
            restore_network_slots();
        }
    }
    clear_slot_records();
    map_network_players(0xFFFFFFFF);
    clear_network_player_table();
    clear_results_reported();
    free_lobby_removed_names();
    // Only the creator prepares the map's records, and a restored game skips this because its
    // slots come from the save.
    if (game_creator && !restoring) {
        if (!uses_map_settings()) {
            seat_melee_map_records();
            open_melee_map_records();
        }
        prepare_team_map_records();
    }
    if (game_creator) {
        reset_slots_from_map();
    }
    // No seat or slot belongs to the local player until the lobby gives one.
    local_seat        = -1;
    local_player_slot = -1;
    set_heard_chat_mask(0xFFFF);
    stop_game_countdown();
    clear_pending_leaves();
    reset_turn_state_for_lobby();
    if (!restoring) {
        clear_player_outcomes();
    }
    if (start_map_transfer() == 0) {
        abort_network_game();
        raise_game_error(kNetErrorMapTransfer, nullptr, kGlueFile, 0, false);
        return 0;
    }
    if (!open_lobby(game_creator, statistics_word)) {
        abort_network_game();
        return 0;
    }
    return 1;
}

// Undoes a set-up at whatever step it stopped. The lobby's closing is announced before the lobby
// is reset, so listeners can still withdraw their map transfer, and the abandonment is announced
// last, when the slots are clear.
void abort_network_game() {
    lobby_closed.raise({});
    reset_lobby();
    leave_network_game(static_cast<int>(kLeaveAbort));
    stop_game_countdown();
    game_creator      = false;
    local_seat        = -1;
    local_player_slot = -1;
    local_network_id  = 0xFFFFFFFF;
    clear_slot_records();
    network_set_up_abandoned.raise({});
}

// Closes only the lobby: the network game is not left, and the slots and the creator flag stay as
// they are.
void close_game_lobby() {
    lobby_closed.raise({});
    reset_lobby();
}

bool is_game_creator() {
    return game_creator;
}

// begin_network_game clears the mark, so a request does not carry over into the next set-up.
void mark_start_requested() {
    start_requested = true;
}

bool start_was_requested() {
    return start_requested;
}

void clear_game_creator() {
    game_creator = false;
}

void set_game_creator(bool creator) {
    game_creator = creator;
}

// Both tests are needed, because the online provider may be started while the game itself is not a
// multiplayer one.
bool is_online_service_game() {
    return multiplayer_game && network_provider == kProviderOnline;
}

void forget_listed_games() {
    listed_games.clear();
    game_creator = false;
}

int listed_game_count() {
    return static_cast<int>(listed_games.size());
}

// Returns true on every path, also for a listing it drops because its statistics are absent or
// cannot be parsed.
bool add_listed_game(const NetGameListing* listing) {
    if (listing == nullptr || listing->stats == nullptr) {
        return true;
    }
    ListedGame game{};
    if (parse_game_statistics(listing->stats, reinterpret_cast<uint8_t*>(&game.record) + kStatisticsAt) ==
        0) {
        return true;
    }
    // Set after the parsing, so the identifier, name and player counts are the listing's own
    // whatever the statistics wrote there.
    game.record.cleared_when_saved = listing->game_id;
    const char* name               = listing->name != nullptr ? listing->name : "";
    std::memset(game.record.game_name, 0, sizeof game.record.game_name);
    // At most the field's size less one is copied over zeroed bytes, so the name always ends in a
    // NUL.
    std::memcpy(game.record.game_name, name, std::min(std::strlen(name), sizeof game.record.game_name - 1));
    game.record.players = listing->players;
    game.record.places  = listing->max_players;
    const auto at       = std::find_if(listed_games.begin(), listed_games.end(), [&](const ListedGame& g) {
        return !name_sorts_before(g.record.game_name, game.record.game_name);
    });
    // Goes before the first entry that does not sort ahead of it, so among equal names the newest
    // comes first: "Delta" is placed before an earlier "delta".
    listed_games.insert(at, game);
    return true;
}

bool list_network_games(ListedGameCallback callback, void* user) {
    listed_games.clear();
    uint32_t count = 0;
    if (!netapi_enum_games(0, 0, &add_listed_game, &count)) {
        return false;
    }
    if (callback != nullptr) {
        // The callback runs after the whole enumeration, so it sees the games in sorted order. It
        // must not list or forget games, as that would change the vector being walked.
        for (const ListedGame& game : listed_games) {
            callback(game, user);
        }
    }
    return true;
}

const ListedGame* find_listed_game(uint32_t id) {
    for (const ListedGame& game : listed_games) {
        if (game.id() == id) {
            return &game;
        }
    }
    return nullptr;
}

// The caller must supply at least 141 readable bytes. Returns 0 for null or an unknown kind of
// game; in the second case the settings have already been overwritten.
int take_game_description(const uint8_t* description) {
    game_creator = false;
    if (description == nullptr) {
        return 0;
    }
    std::memcpy(&game_settings, description, kDescriptionBytes);
    const TemplateEntry* entry =
        find_game_template(game_settings.game_type, game_settings.sub_type, game_settings.sub_value);
    if (entry == nullptr) {
        return 0;
    }
    // The rules are taken from this copy's own table, replacing any template bytes that came with
    // the description.
    std::memcpy(game_settings.game_template, &entry->game_template, sizeof entry->game_template);
    char title[sizeof game_settings.map_title + 1] = {};
    std::memcpy(title, game_settings.map_title, sizeof game_settings.map_title);
    copy_name(game_map_name, sizeof game_map_name, title);
    return 1;
}

void report_network_error(int code, const char* file, int line, bool fatal) {
    if (network_error_shown) {
        return;
    }
    // Read before anything else is called, since a later call could replace the last error.
    const uint32_t error = kovel_get_last_error();
    // These three codes end the report silently, even when the caller asked for a fatal one.
    if (error == ERROR_NOT_OWNER || error == ERROR_CANCELLED || error == KOVEL_ERROR_INVALID_PLAYER) {
        return;
    }
    if (!fatal) {
        show_network_error(code, nullptr, nullptr, 0);
        return;
    }
    char text[256] = {};
    kovel_error_text(error, text, sizeof text);
    leave_network_game(kLeaveQuit);
    // Set before the error is shown, so a further report raised meanwhile returns at the first
    // test. Errors that are not fatal leave it alone.
    network_error_shown = true;
    show_network_error(code, text, file, line);
    left_after_net_error.raise({game_running, kStopToMenus});
}

bool network_error_can_show() {
    return !screen_faded_out() && screen_shows_dialog();
}

void show_network_error_box(const char* text, const char* detail, bool in_game) {
    // The error also reaches the player's log, whatever becomes of the box.
    std::fprintf(stderr, "%s%s%s%s\n", in_game ? "(in the game) " : "", text != nullptr ? text : "",
                 detail != nullptr && *detail != '\0' ? ": " : "", detail != nullptr ? detail : "");
    if (!in_game) {
        net_error_in_menus.raise({text, detail});
        return;
    }
    // The fatal dialog shows as the local player's, whichever player's command was running.
    const int32_t slot    = acting_player();
    const int32_t seat    = acting_seat;
    const int32_t network = acting_network_id;
    restore_local_context();
    net_error_in_game.raise({text, detail});
    // The running command goes on as its own player; without this the rest of it would act for the
    // local one.
    set_acting_context(slot, seat, network);
}

void show_network_error(int code, const char* text, const char* file, int line) {
    char detail[kDetailRoom + 1] = {};
    if (file != nullptr && line != 0) {
        std::snprintf(detail, sizeof detail, "%s file: %s:%d", text != nullptr ? text : "", file, line);
    } else {
        copy_name(detail, sizeof detail, text);
    }
    // Without the game's texts the player still learns which error it was.
    const char* message = get_network_text(code);
    char        numbered[32];
    if (message == nullptr || *message == '\0') {
        // Code 75 would read "network error 75 (0x4B)". The buffer lives only as long as this
        // call, which is why a kept error stores its code and not this message.
        std::snprintf(numbered, sizeof numbered, "network error %d (0x%X)", code,
                      static_cast<unsigned>(code));
        message = numbered;
    }
    if (!network_error_can_show()) {
        // Kept for a dialog to show in; the log has it at once. A game the command line asked for says so
        // on standard error itself when it cannot start (refuse_unplayable_direct_game), in one line.
        const LaunchOptions& o = get_launch_options();
        if (!o.map.empty() || !o.load.empty()) {
            log_startup_step("network error", "%s%s%s (kept until a dialog can show it)", message,
                             *detail != '\0' ? ": " : "", detail);
        } else {
            std::fprintf(stderr, "%s%s%s (kept until a dialog can show it)\n", message,
                         *detail != '\0' ? ": " : "", detail);
        }
        // There is room for one error: a later one replaces the one already kept.
        kept_error = {true, code, text != nullptr ? text : "", file != nullptr ? file : "", line};
        return;
    }
    show_network_error_box(message, detail, game_running);
}

int kept_network_error() {
    // A result of 0 means that nothing is kept.
    return kept_error.pending ? kept_error.code : 0;
}

std::string kept_network_error_reason() {
    return kept_error.pending ? kept_error.text : std::string();
}

void forget_kept_network_error() {
    kept_error = {};
}

void show_deferred_network_error() {
    if (!kept_error.pending) {
        return;
    }
    const KeptError error = kept_error;
    // Cleared before showing, because show_network_error keeps the error again if a dialog still
    // cannot appear; clearing afterwards would lose it. The local copy also keeps the strings
    // alive during the call.
    kept_error            = {};
    show_network_error(error.code, error.text.c_str(), error.file.empty() ? nullptr : error.file.c_str(),
                       error.line);
}

void leave_network_game(int reason) {
    reset_turn_state();
    // The last messages get a second to go out; a relay this copy hosts goes on serving the others meanwhile.
    if (multiplayer_game) {
        lan_wait_serving(kLeaveWaitMs);
    }
    // Leaving during a replay always gives the quit reason, even when an abort asked for another.
    netapi_leave_game(replay_playing ? static_cast<uint32_t>(kLeaveQuit) : static_cast<uint32_t>(reason));
}

void quit_network_provider() {
    leave_network_game(kLeaveQuit);
    // A second wait, after the one inside leave_network_game: it gives the leave itself time to go
    // out before the interface is reset.
    if (multiplayer_game) {
        lan_wait_serving(kLeaveWaitMs);
    }
    netapi_reset();
    reset_lobby();
    reset_turn_state();
}

void shutdown_network(uint8_t) {
    // Makes a second call harmless, and a call before any provider was started.
    if (network_provider == kNoNetworkProvider) {
        return;
    }
    quit_network_provider();
    network_provider = kNoNetworkProvider;
}

int get_network_player_count() {
    int32_t  lowest = 0, highest = 0;
    uint32_t count = 0;
    // On failure the fatal report normally leaves the game, and the count returned is 0.
    if (!netapi_player_info(&lowest, &highest, &count)) {
        report_network_error(kNetErrorPlayerCount, "net_misc", 181, true);
        return 0;
    }
    return static_cast<int>(count);
}

int start_conditions_met() {
    // The check applies only to a new online game with a category; everything else may start at
    // once.
    if (!is_online_service_game() || game_settings.save_request != 0 || replay_playing ||
        game_settings.service_category == 0) {
        return 1;
    }
    // A category game plays only maps of that kind: the map's own kind comes from its signed archive.
    uint32_t kind = 0;
    if (open_map_archive_checked(get_map_path(1), &kind, 0, nullptr) == 0) {
        return 0;
    }
    // The category is not 0 here, so an archive that leaves the kind at 0 never matches.
    return kind == game_settings.service_category ? 1 : 0;
}

int start_map_transfer() {
    // A piece is 4 bytes smaller than the largest message: 512 gives 508, and the least size of
    // 128 gives 124. A provider must have set the size first, since a value under 4 would wrap to
    // a huge one.
    const uint32_t piece = static_cast<uint32_t>(max_message_size) - 4;
    // Only the creator of a new game offers the map; joiners and restored games pass false.
    return start_lobby_map_transfer(game_creator && game_settings.save_request == 0, piece) ? 1 : 0;
}

bool network_game_in_progress() {
    return multiplayer_game;
}

namespace {}  // namespace
