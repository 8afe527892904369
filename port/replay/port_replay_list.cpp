/*
 * Finds replay files under a folder, fills an entry for each from its header and turns entries
 * into the texts a replay list shows. replays_scan_folder sets just paths, names and file times;
 * replay_entry_read then opens a file and fills in the rest. Sorting needs only the scan's fields,
 * while replay_verdict and replay_plays depend on what reading left in the entry. Times are held
 * as 100 ns counts from 1601, so file times and the current time go through the same conversion
 * before they are compared.
 */
#include "port/replay/port_replay_list.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "engine/game/game_loop.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "port/base/port_cp949.h"
#include "port/base/port_string.h"
#include "port/base/port_translation.h"
#include "port/replay/port_replay_extension.h"

namespace {

// The header's fields, by their byte offsets in the 633-byte record.
constexpr size_t kExpansionAt = 0;
// Fields are packed without padding, so this four-byte count begins at an odd offset; multi-byte
// fields are therefore read through the little-endian helpers, not by casting a pointer.
constexpr size_t kFramesAt    = 1;
constexpr size_t kMissionAt   = 5;
constexpr size_t kMapWidthAt  = 52;
constexpr size_t kMapHeightAt = 54;
constexpr size_t kSpeedAt     = 58;
constexpr size_t kGameTypeAt  = 60;
constexpr size_t kTilesetAt   = 68;
constexpr size_t kTitleAt     = 97;
constexpr size_t kTitleSize   = 32;
// Twelve records of 36 bytes from here end at 161 + 432 = 593, inside the 633-byte header.
constexpr size_t kPlayersAt   = 161;
// One player record: slot id, network id, kind, race, force, name.
constexpr size_t kRecordSize    = 36;
constexpr size_t kRecordKindAt  = 8;
constexpr size_t kRecordRaceAt  = 9;
constexpr size_t kRecordForceAt = 10;
constexpr size_t kRecordNameAt  = 11;
// The name takes the rest of the record: 11 + 25 = 36.
constexpr size_t kRecordNameMax = 25;

// File times count 100 ns from 1601; the Unix epoch lies this many seconds later.
constexpr uint64_t kEpochGapSeconds = 11644473600ULL;
constexpr uint64_t kTicksPerSecond  = 10000000ULL;

// A field filled to its last byte has no terminator, so the scan stops at most bytes. The cut is
// made on the raw bytes, before the conversion to UTF-8 can change the length.
std::string text_up_to_nul(const uint8_t* bytes, size_t most) {
    size_t n = 0;
    while (n < most && bytes[n] != 0) {
        ++n;
    }
    return cp949_to_utf8(std::string_view(reinterpret_cast<const char*>(bytes), n));
}

// Appends to out without clearing it, so classic and extended slots can be gathered by two calls
// in slot-record order. The caller guarantees count whole records behind the pointer.
void take_players(const uint8_t* records, size_t count, std::vector<PortReplayEntryPlayer>& out) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* r    = records + i * kRecordSize;
        const uint8_t  kind = r[kRecordKindAt];
        // Records of other kinds add no player, so an index in out is not a slot number.
        if (kind != 1 && kind != 2) {
            continue;
        }
        PortReplayEntryPlayer p;
        p.name              = text_up_to_nul(r + kRecordNameAt, kRecordNameMax);
        // Race bytes above 2 become -1, which race_letter shows as R.
        p.race              = r[kRecordRaceAt] > 2 ? -1 : r[kRecordRaceAt];
        p.kind              = kind;
        p.team              = r[kRecordForceAt];
        const uint32_t slot = plat::read_le32(r);
        // Slots 0 to 7 double as the colour number; slot 8 and up has none here and gets -1.
        p.colour            = slot < 8 ? static_cast<int32_t>(slot) : -1;
        out.push_back(std::move(p));
    }
}

char race_letter(int32_t race) {
    switch (race) {
        case 0:
            return 'S';
        case 1:
            return 'V';
        case 2:
            return 'A';
        default:
            return 'R';
    }
}

}  // namespace

// Walks depth first and appends to entries. Both folder and prefix are joined to names directly,
// so a non-empty one must end in a slash; prefix grows with the walk and makes the name relative
// to the starting folder.
void replays_scan_folder(const std::string& folder, const std::string& prefix, int32_t depth,
                         std::vector<PortReplayEntry>& entries) {
    // Tested on entering a folder, so these bounds stop further descent but do not cut short a
    // folder whose listing has begun.
    if (depth > kReplayScanDepthLimit || entries.size() > kReplayScanEntryLimit) {
        return;
    }
    for (const plat::DirEntry& item : plat::list_directory(folder)) {
        if (item.is_directory) {
            // A link into a folder is not walked: a loop of links, or one out of the data folder, adds
            // nothing.
            if (!item.is_link) {
                replays_scan_folder(folder + item.name + "/", prefix + item.name + "/", depth + 1, entries);
            }
            continue;
        }
        const size_t dot = item.name.rfind('.');
        // The last dot decides, in any letter case: "a.b.REP" is taken and named "a.b".
        if (dot == std::string::npos ||
            !plat::ascii_iequal(std::string_view(item.name).substr(dot), ".rep")) {
            continue;
        }
        PortReplayEntry entry;
        entry.path          = folder + item.name;
        entry.relative_name = prefix + item.name;
        entry.name          = item.name.substr(0, dot);
        entry.write_time    = file_time_from_unix_ns(item.write_time);
        entries.push_back(std::move(entry));
    }
}

