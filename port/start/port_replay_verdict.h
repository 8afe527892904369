// A run's state hashes and a replay's verdict.
//
// With `--state-hashes FILE` every frame's state hash is kept and, at the game's
// end, written to FILE one a line in hexadecimal. A replay played with a FILE that already exists checks
// itself against it instead: FILE is the recorded game's, so that a recording and its replay are compared
// by the program rather than by the caller. A replay that carries its own checkpoints is checked against
// them as it plays; the verdict line says which check was made and how it ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// state_hashes_path: the file the run's hashes go to or are checked against; empty: none.
std::string state_hashes_path();
// state_hashes_frame: once per game frame that ran.
void state_hashes_frame();

struct ReplayVerdict {
    std::string line;  // what the program prints
    bool        equal = true;
};

// finish_state_hashes: at a game's end. A replay with an existing hashes file is compared with it (the
// comparison in *verdict); otherwise the hashes are written (false with the reason on standard error).
bool finish_state_hashes(bool replay, ReplayVerdict* verdict);

// replay_verdict: the verdict of a replay that played frames frames: its checkpoints' when it carries
// some, else the hashes file's comparison when one was made, else what it played. A playback its frame cap
// or a stop signal ended before the replay's end (stopped_early) is judged by the checkpoints up to the frame
// it reached; any other must have compared them all.
ReplayVerdict replay_verdict(uint32_t frames, const ReplayVerdict& file_check, bool stopped_early = false);

// cut_short_verdict: the verdict of a replay a stop signal ended at frame `frame` of its `frames`: what it
// played is said to be cut short there, with what its checks found up to it.
ReplayVerdict cut_short_verdict(uint32_t frame, uint32_t frames, int signal, const ReplayVerdict& played);

// compare_state_hashes: the verdict of the replayed hashes against the recorded ones.
ReplayVerdict compare_state_hashes(const std::vector<uint64_t>& recorded,
                                   const std::vector<uint64_t>& replayed);
// parse_state_hashes: the hashes of a file's text; false on a line that is no hash.
bool parse_state_hashes(const std::string& text, std::vector<uint64_t>* out);
