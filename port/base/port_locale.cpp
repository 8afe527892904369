/*
 * Settles the language once per run and answers later calls from the stored result. Both getters
 * pass through decide_language_choice, which takes the environment variable or the setting and
 * falls back on the language last given to set_install_text_language. That language must therefore
 * be set before the first getter call; a later one is stored but no longer changes the answer.
 */
#include "port/base/port_locale.h"

#include <cstdio>
#include <mutex>

#include "platform/ascii.h"
#include "platform/folders.h"
#include "port/base/port_settings.h"

namespace {

struct KnownLocale {
    const char* code;
    const char* display;
};

// Each code needs four characters, because parse_locale_code compares exactly four.
constexpr KnownLocale kLocales[] = {
    {"enUS", "English"},          {"deDE", "Deutsch"},
    {"esES", "Español (España)"}, {"esMX", "Español (México)"},
    {"frFR", "Français"},         {"itIT", "Italiano"},
    {"jaJP", "日本語"},           {"koKR", "한국어"},
    {"plPL", "Polski"},           {"ptBR", "Português (Brasil)"},
    {"ruRU", "Русский"},          {"zhCN", "简体中文"},
    {"zhTW", "繁體中文"},
};

// Written only inside the call_once, which every getter passes first, so the reads after it need
// no lock.
struct LanguageChoice {
    std::once_flag once;
    std::string    choice        = "install";
    std::string    text_language = "enUS";
};

// The install's text language as the file layer last found it; empty while none opened.
struct InstallLanguage {
    std::mutex  lock;
    std::string text;
};

LanguageChoice& language_choice() {
    static LanguageChoice c;
    return c;
}

InstallLanguage& install_language() {
    static InstallLanguage l;
    return l;
}

void decide_language_choice() {
    LanguageChoice& c = language_choice();
    std::call_once(c.once, [&c] {
        std::string raw;
        // A non-empty variable hides the setting even when it names no locale: "german" leads to
        // the install's language, not to the setting.
        if (auto env = plat::get_env("VANTRELL_LANGUAGE"); env && !env->empty()) {
            raw = *env;
        } else {
            raw = settings_text_cut("vantrell", "language", 16);
        }
        std::string code;
        if (parse_locale_code(raw, &code)) {
            c.choice        = code;
            c.text_language = code;
            return;
        }
        // Reached by "install" as by any unknown text, since its first four letters match no code.
        c.choice                            = "install";
        InstallLanguage&            install = install_language();
        std::lock_guard<std::mutex> hold(install.lock);
        // An empty or unknown install language leaves text_language at "enUS".
        if (parse_locale_code(install.text, &code)) {
            c.text_language = code;
        }
    });
}

}  // namespace

// Compares without regard to case: "DE_de.UTF-8" gives the letters "DEde" and so "deDE". On
// failure out_code is left untouched; it may be null when only the answer matters.
bool parse_locale_code(const std::string& text, std::string* out_code) {
    std::string letters;
    for (char c : text) {
        if (letters.size() == 4) {
            break;
        }
        if (c != '-' && c != '_') {
            letters.push_back(c);
        }
    }
    if (letters.size() < 4) {
        return false;
    }
    for (const KnownLocale& l : kLocales) {
        bool same = true;
        for (int i = 0; i < 4; ++i) {
            same = same && plat::ascii_lower(letters[i]) == plat::ascii_lower(l.code[i]);
        }
        if (same) {
            if (out_code) {
                *out_code = l.code;
            }
            return true;
        }
    }
    return false;
}

void set_install_text_language(const std::string& code) {
    InstallLanguage&            install = install_language();
    std::lock_guard<std::mutex> hold(install.lock);
    install.text = code;
}

std::string get_language_choice() {
    decide_language_choice();
    return language_choice().choice;
}

std::string get_text_language() {
    decide_language_choice();
    return language_choice().text_language;
}

std::string language_display_name(const std::string& code) {
    for (const KnownLocale& l : kLocales) {
        // An exact match, case included: "dede" comes back unchanged, so pass a code as
        // parse_locale_code spells it.
        if (code == l.code) {
            return l.display;
        }
    }
    return code;
}
