/*
 * Keeps named settings, grouped in sections, in memory and mirrors them to one JSON file in a
 * folder. The first call that needs the data loads the file through a tolerant reader; after that,
 * reads are answered from memory and a call that changes a value rewrites the whole file, unless
 * saves are held. One lock guards a store's state: the public methods take it, while load,
 * section, entry, save and keep_faulty_file expect it to be held already. A file that could not be
 * read to its end is copied aside before a write replaces it. The free functions at the end
 * forward to one process-wide store, which can be swapped for another.
 */
#include "port/base/port_settings.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "port/base/port_json.h"
#include "port/base/port_start_hooks.h"

namespace {

// The status texts in load spell this name out again, so a change here has to be made there too.
constexpr const char* kFileName = "settings.json";

// The deepest nesting the reader skips through; anything deeper is a fault, not a stack overflow.
constexpr int kSkipDepthLimit = 65;

// A double converted toward zero to 64 bits as the x86 conversion does it: a value outside the range, or a
// NaN, gives the one "indefinite" integer, so its low 32 bits are 0.
int64_t to_int64_toward_zero(double value) {
    // The test is negated so that a NaN, for which both comparisons are false, takes this branch
    // too. Casting such a value directly would be undefined behaviour in C++.
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0)) {
        return INT64_MIN;
    }
    return static_cast<int64_t>(value);
}

// strtoul with base 0 as a 32-bit unsigned long: leading blanks, a sign (a minus negates modulo 2^32),
// 0x for hexadecimal, 0 for octal; a magnitude above 32 bits gives the largest value.
uint32_t text_to_uint32(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    // The prefix counts only with a hexadecimal digit behind it: "0x10" gives 16, while "0xg"
    // falls to the octal branch, reads the 0 and stops at the x, giving 0.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        i + 2 < text.size() && plat::hex_digit_value(static_cast<unsigned char>(text[i + 2])) >= 0) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == '0') {
        base = 8;
    }
    uint64_t magnitude = 0;
    bool     overflow  = false;
    for (; i < text.size(); ++i) {
        // The hexadecimal digit table serves every base; the comparison with base then ends the
        // number at the first digit that does not belong, so "019" is octal 1.
        int digit = plat::hex_digit_value(static_cast<unsigned char>(text[i]));
        if (digit < 0 || digit >= base) {
            break;
        }
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // Clamping keeps the next multiplication far inside 64 bits however long the digits run
        // on. The flag is needed besides, because 4294967295 itself is a valid magnitude.
        if (magnitude > 0xFFFFFFFFull) {
            overflow  = true;
            magnitude = 0xFFFFFFFFull;
        }
    }
    // Overflow is settled before the sign: "-4294967296" gives 4294967295, whereas "-1" is negated
    // and gives the same number by wrapping.
    if (overflow) {
        return 0xFFFFFFFFu;
    }
    uint32_t value = static_cast<uint32_t>(magnitude);
    return negative ? 0u - value : value;
}

// The store's own reader: tolerant, it keeps what it read before a fault and names the fault's line.
class SettingsReader {
public:
    // Holds a pointer into bytes and a reference to sections, so both must outlive the reader.
    // Sections are appended straight to the caller's list, which is how whatever was read before a
    // fault survives.
    SettingsReader(const std::vector<uint8_t>& bytes, std::vector<PortSettingsSection>& sections)
        : data_(bytes.data()), size_(bytes.size()), sections_(sections) {}

    // Reads the whole text; true when it held nothing but one well-formed store.
    bool read() {
        // A first byte of 0xEF is taken as the start of a UTF-8 byte order mark, whose three bytes
        // are passed over.
        if (size_ >= 3 && data_[0] == 0xEF) {
            pos_ = 3;
        }
        skip_space();
        if (!at('{')) {
            return fault();
        }
        ++pos_;
        for (;;) {
            skip_space();
            if (pos_ >= size_) {
                return fault();
            }
            if (at('}')) {
                ++pos_;
                break;
            }
            std::string name;
            if (!read_name_and_colon(name)) {
                return false;
            }
            skip_space();
            // A top-level name whose value is not an object is no section. Its value is skipped
            // without a fault and nothing is stored for it.
            if (!at('{')) {
                if (!skip_value(0)) {
                    return false;
                }
            } else {
                ++pos_;
                PortSettingsSection section;
                section.name = std::move(name);
                // The section is stored before the result is looked at, so a fault halfway through
                // it still leaves the values read up to there.
                bool ok      = read_section_values(section);
                sections_.push_back(std::move(section));
                if (!ok) {
                    return false;
                }
            }
            skip_space();
            skip_comma();
        }
        skip_space();
        // Text after the closing brace makes the result false without setting faulted_. The caller
        // then treats the file as not wholly read, although all its sections were kept.
        return pos_ == size_;
    }

