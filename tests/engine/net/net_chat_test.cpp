// Chat and chat commands on a copy of a five-player local-network game: what goes out to the relay, what a
// received line shows, and the lobby's chat room.
#include "engine/net/net_chat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/console/msglines.h"
#include "engine/menus/glue.h"
#include "tests/engine/net/net_copy_fixture.h"

namespace {

using net_test::Bytes;
using net_test::SentMessage;

// Drives the chat code through its public calls, with program globals for state, and checks it
// from two sides. Outgoing text is compared byte for byte with the messages sent() hands back.
// Incoming bytes are fed straight to the receive functions, then looked up in the message-line
// ring for game chat or in room_lines for the lobby. The two builders below frame the text: a game
// line has two bytes before it, a lobby line one, and both end in a NUL. The fixture resets masks,
// ring and sink around each test, since these outlive a test.
Bytes game_line(uint8_t kind, const std::string& text) {
    Bytes b{kind, 0};
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return b;
}

// One byte shorter than a game line: the text starts right after the kind, with no zero byte
// between.
Bytes lobby_line(uint8_t kind, const std::string& text) {
    Bytes b{kind};
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return b;
}

// Filled by room(), which the fixture installs as the chat-room sink. Both strings are copied, and
// a null name is stored as "<system>" so tests can tell system lines from players' lines.
std::vector<std::pair<std::string, std::string>> room_lines;
void                                             room(const char* name, const char* text) {
                                                room_lines.emplace_back(name != nullptr ? name : "<system>", text);
}

// Every message-line slot's text, oldest first.
std::string shown_lines() {
    std::string all;
    for (int i = 0; i < kMessageRingSlots; ++i) {
        // The last step, i = kMessageRingSlots - 1, lands on slot next itself, so that one is read
        // as the newest. Unused slots still add their "|".
        all += message_lines.text[(message_lines.next + 1 + i) % kMessageRingSlots];
        all += "|";
    }
    return all;
}

// Starts each test with everyone heard, no recipients and an empty ring. The base SetUp runs first
// and its TearDown last, so the chat state is set and undone while the game copy is in place.
class Chat : public net_test::NetCopy {
protected:
    void SetUp() override {
        NetCopy::SetUp();
        program_state = 3;
        set_heard_chat_mask(0xFFFF);
        set_chat_recipient_mask(0);
        init_message_lines();
        room_lines.clear();
        set_chat_room_sink(&room);
        saved_screen_ = glue_screen;
    }
    void TearDown() override {
        set_chat_room_sink(nullptr);
        set_chat_recipient_mask(0);
        set_heard_chat_mask(0xFFFF);
        glue_screen = saved_screen_;
        NetCopy::TearDown();
    }
    // The lobby test overwrites the global glue_screen, so its value is put back afterwards.
    int32_t saved_screen_ = 0;
};

TEST_F(Chat, GameLinesAndCommandsGoWhereTheySay) {
    const std::string long_text(100, 'x');
    struct Case {
        const char*              why;
        uint32_t                 recipients;
        std::string              line;
        std::vector<SentMessage> expected;
    };
    // Whispers that should go out are run with recipients 0, which shows that they ignore the
    // mask. Most lines that must send nothing are run with 0xFF, so a command leaking out as
    // ordinary chat would show up as five messages.
    const Case cases[] = {
        {"to all",
         0xFF,
         "hello",
         {{0, game_line(0, "hello")},
          {1, game_line(0, "hello")},
          {2, game_line(0, "hello")},
          {3, game_line(0, "hello")},
          {4, game_line(0, "hello")}}},
        {"to allies: the mask's present ids only, one message each",
         0b1000011,
         "hold the ford",
         {{0, game_line(0, "hold the ford")}, {1, game_line(0, "hold the ford")}}},
        {"too long: cut to 79", 0b10, long_text, {{1, game_line(0, long_text.substr(0, 79))}}},
        {"nobody to send to", 0, "hello", {}},
        {"an empty line", 0xFF, "", {}},
        {"to one, the command in capitals", 0, "/W tobin meet at dawn", {{1, game_line(1, "meet at dawn")}}},
        {"to one by another word", 0, "/msg OSWIN go", {{2, game_line(1, "go")}}},
        {"to one with no blank after the word is swallowed", 0xFF, "/wtobin hi", {}},
        {"to one needs a blank after the name", 0xFF, "/w tobinx hi", {}},
        {"to one with nothing to say", 0, "/m keld ", {}},
        {"to one, too long to whisper", 0, "/w tobin " + long_text, {}},
        {"to one on no human seat", 0, "/w Quill hi", {}},
        {"reply with nobody who whispered", 0xFF, "/r thanks", {}},
        {"an unknown command", 0xFF, "/dance", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        set_chat_recipient_mask(c.recipients);
        send_game_chat(c.line.c_str());
        // Must hold only this case's messages, so the comparison relies on sent() emptying its
        // record on each call.
        const std::vector<SentMessage> out = sent();
        // Asserted rather than expected, because the loop below indexes both lists by the same i.
        ASSERT_EQ(out.size(), c.expected.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].target, c.expected[i].target);
            EXPECT_EQ(out[i].bytes, c.expected[i].bytes);
        }
    }
    // 0 means the line is ordinary chat; 1 means it was used up as a command, even when the word
    // is unknown.
    EXPECT_EQ(handle_chat_command("plain words"), 0);
    EXPECT_EQ(handle_chat_command("/anything"), 1);
}

