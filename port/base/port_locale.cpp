#include "port/base/port_locale.h"

#include <cstdio>
#include <mutex>

#include "platform/ascii.h"
#include "platform/folders.h"
#include "port/base/port_locale_calls.h"
#include "port/base/port_settings.h"

constinit EventList<LanguageChosen, LanguageChosenPlace> language_chosen;

namespace {

struct KnownLocale {
    const char* code;
    const char* display;
};

constexpr KnownLocale kLocales[] = {
    {"enUS", "English"},          {"deDE", "Deutsch"},
    {"esES", "Español (España)"}, {"esMX", "Español (México)"},
    {"frFR", "Français"},         {"itIT", "Italiano"},
    {"jaJP", "日本語"},           {"koKR", "한국어"},
    {"plPL", "Polski"},           {"ptBR", "Português (Brasil)"},
    {"ruRU", "Русский"},          {"zhCN", "简体中文"},
    {"zhTW", "繁體中文"},
};

// The edition has re-recorded speech only in these; any other install speech plays the English files.
constexpr const char* kSpeechLocales[] = {"deDE", "esES", "frFR", "itIT"};

struct LanguageChoice {
    std::once_flag once;
    std::string    choice        = "install";
    std::string    text_language = "enUS";
};

struct GameLocales {
    std::once_flag once;
    std::string    text   = "enUS";
    std::string    speech = "enUS";
};

LanguageChoice& language_choice() {
    static LanguageChoice c;
    return c;
}

GameLocales& game_locales() {
    static GameLocales g;
    return g;
}

void decide_language_choice() {
    LanguageChoice& c = language_choice();
    std::call_once(c.once, [&c] {
        std::string raw;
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
        c.choice = "install";
        if (locale_calls.casc_available() &&
            parse_locale_code(locale_calls.casc_install_text_locale(), &code)) {
            c.text_language = code;
        }
    });
}

}  // namespace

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

std::string get_language_choice() {
    decide_language_choice();
    return language_choice().choice;
}

std::string get_text_language() {
    decide_language_choice();
    return language_choice().text_language;
}

void resolve_game_text_locale() {
    GameLocales& g = game_locales();
    std::call_once(g.once, [&g] {
        decide_language_choice();
        const std::string user     = language_choice().text_language;
        const bool        vividset = locale_calls.reads_vividset();
        const bool        storage  = vividset && locale_calls.casc_available();
        std::string       note;
        if (user != "enUS") {
            const std::string probe = "locales\\" + user + "\\Assets\\rez\\stat_txt.json";
            if (storage && locale_calls.casc_holds_file(probe.c_str())) {
                g.text = user;
            } else {
                note = storage ? ": the install has no text in it"
                               : ": the game does not read Dunmarrow: Vividset";
            }
        }
        if (storage) {
            std::string speech;
            if (parse_locale_code(locale_calls.casc_speech_locale(), &speech)) {
                for (const char* s : kSpeechLocales) {
                    if (speech == s) {
                        g.speech = speech;
                    }
                }
            }
        }
        const std::string choice = language_choice().choice;
        const std::string line   = "chosen " + language_display_name(user) + " (" + choice +
                                 "), the game's text in " + language_display_name(g.text) + note +
                                 ", its speech in " + language_display_name(g.speech);
        const std::string fact = choice + "; game text " + g.text + ", speech " + g.speech;
        language_chosen.raise({line, fact});
    });
}

std::string get_game_text_locale() {
    resolve_game_text_locale();
    return game_locales().text;
}

std::string get_speech_locale() {
    resolve_game_text_locale();
    return game_locales().speech;
}

std::string language_display_name(const std::string& code) {
    for (const KnownLocale& l : kLocales) {
        if (code == l.code) {
            return l.display;
        }
    }
    return code;
}