    // 1 plus the line feeds before the cursor.
    uint32_t line() const {
        uint32_t lines = 1;
        for (size_t i = 0; i < pos_ && i < size_; ++i) {
            if (data_[i] == '\n') {
                ++lines;
            }
        }
        return lines;
    }

private:
    bool at(char c) const { return pos_ < size_ && data_[pos_] == static_cast<uint8_t>(c); }

    // Returns false so that callers can write "return fault()". The flag is what tells a real
    // fault from a value that was merely skipped, since read_value returns false for both.
    bool fault() {
        faulted_ = true;
        return false;
    }

    void skip_space() {
        while (pos_ < size_ &&
               (data_[pos_] == ' ' || data_[pos_] == '\t' || data_[pos_] == '\n' || data_[pos_] == '\r')) {
            ++pos_;
        }
    }

    // Commas are optional to this reader: one is passed over if present, so a trailing comma or a
    // missing one between two quoted values is no fault.
    void skip_comma() {
        if (at(',')) {
            ++pos_;
        }
    }

    // A quoted name, whitespace and a colon.
    bool read_name_and_colon(std::string& name) {
        if (!at('"') || !read_string(name)) {
            return fault();
        }
        skip_space();
        if (!at(':')) {
            return fault();
        }
        ++pos_;
        return true;
    }

    bool read_section_values(PortSettingsSection& section) {
        for (;;) {
            skip_space();
            if (pos_ >= size_) {
                return fault();
            }
            if (at('}')) {
                ++pos_;
                return true;
            }
            PortSettingsValue value;
            if (!read_name_and_colon(value.key)) {
                return false;
            }
            bool stored = read_value(value);
            // The flag is asked, not the result, because false from read_value may also mean a
            // skipped kind, after which reading goes on. On a fault the value in hand is dropped
            // and the earlier ones stay.
            if (faulted_) {
                return false;
            }
            if (stored) {
                section.values.push_back(std::move(value));
            }
            skip_space();
            skip_comma();
        }
    }

