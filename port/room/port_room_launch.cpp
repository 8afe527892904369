/*
 * Takes a lobby match to a running one over several ticks, with the progress kept in the match
 * itself. room_start_match checks the seats first; if a browser page has no copy yet it asks for
 * one, notes the time and leaves the match in its lobby, and room_tick_pending_start calls it
 * again once the copies are in. Only the host's copy is then sent the map and a "create" launch.
 * The other copies wait until the relay reports the game made, when room_send_join_launches sends
 * them "join" launches. The lobby's map sending runs beside this and remembers in each copy which
 * map it had.
 */
#include "port/room/port_room_launch.h"

#include <algorithm>

#include "platform/files.h"
#include "port/base/port_lan_logs.h"
#include "port/data/port_mutators.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay.h"
#include "port/room/port_room.h"
#include "port/room/port_room_children.h"
#include "port/room/port_room_messages.h"

namespace {

// The map file's name as the copies keep it: the path after its last "\" or "/".
std::string_view map_file_name(std::string_view path) {
    // Either separator counts, so "maps\duel/a.map" gives "a.map"; a path without one is taken
    // whole, and one that ends in a separator gives an empty name.
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Leaves map_sent alone: the callers set it after sending. The bytes must be those of match.map,
// since the frame takes its name from there.
void send_map(const PortRoomDevice& copy, const PortRoomMatch& match, const std::vector<uint8_t>& bytes) {
    const std::vector<uint8_t> frame = room_map_frame(match.map, bytes);
    net_send_frame(copy.connection, kRoomMapFrame, frame);
}

// One seat of the launch's list, its members in their order.
std::string seat_json(int slot, const PortRoomSeat& seat) {
    // A player's race, handicap and name come from the device, where the lobby messages put them;
    // the seat's own race and handicap serve computers, and a player seat whose device is not
    // found.
    const PortRoomDevice* device   = seat.kind == "player" ? room_device(seat.device) : nullptr;
    const int32_t         race     = race_number(device != nullptr ? device->race : seat.race);
    const int32_t         handicap = device != nullptr ? device->handicap : seat.handicap;
    const std::string     name     = device != nullptr ? device->name : std::string();
    return "{\"slot\":" + std::to_string(slot) + ",\"kind\":" + json_quote(seat.kind) +
           ",\"race\":" + std::to_string(race) + ",\"handicap\":" + std::to_string(handicap) +
           ",\"name\":" + json_quote(name) + ",\"colour\":" + std::to_string(seat.colour) +
           ",\"team\":" + std::to_string(seat.team) + "}";
}

}  // namespace

// The comparison is exact, so the text must already be in lower case, as the "race" message stores
// it: "Skor" would give 6.
int32_t race_number(std::string_view race) {
    if (race == "skor") {
        return 0;
    }
    if (race == "velkar") {
        return 1;
    }
    return race == "aurelic" ? 2 : 6;
}

bool room_read_map(const std::string& path, std::vector<uint8_t>& bytes) {
    // One read, the file's size checked first: a file that grows meanwhile is never read past it.
    return !path.empty() && plat::read_file(path, bytes, nullptr, kRoomMapLimit) && !bytes.empty();
}

// The size fits 32 bits as long as the bytes came through room_read_map, which stops at 64 MiB.
// For "maps/a.map" with 3 bytes the payload is 5 + 1 + 4 + 3 = 13 bytes.
std::vector<uint8_t> room_map_frame(std::string_view path, const std::vector<uint8_t>& bytes) {
    PortLanWriter w;
    w.text(map_file_name(path)).u32(static_cast<uint32_t>(bytes.size())).bytes(bytes);
    return w.take();
}

std::string room_launch_message(const PortRoomMatch& match, const PortRoomDevice& device, bool create) {
    const PortRoom& room = the_room();
    std::string     seats;
    int64_t         humans = 0;
    for (int slot = 0; slot < kRoomSeats; ++slot) {
        const PortRoomSeat& seat = match.seats[slot];
        // Open and closed seats are left out but the slot numbers are kept, so players in seats 0
        // and 3 are listed as slots 0 and 3, not 0 and 1.
        if (seat.kind != "player" && seat.kind != "computer") {
            continue;
        }
        seats += (seats.empty() ? "" : ",") + seat_json(slot, seat);
        humans += seat.kind == "player" ? 1 : 0;
    }
    RoomMessageWriter out("launch");
    out.number("match", match.number)
        .text("role", create ? "create" : "join")
        .number("port", room.port)
        .text("token", match.token)
        .number("game", match.game_number)
        .text("mapFile", map_file_name(match.map))
        .text("mapName", match.map_name)
        .text("type", match.type)
        .text("speed", match.speed)
        .number("key", match.key)
        .number("speedN", match.speed_n)
        .text("rules", match.rules ? "vantrell" : "classic")
        .raw("mutators", mutators_to_json(match.mutators))
        .text("mode", match.mode)
        .text("modeSettings", match.mode_settings)
        .number("modeSeed", static_cast<uint32_t>(match.mode_seed))
        .number("race", race_number(device.race))
        .raw("seats", "[" + seats + "]")
        .number("humans", humans);
    // The game's name and statistics are read from the relay's game, which the creating copy has
    // yet to make when its own launch is written; join launches go out after that.
    if (!create && match.relay) {
        out.text("name", match.relay->game.game_name).text("stats", match.relay->game.statistics);
    }
    return out.finish();
}

void room_send_lobby_maps(PortRoomMatch& match) {
    if (match.state != "lobby" || match.map.empty()) {
        return;
    }
    std::vector<uint8_t> bytes;
    bool                 read = false;
    for (const PortRoomSeat& seat : match.seats) {
        const PortRoomDevice* device = seat.kind == "player" ? room_device(seat.device) : nullptr;
        PortRoomDevice*       copy   = device != nullptr ? room_device_copy(*device) : nullptr;
        // map_sent holds the path sent last, so choosing another map sends again to each seated
        // copy, while repeated calls for the same map send nothing.
        if (copy == nullptr || copy->admin || copy->map_sent == match.map) {
            continue;
        }
        // The file is read when the first copy needs it and shared by the rest, so a call with
        // nothing to send never touches the disk. After a failed read map_sent stays as it was,
        // and a later call tries again.
        if (!read) {
            if (!room_read_map(match.map, bytes)) {
                return;
            }
            read = true;
        }
        send_map(*copy, match, bytes);
        copy->map_sent = match.map;
    }
}

std::string room_start_match(PortRoomMatch& match, bool force) {
    PortRoom& room = the_room();
    if (match.state != "lobby") {
        return "The match is not in its lobby.";
    }
    PortRoomDevice*              host    = nullptr;
    int                          players = 0;
    bool                         seated  = false;
    std::vector<PortRoomDevice*> waiting;
    // This pass only looks: refusals inside it return before any seat process is started or any
    // match field is written.
    for (const PortRoomSeat& seat : match.seats) {
        if (seat.kind == "computer") {
            // A computer counts towards the two players but not as somebody seated: one player and
            // one computer may start, two computers get "Nobody is seated."
            ++players;
        }
        if (seat.kind != "player") {
            continue;
        }
        ++players;
        seated                 = true;
        PortRoomDevice* device = room_device(seat.device);
        if (device == nullptr) {
            return "A seat's player has gone.";
        }
        if (device->web) {
            if (device->route != "stream" && device->route != "tab") {
                return "Not available yet: " + device->name + " installs Vantrell.";
            }
            // A page without its copy is no refusal. It is collected and the loop goes on, so that
            // a later seat's refusal still comes before any process is started.
            if (room_device_copy(*device) == nullptr) {
                waiting.push_back(device);
            }
        }
        if (!force && !device->ready && !device->admin) {
            return device->name + " is not ready.";
        }
        // The first player seat in slot order makes the game.
        if (host == nullptr) {
            host = device;
        }
    }
    if (!seated) {
        return "Nobody is seated.";
    }
    if (players < 2) {
        return "A match needs two players or more.";
    }
    if (!waiting.empty()) {
        for (PortRoomDevice* page : waiting) {
            if (page->route == "tab") {
                room_open_tab_game(page->id);
            } else {
                room_start_hidden_seat(page->id, 0);
            }
        }
        // Zero means that no start is waiting, hence the time of at least 1. A second request
        // during the wait changes neither the time nor the force flag of the first.
        if (match.start_pending_since == 0) {
            match.start_pending_since = std::max<uint64_t>(room_now_ms(), 1);
            match.pending_force       = force;
            log_printf(kRoomLog, "match %u starts once its browsers' seats on this machine are in",
                       match.number);
        }
        // Empty also stands for "waiting": the state is still "lobby" here, and the caller learns
        // of no difference.
        return {};
    }
    match.start_pending_since = 0;
    std::vector<uint8_t> map;
    if (!room_read_map(match.map, map)) {
        return "The map cannot be read: " + match.map;
    }
    uint32_t game = 0;
    // Zero is drawn again, so a started match never has game number 0.
    while (game == 0) {
        game = static_cast<uint32_t>(room_random()());
    }
    match.game_number = game;
    match.token       = room_make_token();
    // A relay may be left from an earlier start, still open for its copies to finish. Its players
    // are made to leave before the new one takes its place, and the old grace time is cleared with
    // it.
    room_close_relay(match);
    match.relay         = relay_create(game, match.token, "match " + std::to_string(match.number));
    match.host          = host->id;
    match.launches_sent = false;
    match.state         = "starting";
    match.started_at    = room_now_ms();
    // room_end_match and the "result" message write only into an empty result, so an old text
    // would otherwise stand for the new game.
    match.result.clear();
    // The map first: the copy builds its game from the file the frame before the launch gave it.
    if (PortRoomDevice* creator = room_device_copy(*host)) {
        send_map(*creator, match, map);
        creator->map_sent = match.map;
        room_device_send(*creator, room_launch_message(match, *host, true));
    }
    for (const PortRoomSeat& seat : match.seats) {
        if (PortRoomDevice* device = seat.kind == "player" ? room_device(seat.device) : nullptr) {
            device->state = "playing";
            // For a page the copy is another device. Its match number is set here so that the
            // result it reports later is filed under this match; its state is not changed.
            if (PortRoomDevice* copy = room_device_copy(*device)) {
                copy->match = match.number;
            }
        }
    }
    log_printf(kRoomLog, "match %u (%s) launched on %s; %s makes the game", match.number, match.name.c_str(),
               match.map_name.c_str(), host->name.c_str());
    room.changed = true;
    return {};
}

void room_tick_pending_start(PortRoomMatch& match) {
    if (match.start_pending_since == 0 || match.state != "lobby") {
        return;
    }
    bool all_in = true;
    for (const PortRoomSeat& seat : match.seats) {
        const PortRoomDevice* device = seat.kind == "player" ? room_device(seat.device) : nullptr;
        // Only a page without its copy holds the start back. A seat whose device is not found does
        // not, and room_start_match then refuses it with its own text.
        if (device != nullptr && device->web && room_device_copy(*device) == nullptr) {
            all_in = false;
        }
    }
    // Asked for at 100000 with a copy still missing, the start waits up to and including 130000
    // and is given up at 130001.
    if (!all_in && room_now_ms() - match.start_pending_since <= kRoomPendingStartMs) {
        return;
    }
    // Cleared before the attempt, so a refused start is not tried again on the next tick; somebody
    // has to ask anew.
    match.start_pending_since = 0;
    const std::string error   = all_in ? room_start_match(match, match.pending_force)
                                       : std::string("A browser's seat on this machine did not start.");
    if (const PortRoomDevice* asker = error.empty() ? nullptr : room_device(match.asker)) {
        room_device_send(*asker, RoomMessageWriter("error").text("text", error).finish());
    }
    the_room().changed = true;
}

void room_send_join_launches(PortRoomMatch& match) {
    // Called on every relay tick; these tests let it through once per start, after the creating
    // copy has made the game that the others join.
    if (match.state != "starting" || !match.relay || !match.relay->made || match.launches_sent) {
        return;
    }
    match.launches_sent = true;
    for (const PortRoomSeat& seat : match.seats) {
        const PortRoomDevice* device = seat.kind == "player" ? room_device(seat.device) : nullptr;
        // The host's copy already has its "create" launch and must not be told to join its own
        // game.
        if (device == nullptr || device->id == match.host) {
            continue;
        }
        if (const PortRoomDevice* copy = room_device_copy(*device)) {
            room_device_send(*copy, room_launch_message(match, *device, false));
        }
    }
}
