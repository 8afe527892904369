/*
 * Keeps the ordered list of memory spans that hold the game's state, with pages numbered
 * consecutively from span to span. A build empties the list and adds the fixed address ranges, the
 * widened globals, the engine's record tables, the tracked blocks and what the state sources
 * report, in that order. refresh_state_region_list brings the list up to date: it rebuilds when
 * the stale flag or the remembered shape calls for it, then appends the registered regions it has
 * not yet gone through. The span list, page total, registry position and shape are shared by these
 * functions and belong to the same build.
 */
#include "port/replay/port_state_spans.h"

#include <algorithm>

#include "engine/base/engine_capacities.h"
#include "engine/base/globals_map.h"
#include "engine/base/state_regions.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/COrder.h"
#include "engine/motion/CThingy.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/record/CUnit.h"
#include "port/replay/port_snapshot.h"

namespace {

// One of the engine's record tables, covered up to min(room, (count + extra) x element) bytes.
struct CountedTable {
    void*    start;
    // In bytes, and the upper bound of the span whatever the count says; count and extra are in
    // records.
    uint64_t room;
    uint64_t element;
    int32_t  count;
    int32_t  extra;
};

// The engine's own record tables in place of the classic fixed arrays: units (slot 0 unused, so one more),
// bullets, images, order nodes, sprites, thingies and remembered buildings. A table not set up yet has no
// records and gives no span.
std::vector<CountedTable> counted_tables() {
    std::vector<CountedTable> tables;
    // The bullet room is fixed at kBulletRoom records, so the capacity can only shorten the span
    // within it.
    tables.push_back({bullet_table.records, uint64_t{kBulletRoom} * sizeof(CBullet), sizeof(CBullet),
                      bullet_table.capacity, 0});
    const int32_t images = image_table_capacity();
    // The span starts at record 1. Clamping at 0 comes before the unsigned cast because a negative
    // capacity would otherwise turn into an enormous room; with room 0 the table gives no span.
    tables.push_back(
        {image_from_index(1), uint64_t(std::max(images, 0)) * sizeof(CImage), sizeof(CImage), images, 0});
    tables.push_back({order_pool.records, uint64_t(std::max(order_pool.capacity, 0)) * sizeof(COrder),
                      sizeof(COrder), order_pool.capacity, 0});
    const int32_t sprites = sprite_table_capacity();
    tables.push_back({sprite_from_index(1), uint64_t(std::max(sprites, 0)) * sizeof(CSprite), sizeof(CSprite),
                      sprites, 0});
    tables.push_back({thingy_table.records, uint64_t(std::max(thingy_table.capacity, 0)) * sizeof(CThingy),
                      sizeof(CThingy), thingy_table.capacity, 0});
    tables.push_back({fog_thingy_table.records,
                      uint64_t(std::max(fog_thingy_table.capacity, 0)) * sizeof(CThingy), sizeof(CThingy),
                      fog_thingy_table.capacity, 0});
    // The room has its own field here, apart from the capacity. A capacity of 100 asks for 101
    // records, cut back to the room if that is smaller.
    tables.push_back({unit_table.records, uint64_t(std::max(unit_table.room, 0)) * sizeof(CUnit),
                      sizeof(CUnit), unit_table.capacity, 1});
    return tables;
}

// What a build depends on besides the tracked blocks: the seven capacities of the game and where the
// tables are (a new game may place them elsewhere at the same capacities).
struct BuiltShape {
    int32_t               capacities[7] = {};
    std::vector<void*>    table_starts;
    // Entry i of the starts and entry i of the lengths belong to the same source; the build takes
    // its last spans from these pairs.
    std::vector<void*>    source_starts;
    std::vector<uint64_t> source_lengths;
    // Compares member by member, vectors included, so one more source or a different order of
    // sources also makes two shapes unequal.
    bool                  operator==(const BuiltShape&) const = default;
};

// Asks every source anew on each call, so the result reflects this moment and not the last build.
BuiltShape current_shape() {
    BuiltShape    shape;
    const int32_t capacities[7] = {engine_capacities.units,      engine_capacities.unit_finder_entries,
                                   engine_capacities.sprites,    engine_capacities.images,
                                   engine_capacities.bullets,    engine_capacities.thingies,
                                   engine_capacities.order_nodes};
    std::copy(std::begin(capacities), std::end(capacities), shape.capacities);
    for (const CountedTable& table : counted_tables()) {
        shape.table_starts.push_back(table.start);
    }
    for (StateSpanSource source : state_sources()) {
        // Preset so that a source which writes neither value leaves a null, empty entry, which
        // append_span passes over.
        void*    start = nullptr;
        uint64_t bytes = 0;
        source(&start, &bytes);
        shape.source_starts.push_back(start);
        shape.source_lengths.push_back(bytes);
    }
    return shape;
}

std::vector<PortStateSpan> spans;
// The sum of the spans' page counts, and therefore the first page number of the next span
// appended.
uint64_t                   total_pages     = 0;
// Counts the registered regions gone through since the last build, including those that gave no
// span.
size_t                     registry_cursor = 0;
BuiltShape                 built_shape;

// Lengths are rounded up to whole pages, so no two spans share a page number: a first span of one
// page and one byte takes numbers 0 and 1, and the next starts at 2. A null or empty span is
// dropped and uses up no number.
void append_span(void* start, uint64_t length) {
    if (start == nullptr || length == 0) {
        return;
    }
    spans.push_back(PortStateSpan{start, length, total_pages});
    total_pages += (length + kStatePageSize - 1) / kStatePageSize;
}

// A negative count means the whole room, and is tested before the cast, which would make it huge.
// With room 1000 and element 100, a count of 3 gives 300 bytes and a count of 12 gives 1000.
uint64_t covered_length(uint64_t room, uint64_t element, int64_t count) {
    if (count < 0) {
        return room;
    }
    return std::min(room, static_cast<uint64_t>(count) * element);
}

// Rows are picked by their classic start address alone, both ends of the range included. The
// result is one span from the lowest start to the highest end in the section, so bytes lying
// between two picked rows are covered as well. A range that matches no row adds nothing.
void append_wide_range(const GlobalsMap& map, const WideStateRange& range) {
    uint8_t* first = nullptr;
    uint8_t* end   = nullptr;
    for (const GlobalRow& row : map.rows()) {
        if (row.classic_address < range.first || row.classic_address > range.last) {
            continue;
        }
        uint8_t* start = map.section() + row.widened_offset;
        first          = first == nullptr ? start : std::min(first, start);
        end            = std::max(end, start + row.widened_size);
    }
    if (first != nullptr) {
        append_span(first, static_cast<uint64_t>(end - first));
    }
}

}  // namespace

