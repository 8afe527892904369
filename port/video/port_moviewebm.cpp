/*
 * Lets a video file play as a SmackerMovie, either as YUV pictures for an overlay or as 8-bit
 * pictures with a palette. Opening a movie decodes one picture, settles its palette and sets up
 * the sound track; after that, reading decodes the picture at the movie's index and copying puts
 * the mapped picture into the target. Colours go through a 32,768-entry table that must always
 * match the movie's palette, so the two are rebuilt together. The palette comes either from a
 * callback, checked again before each copy, or from the pictures themselves by median cut.
 */
#include "port/video/port_moviewebm.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "port/video/port_smkmovie.h"
#include "port/video/port_webmplayer.h"

// State a SmackerMovie carries only when a video file is behind it; a null pointer in the movie
// means there is none. Overlay movies leave the RGBA, 8-bit and colour map buffers empty.
struct MovieVideo {
    WebmPlayer*          player      = nullptr;
    bool                 overlay     = false;
    // Result of the last overlay decode; false hides the overlay picture from callers.
    bool                 frame_ready = false;
    YuvPicture           overlay_frame;
    std::vector<uint8_t> rgba;
    std::vector<uint8_t> frame8;
    std::vector<uint8_t> colour_map;  // empty until first needed
    // Null on a movie that is not an overlay means the palette is made from its own pictures.
    MoviePaletteSource   source = nullptr;
    uint32_t             first = 0, last = 255;
    bool                 own_palette    = false;
    // Mean squared error measured right after the palette was last made; later pictures are judged
    // against it.
    uint64_t             palette_error  = 0;
    bool                 whole_changed  = false;
    // Whether the last RGBA decode worked. Mapping after a palette change and copying both depend
    // on it.
    bool                 decoded        = false;
    uint32_t             map_builds     = 0;
    const int16_t*       sound          = nullptr;
    uint64_t             sound_frames   = 0;
    int32_t              sound_rate     = 0;
    int32_t              sound_channels = 0;
};

namespace {

// Spreads 0..31 over the whole 0..255, so full level stays full: 31 gives 255 and 16 gives 131.
uint32_t widen5(uint32_t level) {
    return level * 255 / 31;
}

void rebuild_map(SmackerMovie& m, uint32_t first, uint32_t last) {
    movie_build_colour_map(m.palette, first, last, m.video->colour_map);
    ++m.video->map_builds;
}

uint64_t map_current(SmackerMovie& m) {
    MovieVideo& v = *m.video;
    return movie_map_frame(v.rgba.data(), m.width * m.file_height, v.colour_map, m.palette, v.frame8.data());
}

}  // namespace

// Finds the nearest palette entry for each 15-bit colour, red in the top five bits and blue in the
// lowest. The squared distance weighs green most and red least. On a tie the lower entry wins, and
// if first is above last the whole map stays at first.
void movie_build_colour_map(const uint8_t* palette, uint32_t first, uint32_t last,
                            std::vector<uint8_t>& map) {
    map.assign(32768, static_cast<uint8_t>(first));
    last = std::min<uint32_t>(last, 255);
    for (uint32_t i = 0; i < 32768; ++i) {
        const int32_t r = static_cast<int32_t>(widen5(i >> 10 & 31)),
                      g = static_cast<int32_t>(widen5(i >> 5 & 31)), b = static_cast<int32_t>(widen5(i & 31));
        int64_t best = INT64_MAX;
        for (uint32_t e = first; e <= last; ++e) {
            const int32_t dr = r - palette[e * 3], dg = g - palette[e * 3 + 1], db = b - palette[e * 3 + 2];
            const int64_t d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
            if (d < best) {
                best   = d;
                map[i] = static_cast<uint8_t>(e);
            }
        }
    }
}

// Writes one palette entry per pixel and returns the mean squared colour error, unweighted unlike
// the map's distance. The palette must be the one the map was built from, or the error means
// nothing.
uint64_t movie_map_frame(const uint8_t* rgba, uint32_t pixels, const std::vector<uint8_t>& map,
                         const uint8_t* palette, uint8_t* out) {
    uint64_t sum = 0;
    for (uint32_t p = 0; p < pixels; ++p) {
        const uint8_t* px = rgba + uint64_t{p} * 4;
        // Pixels less than half covered become entry 0 and add no error, though they still count
        // in the mean.
        if (px[3] < 128) {
            out[p] = 0;
            continue;
        }
        uint32_t r = px[0], g = px[1], b = px[2];
        if (px[3] != 255) {
            // Premultiplied by the coverage: c × a / 255 (alpha / 255 alone is 0 for every such pixel).
            r = r * px[3] / 255;
            g = g * px[3] / 255;
            b = b * px[3] / 255;
        }
        const uint8_t e  = map[(r >> 3) << 10 | (g >> 3) << 5 | b >> 3];
        out[p]           = e;
        const int32_t dr = static_cast<int32_t>(r) - palette[e * 3],
                      dg = static_cast<int32_t>(g) - palette[e * 3 + 1],
                      db = static_cast<int32_t>(b) - palette[e * 3 + 2];
        sum += static_cast<uint64_t>(dr * dr + dg * dg + db * db);
    }
    return pixels != 0 ? sum / pixels : 0;
}

