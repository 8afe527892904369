// The mod art store with a fake cut that can be held: requests, the on and off switch, a job replaced while
// its old job is cut, serials across images and atlases, the icon atlas's packing and its limits, and a
// store that goes while its builder cuts. Built also as a thread-sanitizer program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "port/hd/port_modart.h"

namespace {

// A cut the test can hold: while closed, a cut that starts waits until the gate opens. Each cut's image
// tells its job by its canvas width (the job's frame count).
class Gate {
public:
    // Only cuts that reach the gate after this are held; one that has already gone through runs
    // on. The tests therefore close the gate before the request whose cut they want to hold.
    void close() {
        std::lock_guard<std::mutex> hold(lock_);
        open_ = false;
    }
    void open() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            open_ = true;
        }
        // Notified after the inner block has released the lock, so that a woken cut does not at
        // once block on it again.
        changed_.notify_all();
    }
    // Runs inside the fake cut, off the test's thread. With the gate open the wait returns without
    // giving up the lock, so waiting_ goes up and down unseen and wait_for_waiter wakes only for a
    // cut that is really held.
    void pass() {
        std::unique_lock<std::mutex> hold(lock_);
        ++waiting_;
        // Wakes wait_for_waiter, which would otherwise sleep on, as nothing else tells it that
        // waiting_ rose.
        changed_.notify_all();
        changed_.wait(hold, [this] { return open_; });
        --waiting_;
        // Counted before the fake cut has returned its image, so a reached count does not yet mean
        // that the store has the result.
        ++cuts_;
        changed_.notify_all();
    }
    // Waits until a cut waits at the gate, or until `cuts` cuts went through it.
    void wait_for_waiter() {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return waiting_ > 0; });
    }
    // The count is never reset: `cuts` is the total since the gate was made, over all images and
    // with failed cuts included.
    void wait_for_cuts(int cuts) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return cuts_ >= cuts; });
    }

private:
    std::mutex              lock_;
    std::condition_variable changed_;
    bool                    open_    = true;
    int                     waiting_ = 0;
    int                     cuts_    = 0;
};

// The fake cut never opens a.png. The level is there because a job without levels would remove the
// entry instead of making one.
PortModSheetJob job_of(int32_t frames) {
    PortModSheetJob job;
    job.frames = frames;
    job.levels.push_back({1, {"a.png"}, {}});
    return job;
}

class ModArtStore : public ::testing::Test {
protected:
    ModArtStore()
        : store_(
              [this](const PortModSheetJob& job, int32_t id,
                     std::string& error) -> std::unique_ptr<PortHdAnim> {
                  gate_.pass();
                  // Zero frames stand for a sheet that cannot be cut. The text set here ends the
                  // store's log line after "its sheet ".
                  if (job.frames == 0) {
                      error = "has no frame";
                      return nullptr;
                  }
                  auto anim          = std::make_unique<PortHdAnim>();
                  anim->art_id       = id;
                  anim->canvas_width = job.frames;
                  return anim;
              },
              [this](const std::string& line) {
                  // The store may log from its builder's thread while the test reads the lines, so
                  // both sides take this lock.
                  std::lock_guard<std::mutex> hold(lines_lock_);
                  lines_.push_back(line);
              }) {}

    // The image once built: requests until the builder has published it.
    const PortHdAnim* built(int32_t id, int cuts) {
        (void)store_.get_mod_image(id);
        // `cuts` counts each cut of the test so far, not only this image's: the second image built
        // in a test passes 2. The store must be on and the gate open, or the request leads to no
        // finished cut and this does not return.
        gate_.wait_for_cuts(cuts);
        // The cut has returned; its result is published under the store's lock right after.
        for (;;) {
            const PortModArtState state = store_.state_of(id);
            if (state == kModArtBuilt || state == kModArtFailed) {
                // Asking again gives the image when it was built and nullptr when its cut failed,
                // so a test can expect either from one call.
                return store_.get_mod_image(id);
            }
            std::this_thread::yield();
        }
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> hold(lines_lock_);
        return lines_;
    }

    Gate                     gate_;
    std::mutex               lines_lock_;
    std::vector<std::string> lines_;
    // Declared last so that it is destroyed first: its callbacks use the gate, the lock and the
    // lines, which must outlive the builder.
    PortModArtStore          store_;
};

