// The stream's encoders: which one VANTRELL_STREAM_ENCODER and a machine without an NVIDIA driver give and
// what the stream log says of it; and OpenH264's Annex B stream as ffprobe and ffmpeg read it: IDR pictures
// with SPS and PPS before them where a key frame was asked for, the baseline profile, four slices a picture,
// no B-frames, 300 pictures that decode without an error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/seat/port_stream_encoder.h"
#include "port/seat/port_stream_nvenc.h"
#include "port/seat/port_stream_picture.h"
#include "tests/support/data_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

// VANTRELL_STREAM_ENCODER as a case wants it, put back as it was afterwards.
class EncoderChoice {
public:
    // A null value unsets the variable for the case, which differs from setting it to an empty
    // string.
    explicit EncoderChoice(const char* value) {
        if (const char* was = std::getenv("VANTRELL_STREAM_ENCODER")) {
            // The text is copied before the variable changes, since the pointer getenv gives may
            // go stale at the next setenv or unsetenv.
            before_ = was;
        }
        if (value != nullptr) {
            ::setenv("VANTRELL_STREAM_ENCODER", value, 1);
        } else {
            ::unsetenv("VANTRELL_STREAM_ENCODER");
        }
    }
    // An empty before_ means the variable did not exist, so it is removed again and later tests
    // see the environment they started with.
    ~EncoderChoice() {
        if (before_) {
            ::setenv("VANTRELL_STREAM_ENCODER", before_->c_str(), 1);
        } else {
            ::unsetenv("VANTRELL_STREAM_ENCODER");
        }
    }

private:
    std::optional<std::string> before_;
};

