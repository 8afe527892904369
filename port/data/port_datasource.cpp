/*
 * Answers the engine's classic file names with bytes from the Vividset storage, from built-in data
 * or from conversions made on the spot. A request first goes through the conversions, then through
 * a fixed alias or a search of the locale folders, and last to the built-in templates; the first
 * answer wins unless a conversion declares its failure final. Which of these steps apply depends
 * on the data source, which is decided once and kept for the run. The conversions fetch their raw
 * input through the same localised search that serves plain files. Sizes travel beside the buffers
 * and are set to 0 whenever there is no buffer.
 */
#include "port/data/port_datasource.h"
#include "port/base/port_settings.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/threads.h"
#include "port/base/port_launch_record.h"
#include "port/data/port_builtin.h"
#include "port/data/port_casc.h"
#include "port/data/port_data_links.h"
#include "port/data/port_edition_links.h"
#include "port/data/port_game_locale.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_string_rows.h"

namespace {

// The classic side is compared without regard to case or slash; the edition side goes to the
// storage exactly as written.
struct Alias {
    const char* classic;
    const char* edition;
};

constexpr Alias kAliases[] = {
    {"unit\\cmdbtns\\cmdicons.grp", "unit\\cmdicons\\cmdicons.grp"},
    {"unit\\cmdbtns\\vicon.pcx", "game\\vicon.pcx"},
    {"unit\\cmdbtns\\acmdbtns.grp", "game\\consoles\\aurelic\\cmdbtns.grp"},
    {"unit\\cmdbtns\\vcmdbtns.grp", "game\\consoles\\velkar\\cmdbtns.grp"},
    {"unit\\cmdbtns\\scmdbtns.grp", "game\\consoles\\skor\\cmdbtns.grp"},
    {"dlgs\\aurelic.grp", "game\\consoles\\aurelic\\dlg.grp"},
    {"dlgs\\velkar.grp", "game\\consoles\\velkar\\dlg.grp"},
    {"dlgs\\skor.grp", "game\\consoles\\skor\\dlg.grp"},
    {"parallax\\star.spk", "SD\\TileSet\\platform.spk"},
};

// A glue palette folder's frames, when only the edition is read: its own frame files do not exist there.
constexpr Alias kGlueFrameAliases[] = {
    {"arrow.grp", "cursor\\arrow.grp"},
    {"Dlg.grp", "game\\consoles\\velkar\\dlg.grp"},
    {"tile.grp", "dlgs\\tile.grp"},
};

// Counts the closing NUL, so the longest name accepted is 259 characters.
constexpr size_t kNameRoom = 260;

// Equal ignoring ASCII case, a "/" of the requested name counting as "\".
bool same_game_name(std::string_view asked, std::string_view known) {
    if (asked.size() != known.size()) {
        return false;
    }
    for (size_t i = 0; i < asked.size(); ++i) {
        // Only the asked side has its slashes turned, so names, prefixes and suffixes given as the
        // known side must be written with "\".
        char a = asked[i] == '/' ? '\\' : asked[i];
        char b = known[i];
        if (a >= 'A' && a <= 'Z') {
            a = static_cast<char>(a - 'A' + 'a');
        }
        if (b >= 'A' && b <= 'Z') {
            b = static_cast<char>(b - 'A' + 'a');
        }
        if (a != b) {
            return false;
        }
    }
    return true;
}

bool begins_with(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && same_game_name(name.substr(0, prefix.size()), prefix);
}

bool name_ends_with(std::string_view name, std::string_view suffix) {
    // The length test must come first: with a name shorter than the suffix the subtraction would
    // wrap round and substr would throw.
    return name.size() >= suffix.size() && same_game_name(name.substr(name.size() - suffix.size()), suffix);
}

void* set_size(void* buffer, uint64_t size, uint32_t* out_size) {
    // A missing buffer reports size 0, whatever size the caller passes in.
    if (out_size) {
        *out_size = buffer ? static_cast<uint32_t>(size) : 0;
    }
    return buffer;
}

void* load_from_storage(const std::string& name, uint32_t* out_size) {
    uint64_t size   = 0;
    void*    buffer = casc_load_file(name.c_str(), &size);
    return set_size(buffer, size, out_size);
}

std::string formatted(const char* pattern, std::string_view a, std::string_view b = {}) {
    char out[kNameRoom * 2];
    // The views are copied to strings because "%s" needs a closing NUL, which a view need not
    // have. A pattern with a single "%s" ignores the second text. Results longer than 519
    // characters are cut.
    std::snprintf(out, sizeof(out), pattern, std::string(a).c_str(), std::string(b).c_str());
    return out;
}

// The person who checks what the program read sets VANTRELL_VIVIDSET_DUMP to a folder; each answer lands
// there under its name with its separators turned into "#".
void dump_answer(const char* name, const void* buffer, uint32_t size) {
    auto folder = plat::get_env("VANTRELL_VIVIDSET_DUMP");
    if (!folder || folder->empty() || buffer == nullptr) {
        return;
    }
    // For example "rez\stat_txt.tbl" is written as "rez#stat_txt.tbl", so the dump folder needs no
    // subfolders.
    std::string flat = name;
    for (char& c : flat) {
        if (c == '\\' || c == '/') {
            c = '#';
        }
    }
    // The flattened name has no separator left, so it cannot leave the folder; "." and ".." are the only
    // names that could still mean something else.
    if (flat == "." || flat == "..") {
        return;
    }
    plat::write_file_atomic(plat::join_path(*folder, flat), buffer, size);
}

bool is_glue_frame_name(std::string_view name) {
    // Accepts a folder whose name is "Pal" and two more characters: "glue\Pal" fills indexes 0 to
    // 7, the two characters 8 and 9, and the last separator stands at 10. The bare file name
    // therefore starts at index 11, which load_mapped_file relies on.
    size_t last = name.find_last_of("\\/");
    return begins_with(name, "glue\\Pal") && last == 10;
}

}  // namespace

