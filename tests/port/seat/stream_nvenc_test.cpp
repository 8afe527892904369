// The stream's NVENC encoder against the test's stand-ins for NVIDIA's driver libraries, loaded by a copy of
// the test program that has them on LD_LIBRARY_PATH (the loader reads it only as a process starts): the
// calls in order with their records' version words, GUIDs and rate control; the fall-back to the main
// profile; flags 6 and time stamp 0 on the first picture, 0 and 1 on the next; each step's failure text; and
// after the encoder goes, every call that undoes one made and neither library left mapped.
#include <gtest/gtest.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-variable"
#include <ffnvcodec/nvEncodeAPI.h>
#pragma GCC diagnostic pop

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/seat/port_stream_encoder.h"
#include "port/seat/port_stream_nvenc.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"

namespace {

// Environment variables set for the copy and put back afterwards.
class ChildEnvironment {
public:
    // Keeps the value the name had, then overwrites it. The old text is copied into a string
    // first, because setenv may free or change what getenv's pointer refers to.
    void set(const char* name, const std::string& value) {
        const char* was = std::getenv(name);
        // An empty optional means the name was not set at all, which differs from being set to an
        // empty value; the destructor unsets the one and sets the other again.
        kept_.push_back({name, was != nullptr ? std::optional<std::string>(was) : std::nullopt});
        ::setenv(name, value.c_str(), 1);
    }
    ~ChildEnvironment() {
        // Put back newest first, so that a name set twice ends at its oldest value: A unset, then
        // set to 1 and to 2, keeps {none, 1}; going backwards restores 1 and then unsets A.
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

// Reads the calls written so far, one per line, from the path in the environment, which the copy
// inherits from in_copy. A file that is not there gives an empty vector rather than a failure, so
// a run without recorded calls can be checked as such.
std::vector<std::string> record_lines() {
    std::vector<std::string> lines;
    const char*              path = std::getenv("FAKE_NVIDIA_RECORD");
    std::ifstream            in(path != nullptr ? path : "");
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}
// The record line of a call, the n-th of its name; empty when there is none.
std::string line_of(const std::vector<std::string>& lines, const std::string& call, int n = 0) {
    for (const std::string& line : lines) {
        // rfind from position 0 tests the start of the line alone, so "unlock_input" is not taken
        // for "lock_input"; the space after the name, or the line ending there, keeps a longer
        // name from matching a shorter one.
        if (line.rfind(call + " ", 0) == 0 || line == call) {
            // n falls by one at each match: with n = 1 the first match compares 1 and leaves 0,
            // and the second is returned.
            if (n-- == 0) {
                return line;
            }
        }
    }
    return {};
}
// Eight lower-case digits with leading zeros, the form in which the record's version words are
// compared as text. "0x" and eight digits take 11 bytes with the terminator, within the 16.
std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", v);
    return text;
}
// Asks the kernel's list of this process's mappings, which names the files mapped, so a library
// still loaded is seen without asking the encoder. Either of the two is enough for true.
bool nvidia_mapped() {
    std::ifstream     in("/proc/self/maps");
    std::stringstream all;
    all << in.rdbuf();
    const std::string maps = all.str();
    return maps.find("libcuda.so.1") != std::string::npos ||
           maps.find("libnvidia-encode.so.1") != std::string::npos;
}

// A planar 4:2:0 picture: w * h bytes of Y, then a quarter of that each for U and V, which makes
// the 3 / 2. Bytes next to each other differ (3, 10, 17, and after 255 comes 6), so a copy that is
// off by one byte shows.
StreamPicture counting_picture(int w, int h) {
    StreamPicture p;
    p.width  = w;
    p.height = h;
    p.data.resize(size_t(w) * h * 3 / 2);
    for (size_t i = 0; i < p.data.size(); ++i) {
        p.data[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return p;
}

// Runs each test's body in a fresh copy of the program, set up through environment variables
// alone, and keeps the record of calls in a folder of the test's own.
class StreamNvenc : public ::testing::Test {
protected:
    // Runs body in a copy with the fakes on its library path, the named call failing and the profile refused.
    void in_copy(const std::string& libraries, const char* failing, const char* refused,
                 const std::function<void()>& body) {
        // Must live until the copy has run: the copy inherits these values as it starts, and the
        // destructor gives this process its own back on leaving the function.
        ChildEnvironment environment;
        environment.set("LD_LIBRARY_PATH", libraries);
        environment.set("FAKE_NVIDIA_RECORD", record_);
        environment.set("FAKE_NVIDIA_FAIL", failing);
        environment.set("FAKE_NVIDIA_REFUSE", refused);
        // The path is the same for each copy a test runs, so lines left by one case would
        // otherwise be read as calls of the next. On the first run there is nothing to remove, and
        // that result is ignored.
        std::remove(record_.c_str());
        test_support::run_in_child(body);
    }

    // Declared before record_, whose initialiser uses it; members are initialised in the order of
    // their declaration.
    test_support::TempFolder tmp_;
    std::string              record_ = tmp_ / "calls.txt";
};

// Makes one call fail per case and compares three things: the error text, the undoing calls in
// order, and whether the libraries are gone from the process.
TEST_F(StreamNvenc, EachStepsFailureGivesItsTextAndUndoesWhatWasMade) {
    struct Case {
        const char* failing;
        const char* error;
        const char* undone;  // the calls that undo what was made, in order
    };
    // The undoing grows with the step reached. A failed "open" leaves just the context to destroy,
    // a failed "preset" the session and then the context, and a failed "create_bitstream" has the
    // input buffer to destroy before both.
    const Case cases[] = {
        {"cuInit", "no CUDA device", ""},
        {"cuDeviceGet", "no CUDA device", ""},
        {"cuCtxCreate_v2", "no CUDA device", ""},
        {"create_instance", "the driver's NVENC is older than its headers", "cuCtxDestroy_v2"},
        {"open", "no encoder session free", "cuCtxDestroy_v2"},
        {"preset", "no H.264 preset", "destroy_encoder cuCtxDestroy_v2"},
        {"initialise", "the encoder did not start", "destroy_encoder cuCtxDestroy_v2"},
        {"create_input", "no encoder buffers", "destroy_encoder cuCtxDestroy_v2"},
        {"create_bitstream", "no encoder buffers", "destroy_input destroy_encoder cuCtxDestroy_v2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        in_copy(VANTRELL_FAKE_NVIDIA, c.failing, "", [&] {
            std::string error;
            {
                // In a block of its own, so that its destructor has run before the record and the
                // mappings are looked at; the error text is declared outside to outlast it.
                NvEncoder nv;
                EXPECT_FALSE(nvenc_open(nv, 640, 480, 3000, &error));
                // Checked while the encoder still lives. Without it the later check that nothing
                // is mapped would also pass if the libraries had never been loaded.
                EXPECT_TRUE(nvidia_mapped()) << "the fakes were not loaded";
            }
            EXPECT_EQ(error, c.error);
            EXPECT_FALSE(nvidia_mapped()) << "a library stayed mapped";
            // The undoing calls joined by single spaces in the order they were recorded, so one
            // comparison finds a missing, doubled or misplaced call.
            std::string undone;
            for (const std::string& line : record_lines()) {
                for (const char* call :
                     {"destroy_input", "destroy_bitstream", "destroy_encoder", "cuCtxDestroy_v2"}) {
                    if (line.rfind(std::string(call) + " ", 0) == 0) {
                        undone += (undone.empty() ? "" : " ") + std::string(call);
                    }
                }
                EXPECT_EQ(line.find(" refused"), std::string::npos) << line;
            }
            EXPECT_EQ(undone, c.undone);
            if (std::string(c.failing) == "initialise") {
                // Index 1 is the second call of that name. With a single call line_of gives an
                // empty string, the search finds nothing and the check fails.
                EXPECT_NE(line_of(record_lines(), "initialise", 1).find(" profile=main "), std::string::npos)
                    << "main was not tried after baseline";
            }
        });
    }
}

// The folder holds one of the two libraries, so the first can load and the second cannot. The
// empty record shows that no call was recorded before both were there.
TEST_F(StreamNvenc, WithoutTheEncodeLibraryThereIsNoDriverAndNothingStaysLoaded) {
    const std::string only_cuda = tmp_ / "only-cuda";
    ASSERT_TRUE(plat::create_directories(only_cuda));
    ASSERT_TRUE(
        plat::copy_file(std::string(VANTRELL_FAKE_NVIDIA) + "/libcuda.so.1", only_cuda + "/libcuda.so.1"));
    in_copy(only_cuda, "", "", [&] {
        std::string error;
        {
            NvEncoder nv;
            EXPECT_FALSE(nvenc_open(nv, 640, 480, 3000, &error));
        }
        EXPECT_EQ(error, "no NVIDIA driver");
        EXPECT_FALSE(nvidia_mapped());
        // front() is evaluated only when the check fails, and then there is a line to show; on an
        // empty vector it would be undefined.
        EXPECT_TRUE(record_lines().empty()) << record_lines().front();
    });
}

// Opens a session, encodes two pictures and lets the encoder go, then compares the whole exchange
// from the record. The encoder's block must close first, or the undoing calls would not yet be
// there.
TEST_F(StreamNvenc, TheSessionIsSetUpAsAskedAndPicturesCarryTheirFlagsAndTimeStamps) {
    in_copy(VANTRELL_FAKE_NVIDIA, "", "", [&] {
        const StreamPicture  picture = counting_picture(640, 480);
        std::vector<uint8_t> out;
        {
            NvEncoder   nv;
            std::string error;
            ASSERT_TRUE(nvenc_open(nv, 640, 480, 3000, &error)) << error;
            EXPECT_STREQ(nv.profile(), "baseline");
            EXPECT_STREQ(nv.name(), "NVENC");
            ASSERT_TRUE(nv.encode(picture, true, out));
            const std::vector<uint8_t> unit = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21};
            EXPECT_EQ(out, unit);
            ASSERT_TRUE(nv.encode(picture, false, out));
        }
        const std::vector<std::string> lines = record_lines();
        // The whole record as one text, shown with some of the failures and searched below for
        // words that must be in no line.
        const std::string              all   = [&] {
            std::string text;
            for (const auto& l : lines) {
                text += l + "\n";
            }
            return text;
        }();
        EXPECT_EQ(line_of(lines, "cuInit"), "cuInit flags=0") << all;
        EXPECT_EQ(line_of(lines, "cuDeviceGet"), "cuDeviceGet ordinal=0");
        EXPECT_EQ(line_of(lines, "cuCtxCreate_v2"), "cuCtxCreate_v2 flags=0 device=3");
        // The version words come from the header's own macros, so these expectations follow the
        // header the test is built with.
        EXPECT_EQ(line_of(lines, "create_instance"),
                  "create_instance version=" + hex(NV_ENCODE_API_FUNCTION_LIST_VER));
        EXPECT_NE(line_of(lines, "open")
                      .find("version=" + hex(NV_ENC_OPEN_ENCODE_SESSION_EX_PARAMS_VER) +
                            " device_type=1 device=0xc0c0 api=" + hex(NVENCAPI_VERSION)),
                  std::string::npos)
            << all;
        EXPECT_EQ(line_of(lines, "preset"), "preset session=1 version=" + hex(NV_ENC_PRESET_CONFIG_VER) +
                                                " inner=" + hex(NV_ENC_CONFIG_VER) + " h264=1 p1=1 tuning=3");
        // The rates follow from the arguments: 3000 kbps is 3000000 bits a second, and at 30
        // pictures a second the buffer and its delay hold one picture's share, 3000000 / 30 =
        // 100000.
        EXPECT_EQ(line_of(lines, "initialise"),
                  "initialise session=1 version=" + hex(NV_ENC_INITIALIZE_PARAMS_VER) +
                      " h264=1 p1=1 size=640x480 dar=640x480 max=640x480 rate=30/1 async=0 ptd=1 tuning=3 "
                      "profile=baseline gop=0xffffffff p_interval=1 rc=2 average=3000000 max_rate=3000000 "
                      "vbv=100000 delay=100000 repeat_sps=1 idr=0xffffffff");
        EXPECT_EQ(line_of(lines, "initialise", 1), "") << "main was tried after baseline started";
        EXPECT_EQ(
            line_of(lines, "create_input"),
            "create_input version=" + hex(NV_ENC_CREATE_INPUT_BUFFER_VER) + " size=640x480 format=0x100");
        EXPECT_EQ(line_of(lines, "create_bitstream"),
                  "create_bitstream version=" + hex(NV_ENC_CREATE_BITSTREAM_BUFFER_VER));
        EXPECT_EQ(line_of(lines, "lock_input"),
                  "lock_input version=" + hex(NV_ENC_LOCK_INPUT_BUFFER_VER) + " ours=1");
        // The picture copied row by row at the locked pitch (704): its last Y byte, its U and V planes' ends,
        // and the bytes past a row as the driver left them.
        const size_t y = 640 * 480, q = 320 * 240;
        const auto   b = [&](size_t i) { return std::to_string(picture.data[i]); };
        // With y = 307200 and q = 76800 the last V byte is at 460799, the end of the data. A row
        // of 640 in a pitch of 704 leaves 64 bytes past it, where past_row is read.
        EXPECT_EQ(line_of(lines, "unlock_input"), "unlock_input y_last=" + b(y - 1) + " u_first=" + b(y) +
                                                      " u_last=" + b(y + q - 1) + " v_first=" + b(y + q) +
                                                      " v_last=" + b(y + 2 * q - 1) + " past_row=238");
        const std::string encode =
            "encode version=" + hex(NV_ENC_PIC_PARAMS_VER) + " size=640x480 pitch=704 flags=";
        // The first picture was encoded with true and the second with false, which is where their
        // flags differ; the time goes up by one per picture.
        EXPECT_EQ(line_of(lines, "encode", 0), encode + "6 time=0 format=0x100 structure=1");
        EXPECT_EQ(line_of(lines, "encode", 1), encode + "0 time=1 format=0x100 structure=1");
        EXPECT_EQ(line_of(lines, "lock_bitstream"),
                  "lock_bitstream version=" + hex(NV_ENC_LOCK_BITSTREAM_VER) + " ours=1");
        // The end: buffers, session and context undone in that order, nothing of the loader's else called.
        const std::vector<std::string> tail(lines.end() - 4, lines.end());
        const std::vector<std::string> undone = {"destroy_input ours=1", "destroy_bitstream ours=1",
                                                 "destroy_encoder ours=1", "cuCtxDestroy_v2 ours=1"};
        EXPECT_EQ(tail, undone) << all;
        EXPECT_EQ(all.find(" refused"), std::string::npos) << all;
        EXPECT_EQ(all.find("max_version"), std::string::npos) << all;
        EXPECT_FALSE(nvidia_mapped());
    });
}

// Goes through stream_make_encoder rather than nvenc_open, so the choice of encoder and its log
// line are covered too. The first initialise asks for baseline and the second for main.
TEST_F(StreamNvenc, ADriverRefusingBaselineEncodesInMainAndTheLogNamesIt) {
    // Made before the copy starts, so that the copy logs into this test's folder.
    test_support::TestDataFolder data;
    in_copy(VANTRELL_FAKE_NVIDIA, "", "baseline", [&] {
        ::unsetenv("VANTRELL_STREAM_ENCODER");
        {
            std::unique_ptr<Encoder> encoder = stream_make_encoder(640, 480, 3000);
            ASSERT_NE(encoder, nullptr);
            EXPECT_STREQ(encoder->name(), "NVENC");
        }
        std::vector<uint8_t> log;
        plat::read_file(data / "vantrell_lan.log", log);
        // Compared as a whole, so an extra line, such as one about the refused profile, would fail
        // it.
        EXPECT_EQ(std::string(log.begin(), log.end()), "stream: NVENC encodes 640x480 at 3000 kbps (main)\n");
        EXPECT_NE(line_of(record_lines(), "initialise", 0).find(" profile=baseline "), std::string::npos);
        EXPECT_NE(line_of(record_lines(), "initialise", 1).find(" profile=main "), std::string::npos);
    });
}

// The failed session must not leave the caller without an encoder: the log gives the reason, in
// the same text nvenc_open reports for "open", and then the encoder that took over.
TEST_F(StreamNvenc, AFailingDriverLeavesTheStreamToOpenH264) {
    // Made before the copy starts, so that the copy logs into this test's folder.
    test_support::TestDataFolder data;
    in_copy(VANTRELL_FAKE_NVIDIA, "open", "", [&] {
        ::unsetenv("VANTRELL_STREAM_ENCODER");
        {
            std::unique_ptr<Encoder> encoder = stream_make_encoder(640, 480, 3000);
            ASSERT_NE(encoder, nullptr);
            EXPECT_STREQ(encoder->name(), "OpenH264");
        }
        std::vector<uint8_t> log;
        plat::read_file(data / "vantrell_lan.log", log);
        EXPECT_EQ(std::string(log.begin(), log.end()),
                  "stream: NVENC: no encoder session free; OpenH264 encodes\n"
                  "stream: OpenH264 encodes 640x480 at 3000 kbps\n");
        // The driver's libraries must be gone although the stream went on with another encoder.
        EXPECT_FALSE(nvidia_mapped());
    });
}

}  // namespace
