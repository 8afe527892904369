// The .vqm compile cache and the compile tool. The engine plays classic map archives only, so a .vqm map
// is compiled into one in the data folder's cache/vqm/ and that archive is opened in its place; each map is
// compiled once per change of its file. --vqm-compile writes the bare scenario to a path of the user's
// choice.
//
// A cache file is "STEM-HASH.kxx": the map's file name without ".vqm", and a 32-bit FNV-1a hash (started
// from 0x060C5EB2) of the loaded mod's data fingerprint (when a mod is loaded) and the map's full path, its
// bytes as they are, since two folders differing in letter case are two folders here. The cache takes the
// map's last-write time to the nanosecond and is reused only while the two are equal, so that a map
// replaced by an older copy compiles again. It is written under a temporary name in its folder and renamed
// over, so that processes compiling one map at once each read a whole archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// is_vqm_path: true when the path is longer than 4 characters and ends in ".vqm" in any letter case.
bool is_vqm_path(const char* path);

// vqm_cache_file_name: "STEM-%08x.kxx" for a map's full path, hashed after the fingerprint when one is given.
std::string vqm_cache_file_name(const std::string& full_path, const uint8_t* mod_fingerprint);

// vqm_compile_cached: makes sure an up-to-date cache archive exists for the map and writes its full path,
// NUL-terminated, into the buffer. False when the map cannot be read, converted or written (each but the
// unreadable path logged on the "vqm" channel), or when the cache path does not fit.
bool vqm_compile_cached(const char* vqm_path, char* out_path, size_t out_size);

// vqm_compile_command: --vqm-compile MAP OUT. 0 with the scenario written to OUT; 1, with the reason on
// standard error, when the map does not convert or OUT cannot be written.
int vqm_compile_command(const char* map_path, const char* output_path);
