/*
 * Settles which game mode, settings and seed a game is played with, and packs that into a
 * fixed-size byte record and back. A choice comes from three places: the options (the set-up's
 * record, replaced by the launch options), a pending selection for one start, and the record read
 * from a file. start_mode_for_game copies one of them into game_mode_record(), which the later
 * readers and write_mode_record use. read_mode_record must run before a start from a file or a
 * check of the recorded mode, as both look at what it left.
 */
#include "port/data/port_mode_choice.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "port/base/port_json.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_log.h"
#include "port/data/port_mode_run.h"
#include "port/data/port_modemap.h"
#include "port/data/port_modlist.h"

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

// A settings file above this size, or an empty one, is treated like a missing one: it gives "{}".
// The size is tested before the text is allocated.
constexpr uintmax_t kSettingsFileMax = 64u * 1024u * 1024u;

// The game's mode itself is port_mode_run.h's record; this is what the choice keeps of it beside.
struct GameMode {
    // Kept so that the log line about the player isn't repeated on every ask; mode_own_player
    // never answers from it.
    int32_t own_player = -2;  // the player last told of; -2 none yet this game
};

// What the last read_mode_record took in. clear_game_mode leaves it alone, because a start from a
// file clears the old game first and then copies the mode from here.
struct Recorded {
    PortModeSelection mode;
    std::string       version;
    uint8_t           digest[20]   = {};
    bool              names_a_mode = false;
};

bool              options_selected = false;
PortModeSelection options;
PortModeSelection pending;
// Kept apart from an empty id: a pending selection without an id is a choice too, and makes the
// next game play without a mode whatever the options say.
bool              pending_set = false;
GameMode          game;
Recorded          recorded;
// Owns the text whose address the check functions return, so that pointer holds only until the
// next refusal is written.
std::string       refusal;

// The map's analysis as the modes' scripts see it, with the grid their walks ask.
bool answer_analysis(const std::string* map, GenerateMap* out, GenerateWalkGrid** grid) {
    // The analysis has to succeed before the description and the grid are fetched; on failure both
    // outputs stay as the caller had them.
    if (analyse_map_for_mode(map) == nullptr) {
        return false;
    }
    *out  = mode_map_description();
    *grid = mode_map_walk_grid();
    return true;
}
const GameModeCalls kCalls = [] {
    GameModeCalls calls;
    calls.analyse_map_for_mode = answer_analysis;
    return calls;
}();

// The program's game modes answer from its start; a test may put its own in their place.
[[maybe_unused]] const bool calls_served = [] {
    // kCalls is defined above this in the same file, so it is already built when its address is
    // handed over; moving it below would break that order.
    set_game_mode_calls(&kCalls);
    return true;
}();

// The number's text written without the locale's decimal mark, so that a settings text reads the same
// everywhere.
std::string number_text(double value) {
    // Ten significant digits keep the largest 32-bit seed whole: 4294967295 is written as it is,
    // while 12345678901 becomes 1.23456789e+10, still a JSON number.
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 10);
    if (ec != std::errc()) {
        return "0";
    }
    return std::string(text, end);
}

double number_option(const std::string& text) {
    double      value = 0.0;
    const char* begin = text.data();
    // std::from_chars takes a minus but no plus, so "+5" would otherwise read as 0.
    if (!text.empty() && *begin == '+') {
        ++begin;
    }
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value, std::chars_format::general);
    (void)end;
    // "inf" and "nan" read as numbers but write as no JSON at all: the whole settings text would then fall
    // back to the bases, the pairs beside it lost with it. They are no number, as text without digits is.
    return ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

