// The hotkey profile: hotkeys.json read into its typed record, the letters and tooltips of the command
// card, the merged accelerator tables and the group letters.
#include "port/base/port_hotkeys.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_log.h"

namespace {

// Appended across runs, so that the lines of several games and runs can be read side by side.
const PortLogChannel kKeysLog = {"vantrell_keys.log", kLogAppend, ""};

// The command ids are those of the engine's classic accelerator tables. Searched in this order, so that a
// name which begins with a shorter one ("quitMission", "quit") still finds its own row.
constexpr HotkeyAccelName kNames[kHotkeyAccelNames] = {
    {"groupAdd", 39891, 10},      {"groupSet", 39901, 10},   {"groupCentre", 39921, 10},
    {"centreSelected", 40036, 1}, {"music", 40038, 1},       {"sound", 40039, 1},
    {"quit", 40043, 1},           {"quitMission", 40045, 1}, {"options", 40047, 1},
    {"help", 40052, 1},           {"messageLog", 40053, 1},  {"save", 40054, 1},
    {"load", 40055, 1},           {"speedUp", 40056, 1},     {"speedDown", 40058, 1},
    {"gameMenu", 40059, 1},       {"locationSet", 40060, 3}, {"locationGo", 40063, 3},
};

// Indexed by button position less one, in rows of three as the keys lie on a QWERTY keyboard:
// position 5 gives "s".
constexpr char kGridLetters[] = "qweasdzxc";

// The byte that colours the marked letter, and the byte that ends the colour.
constexpr char kMarkStart = 3;
constexpr char kMarkEnd   = 1;

// The limit for a button's text. hotkeys_button_text stops adding once fewer than 8 bytes are
// left, so its rebuilt text stays below it.
constexpr size_t kButtonTextSize = 512;

// The one profile in memory, read on first use. Loading and resetting overwrite it in place, so a
// reference from hotkey_profile shows the new contents afterwards.
HotkeyProfile profile;
// The folder hook has to be set before the first use of the profile: without it the load finds no
// folder and still counts as done.
HotkeyHooks   hooks;

char lower_char(char c) {
    // tolower is undefined for negative values, which a plain char above 127 may have, hence the
    // cast.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool letter_or_digit(int32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void ensure_loaded() {
    if (!profile.loaded) {
        hotkeys_load();
    }
}

void read_card(const PortJson& card) {
    for (const PortJsonMember& member : card.members) {
        // The letter must be a single byte, so a character that takes several in UTF-8 is skipped.
        // If an id appears twice, the later entry wins.
        if (member.name.empty() || member.value.kind != kJsonString || member.value.text.size() != 1) {
            continue;
        }
        // A name that is no number counts as id 0, as the classic reader of decimal text has it.
        const int32_t id = static_cast<int32_t>(std::strtol(member.name.c_str(), nullptr, 10));
        profile.card[id] = lower_char(member.value.text[0]);
    }
}

void read_accel(const PortJson& accel) {
    for (const PortJsonMember& member : accel.members) {
        // An unknown name gives 0 and is passed over here, but it survives a save because
        // hotkeys_load keeps the section's text as well.
        const uint16_t command = hotkey_accel_command(member.name);
        if (command == 0) {
            continue;
        }
        std::vector<HotkeyAccel> keys;
        // Takes one key name and drops it if it can't be parsed, so one bad element in a list does
        // not cost the command its other keys.
        auto                     add = [&](const PortJson& text) {
            HotkeyAccel entry;
            entry.command = command;
            if (text.kind == kJsonString && parse_key_name(text.text, entry.flags, entry.key)) {
                keys.push_back(entry);
            }
        };
        if (member.value.kind == kJsonArray) {
            for (const PortJson& element : member.value.elements) {
                add(element);
            }
        } else {
            add(member.value);
        }
        // A command named with no valid key is left without keys: the entry stays, empty.
        profile.accel[command] = std::move(keys);
    }
}

void read_keys(const PortJson& keys) {
    for (const PortJsonMember& member : keys.members) {
        const std::string& name = member.name;
        // Eleven letters and one digit make twelve: "groupSelect3" with "e" sets the letter of
        // group 3.
        if (name.size() != 12 || name.compare(0, 11, "groupSelect") != 0 || name[11] < '0' ||
            name[11] > '9' || member.value.kind != kJsonString || member.value.text.size() != 1) {
            continue;
        }
        profile.groups[name[11] - '0'] = lower_char(member.value.text[0]);
    }
}

}  // namespace

