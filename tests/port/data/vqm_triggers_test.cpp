// The .vqm converter's triggers and briefing: conditions and actions field by field, the players a trigger
// runs for with the masks of extended slots, receiving players, the player bytes and the current action,
// the limits of a record, and the running size that refuses a list of a million triggers before building it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "port/data/port_vqm_convert.h"
#include "tests/support/peak_heap.h"

namespace {

// A parse failure is recorded with the document's text, and the value is returned in any case.
PortJson parsed(const std::string& text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << text << ": " << error;
    return value;
}

// Reads a number stored low byte first by starting at its highest byte: 70 11 01 00 gives
// 0x00011170, which is 70000. The width may be at most 8, and at() throws on an offset past the
// body instead of reading outside it.
uint64_t field(const std::vector<uint8_t>& body, size_t offset, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | body.at(offset + static_cast<size_t>(i));
    }
    return value;
}

// A width above 8 does not mean one number but a run of bytes that must each equal the value.
struct Field {
    size_t   offset;
    int      width;
    uint64_t value;
};

// Sixteen conditions of 20 bytes come before the actions.
constexpr size_t kAction  = 320;   // action 0
// The 64 actions of 32 bytes end at 2368, the flags take 4 bytes, and the 28 player bytes fill the
// rest up to 2400.
constexpr size_t kPlayers = 2372;  // player byte 0

// "n" copies of a JSON value, as an array's elements.
std::string copies(size_t n, const std::string& value) {
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        // The comma goes before each element but the first, and the caller adds the brackets.
        text += (i == 0 ? "" : ",") + value;
    }
    return text;
}

