// The rich-base preview's worker thread under the thread sanitizer: the preview's module linked alone with a
// fake of the game's rich-base rules that holds each job on a latch until the test lets it go, so that every
// frame's look-up runs while a job is held inside its work, and the hand-over races the next frame's merge.
// Rich off starts nothing; a first look reads, then answers; another map's answer is dropped; measuring sees
// the placeholder and starts nothing; every base's key ignores chance, rules and distance.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "port/base/port_front_log.h"
#include "port/data/port_modemap.h"
#include "port/data/port_rich_bases.h"
#include "port/front/port_front_mutators.h"

namespace {

// The latch the fake rules wait on, and what they have been asked.
struct Latch {
    std::mutex              lock;
    std::condition_variable changed;
    bool                    open    = false;
    int32_t                 waiting = 0;
    int32_t                 runs    = 0;
};
Latch latch;

void hold_jobs() {
    std::lock_guard<std::mutex> held(latch.lock);
    latch.open = false;
}
void let_jobs_go() {
    std::lock_guard<std::mutex> held(latch.lock);
    latch.open = true;
    latch.changed.notify_all();
}
// Waits until a job is held inside the rules, within a deadline.
bool a_job_waits() {
    std::unique_lock<std::mutex> held(latch.lock);
    return latch.changed.wait_for(held, std::chrono::seconds(20), [] { return latch.waiting > 0; });
}

}  // namespace

// The tileset's walk grid and the panel's state, as the program's own files would give them: every cell
// walkable, with no tileset to read.
bool preview_walk_grid(const PortMapPreview& preview, std::vector<uint8_t>* grid) {
    grid->assign(size_t(preview.width) * size_t(preview.height) * 16, 1);
    return true;
}

// The front log's lines, kept for the tests; the preview writes them on the main thread only.
std::vector<std::string> front_lines;

int front_log(const char* format, ...) {
    char    line[512];
    va_list arguments;
    va_start(arguments, format);
    const int n = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    front_lines.emplace_back(line);
    return n;
}

PortMutatorsPanelState& mutators_panel_state() {
    static PortMutatorsPanelState state;
    return state;
}

// The rules: one rich base per start, at each start's place, with the map's width as its x so that the
// answer tells the maps apart; held on the latch.
std::string preview_rich_bases(int32_t width, int32_t, const std::vector<uint8_t>& walk,
                               const std::vector<RichStart>& starts, const std::vector<RichPreviewResource>&,
                               const PortMutators&, std::vector<RichPreviewBase>* out) {
    {
        std::unique_lock<std::mutex> held(latch.lock);
        ++latch.waiting;
        ++latch.runs;
        latch.changed.notify_all();
        latch.changed.wait(held, [] { return latch.open; });
        --latch.waiting;
    }
    out->clear();
    for (const RichStart& s : starts) {
        out->push_back({width, s.y, 0, walk.empty() ? 0 : 500});
    }
    return "";
}

namespace {

PortMapPreview map_named(const std::string& name, int32_t width, int32_t starts) {
    PortMapPreview preview;
    preview.name   = name;
    preview.width  = width;
    preview.height = 64;
    for (int32_t i = 0; i < starts; ++i) {
        PortMapStart start;
        start.x = 100 + 200 * i;
        start.y = 300;
        preview.starts.push_back(start);
    }
    return preview;
}

class RichPreviewThreads : public ::testing::Test {
protected:
    void SetUp() override {
        let_jobs_go();
        rich_preview_join();
        hold_jobs();
        mutators_panel_state().measuring = false;
        set_.rich                        = 2;
        front_lines.clear();
    }
    void TearDown() override {
        let_jobs_go();
        rich_preview_join();
        mutators_panel_state().measuring = false;
    }
    // Frames until the preview answers, within a deadline; the answer's marks, or none.
    const std::vector<PortRichBaseMark>* until_answer(const PortMapPreview& map) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string message;
            if (const auto* marks = rich_preview_result(&map, set_, &message)) {
                return marks;
            }
            std::this_thread::yield();
        }
        ADD_FAILURE() << "no answer within the deadline";
        return nullptr;
    }
    PortMutators set_;
};

TEST_F(RichPreviewThreads, RichOffAndMapsWithoutStartsStartNothing) {
    const PortMapPreview map   = map_named("a", 64, 2);
    const PortMapPreview empty = map_named("b", 64, 0);
    const int32_t        jobs  = rich_preview_jobs_started();
    set_.rich                  = 0;
    std::string message;
    EXPECT_EQ(rich_preview_result(&map, set_, &message), nullptr);
    EXPECT_FALSE(rich_preview_reading());
    set_.rich = 2;
    EXPECT_EQ(rich_preview_result(&empty, set_, &message), nullptr);
    EXPECT_EQ(rich_preview_result(nullptr, set_, &message), nullptr);
    EXPECT_FALSE(rich_preview_reading());
    EXPECT_EQ(rich_preview_jobs_started(), jobs);
}

