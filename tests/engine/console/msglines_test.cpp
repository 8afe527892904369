// The in-game message lines over the dialog stage's font (glyphs 3 pixels wide with a 1-pixel gap, 8 high,
// so lines are 11 high and 16 apart): the ring's rows and positions, wrapping at 620 pixels with no slot
// over 217 bytes, expiry on the stage's clock, the status line, chat lines and the text colour table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/console/msglines.h"
#include "engine/dialogs/opt_dlgs.h"
#include "engine/net/CommandExec.h"
#include "engine/net/net_slots.h"
#include "engine/units/record/PlayerTables.h"
#include "port/front/port_chat_filter.h"
#include "tests/engine/dialogs/dialog_harness.h"
#include "tests/support/chat_words.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_font.h"

namespace {

using dialog_test::clock_now;

// Keeps the player slots, the chat colour option and the font from leaking between tests. The
// message lines themselves are global, so they are set up anew on the way in and on the way out.
class MessageLineTest : public dialog_test::DialogStage {
protected:
    void SetUp() override {
        DialogStage::SetUp();
        set_classic_font(&font_);  // what the measures below use; the lines make it current themselves
        // The options an earlier test loaded may colour chat lines by player; these tests ask for that.
        classic_options.flags &= ~0x1000u;
        // The set-up takes the line height and spacing from the font and empties the ring, so it
        // comes after the base stage is up. The next line shown then lands in slot 10, which many
        // tests rely on.
        init_message_lines();
        kept_slots_       = std::vector<PlayerSlot>(player_slots, player_slots + kClassicPlayerSlots);
        // Slot 0 is the local player, and the command being carried out counts as this copy's own.
        // The chat and player error tests depend on both.
        local_player_slot = 0;
        local_network_id  = 0;
        acting_network_id = 0;
        replay_playing    = false;
    }
    void TearDown() override {
        std::copy(kept_slots_.begin(), kept_slots_.end(), player_slots);
        classic_options.flags &= ~0x1000u;
        init_message_lines();
        set_classic_font(nullptr);
        DialogStage::TearDown();
    }
    // The ring's texts from the oldest row to the newest, empty rows left out.
    static std::vector<std::string> rows() {
        std::vector<std::string> out;
        // Slots are stored in ring order, not in screen order, so each row is looked up among the
        // slots. The loops stop at kMessageRingSlots, which leaves the status line out of the
        // result.
        for (int row = 0; row < kMessageRingSlots; ++row) {
            for (int slot = 0; slot < kMessageRingSlots; ++slot) {
                if (message_slot_row(slot) == row && message_lines.text[slot][0] != '\0') {
                    out.emplace_back(message_lines.text[slot]);
                }
            }
        }
        return out;
    }
    // Unlike rows(), this also searches the status line, and it answers -1 when no slot holds
    // exactly this text.
    static int slot_of(const std::string& text) {
        for (int slot = 0; slot < kMessageSlots; ++slot) {
            if (text == message_lines.text[slot]) {
                return slot;
            }
        }
        return -1;
    }
    std::vector<PlayerSlot> kept_slots_;
};

TEST_F(MessageLineTest, LinesFillTheRingFromTheBottomRowAndTheTwelfthOverwritesTheFirst) {
    // The height is the font's 8 pixels plus 3. The spacing is that height but at least 16, so
    // here the minimum decides.
    EXPECT_EQ(message_lines.line_height, 11);
    EXPECT_EQ(message_lines.line_spacing, 16);
    show_system_message("first", 0);
    EXPECT_EQ(slot_of("first"), 10) << "the first line after the set-up lands in slot 10";
    EXPECT_EQ(message_slot_row(10), 10) << "and is drawn in the bottom row";
    // Row 10 starts at 112 + 160 = 272, the bottom of the eleven rows.
    EXPECT_EQ(message_line_y(10), 112 + 10 * 16);
    // Ten more lines fill the other slots, going on from slot 0 after slot 10. The ring is then
    // full with nothing lost, and the next line has to take slot 10 again.
    for (int n = 2; n <= 11; ++n) {
        show_system_message(("line " + std::to_string(n)).c_str(), 0);
    }
    std::vector<std::string> expected = {"first"};
    for (int n = 2; n <= 11; ++n) {
        expected.push_back("line " + std::to_string(n));
    }
    EXPECT_EQ(rows(), expected) << "the oldest line is at the top, the newest at the bottom";
    show_system_message("twelfth", 0);
    EXPECT_EQ(slot_of("twelfth"), 10) << "the twelfth line overwrites the first";
    EXPECT_EQ(slot_of("first"), -1);
    EXPECT_EQ(rows().back(), "twelfth");
    EXPECT_EQ(rows().front(), "line 2");
}

TEST_F(MessageLineTest, DrawnLinesStandAtTheirRowsInTheirColours) {
    show_system_message("a", 0);  // colour code 3: table 1
    show_beep_message("b", 7);    // colour code 7: table 5
    show_error_line("c");         // the status line, colour code 4: table 2
    // A blank screen lets a zero pixel prove that nothing was drawn there. Drawing goes to
    // current_surface, which is set just for this call and then cleared.
    std::memset(screen_.data(), 0, screen_.size());
    current_surface = &screen_bitmap;
    draw_message_lines();
    current_surface  = nullptr;
    const int bottom = 112 + 10 * 16;
    // The expected values are 100 + 8 * table + 1: 109 for table 1, 141 for table 5 and 117 for
    // table 2. Any mix-up of the colour tables therefore shows in a single pixel.
    EXPECT_EQ(pixel(10, bottom - 16), 100 + 8 * 1 + 1) << "the older line one row up, in colour 3";
    EXPECT_EQ(pixel(10, bottom), 100 + 8 * 5 + 1) << "the newest at the bottom row, in its own colour";
    int status_x = -1;
    // Walks right along one pixel row until the status colour turns up, so status_x is the left
    // edge of the text there, or -1 if the line was not drawn at all.
    for (int x = 10; x < 630 && status_x < 0; ++x) {
        status_x = pixel(x, 295) == 100 + 8 * 2 + 1 ? x : -1;
    }
    EXPECT_GT(status_x, 300) << "the status line above the console, centred in its box";
    EXPECT_LT(status_x, 330);
    EXPECT_EQ(pixel(10, bottom - 32), 0) << "nothing above the two lines";
    EXPECT_EQ(pixel(9, bottom), 0) << "lines start at x 10";
}

TEST_F(MessageLineTest, TextsWrapAt620PixelsAndNoSlotHoldsMoreThan217Bytes) {
    // 155 glyphs of 4 pixels fill 620 pixels.
    const std::string long_word(700, 'x');
    // Without a blank there is no word to break after, so the text is cut at the width: four
    // pieces of 155 characters, 620 in all, and a fifth with the remaining 80.
    show_text_line(long_word.c_str(), 5000);
    std::vector<std::string> lines = rows();
    ASSERT_EQ(lines.size(), 5u) << "700 characters without a blank take five lines";
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].size(), 155u) << "each piece is cut at the width";
    }
    EXPECT_EQ(lines[4].size(), 700u - 4 * 155);

    init_message_lines();
    // The 200 letters and digits alone take 800 pixels, more than one line holds, so the text has
    // to break, and blanks are there to break after.
    std::string words;
    for (int n = 0; n < 40; ++n) {
        words += "word" + std::to_string(n % 10) + " ";
    }
    show_text_line(words.c_str(), 5000);
    lines = rows();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 4), "word");
    EXPECT_EQ(lines[0].back(), ' ') << "the break comes after a whole word";
    EXPECT_EQ(classic_text_width(lines[0].c_str()) <= 620, true);

    // Colour codes draw nothing, so a line of them runs past 217 bytes long before 620 pixels: it keeps
    // its first 217 bytes and the rest of the piece is dropped.
    init_message_lines();
    std::string coded;
    for (int n = 0; n < 150; ++n) {
        // The literal is split because a hexadecimal escape takes in every hex digit that follows:
        // written as one string, the a would become part of the escape. Each turn adds two bytes
        // but just one drawn glyph.
        coded +=
            "\x03"
            "a";
    }
    show_text_line(coded.c_str(), 5000);
    lines = rows();
    ASSERT_EQ(lines.size(), 1u);
    // The 150 glyphs take 600 pixels, so the width asks for no break and the 300 bytes stay one
    // piece. The byte limit cuts it, and the other 83 bytes do not move to a second row.
    EXPECT_EQ(lines[0], coded.substr(0, 217));

    // A two-byte character that would straddle byte 217 is left out whole.
    init_message_lines();
    std::string accented;
    for (int n = 0; n < 100; ++n) {
        // Each turn adds three bytes: a two-byte character and a colour code. After 72 turns there
        // are 216 bytes, so the next character takes offsets 216 and 217, and a limit of 217 bytes
        // would keep just its first half.
        accented += "\xC3\xA9\x03";
    }
    // If 73 characters were wider than a line, the width would cut the text first and the byte
    // limit would not be reached.
    ASSERT_LE(classic_text_width(accented.substr(0, 3 * 73).c_str()), 620)
        << "the test needs 73 of the characters on one line";
    show_text_line(accented.c_str(), 5000);
    lines = rows();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].size(), 216u) << "cut before the character at bytes 216 and 217";
    for (int slot = 0; slot < kMessageSlots; ++slot) {
        EXPECT_LE(std::strlen(message_lines.text[slot]), 217u);
    }
}

