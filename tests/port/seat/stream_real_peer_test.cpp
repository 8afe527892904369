// The stream seat's peer against a real browser-side peer: python3-aiortc answers the seat's offer inside a
// network namespace of the test's own with a veth pair (ICE skips loopback), the connection comes up through
// ICE and DTLS, a small H.264 stream the test encodes itself reaches aiortc's decoder, and the input
// channel's texts reach the input queue while its long and binary messages are dropped; Chromium receives the
// sound tap's packets and plays them, and decodes the pictures and shows them in a video element, and the
// program as a stream seat sends its sound and acts on the browser's input, up to leaving a room match's
// score screen.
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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dialogs/dlg.h"
#include "engine/dialogs/end_dialogs.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/data/port_builtin_dialogs.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "port/seat/port_stream_sound.h"
#include "port/view/port_game_view.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/room/headless_browser.h"
#include "tests/port/seat/quick_end_map.h"
#include "tests/port/seat/stream_test_support.h"
#include "tests/port/start/seat_match_room.h"
#include "tests/support/data_folder.h"
#include "tests/support/network_namespace.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_triggers.h"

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

    channels = []

    @pc.on("datachannel")
    def on_channel(channel):
        channels.append(channel)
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
                    # The first few, then one in 60: a reader that looks away for a while never fills
                    # the pipe and stalls this loop. "ymax" is the picture's brightest luma: a black
                    # picture stays near 16.
                    if count["frames"] <= 5 or count["frames"] % 60 == 0:
                        say({"frame": count["frames"], "w": frame.width, "h": frame.height,
                             "ymax": max(bytes(frame.planes[0]))})
            asyncio.ensure_future(pull())

    @pc.on("connectionstatechange")
    def on_state():
        say({"state": pc.connectionState})

    await pc.setRemoteDescription(RTCSessionDescription(offer["sdp"], "offer"))
    await pc.setLocalDescription(await pc.createAnswer())
    say({"answer": pc.localDescription.sdp})
    # "flood": 10,000 texts of 1 KiB on the channel, told once all of them have left.
    while (await reader.readline()).strip() == b"flood":
        for i in range(10000):
            channels[0].send(("%05d" % i) + "y" * 1019)
            if channels[0].bufferedAmount > 1 << 20:
                while channels[0].bufferedAmount > 1 << 18:
                    await asyncio.sleep(0.01)
        while channels[0].bufferedAmount > 0:
            await asyncio.sleep(0.01)
        say({"flooded": 10000})
    await pc.close()

asyncio.run(main())
)PY";

// The browser's side of a played seat: answers the offer, counts the audio frames with their loudest
// sample and keeps the size of the last picture decoded; on its input it sends the texts it is given on
// "input", or tells the sound or the picture's size so far.
constexpr const char* kPlayer = R"PY(
import array, asyncio, json, sys
from aiortc import RTCPeerConnection, RTCSessionDescription

