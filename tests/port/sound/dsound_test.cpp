// The emulated sound device: buffers, the mixer's exact output, clips, focus, master volume and the tap.
#include "port/sound/port_dsound.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

// Reports success without opening anything, so no audio callback runs and a test gets sound only
// by calling mixer_render itself. That makes the exact number of frames consumed predictable.
bool open_nothing() {
    return true;
}

// Gives each test a new device and known mixer settings. Focus, background sound, master volume,
// the tap and the clip queue are set through free functions and outlive a device, so SetUp has to
// reset them rather than rely on the new device.
class Dsound : public ::testing::Test {
protected:
    void SetUp() override {
        set_audio_output_opener(&open_nothing);
        ASSERT_EQ(create_sound_device(nullptr, &device, nullptr), kDsOk);
        set_window_focus_sound(true);
        set_background_sound(false);
        set_master_volume(1.0f);
        set_audio_tap(nullptr);
        // Comes after focus is switched on: an unfocused mixer holds clips at their place, so
        // draining earlier would leave them queued.
        drain_clips();
    }
    // Releases one reference for each entry in `made`, then the device. A test that releases a
    // listed buffer itself must also erase it from `made`, or it would be released twice here.
    void TearDown() override {
        for (EmulatedSoundBuffer* b : made) {
            b->Release();
        }
        device->Release();
        drain_clips();  // a clip left queued would sound in the next test, or in a child of this process
        set_master_volume(1.0f);
        set_window_focus_sound(true);
    }
    // Clips leave the queue by being played, so this renders and throws away 8 blocks of 65,536
    // frames, about 11.9 seconds at 44,100 Hz. A longer clip would survive it.
    static void drain_clips() {
        std::vector<float> out(2 * 65536);
        for (int i = 0; i < 8; ++i) {
            mixer_render(out.data(), 65536);
        }
    }
    // Creates a buffer, lists it for TearDown and copies `data` in through Lock and Unlock. The
    // buffer's size is the size of `data`, which must therefore not be empty: a zero-byte buffer
    // is refused as a bad format. On failure it records the error and returns null.
    EmulatedSoundBuffer* make(uint16_t channels, uint16_t bits, uint32_t rate,
                              const std::vector<uint8_t>& data, uint32_t flags = 0) {
        // The block align is passed as 0 because the device works it out from channels and bits.
        // The byte rate for 2 channels of 16 bits at 22,050 Hz is 22050 * 2 * 16 / 8 = 88,200.
        SoundWaveFormat      f{1, channels, rate, rate * channels * bits / 8, 0, bits, 0};
        SoundBufferDesc      d{24, flags, static_cast<uint32_t>(data.size()), 0, &f};
        EmulatedSoundBuffer* b = nullptr;
        EXPECT_EQ(device->CreateSoundBuffer(&d, &b, nullptr), kDsOk);
        if (b == nullptr) {
            return nullptr;
        }
        made.push_back(b);
        void*    p1 = nullptr;
        uint32_t n1 = 0;
        // With the entire-buffer flag the size of 0 is ignored, and from offset 0 nothing wraps,
        // so the first part covers the whole buffer and the second pointers can be null.
        EXPECT_EQ(b->Lock(0, 0, &p1, &n1, nullptr, nullptr, kDsbLockEntireBuffer), kDsOk);
        std::memcpy(p1, data.data(), n1);
        b->Unlock(p1, n1, nullptr, 0);
        return b;
    }
    // Writes each sample low byte first: -16384 is 0xC000 and becomes 00 C0. The masks drop the
    // sign bits that the shift carries down.
    static std::vector<uint8_t> pcm16(std::initializer_list<int16_t> values) {
        std::vector<uint8_t> out;
        for (int16_t v : values) {
            out.push_back(static_cast<uint8_t>(v & 0xFF));
            out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        }
        return out;
    }
    // Returns interleaved left and right samples. The 99.0 fill lies outside the mixer's range of
    // -1 to 1, so a sample the mixer failed to write shows up instead of passing for silence.
    static std::vector<float> render(int32_t frames) {
        std::vector<float> out(2 * static_cast<size_t>(frames), 99.0f);
        mixer_render(out.data(), frames);
        return out;
    }

