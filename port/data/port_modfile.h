// One media file that a mod's data names, as the mod checker hands it to the check of its kind: the data's
// summary (port/formats/port_mod_summary.h) lists them, the checker (engine/shell/mod_check.h) reads them.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t kModFileSound    = 0;
inline constexpr int32_t kModFileVideo    = 1;  // a portrait's video
inline constexpr int32_t kModFilePicture  = 2;  // a part of a picture sheet, or a unit picture that is no GRP
inline constexpr int32_t kModFileGrpImage = 3;

// One media file the data names: where (table, blank, row, full stop, key: "units scout.icon"), its path on
// disk, a second name (the sound's name as the engine opens it, a portrait video's file name; empty for
// pictures) and its kind.
struct PortModFileEntry {
    std::string context;
    std::string path;
    std::string name;
    int32_t     kind = kModFileSound;
};
