// The stream seat's peer against a real browser-side peer: python3-aiortc answers the seat's offer inside a
// network namespace of the test's own with a veth pair (ICE skips loopback), the connection comes up through
// ICE and DTLS, a small H.264 stream the test encodes itself reaches aiortc's decoder, and the input
// channel's texts reach the input queue while its long and binary messages are dropped.
#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "port/base/port_json.h"
#include "tests/port/seat/stream_test_support.h"
#include "tests/support/network_namespace.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

using stream_test::wait_until;

// The browser's side: reads the offer as one JSON line, answers it, and tells each event as one JSON line.
// On the datachannel it sends a text too long for the seat, a binary message and then a short text.
constexpr const char* kAnswerer = R"PY(
import asyncio, json, sys
from aiortc import RTCPeerConnection, RTCSessionDescription

def say(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()

async def main():
    loop = asyncio.get_event_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    offer = json.loads(await reader.readline())
    pc = RTCPeerConnection()
    count = {"frames": 0}

    @pc.on("datachannel")
    def on_channel(channel):
        say({"channel": channel.label})
        channel.send("x" * 300)
        channel.send(b"\x01\x02\x03")
        channel.send('{"t":"key","k":13}')

    @pc.on("track")
    def on_track(track):
        say({"track": track.kind})
        if track.kind == "video":
            async def pull():
                while True:
                    frame = await track.recv()
                    count["frames"] += 1
                    say({"frame": count["frames"], "w": frame.width, "h": frame.height})
            asyncio.ensure_future(pull())

    @pc.on("connectionstatechange")
    def on_state():
        say({"state": pc.connectionState})

    await pc.setRemoteDescription(RTCSessionDescription(offer["sdp"], "offer"))
    await pc.setLocalDescription(await pc.createAnswer())
    say({"answer": pc.localDescription.sdp})
    await reader.readline()
    await pc.close()

asyncio.run(main())
)PY";

// The answerer as a child with a pipe each way.
class Answerer {
public:
    Answerer(const std::string& script, const std::string& errors) : errors_(errors) {
        int in[2], out[2];
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(out), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            const int e = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(e, 2);
            ::close(in[1]);
            ::close(out[0]);
            char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(script.c_str()),
                            nullptr};
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_   = in[1];
        from_ = out[0];
    }
    ~Answerer() {
        ::close(to_);
        ::close(from_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Answerer(const Answerer&)            = delete;
    Answerer& operator=(const Answerer&) = delete;

    void write_line(const std::string& line) const {
        const std::string text = line + "\n";
        EXPECT_EQ(::write(to_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // The next line the answerer wrote, parsed; kind null when none came in the time. Every line is kept.
    PortJson next(int32_t ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                const std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                lines_.push_back(line);
                PortJson message;
                json_parse(line, message);
                return message;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return {};
            }
            pollfd p{from_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) > 0) {
                char          bytes[4096];
                const ssize_t n = ::read(from_, bytes, sizeof bytes);
                if (n == 0 || (n < 0 && errno != EINTR)) {
                    return {};
                }
                if (n < 0) {
                    continue;
                }
                buffer_.append(bytes, static_cast<size_t>(n));
            }
        }
    }
    // The next line that has this member.
    PortJson next_with(const char* member, int32_t ms = 20000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            PortJson message = next(100);
            if (json_member(message, member).kind != kJsonAbsent) {
                return message;
            }
        }
        return {};
    }
    std::string said() const {
        std::string all = test_support::file_text(errors_);
        for (const std::string& line : lines_) {
            all += line.substr(0, 200) + "\n";
        }
        return all;
    }

private:
    std::string              errors_;
    pid_t                    pid_  = -1;
    int                      to_   = -1;
    int                      from_ = -1;
    std::string              buffer_;
    std::vector<std::string> lines_;
};

