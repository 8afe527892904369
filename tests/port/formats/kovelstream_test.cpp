/*
 * Tests streaming WAV files from an MPQ archive into looping sound buffers, with a fake device in
 * place of sound hardware. The fixture writes an archive of good and malformed WAV files, opens it
 * and hands the fake device to the streaming code. A test then begins a stream, moves the fake
 * play cursor, calls the service step itself, and compares the ring's bytes and the reported
 * position with the samples it made. The streaming state is global, so teardown has to end the
 * streams before the archive and the device go away.
 */
#include "port/formats/port_kovelstream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/ring_sound_buffer.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// A sound buffer over plain memory whose play cursor the test moves.
class FakeBuffer final : public test_support::RingSoundBuffer {
public:
    explicit FakeBuffer(uint32_t size) : RingSoundBuffer(size, 0x11) {}
    int32_t play(uint32_t, uint32_t, uint32_t flags) override {
        playing = flags;
        return 0;
    }
    int32_t set_volume(int32_t v) override {
        volume_calls.push_back(v);
        return 0;
    }
    int32_t set_pan(int32_t p) override {
        pan_calls.push_back(p);
        return 0;
    }
    // Marks the buffer and frees nothing: FakeDevice owns it, so a test can still read this flag
    // after the stream has let the buffer go.
    uint32_t release() override {
        released = true;
        return 0;
    }

    uint32_t             playing  = 0;
    bool                 released = false;
    std::vector<int32_t> volume_calls, pan_calls;
};

// Records what the streaming asks for and keeps the buffers it hands out. They are held by
// pointer, so a reference to one stays good when a later stream makes the vector grow.
class FakeDevice : public SoundDevice {
public:
    int32_t create_sound_buffer(const SoundBufferDesc* desc, SoundBuffer** out) override {
        descs.push_back(*desc);
        // Copied on its own, because the copied description holds just a pointer to a format that
        // need not outlive this call.
        formats.push_back(*desc->format);
        buffers.push_back(std::make_unique<FakeBuffer>(desc->buffer_bytes));
        *out = buffers.back().get();
        return 0;
    }
    std::vector<SoundBufferDesc>             descs;
    std::vector<SoundWaveFormat>             formats;
    std::vector<std::unique_ptr<FakeBuffer>> buffers;
};

// Builds a mono 8-bit PCM WAV, so one sample is one byte. The chunks are junk, fmt and data, and
// the samples begin at 56 + fmt_extra, so at 62 with an extra of 6. junk_size and data_claim
// change the sizes the headers state, not the bytes that follow: the junk body is 4 bytes whatever
// is claimed. UINT32_MAX as data_claim means the true size.
std::vector<uint8_t> wav(const std::vector<uint8_t>& samples, uint32_t fmt_extra = 0, int32_t junk_size = 4,
                         uint32_t data_claim = UINT32_MAX) {
    std::vector<uint8_t> b;
    auto                 tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    auto                 u32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) {
            b.push_back(static_cast<uint8_t>(v >> (8 * k)));
        }
    };
    auto u16 = [&](uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    tag("RIFF");
    u32(0);
    tag("WAVE");
    tag("junk");
    // A claim of -20 is written as 0xFFFFFFEC; read as signed, it leads from the junk body at
    // offset 20 back to 0 instead of forward.
    u32(static_cast<uint32_t>(junk_size));
    b.insert(b.end(), 4, 0);
    tag("fmt ");
    u32(16 + fmt_extra);
    u16(1);
    u16(1);
    u32(22050);
    u32(22050);
    u16(1);
    u16(8);
    b.insert(b.end(), fmt_extra, 0);
    tag("data");
    u32(data_claim == UINT32_MAX ? static_cast<uint32_t>(samples.size()) : data_claim);
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

// Values run from 1 to 100 and repeat, so a ring byte of 0x80 must be silence and not data.
std::vector<uint8_t> samples(size_t n) {
    std::vector<uint8_t> s(n);
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<uint8_t>(1 + i % 100);  // never the silence byte 0x80
    }
    return s;
}

