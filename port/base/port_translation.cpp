/*
 * Looks up English texts in JSON tables built into the program and fills in plural forms,
 * placeholders and digit groups. The first lookup of the run makes load_chosen_table pick the
 * language, parse its table through load_translation_locale and index the entries in a hash map.
 * Later lookups read that map without a lock, and a language changed afterwards does not alter
 * them. The map's keys and the translated texts point into strings owned by the loaded locales,
 * which are not removed during the run, so callers may keep a returned translation.
 */
#include "port/base/port_translation.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "port/base/port_json.h"
#include "port/base/port_locale.h"

// Written by the build from data/translations.
bool embedded_translation_file(const char* code, const unsigned char** bytes, size_t* size);

namespace {

struct LocaleRule {
    const char* code;
    int32_t     plural_rule;
};

constexpr LocaleRule kLocales[] = {
    {"deDE", 1}, {"esES", 1}, {"esMX", 1}, {"frFR", 2}, {"itIT", 1}, {"jaJP", 0},
    {"koKR", 0}, {"plPL", 4}, {"ptBR", 2}, {"ruRU", 3}, {"zhCN", 0}, {"zhTW", 0},
};

// Forms per plural entry, indexed by plural_rule 0 to 4. plural_form returns an index below this
// number, so a change to one needs the other changed too.
constexpr int kRuleForms[] = {1, 2, 2, 3, 3};

// A loaded locale: its record and the storage its texts point into.
struct LoadedLocale {
    PortTranslationLocale             record;
    // A deque leaves its strings in place when it grows at the end. In a vector, growth would move
    // short strings and break the c_str pointers kept in entries.
    std::deque<std::string>           texts;
    std::vector<PortTranslationEntry> entries;
};

std::mutex& loaded_lock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, std::unique_ptr<LoadedLocale>>& loaded_locales() {
    static std::map<std::string, std::unique_ptr<LoadedLocale>> loaded;
    return loaded;
}

// The chosen locale's lookup map. Filled once under std::call_once, so that two threads making the first
// lookups at once both see it whole; after that it is only read.
struct ChosenTable {
    std::once_flag                                                    once;
    const PortTranslationLocale*                                      locale = nullptr;
    std::unordered_map<std::string_view, const PortTranslationEntry*> map;
};

ChosenTable& chosen() {
    static ChosenTable table;
    return table;
}

// A count, so that nested suspensions each need their own resume; per thread, so that other
// threads go on translating.
thread_local int t_suspended = 0;

bool parse_locale(const char* code, int32_t rule, const unsigned char* bytes, size_t size, LoadedLocale& out,
                  std::string* error) {
    PortJson    doc;
    std::string parse_error;
    if (!json_parse(std::string_view(reinterpret_cast<const char*>(bytes), size), doc, &parse_error)) {
        *error = parse_error;
        return false;
    }
    if (json_string_or(json_member(doc, "locale"), "") != code) {
        *error = "the table names another locale";
        return false;
    }
    const PortJson& entries = json_member(doc, "entries");
    if (entries.kind != kJsonArray) {
        *error = "no entries";
        return false;
    }
    const size_t forms_wanted = static_cast<size_t>(kRuleForms[rule]);
    for (const PortJson& e : entries.elements) {
        const PortJson& text    = json_member(e, "text");
        const PortJson& context = json_member(e, "context");
        const PortJson& forms   = json_member(e, "forms");
        const bool      plural  = json_member(e, "plural").kind == kJsonString;
        const size_t    count   = json_count(forms);
        // The upper bound of 3 is the size of an entry's forms array, which the loop below fills.
        // A plural entry for ruRU needs exactly 3 forms, one for jaJP exactly 1; an entry without
        // a plural has 1 in every locale.
        if (text.kind != kJsonString || text.text.empty() || count < 1 || count > 3 ||
            (plural && count != forms_wanted) || (!plural && count != 1)) {
            *error = "a bad entry at line " +
                     std::to_string(count_lines(reinterpret_cast<const char*>(bytes), e.offset));
            return false;
        }
        PortTranslationEntry entry;
        std::string          key = text.text;
        if (context.kind == kJsonString) {
            // The same layout that translate_in_context builds for its lookup; the 0x04 byte keeps
            // a text with a context apart from the same text without one.
            key = context.text + '\x04' + text.text;
        }
        entry.source = out.texts.emplace_back(std::move(key)).c_str();
        for (size_t f = 0; f < count; ++f) {
            const PortJson& form = json_element(forms, f);
            if (form.kind != kJsonString) {
                *error = "a form that is not a text at line " +
                         std::to_string(count_lines(reinterpret_cast<const char*>(bytes), form.offset));
                return false;
            }
            entry.forms[f] = out.texts.emplace_back(form.text).c_str();
        }
        out.entries.push_back(entry);
    }
    return true;
}

// When the user's language is not in kLocales the loop ends with the locale still null, and
// find_translation then misses for every text.
void load_chosen_table() {
    ChosenTable&      table = chosen();
    const std::string user  = get_text_language();
    for (const LocaleRule& l : kLocales) {
        if (user != l.code) {
            continue;
        }
        std::string error;
        if (!load_translation_locale(l.code, &table.locale, &error)) {
            std::fprintf(stderr, "vantrell: the %s translation table is damaged (%s); texts stay English\n",
                         l.code, error.c_str());
            table.locale = nullptr;
            return;
        }
        table.map.max_load_factor(1.0f);
        table.map.reserve(static_cast<size_t>(table.locale->entry_count));
        for (int32_t i = 0; i < table.locale->entry_count; ++i) {
            const PortTranslationEntry& e = table.locale->entries[i];
            // The key views the locale's own text and the value points into its entries array, so
            // the locale must outlive the map.
            table.map.emplace(std::string_view(e.source), &e);  // the first entry of a text stays
        }
    }
}

const PortTranslationEntry* find_translation(std::string_view text) {
    ChosenTable& table = chosen();
    std::call_once(table.once, load_chosen_table);
    // Tested after the call_once, so even a lookup on a suspended thread can be the one that loads
    // the table.
    if (table.locale == nullptr || t_suspended > 0 || text.empty()) {
        return nullptr;
    }
    auto found = table.map.find(text);
    return found == table.map.end() ? nullptr : found->second;
}

// Picks the form from the count's magnitude, so -1 counts as 1. Under rule 3, 21 gives form 0, 22
// gives 1, and 12 gives 2 because the numbers ending in 10 to 19 are kept out of few. Under rule 4
// only 1 itself gives form 0, so 21 gives 2.
int plural_form(int32_t rule, int64_t count) {
    const uint64_t n   = count < 0 ? uint64_t(0) - uint64_t(count) : uint64_t(count);
    const uint64_t r10 = n % 10, r100 = n % 100;
    const bool     few = r10 >= 2 && r10 <= 4 && !(r100 >= 10 && r100 <= 19);
    switch (rule) {
        case 1:
            return n == 1 ? 0 : 1;
        case 2:
            return n > 1 ? 1 : 0;
        case 3:
            return (r10 == 1 && r100 != 11) ? 0 : few ? 1 : 2;
        case 4:
            return n == 1 ? 0 : few ? 1 : 2;
        default:
            return 0;
    }
}

}  // namespace

