/*
 * Serves files by name out of an installed CASC storage, as whole buffers the caller must free.
 * Callers needing the store go through one shared record under one lock; the first of them finds
 * the install, opens it and picks its text and speech locales, and later calls reuse that result,
 * good or bad. A load passes the refused names, then the names a test run leaves out, then the
 * test's own locale folder, and last the store. The functions that find a folder or read its
 * locale work from .build.info on disk and touch neither the record nor the lock.
 */
#include "port/data/port_casc.h"
#include "port/base/port_settings.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "port/base/port_locale.h"
#include "port/data/port_cascstore.h"
#include "port/data/port_data_links.h"
#include "port/data/port_name_log.h"

namespace {

// find_casc_root takes a folder as the install root when its .build.info contains this text
// anywhere.
constexpr const char* kProductMarker = "tpr/kx1";
// One byte less than 1 GiB: the largest file served whole.
constexpr uint64_t kLargestFile = 1073741823;

struct LocaleName {
    const char* code;
    const char* name;
};
// A code absent here still works: casc_locale_name then shows the code itself.
constexpr LocaleName kLocales[] = {
    {"enUS", "English"},
    {"deDE", "German"},
    {"esES", "Spanish (Spain)"},
    {"esMX", "Spanish (Mexico)"},
    {"frFR", "French"},
    {"itIT", "Italian"},
    {"jaJP", "Japanese"},
    {"koKR", "Korean"},
    {"plPL", "Polish"},
    {"ptBR", "Portuguese"},
    {"ruRU", "Russian"},
    {"zhCN", "Chinese (simplified)"},
    {"zhTW", "Chinese (traditional)"},
};

// Every field is read and written with the lock held. The lock is recursive, so a call made under
// it may enter another locked function on the same thread.
struct StorageState {
    std::recursive_mutex                 lock;
    std::unique_ptr<CascStore>           store;
    // Set before the attempt, so a failed open is not repeated on every lookup; casc_check_folder
    // clears it to allow another.
    bool                                 tried = false;
    // Can be filled while store is null: a folder that was named but did not open is kept for
    // reporting.
    std::string                          folder;
    std::string                          text_locale   = "enUS";
    std::string                          speech_locale = "enUS";
    // Engaged in a test run alone. Its names are in lower_backslash form, so a lookup has to
    // convert its name the same way.
    std::optional<std::set<std::string>> leave_out;
};

StorageState& state() {
    static StorageState* s = new StorageState;  // stays to the end: reads may come during exit
    return *s;
}

std::string lower_backslash(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        c = c == '/' ? '\\' : plat::ascii_lower(c);
    }
    return out;
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// The size test has to come first, as the subtraction would wrap around for a text shorter than
// the suffix.
bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// An unset variable and an empty one look the same to callers.
std::string env_text(const char* name) {
    auto value = plat::get_env(name);
    return value ? *value : std::string();
}

// Cuts the text to fit and always ends it with a zero: capacity 5 turns "abcdef" into "abcd". A
// null or zero-sized target is left alone.
void copy_out(char* out, size_t capacity, std::string_view text) {
    if (out == nullptr || capacity == 0) {
        return;
    }
    size_t n = std::min(capacity - 1, text.size());
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

std::optional<std::string> read_build_info(const std::string& folder) {
    std::vector<uint8_t> bytes;
    if (!plat::read_file(plat::join_path(folder, ".build.info"), bytes, nullptr, 16u << 20)) {
        return std::nullopt;
    }
    return std::string(bytes.begin(), bytes.end());
}

// The per-run file log of storage lookups.
void casc_file_log(const char* name, const char* result) {
    static std::once_flag     decided;
    static data_log::NameLog* log = nullptr;
    // Decided at the first lookup and kept for the run. If no log is wanted or it does not open,
    // the pointer stays null and later calls do nothing.
    std::call_once(decided, [] {
        if (data_log::file_log_wanted()) {
            auto* made = new data_log::NameLog;
            if (made->open(data_links::data_file_path("vantrell_casc.log"))) {
                log = made;
            } else {
                delete made;
            }
        }
    });
    if (log != nullptr) {
        log->write_once(name, std::string(name) + "\t" + result + "\n");
    }
}

// The locale of the first active build line whose Tags field names one before the marker.
std::string casc_choose_locale(const std::string& folder, std::string_view marker) {
    // The fallback for an unreadable file, a missing Tags column, no matching line, or a code that
    // is not four characters long.
    std::string answer = "enUS";
    // Tested before the marker matters, so this variable sets the text and the speech locale
    // alike.
    std::string test   = env_text("VANTRELL_TEST_TEXT_LOCALE");
    if (!test.empty()) {
        return test;
    }
    auto text = read_build_info(folder);
    if (!text) {
        return answer;
    }
    std::vector<std::string> lines;
    size_t                   start = 0;
    // The start may equal the size after a final newline; that pass adds one empty line and ends
    // the loop.
    while (start <= text->size()) {
        size_t      cut  = text->find('\n', start);
        std::string line = text->substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        std::erase(line, '\r');
        lines.push_back(line);
        if (cut == std::string::npos) {
            break;
        }
        start = cut + 1;
    }
    // Empty fields are kept, so that a field's index matches its header column: "a||b" gives "a",
    // "" and "b".
    auto fields_of = [](const std::string& line) {
        std::vector<std::string> fields;
        size_t                   at = 0;
        for (;;) {
            size_t cut = line.find('|', at);
            fields.push_back(line.substr(at, cut == std::string::npos ? std::string::npos : cut - at));
            if (cut == std::string::npos) {
                return fields;
            }
            at = cut + 1;
        }
    };
    if (lines.empty()) {
        return answer;
    }
    std::vector<std::string> header = fields_of(lines[0]);
    int                      active = -1;
    int                      tags   = -1;
    for (size_t i = 0; i < header.size(); ++i) {
        // Header cells go on after the "!", so the part up to it is what gets compared.
        if (starts_with(header[i], "Active!")) {
            active = static_cast<int>(i);
        }
        if (starts_with(header[i], "Tags!")) {
            tags = static_cast<int>(i);
        }
    }
    if (tags < 0) {
        return answer;
    }
    for (size_t l = 1; l < lines.size(); ++l) {
        std::vector<std::string> fields = fields_of(lines[l]);
        if (static_cast<size_t>(tags) >= fields.size()) {
            continue;
        }
        // With no Active column, or a line too short to reach it, the line counts as active.
        if (active >= 0 && static_cast<size_t>(active) < fields.size() && fields[active] != "1") {
            continue;
        }
        const std::string& field = fields[tags];
        size_t             at    = field.find(marker);
        // A marker at the very start has no code before it, and at - 1 below would wrap around.
        if (at == std::string::npos || at == 0) {
            continue;
        }
        // The code runs from the last space or colon up to the marker. In "enUS speech?:deDE
        // text?" the marker " text?" is at 17 and the colon at 12, so characters 13 to 16 give
        // "deDE". For " speech?" nothing precedes the code, so it starts at 0.
        size_t      begin = field.find_last_of(" :", at - 1);
        std::string token = field.substr(begin == std::string::npos ? 0 : begin + 1,
                                         at - (begin == std::string::npos ? 0 : begin + 1));
        if (token.size() == 4) {
            answer = token;
        }
        // The first active line holding the marker decides, even when its code was not usable.
        break;
    }
    return answer;
}

// The files of other languages, for the run that makes an English install behave like another one.
void build_test_install(StorageState& s, const std::string& code) {
    uint64_t    language = 0;
    uint64_t    kept     = 0;
    const auto& tags     = s.store->tags();
    // Bit i of a file's mask belongs to tag i, so a 64-bit mask covers the first 64 tags and a
    // larger shift would be undefined.
    for (size_t i = 0; i < tags.size() && i < 64; ++i) {
        if (tags[i].value == 1) {
            language |= uint64_t(1) << i;
            if (lower_backslash(tags[i].name) == lower_backslash(code)) {
                kept |= uint64_t(1) << i;
            }
        }
    }
    s.leave_out.emplace();
    for (const CascFoundFile& f : s.store->files()) {
        // Drops files that have language tags but not the chosen one; files without a language tag
        // stay. With language bits 0110 and kept 0010, mask 0100 is left out, while 0110 and 1000
        // remain. A code that matches no tag leaves out every file with a language tag.
        if ((f.tag_mask & language) != 0 && (f.tag_mask & kept) == 0) {
            s.leave_out->insert(lower_backslash(f.name));
        }
    }
    char line[160];
    std::snprintf(line, sizeof(line), "VANTRELL_TEST_TEXT_LOCALE: as an install in %s, %u files left out",
                  code.c_str(), static_cast<unsigned>(s.leave_out->size()));
    data_links::log_startup_step("cindergate", line);
}

// Called under the lock by every locked operation; works once per run unless casc_check_folder asks again.
bool open_casc_storage(StorageState& s) {
    if (s.tried) {
        return s.store != nullptr;
    }
    s.tried         = true;
    char found[260] = {};
    // On false the buffer may still hold the folder that was tried, which the message and s.folder
    // below use.
    bool exists     = find_vividset_install(found, sizeof(found));
    if (!exists) {
        std::string text = "no Dunmarrow from Cindergate";
        text += found[0] ? std::string(" in ") + data_links::mask_user_profile(found) : std::string();
        text += " found";
        data_links::log_startup_step("cindergate", text);
        if (found[0]) {
            s.folder = found;
        }
        set_install_text_language("");
        return false;
    }
    s.folder           = found;
    const auto  masked = data_links::mask_user_profile(s.folder);
    std::string error;
    s.store = CascStore::open(s.folder, &error);
    if (!s.store) {
        // Our reader gives a text where the library it stands in for gave a number.
        data_links::log_startup_step(
            "cindergate", "Dunmarrow from Cindergate in " + masked + " did not open (" + error + ")");
        data_links::note_system_fact("install", "cindergate", masked + ", did not open (" + error + ")");
        set_install_text_language("");
        return false;
    }
    s.text_locale   = casc_choose_locale(s.folder, " text?");
    s.speech_locale = casc_choose_locale(s.folder, " speech?");
    // The player's language may follow the install's: the locales read it from their record.
    set_install_text_language(s.text_locale);
    data_links::log_startup_step("cindergate", "Dunmarrow from Cindergate opened in " + masked +
                                                   ", its text in " + casc_locale_name(s.text_locale) + " (" +
                                                   s.text_locale + "), its speech in " +
                                                   casc_locale_name(s.speech_locale));
    data_links::note_system_fact("install", "cindergate",
                                 masked + ", opened, text " + s.text_locale + ", speech " + s.speech_locale);
    // Has to follow the open, since the list is built from the store's tags and files. The text
    // locale already equals the variable's value here.
    std::string test = env_text("VANTRELL_TEST_TEXT_LOCALE");
    if (!test.empty()) {
        build_test_install(s, s.text_locale);
    }
    return true;
}

using Guard = std::lock_guard<std::recursive_mutex>;

}  // namespace

// The first call may do the whole search and open, so it can take far longer than later ones.
bool casc_available() {
    Guard hold(state().lock);
    return open_casc_storage(state());
}

// A folder returned here does not prove the storage opened; casc_available tells that.
std::string casc_install_folder() {
    Guard hold(state().lock);
    open_casc_storage(state());
    return state().folder;
}

// Gives "enUS" as well when no storage could be opened.
std::string casc_install_text_locale() {
    Guard hold(state().lock);
    open_casc_storage(state());
    return state().text_locale;
}

std::string casc_speech_locale() {
    Guard hold(state().lock);
    open_casc_storage(state());
    return state().speech_locale;
}

namespace {

// The whole file; `filtered` applies the names the classic file layer is never served.
void* load_storage_file(const char* name, uint64_t* out_size, bool filtered) {
    // Cleared before any check, so every null return leaves a size of 0.
    if (out_size) {
        *out_size = 0;
    }
    if (name == nullptr || *name == 0) {
        return nullptr;
    }
    StorageState& s = state();
    Guard         hold(s.lock);
    if (!open_casc_storage(s)) {
        return nullptr;
    }
    if (filtered && casc_refuses_file(name)) {
        casc_file_log(name, "refused");
        return nullptr;
    }
    if (s.leave_out && s.leave_out->count(lower_backslash(name))) {
        casc_file_log(name, "not in the test's install in another language");
        return nullptr;
    }
    std::string files = env_text("VANTRELL_TEST_LOCALE_FILES");
    // Names under "locales" come from the test folder first; a file that is absent, unreadable or
    // empty there falls through to the store.
    if (!files.empty() && plat::ascii_istarts_with(name, "locales")) {
        std::string relative = name;
        // The name comes from our own lookups, but it still must not climb out of the test folder.
        if (plat::is_contained_name(relative)) {
            auto                 path = plat::find_in_folder(files, relative);
            std::vector<uint8_t> bytes;
            if (path && plat::read_file(*path, bytes, nullptr, kLargestFile) && !bytes.empty()) {
                // From SDL's allocator, like the buffer for store files below, so casc_free can
                // release either.
                void* buffer = SDL_malloc(bytes.size());
                if (buffer != nullptr) {
                    std::memcpy(buffer, bytes.data(), bytes.size());
                    if (out_size) {
                        *out_size = bytes.size();
                    }
                    casc_file_log(name, "read from VANTRELL_TEST_LOCALE_FILES");
                    return buffer;
                }
            }
        }
    }
    // The name is tried as given, then with both kinds of slash swapped: "a\b/c" becomes "a/b\c".
    // Both are cut to 259 characters.
    std::string attempts[2] = {std::string(name).substr(0, 259), std::string(name).substr(0, 259)};
    for (char& c : attempts[1]) {
        c = c == '\\' ? '/' : c == '/' ? '\\' : c;
    }
    for (const std::string& attempt : attempts) {
        auto at = s.store->find(attempt);
        if (!at) {
            continue;
        }
        const uint64_t size = s.store->files()[*at].size;
        // An empty or too large file counts as not found, so callers never get a buffer of size 0.
        if (size == 0 || size > kLargestFile) {
            continue;
        }
        std::vector<uint8_t> bytes;
        std::string          error;
        // A read must yield exactly the listed size; otherwise the other spelling is tried before
        // giving up.
        if (!s.store->read(*at, bytes, &error, kLargestFile) || bytes.size() != size) {
            casc_file_log(name, ("damaged: " + error).c_str());
            continue;
        }
        void* buffer = SDL_malloc(bytes.size());
        if (buffer == nullptr) {
            continue;
        }
        std::memcpy(buffer, bytes.data(), bytes.size());
        if (out_size) {
            *out_size = bytes.size();
        }
        casc_file_log(name, "read");
        return buffer;
    }
    casc_file_log(name, "missing");
    return nullptr;
}

}  // namespace

void* casc_load_file(const char* name, uint64_t* out_size) {
    return load_storage_file(name, out_size, true);
}

void* casc_load_art_file(const char* name, uint64_t* out_size) {
    return load_storage_file(name, out_size, false);
}

// The release for buffers from both load functions, which come from SDL_malloc.
void casc_free(void* buffer) {
    SDL_free(buffer);
}

bool casc_test_lacks_file(const char* name) {
    StorageState& s = state();
    Guard         hold(s.lock);
    // Opening comes first because that is what builds the leave_out list.
    open_casc_storage(s);
    return name != nullptr && s.leave_out && s.leave_out->count(lower_backslash(name)) > 0;
}

// Gives 1 when the storage is open in this folder or opens now, 2 when it is already open in
// another, and 0 when none opens. An open store is never replaced. With none open, the search goes
// through find_vividset_install again, so the argument matters for the comparison alone.
int casc_check_folder(const char* folder) {
    StorageState& s = state();
    Guard         hold(s.lock);
    if (s.store) {
        return plat::ascii_iequal(s.folder, folder ? folder : "") ? 1 : 2;
    }
    s.tried = false;
    return open_casc_storage(s) ? 1 : 0;
}

// The command option wins over the environment variable, and that over the stored setting.
bool find_vividset_install(char* buffer, size_t capacity) {
    if (buffer == nullptr || capacity == 0) {
        return false;
    }
    buffer[0] = 0;
    std::string folder;
    std::string given = data_links::install_folder_option();
    if (data_links::install_kind_from_options() == 1 && !given.empty()) {
        char root[260] = {};
        // The option may point below the root, so the climb looks for it; if none is found, the
        // folder is used as given.
        folder         = find_casc_root(given.c_str(), root, sizeof(root)) ? std::string(root) : given;
    } else if (std::string env = env_text("VANTRELL_VIVIDSET"); !env.empty()) {
        folder = env;
    } else {
        // The Windows program also looked in the uninstall key of the registry; there is none here.
        folder = settings_text_cut("vantrell", "vividset", 260);
        if (folder.empty()) {
            return false;
        }
    }
    copy_out(buffer, capacity, folder);
    // Tests the copied, possibly shortened path, so the answer is about what the caller actually
    // holds.
    return plat::file_exists(plat::join_path(buffer, ".build.info"));
}

// Climbs from the start folder to the nearest one with the product marker. From
// "C:\Games\Dun\Data" it tries that, "C:\Games\Dun" and "C:\Games", then stops, as the next
// separator is at index 2. On 0 the output is not written, so callers should clear it beforehand.
int find_casc_root(const char* start_folder, char* out, size_t capacity) {
    if (start_folder == nullptr) {
        return 0;
    }
    std::string folder = std::string(start_folder).substr(0, 259);
    for (;;) {
        // Stops at three characters so that a drive root such as "C:\" keeps its separator.
        while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) {
            folder.pop_back();
        }
        auto text = read_build_info(folder);
        if (text && text->find(kProductMarker) != std::string::npos) {
            copy_out(out, capacity, folder);
            return 1;
        }
        size_t cut = folder.find_last_of("\\/");
        if (cut == std::string::npos || cut < 3) {
            return 0;
        }
        folder.resize(cut);
    }
}

