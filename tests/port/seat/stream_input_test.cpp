// The browser's input of a stream seat applied as the game's window messages, read back from the window
// layer's queue: each form with its numbers, what short, unknown or out-of-range messages leave alone, the
// bit rate's clamp and its one request a second, the leave of the score screen, and where a point of the
// streamed picture reaches the game.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window.h"
#include "port/seat/port_stream_input.h"
#include "port/seat/port_stream_picture.h"
#include "port/seat/port_stream_seat.h"
#include "port/window/port_mouse.h"
#include "port/window/port_present.h"
#include "port/window/port_present_events.h"
#include "tests/port/seat/stream_test_support.h"
#include "tests/support/window_queue.h"

namespace {

struct Queued {
    uint32_t message;
    uint64_t wparam;  // a key's code or a character; a mouse message's synthetic mark only
    int64_t  lparam;  // a mouse message's position; 0 for the others

    bool operator==(const Queued&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Queued& q) {
    return out << "{0x" << std::hex << q.message << std::dec << ", " << q.wparam << ", " << q.lparam << "}";
}

Queued mouse(uint32_t message, int x, int y) {
    return {message, plat::kMouseFlagSynthetic, plat::pack_position(x, y)};
}
Queued key(uint32_t message, uint64_t code) {
    return {message, code, 0};
}

class StreamInput : public stream_test::StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        test_support::drain_window_messages();
        plat::reset_key_states();
        kbps_before_ = target_kbps.load();
    }
    void TearDown() override {
        test_support::drain_window_messages();
        plat::reset_key_states();
        target_kbps = kbps_before_;
        StreamTest::TearDown();
    }
    // What the window layer has queued since the last call, with the parts each kind is told by.
    static std::vector<Queued> queued() {
        std::vector<Queued>     all;
        plat::PortWindowMessage m{};
        while (plat::peek_window_message(&m)) {
            if (m.message >= plat::kMsgMouseMove && m.message <= plat::kMsgMiddleDouble) {
                all.push_back({m.message, m.wparam & plat::kMouseFlagSynthetic, m.lparam});
            } else {
                all.push_back({m.message, m.wparam, 0});
            }
        }
        return all;
    }

    int32_t kbps_before_ = 0;
};

