// The modern layer's texts in the player's language.
//
// Every text a player reads is written in the code in English and passed through `translate` (or one of
// its variants) when it is shown. The program carries a table for each of 12 locales (data/translations,
// compiled in); the user's language picks one on the first lookup of the run, and it is then a hash map
// from the English text to its entry. Without a table (English, or a language none of the twelve), and
// for any text without an entry, the English text stays. Placeholders "{0}", "{1}" ... are filled after
// translation, so a translation may put them in another order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PortTranslationEntry {
    const char* source   = nullptr;  // the English text, or context, 0x04 and text
    const char* forms[3] = {};       // form 0 always; forms 1 and 2 only in plural entries
};

struct PortTranslationLocale {
    const char*                 code        = "";
    int32_t                     plural_rule = 0;  // 0 one form, 1 "1", 2 "0 and 1", 3 east-Slavic, 4 Polish
    const PortTranslationEntry* entries     = nullptr;
    int32_t                     entry_count = 0;
};

// translate
// The chosen locale's text for `text`, or `text` itself (the same pointer) when there is none, the text is
// null or empty, or translation is suspended on this thread.
const char* translate(const char* text);

// translate_in_context
// As translate for the key context, 0x04, text; a miss gives `text` without the context.
const char* translate_in_context(const char* context, const char* text);

// translate_format
// translate, then format_placeholders with the arguments.
std::string translate_format(const char* text, const std::vector<std::string>& arguments);

// translate_plural
// The locale's form of the singular's entry for `count` (the English rule without an entry: singular
// for exactly 1, else plural), then format_placeholders.
std::string translate_plural(const char* singular, const char* plural, int64_t count,
                             const std::vector<std::string>& arguments);

// format_placeholders
// Replaces "{N}" by argument N where N is below the argument count; anything else stays as written.
std::string format_placeholders(std::string_view pattern, const std::vector<std::string>& arguments);

// format_thousands
// Grouped by threes with the separator translated under the context "thousands"; the smallest number is
// grouped from its unsigned magnitude.
std::string format_thousands(int64_t number);

// game_type_name
// The translated name of a classic game type ("Custom" for an unknown id).
const char* game_type_name(int32_t id);

// translation_suspend / translation_resume
// While this thread's count is above 0 every lookup on it misses (texts that must stay English).
void translation_suspend();
void translation_resume();

// The record of a locale (one of the 12) with its entries read from its table; false with an error text
// when the locale is unknown or its table is damaged. Kept for the run.
bool load_translation_locale(const char* code, const PortTranslationLocale** out, std::string* error);

// The 12 locale codes in table order.
std::vector<std::string> translation_locale_codes();
