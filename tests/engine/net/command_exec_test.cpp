/*
 * Feeds byte buffers of game commands to execute_commands in the name of player 0 and checks what
 * they leave behind: the selection row, unit orders, the latency, unit links and the action rings.
 * Units are made in a scene, a select command puts them in the row, and the order commands that
 * follow act on that row, so the runs within a test build on one another. The state under test is
 * global, which is why the fixture resets selections, replay flag and selection limit around the
 * tests. Expected values are mostly the count of sync commands a buffer ran, the packed selection
 * row, or an order that must stay unchanged after a refused command.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/game/game_loop.h"
#include "engine/net/CommandExec.h"
#include "engine/net/GameCommand.h"
#include "engine/net/NetTurns.h"
#include "engine/net/StateCheck.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/UnitCommands.h"
#include "engine/shell/wndproc.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/world/map_state.h"
#include "tests/support/little_endian.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using Bytes = std::vector<uint8_t>;

using test_support::append16;
using test_support::append32;

// A game of player 0 whose commands run through the executor as the turn exchange runs them.
class Executor : public ::testing::Test {
protected:
    void SetUp() override {
        // The scene starts first, so the table entries and globals written below have the last
        // word over anything it sets up.
        scene_.start();
        std::memset(key_state, 0, sizeof key_state);
        local_player_slot = 0;
        replay_playing    = false;
        set_selection_maximum(12);
        reset_selections();
        clear_hotkey_groups();
        units_dat.right_click[kSoldier] = 1;
        units_dat.right_click[kWorker]  = 4;
        // Every order gets the same requirement entry, so no value left in this global table by
        // another test remains.
        for (uint16_t& w : orders_dat.requirements) {
            w = kRequirementOffsetUnbuilt;
        }
    }
    // The limit is global and one test raises it to 255; it goes back to 12 here along with the
    // replay flag, the acting player and the selections.
    void TearDown() override {
        replay_playing = false;
        set_selection_maximum(12);
        clear_acting_player();
        reset_selections();
    }
    // Runs one buffer as player 0 and returns how many sync commands it held. sync_count is zeroed
    // first, so the result belongs to this buffer alone: two keep-alives give 2, a select gives 0,
    // and a state check counts like a keep-alive. The acting context is dropped again before
    // returning, but the selection stays for the next run.
    static int run(const Bytes& b, bool from_replay = false) {
        set_acting_context(0, 0, 0);
        sync_count = 0;
        execute_commands(b.data(), static_cast<int>(b.size()), from_replay);
        restore_local_context();
        return sync_count;
    }
    // Builds opcode, count byte, then the ids. Opcodes from 0x89 up carry ids of four bytes, lower
    // ones of two: two units make 6 bytes with 0x09 and 10 with 0x89. The count byte is taken from
    // the list as it is, so a test can pass more units than the limit allows.
    static Bytes select(uint8_t op, std::vector<CUnit*> units) {
        Bytes b{op, static_cast<uint8_t>(units.size())};
        for (CUnit* u : units) {
            op >= 0x89 ? append32(b, unit_to_id(u)) : append16(b, unit_to_id(u));
        }
        return b;
    }
    // Reads player 0's row up to the first empty slot or the limit. It relies on the row being
    // packed: units behind a gap would not be reported.
    static std::vector<CUnit*> row() {
        std::vector<CUnit*> out;
        for (int i = 0; i < selection_maximum() && player_selection_unit(0, i) != nullptr; ++i) {
            out.push_back(player_selection_unit(0, i));
        }
        return out;
    }
    static Bytes cat(std::vector<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) {
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    }

    Scene scene_;
};

// Each case starts from an empty selection and checks two results: the sync count tells how far
// the walk came, the row tells which selects took effect. A wrongly measured command would make
// the walk land inside its operands, and the command placed behind it would be lost.
TEST_F(Executor, WalksTheBufferAndStopsAtWhatIsNoCommand) {
    CUnit* a = seen_unit(kSoldier, 200, 200);
    CUnit* b = seen_unit(kSoldier, 240, 200);
    struct Case {
        const char*         what;
        Bytes               buffer;
        bool                from_replay;
        bool                replaying;
        int                 sync;
        std::vector<CUnit*> selected;
    };
    const Bytes check = {0x37, 0x10, 0x34, 0x12, 1, 2, 3};
    // Two short ids make 6 bytes; with the last one gone the whole command is dropped, and not
    // even the first unit, whose id is complete, is selected.
    Bytes       cut   = select(0x09, {a, b});
    cut.pop_back();
    const Case cases[] = {
        {"empty buffer", {}, false, false, 0, {}},
        {"two keep-alives", {0x05, 0x05}, false, false, 2, {}},
        {"a select and a keep-alive", cat({select(0x09, {a}), {0x05}}), false, false, 1, {a}},
        {"0x16 ends the buffer", cat({{0x05, 0x16}, select(0x09, {a})}), false, false, 1, {}},
        {"a select one byte short", cut, false, false, 0, {}},
        {"the state check is 7 bytes", cat({check, select(0x09, {b})}), false, false, 1, {b}},
        {"a live select is skipped while replaying", cat({select(0x09, {a}), {0x05}}), false, true, 1, {}},
        {"a recorded select runs while replaying", select(0x09, {a}), true, true, 0, {a}},
        // A short save skipped by its own length: the classic 33 would swallow the keep-alive behind it.
        {"a skipped save is measured by its name", {0x06, 1, 2, 3, 4, 'a', 0, 0x05}, false, true, 1, {}},
        {"a skipped command with no NUL ends the buffer", {0x06, 1, 2, 3, 4, 'a', 'b'}, false, true, 0, {}},
        {"wide selection ids", select(0x89, {a, b}), false, false, 0, {a, b}},
    };
    for (const Case& c : cases) {
        clear_player_selection(0);
        // The flag differs from from_replay: it says a replay is being played, while from_replay
        // says where this buffer comes from. Only a live buffer during a replay has its select
        // skipped, and its keep-alive still counts.
        replay_playing = c.replaying;
        EXPECT_EQ(run(c.buffer, c.from_replay), c.sync) << c.what;
        replay_playing = false;
        EXPECT_EQ(row(), c.selected) << c.what;
    }
}

// The limit is 12 here, and a command that would break it is refused whole, never filled up to the
// limit.
TEST_F(Executor, SelectionCommandsRefuseBadCountsAndKeepTheRow) {
    std::vector<CUnit*> units;
    for (int i = 0; i < 13; ++i) {
        units.push_back(seen_unit(kSoldier, 100 + 40 * i, 300));
    }
    run(select(0x09, {units[0], units[1]}));
    ASSERT_EQ(row().size(), 2u);

    Bytes thirteen = select(0x09, units);
    run(thirteen);
    EXPECT_EQ(row().size(), 2u) << "a count of 13 is ignored, not even the row is cleared";

    // Units 2 to 12 are 11, and 2 + 11 = 13 is over the limit. The next add leaves out the last
    // one, and 2 + 10 = 12 just fits.
    run(select(0x0A, std::vector<CUnit*>(units.begin() + 2, units.begin() + 13)));
    EXPECT_EQ(row().size(), 2u) << "an add that would make 13 adds none";
    run(select(0x0A, std::vector<CUnit*>(units.begin() + 2, units.begin() + 12)));
    EXPECT_EQ(row().size(), 12u);

    run({0x0B, 0});
    EXPECT_EQ(row().size(), 12u) << "a remove of none is ignored";
    // Removing closes the gaps: with unit 0 gone, unit 1 moves to the front of the row.
    run(select(0x0B, {units[0], units[5]}));
    EXPECT_EQ(row().size(), 10u);
    EXPECT_EQ(row()[0], units[1]);

    // Stale ids and the unselectable type 14 never join.
    const UnitId stale = unit_to_id(units[12]);
    // The id was taken while the unit still lived; the step lets the death take effect, so the id
    // no longer leads to a selectable unit. The select still succeeds with the other id, since a
    // bad id is left out without refusing the command.
    kill_unit(units[12]);
    step_units();
    Bytes b{0x09, 2};
    append16(b, stale);
    append16(b, unit_to_id(units[3]));
    run(b);
    EXPECT_EQ(row(), std::vector<CUnit*>{units[3]});

    // The chunked form is for big selections only.
    Bytes chunk = {0x8C, 1, 0x09};
    append32(chunk, unit_to_id(units[4]));
    run(chunk);
    EXPECT_EQ(row(), std::vector<CUnit*>{units[3]});
}

// Chunks need a limit above the classic 12, hence 255. The flags byte holds the kind in its low
// bits (0x09 select, 0x0A add, 0x0B remove), with 0x80 on the first chunk of a series and 0x40 on
// a later one.
TEST_F(Executor, ChunkedSelectionsOfBigGames) {
    set_selection_maximum(255);
    std::vector<CUnit*> units;
    for (int i = 0; i < 70; ++i) {
        units.push_back(seen_unit(kSoldier, 100 + 24 * (i % 30), 200 + 40 * (i / 30)));
    }
    auto chunk = [&](uint8_t flags, int from, int n) {
        Bytes b{0x8C, static_cast<uint8_t>(n), flags};
        for (int i = from; i < from + n; ++i) {
            append32(b, unit_to_id(units[i]));
        }
        return b;
    };
    run(cat({chunk(0x09 | 0x80, 0, 60), chunk(0x09 | 0x40, 60, 10)}));
    EXPECT_EQ(row().size(), 70u) << "the later chunk does not clear the first";
    // 70 - 30 = 40. The add that follows brings back units 0 to 4, which were among those just
    // removed, so none is a duplicate and the row grows to 45.
    run(chunk(0x0B, 0, 30));
    EXPECT_EQ(row().size(), 40u);
    run(chunk(0x0A, 0, 5));
    EXPECT_EQ(row().size(), 45u);
    Bytes sixty_one{0x8C, 61, 0x09};
    // Padded to the full 3 + 4 * 61 = 247 bytes, so that it is the count that gets it refused and
    // not a buffer that ends early.
    sixty_one.resize(3 + 4 * 61, 0);
    run(sixty_one);
    EXPECT_EQ(row().size(), 45u) << "a chunk above 60 ids is ignored";
    run(chunk(0x07, 0, 1));
    EXPECT_EQ(row().size(), 45u) << "an unknown kind is ignored";
}

// Refused commands must leave the order as it was, so after the first accepted right-click the
// soldier's order 10 serves as the baseline for the refusals that follow.
TEST_F(Executor, OrdersWithATargetCheckThePositionAndTheIds) {
    CUnit* soldier = seen_unit(kSoldier, 400, 400);
    CUnit* enemy   = seen_unit(kSoldier, 900, 400, 1);
    run(select(0x09, {soldier}));
    // Ten bytes: opcode, x, y, target id and unit type as words, then a closing byte. A target id
    // of 0 stands for no target.
    auto right_click = [&](uint32_t x, uint32_t y, const CUnit* target, uint32_t type) {
        Bytes b{0x14};
        append16(b, x);
        append16(b, y);
        append16(b, target != nullptr ? unit_to_id(target) : 0);
        append16(b, type);
        b.push_back(0);
        return b;
    };
    const uint16_t before = soldier->order_id;
    // Valid x runs from 0 to the width less one, so the width itself is the first value refused.
    run(right_click(static_cast<uint32_t>(map_size.width_pixels), 500, nullptr, kNoUnitType));
    EXPECT_EQ(soldier->order_id, before) << "x at the map's width lies outside";
    run(right_click(500, 500, nullptr, 5000));
    EXPECT_EQ(soldier->order_id, before) << "a unit type outside the table";
    run(right_click(900, 400, enemy, kNoUnitType));
    EXPECT_EQ(soldier->order_id, 10);
    EXPECT_EQ(soldier->order_target_unit, enemy);

    // The three opcodes differ in field widths: 0x15 has a two-byte target id and a byte order (11
    // bytes), 0x95 a four-byte id and a byte order (13), 0x96 a four-byte id and a word order
    // (14). A wrong width would shift the order field and test something else.
    auto targeted = [&](uint8_t op, uint32_t order) {
        Bytes b{op};
        append16(b, 1000);
        append16(b, 1200);
        op == 0x15 ? append16(b, 0) : append32(b, 0);
        append16(b, kNoUnitType);
        op == 0x96 ? append16(b, order) : b.push_back(static_cast<uint8_t>(order));
        b.push_back(0);
        return b;
    };
    run(targeted(0x15, 250));
    EXPECT_EQ(soldier->order_id, 10) << "a byte order past the order table is ignored";
    run(targeted(0x96, 189));
    EXPECT_EQ(soldier->order_id, 10) << "order 189 in the word form is ignored";
    run(targeted(0x95, 6));
    EXPECT_EQ(soldier->order_id, 6);
    EXPECT_EQ(soldier->order_target_x, 1000);
}

TEST_F(Executor, OrdersWithoutATargetGoToEveryAllowedSelectedUnit) {
    CUnit* a     = seen_unit(kSoldier, 400, 400);
    CUnit* b     = seen_unit(kWorker, 440, 400);
    CUnit* other = seen_unit(kSoldier, 480, 400, 1);
    run(select(0x09, {a, b}));
    run({0x1C});
    // order_allowed decides whether a unit takes the order, so order 7 is demanded only of a unit
    // for which it answers 1.
    for (CUnit* u : {a, b}) {
        EXPECT_EQ(u->order_id, order_allowed(7, 0, u) == 1 ? 7 : u->order_id);
    }
    EXPECT_NE(other->order_id, 7) << "only the acting player's selection";
    run({0x1B});
    EXPECT_EQ(a->order_id, order_allowed(52, 0, a) == 1 ? 52 : a->order_id);

    // The cargo kind byte picks the return order: 2 gives 90, 1 gives 84, none is skipped.
    a->carried_kind        = 0;
    b->carried_kind        = 2;
    // Taken after the 0x1B command, since that may have changed the order; a unit without cargo
    // must keep exactly this one.
    const uint16_t a_order = a->order_id;
    run({0x1E, 0});
    EXPECT_EQ(a->order_id, a_order);
    EXPECT_EQ(b->order_id, order_allowed(90, 0, b) == 1 ? 90 : b->order_id);
}

// Latency values run from 0 to 2; 9 is brought down to 2, not ignored.
TEST_F(Executor, LatencyIsClampedAndLinksAreReleased) {
    run({0x55, 9});
    EXPECT_EQ(latency_turns, 2);
    run({0x55, 1});
    EXPECT_EQ(latency_turns, 1);
    run({0x55, 0});
    EXPECT_EQ(latency_turns, 0);

    // The secondary action drops a link to a type-14 unit both ways.
    CUnit* linker                = seen_unit(kWorker, 300, 300);
    CUnit* linked                = seen_unit(kSoldier, 340, 300);
    // Types are overwritten on live units because the release depends on the linked unit being
    // type 14. Both records point at each other, so clearing one side alone would leave the other
    // with a stale pointer.
    linker->unit_type            = 1;
    linked->unit_type            = 14;
    linker->variant2.link.linked = linked;
    linked->variant2.link.linked = linker;
    clear_player_selection(0);
    // The linker is put into slot 0 directly, without a select command, with player 0 acting only
    // for that call; run sets up its own context afterwards.
    set_acting_player(0);
    put_in_selection(linker, 0, 0);
    clear_acting_player();
    run({0x2E});
    EXPECT_EQ(linker->variant2.link.linked, nullptr);
    EXPECT_EQ(linked->variant2.link.linked, nullptr);
    // The units get back the types they were made with before the scene goes on to handle them.
    linker->unit_type = kWorker;
    linked->unit_type = kSoldier;
}

}  // namespace

namespace {

// Every command the executor ran counts as an action of the acting player at the current frame, but for
// those that no player gives as an action; the ring keeps the last 4,096 and a new game starts empty.
TEST_F(Executor, TheActingPlayersActionsAreCountedIntoItsRing) {
    const uint32_t kept_frame = frame_counter;
    clear_player_actions();
    CUnit* a = seen_unit(kSoldier, 200, 200);
    struct Case {
        const char* what;
        Bytes       buffer;
        uint32_t    counted;
    };
    // The limit is still 12, at which chunked selections change nothing, yet the first chunk
    // counts as an action: counting goes by the command, not by its effect.
    Bytes later_chunk{0x8C, 1, 0x09 | 0x40};
    append32(later_chunk, unit_to_id(a));
    Bytes first_chunk{0x8C, 1, 0x09 | 0x80};
    append32(first_chunk, unit_to_id(a));
    // Filled to its full length so the walk takes it as one whole command.
    Bytes chat(kChatCommandLength, 0);
    chat[0]            = 0x5C;
    const Case cases[] = {
        {"a selection", select(0x09, {a}), 1},
        {"keep-alives and the state check", {0x05, 0x05, 0x37, 1, 2, 3, 4, 5, 6}, 0},
        {"pause and resume", {0x10, 0x11}, 0},
        {"the latency and a selection", cat({{0x55, 1}, select(0x0A, {a})}), 1},
        {"a large selection's first chunk", first_chunk, 1},
        {"its later chunk", later_chunk, 0},
        {"a chat line", chat, 0},
    };
    uint32_t total = 0;
    for (const Case& c : cases) {
        // The frame moves on only with counted actions: the first selection is logged at 100, the
        // one behind the latency command at 101, the first chunk at 102. That gives the three ring
        // entries checked below, in order.
        frame_counter = 100 + total;
        run(c.buffer);
        total += c.counted;
        EXPECT_EQ(player_action_ring(0)->count, total) << c.what;
    }
    const PlayerActionRing* ring = player_action_ring(0);
    ASSERT_EQ(ring->next, 3u);
    EXPECT_EQ(ring->frames[0], 100u) << "the frame the action ran at";
    EXPECT_EQ(ring->frames[2], 102u);
    EXPECT_EQ(player_action_ring(1)->count, 0u) << "only the acting player's ring";

    // The ring wraps after 4,096 actions; players from 64 on have none.
    const uint8_t hotkey[3] = {0x13, 0, 1};
    // Exactly one full ring: the write position is back at 0 while the count stands at 4,096, so
    // next alone cannot tell a full ring from an empty one.
    for (int i = 0; i < kActionRingSize; ++i) {
        count_player_action(5, hotkey, 3);
    }
    EXPECT_EQ(player_action_ring(5)->next, 0u);
    EXPECT_EQ(player_action_ring(5)->count, static_cast<uint32_t>(kActionRingSize));
    count_player_action(64, hotkey, 3);
    EXPECT_EQ(player_action_ring(64), nullptr);
    count_player_action(0, hotkey, 0);
    EXPECT_EQ(player_action_ring(0)->count, total) << "nothing of no length";

    // Starting a game changes this global, so it is kept and put back for the tests that follow.
    const int32_t kept_started = game_started;
    set_game_started();
    EXPECT_EQ(player_action_ring(0)->count, 0u) << "a game starts with empty rings";
    EXPECT_EQ(player_action_ring(5)->count, 0u);
    // The start also queued its first state check and started the checks: given back.
    game_started = kept_started;
    empty_turn_buffer();
    reset_state_checks();
    frame_counter = kept_frame;
}

}  // namespace
