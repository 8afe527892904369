/*
 * Runs the lobby's map transfer on top of the fd routines, keeping only one piece of state of its
 * own: the pointer to the offer being sent. A start frees what ran before, starts the receiving
 * side and then, if asked, opens the offer; that order matters because starting the receiving side
 * clears the pointer. Player ids arrive as int or as mask bits and are narrowed to the byte the fd
 * routines take.
 */
#include "net/fd_user.h"

#include <string>
#include <vector>

#include "base/classic_files.h"
#include "map/mapload.h"
#include "net/net_lobby.h"
#include "net/net_slots.h"
#include "platform/files.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_start_hooks.h"
#include "port/data/port_kovelfile.h"

namespace {

// Null means nothing is being sent. Whoever changes the offer has to keep this in step, as the
// receiver functions go by it alone.
FdOffer* upload = nullptr;

void send_piece(const uint8_t* message, int length, int player) {
    send_map_piece(message, length, player);
}

}  // namespace

bool start_map_download(int own_id, FdSendRoutine sender, uint32_t piece_size, const char* download_folder,
                        const char* const* search_folders) {
    // This only forgets the offer without withdrawing it, so a caller that may have one open calls
    // free_map_upload first.
    upload = nullptr;
    if (own_id < 0 || own_id > 255) {
        fd_reset();
        return false;
    }
    return fd_init(static_cast<uint8_t>(own_id), sender, piece_size, download_folder, search_folders);
}

FdOffer* open_map_upload(const char* map_path) {
    char resolved[kMapPathRoom] = {};
    if (map_path == nullptr || !resolve_map_path(map_path, resolved, sizeof resolved)) {
        return nullptr;
    }
    upload = fd_offer_file(resolved);
    if (upload != nullptr) {
        fd_add_player(upload, static_cast<uint8_t>(local_network_id));
    }
    return upload;
}

FdOffer* map_upload() {
    return upload;
}

void free_map_upload() {
    if (upload != nullptr) {
        fd_withdraw(upload);
        upload = nullptr;
    }
}

bool start_lobby_map_transfer(bool send_current_map, uint32_t piece_size) {
    free_lobby_map_transfer();
    const std::string data               = plat::with_trailing_separator(get_data_folder());
    char              game[kMapPathRoom] = {};
    get_game_folder(game, sizeof game, 1);
    std::vector<std::string> folders = {data + "maps\\", std::string(game) + "maps\\"};
    for (const std::string& extra : maps_folders()) {
        if (!extra.empty()) {
            folders.push_back(plat::with_trailing_separator(extra));
        }
    }
    // The list borrows the strings' buffers, so it is built only once folders is complete: a later
    // push_back could move the strings and leave the pointers dangling.
    std::vector<const char*> list;
    for (const std::string& f : folders) {
        list.push_back(f.c_str());
    }
    list.push_back(nullptr);
    const std::string download = data + "maps\\download\\";
    if (!start_map_download(static_cast<int>(local_network_id), &send_piece, piece_size, download.c_str(),
                            list.data())) {
        return false;
    }
    // When the map cannot be offered the result is false, but the receiving side stays started
    // until free_lobby_map_transfer.
    return !send_current_map || open_map_upload(get_map_path(1)) != nullptr;
}

void free_lobby_map_transfer() {
    free_map_upload();
    fd_reset();
}

void map_upload_add_receivers(uint64_t ids) {
    // Bit n stands for network id n: 0x22 adds players 1 and 5.
    for (int id = 0; id < 64 && upload != nullptr; ++id) {
        if ((ids >> id & 1) != 0) {
            fd_add_player(upload, static_cast<uint8_t>(id));
        }
    }
}

void map_upload_drop_receivers(uint64_t ids) {
    for (int id = 0; id < 64 && upload != nullptr; ++id) {
        if ((ids >> id & 1) != 0) {
            fd_remove_player(upload, static_cast<uint8_t>(id));
        }
    }
}

void map_upload_forget_player(int id) {
    // Checked before the cast, since 300 would become 44 and drop another player.
    if (id < 0 || id > 255) {
        return;
    }
    if (upload != nullptr) {
        fd_remove_player(upload, static_cast<uint8_t>(id));
    }
    // Done without an offer too, because the player may matter to the receiving side.
    fd_player_left(static_cast<uint8_t>(id));
}

bool receive_map_piece(const uint8_t* data, int length, int sender) {
    if (sender < 0 || sender > 255) {
        return false;
    }
    return fd_receive(data, length, static_cast<uint8_t>(sender));
}

bool map_transfer_progress(int* percent) {
    return fd_progress(percent);
}

bool map_upload_finished() {
    return upload == nullptr || fd_offer_complete(upload);
}