// Starts with one box holding all the colours present and keeps splitting until there are 254
// boxes or none can be split. Each box becomes one entry, from 1 upwards; entry 0 stays black and
// 255 is white.
void movie_median_cut(const uint8_t* rgba, uint32_t pixels, uint8_t* palette) {
    std::vector<uint32_t> histogram(32768, 0);
    for (uint32_t p = 0; p < pixels; ++p) {
        const uint8_t* px = rgba + uint64_t{p} * 4;
        ++histogram[(px[0] >> 3u) << 10 | (px[1] >> 3u) << 5 | px[2] >> 3u];
    }
    std::vector<uint16_t> colours;
    for (uint32_t c = 0; c < 32768; ++c) {
        if (histogram[c] != 0) {
            colours.push_back(static_cast<uint16_t>(c));
        }
    }
    struct Box {
        size_t   begin, end;
        uint64_t pixels;
    };
    std::vector<Box> boxes;
    if (!colours.empty()) {
        boxes.push_back({0, colours.size(), pixels});
    }
    auto component = [](uint16_t c, int k) { return k == 0 ? c >> 10 & 31 : k == 1 ? c >> 5 & 31 : c & 31; };
    while (!boxes.empty() && boxes.size() < 254) {
        // The box count serves as "none found". Boxes of a single colour cannot be split, and
        // among the rest the one with the most pixels is taken.
        size_t pick = boxes.size();
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].end - boxes[b].begin > 1 &&
                (pick == boxes.size() || boxes[b].pixels > boxes[pick].pixels)) {
                pick = b;
            }
        }
        if (pick == boxes.size()) {
            break;
        }
        Box& box = boxes[pick];
        int  range[3];
        for (int k = 0; k < 3; ++k) {
            int lo = 31, hi = 0;
            for (size_t i = box.begin; i < box.end; ++i) {
                lo = std::min(lo, component(colours[i], k));
                hi = std::max(hi, component(colours[i], k));
            }
            range[k] = hi - lo;
        }
        // Splits along the widest component; on a tie red goes before green, and both before blue.
        int axis = range[1] > range[0] ? 1 : 0;
        if (range[2] > range[axis]) {
            axis = 2;
        }
        std::stable_sort(colours.begin() + static_cast<ptrdiff_t>(box.begin),
                         colours.begin() + static_cast<ptrdiff_t>(box.end),
                         [&](uint16_t a, uint16_t b) { return component(a, axis) < component(b, axis); });
        // At least one colour below and one above; below, as many as keep at most half the pixels.
        uint64_t running = histogram[colours[box.begin]];
        // With pixel counts 1, 2, 3, 4 the half is 5: 1 + 2 fits, adding 3 makes 6, so the lower
        // box gets 3 pixels and the upper 7.
        size_t   split   = box.begin + 1;
        while (split < box.end - 1 && running + histogram[colours[split]] <= box.pixels / 2) {
            running += histogram[colours[split]];
            ++split;
        }
        // Taken before the lower box is cut down, since it needs the old end and pixel count. The
        // push comes last because it may move the vector and leave the box reference dangling.
        const Box upper{split, box.end, box.pixels - running};
        box.end    = split;
        box.pixels = running;
        boxes.push_back(upper);
    }
    std::memset(palette, 0, 768);
    for (size_t b = 0; b < boxes.size(); ++b) {
        uint64_t sum[3] = {}, weight = 0;
        for (size_t i = boxes[b].begin; i < boxes[b].end; ++i) {
            const uint64_t w = histogram[colours[i]];
            for (int k = 0; k < 3; ++k) {
                // Averages the widened colours weighted by their pixels, so common colours pull
                // the entry towards them.
                sum[k] += w * widen5(static_cast<uint32_t>(component(colours[i], k)));
            }
            weight += w;
        }
        for (int k = 0; k < 3; ++k) {
            palette[(b + 1) * 3 + static_cast<size_t>(k)] =
                static_cast<uint8_t>(weight != 0 ? sum[k] / weight : 0);
        }
    }
    palette[765] = palette[766] = palette[767] = 255;
}

