// Loading a HUD design from disk: its layout file, its optional style file and the parts files of its
// "parts/" folder are read whole and handed to the document loader, then loaded again with the player's
// option values when any is set. Every failure is a message of the caller's report; after each load of the
// active design the messages go to the load report, "vantrell_hud.log" in the data folder, which designers
// read while they work.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "port/hud/port_hud_design.h"
#include "port/hud/port_hud_json.h"

// The largest file a design reads; a longer one does not read.
inline constexpr uint64_t kHudFileMaxBytes = 67108864;
// The most files one folder listing gives: the parts files of a design, the files cleared from a package.
inline constexpr size_t kHudListedFilesMax = 256;

// One file of a folder listing: its path and its last-write time in nanoseconds.
struct PortHudListedFile {
    std::string path;
    uint64_t    time = 0;
};

// The value the player set for one of the design's options, by the option's id; empty keeps its default.
using PortHudOptionLookup = std::function<std::string(const std::string& option_id)>;

// read_hud_file
// The whole file as text; false when it does not open or is longer than kHudFileMaxBytes.
bool read_hud_file(const std::string& path, std::string& text);

// load_hud_design_files
// Resets `out` and loads the design whose layout document is `layout_file`: true when it plays. Messages
// are appended to the report, each beginning with the file it is about; a second load for the option values
// empties it first, so that only that load's messages remain. An empty lookup loads once with every option at
// its default.
bool load_hud_design_files(const std::string& layout_file, const std::string& style_file,
                           const std::string& light, const PortHudOptionLookup& options, PortHudLayout& out,
                           PortHudReport& report, const std::string& selection);

// list_folder_files
// The files (not folders) of a folder (ending in a separator) whose names match the pattern ("*", or "*"
// followed by an ending compared without case), sorted by path and cut to the first kHudListedFilesMax, so
// that which files count never depends on the order the file system lists them.
std::vector<PortHudListedFile> list_folder_files(const std::string& folder, std::string_view pattern);

// list_parts_files
// The parts documents of a design folder: its "parts/" folder's "*.json" files.
std::vector<PortHudListedFile> list_parts_files(const std::string& design_folder);

// folder_of_path
// The path up to and including its last "/" or "\"; empty when it has none.
std::string folder_of_path(std::string_view path);

// write_hud_load_report
// Replaces "vantrell_hud.log" in the data folder with the load's outcome line and its messages; a report
// that cannot be written is dropped silently, as it only informs.
void write_hud_load_report(const std::string& layout_file, const std::string& style_file, bool plays,
                           const PortHudReport& report);
