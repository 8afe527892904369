// The room's end of this process's own seat: a loopback listener of the test's whose accepted link the test
// writes the room's messages into and reads what the seat sent from, so the real seat takes each message as
// it takes it from any room. Every message is followed by a ping and waited for until the seat's pong comes
// back (the link keeps its order), never for a guessed time. It asks nothing of a test framework, so that
// the benches lay out over the same seat.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "port/base/port_json.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"

namespace test_support {

class LanRoomEnd {
public:
    // How long the seat has to answer a marker before the room's end gives up on it.
    static constexpr uint64_t kAnswerMs = 10000;

    // A listener on 127.0.0.1; false when none could be made.
    bool open() {
        close();
        net_startup();
        listener_ = net_listen_loopback(port_);
        return listener_ >= 0;
    }
    // The seat says goodbye and forgets the room, its queues are emptied, and the link and the listener go.
    void close() {
        seat_leave();
        seat_take_notices();
        PortJson launch;
        while (seat_take_launch(launch)) {
        }
        while (seat_take_end() || seat_take_made_match() != 0) {
        }
        seat_clear_follow();
        std::vector<uint8_t> block;
        while (seat_take_feed_block(block)) {
        }
        if (link_ >= 0) {
            net_close(link_);
        }
        if (listener_ >= 0) {
            net_close_listener(listener_);
        }
        link_ = listener_ = -1;
        admin_            = false;
        device_           = 0;
        state_message_.clear();
        hello_.clear();
        sent_.clear();
        failure_.clear();
    }

