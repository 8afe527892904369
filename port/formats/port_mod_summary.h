// What the mod checker reports of a loaded mod's data: the load's error or its notes, one line per table
// the mod changed, and the media files its rows name, so that the checker can try to decode each of them.
// Built from the mod tables right after the checker's load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/data/port_modfile.h"

/*
==========
mod_data_summary

False with `error` set to the load's error when the data did not load. Else true: `notes` holds the notes the
readers gave while notes were captured (capture_mod_notes) and those found here, `lines` gets one line for
each table with new or edited rows, the scripts' and races' counts and the tilesets' lines, and `files` each
existing media file of the sounds, portraits, images and unit pictures. A file that is not there is not
listed (the readers noted it already).
==========
*/
bool mod_data_summary(std::string& error, std::vector<std::string>& notes, std::vector<std::string>& lines,
                      std::vector<PortModFileEntry>& files);
