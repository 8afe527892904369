// The checks of a mod's data values: paths inside the data folder, sheet parts, the files that exist, the
// names a generate function returns, the table of a script argument's kind and the fingerprint's blocks.
#include "port/data/port_modchecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "port/data/port_moddata.h"
#include "port/formats/port_kovelsha.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

// Turns a case's JSON text into a value. A failure is reported with EXPECT because gtest's ASSERT
// macros return without a value and so cannot be used in a function that returns one. The caller
// still gets the value in whatever state the parser left it.
PortJson parse(const std::string& text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << text << ": " << error;
    return value;
}

TEST(ModChecks, DataPathsStayInsideTheDataFolder) {
    // Both separators come out as a backslash. One dot in a folder's name is fine, but two dots
    // together are refused even inside a file name, as are a leading separator and a colon in any
    // part. In these raw strings the JSON parser turns the doubled backslash into one.
    struct Case {
        const char* json;
        const char* path;  // null: refused
    } cases[] = {
        {R"("sfx/boom.wav")", "sfx\\boom.wav"},
        {R"("portrait\\idle.smk")", "portrait\\idle.smk"},
        {R"("a.b/c.d")", "a.b\\c.d"},
        {R"("sfx/../boom.wav")", nullptr},
        {R"("boom..wav")", nullptr},
        {R"("\\sfx\\boom.wav")", nullptr},
        {R"("/sfx/boom.wav")", nullptr},
        {R"("c:/sfx/boom.wav")", nullptr},
        {R"("sfx/c:boom.wav")", nullptr},
        {R"("")", nullptr},
        {"5", nullptr},
        {"null", nullptr},
        {R"(["sfx/boom.wav"])", nullptr},
    };
    for (const Case& c : cases) {
        // A marker value, so that the refused cases can prove the output is left untouched; a
        // caller may keep its earlier path after a refusal.
        std::string path  = "kept";
        std::string error = "";
        bool        ok    = read_mod_data_path(parse(c.json), "sound boom.file", &path, &error);
        if (c.path != nullptr) {
            EXPECT_TRUE(ok) << c.json;
            EXPECT_EQ(path, c.path) << c.json;
            EXPECT_EQ(error, "") << c.json;
        } else {
            EXPECT_FALSE(ok) << c.json;
            EXPECT_EQ(path, "kept") << c.json;
            EXPECT_EQ(error, "sound boom.file is a path in the mod's data folder") << c.json;
        }
    }
}

TEST(ModChecks, SheetPartsAreFilesOfPicturesVantrellReads) {
    // A single string and a list both end up as a list of files. The extension is compared without
    // regard to case (walk_1.WEBP passes) and has to end the name, so walk.png.bak is refused. A
    // wrong element inside a list gets another message than a value of the wrong kind.
    struct Case {
        const char*              json;
        std::vector<std::string> files;
        const char*              error;  // empty: read
    } cases[] = {
        {R"("walk.png")", {"walk.png"}, ""},
        {R"(["walk_0.png", "walk_1.WEBP", "walk_2.tga"])", {"walk_0.png", "walk_1.WEBP", "walk_2.tga"}, ""},
        {R"(["walk_0.png", 3])", {}, "image walker.sheet lists a sheet's parts by their files"},
        {"[]", {}, "image walker.sheet is a file, a list of its parts, or one of those for each level"},
        {"7", {}, "image walker.sheet is a file, a list of its parts, or one of those for each level"},
        {R"({"file": "walk.png"})",
         {},
         "image walker.sheet is a file, a list of its parts, or one of those for each level"},
        {R"("walk.bmp")",
         {},
         "image walker.sheet's walk.bmp is not a picture Vantrell reads (.png, .webp or .tga)"},
        {R"(["walk.png", "walk.png.bak"])",
         {},
         "image walker.sheet's walk.png.bak is not a picture Vantrell reads (.png, .webp or .tga)"},
    };
    for (const Case& c : cases) {
        // Unlike the path reader, this one clears its output even when it fails: the stale entry
        // has to be gone in the refused cases too, and walk_0.png is not kept when the element
        // after it is bad.
        std::vector<std::string> files = {"left over"};
        std::string              error;
        bool                     ok = read_sheet_parts("image walker.sheet", parse(c.json), &files, &error);
        EXPECT_EQ(ok, std::string(c.error).empty()) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
        EXPECT_EQ(files, c.files) << c.json;
    }
}

TEST(ModChecks, GeneratedRecordsAreNamedGen) {
    // The prefix gen_ alone is enough, with nothing after it, but it is matched with its
    // underscore and its case: gen and Gen_x both fail. The message names the table and the
    // offending record, not the good one beside it.
    struct Case {
        const char* json;
        const char* message;  // empty: passes
    } cases[] = {
        {R"({"units": {"gen_": {}, "gen_walker": {}}, "weapons": {"gen_lance": {}}})", ""},
        {R"({"units": {"gen": {}}})",
         "generate returned the units gen, and a record it makes is named gen_<something>"},
        {R"({"flingy": {"gen_a": {}, "Gen_x": {}}})",
         "generate returned the flingy Gen_x, and a record it makes is named gen_<something>"},
        {R"({"portraits": {"": {}}})",
         "generate returned the portraits , and a record it makes is named gen_<something>"},
        // Members that are no table, and tables that hold no object, are not the generator's records.
        {R"({"cards": {"walker": []}, "units": [1, 2], "Units": {"x": {}}, "comment": "x"})", ""},
        {R"({"units": {"gen_a": {}}, "sounds": {"boom": {}}})",
         "generate returned the sounds boom, and a record it makes is named gen_<something>"},
    };
    for (const Case& c : cases) {
        std::string message;
        // The expected message doubles as the expected result: an empty one means the check
        // returns true and writes nothing.
        EXPECT_EQ(check_generated_names(parse(c.json), &message), std::string(c.message).empty()) << c.json;
        EXPECT_EQ(message, c.message) << c.json;
    }
}

