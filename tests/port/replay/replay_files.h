// Replay files of a test's own making, written by the program's replay writer: a header with the fields a
// list shows, the classic or the own form (the own form with its extension block: a rules record, state
// checks and the records of slots past 12), and a write time set by hand, so that a folder of them sorts
// and reads as the test says.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/program_state.h"
#include "platform/little_endian.h"
#include "port/formats/port_state_record.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_extension.h"

namespace replay_files {

using Bytes = std::vector<uint8_t>;

struct Player {
    std::string name{};
    uint8_t     race  = 0;
    uint8_t     kind  = 2;  // 1 computer, 2 human
    uint8_t     force = 0;
    uint32_t    slot  = 0;
};

struct Replay {
    bool                own        = false;
    bool                expansion  = false;
    uint32_t            frames     = 1000;
    uint16_t            mission    = 0;
    uint16_t            map_width  = 128;
    uint16_t            map_height = 96;
    uint8_t             speed      = 6;
    uint8_t             game_type  = 2;
    uint16_t            tileset    = 0;
    std::string         title      = "Ridge";
    std::vector<Player> players{};
    std::vector<Player> extended{};  // own form: the records of slots 12 and up
    // Own form: the rules record (the one this build writes when empty), none at all, the state checks.
    Bytes    rules{};
    bool     no_rules     = false;
    uint32_t state_checks = 0;
    // The map's scenario block: a preview made from it reads the game's data, which not every test has.
    Bytes map{'M', 'A', 'P', '!'};
};

inline void put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

inline Bytes chunk(uint32_t tag, const Bytes& payload, uint32_t count, uint32_t element) {
    FILE* f = std::tmpfile();
    write_extension_chunk(f, tag, 1, payload.empty() ? nullptr : payload.data(), count, element);
    Bytes out(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    const size_t read = std::fread(out.data(), 1, out.size(), f);
    std::fclose(f);
    out.resize(read);
    return out;
}

inline void put_record(uint8_t* at, const Player& p) {
    plat::write_le32(at, p.slot);
    plat::write_le32(at + 4, 0xFFFFFFFFu);
    at[8]  = p.kind;
    at[9]  = p.race;
    at[10] = p.force;
    std::memcpy(at + 11, p.name.data(), std::min<size_t>(p.name.size(), 24));
}

// The rules record this build writes, of the data set this run has open.
inline Bytes own_rules() {
    Bytes record(kRuleRecordSize);
    build_rule_record(record.data());
    return record;
}

inline Bytes extension_block(const Replay& r) {
    Bytes out = {'V', 'A', 'N', 'T', 'R', 'E', 'L', 'L'};
    put32(out, kExtensionVersion);
    auto add = [&](const Bytes& c) { out.insert(out.end(), c.begin(), c.end()); };
    if (!r.no_rules) {
        const Bytes record = r.rules.empty() ? own_rules() : r.rules;
        add(chunk(chunk_tag("RULE"), record, 1, static_cast<uint32_t>(record.size())));
    }
    if (!r.extended.empty()) {
        Bytes slots(r.extended.size() * 36, 0);
        for (size_t i = 0; i < r.extended.size(); ++i) {
            put_record(slots.data() + i * 36, r.extended[i]);
        }
        add(chunk(chunk_tag("SLOT"), slots, static_cast<uint32_t>(r.extended.size()), 36));
    }
    if (r.state_checks != 0) {
        add(chunk(chunk_tag("SYNC"), Bytes(size_t(r.state_checks) * sizeof(PortStateHash), 0), r.state_checks,
                  sizeof(PortStateHash)));
    }
    return out;
}

// write: the replay at the path; true when the writer wrote it.
inline bool write(const std::string& path, const Replay& r) {
    ReplayHeader header{};
    uint8_t*     h = reinterpret_cast<uint8_t*>(&header);
    h[0]           = r.expansion ? 1 : 0;
    plat::write_le32(h + 1, r.frames);
    plat::write_le16(h + 5, r.mission);
    plat::write_le16(h + 52, r.map_width);
    plat::write_le16(h + 54, r.map_height);
    h[58] = r.speed;
    h[60] = r.game_type;
    plat::write_le16(h + 68, r.tileset);
    h[kReplayMarkOffset] = 1;
    std::memcpy(h + 97, r.title.data(), std::min<size_t>(r.title.size(), 31));
    for (size_t i = 0; i < r.players.size() && i < 12; ++i) {
        put_record(h + 161 + i * 36, r.players[i]);
    }
    const Bytes block = r.own ? extension_block(r) : Bytes();
    return write_replay_from_parts(
               path.c_str(), r.own ? kReplayMagicOwn : kReplayMagicClassic, header, nullptr, 0,
               r.map.empty() ? nullptr : r.map.data(), static_cast<uint32_t>(r.map.size()),
               block.empty() ? nullptr : block.data(), static_cast<uint32_t>(block.size())) == 1;
}

// set_write_time: the file's last write at whole seconds since 1970 (a link's target, as the walk sees it).
inline bool set_write_time(const std::string& path, int64_t seconds) {
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// A file that is no replay at all, with a name the walk takes.
inline bool write_junk(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fputs("not a replay at all", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

}  // namespace replay_files