// A file that cannot be read leaves the entry as the scan made it, and replay_verdict reports it
// from the readable flag.
void replay_entry_read(PortReplayEntry& entry) {
    PortReplayInfo info;
    if (!read_replay_info(entry.path.c_str(), info, nullptr)) {
        return;
    }
    entry.readable        = true;
    entry.info            = std::move(info);
    // Taken after the move, because it must point into the entry's own copy of the header and not
    // into the local that was moved from.
    const uint8_t* header = reinterpret_cast<const uint8_t*>(&entry.info.header);
    entry.expansion       = header[kExpansionAt] != 0;
    entry.frames          = plat::read_le32(header + kFramesAt);
    entry.mission         = plat::read_le16(header + kMissionAt);
    entry.map_width       = plat::read_le16(header + kMapWidthAt);
    entry.map_height      = plat::read_le16(header + kMapHeightAt);
    entry.speed           = header[kSpeedAt];
    entry.game_type       = header[kGameTypeAt];
    // The mask keeps the tileset in 0 to 7 whatever the file holds.
    entry.tileset         = plat::read_le16(header + kTilesetAt) & 7u;
    entry.map_title       = text_up_to_nul(header + kTitleAt, kTitleSize);
    entry.game_kind       = entry.mission != 0 ? translate("Campaign mission")
                                               : game_type_name(static_cast<int32_t>(entry.game_type));
    // take_players appends, so without this a second read of the same entry would list its players
    // twice.
    entry.players.clear();
    take_players(header + kPlayersAt, kClassicPlayerSlots, entry.players);
    // The own form's records of slots 12 and up, whole records only.
    take_players(entry.info.slots.data(), entry.info.slots.size() / kRecordSize, entry.players);
    // Comes last because it needs the complete player list and the game type.
    entry.matchup = replay_matchup_text(entry.players, entry.game_type);
}

// Sort order: LastReplay.rep first, then newest first. The relative name is compared, so a file of
// that name in a subfolder is sorted by time like the others. Equal entries give false both ways,
// as a sort's comparison must.
bool replay_entry_before(const PortReplayEntry& a, const PortReplayEntry& b) {
    const bool last_a = plat::ascii_iequal(a.relative_name, "LastReplay.rep");
    const bool last_b = plat::ascii_iequal(b.relative_name, "LastReplay.rep");
    if (last_a != last_b) {
        return last_a;
    }
    return a.write_time > b.write_time;
}

std::string replay_matchup_text(const std::vector<PortReplayEntryPlayer>& players, uint32_t game_type) {
    if (players.empty()) {
        return std::string();
    }
    // Outside these types each player counts as a team of one, whatever the force byte says.
    const bool team_game = game_type >= 10 && game_type <= 15;
    // The teams in the order their first players come, with their sizes.
    std::vector<std::pair<uint32_t, uint32_t>> teams;
    for (size_t i = 0; i < players.size(); ++i) {
        if (!team_game) {
            teams.emplace_back(static_cast<uint32_t>(i), 1);
            continue;
        }
        bool found = false;
        for (auto& team : teams) {
            if (team.first == players[i].team) {
                ++team.second;
                found = true;
                break;
            }
        }
        if (!found) {
            teams.emplace_back(players[i].team, 1);
        }
    }
    // Two opponents are shown by race, for example "SvA" for races 0 and 2.
    if (players.size() == 2 && teams.size() == 2) {
        return std::string{race_letter(players[0].race), 'v', race_letter(players[1].race)};
    }
    // At least one team has several players here, so sizes are shown: forces 1, 1, 2, 1, 2 give
    // "3v2".
    if (teams.size() != players.size()) {
        std::string text;
        for (const auto& team : teams) {
            text += (text.empty() ? "" : "v") + std::to_string(team.second);
        }
        return text;
    }
    return translate_format("{0} players, free for all", {std::to_string(players.size())});
}

uint64_t file_time_from_unix_ns(int64_t ns) {
    // A time before 1601 does not occur on a file; it is taken as 1601 itself.
    const int64_t ticks = ns / 100 + static_cast<int64_t>(kEpochGapSeconds * kTicksPerSecond);
    return ticks < 0 ? 0 : static_cast<uint64_t>(ticks);
}

uint64_t file_time_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return file_time_from_unix_ns(static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec);
}

std::string relative_time_text(uint64_t file_time) {
    return relative_time_text(file_time, file_time_now());
}

