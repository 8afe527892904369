#include "port/svc/svc_moddata.h"

#include <atomic>
#include <cstdio>

// --- the file layer's block ---------------------------------------------------------------------------
bool resolve_mod_path(const char* name, char* out_path, size_t out_size) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) {
        std::fprintf(stderr,
                     "vantrell: mods are not built yet; a name under vqmod\\ is looked up in the archives\n");
    }
    (void)name;
    if (out_path && out_size > 0) {
        out_path[0] = 0;
    }
    return false;
}
