/*
 * Plays movies frame by frame to one of three targets: the game's 8-bit screen, a buffer of the
 * caller's, or the presenter's overlay. Starting a movie finds and opens its file, settles
 * scaling, doubling and centring once, and links a handle into a list. Each continue call then
 * waits for the next frame's time, sends changed colours, decodes, draws and steps on, and it
 * closes the handle after the last frame. The list, the palette last taken from a movie and the
 * colours last sent to the display are shared state behind vs(). Handles from callers are looked
 * up in that list before they are used.
 */
#include "port/video/port_kovelvid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/sound/sound_events.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "platform/file_handle.h"
#include "port/base/port_error.h"
#include "port/base/port_registry.h"
#include "port/data/port_kovelfile.h"
#include "port/svc/svc_moddata.h"
#include "port/svc/svc_presenter.h"
#include "port/video/port_moviewebm.h"
#include "port/video/port_smacker.h"
#include "port/video/port_subtitles.h"
#include "port/video/port_video_overlay.h"
#include "port/video/port_webmplayer.h"
#include "port/window/port_present.h"

namespace {

constexpr uint32_t kErrorInvalidParameter = 87;
constexpr size_t   kNameRoom              = 260;
// A mod's video is read whole; anything larger than this is not a cinematic but a mistake or an attack.
constexpr uint32_t kMaxVideoFileBytes = 1u << 30;

}  // namespace

// One open movie. The list in VideoState owns it and close_handle is what frees it. The placement
// fields are worked out in kovel_video_play_begin; later calls change only the frame's state, the
// blend table and the quality flags.
struct VideoHandle {
    VideoHandle*          next  = nullptr;
    plat::SysFile*        file  = nullptr;  // a Smacker file opened here
    SmackerMovie*         movie = nullptr;
    // The decoded picture at its own size while doubling is on. With interpolate_rows each row is
    // at least twice the movie's width, and the right half holds the in-between row that follows
    // it.
    std::vector<uint8_t>  double_buffer;
    uint32_t              double_pitch = 0;
    uint32_t              top_offset   = 0;
    // The caller's memory, not freed here; null means the screen is the target, and the drawing
    // code tests just that.
    uint8_t*              buffer       = nullptr;
    int32_t               rect[4]      = {};
    bool                  rect_given   = false;
    uint32_t              target_width = 0, target_height = 0;
    uint32_t              flags       = 0;
    bool                  double_rows = false, interpolate_rows = false;
    // The parity, 0 or 1, of the target rows drawn this time when kVideoFields is in force.
    uint32_t              field = 0;
    std::vector<uint32_t> regions[2];  // this frame's and the last frame's changed rectangles
    std::vector<uint8_t>  blend;       // 256 × 256, made on first use
    // The default range is entries 1 to 254, so 0 and 255 stay the black and white that the start
    // of play sets.
    uint32_t              palette_first = 1, palette_count = 254;
    char                  name[kNameRoom] = {};
    // The full-size decoded picture when the movie is larger than its target. Being empty is
    // itself the sign that no shrinking is needed.
    std::vector<uint8_t>  fit_buffer;
    uint32_t              fit_x = 0, fit_y = 0, fit_width = 0, fit_height = 0;
    bool                  overlay       = false;
    uint32_t              overlay_width = 0, overlay_height = 0;
    // The file a search settled on, where it differs from the plain name; empty when the movie was
    // opened under the name asked for or from a file handle.
    char                  found_name[kNameRoom] = {};
};

namespace {

// State shared by all the movies. Since palette is a single copy, it holds the colours of
// whichever movie took its palette last, and must be sent in the same call that took it.
struct VideoState {
    VideoHandle*      head         = nullptr;
    KovelPaletteEntry palette[256] = {};
    VideoHandle*      subtitled    = nullptr;
    bool              initialised  = false;
    // -1 until the environment has been read, then 0 or 1.
    int               webm_first   = -1;
    uint8_t           display[768] = {};  // what movies last sent to the display
};

VideoState& vs() {
    static VideoState s;
    return s;
}

// --- the screen, until the presenter takes it over
// ----------------------------------------------------------

void screen_get_size(uint32_t* width, uint32_t* height) {
    *width  = screen_bitmap.width;
    *height = screen_bitmap.height;
}

// The GPU presenter's overlay, when it runs with its video pipelines; else movies draw into the screen.
bool presenter_has_video_overlay() {
    return video_overlay_ready();
}

// A decoded picture (or none, which ends the overlay) handed to the presenter for its next present.
void presenter_show_video(const YuvPicture* picture, uint32_t width, uint32_t height) {
    show_video_picture(picture, width, height);
}

void screen_clear_all() {
    if (screen_bitmap.data != nullptr) {
        std::memset(screen_bitmap.data, 0, size_t{screen_bitmap.width} * screen_bitmap.height);
    }
    mark_whole_screen_dirty();
}

// The screen holds one byte per pixel, so its pitch is its width. False means there is no screen
// memory and the address must not be used.
bool screen_video_frame(uint8_t** address, uint32_t* pitch) {
    *address = screen_bitmap.data;
    *pitch   = screen_bitmap.width;
    mark_whole_screen_dirty();
    return screen_bitmap.data != nullptr;
}

void screen_present_changes() {
    mark_whole_screen_dirty();
    present_frame();
}

// The entries pointer is the first colour to send, not entry 0. A range that runs past 256 is
// refused whole; comparing count with 256 - first keeps the test from overflowing. The copy in
// display is taken before gamma, so game_palette_rgb can hand back plain colours.
void display_set_palette_entries(const KovelPaletteEntry* entries, uint32_t first, uint32_t count) {
    if (first > 256 || count > 256 - first || count == 0) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        vs().display[(first + i) * 3]     = entries[i].red;
        vs().display[(first + i) * 3 + 1] = entries[i].green;
        vs().display[(first + i) * 3 + 2] = entries[i].blue;
    }
    set_palette_with_gamma(entries, static_cast<int>(first), static_cast<int>(count));
}

