// The state hash's hasher and driver: the known vectors, bulk feeding against single words, and the same
// record whether the domains and chunks run serially, on a pool of several workers, or while dumped.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/game/game_loop.h"
#include "port/base/port_workers.h"
#include "port/replay/port_state_hash.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"

namespace {

uint64_t hash_of(int32_t domain, const std::vector<uint64_t>& words) {
    StateHasher hasher;
    hasher.seed = state_domain_seed(domain);
    for (const uint64_t w : words) {
        hasher_feed(&hasher, w);
    }
    return hasher_finish(&hasher);
}

TEST(StateHasher, KnownVectorsAndTheFormsOfFeeding) {
    EXPECT_EQ(hash_of(kDomainUnits, {}), 0x600AC40BE1F6FD74ull) << "no words: the finish of zero lanes";

    StateHasher abc;
    abc.seed = state_domain_seed(kDomainUnits);
    hasher_feed_bytes(&abc, "abc", 3);
    EXPECT_EQ(hasher_finish(&abc), 0xEC3B5791C69B056Eull);
    EXPECT_EQ(hash_of(kDomainUnits, {3, 0x636261}), 0xEC3B5791C69B056Eull)
        << "the length word, then the bytes";

    // Five bytes: the length, then one word holding them with zero above; nine bytes: a whole word and a
    // tail.
    std::vector<uint64_t> words;
    StateHasher           collector;
    collector.words        = &words;
    const uint8_t bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    hasher_feed_bytes(&collector, bytes, 5);
    EXPECT_EQ(words, (std::vector<uint64_t>{5, 0x0504030201ull}));
    words.clear();
    hasher_feed_bytes(&collector, bytes, 9);
    EXPECT_EQ(words, (std::vector<uint64_t>{9, 0x0807060504030201ull, 9}));
    EXPECT_EQ(collector.count, 0u) << "a collector keeps the words and hashes none";

    // Tile flags lose bit 30; cells give their first k words.
    words.clear();
    const uint32_t flags[2] = {0xFFFFFFFFu, 0x40000001u};
    hasher_feed_tile_flags(&collector, 2, flags);
    EXPECT_EQ(words, (std::vector<uint64_t>{0xBFFFFFFFu, 1}));
    words.clear();
    const uint64_t cells[4] = {10, 11, 20, 21};
    hasher_feed_cells(&collector, 2, cells, 1);
    hasher_feed_cells(&collector, 4, cells, 2);
    EXPECT_EQ(words, (std::vector<uint64_t>{10, 20, 10, 11, 20, 21}));

    EXPECT_STREQ(state_domain_name(kDomainAi), "ai");
    EXPECT_STREQ(state_domain_name(6), "?");
    EXPECT_STREQ(state_domain_name(-1), "?");
}

TEST(StateHasher, BulkFeedingEqualsOneWordAtATimeFromAnyStart) {
    std::mt19937_64       random(7);
    std::vector<uint64_t> words(103);
    for (uint64_t& w : words) {
        w = random();
    }
    // Two hashers of one seed that took the same first words one at a time, so a bulk feed starts in any
    // lane.
    const auto fed_alike = [&words](size_t lead, StateHasher* single, StateHasher* bulk) {
        single->seed = bulk->seed = 42;
        for (size_t i = 0; i < lead; ++i) {
            hasher_feed(single, words[i]);
            hasher_feed(bulk, words[i]);
        }
    };
    for (size_t lead = 0; lead < 6; ++lead) {
        StateHasher single;
        StateHasher bulk;
        fed_alike(lead, &single, &bulk);
        for (size_t i = lead; i < words.size(); ++i) {
            hasher_feed(&single, words[i]);
        }
        hasher_feed_words(&bulk, words.size() - lead, words.data() + lead);
        EXPECT_EQ(hasher_finish(&bulk), hasher_finish(&single)) << "after " << lead << " single words";
        EXPECT_EQ(bulk.count, single.count);
    }
    // So do tile flags, each the word of its value less bit 30, through any lane and any length's tail.
    std::vector<uint32_t> flags(words.size());
    for (size_t i = 0; i < flags.size(); ++i) {
        flags[i] = static_cast<uint32_t>(words[i] >> 16);
    }
    for (size_t lead = 0; lead < 6; ++lead) {
        for (const size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{7}, flags.size() - lead}) {
            StateHasher single;
            StateHasher bulk;
            fed_alike(lead, &single, &bulk);
            for (size_t i = 0; i < n; ++i) {
                hasher_feed(&single, flags[lead + i] & 0xBFFFFFFFu);
            }
            hasher_feed_tile_flags(&bulk, n, flags.data() + lead);
            EXPECT_EQ(hasher_finish(&bulk), hasher_finish(&single))
                << lead << " words, then " << n << " flags";
            EXPECT_EQ(bulk.count, single.count);
        }
    }
    // The order of the words takes part.
    std::vector<uint64_t> swapped = words;
    std::swap(swapped[0], swapped[1]);
    EXPECT_NE(hash_of(0, swapped), hash_of(0, words));
}

