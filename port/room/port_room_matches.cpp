/*
 * Keeps matches, their seats and the devices' states in step from a match's making to its end.
 * Devices sit and stand while a match is in its lobby; after a launch, room_tick_relay drives it
 * by what the relay shows, from "starting" to "live" to "ended", or back to "lobby" when the start
 * fails. Ending has two stages: room_end_match frees the players at once but may leave the relay
 * open for a grace time, and a later tick closes it. Seats and devices refer to each other by
 * number through the_room(), so both sides have to be changed together.
 */
#include "port/room/port_room_matches.h"

#include <algorithm>

#include "port/base/port_lan_logs.h"
#include "port/data/port_mutators.h"
#include "port/lan/port_relay_protocol.h"
#include "port/room/port_room.h"
#include "port/room/port_room_children.h"
#include "port/room/port_room_follow.h"
#include "port/room/port_room_launch.h"
#include "port/room/port_room_messages.h"

namespace {

// The fallback stands in for a missing member or one of another kind; a string that is present but
// empty is kept, which is why an empty name is tested separately below.
std::string text_member(const PortJson& settings, std::string_view name, std::string_view fallback) {
    const PortJson& value = json_member(settings, name);
    return value.kind == kJsonString ? value.text : std::string(fallback);
}

int32_t whole_member(const PortJson& settings, std::string_view name, int32_t fallback) {
    return json_int32_or(json_member(settings, name), fallback);
}

}  // namespace

PortRoomMatch& room_new_match(const PortJson& settings) {
    PortRoom&      room   = the_room();
    const uint32_t number = room.next_match++;
    PortRoomMatch  match;
    match.number = number;
    match.name   = text_member(settings, "name", "");
    if (match.name.empty()) {
        match.name = "Match " + std::to_string(number);
    }
    match.map             = text_member(settings, "map", "");
    match.map_name        = text_member(settings, "mapName", "");
    match.type            = text_member(settings, "type", "melee");
    match.speed           = text_member(settings, "speed", "fastest");
    match.mode            = text_member(settings, "mode", "");
    match.mode_name       = text_member(settings, "modeName", "");
    match.mode_settings   = text_member(settings, "modeSettings", "");
    match.key             = whole_member(settings, "key", kRoomMatchKey);
    match.speed_n         = whole_member(settings, "speedN", kRoomMatchSpeed);
    match.mode_seed       = whole_member(settings, "modeSeed", 0);
    match.rules           = text_member(settings, "rules", "") == "vantrell";
    match.mutators        = mutators_from_json(json_member(settings, "mutators"));
    const int32_t players = whole_member(settings, "players", kRoomSeats);
    // A count outside 2 to kRoomSeats is replaced by kRoomSeats, not cut to the nearest: 1 opens
    // every seat, as a missing count does. With 2, seats 0 and 1 are open and the rest closed.
    match.map_players     = players >= 2 && players <= kRoomSeats ? players : kRoomSeats;
    for (int i = 0; i < kRoomSeats; ++i) {
        match.seats[i].kind = i < match.map_players ? "open" : "closed";
    }
    // A match still filed under the number is replaced whole, its relay emptied first.
    if (PortRoomMatch* old = room_match(number); old != nullptr && old->relay) {
        room_close_relay(*old);
    }
    room.matches[number] = std::move(match);
    room.changed         = true;
    return room.matches[number];
}

bool room_sit(PortRoomDevice& device, PortRoomMatch& match, int32_t slot) {
    // An empty route means that the device has no way of playing yet, so it gets no seat. Slot -1
    // asks for the first open one.
    if (match.state != "lobby" || device.state == "refused" || device.route.empty() || slot > 7 ||
        slot < -1) {
        return false;
    }
    if (slot == -1) {
        for (int i = 0; i < match.map_players && i < kRoomSeats; ++i) {
            if (match.seats[i].kind == "open") {
                slot = i;
                break;
            }
        }
        if (slot == -1) {
            return false;
        }
    }
    // Tested before the device gives up its old seat, so a failed request leaves it sitting where
    // it was. Asking for the seat it already holds fails here too.
    if (match.seats[slot].kind != "open") {
        return false;
    }
    // Must come before the new seat is written: it frees every lobby seat of this device and
    // resets its state, and would undo the lines below if it came after them.
    room_unseat_device(device);
    match.seats[slot].kind   = "player";
    match.seats[slot].device = device.id;
    device.state             = "lobby";
    device.match             = match.number;
    device.ready             = false;
    // The page's copy is started as soon as it sits, so that it can be in before the match is
    // launched; the 0 means that it has no match to watch.
    if (device.web && device.route == "stream") {
        room_start_hidden_seat(device.id, 0);
    } else if (device.web && device.route == "tab") {
        room_open_tab_game(device.id);
    }
    the_room().changed = true;
    return true;
}

