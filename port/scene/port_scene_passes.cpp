/*
 * Runs the GPU scene's passes on the CPU, as a reference, over plain byte buffers. A recorded list
 * is first measured into a layout, then copied into buffers by that layout, and then turned into a
 * sequence of copies and dispatches sent to a sink. The planning knows nothing of who carries the
 * steps out; the sink defined here runs them at once, one invocation after another. Passes pass
 * their results on through the map, its copy and the planes of marks, so their order matters. The
 * layout, the base parameters and the readers of the words must agree on each offset.
 */
#include "port/scene/port_scene_passes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/map/fog_shade.h"
#include "port/scene/port_scene_bytes.h"
#include "port/scene/port_terrain_rings.h"

namespace {

// Gives the next multiple of `to`, or the value itself if it is one already: 5 to 4 gives 8, and 8
// stays 8. `to` must not be 0.
uint32_t round_up(uint32_t value, uint32_t to) {
    return (value + to - 1) / to * to;
}

// C++ division rounds toward zero, which would put positions left of or above the view into the
// wrong sample. Here -5 by 4 gives -1 with a remainder, the signs differ, and the answer becomes
// -2.
int32_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) {
        --q;
    }
    return static_cast<int32_t>(q);
}

// The shaders read storage words; a read past a buffer's end gives 0, as the device's robust access does,
// so that a damaged list draws wrong pixels but never reads beyond the reference's own vectors.
void copy_into(std::vector<uint8_t>* buffer, size_t offset, const void* from, size_t size) {
    // A block that doesn't fit is left out whole rather than cut short, so its place keeps the
    // zeros the buffer was filled with.
    if (from != nullptr && size != 0 && offset + size <= buffer->size()) {
        std::memcpy(buffer->data() + offset, from, size);
    }
}

// Eight words, 32 bytes, in the order of the recorded primitive, whose bytes fill_scene_buffers
// copies unchanged. Several words change their meaning with the kind.
struct Prim {
    uint32_t kind;
    // The rectangle's left edge in most kinds. For fog it is the grid's offset in the raw data,
    // and for a line the offset of its first dot; y is then the grid's pitch or the number of
    // dots.
    int32_t  x;
    int32_t  y;
    // The image's number for kinds that read the atlas. For a translucent blit it is the offset of
    // the blend table instead.
    uint32_t entry;
    // The first source column in the low half and the first source row in the high half. For a
    // line the whole word is the distance between dots.
    uint32_t clip0;
    // The rectangle's width in the low half and its height in the high half.
    uint32_t clip1;
    // An offset into the tables for most kinds, but an offset into the raw data for a blit and the
    // colour itself for a line. For a distortion, -1 means no table.
    int32_t  table;
    // A blit keeps its mode in the low byte and its overlay number above it. A cloak keeps its
    // signed threshold in the low byte and the offset of its level table above it.
    uint32_t param;
};

Prim prim_at(const SceneBuffers& b, uint32_t index) {
    Prim           p;
    const uint64_t at = uint64_t{index} * 32;
    p.kind            = word_at(b.prims, at);
    p.x               = static_cast<int32_t>(word_at(b.prims, at + 4));
    p.y               = static_cast<int32_t>(word_at(b.prims, at + 8));
    p.entry           = word_at(b.prims, at + 12);
    p.clip0           = word_at(b.prims, at + 16);
    p.clip1           = word_at(b.prims, at + 20);
    p.table           = static_cast<int32_t>(word_at(b.prims, at + 24));
    p.param           = word_at(b.prims, at + 28);
    return p;
}

struct Entry {
    uint32_t offset;
    uint32_t width;
    uint32_t height;
    uint32_t origin;
};

// An entry takes 16 bytes, of which three words are read. The second packs both sizes: 0x00200040
// is 64 wide and 32 high. The offset counts atlas pixels of two bytes each.
Entry entry_at(const SceneBuffers& b, uint32_t id) {
    const uint64_t at   = uint64_t{id} * 16;
    const uint32_t size = word_at(b.entries, at + 4);
    return Entry{word_at(b.entries, at), size & 0xFFFF, size >> 16, word_at(b.entries, at + 8)};
}

// The atlas pixel of a frame primitive at (fx, fy) inside its rectangle; 0 when outside or transparent.
uint32_t frame_pixel(const SceneBuffers& b, const Prim& p, int32_t fx, int32_t fy) {
    const Entry   e       = entry_at(b, p.entry);
    const int32_t column0 = static_cast<int32_t>(p.clip0 & 0xFFFF) + fx;
    // Mirroring turns the whole image, not the clipped part: with a width of 40, a clip starting
    // at column 5 and fx 0, the column read is 34.
    const int32_t column =
        (p.kind & kScenePrimMirrored) != 0 ? static_cast<int32_t>(e.width) - 1 - column0 : column0;
    const int32_t row = static_cast<int32_t>(p.clip0 >> 16) + fy;
    if (column < 0 || row < 0 || column >= static_cast<int32_t>(e.width) ||
        row >= static_cast<int32_t>(e.height)) {
        return 0;
    }
    // Bit 0x100 of the answer says the pixel is opaque, which lets colour 0 be drawn and keeps it
    // apart from the 0 given outside the image.
    return half_at(b.atlas, (uint64_t{e.offset} + static_cast<uint64_t>(row) * e.width + column) * 2);
}

// The terrain at a map pixel; counts a miss when the ring's cell holds another tile (an empty one gives 0
// without a miss).
uint32_t terrain_at(const SceneParams& s, const SceneBuffers& b, uint32_t x, uint32_t y, uint32_t* misses) {
    const uint32_t tx = x / 32;
    const uint32_t ty = y / 32;
    // Guards the remainders below against a division by zero, and counts the sample as a miss.
    if (s.gRingX == 0 || s.gRingY == 0) {
        ++*misses;
        return 0;
    }
    // The ring wraps in both directions. In a ring of 20 by 15 cells, tile (25, 17) lies in cell 5
    // + 20 * 2 = 45, at byte 720.
    const uint64_t cell = (uint64_t{tx % s.gRingX} + uint64_t{s.gRingX} * (ty % s.gRingY)) * 16;
    const uint32_t mtx  = word_at(b.slots, cell);
    const uint32_t held = word_at(b.slots, cell + 4);
    // Tiles a whole ring apart share a cell, so the cell names the tile it holds, its row in the
    // high half. Without this test an old tile would be drawn at the new place.
    if (held != (ty << 16 | tx)) {
        // An empty cell is one the engine drew no tile into either (its cache is blank there): not stale.
        if (held != kEmptySceneSlot.tile) {
            ++*misses;
        }
        return 0;
    }
    // A negative value means the tile has no edge image. Otherwise the image sits at its origin
    // inside the tile and covers the ground where its pixel is opaque; elsewhere the lookup goes
    // on to the tile itself.
    const int32_t edge = static_cast<int32_t>(word_at(b.slots, cell + 8));
    if (edge >= 0) {
        const Entry   e  = entry_at(b, static_cast<uint32_t>(edge));
        const int32_t px = static_cast<int32_t>(x % 32) - static_cast<int32_t>(e.origin & 0xFFFF);
        const int32_t py = static_cast<int32_t>(y % 32) - static_cast<int32_t>(e.origin >> 16);
        if (px >= 0 && py >= 0 && px < static_cast<int32_t>(e.width) && py < static_cast<int32_t>(e.height)) {
            const uint32_t v =
                half_at(b.atlas, (uint64_t{e.offset} + static_cast<uint64_t>(py) * e.width + px) * 2);
            if ((v & 0x100) != 0) {
                return v & 0xFF;
            }
        }
    }
    // A megatile is 16 references of four bytes, four rows of four, each for 8 x 8 pixels. The
    // pixel at (19, 9) inside the tile uses reference 1 * 4 + 2 = 6.
    const uint32_t ref =
        word_at(b.tileset, ((uint64_t{mtx & 0x7FFF} * 16) + (y % 32 / 8) * 4 + x % 32 / 8) * 4);
    // The reference's low bit mirrors the minitile, so column 3 reads column 4, and the remaining
    // bits are its number.
    const uint32_t column = (ref & 1) != 0 ? 7 - x % 8 : x % 8;
    return byte_at(b.tileset, uint64_t{s.gCellsAt} + uint64_t{ref >> 1} * 64 + (y % 8) * 8 + column);
}

