/*
 * Turns the edition's texts into numbered string tables and writes translated names into template
 * bytes. Input becomes keyed maps or vectors in number order and leaves through write_tbl_strings
 * and answer as one new buffer. stat_txt is extended before it is translated, since the
 * translation list is matched by position and can then reach the added strings too. The functions
 * that take a table hand back either that buffer or its replacement, so a caller goes on with the
 * returned pointer only. template_map keeps static state and relies on its caller holding
 * edition_translation_lock.
 */
#include "port/data/port_stringtable.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

#include "port/base/port_json.h"
#include "port/data/port_casc.h"
#include "port/data/port_datasource.h"
#include "port/data/port_edition_links.h"
#include "port/data/port_game_locale.h"

namespace {

uint32_t read16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at]     = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The classic stat_txt has this many strings; the edition's lacks some of the replay and speed texts.
constexpr uint32_t kClassicStatTxtCount = 1547;
// Index, counted from 0, of the string that kStatTxtExtensions[0] supplies. The array has 1547 -
// 1539 = 8 entries, so the two constants and the array must change together.
constexpr uint32_t kFirstExtension      = 1539;

// The missing strings as the classic table has them: hotkey byte, 0, then text with colour bytes.
const std::string kStatTxtExtensions[] = {
    std::string("View Players"),
    std::string("u\0Speed \3U\1p", 12),
    std::string("p\0\3P\1lay", 8),
    std::string("p\0\3P\1ause", 9),
    std::string("d\0Slow \3D\1own", 13),
    std::string("Replay Progress"),
    std::string("Paused"),
    std::string("Unlimited"),
};

// Bytes in one template text field, the closing 0 included, which leaves 31 for text.
constexpr size_t kTemplateTextRoom = 32;

void* answer(const std::vector<uint8_t>& bytes, uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    // At least one byte is requested, so an empty result still has a buffer and null means only
    // that the allocation failed.
    void* buffer = SDL_malloc(bytes.empty() ? 1 : bytes.size());
    if (buffer == nullptr) {
        return nullptr;
    }
    if (!bytes.empty()) {
        std::memcpy(buffer, bytes.data(), bytes.size());
    }
    if (out_size) {
        *out_size = static_cast<uint32_t>(bytes.size());
    }
    return buffer;
}

// The English strings of an edition XML file: key -> value, a later key replacing an earlier one.
//
// The scan pairs each "<id>" only with a "<value>" that comes before the next "<id>": an entry written
// without a value gets an empty string instead of borrowing the next entry's value, which would shift every
// key after it by one.
std::unordered_map<std::string, std::string> read_xml_strings(std::string_view xml) {
    std::unordered_map<std::string, std::string> strings;
    size_t                                       at = 0;
    while (true) {
        const size_t id = xml.find("<id>", at);
        if (id == std::string_view::npos) {
            break;
        }
        const size_t id_end = xml.find("</id>", id + 4);
        if (id_end == std::string_view::npos) {
            break;
        }
        const std::string key(xml.substr(id + 4, id_end - id - 4));
        const size_t      next_id = xml.find("<id>", id_end + 5);
        const size_t      value   = xml.find("<value>", id_end + 5);
        // With no further entry next_id is npos, the largest value, so whatever value was found
        // belongs to this key. For a key a without a value, followed by a key b with the value x,
        // a becomes empty and the scan resumes at b.
        if (value == std::string_view::npos || value > next_id) {
            strings[key].clear();
            if (next_id == std::string_view::npos) {
                break;
            }
            at = next_id;
            continue;
        }
        const size_t value_end = xml.find("</value>", value + 7);
        if (value_end == std::string_view::npos) {
            break;
        }
        strings[key] = unescape_xml_text(xml.data() + value + 7, value_end - value - 7);
        at           = value_end + 8;
    }
    return strings;
}

// Translated Value by Key for the game text locale (empty values left out; a later Key wins).
std::unordered_map<std::string, std::string> translation_map(const char* list) {
    std::unordered_map<std::string, std::string> map;
    const std::string                            locale = get_game_text_locale();
    // English needs no list: with an empty map each lookup in xml_strings_to_tbl falls through to
    // the XML.
    if (locale == "enUS") {
        return map;
    }
    for (LocaleString& s : load_locale_strings(locale, list, false)) {
        // Leaving an empty translation out makes the lookup fall back to the English text instead
        // of giving a blank.
        if (!s.value.empty()) {
            map[s.key] = std::move(s.value);
        }
    }
    return map;
}

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not replaced again. The searched text must not be empty, because find would then match
// at every position and the loop would not end.
void replace_all(std::string& text, std::string_view what, std::string_view with) {
    size_t at = 0;
    while ((at = text.find(what, at)) != std::string::npos) {
        text.replace(at, what.size(), with);
        at += with.size();
    }
}

