// The movie object: opening a Smacker file, reading and decoding its frames, the frame clock and the changed
// rectangles.
#include "port/video/port_smacker.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/file_handle.h"
#include "port/video/port_moviewebm.h"
#include "port/video/port_smkmovie.h"

namespace {

// Opens a Smacker movie and plays it one frame at a time. smacker_open parses the header, tables
// and trees and reads frame 0; smacker_do_frame, smacker_next_rect, smacker_wait and
// smacker_next_frame then work on the current frame. Its bytes stay in the movie until the next
// smacker_read_frame, and both sound and picture are taken from them. With a sound track the clock
// is that track's play position in bytes, otherwise the millisecond clock. smacker_to_buffer has
// to come before smacker_do_frame, or no picture is decoded. With a wrapped video player, the
// movie_webm functions do the reading, sound feeding and copying instead.
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The offset is compared with the size first so that the subtraction cannot wrap: 8 bytes at
// offset 96 of a 100-byte source fail, since 100 - 96 is 4. A size of all ones means unknown and
// leaves the bounds to read_at.
bool read_source(const SmackerMovie& m, uint64_t offset, void* buffer, uint32_t count) {
    if (count == 0) {
        return true;
    }
    if (m.source.size != ~uint64_t{0} && (offset > m.source.size || m.source.size - offset < count)) {
        return false;
    }
    return m.source.read_at(m.source.context, offset, buffer, count);
}

bool read_memory(void* context, uint64_t offset, void* buffer, uint32_t count) {
    const auto* bytes = static_cast<const std::vector<uint8_t>*>(context);
    if (offset > bytes->size() || bytes->size() - offset < count) {
        return false;
    }
    std::memcpy(buffer, bytes->data() + offset, count);
    return true;
}

bool read_file(void* context, uint64_t offset, void* buffer, uint32_t count) {
    size_t got = 0;
    return plat::read_file_at_offset(static_cast<plat::SysFile*>(context), offset, buffer, count, &got) &&
           got == count;
}

// Bit 0 of a frame's type marks a palette chunk and bits 1 to 7 the chunks of tracks 0 to 6, so
// type 0x05 has a palette and sound for track 1.
bool has_chunk(const SmackerMovie& m, int track) {
    return (m.frame_types[m.index] >> (1 + track) & 1) != 0;
}

// The decoded length of a track's chunk in this frame (0 without one) and where its length field is.
uint32_t decoded_length(const SmackerMovie& m, int track, uint64_t* at, uint32_t* field) {
    *at    = smacker_chunk_offset(&m, track);
    *field = 0;
    if (!has_chunk(m, track) || *at + 4 > m.frame_size) {
        return 0;
    }
    *field = le32(m.frame.data() + *at);
    // The length field counts its own four bytes: a plain chunk with 1004 there holds 1000 bytes
    // of sound. A compressed chunk stores its decoded length in the next four bytes, so it needs a
    // field of at least 8.
    if ((m.descriptor[track] & kSmackerTrackCompressed) != 0) {
        return *at + 8 <= m.frame_size && *field >= 8 ? le32(m.frame.data() + *at + 4) : 0;
    }
    return *field >= 4 ? *field - 4 : 0;
}

// Moves the clock track on by one frame, hands this frame's sound to the tracks, then pulls the
// clock back if less sound was fed than it expects. Without a clock track nothing is fed.
void feed_sound(SmackerMovie& m) {
    if (m.clock_track < 0) {
        return;
    }
    // Arming makes smacker_wait compare the play position again; it stays armed until the frame
    // falls due or is found late.
    if (m.frame_duration != 0) {
        m.clock_armed = true;
    }
    SmackerSoundTrack& ct = *m.tracks[m.clock_track];
    smacker_sound_lock();
    // Both clocks count 1024ths of a byte, which keeps the fraction of a frame's byte count from
    // being lost over many frames.
    ct.frame_clock += ct.bytes_per_frame;
    ct.lateness_limit += ct.bytes_per_frame;
    // 0xFA00000 is 256000 * 1024, so moving that amount from frame_clock into clock_base keeps
    // frame_clock / 1024 + clock_base the same while the 1024ths stay small.
    if (ct.frame_clock > 0xFA00000 && ct.lateness_limit > 0x2000000) {
        ct.clock_base += 256000;
        ct.frame_clock -= 0xFA00000;
        ct.lateness_limit -= 0xFA00000;
    }
    smacker_sound_unlock();
    if (m.video != nullptr) {
        movie_webm_feed_sound(&m);
    } else if (!m.broken) {
        for (int i = 0; i < kSmackerTracks; ++i) {
            SmackerSoundTrack* t = m.tracks[i];
            if (t == nullptr) {
                continue;
            }
            uint64_t       at    = 0;
            uint32_t       field = 0;
            const uint32_t d     = decoded_length(m, i, &at, &field);
            t->no_data           = d == 0;
            if (t->no_data) {
                break;
            }
            // data stays null when the chunk runs past the frame or unpacks to fewer than d bytes;
            // the track is still told the length d.
            const uint8_t* data = nullptr;
            if (field >= 4 && at + field <= m.frame_size) {
                const uint8_t* chunk = m.frame.data() + at + 4;
                if ((m.descriptor[i] & kSmackerTrackCompressed) != 0) {
                    // The chunk passed on starts with the decoded length, since only the length
                    // field itself was skipped.
                    m.sound_chunk_length = smacker_unpack_sound(chunk, field - 4, m.sound_chunk);
                    data                 = m.sound_chunk_length >= d ? m.sound_chunk.data() : nullptr;
                } else {
                    data = chunk;
                }
            }
            smacker_track_write(t, data, d);
        }
    }
    smacker_sound_lock();
    // The clock expects more bytes than were fed, so it restarts at total_fed; otherwise
    // smacker_wait would wait for sound that was not supplied. The limit drops by the same amount
    // as frame_clock and so keeps its lead: clock 2048 and limit 10240 become 0 and 8192.
    if (ct.total_fed < ct.frame_clock / 1024 + ct.clock_base) {
        ct.lateness_limit -= std::min(ct.lateness_limit, ct.frame_clock);
        ct.frame_clock = 0;
        ct.clock_base  = ct.total_fed;
    }
    smacker_sound_unlock();
}

// A track is opened when the caller asked for it, the file has it and its rate, the low 24 bits of
// the descriptor, is not 0. The first one that opens becomes the clock; if none does, clock_track
// stays negative and smacker_wait uses the millisecond clock.
void make_tracks(SmackerMovie& m) {
    for (int i = 0; i < kSmackerTracks; ++i) {
        const uint32_t d    = m.descriptor[i];
        const uint32_t rate = d & 0xFFFFFF;
        if ((m.open_flags & (kSmkOpenTrack0 << i)) == 0 || (d & kSmackerTrackPresent) == 0 || rate == 0) {
            continue;
        }
        m.tracks[i] = smacker_make_track(rate, (d & kSmackerTrackStereo) != 0, (d & kSmackerTrack16Bit) != 0,
                                         m.frame_duration, m.largest_chunk[i], m.open_flags);
        if (m.tracks[i] != nullptr && m.clock_track < 0) {
            m.clock_track = i;
        }
    }
}

// Spans of the change map as x, y, width, height: runs of marked groups along the block rows.
void collect_spans(const SmackerMovie& m, std::vector<uint32_t>& spans) {
    // A picture narrower than 4 pixels gives 0 here and therefore no groups, so the divisions by
    // across below are not reached.
    const uint32_t across = m.width / 4;
    const uint32_t blocks = across * (m.file_height / 4);
    const uint32_t groups = (blocks + 15) / 16;
    uint32_t       g      = 0;
    while (g < groups && g < m.change_map.size()) {
        if (m.change_map[g] == 0) {
            ++g;
            continue;
        }
        uint32_t end = g;
        while (end < groups && end < m.change_map.size() && m.change_map[end] != 0) {
            ++end;
        }
        // One map entry stands for 16 blocks, and the last may reach past the picture, hence the
        // cut at blocks. At 320 pixels wide there are 80 blocks in a row: marked groups 4 to 9 are
        // blocks 64 to 159, giving the span 256, 0, 64, 4 and then the whole row 0, 4, 320, 4.
        uint32_t first = g * 16, last = std::min(end * 16, blocks);  // blocks [first, last)
        g = end;
        while (first < last) {
            const uint32_t row = first / across, column = first % across;
            if (column == 0 && last - first >= across) {
                const uint32_t rows = (last - first) / across;
                spans.insert(spans.end(), {0, row * 4, m.width, rows * 4});
                first += rows * across;
                continue;
            }
            const uint32_t count = std::min(across - column, last - first);
            spans.insert(spans.end(), {column * 4, row * 4, count * 4, 4});
            first += count;
        }
    }
}

// Joining rectangles that pass this test adds no unchanged pixels, because together they already
// form a rectangle.
bool touches(const uint32_t* a, const uint32_t* b) {
    // x, y, width, height; same left and right touching above or below, or same top and bottom side by side.
    if (a[0] == b[0] && a[2] == b[2] && (a[1] + a[3] == b[1] || b[1] + b[3] == a[1])) {
        return true;
    }
    return a[1] == b[1] && a[3] == b[3] && (a[0] + a[2] == b[0] || b[0] + b[2] == a[0]);
}

void merge_into(uint32_t* into, const uint32_t* r) {
    const uint32_t x0 = std::min(into[0], r[0]), y0 = std::min(into[1], r[1]);
    const uint32_t x1 = std::max(into[0] + into[2], r[0] + r[2]),
                   y1 = std::max(into[1] + into[3], r[1] + r[3]);
    into[0]           = x0;
    into[1]           = y0;
    into[2]           = x1 - x0;
    into[3]           = y1 - y0;
}

// Turns the change map into rectangles in three passes: spans are gathered into boxes, the boxes
// are moved to target coordinates and widened, and neighbours are joined in a short queue.
void make_rects(SmackerMovie& m, int mode) {
    m.rects.clear();
    m.rect_next = 0;
    if (mode == 2) {
        return;
    }
    if (m.video != nullptr) {
        if (movie_webm_take_whole_change(&m)) {
            m.rects.insert(m.rects.end(), {m.target_x, m.target_y, m.width, m.height});
        }
        return;
    }
    std::vector<uint32_t> spans;
    collect_spans(m, spans);
    if (spans.empty()) {
        // A zero-sized rectangle lets smacker_next_rect return true once, so a change of palette
        // alone is still reported.
        if (m.palette_changed) {
            m.rects.insert(m.rects.end(), {0, 0, 0, 0});
        }
        return;
    }
    std::vector<uint32_t> merged;
    uint32_t              box[4] = {spans[0], spans[1], spans[2], spans[3]};
    // The budget is the changed area plus a quarter, and a box may grow while its area stays
    // within it. For spans 256, 0, 64, 4 and 0, 4, 320, 4 the budget is 320 + 1600 = 1920, but the
    // joint box 320 by 8 has 2560 pixels, so they stay apart. Mode 1 ignores the budget.
    uint64_t              budget = uint64_t{spans[2]} * spans[3] * 5 / 4;
    for (size_t s = 4; s < spans.size(); s += 4) {
        const uint32_t* span    = &spans[s];
        uint32_t        next[4] = {box[0], box[1], box[2], box[3]};
        merge_into(next, span);
        const uint64_t with = budget + uint64_t{span[2]} * span[3] * 5 / 4;
        if (mode == 1 || with >= uint64_t{next[2]} * next[3]) {
            std::copy_n(next, 4, box);
            budget = with;
        } else {
            merged.insert(merged.end(), box, box + 4);
            std::copy_n(span, 4, box);
            budget = uint64_t{span[2]} * span[3] * 5 / 4;
        }
    }
    merged.insert(merged.end(), box, box + 4);
    const uint32_t        picture_right = m.target_x + m.width;
    std::vector<uint32_t> queue;
    for (size_t r = 0; r < merged.size(); r += 4) {
        uint32_t rect[4] = {merged[r] + m.target_x, merged[r + 1] + m.target_y, merged[r + 2], merged[r + 3]};
        // Whole 8-pixel columns copy faster; the widened rectangle must stay inside the picture.
        const uint32_t aligned = rect[0] & ~7u;
        // With target_x 0, x 4 and width 8 become x 0 and width 16. With target_x 4, x 4 would
        // align to 0, left of the picture, so the rectangle stays as it is.
        if (aligned >= m.target_x) {
            rect[2] += rect[0] - aligned;
            rect[0]             = aligned;
            const uint32_t wide = (rect[2] + 7) & ~7u;
            if (rect[0] + wide <= picture_right) {
                rect[2] = wide;
            }
        }
        // Only the distance from the target's top doubles, not the top itself: with target_y 10, y
        // 14 and height 4 become 18 and 8. This precedes the queue, whose rectangles are already
        // doubled.
        if (m.row_mode != 0) {
            rect[1] = m.target_y + (rect[1] - m.target_y) * 2;
            rect[3] *= 2;
        }
        bool placed = false;
        for (size_t q = 0; q < queue.size() && !placed; q += 4) {
            if (touches(&queue[q], rect)) {
                merge_into(&queue[q], rect);
                placed = true;
                // The grown rectangle may now touch another queued one.
                for (size_t o = 0; o < queue.size(); o += 4) {
                    if (o != q && touches(&queue[q], &queue[o])) {
                        // The union goes into the lower slot and the higher one is erased, so the
                        // surviving index stays valid. The loop then stops, as q may no longer
                        // name the grown rectangle.
                        merge_into(&queue[std::min(q, o)], &queue[std::max(q, o)]);
                        queue.erase(queue.begin() + static_cast<ptrdiff_t>(std::max(q, o)),
                                    queue.begin() + static_cast<ptrdiff_t>(std::max(q, o) + 4));
                        break;
                    }
                }
            }
        }
        if (!placed) {
            // The queue holds at most 16 rectangles; the oldest moves to the result and can no
            // longer be joined.
            if (queue.size() == 16) {
                m.rects.insert(m.rects.end(), queue.begin(), queue.begin() + 4);
                queue.erase(queue.begin(), queue.begin() + 4);
            }
            queue.insert(queue.end(), rect, rect + 4);
        }
    }
    m.rects.insert(m.rects.end(), queue.begin(), queue.end());
}

}  // namespace