TEST_F(ModArtStore, TheFirstRequestQueuesOnceAndTheBuiltImageFollows) {
    store_.set_mod_art_enabled(true);
    EXPECT_EQ(store_.get_mod_image(1000), nullptr) << "no entry";
    EXPECT_EQ(store_.queued(), 0u);
    EXPECT_EQ(store_.state_of(1000), kModArtNone);

    const PortModSheetJob job = job_of(5);
    store_.set_mod_image_job(1000, &job);
    EXPECT_EQ(store_.state_of(1000), kModArtRegistered);
    // Closed before the first request, so that the building state holds still and can be looked
    // at.
    gate_.close();
    EXPECT_EQ(store_.get_mod_image(1000), nullptr);
    // Needed before queued() is read: until the builder has taken the job, the count could still
    // be 1.
    gate_.wait_for_waiter();
    EXPECT_EQ(store_.get_mod_image(1000), nullptr) << "still being cut";
    EXPECT_EQ(store_.queued(), 0u) << "a second request queues nothing more";
    EXPECT_EQ(store_.state_of(1000), kModArtBuilding);
    gate_.open();
    const PortHdAnim* image = built(1000, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->canvas_width, 5);
    EXPECT_EQ(image->revision, 1u);
    EXPECT_EQ(store_.get_mod_image(1000), image) << "the same record on every request";

    // A failed cut is logged and stays failed until its job is registered again.
    const PortModSheetJob bad = job_of(0);
    // The second cut of this test, hence the 2 passed to built below.
    store_.set_mod_image_job(1001, &bad);
    EXPECT_EQ(built(1001, 2), nullptr);
    EXPECT_EQ(store_.state_of(1001), kModArtFailed);
    const std::vector<std::string> said = lines();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "modart: image 1001 is drawn from its classic frames: its sheet has no frame");
}

TEST_F(ModArtStore, WhileOffRequestsGiveNoneAndQueueNothing) {
    const PortModSheetJob job = job_of(3);
    // The store has not been switched on here, so it starts off, yet it takes the job and
    // remembers it.
    store_.set_mod_image_job(1000, &job);
    EXPECT_EQ(store_.get_mod_image(1000), nullptr);
    EXPECT_EQ(store_.state_of(1000), kModArtRegistered) << "off: not queued";
    EXPECT_EQ(store_.queued(), 0u);
    EXPECT_FALSE(store_.mod_art_active());

    store_.set_mod_art_enabled(true);
    EXPECT_TRUE(store_.mod_art_active());
    const PortHdAnim* image = built(1000, 1);
    ASSERT_NE(image, nullptr);
    const uint32_t changes = store_.mod_art_change_count();
    store_.set_mod_art_enabled(false);
    EXPECT_EQ(store_.mod_art_change_count(), changes + 1);
    EXPECT_EQ(store_.get_mod_image(1000), nullptr) << "a built image while off";
    store_.set_mod_art_enabled(true);
    EXPECT_EQ(store_.get_mod_image(1000), image) << "kept, and given at once when on again";

    // A job without levels removes the entry and makes none.
    PortModSheetJob empty = job_of(3);
    empty.levels.clear();
    store_.set_mod_image_job(1000, &empty);
    EXPECT_EQ(store_.state_of(1000), kModArtNone);
    EXPECT_EQ(store_.retired(), 1u) << "its image kept until the next switch";
    // Switching on a store that is already on still lets go of retired images, so `image` must not
    // be read after this.
    store_.set_mod_art_enabled(true);
    EXPECT_EQ(store_.retired(), 0u);
}

TEST_F(ModArtStore, AJobReplacedWhileItsOldJobIsCutDropsTheOldResult) {
    store_.set_mod_art_enabled(true);
    const PortModSheetJob old_job = job_of(7), new_job = job_of(9), other = job_of(1);
    store_.set_mod_image_job(1000, &old_job);
    gate_.close();
    EXPECT_EQ(store_.get_mod_image(1000), nullptr);
    // Makes sure the builder has already started on the old job; replaced any sooner, the new job
    // could be the one cut.
    gate_.wait_for_waiter();
    store_.set_mod_image_job(1000, &new_job);
    // Image 1001, queued behind, is built after the old cut's result has been dealt with.
    store_.set_mod_image_job(1001, &other);
    EXPECT_EQ(store_.get_mod_image(1001), nullptr);
    gate_.open();
    // Cut 1 was the old job and cut 2 is image 1001. They are cut one after the other, so once
    // 1001 is built the old result has been handled.
    ASSERT_NE(built(1001, 2), nullptr);
    EXPECT_EQ(store_.state_of(1000), kModArtRegistered) << "the old job's result was dropped";
    // Replacing the job did not queue it again, so this request starts cut 3. A width of 7 here
    // would be the old job's image.
    const PortHdAnim* image = built(1000, 3);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->canvas_width, 9) << "the new job's image, on its own request";
}

