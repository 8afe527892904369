// What the file layer needs of the folders above it: a mod's file in place of a classic one, an own-form map
// compiled to the classic form, and the streams that still read a file as it closes. The mods and maps are
// the program's services (port/svc) and the streams the formats' (port/formats), both above the file layer,
// so it never names them: it calls these tables, which those folders define with their routines (each entry
// carries the routine's own name). The entries are constant from the start.
#pragma once

#include <cstddef>

struct KovelFile;

struct FileLayerCalls {
    // The path of a mod's file of that name; false when no mod has one.
    bool (*resolve_mod_path)(const char* name, char* out_path, size_t out_size);
    // The path ends in ".vqm"; the path of the classic map compiled from it, false when it cannot be
    // compiled.
    bool (*is_vqm_path)(const char* path);
    bool (*vqm_compile_cached)(const char* vqm_path, char* out_path, size_t out_size);
};
extern const FileLayerCalls file_layer_calls;

struct FileStreamCalls {
    // The file's streams end (they read through it from the streaming thread) before the file closes.
    int (*kovel_dda_end)(KovelFile* file);
};
extern const FileStreamCalls file_stream_calls;
