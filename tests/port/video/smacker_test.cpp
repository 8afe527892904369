// Smacker movies: our encoder's files decode pixel-exact and as ffmpeg decodes them, bad headers and trees
// are refused, and the frame clock follows the millisecond clock or the sound that the mixer plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/sound/port_dsound.h"
#include "port/video/port_smacker.h"
#include "tests/support/outside_tool.h"
#include "tests/support/peak_heap.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_smacker.h"

namespace {

// Movies are built in memory by the fixture encoder, opened through open_bytes and played by
// decode_all, whose pictures and palettes are then compared with what went into the encoder or
// with ffmpeg's output. Other tests go below the movie and feed hand-made bits straight to the
// tree, palette and sound decoders, where exact bit positions, limits and refusals can be checked.
// The closer lets a unique_ptr end a movie through smacker_close, also when an assertion leaves
// the test early.
struct MovieCloser {
    void operator()(SmackerMovie* m) const { smacker_close(m); }
};
using MoviePtr = std::unique_ptr<SmackerMovie, MovieCloser>;

// Several tests pass a temporary that is gone when the statement ends, so they hold only while an
// open movie needs nothing from the caller's bytes.
MoviePtr open_bytes(const std::vector<uint8_t>& bytes, uint32_t flags = 0) {
    return MoviePtr(smacker_open_memory(bytes.data(), bytes.size(), flags));
}

// Both lists have one entry for each decoded frame, in play order; a palette is 256 entries of
// three bytes.
struct Decoded {
    std::vector<std::vector<uint8_t>> pictures;  // width × reported height
    std::vector<std::vector<uint8_t>> palettes;
};

// One target serves the whole run, since a frame may draw only the blocks that changed and leave
// the rest from the frame before. Picture and palette are therefore copied after smacker_do_frame
// and before smacker_next_frame moves on. The count may exceed the movie's own frames, which is
// how the ring test plays past the end.
Decoded decode_all(SmackerMovie* m, uint32_t frames) {
    Decoded              d;
    const uint32_t       w = smacker_width(m), h = smacker_height(m);
    // Zeros at the start matter: the interlaced case expects the rows that are not drawn to be 0
    // still.
    std::vector<uint8_t> target(size_t{w} * h, 0);
    smacker_to_buffer(m, 0, 0, w, target.data());
    for (uint32_t f = 0; f < frames; ++f) {
        smacker_do_frame(m);
        d.pictures.push_back(target);
        d.palettes.emplace_back(smacker_palette(m), smacker_palette(m) + 768);
        smacker_next_frame(m);
    }
    return d;
}

// The file gets five frames but the movie reports four, as flag 1 marks the last as the ring
// frame. It repeats the picture of frame 0 and has no palette of its own, so a palette lost at the
// loop would show.
fixture::SmackerShape ring_shape() {
    fixture::SmackerShape s = fixture::demo_smacker_shape(32, 16, 4, false, 3);
    s.flags                 = 1;
    fixture::SmackerFrameShape ring;
    ring.pixels = s.frames[0].pixels;
    s.frames.push_back(ring);
    return s;
}

// Builds the picture expected from a movie whose reported height is twice its stored height: a 32
// by 16 input gives 32 rows, each source row followed by its copy, or by a row of zeros when
// `copy` is false.
std::vector<uint8_t> doubled(const std::vector<uint8_t>& pixels, uint32_t w, bool copy) {
    std::vector<uint8_t> out;
    for (size_t y = 0; y < pixels.size() / w; ++y) {
        out.insert(out.end(), pixels.begin() + static_cast<ptrdiff_t>(y * w),
                   pixels.begin() + static_cast<ptrdiff_t>((y + 1) * w));
        if (copy) {
            out.insert(out.end(), pixels.begin() + static_cast<ptrdiff_t>(y * w),
                       pixels.begin() + static_cast<ptrdiff_t>((y + 1) * w));
        } else {
            out.insert(out.end(), w, uint8_t{0});
        }
    }
    return out;
}

TEST(SmackerFile, OurEncodersMoviesDecodePixelExact) {
    struct Case {
        const char*           name;
        fixture::SmackerShape shape;
        uint32_t              open_flags;
        int                   rows;  // 0 plain, 1 doubled, 2 interlaced (odd rows stay 0)
    };
    fixture::SmackerShape plain = fixture::demo_smacker_shape(64, 48, 6, false, 1);
    fixture::SmackerShape dbl   = fixture::demo_smacker_shape(32, 16, 3, false, 2);
    dbl.flags                   = 4;
    fixture::SmackerShape il    = dbl;
    il.flags                    = 2;
    fixture::SmackerShape both  = dbl;
    both.flags                  = 6;  // both bits: neither applies
    // The last two cases show that open flags win over the header: 0x200000 doubles a file stored
    // plain, and 0x300000 plays a file marked as doubled without doubling.
    const Case cases[]          = {
                 {"every block kind", plain, 0, 0},       {"doubled rows", dbl, 0, 1},
                 {"interlaced rows", il, 0, 2},           {"both row bits", both, 0, 0},
                 {"doubling forced", plain, 0x200000, 1}, {"rows forced plain", dbl, 0x300000, 0},
    };
    for (const Case& c : cases) {
        MoviePtr m = open_bytes(fixture::write_smacker(c.shape), c.open_flags);
        ASSERT_NE(m, nullptr) << c.name;
        const uint32_t w = c.shape.width;
        EXPECT_EQ(smacker_height(m.get()), c.rows != 0 ? c.shape.height * 2 : c.shape.height) << c.name;
        const Decoded            d = decode_all(m.get(), static_cast<uint32_t>(c.shape.frames.size()));
        // Carries the palette forward as the decoder must: it starts black, and a frame without a
        // palette of its own keeps the last one.
        std::array<uint8_t, 768> palette{};
        for (size_t f = 0; f < c.shape.frames.size(); ++f) {
            const std::vector<uint8_t>& in   = c.shape.frames[f].pixels;
            const std::vector<uint8_t>  want = c.rows == 0 ? in : doubled(in, w, c.rows == 1);
            EXPECT_EQ(d.pictures[f], want) << c.name << " frame " << f;
            if (c.shape.frames[f].palette.has_value()) {
                palette = *c.shape.frames[f].palette;
            }
            EXPECT_EQ(d.palettes[f], std::vector<uint8_t>(palette.begin(), palette.end()))
                << c.name << " " << f;
        }
    }
}

TEST(SmackerFile, TheFrameAfterTheRingFrameIsFrameOneWithThePaletteKept) {
    fixture::SmackerShape s = ring_shape();
    MoviePtr              m = open_bytes(fixture::write_smacker(s));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(movie_frame_count(m.get()), 4u);
    // Seven frames of a movie of four run 0, 1, 2, 3, ring, 1, 2. The ring frame stands in for
    // frame 0, so frame 0 itself is not decoded a second time.
    const Decoded d = decode_all(m.get(), 7);
    for (uint32_t f = 0; f < 4; ++f) {
        EXPECT_EQ(d.pictures[f], s.frames[f].pixels) << f;
    }
    EXPECT_EQ(d.pictures[4], s.frames[0].pixels) << "the ring frame";
    EXPECT_EQ(d.pictures[5], s.frames[1].pixels) << "then frame 1";
    EXPECT_EQ(d.pictures[6], s.frames[2].pixels);
    EXPECT_EQ(d.palettes[5], d.palettes[4]) << "no return to black after the ring frame";
}

// ffmpeg's Smacker reader decodes the same movies to the same colours and samples.
TEST(SmackerFile, FfmpegDecodesOurFilesToOurFramesAndSound) {
    if (!plat::file_exists("/usr/bin/ffmpeg")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("ffmpeg is missing");
    }
    fixture::SmackerShape      shape = fixture::demo_smacker_shape(64, 48, 8, true, 5);
    const std::vector<uint8_t> bytes = fixture::write_smacker(shape);
    test_support::TempFolder   tmp;
    const std::string          path = tmp / "bars.smk";
    ASSERT_TRUE(plat::write_file_atomic(path, bytes.data(), bytes.size()));
    const std::vector<uint8_t> rgb =
        test_support::command_output("ffmpeg -hide_banner -loglevel error -nostdin -i '" + path +
                                     "' -map 0:v -f rawvideo -pix_fmt rgb24 -");
    MoviePtr m = open_bytes(bytes);
    ASSERT_NE(m, nullptr);
    const Decoded        d = decode_all(m.get(), 8);
    std::vector<uint8_t> ours;
    for (size_t f = 0; f < 8; ++f) {
        for (uint8_t index : d.pictures[f]) {
            // Our pictures hold palette indices while ffmpeg writes rgb24, so each index is looked
            // up in the palette of its own frame. The eight frames come to 8 * 64 * 48 * 3 =
            // 73,728 bytes.
            ours.insert(ours.end(), d.palettes[f].begin() + index * 3, d.palettes[f].begin() + index * 3 + 3);
        }
    }
    ASSERT_EQ(rgb.size(), ours.size());
    EXPECT_TRUE(rgb == ours) << "the rgb24 frames differ";

    const std::vector<uint8_t> pcm = test_support::command_output(
        "ffmpeg -hide_banner -loglevel error -nostdin -i '" + path + "' -map 0:a -f s16le -");
    // The samples are compared with those given to the encoder, so this half checks the written
    // file and not our own sound decoder.
    std::vector<uint8_t> sent;
    for (const fixture::SmackerFrameShape& f : shape.frames) {
        sent.insert(sent.end(), f.sound[0].begin(), f.sound[0].end());
    }
    ASSERT_EQ(pcm.size(), sent.size());
    EXPECT_TRUE(pcm == sent) << "the samples differ";
}

// Overwrites four bytes in place, lowest byte first, and needs `at + 4` to lie within the vector.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

TEST(SmackerFile, BadHeadersDoNotOpen) {
    const std::vector<uint8_t> good =
        fixture::write_smacker(fixture::demo_smacker_shape(16, 16, 2, false, 1));
    // The unchanged file must open first; otherwise the refusals below would not show that the one
    // altered field caused them.
    ASSERT_NE(open_bytes(good), nullptr);
    struct Case {
        const char* name;
        size_t      at;
        uint32_t    value;
    };
    // The upper limits are tried at one past 4096, 1,048,576 and 67,108,864. The 60,000 is below
    // the last of these but more than this tiny file holds, so it tests the check against the
    // file's length.
    const Case cases[] = {
        {"signature", 0, 0x344B4D53},
        {"width 0", 4, 0},
        {"width 4097", 4, 4097},
        {"height 0", 8, 0},
        {"height 4097", 8, 4097},
        {"no frames", 12, 0},
        {"too many frames", 12, 1048577},
        {"tree data too big", 52, 67108865},
        {"tree data past the file", 52, 60000},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        put32(bad, c.at, c.value);
        EXPECT_EQ(open_bytes(bad), nullptr) << c.name;
    }
    // The header takes 104 bytes, so 103 is one short of it. At 110 the header is whole, but the
    // table of two 4-byte frame sizes that follows ends at 112 and is cut.
    for (size_t cut : {size_t{0}, size_t{50}, size_t{103}, size_t{110}}) {
        const std::vector<uint8_t> bad(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut));
        EXPECT_EQ(open_bytes(bad), nullptr) << "cut at " << cut;
    }
}