// Rows list only the offsets that matter to them. The error, the masks and the number of records
// are compared in each row, and a row with an error still expects records: the converter notes the
// fault and goes on building.
TEST(VqmTriggers, EachEntryGivesARecordOfItsConditionsActionsAndPlayers) {
    // Slots other than 0 switch on extended players with that count. Masks hold one value per
    // trigger of a game list, 0 when no extended slot is named, while a briefing yields none.
    struct Case {
        const char*           what;
        std::string           list;
        bool                  briefing;
        int32_t               slots;  // 0: no extended players
        std::vector<Field>    fields;
        std::vector<uint64_t> masks;
        std::string           error;
    };
    // With extended players a slot past the classic ones is written in conditions and actions as
    // 256 plus its number: 14 becomes 270. A trigger's own list puts it in the mask instead, 30 as
    // bit 30, and leaves the player byte at 0. Slots run from 0 to count - 1, so 40 of 40 is
    // refused, and 64 of 65 has no bit in a 64-bit mask. Values are cut to their field: a mask of
    // 65536 is stored as 0, flags of 4294967300 as 4. A 17th condition would land on action 0 at
    // 320 and a 65th action on the flags at 2368, so both are dropped.
    const Case cases[] = {
        {"an empty list", "[]", false, 0, {}, {}, ""},
        {"all players",
         R"([{"players": ["all_players"]}])",
         false,
         0,
         {{kPlayers + 17, 1, 1}, {kPlayers, 1, 0}},
         {0},
         ""},
        {"a player and a force",
         R"([{"players": [0, "force_2", "group_26", "group_28"]}])",
         false,
         0,
         {{kPlayers, 1, 1}, {kPlayers + 19, 1, 1}, {kPlayers + 26, 1, 1}},
         {0},
         ""},
        {"an unknown group",
         R"([{"players": ["everyone"]}])",
         false,
         0,
         {{kPlayers, 1, 1}},
         {0},
         "unknown player or group everyone"},
        {"slots of 40",
         R"([{"players": [3, 30, 12, 39]}])",
         false,
         40,
         {{kPlayers + 3, 1, 1}, {kPlayers + 12, 1, 0}},
         {(uint64_t{1} << 30) | (uint64_t{1} << 12) | (uint64_t{1} << 39)},
         ""},
        {"a slot of 40 the map does not have",
         R"([{"players": [40, 5]}])",
         false,
         40,
         {{kPlayers + 5, 1, 1}},
         {0},
         "a trigger runs for a slot the map does not have, or one past 63"},
        {"slot 64 of 65",
         R"([{"players": [63, 64]}])",
         false,
         65,
         {},
         {uint64_t{1} << 63},
         "a trigger runs for a slot the map does not have, or one past 63"},
        {"a slot that is no whole number",
         R"([{"players": [12.5]}])",
         false,
         40,
         {},
         {0},
         "a trigger runs for a slot the map does not have, or one past 63"},
        {"slots in a classic map",
         R"([{"players": [12]}])",
         false,
         0,
         {{kPlayers + 12, 1, 1}},
         {0},
         "a player past slot 10 does not fit a classic map"},
        {"a condition by name",
         R"([{"conditions": [{"type": "always"}]}])",
         false,
         0,
         {{0, 8, 0}, {8, 7, 0}, {15, 1, 22}, {16, 4, 0}},
         {0},
         ""},
        {"a condition by number",
         R"([{"conditions": [{"type": 22}]}])",
         false,
         0,
         {{0, 8, 0}, {8, 7, 0}, {15, 1, 22}, {16, 4, 0}},
         {0},
         ""},
        {"a condition's fields",
         R"([{"conditions": [{}, {"location": 3, "player": "foes", "amount": 70000,
            "unit": "any_unit", "comparison": "exactly", "type": "bring", "resource": 2, "flags": 4, "mask": 513}]}])",
         false,
         0,
         {{20, 4, 3},
          {24, 4, 14},
          {28, 4, 70000},
          {32, 2, 229},
          {34, 1, 10},
          {35, 1, 3},
          {36, 1, 2},
          {37, 1, 4},
          {38, 2, 513}},
         {0},
         ""},
        {"a condition's slot player",
         R"([{"conditions": [{"player": 14, "type": "deaths"}]}])",
         false,
         20,
         {{4, 4, 270}},
         {0},
         ""},
        {"a condition's slot past the count",
         R"([{"conditions": [{"player": 20}]}])",
         false,
         20,
         {{4, 4, 276}},
         {0},
         "a trigger names a slot the map does not have"},
        {"an unknown condition",
         R"([{"conditions": [{"type": "rain"}]}])",
         false,
         0,
         {{15, 1, 0}},
         {0},
         "unknown condition rain"},
        {"an unknown comparison",
         R"([{"conditions": [{"comparison": "near"}]}])",
         false,
         0,
         {},
         {0},
         "unknown comparison near"},
        {"units given to a slot",
         R"([{"actions": [{"type": "give_units_to_player", "number": 14, "player": 13}]}])",
         false,
         20,
         {{kAction + 20, 4, 270}, {kAction + 16, 4, 269}, {kAction + 26, 1, 48}},
         {0},
         ""},
        {"the same number in another action",
         R"([{"actions": [{"type": "set_resources", "number": 14}]}])",
         false,
         20,
         {{kAction + 20, 4, 14}, {kAction + 26, 1, 26}},
         {0},
         ""},
        {"units given to a group",
         R"([{"actions": [{"type": 48, "number": "allies"}]}])",
         false,
         0,
         {{kAction + 20, 4, 15}},
         {0},
         ""},
        {"an action's fields",
         R"([{"actions": [{"type": "display_text", "location": 2, "text": "Hold", "wav": "a.wav",
            "time": 5000, "player": "current_player", "unit": 214, "modifier": 7, "flags": 4, "pad": 1,
            "mask": 65536}, {"type": "victory", "text": "Hold"}]}])",
         false,
         0,
         {{kAction, 4, 2},
          {kAction + 4, 4, 1},
          {kAction + 8, 4, 2},
          {kAction + 12, 4, 5000},
          {kAction + 16, 4, 13},
          {kAction + 24, 2, 214},
          {kAction + 26, 1, 9},
          {kAction + 27, 1, 7},
          {kAction + 28, 1, 4},
          {kAction + 29, 1, 1},
          {kAction + 30, 2, 0},
          {kAction + 36, 4, 1},
          {kAction + 58, 1, 1}},
         {0},
         ""},
        {"an unknown action",
         R"([{"actions": [{"type": "dance"}]}])",
         false,
         0,
         {{kAction + 26, 1, 0}},
         {0},
         "unknown action dance"},
        {"the player bytes",
         R"([{"player_bytes": {"27": 1, " +5": 3, "x": 2, "-1": 9, "28": 9, "6": true,
            "7": "y", "8": 513}, "current_action": 7}])",
         false,
         0,
         {{kPlayers, 1, 2},
          {kPlayers + 5, 1, 3},
          {kPlayers + 6, 1, 1},
          {kPlayers + 7, 1, 0},
          {kPlayers + 8, 1, 1},
          {kPlayers + 27, 1, 7}},
         {0},
         ""},
        {"player bytes over the players",
         R"([{"players": [2, 3], "player_bytes": {"2": 0}}])",
         false,
         0,
         {{kPlayers + 2, 1, 0}, {kPlayers + 3, 1, 1}},
         {0},
         ""},
        {"the current action alone",
         R"([{"player_bytes": {"27": 1}}])",
         false,
         0,
         {{kPlayers + 27, 1, 0}},
         {0},
         ""},
        {"flags", R"([{"flags": 4294967300}])", false, 0, {{2368, 4, 4}}, {0}, ""},
        {"a briefing's player 14",
         R"([{"actions": [{"type": "transmission", "player": 14}], "players": [14]}])",
         true,
         20,
         {{kAction + 16, 4, 14}, {kAction + 26, 1, 8}, {kPlayers + 14, 1, 1}},
         {},
         "a player past slot 10 does not fit a classic map"},
        {"a briefing's receiving number",
         R"([{"actions": [{"type": 48, "number": 14}]}])",
         true,
         20,
         {{kAction + 20, 4, 14}, {kAction + 26, 1, 48}},
         {},
         ""},
        {"a game action in the briefing",
         R"([{"actions": [{"type": "victory"}, {"type": "wait"}]}])",
         true,
         0,
         {{kAction + 26, 1, 0}, {kAction + 58, 1, 1}},
         {},
         "unknown briefing action victory"},
        {"17 conditions",
         "[{\"conditions\": [" + copies(16, R"({"amount": 1})") + R"(, {"amount": 9}]}])",
         false,
         0,
         {{15 * 20 + 8, 4, 1}, {kAction, 4, 0}, {kAction + 8, 4, 0}},
         {0},
         "a trigger holds 16 conditions and 64 actions"},
        {"65 actions",
         "[{\"actions\": [" + copies(64, R"({"time": 2})") + R"(, {"time": 9}]}])",
         false,
         0,
         {{kAction + 63 * 32 + 12, 4, 2}, {2368, 4, 0}},
         {0},
         "a trigger holds 16 conditions and 64 actions"},
        {"one mask per trigger",
         R"([{"players": [12]}, {}, {"players": [13]}])",
         false,
         20,
         {{2400 + kPlayers, 28, 0}},
         {uint64_t{1} << 12, 0, uint64_t{1} << 13},
         ""},
    };
    for (const Case& c : cases) {
        // Adds the row's description to each failure reported inside the loop body, including
        // those from the byte runs.
        SCOPED_TRACE(c.what);
        // A new converter for the row, because texts, masks and the error collect in it across
        // calls.
        PortVqmConverter context;
        context.extended_players        = c.slots != 0;
        // Classic rows still need a count of slots, and 12 is used for them.
        context.slot_count              = c.slots != 0 ? c.slots : 12;
        const PortJson             list = parsed(c.list);
        const std::vector<uint8_t> body = vqm_trigger_section(context, list, c.briefing);
        // ASSERT, because with a body of the wrong length the offsets below would point at nothing
        // and at() would throw.
        ASSERT_EQ(body.size(), list.elements.size() * kVqmTriggerBytes);
        for (const Field& f : c.fields) {
            // Runs are checked byte by byte, since field() can gather no more than 8 bytes into
            // its result.
            if (f.width > 8) {
                for (int i = 0; i < f.width; ++i) {
                    EXPECT_EQ(body.at(f.offset + static_cast<size_t>(i)), f.value) << "at " << f.offset + i;
                }
                continue;
            }
            EXPECT_EQ(field(body, f.offset, f.width), f.value) << "at " << f.offset;
        }
        // Compared as a whole list, so the masks must also stand in the order of the triggers.
        EXPECT_EQ(context.trigger_masks, c.masks);
        EXPECT_EQ(context.error, c.error);
    }
}

