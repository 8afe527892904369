/*
 * Moves whole files between players with small messages, on one shared state that holds the files
 * this player offers and those offered to it. An offer makes a download record at the receiver,
 * which answers with a report of its flags and bytes held. Reports drive the source: they let it
 * pair a player that lacks data with one that holds the whole file, and that holder then streams
 * chunks paced by acknowledgements. Messages to the local player are queued and pass through the
 * same handlers as those from the network. Until fd_init succeeds, messages are ignored and no
 * offer can be made.
 */
#include "net/fd.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>

#include "base/player_record.h"
#include "map/mapload.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "port/base/port_log.h"
#include "units/economy/CUnitBuildSite.h"

namespace {

// The lengths of the fixed messages and the head of the variable ones.
constexpr int        kReportLength   = 8;
// Type, file id, four bytes of size and four of checksum; the name and its closing zero follow, so
// "abc.kxm" makes a message of 10 + 7 + 1 = 18 bytes.
constexpr int        kOfferHead      = 10;
constexpr int        kSendToLength   = 7;
constexpr int        kWithdrawLength = 2;
// Type, file id, source, four bytes of position and two of data length; fd_init takes this head
// off the largest message to get the data budget.
constexpr int        kChunkHead      = 9;
constexpr int        kAckLength      = 7;
constexpr int        kRefuseLength   = 3;
const PortLogChannel kNetLog         = {"vantrell_net.log", kLogFresh, ""};
// Folders below a search folder are searched this deep; a loop of links ends there.
constexpr int kSearchDepth = 8;

// Offers and downloads are held by pointer, so an FdOffer* or FdDownload* stays valid while the
// vectors grow; only erasing that entry ends it.
struct FdState {
    bool                                     ready  = false;
    uint8_t                                  local  = 0;
    FdSendRoutine                            send   = nullptr;
    // Data bytes that fit in one chunk message, at least 1 once fd_init succeeds.
    uint32_t                                 budget = 0;
    std::string                              download_folder;
    std::vector<std::string>                 search_folders;
    int                                      next_file_id = 0;  // 256 once every id is given
    std::vector<std::unique_ptr<FdOffer>>    offers;
    std::vector<std::unique_ptr<FdDownload>> downloads;
    // Messages to the local player itself, handled once the outermost call that sent them is done, so
    // that no handler runs inside another.
    std::deque<std::vector<uint8_t>> to_self;
    // The number of Delivery objects open now. fd_reset leaves it alone, because those still open
    // will count it down.
    int                              depth = 0;
};

FdState fd;

// Low byte first whatever the machine's own order: bytes 10 27 00 00 (hex) give 10000. The caller
// checks the length beforehand.
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}
// Keeps the low 16 bits only, which is enough for a chunk's length of at most kFdChunkLimit.
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void handle_message(const uint8_t* m, int length, uint8_t sender);

// Every public entry that may send opens one of these; the last to close handles the messages that the
// local player sent itself.
class Delivery {
public:
    Delivery() { ++fd.depth; }
    // The depth stays at 1 while the queue is worked off, so a handler that sends to the local
    // player only adds to the queue and this same loop takes it up. The message is moved out
    // before the handler runs, since the handler may append to the queue or clear it.
    ~Delivery() {
        if (fd.depth == 1) {
            while (!fd.to_self.empty()) {
                const std::vector<uint8_t> m = std::move(fd.to_self.front());
                fd.to_self.pop_front();
                handle_message(m.data(), static_cast<int>(m.size()), fd.local);
            }
        }
        --fd.depth;
    }
    Delivery(const Delivery&)            = delete;
    Delivery& operator=(const Delivery&) = delete;
};

// The bytes belong to the caller's vector and are usually freed right after, so the send routine
// must be done with them when it returns. A message to the local player is copied into the queue
// instead.
void send(const std::vector<uint8_t>& m, uint8_t player) {
    if (player == fd.local) {
        fd.to_self.push_back(m);
    } else if (fd.send != nullptr) {
        fd.send(m.data(), static_cast<int>(m.size()), player);
    }
}

// The key is the pair of id and source: each source numbers its own files from 0, so two sources
// can use the same id.
FdDownload* find_download(uint8_t file_id, uint8_t source) {
    for (auto& d : fd.downloads) {
        if (d->file_id == file_id && d->source == source) {
            return d.get();
        }
    }
    return nullptr;
}