// A log that gave no bytes comes back as an empty string, which fails the comparison in each case,
// as they all expect at least one line.
std::string text_of(const std::string& path) {
    std::vector<uint8_t> bytes;
    plat::read_file(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// Linux lists every file mapped into the process here, so a shared library that is still loaded
// shows up by its path.
std::string maps_of_this_process() {
    std::ifstream     in("/proc/self/maps");
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(StreamEncoderChoice, TheSettingAndTheMissingDriverGiveTheirEncoderAndLogLines) {
    struct Case {
        const char* name;
        const char* setting;  // none: unset
        int         w, h;
        const char* encoder;  // none: no encoder
        const char* log;
    };
    // Only the exact lower-case setting goes straight to OpenH264. "OpenH264" behaves like an
    // unset variable: NVENC is tried first and its failure logged, so those rows hold only on a
    // machine without the driver.
    const Case cases[] = {
        {"openh264", "openh264", 640, 480, "OpenH264", "stream: OpenH264 encodes 640x480 at 3000 kbps\n"},
        {"other letter case", "OpenH264", 640, 480, "OpenH264",
         "stream: NVENC: no NVIDIA driver; OpenH264 encodes\nstream: OpenH264 encodes 640x480 at 3000 "
         "kbps\n"},
        {"unset", nullptr, 1712, 480, "OpenH264",
         "stream: NVENC: no NVIDIA driver; OpenH264 encodes\nstream: OpenH264 encodes 1712x480 at 3000 "
         "kbps\n"},
        {"past the bound", "openh264", 5000, 480, nullptr, "stream: no encoder for 5000x480\n"},
    };
    // Each case has its own data folder because the log is compared whole; lines left from an
    // earlier case would break the match. Both guards stand before the encoder is made, which
    // reads the setting and writes the log.
    for (const Case& c : cases) {
        test_support::TestDataFolder data;
        EncoderChoice                choice(c.setting);
        {
            // The inner scope destroys the encoder before the log and the mapped libraries are
            // looked at, so a library it held for its lifetime does not count as left behind.
            std::unique_ptr<Encoder> encoder = stream_make_encoder(c.w, c.h, 3000);
            if (c.encoder != nullptr) {
                ASSERT_NE(encoder, nullptr) << c.name;
                EXPECT_STREQ(encoder->name(), c.encoder) << c.name;
            } else {
                EXPECT_EQ(encoder, nullptr) << c.name;
            }
        }
        EXPECT_EQ(text_of(data / "vantrell_lan.log"), c.log) << c.name;
        const std::string maps = maps_of_this_process();
        EXPECT_EQ(maps.find("libcuda"), std::string::npos) << c.name << ": the driver stayed loaded";
        EXPECT_EQ(maps.find("libnvidia-encode"), std::string::npos) << c.name;
    }
}

TEST(StreamEncoderChoice, WithoutADriverNvencSaysSoAndLeavesNothingLoaded) {
    std::string error;
    {
        // The error text is declared outside this scope, so it can still be checked once the
        // encoder is gone and the mappings are read.
        NvEncoder nv;
        EXPECT_FALSE(nvenc_open(nv, 640, 480, 3000, &error));
        EXPECT_STREQ(nv.name(), "NVENC");
        EXPECT_STREQ(nv.profile(), "");
    }
    EXPECT_EQ(error, "no NVIDIA driver");
    EXPECT_EQ(maps_of_this_process().find("libcuda"), std::string::npos);
}

// The NAL unit types of an Annex B stream, one list per access unit (a new one at each access unit
// delimiter-free picture start: an SPS, or a slice whose first_mb_in_slice is 0).
struct Nal {
    int            type;
    // Points into the vector given to nal_units, so a Nal is valid only while that vector is
    // neither changed nor destroyed.
    const uint8_t* at;
    size_t         size;
};
// Cuts the stream at its 00 00 01 start codes and returns one flat list in stream order. For 00 00
// 00 01 67 42 00 00 01 68 it gives type 7 (0x67 & 0x1f) with two bytes, then type 8 with one.
std::vector<Nal> nal_units(const std::vector<uint8_t>& s) {
    std::vector<Nal> units;
    size_t           i = 0, start = std::string::npos;
    while (i + 3 <= s.size()) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            if (start != std::string::npos) {
                size_t end = i;
                // Zeros before a start code are padding or the first byte of a four-byte start
                // code. A NAL unit never ends in a zero byte, so trimming them loses no payload.
                while (end > start && s[end - 1] == 0) {
                    --end;
                }
                units.push_back({s[start] & 0x1f, &s[start], end - start});
            }
            start = i + 3;
            i += 3;
        } else {
            ++i;
        }
    }
    // The last unit has no start code after it and runs to the end of the data; a start code with
    // nothing behind it adds no unit.
    if (start != std::string::npos && start < s.size()) {
        units.push_back({s[start] & 0x1f, &s[start], s.size() - start});
    }
    return units;
}

TEST(StreamSoftEncoder, ItsStreamIsBaselineInFourSlicesWithAnIdrWhereAKeyFrameWasAsked) {
    if (std::system("ffprobe -version > /dev/null 2>&1") != 0) {
        SKIP_OR_FAIL_WITHOUT_TOOL("ffprobe is missing");
    }
    test_support::TestDataFolder data;
    test_support::TempFolder     tmp;
    EncoderChoice                choice("openh264");
    constexpr int                kW = 640, kH = 480, kPictures = 300;
    std::unique_ptr<Encoder>     encoder = stream_make_encoder(kW, kH, 3000);
    ASSERT_NE(encoder, nullptr);
    // A palette of ramps and a frame with a box that moves across stripes: content that changes each picture.
    std::vector<uint8_t> palette(1024);
    // Four bytes an entry, of which the fourth stays 0.
    for (int i = 0; i < 256; ++i) {
        palette[i * 4]     = static_cast<uint8_t>(i);
        palette[i * 4 + 1] = static_cast<uint8_t>(255 - i);
        palette[i * 4 + 2] = static_cast<uint8_t>((i * 7) & 255);
    }
    StreamColourTables tables;
    stream_make_colour_tables(palette.data(), &tables);
    std::vector<uint8_t> frame(kW * kH);
    std::vector<uint8_t> stream, out;
    std::vector<size_t>  unit_sizes;
    StreamPicture        picture;
    // Picture 150 lies mid-stream, so a key frame on request is told apart from the one that any
    // stream starts with.
    const auto           wants_key = [](int n) { return n == 0 || n == 150; };
    for (int n = 0; n < kPictures; ++n) {
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                // The box moves two pixels a picture: at picture 299 it starts at x = 598 and the
                // frame's edge cuts it at 640. The background stays within 0 to 127, so index 250
                // always stands out.
                const bool box    = x >= n * 2 && x < n * 2 + 80 && y >= 100 && y < 200;
                frame[y * kW + x] = static_cast<uint8_t>(box ? 250 : ((x / 16 + y / 16) * 9) & 127);
            }
        }
        stream_convert_frame(frame.data(), kW, kH, kW, tables, &picture);
        picture.time = n / 30.0;
        // The same vector serves every picture; the slice count below holds only if a call leaves
        // just its own picture in it.
        ASSERT_TRUE(encoder->encode(picture, wants_key(n), out)) << n;
        ASSERT_FALSE(out.empty()) << "picture " << n << " was skipped";
        const std::vector<Nal> units  = nal_units(out);
        int                    slices = 0, idr = 0;
        bool                   sps_first = false, pps_first = false;
        for (const Nal& u : units) {
            // Type 1 is a slice of an ordinary picture and type 5 a slice of an IDR picture.
            slices += u.type == 1 || u.type == 5 ? 1 : 0;
            idr += u.type == 5 ? 1 : 0;
            // SPS and PPS count only while no slice has been seen, as a decoder needs both before
            // the first slice.
            if (u.type == 7 && slices == 0) {
                sps_first = true;
                ASSERT_GE(u.size, 2u);
                // The byte after the NAL header is profile_idc, and 66 is baseline; the size check
                // above keeps this read inside the unit.
                EXPECT_EQ(u.at[1], 66) << "profile_idc of picture " << n;
            }
            pps_first = pps_first || (u.type == 8 && slices == 0);
        }
        EXPECT_EQ(slices, 4) << "picture " << n;
        if (wants_key(n)) {
            EXPECT_EQ(idr, 4) << "picture " << n << " is no IDR";
            EXPECT_TRUE(sps_first && pps_first) << "picture " << n << " has no SPS and PPS before it";
        } else {
            EXPECT_EQ(idr, 0) << "picture " << n << " is an IDR nobody asked for";
        }
        // Annex B units carry their own start codes, so the pictures joined end to end form one
        // playable stream.
        stream.insert(stream.end(), out.begin(), out.end());
    }
    const std::string file = tmp / "stream.h264";
    ASSERT_TRUE(plat::write_file_atomic(file, stream.data(), stream.size()));
    const std::vector<uint8_t> frames_csv = test_support::command_output(
        "ffprobe -v error -select_streams v -show_frames -show_entries frame=key_frame,pict_type -of "
        "csv=p=0 " +
        file);
    std::vector<std::string> frames;
    std::stringstream        lines(std::string(frames_csv.begin(), frames_csv.end()));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            frames.push_back(line);
        }
    }
    // This stops the test on a wrong count, before the loop indexes frames by picture number.
    ASSERT_EQ(frames.size(), static_cast<size_t>(kPictures));
    for (int n = 0; n < kPictures; ++n) {
        EXPECT_EQ(frames[n], wants_key(n) ? "1,I" : "0,P") << "picture " << n;
    }
    const std::vector<uint8_t> streams = test_support::command_output(
        "ffprobe -v error -show_entries stream=profile,has_b_frames,width,height -of default=nw=1 " + file);
    const std::string s(streams.begin(), streams.end());
    // ffprobe gives this name to profile_idc 66 when the constraint_set1 flag is set as well.
    EXPECT_NE(s.find("profile=Constrained Baseline\n"), std::string::npos) << s;
    EXPECT_NE(s.find("has_b_frames=0\n"), std::string::npos) << s;
    EXPECT_NE(s.find("width=640\nheight=480\n"), std::string::npos) << s;
    // Decodes the whole file and discards the pictures. Only errors are printed, and 2>&1 brings
    // them into the captured output, so empty output means a clean decode.
    const std::vector<uint8_t> errors =
        test_support::command_output("ffmpeg -v error -nostdin -i " + file + " -f null - 2>&1");
    EXPECT_TRUE(errors.empty()) << std::string(errors.begin(), errors.end());
}

}  // namespace