// Bits for a tree, lowest bit first.
struct Bits {
    std::vector<uint8_t> bytes;
    // Counts the bits written so far, not the bytes; a new zero byte is added whenever it reaches
    // a multiple of 8.
    uint64_t             n = 0;
    // Values go in lowest bit first, so put(5, 3) on an empty stream writes 1, 0, 1 and leaves the
    // byte 0x05. A tree code has to be written bit by bit in the order it is read: code 10 is
    // put(1, 1), then put(0, 1).
    void                 put(uint32_t v, int count) {
                        for (int i = 0; i < count; ++i, ++n) {
                            if (n % 8 == 0) {
                                bytes.push_back(0);
            }
                            bytes.back() |= static_cast<uint8_t>(((v >> i) & 1) << (n % 8));
        }
    }
};

TEST(SmackerFile, TreesAreCappedAndAnAbsentWordTreeReadsNoBits) {
    // A complete byte tree of 512 leaves (depth 9) is refused at leaf 257; one of 256 (depth 8) is fine.
    auto complete = [](int levels) {
        Bits                     b;
        // Writes the tree depth first: a 1 bit for an inner node followed by its two branches, a 0
        // bit and an 8-bit value for a leaf. It is a std::function because a plain lambda cannot
        // call itself by name.
        std::function<void(int)> node = [&](int depth) {
            b.put(depth < levels ? 1 : 0, 1);
            if (depth < levels) {
                node(depth + 1);
                node(depth + 1);
            } else {
                b.put(7, 8);
            }
        };
        node(0);
        return b;
    };
    const Bits  full = complete(9), fine = complete(8);
    SmackerTree big, ok;
    SmackerBits b1(full.bytes.data(), full.bytes.size());
    EXPECT_FALSE(smacker_build_byte_tree(big, b1, 0));
    SmackerBits b2(fine.bytes.data(), fine.bytes.size());
    EXPECT_TRUE(smacker_build_byte_tree(ok, b2, 0));
    EXPECT_EQ(ok.leaves, 256u);

    Bits absent;
    absent.put(0, 1);
    // These 16 set bits lie after the "absent" bit, so the stream still has data to take, and a
    // decode that read any of it would move the position checked below.
    absent.put(0xFFFF, 16);
    SmackerTree w;
    SmackerBits b3(absent.bytes.data(), absent.bytes.size());
    ASSERT_TRUE(smacker_build_trees(w, b3));
    const uint64_t at = b3.position;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(smacker_word_tree_decode(w, b3), 0u);
    }
    EXPECT_EQ(b3.position, at) << "no bits read";
}

