// A mod's new image row given frames: from a GRP file of its data folder, from a picture sheet, or, when it
// names no file or a file is missing, by sharing its base image's frames.
#pragma once

#include <string>

struct PortModRow;
struct PortModHash;

/*
==========
read_mod_image

Gives the image row (id from 999) its frames, its overlay tables and its direction count, into the mod
images' store (port_modimages.h). A missing file is noted and the image drawn as its base, with its base's
animation script. False with mod_error_text set for a row the read must refuse.
==========
*/
bool read_mod_image(const std::string& data_folder, PortModRow& row, PortModHash* hash);