// A blit's source byte at (fx, fy) of its rectangle, in the raw data.
uint32_t blit_source(const SceneParams& s, const SceneBuffers& b, const Prim& p, int32_t fx, int32_t fy) {
    return byte_at(b.frame, uint64_t{s.gBytesAt} + static_cast<uint32_t>(p.table) +
                                static_cast<uint64_t>(fy) * (p.clip1 & 0xFFFF) + static_cast<uint32_t>(fx));
}

// One primitive over one sample of colour c; true when it drew (the marks follow).
bool apply_prim(const SceneParams& s, const SceneBuffers& b, const Prim& p, int32_t sx, int32_t sy,
                uint32_t* c) {
    const uint32_t kind = p.kind & 0xFF;
    // These kinds leave the colour alone here. A distortion needs a copy of the whole
    // surroundings, so cs_distort runs it as a pass of its own between the ranges of other
    // primitives.
    if (kind == kScenePrimLook || kind == kScenePrimArea || kind == kScenePrimDistort) {
        return false;
    }
    if (kind == kScenePrimFog) {
        // The grid holds one byte for each corner of an 8 x 8 pixel cell, so a cell also reads the
        // next column and the next row.
        const uint64_t grid  = uint64_t{s.gBytesAt} + static_cast<uint32_t>(p.x);
        const uint32_t pitch = static_cast<uint32_t>(p.y);
        const uint64_t at    = grid + static_cast<uint64_t>(sy / 8) * pitch + static_cast<uint64_t>(sx / 8);
        const int32_t  A     = static_cast<int32_t>(byte_at(b.frame, at));
        const int32_t  B     = static_cast<int32_t>(byte_at(b.frame, at + 1));
        const int32_t  C     = static_cast<int32_t>(byte_at(b.frame, at + pitch));
        const int32_t  D     = static_cast<int32_t>(byte_at(b.frame, at + pitch + 1));
        const uint64_t table = static_cast<uint32_t>(p.table);
        // With four equal corners there is nothing to interpolate: 0 turns the sample black, 31
        // leaves it as it is, and other levels use their own row of 256 bytes. Fog answers false
        // even when it changed the colour, so it leaves no marks.
        if (A == B && A == C && A == D) {
            if (A == 0) {
                *c = 0;
            } else if (A != 31) {
                *c = byte_at(b.tables, table + static_cast<uint64_t>(A) * 256 + *c);
            }
            return false;
        }
        const int32_t level = fog_shade_row(A, B, C, D, sx % 8, sy % 8, sx, sy);
        *c                  = byte_at(b.tables, table + static_cast<uint64_t>(level) * 256 + *c);
        return false;
    }
    if (kind == kScenePrimLine) {
        // A line is a row of dots counted along pixels that run on from row to row. With a gViewW
        // of 640, a start of 1290 is (10, 2), and a step of 641 puts the next dot at 1931, which
        // is (11, 3). gViewW must therefore be the pitch the line was recorded with.
        const int64_t pos  = static_cast<int64_t>(sy) * s.gViewW + sx - p.x;
        const int64_t step = static_cast<int64_t>(p.clip0);
        // The step is tested before it divides, since a step of 0 is possible in the list, and y
        // limits the number of dots.
        if (pos >= 0 && step > 0 && pos % step == 0 && pos / step < p.y) {
            *c = static_cast<uint32_t>(p.table) & 0xFF;
            return true;
        }
        return false;
    }
    const int32_t fx = sx - p.x;
    const int32_t fy = sy - p.y;
    const int32_t w  = static_cast<int32_t>(p.clip1 & 0xFFFF);
    const int32_t h  = static_cast<int32_t>(p.clip1 >> 16);
    if (fx < 0 || fy < 0 || fx >= w || fy >= h) {
        return false;
    }
    const uint64_t table = static_cast<uint32_t>(p.table);
    if (kind == kScenePrimStar) {
        // A star shows only where the colour is still 0, so it stays behind what was drawn before
        // it. Like fog, it leaves no marks.
        if (*c == 0) {
            *c = byte_at(b.tables, table + static_cast<uint64_t>(fy) * w + fx);
        }
        return false;
    }
    if (kind == kScenePrimBlit) {
        const uint32_t src  = blit_source(s, b, p, fx, fy);
        // Mode 0 copies the source, mode 1 copies it except where it is 0, and higher modes look
        // up a blend table. In mode 2 the source picks the table's row and the colour below picks
        // the column; above 2 they change places.
        const uint32_t mode = p.param & 0xFF;
        if (mode == 1 && src == 0) {
            return false;
        }
        if (mode <= 1) {
            *c = src;
        } else {
            const uint64_t blend = p.entry;
            *c                   = byte_at(b.tables, blend + (mode == 2 ? (src << 8 | *c) : (*c << 8 | src)));
        }
        return true;
    }
    const uint32_t pixel = frame_pixel(b, p, fx, fy);
    // The kinds from here on take their shape from the atlas image, so a transparent pixel ends
    // the work for each of them.
    if ((pixel & 0x100) == 0) {
        return false;
    }
    const uint32_t v = pixel & 0xFF;
    switch (kind) {
        case kScenePrimFrame:
            *c = byte_at(b.tables, table + v);
            return true;
        // A glyph pixel's low three bits choose one of eight colours in the table.
        case kScenePrimGlyph:
            *c = byte_at(b.tables, table + (pixel & 7));
            return true;
        // The image gives just the shape here: its colour value is ignored, and the table remaps
        // what already lies below.
        case kScenePrimShadow:
        case kScenePrimRecolour:
            *c = byte_at(b.tables, table + *c);
            return true;
        // The table has a row of 256 bytes for each image colour, indexed by the colour below.
        case kScenePrimBlend:
            *c = byte_at(b.tables, table + v * 256 + *c);
            return true;
        // The remapped colour has a signed level in a second table and is drawn only when that
        // level is above the threshold. A threshold byte of 0xFE counts as -2, so level -1 draws
        // and level -2 doesn't.
        case kScenePrimCloak: {
            const uint32_t remapped = byte_at(b.tables, table + v);
            const auto     level = static_cast<int8_t>(byte_at(b.tables, uint64_t{p.param >> 8} + remapped));
            if (level > static_cast<int8_t>(p.param & 0xFF)) {
                *c = remapped;
                return true;
            }
            return false;
        }
        case kScenePrimTexture: {
            // The texture is as wide as the rectangle, so mirroring counts within w here, unlike
            // in frame_pixel, where it counts within the whole image.
            const int32_t column = (p.kind & kScenePrimMirrored) != 0 ? w - 1 - fx : fx;
            *c                   = byte_at(b.tables, table + static_cast<uint64_t>(fy) * w + column);
            return true;
        }
        default:
            return false;
    }
}