// Walks the chunks in file order: palette, then tracks 0 to 6, then video, so i = 7 gives the
// start of the video data. The palette's first byte counts units of 4 bytes and a track's field
// counts bytes: a palette byte of 10 and a track 0 field of 100 put the next chunk at 140. The
// result never exceeds frame_size, so callers can subtract it.
uint64_t smacker_chunk_offset(const SmackerMovie* movie, int i) {
    const SmackerMovie& m    = *movie;
    const uint64_t      size = m.frame_size;
    uint64_t            pos  = 0;
    if ((m.frame_types[m.index] & 1) != 0 && size > 0) {
        pos = uint64_t{m.frame[0]} * 4;
    }
    for (int t = 0; t < std::min(i, kSmackerTracks); ++t) {
        if ((m.frame_types[m.index] >> (1 + t) & 1) == 0) {
            continue;
        }
        if (pos + 4 > size) {
            break;
        }
        pos += le32(m.frame.data() + pos);
    }
    return std::min(pos, size);
}

void smacker_read_frame(SmackerMovie* movie) {
    SmackerMovie& m = *movie;
    // Lets smacker_wait time the new frame; without a sound clock it would otherwise keep
    // reporting the frame as due.
    m.frame_due     = false;
    if (m.video != nullptr) {
        movie_webm_read_frame(&m);
        return;
    }
    // Without a ring frame the movie wraps to frame 0. With one, index frame_count is the ring
    // frame itself and the next step goes to 1: 100 frames run 99, 100, 1.
    if (m.index >= m.frame_count) {
        if ((m.file_flags & kSmackerRingFrame) == 0) {
            m.index = 0;
        } else if (m.index > m.frame_count) {
            m.index = 1;
        }
    }
    // Frame 0 starts from a black palette and rewound tracks. A loop through the ring frame skips
    // this and carries both on.
    if (m.index == 0) {
        std::memset(m.palette, 0, sizeof m.palette);
        smacker_rewind_tracks(&m);
    }
    m.palette_changed   = false;
    const uint32_t size = m.frame_sizes[m.index];
    // Stays 0 until the read succeeds, so after a failure the chunk walk finds no data.
    m.frame_size        = 0;
    if (size > kSmackerMaxFrameBytes) {
        m.broken = true;
        return;
    }
    // The buffer only grows and is reused, so the 8 bytes after the frame are cleared below to
    // remove what an earlier frame left there.
    if (m.frame.size() < uint64_t{size} + 8) {
        m.frame.resize(uint64_t{size} + 8);
    }
    if (!read_source(m, m.frame_offsets[m.index], m.frame.data(), size)) {
        std::fill(m.frame.begin(), m.frame.end(), uint8_t{0});
        m.broken = true;
        return;
    }
    std::fill_n(m.frame.data() + size, 8, uint8_t{0});
    m.frame_size = size;
    if ((m.frame_types[m.index] & 1) != 0 && size != 0) {
        smacker_apply_palette(m.palette, m.frame.data(), size);
        // A frame whose palette smacker_do_frame has already taken is not reported again, as when
        // a one-frame movie wraps to frame 0.
        m.palette_changed = static_cast<int64_t>(m.index) != m.palette_taken;
    }
}

