#include "port/data/port_modlang.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_locale.h"
#include "port/data/port_modes.h"
#include "port/data/port_modlist.h"

namespace {

// A translation file holds every text of a large mod in one language; 64 MiB is far beyond any real one and
// still bounds what a hostile file can make the start read.
constexpr uint64_t kLangFileCap = 67108864;

// A file as last parsed, with what tells whether it changed since. The key map and the language are worked
// out on first use: a mod.json needs no key map, a lang file no language.
struct KeptFile {
    bool                           present    = false;  // a regular file that read
    bool                           checked    = false;
    uint64_t                       checked_at = 0;  // coarse monotonic clock, milliseconds
    uint64_t                       size       = 0;
    uint64_t                       mtime      = 0;
    bool                           read       = false;  // an object came out
    PortJson                       value;
    std::string                    error;
    std::optional<PortLangStrings> strings;
    // The same entries hashed, for the script texts' lookups, which a large file would otherwise make walk
    // a tree of tens of thousands of keys each frame. Views into `strings`, whose nodes never move.
    std::optional<std::unordered_map<std::string_view, const std::string*>> index;
    std::optional<std::string>                                              language;
};

struct Tables {
    std::vector<std::string>                            load_order;
    std::map<std::string, PortSourceTexts, std::less<>> sources;
    std::map<std::string, std::string, std::less<>>     applied;
    std::unordered_map<std::string, KeptFile>           kept;
    uint64_t                                            parses = 0;
};

// Counts every change of a kept file's slot (read afresh, found absent): what was worked out from a slot
// stands while this stays the same. Outside the tables so that a text shown each frame reads it directly.
uint64_t kept_changes = 0;

Tables& tables() {
    static Tables t;
    return t;
}

// How long a kept file is trusted before its size and write time are looked at again. A HUD text shown each
// frame then costs no call to the file system, and a file a translator saves still shows within a tenth of
// a second.
constexpr uint64_t kRecheckMilliseconds = 100;

// The kept file at `path`, read again when its size or write time changed; null when the path is no regular
// file (missing, a folder, a FIFO that would hold the start) or does not read. An absent file is kept as
// absent too, so that a mod without a file of some language costs no more than one with it.
KeptFile* refresh_kept_file(KeptFile& slot, const std::string& path) {
    Tables&        t   = tables();
    const uint64_t now = plat::coarse_tick_count_ms();
    if (slot.checked && now - slot.checked_at < kRecheckMilliseconds) {
        return slot.present ? &slot : nullptr;
    }
    const auto absent = [&slot, now] {
        ++kept_changes;
        slot            = KeptFile{};
        slot.checked    = true;
        slot.checked_at = now;
        return nullptr;
    };
    if (!plat::file_exists(path)) {
        return absent();
    }
    const std::optional<uint64_t> size  = plat::file_size(path);
    const std::optional<uint64_t> mtime = plat::file_write_time(path);
    if (!size || !mtime) {
        return absent();
    }
    slot.checked_at = now;
    if (slot.present && slot.size == *size && slot.mtime == *mtime) {
        return &slot;
    }
    KeptFile             file;
    std::vector<uint8_t> bytes;
    if (!plat::read_file(path, bytes, nullptr, kLangFileCap)) {
        return absent();
    }
    // A file written while it was read is kept under the size read, which then differs from the file's:
    // it is read again at the next look.
    file.present    = true;
    file.checked    = true;
    file.checked_at = now;
    file.size       = bytes.size();
    file.mtime      = *mtime;
    ++t.parses;
    const bool parsed = json_parse(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file.value, &file.error);
    if (parsed && file.value.kind != kJsonObject) {
        file.error = "it is no JSON object";
    }
    file.read = parsed && file.value.kind == kJsonObject;
    if (!file.read) {
        file.value = PortJson{};
    }
    ++kept_changes;
    slot = std::move(file);
    return &slot;
}

KeptFile* kept_file(const std::string& path) {
    return path.empty() ? nullptr : refresh_kept_file(tables().kept[path], path);
}

const PortLangStrings& kept_strings(KeptFile* file) {
    static const PortLangStrings kNone;
    if (file == nullptr || !file->read) {
        return kNone;
    }
    if (!file->strings) {
        file->strings = read_lang_strings(file->value);
    }
    return *file->strings;
}

std::string kept_language(KeptFile* file) {
    if (file == nullptr || !file->read) {
        return "enUS";
    }
    if (!file->language) {
        file->language = mod_source_language(file->value);
    }
    return *file->language;
}

std::string lang_path(const std::string& folder, std::string_view locale) {
    return folder + "lang/" + std::string(locale) + ".json";
}

// Byte equality with the lengths compared first: the lookups of a text shown each frame mostly meet the
// same short texts again.
bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// The paths of a mod folder's files, built once a folder: a script text looked up each frame builds none.
struct FolderPaths {
    std::string manifest;
    std::string lang[std::size(kModLocaleCodes)];
};

const FolderPaths& paths_of(const std::string& folder) {
    static std::map<std::string, FolderPaths, std::less<>> paths;
    const auto                                             found = paths.find(folder);
    if (found != paths.end()) {
        return found->second;
    }
    FolderPaths& made = paths[folder];
    made.manifest     = folder + "mod.json";
    for (size_t i = 0; i < std::size(kModLocaleCodes); ++i) {
        made.lang[i] = lang_path(folder, kModLocaleCodes[i]);
    }
    return made;
}

// The installed mod's folder, without a copy; empty for none and for the built-in entries.
const std::string& folder_of(std::string_view id) {
    static const std::string kNone;
    for (const PortMod& mod : mod_list().mods) {
        if (!mod.builtin && mod.id == id) {
            return mod.folder;
        }
    }
    return kNone;
}

size_t locale_index(std::string_view code) {
    for (size_t i = 0; i < std::size(kModLocaleCodes); ++i) {
        if (code == kModLocaleCodes[i]) {
            return i;
        }
    }
    return std::size(kModLocaleCodes);
}

// A mode's files as its script texts consult them, found once a mode id: the kept files' slots stay where
// they are (the kept files are never dropped), so a text shown each frame neither builds a path nor hashes
// one.
struct ScriptFiles {
    std::string        folder;
    const FolderPaths* paths                            = nullptr;
    KeptFile*          manifest                         = nullptr;
    KeptFile*          lang[std::size(kModLocaleCodes)] = {};
    // What the last look at the files found, trusted for as long as a kept file is: a text shown each frame
    // then reads the clock once and asks no kept file whether it is due for a look.
    bool      looked      = false;
    uint64_t  looked_at   = 0;
    size_t    own         = std::size(kModLocaleCodes);  // the mod's own language
    KeptFile* chosen_file = nullptr;                     // the chosen language's file, when it read
    KeptFile* own_file    = nullptr;                     // the own language's, when another and it read
    // The last text asked for and its translation (null: none), while no kept file changed and no look was
    // made since: a HUD text shown each frame is found again without a lookup.
    bool               memo_set     = false;
    uint64_t           memo_changes = 0;
    std::string        memo_text;
    const std::string* memo_found = nullptr;
};

ScriptFiles& script_files(std::string_view mod_id, const std::string& folder) {
    static std::map<std::string, ScriptFiles, std::less<>> by_id;
    auto                                                   found = by_id.find(mod_id);
    if (found == by_id.end()) {
        found = by_id.emplace(std::string(mod_id), ScriptFiles{}).first;
    }
    ScriptFiles& files = found->second;
    if (files.manifest == nullptr || files.folder != folder) {
        const FolderPaths& paths = paths_of(folder);
        files                    = ScriptFiles{};
        files.folder             = folder;
        files.paths              = &paths;
        files.manifest           = &tables().kept[paths.manifest];
        for (size_t i = 0; i < std::size(kModLocaleCodes); ++i) {
            files.lang[i] = &tables().kept[paths.lang[i]];
        }
    }
    return files;
}

// The mode's files in the chosen and its own language as they are now, looked at again once the last look
// is older than a kept file is trusted.
void look_at_script_files(ScriptFiles& files, size_t chosen, uint64_t now) {
    if (files.looked && now - files.looked_at < kRecheckMilliseconds) {
        return;
    }
    const auto lang_file = [&files](size_t locale) -> KeptFile* {
        if (locale >= std::size(kModLocaleCodes)) {
            return nullptr;
        }
        KeptFile* file = refresh_kept_file(*files.lang[locale], files.paths->lang[locale]);
        return file != nullptr && file->read ? file : nullptr;
    };
    files.own = locale_index(kept_language(refresh_kept_file(*files.manifest, files.paths->manifest)));
    files.chosen_file = lang_file(chosen);
    files.own_file    = files.own != chosen ? lang_file(files.own) : nullptr;
    files.looked      = true;
    files.looked_at   = now;
    files.memo_set    = false;
}

// The translation of `text` in a mode's file that read; null when it gives none.
const std::string* script_translation(KeptFile* file, std::string_view text) {
    if (file == nullptr || !file->read) {
        return nullptr;
    }
    if (!file->index) {
        file->index.emplace();
        for (const auto& [key, translation] : kept_strings(file)) {
            file->index->emplace(key, &translation);
        }
    }
    const auto found = file->index->find(text);
    return found != file->index->end() ? found->second : nullptr;
}

const PortLangStrings& mod_strings(const std::string& folder, std::string_view locale) {
    static const PortLangStrings kNone;
    if (folder.empty()) {
        return kNone;
    }
    for (size_t i = 0; i < std::size(kModLocaleCodes); ++i) {
        if (locale == kModLocaleCodes[i]) {
            return kept_strings(kept_file(paths_of(folder).lang[i]));
        }
    }
    return kNone;
}

std::string text_of(const PortJson& value, std::string_view member) {
    return json_string_or(json_member(value, member), "");
}

bool is_text(const PortJson& value, std::string_view member) {
    return json_member(value, member).kind == kJsonString;
}

// A number truncated toward zero and held within the range of int64, so that 1e300 or an infinity from the
// reader gives the range's end rather than an undefined conversion.
std::string truncated_number_text(double number) {
    if (std::isnan(number)) {
        return "0";
    }
    constexpr double kTop = 9223372036854775807.0;
    if (number >= kTop) {
        return std::to_string(INT64_MAX);
    }
    if (number <= -kTop) {
        return std::to_string(INT64_MIN);
    }
    return std::to_string(static_cast<int64_t>(std::trunc(number)));
}

// The first member of the root with the table's name.
PortJson* table_of(PortJson& root, std::string_view name) {
    for (PortJsonMember& member : root.members) {
        if (member.name == name) {
            return &member.value;
        }
    }
    return nullptr;
}

enum class CardPart { kNone, kText, kDisabled };

// One translatable text of a record: where it goes and what it replaces.
struct RecordText {
    std::string key;
    PortJson*   record;
    const char* member;
    std::string source;
    CardPart    card;
};

// Walks the records of a types tree in their listed order; the visitor sees each text with its key. The tree
// is taken mutable so that the same walk serves listing and applying.
void walk_record_texts(PortJson& types, const std::function<void(const RecordText&)>& visit) {
    if (types.kind != kJsonObject) {
        return;
    }
    struct NamedTable {
        const char* table;
        const char* prefix;
        const char* member;
    };
    static constexpr NamedTable kNamed[] = {
        {"weapons", "weapon/", "name"},  {"techs", "tech/", "name"},       {"upgrades", "upgrade/", "name"},
        {"statuses", "status/", "name"}, {"sounds", "sound/", "subtitle"},
    };
    if (PortJson* races = table_of(types, "races"); races != nullptr && races->kind == kJsonObject) {
        for (PortJsonMember& r : races->members) {
            if (r.value.kind == kJsonObject) {
                const std::string source = is_text(r.value, "name") ? text_of(r.value, "name") : r.name;
                visit({"race/" + r.name, &r.value, "name", source, CardPart::kNone});
            }
        }
    }
    if (PortJson* units = table_of(types, "units"); units != nullptr && units->kind == kJsonObject) {
        for (PortJsonMember& u : units->members) {
            if (u.value.kind != kJsonObject) {
                continue;
            }
            const bool named = is_text(u.value, "name");
            if (json_member(u.value, "edit").kind != kJsonAbsent && !named) {
                continue;
            }
            visit({"unit/" + u.name, &u.value, "name", named ? text_of(u.value, "name") : u.name,
                   CardPart::kNone});
        }
    }
    for (const NamedTable& named : kNamed) {
        PortJson* table = table_of(types, named.table);
        if (table == nullptr || table->kind != kJsonObject) {
            continue;
        }
        for (PortJsonMember& m : table->members) {
            if (m.value.kind == kJsonObject && is_text(m.value, named.member)) {
                visit({named.prefix + m.name, &m.value, named.member, text_of(m.value, named.member),
                       CardPart::kNone});
            }
        }
    }
    PortJson* cards = table_of(types, "cards");
    if (cards == nullptr || cards->kind != kJsonObject) {
        return;
    }
    for (PortJsonMember& set : cards->members) {
        if (set.value.kind != kJsonArray) {
            continue;
        }
        for (PortJson& card : set.value.elements) {
            if (card.kind != kJsonObject) {
                continue;
            }
            const bool        classic = json_member(card, "classic").kind != kJsonAbsent;
            const std::string key     = card_translation_key(set.name, card);
            if (!classic || is_text(card, "text")) {
                visit({key + "/text", &card, "text", text_of(card, "text"), CardPart::kText});
            }
            if (!classic || is_text(card, "disabled")) {
                visit({key + "/disabled", &card, "disabled", text_of(card, "disabled"), CardPart::kDisabled});
            }
        }
    }
}

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The hotkey a card's translation marks with "<x>"; nothing without a mark. Written as `at + 3 <= size` so
// that a translation shorter than a mark never wraps the bound.
std::optional<char> marked_hotkey(std::string_view text) {
    for (size_t at = 0; at + 3 <= text.size(); ++at) {
        if (text[at] == '<' && is_ascii_alnum(text[at + 1]) && text[at + 2] == '>') {
            return plat::ascii_lower(text[at + 1]);
        }
    }
    return std::nullopt;
}

void apply_record_translation(const RecordText& text, const std::string& translation) {
    tables().applied[text.key] = text.source;
    json_set_string_member(*text.record, text.member, translation);
    if (text.card == CardPart::kText) {
        if (const std::optional<char> hotkey = marked_hotkey(translation)) {
            json_set_string_member(*text.record, "hotkey", std::string(1, *hotkey));
        }
    }
}

void apply_prefixed_translation(const PortLangStrings& map, const std::string& prefix,
                                std::string_view suffix, std::string& text) {
    const auto found = map.find(prefix + std::string(suffix));
    if (found != map.end()) {
        text = found->second;
    }
}

}  // namespace