void room_unseat_device(PortRoomDevice& device) {
    // All matches are searched, not just device.match. Seats are freed only in lobbies, because a
    // launched match still finds its players' copies through its seats; watching is dropped in any
    // state.
    for (auto& [number, match] : the_room().matches) {
        if (match.state == "lobby") {
            for (PortRoomSeat& seat : match.seats) {
                if (seat.kind == "player" && seat.device == device.id) {
                    seat.kind   = "open";
                    seat.device = 0;
                }
            }
        }
        std::erase(match.watchers, device.id);
    }
    // A "watching" or "playing" state and its match number are left for the caller to change.
    if (device.state == "lobby") {
        device.state = "joined";
        device.match = 0;
    }
    device.ready = false;
}

void room_release_players(const PortRoomMatch& match) {
    PortRoom& room = the_room();
    for (auto& [number, device] : room.devices) {
        // Watchers carry the same match number but are not "playing", so they stay as they are. A
        // page's seat copy is not marked "playing" by the launch either and keeps its number, by
        // which its result still finds the match.
        if (device.match == match.number && device.state == "playing") {
            device.state  = "joined";
            // Remembered because match is cleared here: a copy's result that comes in after the
            // end is filed through this number.
            device.played = match.number;
            device.match  = 0;
            device.ready  = false;
            device.frame  = 0;
        }
    }
    room.changed = true;
}

void room_close_relay(PortRoomMatch& match) {
    if (match.relay) {
        // Each listed player leaves with the room's code before the relay is destroyed.
        for (const PortRelayListedPlayer& player : relay_player_list(*match.relay)) {
            relay_leave(*match.relay, player.slot, kRoomRelayLeftCode);
        }
        relay_destroy(*match.relay);
        match.relay.reset();
    }
    // Cleared even when there was no relay, so the next ending starts its own grace time and sends
    // its own "end" messages.
    match.end_grace_from = 0;
}

// An installed game is its own copy; a page's is the device named in its seat record. Null for a
// page means that no record runs or that its copy has not come in yet, which is what a waiting
// start looks for.
PortRoomDevice* room_device_copy(const PortRoomDevice& device) {
    if (device.gone) {
        return nullptr;
    }
    if (!device.web) {
        return room_device(device.id);
    }
    const PortSeatProcess* record = seat_process_of_page(device.id);
    return record != nullptr && record->seatDevice != 0
               ? room_device(static_cast<uint32_t>(record->seatDevice))
               : nullptr;
}

bool device_run_by_room(const PortRoomDevice& device) {
    return device.host_copy || device.stream_seat;
}

namespace {

// The copy that plays a seat. A page that has gone keeps its record while the seat on this machine plays on
// for it, so the seat's copy is found through the page's record even then: that copy must hear the match's
// end, or it plays a game nobody watches until the relay closes under it.
PortRoomDevice* seat_copy(uint32_t number) {
    const auto& devices = the_room().devices;
    // Looked up in the map itself, with no test of gone: room_device_copy answers null for a page
    // that has gone, and here its copy is still wanted.
    const auto  it      = devices.find(number);
    if (it == devices.end()) {
        return nullptr;
    }
    if (!it->second.web) {
        return room_device(number);
    }
    const PortSeatProcess* record = seat_process_of_page(number);
    return record != nullptr && record->seatDevice != 0
               ? room_device(static_cast<uint32_t>(record->seatDevice))
               : nullptr;
}

}  // namespace

void room_end_match(PortRoomMatch& match, std::string_view reason) {
    // Taken before the state changes below, as both the relay's handling and the record of the end
    // depend on it.
    const bool playing = match.state == "starting" || match.state == "live";
    // With nobody left to finish, or no game running, the relay closes at once. That holds for a
    // second call as well: the match is "ended" by then, so the call cuts the grace time short.
    if (!match.relay || !playing || relay_is_deserted(*match.relay)) {
        room_close_relay(match);
    } else if (match.end_grace_from == 0) {
        // Once only, so that no copy hears "end" twice; the relay stays open for the copies to finish.
        match.end_grace_from  = std::max<uint64_t>(room_now_ms(), 1);
        const std::string end = RoomMessageWriter("end").number("match", match.number).finish();
        for (const PortRoomSeat& seat : match.seats) {
            if (const PortRoomDevice* copy = seat.kind == "player" ? seat_copy(seat.device) : nullptr) {
                room_device_send(*copy, end);
            }
        }
    }
    if (playing) {
        match.state    = "ended";
        match.ended_at = room_now_ms();
        // A result that a copy has already reported stands; the reason only fills an empty one.
        if (match.result.empty()) {
            match.result = std::string(reason);
        }
        room_log("end", match.name + (reason.empty() ? std::string(" ended.") : ": " + std::string(reason)));
    }
    room_release_players(match);
}

