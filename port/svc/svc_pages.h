// What the room server uses of its page server, the small web server through which browsers reach a room.
//
// The page server is not built: it never listens (its port reads 0) and no page ever connects. What the room
// hands it is still kept, so that the room's own part (which files it serves, what it sends to a page) shows:
// the table of served paths, the files tokens allowed, the texts sent. Events can be queued for the room to
// take, which is how a page's connection, message and close reach the room's device tick.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Kinds of page server events.
inline constexpr int32_t kPageOpened  = 0;  // a WebSocket opened
inline constexpr int32_t kPageMessage = 1;  // a text message from a page
inline constexpr int32_t kPageClosed  = 2;  // a page connection closed
inline constexpr int32_t kPageLogLine = 3;  // a line for the room's log

struct PageServerEvent {
    int32_t     kind       = 0;
    int32_t     connection = 0;
    std::string text;
    uint32_t    address = 0;  // the peer's IPv4 address in network byte order, for an opened page
};

// One path the page server answers: bytes of its own, or a disk file read when asked.
struct PageServerEntry {
    std::string          type;
    std::vector<uint8_t> bytes;
    std::string          file;
};

// Always false while the page server is not built; the room goes on without pages.
bool     page_server_start();
void     page_server_stop();
uint16_t page_server_port();
// The events queued since the last call, in order.
std::vector<PageServerEvent> page_server_events();
void                         page_server_send_text(int32_t connection, std::string_view text);
void                         page_server_close(int32_t connection);
void                         page_server_allow_files_token(std::string_view token);
void                         page_server_forget_token(std::string_view token);
// Empty bytes or an empty file name take the path off.
void page_server_put_bytes(std::string_view path, std::string_view type, const std::vector<uint8_t>& bytes);
void page_server_put_file(std::string_view path, std::string_view type, std::string_view file);

// What the room handed over: the table and the tokens until page_server_stop, the texts sent until
// page_server_forget, which forgets everything (a new run in the same process).
const std::map<std::string, PageServerEntry>&       page_server_entries();
const std::set<std::string>&                        page_server_tokens();
const std::vector<std::pair<int32_t, std::string>>& page_server_sent_texts();
// Queues an event for the next page_server_events.
void page_server_queue_event(PageServerEvent event);
void page_server_forget();
