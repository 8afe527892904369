// Snapshots of a whole fixture game: their sets, sharing, thinning and copying, the restores that must be
// refused, and the proof that matters: a game restored to an earlier frame plays the same frames again.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/ai/AiTowns.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/base/frame_counter.h"
#include "engine/base/state_regions.h"
#include "engine/map/Creep.h"
#include "engine/map/Gamemap.h"
#include "engine/map/terrain_view.h"
#include "engine/net/GameCommand.h"
#include "engine/net/NetTurns.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_record.h"
#include "engine/world/map_state.h"
#include "platform/little_endian.h"
#include "port/base/port_alloc.h"
#include "port/replay/port_snapshot.h"
#include "port/replay/port_state_hash.h"
#include "tests/support/fight_game.h"

namespace {

using fight_game::still_clock;

// Set ids of these tests' own, apart from those the program uses.
constexpr int32_t kSet      = 31;
constexpr int32_t kOtherSet = 32;

// A table that registers itself after snapshots were taken.
uint8_t late_region[5000];

class SnapshotGame : public fight_game::FightGame {
protected:
    void SetUp() override {
        fight_game::FightGame::SetUp();
        drop_all_snapshots();
        ASSERT_TRUE(start_stepped_game(reserves_path_));
        set_game_started();
    }
    void TearDown() override {
        drop_all_snapshots();
        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(1);
        fight_game::FightGame::TearDown();
    }