// One trigger, byte for byte: a condition, an action and the players it runs for.
TEST(VqmTriggers, GoldenRecord) {
    // The table test looks at chosen offsets; this one compares the complete record, so a value
    // written to a place nobody asked for shows up too.
    PortVqmConverter context;
    // The numbers are picked so that more than one of their bytes is set and a swapped byte order
    // would be seen: 258 is 0x102, 1000 is 0x3E8 and 65540 is 0x10004.
    const PortJson   list = parsed(R"([{"conditions": [{"type": "command", "player": 1, "unit": 214,
        "comparison": "at_least", "amount": 2, "location": 258}],
        "actions": [{"type": "display_text", "text": "Go", "time": 1000, "flags": 4}],
        "flags": 65540, "players": [1, "all_players"], "current_action": 3}])");
    const std::vector<uint8_t> body = vqm_trigger_section(context, list, false);
    std::vector<uint8_t>       expected(kVqmTriggerBytes, 0);
    // In order: location 258 as 2, 1, 0, 0, then player 1, amount 2 and unit 214 in two bytes,
    // then at_least as 0 and command as 2, and the remaining fields zero.
    const uint8_t              condition[20] = {2, 1, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 214, 0, 0, 2, 0, 0, 0, 0};
    // The text's number 1 stands at byte 4, the time 1000 as e8 3 at byte 12, the type 9 at byte
    // 26 and the flags at byte 28; the rest were not given and stay zero.
    const uint8_t              action[32]    = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xe8, 3, 0, 0,
                                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 4,    0, 0, 0};
    std::copy(condition, condition + 20, expected.begin());
    std::copy(action, action + 32, expected.begin() + kAction);
    const uint8_t flags[4] = {4, 0, 1, 0};
    // The trigger's flags follow the last action, right before the player bytes.
    std::copy(flags, flags + 4, expected.begin() + 2368);
    expected[kPlayers + 1]  = 1;
    // The group all_players has a byte of its own, 17, and does not set those of the single
    // players; byte 1 is set because player 1 is listed as well.
    expected[kPlayers + 17] = 1;
    // The last player byte carries the current action rather than a player.
    expected[kPlayers + 27] = 3;
    EXPECT_EQ(body, expected);
    EXPECT_EQ(context.error, "");
    // "Go" is the only text in the trigger, and the absent wav adds no entry.
    EXPECT_EQ(context.strings.size(), 1u);
}

