// The HUD design catalogue: the designs the player can choose from, three built in ("classic", "mech", "r9")
// and the player's own, found in the user designs folder as a folder holding "hud.json" or a package file
// ending in ".hud". Resolution turns a chosen design into the files to load: the built-in designs' files ship
// beside the program ("huds/" and "huds/styles/" of its data path), a user design's lie in its folder or in
// its package's unpacked folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct PortHudCatalogueEntry {
    std::string key;   // what the settings store under "design"
    std::string name;  // the display name
    std::string note;  // one line shown under the name
    bool        builtIn = false;
    bool        r9      = false;
};

// build_hud_catalogue
// The built-in entries, then the user designs sorted by display name without regard to case. A user design
// whose layout document does not read is left out; one that is no JSON is listed under its folder or file
// name.
std::vector<PortHudCatalogueEntry> build_hud_catalogue();

// resolve_hud_design
// The files of a design: true with the layout file (and the style and package files, empty when it has none)
// set; false for "classic", an unknown design, a malformed user name or a user design without its layout
// file, the layout file then left as it was. A user package is unpacked when its stamp is out of date; its
// warnings are dropped here, as the active design's reload unpacks again with its own.
bool resolve_hud_design(std::string_view design, std::string_view layout, std::string_view size,
                        std::string_view material, std::string& layout_file, std::string& style_file,
                        std::string* package_file = nullptr);

// user_hud_folder
// The user designs folder: the data folder's "huds/".
std::string user_hud_folder();

// is_r9_design
// The stored design value names the Velkar console design.
bool is_r9_design(std::string_view design);
