// Feeds arbitrary bytes to every reader of the HD art. The input is a selector byte, then the files the
// reader asks for, in the order it asks: each a 16-bit little-endian length and that many bytes (the last
// one takes what is left). Whatever a reader answers must hold together: block bytes match the sides, the
// atlas holds its frames, the star field's index lies inside itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "port/hd/port_hd_anim.h"
#include "port/hd/port_hd_art.h"
#include "port/hd/port_hd_texture.h"

namespace {

// A texture of kind none passes whatever else it holds, so a reader that gave up can be checked
// like one that succeeded. Any other kind must carry exactly the bytes hd_blocks_size gives for
// its sides, neither fewer nor more.
void check_texture(const PortHdTexture& t) {
    if (t.kind != kHdTextureNone && t.blocks.size() != hd_blocks_size(t.kind, t.width, t.height)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without this, data[0] below would be read from an empty input.
    if (size == 0) {
        return 0;
    }
    std::vector<PortHdFile> files;
    // Offset 0 is the selector. Each pass consumes at least one byte, so the walk ends. After the
    // selector, 03 00 AA BB CC 05 gives a file of three bytes and then a file of the single byte
    // 05.
    for (size_t at = 1; at < size;) {
        size_t length = size - at;
        // A lone last byte cannot hold a length, so it becomes a file itself. A longer length is
        // cut to the bytes that remain, and a length of zero still makes an empty file that takes
        // its turn.
        if (length >= 2) {
            length = std::min<size_t>(size_t(data[at]) | size_t(data[at + 1]) << 8, size - at - 2);
            at += 2;
        }
        files.push_back(hd_file_from_bytes(data + at, length));
        at += length;
    }
    size_t       asked = 0;
    PortHdSource source;
    // The name asked for is ignored, so the order of the loads alone decides which bytes a reader
    // gets. Once the files run out, each further load gets an empty PortHdFile.
    source.load = [&](const std::string&) { return asked < files.size() ? files[asked++] : PortHdFile{}; };
    source.log  = [](const std::string& line) {
        if (line.empty()) {
            std::abort();
        }
    };
    // The readers' real limit: terrain is 4,096 texels wide and more, and what they make room for is
    // bounded by the frames and texels the input itself holds.
    source.largest_side = kHdLargestSide;

    // The low three bits pick the reader, the next four the index and the top bit the scale: 0x9C
    // gives reader 4, index 3, scale 4.
    const int     reader = data[0] & 7;
    const int32_t scale  = (data[0] & 0x80) != 0 ? 4 : 2;
    const int32_t index  = (data[0] >> 3) & 15;
    switch (reader) {
        case 0: {
            PortHdTexture texture;
            if (!files.empty()) {
                read_dds(files[0].data, files[0].size, &texture, source.largest_side);
                check_texture(texture);
                // Asked even when the decoding failed or the picture is smaller than the point,
                // which reaches (15, 7) at most.
                hd_texture_opaque_at(texture, index, index / 2);
            }
            break;
        }
        case 1: {
            PortHdTexture         atlas;
            std::vector<uint32_t> sizes(64);
            int32_t               cell = 0;
            const int32_t count = read_dds_grp(source, "x", index & 1 ? 0 : 32, 8, 64, &atlas, &sizes, &cell);
            check_texture(atlas);
            // Eight times the height must cover all cells: 20 frames with a cell of 32 need a
            // height of at least 80. The products are 64-bit so that large values cannot wrap.
            if (count > 0 && uint64_t(atlas.height) * 8 < uint64_t(count) * cell) {
                std::abort();
            }
            break;
        }
        case 2: {
            PortHdBorrowTable table;
            // The reader's answer is not looked at: the table must hold valid image numbers after
            // a failed read too.
            read_main_sd_anim(source, &table);
            for (int i = 0; i < kHdImages; ++i) {
                if (table[i] >= kHdImages || hd_art_id(table, i) >= kHdImages) {
                    std::abort();
                }
            }
            break;
        }
        case 3: {
            // Each image stands for itself here, so index reaches the reader without being
            // redirected.
            PortHdBorrowTable table;
            for (int i = 0; i < kHdImages; ++i) {
                table[i] = static_cast<uint16_t>(i);
            }
            auto anim = read_hd_anim(source, table, index, scale);
            if (anim) {
                for (const PortHdTexture& layer : anim->layers) {
                    check_texture(layer);
                }
                // A null result is fine, but art that is returned must have a diffuse layer and at
                // least one frame.
                if (anim->layers[kHdLayerDiffuse].kind == kHdTextureNone || anim->frames.empty()) {
                    std::abort();
                }
            }
            break;
        }
        case 4: {
            auto art = read_hd_tileset(source, index % kHdTilesets, scale);
            if (art) {
                check_texture(art->terrain);
                check_texture(art->creep_edges);
                check_texture(art->water_masks);
                check_texture(art->water_normals[0]);
                check_texture(art->water_normals[1]);
                const PortHdStarField& field = art->star_field;
                check_texture(field.stars);
                if (field.layers != 0) {
                    const uint64_t cells = uint64_t(field.grid_columns) * uint64_t(field.grid_rows);
                    // The index holds offsets first, then star numbers, then three words per star
                    // from star_words_start on: 130 words with a start of 100 make 10 stars.
                    const uint64_t stars = (field.index.size() - size_t(field.star_words_start)) / 3;
                    for (uint64_t k = 0; k < kHdStarLayers * (cells + 1); ++k) {
                        // An offset equal to star_words_start is allowed, since a list may end
                        // just where the star words begin.
                        if (field.index[k] > size_t(field.star_words_start)) {
                            std::abort();
                        }
                    }
                    // These words number the stars, so with 10 stars the largest allowed is 9.
                    for (size_t k = kHdStarLayers * (cells + 1); k < size_t(field.star_words_start); ++k) {
                        if (field.index[k] >= stars) {
                            std::abort();
                        }
                    }
                }
                for (int32_t mask : art->water_map) {
                    if (mask < 0 || mask > 0x10000) {
                        std::abort();
                    }
                }
            }
            break;
        }
        // Selectors 5 to 7 all land here. Both readers draw on the same source, so the second gets
        // the files the first left.
        default: {
            auto console = read_hd_console(source, index % kHdConsoles, scale);
            if (console) {
                for (int32_t i = 0; i < console->piece_count; ++i) {
                    check_texture(console->pieces[i].texture);
                }
            }
            auto contents = read_hd_console_contents(source, index % kHdContentKinds, scale);
            if (contents) {
                check_texture(contents->atlas);
                for (const PortHdTexture& frame : contents->wireframes) {
                    check_texture(frame);
                }
            }
            break;
        }
    }
    return 0;
}
