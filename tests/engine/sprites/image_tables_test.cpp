/*
 * A real archive is written to a temporary folder and opened, and the image tables, shift remap
 * and sprite table are loaded through the engine's file reader. The same loaders then run on the
 * scene's in-memory file map, where files are missing or damaged, to check the error texts. All
 * loads fill global tables, which are freed before the archive is closed.
 */
#include <gtest/gtest.h>

#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "port/data/port_kovelfile.h"
#include "tests/engine/sprites/image_scene.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_pcx.h"

namespace {

// The engine start's loading of the image tables reads the real archive through the file layer.
TEST(ImageTables, LoadFromAnArchiveThroughTheFileLayer) {
    // Declared first and so destroyed last, after the archive inside it has been closed.
    test_support::TempFolder  tmp;
    test_scene::Scene         scene;
    fixture::AssembledIscript script = fixture::assemble_iscript(
        ".script 0 0\n.anim Init a\na: wait 1\n goto a\n.script 1 0\n.script 2 0\n");
    ASSERT_EQ(script.error, "");
    std::vector<uint8_t> tselect(8 * 3);
    for (size_t i = 0; i < tselect.size(); ++i) {
        // The 24 pixels hold 100 to 123 in order, so entry 9 of the loaded rows must be 109.
        tselect[i] = static_cast<uint8_t>(100 + i);
    }
    std::vector<uint8_t> shift(256);
    for (int i = 0; i < 256; ++i) {
        shift[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i);
    }
    std::vector<fixture::ArchiveFile> files = {
        {"scripts\\iscript.bin", script.bytes},
        {"arr\\images.dat", fixture::write_images_dat(scene.images)},
        {"arr\\sprites.dat", fixture::write_sprites_dat(scene.sprites)},
        {"game\\tselect.pcx", fixture::write_pcx(8, 3, tselect)},
        {"Tileset\\jungle\\shift.pcx", fixture::write_pcx(16, 16, shift)},
    };
    // Adds the picture name table and both GRP files, which the loader needs once it has read
    // images.dat.
    for (const auto& [name, bytes] : scene.files.by_name) {
        files.push_back({name, bytes});
    }
    std::string error;
    ASSERT_TRUE(fixture::write_mpq(tmp / "MarrDat.mpq", files, &error)) << error;
    KovelArchive* archive = nullptr;
    ASSERT_EQ(kovel_archive_open((tmp / "MarrDat.mpq").c_str(), 1000, 0, &archive), 1);

    // No archive is passed: the null context leaves the reader to find the file in the archive
    // opened above.
    ASSERT_TRUE(load_image_tables(&load_game_file_bytes, nullptr, kImageIdsWithExpansion, &error)) << error;
    EXPECT_EQ(iscript_program_length(), script.bytes.size());
    EXPECT_EQ(images_dat.turns[0], 1);
    ASSERT_EQ(selection_colour_rows.size(), 24u);
    EXPECT_EQ(selection_colour_rows[9], 109);
    ASSERT_NE(image_grps[0], nullptr);
    EXPECT_EQ(grp_frame_count(image_grps[0]), 34);
    std::vector<int16_t> pixels;
    ASSERT_TRUE(grp_decode_frame(image_grps[0], 5, &pixels));
    EXPECT_EQ(pixels, test_scene::standard_frame(5).pixels);

    EXPECT_TRUE(load_shift_remap(&load_game_file_bytes, nullptr, "jungle"));
    EXPECT_EQ(image_shift_remap[0], 255);
    EXPECT_EQ(image_shift_remap[200], 55);
    EXPECT_FALSE(load_shift_remap(&load_game_file_bytes, nullptr, "ice"));
    // The failed load must also clear the jungle remap, which sent 200 to 55.
    EXPECT_EQ(image_shift_remap[200], 200) << "the identity stays without the file";
    EXPECT_FALSE(load_shift_remap(&load_game_file_bytes, nullptr, "..\\jungle"));

    ASSERT_TRUE(load_sprites_dat(&load_game_file_bytes, nullptr, &error)) << error;
    EXPECT_EQ(sprites_dat.visible[1], 0);

    // The map lacks both the script and images.dat, so the error shows that the script is read
    // first. Adding it below moves the failure on to images.dat.
    EXPECT_FALSE(load_image_tables(&test_scene::Files::read, &scene.files, kImageIdsWithExpansion, &error));
    EXPECT_EQ(error, "cannot load scripts\\iscript.bin");
    scene.files.by_name["scripts\\iscript.bin"] = script.bytes;
    scene.files.by_name["arr\\images.dat"]      = {1, 2, 3};
    EXPECT_FALSE(load_image_tables(&test_scene::Files::read, &scene.files, kImageIdsWithExpansion, &error));
    EXPECT_EQ(error, "arr\\images.dat is damaged");
    // One byte too many is enough for the file to be refused.
    scene.files.by_name["arr\\sprites.dat"] = std::vector<uint8_t>(kSpritesDatSize + 1);
    EXPECT_FALSE(load_sprites_dat(&test_scene::Files::read, &scene.files, &error));
    EXPECT_EQ(error, "arr\\sprites.dat is damaged");

    // Runs after failed loads and must still leave the pictures null and the script empty.
    free_image_tables();
    EXPECT_EQ(image_grps[0], nullptr);
    EXPECT_EQ(iscript_program_length(), 0u);
    kovel_archive_close(archive);
}

}  // namespace
