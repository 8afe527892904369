/*
 * Builds, for each sight range, a filled circle of tiles as an array of linked nodes. All shapes
 * share one scratch grid, on which the circle is first marked and then walked in square rings from
 * the centre, so that a node's parents exist before it does. The tile offsets depend on the map's
 * width, so another width needs the shapes built again. Building overwrites the node pointers, so
 * shapes that still hold nodes go through free_sight_shapes first.
 */
#include "world/sight_shapes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "port/base/port_alloc.h"

SightShape sight_shapes[kSightShapeCount] = {};

namespace {

constexpr const char* kShapeTag = "los";

int sign_of(int v) {
    return (v > 0) - (v < 0);
}

// `marked` says that the tile belongs to the shape; `node` stays null until the ring walk has
// placed it.
struct ScratchCell {
    bool       marked;
    SightNode* node;
};

void mark_row(ScratchCell* grid, int width, int height, int row, int from, int to) {
    if (row < 0 || row >= height) {
        return;
    }
    for (int column = std::max(from, 0); column <= std::min(to, width - 1); ++column) {
        grid[row * width + column].marked = true;
    }
}

void build_one_shape(SightShape* shape, ScratchCell* grid, int map_width) {
    const int w = shape->width;
    const int h = shape->height;
    // The grid still holds the previous shape's cells, and a leftover node pointer would make
    // `take` skip a tile.
    std::memset(static_cast<void*>(grid), 0, sizeof(ScratchCell) * static_cast<size_t>(w) * h);
    const int left = (w - shape->inner_width) / 2;
    const int top  = (h - shape->inner_height) / 2;
    for (int row = top; row < top + shape->inner_height; ++row) {
        mark_row(grid, w, h, row, left, left + shape->inner_width - 1);
    }
    // A filled circle by the midpoint walk.
    const int r      = w / 2;
    const int centre = h / 2;
    int       x = r, y = 0, c = r * r, d = r * (r - 1);
    // Each pass marks four rows by symmetry, and overlaps do no harm because a cell is only a
    // flag. For width 5 the rows come out 3, 5, 5, 5 and 3 tiles wide: 21 in total, 9 inner and 12
    // extra.
    do {
        mark_row(grid, w, h, centre - y, r - x, r + x);
        mark_row(grid, w, h, centre + y, r - x, r + x);
        mark_row(grid, w, h, centre - x, r - y, r + y);
        mark_row(grid, w, h, centre + x, r - y, r + y);
        ++y;
        c = c + 1 - 2 * y;
        if (c <= d) {
            d = d + 2 - 2 * x;
            --x;
        }
    } while (y <= x);

    int total = 0;
    for (int i = 0; i < w * h; ++i) {
        total += grid[i].marked;
    }
    shape->inner_count = shape->inner_width * shape->inner_height;
    shape->extra_count = total - shape->inner_count;
    shape->nodes       = static_cast<SightNode*>(
        kovel_alloc(static_cast<uint32_t>(sizeof(SightNode) * total), kShapeTag, __LINE__, 0));

    auto cell = [&](int dx, int dy) -> ScratchCell* {
        const int column = r + dx, row = centre + dy;
        return column >= 0 && column < w && row >= 0 && row < h ? &grid[row * w + column] : nullptr;
    };
    int  next = 0;
    auto take = [&](int dx, int dy) {
        ScratchCell* here = cell(dx, dy);
        if (here == nullptr || !here->marked || here->node != nullptr) {
            return;
        }
        SightNode* node   = &shape->nodes[next++];
        here->node        = node;
        node->dx          = static_cast<int8_t>(dx);
        node->dy          = static_cast<int8_t>(dy);
        // On a map 128 wide, the node at (-1, 2) has offset 255. The offset alone cannot tell when
        // a step crosses the map's side edge; dx and dy can.
        node->tile_offset = dx + dy * map_width;
        node->result      = 0xFF;
        if (dx == 0 && dy == 0) {
            return;
        }
        // The parents lie one ring inwards, so they have nodes already.
        ScratchCell* diagonal = cell(dx - sign_of(dx), dy - sign_of(dy));
        node->parent_a        = diagonal->node;
        node->parent_b        = diagonal->node;
        node->parent_count    = 1;
        const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
        // Off the axes and exact diagonals there is a second parent, one step back along the
        // longer axis. For (3, 1) the parents are (2, 0) and (2, 1), both in ring 2.
        if (ax != ay && dx != 0 && dy != 0) {
            ScratchCell* straight = ax > ay ? cell(dx - sign_of(dx), dy) : cell(dx, dy - sign_of(dy));
            node->parent_b        = straight->node;
            node->parent_count    = 2;
        }
    };
    take(0, 0);
    // `take` advances `next`: the rings grow until every cell is placed.
    int k = 0;
    while (next < total) {
        ++k;
        // The four sides go clockwise from just after the top left corner, which the left side
        // takes last, so each corner is visited once. Cells outside the circle are passed over by
        // `take`.
        for (int dx = -k + 1; dx <= k; ++dx) {
            take(dx, -k);
        }
        for (int dy = -k + 1; dy <= k; ++dy) {
            take(k, dy);
        }
        for (int dx = k - 1; dx >= -k; --dx) {
            take(dx, k);
        }
        for (int dy = k - 1; dy >= -k; --dy) {
            take(-k, dy);
        }
    }
}

}  // namespace

void build_sight_shapes(SightShape* shapes, int count, int map_width) {
    int largest = 0;
    for (int i = 0; i < count; ++i) {
        // Widths are odd so that there is a centre tile: index 0 gives 3 x 3 and index 11 gives 25
        // x 25, reaching 12 tiles out.
        shapes[i].width = shapes[i].height = 2 * i + 3;
        shapes[i].inner_width = shapes[i].inner_height = 3;
        shapes[i].map_width                            = map_width;
        largest = std::max(largest, shapes[i].width * shapes[i].height);
    }
    auto* grid = static_cast<ScratchCell*>(
        kovel_alloc(static_cast<uint32_t>(sizeof(ScratchCell) * largest), kShapeTag, __LINE__, 0));
    for (int i = 0; i < count; ++i) {
        build_one_shape(&shapes[i], grid, map_width);
    }
    kovel_free(grid, kShapeTag, __LINE__, 0);
}

void free_sight_shapes(SightShape* shapes, int count) {
    for (int i = 0; i < count; ++i) {
        if (shapes[i].nodes != nullptr) {
            kovel_free(shapes[i].nodes, kShapeTag, __LINE__, 0);
        }
        // Clearing the pointer makes a second call harmless; the shape's sizes and counts stay as
        // they were.
        shapes[i].nodes = nullptr;
    }
}
