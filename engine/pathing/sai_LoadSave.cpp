/*
 * Writes the pathing block, its contours and the path records into one little-endian chunk and
 * restores them, in a classic or a large layout chosen by the map's stride. Pointers travel as
 * table indices, and the fixed-size tables come first, then the contours if there are any, then
 * the raw path records. Saving tests that everything fits before it writes a byte. Loading fills a
 * newly allocated block, checks it against its own tables, and touches the shared path records
 * only once nothing can fail any more. A refused load drops the block and leaves its reason in a
 * shared message.
 */
#include "pathing/sai_LoadSave.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pathing/PathingData.h"
#include "pathing/Sai_path.h"
#include "pathing/sai_ContoursCreate.h"
#include "platform/little_endian.h"
#include "port/base/port_alloc.h"

namespace {

// Points at string literals, so no one frees it. Save and load both clear it on entry, which
// leaves it empty after a success.
const char* last_error = "";

// What one form keeps.
struct Form {
    // Also the chunk's first 16 bits, by which a load picks the layout.
    uint16_t format;
    int32_t  side;  // tile map side
    // This and the next two are table lengths in entries. Tables are written at full length, used
    // or not, which keeps the size of this section fixed.
    int32_t  splits;
    int32_t  regions;
    int32_t  pool;
    // Bytes between the 8-byte chunk head and the contour header.
    uint32_t data_size;
    // Three coordinates and two flag bytes: 3 * 2 + 2 = 8 in the classic form, 3 * 4 + 2 plus 2 of
    // padding = 16 in the large one.
    int32_t  segment_size;
    // 16 skipped bytes, 8 of counts, 8 of capacities and 24 of offsets make 56; the large form
    // adds 32 for counts and capacities at 32 bits.
    int32_t  header_size;
};

constexpr Form kClassicForm = {kPathingFormatClassic,   256, 25000, 5000, 10000,
                               kPathingClassicDataSize, 8,   56};
constexpr Form kLargeForm   = {kPathingFormatLarge,   1024, kSplitRecordMax, kRegionRoom, kNeighborPoolRoom,
                               kPathingLargeDataSize, 16,   56 + 32};

// Stands in the list field of a region whose neighbours sit in its inline array. It can't be
// mistaken for a pool index, as those must lie below the pool's room.
constexpr uint32_t kInlineList = 0xFFFFFFFFu;

// Returns one of the two constants by reference, so a caller can tell the forms apart by address.
const Form& form_of_current_map() {
    return pathing_limits.stride == 256 ? kClassicForm : kLargeForm;
}

// Appends values low byte first, whatever the machine's own order. It knows no end: save_pathing
// compares the buffer with pathing_save_size before making one.
class Writer {
public:
    explicit Writer(uint8_t* out) : out_(out) {}
    void u8(uint8_t v) { out_[at_++] = v; }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void zeros(size_t n) {
        std::memset(out_ + at_, 0, n);
        at_ += n;
    }
    size_t at() const { return at_; }

private:
    uint8_t* out_;
    size_t   at_ = 0;
};

// Counterpart of Writer. The reads test no bounds, so load_pathing compares left() with the size
// of a whole section before it reads that section.
class Reader {
public:
    Reader(const uint8_t* in, size_t size) : in_(in), size_(size) {}
    bool     has(size_t n) const { return size_ - at_ >= n; }
    uint8_t  u8() { return in_[at_++]; }
    uint16_t u16() {
        uint16_t v = in_[at_] | (in_[at_ + 1] << 8);
        at_ += 2;
        return v;
    }
    uint32_t u32() {
        // A statement of its own because C++ does not fix the order in which the operands of | are
        // evaluated, and the low half must be read first.
        uint32_t lo = u16();
        return lo | (static_cast<uint32_t>(u16()) << 16);
    }
    void           skip(size_t n) { at_ += n; }
    size_t         at() const { return at_; }
    const uint8_t* here() const { return in_ + at_; }
    // The difference is unsigned, so at_ must never pass size_.
    size_t         left() const { return size_ - at_; }

private:
    const uint8_t* in_;
    size_t         size_;
    size_t         at_ = 0;
};

// Needs a non-null set. Four lists at kContourListMax hold 33,554,432 segments, which still fits
// 32 bits.
int32_t total_segments(const ContourSet* set) {
    int64_t n = 0;
    for (int d = 0; d < 4; ++d) {
        n += set->counts[d];
    }
    return static_cast<int32_t>(n);
}

// Region bounds are kept as 16 bits in both forms. A 1,024-tile map's right and bottom edge is 32,768, so
// the large form reads them unsigned; 0xFFFF stays the -1 of a region without tiles.
uint16_t bound_to_saved(int32_t v) {
    return static_cast<uint16_t>(v);
}
int32_t bound_from_saved(uint16_t v) {
    return v == 0xFFFF ? -1 : static_cast<int32_t>(v);
}

// The field order and widths must match the region loop in load_pathing exactly, since nothing in
// the chunk marks where a region starts.
void write_region(Writer& w, const PathRegion& r, const PathingData& data) {
    w.u16(r.kind);
    w.u16(r.group);
    w.u16(r.tile_count);
    w.u8(r.walkable_neighbor_count);
    w.u8(r.neighbor_count);
    // The place of search_link, a pointer that means nothing in a later run; loading skips it and
    // sets null.
    w.u32(0);
    // A pool list is saved as its distance from the pool's start: neighbours at neighbor_pool +
    // 120 are written as 120.
    w.u32(r.neighbors == nullptr ? kInlineList : static_cast<uint32_t>(r.neighbors - data.neighbor_pool));
    w.u32(static_cast<uint32_t>(r.center_x));
    w.u32(static_cast<uint32_t>(r.center_y));
    w.u16(bound_to_saved(r.left));
    w.u16(bound_to_saved(r.top));
    w.u16(bound_to_saved(r.right));
    w.u16(bound_to_saved(r.bottom));
    w.u8(r.obstacle_groups);
    w.u8(static_cast<uint8_t>(r.region0_neighbors));
    w.zeros(10);
    for (uint16_t n : r.inline_neighbors) {
        w.u16(n);
    }
}

// Returns false so that a check can record its reason and leave in one statement.
bool fail(const char* why) {
    last_error = why;
    return false;
}

}  // namespace

