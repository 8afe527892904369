// The .vqm map container: a zip archive whose "map.json" describes the whole map, beside optional entries
// that hold raw byte layers (tiles, editor data, fog) and extra files (sounds and the like) that go into the
// compiled map archive. Every user of the format (the converter, the checker, the compile cache) opens a map
// through open_vqm.
//
// A .vqm comes from anyone, so its reading is bounded: a file over 1 GiB is refused before it is read, each
// zip entry is extracted once however many layers or files name it (they share the bytes), and a map's
// extracted entries together stop at 1 GiB.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "port/base/port_json.h"

using PortVqmBytes = std::shared_ptr<const std::vector<uint8_t>>;

// One member of map.json's "layers": its name there and the bytes of the entry its "file" names.
struct PortVqmLayer {
    std::string  name;
    PortVqmBytes bytes;  // never null once read; shared with every layer or file of the same entry
};

// One element of map.json's "files": the name as written (backslashes kept) and the bytes of the entry
// "files/" + the name with every backslash turned into a slash.
struct PortVqmFile {
    std::string  name;
    PortVqmBytes bytes;
};

// An opened map, owned by the caller and filled by open_vqm.
struct PortVqmMap {
    PortJson                  json;    // the parsed map.json, members in file order
    std::vector<PortVqmLayer> layers;  // in the member order of "layers"
    std::vector<PortVqmFile>  files;   // in the order of "files"
};

// The largest .vqm file read, and the most bytes a map's entries may inflate to together.
inline constexpr uint64_t kVqmMaxFileSize      = uint64_t{1} << 30;
inline constexpr uint64_t kVqmMaxExtractedSize = uint64_t{1} << 30;

// open_vqm
// Reads the file at `path` whole and fills `map` from it. True when map.json parsed and every named layer
// and file was read; false with one line of plain lower-case English in `error` ("not a zip", "no map.json",
// "no tiles.bin", ...). On failure `map` may hold part of the map: callers drop it.
bool open_vqm(const std::string& path, PortVqmMap& map, std::string& error);

// open_vqm_bytes
// open_vqm over a file's bytes already in memory (the file-level refusals excepted), its entries together
// held to `max_extracted` bytes.
bool open_vqm_bytes(const std::vector<uint8_t>& file, PortVqmMap& map, std::string& error,
                    uint64_t max_extracted = kVqmMaxExtractedSize);