DataSource get_data_source() {
    static plat::InitOnce once;
    static DataSource     source = kDataClassic;
    // Decided in order of precedence: the launch options, the environment variable if it is not
    // empty, then the stored setting. Later calls return the kept answer, so a change to the
    // environment or settings during the run has no effect.
    once.run([] {
        std::string choice;
        const int   kind = data_links::install_kind_from_options();
        if (kind == 2) {
            choice = "mpq";
        } else if (kind == 1) {
            choice = "vividset";
        } else if (auto env = plat::get_env("VANTRELL_DATA_SOURCE"); env && !env->empty()) {
            choice = env->substr(0, 31);
        } else {
            choice = settings_text_cut("vantrell", "data", 32);
        }
        // The word ends at its first NUL: a setting's text may hold one, and what follows it never counted.
        if (plat::ascii_iequal(choice.c_str(), "mpq")) {
            source = kDataClassic;
        } else if (plat::ascii_iequal(choice.c_str(), "vividset")) {
            // A storage that cannot be used falls back to the classic archives, even when the
            // edition was asked for by name.
            source = casc_available() ? kDataVividset : kDataClassic;
        } else if (plat::ascii_iequal(choice.c_str(), "both")) {
            source = casc_available() ? kDataBoth : kDataClassic;
        } else {
            // An empty or unknown word means automatic choice: the storage is used only when the
            // game folder has no "MarrDat.mpq" and the storage is available. With both installs
            // present the classic one wins.
            char folder[kNameRoom];
            get_game_folder(folder, sizeof(folder), 1);
            const bool classic = plat::find_in_folder(folder, "MarrDat.mpq").has_value();
            source             = !classic && casc_available() ? kDataVividset : kDataClassic;
        }
        // A game that reads the storage alone finds maps in the install's own "Maps" folder too, after the
        // `--maps` ones.
        if (source == kDataVividset) {
            const std::string root = casc_install_folder();
            // An empty root is kept out of the join, since "Maps/" alone would be a relative path
            // and could match a folder unrelated to the install.
            const std::string maps = root.empty() ? std::string() : plat::join_path(root, "Maps/");
            if (!maps.empty() && maps.size() <= 259 && plat::directory_exists(maps)) {
                set_install_maps_folder(maps);
            }
        }
    });
    return source;
}

