/*
 * Checks the conversion of YUV pictures to RGBA bytes, from single known colours up to large
 * frames split over threads. Small cases build a 4 × 2 picture whose view points into vectors held
 * beside it, convert it with picture_to_rgba and compare bytes with worked values. Large cases
 * convert seeded noise once on one thread and again with the threading hooks replaced, and expect
 * equal buffers. The hooks outlast a call, so tests change them through a scoped guard that puts
 * the old ones back. The last test works out the fixed-point formula for itself and holds the
 * converter to it.
 */
#include "port/video/port_yuv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace {

// Planes of one constant colour, kept alive beside the view that points into them.
struct Planes {
    // The picture keeps raw pointers into these vectors. Moving the struct keeps the heap buffers
    // and so the pointers, but a copy would carry a view into the first object's planes, and
    // growing a plane later could leave the view dangling.
    std::vector<uint8_t> y, u, v, a;
    YuvPicture           picture;
};

// A 4 × 2 picture of one colour at the given depth (samples as 16-bit words above 8), 4:2:0.
Planes constant_picture(int y, int u, int v, int depth, int matrix, bool full) {
    Planes    p;
    const int bytes = depth == 8 ? 1 : 2;
    // The count is in samples, not bytes: 8 luma samples take 8 bytes at depth 8 and 16 bytes at
    // the other depths.
    auto      fill  = [&](std::vector<uint8_t>& plane, int samples, int value) {
        plane.resize(samples * bytes);
        for (int i = 0; i < samples; ++i) {
            if (bytes == 1) {
                plane[i] = static_cast<uint8_t>(value);
            } else {
                // Low byte first: 940 is 0x3AC, stored as 0xAC and then 0x03.
                plane[2 * i]     = static_cast<uint8_t>(value);
                plane[2 * i + 1] = static_cast<uint8_t>(value >> 8);
            }
        }
    };
    // Eight luma samples cover 4 × 2 pixels. 4:2:0 halves both directions, which leaves 2 × 1
    // samples in each chroma plane.
    fill(p.y, 8, y);
    fill(p.u, 2, u);
    fill(p.v, 2, v);
    // The view is built after the fills because resizing a vector may move its buffer. Strides are
    // in bytes, hence the factor, while width and height are in pixels.
    p.picture = YuvPicture{p.y.data(), p.u.data(), p.v.data(), 4 * bytes, 2 * bytes, 2 * bytes, 4,   2,
                           1,          1,          depth,      false,     false,     matrix,    full};
    return p;
}

// Converts the whole picture into rows of 16 bytes (4 pixels of 4 bytes) and returns the first R,
// G, B, A. One pixel can stand for the rest when the picture has one colour.
std::array<int, 4> first_pixel(const YuvPicture& picture) {
    std::vector<uint8_t> out(4 * 2 * 4, 0);
    picture_to_rgba(picture, out.data(), 16, 4, 2);
    return {out[0], out[1], out[2], out[3]};
}