    // Cursor on the opening quote. Escapes as the writer makes them; \u gives one to three UTF-8 bytes.
    bool read_string(std::string& out) {
        // Characters are appended to out, which is not cleared first, so callers pass an empty
        // string.
        ++pos_;
        for (;;) {
            if (pos_ >= size_) {
                return fault();
            }
            uint8_t b = data_[pos_++];
            if (b == '"') {
                return true;
            }
            // Any byte other than a quote or backslash is copied as it stands, so UTF-8 sequences
            // and even raw line breaks pass through unchanged.
            if (b != '\\') {
                out.push_back(static_cast<char>(b));
                continue;
            }
            if (pos_ >= size_) {
                return fault();
            }
            uint8_t e = data_[pos_++];
            switch (e) {
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    uint32_t code = 0;
                    for (int i = 0; i < 4 && pos_ < size_; ++i) {
                        int digit = plat::hex_digit_value(data_[pos_++]);
                        code      = (code << 4) | static_cast<uint32_t>(digit < 0 ? 0 : digit);
                    }
                    append_utf8(code, out);
                    break;
                }
                // Covers the escaped quote, backslash and slash, which stand for themselves; an
                // unknown escape likewise yields its own letter.
                default:
                    out.push_back(static_cast<char>(e));
                    break;
            }
        }
    }

    // True when the value is one the store keeps; a value of another kind is skipped (no fault).
    bool read_value(PortSettingsValue& value) {
        skip_space();
        if (at('"')) {
            value.kind = kSettingText;
            return read_string(value.text);
        }
        // JSON numbers start with a minus or a digit. Words such as true and null fall through to
        // the skip below; their keys are then absent from memory, and so from the next file
        // written.
        if (pos_ < size_ && (data_[pos_] == '-' || (data_[pos_] >= '0' && data_[pos_] <= '9'))) {
            return read_number(value);
        }
        if (at('{')) {
            return read_bytes(value);
        }
        skip_value(0);
        return false;
    }

    // Copies the run of number characters into a string because the conversion needs a terminator,
    // which the file's bytes do not have.
    bool read_number(PortSettingsValue& value) {
        size_t end = pos_;
        while (end < size_) {
            uint8_t b = data_[end];
            if (!(b == '+' || b == '-' || b == '.' || (b >= '0' && b <= '9') || b == 'E' || b == 'e')) {
                break;
            }
            ++end;
        }
        std::string run(reinterpret_cast<const char*>(data_ + pos_), end - pos_);
        char*       stop = nullptr;
        value.kind       = kSettingNumber;
        value.number     = plat::strtod_classic(run.c_str(), &stop);
        // The cursor moves only past what was converted, not past the whole run. With "1-2", a
        // conversion ending after the 1 stores 1 and leaves the cursor on the minus, where the
        // next name read faults.
        pos_ += static_cast<size_t>(stop - run.c_str());
        return true;
    }

    // {"hex": "0aff", "multi": true}
    bool read_bytes(PortSettingsValue& value) {
        ++pos_;
        value.kind  = kSettingBytes;
        // The writer mentions "multi" only when it is true, so a missing key has to mean false.
        value.multi = false;
        for (;;) {
            skip_space();
            if (pos_ >= size_) {
                return fault();
            }
            if (at('}')) {
                ++pos_;
                return true;
            }
            std::string key;
            if (!read_name_and_colon(key)) {
                return false;
            }
            skip_space();
            if (key == "hex" && at('"')) {
                std::string hex;
                if (!read_string(hex)) {
                    return false;
                }
                // A repeated "hex" key replaces the earlier bytes instead of adding to them.
                value.bytes.clear();
                // Digits are taken in pairs, high half first: "0aff" gives 10 and 255. A leftover
                // single digit is ignored, and the first bad pair ends the bytes without a fault.
                for (size_t i = 0; i + 1 < hex.size(); i += 2) {
                    int high = plat::hex_digit_value(static_cast<unsigned char>(hex[i]));
                    int low  = plat::hex_digit_value(static_cast<unsigned char>(hex[i + 1]));
                    if (high < 0 || low < 0) {
                        break;
                    }
                    value.bytes.push_back(static_cast<uint8_t>(high * 16 + low));
                }
            } else {
                if (key == "multi") {
                    // Only the first letter is looked at, with the cursor left in place;
                    // skip_value below then moves past the word.
                    value.multi = at('t');
                }
                if (!skip_value(0)) {
                    return false;
                }
            }
            skip_space();
            skip_comma();
        }
    }

    bool skip_value(int depth) {
        skip_space();
        // Checked before the kind of value is known, so a plain number inside a list counts as a
        // level as well: depths 0 to 64 pass and a value at depth 65 faults.
        if (depth >= kSkipDepthLimit) {
            return fault();
        }
        if (at('"')) {
            std::string dropped;
            return read_string(dropped);
        }
        // A bare word or number runs up to the next comma or closer, which is left for the caller.
        // Nothing checks that it is valid JSON, and it may be empty.
        if (!at('[') && !at('{')) {
            while (pos_ < size_ && !at(',') && !at(']') && !at('}')) {
                ++pos_;
            }
            return true;
        }
        bool object = at('{');
        char close  = object ? '}' : ']';
        ++pos_;
        for (;;) {
            skip_space();
            if (pos_ >= size_) {
                return fault();
            }
            if (at(close)) {
                ++pos_;
                return true;
            }
            // Remembered so that the check at the loop's end can tell whether this turn consumed
            // anything.
            size_t before = pos_;
            if (object) {
                std::string key;
                if (!read_name_and_colon(key)) {
                    return false;
                }
            }
            if (!skip_value(depth + 1)) {
                return false;
            }
            skip_space();
            skip_comma();
            // A closer of the other kind ("[1}") takes no step forward: a fault, not an endless loop.
            if (pos_ == before) {
                return fault();
            }
        }
    }

    const uint8_t*                    data_;
    size_t                            size_;
    size_t                            pos_     = 0;
    bool                              faulted_ = false;
    std::vector<PortSettingsSection>& sections_;
};

