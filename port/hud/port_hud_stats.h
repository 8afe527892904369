// The figures the stats views of a watched game show that the engine does not keep itself: army supply and
// value, income a minute, losses and kills with their value and the unit mix of each army, filled into the
// HUD snapshot; the short ring of resource totals the income rates come from; and the history of samples
// the graph draws.
//
// The ring runs in every game, one entry every 48 frames; the samples only while a replay plays, one every
// `sampleInterval` frames, halved (and the interval doubled) whenever the store passes 2400, so the graph
// stays cheap to draw each frame. Neither is saved with a game. A rewind trims both to the new frame, so the
// graph never shows the future. Everything runs on the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "port/hud/port_hud_snapshot.h"

struct CUnit;

inline constexpr int kStatsRingEntries = 40;
inline constexpr int kStatsRingSlots   = 64;
inline constexpr int kStatsMaxSamples  = 2400;
inline constexpr int kStatsTypes       = 228;

struct ResourceRingEntry {
    uint32_t frame                      = 0;
    uint32_t totals[kStatsRingSlots][2] = {};  // minerals and gas gathered, cumulative
};

struct ResourceRing {
    ResourceRingEntry entries[kStatsRingEntries];
    int               next  = 0;  // the next write, 0..39
    int               count = 0;  // 0..40
};

// One player's figures in a sample, in the graph's metric order after the slot.
struct StatsSampleEntry {
    int32_t slot      = 0;
    int32_t supply    = 0;
    int32_t income    = 0;  // minerals a minute plus gas a minute
    int32_t armyValue = 0;
    int32_t valueLost = 0;
};

struct StatsSample {
    uint32_t                      frame = 0;
    std::vector<StatsSampleEntry> entries;
};

struct StatsSampleStore {
    std::vector<StatsSample> samples;  // oldest first
    uint32_t                 sampleInterval = 48;
};

// The stores as the graph and the tests read them.
const ResourceRing&     stats_resource_ring();
const StatsSampleStore& stats_sample_store();
int32_t                 stats_base_frame();

// stats_entry_metric: the sample entry's figure of the graph's metric 0..3 (supply, income, army value,
// value lost); 0 for any other index.
int32_t stats_entry_metric(const StatsSampleEntry& entry, int metric);

// counts_as_army: a completed, living, real unit of a classic type that is no building, worker-like
// helper or egg-like type.
bool counts_as_army(const CUnit* unit);
// player_income_per_minute: minerals and gas a minute of a slot at a frame, from the ring's entry at least a
// minute older (else from the game's start); 0 and 0 until 240 frames have passed.
void player_income_per_minute(int slot, uint32_t frame, int32_t* minerals, int32_t* gas);
// player_loss_and_kill_totals: the player's units lost and killed over the classic types, and their value;
// values saturate at the 32-bit maximum.
void player_loss_and_kill_totals(int slot, int32_t* units_lost, int32_t* value_lost, int32_t* units_killed,
                                 int32_t* value_killed);
// fill_snapshot_stats: the last step of take_hud_snapshot: the view flags and page, and, in a replay or an
// observed game with a view on, every listed player's stats fields.
void fill_snapshot_stats(PortHudSnapshot* snapshot);
// sample_stats_frame: after every logic frame of a game: trims the stores after a rewind, keeps the ring and,
// while a replay plays, takes a sample when the newest is `sampleInterval` frames old.
void sample_stats_frame();
// trim_stats_samples: drops the samples and ring entries after the frame and lowers the base frame to it
// (what a backward seek calls, so the graph never shows the frames it left).
void trim_stats_samples(uint32_t frame);
// reset_stats_stores: empties the ring and the samples, interval 48, base frame the current frame.
void reset_stats_stores();
