/*
 * Reads and writes the room's small JSON files, publishes fonts and game files on the page server,
 * and prepares the settings file and environment of a child copy. Settings travel as RoomSettings:
 * lookups go to the parsed object, while writing back uses the text beside it, so a change has to
 * reach both. The claim functions do nothing for a room without a key. Apart from the constant
 * word list nothing is kept here between calls.
 */
#include "port/room/port_room_files.h"

#include <algorithm>

#include "platform/files.h"
#include "port/room/port_room_websocket.h"

extern "C" const unsigned char vantrell_font_text[], vantrell_font_text_end[];
extern "C" const unsigned char vantrell_font_bold[], vantrell_font_bold_end[];

namespace {

// The names a variable entry starts with, "NAME=".
bool entry_names(std::string_view entry, std::string_view name) {
    // The size test comes first so that entry[name.size()] is in range. The "=" test makes it a
    // match of the whole name: "VANTRELL_FRONT_SNAP" does not match "VANTRELL_FRONT_SNAP_AT=5",
    // which has "_" at that place.
    return entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=';
}

// Reads at most limit bytes of a file in chunks of 4096; empty when it does not open.
std::string read_text_of(const std::string& path, size_t limit) {
    plat::InputFile in(path);
    std::string     text;
    if (!in.is_open()) {
        return text;
    }
    char chunk[4096];
    while (text.size() < limit) {
        // The smaller of the two sizes keeps the text within the limit: with 255 the first read
        // asks for 255 bytes, not 4096. End of file and a failed read both end the loop, and what
        // was read until then is returned.
        const long long n = in.read(chunk, std::min(sizeof chunk, limit - text.size()));
        if (n <= 0) {
            break;
        }
        text.append(chunk, static_cast<size_t>(n));
    }
    return text;
}

}  // namespace

//======================================================================================================
// lanroom.json
//======================================================================================================
RoomSettings read_room_settings(const std::string& path) {
    RoomSettings settings;
    std::string  text = read_text_of(path, SIZE_MAX);
    PortJson     json;
    std::string  error;
    // An empty text is no fault, so it is kept apart from a broken one. A text such as "[1]"
    // parses without an error but is no object, which is why the fault needs words of its own for
    // that case.
    if (text.empty() || !json_parse(std::string_view(text), json, &error) || json.kind != kJsonObject) {
        if (!text.empty()) {
            settings.fault = error.empty() ? std::string("it holds no object") : error;
        }
        // Lookups after a failed read still get an object, in which each member is missing and so
        // takes its default. The text keeps its initial "{}" to match.
        json_parse("{}", settings.json);
        return settings;
    }
    settings.json = std::move(json);
    settings.text = std::move(text);
    return settings;
}

bool write_room_settings(const RoomSettings& settings, const std::string& path) {
    // The text goes out as it stands and the parsed object is not consulted: a setting changed in
    // the object alone would not reach the file.
    if (plat::write_file_atomic(path, settings.text)) {
        return true;
    }
    log_printf(kRoomLog, "the room's settings could not be written to %s", path.c_str());
    return false;
}

std::string room_setting_text(const RoomSettings& settings, std::string_view key, std::string_view fallback) {
    return json_string_or(json_member(settings.json, key), fallback);
}

bool room_asks_password(const RoomSettings& settings) {
    const PortJson& value = json_member(settings.json, "password");
    // Anything but the boolean counts as asking: a missing member, null, 0 or the text "false"
    // leaves the password on.
    return !(value.kind == kJsonBool && !value.flag);
}

bool room_offers_files(const RoomSettings& settings) {
    const PortJson& value = json_member(settings.json, "browserFiles");
    return !(value.kind == kJsonString && value.text == "Never");
}

//======================================================================================================
// lan_room.json
//======================================================================================================
std::string room_claim_text(uint32_t pid, std::string_view key) {
    // The key goes through json_quote, so a quote or backslash in it cannot break the object.
    // Process 42 with the key ab gives {"pid":42,"key":"ab"}.
    return "{\"pid\":" + std::to_string(pid) + ",\"key\":" + json_quote(key) + "}\n";
}

bool write_room_claim(const std::string& path, uint32_t pid, std::string_view key) {
    if (key.empty()) {
        return false;
    }
    return plat::write_private_file_atomic(path, room_claim_text(pid, key));
}

bool remove_room_claim(const std::string& path, uint32_t pid, std::string_view key) {
    if (key.empty()) {
        return false;
    }
    PortJson          claim;
    // A claim has to fit in 255 bytes. A longer one is cut inside its object, does not parse and
    // stays where it is.
    const std::string text = read_text_of(path, 255);
    if (!json_parse(std::string_view(text), claim)) {
        return false;
    }
    const PortJson& owner = json_member(claim, "pid");
    // Another room may have put its own claim at this path since, and that one must stay. A double
    // holds each 32-bit number exactly, so comparing with == is exact here.
    if (owner.kind != kJsonNumber || owner.number != static_cast<double>(pid)) {
        return false;
    }
    return plat::remove_file(path);
}

//======================================================================================================
// Served files
//======================================================================================================
void serve_room_fonts() {
    struct Font {
        const char*          path;
        const unsigned char* begin;
        const unsigned char* end;
    };
    // The wide face is the bold one, as on the front end's own screens.
    const Font fonts[] = {
        {"/fonts/saira.ttf", vantrell_font_text, vantrell_font_text_end},
        {"/fonts/saira-semibold.ttf", vantrell_font_bold, vantrell_font_bold_end},
        {"/fonts/michroma.ttf", vantrell_font_bold, vantrell_font_bold_end},
    };
    for (const Font& font : fonts) {
        // The end pointer is one past the last byte, so equal pointers mean a font without bytes,
        // and its path is then not published.
        if (font.end > font.begin) {
            web_publish_bytes(font.path, "font/ttf", std::vector<uint8_t>(font.begin, font.end));
        }
    }
}