std::string normalize_locale_code(std::string_view text) {
    std::string bare;
    for (const char c : text) {
        if (c != '-' && c != '_') {
            bare.push_back(c);
        }
    }
    if (bare.size() != 4) {
        return {};
    }
    for (const char* code : kModLocaleCodes) {
        if (plat::ascii_iequal(bare, code)) {
            return code;
        }
    }
    return {};
}

std::string mod_text_language() {
    return get_text_language();
}

std::string mod_source_language(const PortJson& mod_json) {
    const std::string code = normalize_locale_code(text_of(mod_json, "language"));
    return code.empty() ? "enUS" : code;
}

std::string mod_folder_by_id(std::string_view id) {
    return folder_of(id);
}

bool read_json_object_file(const std::string& path, PortJson& out, std::string& error) {
    out = PortJson{};
    error.clear();
    const KeptFile* file = kept_file(path);
    if (file == nullptr) {
        return false;
    }
    error = file->error;
    if (file->read) {
        json_copy_assign(out, file->value);
    }
    return file->read;
}

PortJson read_mod_json(const std::string& folder) {
    PortJson    value;
    std::string error;
    if (folder.empty() || !read_json_object_file(folder + "mod.json", value, error)) {
        return PortJson{};
    }
    return value;
}

PortJson read_mod_lang_file(std::string_view mod_id, std::string_view locale) {
    const std::string folder = mod_folder_by_id(mod_id);
    PortJson          value;
    std::string       error;
    if (folder.empty() || !read_json_object_file(lang_path(folder, locale), value, error)) {
        return PortJson{};
    }
    return value;
}