// --- choosing the file ------------------------------------------------------------------------------------

bool webm_first() {
    VideoState& s = vs();
    if (s.webm_first < 0) {
        const char* v = std::getenv("VANTRELL_WEBM_FIRST");
        s.webm_first  = v != nullptr && std::strtol(v, nullptr, 10) != 0 ? 1 : 0;
    }
    return s.webm_first != 0;
}

// The target needs kNameRoom bytes; a longer name is cut to 259 characters and still ends in a
// zero.
void copy_name(char* to, const char* from) {
    std::snprintf(to, kNameRoom, "%s", from);
}

// The overlay takes YUV pictures, everything else 8-bit indexes. With kVideoKeepPalette the
// movie's own colours are never sent, so game_palette_rgb is passed along to supply the colours
// already in use.
SmackerMovie* make_video_movie(const uint8_t* data, uint64_t size, uint32_t open_flags, uint32_t play_flags,
                               bool overlay) {
    if (overlay) {
        return movie_from_webm_overlay(data, size, open_flags);
    }
    return movie_from_webm_8bit(data, size, open_flags,
                                (play_flags & kVideoKeepPalette) != 0 ? &game_palette_rgb : nullptr);
}

bool ends_with_smk(const std::string& name) {
    if (name.size() < 4) {
        return false;
    }
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) {
        // The cast to unsigned char matters: tolower is undefined for negative values, which plain
        // char can give for bytes above 127.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return tail == ".smk";
}

// Swaps the ending of a .smk name for each alternative in turn, so "intro.smk" is tried as "intro"
// plus the extension. The first file that both loads and makes a movie wins; one that loads but
// does not play just moves the search on. Other names give null at once.
SmackerMovie* find_movie_alternative(const char* name, uint32_t open_flags, uint32_t play_flags, bool overlay,
                                     char* found_name) {
    const std::string n = name;
    if (!ends_with_smk(n)) {
        return nullptr;
    }
    for (const char* const* ext = video_alternative_extensions(); *ext != nullptr; ++ext) {
        const std::string alternative = n.substr(0, n.size() - 4) + *ext;
        void*             block       = nullptr;
        uint32_t          size        = 0;
        if (kovel_file_load_ex(nullptr, alternative.c_str(), &block, &size, 0, 0, nullptr) == 0) {
            continue;
        }
        SmackerMovie* movie =
            make_video_movie(static_cast<const uint8_t*>(block), size, open_flags, play_flags, overlay);
        // The file's bytes go away here whether or not a movie came of them, so a movie must not
        // depend on this block afterwards.
        kovel_file_unload(block);
        if (movie != nullptr) {
            copy_name(found_name, alternative.c_str());
            return movie;
        }
    }
    return nullptr;
}

// Looks for a mod's replacement and has three outcomes. A video file comes back as a finished
// movie; a .smk comes back as null with *out_file open, for the caller to play; null with
// *out_file untouched means nothing was found and the caller goes on searching.
SmackerMovie* find_movie_file(const char* name, uint32_t open_flags, uint32_t play_flags, bool overlay,
                              plat::SysFile** out_file, char* found_name) {
    char path[kNameRoom];
    if (find_mod_movie(name, path, sizeof path)) {
        const std::string p = path;
        if (ends_with_smk(p)) {
            void* file = nullptr;
            if (kovel_file_open_ex(nullptr, path, KOVEL_OPEN_LOOSE | KOVEL_OPEN_SYSTEM_HANDLE, &file) != 0) {
                *out_file = static_cast<plat::SysFile*>(file);
                copy_name(found_name, path);
            }
            return nullptr;
        }
        KovelFile* file = nullptr;
        if (kovel_file_open_ex(nullptr, path, KOVEL_OPEN_LOOSE, reinterpret_cast<void**>(&file)) != 0) {
            const uint32_t size  = kovel_file_size(file, nullptr);
            SmackerMovie*  movie = nullptr;
            // An empty file, a size that cannot be told (0xFFFFFFFF) and one above the cap are
            // skipped before any memory is claimed. A short read below counts as a failure too.
            if (size != 0 && size != 0xFFFFFFFFu && size <= kMaxVideoFileBytes) {
                std::vector<uint8_t> bytes(size);
                uint32_t             got = 0;
                if (kovel_file_read(file, bytes.data(), size, &got, nullptr) != 0 && got == size) {
                    movie = make_video_movie(bytes.data(), size, open_flags, play_flags, overlay);
                }
            }
            kovel_file_close(file);
            if (movie != nullptr) {
                copy_name(found_name, path);
                return movie;
            }
        }
    }
    // The later edition's replacement videos exist only for the overlay, which the presenter does not offer
    // yet; nothing more is searched.
    return nullptr;
}

// Translates play flags to open flags. Sound is on unless kVideoNoSound is given, while pan,
// volume and late frames must be asked for.
uint32_t open_flags_of(uint32_t play) {
    uint32_t open = 0x1000;
    if ((play & kVideoNoSound) == 0) {
        open |= kSmkOpenAllTracks;
    }
    open |= (play & kVideoPan) != 0 ? kSmkOpenPan : 0;
    open |= (play & kVideoVolume) != 0 ? kSmkOpenVolume : 0;
    open |= (play & kVideoLateFrames) != 0 ? kSmkOpenLateFrames : 0;
    return open;
}

// Compares addresses without looking inside the handle, so a pointer to a movie already closed may
// be passed. Null gives false.
bool is_open(const VideoHandle* handle) {
    for (const VideoHandle* h = vs().head; h != nullptr; h = h->next) {
        if (h == handle) {
            return true;
        }
    }
    return false;
}