// Pairs of classic address and length in bytes: {0x501148, 276} covers 0x501148 to 0x50125B. The
// order of the entries fixes the page numbers of the spans.
const std::vector<ClassicStateRange>& classic_state_ranges() {
    static const std::vector<ClassicStateRange> ranges = {
        {0x501148, 276},    {0x501278, 240},   {0x5014F0, 664},    {0x501958, 3392},  {0x5026B0, 2808},
        {0x5031AC, 20},     {0x503228, 132},   {0x50334C, 8},      {0x503398, 32},    {0x50882C, 284},
        {0x508D68, 4},      {0x508D90, 24},    {0x508E18, 28},     {0x508E68, 1280},  {0x509400, 6808},
        {0x50DA70, 1128},   {0x50DF68, 336},   {0x50E0D8, 96},     {0x510750, 28},    {0x5114C0, 432},
        {0x511748, 7000},   {0x513688, 2000},  {0x514DF8, 16000},  {0x51ABB8, 648},   {0x51B080, 960},
        {0x51B500, 576},    {0x51B800, 384},   {0x51BC80, 192},    {0x51EEB8, 2216},  {0x51FF20, 192},
        {0x520370, 232},    {0x520A98, 928},   {0x5210F0, 232},    {0x521578, 232},   {0x521CA8, 232},
        {0x522AB8, 384},    {0x523E10, 232},   {0x5240C8, 456},    {0x525858, 272},   {0x525A70, 264},
        {0x526028, 136},    {0x5263D0, 196},   {0x5264A0, 16},     {0x5264BE, 3},     {0x5264C2, 94},
        {0x526526, 42},     {0x527140, 7936},  {0x52904A, 47182},  {0x53489C, 336},   {0x5349ED, 7},
        {0x5349F8, 7464},   {0x53DAD0, 144},   {0x53DB80, 22152},  {0x54323C, 4},     {0x543244, 12},
        {0x543280, 401456}, {0x5A52C0, 40012}, {0x5AEF30, 109148}, {0x5C99B0, 54408}, {0x5D6E40, 585496},
        {0x6662C4, 4},      {0x6663E4, 4},     {0x6663FC, 4},      {0x666440, 288},   {0x666968, 8},
        {0x66A278, 4},      {0x66CAD8, 128},   {0x671A88, 1},      {0x67261C, 64},    {0x672670, 32},
        {0x6726D0, 424},    {0x67294A, 22},    {0x672980, 4},      {0x6729D4, 516},   {0x672BE8, 3072},
        {0x6737F4, 36},     {0x673930, 1048},  {0x673F20, 4332},   {0x675010, 64},    {0x675278, 31224},
        {0x67CF60, 167636}, {0x6A5EF0, 440},   {0x6AC530, 74016},  {0x6BE654, 4},     {0x6BE698, 24644},
        {0x6C4700, 24600},  {0x6CA740, 84},    {0x6CA7A0, 16048},  {0x6D0BCC, 100},
    };
    return ranges;
}