FdOffer* find_offer(uint8_t file_id) {
    for (auto& o : fd.offers) {
        if (o->file_id == file_id) {
            return o.get();
        }
    }
    return nullptr;
}

// The pointer is dead after this, as is any other pointer to the same download.
void free_download(const FdDownload* d) {
    std::erase_if(fd.downloads, [d](const std::unique_ptr<FdDownload>& p) { return p.get() == d; });
}

FdPeer* find_peer(FdOffer* offer, uint8_t player) {
    for (FdPeer& p : offer->peers) {
        if (p.player == player) {
            return &p;
        }
    }
    return nullptr;
}

// Byte 3 carries the raw flags, which the source stores as the peer's state. kFdExists is set from
// the start and never cleared here, so an idle download reports 1, a sending one 3, a receiving
// one 5 and a failed one 9.
void report_state(const FdDownload* d) {
    std::vector<uint8_t> m = {kFdReport, d->file_id, d->source, d->flags};
    put32(m, d->held);
    send(m, d->source);
}

// The file part of a classic or native path.
std::string_view file_part(std::string_view path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string native(std::string_view classic) {
    return plat::classic_to_native(classic);
}

// The size cap applies to the read itself, so a larger file counts as unreadable and a size taken
// from the result fits in 32 bits.
bool read_whole(const std::string& path, std::vector<uint8_t>& out) {
    return plat::read_file(native(path), out, nullptr, kFdMaxFileSize);
}

// A file of that name (without regard to case) and the download's size and checksum, under the folder or
// its sub-folders; the first in name order wins.
bool search_folder(const std::string& folder, const FdDownload* d, int depth, std::string& found) {
    const std::string here = plat::with_trailing_separator(native(folder));
    for (const plat::DirEntry& e : plat::list_directory(here)) {
        const std::string path = here + e.name;
        if (e.is_directory) {
            if (depth < kSearchDepth && search_folder(path, d, depth + 1, found)) {
                return true;
            }
        } else if (e.size == d->size && plat::ascii_iequal(e.name, d->name) &&
                   fd_file_matches(path.c_str(), d)) {
            found = path;
            return true;
        }
    }
    return false;
}

// The buffer is made when data first arrive, so that an offer alone costs nothing.
void make_buffer(FdDownload* d) {
    if (d->buffer.size() != d->size) {
        d->buffer.assign(d->size, 0);
    }
}

// Takes a whole file found on this machine (or the local player's own offer) as the download's data.
void take_found_file(FdDownload* d, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!read_whole(path, bytes) || bytes.size() != d->size ||
        crc32_of_buffer(bytes.data(), bytes.size()) != d->checksum) {
        d->flags |= kFdFailed;
        report_state(d);
        return;
    }
    d->buffer = std::move(bytes);
    d->held   = d->size;
    set_map_path(path.c_str(), false);
    report_state(d);
}

// Adds the offered sizes, not the bytes that have arrived, so room is reserved at the offer. Four
// downloads of 64 MiB fill the 256 MiB limit exactly, and a fifth of even one byte is refused.
uint64_t download_bytes() {
    uint64_t total = 0;
    for (const auto& d : fd.downloads) {
        total += d->size;
    }
    return total;
}

// finish_download appends the name straight to the download folder, so it must not hold a
// separator, a colon or "..". The last test also turns away a harmless name such as "a..kxm".
bool acceptable_name(const char* name, size_t size_with_nul) {
    if (!is_transferable_file(name) || is_invalid_file_name(name, size_with_nul, false)) {
        return false;
    }
    const std::string_view text(name);
    return text.find("..") == std::string_view::npos && text.find_first_of("\\/:") == std::string_view::npos;
}