TEST(SmackerFile, TheRecentValueCacheRepeatsValues) {
    // A word tree written by hand: leaves 5 (code 0), 9 (code 10) and 1 (code 11), 1 being the first escape
    // value and so the first cache leaf; the other two cache leaves are appended.
    Bits t;
    t.put(1, 1);               // present
    t.put(1, 1);               // low tree
    t.put(1, 1);               // inner
    t.put(0, 1), t.put(5, 8);  // leaf 5 (code 0)
    t.put(1, 1);               // inner
    t.put(0, 1), t.put(9, 8);  // leaf 9 (code 10)
    t.put(0, 1), t.put(1, 8);  // leaf 1 (code 11)
    // Closes the low tree; the next bit says that the high tree is present.
    t.put(0, 1);
    t.put(1, 1);
    // With a single leaf the high tree uses no bits, so each leaf of the word tree below holds
    // only a low code.
    t.put(0, 1), t.put(0, 8);  // high tree: one leaf 0
    t.put(0, 1);
    t.put(1, 16), t.put(0x7777, 16), t.put(0x7778, 16);  // escape values: only 1 is a leaf
    t.put(1, 1);                                         // root
    t.put(0, 1), t.put(0, 1);                            // leaf: low code "0" → 5
    t.put(1, 1);
    t.put(0, 1), t.put(1, 1), t.put(0, 1);  // leaf: low code "10" → 9
    t.put(0, 1), t.put(1, 1), t.put(1, 1);  // leaf: low code "11" → 1: the first cache leaf
    t.put(0, 1);
    SmackerTree tree;
    SmackerBits bits(t.bytes.data(), t.bytes.size());
    ASSERT_TRUE(smacker_build_trees(tree, bits));
    // Slot 0 is the leaf found in the tree and slot 2 one that had to be appended; both must end
    // with a usable index.
    ASSERT_GE(tree.escape[0], 0);
    ASSERT_GE(tree.escape[2], 0);
    // Values: 5 (0), 9 (10), cache leaf 0 (11): the last value, 9; then 5, cache leaf 0 again: 5.
    Bits v;
    // The five codes fill exactly one byte: 0, 10, 11, 0, 11. Reading 11 gives the value decoded
    // last, so the third read repeats the 9 and the fifth repeats the 5.
    v.put(0, 1);
    v.put(1, 1), v.put(0, 1);
    v.put(1, 1), v.put(1, 1);
    v.put(0, 1);
    v.put(1, 1), v.put(1, 1);
    SmackerBits           in(v.bytes.data(), v.bytes.size());
    std::vector<uint32_t> got;
    for (int i = 0; i < 5; ++i) {
        got.push_back(smacker_word_tree_decode(tree, in));
    }
    EXPECT_EQ(got, (std::vector<uint32_t>{5, 9, 9, 5, 5}));
    smacker_reset_escapes(tree);
    // One byte is the whole stream, and bits 3 and 4 of it are the first 11 code. Before the reset
    // that code gave 9; an emptied cache gives 0.
    SmackerBits again(v.bytes.data() + 0, 1);
    again.position = 3;  // "11": the cache leaf after the reset
    EXPECT_EQ(smacker_word_tree_decode(tree, again), 0u);
}

