/*
 * Starts copies of the program as child processes and plays the room they join, driven by repeated
 * calls to pass. A connection moves from the strangers to a seat once its hello names that seat,
 * and after that its frames are kept as feed blocks or as text. The launches come last in a pass
 * and depend on what went before: the creator's waits for a full room, the joiners' for the relay
 * to have the game. Seats, relay and launch flags are shared between passes, so one pass picks up
 * where another stopped.
 */
#include "tests/port/start/seat_match_room.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/build_paths.h"

namespace seat_match {

std::string json_text(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would count as a control
        // byte without the cast.
        if (static_cast<unsigned char>(c) < 32) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

namespace {

pid_t start_unseen_copy(const std::vector<std::string>& arguments, const std::string& out, bool paced) {
    // execv wants writable char pointers, so the strings are copied here and must outlive argv,
    // which points into them.
    std::vector<std::string> args = {VANTRELL_PROGRAM};
    args.insert(args.end(), arguments.begin(), arguments.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Output and errors share this one descriptor, so their lines land in the file in the
        // order written.
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        if (paced) {
            // No display to open: SDL's offscreen driver, on which a window that is not hidden is still seen
            // by nobody.
            ::setenv("VANTRELL_WINDOW", "background", 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
        } else {
            ::setenv("VANTRELL_WINDOW", "hidden", 1);
        }
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::unsetenv("VANTRELL_PATH_BUDGET");
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Reached in the parent alone, since the child's branch ends in execv or _exit. A failed fork
    // hands the caller -1.
    return pid;
}

}  // namespace

pid_t start_hidden_copy(const std::vector<std::string>& arguments, const std::string& out) {
    return start_unseen_copy(arguments, out, false);
}

pid_t start_paced_copy(const std::vector<std::string>& arguments, const std::string& out) {
    return start_unseen_copy(arguments, out, true);
}

ScriptedRoom::ScriptedRoom(RoomMatchScript script) : script_(std::move(script)) {
    for (const std::string& name : script_.seat_names) {
        seats_.emplace_back(name);
    }
    // One entry per seat, because pass indexes this list by seat number.
    script_.launch_members.resize(seats_.size());
    listener_   = net_listen_loopback(room_port_);
    // Chosen before any launch is written, as every launch text carries this port.
    relay_port_ = lan_test::free_port();
    relay_in_   = net_listen(relay_port_, kListenFramed);
    relay_      = relay_create(script_.game, script_.token, "match " + std::to_string(script_.match));
}

ScriptedRoom::~ScriptedRoom() {
    if (listener_ >= 0) {
        net_close_listener(listener_);
    }
    if (relay_in_ >= 0) {
        net_close_listener(relay_in_);
    }
    relay_destroy(relay_);
}

void ScriptedRoom::send(const RoomSeat& seat, const std::string& text) const {
    net_send_frame(seat.connection, kSeatMessageFrame, reinterpret_cast<const uint8_t*>(text.data()),
                   text.size());
}

std::string ScriptedRoom::launch(const char* role, const std::string& members) const {
    // The members are spliced in as raw JSON after a comma, so they come without braces of their
    // own, while the map name and token are quoted by json_text.
    return std::string(R"({"t":"launch","role":")") + role + R"(","match":)" + std::to_string(script_.match) +
           R"(,"mapName":)" + json_text(script_.map_name) + R"(,"token":)" + json_text(script_.token) +
           R"(,"game":)" + std::to_string(script_.game) + R"(,"port":)" + std::to_string(relay_port_) +
           R"(,"speedN":6,)" + members + "}";
}

bool ScriptedRoom::every_result() const {
    return std::all_of(seats_.begin(), seats_.end(), [](const RoomSeat& s) { return !s.result.empty(); });
}

bool ScriptedRoom::status_reported(const RoomSeat& seat) {
    return std::any_of(seat.heard.begin(), seat.heard.end(),
                       [](const std::string& m) { return m.rfind(R"({"t":"status","frame":)", 0) == 0; });
}

uint32_t ScriptedRoom::status_frame(const RoomSeat& seat) {
    const std::string head = R"({"t":"status","frame":)";
    // Searched from the newest message back, so the first match is the latest status. strtoul
    // stops at the first non-digit: {"t":"status","frame":512} gives 512.
    for (auto it = seat.heard.rbegin(); it != seat.heard.rend(); ++it) {
        if (it->rfind(head, 0) == 0) {
            return static_cast<uint32_t>(std::strtoul(it->c_str() + head.size(), nullptr, 10));
        }
    }
    return 0;
}

void ScriptedRoom::pass() {
    net_poll();
    if (const int32_t fresh = net_accept(listener_); fresh >= 0) {
        strangers_.push_back(fresh);
    }
    if (const int32_t fresh = net_accept(relay_in_); fresh >= 0) {
        // The relay takes a connection together with its first frame, so the pass waits here, for
        // a limited time, until that frame has come.
        uint8_t              type = 0;
        std::vector<uint8_t> payload;
        lan_test::poll_until([&] { return net_read_frame(fresh, type, payload); }, 5000);
        relay_first_frame(relay_, fresh, type, payload);
    }
    relay_tick(relay_);
    // A new connection is the seat whose hello names it; one that has not spoken yet waits for a later pass.
    for (auto it = strangers_.begin(); it != strangers_.end();) {
        uint8_t              type = 0;
        std::vector<uint8_t> payload;
        if (!net_read_frame(*it, type, payload)) {
            ++it;
            continue;
        }
        const std::string hello(payload.begin(), payload.end());
        for (RoomSeat& seat : seats_) {
            // The closing quote is part of the search, so a seat named Ann does not match a hello
            // from Anna.
            if (hello.find("\"name\":" + json_text(seat.name)) != std::string::npos) {
                seat.connection = *it;
                // The number told is the seat's index plus 2: the first seat hears 2, the second
                // 3.
                send(seat, R"({"t":"welcome","you":)" + std::to_string(&seat - seats_.data() + 2) + "}");
            }
        }
        it = strangers_.erase(it);
    }
    for (RoomSeat& seat : seats_) {
        uint8_t              type = 0;
        std::vector<uint8_t> payload;
        while (seat.connection >= 0 && net_read_frame(seat.connection, type, payload)) {
            if (type == kSeatFeedFrame) {
                // The block is moved out, and the payload is then reset so that the next read
                // starts from a known empty vector.
                seat.feed.push_back(std::move(payload));
                payload = {};
                continue;
            }
            seat.heard.emplace_back(payload.begin(), payload.end());
            if (seat.heard.back().rfind(R"({"t":"result")", 0) == 0) {
                seat.result = seat.heard.back();
            }
        }
    }
    // Leaving here keeps the launched flags unset, so the first pass after the hold sends the
    // launches that are due.
    if (held_) {
        return;
    }
    RoomSeat& creator = seats_[0];
    if (!creator.launched &&
        std::all_of(seats_.begin(), seats_.end(), [](const RoomSeat& s) { return s.connection >= 0; })) {
        creator.launched = true;
        std::vector<uint8_t> map_bytes;
        if (!plat::read_file(script_.map_file, map_bytes)) {
            ADD_FAILURE() << "the room's map does not read: " << script_.map_file;
        }
        PortLanWriter w;
        // The map goes out ahead of the create launch on the same connection: its file name, its
        // size in 32 bits, then its bytes.
        w.text(script_.map_name + ".kxm").u32(static_cast<uint32_t>(map_bytes.size())).bytes(map_bytes);
        net_send_frame(creator.connection, kSeatMapFrame, w.take());
        send(creator, launch("create", script_.launch_members[0]));
    }
    for (size_t i = 1; i < seats_.size() && relay_.made; ++i) {
        if (!seats_[i].launched) {
            seats_[i].launched = true;
            send(seats_[i],
                 launch("join", R"("name":)" + json_text(relay_.game.game_name) + R"(,"stats":)" +
                                    json_text(relay_.game.statistics) + "," + script_.launch_members[i]));
        }
    }
}

bool ScriptedRoom::play_until_results(int seconds) {
    // The deadline is checked between passes, so a pass under way is finished even when the time
    // runs out.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!every_result() && std::chrono::steady_clock::now() < until) {
        pass();
        net_wait(2);
    }
    return every_result();
}

}  // namespace seat_match
