/*
 * Runs the WebRTC connection that sends a seat's video and sound to a browser and brings its input
 * back. stream_on_rtc starts it: a "want" message makes a new peer, whose offer is gathered,
 * edited and put in offer_queue, and the browser's "answer" message completes it. Encoded video
 * and audio then enter through the two push functions, which stamp each buffer on the pipeline's
 * clock. GStreamer calls back on threads of its own, so what they share lives in stream_peer,
 * partly under peer_lock, and most callbacks carry their peer's number so that a replaced peer's
 * late news is ignored.
 */
#include "port/seat/port_stream_peer.h"

#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "port/base/port_lan_logs.h"
#include "port/view/port_frame_clock.h"

// peer_lock guards current_peer, peer_number, peer_state and the two queues. The video_open and
// key_frame_wanted flags are read and set without it.
StreamPeerState stream_peer;

namespace {

// The SSRCs and payload numbers stand a second time, in decimal, in the caps texts of
// stream_new_peer: 0x564E0001 is 1447952385 there. Change both places together, or the payloader's
// packets no longer fit the caps behind it.
constexpr uint32_t    kVideoSsrc    = 0x564E0001;
constexpr uint32_t    kAudioSsrc    = 0x564E0002;
constexpr int         kVideoPayload = 102;
constexpr int         kAudioPayload = 111;
constexpr const char* kVideoFormat = "profile-level-id=42e01f;packetization-mode=1;level-asymmetry-allowed=1";
constexpr const char* kAudioFormat =
    "minptime=10;maxaveragebitrate=96000;stereo=1;sprop-stereo=1;useinbandfec=1";
// Both tracks carry this one CNAME, which tells the browser that they share a clock and can be
// played in step.
constexpr const char* kCname = "vantrell";
// A payload of at most 1220 bytes after the RTP header of 12.
constexpr unsigned kVideoMtu = 1232;
// Retransmission answers NACKs from the last 512 packets sent.
constexpr unsigned kRetransmitPackets = 512;

// Until this is set, stream_on_rtc ignores every message.
std::atomic<bool> started{false};

// GStreamer is set up once, with the GLib main loop that carries the pipelines' bus messages on a thread of
// its own: the main thread never waits on the library.
bool library_ready() {
    // The static's initialiser runs once even when several threads arrive together. A failure is
    // remembered too: later calls return false without another try.
    static const bool ready = [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            log_printf(kStreamLog, "webrtc: GStreamer does not start: %s",
                       error != nullptr ? error->message : "?");
            g_clear_error(&error);
            return false;
        }
        // The loop runs the default context, where gst_bus_add_watch puts its watches. Nothing
        // quits it, so the detached thread lasts as long as the process.
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        std::thread([loop] { g_main_loop_run(loop); }).detach();
        return true;
    }();
    return ready;
}

void library_log(GstDebugCategory*, GstDebugLevel level, const gchar*, const gchar*, gint, GObject*,
                 GstDebugMessage* message, gpointer) {
    // Levels grow with detail: errors and warnings pass, while anything more talkative is dropped.
    if (level > GST_LEVEL_WARNING || level == GST_LEVEL_NONE) {
        return;
    }
    const gchar* text = gst_debug_message_get(message);
    log_printf(kStreamLog, "webrtc: %s", text != nullptr ? text : "");
}

// The callbacks' user data is the peer's number packed into the pointer, not a Peer's address, so
// a late callback cannot reach a freed peer.
uint32_t peer_of(gpointer data) {
    return GPOINTER_TO_UINT(data);
}

// Takes peer_lock, which is not recursive, so it must not be called with the lock held. The peer
// may be replaced right after the answer.
bool is_current(uint32_t n) {
    std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
    return n == stream_peer.peer_number;
}