// "%.0f" for whole numbers below 1e15, "%.17g" for the rest, without the locale's decimal mark. Numbers
// JSON cannot express are written as null, which the reader skips: the key then reads as missing.
void append_number(double number, std::string& out) {
    if (!std::isfinite(number)) {
        out.append("null");
        return;
    }
    // Large enough for both forms: at most 15 digits and a sign in the first, and 17 digits with
    // sign, mark and exponent in the second. That is why the result's error code is not consulted.
    char                 buffer[48];
    std::to_chars_result result{};
    // 3.0 is written as 3 and 0.1 as 0.10000000000000001. Seventeen significant digits are enough
    // for a double to be read back as exactly the same value.
    if (number == std::floor(number) && std::fabs(number) < 1e15) {
        result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 0);
    } else {
        result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 17);
    }
    // to_chars writes no terminator, so the length has to come from the end pointer.
    out.append(buffer, result.ptr);
}

// Each form written here has to be one that SettingsReader::read_value recognises by its first
// character: a digit or minus, a quote, or a brace.
void append_value(const PortSettingsValue& value, std::string& out) {
    switch (value.kind) {
        case kSettingNumber:
            append_number(value.number, out);
            return;
        case kSettingText:
            out.append(json_quote(value.text));
            return;
        case kSettingBytes: {
            static const char kHex[] = "0123456789abcdef";
            out.append("{\"hex\": \"");
            for (uint8_t b : value.bytes) {
                out.push_back(kHex[b >> 4]);
                out.push_back(kHex[b & 15]);
            }
            out.append(value.multi ? "\", \"multi\": true}" : "\"}");
            return;
        }
        default:
            // A value created but never set cannot survive a public operation; write it readable anyway.
            out.append("null");
            return;
    }
}

}  // namespace

uint32_t settings_number_low_32_bits(double number) {
    return static_cast<uint32_t>(static_cast<uint64_t>(to_int64_toward_zero(number)));
}

// Touches no file; reading waits for the first call that reaches load.
PortSettings::PortSettings(std::string folder) : folder_(std::move(folder)) {}

// Reads the file at most once per store, so changes made to it by others afterwards are not
// noticed, and the next save overwrites them.
void PortSettings::load() {
    if (loaded_) {
        return;
    }
    // Set before the attempt, so a missing or unreadable file is not tried again on every call.
    loaded_ = true;
    path_   = plat::join_path(folder_, kFileName);
    std::vector<uint8_t> bytes;
    if (!plat::read_file(path_, bytes)) {
        // A file that is there but cannot be read is kept aside before the first write replaces it.
        read_whole_ = !plat::file_exists(path_);
        return;
    }
    const auto size = static_cast<unsigned>(bytes.size());
    status_         = "settings.json, " + std::to_string(size) + " bytes, empty";
    // An empty file holds nothing to lose, so read_whole_ is left alone and no copy aside is asked
    // for on its account.
    if (bytes.empty()) {
        return;
    }
    SettingsReader reader(bytes, sections_);
    bool           whole = reader.read();
    size_t         count = 0;
    for (const PortSettingsSection& s : sections_) {
        count += s.values.size();
    }
    if (whole) {
        status_ = "settings.json, " + std::to_string(size) + " bytes, " + std::to_string(count) + " values";
    } else {
        // Makes the next save copy the file aside first, since that save writes only the values
        // that were kept.
        read_whole_ = false;
        status_     = "settings.json, " + std::to_string(size) + " bytes, read as far as line " +
                  std::to_string(reader.line()) + "; " + std::to_string(count) +
                  " values kept, the rest the defaults";
    }
}

// Finds a section by name, ignoring ASCII case; with a repeated name the first one wins. It does
// not call load, so the caller must have done so. The pointer points into sections_ and is good
// only until a section is added.
PortSettingsSection* PortSettings::section(std::string_view name, bool create) {
    for (PortSettingsSection& s : sections_) {
        if (plat::ascii_iequal(s.name, name)) {
            return &s;
        }
    }
    if (!create) {
        return nullptr;
    }
    sections_.push_back(PortSettingsSection{std::string(name), {}});
    return &sections_.back();
}