SmackerMovie* smacker_open(const SmackerSource& source, uint64_t base, uint32_t open_flags) {
    auto m        = std::make_unique<SmackerMovie>();
    m->source     = source;
    m->base       = base;
    m->open_flags = open_flags;
    uint8_t h[kSmackerHeaderBytes];
    if (!read_source(*m, base, h, sizeof h) || std::memcmp(h, "SMK2", 4) != 0) {
        return nullptr;
    }
    m->width                  = le32(h + 4);
    m->file_height            = le32(h + 8);
    m->frame_count            = le32(h + 12);
    const auto rate           = static_cast<int32_t>(le32(h + 16));
    m->file_flags             = le32(h + 20);
    const uint32_t tree_bytes = le32(h + 52);
    // These limits bound the allocations below and keep n * 4 within 32 bits.
    if (m->width < 1 || m->width > kSmackerMaxSide || m->file_height < 1 ||
        m->file_height > kSmackerMaxSide || m->frame_count < 1 || m->frame_count > kSmackerMaxFrames ||
        tree_bytes > kSmackerMaxTreeBytes) {
        return nullptr;
    }
    // A positive rate is in milliseconds, a negative one in 10 µs units: 67 gives 6700 and -6667
    // gives 6667. Negating in 64 bits also covers the lowest 32-bit value.
    m->frame_duration = rate > 0   ? static_cast<uint64_t>(rate) * 100
                        : rate < 0 ? static_cast<uint64_t>(-int64_t{rate})
                                   : 0;
    for (int i = 0; i < kSmackerTracks; ++i) {
        m->largest_chunk[i] = le32(h + 24 + 4 * i);
        m->descriptor[i]    = le32(h + 72 + 4 * i);
    }
    // The ring flag has the value 1, so the masked flag adds exactly one table entry.
    const uint32_t n    = m->frame_count + (m->file_flags & kSmackerRingFrame);
    m->frames_with_ring = n;
    m->frame_sizes.resize(n);
    m->frame_types.resize(n);
    std::vector<uint8_t> sizes(uint64_t{n} * 4);
    if (!read_source(*m, base + kSmackerHeaderBytes, sizes.data(), n * 4) ||
        !read_source(*m, base + kSmackerHeaderBytes + uint64_t{n} * 4, m->frame_types.data(), n)) {
        return nullptr;
    }
    // The tables take 5 bytes for each frame: a 4-byte size and a 1-byte type.
    const uint64_t tree_at = base + kSmackerHeaderBytes + uint64_t{n} * 5;
    // Checked before the allocation, so a header that claims more tree data than the source holds
    // costs no memory.
    if (m->source.size != ~uint64_t{0} &&
        (tree_at > m->source.size || m->source.size - tree_at < tree_bytes)) {
        return nullptr;
    }
    std::vector<uint8_t> tree_data(tree_bytes);
    if (!read_source(*m, tree_at, tree_data.data(), tree_bytes)) {
        return nullptr;
    }
    SmackerBits bits(tree_data.data(), tree_bytes);
    // The trees follow one another in a single bit stream, so their order matters and each starts
    // at the bit where the last one ended.
    for (SmackerTree& t : m->trees) {
        if (!smacker_build_trees(t, bits)) {
            return nullptr;
        }
    }
    m->frame_offsets.resize(n);
    uint64_t at = tree_at + tree_bytes;
    for (uint32_t i = 0; i < n; ++i) {
        m->frame_sizes[i]   = le32(sizes.data() + uint64_t{i} * 4);
        m->frame_offsets[i] = at;
        at += m->frame_sizes[i];
    }
    uint32_t mode = (m->file_flags & kSmackerInterlaced) != 0 ? kRowsInterlaced : 0;
    mode |= (m->file_flags & kSmackerDoubled) != 0 ? kRowsDoubled : 0;
    // Either force bit replaces the file's row flags. Setting both cancels doubling, because the
    // two modes together count as none.
    if ((open_flags & kSmkOpenForceRows) != 0) {
        mode = (open_flags & kSmkOpenInterlace) != 0 ? kRowsInterlaced : 0;
        mode |= (open_flags & kSmkOpenDoubleRows) != 0 ? kRowsDoubled : 0;
    }
    m->row_mode = mode == (kRowsInterlaced | kRowsDoubled) ? 0 : mode;
    m->height   = m->row_mode != 0 ? m->file_height * 2 : m->file_height;
    // The tables must be complete by now. A frame 0 that cannot be read does not fail the open;
    // the movie is returned marked broken.
    smacker_read_frame(m.get());
    // Tracks are made once no failure can return null any more, so none is left open by a failed
    // open.
    make_tracks(*m);
    return m.release();
}

