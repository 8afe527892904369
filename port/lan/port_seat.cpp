/*
 * Keeps this copy's one link to a room: it connects, says hello, sorts the room's frames and holds
 * what they said until the game asks for it. seat_poll has to be called regularly, for only there
 * are frames read, a closed link noticed and the frame status sent. Messages change the shared
 * seat record, and the seat_take functions hand over its waiting items and clear them. A
 * connection counts as joined only after the room's welcome. The mod label and the data
 * fingerprint that tell copies apart are made here too.
 */
#include "port/lan/port_seat.h"

#include <sys/utsname.h>

#include <cstdio>
#include <utility>

#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_translation.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_modlist.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"

constinit EventList<SeatRtcHeard, SeatRtcHeardPlace> seat_rtc_heard;
constinit EventList<SeatPolled, SeatPolledPlace>     seat_polled;

namespace {

PortSeatLink     seat;
PortSeatIdentity identity;

constexpr int32_t  kConnectTimeoutMs = 2000;
constexpr uint64_t kStatusEveryMs    = 2000;

void read_room();

void send_text(const std::string& text) {
    seat_send_frame(kSeatMessageFrame, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

const char* machine_arch() {
    struct utsname u {};
    if (::uname(&u) == 0) {
        const std::string m = u.machine;
        if (m == "aarch64" || m == "arm64") {
            return "arm64";
        }
    }
    return "x64";
}

// The role member of a child copy: the text after the first colon of the first role option that has one.
void add_role(std::string& hello) {
    const std::pair<const char*, const std::string*> roles[] = {
        {"copy", &identity.lan_copy}, {"stream", &identity.lan_stream}, {"tab", &identity.lan_tab}};
    for (const auto& [member, value] : roles) {
        const size_t colon = value->find(':');
        if (colon != std::string::npos) {
            // An option of 2:7:red gives 7:red. The return keeps it to one role, in the order
            // copy, stream, tab; an option without a colon is passed over.
            hello += ",\"" + std::string(member) + "\":" + json_quote(value->substr(colon + 1));
            return;
        }
    }
}

int32_t number_or_zero(const PortJson& message, const char* member) {
    return json_member(message, member).kind == kJsonNumber ? json_int32_or(json_member(message, member), 0)
                                                            : 0;
}

std::string translated_member(const PortJson& message, const char* member) {
    const std::string text = json_string_or(json_member(message, member), "");
    return text.empty() ? text : std::string(translate(text.c_str()));
}

void take_room_message(const std::vector<uint8_t>& payload) {
    PortJson message;
    if (!json_parse(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()),
                    message)) {
        return;
    }
    const std::string t = json_string_or(json_member(message, "t"), "");
    if (t == "room") {
        // A room message without a number in you leaves the device id alone, whereas a welcome
        // without one sets it to 0. It is read before the move below gives message away.
        if (json_member(message, "you").kind == kJsonNumber) {
            seat.device = json_int32_or(json_member(message, "you"), 0);
        }
        json_move_assign(seat.room_state, message);
    } else if (t == "ping") {
        send_text("{\"t\":\"pong\"}");
    } else if (t == "welcome") {
        seat.welcomed = true;
        seat.waiting  = false;
        seat.admin    = json_member(message, "admin").kind == kJsonBool && json_member(message, "admin").flag;
        seat.device   = number_or_zero(message, "you");
    } else if (t == "refused") {
        // The room closes the link itself once it has said why.
        seat.waiting     = false;
        // These outlast the closed link, so that seat_refusal can still be read; seat_leave clears
        // them, and so does the next seat_connect through it.
        seat.refusal_why = translated_member(message, "why");
        seat.refusal_fix = translated_member(message, "fix");
    } else if (t == "launch") {
        seat.launches.push_back(std::move(message));
    } else if (t == "follow") {
        seat.follow_match = number_or_zero(message, "match");
    } else if (t == "end") {
        seat.end = true;
    } else if (t == "made") {
        seat.made_match = number_or_zero(message, "match");
    } else if (t == "error") {
        seat.notices.push_back(translated_member(message, "text"));
    } else if (t == "removed") {
        seat.notices.emplace_back(translate("The host removed you from the room."));
    } else if (t == "closed") {
        seat.notices.emplace_back(translate("The room has closed."));
    } else if (t == "rtc") {
        // The event points at the local message, so a listener has to copy what it wants to keep.
        seat_rtc_heard.raise({&message});
    }
}

// Keeps the newest picture of a match and slot. A frame that is cut short or whose size does not
// fit its width and height changes nothing.
void store_match_picture(const std::vector<uint8_t>& payload) {
    PortLanReader    r(payload);
    PortMatchPicture p;
    r.u8();
    p.match             = r.u32();
    p.slot              = r.u8();
    p.player            = r.text();
    p.width             = r.u16();
    p.height            = r.u16();
    const uint32_t size = r.u32();
    p.rgb               = r.bytes(size);
    // A 160 by 120 picture must have 57600 bytes. The product is 64-bit because two 16-bit sides
    // times 3 can pass 32 bits.
    if (r.overflow() || uint64_t(size) != uint64_t(p.width) * p.height * 3) {
        return;
    }
    p.serial = ++seat.picture_serial;
    for (PortMatchPicture& kept : seat.pictures) {
        if (kept.match == p.match && kept.slot == p.slot) {
            kept = std::move(p);
            return;
        }
    }
    // The front entry goes, which is the match and slot that entered the list first; a renewed
    // picture keeps its place above and does not move to the back.
    if (seat.pictures.size() >= kSeatPicturesKept) {
        seat.pictures.erase(seat.pictures.begin());
    }
    seat.pictures.push_back(std::move(p));
}

// A name the room gives is one plain file name in lan/maps/: nothing that climbs out, hides or names a
// folder, and no control bytes.
bool safe_map_name(const std::string& name) {
    if (name.empty() || name[0] == '.' || name.find("..") != std::string::npos) {
        return false;
    }
    for (const char c : name) {
        // Without the cast, a signed char would make bytes from 128 up negative, and a name with
        // UTF-8 letters would be taken for one with control bytes.
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) {
            return false;
        }
    }
    return true;
}

void receive_room_map_file(const std::vector<uint8_t>& payload) {
    PortLanReader              r(payload);
    const std::string          name  = r.text();
    const uint32_t             size  = r.u32();
    const std::vector<uint8_t> bytes = r.bytes(size);
    if (r.overflow() || !safe_map_name(name)) {
        return;
    }
    const std::string folder = get_data_folder() + "lan/maps/";
    // With an empty data folder the path would be relative and end up in the working directory.
    if (get_data_folder().empty() || !plat::create_directories(folder)) {
        return;
    }
    const std::string path = folder + name;
    // Through a temporary name: a copy that ends mid-write never leaves half a map in place of the old one.
    if (plat::write_file_atomic(path, bytes.data(), bytes.size())) {
        seat.last_map_file = path;
    }
}

}  // namespace