// Like section, but for a single key, and it loads the file first. With create set it never
// returns null, which the setters rely on. A fresh entry has only its key, so the caller must give
// it a kind and a value before releasing the lock.
PortSettingsValue* PortSettings::entry(std::string_view section_name, std::string_view key, bool create) {
    load();
    PortSettingsSection* s = section(section_name, create);
    if (s == nullptr) {
        return nullptr;
    }
    for (PortSettingsValue& v : s->values) {
        if (plat::ascii_iequal(v.key, key)) {
            return &v;
        }
    }
    if (!create) {
        return nullptr;
    }
    PortSettingsValue fresh;
    fresh.key = std::string(key);
    s->values.push_back(std::move(fresh));
    return &s->values.back();
}

// The file the reader could not read whole goes aside under a name of its own, never over an earlier one.
void PortSettings::keep_faulty_file() {
    if (!plat::file_exists(path_)) {
        read_whole_ = true;  // gone since it was read: nothing left to keep
        return;
    }
    // Tries settings.faulty.json, then settings.faulty-2.json and so on up to 1000. If all are
    // taken, or the copy fails, read_whole_ stays false and save refuses to write.
    for (int n = 1; n <= 1000; ++n) {
        std::string name =
            n == 1 ? std::string("settings.faulty.json") : "settings.faulty-" + std::to_string(n) + ".json";
        std::string aside = plat::join_path(folder_, name);
        if (plat::file_exists(aside)) {
            continue;
        }
        // A copy, not a rename: "settings.json" stays in place until the new one replaces it whole.
        std::vector<uint8_t> bytes;
        if (plat::read_file(path_, bytes) && plat::write_file_atomic(aside, bytes.data(), bytes.size())) {
            // Only a finished copy sets the flag; later saves then write directly and make no
            // second copy.
            read_whole_ = true;
        }
        return;
    }
}

// Writes the whole store as text, never a single value, so any one save also carries every earlier
// change that did not reach the file.
void PortSettings::save() {
    // While saves are held, the change already stands in memory and is visible to readers; only
    // the file write is put off until release_saves.
    if (hold_count_ > 0) {
        pending_ = true;
        return;
    }
    pending_ = false;

    std::string text = "{\n";
    for (size_t i = 0; i < sections_.size(); ++i) {
        const PortSettingsSection& s = sections_[i];
        text.append("  ");
        text.append(json_quote(s.name));
        text.append(": {");
        for (size_t k = 0; k < s.values.size(); ++k) {
            text.append(k == 0 ? "\n    " : ",\n    ");
            text.append(json_quote(s.values[k].key));
            text.append(": ");
            append_value(s.values[k], text);
        }
        // An empty section is written as {} on one line and so survives a reload.
        text.append(s.values.empty() ? "}" : "\n  }");
        text.append(i + 1 < sections_.size() ? ",\n" : "\n");
    }
    text.append("}\n");

    // The copy has to come before the write below, which replaces the only file it could be made
    // from.
    if (!read_whole_) {
        keep_faulty_file();
        if (!read_whole_) {
            // Without a copy aside, writing would drop the settings the reader could not understand.
            return;
        }
    }
    // A failed write leaves the previous file as it was; callers are not told.
    plat::write_file_atomic(path_, text);
}

bool PortSettings::get_number(std::string_view section_name, std::string_view key, double& out) {
    // Reading takes the same lock as writing, because the first read may load the file and fill
    // sections_.
    std::lock_guard<plat::SrwLock> guard(lock_);
    const PortSettingsValue*       v = entry(section_name, key, false);
    if (v == nullptr) {
        return false;
    }
    if (v->kind == kSettingNumber) {
        out = v->number;
        return true;
    }
    if (v->kind == kSettingText) {
        // Text is converted as a 32-bit unsigned number: "0x20" reads as 32, and text without
        // leading digits as 0.
        out = static_cast<double>(text_to_uint32(v->text));
        return true;
    }
    return false;
}

bool PortSettings::get_text(std::string_view section_name, std::string_view key, char* buffer, size_t size) {
    // With no room even for the terminator there is nothing valid to write.
    if (buffer == nullptr || size == 0) {
        return false;
    }
    std::string text;
    // The lock is taken inside the other overload, so this one must not hold it during the call.
    if (!get_text(section_name, key, text)) {
        return false;
    }
    // Longer text is cut and still counts as success: with size 4, "hello" becomes "hel" and a
    // terminator.
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return true;
}