// The words a byte block stands for, built byte by byte as the format defines them: the length, the whole
// little-endian words, then the rest in a word's low bytes.
std::vector<uint64_t> block_words(const uint8_t* bytes, size_t length) {
    std::vector<uint64_t> words{length};
    for (size_t at = 0; at < length; at += 8) {
        uint64_t word = 0;
        for (size_t i = 0; i < 8 && at + i < length; ++i) {
            word |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
        }
        words.push_back(word);
    }
    return words;
}

// A byte block is fed a whole word at a time; whatever its length, its alignment in memory, the words fed
// before it (any lane to start in) and whether the hasher hashes, collects or dumps, it gives the words of
// its definition.
TEST(StateHasher, AByteBlockGivesTheWordsOfItsDefinitionAtAnyLengthPlaceAndLane) {
    std::mt19937_64      random(5);
    std::vector<uint8_t> bytes(1024 + 16);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(random());
    }
    test_support::TempFolder folder;
    for (const size_t length : {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 63, 64, 65, 336, 1023, 1024}) {
        for (const size_t offset : {0, 1, 5}) {
            const uint8_t*              block  = bytes.data() + offset;
            const std::vector<uint64_t> wanted = block_words(block, length);
            for (size_t lead = 0; lead < 4; ++lead) {
                SCOPED_TRACE(testing::Message()
                             << length << " bytes at +" << offset << " after " << lead << " words");
                StateHasher single;
                StateHasher fed;
                single.seed = fed.seed = state_domain_seed(kDomainMap);
                for (size_t i = 0; i < lead; ++i) {
                    hasher_feed(&single, 100 + i);
                    hasher_feed(&fed, 100 + i);
                }
                for (const uint64_t w : wanted) {
                    hasher_feed(&single, w);
                }
                hasher_feed_bytes(&fed, block, length);
                EXPECT_EQ(fed.count, single.count);
                EXPECT_EQ(hasher_finish(&fed), hasher_finish(&single));

                std::vector<uint64_t> collected{7};
                StateHasher           collector;
                collector.words = &collected;
                hasher_feed_bytes(&collector, block, length);
                std::vector<uint64_t> after_seven{7};
                after_seven.insert(after_seven.end(), wanted.begin(), wanted.end());
                EXPECT_EQ(collected, after_seven) << "a collector appends the same words";

                const std::string path = folder / "block";
                std::FILE*        file = std::fopen(path.c_str(), "wb");
                ASSERT_NE(file, nullptr);
                StateHasher dumped;
                dumped.seed = state_domain_seed(kDomainMap);
                dumped.dump = file;
                for (size_t i = 0; i < lead; ++i) {
                    hasher_feed(&dumped, 100 + i);
                }
                hasher_feed_bytes(&dumped, block, length);
                std::fclose(file);
                EXPECT_EQ(hasher_finish(&dumped), hasher_finish(&single)) << "a dump hashes alike";
                std::ifstream        in(path, std::ios::binary);
                std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
                ASSERT_EQ(written.size(), 8 * (lead + wanted.size()));
                for (size_t i = 0; i < wanted.size(); ++i) {
                    uint64_t w = 0;
                    std::memcpy(&w, written.data() + 8 * (lead + i), 8);
                    EXPECT_EQ(w, wanted[i]) << "dumped word " << i;
                }
            }
        }
    }
}

// A made-up state: one table per domain, walked in chunks of 512 records of three words each.
struct FakeState {
    std::vector<uint64_t>              table[kStateDomainCount];
    std::vector<std::vector<uint64_t>> lists[kStateDomainCount];
    // The threads the walks' chunks ran on.
    std::mutex                threads_lock;
    std::set<std::thread::id> threads;
    std::thread::id           first_chunk_thread[kStateDomainCount];  // where each walk's first chunk ran
    // The thread watched and the first domain it walked (-1 before): once its first walk is handed out, the
    // thread helps with whatever waits, so only its first is fixed by the order.
    std::thread::id      watched;
    std::atomic<int32_t> watched_first{-1};
};
FakeState* fake = nullptr;

