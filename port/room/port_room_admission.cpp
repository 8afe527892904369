#include "port/room/port_room_admission.h"

#include <cstdio>
#include <string>
#include <utility>

#include "platform/ascii.h"
#include "platform/random.h"
#include "port/base/port_cp949.h"
#include "port/base/port_lan_logs.h"
#include "port/base/port_string.h"
#include "port/base/port_version.h"
#include "port/lan/port_link.h"
#include "port/room/port_room.h"
#include "port/room/port_room_children.h"
#include "port/room/port_room_handle.h"
#include "port/room/port_room_matches.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_websocket.h"

namespace {

// The states in which a device holds its name in the room.
bool holds_a_name(const std::string& state) {
    return state == "joined" || state == "lobby" || state == "playing" || state == "watching" ||
           state == "installing";
}

RoomRefusal refused(std::string why, std::string fix) {
    return RoomRefusal{true, std::move(why), std::move(fix)};
}

// The words of the join entry: how the device plays and on what.
std::string join_description(const PortRoomDevice& device) {
    if (!device.web) {
        return "with Vantrell installed, on " +
               (device.machine.empty() ? std::string("a PC") : device.machine);
    }
    static constexpr const char* kKinds[][2] = {
        {"windows", "a Windows PC"}, {"linux", "a Linux PC"}, {"arm", "an ARM computer"}, {"mac", "a Mac"},
        {"phone", "a phone"},        {"tablet", "a tablet"},
    };
    std::string description = "from a browser";
    for (const auto& kind : kKinds) {
        if (device.kind == kind[0]) {
            description += std::string(" on ") + kind[1];
        }
    }
    return description;
}

bool is_room_copy_peer(const PortRoomDevice& device) {
    return !device.web && is_loopback_address(net_peer_address(device.connection));
}

// A match's hidden copy: the first match, in number order, whose copy token it gives.
bool take_host_copy(PortRoomDevice& device, std::string_view token) {
    if (token.empty() || !is_room_copy_peer(device)) {
        return false;
    }
    for (auto& [number, match] : the_room().matches) {
        if (match.copy_token.empty() || !secrets_equal(token, match.copy_token)) {
            continue;
        }
        device.host_copy  = true;
        device.state      = "copy";
        device.match      = number;
        match.copy_device = device.id;
        bool watching     = false;
        for (uint32_t watcher : match.watchers) {
            watching = watching || watcher == device.id;
        }
        if (!watching) {
            match.watchers.push_back(device.id);
        }
        log_printf(kRoomLog, "match %u: its copy is in", number);
        room_device_send(device, RoomMessageWriter("welcome").number("you", device.id).finish());
        return true;
    }
    return false;
}

// A hidden seat copy the room started for a page: the first seat process whose token it gives.
bool take_stream_seat(PortRoomDevice& device, std::string_view token) {
    if (token.empty() || !is_room_copy_peer(device)) {
        return false;
    }
    for (PortSeatProcess& record : the_room().seat_processes) {
        if (record.token.empty() || !secrets_equal(token, record.token)) {
            continue;
        }
        device.stream_seat = true;
        device.state       = "stream";
        device.route       = "stream";
        record.seatDevice  = static_cast<int32_t>(device.id);
        log_printf(kRoomLog, "%s's seat on this machine is in", record.name.c_str());
        room_device_send(device, RoomMessageWriter("welcome").number("you", device.id).finish());
        return true;
    }
    return false;
}

// A game in a page's browser tab, through the page server's bridge: the active tab game whose token it
// gives, refused when it is of another build.
bool take_tab_game(PortRoomDevice& device, std::string_view token, const RoomHello& hello) {
    if (token.empty() || device.web) {
        return false;
    }
    for (PortSeatProcess& record : the_room().seat_processes) {
        if (!record.tab || !record.active || record.token.empty() || !secrets_equal(token, record.token)) {
            continue;
        }
        if (hello.version != room_version() || hello.sim != kRoomSimRevision) {
            const std::string version = room_device_text(hello.version);
            const std::string why     = "The game this room gives the browser is " + version +
                                    ", and the room plays " + room_version() + ".";
            const std::string fix =
                "The host's web/play folder is from another build of Vantrell; play streamed meanwhile.";
            log_printf(kRoomLog, "%s's seat in the browser refused: it is %s", record.name.c_str(),
                       version.c_str());
            room_log("bad", record.name + "'s game in the browser couldn't join: " + why,
                     {static_cast<uint32_t>(record.pageDevice)});
            room_device_send(device, RoomMessageWriter("refused").text("why", why).text("fix", fix).finish());
            if (const PortRoomDevice* page = room_device(static_cast<uint32_t>(record.pageDevice))) {
                room_device_send(*page,
                                 RoomMessageWriter("tabrefused").text("why", why).text("fix", fix).finish());
            }
            room_end_seat_process(record);
            return true;
        }
        if (PortRoomDevice* before = room_device(static_cast<uint32_t>(record.seatDevice));
            before != nullptr && before->id != device.id) {
            room_device_leaves(*before, "");
        }
        device.stream_seat = true;
        device.state       = "stream";
        device.route       = "tab";
        record.seatDevice  = static_cast<int32_t>(device.id);
        log_printf(kRoomLog, "%s's seat in the browser is in", record.name.c_str());
        room_device_send(device, RoomMessageWriter("welcome").number("you", device.id).finish());
        return true;
    }
    return false;
}

// A page that went while its seat on this machine played, back with the token its welcome gave it: the seat
// is its own again, with the place it had. Only a gone page's seat can be taken, by that page's name and
// token together, so a page never reaches the seat of another that is still here, nor one by a token of an
// earlier return (each welcome gives a new one, and the one used dies with the record it took).
bool take_back_hidden_seat(PortRoomDevice& device, std::string_view back) {
    PortRoom& room = the_room();
    if (!device.web || back.empty()) {
        return false;
    }
    for (PortSeatProcess& record : room.seat_processes) {
        if (record.tab || !seat_process_running(record)) {
            continue;
        }
        auto gone = room.devices.find(static_cast<uint32_t>(record.pageDevice));
        if (gone == room.devices.end() || gone->first == device.id || !gone->second.gone ||
            !gone->second.web || gone->second.back_token.empty()) {
            continue;
        }
        PortRoomDevice& old = gone->second;
        // The token is compared whole whatever the name, so that the time an answer takes tells nothing.
        const bool token = secrets_equal(back, old.back_token);
        if (!token || !plat::ascii_iequal(old.name, device.name)) {
            continue;
        }
        record.pageDevice = static_cast<int32_t>(device.id);
        device.state      = old.state;
        device.match      = old.match;
        device.race       = old.race;
        device.handicap   = old.handicap;
        // It plays through that seat, whatever route the page's hello named: a tab game beside it would
        // end the seat it came back to.
        device.route = "stream";
        for (auto& [number, match] : room.matches) {
            for (PortRoomSeat& seat : match.seats) {
                if (seat.kind == "player" && seat.device == old.id) {
                    seat.device = device.id;
                }
            }
            // The player whose copy makes the match's game is still the one the launches leave out.
            if (match.host == old.id) {
                match.host = device.id;
            }
        }
        old.back_token.clear();
        log_printf(kRoomLog, "%s's page is back, to the seat on this machine", device.name.c_str());
        room_log("info", device.name + " is back.", {device.id});
        return true;
    }
    return false;
}

void admit(PortRoomDevice& device, std::string_view back) {
    PortRoom& room = the_room();
    device.state   = "joined";
    // An earlier refused attempt of the same person from the same address has its answer now.
    for (auto& [number, other] : room.devices) {
        if (number != device.id && other.state == "refused" && other.name == device.name &&
            other.ip == device.ip) {
            room_device_leaves(other, "");
            other.state = "answered";
        }
    }
    room_log("join", device.name + " joined " + join_description(device) + ".", {device.id});
    RoomMessageWriter welcome("welcome");
    welcome.number("you", device.id);
    if (device.web) {
        device.files_token = room_make_token();
        web_add_files_token(device.files_token);
        device.back_token = room_make_token();
        welcome.text("files", "/files/" + device.files_token + "/").text("back", device.back_token);
    }
    room_device_send(device, welcome.finish());
    // A page back to its seat on this machine has its place already: no tab game, no other seat.
    if (!take_back_hidden_seat(device, back)) {
        if (device.web && device.route == "tab") {
            room_open_tab_game(device.id);
        }
        // A seat at the first match, in number order, that has an open one for it.
        for (auto& [number, match] : room.matches) {
            if (room_sit(device, match, -1)) {
                break;
            }
        }
    }
    room.changed = true;
}

std::string& announced_version() {
    static std::string version = kProgramVersionText;
    return version;
}

}  // namespace