// Here the second number is the last address, not a length, so {0x503030, 0x503030} picks rows at
// that one address. An address may stand in both lists, as 0x50E0D8 does: the classic list reaches
// it through image(), this one through section().
const std::vector<WideStateRange>& wide_state_ranges() {
    static const std::vector<WideStateRange> ranges = {
        {0x503030, 0x503030}, {0x50E0D8, 0x50E0D8},  // trigger list heads
        {0x53DB80, 0x53DB8B},                        // bullet list heads
        {0x540750, 0x540763}, {0x540768, 0x540768},  // bullet bookkeeping
        {0x543280, 0x543308},                        // flingy lists and counters
        {0x543310, 0x543310},                        // a byte per image id
        {0x544694, 0x544694},                        // image list head
        {0x592898, 0x592BA7}, {0x592C50, 0x592C50},  // image bookkeeping
        {0x594050, 0x594050}, {0x59406C, 0x59406C}, {0x595070, 0x595077},
        {0x596078, 0x596078}, {0x5AEF00, 0x5AEF07},  // order-node list heads
        {0x5AEF30, 0x5AEF30},                        // a byte per sprite id
        {0x5C51C8, 0x5C51CF},                        // sprite list heads
        {0x5C7A20, 0x5C7A2F},                        // thingy list heads
        {0x5C9970, 0x5C997F},                        // remembered-building list heads
        {0x665AE0, 0x665D34},                        // unit lists
        {0x665D38, 0x665D43}, {0x67261C, 0x67261C}, {0x67D068, 0x67D068},
        {0x69B518, 0x69B518},  // computer players' records
        {0x69B570, 0x69B570}, {0x69B574, 0x69B574}, {0x69B57C, 0x69B57C},
        {0x69D930, 0x69D930},                        // pathing
        {0x6A2E6C, 0x6A2E6C},                        // AI script files
        {0x6A2E80, 0x6A2E80}, {0x6A2E88, 0x6A2E88},  // pathing regions
        {0x6A5DA0, 0x6A5DA0}, {0x6A5EF0, 0x6A609F}, {0x6B1A74, 0x6B1A74},
        {0x6BE610, 0x6BE610}, {0x6BE698, 0x6C46BF},  // map tables
        {0x6CA790, 0x6CA790},                        // creep grid pointer
    };
    return ranges;
}

// Registered regions are not added here; they come back through refresh_state_region_list, which
// starts again from position 0 after a build.
void build_state_region_list() {
    spans.clear();
    total_pages           = 0;
    const GlobalsMap& map = globals_map();
    for (const ClassicStateRange& range : classic_state_ranges()) {
        append_span(map.image() + (range.address - kClassicDataBase), range.length);
    }
    for (const WideStateRange& range : wide_state_ranges()) {
        append_wide_range(map, range);
    }
    for (const CountedTable& table : counted_tables()) {
        // The sum is made in 64 bits so that adding the extra record cannot overflow. The extra is
        // left out for a negative count, since -1 + 1 would be 0 and give no span instead of the
        // whole room.
        append_span(table.start, covered_length(table.room, table.element,
                                                int64_t{table.count} + (table.count < 0 ? 0 : table.extra)));
    }
    // Taken before the source spans, which are built from it, so that later comparisons are made
    // against the very starts and lengths that went into the list.
    built_shape = current_shape();
    for (const TrackedStateBlock& block : tracked_state_blocks()) {
        append_span(block.block, block.size);
    }
    for (size_t i = 0; i < built_shape.source_starts.size(); ++i) {
        append_span(built_shape.source_starts[i], built_shape.source_lengths[i]);
    }
    // The cleared list lost the registered regions too, so the next pass has to append them from
    // the first one.
    registry_cursor = 0;
    set_state_region_list_stale(false);
}

// The flag is tested first, which spares gathering a shape when it is set. Tracked blocks are not
// part of the shape, so a change in them shows here only through the flag.
bool state_region_list_needs_rebuild() {
    return state_region_list_stale() || !(current_shape() == built_shape);
}

void refresh_state_region_list() {
    if (state_region_list_needs_rebuild()) {
        // Goes before the build, because the build hands out page numbers afresh and may place
        // them over other memory.
        drop_all_snapshots();
        build_state_region_list();
    }
    // Regions registered since the last pass go at the end, so the spans already listed keep their
    // page numbers and no rebuild is needed.
    for (const PortStateRegion& region : state_regions_from(registry_cursor)) {
        uint64_t length = region.room;
        // Without an element size or a live count the whole room is covered. The count is read
        // once, here, and the length it gives stands until the next build.
        if (region.element_size != 0 && region.live_count != nullptr) {
            length = covered_length(region.room, region.element_size, *region.live_count);
        }
        append_span(region.start, length);
        ++registry_cursor;
    }
}

// The reference stays good, but a refresh can move or replace the elements, so pointers and
// iterators into the list must not be kept across one.
const std::vector<PortStateSpan>& state_region_spans() {
    return spans;
}

uint64_t state_region_pages() {
    return total_pages;
}

// Adds the exact lengths, without the rounding to pages, so it can be less than the page total
// times kStatePageSize.
uint64_t state_region_bytes() {
    uint64_t bytes = 0;
    for (const PortStateSpan& span : spans) {
        bytes += span.length;
    }
    return bytes;
}