SmackerMovie* movie_from_webm(const uint8_t* data, uint64_t size, uint32_t open_flags,
                              MoviePaletteSource source, uint32_t first, uint32_t last, bool overlay) {
    WebmPlayer* player = webm_player_open(data, size);
    if (player == nullptr) {
        return nullptr;
    }
    auto m            = std::make_unique<SmackerMovie>();
    m->video          = new MovieVideo;
    MovieVideo& v     = *m->video;
    v.player          = player;
    v.overlay         = overlay;
    v.source          = source;
    // Keeps both ends inside the 256 palette entries, as the map builder indexes the palette with
    // them.
    v.first           = std::min<uint32_t>(first, 255);
    v.last            = std::min<uint32_t>(last, 255);
    m->open_flags     = open_flags;
    m->width          = static_cast<uint32_t>(webm_player_width(player));
    m->height         = static_cast<uint32_t>(webm_player_height(player));
    m->file_height    = m->height;
    m->frame_count    = static_cast<uint32_t>(std::max(1, webm_player_frame_count(player)));
    m->frame_duration = webm_player_frame_time(player);
    m->frame_types.assign(1, 0);
    m->frame_sizes.assign(1, 0);
    if (!overlay) {
        v.rgba.assign(uint64_t{m->width} * m->height * 4, 0);
        v.frame8.assign(uint64_t{m->width} * m->height, 0);
        v.own_palette = source == nullptr;
    }
    // The read comes first: with a palette source there is no map yet, so it only decodes, and the
    // sync then builds the map and maps that picture.
    movie_webm_read_frame(m.get());
    movie_webm_sync_palette(m.get());
    v.sound = webm_player_sound(player, v.sound_frames, v.sound_rate, v.sound_channels);
    if ((open_flags & kSmkOpenTrack0) != 0 && v.sound != nullptr && v.sound_channels >= 1 &&
        v.sound_channels <= 2 && v.sound_rate > 0) {
        const auto     rate = static_cast<uint64_t>(v.sound_rate);
        // Most bytes one picture's sound can need, in 16-bit samples; durations count in 1/100000
        // second. At 4000, 48,000 Hz and stereo that is (1920 + 2) × 2 × 2 = 7688. The spare
        // samples cover rounding between neighbouring pictures.
        const uint64_t largest =
            static_cast<uint64_t>(v.sound_channels) * (m->frame_duration * rate / 100000 + 2) * 2;
        m->tracks[0] =
            smacker_make_track(static_cast<uint32_t>(rate), v.sound_channels == 2, true, m->frame_duration,
                               static_cast<uint32_t>(std::min<uint64_t>(largest, UINT32_MAX)), open_flags);
        if (m->tracks[0] != nullptr) {
            m->clock_track = 0;
        }
    }
    return m.release();
}

SmackerMovie* movie_from_webm_overlay(const uint8_t* data, uint64_t size, uint32_t open_flags) {
    return movie_from_webm(data, size, open_flags, nullptr, 0, 255, true);
}

// With a source, pictures use entries 14 to 247 only. Without one the range is ignored and the
// movie's own palette is mapped over all 256.
SmackerMovie* movie_from_webm_8bit(const uint8_t* data, uint64_t size, uint32_t open_flags,
                                   MoviePaletteSource source) {
    return movie_from_webm(data, size, open_flags, source, 14, 247, false);
}

bool movie_is_video_file(const SmackerMovie* movie) {
    return movie->video != nullptr;
}

// The picture belongs to the movie: the next read overwrites it and closing frees it.
const YuvPicture* movie_overlay_frame(const SmackerMovie* movie) {
    return movie->video != nullptr && movie->video->overlay && movie->video->frame_ready
               ? &movie->video->overlay_frame
               : nullptr;
}

uint32_t movie_colour_map_builds(const SmackerMovie* movie) {
    return movie->video != nullptr ? movie->video->map_builds : 0;
}