const std::string& room_version() {
    return announced_version();
}
void set_room_version(std::string text) {
    announced_version() = std::move(text);
}

std::string room_device_text(std::string_view given) {
    return utf8_valid_text(given);
}

std::string room_device_name(std::string_view given) {
    // Whatever lies past the 24th kept byte, and the three a character begun there may still take, cannot
    // reach the cut name: cleaning only ever makes a text longer.
    std::string kept;
    for (const char c : given) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == '"' || b == '\\' || b == 0x7F) {
            continue;
        }
        kept.push_back(c);
        if (kept.size() >= kRoomNameBytes + 3) {
            break;
        }
    }
    std::string name = utf8_valid_text(kept);
    name.resize(utf8_cut_size(name, kRoomNameBytes));
    return name.empty() ? std::string("Player") : name;
}

std::string room_make_token() {
    uint32_t words[4] = {};
    if (!plat::system_random_bytes(words, sizeof words)) {
        // Without the kernel's source the room's own generator, seeded once from what the system had.
        for (uint32_t& word : words) {
            word = static_cast<uint32_t>(room_random()());
        }
    }
    char text[33] = {};
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
    return text;
}

RoomRefusal room_admission_check(const PortRoomDevice& device, std::string_view password) {
    const PortRoom&    room = the_room();
    const std::string& who  = device.machine.empty() ? device.name : device.machine;
    if (!room.open || room.stop_after_last) {
        return refused("The room is not taking anyone now.", "Ask the host to start the server.");
    }
    // The map's order is the device number's: the last match is the highest.
    const PortRoomDevice* namesake = nullptr;
    for (const auto& [number, other] : room.devices) {
        if (number != device.id && !other.gone && !other.admin && !other.host_copy && !other.stream_seat &&
            holds_a_name(other.state) && plat::ascii_iequal(other.name, device.name)) {
            namesake = &other;
        }
    }
    if (namesake != nullptr) {
        return refused(namesake->name + " is already here.", "Choose another name.");
    }
    if (room_asks_password(room.settings) && !secrets_equal(password, room.password)) {
        return refused(
            password.empty() ? "The room asks for its password." : "That is not the room's password.",
            "The host's console shows it, under Join This Room.");
    }
    // A page plays through a copy on the host's machine: what it runs itself does not matter.
    if (device.web) {
        return {};
    }
    if (device.version != room_version() || device.sim != kRoomSimRevision) {
        return refused(who + " has " + device.version + ", and the room plays " + room_version() +
                           ": the two compute the game differently.",
                       "The host's page offers the room's version to install.");
    }
    const std::string mod = room_setting_text(room.settings, "mod", "");
    if (device.mod != mod) {
        if (device.mod.empty()) {
            return refused("The room plays the mod " + mod + ", which " + who + " does not have on.",
                           "Activate it under Mods, then join.");
        }
        return refused("The mod " + device.mod + " is active on " + who + ".",
                       "Turn it off under Mods, then join.");
    }
    const std::string fp = room_setting_text(room.settings, "fp", "");
    if (!fp.empty() && !device.fp.empty() && device.fp != fp) {
        return refused(who + "'s game data is not the host's (fingerprint " + device.fp + ").",
                       "The host's page has the game data to install.");
    }
    return {};
}

