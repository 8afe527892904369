#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "port/base/port_json.h"
#include "tests/support/build_paths.h"

// A corpus of documents made in code, each read and written back, its faults and every value's offset and
// kind folded into a digest taken from the reader and writer as they stood when it was made. A faster reader
// or writer must leave every digest as it is: profiles, saves and mod tables written before must read and
// write the same.

namespace {

class TextDigest {
public:
    void add(std::string_view text) {
        for (unsigned char b : text) {
            hash_ ^= b;
            hash_ *= 0x100000001B3ull;
        }
        hash_ ^= 0xFF;  // ends each text, so that "ab","c" and "a","bc" differ
        hash_ *= 0x100000001B3ull;
    }
    void     add(int64_t value) { add(std::to_string(value)); }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

void add_tree(const PortJson& v, TextDigest& d) {
    d.add(v.kind);
    d.add(v.offset);
    for (const PortJson& e : v.elements) {
        add_tree(e, d);
    }
    for (const PortJsonMember& m : v.members) {
        d.add(m.name);
        add_tree(m.value, d);
    }
}

// What the reader makes of one text: the verdict, the fault, the value written back, the offsets and kinds.
void add_reading(std::string_view text, TextDigest& d) {
    PortJson    value;
    std::string error;
    bool        ok = json_parse(text, value, &error);
    d.add(ok ? 1 : 0);
    d.add(error);
    d.add(json_write(value));
    add_tree(value, d);
}

struct Steps {
    uint32_t state;
    uint32_t next(uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    }
};

std::string records_document(int count) {
    std::string out = "{\"records\":[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            out.push_back(',');
        }
        out += "{\"id\":" + std::to_string(i) + ",\"name\":\"unit \\\"" + std::to_string(i % 228) +
               "\\\" of player\",\"hp\":" + std::to_string(i % 500) + "." + std::to_string(i % 256) +
               ",\"ratio\":0.1" + std::to_string(i % 97) + "e-2,\"alive\":" + (i % 3 ? "true" : "false") +
               ",\"pos\":[" + std::to_string(i * 7 % 8192) + "," + std::to_string(i * 13 % 8192) +
               "],\"tags\":[\"ground\",\"mech\\u00e9\"],\"order\":null}";
    }
    return out + "]}";
}

// Numbers in every form the reader takes: signs, fractions, exponents far out of range, hexadecimal, leading
// zeros, a bare trailing point, integers past 2^53 and 2^64.
std::string numbers_document(int count) {
    static const char* kFixed[] = {"0",
                                   "-0",
                                   "0.0",
                                   "-0.0",
                                   "1.",
                                   "007",
                                   "0x1F",
                                   "-0x10",
                                   "0x1p4",
                                   "1e400",
                                   "-1e400",
                                   "1e-400",
                                   "4.9406564584124654e-324",
                                   "2.2250738585072014e-308",
                                   "1.7976931348623157e308",
                                   "9007199254740992",
                                   "9007199254740993",
                                   "-9007199254740993",
                                   "18446744073709551616",
                                   "123456789012345678901234567890",
                                   "0.1",
                                   "0.30000000000000004",
                                   "1E3",
                                   "1e+3",
                                   "2.5e-3",
                                   "3.14159265358979323846264338327950288"};
    Steps              s{19};
    std::string        out = "[";
    for (const char* f : kFixed) {
        out += f;
        out += ',';
    }
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            out += i % 17 == 0 ? " ,\n\t" : ",";
        }
        switch (s.next(6)) {
            case 0:
                out += std::to_string(static_cast<int64_t>(s.next(2000000000)) - 1000000000);
                break;
            case 1:
                out += std::to_string(s.next(100000)) + "." + std::to_string(s.next(100000));
                break;
            case 2:
                out += (s.next(2) ? "-" : "") + std::to_string(s.next(1000)) + "." +
                       std::to_string(s.next(1000000000)) + "e" + (s.next(2) ? "-" : "+") +
                       std::to_string(s.next(320));
                break;
            case 3:
                out += std::to_string(s.next(1000)) + "e" + std::to_string(s.next(25));
                break;
            case 4:
                out += "[" + std::to_string(s.next(256)) + "," + std::to_string(s.next(65536)) + ".5]";
                break;
            default:
                out += std::to_string(static_cast<uint64_t>(s.next(1u << 30)) * s.next(1u << 30) * 4093u);
                break;
        }
    }
    return out + "]";
}