PortLangStrings read_lang_strings(const PortJson& file) {
    PortLangStrings map;
    const PortJson& strings = json_member(file, "strings");
    if (strings.kind != kJsonObject) {
        return map;
    }
    for (const PortJsonMember& m : strings.members) {
        std::string translation;
        if (m.value.kind == kJsonString) {
            translation = m.value.text;
        } else {
            translation = text_of(m.value, "text");
        }
        if (translation.empty()) {
            // An empty translation is no translation: the key falls back, and an earlier one stands.
            continue;
        }
        map.insert_or_assign(m.name, std::move(translation));
    }
    return map;
}

void set_translation_load_order(const std::vector<std::string>& ids) {
    Tables& t    = tables();
    t.load_order = ids;
    t.sources.clear();
    t.applied.clear();
}

std::string source_text_of_key(std::string_view key) {
    const auto found = tables().applied.find(key);
    return found != tables().applied.end() ? found->second : std::string();
}

const PortSourceTexts& mod_source_texts(std::string_view mod_id) {
    static const PortSourceTexts kNone;
    const auto                   found = tables().sources.find(mod_id);
    return found != tables().sources.end() ? found->second : kNone;
}

std::string translate_script_text(std::string_view mod_id, std::string_view text) {
    if (mod_id.empty()) {
        return std::string(text);
    }
    // The last mode's files (null: it has no folder) are found again without a search while the mod list
    // is the same build.
    static uint64_t     last_generation = 0;
    static std::string  last_id;
    static ScriptFiles* last       = nullptr;
    const uint64_t      generation = mod_list().generation;
    if (generation != last_generation || !same_text(last_id, mod_id)) {
        const std::string& folder = folder_of(mod_id);
        last                      = folder.empty() ? nullptr : &script_files(mod_id, folder);
        last_generation           = generation;
        last_id.assign(mod_id);
    }
    if (last == nullptr) {
        return std::string(text);
    }
    // The chosen language is fixed for the run.
    static const size_t chosen = locale_index(mod_text_language());
    ScriptFiles&        files  = *last;
    look_at_script_files(files, chosen, plat::coarse_tick_count_ms());
    if (!files.memo_set || files.memo_changes != kept_changes || !same_text(files.memo_text, text)) {
        const std::string* found = script_translation(files.chosen_file, text);
        if (found == nullptr) {
            found = script_translation(files.own_file, text);
        }
        files.memo_set     = true;
        files.memo_changes = kept_changes;
        files.memo_text.assign(text);
        files.memo_found = found;
    }
    return files.memo_found != nullptr ? *files.memo_found : std::string(text);
}

