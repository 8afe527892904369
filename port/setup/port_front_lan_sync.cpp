/*
 * Keeps the set-up screen and the room's match in step by comparing, each frame, what should be
 * said with what was said last and sending only the difference. As host, the room's seats go into
 * the set-up first, then the match text, the map picture and the seat texts go out in that order.
 * As a seated guest, the room's match is rebuilt into a set-up and mirrored, and only the own race
 * and handicap travel back. Both directions share the remembered texts in lan_match_state(), so
 * whatever resets one of them causes a new send.
 */
#include "port/setup/port_front_lan_sync.h"

#include <cstdio>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "engine/base/classic_files.h"
#include "engine/map/map_preview.h"
#include "engine/map/maphdr.h"

#include "platform/files.h"
#include "port/base/port_front_log.h"
#include "port/base/port_json.h"
#include "port/base/port_start_hooks.h"
#include "port/data/port_modes.h"
#include "port/data/port_mutators.h"
#include "port/data/port_vqm_cache.h"
#include "port/data/port_vqm_convert.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_map_preview.h"
#include "port/setup/port_front_lan_match.h"
#include "port/setup/port_front_lan_seats.h"

namespace {

constexpr uint8_t kTypeFreeForAll = 3;
constexpr int32_t kPictureSide    = 256;
// The room takes a picture in one message; a larger PNG is not sent.
constexpr size_t kPictureBytesMost = 1 << 20;
constexpr size_t kPathRoom         = 260;

// Called by the PNG writer with a run of finished bytes; appending keeps the result right however
// many runs it makes.
void append_png(void* context, void* data, int size) {
    auto*       out   = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

void send(const std::string& text) {
    lan_room_send(text);
}

int32_t own_device() {
    return lan_own_device();
}

std::string text_of(const PortJson& record, const char* name) {
    return json_string_or(json_member(record, name), "");
}

bool free_for_all(uint32_t type) {
    // Only the low byte of the game type is the type itself, so 0x00010003 counts as Free For All
    // just as 3 does.
    return static_cast<uint8_t>(type) == kTypeFreeForAll;
}

std::string mode_name(const std::string& id) {
    const PortModeManifest* mode = id.empty() ? nullptr : find_mode(id);
    return mode != nullptr ? mode->name : std::string();
}

// A name the room gives for a map file: one plain name, which cannot climb out of lan/maps/.
bool plain_map_file(const std::string& name) {
    return !name.empty() && name.find("..") == std::string::npos &&
           name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

const char* lan_race_key(int32_t race) {
    static constexpr const char* kKeys[] = {"skor", "velkar", "aurelic"};
    // The cast makes a negative race a huge index, so one test covers both ends: -1 becomes
    // 4294967295 and gives "random".
    const auto                   index   = static_cast<uint32_t>(race);
    return index < 3 ? kKeys[index] : "random";
}

const char* lan_speed_name(int32_t speed) {
    static constexpr const char* kNames[] = {"slowest", "slower", "slow",   "normal",
                                             "fast",    "faster", "fastest"};
    const auto                   index    = static_cast<uint32_t>(speed);
    return kNames[index < 7 ? index : 6];
}

// The whole match as one message, which the host also keeps as its record of what was sent. A
// setting added here is therefore compared and sent again on change without further code, but it
// must come out the same each frame while nothing changes, or the message would go out every
// frame.
std::string lan_match_text(int32_t match, const PortRoomSettings& s) {
    // The key and the mode's seed travel as signed numbers and lan_guest_setup casts them back, so
    // a seed of 4294967295 is sent as -1 and arrives unchanged.
    const int32_t key = static_cast<int32_t>(s.game_type);
    return "{\"t\":\"match\",\"match\":" + std::to_string(match) + ",\"map\":" + json_quote(s.map_path) +
           ",\"mapName\":" + json_quote(s.map_title) + ",\"players\":" + std::to_string(s.slot_count) +
           ",\"type\":" + json_quote(free_for_all(s.game_type) ? "ffa" : "melee") +
           ",\"key\":" + std::to_string(key) + ",\"speed\":" + json_quote(lan_speed_name(s.speed)) +
           ",\"speedN\":" + std::to_string(s.speed) + ",\"name\":" + json_quote(s.map_title) +
           ",\"rules\":" + json_quote(s.program_rules != 0 ? "vantrell" : "classic") +
           ",\"mutators\":" + mutators_to_json(s.mutators) + ",\"mode\":" + json_quote(s.mode_id) +
           ",\"modeName\":" + json_quote(mode_name(s.mode_id)) +
           ",\"modeSettings\":" + json_quote(s.mode_settings) +
           ",\"modeSeed\":" + std::to_string(static_cast<int32_t>(s.mode_seed)) + "}";
}

std::string lan_slot_text(int32_t match, size_t slot, const PortLobbySeat& seat) {
    return "{\"t\":\"slot\",\"match\":" + std::to_string(match) + ",\"slot\":" + std::to_string(slot) +
           ",\"owner\":" + json_quote(seat.kind) + ",\"race\":" + json_quote(lan_race_key(seat.race)) +
           ",\"handicap\":" + std::to_string(seat.handicap) + "}";
}

std::string lan_slot_open_text(int32_t match, size_t slot) {
    return "{\"t\":\"slot\",\"match\":" + std::to_string(match) + ",\"slot\":" + std::to_string(slot) +
           ",\"owner\":\"open\"}";
}

std::string lan_sit_text(int32_t match, size_t slot) {
    return "{\"t\":\"sit\",\"match\":" + std::to_string(match) + ",\"slot\":" + std::to_string(slot) + "}";
}

// Names neither match nor slot, unlike the slot and sit texts; lan_handicap_text does the same.
std::string lan_race_text(const std::string& key) {
    return "{\"t\":\"race\",\"race\":" + json_quote(key) + "}";
}

std::string lan_handicap_text(int32_t handicap) {
    return "{\"t\":\"handicap\",\"handicap\":" + std::to_string(handicap) + "}";
}

// Runs once a frame while this device hosts the shown match. The numbered steps depend on their
// order: a new match text empties the seat memory that the later steps compare against.
void lan_sync_match_as_host() {
    LanMatchState& state  = lan_match_state();
    const int32_t  number = lan_screen().shownMatch;
    // 1. - 2.
    const PortJson* match = lan_find_match(number);
    if (match == nullptr) {
        return;
    }
    // The room's seats go in before the settings are read back, so that the comparison below
    // starts from who sits in the match now.
    skirmish_sync_room_seats(lan_match_seats(*match));
    // 3. a started or ended match is never changed
    PortRoomSettings setup;
    if (!skirmish_room_settings(&setup) || text_of(*match, "state") != "lobby") {
        return;
    }
    // 4.
    if (std::string text = lan_match_text(number, setup); text != state.lastMatchText) {
        send(text);
        state.lastMatchText = std::move(text);
        // Forgetting the seat texts makes every slot not held by another person be told again
        // under the new settings. The own seat is then only sat in again, without being opened
        // first, because state.seated still holds.
        state.lastSeatTexts.clear();
    }
    // 5. The key is remembered before the picture is made, so that a map that cannot be pictured is not
    // read again every frame.
    if (std::string key = std::to_string(number) + "|" + setup.map_path; key != state.lastPictureKey) {
        state.lastPictureKey = std::move(key);
        std::vector<uint8_t> png;
        std::string          starts;
        if (lan_map_picture(setup.map_path, &png, &starts)) {
            // The limit is measured before the base64 step, which makes the text a third longer:
            // 1048576 bytes become 1398104 characters.
            if (png.size() > kPictureBytesMost) {
                front_log("lan: the map picture of %s is %zu bytes, over 1 MiB; it is not sent",
                          setup.map_path.c_str(), png.size());
            } else {
                send("{\"t\":\"mappic\",\"match\":" + std::to_string(number) +
                     ",\"map\":" + json_quote(setup.map_path) + ",\"png\":\"" +
                     base64_encode(png.data(), png.size()) + "\",\"starts\":[" + starts + "]}");
            }
        }
    }
    // 6. - 7.
    state.lastSeatTexts.resize(setup.seats.size());
    bool own_seat = false;
    for (const PortLobbySeat& seat : setup.seats) {
        own_seat = own_seat || seat.is_you;
    }
    if (!own_seat && state.seated) {
        send("{\"t\":\"stand\"}");
        state.seated = false;
        // Without this, sitting down again in the same slot would find "you" there and send
        // nothing.
        for (std::string& text : state.lastSeatTexts) {
            if (text == "you") {
                text.clear();
            }
        }
    }
    // 8.
    for (size_t i = 0; i < setup.seats.size(); ++i) {
        const PortLobbySeat& seat = setup.seats[i];
        std::string&         last = state.lastSeatTexts[i];
        // The own race and handicap are compared before the "you" test, so a change is sent even
        // while the person stays in the same slot.
        if (seat.is_you) {
            if (const char* key = lan_race_key(seat.race); state.lastRace != key) {
                state.lastRace = key;
                send(lan_race_text(key));
            }
            if (seat.handicap != state.lastHandicap) {
                state.lastHandicap = seat.handicap;
                send(lan_handicap_text(seat.handicap));
            }
            if (last == "you") {
                continue;
            }
            // The slot is opened before sitting down if the room was last told something else
            // about it, say a computer, or if this device has no seat yet. Moving from slot 0 to a
            // computer's slot 2 sends slot 0's new text, then opens slot 2, then sits there.
            if (!last.empty() || !state.seated) {
                send(lan_slot_open_text(number, i));
            }
            // A marker rather than a message text; no slot text equals it, so leaving the slot to
            // a computer or opening it is noticed as a change.
            last         = "you";
            state.seated = true;
            send(lan_sit_text(number, i));
        } else if (seat.kind != "player") {
            // Seats held by other people never get here: the room decides those, and their
            // remembered text stays as it was.
            if (std::string text = lan_slot_text(number, i, seat); text != last) {
                send(text);
                last = std::move(text);
            }
        }
    }
}

// Builds the set-up in a local and hands it over at the end, so *out is untouched when false comes
// back. Only a match without a map, or a null out, fails; a refused file name still gives a
// set-up, with an empty map path.
bool lan_guest_setup(const PortJson& match, PortRoomSettings* out) {
    const std::string map = text_of(match, "map");
    if (map.empty() || out == nullptr) {
        return false;
    }
    PortRoomSettings  setup;
    const std::string file = text_of(match, "mapFile");
    if (plain_map_file(file)) {
        // The room sends its map file with the launch; until it is here, the same name among this copy's
        // own maps stands in, so that the seat's race and handicap can be set before the launch.
        const std::string sent             = get_data_folder() + "lan/maps/" + file;
        const std::string own              = "maps\\" + file;
        char              found[kPathRoom] = {};
        setup.map_path =
            !plat::file_exists(sent) && resolve_map_path(own.c_str(), found, sizeof found) ? own : sent;
    } else if (LanMatchState& state = lan_match_state(); state.refusedMapFile != file) {
        // Remembering the name keeps the log to one line per refused name instead of one per
        // frame.
        state.refusedMapFile = file;
        front_log("lan: the room's map file \"%s\" is not a plain file name; no map is shown",
                  lan_shown_text(file).c_str());
    }
    setup.map_title         = text_of(match, "mapName");
    const PortJson& players = json_member(match, "mapPlayers");
    setup.slot_count        = players.kind == kJsonNumber ? json_int32_or(players, 0) : 8;
    const int32_t key       = json_int32_or(json_member(match, "key"), 0);
    // The key keeps all its bits; only the name shown beside it is chosen from the low byte.
    setup.game_type         = static_cast<uint32_t>(key);
    setup.game_type_name    = free_for_all(setup.game_type) ? "Free For All" : "Melee";
    setup.speed             = json_int32_or(json_member(match, "speedN"), 6);
    setup.program_rules     = text_of(match, "rules") == "vantrell" ? 1 : 0;
    setup.mutators          = mutators_from_json(json_member(match, "mutators"));
    setup.mode_id           = text_of(match, "mode");
    setup.mode_settings     = text_of(match, "modeSettings");
    setup.mode_seed         = static_cast<uint32_t>(json_int32_or(json_member(match, "modeSeed"), 0));
    setup.seats             = lan_match_seats(match);
    *out                    = std::move(setup);
    return true;
}

// Runs once a frame for a guest. The device record names the match, so a device the room does not
// list, or one whose match cannot be found, leaves the set-up as it is.
void lan_sync_match_as_seat() {
    LanMatchState& state = lan_match_state();
    // 1.
    const PortJson* device = lan_find_device(own_device());
    const PortJson* match =
        device != nullptr ? lan_find_match(json_int32_or(json_member(*device, "match"), 0)) : nullptr;
    PortRoomSettings setup;
    if (match == nullptr || !lan_guest_setup(*match, &setup)) {
        return;
    }
    // 2. - 3.
    skirmish_mirror_room(setup);
    // 4. The room echoes an accepted change through the device; until then the remembered value keeps the
    // change from being sent again every frame.
    PortRoomSettings shown;
    if (!skirmish_room_settings(&shown)) {
        return;
    }
    const std::string room_race     = text_of(*device, "race");
    const int32_t     room_handicap = json_int32_or(json_member(*device, "handicap"), 100);
    for (const PortLobbySeat& seat : shown.seats) {
        if (!seat.is_you) {
            continue;
        }
        // Sent only if the race differs from both the room's and the last one sent. With the room
        // at "skor" and the seat changed to "velkar", the first frame sends and the next is quiet,
        // although the room may still say "skor".
        if (const char* key = lan_race_key(seat.race); key != room_race && key != state.lastRace) {
            state.lastRace = key;
            send(lan_race_text(key));
        }
        if (seat.handicap != room_handicap && seat.handicap != state.lastHandicap) {
            state.lastHandicap = seat.handicap;
            send(lan_handicap_text(seat.handicap));
        }
    }
}

bool lan_map_picture(const std::string& path, std::vector<uint8_t>* png, std::string* starts) {
    // 1. a map of the program's own format is pictured from its compiled classic map
    char resolved[kPathRoom] = {};
    if (!resolve_map_path(path.c_str(), resolved, sizeof resolved)) {
        return false;
    }
    std::string read_path = resolved;
    // If the compile fails, the path stays that of the map itself and the read below decides.
    if (char compiled[kPathRoom] = {};
        is_vqm_path(resolved) && vqm_compile_cached(resolved, compiled, sizeof compiled)) {
        read_path = compiled;
    }
    // 2. beside the map the set-up screen has open, which stays open
    uint32_t size  = 0;
    uint8_t* bytes = read_scenario_chk_beside(read_path.c_str(), &size);
    if (bytes == nullptr) {
        return false;
    }
    // 3. - 5.
    const PortMapPreview preview = map_preview_from_chk(bytes, size);
    std::vector<uint8_t> pixels;
    int32_t              w = 0, h = 0;
    const bool           made = map_thumbnail_from_chk(bytes, size, kPictureSide, &pixels, &w, &h);
    // The thumbnail and the preview are both made by now, so the bytes are freed here, ahead of
    // the early return, and no path leaks them.
    free_scenario_chk(bytes);
    // 6.
    if (!made || preview.width <= 0 || preview.height <= 0) {
        return false;
    }
    // Cleared only once the map is known to be usable, which keeps the caller's old values on the
    // failures above.
    starts->clear();
    png->clear();
    for (const PortMapStart& start : preview.starts) {
        char entry[64];
        // A tile is 32 pixels wide, so on a map 128 tiles wide a start at x 1024 is 1024 / 4096 =
        // 0.2500. The factor is a double to keep the division from being cut to a whole number.
        std::snprintf(entry, sizeof entry, "%s[%d,%.4f,%.4f]", starts->empty() ? "" : ",", start.owner,
                      start.x / (preview.width * 32.0), start.y / (preview.height * 32.0));
        *starts += entry;
    }
    // Four bytes a pixel, hence rows of w * 4 bytes. A failed write may leave part of a file,
    // which is dropped so that an empty vector means failure.
    if (stbi_write_png_to_func(&append_png, png, w, h, 4, pixels.data(), w * 4) == 0) {
        png->clear();
    }
    return !png->empty();
}
