// The captains' runs the state hash reads are kept between two reads and read again only where the
// captains' writers marked their records: over whole games of computers, frame after frame, the kept runs
// are those a read of every record gives, and the computer players' domain read through what its last read
// kept is the domain made whole. A writer that forgets its mark leaves a kept run standing over a record
// that changed, and the frame after it differs here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "platform/files.h"
#include "port/replay/port_state_hash.h"
#include "port/replay/port_state_walks.h"
#include "port/start/port_demo_game.h"
#include "tests/support/computers_game.h"
#include "tools/fixture/fixture_demo.h"

namespace {

struct CaptainRun {
    int32_t              first;
    int32_t              count;
    int32_t              step;
    std::vector<uint8_t> form;
    bool                 operator==(const CaptainRun&) const = default;
};

void take_run(int32_t first, int32_t count, int32_t step, const uint8_t* form, void* context) {
    static_cast<std::vector<CaptainRun>*>(context)->push_back(
        CaptainRun{first, count, step, std::vector<uint8_t>(form, form + kSavedCaptainSize)});
}

using CaptainMarks = test_support::ComputersGameStage;

TEST_F(CaptainMarks, EveryFrameOfAComputersGameKeepsTheRunsAReadOfEveryRecordGives) {
    const test_support::ComputersGame games[] = {
        {"the demo", fixture::kDemoMapName, true, 0, 3, 3000},
        {"64 computers", fixture::kSixtyFourMapName, false, 63, 5, 900},
    };
    for (const test_support::ComputersGame& game : games) {
        SCOPED_TRACE(game.name);
        DemoGameOptions options      = this->options(game);
        int             mismatches   = 0;
        uint32_t        first_wrong  = 0;
        int             wrong_player = -1;
        int             players_read = 0;
        // How often a player's runs changed from one frame to the next: the writers were at work.
        int                                  changed = 0;
        std::vector<std::vector<CaptainRun>> last(static_cast<size_t>(kAiMaxPlayers));
        int                                  domain_mismatches = 0;
        uint32_t                             first_domain      = 0;
        options.after_frame                                    = [&](uint32_t frame) {
            // Every few frames the whole domain: the captains' runs a read passed over under their stamp
            // hash as the runs made again.
            if (frame % 7 == 0) {
                const uint64_t kept = test_support::ai_domain_kept();
                if (kept != test_support::ai_domain_whole() && domain_mismatches++ == 0) {
                    first_domain = frame;
                }
                EXPECT_EQ(test_support::ai_domain_kept(), kept) << "read again with nothing changed";
            }
            players_read = 0;
            for (int p = 0; p < ai_players_in_play(); ++p) {
                std::vector<CaptainRun> whole;
                std::vector<CaptainRun> kept;
                const bool              any = captain_form_runs_unkept(p, take_run, &whole);
                EXPECT_EQ(captain_form_runs(p, take_run, &kept), any);
                players_read += any ? 1 : 0;
                if (kept != whole) {
                    if (mismatches++ == 0) {
                        first_wrong  = frame;
                        wrong_player = p;
                    }
                }
                if (!last[static_cast<size_t>(p)].empty() && last[static_cast<size_t>(p)] != whole) {
                    ++changed;
                }
                last[static_cast<size_t>(p)] = std::move(whole);
            }
        };
        const DemoGameResult result = play_demo_game(options);
        ASSERT_TRUE(result.ready) << result.error;
        EXPECT_EQ(result.frames, game.frames);
        EXPECT_GE(players_read, game.melee_computers > 0 ? game.melee_computers : 2);
        EXPECT_GT(changed, 20) << "the game's captains hardly changed: the check saw no writers";
        EXPECT_EQ(mismatches, 0) << "first at frame " << first_wrong << ", player " << wrong_player;
        EXPECT_EQ(domain_mismatches, 0) << "first at frame " << first_domain;
    }
}

std::vector<CaptainRun> runs_of(int player, bool kept) {
    std::vector<CaptainRun> runs;
    if (kept) {
        captain_form_runs(player, take_run, &runs);
    } else {
        captain_form_runs_unkept(player, take_run, &runs);
    }
    return runs;
}

struct Write {
    const char* what;
    int32_t     index;
    void (*write)(AiCaptain* c);
};

// Records at and around the blocks' edges written between two reads, each marked as its writers mark it:
// the kept runs follow, on both sides of the edge, and again when the write is undone.
TEST(CaptainBlocks, AMarkedRecordIsReadAgainWhereverItLiesInItsBlock) {
    static_assert(kCaptainBlockRecords == 64);
    const Write writes[] = {
        {"a state at the first record", 0, [](AiCaptain* c) { c->state ^= 3; }},
        {"a need at a block's last record", 63, [](AiCaptain* c) { c->need_air += 9; }},
        {"a need at a block's first record", 64, [](AiCaptain* c) { c->need_ground += 9; }},
        {"no region at the second record of a block", 65, [](AiCaptain* c) { c->region = 0; }},
        {"a region out of step before an edge", 127, [](AiCaptain* c) { c->region = 5; }},
        {"flags at the second block's edge", 128, [](AiCaptain* c) { c->flags ^= 1; }},
        {"a priority at the last record", kClassicCaptainCount - 1, [](AiCaptain* c) { c->priority ^= 7; }},
    };
    init_captains(0);
    const int players = ai_players_in_play();
    ASSERT_GE(players, 2);
    ASSERT_EQ(captain_count(), kClassicCaptainCount);
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        for (const int p : {0, players - 1}) {
            SCOPED_TRACE(testing::Message() << "player " << p);
            const std::vector<CaptainRun> before = runs_of(p, true);
            ASSERT_EQ(before, runs_of(p, false));
            AiCaptain&      c    = captain_array_of(p)[w.index];
            const AiCaptain kept = c;
            w.write(&c);
            note_captain_written(&c);
            const std::vector<CaptainRun> written = runs_of(p, false);
            EXPECT_NE(written, before);
            EXPECT_EQ(runs_of(p, true), written);
            c = kept;
            note_captain_written(&c);
            EXPECT_EQ(runs_of(p, true), before);
        }
    }
    free_captains();
}

// A rewind puts back the arrays' memory whole, unmarked: the raised generation has every block read again.
TEST(CaptainBlocks, ARaisedGenerationReadsEveryRecordAgain) {
    init_captains(0);
    const std::vector<CaptainRun> before = runs_of(1, true);
    AiCaptain*                    array  = captain_array_of(1);
    for (const int32_t i : {3, 700, 1500}) {
        array[i].hold_steps = 4;
    }
    raise_captain_generation();
    const std::vector<CaptainRun> after = runs_of(1, true);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, runs_of(1, false));
    free_captains();
}

}  // namespace
