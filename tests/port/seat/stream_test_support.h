// What the stream seat's tests share: a module started afresh for each test with its own data folder and a
// fake clock, the launch options of a stream seat, waits with deadlines and the streaming log's lines.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "port/lan/port_seat.h"
#include "port/seat/port_stream_peer.h"
#include "port/seat/port_stream_seat.h"
#include "port/seat/port_stream_sound.h"
#include "tests/support/data_folder.h"
#include "tests/support/fake_clock.h"
#include "tests/support/installed_program.h"

namespace stream_test {

// Polls until `done` or `ms` have passed on the real clock; whether it was done.
inline bool wait_until(const std::function<bool()>& done, int32_t ms = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline size_t offers_waiting() {
    std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
    return stream_peer.offer_queue.size();
}

// Whether an offer of that text waits in the queue (a real peer's own offer may wait beside it).
inline bool offer_queued(const std::string& sdp) {
    std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
    return std::find(stream_peer.offer_queue.begin(), stream_peer.offer_queue.end(), sdp) !=
           stream_peer.offer_queue.end();
}

inline std::string peer_state_now() {
    std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
    return stream_peer.peer_state;
}

inline uint32_t peer_number_now() {
    std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
    return stream_peer.peer_number;
}

// A stream seat's identity in place of the seat's while it lives.
class StreamSeatIdentity {
public:
    explicit StreamSeatIdentity(const std::string& token) : before_(seat_identity()) {
        PortSeatIdentity identity = before_;
        identity.lan_name         = "Ann";
        identity.lan_stream       = token;
        seat_set_identity(identity);
    }
    ~StreamSeatIdentity() { seat_set_identity(before_); }
    StreamSeatIdentity(const StreamSeatIdentity&)            = delete;
    StreamSeatIdentity& operator=(const StreamSeatIdentity&) = delete;

private:
    PortSeatIdentity before_;
};

// An audio track of the test's own: open or not as the test says, keeping every packet with its stamp.
class RecordingAudioSink final : public StreamAudioSink {
public:
    bool audio_open() override { return open; }
    void push_audio(const uint8_t* data, size_t size, uint64_t samples_sent) override {
        packets.emplace_back(data, data + size);
        stamps.push_back(samples_sent);
    }

    bool                              open = true;
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint64_t>             stamps;
};

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override { stream_seat_reset(); }
    void TearDown() override { stream_seat_reset(); }

    std::string log() const { return test_support::read_text(data_ / "vantrell_lan.log"); }

    test_support::TestDataFolder data_;
    test_support::FakeClock      clock_;
};

}  // namespace stream_test