std::string relative_time_text(uint64_t file_time, uint64_t now) {
    // Also guards the unsigned subtraction below, which would wrap to a huge age for a file dated
    // in the future.
    if (now <= file_time) {
        return translate("just now");
    }
    // One hour is 3600 s of 10,000,000 ticks, or 36,000,000,000. Counts below are truncated: 119
    // minutes is still "an hour ago".
    const double hours = static_cast<double>(now - file_time) / 36000000000.0;
    if (hours < 1.0 / 60) {
        return translate("just now");
    }
    if (hours < 1) {
        const auto n = static_cast<int64_t>(hours * 60);
        return translate_plural("a minute ago", "{0} minutes ago", n, {std::to_string(n)});
    }
    if (hours < 24) {
        const auto n = static_cast<int64_t>(hours);
        return translate_plural("an hour ago", "{0} hours ago", n, {std::to_string(n)});
    }
    // Goes by elapsed hours, 24 up to 48, not by the calendar day.
    if (hours < 48) {
        return translate("yesterday");
    }
    // 336 hours are 14 days, so the count runs from 2 to 13; older files get a local day and
    // month.
    if (hours < 336) {
        const auto n = static_cast<int64_t>(hours / 24);
        return translate_plural("{0} day ago", "{0} days ago", n, {std::to_string(n)});
    }
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The subtraction is signed, so a time before 1970 comes out negative instead of wrapping.
    const std::time_t when = static_cast<std::time_t>(static_cast<int64_t>(file_time / kTicksPerSecond) -
                                                      int64_t(kEpochGapSeconds));
    std::tm           local{};
    if (localtime_r(&when, &local) == nullptr) {
        local         = {};
        local.tm_mday = 1;
    }
    const int month = local.tm_mon < 0 ? 0 : local.tm_mon > 11 ? 11 : local.tm_mon;
    return translate_format("{0} {1}",
                            {std::to_string(local.tm_mday), translate_in_context("month", kMonths[month])});
}

std::string replay_length_text(uint32_t frames, uint32_t speed) {
    // A speed beyond the table uses its last entry, since the header byte can hold any value.
    const auto ms =
        static_cast<uint32_t>(kClassicFrameTimeMs[speed >= kGameSpeeds ? kGameSpeeds - 1 : speed]);
    // Widened before multiplying, as a large frame count times the frame time can exceed 32 bits.
    // At 42 ms, 10000 frames give 420 seconds.
    return clock_text(uint64_t(frames) * ms / 1000);
}

// The first matching case wins, so order matters: an unreadable entry has no usable header fields,
// and a missing expansion is reported ahead of any refusal from the extension block.
PortReplayVerdict replay_verdict(const PortReplayEntry& entry, bool expansion_installed) {
    PortReplayVerdict v;
    if (!entry.readable) {
        v.kind  = kReplayUnreadable;
        v.title = translate("Unreadable");
        v.text =
            translate("Not a replay Vantrell reads: the file is damaged, or it is not a Dunmarrow replay.");
        return v;
    }
    if (entry.expansion && !expansion_installed) {
        v.kind  = kReplayCannotPlay;
        v.title = translate("Can’t play in this build");
        v.text  = translate("A Ashen Rim game, and Ashen Rim is not installed.");
        return v;
    }
    if (!entry.info.own) {
        v.kind  = kReplayPlays;
        v.title = translate("Plays in this build");
        v.text  = translate(
             "A classic replay: Vantrell plays it as the original does, command by command. It carries no "
              "state "
              "checks.");
        return v;
    }
    const PortReplayInfo& info = entry.info;
    // For an own replay, a non-empty text is the refusal left by reading its extension block.
    if (!info.text.empty()) {
        v.kind  = kReplayCannotPlay;
        v.title = translate("Can’t play in this build");
        // The cause is recognised by words in the refusal text, so rewording a refusal can move it
        // to another branch. A text with both phrases counts as a revision mismatch.
        if (info.text.find("revision") != std::string::npos) {
            v.text = translate_format(
                "Another revision of Vantrell’s simulation: recorded by {0} (simulation "
                "r{1}), and this build plays r{2}. The game would not play out as it was "
                "played.",
                {info.build_name, std::to_string(info.revision), std::to_string(kSimulationRevision)});
            v.second_text = translate_format("Needs a build of simulation r{0}: {1}.",
                                             {std::to_string(info.revision), info.build_name});
        } else if (info.text.find("game data") != std::string::npos) {
            v.text = translate(
                "Other game data: recorded with data this build’s files do not have. The game would not play "
                "out "
                "as it was played.");
        } else {
            v.text = translate_format("Recorded with {0}. The game would not play out as it was played.",
                                      {info.text});
        }
        return v;
    }
    v.kind  = kReplayPlays;
    v.title = translate("Plays in this build");
    v.text  = translate_format(
         "Simulation r{0}, {1} rules, and game data as this build has it. Its {2} state checks are compared "
          "as it "
          "plays.",
         {std::to_string(info.revision),
         info.rules_name == kOwnRulesName ? std::string("Vantrell") : translate("classic"),
          format_thousands(info.sync_count)});
    return v;
}

// The yes-or-no counterpart of replay_verdict, without building texts; a new reason not to play
// has to be added to both.
bool replay_plays(const PortReplayEntry& entry, bool expansion_installed) {
    return entry.readable && entry.info.text.empty() && (!entry.expansion || expansion_installed);
}
