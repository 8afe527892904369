/*
 * Drives PortSettings from outside, in a fresh temp folder per test. The constructor reads
 * settings.json from that folder, a setter that changes something writes the whole file at once
 * unless a hold is open, and the getters answer from what the store has in memory. A second store
 * on the same folder therefore plays the part of a restart. Results are judged through the
 * getters, through the status line (byte size, value count, how far the reading came) and through
 * the exact text on disk. The later tests plant damaged files, share one store between threads and
 * kill a writing process.
 */
#include "port/base/port_settings.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "port/base/port_json.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

namespace {

// Plants a file for the store to find, so it has to run before the store is constructed. Binary
// mode keeps the bytes as given, which the size in the status line is compared with, and the
// stream closes on return, so the text is on disk by then.
void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

using test_support::read_text;

// Folds get_text's yes or no into the text itself, so one comparison tells a missing value from an
// empty one. Numbers come back converted: a stored 2 reads as "2".
std::string text_of(PortSettings& store, const char* section, const char* key) {
    std::string out;
    return store.get_text(section, key, out) ? out : "(missing)";
}

// Holds one value of every awkward sort across a close and a reopen, so a loss in either the
// writing or the reading shows.
TEST(Settings, EveryKindSurvivesARestart) {
    test_support::TempFolder tmp;
    // A zero, a line feed and a byte above 0x7F: bytes that would not get through if the value
    // were handled as a C string or as plain text.
    const uint8_t            raw[] = {0x00, 0x0A, 0xFF, 0x7F};
    {
        // The block ends the first store before the second one opens the folder, so what is found
        // later can have come from the file alone.
        PortSettings store(tmp.path());
        EXPECT_EQ(store.status_line(), "no settings.json; the defaults");
        store.set_number("vantrell", "frameRate", 60);
        store.set_number("vantrell", "scale", 2.5);
        store.set_number("vantrell", "tiny", 0.1);
        store.set_number("vantrell", "negativeZero", -0.0);
        store.set_number("vantrell", "big", 1e15);
        // Needs escaping for the quotes, the backslash and the control characters, while the two
        // bytes C3 A9 are one UTF-8 character that has to stay whole.
        store.set_text("vantrell", "renderer", "gpu \"quoted\" \\ tab\t line\n \xC3\xA9 \x01");
        store.set_text("vantrell", "empty", "");
        store.set_bytes("Dunmarrow", "Placement", raw, sizeof raw, false);
        // The length is passed because the value has zeros inside: strlen would stop after the
        // "a", while 5 covers a, 0, b, 0, 0.
        store.set_bytes("Dunmarrow", "Names", "a\0b\0\0", 5, true);
        // A null pointer is accepted with length 0 and still makes a value, which counts in the
        // status line.
        store.set_bytes("Dunmarrow", "Nothing", nullptr, 0, false);
        EXPECT_EQ(store.file_path(), tmp / "settings.json");
    }
    PortSettings store(tmp.path());
    // Ten values are five numbers, two texts and three byte values; the empty text and the empty
    // bytes count like the others.
    EXPECT_EQ(
        store.status_line(),
        "settings.json, " + std::to_string(read_text(tmp / "settings.json").size()) + " bytes, 10 values");
    double number = 0;
    // Section and key are found whatever their case: stored as vantrell and frameRate, asked for
    // in capitals.
    ASSERT_TRUE(store.get_number("VANTRELL", "FRAMERATE", number));
    EXPECT_EQ(number, 60);
    ASSERT_TRUE(store.get_number("vantrell", "scale", number));
    EXPECT_EQ(number, 2.5);
    ASSERT_TRUE(store.get_number("vantrell", "tiny", number));
    // Compared exactly, with no tolerance: the file has to carry enough digits to give back the
    // very same double.
    EXPECT_EQ(number, 0.1);
    ASSERT_TRUE(store.get_number("vantrell", "negativeZero", number));
    // -0.0 == 0 is true, so the comparison alone would not notice a lost sign; signbit does.
    EXPECT_TRUE(number == 0 && std::signbit(number));
    ASSERT_TRUE(store.get_number("vantrell", "big", number));
    EXPECT_EQ(number, 1e15);
    EXPECT_EQ(text_of(store, "vantrell", "renderer"), "gpu \"quoted\" \\ tab\t line\n \xC3\xA9 \x01");
    EXPECT_EQ(store.value_kind("vantrell", "empty"), kSettingText);
    EXPECT_EQ(text_of(store, "vantrell", "empty"), "");

    uint8_t buffer[8] = {};
    size_t  length    = 0;
    // Starts as true so that the false expected below must have been set by get_bytes.
    bool    multi     = true;
    ASSERT_TRUE(store.get_bytes("dunmarrow", "placement", buffer, sizeof buffer, &length, &multi));
    EXPECT_EQ(length, sizeof raw);
    EXPECT_EQ(std::memcmp(buffer, raw, sizeof raw), 0);
    EXPECT_FALSE(multi);
    ASSERT_TRUE(store.get_bytes("Dunmarrow", "Names", buffer, sizeof buffer, &length, &multi));
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(std::memcmp(buffer, "a\0b\0\0", 5), 0);
    EXPECT_TRUE(multi);
    ASSERT_TRUE(store.get_bytes("Dunmarrow", "Nothing", nullptr, 0, &length, &multi));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(store.value_kind("Dunmarrow", "Nothing"), kSettingBytes);

    // What the store writes is JSON that the program's own reader takes as well.
    PortJson    doc;
    std::string error;
    EXPECT_TRUE(json_parse(read_text(tmp / "settings.json"), doc, &error)) << error;
}

// Pins the text byte for byte, so a change of spacing, order or number format shows here. The hold
// turns eleven changes into one write.
TEST(Settings, WritesTheFileInItsExactForm) {
    test_support::TempFolder tmp;
    PortSettings             store(tmp.path());
    store.hold_saves();
    store.set_number("vantrell", "a", 42);
    store.set_number("vantrell", "b", 2.5);
    store.set_number("vantrell", "c", 0.1);
    store.set_number("vantrell", "d", 1e15);
    store.set_number("vantrell", "e", -0.0);
    store.set_number("vantrell", "f", -3);
    // JSON has no infinity, so the value goes out as null and the file stays valid.
    store.set_number("vantrell", "g", std::numeric_limits<double>::infinity());
    store.set_text("vantrell", "t", "x\ny");
    // Each byte becomes two lower-case hex digits, 0A FF giving "0aff". The "multi" member is
    // written only for a value that has the flag, as the next one does.
    store.set_bytes("hud", "b", "\x0a\xff", 2, false);
    store.set_bytes("hud", "m", "\x01", 1, true);
    store.set_bytes("Empty", "v", nullptr, 0, false);
    EXPECT_FALSE(plat::file_exists(tmp / "settings.json")) << "nothing is written during a hold";
    store.release_saves();
    EXPECT_EQ(read_text(tmp / "settings.json"),
              "{\n"
              "  \"vantrell\": {\n"
              "    \"a\": 42,\n"
              "    \"b\": 2.5,\n"
              "    \"c\": 0.10000000000000001,\n"
              "    \"d\": 1000000000000000,\n"
              "    \"e\": -0,\n"
              "    \"f\": -3,\n"
              "    \"g\": null,\n"
              "    \"t\": \"x\\u000ay\"\n"
              "  },\n"
              "  \"hud\": {\n"
              "    \"b\": {\"hex\": \"0aff\"},\n"
              "    \"m\": {\"hex\": \"01\", \"multi\": true}\n"
              "  },\n"
              "  \"Empty\": {\n"
              "    \"v\": {\"hex\": \"\"}\n"
              "  }\n"
              "}\n");
    // No settings.json.new may stay behind once a save is done.
    EXPECT_FALSE(plat::file_exists(tmp / "settings.json.new"));
}

TEST(Settings, ASectionThatIsNoObjectIsDroppedAndAHeldSaveWaitsForTheRelease) {
    test_support::TempFolder tmp;
    write_text(tmp / "settings.json", "{\"gone\": 5}");  // a section that is no object is dropped
    PortSettings store(tmp.path());
    store.hold_saves();
    store.set_number("x", "y", 1);  // a pending save ...
    store.release_saves();          // ... happens when the last hold ends
    // The rewritten file holds section x alone: what the reader dropped is not carried over into
    // the next save.
    EXPECT_EQ(read_text(tmp / "settings.json"), "{\n  \"x\": {\n    \"y\": 1\n  }\n}\n");
}

// Uses the file's existence as the signal for a write: it is deleted first, so finding it again
// after a change means the store saved. The store compares with its values in memory, so the
// deletion does not itself count as a change.
TEST(Settings, OnlyChangesAreWritten) {
    test_support::TempFolder tmp;
    PortSettings             store(tmp.path());
    const std::string        file = tmp / "settings.json";
    store.set_number("s", "n", 7);
    store.set_text("s", "t", "1");
    store.set_bytes("s", "b", "ab", 2, false);
    // An assertion, because the steps below mean nothing unless the three changes above wrote the
    // file and it is now gone.
    ASSERT_TRUE(plat::remove_file(file));

    struct Step {
        const char* what;
        bool        writes;
    };
    // Makes one change, looks for the file and deletes it again for the next step. The values in
    // the store stay as the step left them, so the order of the calls below matters.
    auto check = [&](const Step& step, auto&& change) {
        change();
        EXPECT_EQ(plat::file_exists(file), step.writes) << step.what;
        plat::remove_file(file);
    };
    // A different spelling of the names does not make it a different value.
    check({"the same number", false}, [&] { store.set_number("S", "N", 7); });
    check({"the same text", false}, [&] { store.set_text("s", "t", "1"); });
    check({"the same bytes", false}, [&] { store.set_bytes("s", "b", "ab", 2, false); });
    // The kind counts as well as the content: "1" as text and 1 as a number read alike but are not
    // the same setting.
    check({"a number over a text holding its digits", true}, [&] { store.set_number("s", "t", 1); });
    check({"the multi flag alone", true}, [&] { store.set_bytes("s", "b", "ab", 2, true); });
    // Passes true for the flag because the step before left it so; the second byte is then the one
    // difference.
    check({"other bytes of the same length", true}, [&] { store.set_bytes("s", "b", "ac", 2, true); });
    // A NaN is unequal even to itself, so a comparison with the stored number finds a change every
    // time, as the repeat below shows.
    check({"a NaN always differs", true},
          [&] { store.set_number("s", "n", std::numeric_limits<double>::quiet_NaN()); });
    check({"again a NaN", true},
          [&] { store.set_number("s", "n", std::numeric_limits<double>::quiet_NaN()); });

    // Nested holds write once, at the outermost release; a release without a hold does nothing.
    store.release_saves();
    // The stray release above must not push a hold count below zero. At -1 these two holds would
    // reach 1, and the first release would already bring it to 0 and write, which the check after
    // it would catch.
    store.hold_saves();
    store.hold_saves();
    store.set_number("s", "n", 8);
    store.release_saves();
    EXPECT_FALSE(plat::file_exists(file));
    store.release_saves();
    EXPECT_TRUE(plat::file_exists(file));
}

// Each getter converts what it can from the other kinds. Numbers and texts meet in an unsigned
// 32-bit value, which explains most of the odd results expected here.
TEST(Settings, GettersConvertBetweenKinds) {
    test_support::TempFolder tmp;
    PortSettings             store(tmp.path());
    store.set_number("k", "seven", 7);
    store.set_number("k", "minus", -1);
    store.set_number("k", "fraction", 3.99);
    store.set_number("k", "huge", 1e30);
    store.set_text("k", "hex", "0x1F");
    store.set_text("k", "octal", "017");
    store.set_text("k", "word", "abc");
    store.set_text("k", "negative", "-2");
    store.set_text("k", "overflow", "99999999999");
    store.set_text("k", "digits", " 12xyz");
    store.set_bytes("k", "bytes", "\x01\x02", 2, false);

    // Text is read as an unsigned 32-bit number with C prefixes: "0x1F" is 16 + 15 = 31 and "017"
    // is 8 + 7 = 15. "-2" wraps to 4294967296 - 2, "99999999999" stops at the largest value, and "
    // 12xyz" skips the space and ends at the x. A text with no digits is found and gives 0, but
    // bytes do not convert.
    struct Case {
        const char* key;
        bool        found;
        double      number;
    } numbers[] = {
        {"seven", true, 7},
        {"hex", true, 31},
        {"octal", true, 15},
        {"word", true, 0},
        {"negative", true, 4294967294.0},
        {"overflow", true, 4294967295.0},
        {"digits", true, 12},
        {"bytes", false, -5},
        {"missing", false, -5},
    };
    for (const Case& c : numbers) {
        // A value no getter result here matches, so it shows that out is left alone when nothing
        // is found.
        double out = -5;
        EXPECT_EQ(store.get_number("k", c.key, out), c.found) << c.key;
        EXPECT_EQ(out, c.number) << c.key;
    }

    // On the way to text a number becomes a whole 32-bit one: -1 turns into 4294967295, 3.99 loses
    // its fraction, and 1e30, which does not fit, gives "0".
    struct TextCase {
        const char* key;
        const char* text;
    } texts[] = {
        {"seven", "7"},  {"minus", "4294967295"}, {"fraction", "3"},        {"huge", "0"},
        {"word", "abc"}, {"bytes", "(missing)"},  {"missing", "(missing)"},
    };
    for (const TextCase& c : texts) {
        EXPECT_EQ(text_of(store, "k", c.key), c.text) << c.key;
    }
    // With room for one char only the closing zero fits; the call still succeeds, as cutting a
    // text is no failure.
    char small[1] = {'x'};
    EXPECT_TRUE(store.get_text("k", "seven", small, sizeof small));
    EXPECT_EQ(small[0], '\0');
    // Three chars hold two letters and the closing zero, so "abc" becomes "ab". With size 0 there
    // is no room even for the zero, and the call fails.
    char cut[3] = {};
    EXPECT_TRUE(store.get_text("k", "word", cut, sizeof cut));
    EXPECT_STREQ(cut, "ab");
    EXPECT_FALSE(store.get_text("k", "word", cut, 0));

    uint8_t buffer[8] = {};
    size_t  length    = 99;
    bool    multi     = true;
    // A number is handed out as the four bytes of its 32-bit value. For -1 these are all FF, so
    // the check does not depend on the byte order.
    ASSERT_TRUE(store.get_bytes("k", "minus", buffer, sizeof buffer, &length, &multi));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::memcmp(buffer, "\xFF\xFF\xFF\xFF", 4), 0);
    EXPECT_FALSE(multi);
    // A text as bytes includes its closing zero, so "abc" takes 4. The multi pointer may be null
    // when the caller does not care.
    ASSERT_TRUE(store.get_bytes("k", "word", buffer, sizeof buffer, &length, nullptr));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::memcmp(buffer, "abc\0", 4), 0);
    // Unlike a text, a byte value is not cut to fit: a buffer of 3 for 4 bytes fails.
    EXPECT_FALSE(store.get_bytes("k", "word", buffer, 3, &length, nullptr)) << "too small";
    EXPECT_EQ(length, 4u) << "the caller learns the size it needs";
    // Set back to 99 to show that a missing value leaves the length untouched, in contrast to a
    // buffer that is too small.
    length = 99;
    EXPECT_FALSE(store.get_bytes("k", "missing", buffer, sizeof buffer, &length, nullptr));
    EXPECT_EQ(length, 99u);

    EXPECT_EQ(store.value_kind("k", "seven"), kSettingNumber);
    EXPECT_EQ(store.value_kind("k", "word"), kSettingText);
    EXPECT_EQ(store.value_kind("k", "bytes"), kSettingBytes);
    EXPECT_EQ(store.value_kind("k", "missing"), kSettingMissing);
    EXPECT_EQ(store.value_kind("nowhere", "seven"), kSettingMissing);
}

