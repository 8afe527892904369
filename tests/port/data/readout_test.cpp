/*
 * Checks the reader of the readout file and of script lines, and the small functions that turn
 * their results into text and marks. Most file checks run through one table: a JSON text goes into
 * read_readout_json, and the result, the messages and the fields are compared with the row's. A
 * faulty field costs a message and its own value or entry, while a text without a readout object
 * is refused whole. The messages also go to a log in the test's data folder, and keys nothing
 * reads in a script line are told once until readout_reset_unread. The last tests need no log and
 * call the look, delta and template functions directly.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "port/base/port_json.h"
#include "port/data/port_readout.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tools/fixture/fixture_mods.h"

namespace {

// Every read writes its messages to the mods log: each test keeps its own data folder for it.
class ReadoutFile : public ::testing::Test {
protected:
    // Which unread keys have been told is remembered across calls, so without this a test could
    // miss a message that an earlier one had already set off.
    void        SetUp() override { readout_reset_unread(); }
    // Reads the log from disc at each call, so two results can be compared to see what was added
    // between them. If the file cannot be opened, the text is empty.
    std::string log() const {
        std::ifstream      in(folder_.path() + "/vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    test_support::TestDataFolder folder_;
};
using ReadoutLine = ReadoutFile;

// One row of the file table. With `read` true, the messages must match in full. With `read` false,
// `error` is compared instead, and an empty `error` stands for a JSON fault, where just the frame
// of the text is checked.
struct FileCase {
    const char*                                 name;
    const char*                                 text;
    bool                                        read;
    std::vector<std::string>                    messages;  // exactly these, in order
    // May be null where the messages alone matter.
    std::function<void(const PortReadout& out)> check;
    const char*                                 error = "";
};

std::vector<FileCase> file_cases() {
    return {
        {"an empty object is a defined readout of defaults",
         R"({"readout": {}})",
         true,
         {},
         [](const PortReadout& r) {
             // Compared whole, so a field that an empty object changed by accident fails here too.
             // `defined` is the one difference from a fresh value.
             PortReadout expected;
             expected.defined = true;
             EXPECT_EQ(r, expected);
         }},
        {"an array is refused",
         R"({"readout": []})",
         false,
         {},
         nullptr,
         "readout.json holds one object, \"readout\""},
        {"no readout member is refused",
         R"({"other": {}})",
         false,
         {},
         nullptr,
         "readout.json holds one object, \"readout\""},
        {"a text that is no JSON is refused", R"({"readout": {)", false, {}, nullptr, ""},
        {"from classic is silent",
         R"({"readout": {"from": "classic"}})",
         true,
         {},
         [](const PortReadout& r) { EXPECT_TRUE(r.defined); }},
        {"another from tells its line",
         "{\"readout\": {\n\"from\": \"modern\"}}",
         true,
         {"readout.from is classic, the only template there is (line 2)"},
         [](const PortReadout& r) { EXPECT_TRUE(r.defined); }},
        {"in_huds takes a bool",
         R"({"readout": {"in_huds": 1}})",
         true,
         {"readout.in_huds takes true or false (line 1)"},
         [](const PortReadout& r) { EXPECT_TRUE(r.in_huds); }},
        {"an unknown key is told, comment never",
         R"({"readout": {"colour": 1, "comment": "x",
            "parts": {"comment": 2, "name": {"comment": 3}}}})",
         true,
         {"readout has no field colour (line 1)"},
         nullptr},
        {"states low over high keep the defaults",
         R"({"readout": {"parts": {"wire": {"states": [40, 60]}}}})",
         true,
         {"readout.parts.wire.states takes two percentages, the higher first (line 1)"},
         [](const PortReadout& r) {
             // The pair is refused as one: neither 40 nor 60 is kept, and both defaults stay.
             EXPECT_EQ(r.wire_state_high, 66);
             EXPECT_EQ(r.wire_state_low, 33);
         }},
        {"states at the ends are taken",
         R"({"readout": {"parts": {"wire": {"states": [100, 0]}}}})",
         true,
         {},
         [](const PortReadout& r) {
             EXPECT_EQ(r.wire_state_high, 100);
             EXPECT_EQ(r.wire_state_low, 0);
         }},
        {"equal states are refused",
         R"({"readout": {"parts": {"wire": {"states": [50, 50]}}}})",
         true,
         {"readout.parts.wire.states takes two percentages, the higher first (line 1)"},
         [](const PortReadout& r) { EXPECT_EQ(r.wire_state_high, 66); }},
        {"a rotate below its range",
         R"({"readout": {"parts": {"status": {"rotate": 0.2}}}})",
         true,
         {"readout.parts.status.rotate takes a number from 0.5 to 30 (line 1)"},
         [](const PortReadout& r) { EXPECT_EQ(r.status_rotate, 2.5); }},
        {"an order with a number in it is emptied",
         R"({"readout": {"parts": {"slots": {"order": ["a", 3, "b"]}}}})",
         true,
         {"readout.parts.slots.order names its icons, each as a line of text (line 1)"},
         [](const PortReadout& r) { EXPECT_TRUE(r.slots_order.empty()); }},
        {"the slot parts",
         R"({"readout": {"parts": {"slots": {"order": ["armor", "damage"], "level": "L{level}",
            "delta": "in the tooltip", "tooltip": "x"}}}})",
         true,
         {},
         [](const PortReadout& r) {
             EXPECT_EQ(r.slots_order, (std::vector<std::string>{"armor", "damage"}));
             EXPECT_EQ(r.slots_level, "L{level}");
             // The number stands for the choice "in the tooltip". The tooltip itself was given as
             // one text and becomes a list of one line.
             EXPECT_EQ(r.slots_delta, 2);
             EXPECT_EQ(r.slots_tooltip, std::vector<std::string>{"x"});
         }},
        {"a tooltip of no text",
         R"({"readout": {"parts": {"slots": {"tooltip": 5, "order": "a"}}}})",
         true,
         {"readout.parts.slots.order is a list of names (line 1)",
          "readout.parts.slots.tooltip is a line of text, or a list of them (line 1)"},
         nullptr},
        {"ranks of a text and of an object",
         R"({"readout": {"ranks": {"vet": "#ffcc00",
            "elite": {"colour": "#fff"}, "ace": {"colour": "#102030", "name": "Ace", "x": 1}}}})",
         true,
         {"readout.ranks.elite takes a colour, #rrggbb, or {colour, name} (line 2)",
          "readout.ranks.ace has no field x (line 2)"},
         [](const PortReadout& r) {
             // "#fff" is too short for a colour, so elite is dropped altogether. The unknown x
             // costs ace a message and nothing more.
             ASSERT_EQ(r.ranks.size(), 2u);
             // A rank given as a bare colour uses its key as its name, while ace brings a name of
             // its own.
             EXPECT_EQ(r.ranks[0], (PortReadoutRank{"vet", "vet", 0xFFCC00}));
             EXPECT_EQ(r.ranks[1], (PortReadoutRank{"ace", "Ace", 0x102030}));
         }},
        {"blink is held to rate 3",
         R"({"readout": {"fx": [{"do": "blink", "part": "life", "on": "damaged",
            "rate": 6}]}})",
         true,
         {},
         [](const PortReadout& r) {
             ASSERT_EQ(r.fx.size(), 1u);
             EXPECT_EQ(r.fx[0].style, 5);
             EXPECT_EQ(r.fx[0].part, 5);
             // `on` holds one flag for each event, and damaged is at 1. Selected and healed are at
             // 0 and 2, as a later row shows.
             EXPECT_TRUE(r.fx[0].on[1]);
             // The rate of 6 is lowered to 3 without a message, unlike a rotate out of its range,
             // which is told and leaves the default.
             EXPECT_EQ(r.fx[0].rate, 3);
         }},
        {"roll on the name is kept and told",
         R"({"readout": {"fx": [{"do": "roll", "part": "name", "on": "kill"}]}})",
         true,
         {"readout.fx.do roll counts a line's figures, so it draws on life or energy, not name (line 1)"},
         [](const PortReadout& r) { ASSERT_EQ(r.fx.size(), 1u); }},
        {"on and while together, or neither, drop the entry",
         R"({"readout": {"fx": [{"do": "flash", "part": "wire", "on": "kill",
            "while": "life < 0.5"}, {"do": "flash", "part": "wire"}, {"do": "glow", "part": "wire",
            "on": ["selected", "healed"]}]}})",
         true,
         {"readout.fx takes on or while, not both (line 2)",
          "readout.fx needs on, an event, or while, a test (line 2)"},
         [](const PortReadout& r) {
             // The first two of three entries are dropped, one for having both triggers and one
             // for having neither. Only the glow is left.
             ASSERT_EQ(r.fx.size(), 1u);
             EXPECT_EQ(r.fx[0].style, 9);
             EXPECT_TRUE(r.fx[0].on[0] && r.fx[0].on[2]);
         }},
        {"life tests without blanks and out of range",
         R"({"readout": {"fx": [{"do": "glow", "part": "wire",
            "while": "life<0.5"}, {"do": "glow", "part": "wire", "while": "life < 1.5"}]}})",
         true,
         {"readout.fx.while is \"life < <part>\", \"rank >= <rank>\" or \"status.left < <seconds>\" (line "
          "2)"},
         [](const PortReadout& r) {
             // Blanks around the sign are optional, so "life<0.5" is kept. A limit of 1.5 is
             // refused, as life is tested as a part of the whole.
             ASSERT_EQ(r.fx.size(), 1u);
             EXPECT_EQ(r.fx[0].while_kind, 1);
             EXPECT_EQ(r.fx[0].while_value, 0.5);
         }},
        {"a life test of no number",
         R"({"readout": {"fx": [{"do": "glow", "part": "wire", "while": "life < nan"},
            {"do": "glow", "part": "wire", "while": "life < inf"}, {"do": "glow", "part": "wire",
            "while": "life < 0x0.8p0"}, {"do": "glow", "part": "wire", "while": "status.left < 1.5s"}]}})",
         true,
         {"readout.fx.while is \"life < <part>\", \"rank >= <rank>\" or \"status.left < <seconds>\" (line 1)",
          "readout.fx.while is \"life < <part>\", \"rank >= <rank>\" or \"status.left < <seconds>\" (line 2)",
          "readout.fx.while is \"life < <part>\", \"rank >= <rank>\" or \"status.left < <seconds>\" (line "
          "3)"},
         [](const PortReadout& r) {
             // Plain decimals are the only numbers taken: nan, inf and the hexadecimal 0x0.8p0 are
             // refused, although the C library's number readers take them. The test on status.left
             // may end in "s", so "1.5s" is 1.5.
             ASSERT_EQ(r.fx.size(), 1u);
             EXPECT_EQ(r.fx[0].while_kind, 3);
             EXPECT_EQ(r.fx[0].while_value, 1.5);
         }},
        {"a rank test finds ranks written after fx",
         R"({"readout": {"fx": [{"do": "glow", "part": "wire",
            "while": "rank >= vet"}], "ranks": {"vet": "#ffcc00"}}})",
         true,
         {},
         [](const PortReadout& r) {
             // The effect names a rank that the text defines later, so the names in ranks must be
             // known before the tests in fx are checked.
             ASSERT_EQ(r.fx.size(), 1u);
             EXPECT_EQ(r.fx[0].while_kind, 2);
             EXPECT_EQ(r.fx[0].while_rank, "vet");
         }},
        {"a rank test of no rank",
         R"({"readout": {"fx": [{"do": "glow", "part": "wire", "while": "rank >= vet"}]}})",
         true,
         {"readout.fx.while names the rank vet, which ranks does not (line 1)"},
         [](const PortReadout& r) { EXPECT_TRUE(r.fx.empty()); }},
        {"slot parts of fx",
         R"({"readout": {"fx": [{"do": "flash", "part": "slots.armor", "on": "kill"},
            {"do": "flash", "part": "slots.", "on": "kill"}, {"do": "flash", "part": "slot", "on": "kill"}]}})",
         true,
         {"readout.fx.part is wire, name, status, kills, lines, slots, life or energy, or slots.<stat> (line "
          "2)"},
         [](const PortReadout& r) {
             // "slots." gives the same part as "slots.armor" with an empty stat, and so is kept.
             // "slot" is no part and drops its entry.
             ASSERT_EQ(r.fx.size(), 2u);
             EXPECT_EQ(r.fx[0].part, 4);
             EXPECT_EQ(r.fx[0].slot_stat, "armor");
             EXPECT_EQ(r.fx[1].part, 4);
             EXPECT_EQ(r.fx[1].slot_stat, "");
         }},
        {"lines follow add",
         R"({"readout": {"fx": [{"do": "flash", "part": "lines", "on": "kill"}],
            "add": {"lines": {"each": "{name}", "in_huds": "in turn", "bar": false}}}})",
         true,
         {},
         [](const PortReadout& r) {
             ASSERT_EQ(r.fx.size(), 1u);
             EXPECT_EQ(r.fx[0].part, 3);
             EXPECT_TRUE(r.fx[0].on_lines);
             EXPECT_TRUE(r.add_lines);
             // The in_huds inside add.lines is a text, not the true or false of the readout
             // itself, and "in turn" turns lines_each off.
             EXPECT_FALSE(r.lines_each);
             EXPECT_FALSE(r.bar);
             EXPECT_EQ(r.each, "{name}");
         }},
        {"colours are # and six hex digits",
         R"({"readout": {"parts": {"name": {"colour": "#0x1234"},
            "life": {"colour": "#+12345"}, "wire": {"frame_colour": "# 12345"}}, "fx": [{"do": "flash",
            "part": "wire", "on": "kill", "colour": "#12zzzz"}, {"do": "flash", "part": "wire", "on": "kill",
            "colour": "#A0b1C2"}]}})",
         true,
         {"readout.parts.wire.frame_colour is #rrggbb or one of rank, classic, team (line 2)",
          "readout.parts.name.colour is #rrggbb or one of classic, rank, team (line 1)",
          "readout.parts.life.colour is #rrggbb or one of damage, life, classic (line 2)",
          "readout.fx.colour is #rrggbb or one of rank, classic, team (line 3)"},
         [](const PortReadout& r) {
             // A sign, a blank or an 0x prefix could slip through a general number reader, and all
             // three bad texts here have the right length. Six hex digits are required, and a
             // refused colour stays at its default.
             EXPECT_EQ(r.name_colour, PortReadoutColour{});
             EXPECT_EQ(r.life_colour, PortReadoutColour{});
             ASSERT_EQ(r.fx.size(), 2u);
             EXPECT_EQ(r.fx[0].colour, PortReadoutColour{});
             // Kind 3 is a colour written out, with its value beside it. Letters of either case
             // are taken. The effect before it lost its colour but was kept.
             EXPECT_EQ(r.fx[1].colour, (PortReadoutColour{3, 0xA0B1C2}));
         }},
        {"a tooltip text and choices",
         R"({"readout": {"parts": {"name": {"text": "{rank} {name}", "align": "left",
            "colour": "team"}, "life": {"colour": "damage"}, "kills": {"show": "sometimes"}},
            "status_look": {"group_mark": "edge"}}})",
         true,
         {"readout.parts.kills.show is one of auto, always, never (line 2)"},
         [](const PortReadout& r) {
             // The braces stay in the text as written, as they are filled later by
             // fill_readout_template. The choices become numbers, such as 1 for left and 2 for
             // team.
             EXPECT_EQ(r.name_text, "{rank} {name}");
             EXPECT_EQ(r.name_align, 1);
             EXPECT_EQ(r.name_colour.kind, 2);
             EXPECT_EQ(r.life_colour.kind, 5);
             EXPECT_EQ(r.look_group_mark, 2);
         }},
        {"fx and add of the wrong kinds",
         R"({"readout": {"fx": {"do": "flash"}, "add": 1, "ranks": []}})",
         true,
         {"readout.ranks is an object: a rank's name to its colour (line 1)",
          "readout.add is an object (line 1)", "readout.fx is a list of effects (line 1)"},
         nullptr},
    };
}

// Shared by two tests, so that the whole table runs under the usual locale and under one with a
// decimal comma.
void expect_file_cases() {
    for (const FileCase& c : file_cases()) {
        SCOPED_TRACE(c.name);
        PortReadout              out;
        std::vector<std::string> messages;
        std::string              error;
        EXPECT_EQ(read_readout_json(c.text, out, &messages, &error), c.read);
        if (c.read) {
            EXPECT_EQ(messages, c.messages);
            EXPECT_TRUE(out.defined);
        } else if (c.error[0] != 0) {
            // `messages` is not compared on a refusal, since the reason comes back through
            // `error`.
            EXPECT_EQ(error, c.error);
        } else {
            // The parser's own wording is left open, but the text must start with the file's name
            // and give the byte where reading stopped.
            EXPECT_TRUE(error.starts_with("readout.json does not read: ")) << error;
            EXPECT_NE(error.find(" at byte "), std::string::npos) << error;
        }
        if (c.check) {
            c.check(out);
        }
    }
}

TEST_F(ReadoutFile, FilesGiveTheirFieldsAndMessages) {
    expect_file_cases();
    // A log line is "readout: " followed by the message as returned. Finding one of them shows
    // that the messages reach the log as well as the caller's list.
    EXPECT_NE(log().find("readout: readout.in_huds takes true or false (line 1)\n"), std::string::npos)
        << log();
}

// Number functions that follow the locale would stop at the point in "0.5" here, giving 0 and
// failing the range and value checks of the table.
TEST_F(ReadoutFile, FilesReadAlikeUnderADecimalCommaLocale) {
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    test_support::run_in_child([&] {
        // Takes the locale from LC_ALL, so the variable must be set before the child starts.
        // Changing it in the child leaves the locale of the test process itself alone.
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << "tools/install-deps compiles de_DE.UTF-8";
        expect_file_cases();
    });
    ::unsetenv("LC_ALL");
}

TEST_F(ReadoutFile, TheReadoutModsFileReadsWholeWithoutAMessage) {
    PortReadout              out;
    std::vector<std::string> messages;
    // The error text is not wanted, and null may be passed for it.
    ASSERT_TRUE(read_readout_json(fixture::kReadoutJson, out, &messages, nullptr));
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_EQ(out.ranks.size(), 2u);
    ASSERT_EQ(out.fx.size(), 6u) << "every effect starts";
    // The reader keeps "{stat}" as it is written, although it is no fixed slot name.
    EXPECT_EQ(out.fx.back().slot_stat, "{stat}") << "the flash on the changed stat's slot";
    EXPECT_TRUE(out.add_lines);
    EXPECT_EQ(out.slots_tooltip, std::vector<std::string>{"{stat} of {name}"});
    EXPECT_EQ(out.wire_state_high, 70);
    EXPECT_EQ(out.look_icon, 1);
}

TEST_F(ReadoutFile, AFreshReadHoldsTheDefaultsWhateverWasReadBefore) {
    PortReadout out;
    ASSERT_TRUE(read_readout_json(R"({"readout": {"in_huds": false, "ranks": {"vet": "#ffcc00"},
        "parts": {"wire": {"tint": "team"}, "slots": {"order": ["a"]}}, "add": {"lines": {}},
        "fx": [{"do": "flash", "part": "wire", "on": "kill"}]}})",
                                  out, nullptr, nullptr));
    // The resets below would prove little on a value that was still at its defaults, so the read
    // must have filled it.
    ASSERT_FALSE(out.fx.empty());
    PortReadout again = out;
    make_default_readout(again);
    // A full reset also clears `defined`, so the result equals a value nothing was ever read into.
    EXPECT_EQ(again, PortReadout{});
    PortReadout parts = out;
    make_default_readout_parts(parts);
    EXPECT_EQ(parts.wire_tint, 0);
    EXPECT_TRUE(parts.slots_order.empty());
    // in_huds lies outside the parts block, so the false that was read must survive this reset.
    EXPECT_FALSE(parts.in_huds) << "the parts block alone is reset";
    // `out` still holds the fields of the first read at this point. The refused text must clear
    // them, or a caller would go on with the old readout.
    EXPECT_FALSE(read_readout_json("[", out, nullptr, nullptr));
    EXPECT_EQ(out, PortReadout{}) << "a refused text still leaves the defaults";
}

// A line number is needed for 20,000 messages. Counting line breaks from the start of the text for
// each of them would pass some 200 million lines, so the size of this text makes such a way of
// working felt.
TEST_F(ReadoutFile, ManyBadKeysTellTheirLinesInOneRead) {
    std::string text = "{\"readout\": {\n";
    for (int i = 0; i < 20000; ++i) {
        text += "\"k" + std::to_string(i) + "\": 1,\n";
    }
    text += "\"in_huds\": true}}";
    std::vector<std::string> messages;
    PortReadout              out;
    ASSERT_TRUE(read_readout_json(text, out, &messages, nullptr));
    // The list of messages has no limit of its own.
    ASSERT_EQ(messages.size(), 20000u);
    EXPECT_EQ(messages.front(), "readout has no field k0 (line 2)");
    EXPECT_EQ(messages.back(), "readout has no field k19999 (line 20001)");
}

// Entries past the limits are dropped and told, and the read still succeeds with the first ones.
TEST_F(ReadoutFile, EffectsAndRanksAreBounded) {
    std::string text = R"({"readout": {"ranks": {)";
    // The comma goes before each entry but the first, as JSON allows none after the last.
    for (int i = 0; i < 300; ++i) {
        text += (i > 0 ? "," : "") + std::string("\"r") + std::to_string(i) + "\": \"#010203\"";
    }
    text += R"(}, "fx": [)";
    for (int i = 0; i < 300; ++i) {
        text += std::string(i > 0 ? "," : "") + R"({"do": "flash", "part": "wire", "on": "kill"})";
    }
    text += "]}}";
    PortReadout              out;
    std::vector<std::string> messages;
    ASSERT_TRUE(read_readout_json(text, out, &messages, nullptr));
    EXPECT_EQ(out.ranks.size(), kReadoutMaxRanks);
    EXPECT_EQ(out.fx.size(), kReadoutMaxFx);
    // 300 - 256 = 44 entries are left over in ranks and again in fx, with one message for each:
    // 88.
    EXPECT_EQ(messages.size(), 88u);
    EXPECT_EQ(messages.back(), "readout.fx holds at most 256 effects (line 1)");
}

// Script lines go through read_readout_line, which has no result and no message list. A wrong kind
// simply leaves the field at its default, and unread keys are told in the log.
TEST_F(ReadoutLine, ScriptLinesReadTextStatusAndColour) {
    struct Case {
        const char*       json;
        std::string       text, status;
        PortReadoutColour colour;
    };
    // Kind 0 with white is the default colour, 1 is rank, 2 is team and 3 a colour written out.
    // "#1020" is too short and falls back to the default. The last case sets off the message about
    // `extra` that the checks below rely on.
    const Case cases[] = {
        {R"("plain")", "plain", "", {}},
        {R"({"text": "t", "status": "burn", "colour": "rank"})", "t", "burn", {1, 0xFFFFFF}},
        {R"({"status": "burn", "colour": "team"})", "", "burn", {2, 0xFFFFFF}},
        {R"({"text": "t", "colour": "#102030"})", "t", "", {3, 0x102030}},
        {R"({"text": 4, "colour": "#1020"})", "", "", {0, 0xFFFFFF}},
        {R"(12)", "", "", {}},
        {R"({"text": "again", "extra": 1})", "again", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        PortJson value;
        ASSERT_TRUE(json_parse(c.json, value));
        PortReadoutLine line;
        read_readout_line(value, line);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.status, c.status);
        EXPECT_EQ(line.colour, c.colour);
    }
    // `extra` was told during the cases above, so from this line only `more` should be new in the
    // log.
    PortJson second;
    ASSERT_TRUE(json_parse(R"({"extra": 2, "more": 3})", second));
    PortReadoutLine line;
    read_readout_line(second, line);
    const std::string told = log();
    // The first and the last place of the text in the log are the same when it stands there once.
    EXPECT_EQ(told.find("readout(unit).lines.extra is read by nothing"),
              told.rfind("readout(unit).lines.extra is read by nothing"))
        << "each unread key is told once a game: " << told;
    EXPECT_NE(told.find("readout: readout(unit).lines.more is read by nothing, so it does nothing"),
              std::string::npos);
    readout_reset_unread();
    read_readout_line(second, line);
    // After the reset the same key is told again, so its last place now lies further on than the
    // first place noted in `told`.
    EXPECT_NE(log().rfind("readout(unit).lines.extra"), told.find("readout(unit).lines.extra"))
        << "a new game tells again";
}

// Goes through the kinds from 0 up and checks that name and index lead back to each other, that a
// pattern exists and that the glyph's bytes are well formed. Numbers outside the range are tried
// afterwards.
TEST(ReadoutKinds, NamesPatternsAndGlyphs) {
    for (int32_t k = 0; k < kReadoutKinds; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(status_look_index(status_look_name(k)), k);
        EXPECT_STRNE(status_look_pattern(k), "");
        const std::vector<uint8_t> glyph = status_look_glyph(k);
        // A glyph is a row of runs: a count n, then n pairs of bytes, with a count of 0 at the
        // end. For 2, 1, 1, 14, 14, 0 the place goes from 0 to 5, finds the 0 there, and 5 + 1 is
        // the size.
        size_t                     at    = 0;
        while (at < glyph.size() && glyph[at] != 0) {
            const size_t n = glyph[at++];
            // Must stop the test and not merely note a failure, as the loop below would read past
            // the glyph's end.
            ASSERT_LE(at + 2 * n, glyph.size()) << "a run ends inside the glyph";
            for (size_t p = 0; p < 2 * n; ++p) {
                EXPECT_LT(glyph[at + p], 16) << "inside the 16 x 16 grid";
            }
            at += 2 * n;
        }
        // Also catches a glyph without its closing 0, where `at` would equal the size.
        ASSERT_EQ(at + 1, glyph.size()) << "one 0 ends the glyph, and nothing follows it";
    }
    EXPECT_STREQ(status_look_name(14), "");
    EXPECT_STREQ(status_look_pattern(-1), "");
    EXPECT_EQ(status_look_index("Root"), -1);
    // An unknown kind has no name and no pattern, but it does get a glyph, that of kind 10, so a
    // caller still has something to draw.
    EXPECT_EQ(status_look_glyph(99), status_look_glyph(10));
    EXPECT_EQ(status_kind_priority(0), 100);
    EXPECT_EQ(status_kind_priority(12), 80);
    EXPECT_EQ(status_kind_priority(10), 35);
}

TEST(ReadoutValues, DeltaTextsAndTemplates) {
    // The first stat is told in plain numbers, while the others tried here are percentages.
    // Cooldown adds what the change means, because a lower one is the better one.
    EXPECT_EQ(stat_delta_text(0, 2), "Armour: +2 on its base");
    EXPECT_EQ(stat_delta_text(3, -10), "Cooldown: -10% on its base, a faster attack");
    EXPECT_EQ(stat_delta_text(3, 0), "Cooldown: 0% on its base, a slower attack");
    EXPECT_EQ(stat_delta_text(5, -30), "Speed: -30% on its base");
    // A stat number without a name leaves the part before the colon empty instead of failing.
    EXPECT_EQ(stat_delta_text(9, 1), ": +1% on its base");

    // The name is listed twice, and the first entry must win. status_line_text has a use for such
    // an order, as a line's own name goes before the unit's.
    const ReadoutValues values = {{"name", "Trooper"}, {"kills", "3"}, {"name", "second"}};
    struct Case {
        const char* text;
        const char* filled;
    };
    // Text that matches no value stays as written, braces included. In "{{name}" the key runs from
    // the first brace to the close, which makes it "{name", and no value has that name.
    const Case cases[] = {
        {"{name} has {kills}", "Trooper has 3"},
        {"{unknown} {name}", "{unknown} Trooper"},
        {"open { brace", "open { brace"},
        {"{name", "{name"},
        {"{{name}", "{{name}"},
        {"}{name}{", "}Trooper{"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fill_readout_template(c.text, values), c.filled) << c.text;
    }
    // Many open braces without a close read in one pass and stay as written.
    const std::string braces(200000, '{');
    // The one close at the end belongs to the first brace, and the key between them is unknown, so
    // nothing is replaced. Searching again from each of the 200,000 braces would take about 20
    // billion steps.
    EXPECT_EQ(fill_readout_template(braces + "}", values), braces + "}");
}

// Fills a status line's template from the line itself and the unit's values, or builds a short
// text when the template is empty.
TEST(ReadoutValues, LineTextsCountWholeSeconds) {
    PortReadoutLine line;
    line.name        = "Burn";
    line.effect_text = "-2 life/s";
    line.stacks      = 2;
    struct Case {
        // `left` counts only with a duration above 0. A line without one has no time to show.
        double      left, duration;
        const char* text;
        const char* shown;
    };
    // The seconds shown are the whole part plus one while time is left: 2.5 and 2.0 both give 3,
    // and 0 gives 0. Without a duration "{left}" becomes empty. An empty template gives the name,
    // the stacks and, if there is one, the time.
    const Case cases[] = {
        {2.5, 10, "{name} {left}s {effects}", "Burn 3s -2 life/s"},
        {2.0, 10, "{name} {left}s {effects}", "Burn 3s -2 life/s"},
        {0, 10, "{name} {left}s", "Burn 0s"},
        {5, 0, "{name} [{left}] x{stacks}", "Burn [] x2"},
        {2.5, 10, "", "Burn x2 3s"},
        {2.5, 0, "", "Burn x2"},
    };
    for (const Case& c : cases) {
        line.left     = c.left;
        line.duration = c.duration;
        // The unit's name is passed in as well, yet "Burn" is shown, so the name of the line goes
        // before it.
        EXPECT_EQ(status_line_text(line, c.text, {{"name", "Unit"}}), c.shown) << c.text;
    }
    // This line has a text of its own, which is filled instead of the "{effects}" template passed
    // below.
    PortReadoutLine own;
    own.text = "{name}: {kills}";
    EXPECT_EQ(status_line_text(own, "{effects}", {{"name", "Unit"}, {"kills", "4"}}), "Unit: 4")
        << "a plain line takes the unit's name";
}

}  // namespace