def say(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()

async def main():
    loop = asyncio.get_event_loop()
    reader = asyncio.StreamReader(limit=1 << 22)
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    offer = json.loads(await reader.readline())
    pc = RTCPeerConnection()
    seen = {"channel": None, "audio": 0, "peak": 0, "pictures": 0, "w": 0, "h": 0}

    @pc.on("datachannel")
    def on_channel(channel):
        seen["channel"] = channel
        say({"channel": channel.label})

    @pc.on("track")
    def on_track(track):
        async def sound():
            while True:
                frame = await track.recv()
                seen["audio"] += 1
                samples = array.array("h", bytes(frame.planes[0]))
                if len(samples):
                    seen["peak"] = max(seen["peak"], max(abs(v) for v in samples))
        # The pictures are taken as they come, as a page's video element takes them: the size a browser
        # maps its pointer by is the last picture's.
        async def pictures():
            while True:
                frame = await track.recv()
                seen["pictures"] += 1
                seen["w"], seen["h"] = frame.width, frame.height
        if track.kind == "audio":
            asyncio.ensure_future(sound())
        elif track.kind == "video":
            asyncio.ensure_future(pictures())

    @pc.on("connectionstatechange")
    def on_state():
        say({"state": pc.connectionState})

    await pc.setRemoteDescription(RTCSessionDescription(offer["sdp"], "offer"))
    await pc.setLocalDescription(await pc.createAnswer())
    say({"answer": pc.localDescription.sdp})
    while True:
        line = await reader.readline()
        if not line.strip():
            break
        ask = json.loads(line)
        if "send" in ask:
            for text in ask["send"]:
                seen["channel"].send(text)
            say({"sent": len(ask["send"])})
        elif "sound" in ask:
            say({"sound": seen["audio"], "peak": seen["peak"]})
        elif "picture" in ask:
            say({"picture": seen["pictures"], "w": seen["w"], "h": seen["h"]})
        else:
            break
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
            test_support::signal_child(pid_, SIGKILL);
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
        std::string all = test_support::read_text(errors_);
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
    if (!test_support::have_python_module("aiortc")) {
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

// Debian's Chromium as the browser: it lists H.264 among what it receives, answers the seat's offer from a
// page script and connects, decodes the seat's pictures and shows them, and plays its sound. Its host
// candidates are its addresses, not mDNS names, as on a LAN page allowed to see them.
TEST_F(StreamRealPeer, ChromiumAnswersTheOfferAndConnects) {
    if (std::system("command -v chromium >/dev/null 2>&1") != 0 ||
        std::system("command -v curl >/dev/null 2>&1") != 0) {
        SKIP_OR_FAIL_WITHOUT_TOOL("chromium or curl is not installed");
    }
    test_support::run_in_network_namespace([&] {
        ASSERT_TRUE(test_support::add_veth_pair());
        test_support::TempFolder folder;
        // The page plays the stream's sound without a click on it, as a seat's page does once it is open.
        web_client::HeadlessBrowser browser(
            folder / "chromium", "about:blank",
            {"--disable-features=WebRtcHideLocalIpsWithMdns", "--autoplay-policy=no-user-gesture-required"});
        ASSERT_TRUE(browser.ready()) << browser.output();
        EXPECT_EQ(browser.evaluate("String(RTCRtpReceiver.getCapabilities('video').codecs"
                                   ".some(c => c.mimeType === 'video/H264'))"),
                  "true");
        stream_mark_started();
        stream_new_peer();
        ASSERT_TRUE(wait_until([] { return stream_test::offers_waiting() > 0; })) << log();
        std::string offer;
        {
            std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
            offer = stream_peer.offer_queue.front();
        }
        const std::string answer = browser.evaluate(
            "(async () => { window.pc = new RTCPeerConnection();"
            " pc.ondatachannel = e => { window.channel = e.channel; };"
            " pc.ontrack = e => { if (e.track.kind === 'audio') window.sound = new MediaStream([e.track]);"
            " else window.picture = new MediaStream([e.track]); };"
            " await pc.setRemoteDescription({type: 'offer', sdp: " +
                json_quote(offer) +
                "});"
                " await pc.setLocalDescription(await pc.createAnswer());"
                " await new Promise(done => { const check = () => pc.iceGatheringState === 'complete' && "
                "done();"
                " pc.onicegatheringstatechange = check; check(); });"
                " return pc.localDescription.sdp; })()",
            true);
        ASSERT_EQ(answer.rfind("v=0", 0), 0u) << answer << browser.output();
        PortJson message;
        ASSERT_TRUE(json_parse(R"({"t":"rtc","type":"answer","sdp":)" + json_quote(answer) + "}", message));
        stream_on_rtc(message);
        std::string state;
        EXPECT_TRUE(wait_until(
            [&] {
                state = browser.evaluate("pc.connectionState");
                return state == "connected";
            },
            30000))
            << state << "\n"
            << log();
        EXPECT_TRUE(wait_until([] { return stream_test::peer_state_now() == "connected"; }, 10000));
        // A key on the page's channel once it is open, as a player's key goes later on: Chromium drops a
        // message sent in the very turn it announces the channel (its own log says the send failed), though
        // the channel tells the page it is open.
        std::string channel;
        EXPECT_TRUE(wait_until(
            [&] {
                channel =
                    browser.evaluate("window.channel ? channel.label + ' ' + channel.readyState : 'none'");
                return channel == "input open";
            },
            10000))
            << "the page's channel: " << channel;
        EXPECT_EQ(
            browser.evaluate(
                R"JS((() => { try { channel.send('{"t":"key","k":27}'); return 'sent'; } catch (e) { return String(e) + ' ' + channel.readyState; } })())JS"),
            "sent");
        EXPECT_TRUE(wait_until([] {
            std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
            return !stream_peer.input_queue.empty() &&
                   stream_peer.input_queue.front() == R"({"t":"key","k":27})";
        })) << log()
            << browser.output();
        // The pictures, pushed as the encoder hands them over, one access unit each 33 ms: the page's video
        // receiver decodes them. It takes the first source the offer's video names as the one it receives:
        // named after the retransmissions' source, every picture was dropped before its decoder.
        const std::vector<std::vector<uint8_t>> units = encode_pictures(30);
        ASSERT_GE(units.size(), 10u);
        const auto pictures_start = std::chrono::steady_clock::now();
        uint64_t   pushed         = 0;
        const auto push_pictures  = [&] {
            const auto due = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::steady_clock::now() - pictures_start)
                                                       .count() /
                                                   33);
            for (; pushed <= due; ++pushed) {
                const std::vector<uint8_t>& unit = units[pushed % units.size()];
                stream_push_video(unit.data(), unit.size(), pushed * 33);
            }
        };
        std::string video_stats;
        EXPECT_TRUE(wait_until(
            [&] {
                push_pictures();
                video_stats = browser.evaluate(
                    "(async () => { let s = 'none'; (await pc.getStats()).forEach(r => {"
                    " if (r.type === 'inbound-rtp' && r.kind === 'video') s = r.packetsReceived + ' ' +"
                    " r.framesDecoded + ' ' + r.frameWidth + 'x' + r.frameHeight; }); return s; })()",
                    true);
                int packets = 0, decoded = 0;
                return std::sscanf(video_stats.c_str(), "%d %d", &packets, &decoded) == 2 && packets > 0 &&
                       decoded >= 10;
            },
            20000))
            << video_stats << "\n"
            << offer << "\n"
            << answer << "\n"
            << log();
        std::printf("the page's video receiver: %s (packets, frames decoded, size)\n", video_stats.c_str());
        EXPECT_NE(video_stats.find(" 160x128"), std::string::npos) << video_stats;
        // The track shown as the page shows it, in a video element, and its picture drawn to a canvas: the
        // test pattern's bars, not black (BT.601 luma, 16 for black). The element starts playing once a
        // picture comes after it: its play is not awaited while no picture is pushed.
        EXPECT_EQ(
            browser.evaluate("(() => { if (!window.picture) return 'no track';"
                             " window.playing = 'asked'; window.player = document.createElement('video');"
                             " player.muted = true; player.srcObject = picture;"
                             " document.body.appendChild(player);"
                             " player.play().then(() => playing = 'playing', e => playing = String(e));"
                             " return playing; })()"),
            "asked");
        std::string luma;
        EXPECT_TRUE(wait_until(
            [&] {
                push_pictures();
                luma = browser.evaluate(
                    "(() => { const w = player.videoWidth, h = player.videoHeight;"
                    " if (playing !== 'playing' || !w || !h) return playing;"
                    " const c = document.createElement('canvas'); c.width = w; c.height = h;"
                    " const g = c.getContext('2d'); g.drawImage(player, 0, 0);"
                    " const d = g.getImageData(0, 0, w, h).data; let y = 0;"
                    " for (let i = 0; i < d.length; i += 4)"
                    " y += 16 + (65.481 * d[i] + 128.553 * d[i + 1] + 24.966 * d[i + 2]) / 255;"
                    " return String(y / (w * h)); })()");
                return std::atof(luma.c_str()) > 64;
            },
            20000))
            << "the page's picture is black or not shown: " << luma << "\n"
            << browser.output();
        std::printf("the page's picture: mean luma %s\n", luma.c_str());
        // The sound, tapped as the mixer would hand it over: a 440 Hz tone reaches the page's audio
        // receiver as packets.
        std::vector<float> tone(441 * 2);
        int64_t            at = 0;
        std::string        stats;
        // The tone in the blocks the mixer hands over, as many as the clock has run since the first: the
        // page's receiver plays the packets at their time stamps' pace, and drops what comes far ahead.
        const auto tone_start = std::chrono::steady_clock::now();
        const auto tap_tone   = [&] {
            const int64_t due = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - tone_start)
                                    .count() *
                                44100 / 1000;
            for (; at < due; at += 441) {
                for (int i = 0; i < 441; ++i) {
                    const float v =
                        0.4f * static_cast<float>(std::sin(2 * 3.14159265 * 440 * (at + i) / 44100));
                    tone[size_t(i) * 2] = tone[size_t(i) * 2 + 1] = v;
                }
                stream_audio_tap(tone.data(), 441, 44100);
            }
        };
        EXPECT_TRUE(wait_until(
            [&] {
                tap_tone();
                stats = browser.evaluate(
                    "(async () => { let n = 0, e = 0; (await pc.getStats()).forEach(r => {"
                    " if (r.type === 'inbound-rtp' && r.kind === 'audio') { n = r.packetsReceived;"
                    " e = r.totalAudioEnergy || 0; } }); return n + ' ' + e; })()",
                    true);
                return std::atoi(stats.c_str()) >= 20;
            },
            20000))
            << stats << "\n"
            << log();
        std::printf("the page's audio receiver: %s (packets, energy)\n", stats.c_str());
        // The track played as the page plays it, in an audio element, and heard through a WebAudio analyser
        // beside it: the tone's samples reach the page's sound, not only its statistics.
        const std::string playing = browser.evaluate(
            "(async () => { if (!window.sound) return 'no track';"
            " window.speaker = new Audio(); speaker.srcObject = sound; await speaker.play();"
            " window.ears = new AudioContext(); await ears.resume();"
            " window.analyser = ears.createAnalyser(); analyser.fftSize = 2048;"
            " ears.createMediaStreamSource(sound).connect(analyser);"
            " return ears.state + ' ' + speaker.paused; })()",
            true);
        EXPECT_EQ(playing, "running false") << browser.output();
        std::string energy;
        EXPECT_TRUE(wait_until(
            [&] {
                tap_tone();
                energy = browser.evaluate(
                    "(() => { const d = new Float32Array(analyser.fftSize); "
                    "analyser.getFloatTimeDomainData(d);"
                    " let e = 0; for (const v of d) e += v * v; return String(e / d.length); })()");
                return std::atof(energy.c_str()) > 1e-3;
            },
            20000))
            << energy << "\n"
            << browser.output();
        std::printf("the page's analyser: mean square %s\n", energy.c_str());
    });
}

