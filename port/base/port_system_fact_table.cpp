/*
 * Keeps the facts in one vector under one mutex and renders the whole vector into two fixed char
 * arrays after each write. A write starts in note_system_fact, which formats the value before any
 * lock is taken, and ends in set_system_fact, which updates or appends the fact and renders while
 * it holds the lock. The two copy functions hand out the arrays themselves and touch neither the
 * mutex nor the heap. The format_facts helpers take no lock, so their caller must already hold it.
 */
#include "port/base/port_system_fact_table.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct Fact {
    std::string section;
    std::string key;
    std::string value;
};

constexpr size_t kTextBufferSize = 24576;
constexpr size_t kJsonBufferSize = 32768;

// Guards g_facts and the writes to both buffers. It is not recursive: code that holds it must call
// format_facts_text, since system_facts_text would lock it a second time.
std::mutex        g_facts_mutex;
std::vector<Fact> g_facts;
char              g_text_buffer[kTextBufferSize];
char              g_json_buffer[kJsonBufferSize];

// Size must be at least 1, for the ending zero. A text of 30000 bytes keeps its first 24575 in the
// text buffer.
void copy_cut(char* buffer, size_t size, const std::string& text) {
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

std::string format_facts_text() {
    std::string out;
    for (const Fact& f : g_facts) {
        char section[16];
        // Pads the section to ten columns so that the keys line up; the 16-byte room cuts a longer
        // name after 15 bytes, in this text form only.
        std::snprintf(section, sizeof section, "%-10s", f.section.c_str());
        out += section;
        out += f.key + ": " + f.value + "\r\n";
    }
    return out;
}

std::string format_facts_json() {
    std::string              out = "{";
    // The sections in order of first appearance. Facts of one section may lie scattered in the
    // table, so each section gathers its own in a full pass; otherwise its key would appear twice
    // in the JSON.
    std::vector<std::string> sections;
    for (const Fact& f : g_facts) {
        if (std::find(sections.begin(), sections.end(), f.section) == sections.end()) {
            sections.push_back(f.section);
        }
    }
    for (size_t s = 0; s < sections.size(); ++s) {
        if (s > 0) {
            out += ", ";
        }
        out += quote_fact_json(sections[s]) + ": {";
        bool first = true;
        for (const Fact& f : g_facts) {
            if (f.section != sections[s]) {
                continue;
            }
            if (!first) {
                out += ", ";
            }
            first = false;
            out += quote_fact_json(f.key) + ": " + quote_fact_json(f.value);
        }
        out += "}";
    }
    out += "}";
    return out;
}

}  // namespace

//======================================================================================================
// format_to_string
//======================================================================================================
static std::string vformat_to_string(const char* format, va_list args) {
    if (format == nullptr) {
        return std::string();
    }
    char    small[1024];
    // The first pass uses up a copy, because args is needed again if the text does not fit.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) {
        return std::string();
    }
    // n leaves out the ending zero, so 1023 characters still fit here and 1024 take the second
    // pass.
    if (static_cast<size_t>(n) < sizeof small) {
        return std::string(small, static_cast<size_t>(n));
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, args);
    big.resize(static_cast<size_t>(n));
    return big;
}

std::string format_to_string(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = vformat_to_string(format, args);
    va_end(args);
    return out;
}

//======================================================================================================
// Facts
//======================================================================================================
void set_system_fact(std::string_view section, std::string_view key, std::string_view value) {
    std::lock_guard<std::mutex> lock(g_facts_mutex);
    bool                        found = false;
    for (Fact& f : g_facts) {
        if (f.section == section && f.key == key) {
            f.value = value;
            found   = true;
        }
    }
    if (!found) {
        g_facts.push_back(Fact{std::string(section), std::string(key), std::string(value)});
    }
    copy_cut(g_text_buffer, sizeof g_text_buffer, format_facts_text());
    copy_cut(g_json_buffer, sizeof g_json_buffer, format_facts_json());
}

void note_system_fact(const char* section, const char* key, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string value = vformat_to_string(format, args);
    va_end(args);
    // A string_view must not be built from a null pointer, so null becomes the empty text.
    set_system_fact(section != nullptr ? section : "", key != nullptr ? key : "", value);
}

std::string get_system_fact(std::string_view section, std::string_view key) {
    std::lock_guard<std::mutex> lock(g_facts_mutex);
    for (const Fact& f : g_facts) {
        if (f.section == section && f.key == key) {
            return f.value;
        }
    }
    return std::string();
}

std::string system_facts_text() {
    std::lock_guard<std::mutex> lock(g_facts_mutex);
    return format_facts_text();
}

const char* system_facts_text_copy() {
    return g_text_buffer;
}

const char* system_facts_json_copy() {
    return g_json_buffer[0] != '\0' ? g_json_buffer : "{}";
}

void clear_system_facts() {
    std::lock_guard<std::mutex> lock(g_facts_mutex);
    g_facts.clear();
    g_text_buffer[0] = '\0';
    g_json_buffer[0] = '\0';
}

std::string quote_fact_json(std::string_view value) {
    std::string out = "\"";
    for (char c : value) {
        // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up would be negative,
        // test below 0x20 and be escaped.
        unsigned char b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (b < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", b);
            out += hex;
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}