void on_gathering_state(GstElement* webrtc, GParamSpec*, gpointer data) {
    GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    // Waiting for the complete state puts all the host candidates into the one offer text, so no
    // candidates have to be sent afterwards.
    if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) {
        return;
    }
    GstWebRTCSessionDescription* local = nullptr;
    // The property comes back as a copy that this function must free.
    g_object_get(webrtc, "local-description", &local, nullptr);
    if (local == nullptr) {
        return;
    }
    gchar* text = gst_sdp_message_as_text(local->sdp);
    gst_webrtc_session_description_free(local);
    if (text != nullptr) {
        stream_on_gathering(peer_of(data), text);
        g_free(text);
    }
}

void on_connection_state(GstElement* webrtc, GParamSpec*, gpointer data) {
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    stream_on_connection_state(peer_of(data), static_cast<int>(state));
    // The video track is open while the connection's transports are: from connected until it fails or
    // closes (a disconnected one may come back).
    if (state == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED) {
        stream_on_video_open(peer_of(data));
    } else if (state == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED ||
               state == GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED) {
        stream_on_video_closed(peer_of(data));
    }
}

// The browser's picture-loss indication reaches the video source as an upstream force-key-unit event.
GstPadProbeReturn on_upstream_event(GstPad*, GstPadProbeInfo* info, gpointer) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event != nullptr && GST_EVENT_TYPE(event) == GST_EVENT_CUSTOM_UPSTREAM) {
        const GstStructure* s = gst_event_get_structure(event);
        if (s != nullptr && gst_structure_has_name(s, "GstForceKeyUnit")) {
            stream_on_key_unit_asked();
        }
    }
    // The event travels on in any case; the probe only listens.
    return GST_PAD_PROBE_OK;
}

void on_input_string(GstWebRTCDataChannel*, gchar* text, gpointer) {
    if (text != nullptr) {
        stream_on_input_text(text, std::strlen(text));
    }
}

void on_input_data(GstWebRTCDataChannel*, GBytes*, gpointer) {
    // A binary message has no meaning on "input": dropped.
}

// webrtcbin builds its retransmission sender itself, deep inside the pipeline, so the packet limit
// can be set only when the element shows up here.
void on_element_added(GstBin*, GstBin*, GstElement* element, gpointer) {
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory != nullptr && std::strcmp(GST_OBJECT_NAME(factory), "rtprtxsend") == 0) {
        g_object_set(element, "max-size-packets", kRetransmitPackets, nullptr);
    }
}

gboolean on_bus_message(GstBus*, GstMessage* message, gpointer) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR || GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING) {
        GError* error = nullptr;
        gchar*  debug = nullptr;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            gst_message_parse_error(message, &error, &debug);
        } else {
            gst_message_parse_warning(message, &error, &debug);
        }
        log_printf(kStreamLog, "webrtc: %s", error != nullptr ? error->message : "?");
        g_clear_error(&error);
        g_free(debug);
    }
    // TRUE keeps the watch; FALSE would remove it after the first message.
    return TRUE;
}

// Second step of the offer: setting it as the local description starts the gathering, whose end
// on_gathering_state turns into the queued text. The promise holds a reference on webrtc, released
// with the promise.
void on_offer_created(GstPromise* promise, gpointer data) {
    GstElement*                  webrtc = GST_ELEMENT(data);
    GstWebRTCSessionDescription* offer  = nullptr;
    const GstStructure*          reply  = gst_promise_get_reply(promise);
    if (reply != nullptr) {
        // This makes a copy of the description, so it outlives the promise released next.
        gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
    }
    gst_promise_unref(promise);
    if (offer == nullptr) {
        log_printf(kStreamLog, "webrtc: the offer was not made");
        return;
    }
    // With a promise of ours: the library's reply to none is never freed.
    GstPromise* done = gst_promise_new();
    g_signal_emit_by_name(webrtc, "set-local-description", offer, done);
    gst_promise_unref(done);
    gst_webrtc_session_description_free(offer);
}