// A fault ends the reading at that point, and the values complete by then stay. Odd but readable
// input, such as a byte order mark, missing commas or kinds the store does not keep, is no fault
// and leaves the plain "n values" status.
TEST(Settings, TheReaderKeepsWhatItReadBeforeAFault) {
    struct Case {
        const char* name;
        std::string file;
        const char* status;     // after "settings.json, <size> bytes, "
        const char* probe_key;  // in section "s"
        const char* probe_text;
    } cases[] = {
        {"empty file", "", "empty", "a", "(missing)"},
        {"only whitespace", " \n\n ", "read as far as line 3; 0 values kept, the rest the defaults", "a",
         "(missing)"},
        {"whole", "\xEF\xBB\xBF{\"s\": {\"a\": \"x\", \"b\": 2}}\n", "2 values", "a", "x"},
        {"commas are optional", "{\"s\": {\"a\": 1 \"b\": 2} \"t\": {}}", "2 values", "b", "2"},
        {"stops after a section and its comma", "{\"s\": {\"a\": 1},\n\n",
         "read as far as line 3; 1 values kept, the rest the defaults", "a", "1"},
        {"a bool is skipped", "{\"s\": {\"flag\": true, \"list\": [1, [2], {\"x\": 3}], \"a\": \"y\"}}",
         "1 values", "a", "y"},
        {"text after the closing brace", "{\"s\": {\"a\": 1}}\nx",
         "read as far as line 2; 1 values kept, the rest the defaults", "a", "1"},
        {"a key without its quote", "{\"s\": {\"a\": 1,\n b: 2, \"c\": 3}}",
         "read as far as line 2; 1 values kept, the rest the defaults", "c", "(missing)"},
        {"a string not closed", "{\"s\": {\"a\": \"open\n",
         "read as far as line 2; 0 values kept, the rest the defaults", "a", "(missing)"},
        {"a missing colon", "{\"s\": {\"a\" 1}}",
         "read as far as line 1; 0 values kept, the rest the defaults", "a", "(missing)"},
        {"a mismatched closer in a skipped list", "{\"s\": {\"a\": 1, \"l\": [1}, \"b\": 2}}",
         "read as far as line 1; 1 values kept, the rest the defaults", "a", "1"},
        {"escapes", "{\"s\": {\"a\": \"\\t\\u00e9\\q\\u00g9\"}}", "1 values", "a", "\t\xC3\xA9q\t"},
        {"not an object", "[1]", "read as far as line 1; 0 values kept, the rest the defaults", "a",
         "(missing)"},
    };
    for (const Case& c : cases) {
        test_support::TempFolder tmp;
        write_text(tmp / "settings.json", c.file);
        PortSettings store(tmp.path());
        // The size is that of the whole file as it lies on disk, the three bytes of a byte order
        // mark included.
        EXPECT_EQ(store.status_line(),
                  "settings.json, " + std::to_string(c.file.size()) + " bytes, " + c.status)
            << c.name;
        EXPECT_EQ(text_of(store, "s", c.probe_key), c.probe_text) << c.name;
    }
}