// Checks the offer, records it as a download and then looks for the data on this machine. Whether
// or not a file is found, a report goes back; without one the source keeps the peer in the state
// kFdOffered and plans nothing for it.
void receive_offer(const uint8_t* m, int length, uint8_t sender) {
    if (length < kOfferHead + 1) {
        return;
    }
    const uint8_t  file_id  = m[1];
    const uint32_t size     = get32(m + 2);
    const uint32_t checksum = get32(m + 6);
    const int      room     = std::min(kFdNameRoom, length - kOfferHead);
    const auto*    name     = reinterpret_cast<const char*>(m + kOfferHead);
    // The closing zero must lie within both the message and the name field, which limits the name
    // to 31 characters. Anything after the zero is ignored.
    const void*    end      = std::memchr(name, 0, static_cast<size_t>(room));
    if (size == 0 || end == nullptr) {
        return;
    }
    const size_t name_length = static_cast<size_t>(static_cast<const char*>(end) - name);
    // Control characters are turned away before the name can reach the log.
    for (size_t i = 0; i < name_length; ++i) {
        if (static_cast<uint8_t>(name[i]) < 0x20 || name[i] == 0x7F) {
            return;
        }
    }
    // At least one search folder must be able to take the name within kFdPathRoom, its closing
    // zero counted. With no search folders at all, every offer is refused.
    bool room_found = false;
    for (const std::string& folder : fd.search_folders) {
        if (folder.size() + name_length <= kFdPathRoom - 1) {
            room_found = true;
            break;
        }
    }
    if (!room_found || fd.download_folder.size() + name_length > kFdPathRoom - 1 ||
        !acceptable_name(name, name_length + 1)) {
        log_printf(kNetLog, "file transfer: the offer of \"%.*s\" from player %u is refused (its name)",
                   static_cast<int>(name_length), name, sender);
        return;
    }
    if (FdDownload* old = find_download(file_id, sender)) {
        // The same offer again (a repeated message) changes nothing; a different one replaces it.
        if (old->size == size && old->checksum == checksum && plat::ascii_iequal(old->name, name)) {
            return;
        }
        // The old download goes before the size limit is tested, so its bytes no longer count
        // against the new one. If the new offer is then too large, neither remains.
        free_download(old);
    }
    if (size > kFdMaxFileSize || download_bytes() + size > kFdMaxDownloadBytes) {
        log_printf(kNetLog,
                   "file transfer: the offer of \"%s\" from player %u is refused (%u bytes is too large)",
                   name, sender, size);
        return;
    }
    auto d      = std::make_unique<FdDownload>();
    d->file_id  = file_id;
    d->source   = sender;
    d->size     = size;
    d->checksum = checksum;
    // The closing zero is not copied; the name array starts out zeroed and name_length is at most
    // 31.
    std::memcpy(d->name, name, name_length);
    FdDownload* download = d.get();
    fd.downloads.push_back(std::move(d));

    // This player is the source itself, so the data come from the path of its own offer and no
    // folder is searched.
    if (sender == fd.local) {
        const FdOffer* own = find_offer(file_id);
        if (own == nullptr) {
            download->flags |= kFdFailed;
            report_state(download);
            return;
        }
        take_found_file(download, own->path);
        return;
    }
    std::string found;
    for (const std::string& folder : fd.search_folders) {
        if (search_folder(folder, download, 0, found)) {
            take_found_file(download, found);
            return;
        }
    }
    // Nothing was found: the report says 0 bytes held, which makes this player one that lacks the
    // file in the source's plan.
    report_state(download);
}

// Pairs idle peers until either side runs out. Only a state of exactly kFdExists counts as idle,
// and both partners leave that state here, so no peer gets two tasks and the loop must end. With
// size 1000 and idle peers A at 1000, B and C at 0, A is told to send to B while C waits; once B
// reports 1000, B or A can serve C. The source's own copy takes part only if the local player was
// added to the offer.
void plan_transfers(FdOffer* offer) {
    for (;;) {
        FdPeer* lacking = nullptr;
        FdPeer* holder  = nullptr;
        for (FdPeer& p : offer->peers) {
            if (p.state != kFdExists) {
                continue;
            }
            if (p.count < offer->size && lacking == nullptr) {
                lacking = &p;
            } else if (p.count == offer->size && holder == nullptr) {
                holder = &p;
            }
        }
        if (lacking == nullptr || holder == nullptr) {
            return;
        }
        std::vector<uint8_t> m = {kFdSendTo, offer->file_id, lacking->player};
        // The target's present count goes along, so the holder starts there and not at 0.
        put32(m, lacking->count);
        lacking->state = kFdReceiving;
        holder->state  = kFdSending;
        send(m, holder->player);
    }
}