// The size is cleared before any test, so each early return leaves the caller with null and 0. A
// returned buffer belongs to the caller.
void* load_mapped_file(const char* name, uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    if (name == nullptr || *name == 0 || std::strlen(name) >= kNameRoom) {
        return nullptr;
    }
    const DataSource source = get_data_source();
    if (source == kDataBoth && begins_with(name, "font\\")) {
        return nullptr;  // the fonts then come from the classic archives
    }
    uint32_t size    = 0;
    bool     handled = false;
    // When handled comes back true the answer is final even if it is null: neither the aliases nor
    // the templates are tried. A tileset file whose wide form is missing ends here as not found.
    void*    answer  = convert_mapped_file(name, &size, &handled);
    if (!handled) {
        const char* edition = nullptr;
        for (const Alias& a : kAliases) {
            if (same_game_name(name, a.classic)) {
                edition = a.edition;
            }
        }
        // Applies only when the storage is read alone; with both sources these names keep the
        // ordinary search. Index 11 is the first character after the folder's separator, so
        // "glue\PalXx\arrow.grp" is compared as "arrow.grp".
        if (source == kDataVividset && is_glue_frame_name(name)) {
            for (const Alias& a : kGlueFrameAliases) {
                if (same_game_name(std::string_view(name).substr(11), a.classic)) {
                    edition = a.edition;
                }
            }
        }
        // An alias replaces the search rather than preceding it: if the aliased file is missing,
        // the localised folders are not tried and only a built-in template can still answer.
        answer = edition ? load_from_storage(edition, &size) : load_localised_file(name, &size);
        if (answer == nullptr) {
            answer = builtin_template(name, &size);
            if (answer == nullptr) {
                return nullptr;
            }
            // The template is translated in place and its size is passed by value, so the answer
            // must be writable and keeps its length.
            if (get_game_text_locale() != "enUS" && begins_with(name, "Templates\\")) {
                localise_template(static_cast<uint8_t*>(answer), size);
            }
        }
    }
    if (answer != nullptr) {
        dump_answer(name, answer, size);
    }
    return set_size(answer, size, out_size);
}

// Handled starts as true and is set back to false only at the two exits that let the caller try
// other ways. A new conversion that returns early is therefore final, whether it succeeds or not.
// A null out_handled is allowed and goes to a local.
void* convert_mapped_file(const char* name, uint32_t* out_size, bool* out_handled) {
    bool  ignored = false;
    bool& handled = out_handled ? *out_handled : ignored;
    handled       = true;
    if (out_size) {
        *out_size = 0;
    }
    const std::string_view n = name ? name : "";
    if (begins_with(n, "tileset") && name_ends_with(n, ".vx4")) {
        // The edition keeps 32-bit mini-tile references beside the classic name; the classic table wants
        // the low 16 bits of each.
        uint32_t size = 0;
        // The pattern appends "ex", so "tileset\x.vx4" asks for "tileset\x.vx4ex".
        auto*    wide = static_cast<uint8_t*>(load_localised_file(formatted("%sex", n).c_str(), &size));
        if (wide == nullptr) {
            return nullptr;
        }
        // Whole 4-byte groups only: 10 bytes give 2 words and 4 bytes of output, and the last 2
        // bytes are dropped. The bytes 34 12 01 00 become 34 12. An empty table still allocates
        // one byte, so it counts as found with size 0.
        const uint32_t words  = size / 4;
        auto*          narrow = static_cast<uint8_t*>(SDL_malloc(words == 0 ? 1 : words * 2));
        if (narrow != nullptr) {
            for (uint32_t i = 0; i < words; ++i) {
                narrow[2 * i]     = wide[4 * i];
                narrow[2 * i + 1] = wide[4 * i + 1];
            }
        }
        // The wide buffer is released here even when the narrow one could not be allocated.
        casc_free(wide);
        return set_size(narrow, uint64_t(words) * 2, out_size);
    }
    if (same_game_name(n, "rez\\stat_txt.tbl")) {
        return build_stat_txt_table(out_size);
    }
    for (const StringRowTable& t : string_row_tables()) {
        if (same_game_name(n, t.tbl)) {
            return build_row_table(t, out_size);
        }
    }
    if (same_game_name(n, "rez\\DataVersion.txt")) {
        static const char kVersion[] = "0x11\r\n";
        // Six is the text without its closing NUL. The answer is a heap copy because the caller
        // releases it like any other buffer.
        void*             copy       = SDL_malloc(6);
        if (copy != nullptr) {
            std::memcpy(copy, kVersion, 6);
        }
        return set_size(copy, 6, out_size);
    }
    if (begins_with(n, "rez\\") && name_ends_with(n, ".bin")) {
        // English takes the built-in dialog, other locales the translated one. A null here is not
        // final: the name goes on to the steps below.
        void* dialog = get_game_text_locale() != "enUS" ? build_translated_dialog(name, out_size)
                                                        : find_builtin_dialog(name, out_size);
        if (dialog != nullptr) {
            return dialog;
        }
    }
    // The conversions above serve every source; those below replace files only when the storage is
    // the sole source.
    if (get_data_source() != kDataVividset) {
        handled = false;
        return nullptr;
    }
    if (same_game_name(n, "glue\\chatroom\\iChat.grp")) {
        return build_ichat_grp(out_size);
    }
    // Each builder returns null for what it cannot supply, which passes the name to the next, so
    // their order decides who answers first.
    if (void* picture = build_console_pcx(name, out_size)) {
        return picture;
    }
    if (void* picture = load_glue_pcx(name, out_size)) {
        return picture;
    }
    if (void* picture = map_glue_palette_file(name, out_size)) {
        return picture;
    }
    handled = false;
    return nullptr;
}

