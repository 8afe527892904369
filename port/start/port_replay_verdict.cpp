/*
 * Gathers one state hash per game frame in a list shared by the file's functions and, when a game
 * ends, turns it into a hashes file or a comparison with an existing one. state_hashes_frame fills
 * the list while the game runs, and finish_state_hashes uses and empties it, so it has to run
 * before the next game's frames. Its comparison then goes into replay_verdict, which weighs it
 * against the replay's own checkpoints. cut_short_verdict wraps that result when a signal ended
 * the playback.
 */
#include "port/start/port_replay_verdict.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/base/frame_counter.h"
#include "platform/files.h"
#include "port/replay/port_replay_checks.h"
#include "port/replay/port_state_hash.h"
#include "port/start/port_launch_options.h"
#include "port/start/port_run_report.h"

namespace {

// One hash per frame, in frame order from the first frame hashed: a frame played again (a replay sought
// back) keeps the hash of its last pass.
std::vector<uint64_t> run_hashes;
// Frame number of run_hashes[0], or -1 while nothing is hashed.
int64_t               first_hashed_frame = -1;

std::string format_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text past 255 characters is cut off, so strings of unbounded length, such as paths, are joined
// outside it.
std::string format_line(const char* format, ...) {
    char    text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

}  // namespace

std::string state_hashes_path() {
    return get_launch_options().state_hashes;
}

void state_hashes_frame() {
    if (state_hashes_path().empty()) {
        return;
    }
    if (first_hashed_frame < 0 || frame_counter < first_hashed_frame) {
        // A frame before the first restarts the list: a new game's first frame.
        run_hashes.clear();
        first_hashed_frame = frame_counter;
    }
    // With a first frame of 1, frame 5 goes to index 4. Seeking back to frame 3 overwrites index 2
    // and leaves the later entries until they are played again.
    const size_t at = static_cast<size_t>(frame_counter - first_hashed_frame);
    if (at >= run_hashes.size()) {
        // Frames jumped over are filled with 0, which keeps every later hash at its own index.
        run_hashes.resize(at + 1);
    }
    run_hashes[at] = game_state_hash();
}

// On false, *out still holds the hashes read before the bad line. Empty text gives true and no
// hashes.
bool parse_state_hashes(const std::string& text, std::vector<uint64_t>* out) {
    out->clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start                  = end + 1;
        if (line.empty()) {
            continue;
        }
        // Exactly 16 hex digits fit 64 bits, so strtoull cannot overflow. A line ending in a
        // carriage return has 17 characters and is refused.
        if (line.size() != 16 || line.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            return false;
        }
        out->push_back(std::strtoull(line.c_str(), nullptr, 16));
    }
    return true;
}

ReplayVerdict compare_state_hashes(const std::vector<uint64_t>& recorded,
                                   const std::vector<uint64_t>& replayed) {
    ReplayVerdict verdict;
    const size_t  both = std::min(recorded.size(), replayed.size());
    for (size_t i = 0; i < both; ++i) {
        if (recorded[i] != replayed[i]) {
            verdict.equal = false;
            // The file keeps one hash a frame, not the domains: the dump of that frame shows them.
            verdict.line = format_line(
                "replay check: the state hashes differ first at frame %zu, %zu of %zu frames equal before it "
                "(the hashes file keeps no domains: --sync-dump %zu,FOLDER writes that frame's)",
                i + 1, i, recorded.size(), i + 1);
            return verdict;
        }
    }
    // Reached only when the common part is equal: 100 recorded and 80 replayed hashes report the
    // first 80 as equal, yet the verdict is unequal.
    if (recorded.size() != replayed.size()) {
        verdict.equal = false;
        verdict.line  = format_line(
             "replay check: the replay played %zu frames, the game it recorded %zu; the first %zu frames' "
              "state hashes equal",
             replayed.size(), recorded.size(), both);
        return verdict;
    }
    verdict.line = format_line("replay check: %zu of %zu frames' state hashes equal", both, both);
    return verdict;
}

// The return value tells only whether writing worked; an unreadable or differing file returns true
// and shows in verdict->equal.
bool finish_state_hashes(bool replay, ReplayVerdict* verdict) {
    const std::string path = state_hashes_path();
    *verdict               = ReplayVerdict{};
    if (path.empty()) {
        run_hashes.clear();
        first_hashed_frame = -1;
        return true;
    }
    bool ok = true;
    if (replay && plat::file_exists(path)) {
        std::vector<uint8_t>  bytes;
        std::vector<uint64_t> recorded;
        std::string           error;
        if (!plat::read_file(path, bytes, &error) ||
            !parse_state_hashes(std::string(bytes.begin(), bytes.end()), &recorded)) {
            verdict->equal = false;
            verdict->line  = "replay check: " + path + " holds no state hashes one a line" +
                            (error.empty() ? std::string() : " (" + error + ")");
        } else {
            *verdict = compare_state_hashes(recorded, run_hashes);
        }
    } else {
        std::string error;
        if (!write_state_hashes(path, run_hashes, &error)) {
            std::fprintf(stderr, "vantrell: the state hashes could not be written to %s: %s\n", path.c_str(),
                         error.c_str());
            ok = false;
        }
    }
    // Emptied on this path too, so that the next game's hashes do not mix with these.
    run_hashes.clear();
    first_hashed_frame = -1;
    return ok;
}

ReplayVerdict replay_verdict(uint32_t frames, const ReplayVerdict& file_check, bool stopped_early) {
    const PortReplayCheck& check = replay_check_record();
    ReplayVerdict          verdict;
    // The order matters: a difference found by either check comes before any count of equal
    // frames.
    if (check.state == kChecksDiffered) {
        verdict.equal = false;
        // The domains are bits added together: 0x5 is units and players.
        verdict.line  = format_line(
             "replay check: the state differs first at frame %u (domains %#x: units 1, objects 2, players 4, "
              "map 8, sprites 16, ai 32, random state 0x100)",
             check.first_difference_frame, check.first_difference_domains);
    } else if (!file_check.line.empty() && !file_check.equal) {
        verdict = file_check;
    } else if (check.state == kChecksPlaying && check.compared != 0) {
        // Each checkpoint once: a replay sought back compares some of them again.
        const uint32_t checked = replay_checkpoints_checked();
        const uint32_t due     = stopped_early ? replay_checkpoints_through(frames) : check.checkpoints;
        verdict.line  = format_line("replay check: %u of %u frames' state hashes equal", checked, due);
        // Too few checkpoints compared also makes the verdict unequal: 9 checked of 10 due fails
        // without any difference found.
        verdict.equal = checked == due;
        // A recording's hashes file, compared too and equal, checked every frame: its line says more.
        if (verdict.equal && !file_check.line.empty()) {
            verdict = file_check;
        }
    } else if (!file_check.line.empty()) {
        verdict = file_check;
    } else {
        verdict.line = format_line("replay played: %u frames", frames);
    }
    return verdict;
}

ReplayVerdict cut_short_verdict(uint32_t frame, uint32_t frames, int signal, const ReplayVerdict& played) {
    ReplayVerdict verdict;
    verdict.equal = played.equal;
    verdict.line  = format_line("replay cut short at frame %u of %u by signal %d", frame, frames, signal);
    // rfind from position 0 tests the prefix. That line, worded in replay_verdict, means no check
    // was made, so it adds nothing here; both wordings must change together.
    if (played.line.rfind("replay played:", 0) != 0) {
        verdict.line += "; " + played.line;
    }
    return verdict;
}