bool is_ascii_alnum(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// English game-type name -> its translation, built once per run under the translation lock.
const std::map<std::string, std::string>& template_map() {
    static std::map<std::string, std::string> map;
    static bool                               built = false;
    if (!built) {
        // Set before loading, so lists that fail to load are not tried again: the map then stays
        // empty for the run, and the locale of the first call stays in use.
        built = true;
        std::unordered_map<std::string, std::string> translated;
        for (LocaleString& s : load_locale_strings(get_game_text_locale(), "gametype", false)) {
            if (!s.value.empty()) {
                translated[s.key] = std::move(s.value);
            }
        }
        // The two lists are joined by Key, so that the English text becomes the lookup key.
        // English is loaded as single-byte text, the translations as UTF-8.
        for (const LocaleString& e : load_locale_strings("enUS", "gametype", true)) {
            auto t = translated.find(e.key);
            if (t != translated.end() && !e.value.empty()) {
                map.emplace(e.value, t->second);
            }
        }
    }
    return map;
}

}  // namespace

std::vector<LocaleString> load_locale_strings(const std::string& code, const char* list, bool single_byte) {
    std::vector<LocaleString> strings;
    if (list == nullptr) {
        return strings;
    }
    const std::string name = "locales\\" + code + "\\Assets\\rez\\" + list + ".json";
    uint64_t          size = 0;
    void*             data = casc_load_file(name.c_str(), &size);
    if (data == nullptr) {
        return strings;
    }
    std::string_view text(static_cast<const char*>(data), size);
    if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) {
        text.remove_prefix(3);
    }
    PortJson   doc;
    const bool parsed = json_parse(text, doc);
    casc_free(data);
    if (!parsed) {
        return strings;
    }
    // Each entry is pushed even when its Key or Value is missing or a placeholder, since
    // localise_stat_txt matches by position and a skipped entry would shift all later ones.
    auto add = [&](const PortJson& entry) {
        const PortJson& v = json_member(entry, "Value");
        const PortJson& k = json_member(entry, "Key");
        LocaleString    s;
        s.key = k.kind == kJsonString ? k.text : std::string();
        if (v.kind == kJsonString && v.text != "<<PLACEHOLDER>>") {
            s.value = unescape_json_text(v.text, single_byte);
        }
        strings.push_back(std::move(s));
    };
    if (doc.kind == kJsonArray) {
        for (const PortJson& e : doc.elements) {
            add(e);
        }
    } else if (doc.kind == kJsonObject) {
        for (const PortJsonMember& m : doc.members) {
            add(m.value);
        }
    }
    return strings;
}

void* xml_strings_to_tbl(const char* xml_name, const char* list_name, const StringTableRow* rows,
                         size_t count, uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    const auto translated = translation_map(list_name);
    uint32_t   xml_size   = 0;
    void*      xml        = load_edition_file(xml_name, &xml_size);
    if (xml == nullptr) {
        return nullptr;
    }
    const auto english = read_xml_strings(std::string_view(static_cast<const char*>(xml), xml_size));
    casc_free(xml);
    std::vector<std::string> strings;
    strings.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const StringTableRow& row = rows[i];
        std::string           s;
        if (!row.key) {
            s = row.literal.value_or(std::string());
        } else {
            const std::string& key   = *row.key;
            auto               found = translated.find(key);
            // Only the first underscore is exchanged, and only for the translation list: a_b_c is
            // tried again as a-b_c, while the XML is searched under the original key.
            if (found == translated.end() && key.find('_') != std::string::npos) {
                std::string dashed       = key;
                dashed[dashed.find('_')] = '-';
                found                    = translated.find(dashed);
            }
            if (found != translated.end()) {
                s = found->second;
            } else if (auto e = english.find(key); e != english.end()) {
                s = e->second;
            }
        }
        // The suffix also follows a literal, and it stands alone when the key was found nowhere.
        if (row.suffix) {
            s += *row.suffix;
        }
        strings.push_back(std::move(s));
    }
    return answer(write_tbl_strings(strings), out_size);
}

void* localise_stat_txt(void* table, uint32_t size, uint32_t* out_size) {
    if (out_size) {
        *out_size = size;
    }
    std::vector<std::string> t = read_tbl_strings(static_cast<const uint8_t*>(table), size);
    if (t.empty()) {
        return table;
    }
    const std::vector<LocaleString> l = load_locale_strings(get_game_text_locale(), "stat_txt", false);
    if (l.empty()) {
        return table;
    }
    // Translation and classic string are paired by index; strings beyond the end of the shorter
    // list stay as they are.
    for (size_t c = 0; c < t.size() && c < l.size(); ++c) {
        std::string s = l[c].value;
        if (s.empty()) {
            continue;
        }
        std::string& classic = t[c];
        if (classic.size() >= 2 && static_cast<uint8_t>(classic[1]) < 8) {
            // A command string: hotkey, control byte, text. A translation may change the hotkey only to
            // another plain letter or digit, and keeps the classic control byte.
            const bool usable = s.size() >= 2 && static_cast<uint8_t>(s[1]) < 8 &&
                                (s[0] == classic[0] || is_ascii_alnum(static_cast<uint8_t>(s[0])));
            if (!usable) {
                continue;
            }
            // A classic p, 0, text with the translation s, 3, text becomes s, 0, text; a
            // translation starting with byte 0xC3 would have been refused above unless the classic
            // string starts with it too.
            s[1] = classic[1];
        }
        replace_all(s, "[5]", "       ");
        classic = std::move(s);
    }
    // The old table is released only once the new one exists. If the allocation fails, the old one
    // is returned and its size restored, because answer has set it to 0.
    void* built = answer(write_tbl_strings(t), out_size);
    if (built == nullptr) {
        if (out_size) {
            *out_size = size;
        }
        return table;
    }
    casc_free(table);
    return built;
}

