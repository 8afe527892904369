/*
 * Carries out what the host's console asks for: making, changing, starting and dropping matches,
 * seating and removing devices, and the room's password, settings and stop.
 * room_is_console_command recognises a message type, and room_console_command looks up the match
 * the message names once and hands it to the helper for that type. The helpers work directly on
 * the state behind the_room() and read JSON leniently, so a member that is missing or of the wrong
 * kind mostly leaves the old value standing. Only a made match and a start that failed are
 * answered to the console; every command ends by marking the room changed.
 */
#include "port/room/port_room_console.h"

#include "platform/folders.h"
#include "port/base/port_rules.h"
#include "port/base/port_start_hooks.h"
#include "port/data/port_mutators.h"
#include "port/data/port_vqm_convert.h"
#include "port/room/port_room.h"
#include "port/room/port_room_launch.h"
#include "port/room/port_room_matches.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_websocket.h"

namespace {

// Each name here has a branch in room_console_command, and the two must be kept in step: a name
// without a branch would do nothing there but mark the room changed.
constexpr std::string_view kCommands[] = {"newmatch", "match",  "mappic",   "slot",     "start", "end",
                                          "drop",     "remove", "password", "settings", "stop",  "run"};

// The console is seated first when it plays, so it has slot 0 before the devices in state "joined"
// are seated with -1 in place of a slot number.
void new_match(PortRoomDevice& console, const PortJson& message) {
    PortRoomMatch&  match = room_new_match(message);
    const PortJson& play  = json_member(message, "play");
    if (play.kind == kJsonBool && play.flag) {
        room_sit(console, match, 0);
    }
    for (auto& [number, device] : the_room().devices) {
        if (!device.gone && number != console.id && device.state == "joined") {
            room_sit(device, match, -1);
        }
    }
    room_device_send(console, RoomMessageWriter("made").number("match", match.number).finish());
}

void set_slot(PortRoomMatch& match, const PortJson& message) {
    const PortJson& given = json_member(message, "slot");
    // The range is tested on the double before the cast, which drops the fraction: -0.5 becomes
    // slot 0 and 7.9 slot 7, while -1 and 8 are turned away. Seats change only while the match is
    // in its lobby.
    if (match.state != "lobby" || given.kind != kJsonNumber || !(given.number > -1.0 && given.number < 8.0)) {
        return;
    }
    const int32_t     slot  = static_cast<int32_t>(given.number);
    PortRoomSeat&     seat  = match.seats[slot];
    const PortJson&   owner = json_member(message, "owner");
    // Without an owner the seat keeps its kind, so a message that only changes the race of a
    // player's seat takes the first branch with dev 0 and moves nobody.
    const std::string kind  = owner.kind == kJsonString ? owner.text : seat.kind;
    if (kind == "player") {
        const int32_t dev = json_int32_or(json_member(message, "dev"), 0);
        if (PortRoomDevice* device = dev > 0 ? room_device(static_cast<uint32_t>(dev)) : nullptr) {
            room_sit(*device, match, slot);
        }
    } else {
        // The player sitting here is unseated while the seat still names the device; the lines
        // below overwrite that number.
        if (seat.kind == "player") {
            if (PortRoomDevice* device = room_device(seat.device)) {
                room_unseat_device(*device);
            }
        }
        seat.kind   = kind;
        seat.device = 0;
    }
    if (const PortJson& race = json_member(message, "race"); race.kind == kJsonString) {
        seat.race = race.text;
    }
    if (const PortJson& handicap = json_member(message, "handicap"); handicap.kind == kJsonNumber) {
        seat.handicap = snap_handicap(json_int32_or(handicap, 100));
    }
    seat.team   = json_int32_or(json_member(message, "team"), seat.team);
    seat.colour = json_int32_or(json_member(message, "colour"), seat.colour);
}

// The match's settings, each member only when it is of its kind; "players" counts only beside "map".
void change_match(PortRoomMatch& match, const PortJson& message) {
    if (const PortJson& map = json_member(message, "map"); map.kind == kJsonString) {
        // The picture was of the old map; its starts stay until the next picture.
        if (map.text != match.map) {
            match.pic.clear();
        }
        match.map = map.text;
        if (const PortJson& name = json_member(message, "mapName"); name.kind == kJsonString) {
            match.map_name = name.text;
        }
        // A map sent without a player count keeps the count the match had.
        match.map_players = json_int32_or(json_member(message, "players"), match.map_players);
        for (int i = 0; i < kRoomSeats; ++i) {
            PortRoomSeat& seat = match.seats[i];
            // With 4 players, closed seats among 0 to 3 open again, and seats from 4 on lose their
            // player and close. This runs whenever a map is sent, even the same one, so a seat
            // closed by hand within the count opens too.
            if (i < match.map_players) {
                if (seat.kind == "closed") {
                    seat.kind = "open";
                }
                continue;
            }
            if (seat.kind == "player") {
                if (PortRoomDevice* device = room_device(seat.device)) {
                    room_unseat_device(*device);
                }
            }
            // Written after the unseating, so that the seat ends closed and without a device
            // whatever the unseating left in it.
            seat.kind   = "closed";
            seat.device = 0;
        }
    }
    if (const PortJson& type = json_member(message, "type"); type.kind == kJsonString) {
        match.type = type.text;
    }
    if (const PortJson& speed = json_member(message, "speed"); speed.kind == kJsonString) {
        match.speed = speed.text;
    }
    match.key     = json_int32_or(json_member(message, "key"), match.key);
    match.speed_n = json_int32_or(json_member(message, "speedN"), match.speed_n);
    if (const PortJson& rules = json_member(message, "rules"); rules.kind == kJsonString) {
        // Exactly "vantrell" turns the rules on; any other text turns them off, and a missing
        // member leaves them as they were.
        match.rules = rules.text == "vantrell";
    }
    if (const PortJson& mutators = json_member(message, "mutators"); mutators.kind == kJsonObject) {
        match.mutators = mutators_from_json(mutators);
    }
    if (const PortJson& mode = json_member(message, "mode"); mode.kind == kJsonString) {
        match.mode = mode.text;
    }
    if (const PortJson& name = json_member(message, "modeName"); name.kind == kJsonString) {
        match.mode_name = name.text;
    }
    if (const PortJson& settings = json_member(message, "modeSettings"); settings.kind == kJsonString) {
        match.mode_settings = settings.text;
    }
    match.mode_seed = json_int32_or(json_member(message, "modeSeed"), match.mode_seed);
    if (const PortJson& name = json_member(message, "name"); name.kind == kJsonString) {
        match.name = name.text;
    }
}

// The console's picture of the match's map, for pages: taken only for the map the match has now.
void publish_map_picture(PortRoomMatch& match, const PortJson& message) {
    const PortJson& map    = json_member(message, "map");
    const PortJson& starts = json_member(message, "starts");
    if (map.kind != kJsonString || map.text != match.map || starts.kind != kJsonArray) {
        return;
    }
    const std::vector<uint8_t> png = vqm_decode_base64(json_string_or(json_member(message, "png"), ""));
    // A picture that decodes to nothing leaves the last one and its starts in place.
    if (png.empty()) {
        return;
    }
    const std::string path = "/maps/" + std::to_string(match.number) + ".png";
    web_publish_bytes(path, "image/png", png);
    // A new address for each picture, so that browsers fetch it rather than keep the last one.
    ++match.pic_counter;
    // The counter is only in the address given to pages, not in the published path: for match 3
    // with the counter at 2, the bytes are at /maps/3.png and the address is /maps/3.png?v=2.
    match.pic        = path + "?v=" + std::to_string(match.pic_counter);
    match.pic_starts = json_write(starts);
}

// room_start_match gives an empty text on success and otherwise the reason, which goes back to the
// console. The asker is recorded before the attempt, so it stays set after a failed one too. Only
// a JSON true forces the start; the text "true" does not.
void start_match(PortRoomDevice& console, PortRoomMatch& match, const PortJson& message) {
    match.asker             = console.id;
    const PortJson&   force = json_member(message, "force");
    const std::string error = room_start_match(match, force.kind == kJsonBool && force.flag);
    if (!error.empty()) {
        room_device_send(console, RoomMessageWriter("error").text("text", error).finish());
    }
}

// The room's settings from the console's text. Only an object is taken: lanroom.json holding anything else
// would not read at the room's next start.
void replace_settings(const PortJson& message) {
    PortRoom&       room = the_room();
    const PortJson& raw  = json_member(message, "raw");
    PortJson        parsed;
    if (raw.kind == kJsonString && !raw.text.empty() && json_parse(std::string_view(raw.text), parsed) &&
        parsed.kind == kJsonObject) {
        json_move_assign(room.settings.json, parsed);
        // The host's text is kept as typed beside its parsed form, and a fault noted earlier no
        // longer applies once a text has parsed.
        room.settings.text = raw.text;
        room.settings.fault.clear();
        write_room_settings(room.settings, data_path(kRoomSettingsFile));
    }
    // This and the game files below run even when the text was refused, then from the settings
    // already held. An empty name leaves the room's name alone.
    if (const std::string name = room_setting_text(room.settings, "name", ""); !name.empty()) {
        room.name = name;
    }
    const auto game = plat::get_env("VANTRELL_GAME");
    serve_game_files(room.settings, game ? *game : std::string());
}

}  // namespace