// Strings with every escape, surrogate pairs whole and broken, raw bytes from 0x80 up and long plain runs.
std::string strings_document() {
    static const char* kFragments[] = {
        "plain",
        "\\\"",
        "\\\\",
        "\\/",
        "\\b\\f\\n\\r\\t",
        "\\u0041",
        "\\u00e9",
        "\\u20AC",
        "\\uD83D\\uDE00",
        "\\uD800",
        "\\uDC00x",
        "\\uD800\\u0041",
        "\\uD800\\uD800",
        "\\u0000",
        "\xC3\xA9",
        "\xFF\xFE",
        "\x80",
        "Brannoch of the Ashen Rim",
    };
    Steps       s{23};
    std::string out = "{";
    for (int i = 0; i < 400; ++i) {
        if (i > 0) {
            out += ',';
        }
        out += "\"key" + std::to_string(i % 37) + "\":\"";
        int count = 1 + static_cast<int>(s.next(6));
        for (int k = 0; k < count; ++k) {
            out += kFragments[s.next(sizeof kFragments / sizeof kFragments[0])];
        }
        out += std::string(s.next(3) == 0 ? s.next(300) : 0, 'r');
        out += "\"";
    }
    return out + "}";
}

// Nesting down to near the deepest depth allowed, empty containers, repeated names and every kind of space.
std::string shapes_document() {
    std::string out;
    for (int d = 0; d < 62; ++d) {
        out += d % 2 ? "{\"d\" :" : "[ {}, [], \"x\",";
    }
    out += "null";
    for (int d = 61; d >= 0; --d) {
        out += d % 2 ? "}" : "\r\n]";
    }
    return "{\"deep\":" + out +
           ",\"dup\":1,\"dup\":[true,false,null],\"dup\":{},\t\"e\":[[[[]]],{\"\":{\"\":\"\"}}]}";
}

const char* const kBroken[] = {
    "",
    " ",
    "nul",
    "tru",
    "[1,]",
    "[1 2]",
    "{\"a\" 1}",
    "{\"a\":}",
    "{1:2}",
    "{\"a\":1,}",
    "\"abc",
    "\"a\x01\"",
    "\"\\x\"",
    "\"\\u12G4\"",
    "\"\\uD800\\u12\"",
    "-",
    "-a",
    "+1",
    ".5",
    "[1]x",
    "{\"a\":[1,{\"b\":\"c\"]}",
    "[[[[[[",
    "\xEF\xBB\xBF",
    "\xEF\xBB\xBF[1,",
    "[1e,2]",
};

uint64_t digest_of(const std::string& text) {
    TextDigest d;
    add_reading(text, d);
    return d.value();
}

// Every prefix cut at a few hundred places: each one is a fault somewhere, with its own message and byte.
uint64_t digest_of_prefixes(const std::string& text, int cuts) {
    TextDigest d;
    for (int k = 0; k <= cuts; ++k) {
        size_t cut = text.size() * static_cast<size_t>(k) / static_cast<size_t>(cuts);
        add_reading(std::string_view(text).substr(0, cut), d);
    }
    return d.value();
}

std::string shown(uint64_t v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%016llXull", static_cast<unsigned long long>(v));
    return buffer;
}

TEST(JsonCorpus, ReadingAndWritingGiveTheStoredTexts) {
    struct Case {
        const char* name;
        uint64_t    got;
        uint64_t    want;
    };
    TextDigest broken;
    for (const char* text : kBroken) {
        add_reading(text, broken);
    }
    // The string_view form reads past a NUL; the pointer form stops there.
    std::string with_nul("[1]\0[2]", 7);
    add_reading(with_nul, broken);
    PortJson pointer_form;
    broken.add(json_parse(with_nul.c_str(), pointer_form) ? 1 : 0);

    const std::string records = records_document(3000);
    const std::string numbers = numbers_document(6000);
    const std::string strings = strings_document();
    const std::string shapes  = shapes_document();
    const Case        cases[] = {
               {"records", digest_of(records), 0x7FC7026E5C7DD022ull},
               {"numbers", digest_of(numbers), 0xD7CA6A7E053FD4CFull},
               {"strings", digest_of(strings), 0x26371414CB70CA38ull},
               {"shapes", digest_of(shapes), 0x7994F28087353994ull},
               {"broken", broken.value(), 0x534B5B5FCFB9EC6Eull},
               {"records cut", digest_of_prefixes(records_document(40), 400), 0x936A82CD1B933255ull},
               {"numbers cut", digest_of_prefixes(numbers_document(200), 400), 0x3594EE151D03C434ull},
               {"strings cut", digest_of_prefixes(strings, 400), 0x95AE7E0E15BAD709ull},
               {"shapes cut", digest_of_prefixes(shapes, 300), 0xF745D049C79B864Eull},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want) << c.name << " now gives " << shown(c.got);
    }
}

// The program's own documents: each reads, and its written form reads back to the same written form.
TEST(JsonCorpus, ShippedDocumentsWriteBackStably) {
    int read = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(VANTRELL_SOURCE_DIR) / "data")) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        std::ifstream      in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        PortJson    value;
        std::string error;
        ASSERT_TRUE(json_parse(text.str(), value, &error)) << entry.path() << ": " << error;
        std::string written = json_write(value);
        PortJson    again;
        ASSERT_TRUE(json_parse(written, again, &error)) << entry.path() << ": " << error;
        EXPECT_EQ(json_write(again), written) << entry.path();
        ++read;
    }
    EXPECT_GT(read, 0);
}

}  // namespace
