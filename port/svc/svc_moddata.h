// What the rest of the program calls of the mod data and art layer.
#pragma once

#include <cstddef>

// --- the file layer's block ---------------------------------------------------------------------------
// True when the name holds "vqmod\" at its start or after a backslash, followed by the id of an installed
// mod, a backslash and a path: out_path is then that path inside the mod's folder.
bool resolve_mod_path(const char* name, char* out_path, size_t out_size);