std::string card_key_value_text(const PortJson& value) {
    switch (value.kind) {
        case kJsonString:
            return value.text;
        case kJsonNumber:
            return truncated_number_text(value.number);
        case kJsonBool:
            return value.flag ? "first" : "";
        default:
            return {};
    }
}

std::string card_translation_key(std::string_view set_name, const PortJson& card) {
    const PortJson&   position = json_member(card, "position");
    const std::string at       = position.kind == kJsonNumber ? truncated_number_text(position.number) : "0";
    std::string       kind;
    std::string       value;
    if (const PortJson& classic = json_member(card, "classic"); classic.kind != kJsonAbsent) {
        kind = "classic";
        for (const char c : card_key_value_text(classic)) {
            value.push_back(plat::ascii_lower(c));
        }
    } else {
        for (const char* action : {"train", "build", "cast", "research", "upgrade"}) {
            const PortJson& v = json_member(card, action);
            if (v.kind != kJsonAbsent) {
                kind  = action;
                value = card_key_value_text(v);
                break;
            }
        }
    }
    return "card/" + std::string(set_name) + "/" + at + "/" + kind + "/" + value;
}

void json_set_string_member(PortJson& object, std::string_view name, std::string_view text) {
    for (PortJsonMember& m : object.members) {
        if (m.name == name) {
            m.value      = PortJson{};
            m.value.kind = kJsonString;
            m.value.text = std::string(text);
            return;
        }
    }
    PortJsonMember added;
    added.name       = std::string(name);
    added.value.kind = kJsonString;
    added.value.text = std::string(text);
    object.members.push_back(std::move(added));
}

