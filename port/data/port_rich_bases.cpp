/*
 * Keeps the running game's rich-resource marks, chooses which bases turn rich, and builds the
 * texts, reports and map previews about them. The choice runs in order on an analysis that is
 * already measured: `group_rich_candidates` fills the choice values and forms groups, then
 * `draw_rich_bases` turns whole groups rich from a seed. Drawing only sets `rich` on bases; the
 * unit flags that gathering reads are set separately through `mark_rich_resource`. Marks,
 * announcement and last report share one `state` object, while the preview works on a local
 * analysis and a locked cache of its own.
 */
#include "port/data/port_rich_bases.h"

#include <algorithm>
#include <mutex>

#include "port/base/port_json.h"
#include "port/base/port_log.h"
#include "port/data/port_mutator_game.h"

namespace {

// A report is a run of JSON members without outer braces, so this default keeps `rich_bases_reply`
// well formed before a report is written.
constexpr const char* kDefaultReport    = "\"bases\":[]";
constexpr const char* kAnnouncePrefix   = "Rich resources: ";
constexpr int         kFirstMineralType = 176;
constexpr int         kLastMineralType  = 178;
constexpr int         kGeyserType       = 188;
constexpr int32_t     kPlainLoad        = 8;
constexpr int32_t     kRichMineralLoad  = 11;
constexpr int32_t     kRichGasLoad      = 16;

// `flags` has one byte per unit index and must stay `kRichFlagEntries` long, because
// `inside_table` checks against that constant and not the vector's size. A byte can hold the
// resource bit and the carrier bit together; `list` records marked resources only.
struct RichState {
    std::vector<uint8_t>  flags = std::vector<uint8_t>(kRichFlagEntries, 0);
    std::vector<uint32_t> list;
    // Tells a replay that brought an empty list from one that brought none.
    bool                  replay_has = false;
    std::vector<uint32_t> replay;
    // An announcement waits in `pending` until it is taken, then stays in `last` so the reply can
    // still show it.
    std::string           pending;
    std::string           last;
    std::string           report = kDefaultReport;
};
RichState state;

// Index 0 counts as no unit. A negative index converted to unsigned becomes huge and is turned
// away by the upper bound.
bool inside_table(uint32_t unit) {
    return unit > 0 && unit < kRichFlagEntries;
}

// Each step, a xor-shift or a multiplication by an odd number, is reversible in 32 bits, so
// different inputs give different results. The multiplications rely on unsigned wraparound.
uint32_t finalise(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// The parameters widen to 64 bits before the subtraction, so neither the differences nor their
// squares overflow for 32-bit coordinates.
int64_t squared(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    const int64_t dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

std::string number_list(const std::vector<int32_t>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        out += (i > 0 ? "," : "") + std::to_string(values[i]);
    }
    return out + "]";
}

// Without starts there are no distances to judge by, so no base qualifies. This check also lets
// the later code take the minimum and maximum of `distance` without meeting an empty list.
bool is_candidate(const RichBaseAnalysis& a, const RichBase& b) {
    return b.start < 0 && !b.natural && !a.starts.empty();
}

bool contains(const std::vector<int32_t>& list, int32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::vector<int32_t> with(std::vector<int32_t> list, int32_t value) {
    list.push_back(value);
    return list;
}

}  // namespace

//======================================================================================================
// the game's state
//======================================================================================================
bool rich_bases_on() {
    return game_mutators_on() && game_mutators().rich != 0;
}

// The replay's list and its `replay_has` are left as they are, so a list set before the reset
// survives it. The flags are overwritten in place, which keeps pointers to them valid.
void reset_rich_bases() {
    std::fill(state.flags.begin(), state.flags.end(), 0);
    state.list.clear();
    state.pending.clear();
    state.last.clear();
    state.report = kDefaultReport;
}

bool mark_rich_resource(uint32_t unit, int32_t capacity) {
    // A capacity of 0 or less is rejected before the cast, which would otherwise turn a negative
    // one into a huge limit. A unit equal to the capacity is accepted, as indexes start at 1.
    if (!inside_table(unit) || capacity <= 0 || unit > static_cast<uint32_t>(capacity)) {
        return false;
    }
    state.flags[unit] |= kRichResourceBit;
    // Each successful call adds an entry in call order, also for a unit already marked;
    // `sort_rich_list` only orders the entries.
    state.list.push_back(unit);
    return true;
}

void sort_rich_list() {
    std::sort(state.list.begin(), state.list.end());
}

// Gives 8 for a plain resource, 11 for a rich mineral field and 16 for a rich geyser. It tests the
// mutators switch and the unit's own flag, not the `rich` setting.
int32_t rich_gather_amount(uint32_t unit, bool from_gas) {
    if (!game_mutators_on() || !is_rich_resource(unit)) {
        return kPlainLoad;
    }
    return from_gas ? kRichGasLoad : kRichMineralLoad;
}

// Keeps the carrier bit in step with the last resource passed in: a plain resource, or an index
// outside the table, clears it. The worker's other bits are untouched.
void mark_rich_carrier(uint32_t worker, uint32_t resource) {
    if (!game_mutators_on() || !inside_table(worker)) {
        return;
    }
    if (is_rich_resource(resource)) {
        state.flags[worker] |= kRichCarrierBit;
    } else {
        state.flags[worker] &= static_cast<uint8_t>(~kRichCarrierBit);
    }
}

// Null means there is no rich name: the unit is unmarked, or its type is neither a mineral field
// (176 to 178) nor the geyser type. The returned texts are literals, so nobody frees them.
const char* rich_resource_name(uint32_t unit, int type) {
    if (!is_rich_resource(unit)) {
        return nullptr;
    }
    if (type >= kFirstMineralType && type <= kLastMineralType) {
        return "Rich Mineral Field";
    }
    return type == kGeyserType ? "Rich Ambril Geyser" : nullptr;
}

// Drops both bits, so the index carries nothing over to its next use. `list` keeps its entry.
void clear_rich_flag(uint32_t unit) {
    if (inside_table(unit)) {
        state.flags[unit] = 0;
    }
}

uint8_t rich_flag_byte(uint32_t unit) {
    return inside_table(unit) ? state.flags[unit] : 0;
}

bool is_rich_resource(uint32_t unit) {
    return (rich_flag_byte(unit) & kRichResourceBit) != 0;
}

bool carries_rich(uint32_t unit) {
    return (rich_flag_byte(unit) & kRichCarrierBit) != 0;
}

// Null when the rich bases are off; otherwise `kRichFlagEntries` bytes that stay valid until
// `restore_rich_state` replaces the vector.
const uint8_t* rich_flags_for_hash() {
    return rich_bases_on() ? state.flags.data() : nullptr;
}

std::vector<uint32_t> copy_rich_list() {
    return state.list;
}

//======================================================================================================
// replays and saved games
//======================================================================================================
void set_replay_rich_list(const uint32_t* units, size_t count) {
    state.replay_has = units != nullptr;
    // The null case passes the same pointer as both ends, an empty range, so `count` is not added
    // to a null pointer.
    state.replay.assign(units, units == nullptr ? units : units + count);
}

bool replay_rich_list(std::vector<uint32_t>* units) {
    *units = state.replay;
    return state.replay_has;
}

const uint8_t* rich_flags_data() {
    return state.flags.data();
}

// Replaces the marks and the list only; announcement, report and replay list stay.
void restore_rich_state(std::vector<uint8_t> flags, std::vector<uint32_t> list) {
    // Shorter data is padded with zeros and longer data cut, which keeps the length the table
    // checks depend on.
    flags.resize(kRichFlagEntries, 0);
    state.flags = std::move(flags);
    state.list  = std::move(list);
}

//======================================================================================================
// the choice
//======================================================================================================
uint32_t rich_draw_hash(uint32_t key, uint32_t seed) {
    return finalise((key + 0x7F4A7C15u) ^ (seed * 0x9E3779B1u));
}

// Each hash is the seed of the next, so the order of the resources matters: they must be sorted
// for the same map to give the same seed. Amounts and unit indexes play no part.
uint32_t rich_map_seed(const std::vector<RichResource>& resources) {
    uint32_t seed = kRichSeedStart;
    for (const RichResource& r : resources) {
        // The geyser flag takes bit 31, y bits 16 to 30 and x the low 16, which do not overlap for
        // pixels below 32,768 (1,024 tiles). A field at x 64, y 32 gives 0x00200040.
        const uint32_t key =
            (r.geyser ? 0x80000000u : 0u) | (static_cast<uint32_t>(r.y) << 16) | static_cast<uint32_t>(r.x);
        seed = rich_draw_hash(key, seed);
    }
    return seed;
}

// Each start counts its nearest base of the group, and the result is the gap between the worst and
// best served start in thousandths of the worst, 0 to 1000. One base at 300 and 400 from two
// starts gives 100 * 1000 / 400 = 250; adding a base at 400 and 300 makes both nearest distances
// 300 and the result 0.
int32_t group_unfairness(const RichBaseAnalysis& analysis, const std::vector<int32_t>& bases) {
    if (analysis.starts.empty() || bases.empty()) {
        return 0;
    }
    // -1 marks a value not yet set, as 0 is a real distance.
    int64_t most = -1, least = -1;
    for (size_t s = 0; s < analysis.starts.size(); ++s) {
        int64_t c = -1;
        for (const int32_t b : bases) {
            const RichBase& base = analysis.bases[static_cast<size_t>(b)];
            if (s < base.distance.size() && (c < 0 || base.distance[s] < c)) {
                c = base.distance[s];
            }
        }
        c     = std::max<int64_t>(c, 0);
        most  = most < 0 ? c : std::max(most, c);
        least = least < 0 ? c : std::min(least, c);
    }
    // When every start is at distance 0 there is nothing to divide by, and the group counts as
    // even.
    return most <= 0 ? 0 : static_cast<int32_t>((most - least) * 1000 / most);
}

// Needs `measure_bases` to have filled each base's distance per start. Returns an empty text when
// groups were made, else the reason there are none, which `draw_rich_bases` passes on unchanged.
std::string group_rich_candidates(RichBaseAnalysis* analysis, const PortMutators& set,
                                  std::vector<RichBaseGroup>* groups) {
    groups->clear();
    std::vector<RichBase>& bases = analysis->bases;
    // Clears the values of an earlier choice first, so an early return leaves no base with an old
    // group number or `rich` mark.
    for (RichBase& b : bases) {
        b.near = b.r = b.even = b.straight = b.chance = 0;
        b.eligible = b.rich = false;
        b.set               = -1;
    }
    std::vector<int32_t> candidates;
    for (size_t i = 0; i < bases.size(); ++i) {
        if (is_candidate(*analysis, bases[i])) {
            candidates.push_back(static_cast<int32_t>(i));
        }
    }
    if (candidates.empty()) {
        return "Every base on this map is a start's main or natural.";
    }
    int32_t lo = 0, hi = 0;
    for (size_t k = 0; k < candidates.size(); ++k) {
        RichBase&     b    = bases[static_cast<size_t>(candidates[k])];
        const int32_t near = *std::min_element(b.distance.begin(), b.distance.end());
        const int32_t far  = *std::max_element(b.distance.begin(), b.distance.end());
        b.near             = near;
        // The same measure as `group_unfairness` for this base alone.
        b.even             = far < 1 ? 0 : static_cast<int32_t>((int64_t{far} - near) * 1000 / far);
        uint64_t straight  = UINT64_MAX;
        for (const RichStart& s : analysis->starts) {
            // Measured from the resources' mean in pixels, rounded down, and kept for the nearest
            // start.
            straight = std::min(straight, isqrt64(static_cast<uint64_t>(squared(b.x, b.y, s.x, s.y))));
        }
        b.straight = static_cast<int32_t>(straight);
        lo         = k == 0 ? near : std::min(lo, near);
        hi         = k == 0 ? near : std::max(hi, near);
    }
    const int32_t radius   = rich_radius_tiles(set, analysis->width, analysis->height);
    bool          eligible = false;
    for (const int32_t c : candidates) {
        RichBase& b = bases[static_cast<size_t>(c)];
        // Places the base between the nearest candidate (0) and the farthest (1000): with `lo` 100
        // and `hi` 300, a `near` of 260 gives 800, just enough for setting 3. When all are equally
        // far, each gets 1000, which also avoids dividing by zero.
        b.r = lo < hi ? static_cast<int32_t>((int64_t{b.near} - lo) * 1000 / (int64_t{hi} - lo)) : 1000;
        // The radius is in tiles and `straight` in pixels, hence the 32: a radius of 40 needs
        // 1,280 pixels.
        b.eligible = set.rich == 1 || (set.rich == 2 && int64_t{b.straight} >= int64_t{radius} * 32) ||
                     (set.rich == 3 && b.r >= 800);
        // Percent to thousandths, the scale of the draw: 25 becomes 250.
        b.chance = b.eligible ? set.rich_chance * 10 : 0;
        eligible = eligible || b.eligible;
    }
    if (!eligible) {
        return set.rich == 2 ? "No base is " + std::to_string(radius) + " tiles or more from every start."
                             : "No base on this map is far enough from every start.";
    }
    const bool                 fair = (set.rich_rules & kRichFairBit) != 0;
    std::vector<RichBaseGroup> made;
    std::vector<uint8_t>       grouped(bases.size(), 0);
    // Candidates come in base order, and the first one not yet grouped seeds the next group. It
    // stays at index 0, where `draw_rich_bases` takes its key.
    for (const int32_t c : candidates) {
        if (!bases[static_cast<size_t>(c)].eligible || grouped[static_cast<size_t>(c)] != 0) {
            continue;
        }
        RichBaseGroup g;
        g.bases = {c};
        if (!fair) {
            g.fair = true;
        } else {
            int32_t unfair = group_unfairness(*analysis, g.bases);
            // Adds the base that lowers the unfairness most, one per round; a tie keeps the
            // earlier candidate. The loop ends because each round must strictly lower the value
            // and uses up a base.
            while (unfair > kRichFairLimit) {
                int32_t best = -1, best_unfair = unfair;
                for (const int32_t o : candidates) {
                    // Members of the group being built are not in `grouped` yet, so they need the
                    // separate `contains` check.
                    if (!bases[static_cast<size_t>(o)].eligible || grouped[static_cast<size_t>(o)] != 0 ||
                        contains(g.bases, o)) {
                        continue;
                    }
                    const int32_t u = group_unfairness(*analysis, with(g.bases, o));
                    if (u < best_unfair) {
                        best_unfair = u;
                        best        = o;
                    }
                }
                if (best < 0) {
                    break;
                }
                g.bases.push_back(best);
                unfair = best_unfair;
            }
            if (unfair > kRichFairLimit) {
                // The additions did not reach the limit, so only the seed stays. The others were
                // not marked as grouped and remain free for later groups.
                g.bases.resize(1);
            }
            g.fair = unfair <= kRichFairLimit;
        }
        for (const int32_t b : g.bases) {
            grouped[static_cast<size_t>(b)] = 1;
        }
        made.push_back(std::move(g));
    }
    // An unfair lone base joins the fair group it keeps fairest, when it keeps it fair.
    if (fair) {
        for (RichBaseGroup& g : made) {
            if (g.fair || g.bases.empty()) {
                continue;
            }
            RichBaseGroup* into = nullptr;
            // Starting one above the limit means only a group that stays fair with the extra base
            // can be picked.
            int32_t        best = kRichFairLimit + 1;
            for (RichBaseGroup& f : made) {
                if (!f.fair || &f == &g) {
                    continue;
                }
                const int32_t u = group_unfairness(*analysis, with(f.bases, g.bases[0]));
                if (u < best) {
                    best = u;
                    into = &f;
                }
            }
            if (into != nullptr) {
                // The base goes at the end, so the host group keeps its first base and thus its
                // draw key. `made` itself does not change size here, which keeps `into` valid; the
                // emptied group is skipped below.
                into->bases.push_back(g.bases[0]);
                g.bases.clear();
            }
        }
    }
    for (RichBaseGroup& g : made) {
        if (g.bases.empty()) {
            continue;
        }
        int64_t chance = 0, r = 0;
        for (const int32_t b : g.bases) {
            // Taken before the push, so the number is the index the group is about to get in
            // `groups`.
            bases[static_cast<size_t>(b)].set = static_cast<int32_t>(groups->size());
            chance += bases[static_cast<size_t>(b)].chance;
            r += bases[static_cast<size_t>(b)].r;
        }
        const auto n = static_cast<int64_t>(g.bases.size());
        // Groups get the mean of their members' values, rounded down.
        g.chance     = static_cast<int32_t>(chance / n);
        g.r          = static_cast<int32_t>(r / n);
        groups->push_back(std::move(g));
    }
    return "";
}

// The result depends only on the groups, the seed and the rules, so equal inputs turn the same
// bases rich. Every group needs at least one base.
std::string draw_rich_bases(RichBaseAnalysis* analysis, const std::vector<RichBaseGroup>& groups,
                            const std::string& rules_message, uint32_t seed, const PortMutators& set) {
    if (!rules_message.empty()) {
        return rules_message;
    }
    bool any  = false;
    auto turn = [&](const RichBaseGroup& g) {
        for (const int32_t b : g.bases) {
            analysis->bases[static_cast<size_t>(b)].rich = true;
        }
        any = true;
    };
    for (const RichBaseGroup& g : groups) {
        // The remainder runs from 0 to 999, so a chance of 250 passes on 0 to 249, 1000 passes
        // every time and 0 never does. A negative chance is raised to 0 before the cast, which
        // would make it huge.
        if (rich_draw_hash(static_cast<uint32_t>(g.bases[0]), seed) % 1000 <
            static_cast<uint32_t>(std::max(g.chance, 0))) {
            turn(g);
        }
    }
    // When the draw turned nothing and the rule asks for at least one, the group with the highest
    // `r` turns rich; the first wins a tie.
    if (!any && (set.rich_rules & kRichAtLeastBit) != 0 && !groups.empty()) {
        const RichBaseGroup* best = &groups[0];
        for (const RichBaseGroup& g : groups) {
            best = g.r > best->r ? &g : best;
        }
        turn(*best);
    }
    return any ? "" : "None turned rich this game.";
}

std::string rich_announcement_text(const std::string& message, int32_t bases) {
    if (!message.empty()) {
        return kAnnouncePrefix + message;
    }
    return kAnnouncePrefix + std::to_string(bases) +
           (bases == 1 ? " base turned rich." : " bases turned rich.");
}

void set_rich_announcement(const std::string& text) {
    state.pending = text;
}

// Hands out each announcement once. It is consumed even when the rule bit sets `show` to false,
// and when none waits both outputs are left untouched.
bool take_rich_announcement(std::string* text, bool* show) {
    if (state.pending.empty()) {
        return false;
    }
    *text      = state.pending;
    *show      = (game_mutators().rich_rules & kRichAnnounceBit) == 0;
    state.last = state.pending;
    state.pending.clear();
    return true;
}

//======================================================================================================
// reports
//======================================================================================================
std::string write_rich_report(const RichBaseAnalysis& a) {
    std::string out = "\"starts\":[";
    for (size_t s = 0; s < a.starts.size(); ++s) {
        out +=
            (s > 0 ? ",[" : "[") + std::to_string(a.starts[s].x) + "," + std::to_string(a.starts[s].y) + "]";
    }
    out += "],\"bases\":[";
    for (size_t i = 0; i < a.bases.size(); ++i) {
        const RichBase&      b    = a.bases[i];
        const char*          kind = b.start >= 0 ? "main" : b.natural ? "natural" : "far";
        // Widened from bytes, as `number_list` takes 32-bit values.
        std::vector<int32_t> ground(b.ground.begin(), b.ground.end());
        std::vector<int32_t> units;
        for (const int32_t r : b.resources) {
            units.push_back(a.resources[static_cast<size_t>(r)].unit);
        }
        out += (i > 0 ? ",{" : "{");
        // `at` is turned from a mini-tile into the pixel at its middle (10 becomes 84), and
        // `straight` from pixels into whole tiles (1,290 becomes 40). `chance` is the base's own
        // value, not its group's mean.
        out += "\"id\":" + std::to_string(i) + ",\"x\":" + std::to_string(b.x) +
               ",\"y\":" + std::to_string(b.y) + ",\"fields\":" + std::to_string(b.fields) +
               ",\"geysers\":" + std::to_string(b.geysers) + ",\"kind\":\"" + kind +
               "\",\"main\":" + std::to_string(b.start) + ",\"at\":[" + std::to_string(b.at_x * 8 + 4) + "," +
               std::to_string(b.at_y * 8 + 4) + "],\"dist\":" + number_list(b.distance) +
               ",\"ground\":" + number_list(ground) + ",\"near\":" + std::to_string(b.near) +
               ",\"straight\":" + std::to_string(b.straight / 32) + ",\"r\":" + std::to_string(b.r) +
               ",\"even\":" + std::to_string(b.even) + ",\"eligible\":" + (b.eligible ? "true" : "false") +
               ",\"chance\":" + std::to_string(b.chance) + ",\"set\":" + std::to_string(b.set) +
               ",\"rich\":" + (b.rich ? "true" : "false") + ",\"units\":" + number_list(units) + "}";
    }
    out += "]";
    state.report = out;
    return out;
}

const std::string& rich_report() {
    return state.report;
}

std::string rich_bases_reply() {
    const PortMutators&  set = game_mutators();
    std::vector<int32_t> list(state.list.begin(), state.list.end());
    // A waiting announcement comes before the last one taken; asking does not consume it.
    const std::string&   message = state.pending.empty() ? state.last : state.pending;
    return std::string("\"on\":") + (rich_bases_on() ? "true" : "false") +
           ",\"where\":" + std::to_string(set.rich) + ",\"radius\":" + std::to_string(set.rich_radius) +
           ",\"chance\":" + std::to_string(set.rich_chance) + ",\"rules\":" + std::to_string(set.rich_rules) +
           ",\"message\":" + json_quote(message) + ",\"rich\":" + number_list(list) + "," + state.report;
}

//======================================================================================================
// the preview
//======================================================================================================
namespace {

// Holds the measured bases of one map, the latest computed. The lock covers all the other fields.
struct PreviewCache {
    std::mutex            lock;
    std::string           key;
    std::vector<RichBase> bases;
    bool                  valid = false;
};
PreviewCache preview_cache;

// The 64-bit FNV-1a hash: xor the byte first, then multiply, so the order of the bytes counts.
uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (const uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001B3ull;
    }
    return h;
}

}  // namespace

// An empty text comes back both when there is nothing to tell and when the size does not fit the
// grid; in the second case `out` is empty too.
std::string preview_rich_bases(int32_t width, int32_t height, const std::vector<uint8_t>& walk,
                               const std::vector<RichStart>&           starts,
                               const std::vector<RichPreviewResource>& resources, const PortMutators& set,
                               std::vector<RichPreviewBase>* out) {
    out->clear();
    if (width <= 0 || height <= 0 ||
        walk.size() != static_cast<size_t>(width) * 4 * static_cast<size_t>(height) * 4) {
        return "";
    }
    RichBaseAnalysis a;
    a.width                 = width;
    a.height                = height;
    a.starts                = starts;
    const int32_t threshold = rich_mineral_threshold(set.minerals);
    for (size_t i = 0; i < resources.size(); ++i) {
        const RichPreviewResource& r = resources[i];
        if (!r.geyser) {
            const int32_t amount = std::clamp(r.amount, 0, 65535);
            // Scales by the percent, rounding halves up: 25 at 50 percent gives (1250 + 50) / 100
            // = 13. An amount above 0 stays at least 1, while 0 stays 0 and falls below the
            // threshold, which is 1 or more.
            const int32_t scaled = set.minerals == 0 || set.minerals == 100 || amount == 0
                                       ? amount
                                       : static_cast<int32_t>(std::clamp<int64_t>(
                                             (int64_t{amount} * set.minerals + 50) / 100, 1, 65535));
            if (scaled < threshold) {
                continue;
            }
        }
        // `unit` keeps the index in the given list, which sorting would otherwise lose.
        a.resources.push_back({r.x, r.y, static_cast<int32_t>(i), r.geyser});
    }
    sort_rich_resources(&a.resources);
    // The key covers what the measuring depends on: size, walk grid, starts and the sorted
    // resources that passed the threshold. The minerals percent counts only through which fields
    // remain, so changing the chance or rules reuses the bases.
    std::string key =
        std::to_string(width) + "x" + std::to_string(height) + ":" + std::to_string(fnv1a(walk));
    for (const RichStart& s : starts) {
        key += ";" + std::to_string(s.x) + "," + std::to_string(s.y);
    }
    key += "|";
    for (const RichResource& r : a.resources) {
        key += std::to_string(r.x) + "," + std::to_string(r.y) + (r.geyser ? "g;" : ";");
    }
    {
        // Held through the measuring too, so a second call for the same map waits and then finds
        // the result.
        std::lock_guard<std::mutex> held(preview_cache.lock);
        if (preview_cache.valid && preview_cache.key == key) {
            // A copy, so the choice values written below do not reach the cache. `walk` stays
            // empty on this path, as the grouping does not read it. The bases' resource indexes
            // still fit, because an equal key means the same sorted places.
            a.bases = preview_cache.bases;
        } else {
            a.walk = walk;
            find_bases(&a);
            measure_bases(&a);
            preview_cache.key   = key;
            preview_cache.bases = a.bases;
            preview_cache.valid = true;
        }
    }
    std::string                message;
    std::vector<RichBaseGroup> groups;
    // Setting 0 has no choice to make, and setting 4 gives every base the full chance below, mains
    // and naturals included.
    if (set.rich != 0 && set.rich != 4) {
        message = group_rich_candidates(&a, set, &groups);
    }
    for (const RichBase& b : a.bases) {
        RichPreviewBase p;
        p.x    = b.x;
        p.y    = b.y;
        p.kind = b.start >= 0 ? 0 : b.natural ? 1 : 2;
        if (set.rich == 4) {
            p.chance = 1000;
        } else if (b.set >= 0 && static_cast<size_t>(b.set) < groups.size()) {
            // Shows the group's chance, since the draw turns a group as a whole.
            p.chance = groups[static_cast<size_t>(b.set)].chance;
        }
        out->push_back(p);
    }
    return message;
}