// Has to come before seat_connect, whose hello is built from it; a later change reaches a room
// only with the next hello.
void seat_set_identity(const PortSeatIdentity& given) {
    identity = given;
}

const PortSeatIdentity& seat_identity() {
    return identity;
}

namespace {
bool match_made = false;
}  // namespace

bool seat_match_made() {
    return match_made;
}

void seat_set_match_made(bool made) {
    match_made = made;
}

std::string seat_player_name() {
    for (const std::string* name :
         {&identity.lan_name, &identity.profile_name, &identity.local_player_name}) {
        if (!name->empty()) {
            return *name;
        }
    }
    return "Player";
}

// Gives name and version, as in Alpha 1.2, or the name alone when there is no version. No active
// mod and a built-in one both give an empty label, which matches a room that plays without a mod.
std::string active_mod_label() {
    const PortModList& mods  = mod_list();
    const int          index = active_mod_index();
    if (index < 0 || static_cast<size_t>(index) >= mods.mods.size()) {
        return {};
    }
    const PortMod& mod = mods.mods[static_cast<size_t>(index)];
    if (mod.builtin) {
        return {};
    }
    return mod.version.empty() ? mod.name : mod.name + " " + mod.version;
}

std::string compute_game_data_fingerprint() {
    static constexpr const char* kFiles[] = {
        "arr\\units.dat",        "arr\\weapons.dat",     "arr\\flingy.dat",   "arr\\sprites.dat",
        "arr\\images.dat",       "arr\\upgrades.dat",    "arr\\techdata.dat", "arr\\orders.dat",
        "arr\\sfxdata.dat",      "arr\\portdata.dat",    "arr\\mapdata.dat",  "scripts\\iscript.bin",
        "scripts\\aiscript.bin", "scripts\\zrscript.bin"};
    // Our own start value: every copy that shares rooms must use this one.
    uint64_t   hash = 0x56414E5452454C4CULL;
    // Xor before multiply, as FNV-1a does, so the order of the bytes counts, and with it the order
    // of kFiles.
    const auto add  = [&](const uint8_t* bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            hash ^= bytes[i];
            hash *= 0x100000001B3ULL;
        }
    };
    for (const char* name : kFiles) {
        std::vector<uint8_t> bytes;
        if (!kovel_file_read_whole(name, &bytes)) {
            // A file that cannot be read puts in its name instead, so that it does not count as an
            // empty file, which puts in eight zero bytes.
            add(reinterpret_cast<const uint8_t*>(name), std::char_traits<char>::length(name));
            continue;
        }
        // The length goes ahead of the contents, so bytes moved from the end of one file to the
        // start of the next change what is hashed. Written by shifts, 300 is 2C 01 and six zero
        // bytes on any machine.
        const uint64_t count = static_cast<uint32_t>(bytes.size());
        uint8_t        le[8];
        for (int i = 0; i < 8; ++i) {
            le[i] = static_cast<uint8_t>(count >> (8 * i));
        }
        add(le, sizeof le);
        add(bytes.data(), bytes.size());
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<uint32_t>(hash ^ (hash >> 32)));
    return text;
}

