// The verdict of a replay checked against its recording's state hashes.
#include "port/start/port_replay_verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Frames are counted from 1, and "equal" means those before the first difference: {1, 2, 9, 4}
// differs at index 2, so frame 3 is named with 2 equal, although the fourth hash matches again. A
// differing length fails even when all shared frames agree.
TEST(ReplayVerdict, ComparesTheReplayedHashesWithTheRecordedOnes) {
    const std::vector<uint64_t> recorded = {1, 2, 3, 4};
    struct Case {
        std::vector<uint64_t> replayed;
        bool                  equal;
        const char*           line;
    } cases[] = {
        {{1, 2, 3, 4}, true, "replay check: 4 of 4 frames' state hashes equal"},
        {{1, 2, 9, 4}, false, "replay check: the state hashes differ first at frame 3, 2 of 4 frames equal"},
        {{9, 2, 3, 4}, false, "replay check: the state hashes differ first at frame 1, 0 of 4 frames equal"},
        {{1, 2, 3}, false, "replay check: the replay played 3 frames, the game it recorded 4"},
        {{1, 2, 3, 4, 5}, false, "replay check: the replay played 5 frames, the game it recorded 4"},
    };
    for (const Case& c : cases) {
        const ReplayVerdict v = compare_state_hashes(recorded, c.replayed);
        EXPECT_EQ(v.equal, c.equal) << c.line;
        // rfind from position 0 tests for a prefix, so the verdict's line may carry more text
        // after the expected part.
        EXPECT_EQ(v.line.rfind(c.line, 0), 0u) << v.line;
    }
}

TEST(ReplayVerdict, ReadsOnlyFilesOfOneHashALine) {
    struct Case {
        const char*           text;
        bool                  ok;
        std::vector<uint64_t> hashes;
    } cases[] = {
        {"00000000000000ff\n0123456789abcdef\n", true, {0xff, 0x0123456789abcdefull}},
        {"", true, {}},
        {"00000000000000ff", true, {0xff}},
        {"ff\n", false, {}},
        {"00000000000000fg\n", false, {}},
        {"00000000000000ff \n", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint64_t> out;
        EXPECT_EQ(parse_state_hashes(c.text, &out), c.ok) << c.text;
        // After a refusal the contents of out are left unchecked, so callers should not rely on
        // them.
        if (c.ok) {
            EXPECT_EQ(out, c.hashes) << c.text;
        }
    }
}

}  // namespace