// Gives a piece of JSON, not plain text, which the caller puts after the key unquoted. A toggle is
// off for exactly these four spellings and on for all else, an empty value included; a kind not
// handled here becomes a JSON string.
std::string value_by_kind(const PortModeSetting& setting, const std::string& value) {
    if (setting.kind == "toggle") {
        const bool off = value == "off" || value == "false" || value == "0" || value == "no";
        return off ? "false" : "true";
    }
    if (setting.kind == "number" || setting.kind == "seed") {
        return number_text(number_option(value));
    }
    if (setting.kind == "list") {
        std::string out = "[";
        size_t      at  = 0;
        bool        any = false;
        // The end itself is allowed as a start, where substr gives an empty item that is skipped.
        // So "a+none++b+" gives ["a","b"], and an empty value gives [].
        while (at <= value.size()) {
            size_t            plus = value.find('+', at);
            const std::string item =
                value.substr(at, plus == std::string::npos ? std::string::npos : plus - at);
            if (!item.empty() && item != "none") {
                out += any ? "," : "";
                out += json_quote(item);
                any = true;
            }
            if (plus == std::string::npos) {
                break;
            }
            at = plus + 1;
        }
        return out + "]";
    }
    return json_quote(value);
}

std::string read_settings_file(const std::string& name) {
    std::error_code ec;
    const auto      status = std::filesystem::status(name, ec);
    if (!ec && std::filesystem::is_regular_file(status)) {
        const uintmax_t size = std::filesystem::file_size(name, ec);
        if (!ec && size > 0 && size <= kSettingsFileMax) {
            // Binary mode keeps the number of bytes read equal to the file's size; with line ends
            // translated the count below could fall short and the file would be refused.
            std::ifstream in(name, std::ios::binary);
            std::string   text(static_cast<size_t>(size), '\0');
            if (in.read(text.data(), static_cast<std::streamsize>(size)) &&
                in.gcount() == static_cast<std::streamsize>(size)) {
                return text;
            }
        }
    }
    log_printf(kModsLog, "modes: --mode-settings cannot read %s, so every setting takes its base",
               name.c_str());
    return "{}";
}

// Takes the whole field when it holds no zero byte, so a damaged record can't make the read run
// past it.
std::string field_text(const uint8_t* bytes, size_t size) {
    const void* nul = std::memchr(bytes, 0, size);
    return std::string(reinterpret_cast<const char*>(bytes),
                       nul == nullptr ? size : static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes));
}

// Writes no terminator: the field must be zeroed beforehand, as write_mode_record does. Longer
// text is cut to leave the last byte zero.
void put_text(uint8_t* field, size_t size, const std::string& text) {
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

uint32_t read_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void clear_game_mode() {
    game               = GameMode{};
    game_mode_record() = GameModeRecord{};
}

}  // namespace

// The forms are tried in order: JSON taken as it stands, "@" and a file name, a preset's id, then
// id=value pairs. With a number setting waves and a toggle fog, "waves=5,fog=off" gives
// {"waves":5,"fog":false}. JSON from the first three is not checked here; select_mode_from_options
// normalizes the result.
std::string parse_mode_settings_option(const PortModeManifest& mode, const std::string& text) {
    if (!text.empty() && text[0] == '{') {
        return text;
    }
    if (!text.empty() && text[0] == '@') {
        return read_settings_file(text.substr(1));
    }
    for (const PortModePreset& preset : mode.presets) {
        if (preset.id == text) {
            return preset.values;
        }
    }
    std::string out = "{";
    bool        any = false;
    size_t      at  = 0;
    while (at <= text.size()) {
        // A comma always ends a pair, which is why list items are joined by "+"; a value with a
        // comma in it needs the JSON form or a file.
        const size_t      comma = text.find(',', at);
        const std::string piece =
            text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // The first "=" splits, so "a=b=c" gives a the value "b=c"; a piece without one is passed
        // over.
        const size_t equal = piece.find('=');
        if (equal != std::string::npos) {
            const std::string      id      = piece.substr(0, equal);
            const PortModeSetting* setting = nullptr;
            for (const PortModeSetting& s : mode.settings) {
                if (s.id == id) {
                    setting = &s;
                    break;
                }
            }
            if (setting == nullptr) {
                log_printf(kModsLog, "modes: --mode-settings names %s, which %s does not have", id.c_str(),
                           mode.id.c_str());
            } else {
                out += any ? "," : "";
                out += json_quote(id) + ":" + value_by_kind(*setting, piece.substr(equal + 1));
                any = true;
            }
        }
        if (comma == std::string::npos) {
            break;
        }
        at = comma + 1;
    }
    return out + "}";
}

