// Finds a process of this machine by a word of its command line, as /proc shows it: a walk that starts a new
// copy of the program (a restart) has no id of it but the words it was given.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_support {

// The command line of a process one of whose arguments is `word`, its id in `found`; empty when none.
inline std::vector<std::string> command_line_holding(const std::string& word, pid_t* found) {
    DIR* dir = ::opendir("/proc");
    if (dir == nullptr) {
        return {};
    }
    std::vector<std::string> out;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        // A file of /proc says it is empty: it is read to its end instead.
        std::ifstream     in("/proc/" + name + "/cmdline", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty()) {
            continue;
        }
        std::vector<std::string> words;
        std::string              w;
        for (char b : bytes) {
            if (b == '\0') {
                words.push_back(w);
                w.clear();
            } else {
                w += b;
            }
        }
        if (std::find(words.begin(), words.end(), word) != words.end()) {
            *found = static_cast<pid_t>(std::stol(name));
            out    = words;
            break;
        }
    }
    ::closedir(dir);
    return out;
}

}  // namespace test_support
