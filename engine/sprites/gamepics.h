// The picture loaders of game data: .pcx pictures into engine bitmaps and .grp frame sets, with the same
// policy as the other loaders: a picture that is missing or cannot be read ends the program naming it.
#pragma once

#include <cstdint>

#include "base/screen.h"
#include "port/formats/port_kovelbmp.h"
#include "sprites/grp.h"

/*
==========
load_pcx_image

Loads an 8-bit .pcx picture into the bitmap (width, height and a new block of pixels under the caller's
tag); with a palette the picture's 256 colours go there too. Fatal when the file is missing or is no
8-bit picture.
==========
*/
void load_pcx_image(const char* name, CBitmap* bitmap, KovelPaletteEntry* palette, const char* tag);

/*
==========
load_pcx_fatal

Decodes an 8-bit .pcx picture into the caller's buffer, at most buffer_size bytes, with its sides in
*width and *height (either may be null) and, with a palette, its colours. Fatal naming the file when it is
missing or is no picture; returns 1.
==========
*/
int load_pcx_fatal(const char* name, KovelPaletteEntry* palette, void* buffer, uint32_t buffer_size,
                   int32_t* width, int32_t* height);

/*
==========
load_grp

Loads a .grp frame set, widened for drawing, in a block of the tagged allocator (freed with kovel_free).
Fatal when it is missing or unreadable; an empty one is fatal with code 24.
==========
*/
GrpHeader* load_grp(const char* name, const char* tag, int32_t line);
