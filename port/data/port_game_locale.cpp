#include "port/data/port_game_locale.h"

#include <mutex>

#include "port/base/port_locale.h"
#include "port/data/port_casc.h"
#include "port/data/port_datasource.h"

constinit EventList<LanguageChosen, LanguageChosenPlace> language_chosen;

namespace {

// The edition has re-recorded speech only in these; any other install speech plays the English files.
constexpr const char* kSpeechLocales[] = {"deDE", "esES", "frFR", "itIT"};

struct GameLocales {
    std::once_flag once;
    std::string    text   = "enUS";
    std::string    speech = "enUS";
};

GameLocales& game_locales() {
    static GameLocales g;
    return g;
}

// Whether the storage holds the file whole: it is read and let go, since a name the storage lists may have
// no bytes in an install of another language.
bool storage_holds_file(const std::string& name) {
    uint64_t size  = 0;
    void*    bytes = casc_load_file(name.c_str(), &size);
    if (bytes == nullptr) {
        return false;
    }
    casc_free(bytes);
    return true;
}

}  // namespace

void resolve_game_text_locale() {
    GameLocales& g = game_locales();
    std::call_once(g.once, [&g] {
        // The storage is tried first, so that a player's language that follows the install knows it.
        const bool        open     = casc_available();
        const std::string user     = get_text_language();
        const bool        vividset = get_data_source() != kDataClassic;
        const bool        storage  = vividset && open;
        std::string       note;
        if (user != "enUS") {
            if (storage && storage_holds_file("locales\\" + user + "\\Assets\\rez\\stat_txt.json")) {
                g.text = user;
            } else {
                note = storage ? ": the install has no text in it"
                               : ": the game does not read Dunmarrow: Vividset";
            }
        }
        if (storage) {
            std::string speech;
            if (parse_locale_code(casc_speech_locale(), &speech)) {
                for (const char* s : kSpeechLocales) {
                    if (speech == s) {
                        g.speech = speech;
                    }
                }
            }
        }
        const std::string choice = get_language_choice();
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