TEST_F(MessageLineTest, WithoutAFontALineRunsToItsLineFeed) {
    // With the font slot empty there is nothing to measure a width with, so just the line feed and
    // the byte limit divide the text. The stage's font goes back into the slot at the end of the
    // test.
    font_slots[1] = nullptr;
    init_message_lines();
    show_text_line("one\ntwo", 5000);
    EXPECT_EQ(rows(), (std::vector<std::string>{"one", "two"}));
    init_message_lines();
    const std::string long_line(300, 'z');
    show_text_line(long_line.c_str(), 5000);
    EXPECT_EQ(rows(), (std::vector<std::string>{long_line.substr(0, 217)}));
    font_slots[1] = &font_;
}

TEST_F(MessageLineTest, LinesExpireOnTheClock) {
    // From here the deadlines are 8000 for the system message with duration 0, 3000 for the one
    // with 2000 and 1000 for the text line. Each deadline is tested one millisecond early and then
    // exactly, since a line goes when the clock reaches it.
    clock_now = 1000;
    show_system_message("seven seconds", 0);
    show_text_line("next frame", 0);
    show_system_message("two seconds", 2000);
    expire_message_lines();
    EXPECT_EQ(slot_of("next frame"), -1) << "a text line of duration 0 expires at the next pass";
    EXPECT_NE(slot_of("seven seconds"), -1);
    clock_now = 2999;
    expire_message_lines();
    EXPECT_NE(slot_of("two seconds"), -1);
    clock_now = 3000;
    expire_message_lines();
    EXPECT_EQ(slot_of("two seconds"), -1);
    clock_now = 7999;
    expire_message_lines();
    EXPECT_NE(slot_of("seven seconds"), -1) << "duration 0 of a system message means 7,000 ms";
    clock_now = 8000;
    expire_message_lines();
    EXPECT_EQ(slot_of("seven seconds"), -1);

    // A status line set twice keeps only the second text, with a fresh 7,000 ms.
    show_error_line("refused");
    // The first text was shown at 8000 and would go at 15000. The second restarts the time at
    // 12000, so the line has to last until 19000.
    clock_now = 12000;
    show_error_line("refused again");
    EXPECT_STREQ(message_lines.text[kStatusLineSlot], "refused again");
    clock_now = 18999;
    expire_message_lines();
    EXPECT_STREQ(message_lines.text[kStatusLineSlot], "refused again");
    clock_now = 19000;
    expire_message_lines();
    EXPECT_STREQ(message_lines.text[kStatusLineSlot], "");

    // The clock may wrap: the difference decides.
    clock_now = 0xFFFFF000u;
    // 0xFFFFF000 + 0x2000 wraps round to 0x1000. That deadline is a smaller number than the clock
    // at the start, so comparing the two directly would call the line expired at once.
    show_system_message("across the wrap", 0x2000);
    clock_now = 0x00000FFFu;
    expire_message_lines();
    EXPECT_NE(slot_of("across the wrap"), -1);
    clock_now = 0x00001000u;
    expire_message_lines();
    EXPECT_EQ(slot_of("across the wrap"), -1);
}