SmackerMovie* smacker_open_file(plat::SysFile* file, uint32_t open_flags) {
    if (file == nullptr) {
        return nullptr;
    }
    // A movie inside an archive is read through the archive's file, which stands at the movie's first byte.
    const uint64_t base = plat::file_position(file);
    const uint64_t size = plat::sys_file_size(file);
    if (base == UINT64_MAX) {
        return nullptr;
    }
    // Offsets count from the start of the whole file, so the size check stops at the archive's
    // end, not at the movie's.
    return smacker_open({read_file, file, size}, base, open_flags);
}

SmackerMovie* smacker_open_memory(const uint8_t* data, uint64_t size, uint32_t open_flags) {
    auto bytes = std::make_unique<std::vector<uint8_t>>(data, data + size);
    // The movie keeps the bytes: the source points at the vector that moves into it with the same buffer.
    SmackerMovie* m = smacker_open({read_memory, bytes.get(), size}, 0, open_flags);
    if (m != nullptr) {
        // During the open the source points at the temporary vector, because the movie does not
        // exist yet. The context has to be redirected here, or later frames would be read from a
        // destroyed vector.
        m->memory.swap(*bytes);
        m->source.context = &m->memory;
    }
    return m;
}

void smacker_close(SmackerMovie* movie) {
    if (movie == nullptr) {
        return;
    }
    for (SmackerSoundTrack*& t : movie->tracks) {
        smacker_close_track(t);
        t = nullptr;
    }
    movie_webm_close(movie);
    delete movie;
}