// A refusal arrives as an "error" field in the reply. It is only logged: the peer stays current
// until the browser asks for another.
void on_answer_set(GstPromise* promise, gpointer) {
    const GstStructure* reply = gst_promise_get_reply(promise);
    GError*             error = nullptr;
    if (reply != nullptr && gst_structure_has_field(reply, "error")) {
        gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
    }
    if (error != nullptr) {
        log_printf(kStreamLog, "the browser's answer was not taken: %s", error->message);
        g_clear_error(&error);
    } else {
        log_printf(kStreamLog, "the browser answered");
    }
    gst_promise_unref(promise);
}

// One send-only media of the connection: app source, payloader with its fixed payload type and SSRC, and
// the RTP caps the library offers from.
GstElement* add_media(GstElement* pipeline, GstElement* webrtc, const char* source_caps,
                      const char* payloader, int payload, uint32_t ssrc, const char* rtp_caps, bool nack) {
    GstElement* source = gst_element_factory_make("appsrc", nullptr);
    GstElement* pay    = gst_element_factory_make(payloader, nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    if (source == nullptr || pay == nullptr || filter == nullptr) {
        // The elements are in no bin yet, so those that were made have to be released by hand.
        for (GstElement* e : {source, pay, filter}) {
            if (e != nullptr) {
                gst_object_unref(e);
            }
        }
        log_printf(kStreamLog, "webrtc: GStreamer has no %s", pay == nullptr ? payloader : "app source");
        return nullptr;
    }
    GstCaps* caps = gst_caps_from_string(source_caps);
    // do-timestamp is off because stream_push_video and stream_push_audio set the time stamps
    // themselves.
    g_object_set(source, "caps", caps, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", FALSE,
                 nullptr);
    gst_caps_unref(caps);
    g_object_set(pay, "pt", static_cast<guint>(payload), "ssrc", static_cast<guint>(ssrc), nullptr);
    if (nack) {
        g_object_set(pay, "mtu", kVideoMtu, nullptr);
    }
    caps = gst_caps_from_string(rtp_caps);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // From here the pipeline owns the three elements, so a failed link below needs no release of
    // its own.
    gst_bin_add_many(GST_BIN(pipeline), source, pay, filter, nullptr);
    if (!gst_element_link_many(source, pay, filter, webrtc, nullptr)) {
        log_printf(kStreamLog, "webrtc: the %s track did not link", payloader);
        return nullptr;
    }
    GstPad* out  = gst_element_get_static_pad(filter, "src");
    // Linking to webrtcbin made it a request pad, and that pad leads to the transceiver. The
    // direction must be set before the offer is created, or the offer would say that this side
    // also receives.
    GstPad* sink = out != nullptr ? gst_pad_get_peer(out) : nullptr;
    if (sink != nullptr) {
        GstWebRTCRTPTransceiver* transceiver = nullptr;
        g_object_get(sink, "transceiver", &transceiver, nullptr);
        if (transceiver != nullptr) {
            g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, nullptr);
            if (nack) {
                g_object_set(transceiver, "do-nack", TRUE, nullptr);
            }
            gst_object_unref(transceiver);
        }
        gst_object_unref(sink);
    }
    if (out != nullptr) {
        gst_object_unref(out);
    }
    // The caller gets a reference of its own, which ~Peer releases.
    return GST_ELEMENT(gst_object_ref(source));
}

// Going to the null state stops the streaming threads and frees the transports. A second call on
// the same pipeline changes nothing, so ~Peer may repeat what stream_new_peer did.
void close_pipeline(GstElement* pipeline) {
    if (pipeline != nullptr) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
    }
}

// Lines of one media section of an SDP text, the first line being its "m=" line (or the session's part).
using Section = std::vector<std::string>;