// Text lines are marked apart from system messages, though both kinds share the ring. The 60000 ms
// duration rules out expiry as the reason the text is gone.
TEST_F(MessageLineTest, ClearingTextLinesLeavesOtherLines) {
    show_text_line("trigger text", 60000);
    show_system_message("notice", 0);
    show_error_line("status");
    clear_text_lines();
    EXPECT_EQ(slot_of("trigger text"), -1);
    EXPECT_NE(slot_of("notice"), -1);
    EXPECT_STREQ(message_lines.text[kStatusLineSlot], "status");
    const char* texts[kMessageSlots];
    // Empty slots are skipped and the count of texts written is returned, so two lines fill
    // entries 0 and 1. The second argument is the room in the array and caps that count.
    ASSERT_EQ(get_message_lines(texts, kMessageSlots), 2);
    EXPECT_STREQ(texts[0], "notice");
    EXPECT_STREQ(texts[1], "status") << "slot order: the status line comes last";
    EXPECT_EQ(get_message_lines(texts, 1), 1);
}

TEST_F(MessageLineTest, LineSpacingWidensForSmallFonts) {
    struct Case {
        int font_height;
        int line_height;
        int spacing;
    };
    // Height is font height plus 3, and spacing is the larger of that and 16. A font of 10 gives
    // 13 and keeps 16, while one of 14 gives 17 and widens the spacing to 17.
    const Case cases[] = {{10, 13, 16}, {14, 17, 17}, {8, 11, 16}, {20, 23, 23}};
    for (const Case& c : cases) {
        fixture::FontGlyph g;
        g.character = 'a';
        g.rows.assign(static_cast<size_t>(c.font_height), std::string(2, '1'));
        std::vector<uint8_t> bytes = fixture::write_font('a', 'a', 2, c.font_height, {g});
        ClassicFont          font{};
        ASSERT_TRUE(parse_font(bytes.data(), static_cast<uint32_t>(bytes.size()), &font));
        // This font lives for one pass of the loop, so the stage's font must be back in the slot
        // before the pass ends. Parsing is asserted first, so a failure there leaves the slot as
        // it was.
        font_slots[1] = &font;
        init_message_lines();
        EXPECT_EQ(message_lines.line_height, c.line_height) << c.font_height;
        EXPECT_EQ(message_lines.line_spacing, c.spacing) << c.font_height;
        font_slots[1] = &font_;
    }
}