const HotkeyAccelName* hotkey_accel_names() {
    return kNames;
}

// Finds the row whose name begins the given one, then judges the rest: nothing may follow a single
// command, and one digit must follow a numbered one. A row that fails passes the search on to the
// next; 0 means no command.
uint16_t hotkey_accel_command(const std::string& name) {
    for (const HotkeyAccelName& row : kNames) {
        const size_t length = std::strlen(row.name);
        if (name.compare(0, length, row.name) != 0 || name.size() < length) {
            continue;
        }
        const std::string rest = name.substr(length);
        if (row.count == 1) {
            if (rest.empty()) {
                return row.first;
            }
            continue;
        }
        if (rest.size() != 1 || rest[0] < '0' || rest[0] > '9') {
            continue;
        }
        const int digit = rest[0] - '0';
        if (row.count == 10) {
            // Digit 0 comes last, as on the keyboard: "groupAdd1" is 39891 and "groupAdd0" is
            // 39900.
            return static_cast<uint16_t>(row.first + (digit == 0 ? 9 : digit - 1));
        }
        // Rows of three take digits 1 to 3 only, so "locationSet3" is 40062 and "locationSet0" is
        // no command.
        if (digit >= 1 && digit <= row.count) {
            return static_cast<uint16_t>(row.first + digit - 1);
        }
    }
    return 0;
}

HotkeyHooks& hotkey_hooks() {
    return hooks;
}

// Strips modifier words from the front, then reads what is left as a letter or digit, a function
// key or a bare character. "Ctrl+Shift+a" gives both modifiers and key 65. On failure flags and
// key are left untouched.
bool parse_key_name(const std::string& text, uint8_t& flags, uint16_t& key) {
    uint8_t     modifiers = 0;
    std::string rest      = text;
    for (;;) {
        const size_t plus = rest.find('+');
        // A plus in first or last place is not a separator, which lets "+" through as a key of its
        // own.
        if (plus == std::string::npos || plus == 0 || plus == rest.size() - 1) {
            break;
        }
        const std::string word = rest.substr(0, plus);
        if (plat::ascii_iequal(word, "ctrl")) {
            modifiers |= kAccelCtrl;
        } else if (plat::ascii_iequal(word, "shift")) {
            modifiers |= kAccelShift;
        } else if (plat::ascii_iequal(word, "alt")) {
            modifiers |= kAccelAlt;
        } else {
            return false;
        }
        rest = rest.substr(plus + 1);
    }
    if (rest.size() == 1 && letter_or_digit(static_cast<unsigned char>(rest[0]))) {
        flags = static_cast<uint8_t>(modifiers | kAccelVirtualKey);
        // Virtual-key codes of letters and digits equal their upper-case ASCII codes, so both "a"
        // and "A" become 65.
        key   = static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(rest[0])));
        return true;
    }
    // A leading zero is refused, so "F01" is no key, while "F13" passes this test and fails the
    // range below.
    if ((rest.size() == 2 || rest.size() == 3) && (rest[0] == 'F' || rest[0] == 'f') &&
        std::isdigit(static_cast<unsigned char>(rest[1])) &&
        (rest.size() == 2 || std::isdigit(static_cast<unsigned char>(rest[2]))) && rest[1] != '0') {
        const int n = std::atoi(rest.c_str() + 1);
        if (n >= 1 && n <= 12) {
            flags = static_cast<uint8_t>(modifiers | kAccelVirtualKey);
            // The virtual-key code of F1 is 112, so F12 becomes 123.
            key   = static_cast<uint16_t>(111 + n);
            return true;
        }
        return false;
    }
    // A character accelerator ("+") has no modifiers: the character itself already says what was typed.
    if (rest.size() == 1 && modifiers == 0 && rest == text) {
        flags = 0;
        key   = static_cast<unsigned char>(rest[0]);
        return true;
    }
    return false;
}

const HotkeyProfile& hotkey_profile() {
    ensure_loaded();
    return profile;
}

// Asks the hook anew, so after a change of profile this path can differ from the folder that
// hotkeys_save writes to.
std::string hotkeys_path() {
    const std::string folder = hooks.profile_folder != nullptr ? hooks.profile_folder() : std::string();
    return folder.empty() ? std::string() : plat::join_path(folder, "hotkeys.json");
}

