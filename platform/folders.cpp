/*
 * Finds per-user folders from environment variables, with the password database and conventional
 * paths as fallbacks, and maps drive-letter paths into a Wine prefix. The data, documents and Wine
 * fallbacks build on home_folder, whose trailing separator lets them append names directly. When
 * no home is known it gives an empty string, which the callers test before appending, so no path
 * relative to the working directory slips out.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/files.h"

namespace plat {

std::string program_folder() {
    std::vector<char> buffer(4096);
    // readlink writes no terminator, so the string is built from the returned length.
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
    // getpwuid points into storage that a later call may overwrite, so the path is used at once
    // and the pointer isn't kept.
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

namespace {

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs text: "$HOME/..." or an absolute path in double
// quotes, the form xdg-user-dirs writes; anything else reads as unset.
std::string documents_in_user_dirs(const std::string& text, const std::string& home) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + at, end - at);
        // Steps past the newline; after a last line without one, at becomes size + 1 and the loop
        // ends.
        at = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
        // The first line with this key decides: if its value is malformed the function gives up
        // instead of reading on.
        if (line.substr(0, kKey.size()) != kKey) {
            continue;
        }
        line.remove_prefix(kKey.size());
        if (line.size() < 2 || line.front() != '"') {
            return std::string();
        }
        const size_t close = line.find('"', 1);
        if (close == std::string_view::npos) {
            return std::string();
        }
        const std::string_view value = line.substr(1, close - 1);
        // The character after $HOME must be a slash or nothing, so "$HOMER/x" isn't expanded. With
        // home "/home/u/", "$HOME/Docs" drops six characters, as home already ends in a slash, and
        // gives "/home/u/Docs/".
        if (value.substr(0, 5) == "$HOME" && (value.size() == 5 || value[5] == '/')) {
            return home.empty()
                       ? std::string()
                       : with_trailing_separator(home + std::string(value.substr(value.size() > 5 ? 6 : 5)));
        }
        if (!value.empty() && value.front() == '/') {
            return with_trailing_separator(value);
        }
        return std::string();
    }
    return std::string();
}

}  // namespace

std::string documents_folder() {
    const std::string home = home_folder();
    std::string       config;
    if (auto xdg = get_env("XDG_CONFIG_HOME"); xdg && !xdg->empty() && (*xdg)[0] == '/') {
        config = with_trailing_separator(*xdg);
    } else if (!home.empty()) {
        config = home + ".config/";
    }
    if (!config.empty()) {
        std::vector<uint8_t> bytes;
        if (read_file(config + "user-dirs.dirs", bytes, nullptr, 1 << 16)) {
            const std::string found = documents_in_user_dirs(std::string(bytes.begin(), bytes.end()), home);
            if (!found.empty()) {
                return found;
            }
        }
    }
    return home.empty() ? std::string() : home + "Documents/";
}

std::vector<std::string> wine_prefixes() {
    std::vector<std::string> prefixes;
    if (auto prefix = get_env("WINEPREFIX"); prefix && !prefix->empty() && (*prefix)[0] == '/') {
        prefixes.push_back(with_trailing_separator(*prefix));
    }
    if (std::string home = home_folder(); !home.empty()) {
        std::string usual = home + ".wine/";
        // Both strings end in a separator, so a plain comparison finds the duplicate; another
        // spelling of the same folder is still listed.
        if (prefixes.empty() || prefixes[0] != usual) {
            prefixes.push_back(usual);
        }
    }
    return prefixes;
}

std::string windows_path_in_wine(const std::string& path) {
    // A separator or the end must follow the colon, so "C:name", relative to a drive's current
    // folder, comes back unchanged.
    const bool lettered = path.size() >= 2 && path[1] == ':' &&
                          ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
                          (path.size() == 2 || path[2] == '\\' || path[2] == '/');
    const std::vector<std::string> prefixes = wine_prefixes();
    if (!lettered || prefixes.empty()) {
        return path;
    }
    // Setting bit 0x20 lowers an ASCII letter: 'C' (0x43) becomes 'c' (0x63).
    const char  letter = static_cast<char>(path[0] | 0x20);
    // Drops the letter, colon and separator: "C:\Games\A" leaves "Games/A" after the loop, while
    // "C:" and "C:\" leave nothing.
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
    // The 1 lets an existing value be replaced.
    return ::setenv(name, value.c_str(), 1) == 0;
}

bool unset_env(const char* name) {
    return ::unsetenv(name) == 0;
}

}  // namespace plat
