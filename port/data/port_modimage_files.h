// The files a mod's new image row draws from, as they go into the mod data fingerprint: a copy with other
// pictures never passes for this one.
//
// A row's "grp" is a text naming a GRP file, or the pictures of a sheet: a text naming a .png, .webp or
// .tga picture, an array of such texts (the parts of one level, top to bottom) or an object with one member
// per level, named by its scale ("1" to "8"). "team" names the sheet's layer of team colours in the same
// shape. A GRP file goes in under the name the row writes; a sheet's pictures go in level by level in
// ascending scale, each part and then the team part at its place. When a named file is not in the mod's
// data folder the row is drawn as its base: only the (last) missing name goes in, without length or bytes.
#pragma once

#include <string>

#include "port/data/port_moddata.h"

// hash_image_row_files: the row's entries into `hash` (none without it). False with mod_error_text set when
// a file that is there does not read (over 64 MiB, or a GRP shorter than its 6-byte header).
bool hash_image_row_files(const std::string& data_folder, const PortModRow& row, PortModHash* hash);
