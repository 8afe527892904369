// The video interface the classic engine plays every moving picture through: cinematics on the screen,
// portraits and animated dialog controls in small buffers.
//
// A caller opens a movie by name with play flags and gets a handle; it then asks for the next frame as often
// as it likes (a frame shows when it is due) until the answer is 0, and closes the handle. Behind the handle
// one movie object plays a Smacker file or a video file standing in for it (a ".webm", ".mkv", ".mp4",
// ".m4v" or ".mov" of the same name: first with VANTRELL_WEBM_FIRST, otherwise only when the Smacker file is
// missing). The interface fits the picture into its target, sends the movie's palette to the display (only
// the halves the movie uses), doubles small pictures with optional smoothing through a blend table, lowers
// the smoothing when frames come late, and starts the subtitles of full-screen movies.
//
// Full-screen movies from video files show through the GPU presenter's video overlay when it runs; otherwise
// the screen path draws into the 8-bit screen buffer and its palette.
#pragma once

#include <cstdint>

class EmulatedSoundDevice;
struct VideoHandle;

// Play flags.
inline constexpr uint32_t kVideoBothRows    = 0x1;
inline constexpr uint32_t kVideoSmooth      = 0x2;
inline constexpr uint32_t kVideoFields      = 0x4;
inline constexpr uint32_t kVideoModeRows    = 0x8;
inline constexpr uint32_t kVideoCentreX     = 0x100;
inline constexpr uint32_t kVideoDouble      = 0x200;
inline constexpr uint32_t kVideoModeDouble  = 0x800;
inline constexpr uint32_t kVideoFileHandle  = 0x10000;
inline constexpr uint32_t kVideoLoop        = 0x40000;
inline constexpr uint32_t kVideoCentreY     = 0x80000;
inline constexpr uint32_t kVideoKeepPalette = 0x100000;
inline constexpr uint32_t kVideoClear       = 0x200000;
inline constexpr uint32_t kVideoLateFrames  = 0x400000;
inline constexpr uint32_t kVideoHalves      = 0x800000;
inline constexpr uint32_t kVideoNoSound     = 0x1000000;
inline constexpr uint32_t kVideoPan         = 0x2000000;
inline constexpr uint32_t kVideoVolume      = 0x4000000;
inline constexpr uint32_t kVideoScreen      = 0x10000000;
inline constexpr uint32_t kVideoBuffer      = 0x20000000;
inline constexpr uint32_t kVideoDefaultMode = 0x203;  // doubling, both rows, smoothing
inline constexpr uint32_t kVideoModeValid   = 0x100;

// The range of palette entries a movie may set: its own size (12), the first entry and the count.
struct VideoPaletteRange {
    uint32_t size;
    uint32_t first;
    uint32_t count;
};

// kovel_video_initialize: movie sound plays on this device (may be null). Returns 1.
int kovel_video_initialize(EmulatedSoundDevice* sound_device);
/*
 kovel_video_play_begin: opens a movie. `name` is a game file name (".smk"), or with kVideoFileHandle an open
 plat::SysFile* of a Smacker file. `buffer` is the caller's 8-bit target (with kVideoBuffer), `rect` four
 values of which x and y place the movie in it, `size` its width and height. Returns 1 with the handle, or
 0 with none (the invalid-parameter error for bad arguments).
*/
int kovel_video_play_begin(const void* name, uint8_t* buffer, const int32_t* rect, const uint32_t* size,
                           const VideoPaletteRange* palette_range, uint32_t flags, VideoHandle** out_handle);
// Shows the next frame when it is due (at once with force). 1 while the movie plays, 0 when the handle is
// not open or the movie ended (the handle is then closed). out_status: 1 when a frame was drawn in time.
int kovel_video_play_continue(VideoHandle* handle, int force, int* out_status);
// Closes an open handle: 1, or 0 for one that is not open (null sets the invalid-parameter error).
int kovel_video_play_end(VideoHandle* handle);
// Closes every open handle; the sound shut-down calls it. Returns 1.
int  kovel_video_destroy_all();
int  kovel_video_get_size(VideoHandle* handle, uint32_t* out_width, uint32_t* out_height, uint32_t* out_bits);
bool kovel_video_get_frame_info(VideoHandle* handle, const char** out_name, uint32_t* out_frame,
                                uint64_t* out_duration);

// --- for tests and tools --------------------------------------------------------------------------------
// The open handles, and what one of them decided at its open.
int open_video_count();
struct VideoPlacement {
    uint32_t flags;  // the working play flags
    bool     double_rows, interpolate_rows, overlay;
    uint32_t top_offset;
    uint32_t fit_x, fit_y, fit_width, fit_height;  // 0 × 0 when the picture is not scaled down
    uint32_t overlay_width, overlay_height;
    char     found_name[260];
};
bool video_placement(const VideoHandle* handle, VideoPlacement* out);
// The size the presenter's overlay shows a W × H video at: doubled while that fits 640 × 480.
void video_overlay_size(uint32_t width, uint32_t height, uint32_t* out_width, uint32_t* out_height);
// Forgets the cached VANTRELL_WEBM_FIRST switch (tests set and clear it).
void reset_video_webm_first();
// The blend table over the entries first..last of a palette (768 bytes): 65,536 bytes.
void build_video_blend_table(const uint8_t* palette, uint32_t first, uint32_t last, uint8_t* table);
// The palette source of video files that keep the game's palette: the engine's colours, or the display's
// when those are all black.
void game_palette_rgb(uint8_t* out);
