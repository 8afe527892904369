// Feeds random sequences of lobby file transfer messages, from any player, to one copy that offers a map
// and holds another, mixed with players joining and leaving, as peers of a lobby could send them. Each
// message is copied to a block of exactly its length so that any read past it is caught; what the copy
// sends back must fit the network's message and every download must stay within its size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/net/fd.h"
#include "fuzz/fuzz_temp_folder.h"
#include "platform/files.h"

namespace {

constexpr uint32_t kLargest = 140;

void check_sent(const uint8_t* message, int length, int player) {
    if (message == nullptr || length <= 0 || static_cast<uint32_t>(length) > kLargest || player < 0 ||
        player > 255) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = fuzz_support::run_folder("file_transfer_fuzz");
    static const std::string maps   = folder + "maps/";
    static const bool        ready  = [] {
        plat::create_directories(maps);
        std::vector<uint8_t> map(700);
        for (size_t i = 0; i < map.size(); ++i) {
            map[i] = static_cast<uint8_t>(i * 7);
        }
        plat::write_file_atomic(maps + "Ember Fields.kxm", map.data(), map.size());
        plat::write_file_atomic(maps + "Held.rep", map.data(), 90);
        return true;
    }();
    (void)ready;
    if (size < 1) {
        return 0;
    }
    const std::string download = folder + "download/";
    const char*       search[] = {maps.c_str(), nullptr};
    const uint8_t     local    = data[0] & 3;
    if (!fd_init(local, &check_sent, kLargest, download.c_str(), search)) {
        std::abort();
    }
    FdOffer* offer = fd_offer_file((maps + "Ember Fields.kxm").c_str());
    fd_add_player(offer, local);
    // Records: a control byte (low bits the sender, high bits the kind), a length byte, the bytes.
    for (size_t at = 1; at + 2 <= size;) {
        const uint8_t control = data[at];
        const size_t  length  = std::min<size_t>(data[at + 1], size - at - 2);
        const uint8_t player  = control & 7;
        at += 2;
        switch (control >> 5) {
            case 0:
                fd_add_player(offer, player);
                break;
            case 1:
                fd_player_left(player);
                fd_remove_player(offer, player);
                break;
            default: {
                std::vector<uint8_t> message(data + at, data + at + length);
                fd_receive(message.empty() ? nullptr : message.data(), static_cast<int>(message.size()),
                           player);
                at += length;
                break;
            }
        }
        int percent = -1;
        fd_progress(&percent);
        if (percent < 0 || percent > 100) {
            std::abort();
        }
        for (uint8_t source = 0; source < 8; ++source) {
            for (int id = 0; id < 256; ++id) {
                const FdDownload* d = fd_find_download(static_cast<uint8_t>(id), source);
                if (d != nullptr && (d->held > d->size || d->size > kFdMaxFileSize)) {
                    std::abort();
                }
            }
        }
    }
    fd_offer_complete(offer);
    fd_withdraw(offer);
    fd_reset();
    return 0;
}
