// The episodes' progress as the profiles read it: through the classic menus' own campaign lists.
#include <gtest/gtest.h>

#include "engine/menus/uiSingle.h"
#include "port/svc/svc_campaign.h"

namespace {

TEST(EpisodeProgress, CountsTheListsMissionsBelowTheFurthest) {
    install_campaign_lists();
    struct Case {
        int      episode;
        bool     expansion_word;
        int      race;
        uint32_t word;
        int      passed;
        int      count;
    };
    const Case cases[] = {
        {0, false, 1, 0, 0, 11},    // no progress: the first mission is next
        {0, false, 1, 4, 3, 11},    // missions 1 to 3 passed, cinematics not counted
        {0, false, 1, 12, 11, 11},  // past the last mission: all of it
        {1, false, 0, 0, 0, 10},    // a list that starts at mission 12 is not passed below it
        {1, false, 0, 15, 3, 10},  {3, true, 2, 40, 8, 8},  // the expansion's word of the same race
        {3, false, 2, 40, 0, 8},  // the classic word of that race does not count for it
        {6, false, 0, 99, 0, 0},  // outside the table
        {-1, false, 0, 99, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "episode " << c.episode << " word " << c.word);
        PlayerProfile record{};
        (c.expansion_word ? record.expansion_progress : record.classic_progress)[c.race] = c.word;
        int count                                                                        = -1;
        EXPECT_EQ(episode_progress(record, c.episode, &count), c.passed);
        EXPECT_EQ(count, c.count);
    }
    EXPECT_EQ(episode_name(0), "Episode 1");
    EXPECT_EQ(episode_name(5), "Episode 6");
}

}  // namespace
