/*
 * Stores tool acts, each a command and a request text, in the recorded command stream and rebuilds
 * them during a replay. Recording joins the two with a newline and cuts the result into flagged
 * pieces, under a limit per frame; replay gathers the pieces and raises tool_act_replayed once the
 * last one arrives. A separate list keeps the requests noted as pushes of the current game.
 */
#include "game/tool_acts.h"

#include <algorithm>
#include <vector>

#include "base/frame_counter.h"
#include "base/local_player.h"
#include "net/GameCommand.h"
#include "net/net_record.h"

constinit EventList<ToolActReplayed, ToolActReplayedPlace> tool_act_replayed;
bool (*tool_push_again)(std::string_view request, std::string* error) = nullptr;

namespace {

std::string gathered;
bool        gathering = false;

// The pieces recorded for acts in the frame being recorded: a tally of this recorder's (a new recording
// starts from nothing) that a rewind cutting the stream back below it also forgets.
uint32_t pieces_frame      = UINT32_MAX;
uint32_t pieces_generation = 0;
// The stream's length after the latest act; a shorter stream now means it was cut back.
int      pieces_used_after = 0;
size_t   pieces_taken      = 0;

int recorded_used() {
    const uint8_t* bytes = nullptr;
    int            open = -1, frame = -1;
    return get_recorded_stream(&bytes, &open, &frame);
}

size_t pieces_of(std::string_view command, std::string_view request) {
    // The 1 is the newline between the two texts. The division rounds up: exactly
    // kToolActPieceBytes bytes take one piece, one byte more takes two.
    const size_t bytes = command.size() + 1 + request.size();
    return (bytes + kToolActPieceBytes - 1) / kToolActPieceBytes;
}

size_t pieces_taken_now() {
    const bool same = pieces_frame == frame_counter && pieces_generation == command_log_generation() &&
                      recorded_used() >= pieces_used_after;
    return same ? pieces_taken : 0;
}

}  // namespace

namespace {
std::vector<std::string> pushes_of_game;
}  // namespace

void note_game_push(std::string_view request) {
    pushes_of_game.emplace_back(request);
}

const std::vector<std::string>& game_pushes() {
    return pushes_of_game;
}

void forget_game_pushes() {
    pushes_of_game.clear();
}

bool tool_act_fits(std::string_view command, std::string_view request) {
    // With recording off there is no limit, so every act fits.
    return !command_recording_on() || pieces_taken_now() + pieces_of(command, request) <= kToolActFramePieces;
}

void record_tool_act(std::string_view command, std::string_view request) {
    // An act over the frame's limit is left out whole, so the stream never gets only its first
    // pieces.
    if (!command_recording_on() || !tool_act_fits(command, request)) {
        return;
    }
    // The tally must be read before pieces_frame changes, or an older frame's pieces would count
    // towards this one.
    pieces_taken = pieces_taken_now() + pieces_of(command, request);
    pieces_frame = frame_counter;
    std::string text;
    text.reserve(command.size() + 1 + request.size());
    text.append(command);
    text += '\n';
    text.append(request);
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(kToolActPieceBytes, text.size() - at);
        uint8_t      piece[kToolActHeader + kToolActPieceBytes];
        piece[0] = kCmdToolAct;
        piece[1] = static_cast<uint8_t>(n);
        // An act that fits in one piece carries both flags.
        piece[2] =
            static_cast<uint8_t>((at == 0 ? kToolActFirst : 0) | (at + n == text.size() ? kToolActLast : 0));
        std::copy_n(text.data() + at, n, piece + kToolActHeader);
        record_command(piece, static_cast<int>(kToolActHeader + n));
        at += n;
    } while (at < text.size());
    pieces_generation = command_log_generation();
    pieces_used_after = recorded_used();
}

void run_tool_act_piece(const uint8_t* command, int length) {
    if (!replay_playing || length < kToolActHeader) {
        return;
    }
    const uint8_t flags = command[2];
    // A first piece discards any unfinished act before it.
    if ((flags & kToolActFirst) != 0) {
        gathered.clear();
        gathering = true;
    }
    if (!gathering) {
        // A piece whose act began before the replay was joined, or after a damaged one: nothing to add to.
        return;
    }
    const size_t n = static_cast<size_t>(length - kToolActHeader);
    if (gathered.size() + n > kToolActMostBytes) {
        // Dropping the act also ends gathering, so its remaining pieces are ignored until the next
        // first piece.
        forget_tool_act();
        return;
    }
    gathered.append(reinterpret_cast<const char*>(command + kToolActHeader), n);
    if ((flags & kToolActLast) == 0) {
        return;
    }
    // The text is moved out and the state reset before the event is raised, so listeners find no
    // act in progress.
    const std::string text = std::move(gathered);
    forget_tool_act();
    // Only the first newline separates, so the request may contain newlines itself.
    const size_t newline = text.find('\n');
    if (newline == std::string::npos) {
        return;
    }
    // Both views point into the local text; a listener must copy what it wants to keep.
    tool_act_replayed.raise(
        {std::string_view(text).substr(0, newline), std::string_view(text).substr(newline + 1)});
}

void forget_tool_act() {
    gathered.clear();
    gathering = false;
}