TEST(SmackerFile, PaletteCommands) {
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) {
        // Entry e starts as (e, e, e), so a copied entry shows where it came from and an untouched
        // one still holds its own number.
        palette[i] = static_cast<uint8_t>(i / 3);
    }
    // Copy 10 entries from old entry 250 to entry 0: only 6 exist; then colour (63, 0, 32) at entry 6.
    const uint8_t copy[] = {2, 0x40 | 9, 250, 63, 0, 32, 0xFF, 0xFF};
    smacker_apply_palette(palette, copy, sizeof copy);
    for (int e = 0; e < 6; ++e) {
        EXPECT_EQ(palette[e * 3], 250 + e) << e;
    }
    EXPECT_EQ(palette[18], 255);
    EXPECT_EQ(palette[19], 0);
    // A 6-bit colour v widens to 4 * v + v / 16, which takes 63 to 255 and 32 to 130.
    EXPECT_EQ(palette[20], 4 * 32 + 2);
    EXPECT_EQ(palette[21], 7) << "entry 7 kept";
    // A chunk longer than the frame changes nothing.
    uint8_t before[768];
    std::memcpy(before, palette, 768);
    // The length byte claims 3 * 4 = 12 bytes where only 4 are given.
    const uint8_t too_long[] = {3, 1, 2, 3};
    smacker_apply_palette(palette, too_long, sizeof too_long);
    EXPECT_EQ(std::memcmp(before, palette, 768), 0);
}