// Reads leading digits and clamps to the signed 32-bit range, then keeps the bits: "-1" gives
// 4294967295, "3000000000" gives 2147483647. Text without digits gives 0, which
// start_mode_for_game takes as no seed of its own.
uint32_t mode_seed_option(const std::string& text) {
    size_t at       = 0;
    bool   negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Capping at 2^32 on each digit keeps the next multiplication far inside 64 bits, yet
        // stays above the 32-bit range so the clamp below still sees a number that was too large.
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t{1} << 32);
    }
    value = negative ? -value : value;
    value = std::max<int64_t>(std::numeric_limits<int32_t>::min(),
                              std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

void select_mode_from_options() {
    if (options_selected) {
        return;
    }
    options_selected = true;
    // The set-up's choice goes in first, so it stands when no mode is launched or the launched one
    // isn't installed. A launched mode that is found replaces id, settings and seed together;
    // nothing is merged.
    if (const PortModeSelection chosen = mode_setup_choice(); !chosen.id.empty()) {
        options = chosen;
    }
    const LaunchOptions& launch = get_launch_options();
    if (launch.mode.empty()) {
        return;
    }
    const PortModeManifest* mode = find_mode(launch.mode);
    if (mode == nullptr) {
        log_printf(kModsLog, "modes: --mode %s names no installed mode", launch.mode.c_str());
        return;
    }
    options.id = mode->id;
    options.settings =
        normalize_mode_settings(*mode, parse_mode_settings_option(*mode, launch.mode_settings));
    options.seed = launch.mode_seed.empty() ? 0 : mode_seed_option(launch.mode_seed);
    log_printf(kModsLog, "modes: --mode %s, settings %s, seed %u", options.id.c_str(),
               options.settings.c_str(), options.seed);
}

const PortModeSelection& mode_options() {
    select_mode_from_options();
    return options;
}

bool set_mode_choice(const PortModeSelection& selection) {
    // The options are settled first; otherwise the first later call of mode_options would put the
    // launch options over this choice.
    select_mode_from_options();
    if (selection.id.size() > kModeIdBytes || selection.settings.size() > kModeChoiceSettingsMax) {
        log_printf(kModsLog,
                   "modes: the choice of %.63s is refused: its id or settings are longer than a game "
                   "keeps (63 and 511 bytes)",
                   selection.id.c_str());
        return false;
    }
    options = selection;
    // The set-up's record is where a game's choices live; the lengths were checked above, so it takes them.
    set_setup_mode(selection.id, selection.settings, static_cast<int32_t>(selection.seed));
    return true;
}

PortModeSelection mode_setup_choice() {
    const GameSetupExtras& record = game_setup_extras();
    PortModeSelection      chosen;
    // The lengths are bounded by the arrays, so a field filled to its last byte still reads
    // correctly.
    chosen.id = std::string(record.mode_name, ::strnlen(record.mode_name, sizeof record.mode_name));
    chosen.settings =
        std::string(record.mode_settings, ::strnlen(record.mode_settings, sizeof record.mode_settings));
    chosen.seed = static_cast<uint32_t>(record.mode_seed);
    return chosen;
}

void set_pending_mode(const PortModeSelection& selection) {
    pending     = selection;
    pending_set = true;
}

// Looks in the same order as start_mode_for_game but uses nothing up. True does not promise a
// mode: the start also wants the mode bit in the rules word and, outside a file, an installed
// mode.
bool mode_chosen(bool from_file) {
    if (from_file) {
        return recorded.names_a_mode;
    }
    if (pending_set) {
        return !pending.id.empty();
    }
    return !mode_options().id.empty();
}

// False means only that the normalized settings are too long for the record. A game without a mode
// is a success, with the fixed record left empty.
bool start_mode_for_game(bool from_file, uint32_t rules_word, uint32_t game_seed, std::string* error) {
    // Cleared before any early return, so the last game's mode can't carry over into a game that
    // has none.
    clear_game_mode();
    GameModeRecord& fixed    = game_mode_record();
    const bool      mode_bit = (rules_word & kRulesModeBit) != 0;
    if (from_file) {
        if (!recorded.names_a_mode || !mode_bit) {
            return true;
        }
        // Recorded settings and seed are taken unchanged, neither normalized nor reseeded, so that
        // the replay runs on the values it was recorded with.
        fixed.mode = recorded.mode;
    } else {
        // Copied, not referenced, because pending is emptied just below. The pending selection is
        // used up here even if the mode bit is clear.
        const PortModeSelection selection = pending_set ? pending : mode_options();
        pending_set                       = false;
        pending                           = PortModeSelection{};
        if (selection.id.empty() || !mode_bit) {
            return true;
        }
        const PortModeManifest* mode = find_mode(selection.id);
        if (mode == nullptr) {
            log_printf(kModsLog, "modes: %s is not installed, so the game is played without it",
                       selection.id.c_str());
            return true;
        }
        fixed.mode.id       = mode->id;
        fixed.mode.settings = normalize_mode_settings(*mode, selection.settings);
        // The choice's seed wins, then the game's, then 1, so a mode fixed here never has seed 0.
        fixed.mode.seed     = selection.seed != 0 ? selection.seed : (game_seed != 0 ? game_seed : 1);
        // Measured after normalizing, since that is the text write_mode_record stores and put_text
        // would cut a longer one.
        if (fixed.mode.settings.size() > kModeRecordSettingsMax) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "modes: %.63s's settings take %zu bytes, more than a replay holds (515)",
                          fixed.mode.id.c_str(), fixed.mode.settings.size());
            log_printf(kModsLog, "%s", text);
            clear_game_mode();
            if (error != nullptr) {
                *error = text;
            }
            return false;
        }
    }
    // Looked up again because a recorded mode may not be installed; then, or when its mod index is
    // outside the list, the data folder stays empty.
    if (const PortModeManifest* mode = find_mode(fixed.mode.id)) {
        const PortModList& list = mod_list();
        if (mode->mod_index >= 0 && static_cast<size_t>(mode->mod_index) < list.mods.size()) {
            fixed.data_folder = mod_data_folder(list.mods[static_cast<size_t>(mode->mod_index)]);
        }
    }
    log_printf(kModsLog, "modes: the game plays %s, seed %u, settings %s", fixed.mode.id.c_str(),
               fixed.mode.seed, fixed.mode.settings.c_str());
    return true;
}

