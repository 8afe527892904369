// The lobby's file transfer of maps and replays. The host offers a file to each player; a player that
// finds an identical file (same name, size and CRC-32) under its map folders takes that one, any other
// downloads it in chunks from the host or from any player that already holds it whole, checks it against
// the offered checksum and writes it into the download folder. The transfer only builds and reads small
// messages: the network layer carries them and hands each one to fd_receive.
//
// Peers are not trusted: every message's length and fields are checked before use, an offered size is
// capped before any buffer is made, an offered name never leaves the download folder, and a finished file
// is written through a temporary name so that a failed write loses nothing already there.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

inline constexpr int kFdPathRoom = 260;
inline constexpr int kFdNameRoom = 32;
// A chunk carries at most this many bytes, whatever room the network's messages leave.
inline constexpr uint32_t kFdChunkLimit = 128;
// The first chunks of a transfer are this small, and this many go out at once: a window that opens the
// stream before the acknowledgements pace it.
inline constexpr uint32_t kFdFirstChunk  = 8;
inline constexpr int      kFdFirstChunks = 8;
// The largest file offered or accepted. A peer's offer names any size up to 4 GB and the receiver makes a
// buffer of that size; maps and replays stay far below this.
inline constexpr uint32_t kFdMaxFileSize = 64u << 20;
// The bytes all downloads together may hold, so that many offers cannot add up to an unbounded amount.
inline constexpr uint64_t kFdMaxDownloadBytes = 256ull << 20;
// The map folders searched for a file already present: the data folder's, the game folder's and the
// extra maps folders.
inline constexpr int kFdMaxSearchFolders = 10;
// Hold bits cover every player slot of an extended game (0 to 64).
inline constexpr int kFdHoldSlots = 65;

// Message types (byte 0 of every message).
enum FdMessage : uint8_t {
    kFdReport   = 0,  // a receiver reports its download's state to the file's source
    kFdOffer    = 1,  // the source offers a file
    kFdSendTo   = 2,  // the source asks a holder to send the file to a target
    kFdWithdraw = 3,  // the source withdraws the file
    kFdChunk    = 4,  // a chunk of the file
    kFdAck      = 5,  // a receiver acknowledges chunks to their sender
    kFdRefuse   = 6,  // a receiver refuses a chunk that does not follow
};

// Download flags (and the states that peers report).
enum FdFlag : uint8_t {
    kFdExists    = 1,
    kFdSending   = 2,
    kFdReceiving = 4,
    kFdFailed    = 8,
    kFdOffered   = 16,  // a peer's state while it has not answered the offer
};

// send routine: one message to one player.
using FdSendRoutine = void (*)(const uint8_t* message, int length, int player);

using FdHoldBits = std::bitset<kFdHoldSlots>;

struct FdPeer {
    uint8_t  player = 0;
    uint8_t  state  = kFdOffered;
    uint32_t count  = 0;  // the bytes that player holds
};

// A file this player offers.
struct FdOffer {
    uint8_t             file_id = 0;
    FdHoldBits          hold;
    uint32_t            size              = 0;
    uint32_t            checksum          = 0;
    char                path[kFdPathRoom] = {};
    std::vector<FdPeer> peers;
};

// A file offered to this player.
struct FdDownload {
    uint8_t              file_id           = 0;
    uint8_t              source            = 0;
    uint32_t             size              = 0;
    uint32_t             checksum          = 0;
    char                 name[kFdNameRoom] = {};
    uint8_t              flags             = kFdExists;
    uint32_t             send_position     = 0;
    uint8_t              send_target       = 0;
    uint8_t              progress_target   = 0;
    uint32_t             held              = 0;
    std::vector<uint8_t> buffer;  // the file's size, zeroed
};

/*
==========
fd_init

Clears everything and stores the settings: the chunk budget is the largest message less the 9 bytes of a
chunk's head. search_folders is a list ended by null (kFdMaxSearchFolders at most are kept). False (and
nothing stored) when the message size leaves no room for a chunk, a folder does not fit or send is null.
==========
*/
bool fd_init(uint8_t local_player, FdSendRoutine send, uint32_t largest_message, const char* download_folder,
             const char* const* search_folders);

// fd_reset: frees all offers and downloads.
void fd_reset();

/*
==========
fd_offer_file

Makes an offer of the file; null when the file part of the name has 32 characters or more, the extension
is not transferable, the ids are exhausted, the file cannot be read, is empty or is larger than
kFdMaxFileSize. The offer lives until fd_withdraw or fd_reset.
==========
*/
FdOffer* fd_offer_file(const char* path);

// fd_add_player: adds the player once (state 16, count 0), clears its hold bit and sends it the offer.
void fd_add_player(FdOffer* offer, uint8_t player);
// fd_remove_player: the player leaves the offer (its hold bit cleared too).
void fd_remove_player(FdOffer* offer, uint8_t player);
// fd_withdraw: withdraws the offer from every player of it and frees it.
void fd_withdraw(FdOffer* offer);
void fd_set_hold(FdOffer* offer, const FdHoldBits& bits);
void fd_clear_hold(FdOffer* offer, const FdHoldBits& bits);
// fd_offer_complete: no hold bit set and every player of the offer holds the whole file.
bool fd_offer_complete(const FdOffer* offer);

// fd_receive: one transfer message from a player, dispatched by type; a message of another length than
// its type's, or of an unknown type, is ignored. False for an empty message.
bool fd_receive(const uint8_t* message, int length, uint8_t sender);

// fd_progress: the bytes held over all downloads as a percentage of their total size (0 when none); false
// when a download failed.
bool fd_progress(int* percent);

// fd_player_left: forgets the player as a source (its files are dropped), send target and progress target.
void fd_player_left(uint8_t player);

// is_transferable_file: the extension is "kxx", "kxm" or "rep", without regard to case.
bool is_transferable_file(const char* name);
// fd_file_info: the file's size and CRC-32 (started at 0xFFFFFFFF); false when it cannot be read or is
// larger than kFdMaxFileSize.
bool fd_file_info(const char* path, uint32_t* size, uint32_t* checksum);
// fd_file_matches: the file at path has the download's size and checksum.
bool fd_file_matches(const char* path, const FdDownload* download);

// What the lobby screens and tests look at.
const FdOffer*    fd_find_offer(uint8_t file_id);
const FdDownload* fd_find_download(uint8_t file_id, uint8_t source);
int               fd_download_count();
// fd_download_folder: where finished downloads are written (empty before fd_init).
const char* fd_download_folder();