// Also serves a start that failed halfway, so the movie or the file may not be there yet. The
// pointer is dead afterwards.
void close_handle(VideoHandle* h) {
    VideoState& s = vs();
    // Only the movie that owns the subtitles clears them; closing another one leaves them running.
    if (s.subtitled == h) {
        clear_cinematic_subtitles();
        s.subtitled = nullptr;
    }
    if (h->overlay) {
        presenter_show_video(nullptr, 0, 0);
    }
    // The movie was opened on this file, so it has to go before the file is closed.
    smacker_close(h->movie);
    if (h->file != nullptr) {
        plat::close_file(h->file);
    }
    // Walking the links rather than the handles lets the head be unlinked in the same way as the
    // others.
    for (VideoHandle** p = &s.head; *p != nullptr; p = &(*p)->next) {
        if (*p == h) {
            *p = h->next;
            break;
        }
    }
    delete h;
}

// --- palettes and the blend table --------------------------------------------------------------------------

// The 26 neighbours of a grid cell, nearest first.
constexpr int8_t kNeighbours[26][3] = {
    {-1, 0, 0},  {0, -1, 0}, {0, 0, -1}, {1, 0, 0},    {0, 1, 0},   {0, 0, 1},   {-1, 1, 0},
    {-1, 0, 1},  {1, -1, 0}, {0, -1, 1}, {1, 0, -1},   {0, 1, -1},  {-1, -1, 0}, {-1, 0, -1},
    {0, -1, -1}, {1, 1, 0},  {1, 0, 1},  {0, 1, 1},    {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1},
    {1, 1, -1},  {1, -1, 1}, {-1, 1, 1}, {-1, -1, -1}, {1, 1, 1}};

// Sorts a colour into an 18 x 18 x 18 grid, 16 steps per channel with an empty border around them.
// Black lands in cell 324 + 18 + 1 = 343 and white in 5488 + 343 = 5831, the last cell. The border
// is why a neighbour one step off in each channel still has an index inside the grid.
int cell_of(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<int>(((r >> 4) + 1) * 18 * 18 + ((g >> 4) + 1) * 18 + ((b >> 4) + 1));
}

// Fills table[a * 256 + b] with the entry whose colour is close to the average of a and b, for
// pairs inside first..last. Both orders of a pair get the same answer and a pair of equals gives
// itself. The grid spares measuring every entry for each pair. Last may be 255 at most, and cells
// of the table outside the range are left as they were.
void blend_range(const uint8_t* palette, uint32_t first, uint32_t last, uint8_t* table) {
    std::vector<std::vector<uint8_t>> cells(18 * 18 * 18);
    for (uint32_t e = first; e <= last; ++e) {
        // In a run of equal colours only the first index is entered. Just the entry before is
        // compared, so equal colours that lie apart both stay.
        if (e > first && std::memcmp(palette + e * 3, palette + (e - 1) * 3, 3) == 0) {
            continue;
        }
        auto& cell =
            cells[static_cast<size_t>(cell_of(palette[e * 3], palette[e * 3 + 1], palette[e * 3 + 2]))];
        cell.insert(cell.begin(), static_cast<uint8_t>(e));  // later entries ahead of earlier ones
    }
    auto distance = [&](uint32_t e, int r, int g, int b) {
        const int dr = palette[e * 3] - r, dg = palette[e * 3 + 1] - g, db = palette[e * 3 + 2] - b;
        return dr * dr + dg * dg + db * db;
    };
    for (uint32_t a = first; a <= last; ++a) {
        table[a * 256 + a] = static_cast<uint8_t>(a);
        for (uint32_t b = a + 1; b <= last; ++b) {
            const int r  = (palette[a * 3] + palette[b * 3]) / 2,
                      g  = (palette[a * 3 + 1] + palette[b * 3 + 1]) / 2,
                      bl = (palette[a * 3 + 2] + palette[b * 3 + 2]) / 2;
            const int home =
                cell_of(static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(bl));
            int  best = -1, best_d = 0;
            // Keeps the best found so far across calls, so several cells can be searched one after
            // another. On a tie the entry met first stays, which inside a cell is the later
            // palette index.
            auto search = [&](int cell) {
                for (uint8_t e : cells[static_cast<size_t>(cell)]) {
                    const int d = distance(e, r, g, bl);
                    if (best < 0 || d < best_d) {
                        best   = e;
                        best_d = d;
                    }
                }
            };
            const auto& own = cells[static_cast<size_t>(home)];
            // A lone entry in the average's own cell is taken without measuring: it is less than
            // 16 off in each channel.
            if (own.size() == 1) {
                best = own[0];
            } else if (!own.empty()) {
                search(home);
            } else {
                // With an empty home cell the neighbours are tried nearest first. The search ends
                // early at a squared distance of 768, which is 3 x 16 x 16, or 16 off in each
                // channel; otherwise the best of all 26 cells is kept.
                for (const auto& n : kNeighbours) {
                    search(home + n[0] * 18 * 18 + n[1] * 18 + n[2]);
                    if (best >= 0 && best_d <= 768) {
                        break;
                    }
                }
            }
            // When even the neighbours are empty, the lower index of the pair is used. Black at 0
            // and white at 255 average to 127; if no entry lies near that grey, both orders give
            // 0.
            const uint8_t v    = static_cast<uint8_t>(best >= 0 ? best : static_cast<int>(a));
            table[a * 256 + b] = v;
            table[b * 256 + a] = v;
        }
    }
}

