#include "port/base/port_masking.h"

#include <cstddef>
#include <iterator>

#include "platform/ascii.h"
#include "platform/folders.h"

namespace {

// Options whose values are secrets wherever a command line is shown.
const char* const kSecretOptions[] = {"--room-key",   "--room-password", "--lan-copy",
                                      "--lan-stream", "--lan-tab",       "--lab-worker"};
// Environment variables whose values are secrets.
const char* const kSecretVariables[] = {"VANTRELL_LAN_KEY", "VANTRELL_ROOM_KEY", "VANTRELL_ROOM_PASSWORD",
                                        "VANTRELL_CHILD_TOKEN", "VANTRELL_CONTROL_KEY"};

bool iequal_at(std::string_view text, size_t at, std::string_view word) {
    if (at + word.size() > text.size()) {
        return false;
    }
    for (size_t i = 0; i < word.size(); ++i) {
        if (plat::ascii_lower(text[at + i]) != plat::ascii_lower(word[i])) {
            return false;
        }
    }
    return true;
}

// Hides the value behind each secret name: what follows the name's blanks, tabs or "=" up to the next blank
// (or through a closing double quote). A name followed by anything else is another word and stays.
void hide_after_names(std::string& text, const char* const* names, size_t count, bool need_separator) {
    for (size_t n = 0; n < count; ++n) {
        std::string_view name = names[n];
        size_t           at   = 0;
        while (at + name.size() <= text.size()) {
            if (!iequal_at(text, at, name)) {
                ++at;
                continue;
            }
            size_t p = at + name.size();
            // A secret variable's name must start a word, so that "MY_VANTRELL_ROOM_KEY" is not taken for it.
            bool starts_word = at == 0 || text[at - 1] == ' ' || text[at - 1] == '\t' ||
                               text[at - 1] == ';' || text[at - 1] == '"' || !need_separator;
            if (!starts_word || p >= text.size() || (text[p] != ' ' && text[p] != '\t' && text[p] != '=')) {
                at = p;
                continue;
            }
            while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '=')) {
                ++p;
            }
            size_t end = p;
            if (end < text.size() && text[end] == '"') {
                size_t close = text.find('"', end + 1);
                end          = close == std::string::npos ? text.size() : close + 1;
            } else {
                while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != ';') {
                    ++end;
                }
            }
            text.replace(p, end - p, "(hidden)");
            at = p + 8;
        }
    }
}

}  // namespace

//======================================================================================================
// mask_user_profile
//======================================================================================================
std::string mask_user_profile(std::string_view input) {
    std::string text(input);
    hide_after_names(text, kSecretOptions, std::size(kSecretOptions), false);
    hide_after_names(text, kSecretVariables, std::size(kSecretVariables), true);
    // The home folder on its own would be "/" for some service users, which must not mask every path.
    auto home = plat::get_env("HOME");
    if (home && home->size() >= 2 && home->size() <= 259) {
        std::string folder = *home;
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        size_t at = 0;
        while (folder.size() >= 2 && at + folder.size() <= text.size()) {
            if (iequal_at(text, at, folder)) {
                text.replace(at, folder.size(), "%USERPROFILE%");
                at += 13;
            } else {
                ++at;
            }
        }
    }
    return text;
}

std::string mask_user_profile(const char* text) {
    return mask_user_profile(std::string_view(text != nullptr ? text : ""));
}

bool is_secret_variable(std::string_view name) {
    for (const char* s : kSecretVariables) {
        if (name == s) {
            return true;
        }
    }
    return false;
}
