// The stream seat's peer on the real webrtcbin, with a fake clock: how peers are numbered, built on the
// browser's "want" and replaced, what the library's events change, what the offer says, and which answers
// and input messages are taken.
#include <gtest/gtest.h>

#define GST_USE_UNSTABLE_API
#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "port/base/port_json.h"
#include "tests/port/seat/stream_test_support.h"

namespace {

using stream_test::offers_waiting;
using stream_test::peer_number_now;
using stream_test::peer_state_now;
using stream_test::wait_until;

// Each test begins with the stream marked as started, and the peers run on the library's own
// threads beside the test. What those threads produce is therefore awaited with wait_until, and
// the offer queue is read under peer_lock.
class StreamPeer : public stream_test::StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        stream_mark_started();
    }
    // ASSERT_TRUE in a helper returns from the helper alone: on text that does not parse, the
    // message is not delivered and the calling test goes on with the failure recorded.
    static void rtc(const std::string& text) {
        PortJson message;
        ASSERT_TRUE(json_parse(text, message)) << text;
        stream_on_rtc(message);
    }
    // Gives a copy made under the lock and leaves the offer in the queue. An empty string stands
    // for an empty queue, so callers wait for offers_waiting() first.
    static std::string first_offer() {
        std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
        return stream_peer.offer_queue.empty() ? std::string() : stream_peer.offer_queue.front();
    }
};

TEST_F(StreamPeer, TheFirstPeerIsNumberOneAndItsOfferIsQueuedOnceGatheringIsComplete) {
    stream_new_peer();
    EXPECT_EQ(peer_number_now(), 1u);
    EXPECT_EQ(peer_state_now(), "new");
    ASSERT_TRUE(wait_until([] { return offers_waiting() > 0; })) << log();
    // The shared pointer is copied under the lock and used after it is released. The copy keeps
    // the peer alive for the property read below, even if it were replaced meanwhile.
    std::shared_ptr<Peer> peer;
    {
        std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
        peer = stream_peer.current_peer;
    }
    ASSERT_NE(peer, nullptr);
    // Starting from NEW means that a property read that wrote nothing could not pass for COMPLETE.
    GstWebRTCICEGatheringState gathering = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(peer->connection, "ice-gathering-state", &gathering, nullptr);
    EXPECT_EQ(gathering, GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) << "queued before gathering was complete";
    EXPECT_EQ(offers_waiting(), 1u);
    EXPECT_NE(log().find("stream: a new peer (1), its offer gathering\n"), std::string::npos) << log();
}