    // The link up and the seat welcomed, followed by the room's last state as a room sends it to a device it
    // welcomes (true); or the link closed by the room's end and the seat's poll seeing it (false).
    bool set_connected(bool on) {
        if (!on) {
            return drop();
        }
        const bool fresh = link_ < 0 || !seat_in_room();
        if (!link() || !welcome()) {
            return false;
        }
        return !fresh || state_message_.empty() || say(state_message_);
    }
    // The welcome's admin flag and device number; a seat on a link hears them at once, one without a link
    // at its next welcome. Only a welcomed seat is a room's admin: made one, it is welcomed.
    bool set_admin(bool on) {
        admin_ = on;
        if (on) {
            return set_connected(true);
        }
        return link_ < 0 || welcome();
    }
    bool set_device(int32_t device) {
        device_ = device;
        return link_ < 0 || welcome();
    }
    // The room's state as its "room" message carries it (an object; a link is opened for it when none is).
    // No state at all is the seat's own before any room's came.
    bool set_state(const PortJson& state) {
        if (state.kind == kJsonAbsent && room_state_json().kind == kJsonAbsent) {
            return true;
        }
        const std::string text = json_write(state);
        if (state.kind != kJsonObject || text.size() < 2) {
            failure_ = "the room's state is no object: " + text;
            return false;
        }
        state_message_ = text == "{}" ? std::string(R"({"t":"room"})") : R"({"t":"room",)" + text.substr(1);
        return say(state_message_);
    }
    // One room message, taken by the seat before this returns.
    bool say(const std::string& message) {
        if (!link()) {
            return false;
        }
        send(message);
        return answered();
    }
    // One of the room's small pictures of a match's game (RGB rows top down), sent as the room sends a
    // picture block and kept by the seat before this returns.
    bool show_picture(uint32_t match, uint8_t copy, const std::string& player, uint16_t width,
                      uint16_t height, const std::vector<uint8_t>& rgb) {
        if (!link()) {
            return false;
        }
        PortLanWriter block;
        block.u8(kSeatPictureKind).u32(match).u8(copy).text(player);
        block.u16(width).u16(height).u32(static_cast<uint32_t>(rgb.size())).bytes(rgb);
        net_send_frame(link_, kSeatFeedFrame, block.data());
        return answered();
    }
    // The link a join of the seat's own opened to this room's end, accepted and its hello read (hello()),
    // the room saying nothing yet: the seat waits for its welcome or refusal.
    bool take_join() {
        if (link_ >= 0 || listener_ < 0) {
            failure_ = "no join to take: a link is up already or no listener";
            return false;
        }
        return accept_and_read_hello();
    }
    const std::string& hello() const { return hello_; }
    // The room's refusal of the seat's hello, after which the room closes the link as a room does.
    bool refuse(const std::string& why, const std::string& fix) {
        if (link_ < 0) {
            failure_ = "no link to refuse on";
            return false;
        }
        send(R"({"t":"refused","why":)" + json_quote(why) + R"(,"fix":)" + json_quote(fix) + "}");
        const uint64_t until = plat::tick_count_ms() + kAnswerMs;
        while (seat_is_waiting()) {
            if (plat::tick_count_ms() > until) {
                failure_ = "the seat did not take the refusal";
                return false;
            }
            seat_poll();
            net_wait(1);
        }
        net_close(link_);
        link_ = -1;
        return true;
    }
    // The seat's goodbye read at the room's end, whose side of the link then goes too; false when the link
    // closed or the wait ran out without one.
    bool heard_goodbye() {
        if (link_ < 0) {
            failure_ = "no link to hear a goodbye on";
            return false;
        }
        const uint64_t until = plat::tick_count_ms() + kAnswerMs;
        bool           heard = false;
        for (;;) {
            net_poll();
            std::string text;
            while (read(text)) {
                heard = heard || text == R"({"t":"leave"})";
                if (!heard) {
                    sent_.push_back(std::move(text));
                }
            }
            if (heard || !net_is_open(link_) || plat::tick_count_ms() > until) {
                break;
            }
            net_wait(1);
        }
        net_close(link_);
        link_ = -1;
        if (!heard) {
            failure_ = "the seat said no goodbye";
        }
        return heard;
    }
    // What the seat sent since the link opened or the list was last cleared, in order, its hello and its
    // answers to the markers left out.
    std::vector<std::string>& sent() {
        if (link_ >= 0) {
            answered();
        }
        return sent_;
    }
    bool               linked() const { return link_ >= 0; }
    uint16_t           port() const { return port_; }
    const std::string& failure() const { return failure_; }

private:
    bool seat_in_room() const { return seat_is_connected() || seat_is_waiting(); }
    bool link() {
        if (link_ >= 0 && seat_in_room()) {
            return true;
        }
        if (link_ >= 0) {
            // The seat left since (the screen left the room, or started a room of its own): what it sent
            // before is kept, the room's side of the link goes, and the seat joins afresh.
            net_poll();
            std::string text;
            while (read(text)) {
                sent_.push_back(std::move(text));
            }
            net_close(link_);
            link_ = -1;
        }
        if (listener_ < 0 || !seat_connect("127.0.0.1", port_, "", "")) {
            failure_ = "the seat did not connect to the room's end";
            return false;
        }
        return accept_and_read_hello();
    }
    bool accept_and_read_hello() {
        const uint64_t until = plat::tick_count_ms() + kAnswerMs;
        while ((link_ = net_accept(listener_)) < 0) {
            if (plat::tick_count_ms() > until) {
                failure_ = "the room's end accepted no link";
                return false;
            }
            net_poll();
            net_wait(1);
        }
        // The seat's hello is the link's first frame.
        hello_.clear();
        while (!read(hello_)) {
            if (plat::tick_count_ms() > until) {
                failure_ = "the seat sent no hello";
                return false;
            }
            net_poll();
            net_wait(1);
        }
        return true;
    }
    bool welcome() {
        return say(R"({"t":"welcome","admin":)" + std::string(admin_ ? "true" : "false") +
                   ",\"you\":" + std::to_string(device_) + "}");
    }
    bool drop() {
        if (link_ < 0) {
            return true;
        }
        answered();
        net_close(link_);
        link_                = -1;
        const uint64_t until = plat::tick_count_ms() + kAnswerMs;
        while (seat_is_connected() || seat_is_waiting()) {
            if (plat::tick_count_ms() > until) {
                failure_ = "the seat did not see the room's end close";
                return false;
            }
            seat_poll();
            net_wait(1);
        }
        return true;
    }
    void send(const std::string& text) {
        net_send_frame(link_, kSeatMessageFrame, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    bool read(std::string& text) {
        uint8_t              type = 0;
        std::vector<uint8_t> payload;
        if (!net_read_frame(link_, type, payload)) {
            return false;
        }
        text.assign(payload.begin(), payload.end());
        return true;
    }
    // A ping after what was sent, the seat polled until its pong: whatever it sent before is kept.
    bool answered() {
        send(R"({"t":"ping"})");
        const uint64_t until = plat::tick_count_ms() + kAnswerMs;
        for (;;) {
            seat_poll();
            std::string text;
            while (link_ >= 0 && read(text)) {
                if (text == R"({"t":"pong"})") {
                    return true;
                }
                sent_.push_back(std::move(text));
            }
            if (plat::tick_count_ms() > until || (!seat_is_connected() && !seat_is_waiting())) {
                failure_ = "the seat did not answer the room's end";
                return false;
            }
            net_wait(1);
        }
    }

    int32_t                  listener_ = -1;
    int32_t                  link_     = -1;
    uint16_t                 port_     = 0;
    bool                     admin_    = false;
    int32_t                  device_   = 0;
    std::string              state_message_;
    std::string              hello_;
    std::vector<std::string> sent_;
    std::string              failure_;
};

}  // namespace test_support
