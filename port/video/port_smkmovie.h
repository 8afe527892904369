// The inside of the movie object, shared by the Smacker decoder, the movie sound and the video-file form.
#pragma once

#include <cstdint>
#include <vector>

#include "port/video/port_smacker.h"

class EmulatedSoundBuffer;

enum SmackerTreeIndex { kTreeMonoMap = 0, kTreeMonoColours = 1, kTreeFull = 2, kTreeTypes = 3 };
inline constexpr uint32_t kRowsInterlaced = 2;
inline constexpr uint32_t kRowsDoubled    = 4;
inline constexpr uint64_t kNoDueTime      = ~uint64_t{0};

struct SmackerSoundTrack {
    SmackerSoundTrack*   next         = nullptr;
    EmulatedSoundBuffer* buffer       = nullptr;
    uint32_t             buffer_bytes = 0;
    uint32_t             buffer_flags = 0;
    // The ring of bytes fed but not yet in the device buffer.
    std::vector<uint8_t> ring;
    uint32_t             read_position    = 0;
    uint32_t             write_position   = 0;
    uint32_t             queued           = 0;
    uint32_t             rate             = 0;
    uint32_t             bytes_per_second = 0;
    bool                 sixteen_bit      = false;
    bool                 stereo           = false;
    uint32_t             largest_chunk    = 0;
    // Clock values in 1/1024 bytes, and the base in bytes.
    uint64_t bytes_per_frame = 0;
    uint64_t frame_clock     = 0;
    uint64_t lateness_limit  = 0;
    uint64_t clock_base      = 0;
    uint64_t total_fed       = 0;
    bool     no_data         = false;
    bool     draining        = false;
    bool     stopped         = true;
    // The device buffer.
    uint32_t write_cursor     = 0;
    uint64_t total_written    = 0;
    uint32_t free_bytes       = 0;
    uint32_t last_play        = 0;
    int64_t  end_marker       = -1;  // in total bytes written: where the real data ends
    uint64_t cache_value      = 0;
    uint64_t cache_time       = 0;
    uint64_t largest_reported = 0;
};

struct SmackerMovie {
    SmackerSource         source;
    std::vector<uint8_t>  memory;  // the file, for a movie opened from memory
    uint64_t              base       = 0;
    uint32_t              open_flags = 0;
    uint32_t              width = 0, height = 0, file_height = 0;
    uint32_t              frame_count                   = 0;
    uint32_t              row_mode                      = 0;
    uint64_t              frame_duration                = 0;
    uint32_t              file_flags                    = 0;
    uint32_t              largest_chunk[kSmackerTracks] = {};
    uint32_t              descriptor[kSmackerTracks]    = {};
    std::vector<uint32_t> frame_sizes;
    std::vector<uint8_t>  frame_types;
    std::vector<uint64_t> frame_offsets;
    uint32_t              frames_with_ring = 0;
    SmackerTree           trees[4];
    std::vector<uint8_t>  frame;  // the current frame's bytes and 8 zero bytes
    uint32_t              frame_size      = 0;
    uint32_t              index           = 0;
    int64_t               palette_taken   = -1;
    uint8_t               palette[768]    = {};
    bool                  palette_changed = false;
    bool                  broken          = false;
    // The target.
    uint8_t*             target   = nullptr;
    uint32_t             target_x = 0, target_y = 0, pitch = 0;
    std::vector<uint8_t> change_map;
    // Changed rectangles of the last decoded frame, made on the first ask.
    int                   rect_state = 0;  // 0 idle, 1 start, 2 handing out, 3 ended
    std::vector<uint32_t> rects;           // x, y, width, height each
    size_t                rect_next = 0;
    // The frame clock without sound.
    uint64_t due_time  = kNoDueTime;
    bool     frame_due = false;
    // Sound.
    SmackerSoundTrack*   tracks[kSmackerTracks] = {};
    int                  clock_track            = -1;
    bool                 clock_armed            = false;
    std::vector<uint8_t> sound_chunk;
    uint32_t             sound_chunk_length = 0;
    // A video file in place of the Smacker file.
    struct MovieVideo* video = nullptr;
};

// smacker_chunk_offset: the offset in the current frame of sound track i's chunk, or of the video for i = 7.
uint64_t smacker_chunk_offset(const SmackerMovie* movie, int i);
void     smacker_decode_frame(SmackerMovie* movie, const uint8_t* data, uint64_t length);
void     smacker_read_frame(SmackerMovie* movie);
// At a return to frame 0: when this movie's tracks are all that play and its clock track was fed, every one
// is stopped and rewound, its ring emptied and its clock values reset.
void smacker_rewind_tracks(SmackerMovie* movie);
// The movie sound's lock, for the clock values.
void smacker_sound_lock();
void smacker_sound_unlock();