TEST(Settings, TheReaderTakesByteValuesAndSkipsDeepNesting) {
    test_support::TempFolder tmp;
    // Seventy lists inside each other, properly closed, so the depth is the one thing the reader
    // can object to.
    std::string              deep = std::string(70, '[') + std::string(70, ']');
    // An odd last digit is dropped, so "abc" gives AB. "01zz02" ends at the first pair that is not
    // hex and keeps 01. Members other than "hex" and "multi" are skipped, and a repeated "hex"
    // replaces the earlier one instead of adding to it: 02 03, not 01 02 03.
    write_text(tmp / "settings.json",
               "{\"s\": {\"m\": {\"hex\": \"0aff\", \"multi\": true},\n"
               "\"odd\": {\"hex\": \"abc\"},\n"
               "\"stop\": {\"hex\": \"01zz02\", \"other\": [1], \"multi\": false},\n"
               "\"twice\": {\"hex\": \"01\", \"hex\": \"0203\"},\n"
               "\"deep\": " +
                   deep + ",\n\"after\": 1}}");
    PortSettings store(tmp.path());
    uint8_t      buffer[4] = {};
    size_t       length    = 0;
    bool         multi     = false;
    ASSERT_TRUE(store.get_bytes("s", "m", buffer, sizeof buffer, &length, &multi));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(buffer[0], 0x0A);
    EXPECT_EQ(buffer[1], 0xFF);
    EXPECT_TRUE(multi);
    ASSERT_TRUE(store.get_bytes("s", "odd", buffer, sizeof buffer, &length, &multi));
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(buffer[0], 0xAB);
    ASSERT_TRUE(store.get_bytes("s", "stop", buffer, sizeof buffer, &length, &multi));
    EXPECT_EQ(length, 1u);
    EXPECT_FALSE(multi);
    ASSERT_TRUE(store.get_bytes("s", "twice", buffer, sizeof buffer, &length, &multi));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(buffer[1], 0x03);
    EXPECT_EQ(store.value_kind("s", "after"), kSettingMissing) << "the nesting too deep ended the reading";
    EXPECT_NE(store.status_line().find("read as far as line 5; 4 values kept"), std::string::npos)
        << store.status_line();
}