bool room_is_console_command(std::string_view type) {
    for (std::string_view command : kCommands) {
        if (type == command) {
            return true;
        }
    }
    return false;
}

void room_console_command(PortRoomDevice& console, std::string_view type, const PortJson& message) {
    PortRoom&      room   = the_room();
    const int32_t  number = json_int32_or(json_member(message, "match"), 0);
    // The sign is tested before the cast, since -1 would turn into 4294967295. With no match
    // found, the commands that need one fall through every branch.
    PortRoomMatch* match  = number > 0 ? room_match(static_cast<uint32_t>(number)) : nullptr;
    if (type == "newmatch") {
        new_match(console, message);
    } else if (type == "match" && match != nullptr) {
        change_match(*match, message);
    } else if (type == "mappic" && match != nullptr) {
        publish_map_picture(*match, message);
    } else if (type == "start" && match != nullptr) {
        start_match(console, *match, message);
    } else if (type == "settings") {
        replace_settings(message);
    } else if (type == "slot" && match != nullptr) {
        set_slot(*match, message);
    } else if (type == "end" && match != nullptr) {
        room_end_match(*match, "the host ended it");
    } else if (type == "drop" && match != nullptr) {
        // A match that is starting or live is not dropped; "end" is the command for it. Its
        // players and relay are let go while the record still exists, and after the erase the
        // match pointer must not be used.
        if (match->state != "live" && match->state != "starting") {
            room_release_players(*match);
            room_close_relay(*match);
            room.matches.erase(match->number);
        }
    } else if (type == "remove") {
        const int32_t dev = json_int32_or(json_member(message, "dev"), 0);
        if (PortRoomDevice* device = dev > 0 ? room_device(static_cast<uint32_t>(dev)) : nullptr) {
            room_device_send(*device, room_bare_message("removed"));
            // Removed stays removed: a page whose seat plays on for its match has no way back to it.
            device->back_token.clear();
            room_device_leaves(*device, "the host removed them");
        }
    } else if (type == "password") {
        // Devices already in the room are not touched here.
        room.password = room_make_password(room_random());
        room_log("info", "The room has a new password.");
    } else if (type == "stop") {
        if (json_string_or(json_member(message, "when"), "") == "after") {
            room.stop_after_last = true;
            room_log("info", "The server stops after the last match; nobody new can join.");
        } else {
            // Any other "when", or none, stops at once instead of waiting for the last match.
            room.stop = true;
        }
    } else if (type == "run") {
        // Takes back a stop that waits for the last match, but not room.stop once that is set.
        room.open            = true;
        room.stop_after_last = false;
    }
    room.changed = true;
}
