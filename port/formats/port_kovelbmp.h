// The base library's bitmaps: 8-bit (and planar) PCX pictures from the game data or from memory.
//
// Menu backgrounds, dialog art, light tables and console skins are PCX files. Only PCX decodes; a BMP or
// anything else is recognised and refused. The file's header is untrusted: its sizes are checked before
// any block is made, and decoding never writes past the buffer it was given.
#pragma once

#include <cstdint>

// One palette entry in the system's PALETTEENTRY layout.
struct KovelPaletteEntry {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t flags;  // always 0
};

enum KovelBitmapKind : int { kBitmapTooShort = 0, kBitmapBmp = 1, kBitmapPcx = 2, kBitmapOther = 3 };

// Gives a block of `size` bytes for the pixels of kovel_bitmap_load.
using KovelBitmapAlloc = void* (*)(uint32_t size);

// kovel_bitmap_kind: 0 below 2 bytes, 2 for 0x0A 0x05, 1 for "BM", else 3.
int kovel_bitmap_kind(const void* data, uint32_t size);

// kovel_bitmap_load
// Reads a PCX game file whose depth is `wanted_depth` (0 takes any) into a new block of width x height x
// depth / 8 bytes, from the callback when given, else from kovel_alloc (tag: the file's name). Every out is
// zeroed first. Returns 1 or 0.
int kovel_bitmap_load(const char* name, KovelPaletteEntry* palette, void** pixels, int32_t* width,
                      int32_t* height, int32_t* depth, int32_t wanted_depth, KovelBitmapAlloc allocate);

// kovel_bitmap_load_into
// The same file decoded into the caller's buffer up to its size (rows past the picture's height are
// decoded too when the file holds them); with no buffer, only the palette and the sizes.
int kovel_bitmap_load_into(const char* name, KovelPaletteEntry* palette, void* buffer, uint32_t buffer_size,
                           int32_t* width, int32_t* height, int32_t* depth);

// kovel_bitmap_decode: as kovel_bitmap_load_into for a picture in memory; kind 0 detects it.
int kovel_bitmap_decode(int kind, const void* data, uint32_t size, KovelPaletteEntry* palette, void* buffer,
                        uint32_t buffer_size, int32_t* width, int32_t* height, int32_t* depth);

// decode_pcx
// An 8-bit PCX of 897 bytes to 2 GB with sides of 1 to 4,096, decoded into a new block of width x height
// bytes (kovel_alloc); no palette. True when the block was made.
bool decode_pcx(const void* data, uint64_t size, uint8_t** pixels, int32_t* width, int32_t* height);

// load_game_file_malloc
// The whole game file in a block of the process heap (at least 1 byte; free it with std::free), or null
// when the file cannot be opened or read.
void* load_game_file_malloc(const char* name, uint32_t* size);