// Computed at the first call, which reads the files, and kept for the life of the process: data
// changed later is not seen.
const std::string& game_data_fingerprint() {
    static const std::string fingerprint = compute_game_data_fingerprint();
    return fingerprint;
}

// Put together by hand: json_quote covers the values, so a quote in a name cannot break the text,
// and sim goes in as a bare number. An empty password or key is still sent.
std::string seat_hello_text(const std::string& password, const std::string& key) {
    std::string hello = "{\"t\":\"hello\"";
    const auto  text  = [&](const char* member, const std::string& value) {
        hello += ",\"" + std::string(member) + "\":" + json_quote(value);
    };
    text("name", seat_player_name());
    text("machine", host_name());
    text("os", "Linux");
    text("arch", machine_arch());
    text("kind", "linux");
    text("route", "install");
    text("version", kSeatVersion);
    hello += ",\"sim\":" + std::to_string(kSeatSimRevision);
    text("fp", game_data_fingerprint());
    text("mod", active_mod_label());
    text("password", password);
    text("key", key);
    add_role(hello);
    return hello + "}";
}

// True means only that a connection was begun and the hello handed to it; welcome or refusal comes
// later through seat_poll. The earlier room is left even when the new address turns out unusable.
bool seat_connect(const std::string& address, int32_t port, const std::string& password,
                  const std::string& key) {
    seat_leave();
    uint32_t ip = 0;
    if (!parse_ipv4(address.c_str(), ip)) {
        return false;
    }
    const uint16_t to = port <= 0 || port > 65535 ? lan_port() : static_cast<uint16_t>(port);
    const int32_t  id = net_connect(ip, to, kConnectTimeoutMs);
    if (id < 0) {
        return false;
    }
    seat.connection   = id;
    seat.room_address = address;
    seat.waiting      = true;
    // A new room has heard nothing of the game yet: the frame reported to an earlier one is news to it.
    seat.status_sent = 0;
    seat.status_at   = 0;
    send_text(seat_hello_text(password, key));
    return true;
}

void seat_leave() {
    if (seat.connection >= 0) {
        // Sent before the close, while there is still a connection to carry it.
        send_text("{\"t\":\"leave\"}");
        net_close(seat.connection);
    }
    seat.connection = -1;
    seat.welcomed = seat.admin = seat.waiting = seat.lost = false;
    // The pictures were of that room's matches: another room numbers its own matches from 1 again. The
    // serial runs on, so that a picture of the next room is never taken for one already shown.
    seat.pictures.clear();
    seat.refusal_why.clear();
    seat.refusal_fix.clear();
    seat.room_state = PortJson{};
    seat.device     = 0;
    seat.launches.clear();
}