// One invocation computes four neighbouring samples of a row, starting at the origin packed into
// gOrigin. It applies the primitives numbered from gFirst up to, not including, gLast.
void cs_scene(const SceneParams& s, uint32_t gx, uint32_t gy, SceneBuffers* b, uint32_t* misses) {
    const uint32_t col0 = 4 * gx + (s.gOrigin & 0xFFFF);
    const uint32_t row  = gy + (s.gOrigin >> 16);
    if (row >= s.gRows || col0 >= s.gWidth) {
        return;
    }
    // The bin is looked up once for the four samples, so they must lie in the same 32 x 32 bin;
    // the planner starts its passes on such borders. The table has one start more than there are
    // bins, which gives the last bin its end.
    const uint32_t bin   = (row / 32) * s.gBinsX + col0 / 32;
    const uint32_t first = word_at(b->frame, uint64_t{bin} * 4);
    const uint32_t end   = word_at(b->frame, uint64_t{bin + 1} * 4);
    const uint64_t under = s.gUnderAt;
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t col   = col0 + k;
        const uint64_t index = uint64_t{row} * s.gWidth + col;
        // A sample stands for gStep pixels and is taken at their middle: with a step of 4, column
        // 3 reads pixel 14.
        const int32_t  sx    = static_cast<int32_t>(col * s.gStep + s.gStep / 2);
        const int32_t  sy    = static_cast<int32_t>(row * s.gStep + s.gStep / 2);
        uint32_t       c     = 0;
        uint32_t       marks = 0;
        uint32_t       below = 0;  // plane 1: the colour under the first blend drawn over the HD items
        uint32_t       raw   = 0;  // plane 2: that blend's source byte
        uint32_t       rank  = 0;  // the HD items recorded before the last opaque drawing
        // The first pass builds the ground anew with clear marks. Later passes go on from the
        // colour, marks and planes the earlier ones stored, so they can't run before them.
        if (s.gFromTerrain != 0) {
            c = terrain_at(s, *b, s.gScrollX + static_cast<uint32_t>(sx),
                           s.gScrollY + static_cast<uint32_t>(sy), misses);
        } else {
            c     = byte_at(b->map, index);
            marks = byte_at(b->touched, index);
            // The planes follow the marks in the same buffer: the colour below, the blend's
            // source, then the rank at two bytes a sample. An offset of 0 means there are no
            // planes, since the marks themselves lie there.
            if (under != 0) {
                below = byte_at(b->touched, under + index);
                raw   = byte_at(b->touched, 2 * under + index);
                rank  = half_at(b->touched, 3 * under + 2 * index);
            }
        }
        for (uint32_t i = first; i < end; ++i) {
            const uint32_t n = word_at(b->frame, (uint64_t{s.gBinListAt} + i) * 4);
            // The bin's numbers are in ascending order, so smaller ones are passed over and the
            // first one at or past gLast ends the walk.
            if (n < s.gFirst) {
                continue;
            }
            if (n >= s.gLast) {
                break;
            }
            const Prim     p      = prim_at(*b, n);
            const uint32_t before = c;
            const bool     drew   = apply_prim(s, *b, p, sx, sy, &c);
            // A primitive that leaves the same colour counts as not drawn, and changes neither the
            // marks nor the rank.
            if (!drew || c == before) {
                continue;
            }
            if (under != 0 && ranked_prim(p.kind, p.param)) {
                rank = p.kind >> 16;
            }
            const uint32_t overlay = p.param >> 8;
            // Drawing recorded before gOverFrom sets just the lowest mark. Later drawing replaces
            // the marks, either as a blend to take out or as opaque cover.
            if (n < s.gOverFrom) {
                marks |= 1;
            } else if ((p.kind & 0xFF) == kScenePrimBlit && (p.param & 0xFF) >= 2 && overlay != 0 &&
                       under != 0) {
                // A translucent blend over the HD items: the HD pass takes out what it added to the colour
                // under it, unless opaque classic drawing already hides them there.
                if ((marks & 2) == 0) {
                    raw = blit_source(s, *b, p, sx - p.x, sy - p.y);
                    // When blends lie over each other, the colour below stays that of the first,
                    // while the source byte and the overlay become those of the last.
                    if ((marks & 4) == 0) {
                        below = before;
                    }
                    // Bit 0 says drawn and bit 2 says blended, with the overlay less one from bit
                    // 3 up: overlay 3 gives 5 | 16 = 21. The marks are stored as one byte, which
                    // leaves five bits for the overlay.
                    marks = 5 | (overlay - 1) << 3;
                }
            } else {
                // Bit 1 says opaque drawing lies over the HD items. The assignment also clears an
                // earlier blend, and while the bit is set later blends are not recorded.
                marks = 3;
            }
        }
        put_byte(&b->map, index, c);
        put_byte(&b->touched, index, marks);
        if (under != 0) {
            put_byte(&b->touched, under + index, below);
            put_byte(&b->touched, 2 * under + index, raw);
            put_half(&b->touched, 3 * under + 2 * index, rank);
        }
    }
}

// With full colour the moved sample's RGB word is the one at the source before the group, marked a sprite's.
void cs_distort(const SceneParams& s, uint32_t gx, uint32_t gy, SceneBuffers* b, bool full = false) {
    // Here gLast is the number of four-sample quads and gFirst the first of them, as
    // plan_scene_passes fills them in, not a range of primitives.
    if (gx >= s.gLast) {
        return;
    }
    const Prim    p     = prim_at(*b, s.gPrim);
    // The first quad can be negative for a rectangle that starts left of the view. The cast brings
    // the sign back, and the samples left of column 0 are skipped below.
    const int64_t quad  = static_cast<int32_t>(s.gFirst) + static_cast<int64_t>(gx);
    const int64_t row   = static_cast<int64_t>(s.gOrigin) + gy;
    const int64_t total = int64_t{s.gViewW} * s.gHeight;
    if (row < 0 || row >= s.gRows || total <= 0) {
        return;
    }
    for (int k = 0; k < 4; ++k) {
        const int64_t col = quad * 4 + k;
        if (col < 0 || col >= s.gWidth) {
            continue;
        }
        const int32_t sx = static_cast<int32_t>(col * s.gStep + s.gStep / 2);
        const int32_t sy = static_cast<int32_t>(row * s.gStep + s.gStep / 2);
        const int32_t fx = sx - p.x;
        const int32_t fy = sy - p.y;
        if (fx < 0 || fy < 0 || fx >= static_cast<int32_t>(p.clip1 & 0xFFFF) ||
            fy >= static_cast<int32_t>(p.clip1 >> 16)) {
            continue;
        }
        const uint32_t pixel = frame_pixel(*b, p, fx, fy);
        if ((pixel & 0x100) == 0) {
            continue;
        }
        // The image's value is a displacement in pixels, not a colour, and the table, if there is
        // one, remaps it first.
        const uint32_t v = p.table != -1 ? byte_at(b->tables, static_cast<uint32_t>(p.table) + (pixel & 0xFF))
                                         : pixel & 0xFF;
        int64_t        position =
            int64_t{sy} * s.gViewW + sx + ((p.kind & kScenePrimMirrored) != 0 ? -int64_t{v} : v);
        // The position runs on across row ends and wraps around the whole picture. In C++ the
        // remainder of a negative number is negative, hence the added total: for 640 x 480, -5
        // becomes 307195, pixel 635 of the last row.
        position            = ((position % total) + total) % total;
        const uint64_t from = static_cast<uint64_t>(position / s.gViewW / s.gStep) * s.gWidth +
                              static_cast<uint64_t>(position % s.gViewW / s.gStep);
        const uint64_t index = static_cast<uint64_t>(row) * s.gWidth + static_cast<uint64_t>(col);
        // The colour comes from the copy made before the group, so a sample this group has already
        // moved isn't moved again. The map itself is the target.
        put_byte(&b->map, index, byte_at(b->prev, from));
        put_byte(&b->touched, index, byte_at(b->touched, index) | 1);
        if (full) {
            put_word(&b->map_rgb, index * 4, (word_at(b->prev_rgb, from * 4) & 0xFFFFFFu) | 1u << 24);
        }
    }
}