// Copies the movie's palette to the shared state, works out which part the display needs, and
// rebuilds the blend table for smoothing. The caller sends the range, because the right moment
// depends on how the frame is drawn.
void take_palette(VideoHandle& h, uint32_t* send_first, uint32_t* send_count) {
    VideoState&    s = vs();
    const uint8_t* p = smacker_palette(h.movie);
    for (int e = 0; e < 256; ++e) {
        s.palette[e] = {p[e * 3], p[e * 3 + 1], p[e * 3 + 2], 0};
    }
    auto differs = [&](int e, int from) { return std::memcmp(p + e * 3, p + from * 3, 3) != 0; };
    // The palette is treated as two halves. A half whose inner entries (1 to 126, or 129 to 254)
    // are all one colour counts as unused and is not sent.
    bool lower = false, upper = false;
    for (int e = 2; e <= 126 && !lower; ++e) {
        lower = differs(e, 1);
    }
    for (int e = 130; e <= 254 && !upper; ++e) {
        upper = differs(e, 129);
    }
    // With the default range of 1 to 254, a movie that uses just the lower half sends 1 to 127,
    // one that uses just the upper half sends 128 to 254, and one that uses neither sends nothing,
    // as first and end meet at 128.
    uint32_t first = h.palette_first;
    uint32_t end   = h.palette_first + h.palette_count;
    if (!lower) {
        first = std::max<uint32_t>(first, 128);
    }
    if (!upper) {
        end = std::min<uint32_t>(end, 128);
    }
    *send_first = first;
    *send_count = end > first ? end - first : 0;
    // The screen holds indexes, so the old picture would turn up in the new colours; it is blanked
    // before they are sent.
    if ((h.flags & kVideoClear) != 0 && (h.flags & kVideoHalves) == 0) {
        screen_clear_all();
    }
    if ((h.flags & kVideoDouble) != 0 && (h.flags & kVideoBothRows) == 0) {
        // Only every second row shows: the colours are brightened to make up for the dark rows between.
        for (KovelPaletteEntry& e : s.palette) {
            // Black stays black and middle tones gain most: 64 becomes 84 and 128 becomes 147. The
            // half tests above read the movie's own colours, so this does not affect them.
            for (uint8_t* c : {&e.red, &e.green, &e.blue}) {
                *c = static_cast<uint8_t>(std::min(255.0, std::trunc(256.0 * std::pow(*c / 256.0, 0.8))));
            }
        }
    }
    // Entries 0 and 255 are set to black and white first, and the brightened colours are used, so
    // that the averages are made from the colours meant for the display.
    if ((h.flags & kVideoSmooth) != 0) {
        s.palette[0]   = {0, 0, 0, 0};
        s.palette[255] = {255, 255, 255, 0};
        uint8_t rgb[768];
        for (int e = 0; e < 256; ++e) {
            rgb[e * 3]     = s.palette[e].red;
            rgb[e * 3 + 1] = s.palette[e].green;
            rgb[e * 3 + 2] = s.palette[e].blue;
        }
        // The table starts with each pair giving its first pixel. Pairs that no blend_range call
        // covers, such as one from each half, therefore draw unsmoothed instead of as index 0.
        h.blend.assign(65536, 0);
        for (uint32_t a = 0; a < 256; ++a) {
            for (uint32_t b = 0; b < 256; ++b) {
                h.blend[a * 256 + b] = static_cast<uint8_t>(a);
            }
        }
        // With kVideoHalves each half is blended by itself, so an average never picks an index
        // from the other half.
        if ((h.flags & kVideoHalves) != 0) {
            if (lower) {
                blend_range(rgb, 0, 127, h.blend.data());
            }
            if (upper) {
                blend_range(rgb, 128, 255, h.blend.data());
            }
        } else {
            blend_range(rgb, 0, 255, h.blend.data());
        }
    }
}

void send_palette(uint32_t first, uint32_t count) {
    if (count != 0) {
        display_set_palette_entries(vs().palette + first, first, count);
    }
}

// --- drawing --------------------------------------------------------------------------------------------

bool target_address(VideoHandle& h, uint8_t** address, uint32_t* pitch) {
    if (h.buffer != nullptr) {
        *address = h.buffer + uint64_t{static_cast<uint32_t>(h.rect[1])} * h.target_width +
                   static_cast<uint32_t>(h.rect[0]);
        *pitch = h.target_width;
        return true;
    }
    uint8_t* frame = nullptr;
    if (!screen_video_frame(&frame, pitch)) {
        return false;
    }
    *address         = frame + uint64_t{h.top_offset} * *pitch;
    const uint32_t w = smacker_width(h.movie);
    if (!h.rect_given && h.fit_buffer.empty() && (h.flags & kVideoCentreX) != 0) {
        // Centring uses at most the first 640 pixels of a row: a movie 320 wide moves 160 to the
        // right. A shrunk movie is left out, because draw_plain adds its own fit_x.
        const uint32_t room = std::min<uint32_t>(*pitch, 640);
        if (w < room) {
            *address += (room - w) / 2;
        }
    }
    return true;
}

// Draws a frame that is not doubled, either decoded straight into the target or shrunk from
// fit_buffer.
void draw_plain(VideoHandle& h, bool* late) {
    uint8_t* target = nullptr;
    uint32_t pitch  = 0;
    // The frame is decoded even without a target, so the movie keeps its pace and its lateness is
    // still reported.
    if (!target_address(h, &target, &pitch)) {
        *late = smacker_do_frame(h.movie);
        return;
    }
    const uint32_t w = smacker_width(h.movie), ht = smacker_height(h.movie);
    if (h.fit_buffer.empty()) {
        // The target has to be named before the frame is decoded into it, and it is named again
        // each time because the screen's address may change. For fit_buffer it was set once when
        // the movie was opened.
        smacker_to_buffer(h.movie, 0, 0, pitch, target);
        *late = smacker_do_frame(h.movie);
    } else {
        *late = smacker_do_frame(h.movie);
        // Shrinks by picking the nearest earlier row and column. From 600 rows to 480, target row
        // 3 takes source row 3 and row 4 takes row 5, so source row 4 is dropped.
        for (uint32_t i = 0; i < h.fit_height; ++i) {
            const uint8_t* from = h.fit_buffer.data() + uint64_t{ht * i / h.fit_height} * w;
            uint8_t*       to   = target + uint64_t{h.fit_y + i} * pitch + h.fit_x;
            for (uint32_t j = 0; j < h.fit_width; ++j) {
                to[j] = from[uint64_t{w} * j / h.fit_width];
            }
        }
    }
    // A caller's buffer is the caller's to show; only the screen is presented here.
    if (h.buffer == nullptr) {
        screen_present_changes();
    }
}

