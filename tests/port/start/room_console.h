// The test's console in a room process it started: the messages it says and the room's state it hears.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "port/base/port_json.h"
#include "port/lan/port_link.h"
#include "port/room/port_room_messages.h"

namespace room_console {

// The first item of the list whose member holds the value.
inline const PortJson* find_named(const PortJson& list, const std::string& member, const std::string& value) {
    for (size_t k = 0; k < json_count(list); ++k) {
        const PortJson& item = json_element(list, k);
        if (json_string_or(json_member(item, member.c_str()), "") == value) {
            return &item;
        }
    }
    return nullptr;
}

inline void say(int32_t console, const std::string& text) {
    net_send_frame(console, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Reads the console's frames until the room's state, kept in `state`, satisfies the check or `seconds` have
// gone; whether it did. Each frame goes to `other` first, which takes it (true) or lets it be read as a room
// message.
inline bool hear_until(int32_t console, PortJson& state, const std::function<bool(const PortJson&)>& done,
                       int                                                              seconds,
                       const std::function<bool(uint8_t, const std::vector<uint8_t>&)>& other = nullptr) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        net_poll();
        uint8_t              type = 0;
        std::vector<uint8_t> payload;
        while (net_read_frame(console, type, payload)) {
            if (other && other(type, payload)) {
                continue;
            }
            const std::string text(payload.begin(), payload.end());
            PortJson          message;
            if (type == kRoomMessageFrame && text.starts_with(R"({"t":"room",)") &&
                json_parse(std::string_view(text), message)) {
                json_move_assign(state, message);
            }
        }
        if (done(state)) {
            return true;
        }
        net_wait(20);
    }
    return false;
}

}  // namespace room_console