    EmulatedSoundDevice*              device = nullptr;
    // Holds one reference to each buffer listed, given back in TearDown.
    std::vector<EmulatedSoundBuffer*> made;
};

TEST_F(Dsound, MonoEightBitAtHalfRatePlaysOnBothSidesWithInterpolation) {
    // Eight-bit samples are unsigned with 128 as silence: 192 gives (192 - 128) / 128 = 0.5 and
    // 255 gives 127 / 128 = 0.9921875.
    EmulatedSoundBuffer* b = make(1, 8, 22050, {128, 192, 64, 255});
    b->Play(0, 0, 0);
    // Four source frames fill outputs 0 to 7. Output 7 lies halfway past the last frame, which has
    // no successor to blend with, so it repeats 0.9921875. Outputs 8 and 9 are silence after the
    // end.
    const std::vector<float> out = render(10);
    // Frame values 0, 0.5, -0.5, 0.9921875; each source frame lasts two output frames, the second halfway.
    const float expected[] = {0.0f, 0.25f, 0.5f, 0.0f, -0.5f, 0.24609375f, 0.9921875f, 0.9921875f, 0, 0};
    for (int i = 0; i < 10; ++i) {
        EXPECT_FLOAT_EQ(out[2 * i], expected[i]) << i;
        EXPECT_FLOAT_EQ(out[2 * i + 1], expected[i]) << i;
    }
    uint32_t status = 99;
    b->GetStatus(&status);
    EXPECT_EQ(status, 0u) << "a non-looping buffer stops at its end";
    uint32_t play = 1;
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);
}

// Output 3 lies halfway between the last frame, -0.5, and frame 0, 0.5, which gives 0. Without the
// wrap it would hold -0.5 and the loop would click.
TEST_F(Dsound, LoopingBufferInterpolatesItsLastFrameWithFrameZero) {
    EmulatedSoundBuffer* b = make(2, 16, 22050, pcm16({16384, -16384, -16384, 16384}));
    b->Play(0, 0, kSoundPlayLooping);
    const std::vector<float> out    = render(6);
    const float              left[] = {0.5f, 0.0f, -0.5f, 0.0f, 0.5f, 0.0f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(out[2 * i], left[i]) << i;
        EXPECT_FLOAT_EQ(out[2 * i + 1], -left[i]) << i;
    }
    uint32_t status = 0;
    b->GetStatus(&status);
    EXPECT_EQ(status, kDsbStatusPlaying | kDsbStatusLooping);
}

// Volume and pan are in hundredths of a decibel: -2000 is a factor of 0.1, so 0.5 becomes 0.05. A
// positive pan lowers the left side and a negative one the right, on top of the volume: -2000 with
// pan 2000 leaves 0.5 * 0.1 * 0.1 = 0.005 on the left. Values past 10,000 either way are stored
// clamped.
TEST_F(Dsound, VolumeAndPanGains) {
    struct Case {
        int32_t volume, pan;
        float   left, right;
        int32_t stored_volume, stored_pan;
    } cases[] = {
        {0, 0, 0.5f, 0.5f, 0, 0},
        {-2000, 0, 0.05f, 0.05f, -2000, 0},
        {-12000, 0, 0.0f, 0.0f, -10000, 0},
        {0, 10000, 0.0f, 0.5f, 0, 10000},
        {0, 20000, 0.0f, 0.5f, 0, 10000},
        {0, -2000, 0.5f, 0.05f, 0, -2000},
        {-2000, 2000, 0.005f, 0.05f, -2000, 2000},
        {0, -10000, 0.5f, 0.0f, 0, -10000},
    };
    for (const Case& c : cases) {
        EmulatedSoundBuffer* b = make(1, 16, 44100, pcm16({16384, 16384}));
        b->SetVolume(c.volume);
        b->SetPan(c.pan);
        b->Play(0, 0, 0);
        const std::vector<float> out = render(1);
        // The tolerance is tight enough to require real silence at -10000: a plain -100 dB would
        // leave 0.000005, which fails.
        EXPECT_NEAR(out[0], c.left, 1e-6) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[1], c.right, 1e-6) << c.volume << " " << c.pan;
        int32_t v = 1, p = 1;
        b->GetVolume(&v);
        b->GetPan(&p);
        EXPECT_EQ(v, c.stored_volume);
        EXPECT_EQ(p, c.stored_pan);
        // One of the two frames is still unplayed; left running, it would add to the next case's
        // output.
        b->Stop();
    }
}

