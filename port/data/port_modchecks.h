// The small readers and checks of a mod's data values that the types.json loader and its table readers share:
// a path inside the mod's data folder, the parts of a picture sheet, the mod's files that exist, the names of
// the records a mode's generate function returns, and the table that names a script's argument kind.
//
// A check that fails writes its message to `error` (the loader's mod error text) and returns false. Values
// come from untrusted mods: a path never leaves the mod's data folder, and a name never becomes a disk path
// without being found inside the folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "port/base/port_json.h"

// mod_table_index: 0 to 9 for "units", "weapons", "flingy", "sprites", "images", "orders", "techs",
// "upgrades", "sounds", "portraits", the types.json tables in their order everywhere; -1 for any other name.
int mod_table_index(std::string_view name);

// read_mod_data_path
// A non-empty text with every "/" turned into "\": true when it stays inside the mod's data folder (no "..",
// no leading "\", no ":"); else false with prefix + " is a path in the mod's data folder".
bool read_mod_data_path(const PortJson& value, const std::string& prefix, std::string* path,
                        std::string* error);

// read_sheet_parts
// The files of one level of a picture sheet: a text is one file, an array lists texts. False with the
// message when an element is no text, the list is empty, or a file is no picture Vantrell reads.
bool read_sheet_parts(const std::string& prefix, const PortJson& value, std::vector<std::string>* files,
                      std::string* error);

// mod_image_file: the path of a file a mod names inside its data folder, found in any case as the install's
// files are; nothing for a name that would leave the folder (a "..", an absolute or drive part, a zero byte)
// or a file that is not there. The readers of a mod's pictures and files read no other.
std::optional<std::string> mod_image_file(const std::string& data_folder, const std::string& name);

// One file of a mod that the loader hands to the engine: the engine asks for `engine_path`
// (vqmod\<id>\<path>) and gets `file_path` from the mod's folder. `kind`: 0 sounds, 3 images' pictures.
struct PortModFile {
    std::string engine_path;
    std::string file_path;
    std::string label;
    int32_t     kind = 0;
};

// add_mod_file_if_present
// Appends an entry when the classic name (in any case) is a file inside the folder; else nothing.
void add_mod_file_if_present(std::vector<PortModFile>* files, const std::string& engine_path,
                             const std::string& folder, const std::string& name, const std::string& label,
                             int32_t kind);

// check_generated_names
// For each member of the returned object that names one of the ten tables and holds an object: every record
// key begins with "gen_". False with the message for the first that does not.
bool check_generated_names(const PortJson& returned, std::string* message);