void hotkeys_load() {
    // Starting from an empty record means that a missing or unreadable file leaves the defaults
    // and nothing of the former profile.
    profile        = HotkeyProfile{};
    // Set before the early returns, so that a missing file is not looked for again on each call.
    profile.loaded = true;
    profile.folder = hooks.profile_folder != nullptr ? hooks.profile_folder() : std::string();
    if (profile.folder.empty()) {
        return;
    }
    std::vector<uint8_t> bytes;
    if (!plat::read_file(plat::join_path(profile.folder, "hotkeys.json"), bytes)) {
        return;
    }
    PortJson document;
    if (!json_parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), document) ||
        document.kind != kJsonObject) {
        return;
    }
    for (const PortJsonMember& member : document.members) {
        if (member.name == "layout") {
            profile.layout = member.value.kind == kJsonString && member.value.text == "grid" ? 1 : 0;
        } else if (member.name == "card" && member.value.kind == kJsonObject) {
            read_card(member.value);
        } else if (member.name == "accel" && member.value.kind == kJsonObject) {
            read_accel(member.value);
            // The section is also kept as text, since hotkeys_save writes it back from there,
            // names that read_accel passed over included.
            profile.accel_text = json_write(member.value);
        } else if (member.name == "keys" && member.value.kind == kJsonObject) {
            read_keys(member.value);
            profile.keys_text = json_write(member.value);
        }
    }
}

void hotkeys_reload() {
    hotkeys_load();
}

// Builds the file by hand: the layout and card from their fields, the other two sections from
// their kept text. JSON allows no comma after the last member, so each section first checks
// whether a later one follows.
void hotkeys_save() {
    ensure_loaded();
    // Only into the folder the profile was read from: after a change of profile the one in memory is still
    // the old one's until the next game's start reads the new file.
    if (profile.folder.empty()) {
        return;
    }
    const bool  more = !profile.card.empty() || !profile.accel_text.empty() || !profile.keys_text.empty();
    std::string text = "{\r\n  \"layout\": ";
    text += profile.layout == 1 ? "\"grid\"" : "\"classic\"";
    text += more ? ",\r\n" : "\r\n";
    if (!profile.card.empty()) {
        text += "  \"card\": {\r\n";
        size_t left = profile.card.size();
        for (const auto& [id, letter] : profile.card) {
            // The letter may be any single byte, a quotation mark included, so it is quoted as
            // JSON.
            text += "    \"" + std::to_string(id) + "\": " + json_quote(std::string(1, letter));
            text += --left > 0 ? ",\r\n" : "\r\n";
        }
        text += "  }";
        text += !profile.accel_text.empty() || !profile.keys_text.empty() ? ",\r\n" : "\r\n";
    }
    if (!profile.accel_text.empty()) {
        text += "  \"accel\": " + profile.accel_text;
        text += !profile.keys_text.empty() ? ",\r\n" : "\r\n";
    }
    if (!profile.keys_text.empty()) {
        text += "  \"keys\": " + profile.keys_text + "\r\n";
    }
    text += "}\r\n";
    // Through a temporary name renamed over the old file: a failed write leaves the old profile whole.
    plat::write_file_atomic(plat::join_path(profile.folder, "hotkeys.json"), text);
}

int32_t hotkeys_layout() {
    ensure_loaded();
    return profile.layout;
}

void hotkeys_set_layout(int32_t layout) {
    ensure_loaded();
    // Any value other than 1 falls back to the classic layout, and the choice is written to disk
    // at once.
    profile.layout = layout == 1 ? 1 : 0;
    hotkeys_save();
}

// The profile's own letter for the text id comes first, in replays too. The grid comes next,
// outside replays and only for positions 1 to 9 whose classic letter is a letter or digit;
// otherwise the classic letter stands, or 0 for a null text.
int32_t hotkeys_button_letter(int32_t text_id, int32_t position, const char* classic_text, bool replay) {
    ensure_loaded();
    if (const auto found = profile.card.find(text_id); found != profile.card.end()) {
        return static_cast<unsigned char>(found->second);
    }
    const int32_t classic = classic_text != nullptr ? static_cast<unsigned char>(classic_text[0]) : 0;
    if (profile.layout == 1 && !replay && position >= 1 && position <= 9 && letter_or_digit(classic)) {
        return kGridLetters[position - 1];
    }
    return classic;
}