TEST(SmackerFile, FrameRatesAndSoundChunks) {
    struct Rate {
        int32_t  rate;
        uint64_t duration;
    };
    // Durations are in hundredths of a millisecond. A positive rate counts milliseconds and is
    // multiplied by 100, so 40 gives 4000; a negative one is already in hundredths and only loses
    // its sign. The two extremes need 64-bit arithmetic: INT32_MIN has no positive 32-bit
    // counterpart, and INT32_MAX * 100 does not fit in 32 bits.
    for (const Rate r : {Rate{-1000, 1000}, Rate{40, 4000}, Rate{0, 0}, Rate{INT32_MIN, 2147483648ull},
                         Rate{INT32_MAX, 214748364700ull}}) {
        fixture::SmackerShape s = fixture::demo_smacker_shape(16, 16, 1, false, 1);
        s.frame_rate            = r.rate;
        MoviePtr m              = open_bytes(fixture::write_smacker(s));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(movie_frame_duration(m.get()), r.duration) << r.rate;
    }
}

TEST(SmackerFile, SoundChunksGiveBackTheirSamples) {
    struct Layout {
        bool stereo, sixteen;
    };
    for (const Layout l :
         {Layout{false, false}, Layout{true, false}, Layout{false, true}, Layout{true, true}}) {
        const fixture::SmackerTrackShape track{11025, l.stereo, l.sixteen, true};
        std::vector<uint8_t>             pcm;
        // 600 bytes divide evenly by 1, 2 and 4, so each of the four layouts gets whole samples.
        for (int i = 0; i < 600; ++i) {
            pcm.push_back(static_cast<uint8_t>(i * 7 + (i % 13) * 31));
        }
        std::vector<uint8_t> chunk = fixture::smacker_sound_chunk(track, pcm);
        std::vector<uint8_t> out;
        ASSERT_EQ(smacker_unpack_sound(chunk.data(), chunk.size(), out), pcm.size());
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), out.begin())) << l.stereo << l.sixteen;

        // A chunk that claims fewer bytes than its starting values writes only the whole samples that fit.
        put32(chunk, 0, 3);
        std::vector<uint8_t> small;
        EXPECT_EQ(smacker_unpack_sound(chunk.data(), chunk.size(), small), l.sixteen ? 2u : 3u);
        // Past the cap, or without the data bit, a chunk gives nothing.
        put32(chunk, 0, kSmackerMaxSoundBytes + 1);
        EXPECT_EQ(smacker_unpack_sound(chunk.data(), chunk.size(), small), 0u);
        // The true length goes back first, so that the refusal comes from the cleared data bit
        // alone, the lowest bit of the fifth byte.
        put32(chunk, 0, 600);
        chunk[4] &= 0xFE;
        EXPECT_EQ(smacker_unpack_sound(chunk.data(), chunk.size(), small), 0u);
        // Three bytes cannot even hold the length field.
        EXPECT_EQ(smacker_unpack_sound(chunk.data(), 3, small), 0u);
    }
}

