// Sound file decoding: the kind each file's bytes show, each codec against its reference decoder, the
// folding to stereo, the 16-bit wave file made, and damaged files.
#include "port/sound/port_audiodecode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/data_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::command_output;
using test_support::read_all;

void need(const char* tool) {
    if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0) {
        if (test_support::outside_tools_required()) {
            FAIL() << tool << " is missing (tools/install-deps installs it)";
        }
        GTEST_SKIP() << tool << " is missing; tools/install-deps installs it";
    }
}

// A stereo test signal: a 440 Hz tone on the left, a slower ramp on the right, both below full scale.
std::string make_source(const test_support::TempFolder& temp, int channels = 2, const char* seconds = "0.5") {
    const std::string path = temp.path() + "source.wav";
    std::string cmd = "sox -n -r 44100 -b 16 -c " + std::to_string(channels) + " '" + path + "' synth " +
                      seconds + " sine 440 sawtooth 55";
    for (int c = 2; c < channels; ++c) {
        cmd += " sine " + std::to_string(220 * c);
    }
    cmd += " gain -3 2>&1";
    command_output(cmd);
    return path;
}

std::vector<int16_t> as_int16(const std::vector<uint8_t>& raw) {
    std::vector<int16_t> out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    return out;
}

// The samples of a wave file that decode_to_wav made, after checking its header.
std::vector<int16_t> wav_samples(const std::vector<uint8_t>& wav, int channels, int rate) {
    EXPECT_GE(wav.size(), 44u);
    if (wav.size() < 44) {
        return {};
    }
    uint16_t ch = 0, bits = 0;
    uint32_t r = 0, data = 0;
    std::memcpy(&ch, &wav[22], 2);
    std::memcpy(&r, &wav[24], 4);
    std::memcpy(&bits, &wav[34], 2);
    std::memcpy(&data, &wav[40], 4);
    EXPECT_EQ(ch, channels);
    EXPECT_EQ(static_cast<int>(r), rate);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(data + 44, wav.size());
    return as_int16(std::vector<uint8_t>(wav.begin() + 44, wav.end()));
}

// Every sample within one of the reference's. Decoders that give floats are compared with their reference's
// samples scaled to the 32767 of our conversion; the references round where ours cuts toward zero, which
// adds half a step. Extra frames
// at the end are allowed where our reader, like the classic one, keeps an encoder's end padding.
void expect_within_one(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference,
                       const std::string& what, bool scaled = false, size_t padding = 0) {
    ASSERT_GE(ours.size(), reference.size()) << what;
    ASSERT_LE(ours.size(), reference.size() + padding) << what;
    size_t off = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        const double expected = scaled ? reference[i] * (32767.0 / 32768.0) : reference[i];
        if (std::abs(ours[i] - expected) > (scaled ? 1.5 : 1.0)) {
            if (off++ < 5) {
                ADD_FAILURE() << what << ": sample " << i << " is " << ours[i] << ", the reference "
                              << reference[i];
            }
        }
    }
    EXPECT_EQ(off, 0u) << what;
}