// With full colour the RGB words go along.
void cs_show(const SceneParams& s, uint32_t gx, uint32_t gy, SceneBuffers* b, bool full = false) {
    // Copies the map to the shown picture where the mask is set, and leaves the other shown pixels
    // as they were.
    const uint32_t row = gy + (s.gOrigin >> 16);
    if (row >= s.gRows) {
        return;
    }
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t col = 4 * gx + (s.gOrigin & 0xFFFF) + k;
        if (col >= s.gWidth) {
            continue;
        }
        const uint64_t index = uint64_t{row} * s.gWidth + col;
        // The mask is read with the picture's own index, so gWidth must be the mask's row length
        // too.
        if (byte_at(b->frame, uint64_t{s.gBytesAt} + s.gCopiedAt + index) != 0) {
            put_byte(&b->shown, index, byte_at(b->map, index));
            if (full) {
                put_word(&b->shown_rgb, index * 4, word_at(b->map_rgb, index * 4));
            }
        }
    }
}

// Builds a screen pixel from the map sample under it and then draws the over primitives on top.
// Unlike the other passes it steps through screen pixels, and it keeps a separate plane telling
// where those primitives changed the colour.
void cs_hud(const SceneParams& s, const HudParams& h, uint32_t gx, uint32_t gy, SceneBuffers* b) {
    if (gy >= s.gRows) {
        return;
    }
    // The over primitives have their own bin table. gPrim carries the word where it starts,
    // because word 0 belongs to the map's bins.
    const uint32_t bin   = (gy / 32) * s.gBinsX + (4 * gx) / 32;
    const uint32_t first = word_at(b->frame, (uint64_t{s.gPrim} + bin) * 4);
    const uint32_t end   = word_at(b->frame, (uint64_t{s.gPrim} + bin + 1) * 4);
    SceneParams    one   = s;
    one.gStep            = 1;
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t x = 4 * gx + k;
        if (x >= s.gWidth) {
            continue;
        }
        const uint64_t index = uint64_t{gy} * s.gWidth + x;
        if (byte_at(b->frame, uint64_t{s.gBytesAt} + s.gCopiedAt + index) == 0) {
            continue;
        }
        // The drawn pixel the engine's resample takes for this screen pixel (the tables of the layout).
        const uint32_t mx = word_at(b->frame, (uint64_t{h.gSourceAt} + x) * 4);
        const uint32_t my = word_at(b->frame, (uint64_t{h.gSourceAt} + s.gWidth + gy) * 4);
        uint32_t       c  = 0;
        // A source outside the drawn map leaves colour 0. A negative entry, read as unsigned, is a
        // huge number and fails the same test.
        if (mx < h.gMapW && my < h.gMapH && h.gMapStep > 0) {
            c = byte_at(b->map, uint64_t{my / h.gMapStep} * h.gMapStride + mx / h.gMapStep);
        }
        bool hud = false;
        for (uint32_t i = first; i < end; ++i) {
            const uint32_t n = word_at(b->frame, (uint64_t{s.gBinListAt} + i) * 4);
            if (n < s.gFirst) {
                continue;
            }
            if (n >= s.gLast) {
                break;
            }
            const uint32_t before = c;
            apply_prim(one, *b, prim_at(*b, n), static_cast<int32_t>(x), static_cast<int32_t>(gy), &c);
            // The colours are compared instead of using apply_prim's answer, since fog and stars
            // answer false even when they change the pixel. The flag stays set if a later
            // primitive brings the old colour back.
            hud = hud || c != before;
        }
        put_byte(&b->shown, index, c);
        put_byte(&b->hud, index, hud ? 1 : 0);
    }
}

// Carries out each planned step at once, so a step sees the finished results of the ones before
// it. It doesn't own the buffers, which must outlive it.
class ReferenceSink : public ScenePassSink {
public:
    explicit ReferenceSink(SceneBuffers* buffers) : buffers_(buffers) {}
    void copy_prev(uint32_t offset, uint32_t size) override {
        // The range is cut to the shorter of the two pictures, and an offset past its end copies
        // nothing.
        const size_t end =
            std::min<size_t>(size_t{offset} + size, std::min(buffers_->map.size(), buffers_->prev.size()));
        if (offset < end) {
            std::memcpy(buffers_->prev.data() + offset, buffers_->map.data() + offset, end - offset);
        }
    }
    void dispatch(SceneEntry entry, const SceneParams& params, const HudParams& hud, uint32_t groups_x,
                  uint32_t groups_y) override {
        reference_dispatch(entry, params, hud, groups_x, groups_y, buffers_);
    }

private:
    SceneBuffers* buffers_;
};

// Whether a bin under the rectangle lists a primitive in (after, before): the lists are sorted.
bool bins_list_between(const PortSceneList& list, int left, int top, int right, int bottom, uint32_t after,
                       uint32_t before) {
    // Neighbouring numbers have nothing between them, so no bin needs a look.
    if (after + 1 >= before) {
        return false;
    }
    // A distortion's reach can go past the picture's edges, so the bins are limited to those that
    // exist.
    const int bx0 = std::max(left, 0) / 32;
    const int by0 = std::max(top, 0) / 32;
    const int bx1 = std::min(right / 32, list.binsX - 1);
    const int by1 = std::min(bottom / 32, list.binsY - 1);
    for (int by = by0; by <= by1; ++by) {
        for (int bx = bx0; bx <= bx1; ++bx) {
            const size_t    bin   = static_cast<size_t>(by) * list.binsX + bx;
            const uint32_t* first = list.binList + list.binStarts[bin];
            const uint32_t* end   = list.binList + list.binStarts[bin + 1];
            // The first number above `after` is the smallest candidate, so it alone decides. With
            // 3, 8 and 20 in a bin, a search between 3 and 8 finds 8, which isn't below 8.
            const uint32_t* at    = std::upper_bound(first, end, after);
            if (at != end && *at < before) {
                return true;
            }
        }
    }
    return false;
}

// Both edges belong to the rectangle: a right edge of 7 and a left edge of 7 overlap, 7 and 8
// don't.
bool rects_overlap(int l0, int t0, int r0, int b0, int l1, int t1, int r1, int b1) {
    return l0 <= r1 && l1 <= r0 && t0 <= b1 && t1 <= b0;
}

}  // namespace

