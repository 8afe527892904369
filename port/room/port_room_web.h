// The room's web server: HTTP/1.1 for browsers on the room's web port, inside the room's own pass. It serves
// the room's page (the page root, web/lan of the program's data), a browser build of the game under "/play/"
// (the play root, web/play), the blocks and files that the room publishes at fixed paths, game files behind
// a device's files token, and hands "/ws" and "/tcp/" upgrades to port_room_websocket. Every socket is a raw
// link-layer connection; nothing here blocks but the bridge's connect to the game port.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// What a page's WebSocket did, for the room to take in its pass.
inline constexpr int32_t kWebPageOpened = 0;  // a "/ws" upgrade was answered
inline constexpr int32_t kWebPageText   = 1;  // a whole text message of a page
inline constexpr int32_t kWebPageClosed = 2;  // a page's WebSocket ended, not by web_close
inline constexpr int32_t kWebLogLine    = 3;  // a line for the room's log (a bridge's end)

struct WebEvent {
    int32_t     kind       = 0;
    int32_t     connection = 0;
    std::string text;
    uint32_t    address = 0;  // the page's IPv4 address in network byte order, with kWebPageOpened
};

// One published path: a shared block, or a file the room names.
struct WebPublished {
    std::string                                 type;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::string                                 file;
};

inline constexpr uint16_t kWebDefaultPort = 7117;
inline constexpr size_t   kWebHeadLimit   = 16384;
inline constexpr uint64_t kWebPiece       = 262144;
inline constexpr uint64_t kWebUnsentLimit = 1048576;
inline constexpr uint64_t kWebIdleMs      = 30000;
// What a connection holds of received bytes before it leaves the rest to the link layer: the largest frame
// with its header.
inline constexpr size_t kWebInputLimit = 1048576 + 14;
// Pages are let in only while the link table holds fewer: the rest stays for the game copies.
inline constexpr size_t kWebConnectionLimit = 448;

// Reads VANTRELL_LAN_WEB_PORT, VANTRELL_LAN_WEB_ROOT and VANTRELL_LAN_PLAY_ROOT and listens; false (and port
// 0) when the port cannot be had.
bool     web_start();
void     web_stop();
uint16_t web_port();
// One pass over the listener and every connection; the room calls it after its own links.
void web_poll();
// Moves the queued events into out, oldest first.
void web_take_events(std::vector<WebEvent>& out);
// Empty bytes, or an empty file path, take the path off.
void web_publish_bytes(std::string_view path, std::string_view type, const std::vector<uint8_t>& bytes);
void web_publish_file(std::string_view path, std::string_view type, std::string_view file);
void web_add_files_token(std::string_view token);
void web_remove_files_token(std::string_view token);
// Whether the play root holds vantrell.wasm; worked out once after web_start.
bool web_play_available();
// The roots in force since web_start, each ending in a slash.
const std::string& web_page_root();
const std::string& web_play_root();

const std::map<std::string, WebPublished>& web_published();
const std::set<std::string>&               web_files_tokens();

// The content type of a path by its extension.
std::string web_content_type(std::string_view path);
// The value of a header line of a request head, matched without regard to case; empty when missing.
std::string web_header_value(std::string_view head, std::string_view name);
// A plain text answer; a HEAD request gets its status line and headers only.
void web_send_plain(int32_t id, int code, std::string_view reason, std::string_view body, bool head_only);

// One connection of the server, keyed by its link connection id.
struct WebConnection {
    std::vector<uint8_t>                        input;
    bool                                        websocket = false;
    bool                                        ended     = false;
    int32_t                                     game      = -1;
    uint64_t                                    opened_ms = 0;
    uint64_t                                    to_game   = 0;
    uint64_t                                    from_game = 0;
    std::vector<uint8_t>                        message;
    uint8_t                                     message_kind = 0;
    int                                         file         = -1;
    std::shared_ptr<const std::vector<uint8_t>> body;
    uint64_t                                    sent       = 0;
    uint64_t                                    end        = 0;
    bool                                        keep_alive = true;
    // Since when the connection waits for a head: its accept, or its last answer's end.
    uint64_t waiting_since_ms = 0;
};

WebConnection* web_connection(int32_t id);
void           web_queue_event(WebEvent event);

// Forgets everything the server holds, as at a new run in the same process (the room's own runs in tests and
// fuzzers, which drive pages through web_queue_event); with keep_transcript it keeps from then on every text
// web_send_text is handed, for web_sent_texts.
void                                                web_reset(bool keep_transcript);
const std::vector<std::pair<int32_t, std::string>>& web_sent_texts();
void web_keep_sent_text(int32_t connection, std::string_view text);
