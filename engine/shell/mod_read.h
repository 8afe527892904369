// A mod's read of its types.json into the mod tables, with the two steps the engine takes between the
// tables' stages (port/data/port_moddata.h): its animation scripts compiled behind the engine's own program,
// and each new image's frames read by the formats' readers.
#pragma once

#include <string>

struct PortModHash;

/*
==========
read_mod_types

Reads one mod's types.json into the store: `types_text` (else the data folder's "types.json", at most
64 MiB) with every table's edits and new rows, its animation scripts (`iscript_text`, else the data folder's
"iscript.txt", when there is one) and its new images' frames; true when the whole file was taken in. On the
first fault false with mod_error_text set, leaving what the read had added: the caller restores the snapshot
it took. The data folder ends with a separator; each file taken in is added to `hash` (none: not hashed).
==========
*/
bool read_mod_types(const std::string& mod_id, const std::string& data_folder, const std::string* types_text,
                    const std::string* iscript_text, PortModHash* hash);