TEST_F(Chat, ReceivedLinesAreCheckedShownAndMuted) {
    const Bytes line = game_line(0, "the pass is clear");
    EXPECT_EQ(receive_chat_message(1, line.data(), static_cast<int>(line.size()), false), 20)
        << "the text, its NUL and 2";
    EXPECT_NE(shown_lines().find("the pass is clear"), std::string::npos) << shown_lines();
    EXPECT_NE(shown_lines().find("Tobin"), std::string::npos) << "under the sender's name";

    const Bytes with_format = game_line(0, "%s%n%x");
    EXPECT_EQ(receive_chat_message(2, with_format.data(), static_cast<int>(with_format.size()), true), 9);
    EXPECT_NE(shown_lines().find("%s%n%x"), std::string::npos) << "the words are never a format";

    // The NUL would be the 81st byte of the text. The longest line that passes has 79 characters,
    // the same length sending cuts to.
    Bytes too_long = game_line(0, std::string(80, 'y'));
    Bytes control  = game_line(0, "a\tb");
    Bytes unended  = {0, 0, 'a', 'b'};
    const struct {
        const char* why;
        int         sender;
        Bytes       bytes;
        // Passed separately from the bytes, since it is what bounds the search for the NUL: four
        // bytes in the unended case.
        int         length;
    } bad[] = {
        {"no NUL within 80 bytes", 1, too_long, static_cast<int>(too_long.size())},
        {"a control character", 1, control, static_cast<int>(control.size())},
        {"the NUL past the message", 1, unended, 4},
        {"cut before its text", 1, {0}, 1},
        {"a sender not present", 6, line, static_cast<int>(line.size())},
        {"a sender past the players", 9, line, static_cast<int>(line.size())},
    };
    for (const auto& b : bad) {
        EXPECT_EQ(receive_chat_message(b.sender, b.bytes.data(), b.length, false), 0) << b.why;
    }

    // Muting needs no blank after the name; a muted sender's line is used up but not shown.
    EXPECT_EQ(handle_chat_command("/squelch TOBINS"), 1);
    // Tobin is player 1, so his bit is 1 << 1 = 2.
    EXPECT_EQ(heard_chat_mask() & 2, 0);
    const Bytes muted = game_line(0, "unheard words");
    EXPECT_EQ(receive_chat_message(1, muted.data(), static_cast<int>(muted.size()), false), 16);
    EXPECT_EQ(shown_lines().find("unheard words"), std::string::npos);
    EXPECT_EQ(handle_chat_command("/unignore tobin"), 1);
    EXPECT_EQ(heard_chat_mask() & 2, 2);
    EXPECT_EQ(handle_chat_command("/ignore keld"), 1);
    // Keld is player 3, leaving 0xFFF7. Comparing the whole mask also shows that Tobin's bit came
    // back and no other changed.
    EXPECT_EQ(heard_chat_mask(), 0xFFFF & ~(1u << 3));

    // A sender on no seat is skipped too.
    net_own_seat[4]      = 8;
    const Bytes seatless = game_line(0, "from nowhere");
    EXPECT_EQ(receive_chat_message(4, seatless.data(), static_cast<int>(seatless.size()), false), 15);
    EXPECT_EQ(shown_lines().find("from nowhere"), std::string::npos);
}

