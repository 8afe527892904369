#include "port/base/port_restart.h"

#include <cstring>

#include "platform/ascii.h"
#include "platform/process.h"

std::vector<std::string> restart_arguments(const std::vector<std::string>& arguments, const char* drop_option,
                                           uint32_t pid) {
    std::vector<std::string> out;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Options are dropped the way the parser matches them: without regard to case.
        if (i > 0 && plat::ascii_istarts_with(a, "--after=")) {
            break;  // the old option and everything after it go
        }
        if (i > 0 && drop_option != nullptr && *drop_option != '\0') {
            size_t n = std::strlen(drop_option);
            if (plat::ascii_iequal(a, drop_option)) {
                ++i;  // its value is the next word
                continue;
            }
            if (a.size() > n && a[n] == '=' && plat::ascii_istarts_with(a, drop_option)) {
                continue;
            }
        }
        out.push_back(a);
    }
    out.push_back("--after=" + std::to_string(pid));
    return out;
}

bool restart_self(const char* drop_option) {
    std::vector<std::string> args =
        restart_arguments(plat::process_arguments(), drop_option, plat::current_process_id());
    if (args.empty()) {
        return false;
    }
    args[0] = "/proc/self/exe";
    return plat::start_process(args, {"VANTRELL_DLLS"}) != 0;
}
