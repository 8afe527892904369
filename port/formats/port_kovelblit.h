// The base library's blits and dirty-rectangle regions.
//
// The blits copy 8-bit pixels between buffers of their own row pitch, plainly or through a 256 x 256
// translation table (shadows, blending). Each first offers itself to the presenter's scene recorder, which
// may take the drawing over for the GPU scene; only what it declines is copied here.
//
// A region collects the rectangles that must be redrawn, in the order they were added, and answers them as
// a list of pieces that do not overlap, sorted by bottom and then left, so that each pixel is redrawn once.
// Regions live on the process heap, not in the tagged allocator: they are made and freed every frame and
// would only crowd the allocator's snapshots.
#pragma once

#include <cstdint>

// Right and bottom are exclusive; empty when left >= right or top >= bottom.
struct KovelRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct KovelRectList {
    KovelRect* rects    = nullptr;
    uint32_t   count    = 0;
    uint32_t   capacity = 0;
};

struct KovelRegion {
    KovelRectList added;   // since the last clear, in order
    KovelRectList pieces;  // the answer of the last kovel_region_get_rects
};

// The only raster operation kovel_blit performs (the system's SRCCOPY).
inline constexpr uint32_t KOVEL_ROP_SOURCE_COPY = 0x00CC0020;

bool kovel_rect_empty(const KovelRect& rect);

// kovel_region_create: a new empty region, or none when the heap is exhausted.
KovelRegion* kovel_region_create();
// kovel_region_delete: frees the region and its lists; none does nothing.
void kovel_region_delete(KovelRegion* region);
// kovel_region_clear: forgets the added rectangles (the pieces are rebuilt on the next query).
void kovel_region_clear(KovelRegion* region);
// kovel_region_add_rect: appends a rectangle; an empty one is ignored.
void kovel_region_add_rect(KovelRegion* region, const KovelRect& rect);
// kovel_region_copy: a new region with a copy of the added rectangles, or none.
KovelRegion* kovel_region_copy(const KovelRegion* region);
/*
 kovel_region_get_rects: rebuilds the pieces. With a buffer, copies min(*count, pieces) of them and sets
 *count to that number; without one, sets *count to the number of pieces.
*/
void kovel_region_get_rects(KovelRegion* region, uint32_t* count, KovelRect* buffer);

/*
 kovel_blit: copies height rows of width bytes. Returns 0 and draws nothing for any raster operation but
 KOVEL_ROP_SOURCE_COPY; the pattern is not used.
*/
int kovel_blit(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
               int32_t destination_pitch, int32_t source_pitch, const void* pattern,
               uint32_t raster_operation);

/*
 kovel_blit_table: each destination pixel d under source pixel s becomes table[s * 256 + d] with the order
 flag set, table[d * 256 + s] with it clear. The table holds 65,536 bytes.
*/
void kovel_blit_table(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
                      int32_t destination_pitch, int32_t source_pitch, const uint8_t* table,
                      bool source_first);

/*
 kovel_mix_rows: kovel_blit_table's mixing alone, never handed to the recorder: for a caller that writes the
 blit down for the scene itself and draws it whatever the recorder would answer.
*/
void kovel_mix_rows(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
                    int32_t destination_pitch, int32_t source_pitch, const uint8_t* table, bool source_first);

/*
 kovel_blit_recorder: while a frame's scene is being recorded, the scene recorder (port/scene, above this
 folder) takes both blits in place of the copy and answers true; it fills this hook before main. Unset, the
 blits copy. Its arguments are record_scene_bitmap's (mode 0 for kovel_blit, 2 or 3 for kovel_blit_table).
*/
using KovelBlitRecorder = bool (*)(uint8_t* destination, const uint8_t* source, int width, int height,
                                   int destination_pitch, int source_pitch, const uint8_t* table, int mode);
extern KovelBlitRecorder kovel_blit_recorder;