TEST_F(Dsound, UnfocusedWindowSilencesGameBuffersAndClipsButNotGlobalFocus) {
    EmulatedSoundBuffer* game  = make(1, 16, 44100, pcm16({8192, 8192, 8192, 8192}));
    EmulatedSoundBuffer* movie = make(1, 16, 44100, pcm16({4096, 4096, 4096, 4096}), kDsbCapsGlobalFocus);
    game->Play(0, 0, 0);
    movie->Play(0, 0, 0);
    // Eight floats are four stereo frames, enough to have some left after the two silent ones.
    play_float_clip(std::make_shared<std::vector<float>>(8, 0.5f), 1.0f);
    set_window_focus_sound(false);
    std::vector<float> out = render(2);
    EXPECT_FLOAT_EQ(out[0], 0.125f);
    EXPECT_FLOAT_EQ(out[3], 0.125f);
    uint32_t play = 0;
    game->GetCurrentPosition(&play, nullptr);
    // Two frames of 2 bytes each have passed unheard.
    EXPECT_EQ(play, 4u) << "a silenced buffer still advances";
    set_background_sound(true);
    out = render(1);
    EXPECT_FLOAT_EQ(out[0], 0.25f + 0.125f + 0.5f) << "the clip kept its place while silent";
}

TEST_F(Dsound, ClipsQueueUpToThirtyTwoAndClampBeforeTheTapAndMasterGain) {
    for (int i = 0; i < 33; ++i) {
        play_float_clip(std::make_shared<std::vector<float>>(2, 0.01f), 1.0f);
    }
    play_float_clip(std::make_shared<std::vector<float>>(1, 0.5f), 1.0f);
    play_float_clip(std::make_shared<std::vector<float>>(2, 0.5f), 0.0f);
    std::vector<float> tapped;
    // The tap receives the mix after clamping but before master gain, hence 0.32 here against 0.32
    // * 0.5 * 0.5 = 0.08 in the output.
    set_audio_tap([&](const float* s, int32_t frames, int32_t rate) {
        EXPECT_EQ(rate, 44100);
        tapped.assign(s, s + 2 * frames);
    });
    set_master_volume(0.5f);
    std::vector<float> out = render(2);
    // The tap writes to the local `tapped`, so it is removed before the ASSERT below, which can
    // leave the function early.
    set_audio_tap(nullptr);
    ASSERT_EQ(tapped.size(), 4u);
    EXPECT_NEAR(tapped[0], 0.32f, 1e-5) << "the 33rd clip is dropped";
    EXPECT_NEAR(out[0], 0.08f, 1e-5) << "master gain is the setting squared";
    EXPECT_FLOAT_EQ(out[2], 0.0f) << "each clip plays once";

    play_float_clip(std::make_shared<std::vector<float>>(std::vector<float>{3.0f, -3.0f}), 1.0f);
    set_master_volume(1.0f);
    out = render(1);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], -1.0f);
}