void collect_mode_source_texts(std::string_view mod_id, const PortJson& mod_json, PortSourceTexts& out) {
    const PortJson& mode = json_member(mod_json, "mode");
    if (mode.kind != kJsonObject) {
        return;
    }
    const std::string p         = "mode/" + std::string(mod_id) + "/";
    const PortJson&   game_type = json_member(mode, "game_type");
    out.emplace_back(p + "line", text_of(mode, "line"));
    out.emplace_back(p + "about", text_of(mode, "about"));
    out.emplace_back(p + "game_type/name", text_of(game_type, "name"));
    out.emplace_back(p + "game_type/tag", text_of(game_type, "tag"));
    const PortJson& notes = json_member(mode, "notes");
    for (size_t n = 0; n < json_count(notes); ++n) {
        out.emplace_back(p + "note/" + std::to_string(n + 1), json_string_or(json_element(notes, n), ""));
    }
    const PortJson& settings = json_member(mode, "settings");
    for (size_t s = 0; s < json_count(settings); ++s) {
        const PortJson&   setting = json_element(settings, s);
        const std::string q       = p + "setting/" + text_of(setting, "id") + "/";
        const bool        list    = text_of(setting, "kind") == "list";
        out.emplace_back(q + "name", text_of(setting, "name"));
        out.emplace_back(q + "group", text_of(setting, "group"));
        out.emplace_back(q + "gist", text_of(setting, "gist"));
        const PortJson& entries = json_member(setting, list ? "items" : "choices");
        for (size_t e = 0; e < json_count(entries); ++e) {
            const PortJson&   entry = json_element(entries, e);
            const bool        plain = entry.kind == kJsonString;
            const std::string id    = plain ? entry.text : text_of(entry, "id");
            const std::string name  = plain ? entry.text : text_of(entry, "name");
            if (list) {
                out.emplace_back(q + "item/" + id + "/name", name);
                out.emplace_back(q + "item/" + id + "/line", plain ? std::string() : text_of(entry, "line"));
            } else {
                out.emplace_back(q + "choice/" + id, name);
            }
        }
    }
    const PortJson& presets = json_member(mode, "presets");
    for (size_t r = 0; r < json_count(presets); ++r) {
        const PortJson&   preset = json_element(presets, r);
        const std::string at     = p + "preset/" + text_of(preset, "id") + "/";
        out.emplace_back(at + "name", text_of(preset, "name"));
        out.emplace_back(at + "line", text_of(preset, "line"));
    }
}