class Streaming : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(
            fixture::write_mpq(tmp_ / "sound.mpq",
                               {{"music\\short.wav", wav(samples(20000))},
                                {"music\\long.wav", wav(samples(100000), 6)},
                                {"music\\nodata.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
                                {"music\\looping.wav", wav(samples(10), 0, -20)},
                                {"music\\lying.wav", wav(samples(5000), 0, 4, 0x7FFFFFF0)},
                                {"music\\text.txt", fixture::bytes_of("not a wave file")}},
                               &error))
            << error;
        ASSERT_EQ(kovel_archive_open((tmp_ / "sound.mpq").c_str(), 1000, 0, &archive_), 1);
        ASSERT_EQ(kovel_dda_set_sound_device(&device_), 1);
    }
    // Closing a file ends its streams, so files go first and the archive they came from goes last.
    // device_ is a member and outlives all of this, as do the buffers it owns.
    void TearDown() override {
        for (KovelFile* f : files_) {
            kovel_file_close(f);
        }
        kovel_dda_end_all();
        kovel_archive_close(archive_);
    }
    KovelFile* open(const char* name) {
        KovelFile* f = nullptr;
        EXPECT_EQ(kovel_file_open(name, &f), 1) << name;
        files_.push_back(f);
        return f;
    }
    // Moves the play cursor and lets the streaming catch up, as the thread would.
    void play_to(FakeBuffer& b, uint32_t cursor) {
        {
            // The streaming thread may be reading the cursor, so it moves under the file layer's
            // lock, which is let go before the service call.
            std::lock_guard<std::recursive_mutex> hold(kovel_file_layer_lock());
            // Callers pass a running total: 36864 on a ring of 32768 bytes puts the cursor at
            // 4096.
            b.cursor = cursor % static_cast<uint32_t>(b.ring.size());
        }
        kovel_dda_service();
    }
    uint32_t played(KovelFile* f) {
        uint32_t p = 0, length = 0;
        EXPECT_EQ(kovel_dda_get_position(f, &p, &length), 1);
        return p;
    }

    test_support::TempFolder tmp_;
    KovelArchive*            archive_ = nullptr;
    FakeDevice               device_;
    // Handles that TearDown closes. A test that closes one itself must take it out of here, or it
    // is closed twice.
    std::vector<KovelFile*>  files_;
};

TEST_F(Streaming, RingSizesAndBufferFormat) {
    KovelFile* f = open("music\\long.wav");
    // The arguments after the file are the ring size asked for, the flags, the start offset, the
    // volume and the pan.
    ASSERT_EQ(kovel_dda_begin(f, 1, 0x60, 0, -300, 0), 1);
    ASSERT_EQ(kovel_dda_begin(f, 40000, 0x1F, 0, 0, 0), 1) << "a second begin replaces the stream";
    ASSERT_EQ(device_.descs.size(), 2u);
    // The sizes are whole pieces of 16384 bytes, and a tiny request still gets two: 1 gives 32768,
    // while 40000 is rounded up to 3 x 16384 = 49152.
    EXPECT_EQ(device_.descs[0].buffer_bytes, 32768u);
    EXPECT_EQ(device_.descs[1].buffer_bytes, 49152u);
    EXPECT_EQ(device_.descs[0].flags, 0xE0u);
    EXPECT_EQ(device_.descs[1].flags, 0x80u);
    EXPECT_EQ(device_.descs[0].size, 24u);
    EXPECT_EQ(device_.formats[0].samples_per_second, 22050u);
    EXPECT_EQ(device_.formats[0].bits_per_sample, 8);
    EXPECT_EQ(device_.buffers[0]->volume_calls, std::vector<int32_t>{-300});
    EXPECT_TRUE(device_.buffers[0]->released);
    EXPECT_FALSE(device_.buffers[1]->released);

    kovel_dda_service();
    FakeBuffer& b = *device_.buffers[1];
    EXPECT_EQ(b.playing, kSoundPlayLooping);
    const auto want = samples(100000);
    EXPECT_TRUE(std::equal(b.ring.begin(), b.ring.end(), want.begin()))
        << "the first fill is the data's start";

    ASSERT_EQ(kovel_dda_set_volume(f, KOVEL_DDA_UNCHANGED, -500), 1);
    EXPECT_TRUE(b.volume_calls.empty());
    EXPECT_EQ(b.pan_calls, std::vector<int32_t>{-500});
    ASSERT_EQ(kovel_dda_set_volume(f, -100, -500), 1);
    EXPECT_EQ(b.volume_calls, std::vector<int32_t>{-100});
    EXPECT_EQ(b.pan_calls.size(), 1u) << "an unchanged pan is not set again";
}