// The session's part is always element 0, even when empty. For example "v=0", "m=video 9", "a=x"
// gives {v=0} and {m=video 9, a=x}. Both CRLF and bare LF endings are taken, and blank lines are
// dropped.
std::vector<Section> split_sections(const std::string& sdp) {
    std::vector<Section> sections(1);
    size_t               at = 0;
    while (at < sdp.size()) {
        size_t end = sdp.find('\n', at);
        if (end == std::string::npos) {
            end = sdp.size();
        }
        std::string line = sdp.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        at = end + 1;
        if (line.empty()) {
            continue;
        }
        if (line.rfind("m=", 0) == 0) {
            sections.emplace_back();
        }
        sections.back().push_back(std::move(line));
    }
    return sections;
}

bool starts(const std::string& line, const std::string& prefix) {
    return line.rfind(prefix, 0) == 0;
}

// One media section with its codec's format line, and its sources' CNAME and stream ids as this seat gives
// them: the library's lines for the seat's own source are replaced, and another source of the media (its
// retransmissions) takes the same CNAME and stream ids. The own source's lines come before any other
// source's: a browser takes the first source a media names as the one it receives, and one that took the
// retransmissions' source dropped every picture sent on the own one.
void edit_media(Section& section, int payload, const char* format, uint32_t ssrc, const char* track) {
    // The space at the end keeps one number from matching the start of a longer one: "a=fmtp:102 "
    // does not match payload 1021.
    const std::string fmtp   = "a=fmtp:" + std::to_string(payload) + " ";
    const std::string rtpmap = "a=rtpmap:" + std::to_string(payload) + " ";
    const std::string own    = std::to_string(ssrc);
    Section           out;
    bool              own_named = false;
    // Writes the own source's two lines the first time and nothing after that, so it can be called
    // both before a foreign source and at the end.
    const auto        name_own  = [&] {
        if (!own_named) {
            out.push_back("a=ssrc:" + own + " cname:" + kCname);
            out.push_back("a=ssrc:" + own + " msid:vantrell " + track);
            own_named = true;
        }
    };
    for (const std::string& line : section) {
        // These lines are dropped here and written anew: the format after its rtpmap line, the own
        // source's by name_own, and the msid at the end.
        if (starts(line, fmtp) || starts(line, "a=msid:") || starts(line, "a=ssrc:" + own + " ")) {
            continue;
        }
        const size_t space = line.find(' ');
        // Only other sources get here. "a=ssrc:77 cname:abc" becomes the own source's two lines,
        // then source 77 with this seat's CNAME. An "a=ssrc-group:" line does not match and passes
        // unchanged.
        if (starts(line, "a=ssrc:") && space != std::string::npos) {
            name_own();
            const std::string head = line.substr(0, space);
            if (line.compare(space + 1, 6, "cname:") == 0) {
                out.push_back(head + " cname:" + kCname);
                continue;
            }
            if (line.compare(space + 1, 5, "msid:") == 0) {
                out.push_back(head + " msid:vantrell " + track);
                continue;
            }
        }
        out.push_back(line);
        if (starts(line, rtpmap)) {
            out.push_back(fmtp + format);
        }
    }
    out.push_back("a=msid:vantrell " + std::string(track));
    // Needed when the section names no other source, since nothing has written the own lines by
    // then.
    name_own();
    section = std::move(out);
}

}  // namespace

// GStreamer wants an element in the null state before its last reference goes, so the pipeline is
// stopped first. The bus watch is a source of the main loop and would otherwise outlive the peer.
// Any member may be null, as after a setup that stopped early.
Peer::~Peer() {
    close_pipeline(pipeline);
    if (pipeline != nullptr) {
        GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline));
        gst_bus_remove_watch(bus);
        gst_object_unref(bus);
    }
    if (input != nullptr) {
        g_object_unref(input);
    }
    for (GstElement* e : {video, audio, connection, pipeline}) {
        if (e != nullptr) {
            gst_object_unref(e);
        }
    }
}

uint64_t steady_ms() {
    return counter_to_ms(clock_counter(), clock_frequency());
}

// Takes a GstWebRTCPeerConnectionState as a plain int; an unknown value gives "?".
const char* stream_state_name(int state) {
    switch (state) {
        case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
            return "new";
        case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
            return "connecting";
        case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
            return "connected";
        case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
            return "disconnected";
        case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
            return "failed";
        case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
            return "closed";
        default:
            return "?";
    }
}

