// The stream seat's driver through the seat's own poll, against a room of the test's own (a loopback
// listener the test reads frame by frame), with a fake clock: when streaming starts, what goes to the room
// and when, how the score screen is moved on, and what a copy that is no stream seat never does.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/input_events.h"
#include "engine/game/game_loop.h"
#include "engine/menus/room_match_menus.h"
#include "platform/window.h"
#include "port/base/port_json.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "port/seat/port_stream_picture.h"
#include "port/seat/port_stream_sound.h"
#include "port/sound/port_dsound.h"
#include "port/window/port_present.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/seat/stream_test_support.h"
#include "tests/support/window_queue.h"

namespace {

using stream_test::wait_until;

class StreamSeat : public stream_test::StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        net_startup();
        before_ = seat_identity();
        test_support::drain_window_messages();
        listener_ = net_listen_loopback(port_);
        ASSERT_GE(listener_, 0);
    }
    void TearDown() override {
        // Not a stream seat any more before the link goes: a lost room must not end the test program.
        seat_set_identity(before_);
        seat_leave();
        if (room_ >= 0) {
            net_close(room_);
        }
        net_close_listener(listener_);
        lan_test::poll_until([] { return net_connection_count() == 0; }, 1000);
        test_support::drain_window_messages();
        StreamTest::TearDown();
    }

    void be_stream_seat(bool stream) {
        PortSeatIdentity identity;
        identity.lan_name   = "Ann";
        identity.lan_stream = stream ? "2:tok" : "";
        seat_set_identity(identity);
    }
    // The seat joins and the room welcomes it; the seat's polls run until it counts itself welcomed.
    void join_and_welcome() {
        ASSERT_TRUE(seat_connect("127.0.0.1", port_, "", ""));
        ASSERT_TRUE(lan_test::poll_until([&] { return (room_ = net_accept(listener_)) >= 0; }));
        ASSERT_EQ(json_string_or(json_member(take_json(), "t"), ""), "hello");
        send(R"({"t":"welcome","you":3})");
        ASSERT_TRUE(lan_test::poll_until([] {
            seat_poll();
            return seat_is_connected();
        }));
    }
    void send(const std::string& text) {
        net_send_frame(room_, kSeatMessageFrame, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    // The room's next message from the seat, parsed; the seat polls meanwhile. Kind null when none came.
    PortJson take_json(int32_t ms = 2000) {
        PortJson   message;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            uint8_t              type = 0;
            std::vector<uint8_t> payload;
            net_poll();
            if (net_read_frame(room_, type, payload)) {
                const std::string text(payload.begin(), payload.end());
                EXPECT_TRUE(json_parse(text, message)) << text;
                heard_.push_back(text);
                return message;
            }
            if (seat_is_connected()) {
                seat_poll();
            }
            net_wait(1);
        }
        return message;
    }
    // The room's next message of that kind; the others are kept in heard_. An offer waits for the peer's
    // gathering, which a loaded machine has held past 10 s in this sanitized build.
    PortJson take_kind(const std::string& kind, int32_t ms = 30000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            PortJson message = take_json(50);
            if (json_string_or(json_member(message, "t"), "") == kind) {
                return message;
            }
        }
        return {};
    }
    // Polls the seat once and answers how many Enter presses (down, then up) it queued since the last call.
    static int enters_after_poll() {
        seat_poll();
        int                     downs = 0, ups = 0;
        plat::PortWindowMessage message{};
        while (plat::peek_window_message(&message)) {
            if (message.message == plat::kMsgKeyDown && message.wparam == 13) {
                ++downs;
            } else if (message.message == plat::kMsgKeyUp && message.wparam == 13) {
                EXPECT_EQ(ups + 1, downs) << "released after its press";
                ++ups;
            }
        }
        EXPECT_EQ(downs, ups);
        return downs;
    }
    size_t streaming_heard() const {
        size_t n = 0;
        for (const std::string& text : heard_) {
            n += text.find("\"t\":\"streaming\"") != std::string::npos ? 1 : 0;
        }
        return n;
    }

    PortSeatIdentity         before_;
    int32_t                  listener_ = -1;
    int32_t                  room_     = -1;
    uint16_t                 port_     = 0;
    std::vector<std::string> heard_;
};