// Places the parts of the frame buffer one after another. The tables are measured in words up to
// bytes_at, which is in bytes; copied_at then counts from bytes_at. On a list it can't lay out it
// answers false and leaves *layout alone.
bool scene_buffer_layout(const PortSceneList& list, SceneLayout* layout) {
    SceneLayout l;
    if (list.width <= 0 || list.rows <= 0 || list.step <= 0 || list.outWidth <= 0 ||
        list.binStarts == nullptr) {
        return false;
    }
    const uint32_t bins = static_cast<uint32_t>(list.binsX) * static_cast<uint32_t>(list.binsY);
    // Leaves room for bins + 1 starts, rounded up to four words: both 300 and 303 bins give 304.
    l.bin_list_at       = (bins / 4 + 1) * 4;
    // An empty list still gets one word, so the part after it has a start of its own.
    uint32_t end        = l.bin_list_at + static_cast<uint32_t>(std::max(list.binListLength, 1));
    if (list.renderView != 0 && list.overBinStarts != nullptr) {
        const uint32_t over = static_cast<uint32_t>(list.overBinsX) * static_cast<uint32_t>(list.overBinsY);
        l.over_starts_at    = round_up(end, 4);
        l.over_list_at      = round_up(l.over_starts_at + over + 1, 4);
        end                 = l.over_list_at + static_cast<uint32_t>(std::max(list.overBinListLength, 1));
    }
    if (list.renderView != 0) {
        l.source_at = round_up(end, 4);
        end         = l.source_at + static_cast<uint32_t>(std::max(list.screenWidth, 0)) +
              static_cast<uint32_t>(std::max(list.screenRows, 0));
    }
    l.bytes_at          = round_up(end * 4, 16);
    // The fog light is written into the raw area by a pass of its own. With a light the area has
    // to reach to the light's end, or the mask that follows would lie over it.
    const uint32_t raw  = list.lightAt > 0 ? static_cast<uint32_t>(list.lightAt + list.lightSize)
                                           : static_cast<uint32_t>(list.rawSize);
    l.copied_at         = round_up(raw, 16);
    const uint32_t mask = list.viewMask != nullptr ? static_cast<uint32_t>(list.screenWidth) *
                                                         static_cast<uint32_t>(list.screenHeight)
                                                   : 0;
    l.frame_size        = l.bytes_at + l.copied_at + mask;
    // A part of a step at the bottom takes a whole row of samples: 481 pixels with a step of 4
    // give 121 rows. The larger of the two heights is used because distortions wrap around the
    // same height.
    l.map_height = static_cast<uint32_t>((std::max(list.rows, list.height) + list.step - 1) / list.step);
    l.map_size   = static_cast<uint32_t>(list.outWidth) * l.map_height;
    // The HUD pass is needed only when a masked screen is made from a render view, as the map's
    // samples are then not screen pixels.
    l.hud_run    = list.mode == kSceneModeScreen && list.viewMask != nullptr && list.renderView != 0;
    l.shown_size = list.renderView != 0
                       ? static_cast<uint32_t>(list.screenWidth) * static_cast<uint32_t>(list.screenHeight)
                       : l.map_size;
    *layout      = l;
    return true;
}

void fill_scene_buffers(const PortSceneList& list, const SceneLayout& layout, SceneBuffers* b,
                        ScenePictures pictures) {
    // At least 16 bytes, so no buffer is empty even when its part of the list is.
    const auto sized = [](std::vector<uint8_t>* v, size_t size) { v->assign(std::max<size_t>(size, 16), 0); };
    const auto picture = [&](std::vector<uint8_t>* v, size_t size) {
        // The caller vouches that the pictures hold zeros, which spares clearing them. A wrong
        // claim would leave an old picture where no pass writes.
        if (pictures == ScenePictures::kZeroAlready) {
            v->resize(std::max<size_t>(size, 16));
        } else {
            sized(v, size);
        }
    };
    const size_t cells = static_cast<size_t>(list.ringWidth) * list.ringHeight;
    sized(&b->slots, cells * sizeof(PortSceneSlot));
    copy_into(&b->slots, 0, list.ringCells, cells * sizeof(PortSceneSlot));
    const size_t mega = static_cast<size_t>(list.megatileCount) * 64;
    const size_t mini = static_cast<size_t>(list.minitileCount) * 64;
    // The minitile pixels follow the megatile references directly. scene_base_params sets gCellsAt
    // to the same offset, so the two must change together.
    sized(&b->tileset, mega + mini);
    copy_into(&b->tileset, 0, list.megatiles, mega);
    copy_into(&b->tileset, mega, list.minitiles, mini);
    sized(&b->entries, static_cast<size_t>(list.imageCount) * 16);
    copy_into(&b->entries, 0, list.images, static_cast<size_t>(list.imageCount) * 16);
    sized(&b->atlas, static_cast<size_t>(list.atlasCount) * 2);
    copy_into(&b->atlas, 0, list.atlas, static_cast<size_t>(list.atlasCount) * 2);
    sized(&b->prims, size_t{list.primCount} * 32);
    copy_into(&b->prims, 0, list.prims, size_t{list.primCount} * 32);
    sized(&b->tables, static_cast<size_t>(list.tablesSize));
    copy_into(&b->tables, 0, list.tables, static_cast<size_t>(list.tablesSize));
    // The frame buffer is cleared whole, so the gaps left by rounding and the parts that get no
    // copy read as 0.
    sized(&b->frame, layout.frame_size);
    const size_t bins = static_cast<size_t>(list.binsX) * list.binsY;
    copy_into(&b->frame, 0, list.binStarts, (bins + 1) * 4);
    copy_into(&b->frame, size_t{layout.bin_list_at} * 4, list.binList,
              static_cast<size_t>(list.binListLength) * 4);
    if (list.renderView != 0 && list.overBinStarts != nullptr) {
        const size_t over = static_cast<size_t>(list.overBinsX) * list.overBinsY;
        copy_into(&b->frame, size_t{layout.over_starts_at} * 4, list.overBinStarts, (over + 1) * 4);
        copy_into(&b->frame, size_t{layout.over_list_at} * 4, list.overBinList,
                  static_cast<size_t>(list.overBinListLength) * 4);
    }
    if (list.renderView != 0) {
        // The screen samples the render view by the engine's own rule, worked out here in double precision
        // (a float camera far out on a large map would land on the neighbouring pixel).
        std::vector<int32_t> sources(static_cast<size_t>(list.screenWidth) + list.screenRows);
        for (int x = 0; x < list.screenWidth; ++x) {
            sources[x] = render_view_source(x, list.viewScale, list.viewX, list.originX, list.width);
        }
        for (int y = 0; y < list.screenRows; ++y) {
            sources[list.screenWidth + y] =
                render_view_source(y, list.viewScale, list.viewY, list.originY, list.rows);
        }
        copy_into(&b->frame, size_t{layout.source_at} * 4, sources.data(), sources.size() * 4);
    }
    copy_into(&b->frame, layout.bytes_at, list.raw, static_cast<size_t>(list.rawSize));
    // Without a mask the layout keeps no room for one, and the copy is left out.
    if (list.viewMask != nullptr) {
        copy_into(&b->frame, size_t{layout.bytes_at} + layout.copied_at, list.viewMask,
                  static_cast<size_t>(list.screenWidth) * list.screenHeight);
    }
    picture(&b->prev, layout.map_size);
    picture(&b->map, layout.map_size);
    picture(&b->stats, 256);
    picture(&b->shown, layout.shown_size);
    // Five bytes a sample: the marks, the colour below and the blend's source take one each, and
    // the rank takes two.
    picture(&b->touched, size_t{layout.map_size} * 5);
    for (std::vector<uint8_t>* rgb : {&b->map_rgb, &b->shown_rgb, &b->prev_rgb}) {
        // The planned reference passes run without full colour, so the RGB pictures shrink to the
        // smallest size. Pictures said to be zero keep the size they have.
        picture(rgb, pictures == ScenePictures::kZeroAlready ? rgb->size() : 16);
    }
    picture(&b->hud, list.renderView != 0 ? layout.shown_size : 16);
}