TEST(YuvToRgba, ValuesOfEachMatrixAndRange) {
    struct Case {
        int                y, u, v, depth, matrix;
        bool               full;
        std::array<int, 4> rgba;
    };
    // A worked row with the last test's constants, {81, 90, 240} in BT.601: red is (65 × 76309 +
    // 112 × 104597 + 32768) >> 16 = 254. Blue sums to -30785 before the shift, so it is clamped to
    // 0.
    const Case cases[] = {
        {16, 128, 128, 8, kYuvMatrixBt601, false, {0, 0, 0, 255}},
        {235, 128, 128, 8, kYuvMatrixBt601, false, {255, 255, 255, 255}},
        {81, 90, 240, 8, kYuvMatrixBt601, false, {254, 0, 0, 255}},
        {126, 128, 128, 8, kYuvMatrixBt709, false, {128, 128, 128, 255}},
        {63, 102, 240, 8, kYuvMatrixBt709, false, {255, 1, 0, 255}},
        {255, 128, 128, 8, kYuvMatrixBt601, true, {255, 255, 255, 255}},
        {0, 128, 128, 8, kYuvMatrixBt709, true, {0, 0, 0, 255}},
        {255, 128, 128, 8, kYuvMatrixBt2020, true, {255, 255, 255, 255}},
        {940, 512, 512, 10, kYuvMatrixBt709, false, {255, 255, 255, 255}},
        {64, 512, 512, 10, kYuvMatrixBt2020, false, {0, 0, 0, 255}},
        // P010 keeps its 10 bits at the top of the word: depth 16.
        {235 << 8, 128 << 8, 128 << 8, 16, kYuvMatrixBt601, false, {255, 255, 255, 255}},
        // Identity copies V, Y, U into R, G, B whatever the range flag says.
        {10, 20, 30, 8, kYuvMatrixIdentity, false, {30, 10, 20, 255}},
        {10, 20, 30, 8, kYuvMatrixIdentity, true, {30, 10, 20, 255}},
        {40 << 2, 50 << 2, 60 << 2, 10, kYuvMatrixIdentity, false, {60, 40, 50, 255}},
        // Strong chroma drives a channel out of range: clamped, not wrapped.
        {235, 16, 240, 8, kYuvMatrixBt2020, false, {255, 203, 15, 255}},
        {16, 240, 16, 8, kYuvMatrixBt601, false, {0, 47, 226, 255}},
    };
    for (const Case& c : cases) {
        Planes p = constant_picture(c.y, c.u, c.v, c.depth, c.matrix, c.full);
        EXPECT_EQ(first_pixel(p.picture), c.rgba) << "Y " << c.y << " U " << c.u << " V " << c.v << " depth "
                                                  << c.depth << " matrix " << c.matrix << " full " << c.full;
    }
}

TEST(YuvToRgba, MonochromeAndInterleavedChroma) {
    // U 0 and V 255 would tint the pixel strongly if they were read, and the pointers are then set
    // to null. Plain grey shows that the flag alone decides and that the chroma planes may be
    // absent.
    Planes mono             = constant_picture(126, 0, 255, 8, kYuvMatrixBt709, false);
    mono.picture.monochrome = true;
    mono.picture.u_plane    = nullptr;
    mono.picture.v_plane    = nullptr;
    EXPECT_EQ(first_pixel(mono.picture), (std::array<int, 4>{128, 128, 128, 255}));

    // NV12: one chroma plane U V U V; pixel 2 uses the second pair.
    std::vector<uint8_t> y(8, 81), uv = {128, 128, 90, 240};
    // U and V share one buffer, one byte apart, and both strides are the 4 bytes of a whole row of
    // pairs.
    YuvPicture           nv12{y.data(), uv.data(), uv.data() + 1,   4,    4, 4, 4, 2, 1, 1, 8,
                    false,    true,      kYuvMatrixBt601, false};
    std::vector<uint8_t> out(32, 0);
    picture_to_rgba(nv12, out.data(), 16, 4, 2);
    EXPECT_EQ(out[0 * 4 + 0], 76);  // grey from the neutral pair
    // Pixels 2 and 3 both use chroma sample 1, since 2 >> 1 and 3 >> 1 are 1.
    EXPECT_EQ(out[2 * 4 + 0], 254);
    EXPECT_EQ(out[2 * 4 + 1], 0);
    EXPECT_EQ(out[3 * 4 + 0], 254);
    EXPECT_EQ(out[(4 + 2) * 4 + 0], 254);  // row 1 shares chroma row 0
}

TEST(YuvToRgba, NarrowAlphaAndNarrowDestination) {
    Planes               p     = constant_picture(235, 128, 128, 8, kYuvMatrixBt601, false);
    // The data runs on past the 2 × 1 area declared below: 30 lies beside it and 40 starts the
    // next row. Ignoring alpha_width or alpha_height would give those values where 255 is
    // expected.
    std::vector<uint8_t> alpha = {10, 20, 30, 40, 50, 60};
    p.picture.alpha_plane      = alpha.data();
    p.picture.alpha_stride     = 3;
    p.picture.alpha_width      = 2;  // narrower than the picture
    p.picture.alpha_height     = 1;  // and shorter
    std::vector<uint8_t> out(4 * 2 * 4, 7);
    picture_to_rgba(p.picture, out.data(), 16, 4, 2);
    EXPECT_EQ(out[3], 10);
    EXPECT_EQ(out[7], 20);
    EXPECT_EQ(out[11], 255);
    EXPECT_EQ(out[16 + 3], 255);

    // A destination of 3 × 1 with a stride of 20: the fourth pixel and the second row stay untouched.
    std::vector<uint8_t> narrow(40, 7);
    picture_to_rgba(p.picture, narrow.data(), 20, 3, 1);
    // The 7 can mark untouched bytes because the values written here are 255, 10 and 20.
    for (int i = 0; i < 12; ++i) {
        EXPECT_NE(narrow[i], 7) << i;
    }
    // Bytes 12 to 19 are the rest of the first row's stride, 20 to 39 the second row.
    for (int i = 12; i < 40; ++i) {
        EXPECT_EQ(narrow[i], 7) << i;
    }
}