void room_admit_device(PortRoomDevice& device, const PortJson& message) {
    // Admitted once; a refused device may try again.
    if (!device.state.empty() && device.state != "refused") {
        return;
    }
    PortRoom&       room  = the_room();
    const RoomHello hello = read_room_hello(message, device.web);
    device.name           = room_device_name(json_string_or(json_member(message, "name"), ""));
    device.machine        = room_device_text(hello.machine);
    device.os             = room_device_text(hello.os);
    device.arch           = room_device_text(hello.arch);
    device.version        = room_device_text(hello.version);
    device.fp             = room_device_text(hello.fp);
    device.mod            = room_device_text(hello.mod);
    device.rules          = room_device_text(hello.rules);
    device.browser        = room_device_text(hello.browser);
    device.sim            = hello.sim;
    device.route          = room_device_text(hello.route);
    device.kind           = room_device_text(hello.kind);
    device.hello_at       = room_now_ms();
    // A refusal's texts belong to the hello they answered.
    device.why.clear();
    device.fix.clear();

    // The console: the room's key, from this machine, over a link. Nothing else is asked of it.
    if (!room.key.empty() && !device.web && secrets_equal(hello.key, room.key) && is_room_copy_peer(device)) {
        device.admin         = true;
        device.state         = "joined";
        room.console_was_in  = true;
        room.console_left_at = 0;
        log_printf(kRoomLog, "the console is in");
        room_device_send(device,
                         RoomMessageWriter("welcome").number("you", device.id).flag("admin", true).finish());
        room.changed = true;
        return;
    }
    if (take_host_copy(device, hello.copy) || take_stream_seat(device, hello.stream) ||
        take_tab_game(device, hello.tab, hello)) {
        return;
    }
    const RoomRefusal refusal = room_admission_check(device, hello.password);
    if (refusal.refused) {
        device.state = "refused";
        device.why   = refusal.why;
        device.fix   = refusal.fix;
        room_log("bad", device.name + " couldn't join: " + refusal.why, {device.id});
        room_device_send(
            device, RoomMessageWriter("refused").text("why", refusal.why).text("fix", refusal.fix).finish());
        return;
    }
    admit(device, hello.back);
}

void room_dispatch_message(uint32_t number, std::string_view text) {
    PortRoomDevice* device = room_device(number);
    PortJson        message;
    if (device == nullptr || !json_parse(text, message)) {
        return;
    }
    const std::string type = room_message_type_of(message);
    if (type != "hello") {
        room_handle_message(number, type, message);
        return;
    }
    room_admit_device(*device, message);
    // Only a device the room took may send it large frames; a refused one stays at a fresh link's limit.
    if (!device->web && !device->state.empty() && device->state != "refused") {
        net_allow_large_frames(device->connection);
    }
}
