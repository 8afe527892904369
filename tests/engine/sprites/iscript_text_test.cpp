/*
 * Compiles iscript text into program bytes and headers, compares both with the exact bytes
 * expected, and then plays the result in the interpreter. The compile helper passes the text, a
 * base position and a name resolver to compile_iscript_txt and gathers the code, headers and error
 * in one struct. Jump targets and header positions are absolute, so the base has to be the length
 * of the program the code is later appended to. The tests in between cover the error messages, the
 * animation tables and find_damage_animation, which follows a program's code without running it.
 */
#include "engine/sprites/iscript_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sprites/iscript.h"
#include "tests/engine/sprites/image_scene.h"
#include "tools/fixture/fixture_iscript.h"

namespace {

// The mod's rows the tests name: an image, a sprite, a flingy, a weapon past the classic 130 and two sounds.
int resolve_test_name(void*, const char* kind, const std::string& name) {
    struct Row {
        const char* kind;
        const char* name;
        int         id;
    };
    // The ids are picked for their size: 300, 260 and 1001 need two bytes, and 70000 does not fit
    // a word, which the range errors below rely on.
    static const Row rows[] = {
        {"image", "spark", 300},  {"sprite", "dust", 12},  {"flingy", "shard", 7},
        {"weapon", "lance", 260}, {"sound", "boom", 1001}, {"sound", "hum", 70000},
    };
    for (const Row& row : rows) {
        // The kind has to match as well as the name, so boom is found as a sound but not as an
        // image, and "imgol boom 0 0" is an error.
        if (name == row.name && std::string(kind) == row.kind) {
            return row.id;
        }
    }
    // -1 tells the compiler the name is unknown; 0 would be a valid id.
    return -1;
}

// The second member is the context handed back as the resolver's first parameter, which the
// function here ignores.
const IscriptNameResolver kResolver{resolve_test_name, nullptr};

// Check ok before the code and headers; when it is false, error holds the message with its line.
struct Compiled {
    bool                           ok = false;
    std::vector<uint8_t>           code;
    std::vector<IscriptTextHeader> headers;
    std::string                    error;
};

// The base is the position the first code byte will have in the finished program. A label at
// offset n in the code therefore compiles to base + n: with 16, a label on the first instruction
// is 0x10.
Compiled compile(const std::string& text, uint32_t base = 16) {
    Compiled out;
    out.ok = compile_iscript_txt(text, base, kResolver, &out.code, &out.headers, &out.error);
    return out;
}

// Positions are stored in four bytes, lowest first: 65531 becomes FB FF 00 00.
std::vector<uint8_t> le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

TEST(IscriptText, EveryArgumentKindHasItsBytes) {
    Compiled c = compile(R"(# every kind of argument once
start: playfram 0x102
       setpos -1 255
       imgol spark 2 -3
       sprol dust 0 0
       uflunstable shard
       useweapon lance
       playsnd boom
       playsndrand 2 boom 5
       randcondjmp 128 start
       trgtarccondjmp 10 020 start
       end
.headerstart
Name TestScript
Type 0
Init start
Death [NONE]
.headerend
)");
    ASSERT_TRUE(c.ok) << c.error;
    // Words go in low byte first, and the sound list carries its count in one byte ahead of the
    // ids. Jump targets take four bytes here even where two would do, since the compiler picks the
    // wide opcodes. The pad is counted from the program's start: 16 + 49 = 65, so three zero bytes
    // bring the header to 68.
    std::vector<uint8_t> expected = {
        0x00, 0x02, 0x01,                                      // playfram 258
        0x04, 0xFF, 0xFF,                                      // setpos -1 255
        0x08, 0x2C, 0x01, 0x02, 0xFD,                          // imgol image 300
        0x0F, 0x0C, 0x00, 0x00, 0x00,                          // sprol sprite 12
        0x12, 0x07, 0x00,                                      // uflunstable flingy 7
        0x4D, 0x04, 0x01,                                      // the wide useweapon, weapon 260
        0x18, 0xE9, 0x03,                                      // playsnd 1001
        0x19, 0x03, 0x02, 0x00, 0xE9, 0x03, 0x05, 0x00,        // playsndrand of three
        0x46, 0x80, 0x10, 0x00, 0x00, 0x00,                    // the wide randcondjmp to 16
        0x49, 0x0A, 0x00, 0x10, 0x00, 0x10, 0x00, 0x00, 0x00,  // octal 020 is 16
        0x16,                                                  // end
        0x00, 0x00, 0x00,                                      // 16 + 49 bytes padded to 68
        'S',  'C',  'P',  'E',  0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    EXPECT_EQ(c.code, expected);
    ASSERT_EQ(c.headers.size(), 1u);
    EXPECT_EQ(c.headers[0].name, "TestScript");
    EXPECT_EQ(c.headers[0].type, 0);
    // Absolute again: the header lies at offset 52 of the code, plus the base of 16.
    EXPECT_EQ(c.headers[0].position, 68);
    // [NONE] gives an empty label, whose entry in the header is 0.
    EXPECT_EQ(c.headers[0].labels, (std::vector<std::string>{"start", ""}));
}

// Small texts and the code they give (base 16; headers checked apart).
TEST(IscriptText, SmallTextsGiveTheirCode) {
    // Worked example for the forward jump: goto takes five bytes from 16 on, so later is at 21, or
    // 0x15. In the row with four conditional jumps the first three take 7, 5 and 5 bytes, which
    // puts x at 33, or 0x21. Bytes may be written signed or unsigned, so wait -1 and wait 255 give
    // the same code.
    struct Case {
        const char*          text;
        std::vector<uint8_t> code;
    } cases[] = {
        {"", {}},
        {"# only a comment\n\n   \t\r\n", {}},
        {"wait -1", {0x05, 0xFF}},
        {"wait 255\r\n", {0x05, 0xFF}},
        {"wait 0x10 # a comment after it", {0x05, 0x10}},
        {"wait +7", {0x05, 0x07}},
        {"wait 010", {0x05, 0x08}},
        {"setpos -128 0", {0x04, 0x80, 0x00}},
        {"playfram 65535", {0x00, 0xFF, 0xFF}},
        {"a: wait 1\ngoto a", {0x05, 0x01, 0x45, 0x10, 0x00, 0x00, 0x00}},
        // A label used before the line that defines it.
        {"goto later\nlater:\nend", {0x45, 0x15, 0x00, 0x00, 0x00, 0x16}},
        {"call sub\nsub: return", {0x4C, 0x15, 0x00, 0x00, 0x00, 0x36}},
        {"trgtrangecondjmp 300 x\npwrupcondjmp x\nliftoffcondjmp x\nx: curdirectcondjmp 1 2 x",
         {0x48, 0x2C, 0x01, 0x21, 0x00, 0x00, 0x00, 0x47, 0x21, 0x00, 0x00, 0x00, 0x4B,
          0x21, 0x00, 0x00, 0x00, 0x4A, 0x01, 0x00, 0x02, 0x00, 0x21, 0x00, 0x00, 0x00}},
        {"attackmelee 1 boom", {0x1C, 0x02, 0x01, 0x00, 0xE9, 0x03}},
        {"playsndbtwn boom 3", {0x1A, 0xE9, 0x03, 0x03, 0x00}},
        {"useweapon 131", {0x4D, 0x83, 0x00}},
        {"imgulnextid 1 2\ndogrddamage\n__2d", {0x3D, 0x01, 0x02, 0x44, 0x2D}},
    };
    for (const Case& c : cases) {
        Compiled got = compile(c.text);
        ASSERT_TRUE(got.ok) << c.text << ": " << got.error;
        EXPECT_EQ(got.code, c.code) << c.text;
        // Without a header there is no padding either, so the code is the bare instructions, even
        // when its length is odd.
        EXPECT_TRUE(got.headers.empty()) << c.text;
    }
}

TEST(IscriptText, EachFaultHasItsMessageAndLine) {
    // One sound more than the list's count byte can hold.
    std::string sounds256 = "attackmelee";
    for (int i = 0; i < 256; ++i) {
        sounds256 += " 1";
    }
    // Lines count from 1. A fault is told where it becomes certain: a missing Name or a bad Type
    // at .headerend, and a header left open on the line after the last newline. An unknown jump
    // label is found after the whole text is read but told at the line that used it, while one
    // named by a header is told at its .headerend.
    struct Case {
        // Messages quote the argument as written and not the id it resolved to. The sound hum, id
        // 70000, is out of range for playsnd and refused by name, whereas a sound list gives it
        // the same message as an unknown sound.
        std::string text;
        const char* error;
    } cases[] = {
        {".headerstart\n.headerstart\n", "iscript.txt, line 2: a header inside a header"},
        {"\n.headerend", "iscript.txt, line 2: .headerend with no header open"},
        {".headerstart\nType 0\n.headerend",
         "iscript.txt, line 3: a header needs a Name and a Type that the original has (0, 1, 2, 12 to 15, "
         "20, 21, "
         "23, 24, 26, 27, 29)"},
        {".headerstart\nName A\nType 3\n.headerend",
         "iscript.txt, line 4: a header needs a Name and a Type that the original has (0, 1, 2, 12 to 15, "
         "20, 21, "
         "23, 24, 26, 27, 29)"},
        {".headerstart\nName A\nType 31\n.headerend",
         "iscript.txt, line 4: a header needs a Name and a Type that the original has (0, 1, 2, 12 to 15, "
         "20, 21, "
         "23, 24, 26, 27, 29)"},
        {".headerstart\nName A\nType -1\n.headerend",
         "iscript.txt, line 4: a header needs a Name and a Type that the original has (0, 1, 2, 12 to 15, "
         "20, 21, "
         "23, 24, 26, 27, 29)"},
        {".headerstart\nName A B\n", "iscript.txt, line 2: a header line is a field and a value"},
        {".headerstart\nName\n", "iscript.txt, line 2: a header line is a field and a value"},
        {".headerstart\nType twelve\n", "iscript.txt, line 2: Type is a number"},
        {".headerstart\nwalking a\n", "iscript.txt, line 2: no animation walking"},
        {"a: end\n a: end", "iscript.txt, line 2: the label a twice"},
        {"jump a", "iscript.txt, line 1: no opcode jump"},
        {"Wait 1", "iscript.txt, line 1: no opcode Wait"},
        {"x: y: end", "iscript.txt, line 1: no opcode y:"},
        {"playsndrand", "iscript.txt, line 1: playsndrand takes one sound or more"},
        {sounds256, "iscript.txt, line 1: attackmelee takes one sound or more"},
        {"playsndrand 1 nothing", "iscript.txt, line 1: a sound is a number or a sound's name: nothing"},
        {"playsndrand 65536", "iscript.txt, line 1: a sound is a number or a sound's name: 65536"},
        {"playsndrand hum", "iscript.txt, line 1: a sound is a number or a sound's name: hum"},
        {"playsndrand -1", "iscript.txt, line 1: a sound is a number or a sound's name: -1"},
        {"goto a b", "iscript.txt, line 1: goto takes 1 arguments"},
        {"end 1", "iscript.txt, line 1: end takes 0 arguments"},
        {"imgol spark 1", "iscript.txt, line 1: imgol takes 3 arguments"},
        {"wait x", "iscript.txt, line 1: not a number of the mod's: x"},
        {"wait 0x", "iscript.txt, line 1: not a number of the mod's: 0x"},
        {"wait 08", "iscript.txt, line 1: not a number of the mod's: 08"},
        {"playsnd x", "iscript.txt, line 1: not a number or a sound of the mod's: x"},
        {"imgol boom 0 0", "iscript.txt, line 1: not a number or a image of the mod's: boom"},
        {"wait 256", "iscript.txt, line 1: a byte argument from -128 to 255: 256"},
        {"wait -129", "iscript.txt, line 1: a byte argument from -128 to 255: -129"},
        // Read in 64 bits and clamped: the value is far past a byte, never its low 32 bits (1).
        {"wait 4294967297", "iscript.txt, line 1: a byte argument from -128 to 255: 4294967297"},
        {"wait 99999999999999999999",
         "iscript.txt, line 1: a byte argument from -128 to 255: 99999999999999999999"},
        {"playfram -1", "iscript.txt, line 1: a word argument from 0 to 65535: -1"},
        {"playfram 65536", "iscript.txt, line 1: a word argument from 0 to 65535: 65536"},
        {"playsnd hum", "iscript.txt, line 1: a word argument from 0 to 65535: hum"},
        {"useweapon 70000", "iscript.txt, line 1: a weapon from 0 to 65535: 70000"},
        {".headerstart\nName A\nType 0\n", "iscript.txt, line 4: a header with no .headerend"},
        {"goto nowhere\nend\n", "iscript.txt, line 1: no label nowhere"},
        {".headerstart\nName A\nType 0\nInit missing\n.headerend",
         "iscript.txt, line 5: the header A names no label missing"},
    };
    for (const Case& c : cases) {
        Compiled got = compile(c.text);
        EXPECT_FALSE(got.ok) << c.text;
        // The whole message is compared, the line number with it, so a changed wording has to be
        // changed here too.
        EXPECT_EQ(got.error, c.error) << c.text;
    }
}

TEST(IscriptText, HeadersKeepTheirTypesAnimationsAndLastValues) {
    // Both headers name labels that stand further down, so labels can be resolved only after the
    // last line. Words after .headerstart and .headerend are ignored, and of the two Death lines
    // the later one counts.
    Compiled c = compile(R"(
.headerstart ignored words
Name First
Type 0
Init a
Death a
Death b
Walking nowhere
.headerend also ignored
.headerstart
Name Second
Type 0x0C
Walking b
Init [NONE]
Enable a
.headerend
a: wait 1
b: end
)",
                         0);
    ASSERT_TRUE(c.ok) << c.error;
    ASSERT_EQ(c.headers.size(), 2u);
    // Type 0 keeps Init and Death; its Walking label is dropped and need not exist.
    EXPECT_EQ(c.headers[0].labels, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(c.headers[1].type, 12);
    // Type 12 has 14 animations, 0 to 13. Enable is animation 27, so its line is dropped just as
    // Walking is for type 0.
    ASSERT_EQ(c.headers[1].labels.size(), 14u);
    EXPECT_EQ(c.headers[1].labels[11], "b");
    EXPECT_EQ(c.headers[1].labels[0], "");
    // Code: wait 1 at 0, end at 2; the first header at 4 (16 bytes), the second at 20.
    EXPECT_EQ(c.headers[0].position, 4);
    // A header takes 8 bytes and 4 for each animation: 8 + 4 * 2 = 16 for type 0, and 4 + 16 = 20
    // is already aligned, so no padding stands between the two.
    EXPECT_EQ(c.headers[1].position, 20);
    ASSERT_EQ(c.code.size(), 20u + 8 + 4 * 14);
    std::vector<uint8_t> second(c.code.begin() + 20, c.code.begin() + 28);
    EXPECT_EQ(second, (std::vector<uint8_t>{'S', 'C', 'P', 'E', 12, 0, 0, 0}));
    // Entry 11 is Walking and starts 4 * 11 bytes behind the 8-byte head; it holds 2, the position
    // of b.
    EXPECT_EQ(std::vector<uint8_t>(c.code.begin() + 28 + 4 * 11, c.code.begin() + 32 + 4 * 11), le32(2));
    // Init's entry is 0 because a stands at position 0 with this base, which looks the same as no
    // animation. The labels checked above tell the two apart.
    EXPECT_EQ(std::vector<uint8_t>(c.code.begin() + 12, c.code.begin() + 20),
              (std::vector<uint8_t>{0, 0, 0, 0, 2, 0, 0, 0}));
}

TEST(IscriptText, HeadersPastSixtyFourKibibytesArePaddedAndWide) {
    // With this base the code starts below 65,536 and its header lies beyond, so one text crosses
    // the limit of 16-bit positions.
    Compiled c = compile(
        "start: playfram 1\nwait 1\ngoto start\n.headerstart\nName Far\nType 0\nInit start\n.headerend\n",
        65531);
    ASSERT_TRUE(c.ok) << c.error;
    // 10 code bytes end at 65,541; three zero bytes bring the header to 65,544.
    ASSERT_EQ(c.headers.size(), 1u);
    EXPECT_EQ(c.headers[0].position, 65544);
    // The alignment follows the absolute position and not the offset in the code: 10 bytes alone
    // would be padded to 12, but 65,541 needs three more, which makes 13.
    ASSERT_EQ(c.code.size(), 13u + 16);
    EXPECT_EQ(std::vector<uint8_t>(c.code.begin() + 10, c.code.begin() + 13),
              (std::vector<uint8_t>{0, 0, 0}));
    // The jump's target starts at offset 6, behind playfram (3 bytes), wait (2) and the goto
    // opcode; the header's Init entry is at 13 + 8 = 21. Both hold the position of start in full.
    EXPECT_EQ(std::vector<uint8_t>(c.code.begin() + 6, c.code.begin() + 10), le32(65531));
    EXPECT_EQ(std::vector<uint8_t>(c.code.begin() + 21, c.code.begin() + 25), le32(65531));
}

TEST(IscriptText, AnimationCountsAndNames) {
    // -1 marks a type that no header may have. The types with a count are the same ones the
    // compiler's message about Name and Type lists, so the two have to change together.
    const int counts[31] = {2,  2,  4,  -1, -1, -1, -1, -1, -1, -1, -1, -1, 14, 14, 16, 16,
                            -1, -1, -1, -1, 22, 22, -1, 24, 26, -1, 28, 28, -1, 28, -1};
    for (int type = 0; type <= 30; ++type) {
        EXPECT_EQ(iscript_animation_count(type), counts[type]) << type;
    }
    EXPECT_EQ(iscript_animation_count(31), -1);
    EXPECT_EQ(iscript_animation_count(-1), -1);
    EXPECT_STREQ(iscript_animation_name(0), "Init");
    EXPECT_STREQ(iscript_animation_name(11), "Walking");
    EXPECT_STREQ(iscript_animation_name(23), "DunmEditInit");
    EXPECT_STREQ(iscript_animation_name(27), "Enable");
    // Names end at 27, the last animation of the longest headers. Outside that range the result is
    // an empty string and not null, so it can be compared directly.
    EXPECT_STREQ(iscript_animation_name(28), "");
    EXPECT_STREQ(iscript_animation_name(-1), "");
}

// A classic program whose header 7 (type 2) reaches damage only through GndAttkInit's call.
std::string damage_program(const std::string& ground_attack) {
    // The damage opcode stands under hit and nowhere else, and the attack body passed in decides
    // whether anything leads there. Death holds a counted sound list, an instruction whose length
    // has to be read from its count byte.
    return ".script 7 2\n.anim Init idle\n.anim Death dead\n.anim GndAttkInit attack\n"
           "idle: playfram 0\n wait 1\n goto idle\n"
           "dead: playsndrand 1 5\n end\n"
           "attack: " +
           ground_attack +
           "\n goto idle\n"
           "hit: domissiledmg\n return\n";
}

TEST(IscriptText, TheDamageAnimationIsFoundThroughCallsAndStaysInside) {
    fixture::AssembledIscript script = fixture::assemble_iscript(damage_program("call hit"));
    ASSERT_EQ(script.error, "");
    const std::vector<uint8_t>& bytes = script.bytes;
    // The assembler writes the headers right behind the id table's position.
    const uint32_t header = 4;
    ASSERT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 8), "SCPE");
    // The result is the number of the animation, and GndAttkInit is 2.
    EXPECT_EQ(find_damage_animation(bytes.data(), static_cast<uint32_t>(bytes.size()), header), 2);