void seat_poll() {
    // Frames are read first, so the listeners hear the state after them. The event is raised on
    // every poll, connected or not.
    read_room();
    seat_polled.raise({seat_is_connected()});
}

namespace {

void read_room() {
    if (seat.connection < 0) {
        return;
    }
    net_poll();
    uint8_t              type = 0;
    std::vector<uint8_t> payload;
    // The connection is tested again on each round, since a listener called for a message may
    // leave the room.
    while (seat.connection >= 0 && net_read_frame(seat.connection, type, payload)) {
        if (type == kSeatMessageFrame) {
            take_room_message(payload);
        } else if (type == kSeatMapFrame) {
            receive_room_map_file(payload);
        } else if (type == kSeatFeedFrame) {
            if (!payload.empty() && payload[0] == kSeatPictureKind) {
                store_match_picture(payload);
            } else {
                seat.feed.push_back(std::move(payload));
                payload = {};
            }
        }
    }
    // Tested only after the reading, so a refusal or closing notice that came before the close is
    // still taken.
    if (!net_is_open(seat.connection)) {
        net_close(seat.connection);
        seat.connection = -1;
        // Has to precede the next line, which clears welcomed: a link that ends before the welcome
        // is a failed or refused join, not a lost room.
        seat.lost       = seat.welcomed;
        seat.waiting = seat.admin = seat.welcomed = false;
        return;
    }
    const uint64_t now = plat::tick_count_ms();
    // At most one status in 2 s, and none while the frame stands still: if 100, 124 and 148 are
    // set in that time, only 148 is sent.
    if (seat.status_frame != seat.status_sent && now - seat.status_at >= kStatusEveryMs) {
        send_text("{\"t\":\"status\",\"frame\":" + std::to_string(seat.status_frame) + "}");
        seat.status_sent = seat.status_frame;
        seat.status_at   = now;
    }
}

}  // namespace

void seat_send_frame(uint8_t type, const uint8_t* payload, size_t n) {
    if (seat.connection >= 0) {
        net_send_frame(seat.connection, type, payload, n);
    }
}

void seat_send_json(const std::string& text) {
    send_text(text);
}

void seat_send_result(const std::string& text) {
    // Equal values keep read_room from sending a status until a frame other than 0 is set.
    seat.status_frame = 0;
    seat.status_sent  = 0;
    seat_send_json("{\"t\":\"result\",\"text\":" + json_quote(text) + "}");
}

void seat_set_status_frame(uint32_t frame) {
    seat.status_frame = frame;
}

bool seat_is_connected() {
    return seat.connection >= 0 && seat.welcomed;
}
bool seat_is_waiting() {
    return seat.connection >= 0 && seat.waiting;
}
bool seat_is_admin() {
    return seat.welcomed && seat.admin;
}
int32_t seat_device_id() {
    return seat.device;
}
bool seat_lost_room() {
    return seat.lost;
}
const std::string& seat_room_address() {
    return seat.room_address;
}
const PortJson& room_state_json() {
    return seat.room_state;
}

const std::string& seat_refusal(std::string* fix) {
    if (fix != nullptr) {
        *fix = seat.refusal_fix;
    }
    return seat.refusal_why;
}

std::vector<std::string> seat_take_notices() {
    return std::exchange(seat.notices, {});
}

bool seat_take_launch(PortJson& out) {
    if (seat.launches.empty()) {
        return false;
    }
    json_move_assign(out, seat.launches.front());
    seat.launches.erase(seat.launches.begin());
    return true;
}

bool seat_take_feed_block(std::vector<uint8_t>& out) {
    if (seat.feed.empty()) {
        return false;
    }
    out = std::move(seat.feed.front());
    seat.feed.erase(seat.feed.begin());
    return true;
}

bool seat_take_end() {
    return std::exchange(seat.end, false);
}
// Gives 0 when no match was made since the last call; of several only the newest is kept.
int32_t seat_take_made_match() {
    return std::exchange(seat.made_match, 0);
}
int32_t seat_followed_match() {
    return seat.follow_match;
}
void seat_clear_follow() {
    seat.follow_match = 0;
}

// This is the live list, which seat_poll and seat_leave change: do not hold references into it
// across them.
const std::vector<PortMatchPicture>& seat_match_pictures() {
    return seat.pictures;
}
const std::string& seat_last_map_file() {
    return seat.last_map_file;
}
