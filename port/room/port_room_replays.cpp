/*
 * Turns what a match's feed has gathered into a replay file and records its path on the match. The
 * feed's beginning gives the magic, header, map and extension; its end, when it can be read,
 * replaces the header and extension; the commands are taken from the feed as they are. The file
 * goes under the data folder, in a folder named after the room, and is itself named after the
 * match and the local minute.
 */
#include "port/room/port_room_replays.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "platform/files.h"
#include "port/base/port_lan_logs.h"
#include "port/base/port_start_hooks.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_seat_feed.h"
#include "port/replay/port_replay.h"
#include "port/room/port_room.h"
#include "port/room/port_room_feed.h"
#include "port/room/port_room_matches.h"

namespace {

struct ReplayBlobs {
    uint32_t             magic = 0;
    std::vector<uint8_t> header, map, extension;
};

bool read_beginning(const std::vector<uint8_t>& bytes, ReplayBlobs& out) {
    PortLanReader r(bytes);
    out.magic     = r.u32();
    out.header    = payload_get_blob(r);
    out.map       = payload_get_blob(r);
    out.extension = payload_get_blob(r);
    // The reads above are checked only here, once for all. The header's size must match exactly
    // because write_room_replay copies that many bytes into a ReplayHeader; an empty extension is
    // accepted.
    return !r.overflow() && out.header.size() == sizeof(ReplayHeader) && !out.map.empty();
}

// The end's final header and extension, when it reads whole and its header is a header.
bool read_end(const std::vector<uint8_t>& bytes, ReplayBlobs& out) {
    PortLanReader r(bytes);
    r.u32();
    std::vector<uint8_t> header    = payload_get_blob(r);
    std::vector<uint8_t> extension = payload_get_blob(r);
    // The caller must pass in the beginning's parts, as their header gives the size to match.
    // Until this test is passed, nothing in them changes.
    if (r.overflow() || header.size() != out.header.size()) {
        return false;
    }
    out.header    = std::move(header);
    out.extension = std::move(extension);
    return true;
}

std::string minute_now() {
    const std::time_t now = std::time(nullptr);
    std::tm           local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H.%M", &local);
    return text;
}

}  // namespace

std::string sanitize_file_name(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast keeps the bytes of non-ASCII UTF-8 letters, negative where char is signed, from
        // counting as control characters. "2v2: a/b" becomes "2v2- a-b".
        if (static_cast<unsigned char>(c) < 32 || std::strchr("\\/:*?\"<>|", c) != nullptr) {
            c = '-';
        }
    }
    return out;
}

std::string room_replay_folder_name(std::string_view room_name) {
    const std::string name = sanitize_file_name(room_name);
    // An empty name, or one of only dots and spaces, becomes "Room"; ".." would otherwise name the
    // parent folder.
    return name.find_first_not_of(". ") == std::string::npos ? std::string("Room") : name;
}

void write_room_replay(PortRoomMatch& match, const PortRoomFeed& feed) {
    ReplayBlobs parts;
    if (!read_beginning(feed.beginning, parts)) {
        return;
    }
    if (!feed.end.empty()) {
        ReplayBlobs final = parts;
        if (read_end(feed.end, final)) {
            parts = std::move(final);
        }
    }
    // A feed that has not ended counts up to the last frame it reached. This number replaces the
    // count in whichever header was kept.
    const uint32_t frames = feed.ended ? feed.end_frame : feed.frame_reached;
    ReplayHeader   header{};
    std::memcpy(&header, parts.header.data(), sizeof header);
    header.frame_count = frames;

    const std::string folder =
        get_data_folder() + "maps/replays/" + room_replay_folder_name(the_room().name) + "/";
    plat::create_directories(folder);
    // A second match of the same name ending in the same minute gets a file of its own.
    const std::string stem = sanitize_file_name(match.name) + " " + minute_now();
    std::string       path = folder + stem + ".rep";
    // The first free name is taken: after "x.rep" come "x (2).rep" and "x (3).rep".
    for (int n = 2; plat::path_exists(path); ++n) {
        path = folder + stem + " (" + std::to_string(n) + ").rep";
    }
    // Only the program's own form has an extension block after the map; a classic file ends there.
    const std::vector<uint8_t>& extension =
        parts.magic == kFeedMagicOwn ? parts.extension : std::vector<uint8_t>{};
    const bool written =
        write_replay_from_parts(path.c_str(), parts.magic, header, feed.commands.data(),
                                static_cast<uint32_t>(feed.commands.size()), parts.map.data(),
                                static_cast<uint32_t>(parts.map.size()), extension.data(),
                                static_cast<uint32_t>(extension.size())) == 1;
    if (!written) {
        log_printf(kRoomLog, "match %u: its replay could not be written to %s", match.number, path.c_str());
        return;
    }
    // Set only after a successful write, so a failed one leaves the match's path as it was.
    match.replay_path  = path;
    the_room().changed = true;
    log_printf(kRoomLog, "match %u: its replay is %s (%u frames)", match.number, path.c_str(), frames);
}