void room_tick_relay(PortRoomMatch& match) {
    if (!match.relay) {
        return;
    }
    PortRoom& room = the_room();
    // Runs first, so that the hashes, dropped names, refusal and game mode read below are those of
    // this tick.
    relay_tick(*match.relay);
    // A later record for a frame replaces an earlier one.
    for (PortRelayAgreedHash& agreed : relay_agreed_hashes(*match.relay)) {
        match.agreed_hashes[static_cast<int32_t>(agreed.frame)] = std::move(agreed.record);
    }
    for (const std::string& name : relay_dropped_names(*match.relay)) {
        if (match.state != "live") {
            continue;
        }
        for (const PortRoomSeat& seat : match.seats) {
            PortRoomDevice* device = seat.kind == "player" ? room_device(seat.device) : nullptr;
            PortRoomDevice* copy   = device != nullptr ? room_device_copy(*device) : nullptr;
            // The relay knows a player by name only, and the name may be the page's or its copy's,
            // so both are compared.
            if (copy == nullptr || (device->name != name && copy->name != name)) {
                continue;
            }
            log_printf(kRoomLog,
                       "match %u: %s's game lost its connection to the match but not to the room; it leaves "
                       "the match",
                       match.number, name.c_str());
            room_device_send(
                *copy, RoomMessageWriter("end").number("match", match.number).text("why", "lost").finish());
            // The "end" went to the copy; the person sits at the page, which is another device and
            // needs its own message.
            if (device->web && device != copy) {
                room_device_send(*device, RoomMessageWriter("error")
                                              .text("text",
                                                    "Your game lost its connection to the match, so it has "
                                                    "left it. The others play on.")
                                              .finish());
            }
            // One dropped name takes out one seat, even if two players share that name.
            break;
        }
    }
    room_send_join_launches(match);
    const uint64_t now = room_now_ms();
    // The game counts as live once its mode in the relay carries the closed flag; until then the
    // start can still be refused or run out of time.
    if (match.state == "starting" && (match.relay->game.mode & kModeClosed) != 0) {
        match.state   = "live";
        match.live_at = now;
        std::vector<uint32_t> players;
        std::string           names;
        for (const PortRoomSeat& seat : match.seats) {
            if (const PortRoomDevice* device = seat.kind == "player" ? room_device(seat.device) : nullptr) {
                players.push_back(device->id);
                names += (names.empty() ? "" : ", ") + device->name;
            }
        }
        room_log("start",
                 match.name == match.map_name
                     ? match.name + " started: " + names + "."
                     : match.name + " started on " + match.map_name + ": " + names + ".",
                 players);
        // Left until the match is live, unlike the players' copies, which are launched while it is
        // starting.
        room_start_host_copy(match.number);
    } else if (match.state == "starting" && !match.relay->refusal_detail.empty()) {
        // Copied because room_end_match may destroy the relay that holds this text, while the text
        // is still in use as the reason.
        const std::string detail = match.relay->refusal_detail;
        log_printf(kRoomLog, "match %u: %s", match.number, detail.c_str());
        room_end_match(match, detail);
        // Has to follow room_end_match, which sets "ended". The seats are still filled, so the
        // match can be started again from its lobby.
        match.state = "lobby";
    } else if (match.state == "starting" && now - match.started_at > kRoomStartLimitMs) {
        log_printf(kRoomLog, "match %u did not start within 90 s", match.number);
        room_end_match(match, "it did not start");
        match.state = "lobby";
        return;
    } else {
        // Reached by live matches, by starts still under way and by matches already over whose
        // relay is in its grace time.
        const bool playing = match.state == "starting" || match.state == "live";
        if (match.relay && relay_is_deserted(*match.relay) && playing) {
            room_end_match(match, "");
        }
        // The relay is tested again because the call above closes a deserted one. In the grace
        // time it closes when the last copy has left or the time is up, whichever comes first.
        if (match.relay && match.end_grace_from != 0 &&
            (relay_is_deserted(*match.relay) || now - match.end_grace_from > kRoomEndGraceMs)) {
            room_close_relay(match);
        }
    }
    // While a relay is open the room counts as changed on each tick.
    if (match.relay) {
        room.changed = true;
    }
}