bool PortSettings::get_text(std::string_view section_name, std::string_view key, std::string& out) {
    std::lock_guard<plat::SrwLock> guard(lock_);
    const PortSettingsValue*       v = entry(section_name, key, false);
    if (v == nullptr) {
        return false;
    }
    if (v->kind == kSettingText) {
        out = v->text;
        return true;
    }
    if (v->kind == kSettingNumber) {
        // The decimal text of the low 32 bits, not of the stored double: 7.9 reads as "7" and -1
        // as "4294967295".
        out = std::to_string(settings_number_low_32_bits(v->number));
        return true;
    }
    return false;
}

bool PortSettings::get_bytes(std::string_view section_name, std::string_view key, void* buffer, size_t size,
                             size_t* length, bool* multi) {
    std::lock_guard<plat::SrwLock> guard(lock_);
    const PortSettingsValue*       v = entry(section_name, key, false);
    if (v == nullptr) {
        return false;
    }
    // Declared outside the switch because data may point into it until the copy at the end.
    std::vector<uint8_t> scratch;
    const uint8_t*       data  = nullptr;
    size_t               count = 0;
    switch (v->kind) {
        case kSettingBytes:
            data  = v->bytes.data();
            count = v->bytes.size();
            break;
        case kSettingText:
            data  = reinterpret_cast<const uint8_t*>(v->text.c_str());
            // Text counts its terminator, so "abc" is 4 bytes long.
            count = v->text.size() + 1;
            break;
        case kSettingNumber: {
            uint32_t low = settings_number_low_32_bits(v->number);
            // Lowest byte first, whatever the machine's own order: 258 gives 02 01 00 00.
            scratch      = {static_cast<uint8_t>(low), static_cast<uint8_t>(low >> 8),
                            static_cast<uint8_t>(low >> 16), static_cast<uint8_t>(low >> 24)};
            data         = scratch.data();
            count        = scratch.size();
            break;
        }
        default:
            return false;
    }
    // Kind and length are reported before the room is checked, so a call with a null buffer and
    // size 0 learns the length needed even though it returns false. They are left untouched when
    // the key is missing.
    if (multi) {
        *multi = v->kind == kSettingBytes && v->multi;
    }
    if (length) {
        *length = count;
    }
    if (size < count || (buffer == nullptr && count > 0)) {
        return false;
    }
    if (count > 0) {
        std::memcpy(buffer, data, count);
    }
    return true;
}

int32_t PortSettings::value_kind(std::string_view section_name, std::string_view key) {
    std::lock_guard<plat::SrwLock> guard(lock_);
    const PortSettingsValue*       v = entry(section_name, key, false);
    return v ? v->kind : kSettingMissing;
}

void PortSettings::set_number(std::string_view section_name, std::string_view key, double value) {
    std::lock_guard<plat::SrwLock> guard(lock_);
    PortSettingsValue*             v = entry(section_name, key, true);
    // Setting the value already held writes no file. The kind is compared too, so replacing the
    // text "5" with the number 5 does save.
    if (v->kind == kSettingNumber && v->number == value) {
        return;
    }
    v->kind   = kSettingNumber;
    v->number = value;
    // The fields of the other kinds are reset, so an entry never carries remains of its former
    // kind.
    v->text.clear();
    v->bytes.clear();
    v->multi = false;
    save();
}

void PortSettings::set_text(std::string_view section_name, std::string_view key, std::string_view text) {
    std::lock_guard<plat::SrwLock> guard(lock_);
    PortSettingsValue*             v = entry(section_name, key, true);
    if (v->kind == kSettingText && v->text == text) {
        return;
    }
    v->kind   = kSettingText;
    v->number = 0.0;
    v->text   = std::string(text);
    v->bytes.clear();
    v->multi = false;
    save();
}

void PortSettings::set_bytes(std::string_view section_name, std::string_view key, const void* data,
                             size_t length, bool multi) {
    // A null pointer means an empty value, whatever length was passed.
    if (data == nullptr) {
        length = 0;
    }
    const auto*                    first = static_cast<const uint8_t*>(data);
    std::lock_guard<plat::SrwLock> guard(lock_);
    PortSettingsValue*             v = entry(section_name, key, true);
    // The length test comes before memcmp so that null pointers never reach it when both values
    // are empty.
    if (v->kind == kSettingBytes && v->multi == multi && v->bytes.size() == length &&
        (length == 0 || std::memcmp(v->bytes.data(), first, length) == 0)) {
        return;
    }
    v->kind   = kSettingBytes;
    v->number = 0.0;
    v->text.clear();
    v->bytes.assign(first, first + length);
    v->multi = multi;
    save();
}