TEST_F(StreamSeat, TheSeatsPollRunsTheDriverAndTheScoreScreensLeavingStopsItsEnter) {
    EXPECT_NE(seat_polled.listener_at(SeatPolledPlace::stream), nullptr);
    EXPECT_NE(seat_rtc_heard.listener_at(SeatRtcHeardPlace::stream), nullptr);
    ASSERT_NE(room_match_score_left.listener_at(RoomMatchScoreLeftPlace::stream), nullptr);
    be_stream_seat(true);
    join_and_welcome();
    stream_score_shown();
    EXPECT_EQ(enters_after_poll(), 1) << "no browser watches";
    room_match_score_left.raise({});
    clock_.advance_ms(5000);
    EXPECT_EQ(enters_after_poll(), 0) << "the screen was left";
}

TEST_F(StreamSeat, ACopyWithoutLanStreamNeverStreamsAndLivesOnWhenItsRoomIsLost) {
    be_stream_seat(false);
    join_and_welcome();
    for (int pass = 0; pass < 3; ++pass) {
        clock_.advance_ms(2500);
        take_json(100);
    }
    EXPECT_FALSE(stream_is_started());
    EXPECT_EQ(streaming_heard(), 0u);
    send(R"({"t":"rtc","want":true})");
    take_json(200);
    EXPECT_EQ(stream_test::peer_number_now(), 0u) << "a want reaches no peer";
    net_close(room_);
    room_ = -1;
    EXPECT_TRUE(lan_test::poll_until([] {
        seat_poll();
        return seat_lost_room();
    }));
    seat_poll();
    EXPECT_EQ(log().find("stream: "), std::string::npos) << log();
}

TEST_F(StreamSeat, AStreamSeatThatLosesItsRoomBeforeTheWelcomeLivesOn) {
    be_stream_seat(true);
    ASSERT_TRUE(seat_connect("127.0.0.1", port_, "", ""));
    ASSERT_TRUE(lan_test::poll_until([&] { return (room_ = net_accept(listener_)) >= 0; }));
    net_close(room_);
    room_ = -1;
    EXPECT_TRUE(lan_test::poll_until([] {
        seat_poll();
        return !seat_is_waiting();
    }));
    seat_poll();
    EXPECT_FALSE(seat_lost_room());
    EXPECT_FALSE(stream_is_started());
}