    static void play_to(uint32_t frame) {
        while (frame_counter < frame) {
            ASSERT_EQ(run_headless_frames(1), 1) << "at frame " << frame_counter;
        }
    }
    static PortStateHash hash_now() {
        PortStateHash record{};
        hash_game_state(&record);
        return record;
    }
    // The pages two snapshots hold in common (the very same page).
    static size_t shared_pages(const Snap& a, const Snap& b) {
        size_t shared = 0;
        for (size_t i = 0; i < a.pages.size() && i < b.pages.size(); ++i) {
            shared += a.pages[i] == b.pages[i] ? 1 : 0;
        }
        return shared;
    }
};

// Every command of a buffer is a sync command (0x05, 0x37), and the buffer is whole commands.
void expect_only_sync_commands(const uint8_t* bytes, int length, const char* what) {
    int at = 0;
    while (at < length) {
        const int size = measure_command(bytes + at, length - at);
        ASSERT_GT(size, 0) << what << " at " << at;
        EXPECT_TRUE(is_sync_command(bytes[at])) << what << " holds command 0x" << std::hex << int(bytes[at]);
        at += size;
    }
}

// Whether a buffer of whole commands holds one that is no sync command.
bool holds_an_order(const std::vector<uint8_t>& bytes) {
    int at = 0;
    while (at < static_cast<int>(bytes.size())) {
        const int size = measure_command(bytes.data() + at, static_cast<int>(bytes.size()) - at);
        if (size <= 0) {
            return false;
        }
        if (!is_sync_command(bytes[static_cast<size_t>(at)])) {
            return true;
        }
        at += size;
    }
    return false;
}

// The turns in flight of a saved turn state: the 16 bytes of counters, then the turn queue's count and its
// entries {u16 sequence, u16 0, u32 size, bytes}.
std::vector<std::vector<uint8_t>> queued_turns(const std::vector<uint8_t>& state) {
    std::vector<std::vector<uint8_t>> turns;
    if (state.size() < 20) {
        return turns;
    }
    const uint32_t count = plat::read_le32(state.data() + 16);
    size_t         at    = 20;
    for (uint32_t i = 0; i < count && at + 8 <= state.size(); ++i) {
        const uint32_t size = plat::read_le32(state.data() + at + 4);
        at += 8;
        turns.emplace_back(state.begin() + static_cast<std::ptrdiff_t>(at),
                           state.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    return turns;
}

TEST_F(SnapshotGame, TheSetsShareRestoreThinAndCopyAsTheirCasesSay) {
    play_to(240);
    take_snapshot(kSet, 240);
    const uint64_t one = snapshot_bytes();
    EXPECT_GE(one, state_region_bytes()) << "the first snapshot holds every page";
    play_to(480);
    take_snapshot(kSet, 480);
    const uint64_t two = snapshot_bytes();
    EXPECT_GT(two, one);
    EXPECT_LT(two - one, one) << "the second snapshot shares the pages the game did not write";

    // Back to 240 and on to 360: the snapshot there shares with 240, its frame-order neighbour, and with
    // 480 only the pages all three hold alike.
    ASSERT_EQ(restore_snapshot(kSet, 300, false), 240);
    EXPECT_EQ(frame_counter, 240u);
    play_to(360);
    take_snapshot(kSet, 360);
    const auto at240 = find_snapshot_at(kSet, 240);
    const auto at360 = find_snapshot_at(kSet, 360);
    const auto at480 = find_snapshot_at(kSet, 480);
    ASSERT_TRUE(at240 && at360 && at480);
    EXPECT_GT(shared_pages(*at360, *at240), 0u);
    for (size_t i = 0; i < at360->pages.size(); ++i) {
        if (at360->pages[i] == at480->pages[i]) {
            EXPECT_EQ(at360->pages[i], at240->pages[i]) << "page " << i << " came from the snapshot at 480";
        }
    }
    // Taken again at 360, the new one replaces the old and still shares with 240.
    take_snapshot(kSet, 360);
    EXPECT_NE(find_snapshot_at(kSet, 360), at360);
    EXPECT_GT(shared_pages(*find_snapshot_at(kSet, 360), *at240), 0u);

    // Restores: the greatest frame at or before, or nothing at all.
    // Only a restore that took place has the view draw again what it kept of the terrain and fog.
    const PortStateHash before = hash_now();
    const uint32_t      now    = frame_counter;
    const uint32_t      vision = view_vision_serial;
    EXPECT_EQ(restore_snapshot(kSet, 100, false), -1);
    EXPECT_EQ(restore_snapshot(kOtherSet, 1000, false), -1) << "a missing set";
    EXPECT_EQ(frame_counter, now);
    EXPECT_EQ(state_hash_difference(before, hash_now()), 0u) << "a refused restore changed the game";
    EXPECT_EQ(view_vision_serial, vision) << "a refused restore made the view's terrain stale";
    EXPECT_EQ(snapshot_frame_at_or_before(kSet, 100), -1);
    EXPECT_EQ(snapshot_frame_at_or_before(kSet, 479), 360);
    ASSERT_EQ(restore_snapshot(kSet, 500, false), 480);
    EXPECT_EQ(frame_counter, 480u);
    EXPECT_NE(view_vision_serial, vision) << "the view would show the terrain and fog of before the restore";
    EXPECT_EQ(state_hash_difference(hash_now(), hash_now()), 0u);

    // A region registered after the take reads zeros after the restore.
    std::memset(late_region, 0xAB, sizeof late_region);
    static const bool registered = register_state_region(late_region, sizeof late_region);
    ASSERT_TRUE(registered);
    ASSERT_EQ(restore_snapshot(kSet, 480, false), 480);
    for (uint8_t byte : late_region) {
        ASSERT_EQ(byte, 0u);
    }

    // Copying up to 480 shares the very snapshots: the store does not grow.
    take_snapshot(kSet, 720);
    const uint64_t held = snapshot_bytes();
    copy_snapshots(kSet, kOtherSet, 480);
    EXPECT_EQ(snapshot_bytes(), held);
    EXPECT_TRUE(has_snapshot(kOtherSet, 240) && has_snapshot(kOtherSet, 360) && has_snapshot(kOtherSet, 480));
    EXPECT_FALSE(has_snapshot(kOtherSet, 720));
    EXPECT_EQ(find_snapshot_at(kOtherSet, 480), find_snapshot_at(kSet, 480));
    copy_snapshots(kOtherSet + 1, kOtherSet, 10000);  // no source: nothing
    EXPECT_EQ(snapshot_summary().count, 7u);
    clear_snapshots(kOtherSet);
    EXPECT_EQ(snapshot_bytes(), held);

    // Thinning keeps the earliest and the multiples of the interval; 0 changes nothing.
    drop_snapshots_after(kSet, 0);
    EXPECT_EQ(snapshot_summary().count, 0u);
    for (uint32_t frame : {120u, 240u, 360u, 480u, 600u, 960u}) {
        take_snapshot(kSet, frame);
    }
    thin_snapshots(kSet, 0);
    EXPECT_EQ(snapshot_summary().count, 6u);
    thin_snapshots(kSet, 480);
    const SnapshotSummary thinned = snapshot_summary();
    EXPECT_EQ(thinned.count, 3u);
    EXPECT_EQ(thinned.first, 120u);
    EXPECT_EQ(thinned.last, 960u);
    EXPECT_TRUE(has_snapshot(kSet, 120) && has_snapshot(kSet, 480) && has_snapshot(kSet, 960));
    drop_snapshots_after(kSet, 480);
    EXPECT_FALSE(has_snapshot(kSet, 960));
    EXPECT_TRUE(has_snapshot(kSet, 480));
}

TEST_F(SnapshotGame, ATrackedBlockMadeAfterTheTakeRefusesEveryRestoreUntilTheNextTake) {
    play_to(30);
    take_snapshot(kSet, 30);
    void* block = kovel_alloc(256, "Sai_path", 11, 0);
    ASSERT_NE(block, nullptr);
    play_to(40);
    const PortStateHash before = hash_now();
    EXPECT_EQ(restore_snapshot(kSet, 30, false), -1);
    const auto snap = find_snapshot_at(kSet, 30);
    ASSERT_NE(snap, nullptr);
    EXPECT_FALSE(apply_snap(*snap, false)) << "the self-test's own path must refuse too";
    EXPECT_EQ(frame_counter, 40u);
    EXPECT_EQ(state_hash_difference(before, hash_now()), 0u);

    take_snapshot(kSet, 40);  // the list is built again with the block, the old snapshots are dropped
    EXPECT_FALSE(has_snapshot(kSet, 30));
    EXPECT_EQ(restore_snapshot(kSet, 45, false), 40);
    // Freeing the block drops every snapshot at once.
    kovel_free(block, "Sai_path", 12, 0);
    EXPECT_EQ(snapshot_summary().count, 0u);
    EXPECT_EQ(restore_snapshot(kSet, 45, false), -1);
}

TEST_F(SnapshotGame, DroppingCommandsLeavesOnlySyncCommandsInTheTurnsAndTheTurnBuffer) {
    play_to(20);
    // A turn of two orders in flight, and an order gathered for the next turn.
    ASSERT_TRUE(send_cmd_minimap_ping(100, 120));
    ASSERT_TRUE(send_cmd_minimap_ping(140, 160));
    ASSERT_TRUE(flush_turn_buffer());
    ASSERT_TRUE(send_cmd_minimap_ping(180, 200));
    take_snapshot(kSet, frame_counter);
    std::vector<uint8_t> saved;
    save_turn_state(saved);
    bool orders_queued = false;
    for (const std::vector<uint8_t>& turn : queued_turns(saved)) {
        orders_queued = orders_queued || holds_an_order(turn);
    }
    ASSERT_TRUE(orders_queued) << "the test's orders never reached the turns in flight";
    const int gathered = turn_buffer.fill;
    ASSERT_GT(gathered, 0);

    // Without the flag the orders come back as they were.
    ASSERT_EQ(restore_snapshot(kSet, frame_counter, false), static_cast<int32_t>(frame_counter));
    std::vector<uint8_t> kept;
    save_turn_state(kept);
    EXPECT_EQ(kept, saved);
    EXPECT_EQ(turn_buffer.fill, gathered);

    ASSERT_EQ(restore_snapshot(kSet, frame_counter, true), static_cast<int32_t>(frame_counter));
    std::vector<uint8_t> dropped;
    save_turn_state(dropped);
    const auto turns = queued_turns(dropped);
    ASSERT_FALSE(turns.empty());
    for (const std::vector<uint8_t>& turn : turns) {
        EXPECT_FALSE(turn.empty()) << "an emptied turn keeps one sync command";
        expect_only_sync_commands(turn.data(), static_cast<int>(turn.size()), "a turn in flight");
    }
    expect_only_sync_commands(turn_buffer.bytes, turn_buffer.fill, "the turn buffer");
    EXPECT_LT(turn_buffer.fill, gathered);
}

TEST_F(SnapshotGame, ARestoredGamePlaysEveryFrameAgainAsBefore) {
    play_to(240);
    take_snapshot(kSet, 240);
    std::vector<PortStateHash> first;
    while (frame_counter < 720) {
        ASSERT_EQ(run_headless_frames(1), 1);
        first.push_back(hash_now());
    }
    ASSERT_EQ(restore_snapshot(kSet, 240, false), 240);
    EXPECT_EQ(frame_counter, 240u);
    size_t differing = 0;
    for (const PortStateHash& expected : first) {
        ASSERT_EQ(run_headless_frames(1), 1);
        const PortStateHash again = hash_now();
        ASSERT_EQ(again.frame, expected.frame);
        const uint32_t bits = state_hash_difference(expected, again);
        if (bits != 0 && differing++ == 0) {
            ADD_FAILURE() << "frame " << again.frame << " differs in domains 0x" << std::hex << bits;
        }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_NE(state_hash_difference(first.front(), first.back()), 0u) << "the game changed over its frames";

    // A recorder started again since the take: its saved positions belong to another stream.
    const PortStateHash before = hash_now();
    start_command_recording();
    EXPECT_EQ(restore_snapshot(kSet, 240, false), -1);
    EXPECT_EQ(frame_counter, 720u);
    EXPECT_EQ(state_hash_difference(before, hash_now()), 0u);
}

// A computer player's list of towns is game state with the towns themselves: a town founded after the take
// is gone from its player's list after the restore, not left at its head pointing at a free record.
TEST_F(SnapshotGame, ATownFoundedAfterTheTakeIsGoneFromItsPlayersListAfterTheRestore) {
    play_to(10);
    const int player = 1;
    ASSERT_GT(ai_players_in_play(), player);
    AiTown* const  before = first_town(player);
    const uint32_t frame  = frame_counter;
    take_snapshot(kSet, frame);
    AiTown* const founded = new_town(player, 320, 320);
    ASSERT_NE(founded, nullptr);
    ASSERT_EQ(first_town(player), founded);
    ASSERT_EQ(restore_snapshot(kSet, frame, false), static_cast<int32_t>(frame));
    EXPECT_EQ(first_town(player), before);
}

// Creep spread after the take is undone by the restore: the tiles it replaced and the random source of its
// tile variants come back with the tile grid, so the game played again grows the same creep.
TEST_F(SnapshotGame, CreepSpreadAfterTheTakeIsUndoneWithItsReplacedTilesAndRandomSource) {
    play_to(10);
    const uint32_t  frame = frame_counter;
    size_t          bytes = 0;
    const uint16_t* grid  = get_creep_tile_grid(&bytes);
    ASSERT_NE(grid, nullptr);
    const std::vector<uint16_t> replaced_before(grid, grid + bytes / 2);
    const uint32_t              random_before = creep_random_state();
    const int                   col = 20, row = 20;
    ASSERT_FALSE(tile_is_creep(col, row));
    // A plain tile of its own, so that the tile creep replaces there is not the 0 the grid starts with.
    map_tile_grid[static_cast<size_t>(row) * map_size.width_tiles + col] = 0x21;
    take_snapshot(kSet, frame);
    add_creep_at(col, row);
    seed_creep_random(random_before + 12345);
    ASSERT_TRUE(tile_is_creep(col, row));
    grid = get_creep_tile_grid(&bytes);
    ASSERT_NE(std::vector<uint16_t>(grid, grid + bytes / 2), replaced_before);
    ASSERT_EQ(restore_snapshot(kSet, frame, false), static_cast<int32_t>(frame));
    EXPECT_EQ(map_tile_grid[static_cast<size_t>(row) * map_size.width_tiles + col], 0x21);
    grid = get_creep_tile_grid(&bytes);
    EXPECT_EQ(std::vector<uint16_t>(grid, grid + bytes / 2), replaced_before);
    EXPECT_EQ(creep_random_state(), random_before);
}

}  // namespace