// The values the passes share; the planner copies them and changes the fields a pass uses
// differently. Some change meaning from pass to pass, gFirst, gLast, gPrim and gOrigin among them.
SceneParams scene_base_params(const PortSceneList& list, const SceneLayout& layout, const SceneMarks& marks) {
    SceneParams s{};
    s.gOverFrom  = marks.over_from;
    s.gUnderAt   = marks.under_planes ? layout.map_size : 0;
    s.gWidth     = static_cast<uint32_t>(list.outWidth);
    s.gRows      = static_cast<uint32_t>(list.outRows);
    s.gScrollX   = static_cast<uint32_t>(list.originX);
    s.gScrollY   = static_cast<uint32_t>(list.originY);
    s.gRingX     = static_cast<uint32_t>(list.ringWidth);
    s.gRingY     = static_cast<uint32_t>(list.ringHeight);
    s.gHeight    = static_cast<uint32_t>(std::max(list.rows, list.height));
    s.gBinsX     = static_cast<uint32_t>(list.binsX);
    // The primitives after mapPrimCount are drawn over the screen, so the map passes stop before
    // them.
    s.gLast      = static_cast<uint32_t>(list.mapPrimCount);
    s.gCellsAt   = static_cast<uint32_t>(list.megatileCount) * 64;
    s.gBinListAt = layout.bin_list_at;
    s.gBytesAt   = layout.bytes_at;
    s.gCopiedAt  = layout.copied_at;
    s.gStep      = static_cast<uint32_t>(list.step);
    s.gViewW     = static_cast<uint32_t>(list.width);
    return s;
}

HudParams scene_hud_params(const PortSceneList& list, const SceneLayout& layout) {
    HudParams h{};
    h.gCamX      = static_cast<float>(list.viewX);
    h.gCamY      = static_cast<float>(list.viewY);
    h.gZoom      = static_cast<float>(list.viewScale);
    h.gMapX      = list.originX;
    h.gMapY      = list.originY;
    // The samples' extent in drawn pixels, which can be a little more than the view when its size
    // is no multiple of the step.
    h.gMapW      = static_cast<uint32_t>(list.outWidth * list.step);
    h.gMapH      = static_cast<uint32_t>(list.outRows * list.step);
    h.gMapStep   = static_cast<uint32_t>(list.step);
    h.gMapStride = static_cast<uint32_t>(list.outWidth);
    h.gSourceAt  = layout.source_at;
    return h;
}

// Gives the parameters and group counts of the fog light, or false without one, leaving the
// outputs alone. The counts take in one extra column and one extra cell row past the ring: a ring
// of 20 by 15 has 21 columns and 64 rows, so 3 groups by 8.
bool scene_fog_light_params(const PortSceneList& list, const SceneLayout& layout, FogLightParams* f,
                            uint32_t* groups_x, uint32_t* groups_y) {
    if (list.lightAt <= 0) {
        return false;
    }
    *f            = FogLightParams{};
    // The list counts these offsets from the start of its raw data; adding bytes_at makes them
    // offsets into the frame buffer.
    f->gFlGridAt  = layout.bytes_at + static_cast<uint32_t>(list.lightParams[0]);
    f->gFlGrid    = static_cast<uint32_t>(list.lightParams[1]);
    f->gFlRampAt  = layout.bytes_at + static_cast<uint32_t>(list.lightParams[2]);
    f->gFlLightAt = layout.bytes_at + static_cast<uint32_t>(list.lightAt);
    f->gFlRingX   = static_cast<uint32_t>(list.lightParams[3]);
    f->gFlRingY   = static_cast<uint32_t>(list.lightParams[4]);
    f->gFlPitch   = static_cast<uint32_t>(list.lightParams[5]);
    *groups_x     = (f->gFlRingX + 8) / 8;
    *groups_y     = (f->gFlRingY * 4 + 11) / 8;
    return true;
}

// Works out, in samples, the area a distortion writes and the wider area it may read. With a step
// of 1, x 10 and a width of 20, it covers 10 to 29, widened to whole quads 8 to 31: first quad 2,
// six quads.
DistortionItem distortion_item(const PortScenePrim& prim, int step, int out_width, int map_height) {
    DistortionItem d{};
    // The primitive's number isn't known here; plan_scene_passes fills it in.
    d.prim               = 0;
    const int64_t w      = prim.clip1 & 0xFFFF;
    const int64_t h      = prim.clip1 >> 16;
    const int32_t first  = floor_div(prim.x, step);
    const int32_t last   = floor_div(int64_t{prim.x} + w - 1, step);
    d.first_row          = std::max(floor_div(prim.y, step), 0);
    const int32_t bottom = floor_div(int64_t{prim.y} + h - 1, step);
    // A rectangle wholly above the view has a negative bottom, and its count becomes 0.
    d.row_count          = std::max(bottom - d.first_row + 1, 0);
    d.left4              = floor_div(first, 4) * 4;
    d.right4             = floor_div(last, 4) * 4 + 3;
    d.first_quad         = d.left4 / 4;
    d.quad_count         = (d.right4 - d.left4 + 1) / 4;
    // A displacement is a byte, so it moves a sample by at most 255 pixels; two more samples allow
    // for rounding. A step of 1 gives 257, a step of 4 gives 65.
    const int32_t reach  = 255 / step + 2;
    d.reach_left         = d.left4 - reach;
    d.reach_right        = d.right4 + reach;
    d.reach_top          = d.first_row;
    d.reach_bottom       = bottom;
    // A displacement past the row's ends reads the row above (plain reads behind wrap) or below.
    if (d.reach_left < 0) {
        d.reach_left  = 0;
        d.reach_right = std::max(d.reach_right, out_width - 1);
        d.reach_top -= 1;
    }
    if (d.reach_right > out_width - 1) {
        d.reach_left  = 0;
        d.reach_right = out_width - 1;
        d.reach_bottom += 1;
    }
    // Past the top or bottom the reads wrap to the other end of the picture, which no row range
    // describes, so the planner copies the whole map.
    d.unbounded = d.reach_top < 0 || d.reach_bottom >= map_height;
    return d;
}

// Unites the rectangles of the primitives that have one and turns them from pixels into samples.
// If none has, it answers false and leaves the outputs alone.
bool scene_prims_bounds(const PortScenePrim* prims, uint32_t first, uint32_t end, int width, int rows,
                        int step, int* left, int* top, int* right, int* bottom) {
    bool any = false;
    int  l = 0, t = 0, r = 0, b = 0;
    for (uint32_t i = first; i < end; ++i) {
        int pl, pt, pr, pb;
        if (!scene_prim_rect(prims[i], width, rows, &pl, &pt, &pr, &pb)) {
            continue;
        }
        if (!any) {
            l = pl, t = pt, r = pr, b = pb;
            any = true;
        } else {
            l = std::min(l, pl), t = std::min(t, pt), r = std::max(r, pr), b = std::max(b, pb);
        }
    }
    if (!any) {
        return false;
    }
    *left   = l / step;
    *top    = t / step;
    *right  = r / step;
    *bottom = b / step;
    return true;
}