TEST_F(StreamSeat, TheFirstWelcomedPassLogsTheSeatThenItsFirstPeerAndTheOfferGoesToTheRoom) {
    be_stream_seat(true);
    join_and_welcome();
    EXPECT_TRUE(stream_is_started());
    const std::string text = log();
    const size_t      seat = text.find("stream: the seat for Ann on this machine; its browser's peer next\n");
    const size_t      first = text.find("stream: a new peer (1), its offer gathering\n");
    ASSERT_NE(seat, std::string::npos) << text;
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_LT(seat, first);
    const PortJson offer = take_kind("rtc");
    EXPECT_EQ(json_string_or(json_member(offer, "type"), ""), "offer");
    EXPECT_EQ(json_string_or(json_member(offer, "sdp"), "").rfind("v=0\r\n", 0), 0u);
    EXPECT_EQ(heard_.back().rfind(R"({"t":"rtc","type":"offer","sdp":"v=0)", 0), 0u) << heard_.back();
}

TEST_F(StreamSeat, TheFiguresGoToTheRoomEveryTwoSecondsFromTheFirstWelcomedPass) {
    be_stream_seat(true);
    join_and_welcome();
    clock_.advance_ms(1999);
    take_json(200);
    EXPECT_EQ(streaming_heard(), 0u);
    clock_.advance_ms(1);
    const PortJson first = take_kind("streaming");
    ASSERT_EQ(json_string_or(json_member(first, "t"), ""), "streaming");
    const std::string line = *std::find_if(heard_.begin(), heard_.end(), [](const std::string& t) {
        return t.find("\"t\":\"streaming\"") != std::string::npos;
    });
    EXPECT_EQ(line, R"({"t":"streaming","encoder":"none","w":0,"h":0,"fps":0.0,"kbps":0,"encMs":0.00,)"
                    R"("peer":"new","score":false})");
    take_json(100);
    EXPECT_EQ(streaming_heard(), 1u) << "not again before 2 s more";
    stream_score_shown();
    clock_.advance_ms(2000);
    const PortJson second = take_kind("streaming");
    EXPECT_TRUE(json_member(second, "score").flag);
    EXPECT_EQ(streaming_heard(), 2u);
}

TEST_F(StreamSeat, TheScoreScreenMovesOnByEnterWhenNobodyWatchesOrAfterTwoMinutes) {
    struct Step {
        double at_ms;
        int    enters;
    };
    struct Case {
        const char*       name;
        bool              connected;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a connected browser",
         true,
         {{0, 0}, {60000, 0}, {120000, 0}, {120001, 1}, {122001, 0}, {122002, 1}, {124002, 0}, {124003, 1}}},
        {"no browser", false, {{0, 1}, {1000, 0}, {2000, 0}, {2001, 1}, {4001, 0}, {4002, 1}}},
    };
    be_stream_seat(true);
    join_and_welcome();
    const uint32_t n = stream_test::peer_number_now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stream_on_connection_state(n, c.connected ? 2 : 1);
        clock_.advance_ms(5000);
        enters_after_poll();
        stream_score_shown();
        double now = 0;
        for (const Step& step : c.steps) {
            clock_.advance_ms(step.at_ms - now);
            now = step.at_ms;
            EXPECT_EQ(enters_after_poll(), step.enters) << "at " << step.at_ms << " ms";
        }
        stream_score_left();
        clock_.advance_ms(130000);
        EXPECT_EQ(enters_after_poll(), 0) << "the screen was left";
    }
    EXPECT_NE(log().find("stream: the score screen continued for the player, who is not watching it\n"),
              std::string::npos);
}

TEST_F(StreamSeat, OffersQueuedBetweenTwoPassesGoOutInTheirOrder) {
    be_stream_seat(true);
    join_and_welcome();
    ASSERT_EQ(json_string_or(json_member(take_kind("rtc"), "type"), ""), "offer");
    const uint32_t n = stream_test::peer_number_now();
    for (const char* name : {"one", "two", "three"}) {
        stream_on_gathering(n, std::string("v=0\r\ns=") + name + "\r\n");
    }
    std::vector<std::string> sessions;
    for (int i = 0; i < 3; ++i) {
        const PortJson offer = take_kind("rtc");
        sessions.push_back(json_string_or(json_member(offer, "sdp"), ""));
    }
    EXPECT_EQ(sessions,
              (std::vector<std::string>{"v=0\r\ns=one\r\n", "v=0\r\ns=two\r\n", "v=0\r\ns=three\r\n"}));
}

TEST_F(StreamSeat, BadSignallingFromTheRoomIsIgnoredAndTheSeatStreamsOn) {
    be_stream_seat(true);
    join_and_welcome();
    // The first peer's offer first, so that an offer heard after the browser's want is the new peer's.
    ASSERT_EQ(json_string_or(json_member(take_kind("rtc"), "type"), ""), "offer");
    const char* messages[] = {
        R"({"t":"rtc","type":5,"sdp":"v=0"})",
        R"({"t":"rtc","type":"answer","sdp":{"v":0}})",
        R"({"t":"rtc","type":"answer","sdp":"nothing of the kind"})",
        R"({"t":"rtc","type":["answer"]})",
    };
    for (const char* message : messages) {
        send(message);
    }
    send(R"({"t":"rtc","type":"answer","sdp":)" + json_quote(std::string(1 << 20, 's')) + "}");
    send(R"({"t":"ping"})");
    ASSERT_EQ(json_string_or(json_member(take_kind("pong"), "t"), ""), "pong");
    EXPECT_NE(log().find("stream: the browser's answer was not taken: it is not SDP\n"), std::string::npos);
    EXPECT_NE(log().find("stream: the browser's answer was not taken: too long\n"), std::string::npos);
    clock_.advance_ms(2000);
    const size_t before = heard_.size();
    send(R"({"t":"rtc","want":true})");
    EXPECT_EQ(json_string_or(json_member(take_kind("streaming"), "t"), ""), "streaming");
    EXPECT_TRUE(wait_until([] {
        seat_poll();
        return stream_test::peer_number_now() == 2;
    }));
    // The new peer's offer may have come before the figures, kept in heard_ while they were awaited.
    const auto offered = [&] {
        return std::any_of(
            heard_.begin() + static_cast<std::ptrdiff_t>(before), heard_.end(),
            [](const std::string& t) { return t.find(R"("type":"offer")") != std::string::npos; });
    };
    if (!offered()) {
        take_kind("rtc");
    }
    EXPECT_TRUE(offered()) << "the new peer's offer";
}

