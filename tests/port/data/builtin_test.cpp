/*
 * Checks the built-in replacements for game resources: startup warnings, accelerator tables, map
 * templates, the error pictures and the error dialogs. Most tests call one lookup function and
 * read the returned bytes at fixed offsets through two little-endian helpers, so the expected
 * numbers spell out the binary layouts. Tests that alter the environment, the current folder or
 * process-wide switches do it inside a callback given to run_in_child. Template data is released
 * with casc_free after use, while accelerator tables and error art are read in place and left
 * alone.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "port/data/port_builtin.h"
#include "port/data/port_builtin_dialog.h"
#include "port/data/port_casc.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_casc.h"

namespace {

// Joins the bytes one by one, low byte first, so the pointer needs no alignment. That matters
// here: dialog records are 86 bytes long, and a field at 86 + 20 = 106 is not on a four-byte
// boundary.
uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened to uint32_t before the shift; shifting a promoted int by 24 could reach the
// sign bit.
uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

TEST(StartupWarnings, QuietRunsAnswerGoOnWithoutABox) {
    test_support::run_in_child([] {
        plat::set_env("VANTRELL_QUIET", "0");  // only its presence counts
        // 7 stands for an id outside the known group: a quiet run answers 1 for it as well.
        for (int id : {108, 109, 111, 112, 7}) {
            EXPECT_EQ(show_startup_warnings(id, nullptr), 1) << id;
        }
    });
}

TEST(StartupWarnings, AQuietFlagFileInTheCurrentFolderAlsoSilences) {
    test_support::TempFolder tmp;
    ASSERT_TRUE(plat::write_file_atomic(tmp / "vantrell_quiet.flag", std::string_view("")));
    test_support::run_in_child([&] {
        plat::unset_env("VANTRELL_QUIET");
        // A display that does not exist: should the flag be missed, the box fails rather than waits.
        plat::set_env("DISPLAY", ":no-such-display");
        // The flag is looked up in the current folder, so the move into the temporary folder has
        // to come before the call.
        ASSERT_EQ(::chdir(tmp.path().c_str()), 0);
        EXPECT_EQ(show_startup_warnings(108, nullptr), 1);
    });
}

TEST(StartupWarnings, WithoutADisplayTheBoxCannotAskAndTheRunGoesOn) {
    test_support::run_in_child([] {
        plat::unset_env("VANTRELL_QUIET");
        // Both display variables have to go, or a desktop session with Wayland could still show a
        // box and leave the test waiting for a click.
        plat::unset_env("WAYLAND_DISPLAY");
        plat::set_env("DISPLAY", ":no-such-display");
        EXPECT_EQ(show_startup_warnings(109, nullptr), 1);
    });
}

TEST(StartupWarnings, Texts) {
    // The second argument is the free space without its final B, which the text adds itself: "1.5
    // G" becomes "1.5 GB", and null becomes "?B".
    EXPECT_EQ(startup_warning_text(112, nullptr),
              "Drive C: has ?B free. Saved games and replays may not fit.");
    EXPECT_EQ(startup_warning_text(112, "1.5 G"),
              "Drive C: has 1.5 GB free. Saved games and replays may not fit.");
    EXPECT_EQ(startup_warning_text(108, nullptr),
              "This computer's processor is older than the game needs. Vantrell may not run.");
    // An id without a warning gives an empty text rather than null.
    EXPECT_EQ(startup_warning_text(110, nullptr), "");
}

// Each entry takes 8 bytes: flags at 0, key at 2, command at 4 and zero at 6, so 41 entries make
// 328 bytes. In the flags 0x01 means a virtual key, 0x02 no highlight, 0x04 Shift, 0x08 Ctrl, 0x10
// Alt and 0x80 the last entry.
TEST(BuiltinFiles, AcceleratorTables) {
    uint32_t       size  = 0;
    const uint8_t* table = builtin_accelerators(0x66, &size);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(size, 41u * 8);
    // Ctrl+0 first, a virtual key without highlight.
    EXPECT_EQ(u16(table), 0x01 | 0x02 | 0x08);
    EXPECT_EQ(u16(table + 2), '0');
    EXPECT_EQ(u16(table + 4), 39910);
    EXPECT_EQ(u16(table + 6), 0);
    // Alt+9.
    EXPECT_EQ(u16(table + 19 * 8 + 4), 39929);
    EXPECT_EQ(u16(table + 19 * 8), 0x01 | 0x02 | 0x10);
    // The last entry, Alt+X, carries the end mark; no other does.
    EXPECT_EQ(u16(table + 40 * 8), 0x01 | 0x02 | 0x10 | 0x80);
    EXPECT_EQ(u16(table + 40 * 8 + 4), 40043);
    for (uint32_t i = 0; i < 40; ++i) {
        EXPECT_EQ(u16(table + i * 8) & 0x80, 0) << i;
    }

    table = builtin_accelerators(0x65, &size);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(size % 8, 0u);
    // Without 0x01 the key field holds a character code instead of a virtual key.
    EXPECT_EQ(u16(table), 0x02);  // "+" as a character
    EXPECT_EQ(u16(table + 2), '+');
    // This table is read from its end: size - 8 is the last entry, and size - 24 further down is
    // the third from last.
    EXPECT_EQ(u16(table + size - 8), 0x02 | 0x80);  // last: "_"
    EXPECT_EQ(u16(table + size - 6), '_');
    EXPECT_EQ(u16(table + size - 4), 40058);
    // Shift+F4 → 40062, a virtual key.
    EXPECT_EQ(u16(table + size - 24), 0x01 | 0x02 | 0x04);
    EXPECT_EQ(u16(table + size - 22), 0x73);

    table = builtin_accelerators(0x67, &size);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(size, 16u);
    EXPECT_EQ(u16(table), 0x01 | 0x08);  // no highlight flag on these two
    EXPECT_EQ(u16(table + 8), 0x01 | 0x08 | 0x80);
    EXPECT_EQ(u16(table + 12), 40039);

    // An unknown table id is answered with null.
    EXPECT_EQ(builtin_accelerators(0x68, &size), nullptr);
}

// A template is 97 bytes: one leading byte, a name at 1, a sub-label at 33 and the settings from
// 65 on. Lookups ignore case, and each call hands out its own block that the caller frees.
TEST(BuiltinFiles, TemplatesAreFreshCopiesUnderTheirPrefix) {
    uint32_t size = 0;
    auto*    a    = static_cast<uint8_t*>(builtin_template("templates\\melee(1).got", &size));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(size, 97u);
    auto* b = static_cast<uint8_t*>(builtin_template("TEMPLATES\\Melee(1).got", &size));
    ASSERT_NE(b, nullptr);
    // Different addresses with equal bytes show that freeing or changing one copy leaves the other
    // usable.
    EXPECT_NE(a, b);
    EXPECT_EQ(std::memcmp(a, b, 97), 0);
    EXPECT_EQ(a[0], 3);
    EXPECT_STREQ(reinterpret_cast<char*>(a + 1), "Melee");
    EXPECT_EQ(a[33], 0);  // no sub-label
    const uint8_t melee[] = {2, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 0, 3, 1, 0, 1, 0, 0, 0, 0, 0, 0x32};
    // Compares 24 of the 32 settings bytes; the 8 after them are not checked here.
    EXPECT_EQ(std::memcmp(a + 65, melee, sizeof(melee)), 0);
    casc_free(a);
    casc_free(b);

    auto* greed = static_cast<uint8_t*>(builtin_template("Templates\\Greed(4).got", &size));
    ASSERT_NE(greed, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(greed + 33), "Resources");
    // Settings byte 2 matches the number in the file name: 4 for Greed(4), 1 for Melee(1) above.
    EXPECT_EQ(greed[65 + 2], 4);
    // The two 10000 values sit at bytes 69 and 84, where the Melee template holds zeros.
    EXPECT_EQ(u16(greed + 65 + 4), 10000);
    EXPECT_EQ(u16(greed + 65 + 19), 10000);
    casc_free(greed);

    auto* list = static_cast<char*>(builtin_template("Templates\\templates.lst", &size));
    ASSERT_NE(list, nullptr);
    // The length comes from size, so the text does not depend on a terminating zero.
    const std::string text(list, size);
    casc_free(list);
    EXPECT_EQ(text.substr(0, 25), "\"Top Vs. Bottom(1).got\"\r\n");
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
        ++lines;
    }
    EXPECT_EQ(lines, 30u);
    EXPECT_NE(text.find("\"Team Capture The Flag(3).got\"\r\n"), std::string::npos);
    // Every listed file is there.
    size_t start = 0;
    while (start < text.size()) {
        size_t            end  = text.find("\r\n", start);
        // Cuts the quotes off. For the first line start is 0 and end is 23, which gives 21
        // characters from position 1: Top Vs. Bottom(1).got. The walk needs every line, the last
        // one too, to end in \r\n.
        const std::string name = text.substr(start + 1, end - start - 2);
        void*             got  = builtin_template(("Templates\\" + name).c_str(), &size);
        EXPECT_NE(got, nullptr) << name;
        EXPECT_EQ(size, 97u) << name;
        casc_free(got);
        start = end + 2;
    }

    // The folder prefix is part of the name: a bare file name finds nothing, even if such a
    // template exists.
    EXPECT_EQ(builtin_template("Melee(1).got", &size), nullptr);
    EXPECT_EQ(builtin_template("Templates\\Nosuch(1).got", &size), nullptr);
}

TEST(BuiltinFiles, PlaceholderPictureStandsInWithoutTheStorage) {
    // The picture is kept for the life of the process, so it is made in a child where no other
    // test sees it.
    test_support::run_in_child([] {
        plat::set_env("VANTRELL_VIVIDSET", "/nonexistent-install");
        uint32_t       size = 0;
        const uint8_t* a    = builtin_error_art("glueok_pcx", &size);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(builtin_error_art("GLUEOK_PCX", &size), a);  // made once, the same data every call
        const std::vector<uint8_t> expected = make_placeholder_pcx();
        ASSERT_EQ(size, expected.size());
        EXPECT_EQ(std::memcmp(a, expected.data(), size), 0);
        EXPECT_EQ(builtin_error_art("GLUEOK_TGA", &size), nullptr);
    });
    // ImageMagick reads the picture as a 288 x 153 PCX with the two colours of its palette.
    test_support::TempFolder   tmp;
    const std::vector<uint8_t> pcx = make_placeholder_pcx();
    ASSERT_TRUE(plat::write_file_atomic(tmp / "placeholder.pcx", pcx.data(), pcx.size()));
    // The error stream is joined in, so a missing tool or an unreadable file shows up in the
    // compared line. The format has no newline, hence the exact comparison below.
    FILE* p = ::popen(("identify -format '%m %w %h %k' '" + tmp / "placeholder.pcx" + "' 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    // Zeroed first, so that no output at all leaves an empty string and fails the comparison.
    char line[256] = {};
    std::fgets(line, sizeof(line), p);
    ::pclose(p);
    EXPECT_STREQ(line, "PCX 288 153 2");
}

TEST(BuiltinFiles, ErrorPictureComesFromTheStorageWhenItHasOne) {
    test_support::TempFolder tmp;
    fixture::CascBuild       build;
    // Three bytes that are no picture at all: they must come back untouched, which shows that the
    // storage's data is passed on without being parsed.
    build.files.push_back({"SD/glue/error/glueokcancel.pcx", {'p', 'c', 'x'}, {}});
    ASSERT_TRUE(fixture::write_casc_storage(tmp.path(), build, nullptr));
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_VIVIDSET", tmp.path());
        uint32_t       size = 0;
        const uint8_t* art  = builtin_error_art("GLUEOKCANCEL_PCX", &size);
        ASSERT_NE(art, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(art), size), "pcx");
        // The storage lacks the other one: the placeholder stands in.
        builtin_error_art("GLUEOK_PCX", &size);
        EXPECT_EQ(size, make_placeholder_pcx().size());
    });
}

// The dialog's own record comes first, and its field at 66 holds the offset of the first control.
// Each control starts with the offset of the next one, 0 ending the chain, and keeps its text
// offset at 20, flags at 24 and id at 32.
TEST(BuiltinFiles, ErrorDialogs) {
    uint32_t       size = 0;
    const uint8_t* ok   = builtin_error_art("GLUEOK_BIN", &size);
    ASSERT_NE(ok, nullptr);
    // Three records, then "gluEOk" and the button text.
    ASSERT_EQ(size, 3u * 86 + 7 + 6);
    // Texts follow the records: 3 * 86 = 258 for the title, and 258 + 7 = 265 for the button's
    // text.
    EXPECT_EQ(u32(ok + 20), 258u);
    EXPECT_STREQ(reinterpret_cast<const char*>(ok + 258), "gluEOk");
    EXPECT_EQ(u32(ok + 66), 86u);
    EXPECT_EQ(u16(ok + 54), 360);
    const uint8_t* button = ok + 86;
    // Ids are stored in 16 bits, so -2 reads back as 0xFFFE and -3, further down, as 0xFFFD.
    EXPECT_EQ(u16(button + 32), 0xFFFE);
    EXPECT_EQ(u16(button + 4), 103);
    EXPECT_EQ(u32(button + 24), 0x218u);
    EXPECT_EQ(u32(button + 20), 265u);
    // Six bytes are compared: the five written here and the terminating zero.
    EXPECT_EQ(std::memcmp(ok + 265, "\x6F\x04\x4F\x01\x6B", 6), 0);
    EXPECT_EQ(u32(button), 172u);
    EXPECT_EQ(u32(ok + 172), 0u);  // the message, last, has no text
    EXPECT_EQ(u32(ok + 172 + 20), 0u);

    const uint8_t* okc = builtin_error_art("glueokcancel_bin", &size);
    ASSERT_NE(okc, nullptr);
    ASSERT_EQ(size, 4u * 86 + 13 + 6 + 10);
    EXPECT_EQ(u16(okc + 3 * 86 + 32), 2);
    EXPECT_EQ(u32(okc + 3 * 86 + 24), 0x808u);
    EXPECT_EQ(u16(okc + 2 * 86 + 32), 0xFFFD);
}

// The dialog builder against a dialog worked out by hand: rez\ok.bin with its three controls.
TEST(BuiltinFiles, DialogBuilderLaysOutRecordsTextsAndLinks) {
    BuiltinDialog  ok;
    BuiltinControl frame;
    // Right and bottom are inclusive. The frame's count from its own corner, 288 - 1 = 287, while
    // a control's count from the frame's: 92 + 104 - 1 = 195 for the button.
    frame.left = 176, frame.top = 144, frame.right = 287, frame.bottom = 127;
    frame.width = 288, frame.height = 128, frame.flags = 0x8;
    frame.further[0] = 288, frame.further[1] = 128;
    frame.has_text = true, frame.text = "Ok";
    BuiltinControl button;
    button.id = -2, button.type = 1, button.left = 92, button.top = 92, button.right = 195,
    button.bottom = 119;
    button.width = 104, button.height = 28, button.flags = 0xA18;
    // A hex escape runs on over hex digits; O and K are none, so they can follow directly.
    button.has_text = true, button.text = "\x6F\x04O\x01K";
    BuiltinControl message;
    message.id = 1, message.type = 9, message.left = 12, message.top = 8, message.right = 275,
    message.bottom = 87;
    message.width = 264, message.height = 80, message.flags = 0x808;
    ok.controls = {frame, button, message};

    const std::vector<uint8_t> b = builtin_dialog_bytes(ok);
    // 3 * 86 = 258 bytes of records, 3 for "Ok" and 6 for the button's text, each with its zero,
    // make 267.
    ASSERT_EQ(b.size(), 267u);
    EXPECT_EQ(u32(b.data() + 20), 258u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 258)), "Ok");
    EXPECT_EQ(u32(b.data() + 66), 86u);
    EXPECT_EQ(u16(b.data() + 56), 128);
    EXPECT_EQ(u32(b.data() + 86 + 20), 261u);
    EXPECT_EQ(u32(b.data() + 86), 172u);
    EXPECT_EQ(u16(b.data() + 86 + 32), 0xFFFE);
    EXPECT_EQ(u32(b.data() + 172), 0u);
    EXPECT_EQ(u32(b.data() + 172 + 20), 0u);
    EXPECT_EQ(u16(b.data() + 172 + 34), 9);

    // One control: no link at bytes 66-69. A type-14 control links its animation entries, texts first.
    BuiltinDialog single;
    single.controls = {frame};
    EXPECT_EQ(u32(builtin_dialog_bytes(single).data() + 66), 0u);
    BuiltinDialog  animated;
    BuiltinControl movie;
    movie.type                   = 14;
    movie.has_text               = true;
    movie.text                   = "m";
    movie.animations             = {{1, "glue\\a.smk", 3, 4}, {2, "", 5, 6}};
    animated.controls            = {frame, movie};
    animated.trailing            = {0x6E, 0x73, 0x00};
    const std::vector<uint8_t> a = builtin_dialog_bytes(animated);
    // The animation entries begin right after the two records, at 172, and are 30 bytes each. The
    // first links to 202, and the second holds 0 and ends the chain.
    const size_t               e = 2 * 86;
    EXPECT_EQ(u32(a.data() + 86 + 66), e);
    EXPECT_EQ(u32(a.data() + e), e + 30);
    EXPECT_EQ(u32(a.data() + e + 30), 0u);
    EXPECT_EQ(u16(a.data() + e + 18), 3);
    EXPECT_EQ(u32(a.data() + e + 30 + 10), 0u);
    const uint32_t movie_text = u32(a.data() + 86 + 20);
    const uint32_t file_name  = u32(a.data() + e + 10);
    EXPECT_LT(movie_text, file_name);
    EXPECT_STREQ(reinterpret_cast<const char*>(a.data() + file_name), "glue\\a.smk");
    // Trailing bytes are appended unchanged as the very last thing in the dialog.
    EXPECT_EQ(std::vector<uint8_t>(a.end() - 3, a.end()), animated.trailing);
}

TEST(BuiltinFiles, SwitchIsOffUntilTurnedOn) {
    // The switch holds for the whole process, so it is turned on in a child to keep other tests at
    // the default.
    test_support::run_in_child([] {
        EXPECT_FALSE(builtin_files_enabled());
        enable_builtin_files();
        EXPECT_TRUE(builtin_files_enabled());
    });
}

}  // namespace