TEST_F(StreamInput, EachFormQueuesTheWindowMessagesOfItsEvent) {
    using plat::kMsgChar, plat::kMsgKeyDown, plat::kMsgKeyUp, plat::kMsgLeftDouble, plat::kMsgLeftDown,
        plat::kMsgLeftUp, plat::kMsgMiddleDouble, plat::kMsgMiddleDown, plat::kMsgMiddleUp,
        plat::kMsgMouseMove, plat::kMsgRightDouble, plat::kMsgRightDown, plat::kMsgRightUp,
        plat::kMsgSysKeyDown;
    struct Case {
        const char*         text;
        std::vector<Queued> expected;
    };
    const Case cases[] = {
        {"m 320 240", {mouse(kMsgMouseMove, 320, 240)}},
        {"m1 2", {mouse(kMsgMouseMove, 1, 2)}},
        {"m  -5\t-6", {mouse(kMsgMouseMove, -5, -6)}},
        // The move comes first, then the button; 1 is the middle one, 2 the right, any other the left.
        {"d 5 10 20", {mouse(kMsgMouseMove, 10, 20), mouse(kMsgLeftDown, 10, 20)}},
        {"d 0 10 20", {mouse(kMsgMouseMove, 10, 20), mouse(kMsgLeftDown, 10, 20)}},
        {"u 0 10 20", {mouse(kMsgMouseMove, 10, 20), mouse(kMsgLeftUp, 10, 20)}},
        {"d 1 7 8", {mouse(kMsgMouseMove, 7, 8), mouse(kMsgMiddleDown, 7, 8)}},
        {"u 1 7 8", {mouse(kMsgMouseMove, 7, 8), mouse(kMsgMiddleUp, 7, 8)}},
        {"D 1 7 8", {mouse(kMsgMouseMove, 7, 8), mouse(kMsgMiddleDouble, 7, 8)}},
        {"d 2 3 4", {mouse(kMsgMouseMove, 3, 4), mouse(kMsgRightDown, 3, 4)}},
        {"u 2 3 4", {mouse(kMsgMouseMove, 3, 4), mouse(kMsgRightUp, 3, 4)}},
        {"D 2 3 4", {mouse(kMsgMouseMove, 3, 4), mouse(kMsgRightDouble, 3, 4)}},
        {"D -9 3 4 99", {mouse(kMsgMouseMove, 3, 4), mouse(kMsgLeftDouble, 3, 4)}},
        // A key with its character only when one in 1-255 is given.
        {"k 65 1 97", {key(kMsgKeyDown, 65), key(kMsgChar, 97)}},
        {"k 65 1 300", {key(kMsgKeyDown, 65)}},
        {"k 65 1", {key(kMsgKeyDown, 65)}},
        {"k 65 1 0", {key(kMsgKeyDown, 65)}},
        {"k 65 0", {key(kMsgKeyUp, 65)}},
        {"k 27 1 27 5 6", {key(kMsgKeyDown, 27)}},
        {"k 121 1", {key(kMsgSysKeyDown, 121)}},
        // Short, unknown and out-of-range messages: nothing.
        {"", {}},
        {"m", {}},
        {"m 5", {}},
        {"d 1 10", {}},
        {"u 1", {}},
        {"x 1 2", {}},
        {"M 1 2", {}},
        {" m 1 2", {}},
        {"m x 2", {}},
        {"k 65", {}},
        {"k 70000 1", {}},
        {"k -1 1", {}},
        {"k 0 1", {}},
        {"k 256 1 97", {}},
        {"k 4294967361 1", {}},
        {"m 32768 1", {}},
        {"m 1 -32769", {}},
        {"d 0 99999999999999999999999 1", {}},
        {"D 2 1 70000", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        stream_apply_input(c.text);
        EXPECT_EQ(queued(), c.expected);
        // Every key and button let go again, so that the next case starts from a released keyboard.
        plat::reset_key_states();
    }
    EXPECT_EQ(target_kbps.load(), kbps_before_) << "no case asked for a bit rate";
    EXPECT_FALSE(stream_leave_asked());
}

TEST_F(StreamInput, ABitRateIsClampedAndTakenAtMostOnceASecond) {
    struct Step {
        double      after_ms;
        const char* text;
        int32_t     kbps;
    };
    const Step steps[] = {
        {0, "q 100", 500},      {1000, "q 50000", 20000},    {500, "q 4000", 20000},
        {499, "q 4000", 20000}, {1, "q 4000", 4000},         {1000, "q", 4000},
        {0, "q 8000", 8000},    {1000, "q -5", 500},         {1000, "q 99999999999999999999", 20000},
        {1000, "q x", 20000},   {0, "q 3000 1 2 3 4", 3000},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        clock_.advance_ms(step.after_ms);
        stream_apply_input(step.text);
        EXPECT_EQ(target_kbps.load(), step.kbps);
    }
    EXPECT_TRUE(queued().empty());
}

TEST_F(StreamInput, AnLSetsLeaveAskedAndTheScoreScreensNextShowClearsIt) {
    for (const char* text : {"L", " l", "m"}) {
        stream_apply_input(text);
        EXPECT_FALSE(stream_leave_asked()) << text;
    }
    stream_apply_input("l");
    EXPECT_TRUE(stream_leave_asked());
    stream_score_left();
    stream_mark_started();
    stream_score_shown();
    EXPECT_FALSE(stream_leave_asked()) << "a new score screen waits for its own leave";
    stream_apply_input("l 5 6");
    EXPECT_TRUE(stream_leave_asked());
    EXPECT_TRUE(queued().empty());
}

// Lines of a fixed seed that none of the forms takes: letters outside the table, table letters short of
// their numbers, keys and positions out of range, and 300-byte lines of any bytes behind a letter that is
// no command. Every hundredth line is a good move, which must still come through.
TEST_F(StreamInput, TenThousandBadLinesInjectNothingAndLeaveTheGoodOnesWorking) {
    std::mt19937      random(20270102);
    const std::string table  = "mduDkql";
    const auto        number = [&](int64_t least, int64_t most) {
        return std::to_string(std::uniform_int_distribution<int64_t>(least, most)(random));
    };
    const auto outside = [&] {
        // A number out of the 16-bit positions: just past them, far past them, or too long for any integer.
        switch (random() % 3) {
            case 0:
                return number(32768, 40000);
            case 1:
                return "-" + number(32769, 1LL << 40);
            default:
                return std::string(25, static_cast<char>('1' + random() % 9));
        }
    };
    int good = 0;
    for (int i = 0; i < 10000; ++i) {
        std::string line;
        if (i % 100 == 99) {
            line = "m " + number(0, 639) + " " + number(0, 479);
            ++good;
        } else {
            switch (random() % 6) {
                case 0: {
                    char letter = 0;
                    do {
                        letter = static_cast<char>(random() % 256);
                    } while (table.find(letter) != std::string::npos || letter == 0);
                    line = std::string(1, letter) + " " + number(-99, 999) + " " + number(0, 999) + " " +
                           number(0, 999);
                    break;
                }
                case 1: {
                    const char letter = "mduDk"[random() % 5];
                    const int  needs  = letter == 'm' || letter == 'k' ? 2 : 3;
                    line              = std::string(1, letter);
                    for (int n = static_cast<int>(random() % needs); n > 0; --n) {
                        line += " " + number(0, 999);
                    }
                    if (random() % 2 == 0) {
                        line += " z 5 5 5";
                    }
                    break;
                }
                case 2:
                    line = "k " + (random() % 2 == 0 ? number(256, 1 << 20) : "-" + number(0, 1 << 20)) +
                           " " + number(0, 1) + " " + number(0, 255);
                    break;
                case 3:
                    line = "m " + outside() + " " + number(0, 479);
                    break;
                case 4:
                    line = std::string(1, "duD"[random() % 3]) + " " + number(0, 4) + " " + number(0, 639) +
                           " " + outside();
                    break;
                default:
                    line = "#";
                    while (line.size() < 300) {
                        line += static_cast<char>(random() % 256);
                    }
                    break;
            }
        }
        stream_apply_input(line);
    }
    const std::vector<Queued> all = queued();
    EXPECT_EQ(all.size(), static_cast<size_t>(good));
    for (const Queued& q : all) {
        EXPECT_EQ(q.message, plat::kMsgMouseMove);
    }
    EXPECT_EQ(target_kbps.load(), kbps_before_);
    EXPECT_FALSE(stream_leave_asked());
}

// The pictures the stream's encoder thread is given, kept by an encoder of the test's own; the hand-off's
// clock, which the test moves on by a hand-off's interval before each pass.
struct Encoded {
    std::mutex                 lock;
    std::condition_variable    changed;
    std::vector<StreamPicture> pictures;
} encoded;
std::atomic<uint64_t> hand_off_now{1'000'000'000};
uint64_t              hand_off_clock() {
                 return hand_off_now.load();
}

class KeepingEncoder final : public Encoder {
public:
    bool encode(const StreamPicture& picture, bool, std::vector<uint8_t>& out) override {
        std::lock_guard<std::mutex> hold(encoded.lock);
        encoded.pictures.push_back(picture);
        encoded.changed.notify_all();
        out.clear();
        return true;
    }
    const char* name() const override { return "Keeping"; }
};
std::unique_ptr<Encoder> make_keeping(int, int, int) {
    return std::make_unique<KeepingEncoder>();
}

class OpenVideo final : public StreamVideoSink {
public:
    bool video_open() override { return true; }
    bool take_key_frame_wanted() override { return false; }
    bool push_video(const uint8_t*, size_t, int64_t) override { return true; }
};

// A point of the streamed picture reaches the game at the place the picture shows there, at the classic
// width, at the wide one a game is drawn at and at the widest: a white pixel drawn at the point is white at
// the same point of the picture the presenter's pass hands over, and the browser's press there reaches the
// game as that point. A point outside the picture reaches the nearest point of its edge.
TEST_F(StreamInput, APointOfTheStreamedPictureReachesTheGameWhereThePictureShowsIt) {
    // The encoder thread stopped before its sink goes, and the process's frame, the hand-off's clock and the
    // window's input given back, however the test ends.
    struct Kept {
        OpenVideo                      sink;
        std::unique_ptr<PalettedFrame> frame = std::make_unique<PalettedFrame>(paletted_frame());
        ~Kept() {
            stream_encoder_stop();
            set_stream_clock(nullptr);
            set_remote_input(false);
            reset_mouse_state();
            paletted_frame() = *frame;
        }
    } kept;
    {
        std::lock_guard<std::mutex> hold(encoded.lock);
        encoded.pictures.clear();
    }
    set_stream_clock(&hand_off_clock);
    ASSERT_TRUE(stream_encoder_start(kept.sink, &make_keeping));
    constexpr uint8_t     kWhite = 7;
    constexpr FrameColour kWhiteColour{255, 255, 255, 255};
    for (const int width : {640, 848, 1712}) {
        SCOPED_TRACE(width);
        set_frame_width(width);
        create_frame_palette();
        set_frame_palette(&kWhiteColour, kWhite, 1);
        const int right = width - 1, bottom = kFrameHeight - 1;
        struct Case {
            int x, y;            // the browser's point
            int game_x, game_y;  // where the game takes it
        };
        const Case cases[] = {
            {0, 0, 0, 0},
            {right, 0, right, 0},
            {0, bottom, 0, bottom},
            {right, bottom, right, bottom},
            {width / 2, kFrameHeight / 2, width / 2, kFrameHeight / 2},
            {-1, -1, 0, 0},
            {width, kFrameHeight, right, bottom},
            {width + 300, 240, right, 240},
            {-500, 600, 0, bottom},
            {width / 3, -40, width / 3, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
            uint8_t* pixels = paletted_frame().pixels;
            std::memset(pixels, 0, static_cast<size_t>(width) * kFrameHeight);
            pixels[static_cast<size_t>(c.game_y) * width + c.game_x] = kWhite;
            hand_off_now += 31'000'000;
            present_frame();
            StreamPicture picture;
            {
                std::unique_lock<std::mutex> hold(encoded.lock);
                ASSERT_TRUE(encoded.changed.wait_for(hold, std::chrono::seconds(20), [] {
                    return !encoded.pictures.empty();
                })) << "the pass handed no picture to the encoder";
                picture = std::move(encoded.pictures.back());
                encoded.pictures.clear();
            }
            ASSERT_EQ(picture.width, width);
            ASSERT_EQ(picture.height, kFrameHeight);
            const auto luma = [&](int x, int y) { return picture.data[static_cast<size_t>(y) * width + x]; };
            EXPECT_EQ(luma(c.game_x, c.game_y), 235) << "the white pixel";
            EXPECT_EQ(luma(c.game_x == 0 ? 1 : c.game_x - 1, c.game_y), 16) << "its black neighbour";

            set_remote_input(true);
            stream_apply_input("d 0 " + std::to_string(c.x) + " " + std::to_string(c.y));
            const std::vector<Queued> all = queued();
            ASSERT_EQ(all.size(), 2u);
            EXPECT_EQ(all[1].message, plat::kMsgLeftDown);
            EXPECT_EQ(mouse_to_game(all[1].lparam), plat::pack_position(c.game_x, c.game_y));
            set_remote_input(false);
            plat::reset_key_states();
        }
    }
}

}  // namespace
