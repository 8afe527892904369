// The HD console: the hole map of where its pieces leave the classic console uncovered, and on lavapipe the
// console pass, which replaces only the pixels that still show the classic console's own colours.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/hd/port_hd_console.h"
#include "port/hd/port_hd_pass.h"
#include "port/hd/port_hd_tunables.h"
#include "tests/support/gpu_device.h"
#include "tools/fixture/fixture_edition_art.h"

namespace {

namespace gpu = plat::gpu;

constexpr int kScale = 2;

// One piece of 16 x 8 HD pixels (8 x 4 frame pixels at scale 2) in flat green, its top-left block clear.
PortHdConsoleArt one_piece_console() {
    PortHdConsoleArt art;
    art.console                      = 1;
    art.piece_count                  = 1;
    PortHdTexture& t                 = art.pieces[0].texture;
    t.kind                           = kHdTextureBc1;
    t.width                          = 16;
    t.height                         = 8;
    // In DXT1 a first colour not above the second selects the mode in which index 3 is
    // transparent. Swapping the two colours would make the block opaque.
    const std::vector<uint8_t> clear = fixture::dxt1_block(0x0000, 0xFFFF, 0xFFFFFFFF);  // index 3: clear
    const std::vector<uint8_t> green = fixture::dxt1_block(0x07E0, 0x07E0, 0);
    // The blocks run row by row, four across and two down. Block 0 covers HD pixels 0 to 3 both
    // ways, which is 2 x 2 frame pixels at scale 2.
    for (int b = 0; b < 8; ++b) {
        const std::vector<uint8_t>& block = b == 0 ? clear : green;
        t.blocks.insert(t.blocks.end(), block.begin(), block.end());
    }
    return art;
}

// A mask of 8 x 4 at the frame's bottom, value 7, with one transparent pixel at (3, 1).
PortHdConsoleMask console_mask(int32_t piece_x) {
    PortHdConsoleMask m;
    m.width   = 8;
    m.rows    = 4;
    m.console = 1;
    m.bytes.assign(32, 7);
    // Mask row 1 is frame row 3 in a frame of 6 rows, because the mask's 4 rows stand at the
    // bottom and start at row 2.
    m.bytes[1 * 8 + 3] = 0;
    // The art has one piece, so only the first offset matters to it; the others get the same
    // value.
    m.pieces           = {piece_x, piece_x, piece_x};
    m.revision         = 1;
    return m;
}

// A hole is a console pixel of the mask over which the piece is clear or absent. It keeps the
// mask's value, and other pixels are 0. With the piece at 1, its clear block moves to columns 1
// and 2 and column 0 loses its cover in all four rows.
TEST(HdHoleMap, MaskPixelsThePiecesDoNotCoverKeepTheirValue) {
    const PortHdConsoleArt art = one_piece_console();
    const struct {
        const char* what;
        int32_t     piece_x;
        // frame pixels (8 x 6) that are holes (value 7)
        std::vector<std::pair<int, int>> holes;
    } cases[] = {
        {"the clear block", 0, {{0, 2}, {1, 2}, {0, 3}, {1, 3}}},
        {"the piece a pixel to the right: column 0 is past its left edge",
         1,
         {{0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 2}, {2, 2}, {1, 3}, {2, 3}}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> hole = build_hd_hole_map(console_mask(c.piece_x), art, kScale, 8, 6);
        ASSERT_EQ(hole.size(), 48u);
        // The two map rows above the mask stay 0, and so does the mask's transparent pixel at (3,
        // 3).
        std::vector<uint8_t> want(48, 0);
        for (const auto& [x, y] : c.holes) {
            want[size_t(y) * 8 + size_t(x)] = 7;
        }
        EXPECT_EQ(hole, want) << c.what;
    }
    // Set and cleared through the console panel's calls.
    const std::vector<uint8_t> bytes(32, 5);
    // The fourth argument becomes the offset of the pieces and the fifth is the console's id. The
    // mask is shared state that hd_console_mask() reads back.
    set_console_mask(bytes.data(), 8, 4, 3, 9);
    EXPECT_EQ(hd_console_mask().console, -1) << "ids above 3 are no console";
    set_console_mask(bytes.data(), 8, 4, 3, 2);
    EXPECT_EQ(hd_console_mask().console, 2);
    EXPECT_EQ(hd_console_mask().pieces[2], 3);
    // The offsets can change alone, without setting the mask again.
    set_console_piece_offsets(2, 4, 6);
    EXPECT_EQ(hd_console_mask().pieces[0], 2);
    EXPECT_EQ(hd_console_mask().pieces[1], 4);
    EXPECT_EQ(hd_console_mask().pieces[2], 6);
    // Null bytes clear the mask even though a valid id is passed, and leave no console set for
    // later tests.
    set_console_mask(nullptr, 0, 0, 0, 1);
    EXPECT_EQ(hd_console_mask().console, -1);
    EXPECT_TRUE(hd_console_mask().bytes.empty());
}

TEST(GpuHdConsole, TheHdConsoleReplacesOnlyTheClassicConsolesOwnPixels) {
    test_support::GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    gpu::Device*         dev   = kit.get();
    const PortHdTunables saved = hd_tunables();
    hd_tunables().console      = 1;
    PortHdFramePass  pass(dev);
    PortHdSpritePass sprites(dev);
    PortHdConsoleGpu console(dev);
    ASSERT_TRUE(pass.ready() && console.ready()) << gpu::last_error(dev);

    constexpr int        w = 8, h = 6;
    std::vector<uint8_t> palette = test_support::pattern_bytes(1024, 77);
    // The classic frame: the map above, the console's own colour 7 below, an engine-drawn button pixel
    // (colour 9) at (5, 4).
    std::vector<uint8_t> classic(w * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The map uses colours 20 to 27, apart from the console's 7 and the button's 9.
            const int index = y < 2 ? 20 + x : (x == 5 && y == 4 ? 9 : 7);
            std::memcpy(&classic[size_t(y * w + x) * 4], &palette[size_t(index) * 4], 3);
            classic[size_t(y * w + x) * 4 + 3] = 255;
        }
    }
    gpu::Texture* frame =
        gpu::create_texture(dev, gpu::TextureFormat::kR8G8B8A8Unorm, gpu::kTextureSampler, w, h);
    kit.upload(frame, classic);
    // One byte for each frame pixel: the 16 pixels of the two map rows are 1 and the console's are
    // 0.
    std::vector<uint8_t> cover(w * h, 0);
    std::fill(cover.begin(), cover.begin() + 2 * w, 1);

    const PortHdConsoleArt  art  = one_piece_console();
    const PortHdConsoleMask mask = console_mask(0);
    gpu::CommandBuffer*     cb   = gpu::acquire_command_buffer(dev);
    gpu::CopyPass*          copy = gpu::begin_copy_pass(cb);
    // The upload has to be recorded in a copy pass and finished before the frame pass runs, which
    // reads the console's textures; the hole map checked below comes from it.
    ASSERT_TRUE(console.upload(copy, &art, mask, kScale, w, h));
    gpu::Buffer* cover_buffer = upload_gpu_buffer(dev, copy, cover.data(), uint32_t(cover.size()));
    gpu::end_copy_pass(copy);
    kit.finish(cb);
    ASSERT_NE(console.hole_map(), nullptr);

    PortHdPassInputs in;
    in.classic      = frame;
    in.frame_width  = w;
    in.frame_height = h;
    in.cover        = cover_buffer;
    in.screen_rows  = 2;
    in.console      = &console;
    // The target is 16 x 12 HD pixels, the frame's size times the scale, and has to exist before
    // run draws into it.
    ASSERT_TRUE(pass.ensure_targets(w * kScale, h * kScale));
    cb = gpu::acquire_command_buffer(dev);
    ASSERT_TRUE(pass.run(cb, in, nullptr, kScale, palette.data(), &sprites, {}, 0, false));
    kit.finish(cb);
    const std::vector<uint8_t> got = kit.download(pass.target());

    int wrong = 0, green = 0;
    for (int y = 0; y < h * kScale; ++y) {
        for (int x = 0; x < w * kScale; ++x) {
            const int      fx = x / kScale, fy = y / kScale;
            const uint8_t* c = &classic[size_t(fy * w + fx) * 4];
            // The piece stands on the bottom edge: its texel (x, y - 4); its top-left block is clear.
            const bool piece = fy >= 2 && !(x < 4 && y - 4 < 4);
            // Two console pixels stay classic for different reasons. At (5, 4) the frame shows
            // colour 9 where the mask says 7, so something was drawn over the console. At (3, 3)
            // the frame shows colour 7 but the mask is 0 there.
            const bool own   = fy >= 2 && !(fx == 5 && fy == 4) && !(fx == 3 && fy == 3);
            const bool is_hd = piece && own;
            // Of the 32 console pixels, 4 lie under the clear block and 2 are not the console's
            // own. That leaves 26, or 104 HD pixels in green.
            green += is_hd;
            const uint8_t want[3] = {uint8_t(is_hd ? 0 : c[0]), uint8_t(is_hd ? 255 : c[1]),
                                     uint8_t(is_hd ? 0 : c[2])};
            for (int k = 0; k < 3; ++k) {
                wrong += got[size_t(y * w * kScale + x) * 4 + size_t(k)] != want[k];
            }
        }
    }
    // Without any green expected, the comparison would also pass for a pass that draws no console
    // at all.
    EXPECT_GT(green, 0);
    EXPECT_EQ(wrong, 0);
    gpu::release_buffer(dev, cover_buffer);
    gpu::release_texture(dev, frame);
    hd_tunables() = saved;
}

}  // namespace