bool PortSettings::remove(std::string_view section_name, std::string_view key) {
    std::lock_guard<plat::SrwLock> guard(lock_);
    // Needed because section does not load by itself, unlike entry.
    load();
    PortSettingsSection* s = section(section_name, false);
    if (s == nullptr) {
        return false;
    }
    const auto it = std::find_if(s->values.begin(), s->values.end(),
                                 [&](const PortSettingsValue& v) { return plat::ascii_iequal(v.key, key); });
    if (it == s->values.end()) {
        return false;
    }
    // A section that loses its last value stays in the list and is written as an empty object.
    s->values.erase(it);
    save();
    return true;
}

// Holds nest: after two calls, changes reach the file only at the second release, in a single
// write. Each hold needs its own release_saves.
void PortSettings::hold_saves() {
    std::lock_guard<plat::SrwLock> guard(lock_);
    load();
    ++hold_count_;
}

void PortSettings::release_saves() {
    std::lock_guard<plat::SrwLock> guard(lock_);
    load();
    // A release without a hold is ignored, so the count never goes below zero.
    if (hold_count_ <= 0) {
        return;
    }
    --hold_count_;
    // With no change made during the hold, pending_ is false and the file is not touched.
    if (hold_count_ == 0 && pending_) {
        save();
    }
}

// Tells how loading went; later saves do not update it.
std::string PortSettings::status_line() {
    std::lock_guard<plat::SrwLock> guard(lock_);
    load();
    return status_;
}

std::string PortSettings::file_path() {
    std::lock_guard<plat::SrwLock> guard(lock_);
    // path_ is filled in by load, so it has to run first.
    load();
    return path_;
}

namespace {
// Null means that program_settings uses its own default store.
std::atomic<PortSettings*> store_in_use{nullptr};
}  // namespace

PortSettings& program_settings() {
    // The acquire pairs with the release in use_settings_store, so a thread that sees the pointer
    // also sees the store as constructed before it was handed over.
    if (PortSettings* used = store_in_use.load(std::memory_order_acquire); used != nullptr) {
        return *used;
    }
    // Never destroyed: other threads may read settings until the process ends.
    static PortSettings* store = new PortSettings(get_data_folder());
    return *store;
}

// The store remains the caller's and must outlive its use by any thread; null brings back the
// default. Swap only with no hold outstanding, because a hold and its release each look the store
// up anew and would otherwise reach different stores.
void use_settings_store(PortSettings* store) {
    store_in_use.store(store, std::memory_order_release);
}

bool settings_get_number(std::string_view section, std::string_view key, double& out) {
    return program_settings().get_number(section, key, out);
}

bool settings_get_text(std::string_view section, std::string_view key, char* buffer, size_t size) {
    return program_settings().get_text(section, key, buffer, size);
}

bool settings_get_text(std::string_view section, std::string_view key, std::string& out) {
    return program_settings().get_text(section, key, out);
}

// room counts a terminator, as a buffer size would: with room 4, "hello" gives "hel". Room 0 means
// no limit, and a missing key gives an empty string.
std::string settings_text_cut(std::string_view section, std::string_view key, size_t room) {
    std::string text;
    if (!settings_get_text(section, key, text)) {
        return std::string();
    }
    if (room > 0 && text.size() > room - 1) {
        text.resize(room - 1);
    }
    return text;
}

bool settings_get_bytes(std::string_view section, std::string_view key, void* buffer, size_t size,
                        size_t* length, bool* multi) {
    return program_settings().get_bytes(section, key, buffer, size, length, multi);
}

int32_t settings_value_kind(std::string_view section, std::string_view key) {
    return program_settings().value_kind(section, key);
}

void settings_set_number(std::string_view section, std::string_view key, double value) {
    program_settings().set_number(section, key, value);
}

void settings_set_text(std::string_view section, std::string_view key, std::string_view text) {
    program_settings().set_text(section, key, text);
}

void settings_set_bytes(std::string_view section, std::string_view key, const void* data, size_t length,
                        bool multi) {
    program_settings().set_bytes(section, key, data, length, multi);
}

void settings_hold_saves() {
    program_settings().hold_saves();
}

void settings_release_saves() {
    program_settings().release_saves();
}

std::string settings_status_line() {
    return program_settings().status_line();
}

std::string settings_file_path() {
    return program_settings().file_path();
}