TEST_F(StreamPeer, TheOfferCarriesTheSeatsCodecsSourcesAndInputChannel) {
    stream_new_peer();
    ASSERT_TRUE(wait_until([] { return offers_waiting() > 0; })) << log();
    const std::string offer   = first_offer();
    const char*       lines[] = {
              "a=rtpmap:102 H264/90000\r\n",
              "a=fmtp:102 profile-level-id=42e01f;packetization-mode=1;level-asymmetry-allowed=1\r\n",
              "a=rtpmap:111 OPUS/48000/2\r\n",
              "a=fmtp:111 minptime=10;maxaveragebitrate=96000;stereo=1;sprop-stereo=1;useinbandfec=1\r\n",
              "a=ssrc:1447952385 cname:vantrell\r\n",
              "a=ssrc:1447952386 cname:vantrell\r\n",
              "a=msid:vantrell video\r\n",
              "a=msid:vantrell audio\r\n",
              "a=sendonly\r\n",
              "a=group:BUNDLE ",
              "m=application ",
              "a=rtcp-fb:102 nack\r\n",
    };
    // Entries that end in \r\n must match up to the end of their line. Those without it, such as
    // the BUNDLE group and the application media, are prefixes whose remainder is not checked.
    for (const char* line : lines) {
        EXPECT_NE(offer.find(line), std::string::npos) << line << "\n" << offer;
    }
    // Every source the offer names has one CNAME line, ours.
    std::vector<std::string> cnames;
    for (const std::string& line : test_support::text_lines(offer)) {
        if (line.rfind("a=ssrc:", 0) == 0 && line.find(" cname:") != std::string::npos) {
            EXPECT_EQ(line.substr(line.find(" cname:")), " cname:vantrell\r") << line;
            // The key is the text before the first space, such as "a=ssrc:1447952385". It is
            // counted before it is added, so a second CNAME line for the same source finds a count
            // of 1 and fails.
            const std::string ssrc = line.substr(0, line.find(' '));
            EXPECT_EQ(std::count(cnames.begin(), cnames.end(), ssrc), 0) << line;
            cnames.push_back(ssrc);
        }
    }
    // In each media the seat's own source is named before any other: a browser receives on the first source
    // a media names, and the video's retransmissions have a source of their own.
    struct Media {
        const char* m;
        const char* own;
    };
    for (const Media& media : {Media{"m=video ", "1447952385"}, Media{"m=audio ", "1447952386"}}) {
        const size_t at = offer.find(media.m);
        ASSERT_NE(at, std::string::npos) << offer;
        // A media section runs to the next "\r\nm=". The last one has no such end, and then npos
        // is passed on to substr, which takes the rest of the offer.
        const size_t      end     = offer.find("\r\nm=", at);
        const std::string section = offer.substr(at, end == std::string::npos ? end : end - at);
        // The first source line of the section and the first line of the seat's own source must be
        // at the same position. The space after the number keeps a longer number with the same
        // leading digits from matching.
        EXPECT_EQ(section.find("\r\na=ssrc:"), section.find(std::string("\r\na=ssrc:") + media.own + " "))
            << section;
    }
    EXPECT_NE(offer.find("a=ssrc-group:FID 1447952385 "), std::string::npos)
        << "the retransmissions' source\n"
        << offer;
    // The second search starts one character after the first hit. If there were no hit at all,
    // npos + 1 wraps to 0 and the search simply runs over the whole offer again.
    EXPECT_EQ(offer.find("a=fmtp:102 ", offer.find("a=fmtp:102 ") + 1), std::string::npos)
        << "one format line for H.264\n"
        << offer;
}

TEST_F(StreamPeer, WantsTwoSecondsApartBuildPeersAndCloserOnesAreIgnored) {
    struct Want {
        double   at_ms;
        uint32_t peers_after;
    };
    // The wait counts from the last want that built a peer, not from the last one received: 2000
    // is only 500 ms after the ignored want at 1500 but a full 2000 after the first, so it builds
    // peer 2. 3999 is 1999 ms after that and is ignored, while 4000 is exactly on the limit and
    // counts.
    const Want wants[] = {{0, 1}, {1500, 1}, {2000, 2}, {3999, 2}, {4000, 3}};
    double     now     = 0;
    for (const Want& want : wants) {
        // The clock moves by steps, so the absolute times become advances of 0, 1500, 500, 1999
        // and 1 ms.
        clock_.advance_ms(want.at_ms - now);
        now = want.at_ms;
        rtc(R"({"t":"rtc","want":true,"type":"answer","sdp":"v=0"})");
        EXPECT_EQ(peer_number_now(), want.peers_after) << "after the want at " << want.at_ms << " ms";
    }
    EXPECT_EQ(peer_state_now(), "new");
    rtc(R"({"t":"rtc","want":false})");
    rtc(R"({"t":"rtc","want":"true"})");
    // Five seconds on, the spacing no longer holds a want back, so the number 1 is turned down for
    // its type alone.
    clock_.advance_ms(5000);
    rtc(R"({"t":"rtc","want":1})");
    EXPECT_EQ(peer_number_now(), 3u) << "only the boolean true asks";
}

