// Smacker movies: the classic cinematics, portraits and animated dialog buttons.
//
// A `SmackerMovie` reads one frame at a time from a Smacker file (or wraps a video file, port_moviewebm.h),
// decodes it into an 8-bit target with its palette, tells which rectangles changed, keeps the frame clock and
// streams the movie's sound tracks into the emulated sound device. The picture is 4 × 4 blocks coded with
// four Huffman trees of 16-bit values that carry a three-entry cache of recent values; the sound is plain or
// DPCM coded with byte trees.
//
// Every byte of the file is untrusted: frame offsets are summed in 64 bits, trees are capped (256 leaves for
// a byte tree, 65,539 for a word tree) so that a crafted file cannot grow them toward a gigabyte, sound rates
// outside 4 to 192 kHz and frames longer than 10 seconds leave the movie silent, and a frame that cannot be
// read marks the movie broken: it then plays on without pictures or sound, never crashing or waiting.
//
// The movie sound is serviced from a thread of our own every 75 ms (the classic multimedia timer): it only
// tries the lock and skips a run when the main thread holds it, and it runs at most every 10 ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {
struct SysFile;
}
class EmulatedSoundDevice;
struct WebmPlayer;

inline constexpr uint32_t kSmackerMaxSide        = 4096;
inline constexpr uint32_t kSmackerMaxFrames      = 1048576;
inline constexpr uint32_t kSmackerMaxTreeBytes   = 67108864;
inline constexpr uint32_t kSmackerMaxFrameBytes  = 67108864;
inline constexpr uint32_t kSmackerMaxSoundBytes  = 67108864;
inline constexpr uint32_t kSmackerHeaderBytes    = 104;
inline constexpr int      kSmackerTracks         = 7;
inline constexpr uint32_t kSmackerByteTreeLeaves = 256;
inline constexpr uint32_t kSmackerWordTreeLeaves = 65539;  // every 16-bit value and the three cache leaves
inline constexpr uint32_t kSmackerMinRate        = 4000;
inline constexpr uint32_t kSmackerMaxRate        = 192000;
inline constexpr uint64_t kSmackerMaxSoundFrame = 1000000;  // 10 s in 10 µs units: longer frames stay silent

// File flags.
inline constexpr uint32_t kSmackerRingFrame  = 0x1;
inline constexpr uint32_t kSmackerInterlaced = 0x2;
inline constexpr uint32_t kSmackerDoubled    = 0x4;
// Track descriptor bits.
inline constexpr uint32_t kSmackerTrackStereo     = 1u << 28;
inline constexpr uint32_t kSmackerTrack16Bit      = 1u << 29;
inline constexpr uint32_t kSmackerTrackPresent    = 1u << 30;
inline constexpr uint32_t kSmackerTrackCompressed = 1u << 31;

// Open flags.
inline constexpr uint32_t kSmkOpenTrack0     = 0x2000;  // << i for track i
inline constexpr uint32_t kSmkOpenAllTracks  = 0xFE000;
inline constexpr uint32_t kSmkOpenPan        = 0x20;
inline constexpr uint32_t kSmkOpenVolume     = 0x40;
inline constexpr uint32_t kSmkOpenLateFrames = 0x400;
inline constexpr uint32_t kSmkOpenForceRows  = 0x300000;
inline constexpr uint32_t kSmkOpenInterlace  = 0x100000;
inline constexpr uint32_t kSmkOpenDoubleRows = 0x200000;

// --- the file format ---------------------------------------------------------------------------------------

// Reads bits from the lowest bit of each byte upwards; past the end it gives 0 bits and stays there.
struct SmackerBits {
    const uint8_t* data     = nullptr;
    uint64_t       size     = 0;  // bits
    uint64_t       position = 0;
    bool           overrun  = false;  // a bit was asked for past the end (and read as 0)

    SmackerBits(const uint8_t* bytes, uint64_t length) : data(bytes), size(length * 8) {}
    uint32_t bit();
    uint32_t bits(int count);  // lowest bit first
};

struct SmackerNode {
    int32_t left  = -1;  // -1: a leaf
    int32_t right = -1;
    int32_t value = 0;
};

struct SmackerTree {
    std::vector<SmackerNode> nodes;
    int32_t                  escape[3] = {-1, -1, -1};  // the cache leaves; none without them
    uint32_t                 leaves    = 0;
};

// smacker_build_byte_tree: reads a byte tree; false when it has more than 256 leaves.
bool smacker_build_byte_tree(SmackerTree& tree, SmackerBits& bits, int depth);
// smacker_build_trees: reads one word tree with its byte trees and cache leaves; false when it is too big.
bool smacker_build_trees(SmackerTree& tree, SmackerBits& bits);
// smacker_byte_tree_decode: one value of a byte tree (0 for a tree without nodes).
uint32_t smacker_byte_tree_decode(const SmackerTree& tree, SmackerBits& bits);
// smacker_word_tree_decode: one value of a word tree, moving it into the recent-value cache.
uint32_t smacker_word_tree_decode(SmackerTree& tree, SmackerBits& bits);
// The cache leaves' values go back to 0 at the start of every frame's video data.
void smacker_reset_escapes(SmackerTree& tree);

