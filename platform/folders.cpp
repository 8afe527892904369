#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/files.h"

namespace plat {

std::string program_folder() {
    std::vector<char> buffer(4096);
    ssize_t           n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) {
        return with_trailing_separator(".");
    }
    return parent_folder(std::string(buffer.data(), static_cast<size_t>(n)));
}

std::string home_folder() {
    if (auto home = get_env("HOME"); home && !home->empty()) {
        return with_trailing_separator(*home);
    }
    if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        return with_trailing_separator(pw->pw_dir);
    }
    return std::string();
}

std::string local_app_data_folder() {
    if (auto xdg = get_env("XDG_DATA_HOME"); xdg && !xdg->empty() && (*xdg)[0] == '/') {
        return with_trailing_separator(*xdg);
    }
    std::string home = home_folder();
    if (home.empty()) {
        return std::string();
    }
    return with_trailing_separator(home + ".local/share");
}

std::optional<std::string> get_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

bool set_env(const char* name, const std::string& value) {
    return ::setenv(name, value.c_str(), 1) == 0;
}

bool unset_env(const char* name) {
    return ::unsetenv(name) == 0;
}

}  // namespace plat
