#include "port/svc/svc_pages.h"

#include "engine/svc/svc_missing.h"

namespace {

struct PageServerRecord {
    std::map<std::string, PageServerEntry>       entries;
    std::set<std::string>                        tokens;
    std::vector<std::pair<int32_t, std::string>> sent;
    std::vector<PageServerEvent>                 events;
};

PageServerRecord& record() {
    static PageServerRecord r;
    return r;
}

}  // namespace

bool page_server_start() {
    svc_not_built(NOT_BUILT(25), "the room's page server");
    return false;
}

// NOT_BUILT(25): nothing listens; the served table and the tokens are forgotten.
void page_server_stop() {
    PageServerRecord& r = record();
    r.entries.clear();
    r.tokens.clear();
    r.events.clear();
}

// NOT_BUILT(25): the page server never listens.
uint16_t page_server_port() {
    return 0;
}

// NOT_BUILT(25): only the events queued through page_server_queue_event.
std::vector<PageServerEvent> page_server_events() {
    std::vector<PageServerEvent> out;
    out.swap(record().events);
    return out;
}

// NOT_BUILT(25): kept, since no page is there to read it.
void page_server_send_text(int32_t connection, std::string_view text) {
    record().sent.emplace_back(connection, std::string(text));
}

void page_server_close(int32_t connection) {
    (void)connection;
    SVC_NOT_BUILT_ONCE(NOT_BUILT(25), "closing a page connection");
}

// NOT_BUILT(25): kept for when files are served.
void page_server_allow_files_token(std::string_view token) {
    record().tokens.emplace(token);
}

// NOT_BUILT(25)
void page_server_forget_token(std::string_view token) {
    record().tokens.erase(std::string(token));
}

// NOT_BUILT(25): kept in the table nothing answers from yet.
void page_server_put_bytes(std::string_view path, std::string_view type, const std::vector<uint8_t>& bytes) {
    auto& entries = record().entries;
    if (bytes.empty()) {
        entries.erase(std::string(path));
        return;
    }
    entries[std::string(path)] = PageServerEntry{std::string(type), bytes, {}};
}

// NOT_BUILT(25)
void page_server_put_file(std::string_view path, std::string_view type, std::string_view file) {
    auto& entries = record().entries;
    if (file.empty()) {
        entries.erase(std::string(path));
        return;
    }
    entries[std::string(path)] = PageServerEntry{std::string(type), {}, std::string(file)};
}

// NOT_BUILT(25)
const std::map<std::string, PageServerEntry>& page_server_entries() {
    return record().entries;
}

// NOT_BUILT(25)
const std::set<std::string>& page_server_tokens() {
    return record().tokens;
}

// NOT_BUILT(25)
const std::vector<std::pair<int32_t, std::string>>& page_server_sent_texts() {
    return record().sent;
}

// NOT_BUILT(25): how a page reaches the room until the server is built.
void page_server_queue_event(PageServerEvent event) {
    record().events.push_back(std::move(event));
}

// NOT_BUILT(25)
void page_server_forget() {
    record() = PageServerRecord{};
}