TEST(AudioKind, BytesDecideBeforeTheName) {
    std::vector<uint8_t> opus_page(27 + 1 + 8, 0);
    std::memcpy(opus_page.data(), "OggS", 4);
    opus_page[26] = 1;
    std::memcpy(opus_page.data() + 28, "OpusHead", 8);
    std::vector<uint8_t> vorbis_page = opus_page;
    std::memcpy(vorbis_page.data() + 28, "\x01vorbis\0", 8);
    struct Case {
        std::vector<uint8_t> bytes;
        const char*          name;
        AudioKind            kind;
    } cases[] = {
        {{'R', 'I', 'F', 'F'}, "x.mp3", kAudioWave},
        {{'R', 'I', 'F', 'X'}, nullptr, kAudioWave},
        {{'r', 'i', 'f', 'f'}, nullptr, kAudioWave},
        {opus_page, "x.ogg", kAudioOpus},
        {vorbis_page, "x.opus", kAudioVorbis},
        {{'O', 'g', 'g', 'S', 0}, nullptr, kAudioVorbis},
        {{'f', 'L', 'a', 'C'}, "x.wav", kAudioFlac},
        {{'I', 'D', '3', 4}, "effect.wav", kAudioMp3},
        {{0xFF, 0xFB, 0x90}, "effect.wav", kAudioMp3},
        {{0xFF, 0xC0}, "effect.WAV", kAudioWave},
        {{1, 2, 3}, "Music.FLAC", kAudioFlac},
        {{1, 2, 3}, "a.oga", kAudioVorbis},
        {{1, 2, 3}, "a.opus", kAudioOpus},
        {{1, 2, 3}, "a.txt", kAudioNone},
        {{}, nullptr, kAudioNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(audio_kind_of(c.bytes.data(), c.bytes.size(), c.name), c.kind) << (c.name ? c.name : "-");
    }
}

// Wave files of every coding sox writes, each against sox's own decoding of it.
TEST(AudioDecode, WaveCodingsMatchSox) {
    need("sox");
    test_support::TempFolder temp;
    const std::string        source = make_source(temp);
    struct Case {
        const char* what;
        const char* options;
        const char* ext;
    } cases[] = {
        {"8-bit", "-b 8 -e unsigned", "wav"},
        {"24-bit", "-b 24", "wav"},
        {"32-bit", "-b 32 -e signed", "wav"},
        {"float", "-b 32 -e floating-point", "wav"},
        {"double", "-b 64 -e floating-point", "wav"},
        {"A-law", "-e a-law", "wav"},
        {"u-law", "-e u-law", "wav"},
        {"IMA ADPCM", "-e ima-adpcm", "wav"},
        {"MS ADPCM", "-e ms-adpcm", "wav"},
        {"RIFX", "-b 16 -B", "wav"},
        {"Wave64", "-b 24", "w64"},
    };
    for (const Case& c : cases) {
        const std::string path = temp.path() + "coded." + c.ext;
        command_output("sox '" + source + "' " + c.options + " '" + path + "' 2>&1");
        const std::vector<uint8_t> file = read_all(path);
        const std::vector<int16_t> reference =
            as_int16(command_output("sox -D '" + path + "' -t s16 -L - 2>/dev/null"));
        const std::vector<uint8_t> wav = decode_to_wav("effect.wav", file.data(), file.size());
        expect_within_one(wav_samples(wav, 2, 44100), reference, c.what);
    }
}

TEST(AudioDecode, CodecsMatchTheirReferenceDecoders) {
    for (const char* tool : {"sox", "flac", "oggenc", "oggdec", "opusenc", "opusdec", "lame", "mpg123"}) {
        need(tool);
    }
    test_support::TempFolder temp;
    const std::string        source = make_source(temp);
    const std::string        t      = temp.path();
    struct Case {
        const char* what;
        std::string encode;
        std::string file;
        std::string reference;  // 16-bit little-endian samples on standard output
        int         rate;
        size_t      padding = 0;
    } cases[] = {
        {"FLAC", "flac -s -f -o '" + t + "a.flac' '" + source + "'", t + "a.flac",
         "flac -s -d -c --force-raw-format --endian=little --sign=signed '" + t + "a.flac'", 44100},
        {"Vorbis", "oggenc -Q -o '" + t + "a.ogg' '" + source + "'", t + "a.ogg",
         "oggdec -Q -R -o - '" + t + "a.ogg'", 44100},
        {"Opus", "opusenc --quiet '" + source + "' '" + t + "a.opus'", t + "a.opus",
         "opusdec --quiet --no-dither --rate 48000 '" + t + "a.opus' '" + t + "ref.wav' && sox '" + t +
             "ref.wav' -t s16 -L -",
         48000, 2 * 5760},
        {"MP3", "lame --quiet '" + source + "' '" + t + "a.mp3'", t + "a.mp3",
         "mpg123 -q -s '" + t + "a.mp3'", 44100},
    };
    for (const Case& c : cases) {
        command_output(c.encode + " 2>&1");
        const std::vector<uint8_t> file      = read_all(c.file);
        const std::vector<int16_t> reference = as_int16(command_output(c.reference + " 2>/dev/null"));
        // The name says .wav: the bytes decide.
        const std::vector<uint8_t> wav = decode_to_wav("effect.wav", file.data(), file.size());
        expect_within_one(wav_samples(wav, 2, c.rate), reference, c.what, true, c.padding);
    }
}

// Six channels become two: FLAC keeps the wave order (centre third), so its rest goes to both sides at half;
// Vorbis puts its centre second and folds by its own map.
TEST(AudioDecode, SixChannelsFoldToStereo) {
    need("sox");
    need("flac");
    test_support::TempFolder temp;
    const std::string        source = make_source(temp, 6);
    command_output("flac -s -f -o '" + temp.path() + "six.flac' '" + source + "' 2>&1");
    const std::vector<uint8_t> file = read_all(temp.path() + "six.flac");
    const std::vector<int16_t> six = as_int16(command_output("sox '" + source + "' -t s16 -L - 2>/dev/null"));
    std::vector<int16_t>       expected;
    for (size_t f = 0; f + 6 <= six.size(); f += 6) {
        const float rest = (six[f + 2] + six[f + 3] + six[f + 4] + six[f + 5]) / 32768.0f / 2;
        for (int side = 0; side < 2; ++side) {
            const float v = std::clamp((six[f + side] / 32768.0f + rest) * 32767.0f, -32768.0f, 32767.0f);
            expected.push_back(static_cast<int16_t>(v));
        }
    }
    const std::vector<uint8_t> wav = decode_to_wav("six.flac", file.data(), file.size());
    expect_within_one(wav_samples(wav, 2, 44100), expected, "six-channel FLAC");
}

TEST(AudioDecode, SampleConversionAndWaveHeader) {
    // A float wave file of three mono samples written by hand: 1.0, -1.5 and a NaN.
    const float          values[] = {1.0f, -1.5f, NAN, 0.5f};
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                                 ' ', 16,  0,   0,   0,  3, 0,   1,   0,   0x22, 0x56, 0,   0,   0x88, 0x58,
                                 1,   0,   4,   0,   32, 0, 'd', 'a', 't', 'a',  16,   0,   0,   0};
    const auto*          v    = reinterpret_cast<const uint8_t*>(values);
    file.insert(file.end(), v, v + sizeof values);
    const std::vector<uint8_t> wav     = decode_to_wav("f.wav", file.data(), file.size());
    const std::vector<int16_t> samples = wav_samples(wav, 1, 22050);
    EXPECT_EQ(samples, (std::vector<int16_t>{32767, -32768, 0, 16383}));
    EXPECT_TRUE(is_device_wave(wav.data(), wav.size()));
    EXPECT_FALSE(is_device_wave(file.data(), file.size())) << "a float wave file is decoded, not played";

    test_support::TestDataFolder data;  // the refusal's log line
    set_decoded_sample_cap(3);
    EXPECT_TRUE(decode_to_wav("f.wav", file.data(), file.size()).empty()) << "a file over the cap is refused";
    set_decoded_sample_cap(kDefaultDecodedSampleCap);
}