std::string room_game_folder(std::string_view game) {
    const size_t at = game.find_last_of("\\/");
    // The separator stays on the folder, so a file name can be appended directly:
    // "D:\games\run.exe" gives "D:\games\". Without one the result is empty, which
    // serve_game_files takes as nothing to offer.
    return at == std::string_view::npos ? std::string() : std::string(game.substr(0, at + 1));
}

void serve_game_files(const RoomSettings& settings, std::string_view game) {
    static constexpr const char* kNames[] = {"Local.dll", "MarrDat.mpq", "AshnDat.mpq", "ridov_or.oza"};
    const std::string            folder   = room_game_folder(game);
    const bool                   offered  = room_offers_files(settings) && !folder.empty();
    // The same paths are visited whether offered or not, so a call after the setting became
    // "Never" takes back what an earlier call put up.
    for (const char* name : kNames) {
        const std::string path = std::string("/files/") + name;
        web_publish_file(path, "application/octet-stream", offered ? folder + name : std::string());
    }
    web_publish_bytes("/files/files.json", "application/json",
                      offered ? std::vector<uint8_t>{'[', ']'} : std::vector<uint8_t>{});
}

//======================================================================================================
// Child copies
//======================================================================================================
std::string room_child_settings_text(const std::string& mods, const std::string& mod) {
    // Two objects are opened here and closed by the return. Mods folder m with mod x gives
    // {"vantrell":{"modsFolder":"m","mod":"x"}}; without a mod the member is left out, not written
    // empty.
    std::string text = "{\"vantrell\":{\"modsFolder\":" + json_quote(mods);
    if (!mod.empty()) {
        text += ",\"mod\":" + json_quote(mod);
    }
    return text + "}}\n";
}

bool room_write_child_settings(const std::string& child_folder, const std::string& mods,
                               const std::string& mod) {
    const std::string path = plat::with_trailing_separator(child_folder) + "settings.json";
    // A file that opens is kept as it is, even when the mods folder or mod passed now differs from
    // what it says.
    if (plat::InputFile(path).is_open()) {
        return true;
    }
    std::string error;
    // The folder must exist before the file can be written into it, and the || skips the write
    // when that fails. A mod name is cut after 259 bytes.
    if (!plat::create_directories(child_folder, &error) ||
        !plat::write_file_atomic(path, room_child_settings_text(mods, mod.substr(0, 259)), &error)) {
        log_printf(kRoomLog, "a child's mods could not be written to %s", path.c_str());
        return false;
    }
    return true;
}

std::vector<std::string> room_child_environment(const std::vector<std::string>& room_environment) {
    // Each name is matched whole, so a longer name needs an entry of its own beside the shorter
    // one it starts with.
    static constexpr std::string_view kLeftOut[] = {
        "VANTRELL_FRONT_OPEN",    "VANTRELL_FRONT_MAP",         "VANTRELL_FRONT_SNAP",
        "VANTRELL_FRONT_SNAP_AT", "VANTRELL_FRONT_SNAP_SCREEN", "VANTRELL_FRONT_SETTINGS",
        "VANTRELL_LAN_KEY",
    };
    // Set here, so they are left out of what is copied and then added once.
    static constexpr std::string_view kSet[][2] = {
        {"VANTRELL_WINDOW", "hidden"},
        {"SDL_AUDIO_DRIVER", "dummy"},
        {"SDL_AUDIODRIVER", "dummy"},  // the name SDL2 reads
    };
    std::vector<std::string> out;
    for (const std::string& entry : room_environment) {
        // Dropping the names of kSet as well keeps them from standing twice in the result, where
        // it would be up to the reader which entry counts. A room started with
        // SDL_AUDIODRIVER=alsa loses that entry here and gets SDL_AUDIODRIVER=dummy below.
        const bool dropped = std::any_of(std::begin(kLeftOut), std::end(kLeftOut),
                                         [&](std::string_view name) { return entry_names(entry, name); }) ||
                             std::any_of(std::begin(kSet), std::end(kSet),
                                         [&](const auto& pair) { return entry_names(entry, pair[0]); });
        if (!dropped) {
            out.push_back(entry);
        }
    }
    for (const auto& pair : kSet) {
        out.push_back(std::string(pair[0]) + "=" + std::string(pair[1]));
    }
    return out;
}

//======================================================================================================
// Passwords
//======================================================================================================
const std::vector<std::string_view>& room_password_words() {
    // Built on the first call and kept. The views point at string literals, so they stay valid for
    // the whole run.
    static const std::vector<std::string_view> kWords = {
        "amber",  "basalt",  "cinder", "dapple", "ember",   "falcon", "garnet", "harbor", "indigo", "juniper",
        "kettle", "lantern", "meadow", "nickel", "orchard", "pebble", "quartz", "ripple", "saddle", "thistle",
    };
    return kWords;
}

std::string room_make_password(std::mt19937& random) {
    const auto&                           words = room_password_words();
    // Both ends of the distribution are included, hence size() - 1: 20 words give indexes 0 to 19.
    std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
    std::uniform_int_distribution<int>    number(10, 99);
    const size_t                          first  = pick(random);
    size_t                                second = pick(random);
    // Drawing again ends because the list holds more than one word; with a single word it would
    // never end.
    while (second == first) {
        second = pick(random);
    }
    return std::string(words[first]) + "-" + std::string(words[second]) + "-" +
           std::to_string(number(random));
}