// Names ignore case, so "s" and "S" are the same section to a search, which ends at the first one
// even if the key is only in the second.
TEST(Settings, RepeatedSectionsAreFoundFirstAndWrittenBackBoth) {
    test_support::TempFolder tmp;
    write_text(tmp / "settings.json", "{\"s\": {\"a\": 1}, \"S\": {\"a\": 2, \"b\": 3}}");
    PortSettings store(tmp.path());
    double       out = 0;
    ASSERT_TRUE(store.get_number("s", "a", out));
    EXPECT_EQ(out, 1);
    EXPECT_FALSE(store.get_number("s", "b", out)) << "only the first section is searched";
    // Any change rewrites the whole file, so this one shows that the second section, though out of
    // reach for the getters, is not lost on the way.
    store.set_number("new", "x", 1);
    EXPECT_EQ(read_text(tmp / "settings.json"),
              "{\n  \"s\": {\n    \"a\": 1\n  },\n  \"S\": {\n    \"a\": 2,\n    \"b\": 3\n  },\n"
              "  \"new\": {\n    \"x\": 1\n  }\n}\n");
}

// Reading stops at "lost", which has no colon, so the store knows just "kept". Saving over the
// file would lose "more" for good, so the faulty original is put aside first.
TEST(Settings, AFaultyFileIsKeptAsideBeforeTheFirstWrite) {
    test_support::TempFolder tmp;
    const std::string        broken = "{\"vantrell\": {\"kept\": 1, \"lost\" 2, \"more\": 3}}";
    // Takes the first name for a file kept aside, so the store has to move on to
    // settings.faulty-2.json and leave the older one as it is.
    write_text(tmp / "settings.faulty.json", "an older one");
    write_text(tmp / "settings.json", broken);
    {
        PortSettings store(tmp.path());
        store.set_number("vantrell", "kept", 1);
        EXPECT_EQ(read_text(tmp / "settings.json"), broken) << "an unchanged value writes nothing";
        // The first real change, and so the one that sets the faulty file aside; the next one
        // writes without doing so again.
        store.set_number("vantrell", "new", 5);
        store.set_number("vantrell", "newer", 6);
    }
    EXPECT_EQ(read_text(tmp / "settings.faulty.json"), "an older one");
    EXPECT_EQ(read_text(tmp / "settings.faulty-2.json"), broken);
    EXPECT_FALSE(plat::file_exists(tmp / "settings.faulty-3.json")) << "kept aside once, not per write";
    PortSettings      store(tmp.path());
    const std::string status = store.status_line();
    // ", 3 values" is ten characters long. Looking at the end of the line also shows that the new
    // file reads without a fault: kept, new and newer.
    EXPECT_EQ(status.substr(status.size() - 10), ", 3 values") << status;
}

