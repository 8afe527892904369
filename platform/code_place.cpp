#include "platform/code_place.h"

#include <dlfcn.h>

#include <cstring>

namespace plat {

bool code_place(const void* address, std::string* file, uint64_t* offset) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fbase == nullptr) {
        return false;
    }
    const char* name  = info.dli_fname != nullptr ? info.dli_fname : "";
    const char* slash = std::strrchr(name, '/');
    *file             = slash != nullptr ? slash + 1 : name;
    *offset = uint64_t(reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_fbase));
    return true;
}

}  // namespace plat
