/*
 * Turns a launch the room sent into a running game and steers that game to its end.
 * apply_room_launch resets match_state, reads the launch into it, sets up the game and the
 * network, and sets running once the match is made or joined. Listeners placed during static
 * initialisation then drive it: lobby passes settle races and computers and press start, and game
 * frames feed the record to the room. Leaving the lobby clears running, as room_match_game_ended
 * does. The start picture shows while the match runs here and a motion is pending.
 */
#include "port/start/port_lanlobby.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "engine/base/frame_counter.h"
#include "engine/base/game_flags.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/dialogs/game_menu.h"
#include "engine/game/gametype.h"
#include "engine/menus/gluChat.h"
#include "engine/menus/gluMain.h"
#include "engine/menus/gluMap.h"
#include "engine/menus/glue.h"
#include "engine/menus/room_match_menus.h"
#include "engine/net/PlayerResults.h"
#include "engine/net/fd_user.h"
#include "engine/net/game_settings.h"
#include "engine/net/net_events.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_lan_provider.h"
#include "engine/net/net_lobby.h"
#include "engine/net/net_record.h"
#include "engine/net/netapi.h"
#include "engine/net/replay_header.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_handicaps.h"
#include "port/base/port_lan_logs.h"
#include "port/base/port_layer_record.h"
#include "port/base/port_rules.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_string.h"
#include "port/base/port_translation.h"
#include "port/data/port_modes.h"
#include "port/data/port_mutators.h"
#include "port/data/port_players.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_motion.h"
#include "port/lan/port_seat.h"
#include "port/lan/port_seat_feed.h"
#include "port/replay/port_replay.h"
#include "port/seat/port_stream_seat.h"
#include "port/shell/port_front_nav.h"
#include "port/shell/port_front_shell.h"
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
// Used both for the local name given to the game and for the expected names compared with the
// lobby's slots, so both are cut at the same length.
constexpr size_t kPlayerNameSize = 25;

// Replaced whole at each launch. The lobby's counters and times (race_tries, last_pass_ms,
// seated_since_ms) are not reset one by one anywhere here, so they depend on that.
PortSeatMatch match_state;
// The record of the match being played, uploaded to the room; every launch starts a new one, also when
// another room gives its match the number of one played before.
PortFeedUpload feed_upload;

// A race the engine knows for a seat: 0, 1 or 2 as sent; anything else (3, a text, 1.5) plays a random one.
int32_t launch_race(const PortJson& value) {
    if (value.kind == kJsonNumber && (value.number == 0.0 || value.number == 1.0 || value.number == 2.0)) {
        return static_cast<int32_t>(value.number);
    }
    return kRoomMatchRandomRace;
}

// The creating copy's speed: "speedN" when a number, else the room's word; anything past 6 plays at 6.
int32_t launch_speed(const PortJson& launch) {
    // A numeric speedN wins over the word: speedN 2 with "fastest" plays at 2. With neither the
    // speed is 4. A negative number counts as out of range like a high one, so -1 and 9 both give
    // 6.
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
    // The clamp comes before the cast because converting a double outside the range of uint32_t is
    // undefined. 3.9 gives 3, -5 gives 0, 4294967296 gives 4294967295, and NaN, which clamp cannot
    // order, is answered with 0 first.
    return std::isnan(n) ? 0 : static_cast<uint32_t>(std::clamp(std::trunc(n), 0.0, 4294967295.0));
}

uint32_t launch_key(const PortJson& launch) {
    // A numeric key is taken as sent, 0 included; the type is looked at only when there is none,
    // and any type but "ffa" falls to the teams key.
    if (const PortJson& key = json_member(launch, "key"); key.kind == kJsonNumber) {
        return launch_u32(key);
    }
    return json_string_or(json_member(launch, "type"), "") == "ffa" ? kFreeForAllKey : kTeamsKey;
}

