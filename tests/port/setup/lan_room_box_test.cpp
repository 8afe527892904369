// The room box's chat laid out alone at a size that shows every line it keeps, over a seat held in the
// test: the last eight lines, what is no line, and the lines of bad bytes or great length a room may send.
#include "port/setup/port_front_lan_roombox.h"

#include <gtest/gtest.h>

#include <string>

#include "port/base/port_cp949.h"
#include "port/base/port_json.h"
#include "port/front/port_front_lan.h"
#include "port/setup/port_front_lan_match.h"
#include "tests/port/front/lan_frame_texts.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"

namespace {

using test_support::drawn;
using test_support::drew;
using test_support::lan_room;
using test_support::lan_seat;
using test_support::room_json;

class BoxFrames : public test_support::KitFrames {
protected:
    bool offer_keys() override { return false; }
    void lay_out() override { lan_room_box(40, 40, 1400, 900); }
};

class LanRoomBox : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::start_lan_screen();
        lan_match_state() = {};
        lan_room.set_connected(true);
        lan_room.set_device(2);
    }
    void TearDown() override {
        lan_match_state() = {};
        test_support::put_away_lan_screen();
    }
    // A guest in match 4 with this chat; two frames laid out.
    void show(const std::string& chat) {
        lan_room.set_state(room_json(R"({"devices":[{"id":2,"name":"Wren","state":"lobby","match":4}],
                                       "matches":[{"id":4,"state":"lobby","seats":[{"owner":"player","dev":2}],
                                                   "chat":)" +
                                     chat + "}]}"));
        frames_.frame();
        frames_.frame();
    }
    test_support::TestDataFolder data_;
    BoxFrames                    frames_;
};
TEST_F(LanRoomBox, TheLastEightChatLinesShowAndWhatIsNoLineIsSkipped) {
    std::string chat = "[";
    for (int32_t i = 1; i <= 9; ++i) {
        chat += std::string(i > 1 ? "," : "") + R"(["Wren","line )" + std::to_string(i) + R"("])";
    }
    chat += R"(,"a text, not a line",["","The match starts soon."],["Host","hello"]])";
    show(chat);
    // eleven lines and an entry that is none: the first three lines fall away
    for (int32_t i = 1; i <= 9; ++i) {
        EXPECT_EQ(drew("line " + std::to_string(i)), i > 3) << i;
    }
    const test_support::DrawnText wren = drawn("Wren:");
    EXPECT_EQ(wren.font, 2);
    EXPECT_EQ(wren.size, 14);
    EXPECT_EQ(wren.rgb, 0x66D5FEu);
    const test_support::DrawnText hello = drawn("hello");
    EXPECT_EQ(hello.font, 0);
    EXPECT_EQ(hello.rgb, 0xCCE7FFu);
    EXPECT_EQ(drawn("The match starts soon.").rgb, 0x8DBFEAu) << "a line without a speaker is dim";
    EXPECT_FALSE(drew(":")) << "and has no colon";
    EXPECT_FALSE(drew("a text, not a line"));
    EXPECT_FALSE(drew("Nothing said yet. Enter types a line."));

    for (const char* none : {"[]", R"("not a list")"}) {
        SCOPED_TRACE(none);
        show(none);
        EXPECT_EQ(drawn("Nothing said yet. Enter types a line.").rgb, 0x39506Du);
    }
}

TEST_F(LanRoomBox, AChatLineOfBadBytesOrGreatLengthIsDrawnMendedAndCut) {
    const std::string bad = std::string("ok \xff\xfe then \xe2\x82");
    const std::string long_line(5000, 'x');
    std::string       wide;
    for (int32_t i = 0; i < 2500; ++i) {
        wide += "\xc3\xa9";  // two bytes a letter: a cut at 511 bytes would split one
    }
    show(R"([["Wren","placeholder"],["Wren",")" + long_line + R"("],["Wren",")" + wide + R"("]])");
    // The bad bytes go into the room state as an older room would pass them on: no JSON text carries them.
    PortJson& lines = const_cast<PortJson&>(json_member(*lan_find_match(4), "chat"));
    ASSERT_EQ(lines.elements.size(), 3u);
    lines.elements[0].elements[1].text = bad;
    frames_.frame();
    // each stray byte, and the cut-off character at the end, become U+FFFD
    const std::string mended = "ok \xef\xbf\xbd\xef\xbf\xbd then \xef\xbf\xbd\xef\xbf\xbd";
    EXPECT_EQ(lan_room_box_chat_text(bad), mended);
    EXPECT_TRUE(drew(mended));
    EXPECT_EQ(lan_room_box_chat_text(long_line), std::string(kRoomBoxChatShownMost, 'x'));
    const std::string cut = lan_room_box_chat_text(wide);
    EXPECT_EQ(cut.size(), kRoomBoxChatShownMost - 1) << "cut before the letter that would not fit";
    EXPECT_EQ(utf8_valid_text(cut), cut);
    // what the frame drew of the long lines is no more than what is kept of them
    size_t drawn_bytes = 0;
    for (const test_support::DrawnText& d : test_support::frame_texts()) {
        if (d.text.find("xxxx") != std::string::npos ||
            d.text.find("\xc3\xa9\xc3\xa9") != std::string::npos) {
            drawn_bytes += d.text.size();
        }
    }
    EXPECT_GT(drawn_bytes, 0u);
    EXPECT_LE(drawn_bytes, 2 * kRoomBoxChatShownMost + 16);
}

}  // namespace