// Sets where frames are decoded and sizes the change map, which has to hold an entry for each
// group of 16 blocks. A 320 by 200 picture has 4000 blocks in 250 groups and gets 260 entries.
void smacker_to_buffer(SmackerMovie* movie, uint32_t x, uint32_t y, uint32_t pitch, uint8_t* memory) {
    SmackerMovie& m       = *movie;
    m.target_x            = x;
    m.target_y            = y;
    m.pitch               = pitch;
    m.target              = memory != nullptr ? memory + x + uint64_t{y} * pitch : nullptr;
    const uint64_t blocks = uint64_t{m.width / 4} * (m.file_height / 4);
    const uint64_t room   = std::max<uint64_t>(
        ((uint64_t{m.width} * m.file_height / 256 + 67) & ~uint64_t{3}) - 56, (blocks + 15) / 16 + 1);
    if (m.change_map.size() < room) {
        m.change_map.resize(room);
    }
}

// Sound is fed even for a late frame, so it goes on while pictures are dropped. Without a sound
// clock a frame is never late.
bool smacker_do_frame(SmackerMovie* movie) {
    SmackerMovie& m = *movie;
    if (m.broken) {
        return false;
    }
    if (m.palette_changed) {
        m.palette_taken = m.index;
    }
    feed_sound(m);
    bool late = false;
    if (m.frame_duration != 0 && m.clock_track >= 0) {
        SmackerSoundTrack& ct = *m.tracks[m.clock_track];
        if (m.clock_armed) {
            const uint64_t position = smacker_track_position(&ct);
            smacker_sound_lock();
            const uint64_t limit = ct.lateness_limit / 1024 + ct.clock_base;
            smacker_sound_unlock();
            if (!ct.no_data && position >= limit) {
                // With the clock disarmed, smacker_wait returns false at once and the caller can
                // catch up.
                m.clock_armed = false;
                late          = true;
            }
        } else {
            late = true;
        }
    }
    // kSmkOpenLateFrames decodes late frames too, though they are still returned as late.
    if ((!late || (m.open_flags & kSmkOpenLateFrames) != 0) && m.target != nullptr) {
        if (m.video != nullptr) {
            movie_webm_copy_frame(&m);
        } else {
            const uint64_t at = smacker_chunk_offset(&m, 7);
            smacker_decode_frame(&m, m.frame.data() + at, m.frame_size - at);
        }
        // Marks the rectangles as not yet built. State 2 means they are being handed out and 3
        // that they are used up; a dropped frame leaves the state alone.
        m.rect_state = 1;
    }
    smacker_service_sound();
    return late;
}