// smacker_apply_palette: applies a palette chunk (its length byte first, `available` bytes of frame left)
// over `palette` (768 bytes, red first).
void smacker_apply_palette(uint8_t* palette, const uint8_t* chunk, uint64_t available);

// smacker_unpack_sound: decodes one compressed sound chunk into `out` (grown as needed); the length made,
// 0 for a chunk that claims the cap or more, more samples than its bits can hold, or runs out of bits.
uint32_t smacker_unpack_sound(const uint8_t* data, uint64_t length, std::vector<uint8_t>& out);

// The run lengths of the block-type values' bits 2 to 7.
uint32_t smacker_run_length(uint32_t index);

// --- the movie object --------------------------------------------------------------------------------------

struct SmackerSoundTrack;
struct SmackerMovie;

// Where a movie's bytes come from: a positioned read of `count` bytes; false on a failed or short read.
struct SmackerSource {
    bool (*read_at)(void* context, uint64_t offset, void* buffer, uint32_t count) = nullptr;
    void*    context                                                              = nullptr;
    uint64_t size = ~uint64_t{0};  // the bytes there are, when known: nothing larger is allocated
};

// smacker_open: reads the header, the frame tables and the trees from `base` on, reads frame 0 and makes the
// sound tracks; null on any failure (nothing is kept). The source must outlive the movie.
SmackerMovie* smacker_open(const SmackerSource& source, uint64_t base, uint32_t open_flags);
// The same over an open file of the file layer (not owned), from its current position.
SmackerMovie* smacker_open_file(plat::SysFile* file, uint32_t open_flags);
// The same over bytes in memory that the movie copies.
SmackerMovie* smacker_open_memory(const uint8_t* data, uint64_t size, uint32_t open_flags);
// smacker_close: releases the tracks, the tables, a wrapped video player and the movie; null is accepted.
void smacker_close(SmackerMovie* movie);

// smacker_to_buffer: the decoding target (memory + x + y × pitch; null memory: none).
void smacker_to_buffer(SmackerMovie* movie, uint32_t x, uint32_t y, uint32_t pitch, uint8_t* memory);
// smacker_do_frame: feeds the frame's sound, decodes the frame unless it is late; whether it was late.
bool smacker_do_frame(SmackerMovie* movie);
// smacker_next_frame: advances the frame index and reads that frame.
void smacker_next_frame(SmackerMovie* movie);
// smacker_wait: true while the current frame is not yet due.
bool smacker_wait(SmackerMovie* movie);
// smacker_next_rect: the next changed rectangle (x, y, width, height) in mode 0 (normal), 1 (all in one) or
// 2 (none); false when none is left.
bool smacker_next_rect(SmackerMovie* movie, int mode, uint32_t out[4]);

uint32_t           smacker_width(const SmackerMovie* movie);
uint32_t           smacker_height(const SmackerMovie* movie);   // doubled with a row mode
const uint8_t*     smacker_palette(const SmackerMovie* movie);  // 768 bytes
uint32_t           movie_frame_index(const SmackerMovie* movie);
uint64_t           movie_frame_duration(const SmackerMovie* movie);  // 10 µs units
bool               movie_palette_changed(const SmackerMovie* movie);
uint32_t           movie_frame_count(const SmackerMovie* movie);
bool               movie_broken(const SmackerMovie* movie);
int                movie_clock_track(const SmackerMovie* movie);
SmackerSoundTrack* movie_track(const SmackerMovie* movie, int index);
// What the last decoded sound chunk of a track held, for tests and tools.
const std::vector<uint8_t>& movie_sound_chunk(const SmackerMovie* movie);

// --- the movie sound ---------------------------------------------------------------------------------------

// smacker_sound_use_device: movie sound plays on this device (not owned); null lets it make its own.
void               smacker_sound_use_device(EmulatedSoundDevice* device);
SmackerSoundTrack* smacker_make_track(uint32_t rate, bool stereo, bool sixteen_bit, uint64_t frame_duration,
                                      uint32_t largest_chunk, uint32_t open_flags);
void               smacker_close_track(SmackerSoundTrack* track);
void               smacker_track_write(SmackerSoundTrack* track, const uint8_t* data, uint32_t length);
uint64_t           smacker_track_position(SmackerSoundTrack* track);
void               smacker_service_sound();
// How many tracks of all movies are open, and whether the service thread runs.
int  smacker_track_count();
bool smacker_sound_timer_running();
// Whether the movie sound made a device of its own that it still holds.
bool smacker_owns_device();

// The millisecond clock of frame timing and the sound service; tests give their own (null: the system's).
using MovieClock = uint64_t (*)();
void     smacker_set_clock(MovieClock clock);
uint64_t smacker_now_ms();