// Reads the given folder directly, without opening a storage; the test variable overrides it here
// too.
void casc_folder_text_locale(const char* folder, char* out, size_t capacity) {
    copy_out(out, capacity, casc_choose_locale(folder ? folder : "", " text?"));
}

std::string casc_locale_name(const std::string& code) {
    for (const LocaleName& l : kLocales) {
        if (code == l.code) {
            return l.name;
        }
    }
    return code;
}

bool casc_refuses_file(const char* raw) {
    if (raw == nullptr) {
        return true;
    }
    std::string name = lower_backslash(raw);
    // Strips the locale part so that localized files meet the same rules: in
    // "locales\dede\assets\sound\a.wav" the match is at 12, and the rest from 20 is "sound\a.wav",
    // which is refused.
    if (starts_with(name, "locales\\") && name.size() >= 16) {
        size_t at = name.find("\\assets\\", 8);
        if (at != std::string::npos) {
            name = name.substr(at + 8);
        }
    }
    // Must precede the tests below, as it lets through names they would refuse, such as
    // "sd\x.anim".
    if (starts_with(name, "sd\\")) {
        return false;
    }
    static const char* kPrefixes[] = {"anim\\",     "hd2\\",      "cartoon\\", "effect\\",
                                      "parallax\\", "portrait\\", "sound\\"};
    static const char* kSuffixes[] = {".anim", ".dds.grp", ".dds.vr4", ".tmsk"};
    for (const char* p : kPrefixes) {
        if (starts_with(name, p)) {
            return true;
        }
    }
    for (const char* x : kSuffixes) {
        if (ends_with(name, x)) {
            return true;
        }
    }
    // These need both the folder and the extension: "smk\a.webm" is refused, "smk\a.smk" is not.
    return (starts_with(name, "smk\\") && ends_with(name, ".webm")) ||
           (starts_with(name, "game\\consoles\\") && ends_with(name, ".dds"));
}