// Decodes the picture at the index, going back to 0 past the end. If an 8-bit decode fails, the
// palette and map stay as they were.
void movie_webm_read_frame(SmackerMovie* movie) {
    SmackerMovie& m   = *movie;
    MovieVideo&   v   = *m.video;
    m.frame_due       = false;
    m.palette_changed = false;
    if (m.index >= m.frame_count) {
        m.index = 0;
    }
    const auto n = static_cast<int32_t>(m.index);
    if (v.overlay) {
        v.frame_ready = webm_player_decode_yuv(v.player, n, v.overlay_frame);
        return;
    }
    v.decoded = webm_player_decode_rgba(v.player, n, v.rgba.data(), int64_t{m.width} * 4);
    if (!v.decoded) {
        return;
    }
    if (v.own_palette) {
        if (!v.colour_map.empty() && !webm_player_is_key_frame(v.player, n) && m.index != 0) {
            // Mapping here also fills the 8-bit picture, so returning early leaves it ready. With
            // a stored error of 20 the old palette is kept up to 56; the added 16 leaves some room
            // when the stored error is near zero.
            if (map_current(m) <= 2 * v.palette_error + 16) {
                return;
            }
        }
        movie_median_cut(v.rgba.data(), m.width * m.file_height, m.palette);
        rebuild_map(m, 0, 255);
        v.palette_error   = map_current(m);
        // Not flagged when this index is the one already recorded as taken.
        m.palette_changed = static_cast<int64_t>(m.index) != m.palette_taken;
    } else if (!v.colour_map.empty()) {
        map_current(m);
    }
}

// Fetches the source's palette and, if it differs, rebuilds the map and maps the current picture
// again, as its old entries would show wrong colours. Does nothing for overlays or movies with
// their own palette.
void movie_webm_sync_palette(SmackerMovie* movie) {
    SmackerMovie& m = *movie;
    MovieVideo&   v = *m.video;
    if (v.source == nullptr || v.overlay) {
        return;
    }
    uint8_t bytes[768];
    v.source(bytes);
    // The empty-map test matters on the first call: a source palette equal to the movie's initial
    // one would otherwise leave no map.
    if (!v.colour_map.empty() && std::memcmp(bytes, m.palette, sizeof bytes) == 0) {
        return;
    }
    std::memcpy(m.palette, bytes, sizeof bytes);
    rebuild_map(m, v.first, v.last);
    if (v.decoded) {
        map_current(m);
    }
}

// Writes the samples that belong to the current index. It needs a clock track, which the open sets
// up only for usable sound.
void movie_webm_feed_sound(SmackerMovie* movie) {
    SmackerMovie&      m = *movie;
    MovieVideo&        v = *m.video;
    SmackerSoundTrack* t = m.tracks[m.clock_track];
    using Wide           = unsigned __int128;
    const Wide per       = Wide{m.frame_duration} * static_cast<uint64_t>(v.sound_rate);
    // Both ends are worked out from the index, so rounding never adds up and neighbouring pictures
    // share a boundary. At 3333 and 44,100 Hz picture 0 takes samples 0 to 1469 and picture 1
    // takes 1469 to 2939, ends excluded. Past the end of the sound both ends meet and the track is
    // marked as having no data.
    const auto from = static_cast<uint64_t>(std::min<Wide>(Wide{m.index} * per / 100000, v.sound_frames));
    const auto to   = static_cast<uint64_t>(std::min<Wide>(Wide{m.index + 1} * per / 100000, v.sound_frames));
    t->no_data      = from == to;
    if (t->no_data) {
        return;
    }
    const uint64_t channels = static_cast<uint64_t>(v.sound_channels);
    const uint64_t bytes    = std::min<uint64_t>((to - from) * channels * 2, UINT32_MAX);
    smacker_track_write(t, reinterpret_cast<const uint8_t*>(v.sound + from * channels),
                        static_cast<uint32_t>(bytes));
}

// Leaves the target untouched when the last decode failed. Otherwise it syncs first, so a palette
// changed since the read is used, then copies row by row because the target's pitch may exceed the
// width.
void movie_webm_copy_frame(SmackerMovie* movie) {
    SmackerMovie& m = *movie;
    MovieVideo&   v = *m.video;
    if (v.overlay || !v.decoded) {
        return;
    }
    movie_webm_sync_palette(movie);
    for (uint32_t y = 0; y < m.height; ++y) {
        std::memcpy(m.target + uint64_t{y} * m.pitch, v.frame8.data() + uint64_t{y} * m.width, m.width);
    }
    v.whole_changed = true;
}

// Reports a copied picture once: reading the flag clears it.
bool movie_webm_take_whole_change(SmackerMovie* movie) {
    const bool changed          = movie->video->whole_changed;
    movie->video->whole_changed = false;
    return changed;
}

// Frees the player and the video state but not the movie itself. Clearing the pointer makes a
// second call harmless.
void movie_webm_close(SmackerMovie* movie) {
    if (movie->video != nullptr) {
        webm_player_close(movie->video->player);
        delete movie->video;
        movie->video = nullptr;
    }
}