// Only the video and audio sections are rewritten. The session's part and the data channel's
// section keep their lines, and all lines end in CRLF again, as SDP requires.
std::string stream_edit_offer(const std::string& sdp) {
    std::vector<Section> sections = split_sections(sdp);
    for (Section& section : sections) {
        if (section.empty()) {
            continue;
        }
        if (starts(section[0], "m=video ")) {
            edit_media(section, kVideoPayload, kVideoFormat, kVideoSsrc, "video");
        } else if (starts(section[0], "m=audio ")) {
            edit_media(section, kAudioPayload, kAudioFormat, kAudioSsrc, "audio");
        }
    }
    std::string out;
    for (const Section& section : sections) {
        for (const std::string& line : section) {
            out += line;
            out += "\r\n";
        }
    }
    return out;
}

// The text is edited before the lock is taken, which keeps the lock short. The number is compared
// under the same lock as the push, so an offer of a replaced peer cannot slip into the queue.
void stream_on_gathering(uint32_t n, const std::string& sdp) {
    const std::string           offer = stream_edit_offer(sdp);
    std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
    if (n == stream_peer.peer_number) {
        stream_peer.offer_queue.push_back(offer);
    }
}

void stream_on_connection_state(uint32_t n, int state) {
    std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
    if (n == stream_peer.peer_number) {
        stream_peer.peer_state = stream_state_name(state);
    }
}

void stream_on_video_open(uint32_t n) {
    if (is_current(n)) {
        // The browser's decoder starts from a key frame: the wish goes up before the track counts as open.
        stream_peer.key_frame_wanted = 1;
        stream_peer.video_open       = 1;
    }
}

// Without the check, a replaced peer that fails late would shut the video of the one that followed
// it.
void stream_on_video_closed(uint32_t n) {
    if (is_current(n)) {
        stream_peer.video_open = 0;
    }
}

// No peer number is needed: a request from a replaced peer costs one extra key frame at most.
void stream_on_key_unit_asked() {
    stream_peer.key_frame_wanted = 1;
}

// Bytes are copied into the queue, so the caller keeps its text. When the queue is full the newest
// message is dropped and the earlier ones keep their order.
void stream_on_input_text(const char* text, size_t size) {
    if (size > kStreamInputLongest) {
        return;
    }
    std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
    if (stream_peer.input_queue.size() < kStreamInputsKept) {
        stream_peer.input_queue.emplace_back(text, size);
    }
}

