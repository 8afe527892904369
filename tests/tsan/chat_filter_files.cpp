// What the chat filter's thread-sanitizer build links in place of the program around it: a Vividset storage
// in memory that serves the fixture's word list, a front log that keeps nothing, and the font layer's
// upper-casing for ASCII letters only (the list's duplicates differ in those). Here only the threads matter:
// the storage's own reader and its lock have their tests in the full program.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "port/base/port_front_log.h"
#include "port/data/port_casc.h"
#include "port/front/port_fonts.h"
#include "tools/fixture/fixture_chat_words.h"

bool casc_available() {
    return true;
}

void* casc_load_file(const char* name, uint64_t* out_size) {
    *out_size = 0;
    if (std::strcmp(name, "rez\\badnames.json") != 0) {
        return nullptr;
    }
    const std::string list   = fixture::chat_word_list();
    void*             buffer = std::malloc(list.size());
    std::memcpy(buffer, list.data(), list.size());
    *out_size = list.size();
    return buffer;
}

void casc_free(void* buffer) {
    std::free(buffer);
}

int front_log(const char*, ...) {
    return 0;
}

std::string utf8_upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}