void collect_mod_source_texts(std::string_view mod_id, const PortJson& types, const PortJson& mod_json,
                              PortSourceTexts& out) {
    if (mod_json.kind == kJsonObject) {
        out.emplace_back("mod/name", text_of(mod_json, "name"));
        out.emplace_back("mod/line", text_of(mod_json, "line"));
        collect_mode_source_texts(mod_id, mod_json, out);
    }
    // The walk takes the tree mutable to serve the appliers too; listing changes nothing in it.
    walk_record_texts(const_cast<PortJson&>(types),
                      [&](const RecordText& text) { out.emplace_back(text.key, text.source); });
}

void translate_mod_records(std::string_view mod_id, PortJson& types) {
    Tables&           t        = tables();
    const std::string folder   = mod_folder_by_id(mod_id);
    KeptFile*         manifest = folder.empty() ? nullptr : kept_file(folder + "mod.json");
    const PortJson&   mod_json = manifest != nullptr && manifest->read ? manifest->value : json_absent();

    PortSourceTexts sources;
    collect_mod_source_texts(mod_id, types, mod_json, sources);
    t.sources.insert_or_assign(std::string(mod_id), std::move(sources));

    const std::string chosen = mod_text_language();
    if (chosen == kept_language(manifest)) {
        return;
    }
    std::vector<std::string> consulted;
    bool                     in_order = false;
    for (const std::string& id : t.load_order) {
        in_order = in_order || id == mod_id;
        if (in_order) {
            consulted.push_back(id);
        }
    }
    if (!in_order) {
        consulted.emplace_back(mod_id);
    }
    PortLangStrings map;
    for (const std::string& id : consulted) {
        for (const auto& [key, text] : mod_strings(mod_folder_by_id(id), chosen)) {
            map.insert_or_assign(key, text);
        }
    }
    if (map.empty()) {
        return;
    }
    walk_record_texts(types, [&](const RecordText& text) {
        const auto found = map.find(text.key);
        if (found != map.end()) {
            apply_record_translation(text, found->second);
        }
    });
}