TEST_F(StreamPeer, AReplacedPeersEventsChangeNothingAndTheCurrentOnesSetTheState) {
    stream_new_peer();
    // Calling stream_new_peer directly skips the two-second spacing, which applies to the
    // browser's wants. Peer 2 replaces peer 1 at once, and the number passed with each event below
    // tells whose event it is.
    stream_new_peer();
    ASSERT_EQ(peer_number_now(), 2u);
    EXPECT_EQ(peer_state_now(), "new");
    stream_on_connection_state(1, GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED);
    EXPECT_EQ(peer_state_now(), "new") << "a replaced peer's state";
    stream_on_video_open(1);
    EXPECT_FALSE(stream_video_open()) << "a replaced peer's video";
    // The two real peers' own gathering may have queued their offers meanwhile; the replaced one's late
    // offer must not join them.
    stream_on_gathering(1, "v=0\r\n");
    EXPECT_FALSE(stream_test::offer_queued("v=0\r\n")) << "a replaced peer's offer";
    struct Case {
        // An int rather than the library's enum, so that 77, which is no state of the enum, can be
        // passed and must come out as "?".
        int         state;
        const char* name;
    };
    // The order is not one a connection would go through: "new" after "closed" shows that the name
    // follows from the event alone and not from the state before it.
    const Case cases[] = {{GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING, "connecting"},
                          {GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED, "connected"},
                          {GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED, "disconnected"},
                          {GST_WEBRTC_PEER_CONNECTION_STATE_FAILED, "failed"},
                          {GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED, "closed"},
                          {GST_WEBRTC_PEER_CONNECTION_STATE_NEW, "new"},
                          {77, "?"}};
    for (const Case& c : cases) {
        stream_on_connection_state(2, c.state);
        EXPECT_EQ(peer_state_now(), c.name) << c.state;
    }
}

TEST_F(StreamPeer, TheVideoOpensOnlyForTheCurrentPeerAndAsksForAKeyFrame) {
    stream_new_peer();
    EXPECT_FALSE(stream_video_open());
    EXPECT_TRUE(stream_take_key_frame_wanted()) << "the first picture is a key frame";
    EXPECT_FALSE(stream_take_key_frame_wanted()) << "the wish is taken once";
    stream_on_video_open(1);
    EXPECT_TRUE(stream_video_open());
    // The earlier wish was already taken above, so this one can only come from the open.
    EXPECT_TRUE(stream_take_key_frame_wanted()) << "the open asks for a key frame";
    stream_new_peer();
    EXPECT_FALSE(stream_video_open()) << "a new peer's video is not open yet";
    stream_on_video_open(1);
    EXPECT_FALSE(stream_video_open());
    stream_on_video_open(2);
    EXPECT_TRUE(stream_video_open());
    // Peer 1's close comes while peer 2 is open, so a close that ignored its number would shut the
    // current video here.
    stream_on_video_closed(1);
    EXPECT_TRUE(stream_video_open()) << "a replaced peer's close";
    stream_on_video_closed(2);
    EXPECT_FALSE(stream_video_open());
    stream_on_key_unit_asked();
    EXPECT_TRUE(stream_take_key_frame_wanted()) << "a picture-loss indication";
}

// The log without the library's own lines, which its threads may write at any time.
std::string own_lines(const std::string& log) {
    std::string own;
    for (const std::string& line : test_support::text_lines(log)) {
        // rfind with position 0 looks at the start of the line only, which makes it a prefix test.
        // A line that mentions the prefix further on is kept.
        if (line.rfind("stream: webrtc: ", 0) != 0) {
            own += line + "\n";
        }
    }
    return own;
}

TEST_F(StreamPeer, AnswersThatAreNoAnswersAreIgnoredWithoutALine) {
    // The text is empty, missing, an object or a number in the first four; in the last three the
    // type is a number, another word or missing.
    const char* messages[] = {
        R"({"t":"rtc","type":"answer","sdp":""})",
        R"({"t":"rtc","type":"answer"})",
        R"({"t":"rtc","type":"answer","sdp":{}})",
        R"({"t":"rtc","type":"answer","sdp":5})",
        R"({"t":"rtc","type":5,"sdp":"v=0"})",
        R"({"t":"rtc","type":"offer","sdp":"v=0"})",
        R"({"t":"rtc","sdp":"v=0"})",
    };
    // Before any peer too: an answer finds none.
    rtc(R"({"t":"rtc","type":"answer","sdp":"v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 102\r\n"})");
    stream_new_peer();
    // Taken after the peer is made, so that the line about the new peer is in both texts that are
    // compared.
    const std::string before = own_lines(log());
    for (const char* message : messages) {
        rtc(message);
        EXPECT_EQ(own_lines(log()), before) << message;
    }
    EXPECT_EQ(peer_number_now(), 1u);
    EXPECT_EQ(peer_state_now(), "new");
}