// The map the room sent this seat: only a file it wrote into its own lan/maps folder; empty when none came.
std::string own_map_file() {
    const std::string& path   = seat_last_map_file();
    const std::string  folder = get_data_folder() + "lan/maps/";
    // The path must be longer than the folder, so that a file name is left, and shorter than 260
    // bytes. A further slash after the folder is refused: a file directly in lan/maps/ passes, one
    // in a folder below it gives the empty answer. The length test comes first, so the search for
    // a slash starts inside the string.
    if (path.size() <= folder.size() || path.size() >= kMapFieldSize ||
        path.compare(0, folder.size(), folder) != 0 || path.find('/', folder.size()) != std::string::npos) {
        return {};
    }
    return path;
}

bool make_game() {
    const uint32_t             key   = match_state.key;
    // The key is cut into its low byte, its second byte and its upper 16 bits: 0x10002 is looked
    // up as 2, 0 and 1.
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
    // The games are listed before the id is looked up. An id that is not found and a join that
    // returns anything but 1 end the same way, as a match not joined.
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
    // The text so far becomes the first argument of the next pattern, so a translation decides on
    // separators and order. With names A and B and 2 computers the items are A, B and "2
    // computers": the passes give "A", "A, B", then "A, B and 2 computers". No names and no
    // computers give an empty text.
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
    // Done before anything can fail, so a refused launch leaves running false and no seats or
    // counters of an earlier match.
    match_state = PortSeatMatch{};
    feed_upload = PortFeedUpload{};
    // No match runs here until this launch's game is made or joined.
    seat_set_match_made(false);

    const std::string mode     = json_string_or(json_member(launch, "mode"), "");
    const std::string settings = json_string_or(json_member(launch, "modeSettings"), "");
    const int32_t     seed     = json_int32_or(json_member(launch, "modeSeed"), 0);
    // Checked before the network and the game's globals are touched, so a missing mode changes
    // none of them. An empty mode is accepted and means the match has none. The reason is also
    // stored for take_room_match_failure, where the other failures in this function are only
    // logged.
    if (!mode.empty() && find_mode(mode) == nullptr) {
        lan_match_start_failure() = translate_format(
            "This match is played in a game mode this copy has not installed ({0}).", {mode});
        log_printf(kLobbyLog, "the match's mode %s is not installed here", mode.c_str());
        return false;
    }
    match_state.creator = json_string_or(json_member(launch, "role"), "") == "create";

    const int32_t port = json_int32_or(json_member(launch, "port"), 0);
    // Given before the provider starts, as it is the provider that uses the room's relay. The port
    // is clamped before it is narrowed: 70000 becomes 65535, where a bare cast would wrap it to
    // 4464.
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
    // The number of seated humans the creating copy waits for before it starts. A missing number
    // or 0 becomes 1, and nothing above the most seats a match can have is waited for.
    match_state.humans = std::clamp(json_int32_or(json_member(launch, "humans"), 1), 1, kRoomMatchMostSeats);
    match_state.match  = json_int32_or(json_member(launch, "match"), 0);

    std::vector<RoomSeatHandicap> seat_handicaps;
    std::vector<int>              computer_handicaps;
    const PortJson&               seats = json_member(launch, "seats");
    // Seats past the limit are ignored. Without an array there are none, and the match then
    // expects no named humans and no computers.
    const size_t                  taken =
        seats.kind == kJsonArray ? std::min<size_t>(seats.elements.size(), kRoomMatchMostSeats) : 0;
    for (size_t i = 0; i < taken; ++i) {
        const PortJson& seat     = seats.elements[i];
        const int32_t   handicap = snap_handicap(json_int32_or(json_member(seat, "handicap"), 100));
        const int32_t   race     = launch_race(json_member(seat, "race"));
        // Any kind other than "computer" counts as a human. Humans are kept with their names, by
        // which the lobby finds them again; computers have no name, so the order in which they are
        // added here decides which one gets which race.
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
    // The key, speed and title must be in match_state by now, because make_game reads them there
    // instead of taking them as arguments.
    if (!(match_state.creator ? make_game() : join_game(launch))) {
        return false;
    }

    // Set last, after the game exists: the lobby and frame steps below do nothing while it is
    // false.
    match_state.running = true;
    seat_set_match_made(true);
    room_match_menus.driven     = true;
    room_match_menus.just_ended = false;
    lan_match_start_failure().clear();
    // The start picture needs a pending motion (room_match_starting). Without the GPU presenter
    // none is asked for here.
    if (gpu_presenter_active()) {
        motion_request();
    }
    return true;
}

bool room_match_running() {
    return match_state.running;
}

std::string take_room_match_failure() {
    // Taking the text empties it, so a failure is told once; a second call returns an empty
    // string.
    return std::exchange(lan_match_start_failure(), {});
}

const PortSeatMatch& room_match() {
    return match_state;
}

namespace {

constexpr uint64_t kLobbyPassMs       = 250;
constexpr uint64_t kRaceTryMs         = 1500;
// Twelve tries at 1500 ms make 18 seconds, the time the creating copy also gives the other seats'
// races before it starts without them.
constexpr int32_t  kRaceTries         = 12;
constexpr int32_t  kLobbySlots        = 8;
constexpr int      kLobbyStartButton  = 7;
constexpr int      kLobbyLeaveButton  = 8;
constexpr int      kLobbyHasSlots     = 4;
constexpr int16_t  kMenusState        = 4;
constexpr uint8_t  kSlotStateComputer = 0;

// The match no longer runs here: the provider forgets the room's relay, the menus are no longer driven.
void end_match() {
    // A pending motion is left as it is; room_match_cancel clears that itself before it calls
    // this.
    match_state.running = false;
    seat_set_match_made(false);
    room_match_menus.driven = false;
    set_room_game(nullptr, 0, nullptr, 0, nullptr, nullptr);
}

// The creating copy's slots as the room's seats want them, with the computers' races when `races`: false
// while one had to be changed this pass.
bool computers_seated(bool races) {
    int32_t computers = 0;
    for (int32_t s = 0; s < kLobbySlots; ++s) {
        computers += player_slots[s].type == kSlotComputer;
    }
    // One open slot is turned into a computer per pass, and the answer is false even after asking,
    // because the change is only queued and the slot table is read again on a later pass. With two
    // computers wanted and none seated, it takes at least two such passes before the count is
    // enough. If no slot is open, it keeps answering false.
    if (computers < static_cast<int32_t>(match_state.computer_races.size())) {
        for (int32_t s = 0; s < kLobbySlots; ++s) {
            if (player_slots[s].type == kSlotHuman) {
                queue_lobby_slot_state(s, kSlotStateComputer);
                return false;
            }
        }
        return false;
    }
    if (!races) {
        return true;
    }
    // The first race goes to the first computer in slot order, and so on. With races 2 and 0 and
    // computers in slots 3 and 5, slot 3 must play 2 and slot 5 must play 0. The first mismatch is
    // queued and ends the pass.
    size_t nth = 0;
    for (int32_t s = 0; s < kLobbySlots && nth < match_state.computer_races.size(); ++s) {
        if (player_slots[s].type != kSlotComputer) {
            continue;
        }
        const int32_t wanted = match_state.computer_races[nth++];
        if (player_slots[s].race != wanted) {
            queue_lobby_race(s, wanted);
            return false;
        }
    }
    return true;
}

// Every expected human who sits already plays the race the room gave them.
bool humans_have_their_races() {
    for (const RoomMatchHuman& human : match_state.expected_humans) {
        char name[kPlayerNameSize];
        // Cut like the name each copy gives its own game, or a long name would never match its
        // slot. Someone expected who has not sat down does not make this false; the caller counts
        // the seated humans separately.
        kovel_str_copy(name, human.name.c_str(), sizeof name);
        for (int32_t s = 0; s < kLobbySlots; ++s) {
            const PlayerSlot& slot = player_slots[s];
            if (slot.type == kSlotHumanOccupied && std::strncmp(slot.name, name, sizeof slot.name) == 0 &&
                slot.race != human.race) {
                return false;
            }
        }
    }
    return true;
}

void lobby_passed(const ChatRoomPassed&, void*) {
    room_match_lobby_step();
}
void lobby_closed(const ChatRoomClosed& closed, void*) {
    room_match_chat_closed(closed.text);
}
void lobby_left(const ChatRoomLeft&, void*) {
    room_match_left_lobby();
}
void game_frame_ran(const NetworkGameFrameRan& ran, void*) {
    room_match_frame(ran.frame);
}
void score_left(const RoomMatchScoreLeft&, void*) {
    stream_score_left();
}
// The comma expression places every listener while this file's statics are initialised, and the
// constant exists only to make that happen. The answers of the functions called are dropped by the
// listeners.
[[maybe_unused]] const bool kRoomMatchListenersPlaced =
    (chat_room_passed.listen(ChatRoomPassedPlace::room_match, lobby_passed),
     chat_room_closed.listen(ChatRoomClosedPlace::room_match, lobby_closed),
     chat_room_left.listen(ChatRoomLeftPlace::room_match, lobby_left),
     network_game_frame_ran.listen(NetworkGameFrameRanPlace::room_match, game_frame_ran),
     room_match_score_left.listen(RoomMatchScoreLeftPlace::stream, score_left), true);

// The start picture: black, the map's name, who plays, and what is happening, centred a little above the
// middle of the window.
bool layer_lanstart_active() {
    return room_match_starting();
}
bool layer_lanstart_draw(uint32_t window_w, uint32_t window_h, float, float, float, float) {
    // The game's walk of the layers calls every hook, on or off.
    if (!layer_lanstart_active()) {
        return false;
    }
    const float w = static_cast<float>(window_w);
    const float h = static_cast<float>(window_h);
    // Sizes are written for a window 1080 high and scaled by its height. At 1080, u is 1 and the
    // baselines are at 496.8, 548.8 and 592.8; at 540 the distances and text sizes are halved.
    const float u = h / 1080.0f;
    const float y = 0.46f * h;
    draw_fill_rect(0, 0, w, h, {0, 0, 0, 1}, 0);
    const auto centred = [&](const std::string& text, int32_t font, float size, float spacing, uint32_t rgb,
                             float baseline) {
        const float width = text_width(font, size, spacing, text.c_str(), static_cast<int32_t>(text.size()));
        draw_text((w - width) / 2, baseline, font, size, spacing, rgb_colour(rgb, 1), text.c_str(),
                  static_cast<int32_t>(text.size()), -1);
    };
    centred(match_state.title, 1, 40 * u, 2 * u, 0xFFFFFF, y);
    centred(match_state.subtitle, 0, 22 * u, 0, 0x9ECCF3, y + 52 * u);
    centred(translate("Starting the match"), 0, 17 * u, u, 0x8A96A8, y + 96 * u);
    return true;
}
// While the picture is up the player's keys and clicks reach neither the front end nor the lobby beneath.
bool layer_lanstart_input(uint32_t message, uint64_t, int64_t lparam) {
    return layer_lanstart_active() && is_input_message(message, lparam);
}
const LayerDescriptor       kLanStartLayer           = {"lanstart",
                                                        650,
                                                        kLayerOverFrontEnd,
                                                        &layer_lanstart_active,
                                                        nullptr,
                                                        &layer_lanstart_draw,
                                                        &layer_lanstart_input,
                                                        nullptr,
                                                        nullptr,
                                                        nullptr,
                                                        nullptr};
// Registration passes the address of the descriptor, which therefore has static storage and stands
// above this line, so that it is initialised first.
[[maybe_unused]] const bool kLanStartLayerRegistered = register_layer(&kLanStartLayer);

}  // namespace

bool open_room_match_lobby() {
    // With the front end open this only sets its exit, and the lobby follows from that. Otherwise
    // it works just from the main menu, and false means the lobby was not opened now.
    if (front_is_open()) {
        front_set_exit(kFrontExitRoomMatch);
        return true;
    }
    return program_state == kMenusState && glue_screen == 0 && glue_press_control(kAnswerRoomMatch);
}

void room_match_cancel() {
    motion_clear();
    end_match();
}

void room_match_lobby_step() {
    if (!match_state.running) {
        return;
    }
    // Polled before the end is asked for, so that an end arriving in this very poll is seen at
    // once. Both happen on every call; the 250 ms limit below holds back only the work on the
    // slots.
    seat_poll();
    if (seat_take_end()) {
        log_printf(kLobbyLog, "the room ended the match before it started; leaving its lobby");
        // running stays true here. The listener for leaving the chat room clears it through
        // room_match_left_lobby.
        chat_room_press(kLobbyLeaveButton);
        return;
    }
    const uint64_t now = plat::tick_count_ms();
    if (match_state.started ||
        (match_state.last_pass_ms != 0 && now - match_state.last_pass_ms < kLobbyPassMs)) {
        return;
    }
    match_state.last_pass_ms = now;
    if (get_lobby_state() < kLobbyHasSlots || local_player_slot < 0 || local_player_slot >= kLobbySlots) {
        return;
    }
    if (player_slots[local_player_slot].race != match_state.race) {
        // The first try is made at once and the next ones more than 1500 ms apart. Tries 1 to 12
        // queue the race; the thirteenth turn only raises the count to 13 and logs, after which
        // the check below lets the pass go on with the wrong race. Until then a wrong race ends
        // the pass, also on the creating copy, which then does not start the match.
        if (match_state.race_tries <= kRaceTries &&
            (match_state.race_tries == 0 || now - match_state.last_race_try_ms > kRaceTryMs)) {
            match_state.last_race_try_ms = now;
            if (++match_state.race_tries <= kRaceTries) {
                queue_lobby_race(local_player_slot, match_state.race);
            } else {
                log_printf(kLobbyLog,
                           "the lobby did not take this seat's race; going on with the one it has");
            }
        }
        if (match_state.race_tries <= kRaceTries) {
            return;
        }
    }
    // A joining copy is done once its own race is settled; seating computers and starting belong
    // to the creator.
    if (!match_state.creator) {
        return;
    }
    int32_t humans = 0;
    for (int32_t s = 0; s < kLobbySlots; ++s) {
        humans += player_slots[s].type == kSlotHumanOccupied;
    }
    // Races are left out of this first check, so the clock below starts once everyone sits, not
    // once the races are right.
    if (humans < match_state.humans || !computers_seated(false)) {
        return;
    }
    if (match_state.seated_since_ms == 0) {
        match_state.seated_since_ms = now;
    }
    // A map that fixes the races keeps the lobby from taking the room's: once the time a seat's own race is
    // asked for has gone, the match starts with the races the lobby has, as a seat does with its own.
    if (!match_state.races_as_they_are && (!computers_seated(true) || !humans_have_their_races())) {
        if (now - match_state.seated_since_ms <= kRaceTries * kRaceTryMs) {
            return;
        }
        match_state.races_as_they_are = true;
        log_printf(kLobbyLog,
                   "the lobby did not take the races the room gave; starting with the ones it has");
    }
    // If either condition fails, nothing is changed and the next pass asks again. started is set
    // before the press, so the button is pressed only once.
    if (map_upload_finished() && chat_room_start_count() >= 2) {
        match_state.started = true;
        log_printf(kLobbyLog, "started the room's match");
        chat_room_press(kLobbyStartButton);
    }
}

bool room_match_chat_closed(const char* text) {
    // Only a room that closes under the start picture is answered here. In any other case, or
    // without a text, the answer is false and no failure is stored.
    if (!room_match_starting() || text == nullptr) {
        return false;
    }
    std::string kept = text;
    for (char& c : kept) {
        if (static_cast<unsigned char>(c) < 32) {
            c = ' ';
        }
    }
    log_printf(kLobbyLog, "the chat room closed: %s", kept.c_str());
    // Stays until it is taken or a later launch succeeds; leaving the lobby does not clear it.
    lan_match_start_failure() = std::move(kept);
    return true;
}

bool room_match_left_lobby() {
    if (!match_state.running) {
        return false;
    }
    log_printf(kLobbyLog, "left the room's match's lobby");
    room_match_cancel();
    return true;
}

bool room_match_starting() {
    return match_state.running && motion_pending();
}

namespace {

// The running game's record as the room's feed reads it: the recorder's stream and the replay writer's
// parts, the own form's extension passing through lan/feed.vq as the writer leaves it there.
class GameFeedRecord final : public PortFeedRecord {
public:
    PortFeedStream command_stream() override {
        PortFeedStream stream;
        int32_t        open  = -1;
        int32_t        frame = 0;
        const int32_t  held  = get_recorded_stream(&stream.bytes, &open, &frame);
        // A negative count must not reach the cast, where -1 would become 4294967295 bytes held.
        stream.held          = held > 0 ? static_cast<uint32_t>(held) : 0;
        stream.open_offset   = open;
        stream.open_frame    = static_cast<uint32_t>(frame);
        return stream;
    }
    bool replay_parts(bool with_map, PortFeedParts& out) override {
        // An empty data folder is refused, since "lan/" alone would be a path relative to wherever
        // the program runs.
        const std::string folder = get_data_folder().empty() ? std::string() : get_data_folder() + "lan/";
        if (folder.empty() || !plat::create_directories(folder)) {
            return false;
        }
        const std::string path = folder + "feed.vq";
        ReplayHeader      header{};
        uint8_t*          map    = nullptr;
        uint32_t          length = 0;
        if (make_replay_feed_parts(&header, &map, &length, &out.magic, path.c_str()) != 1) {
            return false;
        }
        const auto* head = reinterpret_cast<const uint8_t*>(&header);
        out.header.assign(head, head + sizeof header);
        if (with_map) {
            // Copied out because the block is released just below, whether or not the map was
            // wanted. Without with_map, out.map keeps what it had.
            out.map.assign(map, map + length);
        }
        free_replay_feed_block(map);
        out.extension.clear();
        // An extension file that cannot be read goes as an empty blob: the record's commands still count.
        if (out.magic == kFeedMagicOwn && !plat::read_file(path, out.extension)) {
            out.extension.clear();
        }
        return true;
    }
    // The leading :: is needed: without it the name finds this member first and the call would
    // recurse without end.
    uint32_t replay_frame_count() override { return ::replay_frame_count(); }
    uint32_t game_frame() override { return frame_counter; }
};

}  // namespace

void room_match_frame(uint32_t frame) {
    if (!match_state.running) {
        return;
    }
    seat_set_status_frame(frame);
    // The record object holds no state and can be made anew each frame; how far the upload has
    // come is kept in feed_upload.
    GameFeedRecord record;
    feed_upload_step(feed_upload, static_cast<uint32_t>(std::max(match_state.match, 0)), frame, record);
    seat_poll();
    // The end is taken even when left is already set, and left keeps leave_game to a single call.
    // running stays true, so that room_match_game_ended can still send the end of the record and
    // the result.
    if (seat_take_end() && !match_state.left) {
        match_state.left = true;
        log_printf(kLobbyLog,
                   "the room ended the match for this seat (the host's End, or its connection to the match "
                   "lost); leaving it");
        leave_game();
    }
}

const char* room_match_result_word(int32_t slot) {
    // A slot outside 0 to 7, such as a local slot of -1, is never looked up and gives "ended", as
    // does an outcome not listed below.
    const uint8_t* outcome = slot >= 0 && slot < kLobbySlots ? player_outcome_entry(slot) : nullptr;
    switch (outcome == nullptr ? 0 : *outcome) {
        case 3:
            return "won";
        case 2:
            return "lost";
        case 5:
            return "drew";
        case 1:
            return "left";
        default:
            return "ended";
    }
}

void room_match_game_ended() {
    if (!match_state.running) {
        return;
    }
    const char* word = room_match_result_word(local_player_slot);
    log_printf(kLobbyLog, "the game ended: %s", word);
    // The record's end goes before the result, so that the room holds the whole record when it hears it.
    GameFeedRecord record;
    feed_upload_end(feed_upload, record);
    seat_send_result(seat_player_name() + " " + word);
    seat_poll();
    // Comes after the sends, because it tells the seat that no match is made here and drops the
    // room's game data.
    end_match();
    room_match_menus.just_ended = true;
    // A stream seat's player cannot press a key on the score screen that follows.
    stream_score_shown();
}