void receive_report(const uint8_t* m, int length, uint8_t sender) {
    // The report names the source it is meant for; the file id means something only together with
    // that source.
    if (length != kReportLength || m[2] != fd.local) {
        return;
    }
    FdOffer* offer = find_offer(m[1]);
    if (offer == nullptr) {
        return;
    }
    FdPeer* peer = find_peer(offer, sender);
    if (peer == nullptr) {
        return;
    }
    peer->state = m[3];
    // A count above the file's size is cut to it, because plan_transfers and fd_offer_complete
    // take equality with the size as holding it all.
    peer->count = std::min(get32(m + 4), offer->size);
    // Each valid report plans again, since it may have made a peer idle or completed its copy.
    plan_transfers(offer);
}

// One chunk of at most limit bytes (and the budget) from the send position to the target.
void send_chunk(FdDownload* d, uint32_t limit) {
    if (d->send_position >= d->size) {
        return;
    }
    const uint32_t       n = std::min({limit, fd.budget, kFdChunkLimit, d->size - d->send_position});
    std::vector<uint8_t> m = {kFdChunk, d->file_id, d->source};
    if (uint64_t{d->send_position} + n > d->held) {
        // Our own copy does not reach that far: stop, and tell the target where our data end.
        d->flags &= static_cast<uint8_t>(~kFdSending);
        put32(m, d->held);
        put16(m, 0);
        send(m, d->send_target);
        return;
    }
    put32(m, d->send_position);
    put16(m, n);
    // The data are copied into the message and the position moves on before sending, so the next
    // chunk follows without waiting for an answer.
    m.insert(m.end(), d->buffer.begin() + d->send_position, d->buffer.begin() + d->send_position + n);
    d->send_position += n;
    send(m, d->send_target);
}

void receive_send_request(const uint8_t* m, int length, uint8_t sender) {
    if (length != kSendToLength) {
        return;
    }
    // The download is looked up with the sender as its source, so only the file's source can start
    // a transfer.
    FdDownload*    d      = find_download(m[1], sender);
    const uint8_t  target = m[2];
    const uint32_t count  = get32(m + 3);
    // One target at a time: a request during a running transfer is ignored, as is one from a
    // player whose own copy is not whole.
    if (d == nullptr || (d->flags & kFdSending) != 0 || target == fd.local || count >= d->size ||
        d->held != d->size) {
        return;
    }
    d->flags |= kFdSending;
    d->send_position = count;
    d->send_target   = target;
    // Opens with up to 64 bytes in eight chunks, and each acknowledgement then releases one larger
    // chunk. For 1000 bytes from 0 with a budget of 128 or more, the eight acknowledgements
    // release seven chunks of 128 and one of 40: 64 + 896 + 40 = 1000. A 20-byte file goes out as
    // 8, 8 and 4, and the other calls return at once.
    for (int i = 0; i < kFdFirstChunks && (d->flags & kFdSending) != 0; ++i) {
        send_chunk(d, kFdFirstChunk);
    }
}

void finish_download(FdDownload* d) {
    // Cleared before any report below, so that the source sees a state of exactly kFdExists and
    // can use this player as a holder, or plan a new transfer to it.
    d->flags &= static_cast<uint8_t>(~kFdReceiving);
    if (crc32_of_buffer(d->buffer.data(), d->buffer.size()) != d->checksum) {
        log_printf(kNetLog, "file transfer: \"%s\" arrived with a wrong checksum; it starts over", d->name);
        d->held = 0;
        // The buffer keeps its size, so make_buffer would leave the old bytes in place; they are
        // zeroed here.
        std::fill(d->buffer.begin(), d->buffer.end(), uint8_t{0});
        report_state(d);
        return;
    }
    const std::string folder = native(fd.download_folder);
    const std::string path   = plat::with_trailing_separator(folder) + d->name;
    std::string       error;
    if (!plat::create_directories(folder, &error) ||
        !plat::write_file_atomic(path, d->buffer.data(), d->buffer.size(), &error)) {
        // The temporary file is gone and whatever the folder held under that name stays as it was.
        log_printf(kNetLog, "file transfer: \"%s\" cannot be written: %s", path.c_str(), error.c_str());
        // All bytes are still held, but the failed flag keeps this player from being chosen as a
        // holder and the offer from counting as complete.
        d->flags |= kFdFailed;
        report_state(d);
        return;
    }
    set_map_path(path.c_str(), false);
    report_state(d);
}