// The numbered steps depend on their order: callbacks need the number, and the tracks and the
// channel must exist before the offer that lists them. A failed track or channel is logged and the
// peer goes on without it.
void stream_new_peer() {
    if (!library_ready()) {
        return;
    }
    // 1. The connection: max-bundle, no STUN or TURN server, host candidates on ports 1024 to 65535.
    auto        peer     = std::make_shared<Peer>();
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* webrtc   = gst_element_factory_make("webrtcbin", nullptr);
    if (webrtc == nullptr) {
        // No Peer owns the pipeline yet, so it is released here.
        gst_object_unref(pipeline);
        log_printf(kStreamLog, "webrtc: GStreamer has no webrtcbin");
        return;
    }
    peer->pipeline   = pipeline;
    // The peer's own reference; the one from the creation passes to the pipeline in gst_bin_add.
    peer->connection = GST_ELEMENT(gst_object_ref(webrtc));
    g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    GstObject* ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (ice != nullptr) {
        g_object_set(ice, "min-rtp-port", 1024u, "max-rtp-port", 65535u, nullptr);
        // No port mappings asked of the LAN's router: the browser is on the same network, and gathering
        // would otherwise wait for a router that may never answer.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent") != nullptr) {
            GObject* agent = nullptr;
            g_object_get(ice, "agent", &agent, nullptr);
            if (agent != nullptr) {
                g_object_set(agent, "upnp", FALSE, nullptr);
                g_object_unref(agent);
            }
        }
        gst_object_unref(ice);
    }
    gst_bin_add(GST_BIN(pipeline), webrtc);
    // Connected before the tracks are added, so that no inner element is missed.
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(on_element_added), nullptr);
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline));
    gst_bus_add_watch(bus, on_bus_message, nullptr);
    gst_object_unref(bus);
    // 2. Its number.
    uint32_t n = 0;
    {
        std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
        // Raising the number already makes the previous peer's callbacks stale, although it stays
        // current_peer until the new one is complete.
        n = ++stream_peer.peer_number;
    }
    // 3. Gathering and state callbacks, each with the peer's number.
    g_signal_connect(webrtc, "notify::ice-gathering-state", G_CALLBACK(on_gathering_state),
                     GUINT_TO_POINTER(n));
    g_signal_connect(webrtc, "notify::connection-state", G_CALLBACK(on_connection_state),
                     GUINT_TO_POINTER(n));
    // 4-7. The video and audio tracks; a force-key-unit event from upstream asks for a key frame.
    peer->video = add_media(
        pipeline, webrtc, "video/x-h264,stream-format=byte-stream,alignment=au", "rtph264pay", kVideoPayload,
        kVideoSsrc,
        "application/x-rtp,media=video,encoding-name=H264,payload=102,clock-rate=90000,ssrc=(uint)1447952385",
        true);
    peer->audio = add_media(
        pipeline, webrtc, "audio/x-opus,channel-mapping-family=0,channels=2,rate=48000", "rtpopuspay",
        kAudioPayload, kAudioSsrc,
        "application/"
        "x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2,"
        "ssrc=(uint)1447952386",
        false);
    // The probe sits on the source's output pad, where an upstream event arrives after passing the
    // payloader. The video is null when the track could not be made.
    if (peer->video != nullptr) {
        GstPad* pad = gst_element_get_static_pad(peer->video, "src");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, on_upstream_event, nullptr, nullptr);
        gst_object_unref(pad);
    }
    // The pipeline leaves the null state before the channel is made, since webrtcbin refuses a
    // data channel while it is closed.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        log_printf(kStreamLog, "webrtc: the peer's pipeline does not play");
    }
    // 8. The input channel: text messages queue, binary ones are dropped.
    GstWebRTCDataChannel* channel = nullptr;
    g_signal_emit_by_name(webrtc, "create-data-channel", "input", nullptr, &channel);
    if (channel != nullptr) {
        // The signal hands over a reference, which ~Peer releases.
        peer->input = channel;
        g_signal_connect(channel, "on-message-string", G_CALLBACK(on_input_string), nullptr);
        g_signal_connect(channel, "on-message-data", G_CALLBACK(on_input_data), nullptr);
    } else {
        log_printf(kStreamLog, "webrtc: the input channel was not made");
    }
    peer->number = n;
    // 9-10. Current now; its video not open yet.
    std::shared_ptr<Peer> previous;
    {
        std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
        // The old peer is moved out, not destroyed, under the lock: closing it can wait for
        // library threads whose callbacks want the same lock.
        previous               = std::exchange(stream_peer.current_peer, peer);
        stream_peer.peer_state = "new";
    }
    stream_peer.video_open = 0;
    // 11. The replaced peer's connection closes; whoever still sends on it holds it until done.
    if (previous != nullptr) {
        // Closed now, without waiting for the last holder; a push still under way keeps the
        // objects alive through its shared pointer.
        close_pipeline(previous->pipeline);
    }
    // 12. The offer, then gathering with it as the local description.
    GstPromise* promise =
        gst_promise_new_with_change_func(on_offer_created, gst_object_ref(webrtc), gst_object_unref);
    // on_offer_created takes over the promise and releases it.
    g_signal_emit_by_name(webrtc, "create-offer", nullptr, promise);
    // 13.
    log_printf(kStreamLog, "a new peer (%u), its offer gathering", n);
}