// Copies the changed rectangles of double_buffer to the target at twice the width, and at twice
// the height when double_rows is set. It relies on the frame having been decoded already, as
// kovel_video_play_continue does.
void draw_doubled(VideoHandle& h) {
    uint8_t* target = nullptr;
    uint32_t pitch  = 0;
    if (!target_address(h, &target, &pitch)) {
        return;
    }
    const uint32_t w = smacker_width(h.movie), ht = smacker_height(h.movie);
    const bool     fields = (h.flags & kVideoFields) != 0 && (h.flags & kVideoBothRows) != 0;
    // The previous frame's rectangles move to the second list and the first is filled anew, four
    // numbers each: left, top, width and height.
    std::swap(h.regions[0], h.regions[1]);
    h.regions[0].clear();
    uint32_t r[4];
    while (smacker_next_rect(h.movie, 0, r)) {
        h.regions[0].insert(h.regions[0].end(), r, r + 4);
    }
    std::vector<uint32_t> rects = h.regions[0];
    if (fields) {
        // This frame draws one field; the other field's rows still show the last frame's changes.
        h.field ^= 1;
        rects.insert(rects.end(), h.regions[1].begin(), h.regions[1].end());
    }
    const uint8_t* blend  = h.blend.empty() ? nullptr : h.blend.data();
    const bool     smooth = (h.flags & kVideoSmooth) != 0 && blend != nullptr;
    const uint8_t* src    = h.double_buffer.data();
    const uint32_t sp     = h.double_pitch;
    for (size_t k = 0; k < rects.size(); k += 4) {
        const uint32_t x0 = rects[k], y0 = rects[k + 1];
        const uint32_t x1 = std::min(w, x0 + rects[k + 2]), y1 = std::min(ht, y0 + rects[k + 3]);
        // Clipping to the picture can leave x1 below x0 for a rectangle outside it; those and
        // slivers under two pixels are passed over.
        if (x1 < x0 + 2 || y1 < y0 + 2) {
            continue;
        }
        const bool interpolate = h.interpolate_rows && blend != nullptr;
        if (interpolate) {
            // The row between y - 1 and y goes to the right half of row y - 1; the row below the rectangle
            // is done too, since its in-between row leans on the rectangle's last row.
            for (uint32_t y = std::max<uint32_t>(y0, 1); y < std::min(ht, y1 + 1); ++y) {
                const uint8_t* above = src + uint64_t{y - 1} * sp;
                const uint8_t* row   = src + uint64_t{y} * sp;
                // The right half starts w bytes into the row, and double_pitch was made at least 2
                // * w for this. Dropping const is allowed since the memory is the handle's own
                // vector.
                uint8_t*       mid   = const_cast<uint8_t*>(above) + w;
                for (uint32_t x = x0; x < x1; ++x) {
                    mid[x] = blend[above[x] * 256u + row[x]];
                }
            }
        }
        // Writes one source row at double width. With smoothing, pixels 5 and 9 become 5, 5, the
        // blend of 5 and 9, then 9; the rectangle's first pixel has no left neighbour here and is
        // simply repeated. In field mode, rows of the other parity are left alone.
        auto put_row = [&](const uint8_t* from, uint32_t target_row) {
            if (fields && (target_row & 1) != h.field) {
                return;
            }
            uint8_t* to = target + uint64_t{target_row} * pitch;
            for (uint32_t x = x0; x < x1; ++x) {
                const uint8_t p = from[x];
                to[2 * x]       = smooth && x > x0 ? blend[from[x - 1] * 256u + p] : p;
                to[2 * x + 1]   = p;
            }
        };
        for (uint32_t y = y0; y < y1; ++y) {
            const uint8_t* row = src + uint64_t{y} * sp;
            if (!h.double_rows) {
                put_row(row, y);
                continue;
            }
            // Source row y goes to target row 2 * y. Without kVideoBothRows the odd rows are not
            // drawn at all, which is what the brighter palette makes up for.
            put_row(row, 2 * y);
            if ((h.flags & kVideoBothRows) == 0) {
                continue;
            }
            // The odd row takes the in-between row from the right half. The picture's last row has
            // no row after it and is repeated.
            if (interpolate && y + 1 < ht) {
                put_row(row + w, 2 * y + 1);
            } else {
                put_row(row, 2 * y + 1);
            }
        }
        // The in-between row above the rectangle depends on the rectangle's first row, so it is
        // redrawn as well: for y0 = 10 the right half of source row 9 goes to target row 19.
        if (h.double_rows && interpolate && y0 > 0 && (h.flags & kVideoBothRows) != 0) {
            put_row(src + uint64_t{y0 - 1} * sp + w, 2 * y0 - 1);
        }
    }
    if (h.buffer == nullptr) {
        screen_present_changes();
    }
}

}  // namespace

// Fills all 65536 cells, with pairs outside first..last giving their first index. The palette is
// 768 bytes of red, green and blue.
void build_video_blend_table(const uint8_t* palette, uint32_t first, uint32_t last, uint8_t* table) {
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t b = 0; b < 256; ++b) {
            table[a * 256 + b] = static_cast<uint8_t>(a);
        }
    }
    blend_range(palette, first, std::min<uint32_t>(last, 255), table);
}

void game_palette_rgb(uint8_t* out) {
    bool black = true;
    for (int e = 0; e < 256; ++e) {
        out[e * 3]     = current_palette[e].red;
        out[e * 3 + 1] = current_palette[e].green;
        out[e * 3 + 2] = current_palette[e].blue;
        black          = black && out[e * 3] == 0 && out[e * 3 + 1] == 0 && out[e * 3 + 2] == 0;
    }
    // If the game's palette is wholly black, the colours movies last sent to the display are given
    // instead. Before a movie has sent some, those are black as well.
    if (black) {
        std::memcpy(out, vs().display, 768);
    }
}