void* load_localised_file(const char* name, uint32_t* out_size) {
    const std::string_view n = name ? name : "";
    // Sounds follow the speech locale and everything else the text locale, so the two languages
    // can differ within one run.
    const bool speech = begins_with(n, "sound\\") || name_ends_with(n, ".wav") || name_ends_with(n, ".ogg");
    const std::string locale = speech ? get_speech_locale() : get_game_text_locale();
    // Templates skip the locale folders, because load_mapped_file translates the built-in ones
    // itself. The "Assets" folder without "SD" is tried here for "rez\" names only.
    if (!begins_with(n, "Templates\\") && locale != "enUS") {
        if (void* found = load_from_storage(formatted("locales\\%s\\Assets\\SD\\%s", locale, n), out_size)) {
            return found;
        }
        if (begins_with(n, "rez\\")) {
            if (void* found = load_from_storage(formatted("locales\\%s\\Assets\\%s", locale, n), out_size)) {
                return found;
            }
        }
    }
    return load_edition_file(name, out_size);
}

void* load_edition_file(const char* name, uint32_t* out_size) {
    const std::string_view   n = name ? name : "";
    std::vector<std::string> locales{"enUS"};
    if (!begins_with(n, "Templates\\")) {
        const std::string install = casc_install_text_locale();
        if (install != "enUS") {
            locales.push_back(install);
        }
    }
    // The order is the priority. With an install locale of deDE the tries are "SD\", the bare
    // name, "Assets\SD\" in enUS then deDE, and "Assets\" in enUS then deDE: six in all. A
    // template name leaves out the install locale and has four.
    std::vector<std::string> tries{formatted("SD\\%s", n), std::string(n)};
    for (const std::string& l : locales) {
        tries.push_back(formatted("locales\\%s\\Assets\\SD\\%s", l, n));
    }
    for (const std::string& l : locales) {
        tries.push_back(formatted("locales\\%s\\Assets\\%s", l, n));
    }
    for (const std::string& t : tries) {
        if (void* found = load_from_storage(t, out_size)) {
            return found;
        }
    }
    return set_size(nullptr, 0, out_size);
}

// The buffer is input as well as output: if it already names an existing file the answer is false
// and the buffer stays as it was. It must hold a terminated string on entry.
bool find_vividset_local_library(char* path, size_t capacity) {
    if (path == nullptr || capacity == 0) {
        return false;
    }
    if ((path[0] != 0 && plat::file_exists(path)) || !casc_available()) {
        return false;
    }
    std::vector<std::string> locales{"enUS"};
    const std::string        install = casc_install_text_locale();
    if (install != "enUS") {
        locales.push_back(install);
    }
    const std::string folder = casc_install_folder();
    for (const std::string& l : locales) {
        auto on_disk = plat::find_in_folder(folder, "locales/" + l + "/Local.dll");
        // The library has to be found on disk and its storage name must also pass
        // casc_test_lacks_file; otherwise the next locale is tried. English comes before the
        // install's locale.
        if (on_disk && !casc_test_lacks_file(formatted("locales\\%s\\Local.dll", l).c_str())) {
            std::snprintf(path, capacity, "%s", on_disk->c_str());
            return true;
        }
    }
    return false;
}

void* load_hd_video_file(const char* name, int window_height, uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    if (name == nullptr || get_data_source() == kDataClassic) {
        return nullptr;
    }
    const std::string speech = get_speech_locale();
    // A dubbed video comes before the choice by height, so it is used for any window size.
    if (speech != "enUS") {
        if (void* found =
                load_from_storage(formatted("locales\\%s\\Assets\\SD\\%s", speech, name), out_size)) {
            return found;
        }
    }
    const std::string hd    = formatted("HD2\\%s", name);
    const std::string plain = name;
    // The height sets only the order of the tries: 540 asks for "HD2\" first and the plain name
    // second, 541 the reverse. Either form is accepted if the other is missing.
    const bool        small = window_height <= 540;
    if (void* found = load_from_storage(small ? hd : plain, out_size)) {
        return found;
    }
    return load_from_storage(small ? plain : hd, out_size);
}
