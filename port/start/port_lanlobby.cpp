#include "port/start/port_lanlobby.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "engine/base/game_flags.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/game/gametype.h"
#include "engine/menus/gluMain.h"
#include "engine/menus/gluMap.h"
#include "engine/net/game_settings.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_lan_provider.h"
#include "engine/net/netapi.h"
#include "port/base/port_handicaps.h"
#include "port/base/port_lan_logs.h"
#include "port/base/port_rules.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_string.h"
#include "port/base/port_translation.h"
#include "port/data/port_modes.h"
#include "port/data/port_mutators.h"
#include "port/data/port_players.h"
#include "port/front/port_motion.h"
#include "port/lan/port_seat.h"
#include "port/window/port_present.h"

namespace {

constexpr uint32_t kTeamsKey      = 0x10002;
constexpr uint32_t kFreeForAllKey = 0x10003;
constexpr int32_t  kDefaultSpeed  = 4;
constexpr int32_t  kFastestSpeed  = 6;
constexpr size_t   kMapFieldSize  = 260;
// The classic create step refuses a game name of more than 24 bytes outright, and the game record keeps 23
// and the NUL: a map whose title is longer must still make the match, under the name the game keeps.
constexpr size_t kGameNameSize   = 24;
constexpr size_t kPlayerNameSize = 25;

PortSeatMatch match_state;
std::string   failure_text;

// A race the engine knows for a seat: 0, 1 or 2 as sent; anything else (3, a text, 1.5) plays a random one.
int32_t launch_race(const PortJson& value) {
    if (value.kind == kJsonNumber && (value.number == 0.0 || value.number == 1.0 || value.number == 2.0)) {
        return static_cast<int32_t>(value.number);
    }
    return kRoomMatchRandomRace;
}

// The creating copy's speed: "speedN" when a number, else the room's word; anything past 6 plays at 6.
int32_t launch_speed(const PortJson& launch) {
    int32_t speed = kDefaultSpeed;
    if (const PortJson& n = json_member(launch, "speedN"); n.kind == kJsonNumber) {
        speed = json_int32_or(n, kDefaultSpeed);
    } else if (json_string_or(json_member(launch, "speed"), "") == "fastest") {
        speed = kFastestSpeed;
    }
    return speed < 0 || speed > kFastestSpeed ? kFastestSpeed : speed;
}

uint32_t launch_u32(const PortJson& value) {
    const double n = json_number_or(value, 0.0);
    return std::isnan(n) ? 0 : static_cast<uint32_t>(std::clamp(std::trunc(n), 0.0, 4294967295.0));
}

uint32_t launch_key(const PortJson& launch) {
    if (const PortJson& key = json_member(launch, "key"); key.kind == kJsonNumber) {
        return launch_u32(key);
    }
    return json_string_or(json_member(launch, "type"), "") == "ffa" ? kFreeForAllKey : kTeamsKey;
}

// The map the room sent this seat: only a file it wrote into its own lan/maps folder; empty when none came.
std::string own_map_file() {
    const std::string& path   = seat_last_map_file();
    const std::string  folder = get_data_folder() + "lan/maps/";
    if (path.size() <= folder.size() || path.size() >= kMapFieldSize ||
        path.compare(0, folder.size(), folder) != 0 || path.find('/', folder.size()) != std::string::npos) {
        return {};
    }
    return path;
}

bool make_game() {
    const uint32_t             key   = match_state.key;
    const TemplateEntry* const found = find_game_template(
        static_cast<int>(key & 0xFF), static_cast<int>((key >> 8) & 0xFF), static_cast<int>(key >> 16));
    if (found == nullptr) {
        log_printf(kLobbyLog, "no melee template for the key 0x%X", key);
        return false;
    }
    const std::string map = own_map_file();
    if (map.empty()) {
        log_printf(kLobbyLog, "the game was not made from %s (0x%X)", "(no map)", kGameDescMissing);
        return false;
    }
    char game_name[kGameNameSize];
    kovel_str_copy(game_name, match_state.title.c_str(), sizeof game_name);
    const uint32_t result = create_multiplayer_game_from_map(map.c_str(), game_name, key, match_state.speed);
    if (result != kGameDescStarted) {
        log_printf(kLobbyLog, "the game was not made from %s (0x%X)", map.c_str(), result);
        return false;
    }
    log_printf(kLobbyLog, "made the room's match %s", game_name);
    return true;
}

bool join_game(const PortJson& launch) {
    const uint32_t id = launch_u32(json_member(launch, "game"));
    list_network_games(nullptr, nullptr);
    const ListedGame* listed = find_listed_game(id);
    if (listed == nullptr || join_network_game(*listed) != 1) {
        log_printf(kLobbyLog, "the room's match was not joined");
        return false;
    }
    log_printf(kLobbyLog, "joined the room's match");
    return true;
}

}  // namespace