TEST(ModChecks, TheTenTablesHaveTheirNumbers) {
    // Each name's place in this array is the number expected for it, from units at 0 to portraits
    // at 9, so the order here matters.
    const char* names[] = {"units",  "weapons", "flingy",   "sprites", "images",
                           "orders", "techs",   "upgrades", "sounds",  "portraits"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(mod_table_index(names[i]), i);
    }
    // The match is exact: another case, a missing or an added letter and the empty name all give
    // -1.
    for (const char* other : {"Units", "unit", "cards", "", "flingys"}) {
        EXPECT_EQ(mod_table_index(other), -1) << other;
    }
}

TEST(ModChecks, OnlyFilesInsideTheFolderAreAddedInAnyCase) {
    test_support::TempFolder folder;
    ASSERT_TRUE(plat::create_directories(folder.path() + "Sfx"));
    ASSERT_TRUE(plat::write_file_atomic(folder.path() + "Sfx/Boom.WAV", std::string_view("RIFF")));
    // A folder with a sound's name, which must not be taken for a file.
    ASSERT_TRUE(plat::create_directories(folder.path() + "Sfx/hum.wav"));
    ASSERT_TRUE(plat::write_file_atomic(folder.path() + "outside.wav", std::string_view("RIFF")));
    std::vector<PortModFile> files;
    // Of the four calls just this one adds an entry. The name asked for is in small letters while
    // the disk has Sfx/Boom.WAV, so each part of the path has to be found without regard to case.
    add_mod_file_if_present(&files, "vqmod\\mine\\sfx\\boom.wav", folder.path(), "sfx\\boom.wav", "boom", 0);
    add_mod_file_if_present(&files, "vqmod\\mine\\sfx\\gone.wav", folder.path(), "sfx\\gone.wav", "gone", 0);
    add_mod_file_if_present(&files, "vqmod\\mine\\sfx\\hum.wav", folder.path(), "sfx\\hum.wav", "hum", 0);
    // With Sfx/ as the base, this path leads to outside.wav, which does exist. The entry is
    // therefore missing because the path leaves the folder, not because there is nothing to find.
    add_mod_file_if_present(&files, "vqmod\\mine\\x", folder.path() + "Sfx/", "..\\outside.wav", "x", 3);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].engine_path, "vqmod\\mine\\sfx\\boom.wav");
    // The file path takes the spelling found on disk, while the engine path stays as the caller
    // gave it.
    EXPECT_EQ(files[0].file_path, folder.path() + "Sfx/Boom.WAV");
    EXPECT_EQ(files[0].label, "boom");
    EXPECT_EQ(files[0].kind, 0);
}

// Rebuilds by hand the block that hash_mod_file feeds to the sink, which is the name without a
// terminator, the size in four bytes and then the contents, and compares the digest with that of
// an independent tool.
TEST(ModChecks, ANamedBlockHashesAsSha1sumOfItsBytes) {
    test_support::TempFolder folder;
    struct Case {
        std::string name;
        std::string bytes;
    } cases[] = {
        {"types.json", R"({"units": {}})"},
        {"iscript.txt", ""},
        {"types.json", std::string(70000, 'x')},
    };
    for (const Case& c : cases) {
        // The reader's fingerprint sink, as the start joins it to SHA-1.
        Sha1Context context;
        sha1_init(&context);
        PortModHash sink;
        sink.context = &context;
        // The lambda captures nothing; the SHA-1 state comes back to it as the untyped first
        // argument.
        sink.add     = [](void* to, const void* bytes, size_t size) {
            sha1_update(static_cast<Sha1Context*>(to), bytes, size);
        };
        hash_mod_file(&sink, c.name, c.bytes);
        uint8_t digest[20];
        sha1_finish(digest, &context);
        std::string hex;
        for (uint8_t b : digest) {
            // Two hex digits and the terminator snprintf writes.
            char two[3];
            std::snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        const uint32_t n       = static_cast<uint32_t>(c.bytes.size());
        std::string    written = c.name;
        // The size goes low byte first, by shifts, so the host's byte order plays no part: 70000
        // is 0x11170 and gives 70 11 01 00.
        for (int i = 0; i < 4; ++i) {
            written += static_cast<char>(n >> (8 * i));
        }
        written += c.bytes;
        const std::string path = folder.path() + "block.bin";
        ASSERT_TRUE(plat::write_file_atomic(path, std::string_view(written)));
        std::vector<uint8_t> out = test_support::command_output("sha1sum '" + path + "'");
        // sha1sum prints 40 hex digits before the file's name; without this check the range below
        // could run past the end of a short output.
        ASSERT_GE(out.size(), 40u);
        EXPECT_EQ(hex, std::string(out.begin(), out.begin() + 40)) << c.name << " " << n;
    }
}

}  // namespace