    fixture::AssembledIscript none = fixture::assemble_iscript(damage_program("playfram 2"));
    ASSERT_EQ(none.error, "");
    // The domissiledmg bytes are still in this program, but nothing calls them, so the answer must
    // come from following the code and not from searching the bytes.
    EXPECT_EQ(find_damage_animation(none.bytes.data(), static_cast<uint32_t>(none.bytes.size()), header), -1);

    // A program cut anywhere: the walk never reads past the cut (the sanitizers watch), and finds damage
    // only once the called code is inside.
    const uint32_t hit = script.label("hit");
    for (uint32_t cut = 0; cut <= bytes.size(); ++cut) {
        // Copied into a buffer of its own, so that a read past the cut leaves the allocation
        // instead of landing in the rest of the program.
        std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + cut);
        int32_t              found = find_damage_animation(shorter.data(), cut, header);
        // Classic entries take two bytes, so the one for animation 2 ends at header + 8 + 3 * 2 =
        // header + 14. The opcode at hit is inside once cut is at least hit + 1.
        EXPECT_EQ(found, cut > hit && cut >= header + 14 ? 2 : -1) << cut;
    }
    // A header type above 30, and a header too close to the end.
    std::vector<uint8_t> changed = bytes;
    // The type is the byte right behind the four letters that open the header.
    changed[header + 4]          = 31;
    EXPECT_EQ(find_damage_animation(changed.data(), static_cast<uint32_t>(changed.size()), header), -1);
    // Four bytes are left here, too few for the 8-byte head, let alone an entry.
    EXPECT_EQ(find_damage_animation(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                    static_cast<uint32_t>(bytes.size()) - 4),
              -1);
}