void receive_chunk(const uint8_t* m, int length, uint8_t sender) {
    if (length < kChunkHead) {
        return;
    }
    const uint32_t n = get16(m + 7);
    // The length field must account for the message exactly, so the copy below stays within the
    // received bytes.
    if (static_cast<uint32_t>(length) != n + kChunkHead) {
        return;
    }
    // The source comes from the message and not from the sender, because any holder may be the one
    // sending.
    FdDownload* d = find_download(m[1], m[2]);
    if (d == nullptr || (d->flags & kFdFailed) != 0) {
        return;
    }
    const uint32_t position = get32(m + 3);
    // Data are taken strictly in order: a repeated chunk, a gap or a chunk for a finished file is
    // refused. The sum is made in 64 bits so that it cannot wrap past the size test.
    if (position == d->size || position != d->held || uint64_t{position} + n > d->size) {
        const std::vector<uint8_t> refuse = {kFdRefuse, d->file_id, d->source};
        send(refuse, sender);
        report_state(d);
        return;
    }
    if (n == 0) {
        // The sender's own data end here: nothing more comes from it, and the source may choose another.
        d->flags &= static_cast<uint8_t>(~kFdReceiving);
        report_state(d);
        return;
    }
    make_buffer(d);
    d->flags |= kFdReceiving;
    d->progress_target = sender;
    std::memcpy(d->buffer.data() + position, m + kChunkHead, n);
    d->held += n;
    std::vector<uint8_t> ack = {kFdAck, d->file_id, d->source};
    put32(ack, d->held);
    // Must come before finish_download, which can set held back to 0. An acknowledgement of 0
    // would make the sender ask for another chunk at the end of its data, where send_chunk does
    // nothing, and its sending flag would stay set and block later requests.
    send(ack, sender);
    if (d->held == d->size) {
        finish_download(d);
    }
}

// The download this player sends to the acknowledging or refusing player.
FdDownload* sending_to(const uint8_t* m, uint8_t sender) {
    FdDownload* d = find_download(m[1], m[2]);
    if (d == nullptr || (d->flags & kFdSending) == 0 || d->send_target != sender) {
        return nullptr;
    }
    return d;
}

void receive_ack(const uint8_t* m, int length, uint8_t sender) {
    if (length != kAckLength) {
        return;
    }
    FdDownload* d = sending_to(m, sender);
    if (d == nullptr) {
        return;
    }
    // The receiver's count decides the end, not the send position: the last chunks may be out but
    // not yet taken. Until the count reaches the size, send_chunk simply returns when nothing is
    // left to send.
    if (get32(m + 3) < d->size) {
        send_chunk(d, kFdChunkLimit);
        return;
    }
    d->flags &= static_cast<uint8_t>(~kFdSending);
    report_state(d);
}

void receive_refusal(const uint8_t* m, int length, uint8_t sender) {
    if (length != kRefuseLength) {
        return;
    }
    FdDownload* d = sending_to(m, sender);
    if (d == nullptr) {
        return;
    }
    // Nothing is sent again from here. The report makes this player idle at the source, whose next
    // plan may start a new transfer.
    d->flags &= static_cast<uint8_t>(~kFdSending);
    report_state(d);
}

void receive_withdrawal(const uint8_t* m, int length, uint8_t sender) {
    if (length != kWithdrawLength) {
        return;
    }
    // Only the source's own withdrawal finds the download. Its buffer is freed, while a file
    // already written stays on disk.
    if (const FdDownload* d = find_download(m[1], sender)) {
        free_download(d);
    }
}

// Reads the type byte unchecked, so the length must be at least 1: fd_receive ensures it for
// network messages, and those to the local player are built with a type. Each handler tests its
// own length before reading further.
void handle_message(const uint8_t* m, int length, uint8_t sender) {
    if (!fd.ready) {
        return;
    }
    switch (m[0]) {
        case kFdReport:
            receive_report(m, length, sender);
            break;
        case kFdOffer:
            receive_offer(m, length, sender);
            break;
        case kFdSendTo:
            receive_send_request(m, length, sender);
            break;
        case kFdWithdraw:
            receive_withdrawal(m, length, sender);
            break;
        case kFdChunk:
            receive_chunk(m, length, sender);
            break;
        case kFdAck:
            receive_ack(m, length, sender);
            break;
        case kFdRefuse:
            receive_refusal(m, length, sender);
            break;
        default:
            break;
    }
}

// Compares addresses only and reads nothing through the pointer.
bool owned(const FdOffer* offer) {
    return std::any_of(fd.offers.begin(), fd.offers.end(),
                       [offer](const std::unique_ptr<FdOffer>& o) { return o.get() == offer; });
}

}  // namespace