TEST(YuvToRgba, RefusedPicturesWriteNothing) {
    Planes               p = constant_picture(235, 128, 128, 8, kYuvMatrixBt601, false);
    std::vector<uint8_t> out(32, 7);
    // One step outside the range 8 to 16, whose two ends the value cases convert.
    for (int depth : {7, 17}) {
        YuvPicture bad = p.picture;
        bad.bit_depth  = depth;
        picture_to_rgba(bad, out.data(), 16, 4, 2);
    }
    YuvPicture none = p.picture;
    none.y_plane    = nullptr;
    picture_to_rgba(none, out.data(), 16, 4, 2);
    // A destination of no width is refused as well. The four calls share one buffer, so the single
    // comparison below covers them together.
    picture_to_rgba(p.picture, out.data(), 16, 0, 2);
    EXPECT_EQ(out, std::vector<uint8_t>(32, 7));
}

TEST(YuvToRgba, StripeRowsAndCounts) {
    // 1920 × 1080 is already split, while one row fewer stays in one stripe. A request for 64
    // threads is cut to 8, and 0 is raised to 1.
    EXPECT_EQ(rgba_stripe_count(1920, 1080, 4), 4);
    EXPECT_EQ(rgba_stripe_count(1920, 1079, 4), 1);
    EXPECT_EQ(rgba_stripe_count(1920, 1080, 64), 8);
    EXPECT_EQ(rgba_stripe_count(1920, 1080, 0), 1);
    // Index 4 is one past the last stripe and gives the height, so a stripe runs from its own
    // first row up to the next one's: stripe 1 holds rows 270 to 539.
    const int32_t expected[] = {0, 270, 540, 810, 1080};
    for (int i = 0; i <= 4; ++i) {
        EXPECT_EQ(rgba_stripe_first_row(1080, i, 4), expected[i]);
    }
}

// A restoring guard for the threading seam, so a failing test leaves the next one the system's threads.
struct ThreadingOverride {
    // The current hooks are saved in the initialiser list, before the body installs the new ones.
    // The other way round, the guard would save and later restore its own override.
    explicit ThreadingOverride(RgbaThreading threading) : saved(rgba_threading()) {
        rgba_set_threading(std::move(threading));
    }
    ~ThreadingOverride() { rgba_set_threading(saved); }
    RgbaThreading saved;
};

struct NoisePicture {
    std::vector<uint8_t> y, u, v, a;
    YuvPicture           picture;
};