TEST_F(Dsound, PositionsAndWriteCursorLead) {
    EmulatedSoundBuffer* b    = make(2, 16, 22050, std::vector<uint8_t>(16000, 0));
    uint32_t             play = 9, write = 9;
    // Frames are 4 bytes here, so 4002 is cut down to 4000.
    b->SetCurrentPosition(4002);  // whole frames only
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 4000u);
    EXPECT_EQ(write, 4000u) << "a stopped buffer's write cursor is its play cursor";
    b->SetCurrentPosition(16000);
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u) << "a position past the end goes to 0";
    render(1024);  // the last callback's size sets the lead
    b->SetCurrentPosition(15000);
    b->Play(0, 0, 0);
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 15000u);
    // The lead is one callback block in source frames plus one: 22050 * 1024 / 44100 + 1 = 513
    // frames, or 2,052 bytes. From 15,000 that reaches 17,052 and wraps to 1,052.
    EXPECT_EQ(write, (15000u + (22050u * 1024 / 44100 + 1) * 4) % 16000);
    EmulatedSoundBuffer* tiny = make(1, 16, 44100, std::vector<uint8_t>(100, 0));
    tiny->Play(0, 0, kSoundPlayLooping);
    tiny->GetCurrentPosition(&play, &write);
    // The uncapped lead would be 1,025 frames, 2,050 bytes, in a buffer of 100.
    EXPECT_EQ(write, 98u) << "a lead longer than the buffer stops one frame short of it";
}

TEST_F(Dsound, LockSplitsAtTheEndAndWritesOnlyOnUnlock) {
    EmulatedSoundBuffer* b = make(1, 16, 44100, std::vector<uint8_t>(16000, 0));
    struct Case {
        uint32_t offset, bytes, flags;
        int32_t  result;
        uint32_t length1, length2;
    } cases[] = {
        {15000, 1000, 0, kDsOk, 1000, 0},
        {15500, 1000, 0, kDsOk, 500, 500},
        {16000, 10, 0, kDsInvalidArg, 0, 0},
        {0, 16001, 0, kDsInvalidArg, 0, 0},
        {200, 5, kDsbLockEntireBuffer, kDsOk, 15800, 200},
    };
    // A range that runs past the end comes back as two parts, the second starting at the buffer's
    // beginning: 1,000 bytes from 15,500 are 500 and 500. The entire-buffer flag replaces the byte
    // count but keeps the offset, giving 15,800 and 200.
    for (const Case& c : cases) {
        void *   p1 = nullptr, *p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        EXPECT_EQ(b->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2, c.flags), c.result) << c.offset;
        if (c.result == kDsOk) {
            EXPECT_EQ(n1, c.length1);
            EXPECT_EQ(n2, c.length2);
            EXPECT_EQ(p2 != nullptr, c.length2 != 0);
            b->Unlock(p1, n1, p2, n2);
        }
    }
    void*    p1 = nullptr;
    uint32_t n1 = 0;
    EXPECT_EQ(b->Lock(0, 4, nullptr, &n1, nullptr, nullptr, 0), kDsInvalidCall);
    // Only 2 of the 4 bytes lie before the end, and with no second pointer the wrapped rest is not
    // handed out. `n1` therefore covers just the last sample.
    ASSERT_EQ(b->Lock(15998, 4, &p1, &n1, nullptr, nullptr, 0), kDsOk);
    std::memset(p1, 0x40, n1);
    b->Play(0, 0, 0);
    b->SetCurrentPosition(15998);
    std::vector<float> out = render(1);
    EXPECT_FLOAT_EQ(out[0], 0.0f) << "the locked bytes are not in the buffer before Unlock";
    b->Unlock(p1, n1, nullptr, 0);
    // The render above played the last frame and so stopped the buffer; it must be placed and
    // started again.
    b->SetCurrentPosition(15998);
    b->Play(0, 0, 0);
    out = render(1);
    EXPECT_FLOAT_EQ(out[0], 0x4040 / 32768.0f);
}

