/*
 * Turns the text form of animation scripts into bytes that can stand behind the loaded program,
 * and searches a classic program for the first animation that reaches a damage opcode. Both jobs
 * read one opcode table: the compiler looks rows up by name and writes the wide forms, the search
 * looks them up by classic number and steps by classic operand sizes. The compiler goes through
 * the text once, noting labels and leaving empty slots for jumps, then fills the slots and puts
 * the headers behind the code. Positions it writes count from the program's start, so its output
 * fits just one program length.
 */
#include "sprites/iscript_text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "sprites/iscript.h"

namespace {

// The kind settles both whether a name may stand for the number and how many bytes the argument
// takes. Two kinds differ between the forms: a label is four bytes as compiled and two in the
// classic program, a weapon two as compiled and one in the classic program.
enum ArgKind : uint8_t {
    kArgByte,
    kArgWord,
    kArgLabel,
    kArgImage,
    kArgSprite,
    kArgFlingy,
    kArgWeapon,
    kArgSound
};

struct IscriptOpcodeRow {
    const char* name;
    uint8_t     classic;  // the opcode number iscript.bin stores
    uint8_t     written;  // the opcode the compiler writes: the wide form for jumps and useweapon
    uint8_t     arg_count;
    // Only the first `arg_count` entries count; the rest are zero, which reads as kArgByte, so
    // loops must stop at `arg_count`.
    ArgKind     args[4];
    // The operands are a count byte and that many 16-bit sounds; such a row has an `arg_count` of
    // 0 and its length varies.
    bool        sound_list;
};

// iscript_opcodes: every opcode a text may name. The classic opcodes 12, 62 and 67 have no name.
constexpr IscriptOpcodeRow kIscriptOpcodes[] = {
    {"playfram", 0, 0, 1, {kArgWord}, false},
    {"playframtile", 1, 1, 1, {kArgWord}, false},
    {"sethorpos", 2, 2, 1, {kArgByte}, false},
    {"setvertpos", 3, 3, 1, {kArgByte}, false},
    {"setpos", 4, 4, 2, {kArgByte, kArgByte}, false},
    {"wait", 5, 5, 1, {kArgByte}, false},
    {"waitrand", 6, 6, 2, {kArgByte, kArgByte}, false},
    {"goto", 7, 69, 1, {kArgLabel}, false},
    {"imgol", 8, 8, 3, {kArgImage, kArgByte, kArgByte}, false},
    {"imgul", 9, 9, 3, {kArgImage, kArgByte, kArgByte}, false},
    {"imgolorig", 10, 10, 1, {kArgImage}, false},
    {"switchul", 11, 11, 1, {kArgImage}, false},
    {"imgoluselo", 13, 13, 3, {kArgImage, kArgByte, kArgByte}, false},
    {"imguluselo", 14, 14, 3, {kArgImage, kArgByte, kArgByte}, false},
    {"sprol", 15, 15, 3, {kArgSprite, kArgByte, kArgByte}, false},
    {"highsprol", 16, 16, 3, {kArgSprite, kArgByte, kArgByte}, false},
    {"lowsprul", 17, 17, 3, {kArgSprite, kArgByte, kArgByte}, false},
    {"uflunstable", 18, 18, 1, {kArgFlingy}, false},
    {"spruluselo", 19, 19, 3, {kArgSprite, kArgByte, kArgByte}, false},
    {"sprul", 20, 20, 3, {kArgSprite, kArgByte, kArgByte}, false},
    {"sproluselo", 21, 21, 2, {kArgSprite, kArgByte}, false},
    {"end", 22, 22, 0, {}, false},
    {"setflipstate", 23, 23, 1, {kArgByte}, false},
    {"playsnd", 24, 24, 1, {kArgSound}, false},
    {"playsndrand", 25, 25, 0, {}, true},
    {"playsndbtwn", 26, 26, 2, {kArgSound, kArgSound}, false},
    {"domissiledmg", 27, 27, 0, {}, false},
    {"attackmelee", 28, 28, 0, {}, true},
    {"followmaingraphic", 29, 29, 0, {}, false},
    {"randcondjmp", 30, 70, 2, {kArgByte, kArgLabel}, false},
    {"turnccwise", 31, 31, 1, {kArgByte}, false},
    {"turncwise", 32, 32, 1, {kArgByte}, false},
    {"turn1cwise", 33, 33, 0, {}, false},
    {"turnrand", 34, 34, 1, {kArgByte}, false},
    {"setspawnframe", 35, 35, 1, {kArgByte}, false},
    {"sigorder", 36, 36, 1, {kArgByte}, false},
    {"attackwith", 37, 37, 1, {kArgByte}, false},
    {"attack", 38, 38, 0, {}, false},
    {"castspell", 39, 39, 0, {}, false},
    {"useweapon", 40, 77, 1, {kArgWeapon}, false},
    {"move", 41, 41, 1, {kArgByte}, false},
    {"gotorepeatattk", 42, 42, 0, {}, false},
    {"engframe", 43, 43, 1, {kArgByte}, false},
    {"engset", 44, 44, 1, {kArgByte}, false},
    {"__2d", 45, 45, 0, {}, false},
    {"nobrkcodestart", 46, 46, 0, {}, false},
    {"nobrkcodeend", 47, 47, 0, {}, false},
    {"ignorerest", 48, 48, 0, {}, false},
    {"attkshiftproj", 49, 49, 1, {kArgByte}, false},
    {"tmprmgraphicstart", 50, 50, 0, {}, false},
    {"tmprmgraphicend", 51, 51, 0, {}, false},
    {"setfldirect", 52, 52, 1, {kArgByte}, false},
    {"call", 53, 76, 1, {kArgLabel}, false},
    {"return", 54, 54, 0, {}, false},
    {"setflspeed", 55, 55, 1, {kArgWord}, false},
    {"creategasoverlays", 56, 56, 1, {kArgByte}, false},
    {"pwrupcondjmp", 57, 71, 1, {kArgLabel}, false},
    {"trgtrangecondjmp", 58, 72, 2, {kArgWord, kArgLabel}, false},
    {"trgtarccondjmp", 59, 73, 3, {kArgWord, kArgWord, kArgLabel}, false},
    {"curdirectcondjmp", 60, 74, 3, {kArgWord, kArgWord, kArgLabel}, false},
    {"imgulnextid", 61, 61, 2, {kArgByte, kArgByte}, false},
    {"liftoffcondjmp", 63, 75, 1, {kArgLabel}, false},
    {"warpoverlay", 64, 64, 1, {kArgWord}, false},
    {"orderdone", 65, 65, 1, {kArgByte}, false},
    {"grdsprol", 66, 66, 3, {kArgSprite, kArgByte, kArgByte}, false},
    {"dogrddamage", 68, 68, 0, {}, false},
};
// Classic numbers 0 to 68 make 69, less the three without a name. The wide opcodes add no rows, as
// they appear only in the `written` column.
static_assert(sizeof kIscriptOpcodes / sizeof kIscriptOpcodes[0] == 66);

// The index is the animation number, so the order must match the kAnimation constants:
// "GndAttkRpt" stands at 5 and "Walking" at 11.
constexpr const char* kAnimationNames[kIscriptAnimationNames] = {
    "Init",          "Death",         "GndAttkInit",   "AirAttkInit",   "Unused1", "GndAttkRpt",
    "AirAttkRpt",    "CastSpell",     "GndAttkToIdle", "AirAttkToIdle", "Unused2", "Walking",
    "WalkingToIdle", "SpecialState1", "SpecialState2", "AlmostBuilt",   "Built",   "Landing",
    "LiftOff",       "IsWorking",     "WorkingToIdle", "WarpIn",        "Unused3", "DunmEditInit",
    "Disable",       "Burrow",        "UnBurrow",      "Enable",
};

// The word handed to the name resolver for this kind. Null means that no name is possible, and
// argument() then takes only a number.
const char* kind_word(ArgKind kind) {
    switch (kind) {
        case kArgImage:
            return "image";
        case kArgSprite:
            return "sprite";
        case kArgFlingy:
            return "flingy";
        case kArgWeapon:
            return "weapon";
        case kArgSound:
            return "sound";
        default:
            return nullptr;
    }
}

const IscriptOpcodeRow* opcode_by_name(const std::string& name) {
    for (const IscriptOpcodeRow& row : kIscriptOpcodes) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

// Null for 12, 62 and 67 and for anything past 68, the wide opcodes included; the damage search
// ends its path there, since it cannot know the instruction's length.
const IscriptOpcodeRow* opcode_by_classic(uint8_t op) {
    for (const IscriptOpcodeRow& row : kIscriptOpcodes) {
        if (row.classic == op) {
            return &row;
        }
    }
    return nullptr;
}

// A C integer literal with an optional sign, read whole; values past 32 bits clamp to its ends so that the
// range checks behind refuse them (long long keeps 64 bits on every target, unlike long).
bool read_integer(const std::string& token, int32_t* value) {
    if (token.empty()) {
        return false;
    }
    const char* start = token.c_str();
    char*       end   = nullptr;
    errno             = 0;
    // Base 0 lets the prefix choose the base: 0x10 reads as 16 and 010 as 8.
    long long read    = std::strtoll(start, &end, 0);
    // A token that is only partly a number, such as 3x, is refused whole, so that callers can
    // still try it as a name.
    if (end == start || *end != 0) {
        return false;
    }
    if (read > INT32_MAX) {
        read = INT32_MAX;
    } else if (read < INT32_MIN) {
        read = INT32_MIN;
    }
    *value = static_cast<int32_t>(read);
    return true;
}

// Low byte first: 0x1234 is stored as 34 12. Higher bits are dropped without notice, so callers
// check the range before.
void put_u16(std::vector<uint8_t>& code, uint32_t value) {
    code.push_back(static_cast<uint8_t>(value));
    code.push_back(static_cast<uint8_t>(value >> 8));
}

void put_u32(std::vector<uint8_t>& code, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        code.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Overwrites four bytes that must already be in `code`; it never grows the vector.
void set_u32(std::vector<uint8_t>& code, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        code[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The carriage return has to count as space: run() cuts lines at the line feed alone, and the last
// token of a CRLF line would otherwise keep it.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// No token is ever empty, which code_line() relies on when it looks at the last character of the
// first one.
std::vector<std::string> split_tokens(std::string_view line) {
    std::vector<std::string> tokens;
    size_t                   at = 0;
    while (at < line.size()) {
        while (at < line.size() && is_space(line[at])) {
            ++at;
        }
        size_t start = at;
        while (at < line.size() && !is_space(line[at])) {
            ++at;
        }
        if (at > start) {
            tokens.emplace_back(line.substr(start, at - start));
        }
    }
    return tokens;
}

struct LabelUse {
    // An index and not a pointer, because `code` moves in memory as it grows.
    size_t      slot;  // output position of the 4-byte slot
    std::string name;
    int         line;
};

// The state of one compilation. The output members refer to the caller's objects and are written
// as the text is read, so after a failure they hold whatever was made up to that point.
// compile_iscript_txt() fills the members by position, so their order matters.
struct Compiler {
    // The program position at which the first byte of `code` will lie; add_mod_scripts() refuses
    // code whose base is not the program's current length.
    uint32_t                        base;
    const IscriptNameResolver&      resolver;
    std::vector<uint8_t>&           code;
    std::vector<IscriptTextHeader>& headers;
    std::string&                    error;
    // Label names with their program positions, `base` included. Code and headers share this one
    // set of names.
    std::map<std::string, uint32_t> labels;
    std::vector<LabelUse>           uses;
    // While this is true, the last entry of `headers` is the one being filled.
    bool                            header_open = false;
    int                             line        = 0;

    // Gives false in every case, so a caller can report and leave in one statement.
    bool fail(int at_line, const std::string& message) {
        error = "iscript.txt, line " + std::to_string(at_line) + ": " + message;
        return false;
    }
    bool fail(const std::string& message) { return fail(line, message); }

    // The program position of the next byte to be written: with a base of 1000 and 20 bytes of
    // code it is 1020.
    uint32_t here() const { return base + static_cast<uint32_t>(code.size()); }

    // Without a resolver each name gives -1, which the callers refuse, so such a text can use
    // numbers only.
    int resolve(const char* kind, const std::string& name) const {
        return resolver.resolve != nullptr ? resolver.resolve(resolver.context, kind, name) : -1;
    }

    // Fields may come in any order and a repeated one replaces the earlier value. Whether Type is
    // a known one is left to close_header().
    bool header_line(const std::vector<std::string>& tokens) {
        if (tokens.size() != 2) {
            return fail("a header line is a field and a value");
        }
        IscriptTextHeader& header = headers.back();
        const std::string& field  = tokens[0];
        const std::string& value  = tokens[1];
        if (field == "Name") {
            header.name = value;
            return true;
        }
        if (field == "Type") {
            if (!read_integer(value, &header.type)) {
                return fail("Type is a number");
            }
            return true;
        }
        for (int n = 0; n < kIscriptAnimationNames; ++n) {
            if (field == kAnimationNames[n]) {
                // An empty string stands for no animation, both for [NONE] and for one the text
                // never names; write_headers() turns it into a 0 entry.
                header.labels[static_cast<size_t>(n)] = value == "[NONE]" ? std::string() : value;
                return true;
            }
        }
        return fail("no animation " + field);
    }

    bool close_header() {
        IscriptTextHeader& header = headers.back();
        int32_t            count  = iscript_animation_count(header.type);
        if (header.name.empty() || count < 0) {
            return fail(
                "a header needs a Name and a Type that the original has (0, 1, 2, 12 to 15, 20, 21, 23, 24, "
                "26, "
                "27, 29)");
        }
        // Until here the list had room for every animation name, because Type may follow the
        // animation lines. Now it shrinks to the type's count: type 12 keeps animations 0 to 13,
        // and a label given to AlmostBuilt (15) is dropped without being looked up.
        header.labels.resize(static_cast<size_t>(count));
        header_open = false;
        return true;
    }

    bool sound_list(const IscriptOpcodeRow& row, const std::vector<std::string>& tokens, size_t first) {
        size_t count = tokens.size() - first;
        // The count goes into a single byte, hence 255 at most.
        if (count < 1 || count > 255) {
            return fail(std::string(row.name) + " takes one sound or more");
        }
        code.push_back(static_cast<uint8_t>(count));
        for (size_t i = first; i < tokens.size(); ++i) {
            int32_t value = 0;
            if (!read_integer(tokens[i], &value)) {
                // An unknown name comes back negative and is refused by the same range check as a
                // number.
                value = resolve("sound", tokens[i]);
            }
            if (value < 0 || value > 65535) {
                return fail("a sound is a number or a sound's name: " + tokens[i]);
            }
            put_u16(code, static_cast<uint32_t>(value));
        }
        return true;
    }

    bool argument(ArgKind kind, const std::string& token) {
        if (kind == kArgLabel) {
            // The slot's position is taken before its zeros are written. The label may stand
            // further down in the text, so fill_labels() puts in the target once all lines are
            // read.
            uses.push_back(LabelUse{code.size(), token, line});
            put_u32(code, 0);
            return true;
        }
        int32_t value = 0;
        // A number wins over a name: a token that reads as an integer never reaches the resolver.
        if (!read_integer(token, &value)) {
            const char* word = kind_word(kind);
            if (word == nullptr) {
                return fail("not a number of the mod's: " + token);
            }
            value = resolve(word, token);
            if (value < 0) {
                return fail(std::string("not a number or a ") + word + " of the mod's: " + token);
            }
        }
        if (kind == kArgByte) {
            // The range covers signed and unsigned bytes alike, so -1 and 255 both store 0xFF.
            if (value < -128 || value > 255) {
                return fail("a byte argument from -128 to 255: " + token);
            }
            code.push_back(static_cast<uint8_t>(value));
            return true;
        }
        // A weapon passes through here too and takes two bytes, because the compiler writes
        // useweapon in its wide form.
        if (value < 0 || value > 65535) {
            return fail(
                (kind == kArgWeapon ? "a weapon from 0 to 65535: " : "a word argument from 0 to 65535: ") +
                token);
        }
        put_u16(code, static_cast<uint32_t>(value));
        return true;
    }

    bool code_line(const std::vector<std::string>& tokens) {
        size_t at = 0;
        // A label may stand alone or before an instruction on the same line, as in "loop: wait 1";
        // `at` then skips it.
        if (tokens[0].back() == ':') {
            std::string name = tokens[0].substr(0, tokens[0].size() - 1);
            if (labels.count(name) != 0) {
                return fail("the label " + name + " twice");
            }
            // The label names the next byte to be written, so it marks the instruction that
            // follows, on this line or a later one.
            labels.emplace(name, here());
            at = 1;
            if (tokens.size() == 1) {
                return true;
            }
        }
        const IscriptOpcodeRow* row = opcode_by_name(tokens[at]);
        if (row == nullptr) {
            return fail("no opcode " + tokens[at]);
        }
        // For a jump this is the wide number, which has to go with the four-byte slot that
        // argument() writes: goto is stored as 69, not 7.
        code.push_back(row->written);
        size_t first = at + 1;
        if (row->sound_list) {
            return sound_list(*row, tokens, first);
        }
        if (tokens.size() - first != row->arg_count) {
            char text[96];
            std::snprintf(text, sizeof text, "%s takes %u arguments", row->name, unsigned{row->arg_count});
            return fail(text);
        }
        for (size_t i = 0; i < row->arg_count; ++i) {
            if (!argument(row->args[i], tokens[first + i])) {
                return false;
            }
        }
        return true;
    }

    bool text_line(std::string_view text_line) {
        // A # starts a comment wherever it stands, even inside a word, so no name or label can
        // contain one.
        size_t comment = text_line.find('#');
        if (comment != std::string_view::npos) {
            text_line = text_line.substr(0, comment);
        }
        std::vector<std::string> tokens = split_tokens(text_line);
        if (tokens.empty()) {
            return true;
        }
        if (tokens[0] == ".headerstart") {
            if (header_open) {
                return fail("a header inside a header");
            }
            IscriptTextHeader header;
            header.labels.resize(kIscriptAnimationNames);
            headers.push_back(std::move(header));
            header_open = true;
            return true;
        }
        if (tokens[0] == ".headerend") {
            if (!header_open) {
                return fail(".headerend with no header open");
            }
            return close_header();
        }
        return header_open ? header_line(tokens) : code_line(tokens);
    }

    bool fill_labels() {
        // Has to wait for the last line, since a jump may lead forward; errors therefore use the
        // line kept with each use.
        for (const LabelUse& use : uses) {
            auto found = labels.find(use.name);
            if (found == labels.end()) {
                return fail(use.line, "no label " + use.name);
            }
            set_u32(code, use.slot, found->second);
        }
        return true;
    }

    bool write_headers() {
        for (IscriptTextHeader& header : headers) {
            // The alignment is that of the program position, not of the index in `code`: with a
            // base of 1001 and 18 bytes of code, here() is 1019 and one zero brings the header to
            // 1020.
            while (here() % 4 != 0) {
                code.push_back(0);
            }
            header.position = static_cast<int32_t>(here());
            // Eight bytes come before the entries: the four letters, the type and three zeros. The
            // entries behind them are four bytes each here, against two in a classic header.
            code.insert(code.end(), {'S', 'C', 'P', 'E', static_cast<uint8_t>(header.type), 0, 0, 0});
            for (const std::string& label : header.labels) {
                if (label.empty()) {
                    put_u32(code, 0);
                    continue;
                }
                auto found = labels.find(label);
                if (found == labels.end()) {
                    // All lines are read by now and `line` stands at the last one, so the header's
                    // name is what leads to the place.
                    return fail("the header " + header.name + " names no label " + label);
                }
                put_u32(code, found->second);
            }
        }
        return true;
    }

    bool run(std::string_view text) {
        size_t start = 0;
        while (true) {
            ++line;
            size_t           end = text.find('\n', start);
            // The last line needs no line feed: without one the rest of the text is taken and the
            // loop ends after it. An empty text counts as one empty line.
            std::string_view one =
                text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            if (!text_line(one)) {
                return false;
            }
            if (end == std::string_view::npos) {
                break;
            }
            start = end + 1;
        }
        // An open header has not been through close_header(), so its type is unchecked and its
        // label list still has full length; it must not reach write_headers().
        if (header_open) {
            return fail("a header with no .headerend");
        }
        return fill_labels() && write_headers();
    }
};

}  // namespace

// For the types listed, the count is the type plus one, rounded up to an even number: 12 and 13
// give 14, 24 gives 26. Type 29 is the exception with 28. The -1 for other types is what makes
// close_header() refuse them and the damage search find nothing.
int32_t iscript_animation_count(int type) {
    switch (type) {
        case 0:
        case 1:
            return 2;
        case 2:
            return 4;
        case 12:
        case 13:
            return 14;
        case 14:
        case 15:
            return 16;
        case 20:
        case 21:
            return 22;
        case 23:
            return 24;
        case 24:
            return 26;
        case 26:
        case 27:
        case 29:
            return 28;
        default:
            return -1;
    }
}

const char* iscript_animation_name(int n) {
    return n >= 0 && n < kIscriptAnimationNames ? kAnimationNames[n] : "";
}

// The three outputs must not be null and lose their old contents at once. On false, `error` holds
// the message with its line, and code and headers are incomplete and not to be used.
bool compile_iscript_txt(std::string_view text, uint32_t base, const IscriptNameResolver& resolver,
                         std::vector<uint8_t>* code, std::vector<IscriptTextHeader>* headers,
                         std::string* error) {
    code->clear();
    headers->clear();
    error->clear();
    Compiler compiler{base, resolver, *code, *headers, *error, {}, {}};
    return compiler.run(text);
}

// Gives the lowest animation number from whose entry a damage opcode can be reached, or -1. It
// follows the code without running it and takes both ways of a conditional jump. It expects the
// classic layout with two-byte entries and jump targets, not the four-byte ones the compiler
// writes.
int32_t find_damage_animation(const uint8_t* program, uint32_t length, uint32_t header) {
    // The sum is made in 64 bits because a header near the top of the 32-bit range would wrap
    // round to a small number and pass. The type byte is read only after this check has held.
    if (program == nullptr || static_cast<uint64_t>(header) + 8 > length || program[header + 4] > 30) {
        return -1;
    }
    const int32_t count = iscript_animation_count(program[header + 4]);
    // Checks no bounds itself; each use compares its position with `length` first.
    auto u16 = [&](uint64_t at) { return static_cast<uint32_t>(program[at] | (program[at + 1] << 8)); };
    std::vector<bool>     visited;
    std::vector<uint32_t> pending;
    for (int32_t i = 0; i < count; ++i) {
        // Entries start 8 bytes behind the header, two bytes each: for a header at 100, animation
        // 3 has its entry at 114.
        const uint64_t slot = static_cast<uint64_t>(header) + 8 + 2 * static_cast<uint64_t>(i);
        if (slot + 2 > length) {
            break;
        }
        const uint32_t entry = u16(slot);
        if (entry == 0) {
            continue;
        }
        // One flag per program byte, set where an instruction was begun. Since no position is
        // begun twice for an animation, jump loops come to an end.
        visited.assign(length, false);
        pending.assign(1, entry);
        while (!pending.empty()) {
            uint32_t at = pending.back();
            pending.pop_back();
            // Targets are queued unchecked, so this test is also what keeps a jump past the
            // program's end from being read.
            while (at < length && !visited[at]) {
                visited[at]                 = true;
                const IscriptOpcodeRow* row = opcode_by_classic(program[at]);
                if (row == nullptr) {
                    // Ends just this path; targets still pending are followed all the same.
                    break;
                }
                if (row->classic == kOpDomissiledmg || row->classic == kOpDogrddamage) {
                    return i;
                }
                // The classic form: a byte for byte arguments and for useweapon's weapon (as the interpreter
                // reads it), two bytes for every other kind, and a counted list of sounds.
                uint64_t operand = static_cast<uint64_t>(at) + 1;
                uint64_t next    = operand;
                if (row->sound_list) {
                    if (operand >= length) {
                        break;
                    }
                    // The count byte and two bytes per sound: a playsndrand at 200 with 3 sounds
                    // has its count at 201, and the next instruction is at 208.
                    next = operand + 1 + 2 * static_cast<uint64_t>(program[operand]);
                }
                bool inside = true;
                for (size_t a = 0; a < row->arg_count; ++a) {
                    uint64_t size = row->args[a] == kArgByte || row->args[a] == kArgWeapon ? 1 : 2;
                    if (next + size > length) {
                        inside = false;
                        break;
                    }
                    if (row->args[a] == kArgLabel) {
                        // The target waits while the walk goes on behind the instruction, so both
                        // outcomes of a condition are covered.
                        pending.push_back(u16(next));
                    }
                    next += size;
                }
                // An instruction cut off by the program's end ends its path before its operands are read.
                if (!inside || next > length) {
                    break;
                }
                // Nothing runs on behind these three; goto's target is already pending. A call is
                // not among them: its target is queued and the walk goes on behind it, so a return
                // need not lead back anywhere.
                if (row->classic == kOpGoto || row->classic == kOpEnd || row->classic == kOpReturn) {
                    break;
                }
                at = static_cast<uint32_t>(next);
            }
        }
    }
    return -1;
}