const char* pathing_save_error() {
    return last_error;
}

// Exact size of the chunk save_pathing would write now, 0 without a pathing block. A classic map
// with 100 segments adds 56 + 100 * 8 = 856 bytes for its contours. The sum is taken in 64 bits so
// that it can't wrap before it is clamped.
uint32_t pathing_save_size() {
    if (pathing_data == nullptr) {
        return 0;
    }
    const Form& form = form_of_current_map();
    uint64_t    size =
        8 + static_cast<uint64_t>(form.data_size) + static_cast<uint64_t>(path_record_capacity) * 128;
    if (const ContourSet* set = pathing_data->contours) {
        size += form.header_size + static_cast<uint64_t>(total_segments(set)) * form.segment_size;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
}

// Upper bound for a chunk of the current map, with each of the four contour lists at
// kContourListMax. It needs no pathing block, so it can be asked before a load. In the large form
// the segments alone account for 536,870,912 bytes.
uint64_t pathing_save_size_limit() {
    const Form& form = form_of_current_map();
    return 8 + static_cast<uint64_t>(form.data_size) + static_cast<uint64_t>(path_record_capacity) * 128 +
           form.header_size + 4ull * kContourListMax * static_cast<uint64_t>(form.segment_size);
}

// All failures return before the Writer is made, so a failed save leaves the buffer as it was.
bool save_pathing(uint8_t* buffer, size_t size) {
    last_error = "";
    if (pathing_data == nullptr || buffer == nullptr) {
        return fail("no pathing data to save");
    }
    if (size < pathing_save_size()) {
        return fail("the buffer is smaller than the pathing chunk");
    }
    const PathingData& data      = *pathing_data;
    const Form&        form      = form_of_current_map();
    const ContourSet*  contours  = data.contours;
    // The cursors become entry counts, which both the limits below and the chunk use.
    int32_t            split_cur = static_cast<int32_t>(data.split_cursor - data.splits);
    int32_t            pool_cur  = static_cast<int32_t>(data.neighbor_cursor - data.neighbor_pool);
    // The classic form's tables are smaller than what a classic map's build may use: such a block cannot be
    // kept in that form, and saving a part of it would restore a different map.
    if (split_cur > form.splits || pool_cur > form.pool || data.region_count > form.regions) {
        return fail("the pathing data does not fit the classic saved form");
    }
    // Classic counts have only 16 bits; a longer list would be saved with a wrong count and shift
    // whatever follows it.
    if (contours != nullptr && form.segment_size == 8) {
        for (int d = 0; d < 4; ++d) {
            if (contours->counts[d] > 0xFFFF) {
                return fail("the contours do not fit the classic saved form");
            }
        }
    }
    Writer w(buffer);
    w.u16(form.format);
    w.u16(contours != nullptr ? 1 : 0);
    // Records are numbered from 1, so 0 means that none is free.
    w.u32(static_cast<uint32_t>(path_free_head));
    w.u16(static_cast<uint16_t>(data.region_count));
    w.u16(0);
    w.u32(static_cast<uint32_t>(pool_cur));
    w.u32(static_cast<uint32_t>(split_cur));
    // The whole square of the form is written even for a smaller map, because data_size counts on
    // it.
    for (int32_t y = 0; y < form.side; ++y) {
        for (int32_t x = 0; x < form.side; ++x) {
            w.u16(data.tile_map[y * pathing_limits.stride + x]);
        }
    }
    for (int32_t i = 0; i < form.splits; ++i) {
        w.u16(data.splits[i].mask);
        w.u16(data.splits[i].walkable_region);
        w.u16(data.splits[i].blocked_region);
    }
    for (int32_t i = 0; i < form.regions; ++i) {
        write_region(w, data.regions[i], data);
    }
    for (int32_t i = 0; i < form.pool; ++i) {
        w.u16(data.neighbor_pool[i]);
    }
    if (form.format == kPathingFormatClassic) {
        w.u32(0);  // where the contour pointer stood
    }
    if (contours != nullptr) {
        // Loading skips these bytes.
        w.zeros(16);
        for (int d = 0; d < 4; ++d) {
            // In the large form this may lose high bits: 70,000 segments leave 4,464 here. The
            // 32-bit counts written further down are the ones its loader uses.
            w.u16(static_cast<uint16_t>(contours->counts[d]));
        }
        for (int d = 0; d < 4; ++d) {
            w.u16(static_cast<uint16_t>(contours->capacities[d]));
        }
        for (int16_t v : contours->size_offsets) {
            w.u16(static_cast<uint16_t>(v));
        }
        for (int16_t v : contours->unit_steps) {
            w.u16(static_cast<uint16_t>(v));
        }
        for (int16_t v : contours->wide_offsets) {
            w.u16(static_cast<uint16_t>(v));
        }
        if (form.format == kPathingFormatLarge) {
            for (int d = 0; d < 4; ++d) {
                w.u32(static_cast<uint32_t>(contours->counts[d]));
            }
            for (int d = 0; d < 4; ++d) {
                w.u32(static_cast<uint32_t>(contours->capacities[d]));
            }
        }
        for (int d = 0; d < 4; ++d) {
            for (int32_t i = 0; i < contours->counts[d]; ++i) {
                const ContourSegment& s = contours->lists[d][i];
                if (form.format == kPathingFormatLarge) {
                    w.u32(static_cast<uint32_t>(s.line));
                    w.u32(static_cast<uint32_t>(s.low));
                    w.u32(static_cast<uint32_t>(s.high));
                    w.u8(s.direction);
                    w.u8(s.corners);
                    w.u16(0);
                } else {
                    // Outlines along the map's top or left edge can lie at -1, which is kept as
                    // 0xFFFF and turned back by the signed cast on loading.
                    w.u16(static_cast<uint16_t>(s.line));
                    w.u16(static_cast<uint16_t>(s.low));
                    w.u16(static_cast<uint16_t>(s.high));
                    w.u8(s.direction);
                    w.u8(s.corners);
                }
            }
        }
    }
    if (path_record_capacity > 0) {
        // The records go out as they lie in memory, 128 bytes each, directly behind whatever the
        // Writer wrote last.
        std::memcpy(buffer + w.at(), path_records, static_cast<size_t>(path_record_capacity) * 128);
    }
    return true;
}

namespace {

bool valid_region_id(uint16_t v, int32_t count) {
    return v < count;
}

// Checks what the chunk's block says against its own tables; the block is not in use yet.
bool check_block(const PathingData& data, const Form& form) {
    int32_t count    = data.region_count;
    int32_t splits   = static_cast<int32_t>(data.split_cursor - data.splits);
    int32_t pool_end = static_cast<int32_t>(data.neighbor_cursor - data.neighbor_pool);
    // Only the map's own tiles are loaded, so only they are checked.
    for (int32_t y = 0; y < pathing_limits.map_height; ++y) {
        for (int32_t x = 0; x < pathing_limits.map_width; ++x) {
            uint16_t v = data.tile_map[y * pathing_limits.stride + x];
            // Values from kSplitTileBase up name a split record, lower ones a region. With 3 split
            // records, kSplitTileBase + 2 passes and kSplitTileBase + 3 is refused.
            if (v >= kSplitTileBase ? v - kSplitTileBase >= splits : !valid_region_id(v, count)) {
                return fail("a tile names a region or split record that does not exist");
            }
        }
    }
    // Entries past the cursor may hold anything: the loop above has shown that no tile names them.
    for (int32_t i = 0; i < splits; ++i) {
        if (!valid_region_id(data.splits[i].walkable_region, count) ||
            !valid_region_id(data.splits[i].blocked_region, count)) {
            return fail("a split tile names a region that does not exist");
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        const PathRegion& r = data.regions[i];
        // region0_neighbors is signed, so a saved byte of 0xFF arrives as -1 and is caught by the
        // test for negatives.
        if (r.walkable_neighbor_count > r.neighbor_count || r.region0_neighbors < 0 ||
            r.region0_neighbors > r.neighbor_count) {
            return fail("a region's neighbour counts do not agree");
        }
        // The two length tests must precede the walk over the list, or that walk could run past
        // the inline array or the used part of the pool.
        if (r.neighbors == nullptr && r.neighbor_count > kInlineNeighbors) {
            return fail("a region's inline neighbour list is too long");
        }
        // A list starting at 90 with 12 entries ends at 102 and is refused when only 100 pool
        // entries are in use.
        if (r.neighbors != nullptr && (r.neighbors - data.neighbor_pool) + r.neighbor_count > pool_end) {
            return fail("a region's neighbour list lies outside the pool");
        }
        const uint16_t* list = region_neighbors(r);
        for (int k = 0; k < r.neighbor_count; ++k) {
            if (!valid_region_id(list[k], count)) {
                return fail("a neighbour list names a region that does not exist");
            }
        }
    }
    (void)form;
    return true;
}

// Guards what the contour queries take for granted about the lists.
bool check_contours(const ContourSet& set) {
    for (int d = 0; d < 4; ++d) {
        for (int32_t i = 0; i < set.counts[d]; ++i) {
            const ContourSegment& s = set.lists[d][i];
            // The direction must match the list: inflate_segment picks the line's offset by the
            // segment's direction, while the band search picks it by the list's number.
            if (s.direction != d || s.low > s.high) {
                return fail("a contour segment is malformed");
            }
            if (i > 0) {
                const ContourSegment& p = set.lists[d][i - 1];
                // for_each_in_band finds its first segment by binary search on line, which fails
                // on an unsorted list. Segments with equal line and low end may stand in either
                // order.
                if (p.line > s.line || (p.line == s.line && p.low > s.low)) {
                    return fail("a contour list is not sorted");
                }
            }
        }
    }
    return true;
}

// The free list must stay inside the table and end; records in use must describe what they hold.
bool check_path_records(const uint8_t* records, int32_t capacity, int32_t head) {
    // One entry more than there are records, so that the 1-based number serves as index.
    std::vector<uint8_t> is_free(static_cast<size_t>(capacity) + 1, 0);
    int32_t              n = head;
    for (int32_t steps = 0; n != 0; ++steps) {
        // A number met twice means a loop, which would otherwise hand out the same record again
        // and again.
        if (n < 0 || n > capacity || steps >= capacity || is_free[n]) {
            return fail("the path records' free list is broken");
        }
        is_free[n] = 1;
        uint32_t next;
        // A free record keeps the number of the next free one in its first four bytes; 0 ends the
        // list.
        std::memcpy(&next, records + static_cast<size_t>(n - 1) * 128, 4);
        n = static_cast<int32_t>(next);
    }
    for (int32_t i = 1; i <= capacity; ++i) {
        if (is_free[i]) {
            continue;
        }
        PathRecord r;
        std::memcpy(&r, records + static_cast<size_t>(i - 1) * 128, 128);
        // Points take 4 bytes and regions 2, sharing 96 bytes. 20 points and 8 regions fill them
        // exactly (80 + 16); 21 points and 8 regions need 100 and are refused. An index equal to
        // its count is allowed.
        if (r.point_count * 4 + r.region_count * 2 > 96 || r.region_index > r.region_count ||
            r.point_index > r.point_count) {
            return fail("a path record holds more than its room");
        }
    }
    return true;
}

// Destroying the contours also bumps the generation and resets the row index built from them. With
// no block left, contour queries report every point and box as free.
void drop_block() {
    if (pathing_data != nullptr) {
        destroy_contour_set(pathing_data->contours);
        kovel_free(pathing_data, "sai_LoadSave", __LINE__, 0);
        pathing_data = nullptr;
    }
}

// Null keeps the reason that a check has already stored through fail.
bool refuse(const char* why) {
    if (why != nullptr) {
        last_error = why;
    }
    drop_block();
    return false;
}

}  // namespace

// A false return always leaves no pathing block, even if the chunk failed at its first bytes and a
// block existed before. The path records and their free head change only on success.
bool load_pathing(const uint8_t* bytes, size_t size) {
    last_error = "";
    if (bytes == nullptr || size < 8) {
        return refuse("the pathing chunk is too short");
    }
    Reader   r(bytes, size);
    uint16_t format       = r.u16();
    uint16_t has_contours = r.u16();
    uint32_t free_head    = r.u32();
    if (format != kPathingFormatClassic && format != kPathingFormatLarge) {
        return refuse("the pathing chunk has an unknown format");
    }
    // The comparison is unsigned, so a negative head is refused too. A head equal to the capacity
    // is valid, as numbers start at 1.
    if (path_records == nullptr || free_head > static_cast<uint32_t>(path_record_capacity)) {
        return refuse("the pathing chunk's free path record is out of range");
    }
    if (!alloc_pathing_data()) {
        return refuse("no map is loaded to restore the pathing data for");
    }
    const Form& form = format == kPathingFormatClassic ? kClassicForm : kLargeForm;
    if (&form != &form_of_current_map()) {
        return refuse("the pathing chunk was saved for a map of another size class");
    }
    const size_t records_size = static_cast<size_t>(path_record_capacity) * 128;
    // Covers every read up to the contour header as well as the path records, so the table loops
    // below need no checks of their own.
    if (r.left() < form.data_size + records_size) {
        return refuse("the pathing chunk is too short");
    }
    PathingData& data  = *pathing_data;
    // Read as signed: a saved count of 0x8000 or more turns negative and fails the test for less
    // than 1.
    int16_t      count = static_cast<int16_t>(r.u16());
    r.skip(2);
    uint32_t pool_cur  = r.u32();
    uint32_t split_cur = r.u32();
    // A cursor may equal its table's length, which is simply a full table.
    if (count < 1 || count > std::min(form.regions, pathing_limits.region_capacity) ||
        pool_cur > static_cast<uint32_t>(form.pool) || split_cur > static_cast<uint32_t>(form.splits)) {
        return refuse("the pathing chunk's counts are out of range");
    }
    data.region_count    = count;
    data.neighbor_cursor = data.neighbor_pool + pool_cur;
    data.split_cursor    = data.splits + split_cur;
    // Only the map's own rows and columns are taken from the saved square: outside the map nothing reads
    // the tile map, which stays zero so a re-save is clean, and a map a quarter of the large form's side
    // reads a sixteenth of it.
    {
        // A saved row is as wide as the form, not the map: on a 128-tile map in the classic form,
        // 256 of each row's 512 bytes are used. The skip after the loop passes the full square, so
        // the next table is read from the right place.
        const size_t   row_bytes = 2 * static_cast<size_t>(form.side);
        const uint8_t* square    = r.here();
        const int32_t  height    = std::min(pathing_limits.map_height, form.side);
        const int32_t  width     = std::min(pathing_limits.map_width, form.side);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = square + static_cast<size_t>(y) * row_bytes;
            uint16_t*      out = data.tile_map + static_cast<size_t>(y) * pathing_limits.stride;
            for (int32_t x = 0; x < width; ++x) {
                out[x] = plat::read_le16(row + 2 * static_cast<size_t>(x));
            }
        }
        r.skip(row_bytes * static_cast<size_t>(form.side));
    }
    for (int32_t i = 0; i < form.splits; ++i) {
        data.splits[i].mask            = r.u16();
        data.splits[i].walkable_region = r.u16();
        data.splits[i].blocked_region  = r.u16();
    }
    for (int32_t i = 0; i < form.regions; ++i) {
        PathRegion& g             = data.regions[i];
        g.kind                    = r.u16();
        g.group                   = r.u16();
        g.tile_count              = r.u16();
        g.walkable_neighbor_count = r.u8();
        g.neighbor_count          = r.u8();
        r.skip(4);
        g.search_link       = nullptr;
        uint32_t list       = r.u32();
        g.center_x          = static_cast<int32_t>(r.u32());
        g.center_y          = static_cast<int32_t>(r.u32());
        g.left              = bound_from_saved(r.u16());
        g.top               = bound_from_saved(r.u16());
        g.right             = bound_from_saved(r.u16());
        g.bottom            = bound_from_saved(r.u16());
        g.obstacle_groups   = r.u8();
        g.region0_neighbors = static_cast<int8_t>(r.u8());
        r.skip(10);
        for (uint16_t& n : g.inline_neighbors) {
            n = r.u16();
        }
        if (list == kInlineList) {
            g.neighbors = nullptr;
        } else if (list < static_cast<uint32_t>(kNeighborPoolRoom)) {
            g.neighbors = data.neighbor_pool + list;
        } else {
            return refuse("a region's neighbour list lies outside the pool");
        }
    }
    for (int32_t i = 0; i < form.pool; ++i) {
        data.neighbor_pool[i] = r.u16();
    }
    if (format == kPathingFormatClassic) {
        r.skip(4);
    }
    if (!check_block(data, form)) {
        return refuse(nullptr);
    }
    if (has_contours != 0) {
        // First only the header is known to be needed; the segments are measured once their counts
        // have been read.
        if (r.left() < static_cast<size_t>(form.header_size) + records_size) {
            return refuse("the pathing chunk's contours are cut short");
        }
        r.skip(16);
        int32_t counts[4];
        for (int32_t& c : counts) {
            c = r.u16();
        }
        r.skip(8);  // capacities: the lists are made to their counts
        int16_t offsets[3][4];
        for (auto& row : offsets) {
            for (int16_t& v : row) {
                v = static_cast<int16_t>(r.u16());
            }
        }
        if (format == kPathingFormatLarge) {
            // Replaces the 16-bit counts read above, which may have been cut.
            for (int32_t& c : counts) {
                c = static_cast<int32_t>(r.u32());
            }
            r.skip(16);
        }
        int64_t segments = 0;
        for (int32_t c : counts) {
            if (c < 0 || c > kContourListMax) {
                return refuse("the pathing chunk's contour counts are out of range");
            }
            segments += c;
        }
        // Tested before the lists are allocated, so a short chunk can't ask for memory it has no
        // segments for. Counts of 10, 20, 10 and 20 need 480 bytes in the classic form, plus the
        // path records.
        if (static_cast<uint64_t>(r.left()) <
            static_cast<uint64_t>(segments) * form.segment_size + records_size) {
            return refuse("the pathing chunk's contours are cut short");
        }
        ContourSet* set = make_contour_set(counts);
        if (set == nullptr) {
            return refuse("no memory for the contours");
        }
        // Hung on the block before it is filled and checked, so that a refusal below frees it
        // along with the block.
        data.contours = set;
        // The saved offsets replace the defaults, so that queries widen segments as they did when
        // the map was saved.
        std::copy(offsets[0], offsets[0] + 4, set->size_offsets);
        std::copy(offsets[1], offsets[1] + 4, set->unit_steps);
        std::copy(offsets[2], offsets[2] + 4, set->wide_offsets);
        for (int d = 0; d < 4; ++d) {
            for (int32_t i = 0; i < counts[d]; ++i) {
                ContourSegment& s = set->lists[d][i];
                if (format == kPathingFormatLarge) {
                    s.line      = static_cast<int32_t>(r.u32());
                    s.low       = static_cast<int32_t>(r.u32());
                    s.high      = static_cast<int32_t>(r.u32());
                    s.direction = r.u8();
                    s.corners   = r.u8();
                    r.skip(2);
                } else {
                    // The cast to signed brings back coordinates just off the map: 0xFFFF becomes
                    // -1.
                    s.line      = static_cast<int16_t>(r.u16());
                    s.low       = static_cast<int16_t>(r.u16());
                    s.high      = static_cast<int16_t>(r.u16());
                    s.direction = r.u8();
                    s.corners   = r.u8();
                }
            }
        }
        if (!check_contours(*set)) {
            return refuse(nullptr);
        }
        // make_contour_set does not bump the generation, so caches keyed on it have to be told
        // here that the lists are new.
        ++contour_generation;
    }
    const uint8_t* records = bytes + r.at();
    // The last test that can refuse the chunk; the live records are overwritten only after it.
    if (!check_path_records(records, path_record_capacity, static_cast<int32_t>(free_head))) {
        return refuse(nullptr);
    }
    std::memcpy(path_records, records, records_size);
    path_free_head = static_cast<int32_t>(free_head);
    // Comes last so that it works on regions and tiles whose ids have been checked.
    index_region_points(*pathing_data);
    return true;
}
