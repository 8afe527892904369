// A walk hashed through its kept words and lanes goes on from the lanes of the first block that changed since
// the last hash: its hash is always the one a plain hasher fed every word gives. Words changed at the first,
// a middle and the last block, lengths grown and cut on and off a block's edge, and whole games whose
// players' tables change under their writers, frame after frame. A shortcut that took a changed block for
// an unchanged one, or lanes kept for other words, hashes apart here. The computer players' safe-route
// maps, not made again while their writers' generation stands, hash the same way as made whole every
// frame: a writer that forgets to raise it leaves the words of an older map standing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ai/AiSoldierMoves.h"
#include "platform/files.h"
#include "port/replay/port_state_hash.h"
#include "port/replay/port_state_walks.h"
#include "port/start/port_demo_game.h"
#include "tests/support/computers_game.h"
#include "tools/fixture/fixture_demo.h"

namespace {

std::vector<uint64_t> walked_words;

void walk_words(StateHasher* hasher) {
    // In pieces of several sizes, as walks feed: a word, a run, a byte block.
    size_t at = 0;
    if (at < walked_words.size()) {
        hasher_feed(hasher, walked_words[at++]);
    }
    const size_t run = std::min<size_t>(walked_words.size() - at, 37);
    hasher_feed_words(hasher, run, walked_words.data() + at);
    at += run;
    hasher_feed_le_words(hasher, walked_words.data() + at, walked_words.size() - at);
}

uint64_t plain_hash(void (*walk)(StateHasher*), uint64_t seed) {
    StateHasher hasher;
    hasher.seed = seed;
    walk(&hasher);
    return hasher_finish(&hasher);
}

uint64_t kept_hash(KeptHash* kept, void (*walk)(StateHasher*), uint64_t seed, uint64_t* count) {
    StateHasher hasher;
    hasher.seed = seed;
    hash_kept_walk(&hasher, kept, walk);
    *count = hasher.count;
    return hasher_finish(&hasher);
}

std::vector<uint64_t> counting(size_t n, uint64_t from) {
    std::vector<uint64_t> words(n);
    for (size_t i = 0; i < n; ++i) {
        words[i] = from + i * 0x9E37;
    }
    return words;
}

struct Change {
    const char* what;
    void (*change)(std::vector<uint64_t>* words);
};

TEST(KeptLanes, EveryHashThroughTheKeptLanesIsThePlainHashOfItsWords) {
    static_assert(kKeptBlockWords == 64);
    // Each change applies to the words the one before it left; every hash is compared, also the
    // unchanged ones between.
    const Change changes[] = {
        {"the first hash", [](std::vector<uint64_t>* w) { *w = counting(5 * 64 + 17, 1); }},
        {"nothing", [](std::vector<uint64_t>*) {}},
        {"the first word", [](std::vector<uint64_t>* w) { (*w)[0] ^= 1; }},
        {"a middle block's word", [](std::vector<uint64_t>* w) { (*w)[2 * 64 + 5] += 3; }},
        {"a block's last word", [](std::vector<uint64_t>* w) { (*w)[3 * 64 + 63] = 0; }},
        {"the last word", [](std::vector<uint64_t>* w) { w->back() ^= 0xFF00; }},
        {"a word, put back at once", [](std::vector<uint64_t>* w) { (*w)[100] ^= 8; }},
        {"the same word back", [](std::vector<uint64_t>* w) { (*w)[100] ^= 8; }},
        {"one word more", [](std::vector<uint64_t>* w) { w->push_back(77); }},
        {"up to a block's edge", [](std::vector<uint64_t>* w) { w->resize(6 * 64, 5); }},
        {"past it", [](std::vector<uint64_t>* w) { w->resize(6 * 64 + 2, 6); }},
        {"cut to an edge", [](std::vector<uint64_t>* w) { w->resize(4 * 64); }},
        {"cut inside a block", [](std::vector<uint64_t>* w) { w->resize(2 * 64 + 9); }},
        {"a changed word and a cut",
         [](std::vector<uint64_t>* w) {
             (*w)[70] = 1;
             w->resize(90);
         }},
        {"no words", [](std::vector<uint64_t>* w) { w->clear(); }},
        {"words again", [](std::vector<uint64_t>* w) { *w = counting(3 * 64, 9); }},
        {"zeros of the same length", [](std::vector<uint64_t>* w) { w->assign(w->size(), 0); }},
    };
    for (const uint64_t seed : {state_domain_seed(kDomainPlayers), uint64_t{12345}}) {
        KeptHash kept;
        walked_words.clear();
        for (const Change& c : changes) {
            SCOPED_TRACE(testing::Message() << c.what << ", seed " << seed);
            c.change(&walked_words);
            uint64_t count = 0;
            EXPECT_EQ(kept_hash(&kept, walk_words, seed, &count), plain_hash(walk_words, seed));
            EXPECT_EQ(count, walked_words.size());
        }
    }
}

// A hasher that keeps what it is fed, and one fed before, take the walk's words as it feeds them.
TEST(KeptLanes, AHasherThatIsNotFreshOrKeepsItsWordsIsFedTheWalkItself) {
    KeptHash kept;
    walked_words = counting(200, 4);
    uint64_t count;
    kept_hash(&kept, walk_words, 1, &count);
    walked_words[150] = 0;
    std::vector<uint64_t> collected;
    StateHasher           collector;
    collector.words = &collected;
    hash_kept_walk(&collector, &kept, walk_words);
    EXPECT_EQ(collected, walked_words);

    StateHasher fed;
    hasher_feed(&fed, 42);
    hash_kept_walk(&fed, &kept, walk_words);
    StateHasher expected;
    hasher_feed(&expected, 42);
    walk_words(&expected);
    EXPECT_EQ(hasher_finish(&fed), hasher_finish(&expected));
    // The kept words were not touched by either: the next fresh hash still finds the change.
    EXPECT_EQ(kept_hash(&kept, walk_words, 1, &count), plain_hash(walk_words, 1));
}

using KeptPlayerTables = test_support::ComputersGameStage;

// The players' domain as the game's hash reads it, through its kept lanes, against its words collected
// whole and mixed by a plain hasher, every frame of a classic game and of an extended players' one.
TEST_F(KeptPlayerTables, EveryFrameThePlayersDomainHashesAsItsWordsFedWhole) {
    const test_support::ComputersGame games[] = {
        {"the demo", fixture::kDemoMapName, true, 0, 3, 2500},
        {"64 computers", fixture::kSixtyFourMapName, false, 63, 5, 300},
    };
    for (const test_support::ComputersGame& game : games) {
        SCOPED_TRACE(game.name);
        DemoGameOptions       options     = this->options(game);
        const uint64_t        seed        = state_domain_seed(kDomainPlayers);
        int                   mismatches  = 0;
        uint32_t              first_wrong = 0;
        int                   changed     = 0;
        int                   unchanged   = 0;
        std::vector<uint64_t> last;
        std::vector<uint64_t> words;
        options.after_frame = [&](uint32_t frame) {
            words.clear();
            StateHasher collector;
            collector.words = &words;
            hash_players_domain(&collector);
            StateHasher whole;
            whole.seed = seed;
            hasher_feed_words(&whole, words.size(), words.data());
            StateHasher kept;
            kept.seed = seed;
            hash_players_domain(&kept);
            if (hasher_finish(&kept) != hasher_finish(&whole) || kept.count != whole.count) {
                if (mismatches++ == 0) {
                    first_wrong = frame;
                }
            }
            (words == last ? unchanged : changed) += 1;
            last.swap(words);
        };
        const DemoGameResult result = play_demo_game(options);
        ASSERT_TRUE(result.ready) << result.error;
        EXPECT_EQ(result.frames, game.frames);
        EXPECT_GT(changed, 20) << "the players' tables hardly changed: the check saw no writers";
        EXPECT_EQ(mismatches, 0) << "first at frame " << first_wrong;
    }
}

// The safe-route maps are the third of the computer players' parts.
constexpr int32_t kSafeRoutesStep = 2;

// The demo to its end (the cap only fails a game that no longer ends): its computers build their maps only
// now and then, mostly once their armies move.
// Every frame whose maps' words changed, and every eighth, the domain is compared: a map left unread stays
// wrong until the next build.
TEST_F(KeptPlayerTables, TheSafeRouteMapsHashAsMadeWholeThroughAWholeGame) {
    DemoGameOptions options;
    options.map                       = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.seed                      = 3;
    options.frame_cap                 = 16000;
    int                   mismatches  = 0;
    uint32_t              first_wrong = 0;
    int                   changed     = 0;
    int                   stood       = 0;
    std::vector<uint64_t> last;
    std::vector<uint64_t> words;
    uint32_t              generation = safe_routes_generation();
    options.after_frame              = [&](uint32_t frame) {
        ai_domain_step_words(kSafeRoutesStep, &words, nullptr);
        const bool moved = !last.empty() && words != last;
        changed += moved ? 1 : 0;
        if ((moved || frame % 8 == 0) && test_support::ai_domain_kept() != test_support::ai_domain_whole() &&
            mismatches++ == 0) {
            first_wrong = frame;
        }
        stood += safe_routes_generation() == generation ? 1 : 0;
        generation = safe_routes_generation();
        last.swap(words);
    };
    const DemoGameResult result = play_demo_game(options);
    ASSERT_TRUE(result.ready) << result.error;
    EXPECT_TRUE(result.ended);
    EXPECT_GT(changed, 5) << "the maps hardly changed: the check saw no writers";
    EXPECT_GT(stood, static_cast<int>(result.frames) / 2) << "the maps' words were made again most frames";
    EXPECT_EQ(mismatches, 0) << "first at frame " << first_wrong;
}

}  // namespace
