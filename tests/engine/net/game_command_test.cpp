/*
 * Pins down how the game's command stream is cut into commands. The first byte, the opcode, picks
 * a rule: a fixed length, a count in the header, a name ending in NUL, or no command at all.
 * measure_command works within a given number of bytes and answers 0 when the command is
 * incomplete or invalid, while command_length sees no limit and keeps the classic table's answers,
 * so the two may differ for one opcode. The last test covers which commands run during a replay
 * and which are recorded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "engine/net/GameCommand.h"

namespace {

// The stream's fixed lengths, written out row by row from the command table: every opcode not named here
// and not counted or named is no command.
const std::map<int, int> kFixed = {
    {0x05, 1},  {0x08, 1},  {0x0C, 8},  {0x0D, 3},  {0x0E, 5}, {0x0F, 2}, {0x10, 1}, {0x11, 1},  {0x12, 5},
    {0x13, 3},  {0x14, 10}, {0x15, 11}, {0x18, 1},  {0x19, 1}, {0x1A, 2}, {0x1B, 1}, {0x1C, 1},  {0x1D, 1},
    {0x1E, 2},  {0x1F, 3},  {0x20, 3},  {0x21, 2},  {0x22, 2}, {0x23, 3}, {0x25, 2}, {0x26, 2},  {0x27, 1},
    {0x28, 2},  {0x29, 3},  {0x2A, 1},  {0x2B, 2},  {0x2C, 2}, {0x2D, 2}, {0x2E, 1}, {0x2F, 5},  {0x30, 2},
    {0x31, 1},  {0x32, 2},  {0x33, 1},  {0x34, 1},  {0x35, 3}, {0x36, 1}, {0x37, 7}, {0x38, 1},  {0x39, 1},
    {0x3A, 2},  {0x3B, 2},  {0x55, 2},  {0x56, 10}, {0x57, 2}, {0x58, 5}, {0x5A, 1}, {0x5C, 82}, {0x8D, 9},
    {0x94, 12}, {0x95, 13}, {0x96, 14}, {0x97, 3},  {0x98, 3}, {0xA9, 5}, {0xAA, 1},  // 0xAA: our scroll end
};

// The opcodes whose length depends on a count in their header. They must stay out of kFixed, since
// the test below asks this function first.
bool counted(int op) {
    return (op >= 0x09 && op <= 0x0B) || (op >= 0x89 && op <= 0x8C) || op == 0xAB;
}

TEST(GameCommand, EveryOpcodeHasItsLengthRule) {
    for (int op = 0; op < 256; ++op) {
        SCOPED_TRACE(op);
        // The second byte, 3, is the count for counted commands; the remaining bytes are zero.
        uint8_t bytes[300] = {static_cast<uint8_t>(op), 3};
        if (counted(op)) {
            EXPECT_EQ(command_shape(static_cast<uint8_t>(op)), CommandShape::counted);
            // 0xAB, a tool's act, counts its bytes behind a three-byte header.
            const int want = op <= 0x0B ? 8 : op == 0x8C ? 15 : op == 0xAB ? 6 : 14;
            // With a count of 3: 0x09 to 0x0B take 2 + 3 * 2 = 8 bytes, 0x89 to 0x8B take 2 + 3 *
            // 4 = 14, 0x8C takes 3 + 3 * 4 = 15 and 0xAB takes 3 + 3 = 6.
            EXPECT_EQ(measure_command(bytes, 300), want);
            EXPECT_EQ(command_length(bytes), want);
        } else if (op == 0x06 || op == 0x07) {
            EXPECT_EQ(command_shape(static_cast<uint8_t>(op)), CommandShape::named);
            // Copies the NUL as well: a 5-byte header, three letters and the NUL measure 9.
            // command_length does not look at the name and gives 5 + 28 = 33.
            std::memcpy(bytes + 5, "abc", 4);
            EXPECT_EQ(measure_command(bytes, 300), 9);
            EXPECT_EQ(command_length(bytes), 33) << "the classic largest size";
        } else if (auto it = kFixed.find(op); it != kFixed.end()) {
            EXPECT_EQ(command_shape(static_cast<uint8_t>(op)), CommandShape::fixed);
            EXPECT_EQ(measure_command(bytes, 300), it->second);
            EXPECT_EQ(measure_command(bytes, it->second - 1), 0) << "one byte short";
        } else {
            EXPECT_EQ(command_shape(static_cast<uint8_t>(op)), CommandShape::none);
            EXPECT_EQ(measure_command(bytes, 300), 0);
        }
    }
}

TEST(GameCommand, ClassicLengthTableValues) {
    struct Case {
        std::vector<uint8_t> bytes;
        int                  length;
    };
    // An opcode without a command gives -1 or 0 here, depending on the opcode, so a caller must
    // expect both. 0x24 has length 1 in this table although measure_command knows no such command.
    const Case cases[] = {
        {{0x09, 12}, 26}, {{0x8C, 60}, 243}, {{0x16}, -1}, {{0xB0}, 0}, {{0x00}, -1},    {{0x24}, 1},
        {{0x3C}, -1},     {{0x75}, -1},      {{0x76}, 0},  {{0x88}, 0}, {{0x8A, 2}, 10}, {{0x37}, 7},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = c.bytes;
        // command_length is not told how many bytes there are, so the short rows are padded with
        // zeros to keep its header reads inside the vector.
        b.resize(4, 0);
        EXPECT_EQ(command_length(b.data()), c.length) << int(c.bytes[0]);
    }
}

TEST(GameCommand, ABufferSplitsByOpcodesAlone) {
    // The 0x07 is data of the three-byte command 0x1F. Starting one byte off would read it as a
    // named command, so each length must be right for the next opcode to be found.
    const uint8_t buffer[] = {0x05, 0x1F, 0x07, 0x00};
    EXPECT_EQ(measure_command(buffer, 4), 1);
    EXPECT_EQ(measure_command(buffer + 1, 3), 3);
}

TEST(GameCommand, CountedCommandsNeedTheirHeaderBeforeTheCount) {
    const uint8_t select[] = {0x09};
    EXPECT_EQ(measure_command(select, 1), 0) << "the count byte is not there";
    const uint8_t chunk[] = {0x8C, 1};
    EXPECT_EQ(measure_command(chunk, 2), 0) << "0x8C has a second header byte";
    const uint8_t empty_chunk[] = {0x8C, 0, 9};
    EXPECT_EQ(measure_command(empty_chunk, 3), 3);
}

TEST(GameCommand, NamesAreMeasuredAndRefused) {
    struct Case {
        const char* what;
        std::string name;  // the bytes after the 5-byte header, NUL included when wanted
        int         length;
    };
    // The explicit string lengths keep the NUL inside the data; the last row has none. The longest
    // name is 27 characters and its NUL, 28 bytes behind the 5-byte header.
    const Case cases[] = {
        {"short name", std::string("ab\0", 3), 8},
        {"27 characters", std::string(27, 'x') + '\0', 33},
        {"no NUL within 28 bytes", std::string(28, 'x') + '\0', 0},
        {"a tab", std::string("a\tb\0", 4), 0},
        {"a control byte", std::string("a\x01\0", 3), 0},
        {"empty name", std::string("\0", 1), 6},
        {"NUL past the buffer", "abc", 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = {0x06, 1, 2, 3, 4};
        b.insert(b.end(), c.name.begin(), c.name.end());
        EXPECT_EQ(measure_command(b.data(), static_cast<int>(b.size())), c.length) << c.what;
    }
}

TEST(GameCommand, CountedStringSwitches) {
    // The result counts the NUL, so "a\tb" gives 4. The first switch admits the tab and the second
    // the byte 0x01; neither stands in for the other.
    EXPECT_EQ(counted_string_length("a\tb", 10, 10, false, false), 0);
    EXPECT_EQ(counted_string_length("a\tb", 10, 10, true, false), 4);
    EXPECT_EQ(counted_string_length("a\tb", 10, 10, false, true), 0) << "a layout byte needs allow_layout";
    EXPECT_EQ(counted_string_length("a\x01", 10, 10, true, false), 0);
    EXPECT_EQ(counted_string_length("a\x01", 10, 10, false, true), 3);
    EXPECT_EQ(counted_string_length("abcd", 10, 4, false, false), 0) << "the room ends before the NUL";
    EXPECT_EQ(counted_string_length("abcd", 4, 10, false, false), 0) << "the bound ends before the NUL";
    // Three letters and the NUL fill the bound of 4 exactly, so a limit is the last length that
    // still fits.
    EXPECT_EQ(counted_string_length("abc", 4, 10, false, false), 4);
}

TEST(GameCommand, RestrictedAndRecordedSets) {
    // Checked against all 256 opcodes, so adding a command to this set or taking one away fails
    // the test. The set is separate from the recorded one: 0x56 is in both.
    const std::vector<int> restricted = {0x05, 0x08, 0x10, 0x11, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x55, 0x56};
    for (int op = 0; op < 256; ++op) {
        const bool in = std::find(restricted.begin(), restricted.end(), op) != restricted.end();
        EXPECT_EQ(command_runs_while_replaying(static_cast<uint8_t>(op)), in) << op;
    }
    for (uint8_t op : kNeverRecordedCommands) {
        EXPECT_FALSE(command_is_recorded(op)) << int(op);
    }
    for (int op : {0x09, 0x14, 0x56, 0x57, 0x5C, 0x8C, 0xA9, 0xAA}) {
        EXPECT_TRUE(command_is_recorded(static_cast<uint8_t>(op))) << op;
    }
    // 0x16 has no length rule, so it is no command and is not recorded either.
    EXPECT_FALSE(command_is_recorded(0x16));
}

}  // namespace
