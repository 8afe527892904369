/*
 * Appends one text line per started network game to a log, and later reads that log back to write
 * totals per protocol as JSON. The writing path maps a provider code to a table index and writes
 * the name at that index; the counting path maps the name at the start of each line back to the
 * same index. Three parallel tables share that index, and entry 0 stands for no known protocol.
 * Both paths get an empty folder name when there is nowhere to write, and then return false
 * without touching the disk.
 */
#include "net/NetGamesLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/program_state.h"
#include "platform/files.h"
#include "port/base/port_survey_folder.h"
#include "port/base/port_survey_product.h"
#include "svc/svc_unit_parts.h"

namespace {

constexpr const char* kLogName  = "GameCreationLog.bin";
constexpr const char* kJsonName = "Protocol.json";
// Both lines start with slashes, so they match no protocol name and the count passes over them.
constexpr const char* kLogHead =
    "//Log of all the network games played in order to determine what protocols\n"
    "//are no longer being used by the community.\n";
// The classic reader took a line in a 4,096-byte buffer: a longer line is read as several.
constexpr size_t kLineRoom = 4095;
// The classic path buffer.
constexpr size_t kPathRoom = 4095;

// These names are part of the log's format: changing one makes entries already logged under it
// stop counting. None contains a space, because the count skips the name as a single word before
// it reads the time.
const char* const kProtocolNames[kNetGameProtocols] = {
    "Unknown", "Cindergate", "IPX", "Modem", "DirectCableConnection", "UDP"};
const char* const kProtocolKeys[kNetGameProtocols] = {"",   "ZOLO", "IPX", "MODEM", "DIRECTCABLECONNECTION",
                                                      "UDP"};

// The array of five takes exactly four characters and the NUL. Each goes through uint8_t first so
// that a negative char can't spread its sign into the higher bytes. "IPXN" gives 0x4950584E.
constexpr uint32_t pack(const char (&code)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8 | static_cast<uint8_t>(code[3]);
}
constexpr uint32_t kProviderCodes[kNetGameProtocols] = {
    0, pack("ZOLO"), pack("IPXN"), pack("MODM"), pack("SCBL"), pack("UDPN")};

}  // namespace

const char* const* network_game_protocol_names() {
    return kProtocolNames;
}

int network_game_protocol_of(uint32_t provider_code) {
    for (int i = 1; i < kNetGameProtocols; ++i) {
        if (kProviderCodes[i] == provider_code) {
            return i;
        }
    }
    return 0;
}

// Compares at most length characters, so a shorter length accepts an abbreviation: "I" with length
// 1 gives 2, the index of "IPX".
int protocol_index(const char* line, size_t length) {
    const char* const* names = network_game_protocol_names();
    if (line == nullptr || length == 0 || names == nullptr) {
        return 0;
    }
    for (int i = 0; i < 6; ++i) {
        const size_t n = std::min(length, std::strlen(names[i]));
        if (std::strncmp(line, names[i], n) == 0) {
            return i;
        }
    }
    return 0;
}

std::string network_games_folder(const char* product) {
    const char* survey = survey_folder();
    if (survey == nullptr || product == nullptr || *product == 0) {
        return std::string();
    }
    return plat::join_path(plat::join_path(survey, product), "Game");
}

bool log_network_game_at(const std::string& folder, uint32_t provider_code, const std::tm& utc) {
    if (folder.empty()) {
        return false;
    }
    const std::string path = plat::join_path(folder, kLogName);
    // The length is tested first, so a path that is too long creates no folder.
    if (path.size() > kPathRoom || !plat::create_directories(folder)) {
        return false;
    }
    std::vector<uint8_t> old;
    const bool           existed = plat::file_exists(path);
    if (existed && !plat::read_file(path, old)) {
        // A log that exists but cannot be read is kept as it is, never replaced by a shorter one.
        return false;
    }
    std::string text(old.begin(), old.end());
    // Only a missing log gets the heading; an existing empty one doesn't.
    if (!existed) {
        text += kLogHead;
    }
    text += kProtocolNames[network_game_protocol_of(provider_code)];
    text += ' ';
    text += iso_time_text(utc);
    text += '\n';
    return plat::write_file_atomic(path, text);
}

bool log_network_game(uint32_t provider_code) {
    std::tm now{};
    if (!survey_utc_now(&now)) {
        return false;
    }
    return log_network_game_at(network_games_folder(expansion_mode != 0 ? "MEXP" : "MARR"), provider_code,
                               now);
}

bool count_network_games_in(const std::string& folder, const std::tm& process_start) {
    if (folder.empty()) {
        return false;
    }
    uint32_t             total[kNetGameProtocols]   = {};
    uint32_t             monthly[kNetGameProtocols] = {};
    std::vector<uint8_t> bytes;
    const std::string    log = plat::join_path(folder, kLogName);
    if (plat::file_exists(log) && plat::read_file(log, bytes)) {
        size_t at = 0;
        while (at < bytes.size()) {
            size_t end = at;
            // A line of 5,000 bytes gives pieces of 4,095 and 905, and the second is matched
            // against the names from its own first byte.
            while (end < bytes.size() && end - at < kLineRoom && bytes[end] != '\n') {
                ++end;
            }
            const std::string line(reinterpret_cast<const char*>(bytes.data()) + at, end - at);
            at          = end < bytes.size() && bytes[end] == '\n' ? end + 1 : end;
            // The length passed exceeds every name, so a whole name must match; the string's NUL
            // stops the comparison on a short line.
            const int i = protocol_index(line.c_str(), kLineRoom + 1);
            if (i == 0) {
                continue;
            }
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
            if (std::sscanf(line.c_str(), "%*s %4i-%2i-%2iT%2i:%2i:%2i%*s", &year, &month, &day, &hour,
                            &minute, &second) != 6) {
                continue;
            }
            ++total[i];
            // tm_mon counts from 0, so a start in March holds 2 and matches month 3.
            if (month == process_start.tm_mon + 1) {
                ++monthly[i];
            }
        }
    }
    if (!plat::create_directories(folder)) {
        return false;
    }
    std::string json = "{\n";
    for (int i = 1; i < kNetGameProtocols; ++i) {
        // The longest key has 21 characters; with two ten-digit counts the text takes 98 bytes and
        // its NUL.
        char line[128];
        std::snprintf(line, sizeof line, "\t\"total%sGames\": %u,\n\t\"monthly%sGames\": %u,\n",
                      kProtocolKeys[i], total[i], kProtocolKeys[i], monthly[i]);
        json += line;
    }
    json += "}\n";
    return plat::write_file_atomic(plat::join_path(folder, kJsonName), json);
}

bool count_network_games() {
    std::tm start{};
    if (!process_start_time(&start)) {
        return false;
    }
    return count_network_games_in(network_games_folder(survey_product_code().c_str()), start);
}