TEST_F(ModArtStore, SerialsRiseAcrossImagesAndAtlases) {
    store_.set_mod_art_enabled(true);
    std::vector<PortModUiInput> one(1);
    one[0].width  = 2;
    one[0].height = 2;
    // 2 x 2 pixels of four bytes each are 16 bytes.
    one[0].pixels.assign(16, 1);
    store_.build_mod_icon_atlas(one, 2);
    const auto first = store_.get_mod_ui();
    ASSERT_NE(first, nullptr);
    const PortModSheetJob job = job_of(1);
    store_.set_mod_image_job(1000, &job);
    const PortHdAnim* image = built(1000, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_GT(image->revision, first->serial);
    store_.build_mod_icon_atlas(one, 2);
    const auto second = store_.get_mod_ui();
    ASSERT_NE(second, nullptr);
    EXPECT_GT(second->serial, image->revision);
    EXPECT_NE(first, second) << "the replaced atlas stays with its holder";
    // Read after the second atlas took its place, which shows that the first is still whole for
    // whoever holds it.
    EXPECT_EQ(first->places.size(), 1u);
}

// One byte value fills all four channels. It must not be 0 where a test tells an entry's pixels
// from the clear border.
PortModUiInput entry_of(uint32_t key, int32_t w, int32_t h, uint8_t fill = 7) {
    PortModUiInput e;
    e.key    = key;
    e.width  = w;
    e.height = h;
    e.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, fill);
    return e;
}

TEST(ModIconAtlas, EntriesPackInRowsOfOneThousandAndTwentyFourPixels) {
    struct Case {
        const char*                              what;
        std::vector<std::pair<int32_t, int32_t>> sizes;  // width, height
        std::vector<std::pair<int32_t, int32_t>> places;
        int32_t                                  height;  // 0: no atlas
    };
    // Each entry takes a clear pixel on every side, and the height is rounded up to a multiple of
    // 4. For 500 and 520: 502 + 522 = 1024 just fits one row, so the second starts at x 503. That
    // row is 5 + 2 = 7 high, so the third starts at y 8, and 7 + 3 = 10 rows become 12. For the
    // limit, 16,379 + 2 = 16,381 becomes 16,384, which is allowed, while 16,385 becomes 16,388,
    // which is not.
    const Case cases[] = {
        {"1020 wide, one to a row", {{1020, 4}, {1020, 4}}, {{1, 1}, {1, 7}}, 12},
        {"1022 fills a row", {{1022, 2}, {1, 1}}, {{1, 1}, {1, 5}}, 8},
        {"500 and 520 share a row", {{500, 3}, {520, 5}, {10, 1}}, {{1, 1}, {503, 1}, {1, 8}}, 12},
        {"rows of 16,381", {{4, 16379}}, {{1, 1}}, 16384},
        {"rows of 16,385", {{4, 16383}}, {}, 0},
        {"1023 wide is left out", {{1023, 2}, {3, 3}}, {{0, 0}, {1, 1}}, 8},
    };
    for (const Case& c : cases) {
        std::vector<PortModUiInput> entries;
        for (size_t k = 0; k < c.sizes.size(); ++k) {
            // The key is the entry's index, so the lookups below find each place by its position
            // in the case.
            entries.push_back(entry_of(static_cast<uint32_t>(k), c.sizes[k].first, c.sizes[k].second));
        }
        std::vector<std::string> lines;
        const auto               ui =
            pack_mod_icon_atlas(entries, 2, [&](const std::string& line) { lines.push_back(line); });
        if (c.height == 0) {
            EXPECT_EQ(ui, nullptr) << c.what;
            ASSERT_EQ(lines.size(), 1u) << c.what;
            EXPECT_EQ(lines[0],
                      "modart: the mod's icons and wireframes make a picture 16388 high, past what one "
                      "texture takes");
            continue;
        }
        ASSERT_NE(ui, nullptr) << c.what;
        EXPECT_EQ(ui->height, c.height) << c.what;
        EXPECT_EQ(ui->width, 1024);
        EXPECT_EQ(ui->pixels.size(), size_t{1024} * static_cast<size_t>(c.height) * 4);
        for (size_t k = 0; k < c.places.size(); ++k) {
            const auto at = ui->places.find(static_cast<uint32_t>(k));
            // {0, 0} can mark an entry left out because the border keeps every real place at 1 or
            // more.
            if (c.places[k] == std::pair<int32_t, int32_t>{0, 0}) {
                EXPECT_EQ(at, ui->places.end()) << c.what << ": entry " << k << " is left out";
                continue;
            }
            ASSERT_NE(at, ui->places.end()) << c.what << ": entry " << k;
            EXPECT_EQ(std::make_pair(at->second.x, at->second.y), c.places[k]) << c.what << ": entry " << k;
            // The entry's last pixel is in the picture, its clear border around it.
            const PortModUiEntry& e = at->second;
            // Byte offset of the bottom right pixel. An entry of 1020 x 4 at (1, 1) ends at x
            // 1020, y 4, which gives (4 x 1024 + 1020) x 4 = 20,464. Even an entry 1022 wide ends
            // at x 1022, so the pixel to its right is still in the same row.
            const size_t last = (static_cast<size_t>(e.y + e.height - 1) * 1024 + e.x + e.width - 1) * 4;
            EXPECT_EQ(ui->pixels[last], 7) << c.what;
            EXPECT_EQ(ui->pixels[last + 4], 0) << c.what << ": the clear pixel right of it";
        }
        // Only the last line is compared, and it counts the entries placed: 1 in the case where
        // the 1023 wide one is left out.
        EXPECT_EQ(lines.back(), "modart: " + std::to_string(ui->places.size()) +
                                    " icons and wireframes at 2x in 1024 x " + std::to_string(c.height))
            << c.what;
    }
}