// What the first welcomed pass switches on: the browser's positions taken as the picture's pixels, a hidden
// window that always counts as the active one and keeps the game's pace (a hidden window alone runs its game
// as fast as it can), and the mixer's blocks going to the peer's audio track; and the browser's queued
// input, applied in its order by the next poll.
TEST_F(StreamSeat, TheWelcomeTurnsRemoteInputOnAndTapsTheMixerAndThePollAppliesTheBrowsersInput) {
    const int32_t kbps_before = target_kbps.load();
    // Kept past the test: the mixer's own thread, when a test before started it, may tap a block until the
    // fixture takes the tap away.
    static stream_test::RecordingAudioSink sink;
    sink.packets.clear();
    sink.stamps.clear();
    set_stream_audio_sink(&sink);
    be_stream_seat(true);
    EXPECT_FALSE(remote_input_on());
    const bool pacing = frame_pacing;
    frame_pacing      = false;  // as the hidden window left it
    join_and_welcome();
    EXPECT_TRUE(remote_input_on());
    EXPECT_TRUE(frame_pacing) << "a streamed seat's game runs at the game's speed";
    frame_pacing   = pacing;
    program_active = false;
    present_frame();
    EXPECT_TRUE(program_active) << "the present keeps the hidden seat active";
    std::vector<float> block(441 * 2);
    for (int i = 0; i < 3; ++i) {
        mixer_render(block.data(), 441);
    }
    EXPECT_GE(sink.packets.size(), 1u) << "1,323 frames at 44,100 Hz make one packet of 960 at 48 kHz";
    test_support::drain_window_messages();
    {
        std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
        for (const char* text : {"d 0 320 240", "u 0 320 240", "k 27 1", "k 27 0", "q 8000", "z 1 1"}) {
            stream_peer.input_queue.emplace_back(text);
        }
    }
    seat_poll();
    EXPECT_TRUE(stream_peer.input_queue.empty()) << "taken whole";
    std::vector<uint32_t>   messages;
    plat::PortWindowMessage message{};
    while (plat::peek_window_message(&message)) {
        messages.push_back(message.message);
        if (message.message == plat::kMsgLeftDown) {
            EXPECT_EQ(message.lparam, plat::pack_position(320, 240));
        }
    }
    EXPECT_EQ(messages, (std::vector<uint32_t>{plat::kMsgMouseMove, plat::kMsgLeftDown, plat::kMsgMouseMove,
                                               plat::kMsgLeftUp, plat::kMsgKeyDown, plat::kMsgKeyUp}));
    EXPECT_EQ(target_kbps.load(), 8000);
    // The score screen with a browser watching waits two minutes, unless its player asks to leave it.
    stream_on_connection_state(stream_test::peer_number_now(), 2);
    clock_.advance_ms(5000);
    stream_score_shown();
    EXPECT_EQ(enters_after_poll(), 0);
    {
        std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
        stream_peer.input_queue.emplace_back("l");
    }
    EXPECT_EQ(enters_after_poll(), 1) << "the player left the score screen";
    set_stream_audio_sink(nullptr);
    target_kbps    = kbps_before;
    program_active = true;
    plat::reset_key_states();
}

}  // namespace
