// The stream as the running program makes it: the program with the test switches, shown under a virtual X
// server at the classic main menu, streams its own frames through the presenter's passes, the hand-off and
// OpenH264 into a file (the switch's sink stands where a browser's peer would); the stream starts on a key
// frame, decodes, and its picture of the still menu is the program's own screenshot within 30 dB of PSNR.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"

namespace {

constexpr int kStepMs = 240000;  // a hang guard: the sanitized program under Xvfb is slow to come up

class StreamProgram : public test_support::ShownProgramTest {
protected:
    StreamProgram() : ShownProgramTest("1024x768x24") {}

    uint64_t dump_size() const {
        std::vector<uint8_t> bytes;
        return plat::read_file(dump_, bytes) ? bytes.size() : 0;
    }
    // The newest screenshot file in the data folder, its path kept; empty while none reads whole.
    test_support::Picture screenshot() {
        for (const auto& e : plat::list_directory(data_)) {
            if (e.name.rfind("KXScrnShot_", 0) == 0 && e.name.size() > 4 &&
                e.name.substr(e.name.size() - 4) == ".png") {
                test_support::Picture p = test_support::load_picture(data_ + e.name);
                if (p.w > 0) {
                    shot_path_ = data_ + e.name;
                    return p;
                }
            }
        }
        return {};
    }

    std::string dump_;
    std::string shot_path_;
};

double psnr(const test_support::Picture& a, const test_support::Picture& b) {
    double squares = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        const double d = double(a.rgb[i]) - double(b.rgb[i]);
        squares += d * d;
    }
    const double mse = squares / double(a.rgb.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(StreamProgram, TheStreamOfTheMainMenuDecodesToTheProgramsOwnScreenshot) {
    if (std::system("ffprobe -version > /dev/null 2>&1") != 0 ||
        std::system("ffmpeg -version > /dev/null 2>&1")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("ffmpeg is missing");
    }
    test_support::ChildLeakCheckOff no_leak_check;
    dump_      = tmp_ / "stream.h264";
    program_   = VANTRELL_SWITCHED_PROGRAM;
    child_env_ = {{"VANTRELL_TEST_STREAM_DUMP", dump_}, {"VANTRELL_STREAM_ENCODER", "openh264"}};
    start_program({});
    // The main menu, held still; by then the stream has its first pictures.
    ASSERT_TRUE(wait_for_capture(
        "the main menu", test_support::test_output_path("stream-program-menu.png"), kStepMs / 1000,
        [&](const test_support::Picture& p) { return p.w > 0 && dump_size() > 0; },
        std::chrono::milliseconds(1500), [this] { return said(); }));
    key("Print");
    test_support::Picture shot;
    ASSERT_TRUE(wait_until([&] { return (shot = screenshot()).w > 0; }, kStepMs)) << said();
    // Pictures of the menu after the screenshot: the stream has gone on past it.
    const uint64_t after = dump_size();
    ASSERT_TRUE(wait_until([&] { return dump_size() > after; }, kStepMs)) << said();
    const uint64_t later = dump_size();
    ASSERT_TRUE(wait_until([&] { return dump_size() > later; }, kStepMs)) << said();
    test_support::signal_child(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_                  = -1;
    const std::string log = test_support::read_text(data_ + "vantrell_lan.log");
    EXPECT_NE(log.find("stream: OpenH264 encodes " + std::to_string(shot.w) + "x" + std::to_string(shot.h) +
                       " at 3000 kbps\n"),
              std::string::npos)
        << log;
    // The frames as ffprobe counts them; the first a key frame.
    const std::vector<uint8_t> csv = test_support::command_output(
        "ffprobe -v error -show_frames -show_entries frame=key_frame,pict_type -of csv=p=0 " + dump_);
    std::vector<std::string> frames;
    std::stringstream        lines(std::string(csv.begin(), csv.end()));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            frames.push_back(line);
        }
    }
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0], "1,I");
    // The one before the last, which the kill cannot have cut short.
    const std::string decoded = tmp_ / "decoded.png";
    const size_t      pick    = frames.size() - 2;
    ASSERT_EQ(std::system(("ffmpeg -v error -nostdin -i " + dump_ + " -vf 'select=eq(n\\," +
                           std::to_string(pick) + ")' -frames:v 1 -y " + decoded)
                              .c_str()),
              0);
    const test_support::Picture picture = test_support::load_picture(decoded);
    ASSERT_EQ(picture.w, shot.w);
    ASSERT_EQ(picture.h, shot.h);
    plat::copy_file(decoded, test_support::test_output_path("stream-program-decoded.png"));
    EXPECT_GE(psnr(picture, shot), 30.0) << "the stream's picture is not the program's screenshot";
    // Kept for looking at: the streamed picture on the left, the screenshot of about the same moment on the
    // right.
    const std::string pair = test_support::test_output_path("stream-program-streamed-and-shot.png");
    ASSERT_EQ(std::system(("ffmpeg -v error -nostdin -i " + decoded + " -i " + shot_path_ +
                           " -filter_complex hstack -frames:v 1 -y " + pair)
                              .c_str()),
              0);
    const test_support::Picture both = test_support::load_picture(pair);
    EXPECT_EQ(both.w, 2 * shot.w);
    EXPECT_EQ(both.h, shot.h);
}

}  // namespace