void smacker_next_frame(SmackerMovie* movie) {
    ++movie->index;
    smacker_read_frame(movie);
}

bool smacker_wait(SmackerMovie* movie) {
    SmackerMovie& m = *movie;
    if (m.broken) {
        return false;
    }
    smacker_service_sound();
    if (m.clock_track < 0) {
        // Once due, a frame stays due until the next read; otherwise repeated calls would each
        // move due_time on.
        if (m.frame_due) {
            return false;
        }
        const uint64_t now = smacker_now_ms() * 100;
        // The first call starts the clock and waits one full frame.
        if (m.due_time == kNoDueTime) {
            m.due_time = now + m.frame_duration;
            return true;
        }
        if (now < m.due_time) {
            return true;
        }
        // A small delay is made up and a large one forgotten. With duration 6700 and due time
        // 10000, a call at 12000 sets the next to 16700; a call at 30000 is more than 13400 behind
        // and sets 36700.
        if (now - m.due_time > 2 * m.frame_duration) {
            m.due_time = now + m.frame_duration;
        } else {
            m.due_time += m.frame_duration;
        }
        if (m.frame_duration != 0) {
            m.frame_due = true;
        }
        return false;
    }
    SmackerSoundTrack& ct = *m.tracks[m.clock_track];
    if (m.clock_armed) {
        const uint64_t position = smacker_track_position(&ct);
        smacker_sound_lock();
        const uint64_t due = ct.frame_clock / 1024 + ct.clock_base;
        smacker_sound_unlock();
        // The frame counts as due from 8 bytes before its position: with due 5000, position 4991
        // still waits and 4992 does not.
        if (position + 8 < due) {
            return true;
        }
    }
    // Further calls return false until feed_sound arms the clock for the next frame.
    m.clock_armed = false;
    return false;
}