// A cut file keeps what decodes before the cut; garbage after a valid start, or a header that lies, never
// reads past the file (ASan watches) and never answers more than the whole file holds.
TEST(AudioDecode, CutAndHostileFilesAreRefusedOrKeptToTheirPrefix) {
    for (const char* tool : {"sox", "flac", "oggenc", "opusenc", "lame"}) {
        need(tool);
    }
    test_support::TempFolder temp;
    // Long enough that the Ogg files hold several pages of sound.
    const std::string source = make_source(temp, 2, "3");
    const std::string t      = temp.path();
    command_output("flac -s -f -o '" + t + "a.flac' '" + source + "' 2>&1");
    command_output("oggenc -Q -o '" + t + "a.ogg' '" + source + "' 2>&1");
    command_output("opusenc --quiet '" + source + "' '" + t + "a.opus' 2>&1");
    command_output("lame --quiet '" + source + "' '" + t + "a.mp3' 2>&1");
    command_output("sox '" + source + "' -e ima-adpcm '" + t + "ima.wav' 2>&1");
    for (const char* name : {"source.wav", "a.flac", "a.ogg", "a.opus", "a.mp3", "ima.wav"}) {
        const std::vector<uint8_t> whole = read_all(t + name);
        const size_t               full  = decode_to_wav(name, whole.data(), whole.size()).size();
        ASSERT_GT(full, 44u) << name;
        for (size_t cut : {whole.size() / 2, whole.size() - 1, size_t{60}, size_t{30}, size_t{5}}) {
            std::vector<uint8_t>       part(whole.begin(), whole.begin() + cut);
            const std::vector<uint8_t> wav = decode_to_wav(name, part.data(), part.size());
            EXPECT_LE(wav.size(), full) << name << " cut at " << cut;
        }
        const std::vector<uint8_t> half(whole.begin(), whole.begin() + whole.size() / 2);
        EXPECT_GT(decode_to_wav(name, half.data(), half.size()).size(), 44u) << name << ": the prefix plays";
        std::vector<uint8_t> scrambled = whole;
        for (size_t i = 40; i < scrambled.size(); i += 7) {
            scrambled[i] = static_cast<uint8_t>(scrambled[i] * 31 + i);
        }
        decode_to_wav(name, scrambled.data(), scrambled.size());
    }
    const uint8_t noise[] = {0x13, 0x37, 0, 1, 2, 3, 4, 5};
    EXPECT_TRUE(decode_to_wav("a.wav", noise, sizeof noise).empty());
    EXPECT_TRUE(decode_to_wav("a.txt", noise, 0).empty());
    // An empty file of every kind the name can give: nothing to decode, and no read from no bytes.
    for (const char* name : {"e.wav", "e.ogg", "e.flac", "e.mp3", "e.opus"}) {
        EXPECT_TRUE(decode_to_wav(name, nullptr, 0).empty()) << name;
        AudioDecoder* d = audio_decoder_open_memory({}, name);
        float         out[8];
        EXPECT_TRUE(d == nullptr || audio_decoder_read_frames(d, out, 4) == 0) << name;
        audio_decoder_close(d);
    }
}