// Draws the ground and the primitives up to the first distortion, then for each group copies the
// map, runs the distortions and draws what was recorded after them. The screen's last pass reads
// the finished map and so comes at the end.
void plan_scene_passes(const PortSceneList& list, const SceneLayout& layout, const SceneParams& base,
                       ScenePassSink* sink) {
    const int                   step    = std::max(list.step, 1);
    const uint32_t              map_end = static_cast<uint32_t>(std::max(list.mapPrimCount, 0));
    std::vector<DistortionItem> items;
    for (uint32_t i = 0; i < map_end; ++i) {
        if ((list.prims[i].kind & 0xFF) == kScenePrimDistort) {
            DistortionItem d =
                distortion_item(list.prims[i], step, list.outWidth, static_cast<int>(layout.map_height));
            d.prim = i;
            items.push_back(d);
        }
    }
    const HudParams no_hud{};
    // A group covers 32 samples by 8 rows, as each of its 8 x 8 invocations does four samples: a
    // width of 640 takes 20 groups.
    const uint32_t  groups_x = (static_cast<uint32_t>(list.outWidth) / 4 + 7) / 8;
    const uint32_t  groups_y = (static_cast<uint32_t>(list.outRows) + 7) / 8;

    SceneParams terrain  = base;
    terrain.gFromTerrain = 1;
    terrain.gFirst       = 0;
    // The first distortion must see only what was recorded before it, so this pass ends just short
    // of it.
    terrain.gLast        = items.empty() ? map_end : items.front().prim;
    terrain.gOrigin      = 0;
    sink->dispatch(SceneEntry::kScene, terrain, no_hud, groups_x, groups_y);

    // Groups of distortions that can share one copy of the map.
    std::vector<size_t> starts;
    for (size_t i = 0; i < items.size(); ++i) {
        bool breaks = starts.empty();
        if (!breaks) {
            const DistortionItem& d     = items[i];
            const size_t          first = starts.back();
            int rl = d.reach_left, rt = d.reach_top, rr = d.reach_right, rb = d.reach_bottom;
            if (step >= 4) {
                // From a step of 4 on, the test uses the area the distortion writes instead of the
                // wider one it reads, and the two checks for smaller steps don't apply. More
                // distortions then share a copy.
                rl = d.left4, rt = d.first_row, rr = d.right4, rb = d.first_row + d.row_count - 1;
            }
            // This one may read anywhere in the map, so it can't share a copy made before other
            // distortions.
            breaks = step < 4 && d.unbounded;
            for (size_t j = first; j < i && !breaks; ++j) {
                const DistortionItem& e = items[j];
                // If it reads where an earlier one of the group writes, it needs that result,
                // which the group's copy doesn't hold.
                breaks                  = rects_overlap(rl, rt, rr, rb, e.left4, e.first_row, e.right4,
                                                        e.first_row + e.row_count - 1);
            }
            if (!breaks && step < 4) {
                // Primitives recorded between two distortions of a group are drawn after the whole
                // group. One within reach would be missing from what this distortion reads, so a
                // new group begins and draws it first.
                breaks = bins_list_between(list, rl, rt, rr, rb, items[first].prim, d.prim);
            }
        }
        if (breaks) {
            starts.push_back(i);
        }
    }
    for (size_t g = 0; g < starts.size(); ++g) {
        const size_t begin = starts[g];
        const size_t end   = g + 1 < starts.size() ? starts[g + 1] : items.size();
        bool         whole = false;
        int          top   = INT32_MAX;
        int          foot  = INT32_MIN;
        for (size_t i = begin; i < end; ++i) {
            whole = whole || items[i].unbounded;
            top   = std::min(top, items[i].reach_top);
            foot  = std::max(foot, items[i].reach_bottom);
        }
        if (whole) {
            sink->copy_prev(0, layout.map_size);
        } else {
            // Only the rows the group can read are copied, widened to multiples of 16 bytes. With
            // a width of 650, rows 3 to 9 are bytes 1950 to 6500 and become 1936 to 6512.
            const uint32_t from = static_cast<uint32_t>(top) * static_cast<uint32_t>(list.outWidth) / 16 * 16;
            const uint32_t to =
                std::min(round_up(static_cast<uint32_t>(foot + 1) * static_cast<uint32_t>(list.outWidth), 16),
                         layout.map_size);
            sink->copy_prev(from, to > from ? to - from : 0);
        }
        for (size_t i = begin; i < end; ++i) {
            const DistortionItem& d = items[i];
            SceneParams           s = base;
            s.gPrim                 = d.prim;
            s.gFirst                = static_cast<uint32_t>(d.first_quad);
            s.gLast                 = static_cast<uint32_t>(d.quad_count);
            s.gOrigin               = static_cast<uint32_t>(d.first_row);
            sink->dispatch(SceneEntry::kDistort, s, no_hud, (static_cast<uint32_t>(d.quad_count) + 7) / 8,
                           (static_cast<uint32_t>(d.row_count) + 7) / 8);
        }
        // Starts after the group's first distortion, so primitives recorded between its members
        // are included. The other distortions in the range do nothing in apply_prim.
        const uint32_t after = items[begin].prim + 1;
        const uint32_t until = end < items.size() ? items[end].prim : map_end;
        int            l, t, r, b;
        if (after < until &&
            scene_prims_bounds(list.prims, after, until, list.width, list.rows, step, &l, &t, &r, &b)) {
            // A group's 32 x 8 samples stay inside one bin, as CSScene reads the bin once for the group; the
            // samples this adds are ones no primitive of the range reaches, written back as they were.
            const int   left32 = l / 32 * 32;
            const int   top8   = t / 8 * 8;
            SceneParams s      = base;
            // The pass goes on from the map as the distortions left it; starting from the terrain
            // would wipe them out.
            s.gFromTerrain     = 0;
            s.gFirst           = after;
            s.gLast            = until;
            s.gOrigin          = static_cast<uint32_t>(left32) | static_cast<uint32_t>(top8) << 16;
            sink->dispatch(SceneEntry::kScene, s, no_hud, (static_cast<uint32_t>(r - left32 + 1) + 31) / 32,
                           (static_cast<uint32_t>(b - top8 + 1) + 7) / 8);
        }
    }
    if (list.mode != kSceneModeScreen) {
        return;
    }
    if (layout.hud_run) {
        // The pass runs over screen pixels, so the sizes and bins are the screen's, and the
        // primitives are the ones after the map's. The map's own sizes go along in the HUD
        // parameters.
        SceneParams s = base;
        s.gWidth      = static_cast<uint32_t>(list.screenWidth);
        s.gRows       = static_cast<uint32_t>(list.screenRows);
        s.gHeight     = static_cast<uint32_t>(list.screenHeight);
        s.gBinsX      = static_cast<uint32_t>(list.overBinsX);
        s.gFirst      = map_end;
        s.gLast       = list.primCount;
        s.gPrim       = layout.over_starts_at;
        s.gBinListAt  = layout.over_list_at;
        // The over primitives were drawn onto the screen: a line's offset counts the screen's pitch.
        s.gViewW = static_cast<uint32_t>(list.screenWidth);
        sink->dispatch(SceneEntry::kHud, s, scene_hud_params(list, layout), (s.gWidth / 4 + 7) / 8,
                       (s.gRows + 7) / 8);
        return;
    }
    // Without a render view the map's samples go to the shown picture through the mask. Without a
    // mask there is nothing to pass on, and the map is the result.
    if (list.viewMask != nullptr) {
        sink->dispatch(SceneEntry::kShow, base, no_hud, groups_x, groups_y);
    }
}