// A million empty triggers are 3 MB of map.json but 2.4 GB of records: refused before one is built.
TEST(VqmTriggers, AMillionEmptyTriggersAreRefusedWithoutTheirRecords) {
    // Records of 2400 bytes pass 256 MiB at the 111849th trigger, so a million of them are far
    // over and the refusal does not hang on a close count.
    std::string text = "[" + copies(1000000, "{}") + "]";
    PortJson    list = parsed(text);
    // clear() alone keeps the capacity; the request to shrink lets the 3 MB of text go before the
    // measured part starts.
    text.clear();
    text.shrink_to_fit();
    PortVqmConverter     context;
    // Both results are declared outside the measured block so that they can still be checked after
    // it.
    std::vector<uint8_t> body;
    std::vector<uint8_t> more;
    int64_t              peak = 0;
    {
        // The document is the caller's; what the conversion holds on top of it is measured.
        const test_support::PeakHeap heap;
        body = vqm_trigger_section(context, list, false);
        // The refusal stays with the converter: one briefing trigger of 2400 bytes would fit by
        // itself, yet it gets no record after the list before it was refused.
        more = vqm_trigger_section(context, parsed("[{}]"), true);
        // Read while the measuring object is still alive, after both conversions, so the peak
        // covers the two of them.
        peak = heap.peak_bytes();
    }
    EXPECT_TRUE(body.empty());
    EXPECT_TRUE(more.empty());
    // Masks are not left behind either; a refused list must not leave a million of them for
    // triggers that have no records.
    EXPECT_TRUE(context.trigger_masks.empty());
    EXPECT_EQ(context.error, "the map's sections hold more than 256 MiB");
    // The bound lies well under the 256 MiB cap, so building records up to the cap and then giving
    // up would fail here although the error is the same.
    test_support::expect_peak_below(peak, 64 << 20, "a refused list of a million triggers");
}

}  // namespace
