// The stream seat's sound tap with a sink of the test's own in place of the peer's audio track: how many
// 48 kHz frames the resampler makes and carries across blocks, when packets go and with which stamps, that a
// closed track or a block without a rate changes nothing, and a tone through the tap that libopus decodes
// back to its own pitch.
#include <opus/opus.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "port/seat/port_stream_seat.h"
#include "port/seat/port_stream_sound.h"
#include "tests/port/seat/stream_test_support.h"

namespace {

using TestSink = stream_test::RecordingAudioSink;

constexpr double kPi = 3.14159265358979323846;

// `frames` stereo frames of a sine of `hz` at `rate`, going on from frame `from`.
std::vector<float> sine(int32_t frames, int32_t rate, double hz, int64_t from, float level = 0.5f) {
    std::vector<float> block(size_t(frames) * 2);
    for (int32_t i = 0; i < frames; ++i) {
        const float v =
            level * static_cast<float>(std::sin(2 * kPi * hz * static_cast<double>(from + i) / rate));
        block[size_t(i) * 2]     = v;
        block[size_t(i) * 2 + 1] = v;
    }
    return block;
}

class StreamSound : public stream_test::StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        set_stream_audio_sink(&sink_);
    }
    void TearDown() override {
        set_stream_audio_sink(nullptr);
        StreamTest::TearDown();
    }
    static uint64_t frames_made() {
        const StreamAudioFigures f = stream_audio_figures();
        return f.samples_sent + f.waiting_floats / 2;
    }

    TestSink sink_;
};