// Every change here also writes the file, so up to a hundred saves compete with the reads. A save
// that put older values over newer ones would show as a number below 25 after the reopening.
TEST(Settings, ManyThreadsShareOneStore) {
    test_support::TempFolder tmp;
    PortSettings             store(tmp.path());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            // One key per thread, so no thread overwrites another's last value and the end result
            // is known.
            std::string key = "thread" + std::to_string(t);
            for (int i = 1; i <= 25; ++i) {
                store.set_number("threads", key, i);
                double out = 0;
                store.get_number("threads", key, out);
                // Reads a key that the first thread may be changing at that moment. The result is
                // not checked, since the key may not exist yet.
                std::string text;
                store.get_text("threads", "thread0", text);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    PortSettings again(tmp.path());
    for (int t = 0; t < 4; ++t) {
        double out = 0;
        EXPECT_TRUE(again.get_number("threads", "thread" + std::to_string(t), out));
        EXPECT_EQ(out, 25);
    }
}

// A process killed in the middle of its writes leaves the old or the new file, whole, never a broken one.
TEST(Settings, AKilledWriterLeavesAWholeFile) {
    test_support::TempFolder tmp;
    // Makes the file some 4000 bytes long, so that a file cut short would lack a good part of its
    // content.
    const std::string        padding(4000, 'p');
    for (int round = 0; round < 4; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PortSettings store(tmp.path());
            // The hold puts both values into the first file written. Without it a kill after the
            // first change could leave a whole file with one value, and the count of two below
            // would fail.
            store.hold_saves();
            store.set_text("s", "padding", padding);
            store.set_number("s", "counter", -1);
            store.release_saves();
            // Has no end on purpose: the child must not return into the test runner, so it writes
            // until it is killed. Each number differs from the one before, so every pass saves.
            for (int i = 0;; ++i) {
                store.set_number("s", "counter", i);
            }
        }
        // Let it write for a while, then stop it without warning. Its first file can take long on a busy
        // machine: the wait is for that file, the time after it is the writing.
        for (int wait = 0; wait < 20000 && !plat::file_exists(tmp / "settings.json"); ++wait) {
            ::usleep(1000);
        }
        ::usleep(static_cast<useconds_t>(5000 + round * 7000));
        // The pause before this is 5, 12, 19 and 26 ms over the four rounds, so the kill falls at
        // different points of the writing.
        test_support::signal_child(child, SIGKILL);
        // Waiting for the child makes sure that no writer is left when the file is read, and the
        // status proves that the signal ended it and not an exit of its own.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        PortSettings store(tmp.path());
        EXPECT_NE(store.status_line().find(", 2 values"), std::string::npos)
            << "round " << round << ": " << store.status_line();
        double counter = -1;
        EXPECT_TRUE(store.get_number("s", "counter", counter));
        // A second opinion from the program's JSON parser, because the store's own reader forgives
        // things such as missing commas.
        PortJson    doc;
        std::string error;
        EXPECT_TRUE(json_parse(read_text(tmp / "settings.json"), doc, &error)) << error;
    }
}

}  // namespace