TEST_F(Dsound, CreationAndDuplicationResults) {
    SoundWaveFormat good{1, 2, 22050, 88200, 4, 16, 0};
    struct Case {
        SoundWaveFormat format;
        uint32_t        bytes;
        int32_t         result;
    } cases[] = {
        {good, 0, kDsBadFormat},
        {{3, 2, 22050, 0, 8, 32, 0}, 64, kDsBadFormat},
        {{1, 2, 22050, 0, 6, 24, 0}, 64, kDsBadFormat},
        {{1, 3, 22050, 0, 6, 16, 0}, 64, kDsBadFormat},
        {{1, 1, 0, 0, 2, 16, 0}, 64, kDsBadFormat},
        {{1, 2, 22050, 0, 99, 8, 7}, 64, kDsOk},
    };
    // The refused formats are an empty buffer, a format tag other than 1, 24 bits, three channels
    // and a rate of 0. The last case is accepted although its block align of 99 and extra size of
    // 7 are wrong: they read back as 2 channels * 8 bits / 8 = 2, and 0.
    for (const Case& c : cases) {
        SoundBufferDesc      d{24, 0, c.bytes, 0, &c.format};
        EmulatedSoundBuffer* b = nullptr;
        EXPECT_EQ(device->CreateSoundBuffer(&d, &b, nullptr), c.result);
        if (b != nullptr) {
            SoundWaveFormat f{};
            uint32_t        written = 0;
            b->GetFormat(&f, 64, &written);
            EXPECT_EQ(written, 18u);
            EXPECT_EQ(f.block_align, 2) << "the block align follows bits and channels";
            EXPECT_EQ(f.extra_size, 0);
            made.push_back(b);
        }
    }
    SoundBufferDesc      none{24, 0, 64, 0, nullptr};
    EmulatedSoundBuffer* b = nullptr;
    EXPECT_EQ(device->CreateSoundBuffer(&none, &b, nullptr), kDsBadFormat);
    EXPECT_EQ(device->CreateSoundBuffer(nullptr, &b, nullptr), kDsInvalidArg);

    SoundBufferDesc      primary{24, kDsbCapsPrimary, 0, 0, nullptr};
    EmulatedSoundBuffer *p1 = nullptr, *p2 = nullptr;
    ASSERT_EQ(device->CreateSoundBuffer(&primary, &p1, nullptr), kDsOk);
    ASSERT_EQ(device->CreateSoundBuffer(&primary, &p2, nullptr), kDsOk);
    EXPECT_EQ(p1, p2);
    // Release returns the references left: three are held, by the device, `p1` and `p2`, so the
    // results are 2 and then 1. The device's own keeps `p1` usable below, and neither pointer goes
    // into `made`.
    EXPECT_EQ(p1->Release(), 2u) << "the device keeps its own reference";
    EXPECT_EQ(p2->Release(), 1u);
    EXPECT_EQ(p1->SetCurrentPosition(0), kDsInvalidCall);
    EmulatedSoundBuffer* dup = nullptr;
    EXPECT_EQ(device->DuplicateSoundBuffer(p1, &dup), kDsInvalidCall);

    EmulatedSoundBuffer* source = make(1, 16, 44100, pcm16({8192, 8192}));
    source->SetVolume(-2000);
    ASSERT_EQ(device->DuplicateSoundBuffer(source, &dup), kDsOk);
    source->Release();
    // The reference is already given back, so TearDown must not see this buffer.
    made.erase(std::find(made.begin(), made.end(), source));
    dup->Play(0, 0, 0);
    const std::vector<float> out = render(1);
    EXPECT_NEAR(out[0], 0.025f, 1e-6) << "a duplicate keeps the samples and volume of a released source";
    dup->Release();

    EmulatedSoundDevice* other = nullptr;
    EXPECT_EQ(create_sound_device(nullptr, nullptr, nullptr), kDsInvalidArg);
    int outer = 0;
    EXPECT_EQ(create_sound_device(nullptr, &other, &outer), kDsNoAggregation);
    EXPECT_EQ(other, nullptr);
}