// 1920 × 1088 of noise at the given depth, 4:2:0, with a narrower alpha plane: every row different.
NoisePicture noise_picture(int depth, int matrix) {
    NoisePicture n;
    // 1088 rows put the frame above the size at which rgba_stripe_count begins to split.
    const int    w = 1920, h = 1088, bytes = depth == 8 ? 1 : 2;
    // The seed comes from the arguments alone, so a failing combination gives the same bytes on
    // the next run.
    std::mt19937 gen(static_cast<uint32_t>(depth * 10 + matrix));
    auto         fill = [&](std::vector<uint8_t>& plane, size_t size) {
        plane.resize(size);
        for (auto& b : plane) {
            b = static_cast<uint8_t>(gen());
        }
        if (bytes == 2) {
            // Odd bytes are the high halves of the words. At depth 10 the mask is (1 << 2) - 1 =
            // 3, which keeps samples within 0 to 1023.
            for (size_t i = 1; i < size; i += 2) {
                plane[i] &= static_cast<uint8_t>((1 << (depth - 8)) - 1);
            }
        }
    };
    fill(n.y, static_cast<size_t>(w) * h * bytes);
    fill(n.u, static_cast<size_t>(w / 2) * (h / 2) * bytes);
    fill(n.v, static_cast<size_t>(w / 2) * (h / 2) * bytes);
    // Alpha stops at column 1000 and row 900. With 8 stripes of 136 rows, row 900 lies inside a
    // stripe (816 to 951), so that stripe has rows both with and without alpha.
    n.a.resize(static_cast<size_t>(1000) * 900);
    for (auto& b : n.a) {
        b = static_cast<uint8_t>(gen());
    }
    n.picture = YuvPicture{
        n.y.data(), n.u.data(), n.v.data(), w * bytes, (w / 2) * bytes, (w / 2) * bytes, w,    h,    1,  1,
        depth,      false,      false,      matrix,    false,           n.a.data(),      1000, 1000, 900};
    return n;
}

TEST(YuvToRgba, StripedOutputEqualsSingleThreaded) {
    for (int depth : {8, 10}) {
        for (int matrix : {kYuvMatrixBt709, kYuvMatrixIdentity}) {
            NoisePicture         n      = noise_picture(depth, matrix);
            // The 16 spare bytes per row are compared too. Both buffers start as zeros, so a write
            // there in just one of the runs would show.
            const int64_t        stride = 1920 * 4 + 16;
            std::vector<uint8_t> single(stride * 1088, 0);
            {
                // The reference run. No start hook is given because a count of 1 needs no further
                // thread. The braces end this override before the striped runs install theirs.
                ThreadingOverride one({[] { return 1; }, nullptr});
                picture_to_rgba(n.picture, single.data(), stride, 1920, 1088);
            }
            // 3 and 5 do not divide 1088 evenly, so their stripes differ in height, and 12 goes
            // past the limit of 8.
            for (int threads : {2, 3, 5, 8, 12}) {
                // Declared before the guard so that it is destroyed after it: the installed hook
                // holds a reference to this counter.
                std::atomic<int>     starts{0};
                ThreadingOverride    forced({[threads] { return threads; },
                                             [&starts](std::thread& t, std::function<void()> body) {
                                              ++starts;
                                              t = std::thread(std::move(body));
                                              return true;
                                          }});
                std::vector<uint8_t> striped(stride * 1088, 0);
                picture_to_rgba(n.picture, striped.data(), stride, 1920, 1088);
                EXPECT_EQ(striped, single)
                    << "depth " << depth << " matrix " << matrix << " threads " << threads;
                // The calling thread converts one stripe itself, so 5 threads mean 4 starts, and
                // 12, cut to 8, means 7.
                EXPECT_EQ(starts.load(), std::min(threads, 8) - 1);
            }
        }
    }
}

TEST(YuvToRgba, StripeWhoseThreadCannotStartIsStillConverted) {
    NoisePicture         n = noise_picture(8, kYuvMatrixBt601);
    std::vector<uint8_t> single(1920 * 4 * 1088, 0);
    {
        ThreadingOverride one({[] { return 1; }, nullptr});
        picture_to_rgba(n.picture, single.data(), 1920 * 4, 1920, 1088);
    }
    std::atomic<int>     calls{0};
    ThreadingOverride    refusing({[] { return 4; },
                                   [&calls](std::thread& t, std::function<void()> body) {
                                    // Every other start is refused, as when the system runs out of threads.
                                    if (calls++ % 2 == 0) {
                                        // Returns without touching t or running body, so the
                                        // converter has to see to this stripe's rows by other
                                        // means.
                                        return false;
                                    }
                                    t = std::thread(std::move(body));
                                    return true;
                                }});
    std::vector<uint8_t> out(1920 * 4 * 1088, 0);
    picture_to_rgba(n.picture, out.data(), 1920 * 4, 1920, 1088);
    // Four stripes ask for three starts: calls 0 and 2 are refused and call 1 gets its thread. The
    // first refusal must not stop the later attempts.
    EXPECT_EQ(calls.load(), 3);
    // The buffer began as zeros, so a stripe left out would differ from the reference.
    EXPECT_EQ(out, single);
}

}  // namespace

