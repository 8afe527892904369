/*
 * Raw GRP bytes go through widen_grp_bytes into one allocated block, and the tests read that block
 * back through the frame accessors and the decoder. Pixels travel as 16-bit values in row order,
 * with -1 for transparent, so colour 0 stays a real colour. Other tests damage the header or a
 * frame record before widening, and the last one loads whole sets of image pictures from an
 * in-memory file map, which fills the global image_grps and must end with free_image_pictures.
 */
#include "engine/sprites/grp.h"

#include <gtest/gtest.h>

#include "port/base/port_alloc.h"
#include "tests/engine/sprites/image_scene.h"

namespace {

// A widened block of the tagged allocator, freed with the test.
struct Widened {
    void* block;
    // SIZE_MAX stands for the whole vector, because a default argument cannot refer to
    // file.size().
    explicit Widened(const std::vector<uint8_t>& file, size_t size = SIZE_MAX)
        : block(widen_grp_bytes(file.data(), size == SIZE_MAX ? file.size() : size)) {}
    ~Widened() {
        // widen_grp_bytes gives null for input too short to hold a header, so there may be nothing
        // to free.
        if (block != nullptr) {
            kovel_free(block, "grp_test", __LINE__, 0);
        }
    }
    const GrpHeader* grp() const { return static_cast<const GrpHeader*>(block); }
};

TEST(Grp, DecodedFramesEqualTheFramesWritten) {
    // A row long enough for each kind of control byte: skips, a one-colour run, literals, a 130-pixel skip.
    fixture::GrpFrameImage wide;
    wide.width  = 200;
    wide.height = 3;
    for (int y = 0; y < wide.height; ++y) {
        for (int x = 0; x < wide.width; ++x) {
            int16_t v = -1;
            if (y == 0) {
                // Columns 0 to 69 hold colour 9 and the remaining 130 are transparent, as both
                // inner arms give -1. A skip code has seven bits for its length, at most 127, so
                // this gap does not fit in one code.
                v = x < 70 ? 9 : (x < 200 - 130 ? -1 : -1);
            } else if (y == 1) {
                // One transparent pixel comes before each six differing colours. x stays below
                // 200, so the mask changes nothing.
                v = static_cast<int16_t>(x % 7 == 0 ? -1 : x & 0xFF);
            } else {
                // Colour 0 in columns 150 to 199 must come back as 0 and opaque, not as -1.
                v = static_cast<int16_t>(x >= 150 ? 0 : -1);
            }
            wide.pixels.push_back(v);
        }
    }
    std::vector<fixture::GrpFrameImage> frames = {test_scene::standard_frame(3), wide};
    std::vector<uint8_t>                file   = fixture::write_grp(200, 8, frames);
    Widened                             widened(file);
    ASSERT_NE(widened.block, nullptr);
    const GrpHeader* grp = widened.grp();
    ASSERT_EQ(grp_frame_count(grp), 2);
    EXPECT_EQ(grp->width, 200);
    for (int f = 0; f < 2; ++f) {
        std::vector<int16_t> pixels;
        ASSERT_TRUE(grp_decode_frame(grp, f, &pixels));
        EXPECT_EQ(pixels, frames[f].pixels) << "frame " << f;
        const GrpFrame& record = grp_frames(grp)[f];
        EXPECT_EQ(record.width, frames[f].width);
        for (int y = 0; y < record.height; ++y) {
            for (int x = 0; x < record.width; ++x) {
                // The opacity query walks the encoded row itself, so it is held against the source
                // pixels separately from the decoder.
                EXPECT_EQ(grp_row_opaque_at(record, x, y), frames[f].pixels[y * record.width + x] >= 0);
            }
        }
    }
}

TEST(Grp, DamagedFilesAreClampedOrEmptied) {
    std::vector<uint8_t> file = test_scene::standard_grp(10);
    // The header claims 500 frames; only 10 records (and then row data) follow, and 6 + 8n must fit.
    file[0] = 500 & 0xFF;
    // The count is little-endian: bytes 244 and 1 give 244 + 256 = 500.
    file[1] = 500 >> 8;
    Widened     claimed(file);
    const auto* grp = claimed.grp();
    // The clamp knows only the file size, so row data that could pass for records is counted too.
    // That is why the result may exceed 10, while 500 records would need 4006 bytes.
    EXPECT_EQ(grp_frame_count(grp), static_cast<int>((file.size() - 6) / 8));
    EXPECT_GE(grp_frame_count(grp), 10);
    EXPECT_LT(grp_frame_count(grp), 500);

    std::vector<uint8_t> cut = test_scene::standard_grp(2);
    // Frame 1's row table points past the end of the file.
    uint32_t past = static_cast<uint32_t>(cut.size() + 10);
    for (int i = 0; i < 4; ++i) {
        // 6 header bytes, one 8-byte record and 4 bytes into the next give offset 14 + 4 = 18,
        // where frame 1 keeps its little-endian data offset.
        cut[6 + 8 + 4 + i] = static_cast<uint8_t>(past >> (8 * i));
    }
    Widened damaged(cut);
    grp = damaged.grp();
    ASSERT_EQ(grp_frame_count(grp), 2);
    // A bad frame becomes 0 × 0 but keeps its place, so the count and the indices of the other
    // frames do not shift.
    EXPECT_EQ(grp_frames(grp)[1].width, 0);
    EXPECT_EQ(grp_frames(grp)[1].height, 0);
    EXPECT_EQ(grp_frames(grp)[0].width, 4);

    std::vector<int16_t> pixels;
    EXPECT_FALSE(grp_decode_frame(grp, 2, &pixels));
    // Five bytes cannot hold the 6-byte header.
    EXPECT_EQ(widen_grp_bytes(cut.data(), 5), nullptr);
}

TEST(Grp, FrameInfoPastTheCountGivesFrameZero) {
    std::vector<uint8_t> file = test_scene::standard_grp(3);
    Widened              widened(file);
    const auto*          grp = widened.grp();
    GrpFrame             zero{}, past{}, two{};
    uint16_t             w = 0, h = 0;
    ASSERT_TRUE(grp_frame_info(grp, 0, &zero, &w, &h));
    ASSERT_TRUE(grp_frame_info(grp, 2, &two, &w, &h));
    ASSERT_TRUE(grp_frame_info(grp, 3, &past, &w, &h));
    // These are the picture's dimensions from the header, not the 4 × 2 of a frame.
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    // Packed fields are copied out before comparing: the test framework binds references.
    const uint8_t* past_data = past.data;
    const uint8_t* zero_data = zero.data;
    const uint8_t* two_data  = two.data;
    // The standard frames share one size and position, so the data pointer is what tells them
    // apart.
    EXPECT_EQ(past_data, zero_data);
    EXPECT_NE(two_data, zero_data);
}

TEST(ImagePictures, SharedFilesLoadOnceAndMissingFilesFail) {
    test_scene::Scene scene;
    // Picture numbers count from 1 in the name table: 2 is other.grp, while images 0 and 1 use 1,
    // pic.grp.
    scene.images[5].grp   = 2;
    scene.images[6].grp   = 2;
    scene.images[800].grp = 2;
    scene.load(".script 0 0\n.anim Init a\na: wait 1\n goto a\n.script 1 0\n.script 2 0\n");
    EXPECT_EQ(loaded_picture_block_count(), 2);
    EXPECT_EQ(image_grps[5], image_grps[6]);
    EXPECT_EQ(image_grps[0], image_grps[1]);
    EXPECT_NE(image_grps[0], image_grps[5]);

    std::string error;
    ASSERT_TRUE(
        load_image_pictures(&test_scene::Files::read, &scene.files, kImageIdsWithoutExpansion, &error));
    // Image 800 still names a picture, but its id lies outside the range of this load.
    EXPECT_EQ(image_grps[800], nullptr);
    EXPECT_NE(image_grps[5], nullptr);

    scene.files.by_name.erase("unit\\other.grp");
    EXPECT_FALSE(load_image_pictures(&test_scene::Files::read, &scene.files, kImageIdsWithExpansion, &error));
    EXPECT_EQ(error, "cannot load unit\\other.grp");
    // A failed load keeps nothing, not even pic.grp, which could still be read.
    EXPECT_EQ(image_grps[0], nullptr);
    EXPECT_EQ(loaded_picture_block_count(), 0);
    free_image_pictures();
}

}  // namespace
