// Feeds a room's devices the messages they send after their hello: the input's first byte picks the sender
// of each line (a player's copy, a page, the console, a match's copy, a page's seat copy, a refused device,
// one not yet admitted) and how the room is set up (watching off, a match live); every further line of the
// input is one message, mutated. No message may crash the room, and after each one every document the room
// would send (the public and full "room" messages of every device, the discovery summary) must still parse
// as JSON and be valid UTF-8.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "port/base/port_cp949.h"
#include "port/base/port_json.h"
#include "port/room/port_room.h"
#include "port/room/port_room_admission.h"
#include "port/room/port_room_documents.h"
#include "port/room/port_room_matches.h"
#include "port/room/port_room_websocket.h"

namespace {

void must(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "room_message_fuzz: %s\n", what);
        std::abort();
    }
}

void must_read(const std::string& text, const char* what) {
    PortJson parsed;
    must(json_parse(text, parsed), what);
    must(utf8_valid_text(text) == text, what);
}

PortRoomDevice& device_of(const char* name, const char* state, bool web) {
    PortRoomDevice& device = room_make_device(-1, web, 0x0400000A);
    device.name            = name;
    device.state           = state;
    device.kind            = web ? "browser" : "linux";
    device.route           = web ? "stream" : "install";
    device.ping_sent_at    = 1;
    return device;
}

void check_documents() {
    must_read(room_public_json(), "the public message does not read");
    for (const auto& [number, device] : the_room().devices) {
        if (!device.gone) {
            must_read(room_full_json(number), "a full message does not read");
        }
    }
    const std::vector<uint8_t> body = room_discovery_body();
    must(body.size() >= 4 && body.back() == 0, "the summary is not framed");
    must_read(std::string(body.begin() + 3, body.end() - 1), "the summary does not read");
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
    room.name            = "Ember Hall";
    const char* settings = (flags & 8) ? R"({"watch":"Nobody","delay":"5 s"})" : R"({"password":false})";
    json_parse(settings, room.settings.json);
    room.settings.text = settings;

    uint32_t senders[7]     = {};
    senders[0]              = device_of("Ann", "joined", false).id;
    senders[1]              = device_of("Pia", "joined", true).id;
    PortRoomDevice& console = device_of("Host", "joined", false);
    console.admin           = true;
    senders[2]              = console.id;
    PortRoomDevice& copy    = device_of("Copy", "copy", false);
    copy.host_copy          = true;
    senders[3]              = copy.id;
    PortRoomDevice& seat    = device_of("Seat", "stream", false);
    seat.stream_seat        = true;
    senders[4]              = seat.id;
    senders[5]              = device_of("Old", "refused", false).id;
    senders[6]              = device_of("", "", (flags & 16) != 0).id;

    PortRoomMatch& lobby = room_new_match(json_absent());
    room_sit(room.devices.at(senders[0]), lobby, -1);
    PortRoomMatch& live = room_new_match(json_absent());
    live.state          = (flags & 32) ? "live" : "starting";
    live.live_at        = 1;
    live.watchers       = {senders[3], senders[4]};
    copy.match          = live.number;

    size_t at = 1;
    for (int line = 0; at < size && line < 64; ++line) {
        size_t end = at;
        while (end < size && data[end] != '\n') {
            ++end;
        }
        const std::string_view text(reinterpret_cast<const char*>(data + at), end - at);
        // Each line's sender: the first byte's low bits, moved on by one for every line.
        const uint32_t sender = senders[(static_cast<uint32_t>(flags & 7) + static_cast<uint32_t>(line)) % 7];
        if (room_device(sender) != nullptr) {
            room_dispatch_message(sender, text);
        }
        check_documents();
        at = end + 1;
    }
    room_reset();
    web_reset(true);
    return 0;
}