namespace {

// Every pixel of noise pictures, odd widths included, against the formula worked out one pixel at a time,
// for each chroma layout the decoders give (the common layouts take a faster path of their own).
TEST(YuvToRgba, EveryLayoutFollowsTheFormula) {
    struct Layout {
        int  xs, ys;
        bool interleaved, full;
        int  matrix;
    };
    const Layout  layouts[]  = {{1, 1, false, false, kYuvMatrixBt709},
                                {1, 0, false, true, kYuvMatrixBt601},
                                {0, 0, false, false, kYuvMatrixBt2020},
                                {1, 1, true, false, kYuvMatrixBt601}};
    // Factors scaled by 65536, indexed by matrix constant, then limited or full range. The four
    // columns are V in red, U in green, V in green and U in blue. There is no identity row, so an
    // identity layout would need a formula of its own here.
    const int32_t c[3][2][4] = {{{104597, 25675, 53279, 132201}, {91881, 22554, 46802, 116130}},
                                {{117489, 13975, 34925, 138438}, {103206, 12276, 30679, 121608}},
                                {{110013, 12276, 42626, 140363}, {96639, 10784, 37444, 123299}}};
    std::mt19937  gen(9);
    for (const Layout& l : layouts) {
        // Odd sizes make the chroma counts round up: 17 pixels at shift 1 need (17 + 1) >> 1 = 9
        // samples, and 5 rows need 3. The last column and row then have a chroma sample that
        // serves no second neighbour.
        const int w = 17, h = 5, cw = (w + (1 << l.xs) - 1) >> l.xs, ch = (h + (1 << l.ys) - 1) >> l.ys;
        // u has room for U V pairs. The planar layouts use just its first half.
        std::vector<uint8_t> y(w * h), u(cw * ch * 2), v(cw * ch);
        for (auto* plane : {&y, &u, &v}) {
            for (auto& b : *plane) {
                b = static_cast<uint8_t>(gen());
            }
        }
        const int64_t        cstride = l.interleaved ? 2 * cw : cw;
        const uint8_t*       up      = u.data();
        const uint8_t*       vp      = l.interleaved ? u.data() + 1 : v.data();
        YuvPicture           p{y.data(), up,   vp, w,     cstride,       cstride,  w,     h,
                     l.xs,     l.ys, 8,  false, l.interleaved, l.matrix, l.full};
        std::vector<uint8_t> out(w * h * 4);
        picture_to_rgba(p, out.data(), w * 4, w, h);
        const int32_t* k = c[l.matrix][l.full ? 1 : 0];
        for (int r = 0; r < h; ++r) {
            for (int x = 0; x < w; ++x) {
                // Pairs double the column offset. For x = 16 in the interleaved layout, (16 >> 1)
                // << 1 = 16, so U is byte 16 of the row and V, through vp, byte 17.
                const int64_t ci = (r >> l.ys) * cstride + ((x >> l.xs) << (l.interleaved ? 1 : 0));
                // Limited range takes off the black level of 16 first: (235 - 16) × 76309, rounded
                // and shifted, gives 255.
                const int32_t yy = l.full ? y[r * w + x] * 65536 : (y[r * w + x] - 16) * 76309;
                const int32_t uu = up[ci] - 128, vv = vp[ci] - 128;
                // Adding 32768, half of 65536, rounds to nearest. The clamp comes after the shift
                // because strong chroma can carry the sum below 0 or above 255.
                const int     want[3] = {std::clamp((yy + vv * k[0] + 32768) >> 16, 0, 255),
                                         std::clamp((yy - vv * k[2] - uu * k[1] + 32768) >> 16, 0, 255),
                                         std::clamp((yy + uu * k[3] + 32768) >> 16, 0, 255)};
                for (int i = 0; i < 3; ++i) {
                    ASSERT_EQ(out[(r * w + x) * 4 + i], want[i])
                        << "layout " << l.xs << l.ys << " at " << x << "," << r;
                }
                ASSERT_EQ(out[(r * w + x) * 4 + 3], 255);
            }
        }
    }
}

}  // namespace
