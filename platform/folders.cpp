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

std::vector<std::string> wine_prefixes() {
    std::vector<std::string> prefixes;
    if (auto prefix = get_env("WINEPREFIX"); prefix && !prefix->empty() && (*prefix)[0] == '/') {
        prefixes.push_back(with_trailing_separator(*prefix));
    }
    if (std::string home = home_folder(); !home.empty()) {
        std::string usual = home + ".wine/";
        if (prefixes.empty() || prefixes[0] != usual) {
            prefixes.push_back(usual);
        }
    }
    return prefixes;
}

std::string windows_path_in_wine(const std::string& path) {
    const bool lettered = path.size() >= 2 && path[1] == ':' &&
                          ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
                          (path.size() == 2 || path[2] == '\\' || path[2] == '/');
    const std::vector<std::string> prefixes = wine_prefixes();
    if (!lettered || prefixes.empty()) {
        return path;
    }
    const char  letter = static_cast<char>(path[0] | 0x20);
    std::string rest   = path.size() > 3 ? path.substr(3) : std::string();
    for (char& c : rest) {
        if (c == '\\') {
            c = '/';
        }
    }
    // Wine maps each letter through a link in "dosdevices"; a prefix without one still has "drive_c".
    const std::string device = prefixes[0] + "dosdevices/" + letter + ":";
    const std::string root = directory_exists(device) ? device + "/" : prefixes[0] + "drive_" + letter + "/";
    return root + rest;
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