// Takes two kinds of message: {"want": true} asks for a new peer, and one of type "answer" with an
// "sdp" text goes to the current peer. Anything else is ignored.
void stream_on_rtc(const PortJson& message) {
    if (!stream_is_started()) {
        return;
    }
    const PortJson& want = json_member(message, "want");
    if (want.kind == kJsonBool && want.flag) {
        const uint64_t now = steady_ms();
        // A request that comes too soon is dropped, not put off, and does not move the time, so
        // steady asking still gets a peer once each interval.
        if (now - stream_peer.last_want_ms >= kStreamWantEveryMs) {
            stream_peer.last_want_ms = now;
            stream_new_peer();
        }
        return;
    }
    if (json_string_or(json_member(message, "type"), "") != "answer") {
        return;
    }
    const std::string sdp = json_string_or(json_member(message, "sdp"), "");
    if (sdp.empty()) {
        return;
    }
    std::shared_ptr<Peer> peer;
    {
        // The pointer is copied under the lock, and the copy keeps the peer alive through the
        // calls below even if it is replaced meanwhile.
        std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
        peer = stream_peer.current_peer;
    }
    if (peer == nullptr || peer->connection == nullptr) {
        return;
    }
    // A browser's answer is a few kilobytes: a longer text is no answer, and is not parsed.
    if (sdp.size() > kStreamAnswerLongest) {
        log_printf(kStreamLog, "the browser's answer was not taken: too long");
        return;
    }
    GstSDPMessage* parsed = nullptr;
    gst_sdp_message_new(&parsed);
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(sdp.data()),
                                     static_cast<guint>(sdp.size()), parsed) != GST_SDP_OK ||
        gst_sdp_message_medias_len(parsed) == 0) {
        gst_sdp_message_free(parsed);
        log_printf(kStreamLog, "the browser's answer was not taken: it is not SDP");
        return;
    }
    GstWebRTCSessionDescription* answer =
        gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, parsed);
    GstPromise* promise = gst_promise_new_with_change_func(on_answer_set, nullptr, nullptr);
    g_signal_emit_by_name(peer->connection, "set-remote-description", answer, promise);
    // The description took over the parsed message, so this frees both. The promise is released in
    // on_answer_set.
    gst_webrtc_session_description_free(answer);
}

bool stream_video_open() {
    return stream_peer.video_open.load() != 0;
}

// Reads and clears the wish in one step, so one raised at the same moment by another thread is
// either taken now or left for the next call. The caller that gets true has to produce the key
// frame.
bool stream_take_key_frame_wanted() {
    return stream_peer.key_frame_wanted.exchange(0) != 0;
}

namespace {

// The peer the browser talks to now, held for one push while another thread may replace it.
std::shared_ptr<Peer> current_peer_now() {
    std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
    return stream_peer.current_peer;
}

// The pipeline's running time now, which a pushed buffer's time stamp follows; none before it has a clock.
bool pipeline_running_time(GstElement* pipeline, GstClockTime& running) {
    GstClock* clock = gst_element_get_clock(pipeline);
    if (clock == nullptr) {
        return false;
    }
    // Running time is the clock less the base time: a clock at 105 s with a base of 100 s gives 5
    // s.
    running = gst_clock_get_time(clock) - gst_element_get_base_time(pipeline);
    gst_object_unref(clock);
    return true;
}

}  // namespace

