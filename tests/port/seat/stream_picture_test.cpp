// The stream's hand-off and its encoder thread: frames become I420 pictures through the palette's tables,
// sizes and pitches that are no frame are refused, and the thread, run with a counting encoder, takes only
// the newest picture, makes a new encoder with a key frame when the bit rate changes, waits 5 s after a
// failed make of one size but tries another at once, and ends on stop without the picture still pending.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "port/seat/port_stream_picture.h"
#include "port/window/port_present_events.h"
#include "tests/support/data_folder.h"

namespace {

// Bounds the waits in real time, apart from the fake clock, so that a thread that does not answer
// gives a failed test rather than a hang.
constexpr auto kDeadline = std::chrono::seconds(20);

// What the counting encoders saw, shared by the maker (a plain function) and the test.
struct Seen {
    // One entry for each call of the maker, refused ones included, so tests can count attempts.
    // The time is the fake clock's, in nanoseconds.
    struct Make {
        int      width, height, kbps;
        uint64_t at;
    };
    struct Encode {
        int    width, height;
        bool   key;
        double time;
        int    mark;  // the picture's first Y byte
    };
    std::mutex              lock;
    std::condition_variable changed;
    std::vector<Make>       makes;
    std::vector<Encode>     encodes;
    int                     refused_width = -1;  // a make for this width gives no encoder
    bool                    fail_encode   = false;
    bool                    gate_closed   = false;  // encode waits while this holds
    // True from the moment the encoder thread enters encode until the gate lets it through.
    // Together with a closed gate it tells a test that the picture has left the slot and is being
    // held.
    bool                    in_encode     = false;

    // The condition is evaluated with the lock held, so it may read the fields directly but must
    // not call anything that takes the lock again, such as encodes() below. The result is false if
    // the deadline passes first.
    template <class Holds>
    bool wait(Holds holds) {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, kDeadline, [&] { return holds(); });
    }
};
// The maker is passed as a plain function and cannot carry the fixture with it, so the fixture's
// record is reached through this pointer. It has to be set before the encoder thread starts and
// stay set until that thread has ended.
Seen* seen = nullptr;

