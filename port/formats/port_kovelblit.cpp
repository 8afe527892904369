/*
 * Gathers dirty rectangles into a region, answers them as pieces without overlap, and copies or
 * table-mixes rows of 8-bit pixels. A query rebuilds the pieces from the added list: it cuts each
 * new rectangle around the pieces already there, joins neighbours, sorts, and drops the removed
 * slots. Both lists grow through the same append, which may move their storage, so a reference
 * into a list must not be used after one. The two blits ask the recorder hook first, while
 * kovel_mix_rows goes straight to the pixels.
 */
#include "port/formats/port_kovelblit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The largest int32_t, so the sort by bottom carries removed slots to the end of the list, where
// kovel_region_get_rects trims them off.
constexpr int32_t  kRemoved       = 0x7FFFFFFF;
constexpr uint32_t kFirstListRoom = 16;

bool grow_list(KovelRectList& list) {
    if (list.count < list.capacity) {
        return true;
    }
    const uint32_t room = list.capacity == 0 ? kFirstListRoom : list.capacity * 2;
    // realloc acts as malloc on the first growth, when rects is null. The result stays in a local
    // because a failed call leaves the old block alive, and the list must keep pointing at it.
    void*          more = std::realloc(list.rects, sizeof(KovelRect) * room);
    if (more == nullptr) {
        return false;
    }
    list.rects    = static_cast<KovelRect*>(more);
    list.capacity = room;
    return true;
}

void append(KovelRectList& list, const KovelRect& rect) {
    // A rectangle lost for want of heap only costs a redraw; a crash here would cost the game.
    if (grow_list(list)) {
        list.rects[list.count++] = rect;
    }
}

bool overlaps(const KovelRect& a, const KovelRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool is_removed(const KovelRect& rect) {
    // Two fields are enough: a non-empty rectangle has left < right, so its left is below
    // kRemoved.
    return rect.left == kRemoved && rect.top == kRemoved;
}

// The slot stays in the array so that the indices of the running merge loops keep their meaning;
// with left equal to right it also counts as empty.
void mark_removed(KovelRect& rect) {
    rect = {kRemoved, kRemoved, kRemoved, kRemoved};
}

// Appends piece unless it overlaps one of the pieces [start, end); an overlapped piece cuts it into the
// parts outside it, which go on against the pieces after it.
void region_insert_piece(KovelRectList& pieces, const KovelRect& piece, uint32_t start, uint32_t end) {
    for (uint32_t j = start; j < end; ++j) {
        const KovelRect p = pieces.rects[j];
        if (!overlaps(piece, p)) {
            continue;
        }
        // Full-width strips above and below p, then the parts left and right of it within the
        // shared rows. A piece {0,0,10,10} cut by {4,4,6,6} gives {0,0,10,4}, {0,6,10,10},
        // {0,4,4,6} and {6,4,10,6}; where p reaches past an edge, that part comes out empty and is
        // skipped.
        const KovelRect parts[4] = {
            {piece.left, piece.top, piece.right, p.top},
            {piece.left, p.bottom, piece.right, piece.bottom},
            {piece.left, std::max(piece.top, p.top), p.left, std::min(piece.bottom, p.bottom)},
            {p.right, std::max(piece.top, p.top), piece.right, std::min(piece.bottom, p.bottom)},
        };
        for (const KovelRect& part : parts) {
            if (!kovel_rect_empty(part)) {
                // Pieces before j did not overlap the whole piece, so they cannot overlap a part
                // of it. The end stays where it was, because parts of one rectangle are disjoint
                // and need no test against each other.
                region_insert_piece(pieces, part, j + 1, end);
            }
        }
        return;
    }
    append(pieces, piece);
}

// Joins neighbours that share an edge, so that a strip drawn in several calls is redrawn as one piece.
void region_merge_pass(KovelRectList& pieces) {
    for (uint32_t i = 1; i < pieces.count; ++i) {
        for (uint32_t j = 0; j < i; ++j) {
            KovelRect& a = pieces.rects[i];
            KovelRect& b = pieces.rects[j];
            if (is_removed(a)) {
                break;
            }
            if (is_removed(b)) {
                continue;
            }
            const bool touch_vertically   = a.top == b.bottom || a.bottom == b.top;
            const bool touch_horizontally = a.left == b.right || b.left == a.right;
            if (a.left == b.left && a.right == b.right && touch_vertically) {
                a.top    = std::min(a.top, b.top);
                a.bottom = std::max(a.bottom, b.bottom);
                mark_removed(b);
                break;
            }
            if (touch_horizontally && a.top == b.top && a.bottom == b.bottom) {
                a.left  = std::min(a.left, b.left);
                a.right = std::max(a.right, b.right);
                mark_removed(b);
                break;
            }
            // Side by side with only some rows in common: the shared rows become one wide strip
            // and the rest stays separate. {10,0,20,10} and {0,5,10,15} give {10,0,20,5},
            // {0,10,10,15} and the strip {0,5,20,10}.
            if (touch_horizontally && a.top < b.bottom && b.top < a.bottom) {
                // Copies are needed because marking overwrites both slots and append may move the
                // array that a and b refer to.
                const KovelRect ia = a;
                const KovelRect jb = b;
                mark_removed(a);
                mark_removed(b);
                const KovelRect parts[5] = {
                    {ia.left, ia.top, ia.right, jb.top},
                    {jb.left, jb.top, jb.right, ia.top},
                    {ia.left, jb.bottom, ia.right, ia.bottom},
                    {jb.left, ia.bottom, jb.right, jb.bottom},
                    {std::min(ia.left, jb.left), std::max(ia.top, jb.top), std::max(ia.right, jb.right),
                     std::min(ia.bottom, jb.bottom)},
                };
                for (const KovelRect& part : parts) {
                    if (!kovel_rect_empty(part)) {
                        append(pieces, part);
                    }
                }
                break;
            }
        }
    }
}

}  // namespace