TEST_F(StreamSound, TheResamplerCarriesItsFractionSoASecondAt44100MakesOneAt48000) {
    struct Case {
        int32_t rate;
        int32_t block;
        int     blocks;
    };
    const Case cases[] = {
        {44100, 441, 100}, {44100, 1024, 43}, {22050, 512, 43}, {48000, 480, 100}, {96000, 2000, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz in blocks of " << c.block);
        stream_audio_reset();
        set_stream_audio_sink(&sink_);
        sink_.packets.clear();
        sink_.stamps.clear();
        int64_t in = 0;
        for (int b = 0; b < c.blocks; ++b) {
            const std::vector<float> block = sine(c.block, c.rate, 440, in);
            stream_audio_tap(block.data(), c.block, c.rate);
            in += c.block;
        }
        const double expected = static_cast<double>(in) * kStreamAudioRate / c.rate;
        EXPECT_NEAR(static_cast<double>(frames_made()), expected, 1.0 + kStreamAudioRate / c.rate);
        // Every 960 frames made went out as one packet, stamped with the frames before it.
        ASSERT_EQ(sink_.packets.size(), frames_made() / kStreamAudioPacket);
        for (size_t i = 0; i < sink_.stamps.size(); ++i) {
            EXPECT_EQ(sink_.stamps[i], i * kStreamAudioPacket);
            EXPECT_GT(sink_.packets[i].size(), 0u);
            EXPECT_LE(sink_.packets[i].size(), kStreamAudioLongest);
        }
    }
}

TEST_F(StreamSound, PacketsGoOnlyWhenTheTrackIsOpenAndAWholeOneWaits) {
    // At 48 kHz the first block of 960 makes 959 frames (the last waits for the next block's first):
    // 1,918 floats, one frame short of a packet.
    const std::vector<float> block = sine(960, 48000, 1000, 0);
    stream_audio_tap(block.data(), 960, 48000);
    EXPECT_EQ(stream_audio_figures().waiting_floats, 1918u);
    EXPECT_TRUE(sink_.packets.empty());
    // A closed track: the block is dropped and nothing moves on.
    sink_.open = false;
    stream_audio_tap(block.data(), 960, 48000);
    EXPECT_EQ(stream_audio_figures().waiting_floats, 1918u);
    EXPECT_EQ(stream_audio_figures().samples_sent, 0u);
    // Blocks the mixer never hands over: nothing at all, and no loop that never ends.
    sink_.open = true;
    for (const int32_t rate : {0, -44100, kStreamAudioMostRate + 1}) {
        stream_audio_tap(block.data(), 960, rate);
    }
    stream_audio_tap(block.data(), 0, 48000);
    stream_audio_tap(block.data(), -5, 48000);
    stream_audio_tap(nullptr, 960, 48000);
    EXPECT_EQ(stream_audio_figures().waiting_floats, 1918u);
    EXPECT_TRUE(sink_.packets.empty());
    // The next block completes the packet.
    stream_audio_tap(block.data(), 960, 48000);
    ASSERT_EQ(sink_.packets.size(), 1u);
    EXPECT_EQ(sink_.stamps[0], 0u);
    EXPECT_EQ(stream_audio_figures().samples_sent, 960u);
    EXPECT_EQ(stream_audio_figures().waiting_floats, 1918u);
}

TEST_F(StreamSound, TheStampsRunOnWhenTheTrackClosesAndANewOneOpens) {
    const std::vector<float> block = sine(441, 44100, 500, 0);
    for (int i = 0; i < 10; ++i) {
        stream_audio_tap(block.data(), 441, 44100);
    }
    ASSERT_FALSE(sink_.stamps.empty());
    const uint64_t last = sink_.stamps.back();
    sink_.open          = false;  // the peer goes; blocks meanwhile are dropped
    for (int i = 0; i < 50; ++i) {
        stream_audio_tap(block.data(), 441, 44100);
    }
    TestSink next;  // a new peer's track
    set_stream_audio_sink(&next);
    for (int i = 0; i < 10 && next.stamps.empty(); ++i) {
        stream_audio_tap(block.data(), 441, 44100);
    }
    ASSERT_FALSE(next.stamps.empty());
    EXPECT_EQ(next.stamps.front(), last + kStreamAudioPacket);
}

// A 1 kHz tone at the mixer's 44,100 Hz, through the tap, back through libopus's decoder: its pitch counted
// by the rising zero crossings of a whole second, past the decoder's start-up.
TEST_F(StreamSound, AToneThroughTheTapDecodesBackToItsPitch) {
    int64_t in = 0;
    for (int b = 0; b < 150; ++b) {
        const std::vector<float> block = sine(441, 44100, 1000, in);
        stream_audio_tap(block.data(), 441, 44100);
        in += 441;
    }
    ASSERT_GE(sink_.packets.size(), 70u);
    int          error   = 0;
    OpusDecoder* decoder = opus_decoder_create(48000, 2, &error);
    ASSERT_NE(decoder, nullptr);
    std::vector<float> pcm;
    std::vector<float> frame(size_t(kStreamAudioPacket) * 2);
    for (const std::vector<uint8_t>& packet : sink_.packets) {
        const int n = opus_decode_float(decoder, packet.data(), static_cast<opus_int32>(packet.size()),
                                        frame.data(), kStreamAudioPacket, 0);
        ASSERT_EQ(n, kStreamAudioPacket);
        pcm.insert(pcm.end(), frame.begin(), frame.end());
    }
    opus_decoder_destroy(decoder);
    // The codec's delay and start-up: the first 100 ms are left out, then one whole second is counted.
    const size_t from = 4800, to = from + 48000;
    ASSERT_GE(pcm.size() / 2, to);
    int    rising = 0;
    double energy = 0;
    for (size_t i = from; i < to; ++i) {
        const float left = pcm[i * 2], before = pcm[(i - 1) * 2];
        rising += before < 0 && left >= 0 ? 1 : 0;
        energy += double(left) * left;
        EXPECT_NEAR(pcm[i * 2 + 1], left, 0.05f) << "both channels carry the tone";
    }
    EXPECT_NEAR(rising, 1000, 10);
    EXPECT_NEAR(std::sqrt(energy / 48000), 0.5 / std::sqrt(2.0), 0.05) << "the tone's level comes back";
}

}  // namespace
