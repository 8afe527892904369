/*
 * Checks the dialogs built into the program against the binary layout of the classic files, both
 * as table rows and as serialized bytes. A file is a run of 86-byte control records, the dialog
 * itself first, followed by any animation entries of 30 bytes and by the texts, all linked by
 * offsets from the file's start. The small readers and writers below work on those offsets
 * directly, so an error in the builder cannot hide in the expectation. The last test lays a German
 * edition over the same rows and checks which translation a text gets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "port/data/port_builtin_dialogs.h"
#include "port/data/port_casc.h"
#include "port/data/port_datasource.h"
#include "port/data/port_edition_links.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_edition_texts.h"
#include "tools/fixture/fixture_font.h"

namespace {

// Copies a loaded file into a vector and frees the buffer, so a buffer passed here must not be
// used again. Null gives an empty vector, which makes a failed load show up as a plain mismatch.
std::vector<uint8_t> take(void* buffer, uint32_t size) {
    std::vector<uint8_t> out;
    if (buffer != nullptr) {
        out.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
        casc_free(buffer);
    }
    return out;
}

// Low byte first: 0x0A18 is stored as 18 0A. The vector must already reach past at + 1, as nothing
// grows here.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at]     = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The low half goes first, so 0xA18 becomes 18 0A 00 00.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put16(b, at, static_cast<uint16_t>(v));
    put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// The "ok" box byte by byte, written out here from its layout rather than through the builder.
std::vector<uint8_t> expected_ok_file() {
    // Three records of 86 bytes make 258, so the first text appended below lands at offset 258.
    std::vector<uint8_t> b(258, 0);
    struct Record {
        uint16_t id, type, left, top, right, bottom, width, height;
        uint32_t flags, text, link;
    };
    // The text offsets follow from the lengths: "Ok" with its terminator takes 3 bytes from 258,
    // so the button's text starts at 261. The links chain the records: the dialog points to its
    // first child at 86, that one to its sibling at 172, and 0 ends the chain. Right and bottom
    // are inclusive, as in 92 + 104 - 1 = 195 for the button.
    const Record records[] = {
        {0, 0, 176, 144, 287, 127, 288, 128, 0x8, 258, 86},
        {0xFFFE, 1, 92, 92, 195, 119, 104, 28, 0xA18, 261, 172},
        {1, 9, 12, 8, 275, 87, 264, 80, 0x808, 0, 0},
    };
    for (size_t i = 0; i < 3; ++i) {
        const Record& r  = records[i];
        const size_t  at = i * 86;
        put16(b, at + 4, r.left);
        put16(b, at + 6, r.top);
        put16(b, at + 8, r.right);
        put16(b, at + 10, r.bottom);
        put16(b, at + 12, r.width);
        put16(b, at + 14, r.height);
        put32(b, at + 20, r.text);
        put32(b, at + 24, r.flags);
        put16(b, at + 32, r.id);
        put16(b, at + 34, r.type);
        // The dialog keeps the link to its first child at offset 66 of its record, while a child
        // keeps the link to the next one at its very start.
        put32(b, i == 0 ? at + 66 : at, r.link);
    }
    // The dialog's record holds its width and height a second time, at 54 and 56.
    put16(b, 54, 288);
    put16(b, 56, 128);
    for (int c : {0x4F, 0x6B, 0, 0x6F, 0x04, 0x4F, 0x01, 0x4B, 0}) {  // "Ok", then the button's text
        b.push_back(static_cast<uint8_t>(c));
    }
    return b;
}

TEST(BuiltinDialogs, OkBoxIsTheClassicFile) {
    const auto expected = expected_ok_file();
    // Checks the expectation itself: 258 bytes of records, 3 for the first text and 6 for the
    // second.
    ASSERT_EQ(expected.size(), 267u);
    uint32_t size  = 0;
    void*    built = find_builtin_dialog("REZ\\OK.BIN", &size);
    EXPECT_EQ(take(built, size), expected);
    // Both lookups use a spelling other than the row's own, so they also pin that case is ignored
    // and that the row keeps its lower-case name.
    const BuiltinDialog* row = find_builtin_dialog_row("rez\\Ok.bin");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, "rez\\ok.bin");
}

TEST(BuiltinDialogs, RowsHaveTheClassicControlCounts) {
    struct Count {
        const char* name;
        size_t      controls;
        size_t      animations = 0;
    };
    // The counts include the dialog's own record, so "ok" has 3: the dialog, its button and its
    // text. The order is that of the table of rows, since the two are compared by position; a new
    // dialog needs its entry at the same place here.
    const Count counts[] = {
        {"abrtmenu", 10},
        {"allyfltr", 41},
        {"credits", 7},
        {"dlgFatal", 4},
        {"gamemenu", 11},
        {"gluChat", 81},
        {"gluCmpgn", 13, 9},
        {"gluConn", 16},
        {"gluCreat", 26},
        {"gluCustm", 39},
        {"gluDelCh", 4},
        {"gluExpCmpgn", 13, 9},
        {"gluGameMode", 5},
        {"gluHist", 5},
        {"gluJoin", 22},
        {"gluLoad", 9},
        {"gluLogin", 10},
        {"gluMain", 11, 8},
        {"gluModem", 15},
        {"gluModemEntry", 7},
        {"gluModemList", 5},
        {"gluATZoneList", 5},
        {"gluModemStatus", 4},
        {"gluNewCh", 5},
        {"gluPEdit", 5},
        {"gluPOk", 3},
        {"gluPOkCancel", 4},
        {"gluPOkSplit", 4},
        {"glurdya", 22, 2},
        {"glurdyv", 22, 3},
        {"glurdys", 23, 3},
        {"gluScore", 62},
        {"help", 4},
        {"helpmenu", 5},
        {"lmission", 5},
        {"loadgame", 5},
        {"minimap", 5},
        {"minimappreview", 2},
        {"msgfltr", 8},
        {"netdlg", 7},
        {"objctdlg", 4},
        {"ok", 3},
        {"okcancel", 4},
        {"options", 7},
        {"quit", 6},
        {"quit2mnu", 7},
        {"quitrepl", 6},
        {"restart", 6},
        {"savegame", 7},
        {"snd_dlg", 16},
        {"spd_dlg", 17},
        {"stat_f10", 2},
        {"statbtnn", 14},
        {"statbtna", 10},
        {"statbtnv", 10},
        {"statbtns", 10},
        {"statdata", 58},
        {"statfluf", 2},
        {"statlb", 36},
        {"statport", 3},
        {"statres", 8},
        {"teamfltr", 58},
        {"timeout", 16},
        {"tips_dlg", 7},
        {"titledlg", 6},
        {"atextbox", 8},
        {"vtextbox", 8},
        {"stextbox", 8},
        {"video", 12},
        {"wait", 2},
        {"wmission", 8},
    };
    const auto& rows = builtin_dialog_rows();
    // Must stop the test on a mismatch, because the loop indexes the counts by the row's number.
    ASSERT_EQ(rows.size(), std::size(counts));
    size_t controls = 0, animations = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const BuiltinDialog& row = rows[i];
        EXPECT_EQ(row.name, std::string("rez\\") + counts[i].name + ".bin");
        EXPECT_EQ(row.controls.size(), counts[i].controls) << row.name;
        size_t entries = 0;
        for (const BuiltinControl& c : row.controls) {
            // Only controls of type 14 may carry animations.
            EXPECT_TRUE(c.animations.empty() || c.type == 14) << row.name;
            entries += c.animations.size();
        }
        EXPECT_EQ(entries, counts[i].animations) << row.name;
        // Compares two truths, so it fails both when the sound options lose their trailing bytes
        // and when another dialog gains some.
        EXPECT_EQ(row.trailing.empty(), row.name != "rez\\snd_dlg.bin") << row.name;
        controls += row.controls.size();
        animations += entries;
    }
    EXPECT_EQ(controls, 923u);
    // Six dialogs contribute: 9 + 9 + 8 + 2 + 3 + 3.
    EXPECT_EQ(animations, 34u);
}

TEST(BuiltinDialogs, RowsAndNames) {
    // Starts at a value other than zero, to show that a failed lookup writes the size.
    uint32_t size = 7;
    EXPECT_EQ(find_builtin_dialog("rez\\nosuch.bin", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(build_translated_dialog("rez\\nosuch.bin", &size), nullptr);
    EXPECT_EQ(find_builtin_dialog_row(nullptr), nullptr);
    for (const BuiltinDialog& row : builtin_dialog_rows()) {
        ASSERT_FALSE(row.controls.empty()) << row.name;
        EXPECT_EQ(row.controls[0].type, 0) << row.name;
        // Compares addresses: the lookup has to return the table's own row, not a copy. Two rows
        // with the same name would fail here too, as one of them could not be found.
        EXPECT_EQ(find_builtin_dialog_row(row.name.c_str()), &row);
        const auto file = builtin_dialog_bytes(row);
        // Each control's frame lies inside the dialog's own size.
        for (size_t i = 1; i < row.controls.size(); ++i) {
            // Counting starts at 1 because record 0 is the dialog, whose left and top are not
            // measured inside itself. For the button of "ok" the check reads 92 + 104 = 196,
            // within 288.
            const BuiltinControl& c = row.controls[i];
            EXPECT_LE(c.left + c.width, row.controls[0].width) << row.name << " " << i;
            EXPECT_LE(c.top + c.height, row.controls[0].height) << row.name << " " << i;
        }
        // The records are the least a file can hold; texts and animations come on top.
        EXPECT_GE(file.size(), row.controls.size() * 86) << row.name;
    }
    // A dialog of one control links to no child.
    BuiltinDialog lone{"rez\\lone.bin", {builtin_dialog_rows()[0].controls[0]}, {}};
    const auto    file = builtin_dialog_bytes(lone);
    // The four bytes of the first-child link, joined by OR, are zero only if each of them is.
    EXPECT_EQ(file[66] | file[67] | file[68] | file[69], 0);
}

// The data panel's lines draw in a game, in the font their flags pick of the set that is loaded, the menus'
// or the game's: a text draws only where its box has room for a whole line of that font, so every line's
// box is as tall as the line of the taller of the slot's two fonts (the demo's fonts are as tall as their
// names say, as the classic ones).
TEST(BuiltinDialogs, TheDataPanelsLinesHaveRoomForALineOfTheirFont) {
    const BuiltinDialog* panel = find_builtin_dialog_row("rez\\statdata.bin");
    ASSERT_NE(panel, nullptr);
    struct Slot {
        uint32_t flag;  // of the control's font flags; 0 the default slot
        int      size;  // the taller font of the slot: of the menus' font10, font14, font16, font16x and
                        // the game's font8, font10, font16, font16x
    };
    const Slot slots[] = {{0x400, 10}, {0, 14}, {0x800, 16}, {0x4000, 16}};
    int        lines   = 0;
    for (const BuiltinControl& c : panel->controls) {
        // Types 9 to 11 are the ones checked as text lines; other controls are passed over.
        if (c.type < 9 || c.type > 11) {
            continue;
        }
        SCOPED_TRACE("control " + std::to_string(c.id));
        ++lines;
        // Keeps just the three font bits, so flags of 0x808 give 0x800 and the slot of size 16.
        // Two font bits together, such as 0xC00, match no slot and stop the test below.
        const uint32_t font = c.flags & (0x400 | 0x800 | 0x4000);
        const Slot*    slot = std::find_if(std::begin(slots), std::end(slots),
                                           [font](const Slot& s) { return s.flag == font; });
        ASSERT_NE(slot, std::end(slots)) << "one font flag at most";
        const std::vector<uint8_t> file = fixture::demo_font(slot->size);
        // Byte 7 of the font file is read next as the height of its line.
        ASSERT_GT(file.size(), 7u);
        // The edges are inclusive, hence the 1: a box from 8 to 87 is 80 high.
        EXPECT_GE(c.bottom - c.top + 1, file[7]) << "the box is lower than a line of its font";
        EXPECT_EQ(c.bottom - c.top + 1, c.height);
    }
    // Without this the test would pass on a panel where the type filter matched nothing.
    EXPECT_GT(lines, 0) << "the panel has its text lines";
}

// Reads what put32 writes. The top byte is cast before its shift, because a byte of 0x80 or more
// moved up 24 places does not fit a signed int.
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The campaign choice's race buttons carry their animations after all records, linked in control order,
// and the disk's file name follows the button's text among the texts.
TEST(BuiltinDialogs, AnimatedButtonsLinkTheirEntries) {
    // Walks the controls in order and keeps a running count of the entries passed, from which the
    // place of the next button's first entry follows.
    const BuiltinDialog* row = find_builtin_dialog_row("rez\\gluCmpgn.bin");
    ASSERT_NE(row, nullptr);
    const auto   file    = builtin_dialog_bytes(*row);
    const size_t n       = row->controls.size();
    size_t       seen    = 0;
    size_t       buttons = 0;
    for (size_t i = 0; i < n; ++i) {
        const BuiltinControl& c  = row->controls[i];
        const size_t          at = i * 86;
        if (c.type != 14 || c.animations.empty()) {
            continue;  // the plain buttons of type 14 carry none
        }
        ++buttons;
        EXPECT_EQ(file[at + 34], 14);
        // With 13 controls the entries begin at 13 * 86 = 1118, and those of earlier buttons push
        // the start on by 30 bytes apiece. For an animated button, offset 66 holds this link,
        // where the dialog's record has its first child.
        EXPECT_EQ(get32(file, at + 66), n * 86 + 30 * seen) << i;
        // Offsets 74 and 76 hold the last column and row inside the button, one less than its
        // size.
        EXPECT_EQ(file[at + 74] | file[at + 75] << 8, c.width - 1);
        EXPECT_EQ(file[at + 76] | file[at + 77] << 8, c.height - 1);
        size_t entry = get32(file, at + 66);
        for (size_t j = 0; j < c.animations.size(); ++j) {
            // Stops before a wrong link makes the reads below run past the file's end.
            ASSERT_LE(entry + 30, file.size());
            EXPECT_EQ(get32(file, entry + 4), c.animations[j].flags);
            // Within an entry the next link stands at 0, the flags at 4 and the offset of the file
            // name at 10. The name is compared for a button's first entry only.
            const uint32_t name = get32(file, entry + 10);
            if (j == 0) {
                ASSERT_GT(name, 0u);
                ASSERT_LT(name, file.size());
                EXPECT_STREQ(reinterpret_cast<const char*>(&file[name]), "glue\\campaign\\disk.smk");
            }
            // The chain ends with 0 at each button's last entry and does not run on into the next
            // button's, though they lie side by side.
            const uint32_t next = get32(file, entry);
            EXPECT_EQ(next, j + 1 < c.animations.size() ? entry + 30 : 0u) << i << " " << j;
            entry += 30;
        }
        seen += c.animations.size();
    }
    EXPECT_EQ(buttons, 3u);
    EXPECT_EQ(seen, 9u);
}

// The sound options keep the classic file's three bytes after the last text.
TEST(BuiltinDialogs, SoundDialogEndsWithItsTrailingBytes) {
    uint32_t   size  = 0;
    void*      built = find_builtin_dialog("rez\\SND_DLG.bin", &size);
    const auto file  = take(built, size);
    ASSERT_GT(file.size(), 16u * 86 + 3);
    // The leading 0 is the terminator of the last text; the three bytes after it are the trailing
    // ones.
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 4, file.end()), (std::vector<uint8_t>{0, 0x6E, 0x73, 0x00}));
    uint32_t last_text = 0;
    // The highest text offset of the 16 records belongs to the text stored last.
    for (size_t i = 0; i < 16; ++i) {
        last_text = std::max(last_text, get32(file, i * 86 + 20));
    }
    const std::string text(reinterpret_cast<const char*>(&file[last_text]));
    // Text, terminator and three trailing bytes must reach the file's end exactly, so nothing else
    // can stand between them.
    EXPECT_EQ(last_text + text.size() + 1 + 3, file.size());
}

// Dialog texts in German: "ok" and "okcancel" list the same button text with different translations.
TEST(BuiltinDialogs, TranslatedTextsPreferTheDialogsOwnList) {
    test_support::TempFolder tmp;
    fixture::CascBuild       b;
    b.tags                   = {{"enUS", 1}, {"deDE", 1}, {"Windows", 2}};
    // The same characters as the button's text in expected_ok_file, control bytes included.
    const std::string ok_key = "o\x04O\x01K";
    // The two languages are joined by id: the English list gives the text to look for, the German
    // one its replacement. "ok-2" and "okcancel-2" share one English text, and the bracketed
    // endings show which entry was used. The empty translation of "x" tests that a text is not
    // blanked by it.
    b.files                  = {
                         {"locales/enUS/Assets/rez/rc3.json",
                          fixture::edition_json_list(
                              {{"ok-1", "Ok"}, {"ok-2", ok_key}, {"okcancel-2", ok_key}, {"x", "Ok Cancel"}}),
                          {"enUS"}},
                         {"locales/deDE/Assets/rez/rc3.json",
                          fixture::edition_json_list({{"ok-1", "Gut"},
                                                      {"ok-2", "o\x04O\x01K (ok)"},
                                                      {"okcancel-2", "o\x04O\x01K (okcancel)"},
                                                      {"x", ""}}),
                          {"deDE"}},
                         {"locales/deDE/Assets/rez/stat_txt.json", {'[', ']'}, {"deDE"}},
    };
    std::string error;
    ASSERT_TRUE(fixture::write_casc_storage(tmp / "edition", b, &error)) << error;
    // The environment is changed inside the child, which keeps these settings away from the other
    // tests.
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_VIVIDSET", tmp / "edition");
        plat::set_env("VANTRELL_DATA_SOURCE", "vividset");
        plat::set_env("VANTRELL_LANGUAGE", "deDE");
        // Removed so that the result does not depend on a value inherited from the caller's
        // environment.
        plat::unset_env("VANTRELL_TEST_TEXT_LOCALE");
        // Loads a dialog through the mapped data source and lists one text per control. The row
        // supplies only the number of controls; the texts are read from the loaded bytes. A failed
        // load gives an empty list, since no record fits into an empty file.
        auto texts_of = [](const char* name) {
            uint32_t                 size = 0;
            void*                    data = load_mapped_file(name, &size);
            const auto               file = take(data, size);
            std::vector<std::string> texts;
            const BuiltinDialog*     row = find_builtin_dialog_row(name);
            for (size_t i = 0; row && i < row->controls.size() && (i + 1) * 86 <= file.size(); ++i) {
                // Two bytes of the offset are enough for files under 64 KB. Offset 0 means the
                // control has no text.
                const size_t at = file[i * 86 + 20] | file[i * 86 + 21] << 8;
                texts.push_back(at ? std::string(reinterpret_cast<const char*>(&file[at])) : "");
            }
            return texts;
        };
        EXPECT_EQ(texts_of("rez\\ok.bin"), (std::vector<std::string>{"Gut", "o\x04O\x01K (ok)", ""}));
        // "Ok Cancel" stays English because its translation is empty, and the cancel button
        // because no list has its text. That literal is cut in pieces because a hex escape takes
        // in every hex digit after it, so the C and the a would otherwise become part of the
        // escapes.
        EXPECT_EQ(texts_of("rez\\OKCANCEL.bin"),
                  (std::vector<std::string>{"Ok Cancel", "o\x04O\x01K (okcancel)",
                                            "c\x04"
                                            "C\x01"
                                            "ancel",
                                            ""}));
        // A dialog without a list of its own takes the first translation listed for the text.
        const auto popup = texts_of("rez\\gluPOk.bin");
        // Guards the two indexed reads below.
        ASSERT_EQ(popup.size(), 3u);
        EXPECT_EQ(popup[0], "Gut");
        // The "ok" entry wins over "okcancel" because it is listed first.
        EXPECT_EQ(popup[1], "o\x04O\x01K (ok)");
        uint32_t size  = 0;
        void*    plain = find_builtin_dialog("rez\\ok.bin", &size);
        // The plain lookup still returns the English bytes while German is set: translating
        // happens on the path through load_mapped_file and leaves the built-in rows unchanged.
        EXPECT_EQ(take(plain, size), expected_ok_file());
    });
}

}  // namespace