void translate_mod_name(const std::string& folder, const PortJson& mod_json, std::string& name,
                        std::string& line) {
    const std::string chosen = mod_text_language();
    if (chosen == mod_source_language(mod_json) || folder.empty()) {
        return;
    }
    const PortLangStrings& map = mod_strings(folder, chosen);
    if (const auto found = map.find("mod/name"); found != map.end()) {
        name = found->second;
    }
    if (!line.empty()) {
        if (const auto found = map.find("mod/line"); found != map.end()) {
            line = found->second;
        }
    }
}

void translate_mode_texts(std::string_view mode_id, PortModeManifest& manifest) {
    const std::string folder = mod_folder_by_id(mode_id);
    if (folder.empty()) {
        return;
    }
    const std::string chosen = mod_text_language();
    if (chosen == kept_language(kept_file(folder + "mod.json"))) {
        return;
    }
    const PortLangStrings& map = mod_strings(folder, chosen);
    if (map.empty()) {
        return;
    }
    const std::string p = "mode/" + std::string(mode_id) + "/";
    apply_prefixed_translation(map, p, "line", manifest.line);
    apply_prefixed_translation(map, p, "about", manifest.about);
    apply_prefixed_translation(map, p, "game_type/name", manifest.game_type_name);
    apply_prefixed_translation(map, p, "game_type/tag", manifest.game_type_tag);
    for (size_t n = 0; n < manifest.notes.size(); ++n) {
        apply_prefixed_translation(map, p, "note/" + std::to_string(n + 1), manifest.notes[n]);
    }
    for (PortModeSetting& setting : manifest.settings) {
        const std::string q = p + "setting/" + setting.id + "/";
        apply_prefixed_translation(map, q, "name", setting.name);
        apply_prefixed_translation(map, q, "group", setting.group);
        apply_prefixed_translation(map, q, "gist", setting.gist);
        for (PortModeSettingChoice& choice : setting.choices) {
            // Both keys name an entry: the item key comes second so that it wins when a file gives both.
            apply_prefixed_translation(map, q, "choice/" + choice.id, choice.name);
            apply_prefixed_translation(map, q, "item/" + choice.id + "/name", choice.name);
            apply_prefixed_translation(map, q, "item/" + choice.id + "/line", choice.line);
        }
    }
    for (PortModePreset& preset : manifest.presets) {
        const std::string at = p + "preset/" + preset.id + "/";
        apply_prefixed_translation(map, at, "name", preset.name);
        apply_prefixed_translation(map, at, "line", preset.line);
    }
}

uint64_t mod_lang_file_parses() {
    return tables().parses;
}