// A compressed 8-bit mono sound chunk made by hand: its claimed length, one byte tree of `depth` levels
// (every leaf at that depth, so each sample reads exactly `depth` bits), a starting value, then `payload`
// bytes of sample bits.
std::vector<uint8_t> crafted_sound_chunk(uint32_t claim, int depth, size_t payload) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(claim), static_cast<uint8_t>(claim >> 8),
                                  static_cast<uint8_t>(claim >> 16), static_cast<uint8_t>(claim >> 24)};
    // Bits are counted from the byte after the length, so the first put opens a fresh fifth byte.
    uint64_t             count = 0;
    auto                 put   = [&](uint32_t value, int n) {
        for (int i = 0; i < n; ++i, ++count) {
            if (count % 8 == 0) {
                bytes.push_back(0);
            }
            bytes.back() |= static_cast<uint8_t>(((value >> i) & 1) << (count % 8));
        }
    };
    // At depth 1 this writes one inner node and two leaves of 9 bits, 19 bits in all; at depth 0
    // it writes a lone leaf and no inner node.
    std::function<void(int)> node = [&](int level) {
        if (level == depth) {
            put(0, 1);
            put(static_cast<uint32_t>(level * 3 + 1), 8);
            return;
        }
        put(1, 1);
        node(level + 1);
        node(level + 1);
    };
    put(1, 1);  // data present
    put(0, 2);  // mono, 8-bit
    put(0, 1);
    node(0);
    put(0, 1);
    put(0x80, 8);  // the starting value
    bytes.resize(bytes.size() + payload, 0x5A);
    return bytes;
}

TEST(SmackerFile, ASoundChunkDecodesNoMoreThanItsBitsHoldAndStopsWhenTheyRunOut) {
    struct Case {
        const char*          what;
        std::vector<uint8_t> chunk;
        uint32_t             made;  // 0: refused
    };
    // The starting value is the first output byte, which is the 1 in claims such as 1 + 8 * 100:
    // 100 payload bytes hold 800 one-bit samples but only 400 of two bits. When the bits run out
    // early the result is 0, not the part already decoded.
    const Case cases[] = {
        // 64 MiB less a byte from 622 bytes: about 4,900 samples' worth of bits.
        {"622 bytes claiming 64 MiB", crafted_sound_chunk(kSmackerMaxSoundBytes - 1, 1, 614), 0},
        // A single leaf reads no bits, so only the cap stands between this claim and 64 MiB of work.
        {"a claim of the cap itself", crafted_sound_chunk(kSmackerMaxSoundBytes, 0, 0), 0},
        // The bound counts one bit a sample; these take two, so the bits end halfway.
        {"bits that end halfway", crafted_sound_chunk(1 + 8 * 100, 2, 100), 0},
        {"a claim its bits pay for", crafted_sound_chunk(1 + 8 * 100, 1, 100), 1 + 8 * 100},
        {"a claim its bits pay for, two bits a sample", crafted_sound_chunk(1 + 4 * 100, 2, 100),
         1 + 4 * 100},
    };
    // With depth 1 the bits before the payload come to 32, so the size is 4 + 4 + 614. This keeps
    // the case's name true if the builder changes.
    ASSERT_EQ(cases[0].chunk.size(), 622u);
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        uint32_t             made = 0;
        int64_t              peak = 0;
        {
            // The inner block limits the measurement to the unpacking itself, and the peak is read
            // before the meter goes out of scope.
            test_support::PeakHeap heap;
            made = smacker_unpack_sound(c.chunk.data(), c.chunk.size(), out);
            peak = heap.peak_bytes();
        }
        EXPECT_EQ(made, c.made) << c.what;
        if (c.made == 0) {
            // No room was made for the claim: the work stayed within the chunk's own size.
            EXPECT_LE(out.size(), 8u * c.chunk.size()) << c.what;
            test_support::expect_peak_below(peak, int64_t{1} << 20, c.what);
        }
    }
}