TEST_F(MessageLineTest, ChatLinesCarryTheSendersNameAndColour) {
    // Clears the whole record before filling it, so nothing from the stage's slot remains. Copying
    // one byte less than the field's size keeps the name terminated.
    auto name_slot = [](int slot, const char* name, uint8_t type = 6) {
        std::memset(&player_slots[slot], 0, sizeof player_slots[slot]);
        std::strncpy(player_slots[slot].name, name, sizeof player_slots[slot].name - 1);
        player_slots[slot].type = type;
    };
    name_slot(0, "Orla");
    name_slot(3, "Brannoc\x01");  // a control character in a name is dropped
    name_slot(5, "Wren", 9);      // an observer
    name_slot(9, "Tamsin");       // a slot past the first eight
    name_slot(8, "");
    struct Case {
        const char* what;
        int         player;
        std::string line;
        int         colour;
    };
    const std::string observers = get_network_text(27) != nullptr ? get_network_text(27) : "";
    const Case        cases[]   = {
                 {"another player", 3, "Brannoc:\x02 hello", 2},
                 {"the local player", 0, "Orla:\x07 hello", 7},
                 {"an observer", 5, "[" + observers + "]Wren:\x02 hello", 2},
                 {"slot 9 is named as the first eight are", 9, "Tamsin:\x02 hello", 2},
                 {"a slot without a name: the text alone", 8, "hello", 2},
                 {"a number past the slots: the text alone", 200, "hello", 2},
    };
    for (const Case& c : cases) {
        // Starting the ring again puts every case's line into slot 10, where its colour is read
        // below.
        init_message_lines();
        show_chat_message("hello", c.player);
        const std::vector<std::string> lines = rows();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0], c.line) << c.what;
        EXPECT_EQ(message_lines.colour[10], c.colour) << c.what;
    }

    init_message_lines();
    show_chat_message("to the status line", -1);
    EXPECT_TRUE(rows().empty());
    EXPECT_STREQ(message_lines.text[kStatusLineSlot], "to the status line");
    show_chat_message(nullptr, 3);
    EXPECT_TRUE(rows().empty()) << "a null text does nothing";

    // With the chat colour option the line takes the colour of the sender's minimap colour.
    classic_options.flags |= 0x1000;
    const uint8_t kept                                 = player_minimap_colors[display_player_for_color(3)];
    // The colour is stored under the index display_player_for_color gives, which need not be the
    // sender's slot, so the test goes through the same call when it writes and when it restores.
    player_minimap_colors[display_player_for_color(3)] = 111;
    init_message_lines();
    show_chat_message("coloured", 3);
    EXPECT_EQ(message_lines.colour[10], 8);
    EXPECT_EQ(rows()[0], "Brannoc:\x02 coloured") << "the code after the colon stays the plain one";
    player_minimap_colors[display_player_for_color(3)] = 77;
    // The ring is not set up again here, so this line follows the one in slot 10 into slot 0, and
    // the next goes into slot 1.
    show_chat_message("coloured", 3);
    EXPECT_EQ(message_lines.colour[0], 29);
    player_minimap_colors[display_player_for_color(3)] = 1;
    show_chat_message("coloured", 3);
    EXPECT_EQ(message_lines.colour[1], 2) << "a colour without a chat colour gives 2";
    player_minimap_colors[display_player_for_color(3)] = kept;
}