// The program itself as a stream seat: `vantrell --join 10.77.0.1:PORT --lan-stream 2:tok --lan-name Ann`,
// hidden, on the demo install, inside the namespace; the test plays its room as a framed link server and
// hands its offer to aiortc, whose answer it sends back as the page's "rtc" message would come.
class StreamSeatProgram : public test_support::InstalledProgramTest {
protected:
    // The process's resident set in KiB; 0 when it cannot be read.
    static long resident_kib(pid_t pid) {
        // A file of /proc has no size to read by: read as a stream.
        std::ifstream     in("/proc/" + std::to_string(pid) + "/status");
        const std::string status((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t      at = status.find("VmRSS:");
        return at == std::string::npos ? 0 : std::strtol(status.c_str() + at + 6, nullptr, 10);
    }
    // The room's next message of that kind from the copy; the others are kept.
    PortJson take_kind(int32_t room, const std::string& kind, int32_t ms = 30000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            uint8_t              type = 0;
            std::vector<uint8_t> payload;
            net_poll();
            if (net_read_frame(room, type, payload) && type == kSeatMessageFrame) {
                const std::string text(payload.begin(), payload.end());
                heard_.push_back(text.substr(0, 300));
                PortJson message;
                if (json_parse(text, message) && json_string_or(json_member(message, "t"), "") == kind) {
                    return message;
                }
                continue;
            }
            if (!net_is_open(room)) {
                break;
            }
            net_wait(5);
        }
        return {};
    }
    static void send(int32_t room, const std::string& text) {
        net_send_frame(room, kSeatMessageFrame, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    std::string said() const {
        std::string all = "--- heard\n";
        for (const std::string& line : heard_) {
            all += line + "\n";
        }
        return all + "--- lan log\n" + log("vantrell_lan.log") + "--- output\n" +
               test_support::read_text(out_);
    }
    // Waits for the copy's end; its exit code, -1 when it did not end in the time (it is killed then).
    static int wait_end(pid_t pid, int32_t ms) {
        const auto until  = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        int        status = 0;
        while (std::chrono::steady_clock::now() < until) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        test_support::signal_child(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    // The room the copy joins, welcomed as seat 2, and the browser's side played by aiortc from its answer to
    // the copy's offer until the "input" channel is open; null, with the failure told, when it does not come.
    std::unique_ptr<Answerer> join_player(int32_t listener, int32_t& room,
                                          const test_support::TempFolder& folder) {
        if (!lan_test::poll_until([&] { return (room = net_accept(listener)) >= 0; }, 60000)) {
            ADD_FAILURE() << "the copy never joined\n" << said();
            return nullptr;
        }
        take_kind(room, "hello");
        send(room, R"({"t":"welcome","you":2})");
        return answer_offer(
            json_string_or(json_member(take_kind(room, "rtc"), "sdp"), ""),
            [&](const std::string& text) { send(room, text); }, folder);
    }
    // The browser's side played by aiortc from its answer to the copy's offer `sdp`, the answer sent to the
    // copy as the room's "rtc" message by `to_copy`, until the "input" channel is open; null, with the
    // failure told, when it does not come.
    std::unique_ptr<Answerer> answer_offer(const std::string&                             sdp,
                                           const std::function<void(const std::string&)>& to_copy,
                                           const test_support::TempFolder&                folder) {
        const std::string script = folder / "player.py";
        if (sdp.empty() || !plat::write_file_atomic(script, kPlayer, std::strlen(kPlayer))) {
            ADD_FAILURE() << "no offer came\n" << said();
            return nullptr;
        }
        auto player = std::make_unique<Answerer>(script, folder / "player.err");
        player->write_line("{\"sdp\":" + json_quote(sdp) + "}");
        const PortJson answer = player->next_with("answer");
        if (json_member(answer, "answer").kind != kJsonString) {
            ADD_FAILURE() << "aiortc gave no answer\n" << player->said();
            return nullptr;
        }
        to_copy(R"({"t":"rtc","type":"answer","sdp":)" + json_quote(json_member(answer, "answer").text) +
                "}");
        if (json_string_or(json_member(player->next_with("channel", 30000), "channel"), "") != "input") {
            ADD_FAILURE() << "the input channel never opened\n" << player->said() << said();
            return nullptr;
        }
        return player;
    }
    // The texts sent on the "input" channel, in that order.
    static void send_inputs(Answerer& player, const std::vector<std::string>& texts) {
        std::string line = "{\"send\":[";
        for (size_t i = 0; i < texts.size(); ++i) {
            line += (i > 0 ? "," : "") + json_quote(texts[i]);
        }
        player.write_line(line + "]}");
        EXPECT_EQ(json_int32_or(json_member(player.next_with("sent", 10000), "sent"), -1),
                  static_cast<int32_t>(texts.size()))
            << player.said();
    }
    // The rates the copy's encoders were made at, in the order the lan log tells them.
    std::vector<int> encoder_rates() const {
        std::vector<int>      rates;
        static constexpr char kMade[] = "stream: OpenH264 encodes 640x480 at ";
        for (const std::string& line : test_support::text_lines(log("vantrell_lan.log"))) {
            const size_t at = line.find(kMade);
            if (at != std::string::npos) {
                rates.push_back(std::atoi(line.c_str() + at + sizeof kMade - 1));
            }
        }
        return rates;
    }
    // In the test's network namespace: the veth pair, the room's framed listener on a free port and the copy
    // started on it; whether all could be had. `live_memory`: the copy's resident set is to count live blocks
    // only (the sanitizers otherwise keep freed ones a while).
    bool listen_and_start(int32_t* listener, pid_t* copy, bool live_memory) {
        if (!test_support::add_veth_pair()) {
            ADD_FAILURE() << "no veth pair";
            return false;
        }
        if (live_memory) {
            ::setenv("ASAN_OPTIONS", "quarantine_size_mb=1:detect_leaks=0", 1);
        }
        net_startup();
        const uint16_t port = lan_test::free_port();
        *listener           = net_listen(port, kListenFramed);
        EXPECT_GE(*listener, 0);
        *copy = *listener >= 0 ? start("10.77.0.1:" + std::to_string(port)) : -1;
        EXPECT_GT(*copy, 0);
        return *listener >= 0 && *copy > 0;
    }
    // The copy as a stream seat joined to the room at `room` (ADDRESS:PORT).
    pid_t start(const std::string& room) {
        EXPECT_TRUE(plat::create_directories(data()));
        out_ = tmp_.path() + "copy.out";
        return seat_match::start_hidden_copy(
            {"--data", data(), "--install", "classic", "--install-folder", map(""), "--join", room,
             "--lan-stream", "2:tok", "--lan-name", "Ann"},
            out_);
    }

    // A room's match on the quick map whose one trigger gives the open seat `action` (1 victory, 2 defeat),
    // played by the copy as a stream seat: the scripted room, with the match's relay beside it, launches the
    // copy once its browser is connected. What `answer` gives goes on "input" once a second until the score
    // screen shows, where the lobby's log tells `result`; then the browser's "l" moves the score screen on
    // at once (nobody's leaving, it would wait 2 minutes). The wait allows a loaded machine's 30 s, far
    // below those 2 minutes; the time it took is printed (some 0.7 s on an idle machine).
    using Answer = std::function<std::vector<std::string>(Answerer& player)>;
    void play_quick_match_to_its_score_screen(uint8_t action, const Answer& answer, const char* result) {
        test_support::run_in_network_namespace([&] {
            ASSERT_TRUE(test_support::add_veth_pair());
            net_startup();
            // The relay's own log lines go to a data folder of the test's, not the copy's.
            test_support::TestDataFolder relay_data;
            test_support::TempFolder     maps;
            const std::string            landing = maps / "landing.kxm";
            std::string                  error;
            ASSERT_TRUE(
                fixture::write_map_archive(landing, stream_test::quick_end_scenario(action), {}, &error))
                << error;
            auto room = std::make_unique<seat_match::ScriptedRoom>(seat_match::RoomMatchScript{
                7,
                0x7A11,
                "fen-token",
                "Quick Landing",
                landing,
                {"Ann"},
                {R"("race":1,"key":)" + std::to_string(stream_test::kUseMapSettingsKey) +
                 R"(,"humans":1,"seats":[{"kind":"player","name":"Ann","race":1},{"kind":"computer","race":0}])"}});
            ASSERT_TRUE(room->listening());
            room->hold_launches(true);
            const pid_t copy = start("127.0.0.1:" + std::to_string(room->port()));
            ASSERT_GT(copy, 0);
            const seat_match::RoomSeat& seat  = room->seats()[0];
            size_t                      heard = 0;
            const auto                  told  = [&] {
                std::string all = "--- the room heard\n";
                for (const std::string& line : seat.heard) {
                    all += line.substr(0, 300) + "\n";
                }
                return all + said() + "--- front log\n" + log("vantrell_front.log");
            };
            // The copy's next message of that kind as the room hears it, the room passing meanwhile.
            const auto next_heard = [&](const std::string& kind, int32_t ms) {
                PortJson message;
                wait_until(
                    [&] {
                        room->pass();
                        for (; heard < seat.heard.size(); ++heard) {
                            PortJson m;
                            if (json_parse(seat.heard[heard], m) &&
                                json_string_or(json_member(m, "t"), "") == kind) {
                                json_move_assign(message, m);
                                ++heard;
                                return true;
                            }
                        }
                        return false;
                    },
                    ms);
                return message;
            };
            const PortJson offer = next_heard("rtc", 60000);
            ASSERT_EQ(json_string_or(json_member(offer, "type"), ""), "offer") << told();
            test_support::TempFolder folder;
            const auto               player = answer_offer(
                              json_string_or(json_member(offer, "sdp"), ""),
                              [&](const std::string& text) {
                    net_send_frame(seat.connection, kSeatMessageFrame,
                                                 reinterpret_cast<const uint8_t*>(text.data()), text.size());
                },
                              folder);
            ASSERT_NE(player, nullptr);
            room->hold_launches(false);
            // The trigger decides the game at once and its end box ends it, answered by `answer` or by its
            // own time: the score screen shows, the browser connected to it.
            PortJson   figures;
            const bool score_shown = wait_until(
                [&] {
                    if (const std::vector<std::string> texts =
                            answer ? answer(*player) : std::vector<std::string>{};
                        !texts.empty()) {
                        send_inputs(*player, texts);
                    }
                    figures = next_heard("streaming", 1000);
                    return json_member(figures, "score").flag;
                },
                90000);
            ASSERT_TRUE(score_shown) << told();
            EXPECT_EQ(json_string_or(json_member(figures, "peer"), ""), "connected") << told();
            const std::string lan   = log("vantrell_lan.log");
            const std::string ended = std::string("lobby: the game ended: ") + result + "\n";
            for (const char* line : {"lobby: made the room's match Quick Landing\n", ended.c_str()}) {
                EXPECT_NE(lan.find(line), std::string::npos) << line << told();
            }
            constexpr const char* kContinued = "stream: the score screen continued for the player";
            EXPECT_EQ(lan.find(kContinued), std::string::npos) << "the score screen went on by itself\n"
                                                               << told();
            send_inputs(*player, {"l"});
            const auto asked     = std::chrono::steady_clock::now();
            const bool continued = wait_until(
                [&] {
                    room->pass();
                    return log("vantrell_lan.log").find(kContinued) != std::string::npos;
                },
                30000);
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - asked);
            EXPECT_TRUE(continued) << "not within 30 s of the browser's \"l\"\n" << told();
            std::printf("the score screen continued %lld ms after the browser's \"l\"\n",
                        static_cast<long long>(took.count()));
            // The score screen has gone: the seat's next figures say so, its browser still connected.
            EXPECT_TRUE(wait_until(
                [&] {
                    figures = next_heard("streaming", 1000);
                    return json_member(figures, "score").kind == kJsonBool &&
                           !json_member(figures, "score").flag;
                },
                30000))
                << told();
            EXPECT_EQ(json_string_or(json_member(figures, "peer"), ""), "connected") << told();
            player->write_line("");
            net_close(seat.connection);
            EXPECT_EQ(wait_end(copy, 20000), 0) << told();
            room.reset();
            net_shutdown();
        });
    }

    std::vector<std::string> heard_;
    std::string              out_;
};

TEST_F(StreamSeatProgram, TheSeatStreamsToAiortcSurvivesBadSignallingAndEndsWithItsRoom) {
    if (!test_support::have_python_module("aiortc")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("python3-aiortc is missing");
    }
    test_support::run_in_network_namespace([&] {
        int32_t listener = -1;
        pid_t   copy     = -1;
        ASSERT_TRUE(listen_and_start(&listener, &copy, true));
        int32_t room = -1;
        ASSERT_TRUE(lan_test::poll_until([&] { return (room = net_accept(listener)) >= 0; }, 60000))
            << said();
        const PortJson hello = take_kind(room, "hello");
        EXPECT_EQ(json_string_or(json_member(hello, "stream"), ""), "tok") << said();
        EXPECT_EQ(json_string_or(json_member(hello, "name"), ""), "Ann");
        send(room, R"({"t":"welcome","you":2})");
        const PortJson offer = take_kind(room, "rtc");
        ASSERT_EQ(json_string_or(json_member(offer, "type"), ""), "offer") << said();
        const std::string sdp = json_string_or(json_member(offer, "sdp"), "");
        for (const char* line :
             {"a=fmtp:102 profile-level-id=42e01f;packetization-mode=1;level-asymmetry-allowed=1",
              "a=rtpmap:111 OPUS/48000/2", "a=ssrc:1447952385 cname:vantrell",
              "a=ssrc:1447952386 cname:vantrell", " 10.77.0."}) {
            EXPECT_NE(sdp.find(line), std::string::npos) << line << "\n" << sdp;
        }
        test_support::TempFolder folder;
        const std::string        script = folder / "answer.py";
        ASSERT_TRUE(plat::write_file_atomic(script, kAnswerer, std::strlen(kAnswerer)));
        Answerer answerer(script, folder / "answer.err");
        answerer.write_line("{\"sdp\":" + json_quote(sdp) + "}");
        const PortJson answer = answerer.next_with("answer");
        ASSERT_EQ(json_member(answer, "answer").kind, kJsonString) << answerer.said();
        send(room,
             R"({"t":"rtc","type":"answer","sdp":)" + json_quote(json_member(answer, "answer").text) + "}");
        bool connected = false;
        for (int i = 0; i < 15 && !connected; ++i) {
            connected =
                json_string_or(json_member(take_kind(room, "streaming", 5000), "peer"), "") == "connected";
        }
        EXPECT_TRUE(connected) << said() << answerer.said();
        // The game's own pictures reach the browser: the encoder thread runs on the peer's video track,
        // and the figures name the encoder and its size.
        const PortJson frame = answerer.next_with("frame", 30000);
        EXPECT_EQ(json_int32_or(json_member(frame, "w"), 0), 640) << answerer.said() << said();
        EXPECT_EQ(json_int32_or(json_member(frame, "h"), 0), 480);
        // The seat's window is hidden, yet its pictures are the main menu's, not black.
        int32_t brightest = json_int32_or(json_member(frame, "ymax"), 0);
        for (int i = 0; i < 6 && brightest < 64; ++i) {
            brightest = std::max(brightest,
                                 json_int32_or(json_member(answerer.next_with("frame", 10000), "ymax"), 0));
        }
        EXPECT_GE(brightest, 64) << "the streamed pictures are black\n" << answerer.said();
        PortJson figures;
        for (int i = 0; i < 10 && json_int32_or(json_member(figures, "w"), 0) == 0; ++i) {
            figures = take_kind(room, "streaming", 5000);
        }
        EXPECT_EQ(json_string_or(json_member(figures, "encoder"), ""), "OpenH264") << said();
        EXPECT_EQ(json_int32_or(json_member(figures, "w"), 0), 640);
        EXPECT_EQ(json_int32_or(json_member(figures, "h"), 0), 480);
        EXPECT_GT(json_number_or(json_member(figures, "fps"), 0), 0.0) << said();
        // Floods of 10,000 input messages of 1 KiB each: past the first, which grows the link's own buffers
        // once, the seat's memory stays where it was, give or take 8 MiB.
        take_kind(room, "streaming", 5000);
        const auto flood = [&] {
            answerer.write_line("flood");
            EXPECT_EQ(json_int32_or(json_member(answerer.next_with("flooded", 120000), "flooded"), 0), 10000)
                << answerer.said();
            EXPECT_EQ(json_string_or(json_member(take_kind(room, "streaming", 5000), "peer"), ""),
                      "connected");
            return resident_kib(copy);
        };
        const long start  = resident_kib(copy);
        const long before = flood();
        flood();
        const long after = flood();
        std::printf(
            "the seat's resident set: %ld KiB, %ld KiB after the first flood, %ld KiB after the third\n",
            start, before, after);
        EXPECT_GT(start, 0);
        EXPECT_LE(after - before, 8 * 1024)
            << before << " KiB after the first flood, " << after << " after the third";
        // Signalling that is no answer: each ignored or told, and the seat streams on.
        for (const std::string& bad :
             {std::string(R"({"t":"rtc","type":7,"sdp":"v=0"})"),
              std::string(R"({"t":"rtc","type":"answer","sdp":{}})"),
              R"({"t":"rtc","type":"answer","sdp":)" + json_quote(std::string(1 << 20, 'v')) + "}",
              std::string(R"({"t":"rtc","type":"answer","sdp":"no session here"})")}) {
            send(room, bad);
        }
        // The seat tells the long answer once it has read all of its mebibyte, which may come after a
        // figure it had already sent: the room's messages are read on until the log says so, or 30 s pass.
        const auto told = [&] {
            return log("vantrell_lan.log").find("stream: the browser's answer was not taken: too long\n") !=
                   std::string::npos;
        };
        for (int i = 0; i < 15 && !told(); ++i) {
            take_kind(room, "streaming", 2000);
        }
        EXPECT_TRUE(told()) << said();
        const PortJson later = take_kind(room, "streaming", 10000);
        EXPECT_EQ(json_string_or(json_member(later, "peer"), ""), "connected") << said();
        // The room goes: the seat ends at once with code 0, its start-up log's last line saying so.
        net_close(room);
        EXPECT_EQ(wait_end(copy, 20000), 0) << said();
        const std::vector<std::string> lines = test_support::text_lines(log("vantrell_startup.log"));
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("the program ended, code 0"), std::string::npos) << lines.back();
        answerer.write_line("end");
        net_close_listener(listener);
        net_shutdown();
    });
}

// The program as a stream seat played by aiortc: the mixer's sound reaches the audio track as Opus frames,
// the browser's mouse, keys and lines of no form are taken while the seat streams on, and "q 8000" makes a
// new encoder at that rate.
TEST_F(StreamSeatProgram, TheSeatSendsItsSoundAndActsOnTheBrowsersInput) {
    if (!test_support::have_python_module("aiortc")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("python3-aiortc is missing");
    }
    test_support::run_in_network_namespace([&] {
        int32_t listener = -1;
        pid_t   copy     = -1;
        ASSERT_TRUE(listen_and_start(&listener, &copy, false));
        int32_t                  room = -1;
        test_support::TempFolder folder;
        const auto               player_at = join_player(listener, room, folder);
        ASSERT_NE(player_at, nullptr);
        Answerer&  player = *player_at;
        const auto ask    = [&](const std::string& line, const char* member) {
            player.write_line(line);
            return player.next_with(member, 10000);
        };
        const auto inputs = [&](std::vector<std::string> texts) { send_inputs(player, texts); };
        // The sound: Opus frames on the audio track, 50 a second, not silent.
        PortJson sound;
        EXPECT_TRUE(wait_until(
            [&] {
                sound = ask(R"({"sound":1})", "sound");
                return json_int32_or(json_member(sound, "sound"), 0) >= 50;
            },
            30000))
            << player.said() << said();
        std::printf("the audio track carried %d frames, the loudest sample %d\n",
                    json_int32_or(json_member(sound, "sound"), 0),
                    json_int32_or(json_member(sound, "peak"), 0));
        EXPECT_GT(json_int32_or(json_member(sound, "peak"), 0), 0) << "the menu's music is heard";
        // The browser's pointer, a click on the main menu's Single Player, Escape pressed and released, and
        // lines that no form takes: the seat applies them and streams on.
        inputs({"m 500 400", "m 100 100", "d 0 140 140", "u 0 140 140", "k 27 1", "k 27 0"});
        inputs({"x 1 2", "k 70000 1", "m 99999 1", "d 1 10", std::string(200, 'k')});
        // The bit rate: a new encoder at 8000 kbps within a few seconds.
        inputs({"q 8000"});
        EXPECT_TRUE(wait_until(
            [&] {
                take_kind(room, "streaming", 200);
                return log("vantrell_lan.log").find("stream: OpenH264 encodes 640x480 at 8000 kbps\n") !=
                       std::string::npos;
            },
            10000))
            << said();
        const PortJson figures = take_kind(room, "streaming", 5000);
        EXPECT_EQ(json_string_or(json_member(figures, "peer"), ""), "connected") << said();
        EXPECT_EQ(json_string_or(json_member(figures, "encoder"), ""), "OpenH264");
        player.write_line("");
        net_close(room);
        EXPECT_EQ(wait_end(copy, 20000), 0) << said();
        net_close_listener(listener);
        net_shutdown();
    });
}

// Lines that take no form: a letter no form has, a form's letter short of its numbers or with numbers out of
// their range, a text cut by a zero byte before its numbers, and a good form padded past the longest text
// taken. Drawn from a fixed seed so that a failure comes back the same.
std::vector<std::string> bad_input_lines(size_t count, uint32_t seed) {
    std::mt19937 draw(seed);
    const auto   below = [&](uint32_t n) { return static_cast<int>(draw() % n); };
    const auto   junk  = [&](int length) {
        std::string text;
        for (int i = 0; i < length; ++i) {
            // Printable bytes, white space, a few controls and a zero byte now and then.
            static const char kBytes[] = " \t\x01\x7f-+0123456789abcdefghijklmnopqrstuvwxyzXYZ!#%{}\"\\";
            text += kBytes[below(sizeof kBytes - 1)];
        }
        return text;
    };
    const auto               number = [&] { return std::to_string(below(2000)); };
    std::vector<std::string> lines;
    while (lines.size() < count) {
        std::string line;
        switch (below(9)) {
            case 0: {  // a letter of no form, then anything
                static const char kNone[] = "abcefghijnoprstvwxyzABCEFGHIJKLMNOPQRSTUVWXYZ0123456789 !-+\t";
                line                      = std::string(1, kNone[below(sizeof kNone - 1)]) + junk(below(40));
                break;
            }
            case 1:  // a move or a rate short of its numbers
                line = std::string(1, "mq"[below(2)]) + (below(2) ? " " : "") +
                       (below(2) ? junk(0) : std::string("-x"));
                if (line[0] == 'm' && below(2)) {
                    line += " " + number();
                }
                break;
            case 2:  // a button short of its numbers, or a number broken by other bytes
                line = std::string(1, "duD"[below(3)]) + " " + number() + (below(2) ? " " : " x") + number();
                break;
            case 3:  // a key short of its state, or with no code
                line = below(2) ? "k " + number() : "k z " + number();
                break;
            case 4:  // positions past the window's 16 bits
                line = "m " + std::to_string(32768 + below(100000)) + " " + number();
                break;
            case 5:  // a button at a position past 16 bits, either way
                line = std::string(1, "duD"[below(3)]) + " 0 " + number() + " -" +
                       std::to_string(32769 + below(100000));
                break;
            case 6:  // key codes outside 1-255
                line = "k " + std::to_string(below(2) ? 0 : 256 + below(100000)) + " 1 " + number();
                break;
            case 7:  // a zero byte before the numbers
                line = std::string(1, "mduDkq"[below(6)]) + std::string(1, '\0') + " 5 5 5";
                break;
            default:  // a good form padded past the longest text taken
                line = std::string(1, "mkq"[below(3)]) + " 600 300 0" + std::string(kStreamInputLongest, ' ');
                break;
        }
        lines.push_back(line);
    }
    return lines;
}

// 10,000 lines of no form from the browser with one good move among them: the seat streams on, the good
// move alone is applied (a rate request, whose new encoder the lan log tells), and its memory stays bounded.
TEST_F(StreamSeatProgram, TenThousandBadInputLinesLeaveTheSeatStreamingAndOnlyTheGoodMoveActs) {
    if (!test_support::have_python_module("aiortc")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("python3-aiortc is missing");
    }
    test_support::run_in_network_namespace([&] {
        int32_t listener = -1;
        pid_t   copy     = -1;
        ASSERT_TRUE(listen_and_start(&listener, &copy, true));
        int32_t                  room = -1;
        test_support::TempFolder folder;
        const auto               player = join_player(listener, room, folder);
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(wait_until([&] { return !encoder_rates().empty(); }, 30000)) << said();
        const std::vector<int> first = encoder_rates();
        ASSERT_EQ(first.size(), 1u) << said();
        ASSERT_NE(first[0], 8000);
        const std::vector<std::string> bad = bad_input_lines(10000, 221);
        // Batches small enough that the seat's queue of 4096 texts never fills between two frames.
        const auto send_bad = [&](size_t from, size_t to) {
            for (size_t at = from; at < to; at += 500) {
                send_inputs(*player, {bad.begin() + long(at), bad.begin() + long(std::min(to, at + 500))});
            }
        };
        // The rate asked until the log tells an encoder made at it: asked again, as the second between two
        // requests may not have passed. Texts are applied in the order they came, so once it is taken every
        // line sent before it has been read. The lines reach the seat through the browser side's data
        // channel, which on a busy machine delivers thousands of them many times slower than on an idle one
        // (6 s for the whole test idle, over 20 s for the last rate alone under a full test run): the waits
        // end as soon as the rate is taken, and give the channel the time to deliver what came before it.
        constexpr uint64_t kBacklogDeliveredMs = 120000;
        const auto         rate_taken          = [&](const char* ask, size_t made) {
            return wait_until(
                [&] {
                    send_inputs(*player, {ask});
                    take_kind(room, "streaming", 300);
                    return encoder_rates().size() >= made;
                },
                kBacklogDeliveredMs);
        };
        send_bad(0, 5000);
        send_inputs(*player, {"q 8000"});
        EXPECT_TRUE(wait_until([&] { return encoder_rates().size() >= 2; }, kBacklogDeliveredMs)) << said();
        send_bad(5000, bad.size());
        // The same lines twice more: past the first round, which grows the link's buffers once, the seat's
        // memory stays where it was, give or take 2 MiB (keeping each line would take more).
        send_bad(0, bad.size());
        const long before = resident_kib(copy);
        send_bad(0, bad.size());
        const long after = resident_kib(copy);
        EXPECT_TRUE(rate_taken("q 9000", 3)) << said();
        EXPECT_EQ(encoder_rates(), (std::vector<int>{first[0], 8000, 9000})) << said();
        EXPECT_EQ(json_string_or(json_member(take_kind(room, "streaming", 5000), "peer"), ""), "connected")
            << said();
        std::printf("the seat's resident set: %ld KiB before 10,000 bad lines, %ld KiB after\n", before,
                    after);
        EXPECT_GT(before, 0);
        EXPECT_LE(after - before, 2 * 1024) << before << " KiB before the bad lines, " << after << " after";
        player->write_line("");
        net_close(room);
        EXPECT_EQ(wait_end(copy, 20000), 0) << said();
        net_close_listener(listener);
        net_shutdown();
    });
}

// A room's match played by the stream seat to its score screen: the map's trigger defeats the player at
// once and the defeat box ends the game after its 20 s.
TEST_F(StreamSeatProgram, TheBrowsersLeaveMovesARoomMatchsScoreScreenOnAtOnce) {
    if (!test_support::have_python_module("aiortc")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("python3-aiortc is missing");
    }
    play_quick_match_to_its_score_screen(2, nullptr, "lost");
}

// The map's trigger gives the player the victory at once, and the victory box, which has no time of its
// own, waits for the browser's Enter (pressed and released) to end the game: in a room's match the box
// shows its play-on button too, which Enter once pressed, and the game went on for ever.
TEST_F(StreamSeatProgram, TheBrowsersEnterAnswersTheVictoryBoxOfARoomMatch) {
    if (!test_support::have_python_module("aiortc")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("python3-aiortc is missing");
    }
    play_quick_match_to_its_score_screen(
        1,
        [](Answerer&) {
            return std::vector<std::string>{"k 13 1 13", "k 13 0"};
        },
        "won");
}

// The centre of the victory box's default button in the pixels of a picture `width` wide: the box's file
// places it for the classic 640 screen, and a game's dialog stands where the classic area stands on a
// wider screen, shifted right by the screen's wide shift.
std::pair<int, int> victory_button_centre(int width) {
    const BuiltinDialog* row = find_builtin_dialog_row(kVictoryDialogFile);
    if (row == nullptr) {
        ADD_FAILURE() << "no victory box";
        return {-1, -1};
    }
    const BuiltinControl* box    = nullptr;
    const BuiltinControl* button = nullptr;
    for (const BuiltinControl& c : row->controls) {
        box    = c.type == 0 ? &c : box;
        button = c.type != 0 && c.id == kIdDefault ? &c : button;
    }
    if (box == nullptr || button == nullptr) {
        ADD_FAILURE() << "the victory box has no default button";
        return {-1, -1};
    }
    const int shift = screen_geometry_for(width, false).wide_shift;
    return {shift + box->left + button->left + button->width / 2,
            box->top + button->top + button->height / 2};
}

// The victory box answered by the browser's click on its default button, placed where the game lays the box
// out in the picture the browser shows: the pointer moved there, pressed and released, no key sent. The box's
// other button plays on and the game would not end. Until the game's wide picture reaches the browser its
// clicks fall where the box would stand on a 640 screen, on the map, where they do nothing.
TEST_F(StreamSeatProgram, TheBrowsersClickOnTheVictoryBoxsButtonEndsARoomMatch) {
    if (!test_support::have_python_module("aiortc")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("python3-aiortc is missing");
    }
    int told_width = 0;
    play_quick_match_to_its_score_screen(
        1,
        [&](Answerer& player) {
            // Clicks only while the game goes on: before it (its lobby) or after it (the score screen) the
            // same place could press another screen's button.
            const std::string lan = log("vantrell_lan.log");
            if (lan.find("lobby: started the room's match\n") == std::string::npos ||
                lan.find("lobby: the game ended: ") != std::string::npos) {
                return std::vector<std::string>{};
            }
            player.write_line(R"({"picture":1})");
            const int width = json_int32_or(json_member(player.next_with("picture", 10000), "w"), 0);
            if (width == 0) {
                return std::vector<std::string>{};
            }
            const auto [x, y] = victory_button_centre(width);
            if (width != told_width) {
                told_width = width;
                std::printf("the browser clicks (%d, %d) in a picture %d wide\n", x, y, width);
            }
            const std::string at = std::to_string(x) + " " + std::to_string(y);
            return std::vector<std::string>{"m " + at, "d 0 " + at, "u 0 " + at};
        },
        "won");
}

}  // namespace
