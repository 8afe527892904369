// The race consoles and the console contents: command icons and buttons, wireframes, the "pbrempt" and
// "pbrfull" pieces, the game icons.
#include <cstdio>

#include "port/hd/port_hd_art.h"
#include "port/hd/port_hd_bytes.h"

// Indexed by console number here; the console contents use the first three through kind - 1
// (command buttons) and kind - 5 (the two bar pieces), so reordering the names changes all three
// lookups.
const char* const kHdConsoleFolders[kHdConsoles] = {"skor", "velkar", "aurelic", "neutral"};

namespace {

constexpr int32_t kNeutralConsole = 3;
constexpr int32_t kWireframes     = 4;

struct PieceName {
    const char* name;
    int32_t     x_offset;  // in classic pixels x 2
};

const PieceName kNeutralPieces[] = {{"console", -213}};
const PieceName kRacePieces[]    = {{"console_left", -213}, {"console_right", 350}, {"console_center", 283}};

// One console piece, read as a DDS; false when it is missing or refused.
bool read_console_piece(const PortHdSource& source, int32_t scale, const char* folder, const char* piece,
                        const char* extension, PortHdTexture* texture) {
    char name[128];
    std::snprintf(name, sizeof name, "game/consoles/%s/%s.%s", folder, piece, extension);
    const PortHdFile file = source.load(hd_scale_name(scale, name));
    return file.found() && read_dds(file.data, file.size, texture, source.largest_side);
}

// The shape of one frame atlas: square cells of `cell` times the scale, `per_row` of them side by
// side, and at most `most` frames.
struct AtlasKind {
    const char* format;  // may take a race folder
    int32_t     cell;    // x scale
    int32_t     per_row;
    int32_t     most;
};

}  // namespace

std::unique_ptr<PortHdConsoleArt> read_hd_console(const PortHdSource& source, int32_t console,
                                                  int32_t scale) {
    if (console < 0 || console >= kHdConsoles) {
        return nullptr;
    }
    const PieceName* pieces = console == kNeutralConsole ? kNeutralPieces : kRacePieces;
    // The counts repeat the lengths of the two piece tables above and must change with them.
    const int32_t    count  = console == kNeutralConsole ? 1 : 3;
    auto             art    = std::make_unique<PortHdConsoleArt>();
    art->console            = console;
    art->piece_count        = count;
    for (int32_t i = 0; i < count; ++i) {
        // One piece that is missing or refused gives up the whole console, so a caller gets either
        // a complete set or null.
        if (!read_console_piece(source, scale, kHdConsoleFolders[console], pieces[i].name, "DDS",
                                &art->pieces[i].texture)) {
            return nullptr;
        }
        // The product is halved last, so the half pixels survive: at scale 4, -213 gives -426 and
        // 283 gives 566. At scale 1 the division drops the fraction toward zero and -213 gives
        // -106.
        art->pieces[i].x_offset = pieces[i].x_offset * scale / 2;
    }
    hd_logf(source, "hd: console %d, %d pieces", console, count);
    return art;
}

// Kind 0 is the command icons, 1 to 3 the command buttons by race, 4 the wireframes, 5 to 7 the
// bar pieces by race and 8 the game icons. Each branch reports failure by leaving frame_count at
// 0.
std::unique_ptr<PortHdConsoleContents> read_hd_console_contents(const PortHdSource& source, int32_t kind,
                                                                int32_t scale) {
    if (kind < 0 || kind >= kHdContentKinds) {
        return nullptr;
    }
    auto contents  = std::make_unique<PortHdConsoleContents>();
    contents->kind = kind;
    if (kind == kWireframes) {
        const PortHdFile file  = source.load(hd_scale_name(scale, "unit/wirefram/wirefram.dds.grp"));
        // The frame count is the 16-bit word at byte 4; the size test keeps that read inside the
        // file and turns a missing or tiny file into 0 frames.
        const int32_t    count = file.size < 8 ? 0 : int32_t(hd_read16(file.data + 4));
        contents->wireframes.resize(size_t(count));
        contents->frame_count = count;
        hd_walk_frames(file, count, [&](int32_t i, const uint8_t* dds, size_t size) {
            if (dds != nullptr) {
                // The result is not looked at: a frame that is absent or refused keeps its place
                // in the list, so frame_count counts places and not readable pictures.
                read_dds(dds, size, &contents->wireframes[i], source.largest_side);
            }
            return true;
        });
    } else if (kind >= 5 && kind <= 7) {
        const char*   folder = kHdConsoleFolders[kind - 5];
        PortHdTexture empty;
        PortHdTexture full;
        // Both pieces must agree in format and size, because their blocks are about to be joined
        // into one texture with one header.
        if (read_console_piece(source, scale, folder, "pbrempt", "dds", &empty) &&
            read_console_piece(source, scale, folder, "pbrfull", "dds", &full) && empty.kind == full.kind &&
            empty.width == full.width && empty.height == full.height) {
            // Block-compressed textures are stored in rows of 4x4 blocks, so the cell is the
            // height rounded up to a multiple of 4: 45 gives 48, and the atlas is 96 high.
            // frame_sizes keeps the real height of 45, in the high half of the word above the
            // width.
            contents->cell          = (empty.height + 3) / 4 * 4;
            contents->cells_per_row = 1;
            const uint32_t size     = uint32_t(empty.width) | uint32_t(empty.height) << 16;
            contents->frame_sizes   = {size, size};
            contents->atlas.kind    = empty.kind;
            contents->atlas.width   = empty.width;
            contents->atlas.height  = 2 * contents->cell;
            // Frame 0 is the empty piece and frame 1 the full one. With equal widths and one cell
            // per row, appending the blocks places the second piece directly below the first.
            contents->atlas.blocks  = std::move(empty.blocks);
            contents->atlas.blocks.insert(contents->atlas.blocks.end(), full.blocks.begin(),
                                          full.blocks.end());
            contents->frame_count = 2;
        }
    } else {
        static const AtlasKind kIcons   = {"unit/cmdicons/cmdicons.dds.grp", 32, 20, 512};
        static const AtlasKind kButtons = {"game/consoles/%s/cmdbtns.dds.grp", 72, 8, 64};
        static const AtlasKind kGame    = {"game/icons.dds.grp", 56, 4, 16};
        const AtlasKind&       atlas    = kind == 0 ? kIcons : kind == 8 ? kGame : kButtons;
        char                   name[128];
        // The formats without a folder ignore the extra argument, so one call serves all three
        // atlases.
        std::snprintf(name, sizeof name, atlas.format,
                      kind >= 1 && kind <= 3 ? kHdConsoleFolders[kind - 1] : "");
        contents->frame_sizes.assign(size_t(atlas.most), 0);
        contents->cell          = atlas.cell * scale;
        contents->cells_per_row = atlas.per_row;
        // The cell goes in as a size and again by address, so it must be read from the contents
        // after this call and not worked out from the table.
        contents->frame_count =
            read_dds_grp(source, hd_scale_name(scale, name), contents->cell, atlas.per_row, atlas.most,
                         &contents->atlas, &contents->frame_sizes, &contents->cell);
    }
    if (contents->frame_count == 0) {
        return nullptr;
    }
    hd_logf(source, "hd: console contents %d, %d frames", kind, contents->frame_count);
    return contents;
}
