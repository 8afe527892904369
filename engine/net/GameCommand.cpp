#include "net/GameCommand.h"

#include <array>

namespace {

// The classic length table of the opcodes 0x00..0x75: -1 no command, else the length (the counted
// selection commands' 26 is their classic largest size and is never read).
constexpr std::array<int8_t, 0x76> make_classic_lengths() {
    std::array<int8_t, 0x76> t{};
    for (int8_t& v : t) {
        v = -1;
    }
    for (int op : {0x05, 0x08, 0x10, 0x11, 0x18, 0x19, 0x1B, 0x1C, 0x1D, 0x24, 0x27,
                   0x2A, 0x2E, 0x31, 0x33, 0x34, 0x36, 0x37, 0x38, 0x39, 0x5A}) {
        t[op] = 1;
    }
    for (int op : {0x0F, 0x1A, 0x1E, 0x21, 0x22, 0x25, 0x26, 0x28, 0x2B, 0x2C, 0x2D, 0x30, 0x32, 0x3A, 0x3B,
                   0x55, 0x57}) {
        t[op] = 2;
    }
    for (int op : {0x0D, 0x13, 0x1F, 0x20, 0x23, 0x29, 0x35}) {
        t[op] = 3;
    }
    for (int op : {0x0E, 0x12, 0x2F, 0x58}) {
        t[op] = 5;
    }
    // The state check carries a slot byte, a check word and three record bytes: 7, not the classic table's
    // 1, which would read its payload as commands.
    t[0x37] = 7;
    t[0x09] = t[0x0A] = t[0x0B] = 26;
    t[0x0C]                     = 8;
    t[0x14] = t[0x56] = 10;
    t[0x15]           = 11;
    t[0x06] = t[0x07] = 33;
    t[0x5C]           = kChatCommandLength;
    return t;
}

constexpr std::array<int8_t, 0x76> kClassicLengths = make_classic_lengths();

// The fixed lengths of the wide forms, which have no entry in the classic table.
int wide_fixed_length(uint8_t op) {
    switch (op) {
        case kCmdWideBuild:
            return 9;
        case kCmdWideRightClick:
            return 12;
        case kCmdWideTargeted:
            return 13;
        case kCmdBigOrder:
            return 14;
        case kCmdWideResearch:
        case kCmdWideUpgrade:
            return 3;
        case kCmdWideUnload:
            return 5;
        case kCmdScrollEnded:
            return 1;
        default:
            return 0;
    }
}

bool is_counted(uint8_t op) {
    return (op >= kCmdSelect && op <= kCmdSelectRemove) || (op >= kCmdWideSelect && op <= kCmdSelectChunk) ||
           op == kCmdToolAct;
}

// The counted length: header and ids, word ids in the classic forms, long ids in the wide ones.
int counted_length(uint8_t op, uint8_t count) {
    if (op <= kCmdSelectRemove) {
        return 2 + 2 * count;
    }
    if (op == kCmdToolAct) {
        return kToolActHeader + count;
    }
    return op == kCmdSelectChunk ? 3 + 4 * count : 2 + 4 * count;
}

bool is_layout_byte(uint8_t c) {
    return (c >= 9 && c <= 13) || (c >= 18 && c <= 20) || c == 26;
}

}  // namespace

CommandShape command_shape(uint8_t op) {
    if (op < kCmdKeepAlive || op > kCmdToolAct) {
        return CommandShape::none;
    }
    if (is_counted(op)) {
        return CommandShape::counted;
    }
    if (op == kCmdSaveGame || op == kCmdLoadGame) {
        return CommandShape::named;
    }
    if (op == 0x16 || op == 0x17 || op == 0x24 || (op >= 0x3C && op <= 0x54) || op == 0x59 || op == 0x5B ||
        (op >= 0x5D && op <= 0x88) || (op >= 0x8E && op <= 0x93) || (op >= 0x99 && op <= 0xA8)) {
        return CommandShape::none;
    }
    return CommandShape::fixed;
}

int command_length(const uint8_t* command) {
    const uint8_t op = command[0];
    if (is_counted(op)) {
        return counted_length(op, command[1]);
    }
    if (op < kClassicLengths.size()) {
        return kClassicLengths[op];
    }
    return wide_fixed_length(op);
}

int measure_command(const uint8_t* at, int left) {
    if (left <= 0) {
        return 0;
    }
    const uint8_t op     = at[0];
    int           length = 0;
    switch (command_shape(op)) {
        case CommandShape::none:
            return 0;
        case CommandShape::fixed:
            length = op < kClassicLengths.size() ? kClassicLengths[op] : wide_fixed_length(op);
            break;
        case CommandShape::counted:
            if (left < (op == kCmdSelectChunk || op == kCmdToolAct ? 3 : 2)) {
                return 0;
            }
            length = counted_length(op, at[1]);
            break;
        case CommandShape::named: {
            if (left < kCommandNameHeader) {
                return 0;
            }
            const int name =
                counted_string_length(reinterpret_cast<const char*>(at + kCommandNameHeader),
                                      kCommandNameBound, left - kCommandNameHeader, false, false);
            if (name == 0) {
                return 0;
            }
            length = kCommandNameHeader + name;
            break;
        }
    }
    return length > 0 && length <= left ? length : 0;
}

int counted_string_length(const char* text, int bound, int room, bool allow_layout, bool allow_other) {
    const int limit = bound < room ? bound : room;
    for (int i = 0; i < limit; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == 0) {
            return i + 1;
        }
        if (c < 32 && !(is_layout_byte(c) ? allow_layout : allow_other)) {
            return 0;
        }
    }
    return 0;
}

bool command_runs_while_replaying(uint8_t op) {
    switch (op) {
        case 0x05:
        case 0x08:
        case 0x10:
        case 0x11:
        case 0x37:
        case 0x38:
        case 0x39:
        case 0x3A:
        case 0x3B:
        case 0x55:
        case 0x56:
            return true;
        default:
            return false;
    }
}

bool command_is_recorded(uint8_t op) {
    for (uint8_t never : kNeverRecordedCommands) {
        if (never == op) {
            return false;
        }
    }
    return command_shape(op) != CommandShape::none;
}

namespace {

// One row per opcode: the counts it enters. Built once from the two lists, so that the lists can only
// differ where they are meant to.
constexpr std::array<uint8_t, 256> kActionCounts = [] {
    std::array<uint8_t, 256> t{};
    for (int op = 0; op < 256; ++op) {
        const bool bookkeeping = (op >= 0x05 && op <= 0x08) || op == 0x10 || op == 0x11 || op == 0x37 ||
                                 (op >= 0x3C && op <= 0x4F) || op == 0x5C || op == kCmdToolAct;
        const bool marker = op == 0x55 || op == 0x56;
        t[static_cast<size_t>(op)] =
            bookkeeping ? 0 : static_cast<uint8_t>(kCountsInOverlay | (marker ? 0 : kCountsInPlayerLog));
    }
    return t;
}();

constexpr uint8_t kLaterChunk = 0x40;

}  // namespace

uint8_t action_count_mask(const uint8_t* command, size_t length) {
    if (command == nullptr || length == 0) {
        return 0;
    }
    // A large selection goes in chunks: only its first is an action.
    if (command[0] == kCmdSelectChunk && length >= 3 && (command[2] & kLaterChunk) != 0) {
        return 0;
    }
    return kActionCounts[command[0]];
}