// Microsoft ADPCM blocks that start at the largest step and ask for the largest growth on every sample: the
// step stays bounded (UBSan watches the products) and every sample stays a sample.
TEST(AudioDecode, AdpcmStepsThatKeepGrowingStayBounded) {
    need("sox");
    test_support::TempFolder temp;
    const std::string        source = make_source(temp, 1);
    command_output("sox '" + source + "' -e ms-adpcm '" + temp.path() + "ms.wav' 2>&1");
    std::vector<uint8_t> file = read_all(temp.path() + "ms.wav");
    ASSERT_GT(file.size(), 60u);
    const uint32_t block = file[32] | (file[33] << 8);
    size_t         data  = 12;
    while (data + 8 <= file.size() && std::memcmp(file.data() + data, "data", 4) != 0) {
        data += 8 + (file[data + 4] | (file[data + 5] << 8) | (file[data + 6] << 16));
    }
    ASSERT_LT(data + 8, file.size());
    ASSERT_GT(block, 7u);
    for (size_t at = data + 8; at + block <= file.size(); at += block) {
        file[at]     = 0;     // predictor
        file[at + 1] = 0xFF;  // step 32,767
        file[at + 2] = 0x7F;
        std::fill(file.begin() + static_cast<std::ptrdiff_t>(at + 7),
                  file.begin() + static_cast<std::ptrdiff_t>(at + block), 0x77);
    }
    AudioDecoder* d = audio_decoder_open_memory(file, "ms.wav");
    ASSERT_NE(d, nullptr);
    std::vector<float> out(4096);
    size_t             total = 0;
    while (size_t n = audio_decoder_read_frames(d, out.data(), out.size())) {
        for (size_t i = 0; i < n; ++i) {
            ASSERT_LE(std::abs(out[i]), 1.0f);
        }
        total += n;
    }
    audio_decoder_close(d);
    EXPECT_GT(total, 10000u);
}

TEST(AudioDecode, OpusHeadersThatLieDoNotOpen) {
    // One page holding one packet: an OpusHead of `head` bytes.
    auto page_of = [](std::vector<uint8_t> head) {
        std::vector<uint8_t> page = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 1};
        page.push_back(static_cast<uint8_t>(head.size()));
        page.insert(page.end(), head.begin(), head.end());
        return page;
    };
    auto head = [](uint8_t version, uint8_t channels, uint8_t family, size_t extra) {
        std::vector<uint8_t> h = {'O',  'p', 'u',  's',  'H', 'e', 'a', 'd', version, channels,
                                  0x38, 1,   0x80, 0xBB, 0,   0,   0,   0,   family};
        h.resize(h.size() + extra, 0);
        return h;
    };
    struct Case {
        const char*          what;
        std::vector<uint8_t> head;
    } cases[] = {
        {"version 16", head(16, 2, 0, 0)},
        {"three channels in family 0", head(1, 3, 0, 0)},
        {"family 1 without its table", head(1, 6, 1, 4)},
        {"no channels", head(1, 0, 1, 2)},
        {"too short", head(1, 2, 0, 0)},
    };
    cases[4].head.resize(18);
    for (const Case& c : cases) {
        const std::vector<uint8_t> page = page_of(c.head);
        AudioDecoder*              d    = audio_decoder_open_memory(page, "x.opus");
        EXPECT_EQ(d, nullptr) << c.what;
        audio_decoder_close(d);
    }
    AudioDecoder* d = audio_decoder_open_memory(page_of(head(1, 2, 0, 0)), "x.opus");
    ASSERT_NE(d, nullptr) << "a valid head opens even with no sound after it";
    EXPECT_EQ(audio_decoder_rate(d), 48000);
    float out[16];
    EXPECT_EQ(audio_decoder_read_frames(d, out, 8), 0u);
    audio_decoder_close(d);
}

}  // namespace