std::string hotkeys_button_text(int32_t text_id, int32_t position, const char* classic_text, bool replay) {
    if (classic_text == nullptr) {
        return std::string();
    }
    // A text too short to carry a letter and a kind is shown as it is.
    if (classic_text[0] == '\0' || classic_text[1] == '\0') {
        return classic_text;
    }
    // The first two bytes are the letter and the kind; what the player sees begins after them.
    const char*   shown   = classic_text + 2;
    const int32_t letter  = hotkeys_button_letter(text_id, position, classic_text, replay);
    const int32_t classic = static_cast<unsigned char>(classic_text[0]);
    // With the letter unchanged, the text keeps its coloured mark. Otherwise the mark is taken out
    // below and the new letter noted behind: a marked "Move" under q becomes "Move (Q)", with the
    // Q coloured.
    if (letter == classic) {
        return shown;
    }
    const char  note[] = {' ', '(', kMarkStart, static_cast<char>(std::toupper(letter)), kMarkEnd, ')'};
    std::string out;
    bool        noted    = false;
    auto        room     = [&]() { return kButtonTextSize - out.size(); };
    auto        add_note = [&]() {
        // The note goes in whole or not at all, since a cut one would lose the byte that ends the
        // colour. It needs 14 bytes of room: its own 6 and the 8 held back.
        if (!noted && room() >= 8 + sizeof note) {
            out.append(note, sizeof note);
        }
        noted = true;
    };
    for (const char* at = shown; *at != '\0' && room() >= 8;) {
        if (at[0] == kMarkStart && at[1] != '\0' && at[2] == kMarkEnd) {
            out += at[1];
            at += 3;
            continue;
        }
        // In a text of several lines the note belongs at the end of the first, so it goes in
        // before the line break.
        if (*at == '\n') {
            add_note();
        }
        out += *at++;
    }
    if (!noted) {
        add_note();
    }
    return out;
}

bool hotkeys_have_accelerators() {
    ensure_loaded();
    // A command left without keys counts too, because the merge must still run to take away its
    // classic keys.
    return !profile.accel.empty();
}

// Copies the classic entries whose command the profile does not name, then adds the profile's keys
// for commands this table carries. If the profile gives "save" only F5, the classic keys for it go
// and F5 comes in; an empty key list just removes them. At most room entries are written.
int32_t hotkeys_merge_accelerators(const HotkeyAccel* classic, int32_t classic_count, HotkeyAccel* out,
                                   int32_t room) {
    ensure_loaded();
    int32_t written = 0;
    int32_t kept    = 0;
    for (int32_t i = 0; i < classic_count && written < room; ++i) {
        if (profile.accel.count(classic[i].command) == 0) {
            out[written++] = classic[i];
            ++kept;
        }
    }
    int32_t own = 0;
    for (const auto& [named, keys] : profile.accel) {
        // Clang 14 cannot capture a structured binding in a lambda: the name is copied first.
        const auto command = named;
        // A command missing from this classic table is not added to it. The max keeps a negative
        // count from forming a range that ends before it starts.
        const bool carried = std::any_of(classic, classic + std::max(classic_count, 0),
                                         [&](const HotkeyAccel& e) { return e.command == command; });
        if (!carried) {
            continue;
        }
        for (const HotkeyAccel& entry : keys) {
            if (written >= room) {
                break;
            }
            out[written++] = entry;
            ++own;
        }
    }
    log_printf(kKeysLog, "accelerators: %d of 1.17's kept, %d the profile's", kept, own);
    return written;
}

// Letters from the profile are tried before digits, and the lowest group wins a shared letter.
// With "e" set for group 3, "E" gives 3, "4" gives 4 if group 4 has no letter, and "3" gives -1
// unless another group uses it.
int32_t hotkeys_group_for_key(int32_t character) {
    ensure_loaded();
    if (character < 0 || character > 255) {
        return -1;
    }
    const char c = lower_char(static_cast<char>(character));
    for (int group = 0; group < 10; ++group) {
        if (profile.groups[group] != 0 && profile.groups[group] == c) {
            return group;
        }
    }
    if (c >= '0' && c <= '9') {
        // A group with its own letter gives up its digit, so the key is free for something else.
        return profile.groups[c - '0'] != 0 ? -1 : c - '0';
    }
    return -1;
}

// Clears the loaded mark as well, so the next use reads the file again from the folder the hook
// then names.
void reset_hotkey_profile() {
    profile = HotkeyProfile{};
}