// May be called again to change the sound device. A null device is accepted, and
// kovel_video_play_begin passes one when nobody has initialised the player yet.
int kovel_video_initialize(EmulatedSoundDevice* sound_device) {
    vs().initialised = true;
    smacker_sound_use_device(sound_device);
    return 1;
}

// Returns 1 with a handle, or 0 with *out_handle null. The name is a file handle when
// kVideoFileHandle is set. That file is not stored in the handle, so close_handle leaves it to the
// caller.
int kovel_video_play_begin(const void* name, uint8_t* buffer, const int32_t* rect, const uint32_t* size,
                           const VideoPaletteRange* palette_range, uint32_t flags, VideoHandle** out_handle) {
    if (out_handle != nullptr) {
        *out_handle = nullptr;
    }
    if (name == nullptr || out_handle == nullptr || ((flags & kVideoBuffer) != 0 && buffer == nullptr) ||
        (buffer != nullptr && size == nullptr) || (palette_range != nullptr && palette_range->size != 12)) {
        kovel_set_last_error(kErrorInvalidParameter);
        return 0;
    }
    // Mod replacements and the overlay are considered only for a named movie that goes to the
    // screen.
    const bool search = (flags & kVideoScreen) != 0 && (flags & (kVideoBuffer | kVideoFileHandle)) == 0;
    const bool overlay_possible = search && presenter_has_video_overlay();
    uint32_t   sw = 0, sh = 0;
    screen_get_size(&sw, &sh);
    if ((flags & (kVideoModeRows | kVideoModeDouble)) != 0) {
        uint32_t mode = 0;
        // A stored mode counts only when its valid bit is set; otherwise the default is used. Each
        // flag below replaces just its own bits, 7 for the row mode and 0x300 for doubling.
        if (kovel_reg_load_value("Video Player", "Mode", 0, &mode) == 0 || (mode & kVideoModeValid) == 0) {
            mode = kVideoDefaultMode;
        }
        if ((flags & kVideoModeRows) != 0) {
            flags = (flags & ~7u) | (mode & 7u);
        }
        if ((flags & kVideoModeDouble) != 0) {
            flags = (flags & ~0x300u) | (mode & 0x300u);
        }
    }
    if (!vs().initialised) {
        kovel_video_initialize(nullptr);
    }
    auto*         h   = new VideoHandle;
    // The handle is linked before anything can fail, so that fail can leave all the cleaning up to
    // close_handle. Adding at the end keeps the list in order of opening.
    VideoHandle** end = &vs().head;
    while (*end != nullptr) {
        end = &(*end)->next;
    }
    *end      = h;
    auto fail = [&]() {
        close_handle(h);
        return 0;
    };
    if ((flags & kVideoBuffer) != 0) {
        h->buffer = buffer;
    }
    if (rect != nullptr) {
        std::copy_n(rect, 4, h->rect);
        h->rect_given = true;
    }
    if (size != nullptr) {
        h->target_width  = size[0];
        h->target_height = size[1];
    }
    if (palette_range != nullptr) {
        // The range is clamped to the 256 entries there are.
        h->palette_first = std::min<uint32_t>(palette_range->first, 256);
        // For example, first 200 with count 100 is cut to 56 entries, ending at 255.
        h->palette_count = std::min<uint32_t>(palette_range->count, 256 - h->palette_first);
    }
    // Screen and buffer exclude each other in the handle's flags. From here on h->flags is
    // adjusted to what the movie can do, while flags keeps what was asked for.
    h->flags = (flags & kVideoBuffer) != 0 ? flags & ~(kVideoScreen | kVideoCentreY) : flags | kVideoScreen;
    const uint32_t open_flags = open_flags_of(flags);
    SmackerMovie*  movie      = nullptr;
    if ((flags & kVideoFileHandle) != 0) {
        movie = smacker_open_file(static_cast<plat::SysFile*>(const_cast<void*>(name)), open_flags);
        if (movie == nullptr) {
            return fail();
        }
    } else {
        copy_name(h->name, static_cast<const char*>(name));
        if (search) {
            movie = find_movie_file(h->name, open_flags, flags, overlay_possible, &h->file, h->found_name);
        }
        // A file from the mod search ends the choosing. Otherwise the named file comes first and
        // the alternatives are the fallback, unless webm_first puts the alternatives ahead.
        if (movie == nullptr && h->file == nullptr) {
            if (webm_first()) {
                movie = find_movie_alternative(h->name, open_flags, flags, overlay_possible, h->found_name);
            }
            if (movie == nullptr) {
                void* file = nullptr;
                if (kovel_file_open_ex(nullptr, h->name, KOVEL_OPEN_LOOSE | KOVEL_OPEN_SYSTEM_HANDLE,
                                       &file) != 0) {
                    h->file = static_cast<plat::SysFile*>(file);
                } else {
                    movie =
                        find_movie_alternative(h->name, open_flags, flags, overlay_possible, h->found_name);
                    if (movie == nullptr) {
                        return fail();
                    }
                }
            }
        }
    }
    // A movie that exists by now was made from a video file, so it can feed the overlay. Smacker
    // files are opened just below and are drawn as 8-bit pictures even when the overlay is
    // available.
    h->overlay = overlay_possible && movie != nullptr;
    if (movie == nullptr) {
        movie = smacker_open_file(h->file, open_flags);
        if (movie == nullptr) {
            return fail();
        }
    }
    h->movie         = movie;
    const uint32_t w = smacker_width(movie), ht = smacker_height(movie);
    uint32_t       g = sw, gh = sh;
    if (h->buffer != nullptr) {
        // The caller's area less the movie's place in it; a place outside the buffer leaves no area at all.
        const uint32_t x = h->rect_given ? static_cast<uint32_t>(h->rect[0]) : 0;
        const uint32_t y = h->rect_given ? static_cast<uint32_t>(h->rect[1]) : 0;
        // Negative places are caught as signed numbers, since the unsigned copies would be huge.
        // Only the rectangle's left and top are used.
        if ((h->rect_given && (h->rect[0] < 0 || h->rect[1] < 0)) || x > h->target_width ||
            y > h->target_height) {
            return fail();
        }
        g  = h->target_width - x;
        gh = h->target_height - y;
    }
    if (h->overlay) {
        video_overlay_size(w, ht, &h->overlay_width, &h->overlay_height);
        h->flags &= ~(kVideoDouble | kVideoCentreY);
    } else if (w > g || ht > gh) {
        // Doubling into a buffer too small for the movie is refused rather than shrunk, and an
        // area without width or height cannot hold a picture.
        if ((h->buffer != nullptr && (h->flags & kVideoDouble) != 0) || g == 0 || gh == 0) {
            return fail();
        }
        // Compares the two shapes by cross multiplying, without rounding. For 800 x 600 in 640 x
        // 400, 320000 is not above 384000, so the height decides: 400 rows, 533 columns, and fit_x
        // is 53. The lower limit of 1 keeps a very long or tall picture from vanishing.
        if (uint64_t{w} * gh > uint64_t{ht} * g) {
            h->fit_width  = g;
            h->fit_height = std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{g} * ht / w));
        } else {
            h->fit_width  = std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{gh} * w / ht));
            h->fit_height = gh;
        }
        h->fit_x = (g - h->fit_width) / 2;
        h->fit_y = (gh - h->fit_height) / 2;
        h->fit_buffer.assign(uint64_t{w} * ht, 0);
        smacker_to_buffer(movie, 0, 0, w, h->fit_buffer.data());
        h->flags &= ~kVideoDouble;
    }
    // Doubling needs twice the width in the target itself, be it the screen or the caller's buffer.
    if (2 * uint64_t{w} > g) {
        h->flags &= ~kVideoDouble;
    }
    const bool doubling = (h->flags & kVideoDouble) != 0;
    // The width may be doubled alone: in 640 x 480 a 320 x 240 movie doubles both ways, but a 320
    // x 300 one keeps its 300 rows.
    h->double_rows      = doubling && 2 * uint64_t{ht} <= gh;
    if ((h->flags & kVideoCentreY) != 0 && h->buffer == nullptr) {
        // The centring counts the rows really drawn: 180 rows doubled to 360 on a 480 row screen
        // start at row 60.
        const uint64_t k = h->double_rows ? 2 : 1;
        if (k * ht < sh) {
            h->top_offset = static_cast<uint32_t>((sh - k * ht) / 2);
        }
    }
    if (doubling) {
        h->interpolate_rows =
            h->double_rows && (h->flags & (kVideoBothRows | kVideoSmooth)) == (kVideoBothRows | kVideoSmooth);
        // Rounded up to a multiple of 8, so a width of 321 gives 328; a width of 320 with
        // in-between rows gives 640.
        h->double_pitch = ((h->interpolate_rows ? 2 * w : w) + 7) & ~7u;
        h->double_buffer.assign(uint64_t{h->double_pitch} * ht, 0);
        // The decoder keeps this address for the whole movie, so double_buffer must not be resized
        // while it is open.
        smacker_to_buffer(movie, 0, 0, h->double_pitch, h->double_buffer.data());
        h->flags &= ~kVideoCentreX;
    } else {
        h->flags &= ~(kVideoBothRows | kVideoSmooth | kVideoFields);
        h->flags |= kVideoCentreX;
    }
    *out_handle = h;
    // The newest named screen movie takes over the subtitles. Both the asked-for name and the
    // found one are handed on.
    if ((h->flags & kVideoScreen) != 0 && (flags & kVideoFileHandle) == 0) {
        vs().subtitled = h;
        load_cinematic_subtitles(h->name, h->found_name[0] != 0 ? h->found_name : nullptr);
    }
    if ((h->flags & kVideoClear) != 0 || h->overlay) {
        screen_clear_all();
    }
    // The default range leaves out entries 0 and 255, so they are set here once. A caller with its
    // own range, or one that keeps its palette, is left alone.
    if (palette_range == nullptr && (h->flags & kVideoKeepPalette) == 0) {
        const KovelPaletteEntry black{0, 0, 0, 0}, white{255, 255, 255, 0};
        display_set_palette_entries(&black, 0, 1);
        display_set_palette_entries(&white, 255, 1);
    }
    return 1;
}