const PortModeSelection& fixed_game_mode() {
    const GameModeRecord& fixed = game_mode_record();
    return fixed.mode;
}

std::string mode_scripts_folder() {
    const GameModeRecord& fixed = game_mode_record();
    return fixed.data_folder;
}

void write_mode_record(uint8_t out[kModeRecordBytes]) {
    const GameModeRecord& fixed = game_mode_record();
    // Zeroing comes first: put_text relies on it for its terminators, and unused bytes come out
    // the same each time.
    std::memset(out, 0, kModeRecordBytes);
    put_text(out, kModeIdBytes + 1, fixed.mode.id);
    if (!fixed.mode.id.empty()) {
        // The version is the installed mode's; if the mode isn't found the field stays empty,
        // which check_recorded_mode accepts as a match.
        if (const PortModeManifest* mode = find_mode(fixed.mode.id)) {
            put_text(out + kModeRecordVersionAt, kModeVersionBytes + 1, mode->version);
        }
    }
    std::memcpy(out + kModeRecordDigestAt, fixed.digest, sizeof fixed.digest);
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first, the order read_le32 expects: 0x01020304 is stored as 04 03 02 01.
        out[kModeRecordSeedAt + i] = static_cast<uint8_t>(fixed.mode.seed >> (8 * i));
    }
    put_text(out + kModeRecordSettingsAt, kModeRecordSettingsMax + 1, fixed.mode.settings);
}