bool kovel_rect_empty(const KovelRect& rect) {
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

KovelRegion* kovel_region_create() {
    // The block comes from calloc so that kovel_region_delete can release it with free; placement
    // new then runs the member initialisers.
    void* block = std::calloc(1, sizeof(KovelRegion));
    return block ? new (block) KovelRegion() : nullptr;
}

void kovel_region_delete(KovelRegion* region) {
    if (region == nullptr) {
        return;
    }
    std::free(region->added.rects);
    std::free(region->pieces.rects);
    std::free(region);
}

void kovel_region_clear(KovelRegion* region) {
    if (region != nullptr) {
        region->added.count = 0;
    }
}

void kovel_region_add_rect(KovelRegion* region, const KovelRect& rect) {
    if (region != nullptr && !kovel_rect_empty(rect)) {
        append(region->added, rect);
    }
}

KovelRegion* kovel_region_copy(const KovelRegion* region) {
    KovelRegion* copy = kovel_region_create();
    if (copy == nullptr || region == nullptr) {
        return copy;
    }
    for (uint32_t i = 0; i < region->added.count; ++i) {
        append(copy->added, region->added.rects[i]);
    }
    return copy;
}

void kovel_region_get_rects(KovelRegion* region, uint32_t* count, KovelRect* buffer) {
    if (region == nullptr || count == nullptr) {
        if (count != nullptr) {
            *count = 0;
        }
        return;
    }
    KovelRectList& pieces = region->pieces;
    pieces.count          = 0;
    for (uint32_t r = 0; r < region->added.count; ++r) {
        // The count is passed by value and so fixes the range to the pieces present before this
        // rectangle; those stay whole and the new one is cut around them.
        region_insert_piece(pieces, region->added.rects[r], 0, pieces.count);
    }
    region_merge_pass(pieces);
    std::sort(pieces.rects, pieces.rects + pieces.count, [](const KovelRect& a, const KovelRect& b) {
        return a.bottom != b.bottom ? a.bottom < b.bottom : a.left < b.left;
    });
    while (pieces.count > 0 &&
           (is_removed(pieces.rects[pieces.count - 1]) || kovel_rect_empty(pieces.rects[pieces.count - 1]))) {
        --pieces.count;
    }
    if (buffer == nullptr) {
        *count = pieces.count;
        return;
    }
    const uint32_t copied = std::min(*count, pieces.count);
    if (copied > 0) {
        std::memcpy(buffer, pieces.rects, sizeof(KovelRect) * copied);
    }
    *count = copied;
}

KovelBlitRecorder kovel_blit_recorder = nullptr;

int kovel_blit(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
               int32_t destination_pitch, int32_t source_pitch, const void* pattern,
               uint32_t raster_operation) {
    (void)pattern;
    if (raster_operation != KOVEL_ROP_SOURCE_COPY) {
        return 0;
    }
    if (kovel_blit_recorder != nullptr && kovel_blit_recorder(destination, source, width, height,
                                                              destination_pitch, source_pitch, nullptr, 0)) {
        return 1;
    }
    if (width <= 0 || destination == nullptr || source == nullptr) {
        return 1;
    }
    for (int32_t row = 0; row < height; ++row) {
        // memmove lets the two ranges of a row overlap. The pitches are signed, so a negative one
        // walks up the buffer.
        std::memmove(destination, source, static_cast<size_t>(width));
        destination += destination_pitch;
        source += source_pitch;
    }
    return 1;
}

void kovel_blit_table(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
                      int32_t destination_pitch, int32_t source_pitch, const uint8_t* table,
                      bool source_first) {
    if (kovel_blit_recorder != nullptr &&
        kovel_blit_recorder(destination, source, width, height, destination_pitch, source_pitch, table,
                            source_first ? 2 : 3)) {
        return;
    }
    kovel_mix_rows(destination, source, width, height, destination_pitch, source_pitch, table, source_first);
}

void kovel_mix_rows(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
                    int32_t destination_pitch, int32_t source_pitch, const uint8_t* table,
                    bool source_first) {
    if (width <= 0 || destination == nullptr || source == nullptr || table == nullptr) {
        return;
    }
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t x = 0; x < width; ++x) {
            const unsigned s = source[x];
            const unsigned d = destination[x];
            // With s = 3 and d = 10 the index is 778 when the source comes first and 2563
            // otherwise; the highest, 255 * 256 + 255 = 65535, is the table's last byte.
            destination[x]   = source_first ? table[s * 256 + d] : table[d * 256 + s];
        }
        destination += destination_pitch;
        source += source_pitch;
    }
}