// Shows the next frame if it is due, or at once with force. Returns 1 while the movie goes on; 0
// means the handle was not open or has just been closed, and it must not be used again. The status
// is 1 only when a frame came in time.
int kovel_video_play_continue(VideoHandle* handle, int force, int* out_status) {
    if (out_status != nullptr) {
        *out_status = 0;
    }
    if (handle == nullptr || !is_open(handle)) {
        return 0;
    }
    VideoHandle& h = *handle;
    if (force == 0 && smacker_wait(h.movie)) {
        return 1;
    }
    uint32_t send_first = 0, send_count = 0;
    if (movie_palette_changed(h.movie) && (h.flags & kVideoKeepPalette) == 0) {
        take_palette(h, &send_first, &send_count);
    }
    bool late = false;
    // A doubled frame is decoded into memory of its own, so the colours can wait until just before
    // it is drawn. The other kinds send them first, because draw_plain may decode straight onto
    // the screen.
    if ((h.flags & kVideoDouble) != 0) {
        late = smacker_do_frame(h.movie);
        send_palette(send_first, send_count);
    } else {
        send_palette(send_first, send_count);
        if (h.overlay) {
            late                    = smacker_do_frame(h.movie);
            const YuvPicture* frame = movie_overlay_frame(h.movie);
            // A late frame is not handed over, so the overlay keeps the picture it has.
            if (!late && frame != nullptr) {
                presenter_show_video(frame, h.overlay_width, h.overlay_height);
            }
        } else {
            draw_plain(h, &late);
        }
    }
    if (out_status != nullptr) {
        *out_status = late ? 0 : 1;
    }
    if (late) {
        // The drawing gives up quality for time, and keeps it given up for the rest of the movie.
        if ((h.flags & kVideoSmooth) != 0) {
            // The first late frame ends smoothing and in-between rows; a later one switches to
            // drawing alternate fields, which draw_doubled heeds only with kVideoBothRows. The
            // pitch of double_buffer stays as it was, since the decoder still writes with it.
            h.flags &= ~kVideoSmooth;
            h.interpolate_rows = false;
        } else {
            h.flags |= kVideoFields;
        }
    }
    if ((h.flags & kVideoDouble) != 0 && !late) {
        draw_doubled(h);
    }
    if (vs().subtitled == &h) {
        // A movie without a frame duration counts as 10000 per frame; frame 30 then sets the clock
        // to 30 * 10000 / 100000 = 3.0.
        const uint64_t duration = movie_frame_duration(h.movie) != 0 ? movie_frame_duration(h.movie) : 10000;
        set_subtitle_clock(static_cast<double>(movie_frame_index(h.movie)) * static_cast<double>(duration) /
                           100000.0);
    }
    // The index counts from 0. A looping movie steps on past its last frame; others are closed as
    // soon as that frame has been handled.
    if (movie_frame_index(h.movie) + 1 < movie_frame_count(h.movie) || (h.flags & kVideoLoop) != 0) {
        smacker_next_frame(h.movie);
        return 1;
    }
    close_handle(&h);
    return 0;
}