bool fd_init(uint8_t local_player, FdSendRoutine send_routine, uint32_t largest_message,
             const char* download_folder, const char* const* search_folders) {
    // Runs before the checks, so a failed call also drops earlier offers and downloads and leaves
    // the transfer not ready.
    fd_reset();
    if (send_routine == nullptr || largest_message <= kChunkHead || download_folder == nullptr ||
        std::strlen(download_folder) >= kFdPathRoom) {
        return false;
    }
    std::vector<std::string> folders;
    for (int i = 0; search_folders != nullptr && search_folders[i] != nullptr; ++i) {
        if (std::strlen(search_folders[i]) >= kFdPathRoom) {
            return false;
        }
        // Folders past the tenth are dropped, yet one that is too long still fails the call.
        if (folders.size() < kFdMaxSearchFolders) {
            folders.emplace_back(search_folders[i]);
        }
    }
    fd.local           = local_player;
    fd.send            = send_routine;
    // A largest message of 100 leaves 91 data bytes; from 137 on, kFdChunkLimit is what bounds a
    // chunk.
    fd.budget          = largest_message - kChunkHead;
    fd.download_folder = download_folder;
    fd.search_folders  = std::move(folders);
    fd.next_file_id    = 0;
    fd.ready           = true;
    return true;
}

// No withdrawal is sent to other players. The folders, the send routine and the next file id stay
// until the next fd_init.
void fd_reset() {
    fd.ready = false;
    fd.offers.clear();
    fd.downloads.clear();
    fd.to_self.clear();
}

FdOffer* fd_offer_file(const char* path) {
    if (!fd.ready || path == nullptr || std::strlen(path) >= kFdPathRoom) {
        return nullptr;
    }
    const std::string_view name = file_part(path);
    // Ids run from 0 to 255 and are not reused after a withdrawal; only fd_init starts them again.
    if (name.size() >= kFdNameRoom || !is_transferable_file(std::string(name).c_str()) ||
        fd.next_file_id > 255) {
        return nullptr;
    }
    uint32_t size     = 0;
    uint32_t checksum = 0;
    // An empty file is turned down here because receivers ignore an offer of size 0.
    if (!fd_file_info(path, &size, &checksum) || size == 0) {
        return nullptr;
    }
    auto offer      = std::make_unique<FdOffer>();
    offer->file_id  = static_cast<uint8_t>(fd.next_file_id++);
    offer->size     = size;
    offer->checksum = checksum;
    std::memcpy(offer->path, path, std::strlen(path));
    fd.offers.push_back(std::move(offer));
    return fd.offers.back().get();
}

void fd_add_player(FdOffer* offer, uint8_t player) {
    if (!fd.ready || offer == nullptr || !owned(offer)) {
        return;
    }
    // The hold bit is cleared before the test for a known player, so a second call still releases
    // the hold but sends no second offer.
    if (player < kFdHoldSlots) {
        offer->hold.reset(player);
    }
    if (find_peer(offer, player) != nullptr) {
        return;
    }
    Delivery delivery;
    offer->peers.push_back(FdPeer{player, kFdOffered, 0});
    const std::string_view name = file_part(offer->path);
    std::vector<uint8_t>   m    = {kFdOffer, offer->file_id};
    put32(m, offer->size);
    put32(m, offer->checksum);
    m.insert(m.end(), name.begin(), name.end());
    m.push_back(0);
    send(m, player);
}

// Sends nothing to the player; only this side's list and hold bits change.
void fd_remove_player(FdOffer* offer, uint8_t player) {
    if (offer == nullptr || !owned(offer)) {
        return;
    }
    if (player < kFdHoldSlots) {
        offer->hold.reset(player);
    }
    std::erase_if(offer->peers, [player](const FdPeer& p) { return p.player == player; });
}

void fd_withdraw(FdOffer* offer) {
    if (offer == nullptr || !owned(offer)) {
        return;
    }
    // Opened before the loop, so a withdrawal to the local player waits until the offer is erased.
    // Its handler needs only the download, not the offer.
    Delivery                   delivery;
    const std::vector<uint8_t> m = {kFdWithdraw, offer->file_id};
    for (const FdPeer& p : offer->peers) {
        send(m, p.player);
    }
    std::erase_if(fd.offers, [offer](const std::unique_ptr<FdOffer>& o) { return o.get() == offer; });
}