// Another player's chat line is shown with the Vividset edition's listed words masked once the list is
// loaded, and as sent while the filter is off. A copy of the program: the filter's list stays for the run.
TEST_F(MessageLineTest, AnotherPlayersWordsOfTheListAreMaskedWhileTheFilterIsOn) {
    test_support::TempFolder tmp;
    test_support::run_in_child([&] {
        std::string error;
        ASSERT_TRUE(test_support::use_chat_word_storage(tmp / "edition", &error)) << error;
        std::memset(&player_slots[3], 0, sizeof player_slots[3]);
        std::strncpy(player_slots[3].name, "Brannoc", sizeof player_slots[3].name - 1);
        player_slots[3].type = 6;
        start_badnames_loader(true);
        ASSERT_TRUE(test_support::wait_for_badnames());
        struct Case {
            bool        on;
            const char* text;
            const char* line;
        };
        const Case cases[] = {
            {true, "hold the BLORF ford", "Brannoc:\x02 hold the ***** ford"},
            {true, "snarg and grüb", "Brannoc:\x02 ***** and *****"},
            {true, "nothing to hide", "Brannoc:\x02 nothing to hide"},
            {false, "hold the BLORF ford", "Brannoc:\x02 hold the BLORF ford"},
            {true, "blorf again", "Brannoc:\x02 ***** again"},
        };
        for (const Case& c : cases) {
            // Each case switches the filter without waiting for the list again. The last case
            // follows one with the filter off, so it shows that the list is still in use once the
            // filter is back on.
            start_badnames_loader(c.on);
            init_message_lines();
            show_chat_message(c.text, 3);
            const std::vector<std::string> lines = rows();
            ASSERT_EQ(lines.size(), 1u) << c.text;
            EXPECT_EQ(lines[0], c.line) << c.text << (c.on ? "" : ", the filter off");
        }
    });
}

TEST_F(MessageLineTest, PlayerErrorsShowOnlyForTheLocalPlayersOwnCommands) {
    // The refused calls come first, while the status line is still empty, so an empty line proves
    // that they wrote nothing. The accepted call comes last.
    show_player_error("not for another player", 2);
    EXPECT_STREQ(message_lines.text[kStatusLineSlot], "");
    acting_network_id = 1;
    show_player_error("not while another copy's command runs", 0);
    EXPECT_STREQ(message_lines.text[kStatusLineSlot], "");
    acting_network_id = 0;
    // The cast gives the null the type const char*, so the call settles on the form that takes a
    // text.
    show_player_error(static_cast<const char*>(nullptr), 0);
    EXPECT_STREQ(message_lines.text[kStatusLineSlot], "");
    show_player_error("shown", 0);
    EXPECT_STREQ(message_lines.text[kStatusLineSlot], "shown");
    EXPECT_EQ(message_lines.colour[kStatusLineSlot], 4);
}

TEST_F(MessageLineTest, TheTextColourTableComesFromATableOrIsCleared) {
    uint8_t table[kFontColourTableSize];
    for (int i = 0; i < kFontColourTableSize; ++i) {
        // Values run from 255 down to 0, so they differ from their own positions and a table
        // filled with plain indices would not pass.
        table[i] = static_cast<uint8_t>(255 - i);
    }
    set_text_colours(table);
    EXPECT_EQ(0, std::memcmp(font_colour_tables, table, sizeof table));
    set_text_colours(nullptr);
    for (uint8_t v : font_colour_tables) {
        EXPECT_EQ(v, 0);
    }
}

}  // namespace