TEST_F(Streaming, AShortFilePlaysOnceThenSilence) {
    KovelFile* f = open("music\\short.wav");
    ASSERT_EQ(kovel_dda_begin(f, 1, 0, 0, 0, 0), 1);
    kovel_dda_service();
    FakeBuffer& b    = *device_.buffers[0];
    const auto  want = samples(20000);
    // The 20000 bytes fill the first 16384-byte piece and 3616 bytes of the second, which leaves
    // 12768 bytes of silence up to the ring's end.
    EXPECT_TRUE(std::equal(want.begin(), want.end(), b.ring.begin()));
    EXPECT_EQ(b.ring[20000], 0x80) << "the rest of the last piece's window is silence";
    EXPECT_EQ(played(f), 0u);
    play_to(b, 10000);
    EXPECT_EQ(played(f), 10000u);
    // Round the ring once and a little: everything has played, and silence keeps being written.
    for (uint32_t c = 16384; c <= 32768 + 8192; c += 4096) {
        // Steps of 4096 stay well under the ring size: a jump of a whole 32768 would put the
        // cursor back in the same place and look like no movement.
        play_to(b, c);
    }
    uint32_t p = 0, length = 0;
    ASSERT_EQ(kovel_dda_get_position(f, &p, &length), 1);
    EXPECT_EQ(length, 20000u);
    EXPECT_EQ(p, 20000u);
    EXPECT_EQ(b.ring[0], 0x80) << "silence where the data was";
}

TEST_F(Streaming, LoopingNeverEndsAndStartsAgain) {
    KovelFile* f = open("music\\long.wav");
    ASSERT_EQ(kovel_dda_begin(f, 32768, KOVEL_DDA_LOOP, 0, 0, 0), 1);
    kovel_dda_service();
    FakeBuffer& b    = *device_.buffers[0];
    uint32_t    last = 0;
    for (uint32_t c = 4096; c < 400000; c += 4096) {
        play_to(b, c);
        uint32_t now = played(f);
        EXPECT_LE(now, 100000u);
        // The writer runs up to a ring and a piece ahead of the cursor; once it starts the data again the
        // position counts from the new start.
        if (c < 100000 - 32768 - 16384) {
            EXPECT_GE(now, last) << c;
        }
        last = now;
    }
    EXPECT_EQ(std::count(b.ring.begin(), b.ring.end(), 0x80), 0) << "a looping stream writes no silence";
}

TEST_F(Streaming, StartOffsetAndLyingDataSize) {
    KovelFile* f = open("music\\lying.wav");
    ASSERT_EQ(kovel_dda_begin(f, 1, 0, 1000, 0, 0), 1);
    uint32_t p = 0, length = 0;
    ASSERT_EQ(kovel_dda_get_position(f, &p, &length), 1);
    // The header claims 0x7FFFFFF0 bytes but 5000 are there; less the start offset of 1000, 4000
    // remain.
    EXPECT_EQ(length, 4000u) << "only what the file holds, after the start offset";
    kovel_dda_service();
    EXPECT_EQ(device_.buffers[0]->ring[0], samples(5000)[1000]);
}

