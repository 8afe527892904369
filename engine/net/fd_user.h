// The lobby's side of the file transfer: the creator's sending side of the game's map and every copy's
// receiving side, started when the lobby opens and freed when it closes, with the network ids of the
// lobby's players as the transfer's players.
#pragma once

#include <cstdint>

#include "net/fd.h"

// start_lobby_map_transfer: starts the receiving side (downloads to the data folder's "maps\download\",
// a present map looked for under the data folder's and the game folder's "maps\" and the extra maps
// folders) with pieces of piece_size bytes, and with send_current_map the sending side of the current map.
// False when either cannot start.
bool start_lobby_map_transfer(bool send_current_map, uint32_t piece_size);
// free_lobby_map_transfer: withdraws the sent map from its receivers and frees both sides.
void free_lobby_map_transfer();

// start_map_download: the receiving side with its own network id, the piece sender, the piece size, the
// download folder and the search folders (a list ended by null).
bool start_map_download(int own_id, FdSendRoutine sender, uint32_t piece_size, const char* download_folder,
                        const char* const* search_folders);
// open_map_upload: the sending side for the map; null on failure. The creator receives its own offer too.
FdOffer* open_map_upload(const char* map_path);
// The sending side while the lobby is open (null for none).
FdOffer* map_upload();
void     free_map_upload();
// The receivers of the map: bits of network ids.
void map_upload_add_receivers(uint64_t ids);
void map_upload_drop_receivers(uint64_t ids);
// map_upload_forget_player: a player left the lobby; it is no receiver, source or sender any more.
void map_upload_forget_player(int id);
// receive_map_piece: one transfer message from a player; false when it was not taken.
bool receive_map_piece(const uint8_t* data, int length, int sender);
// map_transfer_progress: the percentage of the map's bytes received over all running transfers (0 when
// nothing is to be received); false when any transfer has failed.
bool map_transfer_progress(int* percent);
// map_upload_finished: no sending side, or every receiver holds the map.
bool map_upload_finished();