bool is_mode_record_size(size_t size) {
    return size == kModeRecordBytes;
}

bool read_mode_record(const uint8_t* bytes, size_t size) {
    // Emptied before any test, so both a null record, which means no mode and succeeds, and one of
    // the wrong size, which fails, leave nothing of the previous file.
    recorded = Recorded{};
    if (bytes == nullptr) {
        return true;
    }
    if (!is_mode_record_size(size)) {
        return false;
    }
    // The record is the file's, not ours: every text ends inside its field whatever the bytes hold.
    recorded.mode.id       = field_text(bytes, kModeIdBytes);
    recorded.version       = field_text(bytes + kModeRecordVersionAt, kModeVersionBytes);
    recorded.mode.settings = field_text(bytes + kModeRecordSettingsAt, kModeRecordSettingsMax);
    recorded.mode.seed     = read_le32(bytes + kModeRecordSeedAt);
    std::memcpy(recorded.digest, bytes + kModeRecordDigestAt, sizeof recorded.digest);
    recorded.names_a_mode = !recorded.mode.id.empty();
    return true;
}

bool recorded_mode_names_a_mode() {
    return recorded.names_a_mode;
}

const PortModeSelection& recorded_mode() {
    return recorded.mode;
}

// Null means no objection. Versions are compared as plain text, so a newer installed one is
// refused just like an older one.
const char* check_recorded_mode() {
    if (!recorded.names_a_mode) {
        return nullptr;
    }
    const PortModeManifest* mode = find_mode(recorded.mode.id);
    if (mode == nullptr) {
        refusal = "it was played with the game mode " + recorded.mode.id + ", which is not installed";
        return refusal.c_str();
    }
    if (recorded.version.empty() || recorded.version == mode->version) {
        return nullptr;
    }
    refusal = "it was played with " + recorded.mode.id + " " + recorded.version +
              ", and the one installed is " + mode->version;
    return refusal.c_str();
}

// Compares with the running game's digest, so it has a meaning only after the start has fixed a
// mode and that digest is filled in. An all-zero recorded digest counts as none and passes.
const char* check_recorded_mode_data() {
    const GameModeRecord& fixed     = game_mode_record();
    static const uint8_t  kZero[20] = {};
    if (!recorded.names_a_mode || fixed.mode.id.empty() || std::memcmp(recorded.digest, kZero, 20) == 0 ||
        std::memcmp(recorded.digest, fixed.digest, 20) == 0) {
        return nullptr;
    }
    refusal = "it was played with other data of the game mode " + recorded.mode.id;
    return refusal.c_str();
}

void set_replay_mode(const uint8_t* data, size_t size) {
    // A record of the wrong size is treated as a replay without a mode rather than reported.
    if (!read_mode_record(data, size)) {
        read_mode_record(nullptr, 0);
    }
}

const char* check_replay_mode() {
    return check_recorded_mode();
}

int mode_own_player() {
    // Without a mode, with one that plays no player, or with no call installed the answer is -1,
    // and the remembered player isn't touched.
    if (game_mode_id().empty() || !game_mode_plays_a_player() || mode_enemy_slot_call == nullptr) {
        return -1;
    }
    // The run's set-up decides the player; it is asked each time, so that the answer is the run's, and told
    // once a game.
    const int32_t player = mode_enemy_slot_call();
    if (player >= 0 && player != game.own_player) {
        log_printf(kModsLog, "modes: %s plays player %d itself, so no classic AI starts for it",
                   game_mode_id().c_str(), player);
    }
    game.own_player = player;
    return player;
}

const GameModeCalls* mode_choice_calls() {
    return &kCalls;
}

void reset_mode_choice() {
    options_selected = false;
    options          = PortModeSelection{};
    // The set-up's record must be emptied too: the next select_mode_from_options reads it first
    // and would bring the old choice back.
    set_setup_mode("", "", 0);
    pending     = PortModeSelection{};
    pending_set = false;
    recorded    = Recorded{};
    clear_game_mode();
}
