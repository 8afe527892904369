// The object tables in saved games: images, sprites, thingies and the flingy, saved in that order.
//
// Each table is written inside its own save section as a record count and, when there are records, one
// compressed block of entries (the record's table index, then the record in its classic saved layout).
// Pointers travel as numbers: links and sprites as 1-based table indexes, units as `UnitId`s. Loading
// clears the table first, refuses (with a plain text) a count or an index that the table cannot hold, a
// number that names no record, and a block that is short or damaged, and rebuilds the free and active
// lists in table order. Counts and indexes are 16-bit while a table's capacity is below 65,536, else 32-bit.
#pragma once

#include <cstdio>
#include <string>

#include "port/formats/port_formats.h"

bool save_images(FILE* file, std::string* error = nullptr);
bool load_images(FILE* file, std::string* error = nullptr);
// Sprites also carry the heads and tails of the map-row lists; loading checks that every row list and
// every sprite's image list is one straight chain, so no later walk can loop or leave the table.
bool save_sprites(FILE* file, std::string* error = nullptr);
bool load_sprites(FILE* file, std::string* error = nullptr);
bool save_thingies(FILE* file, std::string* error = nullptr);
bool load_thingies(FILE* file, std::string* error = nullptr);
bool save_flingies(FILE* file, std::string* error = nullptr);
bool load_flingies(FILE* file, std::string* error = nullptr);
// Bullets: always 16-bit counts and indexes. Targets come back by their unit slot; a source or previous
// target only while the unit with that id still lives. Saved-game versions 2 and below have 108-byte records.
bool save_bullets(FILE* file, std::string* error = nullptr);
bool load_bullets(FILE* file, int version, std::string* error = nullptr);

// The order of the thingy tables' and the bullet table's free and active lists, and of the image and sprite
// free lists, which their sections rebuild in table order (the image and sprite free lists as runs of
// numbers in the layouts from kSaveLayoutSpans on). Saved games keep it beside each section: the lists
// decide the order in which objects step and which record a new one takes, so a restored game goes on exactly
// as the saved one. Loading checks that every record is in exactly one list and the active lists hold exactly
// the records in use, and relinks nothing otherwise.
bool save_thingy_order(FILE* file, std::string* error = nullptr);
bool load_thingy_order(FILE* file, std::string* error = nullptr);
bool save_bullet_order(FILE* file, std::string* error = nullptr);
bool load_bullet_order(FILE* file, std::string* error = nullptr);
// The plain fields of the free bullet records, which the bullet section leaves out: a new bullet takes its
// record's speed and heading over from the bullet that had it last, so a restored game needs them as they
// were.
bool save_free_bullet_fields(FILE* file, std::string* error = nullptr);
bool load_free_bullet_fields(FILE* file, std::string* error = nullptr);
bool save_image_order(FILE* file, std::string* error = nullptr, uint32_t layout = kSaveLayoutVersion);
bool load_image_order(FILE* file, std::string* error = nullptr, uint32_t layout = kSaveLayoutVersion);
bool save_sprite_order(FILE* file, std::string* error = nullptr, uint32_t layout = kSaveLayoutVersion);
bool load_sprite_order(FILE* file, std::string* error = nullptr, uint32_t layout = kSaveLayoutVersion);
