/*
 * Turns the room's state into the texts it sends out: JSON messages for devices and the body of
 * the discovery answer. A small writer appends members straight to one string, and nested objects
 * and arrays get writers of their own on that same string, so the order of the calls is the order
 * of the text. A full message is put together from three shared parts with the device's own
 * number, and an admin's extra members, set between them. The shared parts are made at the first
 * device of a push that needs them and reused for the rest. Functions here read the_room() as it
 * stands at the call, so a text is a snapshot.
 */
#include "port/room/port_room_documents.h"

#include <algorithm>
#include <cstdio>

#include "port/base/port_json.h"
#include "port/data/port_mutators.h"
#include "port/data/port_vqm_convert.h"
#include "port/lan/port_discovery.h"
#include "port/lan/port_relay.h"
#include "port/room/port_room.h"
#include "port/room/port_room_admission.h"
#include "port/room/port_room_follow.h"
#include "port/room/port_room_matches.h"
#include "port/room/port_room_web.h"

namespace {

// One JSON object or array written straight into the text: each member or element after the first is
// preceded by a comma, and a member's name is quoted.
class JsonText {
public:
    // Not first: what it writes follows members written before it, elsewhere.
    explicit JsonText(std::string& out, bool first = true) : out_(out), first_(first) {}
    // The next member's or element's name and the bracket its own object or array opens with; that one is
    // written by a JsonText of its own and closed by its bracket.
    JsonText& begin(std::string_view name, char bracket) {
        // Only the parent's comma and name are handled here. The inner writer starts with its own
        // first-member flag, so its first member gets no comma, while the parent remembers that it
        // has written one. The caller appends the closing bracket before the parent writes again.
        next(name);
        out_ += bracket;
        return *this;
    }
    // Starts the next member ("name":) or, with no name, the next element.
    JsonText& next(std::string_view name = {}) {
        // Three elements 4, 7 and 9 come out as 4,7,9: the comma is written before an element, so
        // none is left over at the end.
        if (!first_) {
            out_ += ',';
        }
        first_ = false;
        if (!name.empty()) {
            // The name is not escaped, so it has to be plain text without quotes or backslashes,
            // like the literals used below.
            out_ += '"';
            out_ += name;
            out_ += "\":";
        }
        return *this;
    }
    JsonText& text(std::string_view name, std::string_view value) {
        next(name);
        out_ += json_quote(value);
        return *this;
    }
    // The 64-bit parameter takes both int32_t and uint32_t members without changing their value.
    JsonText& whole(std::string_view name, int64_t value) {
        next(name);
        out_ += std::to_string(value);
        return *this;
    }
    JsonText& flag(std::string_view name, bool value) {
        next(name);
        out_ += json_bool_text(value);
        return *this;
    }
    JsonText& real(std::string_view name, double value) {
        next(name);
        out_ += json_number_text(value);
        return *this;
    }
    // JSON text written elsewhere, inserted as it is.
    JsonText& raw(std::string_view name, std::string_view json) {
        // Nothing is checked here: the text must be one complete JSON value, or the document
        // around it no longer parses.
        next(name);
        out_ += json;
        return *this;
    }

private:
    // Shared with the writers of the nested objects and with the code that appends brackets by
    // hand, so the string must outlive them all.
    std::string& out_;
    bool         first_ = true;
};

// Turns two millisecond times into seconds. A start later than the end gives 0, because the
// unsigned subtraction would otherwise wrap to a huge number. From 1000 to 2600 is 1.6, which
// real() then writes as 2.
double seconds_between(uint64_t from, uint64_t to) {
    return to >= from ? static_cast<double>(to - from) / 1000.0 : 0.0;
}

// The part of a path after its last "\" or "/".
std::string_view file_part(std::string_view path) {
    const size_t cut = path.find_last_of("\\/");
    // Without a separator the whole path is the file name; with one at the very end the result is
    // empty.
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// A JSON text kept to be inserted as it is, or null when it is not one, so that one bad text cannot break
// the whole document.
std::string_view json_or_null(std::string_view text) {
    PortJson parsed;
    return json_parse(text, parsed) ? text : std::string_view("null");
}

// An "answered" record is an old refused attempt of someone whose later attempt got in: that one counts.
bool is_person(const PortRoomDevice& device) {
    return !device.gone && !device.state.empty() && device.state != "refused" && device.state != "answered" &&
           !device.admin && !device_run_by_room(device);
}

// Counts by the state text, so a match that is being set up or has ended does not count, even
// though it is still in the map.
uint32_t live_matches() {
    uint32_t live = 0;
    for (const auto& [number, match] : the_room().matches) {
        live += match.state == "live" ? 1 : 0;
    }
    return live;
}

std::string setting(std::string_view key, std::string_view fallback) {
    return room_setting_text(the_room().settings, key, fallback);
}

void write_seat(JsonText& json, std::string& out, const PortRoomSeat& seat) {
    // The device is looked up only for a player's seat. When it is found, race, handicap,
    // readiness and name come from the device, as the player's own choice; otherwise the seat's
    // stored race and handicap are shown, with no name and not ready.
    const PortRoomDevice* player = seat.kind == "player" ? room_device(seat.device) : nullptr;
    json.begin({}, '{');
    JsonText object(out);
    object.text("owner", seat.kind).whole("dev", seat.device);
    object.text("race", player != nullptr ? player->race : seat.race);
    object.whole("handicap", player != nullptr ? player->handicap : seat.handicap);
    object.whole("colour", seat.colour).whole("team", seat.team);
    object.flag("ready", player != nullptr && player->ready);
    object.text("name", player != nullptr ? std::string_view(player->name) : std::string_view(""));
    out += '}';
}

// Writes the newest entries first and closes the array that the caller opened. With 100 entries
// and a limit of 60, k runs from 0 to 59 and reads the indexes 99 down to 40.
void write_log(std::string& out, uint64_t now) {
    const auto&  log   = the_room().log;
    const size_t shown = std::min(log.size(), kRoomShownLogEntries);
    JsonText     list(out);
    for (size_t k = 0; k < shown; ++k) {
        const PortRoomLogEntry& entry = log[log.size() - 1 - k];
        list.begin({}, '{');
        JsonText object(out);
        object.real("ago", seconds_between(entry.time, now));
        object.text("kind", entry.kind).text("text", entry.text).begin("devs", '[');
        JsonText devices(out);
        for (uint32_t number : entry.devices) {
            devices.whole({}, number);
        }
        // Closes the list of device numbers and then the entry's object.
        out += "]}";
    }
    out += ']';
}

// The members the public and the full message share up to "game".
void write_room_heading(JsonText& json, bool full) {
    const PortRoom& room = the_room();
    json.text("name", room.name).text("machine", room.machine).text("address", room.address);
    // The port and, further down, the sim revision go only into the full message. They are tested
    // in place rather than added at the end, which keeps the members in their fixed order.
    if (full) {
        json.whole("port", room.port);
    }
    json.whole("web", room.page_port).text("version", room_version());
    if (full) {
        json.whole("sim", kRoomSimRevision);
    }
    json.text("game", setting("game", "Ashen Rim"));
}

// What a push sends every admitted device alike, written once for all of them: with a room of hundreds
// of pages, writing each device's whole list again for every one of them held the room's pass for a long
// while at every push.
void make_push_parts(RoomPushParts& parts, uint64_t now) {
    // The three parts are fragments, not JSON by themselves: the head opens the object and leaves
    // it open, the middle and the tail each start with a comma, and the tail ends with the brace
    // that closes the head's.
    const PortRoom& room = the_room();
    // Later devices of the same push see this flag and reuse the parts, so a RoomPushParts must
    // not be kept for the next push, which would then send old state.
    parts.made           = true;
    parts.head.assign(1, '{');
    JsonText json(parts.head);
    json.text("t", "room");
    write_room_heading(json, true);
    json.text("rules", setting("rules", "classic"));
    json.flag("running", room.open).flag("stopAfter", room.stop_after_last);
    json.real("up", seconds_between(room.started_at, now));
    json.flag("password", room_asks_password(room.settings)).whole("people", room_people());
    json.whole("live", live_matches()).flag("play", web_play_available());
    json.flag("files", room_offers_files(room.settings));
    parts.middle.clear();
    // The writer is told that it is not first because "you" comes before this part in the finished
    // message.
    JsonText middle(parts.middle, false);
    middle.whole("delay", room_watch_delay(room.settings))
        .flag("watching", room_watching_allowed(room.settings));
    std::string& out = parts.tail;
    out.clear();
    out.reserve(16384);
    JsonText tail(out, false);
    tail.begin("devices", '[');
    JsonText devices(out);
    for (const auto& [number, device] : room.devices) {
        // A device that has gone drops out of the list unless it was refused, so that the refusal
        // and its reason can still be seen. Devices with an unanswered hello and copies run by the
        // room are left out.
        const bool listed = !device.state.empty() && !device_run_by_room(device) &&
                            (!device.gone || device.state == "refused");
        if (listed) {
            devices.raw({}, room_device_json(device, now));
        }
    }
    out += ']';
    tail.begin("matches", '[');
    JsonText matches(out);
    for (const auto& [number, match] : room.matches) {
        matches.raw({}, room_match_json(match, now));
    }
    out += ']';
    tail.begin("log", '[');
    write_log(out, now);
    out += '}';
}

// Joins the shared parts around what differs by device. For device 7 the text is the head, then
// ,"you":7, the middle, an admin's members if it is one, and the tail.
std::string full_json(const PortRoomDevice& you, const RoomPushParts& parts) {
    const PortRoom& room = the_room();
    std::string     out;
    out.reserve(parts.head.size() + parts.middle.size() + parts.tail.size() + 64 +
                (you.admin ? room.password.size() + room.settings.text.size() + 128 : 0));
    out += parts.head;
    JsonText json(out, false);
    json.whole("you", you.id);
    out += parts.middle;
    // The password's text and the whole settings reach admins only; other devices learn just
    // whether a password is asked for.
    if (you.admin) {
        json.text("passwordText", room.password).raw("settings", room.settings.text);
        json.begin("load", '{');
        JsonText load(out);
        // Figures are written as whole numbers, so the load is sent in tenths of a percent to keep
        // one decimal: 12.3 becomes 123.
        load.real("cpu", room.load.busy_percent * 10.0);
        load.real("mem", room.load.memory_used).real("memTotal", room.load.memory_total);
        out += '}';
    }
    out += parts.tail;
    return out;
}

}  // namespace

std::string json_bool_text(bool flag) {
    return flag ? "true" : "false";
}

std::string json_number_text(double number) {
    char text[64];
    // This format writes no exponent and no decimal point, so the text does not depend on the
    // locale's decimal sign. A text longer than 63 characters would be cut to fit.
    std::snprintf(text, sizeof text, "%.0f", number);
    return text;
}

int32_t room_watch_delay(const RoomSettings& settings) {
    // The fallback matches none of the tests below and so ends at the final 10, as does an
    // unlisted text such as "2 min".
    const std::string delay = room_setting_text(settings, "delay", "10 s");
    if (delay == "5 s") {
        return 5;
    }
    if (delay == "30 s") {
        return 30;
    }
    if (delay == "1 min") {
        return 60;
    }
    return 10;
}

bool room_watching_allowed(const RoomSettings& settings) {
    // The fallback differs from "Nobody", so watching is allowed when the fallback applies.
    return room_setting_text(settings, "watch", "Anyone in the room") != "Nobody";
}

uint32_t room_people() {
    uint32_t people = 0;
    for (const auto& [number, device] : the_room().devices) {
        people += is_person(device) ? 1 : 0;
    }
    return people;
}

std::string room_device_json(const PortRoomDevice& device, uint64_t now) {
    std::string out;
    out.reserve(512);
    out += '{';
    JsonText json(out);
    json.whole("id", device.id).text("name", device.name).text("machine", device.machine);
    json.text("os", device.os)
        .text("arch", device.arch)
        .text("kind", device.kind)
        .text("route", device.route);
    json.text("state", device.state).whole("match", device.match).text("version", device.version);
    json.whole("sim", device.sim).text("mod", device.mod).text("fp", device.fp).text("ip", device.ip);
    json.text("browser", device.browser).text("page", device.page).whole("rtt", device.rtt);
    json.real("in", seconds_between(device.hello_at, now)).flag("ready", device.ready);
    json.text("race", device.race).whole("handicap", device.handicap).flag("admin", device.admin);
    json.whole("frame", device.frame);
    // Both members are left out when there is no reason, so a reader has to take their absence as
    // nothing being wrong.
    if (!device.why.empty()) {
        json.text("why", device.why).text("fix", device.fix);
    }
    // A page's "seat" and "stream" come from its seat process.
    if (const PortSeatProcess* record = device.web ? seat_process_of_page(device.id) : nullptr) {
        // True once the process has a device number of its own. A page without a seat process gets
        // neither member, which differs from "seat" being false.
        json.flag("seat", record->seatDevice != 0);
        if (!record->stats.empty()) {
            json.raw("stream", record->stats);
        }
    }
    out += '}';
    return out;
}

std::string room_match_json(const PortRoomMatch& match, uint64_t now) {
    std::string out;
    out.reserve(4096);
    out += '{';
    JsonText json(out);
    json.whole("id", match.number).text("name", match.name).text("state", match.state);
    // The map is sent twice, as the stored path and as the bare file name after its last
    // separator.
    json.text("map", match.map).text("mapFile", file_part(match.map)).text("mapName", match.map_name);
    json.text("type", match.type).whole("key", match.key).text("speed", match.speed);
    json.whole("speedN", match.speed_n).text("rules", match.rules ? "vantrell" : "classic");
    json.raw("mutators", mutators_to_json(match.mutators)).text("mode", match.mode);
    json.text("modeName", match.mode_name).text("modeSettings", match.mode_settings);
    json.whole("modeSeed", match.mode_seed).whole("mapPlayers", match.map_players);
    // Without a picture neither member is written. The start positions are kept as text, so they
    // are parsed first, and a malformed text becomes null.
    if (!match.pic.empty()) {
        json.text("pic", match.pic).raw("picStarts", json_or_null(match.pic_starts));
    }
    json.begin("seats", '[');
    JsonText seats(out);
    for (const PortRoomSeat& seat : match.seats) {
        // The array's writer supplies the comma between seats, while the seat's own members go
        // straight to the text.
        write_seat(seats, out, seat);
    }
    out += ']';
    json.begin("watchers", '[');
    JsonText watchers(out);
    for (uint32_t number : match.watchers) {
        const PortRoomDevice* watcher = room_device(number);
        // The room's own copy is not shown as a watcher. A number whose device is no longer known
        // passes this test and is listed as it is.
        if (watcher != nullptr && watcher->host_copy) {
            continue;
        }
        // A page's seat copy watches for the page: the page is the one shown.
        const PortSeatProcess* record =
            watcher != nullptr && watcher->stream_seat ? seat_process_of_copy(number) : nullptr;
        // If copy 12 watches for page 5, the list shows 5.
        watchers.whole({}, record != nullptr ? static_cast<uint32_t>(record->pageDevice) : number);
    }
    out += ']';
    json.begin("chat", '[');
    JsonText     chat(out);
    // Of 50 lines the last 40 are shown, from index 10 on and oldest first. The comparison keeps
    // the subtraction from wrapping when there are fewer.
    const size_t from = match.chat.size() > kRoomShownChatLines ? match.chat.size() - kRoomShownChatLines : 0;
    for (size_t k = from; k < match.chat.size(); ++k) {
        chat.begin({}, '[');
        out += json_quote(match.chat[k].first);
        out += ',';
        out += json_quote(match.chat[k].second);
        out += ']';
    }
    out += ']';
    int32_t frame = 0;
    for (const PortRoomSeat& seat : match.seats) {
        const PortRoomDevice* player = seat.kind == "player" ? room_device(seat.device) : nullptr;
        // Only players still in this match count, because a device that has moved on reports the
        // frame of another game. The furthest of them gives the match's frame, or 0 when none is
        // left.
        if (player != nullptr && player->match == match.number) {
            frame = std::max(frame, player->frame);
        }
    }
    json.whole("frame", frame);
    // A match that never went live has no "since". Once it has ended the time stands still: live
    // at 10000 and ended at 70000 stays 60 however late it is asked.
    if (match.live_at != 0) {
        json.real("since", seconds_between(match.live_at, match.ended_at != 0 ? match.ended_at : now));
    }
    // Hash counts and round trips come from the match's relay, so both members are missing while
    // it has none.
    if (match.relay) {
        json.begin("hashes", '{');
        JsonText hashes(out);
        hashes.whole("agreed", match.relay->agreed_count).whole("differed", match.relay->differed_count);
        out += '}';
        json.begin("rtt", '[');
        JsonText players(out);
        for (const PortRelayListedPlayer& player : relay_player_list(*match.relay)) {
            players.begin({}, '[');
            out += json_quote(player.name);
            out += ',';
            out += std::to_string(player.round_trip);
            out += ',';
            out += json_bool_text(player.waiting);
            out += ']';
        }
        out += ']';
    }
    if (!match.result.empty()) {
        json.text("result", match.result);
    }
    // Any one of the three is enough, so the counts stay visible after the copy has left; "in"
    // then turns false.
    if (match.copy_started != 0 || match.copy_agreed != 0 || match.copy_differed != 0) {
        json.begin("copy", '{');
        JsonText copy(out);
        copy.flag("in", match.copy_device != 0 && room_device(match.copy_device) != nullptr);
        copy.whole("agreed", match.copy_agreed).whole("differed", match.copy_differed);
        out += '}';
    }
    // These are the counts of ordinary watchers, kept apart from the room's own copy above;
    // check_watch_hashes raises both.
    if (match.watch_agreed != 0 || match.watch_differed != 0) {
        json.begin("watchHashes", '{');
        JsonText hashes(out);
        hashes.whole("agreed", match.watch_agreed).whole("differed", match.watch_differed);
        out += '}';
    }
    if (!match.replay_path.empty()) {
        // Only the file name is sent, not the folder it lies in.
        json.text("replay", file_part(match.replay_path));
    }
    out += '}';
    return out;
}

// Written for devices that are not admitted, so people appear only by name, kind and route, and
// matches, log and settings are left out. Here "running" is already false while the room waits to
// stop after its last match, a state the full message gives separately as "stopAfter".
std::string room_public_json() {
    const PortRoom& room = the_room();
    std::string     out  = "{";
    JsonText        json(out);
    json.text("t", "room").flag("public", true);
    write_room_heading(json, false);
    json.flag("running", room.open && !room.stop_after_last)
        .flag("password", room_asks_password(room.settings));
    json.flag("play", web_play_available()).flag("files", room_offers_files(room.settings));
    json.begin("devices", '[');
    JsonText devices(out);
    for (const auto& [number, device] : room.devices) {
        if (is_person(device)) {
            devices.begin({}, '{');
            JsonText object(out);
            object.text("name", device.name).text("kind", device.kind).text("route", device.route);
            out += '}';
        }
    }
    out += "]}";
    return out;
}

std::string room_full_json(uint32_t number) {
    // A single message has nothing to share, so its parts are thrown away afterwards.
    RoomPushParts parts;
    return room_full_json(number, parts);
}

std::string room_full_json(uint32_t number, RoomPushParts& parts) {
    const PortRoomDevice* device = room_device(number);
    if (device == nullptr) {
        return {};
    }
    // An empty state means the hello is not answered yet. The public text is also made once per
    // push and shared.
    if (device->state.empty()) {
        if (!parts.made_public) {
            parts.public_text = room_public_json();
            parts.made_public = true;
        }
        return parts.public_text;
    }
    if (!parts.made) {
        // The clock is read once for the push, so its durations are all measured from the same
        // moment.
        make_push_parts(parts, room_now_ms());
    }
    return full_json(*device, parts);
}

std::vector<uint8_t> room_discovery_body() {
    const PortRoom& room = the_room();
    // The length must be given because the second byte is a NUL, at which a plain literal would
    // end. The fourth byte is already the object's opening brace.
    std::string     out  = std::string("\x02\x00\x02{", 4);
    JsonText        json(out);
    json.text("name", room.name).text("machine", room.machine).whole("port", room.port);
    json.whole("web", room.page_port).text("version", room_version()).whole("sim", kRoomSimRevision);
    json.text("fp", setting("fp", ""))
        .text("mod", setting("mod", ""))
        .text("game", setting("game", "Ashen Rim"));
    json.text("rules", setting("rules", "classic")).whole("people", room_people());
    json.whole("matches", live_matches()).flag("password", room_asks_password(room.settings));
    json.flag("cup", false);
    out += '}';
    // Added as a single character, so it becomes part of the string's size and is copied into the
    // body with the rest.
    out += '\0';
    return std::vector<uint8_t>(out.begin(), out.end());
}

void update_discovery_answer() {
    const PortRoom& room = the_room();
    // The body is a snapshot: people, matches or settings that change later are announced only
    // after the next call.
    discovery_set_answer(room.open && !room.stop_after_last ? room_discovery_body() : std::vector<uint8_t>());
}

std::vector<uint8_t> decode_base64(std::string_view text) {
    return vqm_decode_base64(text);
}