// Adds to the bits already set; it replaces none.
void fd_set_hold(FdOffer* offer, const FdHoldBits& bits) {
    if (offer != nullptr) {
        offer->hold |= bits;
    }
}

void fd_clear_hold(FdOffer* offer, const FdHoldBits& bits) {
    if (offer != nullptr) {
        offer->hold &= ~bits;
    }
}

bool fd_offer_complete(const FdOffer* offer) {
    if (offer == nullptr || offer->hold.any()) {
        return false;
    }
    // A peer that plan_transfers marked as sending still holds the whole file, so that state
    // counts too. An offer without peers is complete once no hold bit is set, so a player who is
    // expected but not yet added needs a hold bit.
    return std::all_of(offer->peers.begin(), offer->peers.end(), [offer](const FdPeer& p) {
        return (p.state & (kFdExists | kFdSending)) != 0 && (p.state & (kFdFailed | kFdOffered)) == 0 &&
               p.count == offer->size;
    });
}

// True means only that there was a message to handle; one that a handler ignored gives true as
// well.
bool fd_receive(const uint8_t* message, int length, uint8_t sender) {
    if (message == nullptr || length <= 0) {
        return false;
    }
    Delivery delivery;
    handle_message(message, length, sender);
    return true;
}

// Weighs downloads by size: 1000 of 1000 bytes and 0 of 3000 give 25. The result rounds down, so
// 100 appears only when every byte is held. The 64-bit sums matter, as 64 MiB times 100 already
// exceeds 32 bits. The percentage is set even when the result is false.
bool fd_progress(int* percent) {
    uint64_t held  = 0;
    uint64_t total = 0;
    bool     good  = true;
    for (const auto& d : fd.downloads) {
        held += d->held;
        total += d->size;
        if ((d->flags & kFdFailed) != 0) {
            good = false;
        }
    }
    if (percent != nullptr) {
        *percent = total == 0 ? 0 : static_cast<int>(held * 100 / total);
    }
    return good;
}

// Deals with downloads only; the player's place in this side's offers goes through
// fd_remove_player.
void fd_player_left(uint8_t player) {
    Delivery delivery;
    std::erase_if(fd.downloads,
                  [player](const std::unique_ptr<FdDownload>& d) { return d->source == player; });
    for (auto& d : fd.downloads) {
        bool changed = false;
        if ((d->flags & kFdSending) != 0 && d->send_target == player) {
            d->flags &= static_cast<uint8_t>(~kFdSending);
            changed = true;
        }
        if ((d->flags & kFdReceiving) != 0 && d->progress_target == player) {
            d->flags &= static_cast<uint8_t>(~kFdReceiving);
            changed = true;
        }
        // The report tells the source that this player is idle again, so the rest can be planned
        // with someone else, from the bytes already held.
        if (changed) {
            report_state(d.get());
        }
    }
}

bool is_transferable_file(const char* name) {
    if (name == nullptr) {
        return false;
    }
    const std::string_view text(name);
    // Only the part after the last dot counts: "a.b.REP" passes and "a.rep.txt" does not.
    const size_t           dot = text.find_last_of('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view extension = text.substr(dot + 1);
    return plat::ascii_iequal(extension, "kxx") || plat::ascii_iequal(extension, "kxm") ||
           plat::ascii_iequal(extension, "rep");
}

bool fd_file_info(const char* path, uint32_t* size, uint32_t* checksum) {
    std::vector<uint8_t> bytes;
    if (path == nullptr || !read_whole(path, bytes)) {
        return false;
    }
    if (size != nullptr) {
        *size = static_cast<uint32_t>(bytes.size());
    }
    if (checksum != nullptr) {
        *checksum = crc32_of_buffer(bytes.data(), bytes.size());
    }
    return true;
}

bool fd_file_matches(const char* path, const FdDownload* download) {
    uint32_t size     = 0;
    uint32_t checksum = 0;
    return download != nullptr && fd_file_info(path, &size, &checksum) && size == download->size &&
           checksum == download->checksum;
}

const FdOffer* fd_find_offer(uint8_t file_id) {
    return find_offer(file_id);
}

const FdDownload* fd_find_download(uint8_t file_id, uint8_t source) {
    return find_download(file_id, source);
}

int fd_download_count() {
    return static_cast<int>(fd.downloads.size());
}

const char* fd_download_folder() {
    return fd.download_folder.c_str();
}