TEST(IscriptText, ACountedSoundListCutByTheEndIsNotReadPast) {
    // Init's code: playsndrand with a count of 200 and no room for the sounds.
    std::vector<uint8_t> program = {'S', 'C', 'P', 'E', 0, 0, 0, 0, 12, 0, 0, 0, 25, 200, 1, 0};
    // The code starts at 12, so 200 sounds of two bytes would run from 14 to 414 in a program of
    // 16 bytes. The walk ends there with nothing found.
    EXPECT_EQ(find_damage_animation(program.data(), static_cast<uint32_t>(program.size()), 0), -1);
    // The same entry to a domissiledmg right away.
    program[12] = 27;
    // 0 is a find, namely Init; a failed search is -1.
    EXPECT_EQ(find_damage_animation(program.data(), static_cast<uint32_t>(program.size()), 0), 0);
}

// The compiled code appended to a program past 64 KiB and run by the interpreter: its wide jumps, call and
// return reach code beyond every 16-bit position.
TEST(IscriptText, CompiledScriptsPlayPastSixtyFourKibibytes) {
    test_scene::Scene scene;
    scene.load(
        ".script 0 12\n.anim Init quiet\n.script 1 0\n.anim Init quiet\n.script 2 0\n.anim Init quiet\n"
        "quiet: wait 1\n goto quiet\n");
    // Zero bytes that no header points to; they push whatever is appended next beyond 65,536.
    std::vector<uint8_t> filler(70000, 0);
    ASSERT_TRUE(append_mod_scripts(filler.data(), filler.size()));
    // Taken after the filler is in and before compiling. Anything appended in between would move
    // the code away from the positions compiled into it.
    const uint32_t base = iscript_program_length();
    Compiled       c    = compile(R"(
.headerstart
Name TestWalker
Type 12
Init start
Walking walk
.headerend
start: playfram 3
       wait 1
       goto far
walk:  playfram 5
       wait 1
       goto walk
far:   playfram 7
       wait 1
       call sub
       goto far
sub:   playfram 9
       wait 1
       return
)",
                                  base);
    ASSERT_TRUE(c.ok) << c.error;
    std::vector<int> ids;
    // Appends the code and gives each header a script id, in the order of the headers.
    ASSERT_TRUE(add_mod_scripts(c.code, c.headers, base, &ids));
    ASSERT_EQ(ids, (std::vector<int>{kFirstModScriptId}));
    uint32_t header = 0;
    ASSERT_TRUE(mod_script_header(ids[0], &header));
    EXPECT_EQ(header, static_cast<uint32_t>(c.headers[0].position));
    EXPECT_GT(header, 65536u);

    CSprite* sprite = create_sprite(0, 200, 200, 0);
    ASSERT_NE(sprite, nullptr);
    CImage* image = sprite->primary;
    ASSERT_TRUE(set_image_script(image, ids[0]));
    // Set to another animation first, so that the request for Init below names a different one
    // from the current.
    image->script.animation = kAnimationDeath;
    ASSERT_TRUE(image_play_animation(image, kAnimationInit));
    // Init has already run up to its first wait, so frame 3 is recorded before any step is taken.
    std::vector<int> frames = {image->frame};
    for (int i = 0; i < 6; ++i) {
        sprite_step_images(sprite);
        frames.push_back(image->frame);
    }
    // From start the script goes to far and shows 7, then calls sub and shows 9; the return leads
    // to the goto behind the call, and so back to 7. A return address cut to 16 bits would break
    // this alternation.
    EXPECT_EQ(frames, (std::vector<int>{3, 7, 9, 7, 9, 7, 9}));
    EXPECT_GT(image->script.pc, 65536u);
    ASSERT_TRUE(image_play_animation(image, kAnimationWalking));
    EXPECT_EQ(image->frame, 5);

    // Code compiled for another length is refused and leaves the program as it was.
    EXPECT_FALSE(add_mod_scripts(c.code, c.headers, base, &ids));
    EXPECT_EQ(mod_script_count(), 1);
    // Loading the program anew forgets the mod scripts with the code they pointed into.
    ASSERT_TRUE(iscript_load(scene.script.bytes));
    EXPECT_FALSE(mod_script_header(kFirstModScriptId, &header));
}

TEST(IscriptText, ATextWithoutHeadersAddsNothing) {
    test_scene::Scene scene;
    scene.load(
        ".script 0 12\n.anim Init quiet\n.script 1 0\n.anim Init quiet\n.script 2 0\n.anim Init quiet\n"
        "quiet: wait 1\n goto quiet\n");
    const uint32_t before = iscript_program_length();
    Compiled       c      = compile("a: wait 1\ngoto a\n", before);
    ASSERT_TRUE(c.ok) << c.error;
    // Starts with a stray id to show that the list is cleared and not added to.
    std::vector<int> ids = {5};
    EXPECT_TRUE(add_mod_scripts(c.code, c.headers, before, &ids));
    EXPECT_TRUE(ids.empty());
    // The seven code bytes are not appended, as no header could lead to them; the call still
    // counts as a success.
    EXPECT_EQ(iscript_program_length(), before);
    EXPECT_EQ(mod_script_count(), 0);
}

}  // namespace