template <int32_t Domain>
void walk_fake(StateHasher* hasher) {
    if (std::this_thread::get_id() == fake->watched) {
        int32_t none = -1;
        fake->watched_first.compare_exchange_strong(none, Domain);
    }
    hasher_feed(hasher, fake->table[Domain].size());
    hash_in_chunks(
        hasher, static_cast<int32_t>(fake->table[Domain].size()), 512, &fake->lists[Domain],
        [](StateHasher* h, int32_t first, int32_t end, void*) {
            {
                std::lock_guard<std::mutex> hold(fake->threads_lock);
                fake->threads.insert(std::this_thread::get_id());
                if (first == 0) {
                    fake->first_chunk_thread[Domain] = std::this_thread::get_id();
                }
            }
            for (int32_t i = first; i < end; ++i) {
                const uint64_t v         = fake->table[Domain][static_cast<size_t>(i)];
                const uint64_t record[3] = {static_cast<uint64_t>(i), v, v * 3};
                hasher_feed_words(h, 3, record);
            }
        },
        nullptr);
}

class StateHash : public ::testing::Test {
protected:
    void SetUp() override {
        std::mt19937_64 random(11);
        const size_t    sizes[kStateDomainCount] = {5000, 1, 0, 2048, 513, 1700};
        for (int32_t d = 0; d < kStateDomainCount; ++d) {
            state_.table[d].resize(sizes[d]);
            for (uint64_t& v : state_.table[d]) {
                v = random();
            }
        }
        fake = &state_;
        set_state_domain_walker(0, walk_fake<0>);
        set_state_domain_walker(1, walk_fake<1>);
        set_state_domain_walker(2, walk_fake<2>);
        set_state_domain_walker(3, walk_fake<3>);
        set_state_domain_walker(4, walk_fake<4>);
        set_state_domain_walker(5, walk_fake<5>);
        saved_frame_ = frame_counter;
    }
    void TearDown() override {
        reset_state_domain_walkers();
        use_state_hash_pool(nullptr);
        fake          = nullptr;
        frame_counter = saved_frame_;
    }

    FakeState                    state_;
    uint32_t                     saved_frame_ = 0;
    test_support::TestDataFolder data_folder_;  // the hash's log lines
};