// A few pictures of a test pattern as H.264 access units (Annex B), encoded here by GStreamer's OpenH264.
std::vector<std::vector<uint8_t>> encode_pictures(int count) {
    std::vector<std::vector<uint8_t>> units;
    GError*                           error = nullptr;
    const std::string                 pipeline =
        "videotestsrc num-buffers=" + std::to_string(count) +
        " ! video/x-raw,format=I420,width=160,height=128,framerate=30/1 ! openh264enc "
        "! video/x-h264,stream-format=byte-stream,alignment=au ! appsink name=out sync=false";
    GstElement* p = gst_parse_launch(pipeline.c_str(), &error);
    if (p == nullptr) {
        ADD_FAILURE() << "no encoder: " << (error != nullptr ? error->message : "?");
        g_clear_error(&error);
        return units;
    }
    g_clear_error(&error);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(p), "out");
    gst_element_set_state(p, GST_STATE_PLAYING);
    while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            units.emplace_back(map.data, map.data + map.size);
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(p, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(p);
    return units;
}

class StreamRealPeer : public stream_test::StreamTest {};

TEST_F(StreamRealPeer, AiortcAnswersConnectsReceivesTheVideoAndSendsInput) {
    if (::access("/usr/bin/python3", X_OK) != 0 ||
        std::system("/usr/bin/python3 -c 'import aiortc' > /dev/null 2>&1") != 0) {
        SKIP_OR_FAIL_WITHOUT_TOOL("python3-aiortc is missing");
    }
    test_support::run_in_network_namespace([&] {
        ASSERT_TRUE(test_support::add_veth_pair());
        test_support::TempFolder folder;
        const std::string        script = folder / "answer.py";
        ASSERT_TRUE(plat::write_file_atomic(script, kAnswerer, std::strlen(kAnswerer)));
        stream_mark_started();
        stream_new_peer();
        ASSERT_TRUE(wait_until([] { return stream_test::offers_waiting() > 0; })) << log();
        std::string offer;
        {
            std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
            offer = stream_peer.offer_queue.front();
        }
        EXPECT_NE(offer.find(" 10.77.0."), std::string::npos) << "a host candidate on the veth pair\n"
                                                              << offer;
        Answerer answerer(script, folder / "answer.err");
        answerer.write_line("{\"sdp\":" + json_quote(offer) + "}");
        const PortJson answer = answerer.next_with("answer");
        ASSERT_EQ(json_member(answer, "answer").kind, kJsonString) << answerer.said() << offer;
        PortJson message;
        ASSERT_TRUE(json_parse(
            R"({"t":"rtc","type":"answer","sdp":)" + json_quote(json_member(answer, "answer").text) + "}",
            message));
        stream_on_rtc(message);
        ASSERT_TRUE(wait_until([] { return stream_test::peer_state_now() == "connected"; }, 20000))
            << stream_test::peer_state_now() << "\n"
            << answerer.said() << log();
        EXPECT_NE(log().find("stream: the browser answered\n"), std::string::npos) << log();
        EXPECT_TRUE(stream_video_open());
        EXPECT_TRUE(stream_take_key_frame_wanted()) << "the open asks for a key frame";
        // The browser's texts: the long one and the binary one are dropped, the short one queued.
        EXPECT_TRUE(wait_until(
            [] {
                std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
                return !stream_peer.input_queue.empty();
            },
            20000))
            << answerer.said();
        {
            std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
            EXPECT_EQ(
                std::vector<std::string>(stream_peer.input_queue.begin(), stream_peer.input_queue.end()),
                std::vector<std::string>{R"({"t":"key","k":13})"});
        }
        // The pictures, pushed as the encoder would: one access unit each, 33 ms apart.
        const std::vector<std::vector<uint8_t>> units = encode_pictures(30);
        ASSERT_GE(units.size(), 10u);
        // A round at a time until the answerer decodes a picture: the first ones may go out while its
        // receiver still starts.
        PortJson frame;
        for (uint64_t round = 0; round < 20 && json_member(frame, "frame").kind == kJsonAbsent; ++round) {
            for (size_t i = 0; i < units.size(); ++i) {
                stream_push_video(units[i].data(), units[i].size(), (round * units.size() + i) * 33);
            }
            frame = answerer.next_with("frame", 1000);
        }
        ASSERT_EQ(json_member(frame, "frame").kind, kJsonNumber) << answerer.said() << log();
        EXPECT_EQ(json_int32_or(json_member(frame, "w"), 0), 160);
        EXPECT_EQ(json_int32_or(json_member(frame, "h"), 0), 128);
        EXPECT_GE(stream_peer.frames_sent.load(), units.size());
        answerer.write_line("{}");
    });
}

}  // namespace