bool smacker_next_rect(SmackerMovie* movie, int mode, uint32_t out[4]) {
    SmackerMovie& m = *movie;
    if (m.rect_state == 0 || m.rect_state == 3) {
        return false;
    }
    // The list is built on the first call after a decoded frame, so that call's mode decides and
    // later calls' modes are ignored.
    if (m.rect_state == 1) {
        make_rects(m, mode);
        m.rect_state = 2;
    }
    if (m.rect_next >= m.rects.size()) {
        m.rect_state = 3;
        return false;
    }
    std::copy_n(m.rects.data() + m.rect_next, 4, out);
    m.rect_next += 4;
    return true;
}

uint32_t smacker_width(const SmackerMovie* movie) {
    return movie->width;
}
uint32_t smacker_height(const SmackerMovie* movie) {
    return movie->height;
}
// Points into the movie: reading a frame can change the colours, and smacker_close ends the
// pointer's life.
const uint8_t* smacker_palette(const SmackerMovie* movie) {
    return movie->palette;
}
// Equals frame_count while the ring frame is current.
uint32_t movie_frame_index(const SmackerMovie* movie) {
    return movie->index;
}
uint64_t movie_frame_duration(const SmackerMovie* movie) {
    return movie->frame_duration;
}
bool movie_palette_changed(const SmackerMovie* movie) {
    return movie->palette_changed;
}
uint32_t movie_frame_count(const SmackerMovie* movie) {
    return movie->frame_count;
}
bool movie_broken(const SmackerMovie* movie) {
    return movie->broken;
}
int movie_clock_track(const SmackerMovie* movie) {
    return movie->clock_track;
}
// An index outside 0 to 6 gives null, as does a track that was not opened.
SmackerSoundTrack* movie_track(const SmackerMovie* movie, int index) {
    return index >= 0 && index < kSmackerTracks ? movie->tracks[index] : nullptr;
}
// feed_sound unpacks compressed chunks into this buffer; plain ones go to their track straight
// from the frame.
const std::vector<uint8_t>& movie_sound_chunk(const SmackerMovie* movie) {
    return movie->sound_chunk;
}
