#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/shell/init.h"
#include "engine/video/font.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_font.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_shell.h"

namespace {

int line_height_of(const ClassicFont* font) {
    return font != nullptr ? font->bytes[7] : -1;
}

TEST(FontSets, SwitchingSetsReplacesAllFourAndTheSameSetLoadsOnce) {
    test_support::TempFolder tmp;
    fixture::ClassicInstall  install;
    install.skip_ashndat = true;
    install.skip_ridov   = true;
    fixture::add_shell_files(install, "17\n", false);
    std::string error;
    ASSERT_TRUE(fixture::write_classic_install(tmp.path(), install, &error)) << error;
    KovelArchive* archive = nullptr;
    ASSERT_TRUE(kovel_archive_open((tmp.path() + "MarrDat.mpq").c_str(), 2000, 2, &archive));

    load_menu_fonts();
    EXPECT_EQ(loaded_font_set, 1);
    // Slots 0 to 3 of the menus: font10, font14, font16, font16x.
    EXPECT_EQ(line_height_of(font_slots[0]), 10);
    EXPECT_EQ(line_height_of(font_slots[1]), 14);
    EXPECT_EQ(line_height_of(font_slots[3]), 16);

    load_game_fonts();
    EXPECT_EQ(loaded_font_set, 2);
    EXPECT_EQ(line_height_of(font_slots[0]), 8);
    EXPECT_EQ(line_height_of(font_slots[1]), 10);
    const ClassicFont* kept[kFontSlots];
    std::copy(font_slots, font_slots + kFontSlots, kept);
    load_game_fonts();
    for (int slot = 0; slot < kFontSlots; ++slot) {
        EXPECT_EQ(font_slots[slot], kept[slot]) << "slot " << slot << " was loaded again";
    }
    free_fonts();
    EXPECT_EQ(loaded_font_set, 0);
    EXPECT_EQ(font_slots[0], nullptr);
    kovel_archive_close(archive);
}

// A screen may lend the slots a font of its own (a dialog's, a test's): the loader never frees a font it did
// not read, and a set whose slots no longer hold its fonts is read again rather than kept.
TEST(FontSets, AFontLentToTheSlotsIsNeverFreedAndTheSetIsReadAgainOverIt) {
    test_support::TempFolder tmp;
    fixture::ClassicInstall  install;
    install.skip_ashndat = true;
    install.skip_ridov   = true;
    fixture::add_shell_files(install, "17\n", false);
    std::string error;
    ASSERT_TRUE(fixture::write_classic_install(tmp.path(), install, &error)) << error;
    KovelArchive* archive = nullptr;
    ASSERT_TRUE(kovel_archive_open((tmp.path() + "MarrDat.mpq").c_str(), 2000, 2, &archive));
    std::vector<uint8_t> lent_bytes = fixture::demo_font(12);
    ClassicFont          lent{};
    ASSERT_TRUE(parse_font(lent_bytes.data(), static_cast<uint32_t>(lent_bytes.size()), &lent));

    load_game_fonts();
    font_slots[0] = &lent;
    load_game_fonts();
    EXPECT_NE(font_slots[0], &lent);
    EXPECT_EQ(line_height_of(font_slots[0]), 8) << "the game's set is read again over the lent font";

    // Lent while the set is loaded, then the set freed (and a second set read): the lent font stays.
    font_slots[2] = &lent;
    load_menu_fonts();
    EXPECT_EQ(line_height_of(font_slots[2]), 16);
    font_slots[1] = &lent;
    free_fonts();
    EXPECT_EQ(font_slots[1], &lent) << "a lent font is the lender's to take back";
    EXPECT_EQ(font_slots[0], nullptr);
    EXPECT_EQ(line_height_of(&lent), 12);
    font_slots[1] = nullptr;
    kovel_archive_close(archive);
}

}  // namespace

namespace {

TEST(ClassicWords, TokensQuotesAndPartialWords) {
    const char*              line = "  nos \t\"with space\" c cr x";
    const char*              at   = line;
    char                     word[32];
    std::vector<std::string> words;
    while (next_classic_word(&at, word, sizeof word)) {
        words.emplace_back(word);
    }
    EXPECT_EQ(words, (std::vector<std::string>{"nos", "with space", "c", "cr", "x"}));

    const struct {
        const char* word;
        bool        sound_off;
    } cases[] = {{"x", false}, {"c", false}, {"cr", false}, {"NOS", true}, {"nosoundx", false}, {"n", true}};
    for (const auto& c : cases) {
        sound_switched_off = false;
        apply_classic_word(c.word);  // none of these may crash
        EXPECT_EQ(sound_switched_off, c.sound_off) << c.word;
    }
    sound_switched_off = false;
    EXPECT_DEATH(apply_classic_word("CRASH"), "");
}

}  // namespace