// Draws parts of the map again from the terrain up, with the whole range of map primitives in one
// pass. No distortion is dispatched, so this suits only areas they don't change.
void plan_scene_redraw(const PortSceneList& list, const SceneParams& base,
                       const std::vector<SceneRedrawRect>& rects, const std::vector<SceneRedrawRect>& shows,
                       ScenePassSink* sink) {
    const HudParams no_hud{};
    SceneParams     terrain = base;
    terrain.gFromTerrain    = 1;
    terrain.gFirst          = 0;
    terrain.gLast           = static_cast<uint32_t>(std::max(list.mapPrimCount, 0));
    for (const SceneRedrawRect& r : rects) {
        // Right and bottom lie just outside the rectangle, so equal edges mean it is empty.
        if (r.right <= r.left || r.bottom <= r.top) {
            continue;
        }
        terrain.gOrigin = r.left | r.top << 16;
        // The width is rounded up to quads and then to groups, so samples beyond the rectangle may
        // be redrawn too: 33 samples are 9 quads and take 2 groups.
        sink->dispatch(SceneEntry::kScene, terrain, no_hud, ((r.right - r.left + 3) / 4 + 7) / 8,
                       (r.bottom - r.top + 7) / 8);
    }
    if (list.mode != kSceneModeScreen || list.viewMask == nullptr) {
        return;
    }
    const uint32_t rows = static_cast<uint32_t>(std::max(list.outRows, 0));
    SceneParams    show = base;
    for (const SceneRedrawRect& r : shows) {
        // Showing stops at the last drawn row, and a rectangle wholly below it is passed over.
        const uint32_t bottom = std::min(r.bottom, rows);
        if (r.right <= r.left || bottom <= r.top) {
            continue;
        }
        show.gOrigin = r.left | r.top << 16;
        sink->dispatch(SceneEntry::kShow, show, no_hud, ((r.right - r.left + 3) / 4 + 7) / 8,
                       (bottom - r.top + 7) / 8);
    }
}

// Runs the invocations in order, 8 x 8 to a group. The order doesn't affect the picture, since an
// invocation writes its own samples and a distortion reads its colours from the copy.
void reference_dispatch(SceneEntry entry, const SceneParams& params, const HudParams& hud, uint32_t groups_x,
                        uint32_t groups_y, SceneBuffers* buffers) {
    uint32_t misses = 0;
    for (uint32_t gy = 0; gy < groups_y * 8; ++gy) {
        for (uint32_t gx = 0; gx < groups_x * 8; ++gx) {
            switch (entry) {
                case SceneEntry::kScene:
                    cs_scene(params, gx, gy, buffers, &misses);
                    break;
                case SceneEntry::kDistort:
                    cs_distort(params, gx, gy, buffers);
                    break;
                case SceneEntry::kShow:
                    cs_show(params, gx, gy, buffers);
                    break;
                case SceneEntry::kHud:
                    cs_hud(params, hud, gx, gy, buffers);
                    break;
                // The fog light has parameters of its own kind and runs through
                // reference_fog_light instead.
                case SceneEntry::kFogLight:
                    break;
            }
        }
    }
    // Added to the first word, so it sums the misses of the passes run since the buffer was
    // cleared.
    put_word(&buffers->stats, 0, word_at(buffers->stats, 0) + misses);
}

void reference_fog_light(const FogLightParams& f, uint32_t groups_x, uint32_t groups_y, SceneBuffers* b) {
    for (uint32_t y = 0; y < groups_y * 8; ++y) {
        for (uint32_t x = 0; x < groups_x * 8; ++x) {
            // One column and one cell row past the ring are written as well; they get the zero
            // word set below.
            if (x > f.gFlRingX || y >= (f.gFlRingY + 1) * 4) {
                continue;
            }
            uint32_t word = 0;
            if (x < f.gFlRingX && y < f.gFlRingY * 4) {
                // The grid has a border of one cell, hence the extra row here and the extra column
                // in the reads. Four light rows share a grid row.
                const uint64_t g  = uint64_t{(y >> 2) + 1} * f.gFlGrid + x;
                const int32_t  a  = static_cast<int32_t>(byte_at(b->frame, f.gFlGridAt + g + 1));
                const int32_t  bb = static_cast<int32_t>(byte_at(b->frame, f.gFlGridAt + g + 2));
                const int32_t  c  = static_cast<int32_t>(byte_at(b->frame, f.gFlGridAt + g + 1 + f.gFlGrid));
                const int32_t  d  = static_cast<int32_t>(byte_at(b->frame, f.gFlGridAt + g + 2 + f.gFlGrid));
                const int32_t  t  = static_cast<int32_t>(y & 3);
                // Goes from the upper to the lower corner in quarters, in 1/256 units: from 8 to
                // 12 with t = 2 gives 2048 + 2 * 256 = 2560, which is 10. B does the same for the
                // right side.
                const int32_t  A  = (a * 256 + t * ((c * 256 - a * 256) / 4)) >> 8;
                const int32_t  B  = (bb * 256 + t * ((d * 256 - bb * 256) / 4)) >> 8;
                // The ramp has a row of 32 words for each left level, with the right level as the
                // column.
                word              = word_at(b->frame, f.gFlRampAt + static_cast<uint64_t>(A * 32 + B) * 4);
            }
            put_word(&b->frame, f.gFlLightAt + uint64_t{y} * f.gFlPitch + uint64_t{x} * 4, word);
        }
    }
}

// Runs the whole sequence for one list. When the list has no valid layout it answers false before
// touching the buffers.
bool run_reference_scene(const PortSceneList& list, SceneBuffers* buffers, SceneLayout* layout,
                         const SceneMarks& marks) {
    if (!scene_buffer_layout(list, layout)) {
        return false;
    }
    fill_scene_buffers(list, *layout, buffers);
    FogLightParams f{};
    uint32_t       gx = 0;
    uint32_t       gy = 0;
    // The light must come after the filling, which clears the frame buffer and brings in the grid
    // and ramp it reads.
    if (scene_fog_light_params(list, *layout, &f, &gx, &gy)) {
        reference_fog_light(f, gx, gy, buffers);
    }
    ReferenceSink sink(buffers);
    plan_scene_passes(list, *layout, scene_base_params(list, *layout, marks), &sink);
    return true;
}

// Opens the file's own terrain lookup to other files. Misses are added to *misses, so the caller
// sets it to 0 first.
uint32_t reference_terrain_at(const SceneParams& params, const SceneBuffers& buffers, uint32_t x, uint32_t y,
                              uint32_t* misses) {
    return terrain_at(params, buffers, x, y, misses);
}

// Applies primitive n of the filled buffers to one sample. *c holds the colour below on entry and
// the result on return; it can change even when the answer is false, as with fog.
bool reference_apply_prim(const SceneParams& params, const SceneBuffers& buffers, uint32_t n, int32_t sx,
                          int32_t sy, uint32_t* c) {
    return apply_prim(params, buffers, prim_at(buffers, n), sx, sy, c);
}

// Gives the raw atlas pixel with its opaque bit 0x100, before any table is applied.
uint32_t reference_prim_pixel(const SceneBuffers& buffers, uint32_t n, int32_t fx, int32_t fy) {
    return frame_pixel(buffers, prim_at(buffers, n), fx, fy);
}

// Runs one invocation, four samples wide. With `full` the RGB pictures are read and written too,
// so they must have been given their size before.
void reference_distort_sample(const SceneParams& params, uint32_t gx, uint32_t gy, SceneBuffers* buffers,
                              bool full) {
    cs_distort(params, gx, gy, buffers, full);
}

void reference_show_sample(const SceneParams& params, uint32_t gx, uint32_t gy, SceneBuffers* buffers,
                           bool full) {
    cs_show(params, gx, gy, buffers, full);
}

// Tells which kinds put a colour of their own in place of the one below; cs_scene takes the rank
// from them. Shadows, recolours and blends build on the colour below and don't count, and a blit
// counts only in its copying modes 0 and 1.
bool ranked_prim(uint32_t kind, uint32_t param) {
    switch (kind & 0xFF) {
        case kScenePrimFrame:
        case kScenePrimCloak:
        case kScenePrimTexture:
        case kScenePrimLine:
        case kScenePrimGlyph:
            return true;
        case kScenePrimBlit:
            return (param & 0xFF) <= 1;
        default:
            return false;
    }
}