std::string launch_participants_text(const std::vector<std::string>& names, int32_t computers) {
    std::vector<std::string> items = names;
    if (computers > 0) {
        items.push_back(
            translate_plural("a computer", "{0} computers", computers, {std::to_string(computers)}));
    }
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i == 0) {
            text = items[0];
        } else if (i + 1 < items.size()) {
            text = translate_format("{0}, {1}", {text, items[i]});
        } else {
            text = translate_format("{0} and {1}", {text, items[i]});
        }
    }
    return text;
}

bool apply_room_launch(const PortJson& launch) {
    match_state = PortSeatMatch{};

    const std::string mode     = json_string_or(json_member(launch, "mode"), "");
    const std::string settings = json_string_or(json_member(launch, "modeSettings"), "");
    const int32_t     seed     = json_int32_or(json_member(launch, "modeSeed"), 0);
    if (!mode.empty() && find_mode(mode) == nullptr) {
        failure_text = translate_format(
            "This match is played in a game mode this copy has not installed ({0}).", {mode});
        log_printf(kLobbyLog, "the match's mode %s is not installed here", mode.c_str());
        return false;
    }
    match_state.creator = json_string_or(json_member(launch, "role"), "") == "create";

    const int32_t port = json_int32_or(json_member(launch, "port"), 0);
    set_room_game(seat_room_address().c_str(), static_cast<uint16_t>(std::clamp(port, 0, 65535)),
                  json_string_or(json_member(launch, "token"), "").c_str(),
                  launch_u32(json_member(launch, "game")),
                  json_string_or(json_member(launch, "name"), "").c_str(),
                  json_string_or(json_member(launch, "stats"), "").c_str());

    char player_name[kPlayerNameSize];
    kovel_str_copy(player_name, seat_player_name().c_str(), sizeof player_name);
    set_local_player_name(player_name);

    replay_playing   = false;
    expansion_mode   = expansion_data_present() ? 1 : 0;
    multiplayer_game = true;

    if (!load_use_map_settings_template(game_settings.game_template)) {
        log_printf(kLobbyLog, "the game's templates were not read");
        return false;
    }
    if (start_network_provider(kProviderLocalNetwork) != 1) {
        log_printf(kLobbyLog, "the network did not start");
        return false;
    }

    match_state.race   = launch_race(json_member(launch, "race"));
    match_state.humans = std::clamp(json_int32_or(json_member(launch, "humans"), 1), 1, kRoomMatchMostSeats);
    match_state.match  = json_int32_or(json_member(launch, "match"), 0);

    std::vector<RoomSeatHandicap> seat_handicaps;
    std::vector<int>              computer_handicaps;
    const PortJson&               seats = json_member(launch, "seats");
    const size_t                  taken =
        seats.kind == kJsonArray ? std::min<size_t>(seats.elements.size(), kRoomMatchMostSeats) : 0;
    for (size_t i = 0; i < taken; ++i) {
        const PortJson& seat     = seats.elements[i];
        const int32_t   handicap = snap_handicap(json_int32_or(json_member(seat, "handicap"), 100));
        const int32_t   race     = launch_race(json_member(seat, "race"));
        if (json_string_or(json_member(seat, "kind"), "") == "computer") {
            match_state.computer_races.push_back(race);
            match_state.computer_handicaps.push_back(handicap);
            computer_handicaps.push_back(handicap);
        } else {
            const std::string name = json_string_or(json_member(seat, "name"), "");
            match_state.expected_humans.push_back({name, race, handicap});
            seat_handicaps.push_back({name, handicap});
        }
    }

    set_setup_rules(json_string_or(json_member(launch, "rules"), "") == "vantrell" ? 1 : 0);
    set_room_handicaps(seat_handicaps, computer_handicaps);
    set_room_mutators(mutators_from_json(json_member(launch, "mutators")));
    if (!set_setup_mode(mode, settings, seed)) {
        // A mode's settings that do not fit the set-up record would play another game than the room's.
        log_printf(kLobbyLog, "the match's mode %s does not fit the game set-up", mode.c_str());
        return false;
    }
    log_printf(kLobbyLog, "the match's mode is %s, seed %u, settings %s",
               mode.empty() ? "none" : mode.c_str(), static_cast<uint32_t>(seed), settings.c_str());
    reset_player_colour_rows();

    const PortJson& map_name = json_member(launch, "mapName");
    match_state.title        = map_name.kind == kJsonString ? map_name.text : translate("A match");
    std::vector<std::string> names;
    for (const RoomMatchHuman& human : match_state.expected_humans) {
        names.push_back(human.name);
    }
    match_state.subtitle =
        launch_participants_text(names, static_cast<int32_t>(match_state.computer_races.size()));

    match_state.key   = launch_key(launch);
    match_state.speed = launch_speed(launch);
    if (!(match_state.creator ? make_game() : join_game(launch))) {
        return false;
    }

    match_state.running = true;
    failure_text.clear();
    if (gpu_presenter_active()) {
        motion_request();
    }
    return true;
}

bool room_match_running() {
    return match_state.running;
}

std::string take_room_match_failure() {
    return std::exchange(failure_text, {});
}

const PortSeatMatch& room_match() {
    return match_state;
}