bool load_translation_locale(const char* code, const PortTranslationLocale** out, std::string* error) {
    std::string       ignored;
    std::string&      why  = error ? *error : ignored;
    const LocaleRule* rule = nullptr;
    for (const LocaleRule& l : kLocales) {
        if (code != nullptr && std::strcmp(code, l.code) == 0) {
            rule = &l;
        }
    }
    if (rule == nullptr) {
        why = "not a translated locale";
        return false;
    }
    // Held through the parse, so that a second thread asking for the same locale waits and finds
    // the stored record instead of parsing again.
    std::lock_guard<std::mutex> hold(loaded_lock());
    auto&                       loaded = loaded_locales();
    if (auto found = loaded.find(rule->code); found != loaded.end()) {
        *out = &found->second->record;
        return true;
    }
    const unsigned char* bytes = nullptr;
    size_t               size  = 0;
    if (!embedded_translation_file(rule->code, &bytes, &size)) {
        why = "no table";
        return false;
    }
    auto locale = std::make_unique<LoadedLocale>();
    // A failed table is not stored and out stays unwritten; the next call parses it again.
    if (!parse_locale(rule->code, rule->plural_rule, bytes, size, *locale, &why)) {
        return false;
    }
    locale->record.code        = rule->code;
    locale->record.plural_rule = rule->plural_rule;
    // Taken only after the last entry is in, since a growing vector moves its array. The record
    // lives on the heap, so moving the unique_ptr into the map leaves these pointers valid.
    locale->record.entries     = locale->entries.data();
    locale->record.entry_count = static_cast<int32_t>(locale->entries.size());
    *out                       = &locale->record;
    loaded.emplace(rule->code, std::move(locale));
    return true;
}

