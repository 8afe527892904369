/*
 * Runs the HD art store against files held in memory and checks what it answers, reads and logs. A
 * request for art not yet read answers null and queues its id; the store's loader thread reads the
 * borrow list first and then the queued art, and a later request gets the result. The fake files
 * record the names loaded and the lines logged, and the tests compare both in order. Where a test
 * must see the queue before the loader empties it, a gate holds the loader at its first file and
 * has to be opened before anything waits for the loader. The last test covers the reading of the
 * scale setting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "port/hd/port_hd_store.h"
#include "tests/port/hd/hd_fake_source.h"
#include "tools/fixture/fixture_hd_art.h"

namespace {

using fixture::dds_filled;

const std::vector<uint8_t> kBc1 = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};

// One frame and a diffuse layer alone are enough for the reader to accept the file: the tests that
// store it get art back, not null.
std::vector<uint8_t> small_anim() {
    return fixture::hd_anim_file(4, 8, 8, {{0, 0, 0, 0, 8, 8}},
                                 {{"diffuse", dds_filled("DXT1", 8, 8, kBc1)}});
}

// Holds the loader at its first file (the borrow list) until released, so that a test sees the queue.
class Gate {
public:
    // The flag changes under the lock, so a loader between its check and its sleep cannot miss the
    // wake-up. The gate stays open afterwards, and a second release, as from GateOpener after a
    // test's own, changes nothing.
    void release() {
        std::lock_guard<std::mutex> hold(lock_);
        open_ = true;
        changed_.notify_all();
    }
    void pass() {
        std::unique_lock<std::mutex> hold(lock_);
        // The condition lets a loader that comes after the release straight through, and sends one
        // that wakes without a release back to waiting.
        changed_.wait(hold, [this] { return open_; });
    }

private:
    std::mutex              lock_;
    std::condition_variable changed_;
    bool                    open_ = false;
};

// Opens the gate when it goes: made after the store, it lets the loader go before the store joins it, even
// when an assertion ends the test early.
class GateOpener {
public:
    explicit GateOpener(Gate& gate) : gate_(gate) {}
    ~GateOpener() { gate_.release(); }
    // A copy would open the gate when it is destroyed, while the test still counts on the loader
    // being held.
    GateOpener(const GateOpener&)            = delete;
    GateOpener& operator=(const GateOpener&) = delete;

private:
    Gate& gate_;
};

// Waits until the loader has settled the id (loaded or missing); the store's answer must come in time.
bool settled(const PortHdArtStore& store, int32_t id) {
    // At least ten seconds in all, as 2,000 rounds of 5 ms. An id that was not requested first
    // stays unasked and uses up the whole wait.
    for (int i = 0; i < 2000; ++i) {
        const PortHdArtState state = store.state_of(id);
        if (state == kHdArtLoaded || state == kHdArtMissing) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The files and the gate are members, while each test makes its store as a local. The store is
// thus gone before the files and the gate its loader uses.
class HdStore : public ::testing::Test {
protected:
    PortHdSource gated_source() {
        PortHdSource source = files.source();
        // The original function is copied before source.load is replaced. A wrapper that looked up
        // source.load when called would call itself.
        auto         load   = source.load;
        source.load         = [this, load](const std::string& name) {
            // The wait comes before the real load, so a held borrow list is not yet among the
            // recorded loads.
            if (name == "SD/mainSD.anim") {
                gate.pass();
            }
            return load(name);
        };
        return source;
    }

    test_support::HdFakeFiles files;
    Gate                      gate;
};

TEST_F(HdStore, OutOfRangeAnswersNullAndQueuesNothing) {
    gate.release();
    PortHdArtStore store(
        files.source(), [] { return true; }, 4);
    EXPECT_EQ(store.request_image(999), nullptr);
    EXPECT_EQ(store.request_image(-1), nullptr);
    EXPECT_EQ(store.request_tileset(8), nullptr);
    EXPECT_EQ(store.request_tileset(-3), nullptr);
    EXPECT_EQ(store.request_console(4), nullptr);
    EXPECT_EQ(store.request_console_contents(9), nullptr);
    // The smallest 32-bit number is written as a subtraction because 2147483648 does not fit an
    // int before the minus sign applies.
    EXPECT_EQ(store.request_console_contents(-2147483647 - 1), nullptr);
    // The kinds of art share one range of ids, so a bad index that was added to its kind's first
    // id unchecked could mark another kind's art: tileset -3 would land below kHdFirstTilesetId.
    // Looking at every id shows such a slip.
    for (int32_t id = 0; id < kHdArtIds; ++id) {
        ASSERT_EQ(store.state_of(id), kHdArtNotAsked) << id;
    }
    EXPECT_EQ(store.queued(), 0u);
}

TEST_F(HdStore, TwoRequestsQueueOnceAndTheArtComesLater) {
    files.put("anim/main_012.anim", small_anim());
    PortHdArtStore store(
        gated_source(), [] { return true; }, 4);
    GateOpener opener(gate);
    EXPECT_EQ(store.request_image(12), nullptr);
    EXPECT_EQ(store.request_image(12), nullptr);
    EXPECT_EQ(store.request_tileset(2), nullptr);
    // The number is exact because the loader still waits at the borrow list and has taken nothing
    // from the queue.
    EXPECT_EQ(store.queued(), 2u) << "image 12 once, tileset 2 once";
    EXPECT_EQ(store.state_of(12), kHdArtAsked);
    EXPECT_EQ(store.state_of(kHdFirstTilesetId + 2), kHdArtAsked);
    gate.release();
    ASSERT_TRUE(settled(store, 12));
    ASSERT_TRUE(settled(store, kHdFirstTilesetId + 2));
    const PortHdAnim* anim = store.request_image(12);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->art_id, 12);
    EXPECT_EQ(store.request_image(12), anim) << "the same art for the rest of the run";
    EXPECT_EQ(store.request_tileset(2), nullptr);
    // The tileset appears with one file name: when that file is not found, the reader asks for no
    // further files of the tileset.
    const std::vector<std::string> loads = {"SD/mainSD.anim", "anim/main_012.anim",
                                            "TileSet/install.dds.vr4"};
    EXPECT_EQ(files.loads(), loads) << "served in the order first asked";
}

TEST_F(HdStore, MissingArtIsLoggedOnceAndNeverAskedAgain) {
    gate.release();
    PortHdArtStore store(
        files.source(), [] { return true; }, 2);
    const struct {
        int32_t     id;
        std::string line;
    } cases[]    = {{5, "hd: image 5 has no HD art"},
                    {kHdFirstTilesetId + 7, "hd: tileset 7 has no HD terrain"},
                    {kHdFirstConsoleId + 1, "hd: console 1 has no HD art"},
                    {kHdFirstContentsId + 8, "hd: console contents 8 have no HD art"}};
    // Turns a shared id back into a kind and an index. The tests go from the highest first id
    // down, because a contents id is also above the first console and tileset ids.
    auto request = [&](int32_t id) {
        if (id >= kHdFirstContentsId) {
            return store.request_console_contents(id - kHdFirstContentsId) != nullptr;
        }
        if (id >= kHdFirstConsoleId) {
            return store.request_console(id - kHdFirstConsoleId) != nullptr;
        }
        if (id >= kHdFirstTilesetId) {
            return store.request_tileset(id - kHdFirstTilesetId) != nullptr;
        }
        return store.request_image(id) != nullptr;
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(request(c.id));
        ASSERT_TRUE(settled(store, c.id)) << c.line;
        EXPECT_EQ(store.state_of(c.id), kHdArtMissing);
    }
    // Each id has settled by now, so the count is final and 200 more requests must leave it as it
    // is.
    const size_t loads = files.loads().size();
    for (int round = 0; round < 50; ++round) {
        for (const auto& c : cases) {
            EXPECT_FALSE(request(c.id));
        }
    }
    EXPECT_EQ(store.queued(), 0u);
    EXPECT_EQ(files.loads().size(), loads) << "nothing is read again";
    std::vector<std::string> expected = {"hd: Vividset's storage is open, art at 2x"};
    for (const auto& c : cases) {
        expected.push_back(c.line);
    }
    EXPECT_EQ(files.lines(), expected);
}

TEST_F(HdStore, LateAvailabilityOpensAndStartsTheLoaderOnce) {
    gate.release();
    std::atomic<bool> available{false};
    PortHdArtStore    store(
           files.source(), [&] { return available.load(); }, 4);
    // This failed open and the request after it leave one line in the log between them, not one
    // each.
    EXPECT_FALSE(store.open());
    EXPECT_EQ(store.request_image(3), nullptr);
    EXPECT_EQ(store.queued(), 0u) << "nothing is queued while the storage is closed";
    EXPECT_EQ(store.state_of(3), kHdArtNotAsked);
    available = true;
    EXPECT_TRUE(store.open());
    // A second open must not start a second loader; the borrow list would then appear twice among
    // the loads below.
    EXPECT_TRUE(store.open());
    EXPECT_EQ(store.request_image(3), nullptr);
    ASSERT_TRUE(settled(store, 3));
    available = false;
    EXPECT_TRUE(store.open()) << "once open, the store stays open";
    const std::vector<std::string> lines = {"hd: no Vividset install (4x asked)",
                                            "hd: Vividset's storage is open now, art at 4x",
                                            "hd: image 3 has no HD art"};
    EXPECT_EQ(files.lines(), lines);
    const std::vector<std::string> loads = {"SD/mainSD.anim", "anim/main_003.anim"};
    EXPECT_EQ(files.loads(), loads) << "one loader, which read the borrow list once";
}

TEST_F(HdStore, BorrowedArtIsReadOnceForEachImageThatAsks) {
    gate.release();
    // Image 20 takes the art of image 21. No file exists under 20's own number, so art can come
    // back only through the borrow list.
    files.put("SD/mainSD.anim", fixture::main_sd_anim_file({{20, 21}}));
    files.put("anim/main_021.anim", small_anim());
    PortHdArtStore store(
        files.source(), [] { return true; }, 4);
    store.request_image(20);
    ASSERT_TRUE(settled(store, 20));
    const PortHdAnim* borrowed = store.request_image(20);
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(borrowed->art_id, 21);
}

TEST_F(HdStore, StopEndsTheLoaderWithRequestsQueued) {
    {
        PortHdArtStore store(
            gated_source(), [] { return true; }, 4);
        GateOpener opener(gate);
        for (int image = 0; image < 40; ++image) {
            store.request_image(image);
        }
        // The gate opens before stop(), which waits for the loader to end; a loader still held at
        // the borrow list would keep it waiting.
        gate.release();
        store.stop();
        store.stop();
        const size_t loads = files.loads().size();
        // At most the borrow list and the 40 images: how many are read before the stop takes
        // effect depends on the timing.
        EXPECT_LE(loads, 41u);
        // A loader that outlived the stop gets 20 ms to show itself by another read.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(files.loads().size(), loads) << "no file is read after the stop";
    }
    // A store that never opened has no loader to stop.
    PortHdArtStore closed(
        files.source(), [] { return false; }, 4);
    EXPECT_FALSE(closed.open());
}

// A 4 at the very start gives 4x. Leading blanks are not skipped, and the other texts, as well as
// a missing value, fall back to 2.
TEST(HdScale, TheVariablesValues) {
    const struct {
        const char* value;
        int32_t     scale;
    } cases[] = {{"4x", 4}, {"4", 4}, {"2", 2}, {"8", 2}, {"", 2}, {nullptr, 2}, {" 4", 2}, {"x4", 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(hd_scale_from_text(c.value), c.scale) << (c.value ? c.value : "(unset)");
    }
    // The environment of the test run decides this value, so the test can ask only for one of the
    // two scales and for the same answer twice.
    const int32_t scale = hd_art_scale();
    EXPECT_TRUE(scale == 2 || scale == 4);
    EXPECT_EQ(hd_art_scale(), scale) << "read once";
}

}  // namespace