TEST_F(Chat, LobbyLinesAndWhispersUseTheChatRoom) {
    program_state = 4;
    glue_screen   = 3;
    send_lobby_chat(std::string(119, 'a').c_str());
    // Over the limit of 119, a lobby line is dropped whole, whereas a game line is cut.
    send_lobby_chat(std::string(120, 'b').c_str());
    send_lobby_chat("/w varra ready when you are");
    whisper("a word", 6);
    std::vector<SentMessage> out = sent();
    ASSERT_EQ(out.size(), 2u) << "the 120-character line and the whisper to nobody are not sent";
    // -1 addresses the whole room in one message, unlike game chat's one message per player.
    EXPECT_EQ(out[0].target, -1);
    EXPECT_EQ(out[0].bytes, lobby_line(0x4C, std::string(119, 'a')));
    EXPECT_EQ(out[1].target, 4);
    EXPECT_EQ(out[1].bytes, lobby_line(0x4D, "ready when you are"));
    // The single entry is the sender's own copy of the whisper to Varra. The plain line adds
    // nothing locally, and neither does the whisper to absent player 6.
    ASSERT_EQ(room_lines.size(), 1u);
    EXPECT_EQ(room_lines[0].first, "<system>");
    EXPECT_NE(room_lines[0].second.find("ready when you are"), std::string::npos);

    room_lines.clear();
    const Bytes hello = lobby_line(0x4C, "hello all");
    const Bytes aside = lobby_line(0x4D, "just you");
    EXPECT_TRUE(receive_lobby_chat(2, hello.data(), static_cast<int>(hello.size())));
    EXPECT_TRUE(receive_lobby_chat(3, aside.data(), static_cast<int>(aside.size())));
    ASSERT_EQ(room_lines.size(), 2u);
    EXPECT_EQ(room_lines[0], std::make_pair(std::string("Oswin"), std::string("hello all")));
    EXPECT_EQ(room_lines[1].first, "<system>");
    EXPECT_NE(room_lines[1].second.find("just you"), std::string::npos);

    const Bytes unended  = {0x4C, 'h', 'i'};
    const Bytes long_one = lobby_line(0x4C, std::string(120, 'z'));
    EXPECT_FALSE(receive_lobby_chat(2, unended.data(), static_cast<int>(unended.size())));
    EXPECT_FALSE(receive_lobby_chat(2, long_one.data(), static_cast<int>(long_one.size())));
    // Clears only player 2's bit; the cast keeps the low 16 bits, 0xFFFB.
    set_heard_chat_mask(static_cast<uint16_t>(~(1u << 2)));
    EXPECT_TRUE(receive_lobby_chat(2, hello.data(), static_cast<int>(hello.size())));
    // True here means well formed, not shown. Game chat differs: there an absent sender gives 0.
    EXPECT_TRUE(receive_lobby_chat(7, hello.data(), static_cast<int>(hello.size())));
    EXPECT_EQ(room_lines.size(), 2u) << "a muted or absent sender's line is not added";

    // Off the lobby screen in the menus, a whisper goes nowhere.
    glue_screen = 5;
    // Player 1 is present, so the screen alone stops this one.
    whisper("still there?", 1);
    EXPECT_TRUE(sent().empty());
}

}  // namespace