// Taken as it stands, this frequency would step about 97,392 source frames per output frame
// through a loop of four, so the position has to stay inside the buffer however large the step.
// The value asked for still reads back unchanged.
TEST_F(Dsound, ExtremeFrequenciesStayWithinTheMixersLimits) {
    EmulatedSoundBuffer* b = make(1, 16, 44100, pcm16({1000, 2000, 3000, 4000}));
    b->SetFrequency(0xFFFFFFFFu);
    uint32_t f = 0;
    b->GetFrequency(&f);
    EXPECT_EQ(f, 0xFFFFFFFFu);
    b->Play(0, 0, kSoundPlayLooping);
    const std::vector<float> out = render(64);
    for (float v : out) {
        EXPECT_TRUE(std::isfinite(v));
    }
}

// SDL's disk driver writes the raw float output to a file: the whole path from a buffer through the
// callback to a device, read back with sox. It runs in a child, since the output lives until the process
// ends.
TEST(DsoundSdl, DiskDriverOutputCarriesTheMixedTone) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) {
        SKIP_OR_FAIL_WITHOUT_TOOL("sox is missing");
    }
    test_support::TempFolder temp;
    const std::string        raw = temp.path() + "out.raw";
    const pid_t              pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Set in the child only, and before SDL opens its output, which is when the driver is
        // chosen.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
        // The parent's tests may have started the mixer with an opener that opens nothing, and left their
        // settings behind.
        set_master_volume(1.0f);
        set_window_focus_sound(true);
        set_audio_tap(nullptr);
        std::vector<float> drain(2 * 65536);
        mixer_render(drain.data(), 65536);
        EmulatedSoundDevice* d = nullptr;
        if (!open_sdl_audio_output() || create_sound_device(nullptr, &d, nullptr) != kDsOk) {
            // A distinct exit code lets the parent tell a failed setup from a crash. `_exit` also
            // keeps the child from running the test program's own exit handlers.
            _exit(3);
        }
        SoundWaveFormat      f{1, 1, 44100, 88200, 2, 16, 0};
        SoundBufferDesc      desc{24, 0, 441 * 2, 0, &f};
        EmulatedSoundBuffer* b = nullptr;
        d->CreateSoundBuffer(&desc, &b, nullptr);
        void*    p = nullptr;
        uint32_t n = 0;
        b->Lock(0, 0, &p, &n, nullptr, nullptr, kDsbLockEntireBuffer);
        auto* s = static_cast<int16_t*>(p);
        // 441 frames at 44,100 Hz last 10 ms, exactly one period, so the loop joins without a
        // step.
        for (int i = 0; i < 441; ++i) {  // one period of 100 Hz at half scale
            s[i] = static_cast<int16_t>(std::lround(16384 * std::sin(2 * M_PI * i / 441)));
        }
        b->Unlock(p, n, nullptr, 0);
        b->Play(0, 0, kSoundPlayLooping);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        // Ends the child without running destructors, so its copy of `temp` does not act on the
        // folder the parent is about to read.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::vector<uint8_t> said = test_support::command_output(
        "sox -t raw -r 44100 -e floating-point -b 32 -c 2 '" + raw + "' -n remix 1 stat 2>&1");
    const std::string stat(said.begin(), said.end());
    const size_t      at = stat.find("Maximum amplitude:");
    ASSERT_NE(at, std::string::npos) << stat;
    // 18 is the length of the label, so the number is read from just after it.
    EXPECT_NEAR(std::atof(stat.c_str() + at + 18), 0.5, 0.01) << stat;
    // The steepest step of a 100 Hz sine at half scale: a tone at another pitch, or one with clicks where
    // the callback's blocks meet (as when two devices each took every other block), steps further.
    const size_t delta = stat.find("Maximum delta:");
    ASSERT_NE(delta, std::string::npos) << stat;
    // The expected step is about 0.00712; a tone an octave higher would give about twice that, far
    // outside the tolerance.
    EXPECT_NEAR(std::atof(stat.c_str() + delta + 14), 0.5 * 2 * M_PI * 100 / 44100, 0.0003) << stat;
}

}  // namespace