void stream_push_video(const uint8_t* data, size_t size, uint64_t time_ms) {
    if (data == nullptr || size == 0 || !stream_video_open()) {
        return;
    }
    const std::shared_ptr<Peer> peer = current_peer_now();
    if (peer == nullptr || peer->video == nullptr) {
        return;
    }
    GstClockTime running = 0;
    if (!pipeline_running_time(peer->pipeline, running)) {
        return;
    }
    // The first frame ties the caller's clock to the pipeline's, and later ones keep their
    // distance from it. With a first frame of 5000 ms at running time 2 s, one of 5033 ms gets
    // 2.033 s. A time before the first would wrap the unsigned difference, so it sets a new start.
    if (!peer->video_started || time_ms < peer->video_first_ms) {
        peer->video_started    = true;
        peer->video_first_ms   = time_ms;
        peer->video_first_time = running;
    }
    GstBuffer* buffer      = gst_buffer_new_memdup(data, size);
    GST_BUFFER_PTS(buffer) = peer->video_first_time + (time_ms - peer->video_first_ms) * GST_MSECOND;
    GST_BUFFER_DTS(buffer) = GST_BUFFER_PTS(buffer);
    // The push takes over the buffer whether it succeeds or not, so nothing is released here. Only
    // accepted frames count as sent.
    if (gst_app_src_push_buffer(GST_APP_SRC(peer->video), buffer) == GST_FLOW_OK) {
        stream_peer.frames_sent += 1;
        stream_peer.bytes_sent += size;
    }
}

// Max-bundle puts both tracks on one transport, so the sound is open exactly when the video is.
bool stream_audio_open() {
    return stream_video_open();
}

void stream_push_audio(const uint8_t* data, size_t size, uint64_t samples_sent) {
    if (data == nullptr || size == 0 || !stream_audio_open()) {
        return;
    }
    const std::shared_ptr<Peer> peer = current_peer_now();
    if (peer == nullptr || peer->audio == nullptr) {
        return;
    }
    GstClockTime running = 0;
    if (!pipeline_running_time(peer->pipeline, running)) {
        return;
    }
    // The same anchor as for video, but counted in samples: a count below the first one, as after
    // a restarted encoder, starts anew.
    if (!peer->audio_started || samples_sent < peer->audio_first_samples) {
        peer->audio_started       = true;
        peer->audio_first_samples = samples_sent;
        peer->audio_first_time    = running;
    }
    GstBuffer* buffer = gst_buffer_new_memdup(data, size);
    // At 48,000 samples a second, 960 samples past the first give 20 ms. The scaling function
    // works wider than 64 bits; a plain product with GST_SECOND would overflow after about 4.4
    // days of sound.
    GST_BUFFER_PTS(buffer) =
        peer->audio_first_time +
        gst_util_uint64_scale(samples_sent - peer->audio_first_samples, GST_SECOND, 48000);
    // Fixed, so each call must bring one packet of 20 ms, which is 960 samples.
    GST_BUFFER_DURATION(buffer) = 20 * GST_MSECOND;
    gst_app_src_push_buffer(GST_APP_SRC(peer->audio), buffer);
}

void stream_log_library_warnings() {
    if (!library_ready()) {
        return;
    }
    // The default function is removed so that the library's lines go to the stream log and not to
    // the standard error output as well.
    gst_debug_remove_log_function(gst_debug_log_default);
    gst_debug_add_log_function(library_log, nullptr, nullptr);
    gst_debug_set_default_threshold(GST_LEVEL_WARNING);
}

bool stream_is_started() {
    return started.load();
}

void stream_mark_started() {
    started = true;
}

// No peer ever gets number 0, since the count is raised before use, so callbacks still under way
// find themselves stale once the lock is released.
void stream_peer_reset() {
    std::shared_ptr<Peer> previous;
    {
        std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
        previous                = std::exchange(stream_peer.current_peer, nullptr);
        stream_peer.peer_number = 0;
        stream_peer.peer_state.clear();
        stream_peer.offer_queue.clear();
        stream_peer.input_queue.clear();
    }
    // Released outside the lock, for closing may wait on callbacks that take it, and before the
    // flags below, so that the closing cannot change them afterwards.
    previous.reset();
    stream_peer.video_open       = 0;
    // The wish starts raised, so that the first picture asked for is a key frame.
    stream_peer.key_frame_wanted = 1;
    stream_peer.last_want_ms     = 0;
    stream_peer.frames_sent      = 0;
    stream_peer.bytes_sent       = 0;
    started                      = false;
}