// While the job is held, every frame answers none and reads, and starts no second job; let go, the answer
// comes on a later frame and is kept.
TEST_F(RichPreviewThreads, AFirstLookReadsWhileTheJobIsHeldThenAnswers) {
    const PortMapPreview map  = map_named("a", 64, 3);
    const int32_t        jobs = rich_preview_jobs_started();
    std::string          message;
    EXPECT_EQ(rich_preview_result(&map, set_, &message), nullptr);
    EXPECT_TRUE(rich_preview_reading());
    ASSERT_TRUE(a_job_waits());
    for (int32_t frame = 0; frame < 50; ++frame) {
        EXPECT_EQ(rich_preview_result(&map, set_, &message), nullptr);
        EXPECT_TRUE(rich_preview_reading());
    }
    EXPECT_EQ(rich_preview_jobs_started(), jobs + 1);
    let_jobs_go();
    const auto* marks = until_answer(map);
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(marks->size(), 3u);
    EXPECT_FALSE(rich_preview_reading());
    EXPECT_EQ(rich_preview_jobs_started(), jobs + 1) << "kept, not asked again";
    // One line as the card turns to reading, one as it turns to the answer: none for the frames between.
    const std::string key = rich_preview_settings_key(set_);
    EXPECT_EQ(front_lines, (std::vector<std::string>{
                               "mutators: reading the bases of a for " + key,
                               "mutators: the bases of a read for " + key + ": 3 of 3 may turn rich"}));
}

// A job for a map no longer shown is dropped when picked up; the shown map's job starts after it.
TEST_F(RichPreviewThreads, AnotherMapsAnswerIsDropped) {
    const PortMapPreview first  = map_named("first", 64, 2);
    const PortMapPreview second = map_named("second", 96, 1);
    const int32_t        jobs   = rich_preview_jobs_started();
    std::string          message;
    EXPECT_EQ(rich_preview_result(&first, set_, &message), nullptr);
    ASSERT_TRUE(a_job_waits());
    EXPECT_EQ(rich_preview_result(&second, set_, &message), nullptr);
    EXPECT_TRUE(rich_preview_reading()) << "waiting for the first map's job to end";
    EXPECT_EQ(rich_preview_jobs_started(), jobs + 1);
    let_jobs_go();
    const auto* marks = until_answer(second);
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->size(), 1u);
    EXPECT_EQ((*marks)[0].x, 96) << "the second map's own answer";
    EXPECT_EQ(rich_preview_jobs_started(), jobs + 2);
    const std::string key = rich_preview_settings_key(set_);
    EXPECT_EQ(front_lines, (std::vector<std::string>{
                               "mutators: reading the bases of first for " + key,
                               "mutators: the bases of first are dropped: second is shown",
                               "mutators: reading the bases of second for " + key,
                               "mutators: the bases of second read for " + key + ": 1 of 1 may turn rich"}));
}

// The card's measuring sees 99 possible bases and starts nothing, while a job is held or none runs.
TEST_F(RichPreviewThreads, MeasuringSeesThePlaceholderAndStartsNothing) {
    const PortMapPreview map  = map_named("a", 64, 2);
    const int32_t        jobs = rich_preview_jobs_started();
    std::string          message;
    mutators_panel_state().measuring = true;
    const auto* placeholder          = rich_preview_result(&map, set_, &message);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->size(), 99u);
    EXPECT_EQ(rich_preview_jobs_started(), jobs);
    mutators_panel_state().measuring = false;
    EXPECT_EQ(rich_preview_result(&map, set_, &message), nullptr);
    ASSERT_TRUE(a_job_waits());
    mutators_panel_state().measuring = true;
    EXPECT_EQ(rich_preview_result(&map, set_, &message)->size(), 99u);
    mutators_panel_state().measuring = false;
    EXPECT_EQ(rich_preview_jobs_started(), jobs + 1);
}

// Every base's key has no chance, rules or distance: changing them asks nothing new.
TEST_F(RichPreviewThreads, EveryBaseIgnoresChanceRulesAndDistance) {
    const PortMapPreview map = map_named("a", 64, 2);
    set_.rich                = 4;
    let_jobs_go();
    ASSERT_NE(until_answer(map), nullptr);
    const int32_t jobs = rich_preview_jobs_started();
    for (const int32_t value : {10, 25, 75}) {
        set_.rich_chance = value;
        set_.rich_radius = value;
        set_.rich_rules  = value % 8;
        std::string message;
        EXPECT_NE(rich_preview_result(&map, set_, &message), nullptr);
    }
    EXPECT_EQ(rich_preview_jobs_started(), jobs);
    for (const PortRichBaseMark& m : *until_answer(map)) {
        EXPECT_EQ(m.weight, 1000) << "every base's weight";
    }
}

}  // namespace
