// Feeds hellos to the room's message dispatch as a device's first messages: the input's first byte sets up
// the room (its password, mod, fingerprint, whether it is open, a player named "Ann" in it) and the device (a
// page or a link); the rest is either the whole message text, mutated, or the name of an otherwise right
// hello, with every byte of it kept. No hello may crash the room, leave a text it stores that is not valid
// UTF-8 or a name past 24 bytes, or get a device in that one of the checks would have kept out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "port/base/port_cp949.h"
#include "port/base/port_json.h"
#include "port/room/port_room.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_websocket.h"

namespace {

void must(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "room_hello_fuzz: %s\n", what);
        std::abort();
    }
}

bool valid(const std::string& text) {
    return utf8_valid_text(text) == text;
}

// The name's bytes inside a right hello: only what JSON cannot hold raw is escaped.
std::string hello_named(std::string_view name) {
    std::string text = R"({"t":"hello","name":")";
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || c == '"' || c == '\\') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", b);
            text += escape;
        } else {
            text += c;
        }
    }
    return text + R"(","version":"Vantrell-v0.7.3-beta","sim":24,"password":"pw"})";
}

void check_device(const PortRoom& room, const PortRoomDevice& device, const std::string& text) {
    for (const std::string* field :
         {&device.name, &device.machine, &device.os, &device.arch, &device.kind, &device.route,
          &device.version, &device.fp, &device.mod, &device.rules, &device.browser}) {
        must(valid(*field), "a stored text is not valid UTF-8");
    }
    // A device that never said hello has no name yet.
    must(device.state.empty() || (!device.name.empty() && device.name.size() <= kRoomNameBytes),
         "a name is empty or too long");
    // No device here is on this machine: the console and a match's copy are never it.
    must(!device.admin && !device.host_copy,
         "a device off this machine took the console's or a copy's place");
    if (device.state != "joined") {
        return;
    }
    PortJson message;
    must(json_parse(text, message), "an admitted device's hello did not parse");
    const RoomHello hello = read_room_hello(message, device.web);
    must(room.open && !room.stop_after_last, "a device got into a room that is not open");
    must(!room_asks_password(room.settings) || hello.password == room.password, "a wrong password got in");
    for (const auto& [number, other] : room.devices) {
        if (number != device.id && !other.gone && other.state == "joined") {
            std::string a = device.name, b = other.name;
            for (std::string* s : {&a, &b}) {
                for (char& c : *s) {
                    c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
                }
            }
            must(a != b, "a second device of one name got in");
        }
    }
    if (!device.web) {
        must(device.version == room_version() && device.sim == kRoomSimRevision, "another version got in");
        must(device.mod == room_setting_text(room.settings, "mod", ""), "another mod got in");
        const std::string fp = room_setting_text(room.settings, "fp", "");
        must(fp.empty() || device.fp.empty() || device.fp == fp, "other game data got in");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    room_reset();
    web_reset(true);
    const uint8_t flags  = data[0];
    PortRoom&     room   = the_room();
    room.password        = "pw";
    room.key             = "k";
    std::string settings = "{";
    settings += (flags & 4) ? R"("password":true)" : R"("password":false)";
    settings += (flags & 8) ? R"(,"mod":"Ashfall")" : "";
    settings += (flags & 16) ? R"(,"fp":"5e1f")" : "";
    settings += "}";
    json_parse(settings, room.settings.json);
    room.open = (flags & 32) == 0;
    if (flags & 64) {
        PortRoomDevice& ann = room_make_device(-1, true, 0x0900000A);
        ann.name            = "Ann";
        ann.state           = "joined";
    }
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string      text = (flags & 2) ? hello_named(rest) : std::string(rest);
    // Two devices say it, the first twice: a second hello is ignored, a namesake is refused.
    const uint32_t first  = room_make_device(-1, (flags & 1) != 0, 0x0400000A).id;
    const uint32_t second = room_make_device(-1, (flags & 1) != 0, 0x0400000A).id;
    room_dispatch_message(first, text);
    const std::string state = room.devices.at(first).state;
    room_dispatch_message(first, text);
    must(state.empty() || state == "refused" || room.devices.at(first).state == state,
         "a second hello changed an admitted device");
    room_dispatch_message(second, text);
    for (const auto& [number, device] : room.devices) {
        if (number == first || number == second) {
            check_device(room, device, text);
        }
    }
    room_reset();
    web_reset(true);
    return 0;
}