TEST(ModIconAtlas, ALaterEntryOfOneKeyTakesItAndAnEmptyListMakesNone) {
    const std::vector<PortModUiInput> twice = {entry_of(65536 + 3, 2, 2, 1), entry_of(65536 + 3, 4, 4, 2)};
    const auto                        ui    = pack_mod_icon_atlas(twice, 4, nullptr);
    ASSERT_NE(ui, nullptr);
    ASSERT_EQ(ui->places.size(), 1u);
    EXPECT_EQ(ui->places.at(65536 + 3).width, 4);
    // The first entry loses its key but keeps its room in the picture: 2 + 2 border pixels put the
    // second at x 1 + 4 = 5.
    EXPECT_EQ(ui->places.at(65536 + 3).x, 5);

    std::vector<std::string> lines;
    EXPECT_EQ(pack_mod_icon_atlas({}, 2, [&](const std::string& line) { lines.push_back(line); }), nullptr);
    EXPECT_TRUE(lines.empty()) << "an empty list logs nothing";
}

TEST_F(ModArtStore, TheConsoleFindsAtlasEntriesOnlyWhileOnAndPublished) {
    EXPECT_FALSE(store_.mod_ui_has(kModUiIconKind, 3)) << "no atlas";
    // Both entries have number 3; the 65536 in the second key keeps a frame apart from an icon of
    // the same number. The atlas is built while the store is off, and switching on is enough to
    // show it.
    store_.build_mod_icon_atlas({entry_of(3, 2, 2), entry_of(65536 + 3, 2, 2)}, 2);
    EXPECT_FALSE(store_.mod_ui_has(kModUiIconKind, 3)) << "off";
    EXPECT_EQ(store_.get_mod_ui(), nullptr);
    store_.set_mod_art_enabled(true);
    EXPECT_TRUE(store_.mod_ui_has(kModUiIconKind, 3));
    EXPECT_TRUE(store_.mod_ui_has(kModUiFrameKind, 3));
    EXPECT_FALSE(store_.mod_ui_has(kModUiFrameKind, 4));
    store_.build_mod_icon_atlas({}, 2);
    EXPECT_FALSE(store_.mod_ui_has(kModUiIconKind, 3)) << "an empty list publishes none";
    // The store is still switched on, but with no atlas and no job registered it does not count as
    // active.
    EXPECT_FALSE(store_.mod_art_active());
}

TEST(ModArtStoreExit, AStoreThatGoesWhileItsBuilderCutsWaitsForTheCutAndJoins) {
    // Both stand outside the store's block, as the cut uses them by reference until the builder
    // has ended. `finished` is atomic because the builder's thread writes it.
    Gate              gate;
    std::atomic<bool> finished{false};
    {
        PortModArtStore store(
            [&](const PortModSheetJob&, int32_t, std::string&) -> std::unique_ptr<PortHdAnim> {
                gate.pass();
                finished = true;
                return std::make_unique<PortHdAnim>();
            },
            nullptr);
        store.set_mod_art_enabled(true);
        const PortModSheetJob job = job_of(1);
        store.set_mod_image_job(1000, &job);
        store.set_mod_image_job(1001, &job);
        gate.close();
        (void)store.get_mod_image(1000);
        (void)store.get_mod_image(1001);
        // The builder is now held in image 1000's cut, so 1001 is surely still in the queue.
        gate.wait_for_waiter();
        // Opened a moment after the store's end has begun, which then waits for this cut.
        std::thread opener([&] {
            // stop() blocks this thread until the held cut ends, so another thread has to open the
            // gate. The delay lets stop() begin first; with the gate opened earlier, the builder
            // could go on to 1001 and leave the queue empty.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            gate.open();
        });
        // Called by hand rather than left to the end of the block, so that the store can still be
        // asked what stayed queued.
        store.stop();
        opener.join();
        EXPECT_TRUE(finished);
        EXPECT_EQ(store.queued(), 1u) << "the builder ended after the sheet it was cutting";
        EXPECT_EQ(store.get_mod_image(1001), nullptr);
    }
}

}  // namespace