// A null handle sets the error code; a movie that has already ended by itself just gives 0.
int kovel_video_play_end(VideoHandle* handle) {
    if (handle == nullptr) {
        kovel_set_last_error(kErrorInvalidParameter);
        return 0;
    }
    if (!is_open(handle)) {
        return 0;
    }
    close_handle(handle);
    return 1;
}

// close_handle unlinks the head each time, which is what ends the loop. The next movie started
// will initialise the player again.
int kovel_video_destroy_all() {
    while (vs().head != nullptr) {
        close_handle(vs().head);
    }
    vs().initialised = false;
    return 1;
}

// Width and height are zeroed before the handle is checked, so they are 0 for a closed movie,
// while the depth is still told as 8. Asking for nothing returns 0.
int kovel_video_get_size(VideoHandle* handle, uint32_t* out_width, uint32_t* out_height, uint32_t* out_bits) {
    if (handle == nullptr) {
        kovel_set_last_error(kErrorInvalidParameter);
        return 0;
    }
    for (uint32_t* o : {out_width, out_height}) {
        if (o != nullptr) {
            *o = 0;
        }
    }
    if (out_bits != nullptr) {
        *out_bits = 8;
    }
    if (!is_open(handle)) {
        return 0;
    }
    if (out_width != nullptr) {
        *out_width = smacker_width(handle->movie);
    }
    if (out_height != nullptr) {
        *out_height = smacker_height(handle->movie);
    }
    return out_width != nullptr || out_height != nullptr || out_bits != nullptr ? 1 : 0;
}

bool kovel_video_get_frame_info(VideoHandle* handle, const char** out_name, uint32_t* out_frame,
                                uint64_t* out_duration) {
    if (handle == nullptr || !is_open(handle) || handle->movie == nullptr) {
        return false;
    }
    // The name points into the handle and is valid only until the movie closes. It is empty for a
    // movie opened from a file handle.
    if (out_name != nullptr) {
        *out_name = handle->name;
    }
    if (out_frame != nullptr) {
        *out_frame = movie_frame_index(handle->movie);
    }
    if (out_duration != nullptr) {
        *out_duration = movie_frame_duration(handle->movie);
    }
    return true;
}

int open_video_count() {
    int n = 0;
    for (const VideoHandle* h = vs().head; h != nullptr; h = h->next) {
        ++n;
    }
    return n;
}

bool video_placement(const VideoHandle* handle, VideoPlacement* out) {
    // is_open gives false for null as well, so the handle needs no test of its own.
    if (!is_open(handle) || out == nullptr) {
        return false;
    }
    const VideoHandle& h = *handle;
    *out = {h.flags, h.double_rows, h.interpolate_rows, h.overlay,       h.top_offset,     h.fit_x,
            h.fit_y, h.fit_width,   h.fit_height,       h.overlay_width, h.overlay_height, {}};
    // The size copied is the receiving field's, so that field must not be larger than kNameRoom.
    std::memcpy(out->found_name, h.found_name, sizeof out->found_name);
    return true;
}

// Doubles what fits in 640 x 480, and the height only along with the width: 320 x 240 gives 640 x
// 480, 320 x 300 gives 640 x 300, and 640 x 480 stays as it is.
void video_overlay_size(uint32_t width, uint32_t height, uint32_t* out_width, uint32_t* out_height) {
    *out_width  = 2 * uint64_t{width} <= 640 ? 2 * width : width;
    *out_height = 2 * uint64_t{width} <= 640 && 2 * uint64_t{height} <= 480 ? 2 * height : height;
}

// Makes the next webm_first call read the environment again.
void reset_video_webm_first() {
    vs().webm_first = -1;
}

namespace {

// The sounds below this folder hand the movies their device when they start, and every movie closes before
// it goes; placed before main.
void listen_to_sound_device() {
    sound_device_started.listen(
        SoundDeviceStartedPlace::movies,
        [](const SoundDeviceStarted& started, void*) { kovel_video_initialize(started.device); });
    // The device goes after this: the movies' sound forgets it, or a later movie would play on a freed one.
    sound_device_ending.listen(SoundDeviceEndingPlace::movies, [](const SoundDeviceEnding&, void*) {
        // The movies close while the device still exists, and only then is the device forgotten.
        kovel_video_destroy_all();
        smacker_sound_use_device(nullptr);
    });
}
// The comma expression registers the listeners while this constant is initialised; its value is
// not used.
[[maybe_unused]] const bool kSoundDeviceHeard = (listen_to_sound_device(), true);

}  // namespace