// Nanoseconds, starting at one second. Atomic because the test moves it while the encoder thread
// may be reading it.
std::atomic<uint64_t> fake_now{1'000'000'000};
uint64_t              fake_clock() {
                 return fake_now.load();
}

class CountingEncoder final : public Encoder {
public:
    // The lock is held for the whole call except while waiting at the gate, where the condition
    // variable releases it so that the test can look at the record and open the gate. The encode
    // is recorded before its outcome is decided, so failed ones count too. It is also recorded
    // before the push, so a test that sees the count rise cannot yet rely on the picture having
    // been sent.
    bool encode(const StreamPicture& picture, bool key_frame, std::vector<uint8_t>& out) override {
        std::unique_lock<std::mutex> hold(seen->lock);
        seen->in_encode = true;
        seen->changed.notify_all();
        seen->changed.wait(hold, [] { return !seen->gate_closed; });
        seen->in_encode = false;
        seen->encodes.push_back({picture.width, picture.height, key_frame, picture.time, picture.data[0]});
        seen->changed.notify_all();
        if (seen->fail_encode) {
            return false;
        }
        // Ten bytes for each picture whatever its size, which makes the count of sent bytes
        // predictable.
        out.assign(10, static_cast<uint8_t>(picture.data[0]));
        return true;
    }
    const char* name() const override { return "Counting"; }
};

// The attempt is recorded before the width is looked at, so a refused make shows in the record as
// well as a successful one.
std::unique_ptr<Encoder> make_counting(int width, int height, int kbps) {
    std::lock_guard<std::mutex> hold(seen->lock);
    seen->makes.push_back({width, height, kbps, fake_now.load()});
    seen->changed.notify_all();
    if (width == seen->refused_width) {
        return nullptr;
    }
    return std::make_unique<CountingEncoder>();
}

class RecordingSink final : public StreamVideoSink {
public:
    bool video_open() override { return open; }
    // Reading the wish also clears it, so one request leads to one key frame.
    bool take_key_frame_wanted() override { return key_wanted.exchange(false); }
    bool push_video(const uint8_t* data, size_t size, int64_t time_ms) override {
        // Throws before anything is recorded, so a picture whose push failed is not in the list.
        if (const char* text = throw_text.load(); text != nullptr) {
            throw std::runtime_error(text);
        }
        std::lock_guard<std::mutex> hold(lock);
        pushed.push_back({std::vector<uint8_t>(data, data + size), time_ms});
        return true;
    }
    struct Unit {
        std::vector<uint8_t> bytes;
        int64_t              time_ms;
    };
    // These three are changed by the test while the encoder thread is running, hence atomic. The
    // list of units is guarded by the lock instead.
    std::atomic<bool>        open{true};
    std::atomic<bool>        key_wanted{false};
    std::atomic<const char*> throw_text{nullptr};
    std::mutex               lock;
    std::vector<Unit>        pushed;
};

// A palette of one colour everywhere but index 1, which is white.
std::vector<uint8_t> palette_of(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> p(1024);
    for (int i = 0; i < 256; ++i) {
        // An entry takes four bytes, red, green, blue and one left at 0, so 256 entries fill the
        // 1024 bytes.
        p[i * 4] = r, p[i * 4 + 1] = g, p[i * 4 + 2] = b, p[i * 4 + 3] = 0;
    }
    return p;
}

class StreamHandOff : public ::testing::Test {
protected:
    // The record, the clock and the bit rate are put in place before the start, because the new
    // thread may use them from its first picture on.
    void SetUp() override {
        seen = &seen_;
        fake_now.store(1'000'000'000);
        set_stream_clock(&fake_clock);
        target_kbps.store(3000);
        ASSERT_TRUE(stream_encoder_start(sink_, &make_counting));
    }
    // The gate is opened first, since a thread held there has no deadline of its own and the stop
    // could not finish. The record's pointer is cleared last, when no encoder can use it any more.
    // One test has already stopped the encoder by then, so a second stop must do no harm.
    void TearDown() override {
        open_gate();
        stream_encoder_stop();
        set_stream_clock(nullptr);
        target_kbps.store(3000);
        seen = nullptr;
    }

    // A frame of w x h whose pixels are all `index` (the Y of the grey palette below is a mark).
    void submit(int w, int h, uint8_t index, int pitch = 0) {
        const std::vector<uint8_t> pixels(static_cast<size_t>(pitch > 0 ? pitch : w) * h, index);
        stream_submit_frame(pixels.data(), w, h, pitch > 0 ? pitch : w, grey_.data());
    }
    // True once the slot is empty, either because the thread took the picture or because the frame
    // was refused and nothing was put there. It does not mean that the picture has been encoded.
    bool taken() {
        const auto give_up = std::chrono::steady_clock::now() + kDeadline;
        while (stream_picture_pending()) {
            if (std::chrono::steady_clock::now() > give_up) {
                return false;
            }
            std::this_thread::yield();  // the slot's state is polled, bounded by the deadline
        }
        return true;
    }
    // Whether the encoder thread has counted that many pushed pictures, within the deadline.
    static bool counted_at_least(uint32_t frames) {
        const auto give_up = std::chrono::steady_clock::now() + kDeadline;
        while (stream_counters().frames_sent.load() < frames) {
            if (std::chrono::steady_clock::now() > give_up) {
                return false;
            }
            std::this_thread::yield();  // the counter is polled, bounded by the deadline
        }
        return true;
    }
    size_t encodes() {
        std::lock_guard<std::mutex> hold(seen_.lock);
        return seen_.encodes.size();
    }
    void close_gate() {
        std::lock_guard<std::mutex> hold(seen_.lock);
        seen_.gate_closed = true;
    }
    // The notify is what wakes an encoder already waiting at the gate; changing the flag alone
    // would leave it asleep.
    void open_gate() {
        std::lock_guard<std::mutex> hold(seen_.lock);
        seen_.gate_closed = false;
        seen_.changed.notify_all();
    }

    Seen                 seen_;
    RecordingSink        sink_;
    std::vector<uint8_t> grey_ = [] {
        // index i has red = green = blue = i, so that its Y marks the frame.
        std::vector<uint8_t> p(1024);
        for (int i = 0; i < 256; ++i) {
            p[i * 4] = p[i * 4 + 1] = p[i * 4 + 2] = static_cast<uint8_t>(i);
        }
        return p;
    }();
};

TEST(StreamConversion, PalettesAndSizesBecomeTheirI420Pictures) {
    struct Case {
        const char* name;
        int         w, h;
        uint8_t     r, g, b;
        int         y, u, v;
    };
    // Colours without tint have both chroma values at 128, and black and white give 16 and 235 as
    // the ends of the luma range. Red and blue differ in U and V, so swapped planes would show.
    const Case cases[] = {
        {"black", 16, 16, 0, 0, 0, 16, 128, 128},
        {"white", 16, 16, 255, 255, 255, 235, 128, 128},
        {"red", 32, 16, 255, 0, 0, 82, 90, 240},
        {"blue", 16, 32, 0, 0, 255, 41, 240, 110},
        {"odd size", 17, 17, 255, 255, 255, 235, 128, 128},
    };
    for (const Case& c : cases) {
        StreamColourTables tables;
        stream_make_colour_tables(palette_of(c.r, c.g, c.b).data(), &tables);
        // The index is of no importance here, as the palette has one colour throughout.
        const std::vector<uint8_t> pixels(static_cast<size_t>(c.w) * c.h, 9);
        StreamPicture              picture;
        stream_convert_frame(pixels.data(), c.w, c.h, c.w, tables, &picture);
        // Clearing the lowest bit rounds down to an even size, 17 to 16, since a chroma sample
        // covers two columns and two rows.
        const int w = c.w & ~1, h = c.h & ~1;
        EXPECT_EQ(picture.width, w) << c.name;
        EXPECT_EQ(picture.height, h) << c.name;
        ASSERT_EQ(picture.data.size(), static_cast<size_t>(w) * h * 3 / 2) << c.name;
        const size_t luma = static_cast<size_t>(w) * h;
        for (size_t i = 0; i < picture.data.size(); ++i) {
            // The planes follow one another as Y, U, V. For 16 x 16, bytes 0 to 255 are luma, 256
            // to 319 U and 320 to 383 V, 384 in all.
            const int want = i < luma ? c.y : i < luma + luma / 4 ? c.u : c.v;
            ASSERT_EQ(picture.data[i], want) << c.name << " byte " << i;
        }
    }
}

TEST(StreamConversion, ChromaIsTheRoundedMeanOfEachSquareAndTheLastOddColumnIsLeftOut) {
    std::vector<uint8_t> palette = palette_of(0, 0, 0);
    // Entry 2 starts at byte 2 * 4 = 8, which is its red.
    palette[8]                   = 255;  // index 2 red, the rest black
    StreamColourTables tables;
    stream_make_colour_tables(palette.data(), &tables);
    // 19 wide with a pitch of 24: the odd 19th column and the bytes past the width are red and never show.
    std::vector<uint8_t> pixels(24 * 16, 0);
    // Column 0 puts one red pixel into the first 2 x 2 square, and columns 2 and 3 put two into
    // the second. The rows below are black there.
    pixels[0] = 2;
    pixels[2] = 2;
    pixels[3] = 2;
    for (int row = 0; row < 16; ++row) {
        for (int x = 18; x < 24; ++x) {
            pixels[row * 24 + x] = 2;
        }
    }
    StreamPicture picture;
    stream_convert_frame(pixels.data(), 19, 16, 24, tables, &picture);
    ASSERT_EQ(picture.width, 18);
    ASSERT_EQ(picture.height, 16);
    EXPECT_EQ(picture.data[0], tables.y[2]);
    EXPECT_EQ(picture.data[1], 16);
    EXPECT_EQ(picture.data[18], 16) << "the second row starts at the picture's width";
    // U begins after the 18 * 16 = 288 luma bytes, and V follows 9 * 8 = 72 bytes later.
    const uint8_t* u = picture.data.data() + 18 * 16;
    const uint8_t* v = u + 9 * 8;
    // One red pixel and three black ones at 128; the added 2 makes the division by 4 round to the
    // nearest. With the 90 that red has for U in the test above, this is (90 + 384 + 2) >> 2 =
    // 119, and the second square, with two red pixels, gives (180 + 256 + 2) >> 2 = 109.
    EXPECT_EQ(u[0], (tables.cb[2] + 3 * 128 + 2) >> 2);
    EXPECT_EQ(v[0], (tables.cr[2] + 3 * 128 + 2) >> 2);
    EXPECT_EQ(u[1], (tables.cb[2] * 2 + 128 * 2 + 2) >> 2);
    EXPECT_EQ(v[1], (tables.cr[2] * 2 + 128 * 2 + 2) >> 2);
    for (int row = 0; row < 8; ++row) {
        // The last square covers columns 16 and 17. Column 18 is red in each row, so a conversion
        // that took one column too many would move this value away from 128.
        EXPECT_EQ(u[row * 9 + 8], 128) << "the red past the width reached the last square of row " << row;
        EXPECT_EQ(picture.data[(2 * row) * 18 + 17], 16) << row;
    }
}

TEST_F(StreamHandOff, OnlyFramesOfTheGamesShapeAreHandedOver) {
    struct Case {
        const char* name;
        int         w, h, pitch;
        bool        handed;
        int         pw, ph;
    };
    // The refused frames each break one rule: a side below 16, a pitch shorter than the row, or
    // too great a width. The accepted ones show that an odd size is cut to an even one and that
    // extra bytes at the end of a row are allowed.
    const Case cases[] = {
        {"15 wide", 15, 480, 15, false, 0, 0},
        {"15 high", 640, 15, 640, false, 0, 0},
        {"pitch below the width", 640, 480, 600, false, 0, 0},
        {"wider than the bound", 4098, 16, 4098, false, 0, 0},
        {"17 x 17", 17, 17, 17, true, 16, 16},
        {"a wide pitch", 640, 480, 700, true, 640, 480},
        {"the game's widest", 1712, 480, 1712, true, 1712, 480},
    };
    StreamColourTables tables;
    stream_make_colour_tables(grey_.data(), &tables);
    uint8_t mark = 10;
    for (const Case& c : cases) {
        const size_t before = encodes();
        submit(c.w, c.h, 200, c.pitch);
        // The slot has to be empty before the marker is submitted, or the marker could replace the
        // very frame the case is about.
        ASSERT_TRUE(taken()) << c.name;
        // A marker frame behind it: the first picture the thread encodes tells whether this one came.
        submit(c.handed ? c.pw : 64, c.handed ? c.ph : 64, ++mark);
        // An accepted frame gives two encodes, itself and its marker, while a refused one leaves
        // the marker's alone. Counting from the number before the case keeps earlier cases out of
        // it.
        ASSERT_TRUE(seen_.wait([&] { return seen_.encodes.size() == before + (c.handed ? 2 : 1); }))
            << c.name;
        std::lock_guard<std::mutex> hold(seen_.lock);
        const Seen::Encode&         first = seen_.encodes[before];
        if (c.handed) {
            EXPECT_EQ(first.mark, tables.y[200]) << c.name;
            EXPECT_EQ(first.width, c.pw) << c.name;
            EXPECT_EQ(first.height, c.ph) << c.name;
        } else {
            EXPECT_EQ(first.mark, tables.y[mark]) << c.name << ": the refused frame was encoded";
        }
    }
}

TEST_F(StreamHandOff, TwoFramesBeforeTheThreadWakesGiveOnlyTheSecond) {
    close_gate();
    submit(64, 64, 1);
    // Once the thread is held inside encode, the first picture is out of the slot. The next two
    // submits then meet in the slot with nobody to take them, so 3 replaces 2.
    ASSERT_TRUE(seen_.wait([&] { return seen_.in_encode; }));
    submit(64, 64, 2);
    submit(64, 64, 3);
    open_gate();
    ASSERT_TRUE(seen_.wait([&] { return seen_.encodes.size() == 2; }));
    ASSERT_TRUE(taken());
    std::lock_guard<std::mutex> hold(seen_.lock);
    ASSERT_EQ(seen_.encodes.size(), 2u);
    StreamColourTables tables;
    stream_make_colour_tables(grey_.data(), &tables);
    EXPECT_EQ(seen_.encodes[0].mark, tables.y[1]);
    EXPECT_EQ(seen_.encodes[1].mark, tables.y[3]) << "the picture the thread took was not the newest";
    // Size and bit rate are the same for both pictures, so the encoder made for the first serves
    // the second as well.
    EXPECT_EQ(seen_.makes.size(), 1u);
}

TEST_F(StreamHandOff, ABitRateChangeMakesANewEncoderThatStartsOnAKeyFrame) {
    submit(64, 64, 1);
    ASSERT_TRUE(seen_.wait([&] { return seen_.encodes.size() == 1; }));
    submit(64, 64, 2);
    // The second encode must be in before the bit rate changes, so that the change falls between
    // pictures 2 and 3.
    ASSERT_TRUE(seen_.wait([&] { return seen_.encodes.size() == 2; }));
    target_kbps.store(1200);
    submit(64, 64, 3);
    ASSERT_TRUE(seen_.wait([&] { return seen_.encodes.size() == 3; }));
    sink_.key_wanted.store(true);  // a picture lost
    submit(64, 64, 4);
    ASSERT_TRUE(seen_.wait([&] { return seen_.encodes.size() == 4; }));
    std::lock_guard<std::mutex> hold(seen_.lock);
    ASSERT_EQ(seen_.makes.size(), 2u);
    EXPECT_EQ(seen_.makes[0].kbps, 3000);
    EXPECT_EQ(seen_.makes[1].kbps, 1200);
    // The first picture and the third each come from an encoder just made. The second continues
    // with the existing one, and the fourth is a key frame because the sink asked for it, without
    // a third make.
    const bool keys[] = {true, false, true, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(seen_.encodes[i].key, keys[i]) << "picture " << i;
    }
}

TEST_F(StreamHandOff, AFailedMakeWaitsFiveSecondsForItsSizeButNotForAnother) {
    seen_.refused_width = 640;
    const uint64_t t0   = fake_now.load();
    submit(640, 480, 1);
    ASSERT_TRUE(seen_.wait([&] { return seen_.makes.size() == 1; }));
    ASSERT_TRUE(taken());
    // 4.9 s after the failure the size is still held back, and at 5.1 s it is tried again and
    // fails again. The frame at 5.2 s comes only 0.1 s after that second failure, but its width is
    // 800, so it does not have to wait.
    fake_now = t0 + 4'900'000'000;
    submit(640, 480, 2);
    ASSERT_TRUE(taken());
    fake_now = t0 + 5'100'000'000;
    submit(640, 480, 3);
    ASSERT_TRUE(seen_.wait([&] { return seen_.makes.size() == 2; }));
    ASSERT_TRUE(taken());
    fake_now = t0 + 5'200'000'000;
    submit(800, 480, 4);
    ASSERT_TRUE(seen_.wait([&] { return seen_.encodes.size() == 1; }));
    std::lock_guard<std::mutex> hold(seen_.lock);
    ASSERT_EQ(seen_.makes.size(), 3u);
    EXPECT_EQ(seen_.makes[0].at, t0);
    // The recorded time tells which frame led to the second make: had it been the one at 4.9 s,
    // the value here would be t0 + 4'900'000'000.
    EXPECT_EQ(seen_.makes[1].at, t0 + 5'100'000'000) << "the same size was tried inside the 5 s";
    EXPECT_EQ(seen_.makes[2].width, 800);
    EXPECT_EQ(seen_.makes[2].at, t0 + 5'200'000'000);
    EXPECT_EQ(seen_.encodes[0].width, 800);
    EXPECT_TRUE(seen_.encodes[0].key);
    EXPECT_EQ(stream_encoder_status().name, "Counting");
    EXPECT_EQ(stream_encoder_status().width, 800);
}

TEST_F(StreamHandOff, StopWithAPicturePendingEndsWithoutEncodingIt) {
    close_gate();
    submit(64, 64, 1);
    ASSERT_TRUE(seen_.wait([&] { return seen_.in_encode; }));
    submit(64, 64, 2);
    ASSERT_TRUE(stream_picture_pending());
    // The stop waits for the encoder thread, which is held at the gate, so it runs on a thread of
    // its own while the test goes on to open the gate.
    std::thread stopper([] { stream_encoder_stop(); });
    const auto  give_up = std::chrono::steady_clock::now() + kDeadline;
    // The gate may open only after the stop has been announced. Opened earlier, the thread could
    // finish the first picture and take the pending one before it knew that it should end.
    while (!stream_encoder_stopping() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();  // bounded by the deadline
    }
    EXPECT_TRUE(stream_encoder_stopping());
    open_gate();
    stopper.join();
    EXPECT_FALSE(stream_encoder_running());
    // The picture already inside encode is finished and counted; the one in the slot is not.
    EXPECT_EQ(encodes(), 1u);
    EXPECT_EQ(present_passed.listener_at(PresentPassedPlace::stream), nullptr)
        << "the hand-off still listens to the presenter";
    EXPECT_EQ(stream_encoder_status().name, "none");
}

TEST_F(StreamHandOff, ThePresentersPassesAreHandedOverAtMostEvery31Ms) {
    const std::vector<uint8_t> pixels(64 * 64, 5);
    const PresentPassed        frame{pixels.data(), 64, 64, 64, grey_.data()};
    struct Step {
        uint64_t advance_ms;
        bool     open;
        bool     handed;
    };
    // The times add up to 0, 10, 31, 71, 111 and 141 ms. The limit counts from the last frame
    // handed over: 31 passes although it is only 21 after the refused one at 10, while 141 is 30
    // after the one at 111 and is refused. At 71 the interval is long enough but the video is
    // closed.
    const Step steps[] = {{0, true, true},    {10, true, false}, {21, true, true},
                          {40, false, false}, {40, true, true},  {30, true, false}};
    size_t     handed  = 0;
    for (const Step& s : steps) {
        fake_now += s.advance_ms * 1'000'000;
        sink_.open.store(s.open);
        present_passed.raise(frame);
        handed += s.handed ? 1 : 0;
        ASSERT_TRUE(taken());
        // For a step that hands nothing over, the expected count stays as it was.
        ASSERT_TRUE(seen_.wait([&] { return seen_.encodes.size() == handed; }));
    }
    std::lock_guard<std::mutex> hold(sink_.lock);
    ASSERT_EQ(sink_.pushed.size(), handed);
    // Times are in milliseconds from the first picture, not from the clock's own zero, which is
    // one second earlier.
    EXPECT_EQ(sink_.pushed[0].time_ms, 0);
    EXPECT_EQ(sink_.pushed[1].time_ms, 31);
    EXPECT_EQ(sink_.pushed[2].time_ms, 111);
}

TEST_F(StreamHandOff, SentPicturesCountAndFailuresAreLogged) {
    test_support::TestDataFolder data;
    // The counters outlast a single test, so whatever earlier tests left in them is cleared first.
    stream_counters().frames_sent.exchange(0);
    stream_counters().bytes_sent.exchange(0);
    submit(64, 64, 1);
    ASSERT_TRUE(seen_.wait([&] { return seen_.encodes.size() == 1; }));
    ASSERT_TRUE(taken());
    // The first picture's push counted before the track closes: the encoder thread may still be between
    // its encode and its push.
    ASSERT_TRUE(counted_at_least(1));
    // The second picture is encoded but its push throws. It must not count as sent, and the thread
    // must survive to take the third.
    sink_.throw_text = "the track closed";
    submit(64, 64, 2);
    ASSERT_TRUE(seen_.wait([&] { return seen_.encodes.size() == 2; }));
    {
        std::lock_guard<std::mutex> hold(seen_.lock);
        // The encode holds this lock until it returns, so the change cannot reach the second
        // picture, whose encode is already recorded.
        seen_.fail_encode = true;
    }
    submit(64, 64, 3);
    ASSERT_TRUE(seen_.wait([&] { return seen_.encodes.size() == 3; }));
    {
        std::lock_guard<std::mutex> hold(seen_.lock);
        seen_.fail_encode = false;
    }
    // The same thread encodes and pushes, so with the third encode recorded, the second push is
    // over and has already thrown.
    sink_.throw_text = nullptr;
    submit(64, 64, 4);
    ASSERT_TRUE(seen_.wait([&] { return seen_.encodes.size() == 4; }));
    // Wait for the last push: the counters follow it.
    EXPECT_TRUE(counted_at_least(2));
    EXPECT_EQ(stream_counters().frames_sent.exchange(0), 2u);
    // Pictures 1 and 4 were sent, at ten bytes each.
    EXPECT_EQ(stream_counters().bytes_sent.exchange(0), 20u);
    std::lock_guard<std::mutex> hold(seen_.lock);
    // The first encoder serves pictures 1 to 3, so the push that threw did not cost it. After the
    // failed third encode a new one is made for the fourth picture, which is why that one is a key
    // frame.
    EXPECT_EQ(seen_.makes.size(), 2u) << "a failed encode discards its encoder";
    EXPECT_TRUE(seen_.encodes[3].key);
    std::vector<uint8_t> log;
    plat::read_file(data / "vantrell_lan.log", log);
    const std::string text(log.begin(), log.end());
    EXPECT_NE(text.find("stream: a picture was not sent: the track closed\n"), std::string::npos) << text;
    EXPECT_NE(text.find("stream: Counting could not encode a picture\n"), std::string::npos) << text;
}

}  // namespace