TEST_F(StateHash, ASmallStateIsHashedOnTheCallingThreadWhateverThePool) {
    PortWorkerPool one(1);
    use_state_hash_pool(&one);
    PortStateHash serial;
    hash_game_state(&serial);
    PortWorkerPool pool(4);
    use_state_hash_pool(&pool);
    // The first hash goes by the size of whatever was hashed before; from the second on, this state's
    // few thousand words keep it on this thread.
    PortStateHash first, second;
    hash_game_state(&first);
    {
        std::lock_guard<std::mutex> hold(state_.threads_lock);
        state_.threads.clear();
    }
    hash_game_state(&second);
    EXPECT_EQ(state_.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(std::memcmp(&first, &serial, sizeof serial), 0);
    EXPECT_EQ(std::memcmp(&second, &serial, sizeof serial), 0);
}

// On the pool the calling thread takes the first domain at once while the workers wake: the one that took
// longest in the last hash, here the units (a hundred times the words of any other), not the map that leads
// the fixed order. Where the map then runs is the pool's choice: the caller may take it while it waits for
// the units' last chunks. The record stays the same.
TEST_F(StateHash, OnThePoolTheDomainThatTookLongestLastTimeStartsOnTheCallingThread) {
    state_.table[kDomainUnits].assign(200000, 7);
    const uint64_t saved_spread = set_state_hash_spread_words(0);
    PortWorkerPool one(1);
    use_state_hash_pool(&one);
    PortStateHash serial;
    hash_game_state(&serial);
    PortWorkerPool pool(4);
    use_state_hash_pool(&pool);
    PortStateHash pooled;
    state_.watched = std::this_thread::get_id();
    hash_game_state(&pooled);
    state_.watched = std::thread::id();
    EXPECT_EQ(state_.watched_first.load(), kDomainUnits);
    EXPECT_EQ(state_.first_chunk_thread[kDomainUnits], std::this_thread::get_id());
    EXPECT_EQ(std::memcmp(&pooled, &serial, sizeof serial), 0);
    set_state_hash_spread_words(saved_spread);
}

TEST_F(StateHash, OneStateGivesOneRecordSeriallyOnAnyPoolAndWhileDumped) {
    frame_counter = 77;
    PortWorkerPool one(1);
    use_state_hash_pool(&one);
    PortStateHash serial;
    hash_game_state(&serial);
    EXPECT_EQ(serial.frame, 77u);
    EXPECT_EQ(serial.version, kStateHashVersion);
    EXPECT_EQ(serial.random_seed, get_random_state());
    EXPECT_EQ(state_hash_missing_domains(), 0u);

    // On a pool, whether the state is large enough to spread or not.
    for (const uint64_t spread : {uint64_t{0}, UINT64_MAX}) {
        const uint64_t saved_spread = set_state_hash_spread_words(spread);
        for (const int size : {2, 4, 8}) {
            PortWorkerPool pool(size);
            use_state_hash_pool(&pool);
            PortStateHash pooled;
            hash_game_state(&pooled);
            EXPECT_EQ(std::memcmp(&pooled, &serial, sizeof serial), 0)
                << "a pool of " << size << ", spreading from " << spread << " words";
            EXPECT_EQ(state_hash_difference(pooled, serial), 0u);
            use_state_hash_pool(nullptr);
        }
        set_state_hash_spread_words(saved_spread);
    }

    // Each dump file, read back as words and fed to a fresh hasher of its domain, gives that domain's hash.
    test_support::TempFolder folder;
    ASSERT_TRUE(dump_state_words((folder / "sync").c_str()));
    const char letters[] = "UOPMSA";
    for (int32_t d = 0; d < kStateDomainCount; ++d) {
        std::ifstream         in(folder / (std::string("sync.") + letters[d]), std::ios::binary);
        std::vector<uint64_t> words;
        uint8_t               b[8];
        while (in.read(reinterpret_cast<char*>(b), 8)) {
            uint64_t w = 0;
            for (int i = 0; i < 8; ++i) {
                w |= static_cast<uint64_t>(b[i]) << (8 * i);
            }
            words.push_back(w);
        }
        EXPECT_EQ(hash_of(d, words), serial.domains[d]) << state_domain_name(d);
    }

    // One changed record changes its own domain only.
    state_.table[kDomainSprites][512] ^= 1;
    PortStateHash changed;
    hash_game_state(&changed);
    EXPECT_EQ(state_hash_difference(changed, serial), 1u << kDomainSprites);

    // The statistics saw every word and clear when taken.
    double ms[kStateDomainCount];
    double counted[kStateDomainCount];
    double total = 0;
    double calls = 0;
    take_state_hash_stats(ms, counted, &total, &calls);
    EXPECT_GE(calls, 5.0);
    EXPECT_GT(counted[kDomainUnits], 0.0);
    take_state_hash_stats(ms, counted, &total, &calls);
    EXPECT_EQ(calls, 0.0);
    EXPECT_EQ(counted[kDomainUnits], 0.0);
}

TEST_F(StateHash, TheFoldTakesTheRandomSeedButNotTheFrameOrTheCallCount) {
    PortStateHash a{};
    for (int32_t d = 0; d < kStateDomainCount; ++d) {
        a.domains[d] = 0x1111ull * static_cast<uint64_t>(d + 1);
    }
    PortStateHash b = a;
    b.frame         = 9;
    b.random_calls  = 1234;
    EXPECT_EQ(fold_state_hash(b), fold_state_hash(a));
    EXPECT_EQ(state_hash_difference(a, b), kStateRandomBit) << "the call count is still reported";
    b.random_seed = 1;
    EXPECT_NE(fold_state_hash(b), fold_state_hash(a));
    b = a;
    b.domains[kDomainMap] ^= 4;
    EXPECT_NE(fold_state_hash(b), fold_state_hash(a));
}

TEST_F(StateHash, AMissingWalkIsReportedAndADumpNameThatWouldBeCutIsRefused) {
    set_state_domain_walker(kDomainAi, nullptr);
    EXPECT_EQ(state_hash_missing_domains(), 1u << kDomainAi);
    PortStateHash record;
    hash_game_state(&record);
    EXPECT_EQ(record.domains[kDomainAi], 0u) << "never the hash of an empty domain";
    EXPECT_NE(record.domains[kDomainUnits], 0u);

    test_support::TempFolder folder;
    const std::string        long_path = folder / std::string(300 - folder.path().size(), 'x');
    EXPECT_FALSE(dump_state_words(long_path.c_str()));
    EXPECT_FALSE(dump_state_words((folder / "no-such-folder/sync").c_str()));
}

}  // namespace