std::vector<std::string> translation_locale_codes() {
    std::vector<std::string> codes;
    for (const LocaleRule& l : kLocales) {
        codes.emplace_back(l.code);
    }
    return codes;
}

const char* translate(const char* text) {
    if (text == nullptr) {
        return text;
    }
    const PortTranslationEntry* e = find_translation(text);
    // Form 0 is never null here, because parse_locale refuses an entry without forms.
    return e ? e->forms[0] : text;
}

const char* translate_in_context(const char* context, const char* text) {
    if (text == nullptr || context == nullptr) {
        return text;
    }
    const std::string           key = std::string(context) + '\x04' + text;
    const PortTranslationEntry* e   = find_translation(key);
    return e ? e->forms[0] : text;
}

std::string translate_format(const char* text, const std::vector<std::string>& arguments) {
    const char* t = translate(text);
    return format_placeholders(t ? t : "", arguments);
}

std::string translate_plural(const char* singular, const char* plural, int64_t count,
                             const std::vector<std::string>& arguments) {
    const PortTranslationEntry* e           = singular ? find_translation(singular) : nullptr;
    const char*                 chosen_text = nullptr;
    if (e == nullptr) {
        chosen_text = count == 1 ? singular : plural;
    } else {
        const int form = plural_form(chosen().locale->plural_rule, count);
        // An entry stored without a plural has only form 0, so a higher form falls back to it.
        chosen_text    = e->forms[form] ? e->forms[form] : e->forms[0];
    }
    return format_placeholders(chosen_text ? chosen_text : "", arguments);
}

// Works in one pass and does not scan inserted arguments again, so an argument that contains "{0}"
// comes out as written. With the arguments "a" and "b", "{1} {0} {2}" becomes "b a {2}".
std::string format_placeholders(std::string_view pattern, const std::vector<std::string>& arguments) {
    std::string out;
    out.reserve(pattern.size());
    size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] >= '0' && pattern[i + 1] <= '9') {
            size_t   j     = i + 1;
            uint64_t index = 0;
            bool     huge  = false;
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') {
                index = index * 10 + static_cast<uint64_t>(pattern[j] - '0');
                // Stays set once the index has passed 32 bits, so a long run of digits that wraps
                // round to a small number is not taken for a valid argument.
                huge  = huge || index > 0xFFFFFFFF;
                ++j;
            }
            if (j < pattern.size() && pattern[j] == '}' && !huge && index < arguments.size()) {
                out += arguments[index];
                i = j + 1;
                continue;
            }
        }
        // After a failed placeholder only the brace is copied and the scan goes on at the next
        // character, so the "{0}" inside "{9{0}" is still filled.
        out.push_back(pattern[i]);
        ++i;
    }
    return out;
}

void translation_suspend() {
    ++t_suspended;
}

void translation_resume() {
    // A resume without a suspend does nothing; a negative count would swallow the next suspend.
    if (t_suspended > 0) {
        --t_suspended;
    }
}

std::string format_thousands(int64_t number) {
    // The magnitude unsigned, so that the smallest number does not overflow when negated.
    const uint64_t    magnitude = number < 0 ? uint64_t(0) - uint64_t(number) : uint64_t(number);
    const std::string digits    = std::to_string(magnitude);
    const char*       separator = translate_in_context("thousands", ",");
    std::string       out       = number < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // The difference counts the digits left, this one included: 1234567 gets separators before
        // the 2 (six left) and the 5 (three left), while 123 gets none because i is 0.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += separator;
        }
        out += digits[i];
    }
    return out;
}

// The id 14 has no case and reads "Custom". The result is a literal or a text of the table, so the
// caller must not free it.
const char* game_type_name(int32_t id) {
    switch (id) {
        case 2:
            return translate("Melee");
        case 3:
            return translate("Free For All");
        case 4:
            return translate("One on One");
        case 5:
            return translate("Capture The Flag");
        case 6:
            return translate("Greed");
        case 7:
            return translate("Slaughter");
        case 8:
            return translate("Sudden Death");
        case 9:
            return translate("Ladder");
        case 10:
            return translate("Use Map Settings");
        case 11:
            return translate("Team Melee");
        case 12:
            return translate("Team Free For All");
        case 13:
            return translate("Team Capture The Flag");
        case 15:
            return translate("Top vs Bottom");
        default:
            return translate("Custom");
    }
}