// Changed rectangles come from the 16-block groups that a frame drew.
TEST(SmackerFile, ChangedRectanglesFollowTheDrawnGroups) {
    auto movie = [](std::vector<std::pair<uint32_t, uint32_t>> blocks, uint32_t flags) {
        fixture::SmackerShape s;
        s.width  = 256;
        s.height = 32;
        s.flags  = flags;
        fixture::SmackerFrameShape f0;
        f0.pixels.assign(256 * 32, 1);
        f0.palette = fixture::smacker_test_palette(1);
        fixture::SmackerFrameShape f1;
        f1.pixels = f0.pixels;
        for (auto [bx, by] : blocks) {
            // One changed pixel is enough to make its 4 by 4 block differ. Block (21, 1) gets it
            // at x = 21 * 4 + 2 = 86, y = 1 * 4 + 1 = 5.
            f1.pixels[(by * 4 + 1) * 256 + bx * 4 + 2] = 9;
        }
        s.frames = {f0, f1};
        return fixture::write_smacker(s);
    };
    struct Case {
        const char*                                name;
        std::vector<std::pair<uint32_t, uint32_t>> blocks;
        uint32_t                                   flags;
        uint32_t                                   target_x;
        int                                        mode;
        std::vector<uint32_t>                      rects;
    };
    // Rectangles are x, y, width, height. Block 21 lies in the group of blocks 16 to 31, so x runs
    // from 64 to 128 although one block changed. Drawn at x offset 3, that span is 67 to 131 and
    // widens to multiples of 8, 64 to 136, hence 72. In mode 1 the groups at 64 and 192 join into
    // one box of width 192, from y = 4 to 28.
    const Case cases[] = {
        {"one block", {{21, 1}}, 0, 0, 0, {64, 4, 64, 4}},
        {"aligned and widened", {{21, 1}}, 0, 3, 0, {64, 4, 72, 4}},
        {"apart", {{21, 1}, {21, 6}}, 0, 0, 0, {64, 4, 64, 4, 64, 24, 64, 4}},
        {"stacked", {{21, 1}, {21, 2}}, 0, 0, 0, {64, 4, 64, 8}},
        {"all in one", {{21, 1}, {50, 6}}, 0, 0, 1, {64, 4, 192, 24}},
        {"none asked", {{21, 1}}, 0, 0, 2, {}},
        {"doubled rows", {{21, 1}}, 4, 0, 0, {64, 8, 64, 8}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = movie(c.blocks, c.flags);
        MoviePtr                   m     = open_bytes(bytes);
        ASSERT_NE(m, nullptr) << c.name;
        // Rows are 300 bytes apart, which leaves room for the 256-pixel picture even when it is
        // shifted by 3.
        std::vector<uint8_t> target(size_t{300} * smacker_height(m.get()), 0);
        smacker_to_buffer(m.get(), c.target_x, 0, 300, target.data());
        smacker_do_frame(m.get());
        uint32_t r[4];
        // The first frame draws the whole picture; its rectangles are taken and dropped so that
        // `got` holds those of the second frame alone.
        while (smacker_next_rect(m.get(), 0, r)) {
        }
        smacker_next_frame(m.get());
        smacker_do_frame(m.get());
        std::vector<uint32_t> got;
        while (smacker_next_rect(m.get(), c.mode, r)) {
            got.insert(got.end(), r, r + 4);
        }
        EXPECT_EQ(got, c.rects) << c.name;
    }
}

}  // namespace