TEST_F(StreamPeer, AnAnswerTooLongOrNotSdpIsRefusedWithItsLineAndThePeerStays) {
    stream_new_peer();
    struct Case {
        std::string sdp;
        const char* line;
    };
    // The first text is 1,048,576 characters long and must be refused for its length, while the
    // second is short and must get as far as the parser.
    const Case cases[] = {
        {std::string(1 << 20, 'v'), "stream: the browser's answer was not taken: too long\n"},
        {"this is no session description", "stream: the browser's answer was not taken: it is not SDP\n"},
    };
    for (const Case& c : cases) {
        // json_quote supplies the surrounding quotes as well as the escapes, which is why the raw
        // strings around it have none for the text.
        rtc(R"({"t":"rtc","type":"answer","sdp":)" + json_quote(c.sdp) + "}");
        EXPECT_NE(log().find(c.line), std::string::npos) << log();
    }
    // An SDP text the library rejects for this offer: told with the library's reason.
    rtc(R"({"t":"rtc","type":"answer","sdp":"v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n)"
        R"(m=audio 9 UDP/TLS/RTP/SAVPF 0\r\nc=IN IP4 0.0.0.0\r\na=recvonly\r\n"})");
    // Counts the refusals in the whole log, so the two from the cases above are included and the
    // library's own makes three.
    const auto refusals = [&] {
        const std::string text  = log();
        size_t            count = 0;
        for (size_t at = text.find("answer was not taken: "); at != std::string::npos;
             at        = text.find("answer was not taken: ", at + 1)) {
            ++count;
        }
        return count;
    };
    // The library gives its verdict on a thread of its own, so this refusal is waited for, unlike
    // the two before it, which are in the log when the call returns.
    EXPECT_TRUE(wait_until([&] { return refusals() == 3; })) << log();
    EXPECT_EQ(peer_number_now(), 1u);
    EXPECT_NE(stream_peer.current_peer, nullptr);
}

TEST_F(StreamPeer, InputKeepsTheFirst4096MessagesInOrderAndDropsLongOnes) {
    // One message more than the queue holds: the last one, with k = 4096, is dropped, and the
    // oldest is not pushed out to make room.
    for (int i = 0; i < 4097; ++i) {
        const std::string text = "{\"k\":" + std::to_string(i) + "}";
        stream_on_input_text(text.data(), text.size());
    }
    std::deque<std::string> taken;
    {
        std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
        // The exchange empties the queue while the lock is held. The comparison can then run
        // without the lock, and the length check below starts from an empty queue.
        taken = std::exchange(stream_peer.input_queue, {});
    }
    ASSERT_EQ(taken.size(), 4096u);
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(taken[static_cast<size_t>(i)], "{\"k\":" + std::to_string(i) + "}");
    }
    const std::string longest(kStreamInputLongest, 'x');
    const std::string longer(kStreamInputLongest + 1, 'x');
    // The text that is one byte too long goes first. A queue of one whose entry has exactly
    // kStreamInputLongest bytes then shows both that the limit itself is allowed and that nothing
    // was cut to fit.
    stream_on_input_text(longer.data(), longer.size());
    stream_on_input_text(longest.data(), longest.size());
    std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
    ASSERT_EQ(stream_peer.input_queue.size(), 1u);
    EXPECT_EQ(stream_peer.input_queue.front().size(), kStreamInputLongest);
}

}  // namespace
