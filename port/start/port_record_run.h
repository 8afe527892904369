// Recording runs: `--record N,PATH` plays a game for N frames, keeps its replay at PATH and ends the
// program; `--record-orders K[,queue]` adds a deterministic stream of the local player's commands every K
// frames, so that a run exercises selections, orders and training without a player.
//
// A replay played back with `--record N` ends at its last frame (or at N) and copies nothing. A game the
// command line starts in a hidden window ends the same way without `--record`: when the local player's game
// is decided, a replay at its last frame with its verdict (port_replay_verdict.h), since nobody is there to
// close its end-of-game dialog.
//
// The options are read on the first frame step of the first game. The game ends at frame N (or when the
// local player's game has ended); after the engine has ended it and written "maps\replays\LastReplay.rep",
// finish_record_run copies that replay to PATH and ends the process with code 0, or with code 1 when the
// copy failed, so that a caller never takes a missing replay for a recorded one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PortModCard;

struct RecordRunOptions {
    uint32_t    frames = 0;          // 0: no recording run
    std::string replay_path;         // empty: no copy
    uint32_t    order_interval = 0;  // 0: no order stream
    bool        queued         = false;
};

// read_record_run_options: the two options' texts as the command line gives them.
RecordRunOptions read_record_run_options(std::string_view record, std::string_view record_orders);

// set_record_run_options: the run's options in place of the launch options' (a tool or a test that makes
// its run inside the process); the first frame step then reads no options of its own.
void set_record_run_options(const RecordRunOptions& options);

// record_run_frame: once per game frame that ran, from the frame step.
void record_run_frame();

// record_run_pass: once per pass of the game loop, frames or none; a stop signal (SIGINT, SIGTERM) ends the
// game as its frame cap would, so that its replay is kept, and the program then ends with the signal's code.
// An unwatched replay held at its end (one of no frames never steps one) ends there too, never spinning.
void record_run_pass();

// finish_record_run: after every game has ended and its replay has been written.
void finish_record_run();

// record_orders_step: the order stream's step of the current frame.
void record_orders_step();

// record_research_card: the first of the cards, in order, on the unit type's card that researches a tech
// the player has neither researched nor is researching, or an upgrade below the player's maximum and not
// in research; -1 for none.
int record_research_card(const PortModCard* cards, size_t count, int unit_type, int player);
// record_order_cards: the cards, in order and at most nine, of a mod unit type (256 up to the type count)
// that make no unit and research nothing; none for a classic type.
std::vector<int> record_order_cards(const PortModCard* cards, size_t count, int unit_type);