TEST_F(Streaming, RefusalsLeaveNoStream) {
    KovelFile* f = open("music\\short.wav");
    EXPECT_EQ(kovel_dda_begin(nullptr, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(kovel_get_last_error(), 87u);
    EXPECT_EQ(kovel_dda_begin(f, 0, 0, 0, 0, 0), 0);
    for (const char* name : {"music\\nodata.wav", "music\\text.txt", "music\\looping.wav"}) {
        EXPECT_EQ(kovel_dda_begin(open(name), 1, 0, 0, 0, 0), 0) << name;
        EXPECT_EQ(kovel_get_last_error(), 13u) << name;
    }
    EXPECT_TRUE(device_.buffers.empty());
    EXPECT_EQ(kovel_dda_get_position(f, nullptr, nullptr), 0);
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_NOT_PLAYING);
    EXPECT_EQ(kovel_dda_set_volume(f, 1, 1), 0);

    ASSERT_EQ(kovel_dda_begin(f, 1, 0, 0, 0, 0), 1);
    kovel_file_close(f);
    files_.erase(std::find(files_.begin(), files_.end(), f));
    EXPECT_TRUE(device_.buffers[0]->released) << "closing the file ends its streams";

    // Ending all streams also drops the device, so a begin is refused until one is set again.
    kovel_dda_end_all();
    EXPECT_EQ(kovel_dda_begin(open("music\\short.wav"), 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(kovel_dda_set_sound_device(nullptr), 0);
}

// The streaming thread starts with the first stream and ends, joined, with kovel_dda_end_all, so that
// closing the sound never leaves it running; a later stream starts a new one.
TEST_F(Streaming, EndingAllStreamsStopsAndJoinsTheThread) {
    for (int round = 0; round < 2; ++round) {
        // Each round sets the device again, since the end of the round before dropped it.
        ASSERT_EQ(kovel_dda_set_sound_device(&device_), 1);
        ASSERT_EQ(kovel_dda_begin(open("music\\long.wav"), 1, KOVEL_DDA_LOOP, 0, 0, 0), 1);
        EXPECT_TRUE(kovel_dda_thread_running());
        kovel_dda_end_all();
        EXPECT_FALSE(kovel_dda_thread_running()) << round;
    }
}

TEST_F(Streaming, LooseFilesAreRefused) {
    kovel_archive_close(archive_);
    const std::string loose = tmp_ / "loose.wav";
    auto              bytes = wav(samples(100));
    ASSERT_TRUE(plat::write_file_atomic(loose, bytes.data(), bytes.size()));
    KovelFile* f = open(loose.c_str());
    EXPECT_EQ(kovel_dda_begin(f, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_NOT_IN_ARCHIVE);
    // Opened again so that TearDown has a live archive to close.
    ASSERT_EQ(kovel_archive_open((tmp_ / "sound.mpq").c_str(), 1000, 0, &archive_), 1);
}

TEST_F(Streaming, FindChunkStopsOnSizesThatDoNotMoveForward) {
    KovelFile* f = open("music\\looping.wav");
    ASSERT_EQ(file_skip(f, 12), 1);
    uint32_t size = 0, at = 0;
    // The tag is "data" as a little-endian number, its first letter in the low byte. The search
    // has to give up at the junk size of -20 and never reach the real data chunk behind it.
    EXPECT_FALSE(kovel_file_find_chunk(f, 0x61746164, &size, &at));
    EXPECT_EQ(kovel_get_last_error(), 13u);
    KovelFile* g = open("music\\long.wav");
    ASSERT_EQ(file_skip(g, 12), 1);
    ASSERT_TRUE(kovel_file_find_chunk(g, 0x61746164, &size, &at));
    EXPECT_EQ(size, 100000u);
    EXPECT_EQ(at, kovel_file_position(g));
    EXPECT_FALSE(kovel_file_find_chunk(g, 0x20746D66, &size, &at)) << "no fmt chunk after the data";
    // A skip past either end still succeeds and is clamped: to 0 at the front, and at the back to
    // the last byte, not the end, here 100061 in a file of 100062 bytes.
    EXPECT_EQ(file_skip(g, -1000000), 1);
    EXPECT_EQ(kovel_file_position(g), 0u);
    EXPECT_EQ(file_skip(g, 1000000), 1);
    EXPECT_EQ(kovel_file_position(g), kovel_file_size(g, nullptr) - 1);
}

}  // namespace