void* extend_stat_txt(void* table, uint32_t size, uint32_t* out_size) {
    if (out_size) {
        *out_size = size;
    }
    if (table == nullptr || size < 2) {
        return table;
    }
    const auto*    old = static_cast<const uint8_t*>(table);
    const uint32_t n   = read16(old);
    // Accepts 1539 to 1546 strings: with fewer, the added texts would land on wrong numbers, and
    // at 1547 nothing is missing. The last test makes sure that the whole offset list lies within
    // the bytes.
    if (n < kFirstExtension || n >= kClassicStatTxtCount || size < 2 + 2 * n) {
        return table;
    }
    // Each missing string needs one more 2-byte offset in the header, which pushes the old texts
    // back: with n = 1539 by 8 * 2 = 16 bytes.
    const uint32_t       shift = (kClassicStatTxtCount - n) * 2;
    std::vector<uint8_t> b(2 + 2 * kClassicStatTxtCount, 0);
    put16(b, 0, kClassicStatTxtCount);
    for (uint32_t i = 0; i < n; ++i) {
        put16(b, 2 + 2 * i, read16(old + 2 + 2 * i) + shift);
    }
    b.insert(b.end(), old + 2 + 2 * n, old + size);
    for (uint32_t i = n; i < kClassicStatTxtCount; ++i) {
        // Offsets are 16 bits wide, so a text starting past 0xFFFF could not be addressed; the
        // input is then returned unreleased.
        if (b.size() > 0xFFFF) {
            return table;
        }
        put16(b, 2 + 2 * i, static_cast<uint32_t>(b.size()));
        const std::string& s = kStatTxtExtensions[i - kFirstExtension];
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
    if (b.size() > 0xFFFF) {
        return table;
    }
    void* built = answer(b, out_size);
    if (built == nullptr) {
        if (out_size) {
            *out_size = size;
        }
        return table;
    }
    casc_free(table);
    return built;
}

void* load_stat_txt_extended(uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    if (get_data_source() == kDataClassic) {
        return nullptr;
    }
    uint32_t size  = 0;
    void*    table = load_edition_file("rez\\stat_txt.tbl", &size);
    if (table == nullptr) {
        return nullptr;
    }
    return extend_stat_txt(table, size, out_size);
}

void* build_stat_txt_table(uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    uint32_t size  = 0;
    void*    table = load_edition_file("rez\\stat_txt.tbl", &size);
    if (table == nullptr) {
        return nullptr;
    }
    table = extend_stat_txt(table, size, &size);
    if (get_game_text_locale() != "enUS") {
        table = localise_stat_txt(table, size, &size);
    }
    if (out_size) {
        *out_size = size;
    }
    return table;
}

void* build_row_table(const StringRowTable& table, uint32_t* out_size) {
    return xml_strings_to_tbl(table.xml, table.list, table.rows.data(), table.rows.size(), out_size);
}

std::mutex& edition_translation_lock() {
    static std::mutex lock;
    return lock;
}

void localise_template(uint8_t* bytes, uint32_t size) {
    if (bytes == nullptr || size <= 64) {
        return;
    }
    std::lock_guard<std::mutex>               hold(edition_translation_lock());
    const std::map<std::string, std::string>& map = template_map();
    for (size_t at : {size_t(1), size_t(33)}) {
        char*             field = reinterpret_cast<char*>(bytes + at);
        // A field that is filled completely has no closing 0, so the length is capped at the
        // field's size.
        const std::string name(field, strnlen(field, kTemplateTextRoom));
        auto              found = map.find(name);
        if (found == map.end()) {
            continue;
        }
        std::string translation = found->second;
        if (translation.size() > kTemplateTextRoom - 1) {
            // translation[cut] is the first byte dropped. If byte 31 continues a character that
            // began at byte 30, cut goes back to 30 and the character is left out whole.
            size_t cut = kTemplateTextRoom - 1;
            // Never split a UTF-8 character: the engine would draw its half as a stray glyph.
            while (cut > 0 && (static_cast<uint8_t>(translation[cut]) & 0xC0) == 0x80) {
                --cut;
            }
            translation.resize(cut);
        }
        // Clearing the whole field removes the rest of a longer old name and leaves a closing 0,
        // as at most 31 bytes are copied.
        std::memset(field, 0, kTemplateTextRoom);
        std::memcpy(field, translation.data(), translation.size());
    }
}
