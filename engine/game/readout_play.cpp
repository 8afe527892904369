/*
 * Plays the effects of the unit readout: it counts frames as a clock, watches the shown unit for
 * changes, turns each change into timed effects and paints them over the panel's parts.
 * readout_frame drives this: it moves the clock, drops finished effects, then lets
 * watch_readout_unit compare the unit with the stored figures and raise events.
 * start_readout_event queues effects for the entries that answer an event. collect_part_effects
 * turns the queue, and the steady entries whose test holds, into states for the draw routines.
 * Clock, watch and queue are shared file state, and the queue belongs to one unit at a time.
 */
#include "game/readout_play.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "game/unit_readout.h"
#include "port/base/port_json.h"
#include "port/base/port_settings.h"
#include "sprites/unit_links.h"
#include "units/core/CUnitSelect.h"
#include "units/mods/UnitStatuses.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

// Both hooks may stay null: without the first no design counts as active, without the second a
// reset leaves the texts alone.
bool (*readout_design_active_hook)() = nullptr;
void (*readout_texts_reset_hook)()   = nullptr;

namespace {

struct PartRow {
    int32_t        control;
    ReadoutPartBox box;
};
// A part's number is its index here. The code below relies on 2 and 3 being the two places for
// status lines, chosen by add_lines, and on 4 being the part with the slots.
constexpr std::array<PartRow, kReadoutParts> kParts = {{
    {1, {30, 0, 64, 64}},
    {-5, {102, 0, 152, 14}},
    {-20, {106, 16, 144, 14}},
    {-21, {106, 30, 144, 14}},
    {9, {104, 51, 153, 36}},
    {-7, {22, 64, 80, 12}},
    {-8, {22, 76, 80, 12}},
}};

// The styles that move, which reduced motion replaces: float, slide, scan, type, shimmer.
constexpr std::array<bool, 11> kMoving = {false, true, false, true,  false, false,
                                          true,  true, false, false, true};
// Style numbers, which also index kMoving: reduced motion replaces float and slide but leaves roll
// and blink as they are.
constexpr int32_t              kRoll = 2, kBlink = 5, kSlide = 3, kFloat = 1;

// The clock counts frames: seconds are frames / 24 whenever asked, never a sum of 1/24 steps.
int64_t                        frames = 0;
// The latest kill or new status only; status_line_in_turn gives it the first turn.
ReadoutEventMemory             events;
// The baseline for the next comparison, and the figures a roll starts from.
ReadoutWatch                   watch;
// Oldest first: new effects are appended, and readers walk from the back to meet the newest first.
std::vector<PortReadoutEffect> effects;
// The owner of the queue. Events for any other unit are dropped until that unit is selected.
UnitId                         effects_unit = 0;
ReadoutRotation                rotation;
ReadoutAreaSize                area_size;

struct Figures {
    int32_t hit_points = 0, shields = 0, kills = 0, life = 0, energy = 0;
};

Figures figures_of(const CUnit* unit) {
    Figures f;
    // The record counts in 256ths of a point, and the shift drops the fraction.
    f.hit_points = unit->hit_points >> 8;
    f.shields    = unit->shields >> 8;
    f.kills      = unit->kill_count;
    // Rounded up, so a unit with 1/256 of a point left has life 1 while hit_points is 0. The sum
    // is made in 64 bits so that adding 255 cannot overflow.
    f.life       = int32_t((int64_t(unit->hit_points) + 255) >> 8);
    f.energy     = unit->energy >> 8;
    return f;
}

// Only these totals are compared later: if one status with 2 armour ends as another with 2 begins,
// no stat change is seen.
struct Sums {
    int64_t armour = 0, damage = 0, cooldown = 0, life = 0, speed = 0;
};

Sums sums_of(const std::vector<PortStatusView>& statuses) {
    Sums s;
    for (const PortStatusView& v : statuses) {
        // A stack count of 0 or less still counts once; 3 stacks of armour 2 add 6.
        const int64_t m = std::max(v.stacks, 1);
        s.armour += int64_t(v.armor) * m;
        s.damage += int64_t(v.damage_dealt) * m;
        s.cooldown += int64_t(v.attack_cooldown) * m;
        // Healing and damage are netted: 5 life and 3 damage per second in 2 stacks give 4.
        s.life += (int64_t(v.life_per_second) - int64_t(v.damage_per_second)) * m;
        s.speed += int64_t(v.move_speed) * m;
    }
    return s;
}

// Replaces the baseline as a whole. Of the statuses it keeps the keys and the sums, because
// additions are found by key and other changes by sum.
void store_watch(const CUnit* unit, const Figures& f, const std::vector<PortStatusView>& statuses,
                 const Sums& s) {
    watch.watching   = true;
    watch.unit       = unit_to_id(unit);
    watch.hit_points = f.hit_points;
    watch.shields    = f.shields;
    watch.kills      = f.kills;
    watch.life       = f.life;
    watch.energy     = f.energy;
    watch.status_names.clear();
    for (const PortStatusView& v : statuses) {
        watch.status_names.push_back(v.key);
    }
    watch.armour_sum   = s.armour;
    watch.damage_sum   = s.damage;
    watch.cooldown_sum = s.cooldown;
    watch.life_sum     = s.life;
    watch.speed_sum    = s.speed;
}

// One list serves every watch, so its storage is reused from frame to frame; its contents hold
// only until the next watch.
std::vector<PortStatusView>& watch_statuses() {
    static std::vector<PortStatusView> list;
    return list;
}

// A script's number: its value when it is a finite number, else the default.
double finite_or(const PortJson& value, double fallback) {
    return value.kind == kJsonNumber && std::isfinite(value.number) ? value.number : fallback;
}

// Takes exactly a # and six hex digits of either case, and writes rgb only on success: #FF8000
// gives 0xFF8000, while #F80 is refused.
bool is_hex_colour(const std::string& text, uint32_t* rgb) {
    if (text.size() != 7 || text[0] != '#') {
        return false;
    }
    uint32_t v = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char c = text[i];
        const int  d = c >= '0' && c <= '9'   ? c - '0'
                       : c >= 'a' && c <= 'f' ? c - 'a' + 10
                       : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
        if (d < 0) {
            return false;
        }
        v = v << 4 | uint32_t(d);
    }
    *rgb = v;
    return true;
}

// Keeps at most the given number of bytes without splitting a character: the cut moves back while
// it stands on a continuation byte. If a two-byte character lies at bytes 30 and 31 and the limit
// is 31, the cut moves to 30 and the character is left out whole.
std::string cut_utf8(const std::string& text, size_t most) {
    if (text.size() <= most) {
        return text;
    }
    size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return text.substr(0, cut);
}

// The part an fx entry plays on: "lines" follows add_lines of the readout in use.
int32_t entry_part(const PortReadoutFx& fx, const PortReadout& r) {
    return fx.on_lines ? (r.add_lines ? 3 : 2) : fx.part;
}

// Copies what an effect passes on as it is; the caller adds the timing, colour and texts, which
// depend on the moment and the unit.
void fill_common(PortReadoutEffectState& s, const PortReadoutEffect& e) {
    s.style       = e.style;
    s.time        = e.time;
    s.hold        = e.hold;
    // Caps a blink at 3 flashes a second, whatever the entry or script asks for.
    s.rate        = e.style == kBlink ? std::min(e.rate, 3.0) : e.rate;
    s.every       = e.every;
    s.size        = e.size;
    s.light       = e.light;
    s.glint       = e.glint;
    s.glow        = e.glow;
    s.from_right  = e.from_right;
    s.event_value = e.value;
}

// When the colour cannot be resolved has_colour stays false, and draw_effect falls back to the
// part's colour.
bool resolve_colour(PortReadoutEffectState& s, const PortReadoutColour& colour, const PortUnitReadout& record,
                    const CUnit* unit) {
    uint32_t rgb = 0;
    if (readout_colour_rgb(colour, record, unit, &rgb)) {
        s.has_colour = true;
        s.rgb        = rgb;
    }
    return s.has_colour;
}

// The while test of a steady entry for the shown unit.
bool while_holds(const PortReadoutFx& fx, int32_t part, const PortUnitReadout& record, const CUnit* unit) {
    switch (fx.while_kind) {
        case 1: {
            const int64_t most = unit_max_hit_points(unit) >> 8;
            // Compares whole points as a share of the maximum: with while_value 0.5, 49 of 100
            // holds and 50 does not. A maximum of 0 never holds, which also avoids the division.
            return most > 0 && fx.while_value > double(unit->hit_points >> 8) / double(most);
        }
        case 2: {
            const int32_t rank = find_readout_rank(fx.while_rank);
            // Holds from the named rank upwards; a negative index for the name never holds.
            return rank >= 0 && record.rank_index >= rank;
        }
        case 3: {
            // A line without a duration never runs out, so it cannot pass.
            const auto below = [&fx](const PortReadoutLine& line) {
                return line.duration > 0 && fx.while_value > line.left;
            };
            // On the status line's own parts the line on show decides alone, so the effect matches
            // what the player sees. On other parts, or with no line on show, one status line near
            // its end is enough.
            if (part == 2 || part == 3) {
                if (const PortReadoutLine* shown = rotated_status_line()) {
                    return below(*shown);
                }
            }
            return std::any_of(record.lines.begin(), record.lines.end(),
                               [&below](const PortReadoutLine& l) { return !l.status.empty() && below(l); });
        }
        default:
            return false;
    }
}

// std::fmod keeps the sign of the value, so a negative remainder is moved up by one period: -1
// with period 3 gives 2.
double fmod_positive(double value, double period) {
    const double m = std::fmod(value, period);
    return m < 0 ? m + period : m;
}

}  // namespace

int32_t readout_part_control_id(int32_t part) {
    return part >= 0 && part < kReadoutParts ? kParts[size_t(part)].control : 0;
}

ReadoutPartBox readout_part_box(int32_t part) {
    return part >= 0 && part < kReadoutParts ? kParts[size_t(part)].box : ReadoutPartBox{};
}

// Null when the readout in use is not defined, which the routines here take as nothing to play or
// show.
const PortReadout* active_readout() {
    const PortReadout& r = readout_in_use();
    return r.defined ? &r : nullptr;
}

double readout_clock() {
    return double(frames) / 24.0;
}

int64_t readout_frames() {
    return frames;
}

void reset_readout_play() {
    effects.clear();
    // Far in the past, so status_line_in_turn sees no recent event and takes its turns from the
    // plain clock.
    events.time = -1e9;
    rotation    = ReadoutRotation{};
    // The clock and the effects must be reset together: a start time taken from the old clock
    // would lie in the future of the new one.
    frames      = 0;
    events.kill = false;
    events.status.clear();
    effects_unit = 0;
    watch        = ReadoutWatch{};
    if (readout_texts_reset_hook != nullptr) {
        readout_texts_reset_hook();
    }
}

const ReadoutEventMemory& readout_event_memory() {
    return events;
}

// A kill and a status share one memory, and the later call wins. When both come in one frame,
// watch_readout_unit notes the kill first, so the status is what remains.
void note_status_event(const std::string& status, bool kill) {
    events.time   = readout_clock();
    events.status = status;
    events.kill   = kill;
}

const ReadoutWatch& readout_watch() {
    return watch;
}

void readout_frame() {
    // Without a readout the clock stands still and queued effects stay as they are.
    if (active_readout() == nullptr) {
        return;
    }
    ++frames;
    const double now = readout_clock();
    // An effect from 2 with time 0.5 and hold 1 goes when the clock reaches 3.5. The negated test
    // also drops one whose times are not numbers.
    std::erase_if(effects, [now](const PortReadoutEffect& e) { return !(e.start + e.time + e.hold > now); });
    watch_readout_unit();
}

// Raises the events in a fixed order: damage or healing, kills, new statuses, changed sums. The
// new baseline is stored last. A newly shown unit raises only the selected event, since its
// difference from another unit's figures means nothing.
void watch_readout_unit() {
    const CUnit* unit = console_shown_unit();
    if (unit == nullptr) {
        // With the unit forgotten, showing the same one again counts as a new selection.
        watch = ReadoutWatch{};
        return;
    }
    std::vector<PortStatusView>& statuses = watch_statuses();
    unit_status_views(unit, statuses);
    const Figures f = figures_of(unit);
    const Sums    s = sums_of(statuses);
    if (!watch.watching || watch.unit != unit_to_id(unit)) {
        // Stored before the event here, so that a roll on selection finds this unit in the watch
        // and starts from its present figures.
        store_watch(unit, f, statuses, s);
        start_readout_event(unit, kReadoutSelected, 0);
        return;
    }
    // Hit points and shields together: a hit on the shields and a heal in one frame is one change.
    const int64_t d = (int64_t(watch.hit_points) + watch.shields) - (int64_t(f.hit_points) + f.shields);
    // Going from 40 hit points and 20 shields to 40 and 15 makes d 5, a damaged event of 5. The
    // 64-bit difference is limited to what the event's 32-bit value can hold.
    if (d > 0) {
        start_readout_event(unit, kReadoutDamaged, int32_t(std::min<int64_t>(d, INT32_MAX)));
    } else if (d < 0) {
        start_readout_event(unit, kReadoutHealed, int32_t(std::min<int64_t>(-d, INT32_MAX)));
    }
    if (f.kills > watch.kills) {
        start_readout_event(unit, kReadoutKill, f.kills - watch.kills);
        note_status_event("", true);
    }
    for (const PortStatusView& v : statuses) {
        // Only arrivals are looked for; a status that ends shows at most through the sums.
        if (std::find(watch.status_names.begin(), watch.status_names.end(), v.key) ==
            watch.status_names.end()) {
            // Must come before the event, because start_readout_event copies events.status into
            // the effect; the other way round it would carry the previous name.
            note_status_event(v.key, false);
            start_readout_event(unit, kReadoutStatusAdded, 0);
        }
    }
    // The second number is the event's value, with which start_readout_event looks up the name in
    // kReadoutStatKeys. Index 1 has no sum here and so is never raised.
    const std::array<std::pair<bool, int32_t>, 5> changed = {{
        {s.armour != watch.armour_sum, 0},
        {s.damage != watch.damage_sum, 2},
        {s.cooldown != watch.cooldown_sum, 3},
        {s.life != watch.life_sum, 4},
        {s.speed != watch.speed_sum, 5},
    }};
    for (const auto& [differs, stat] : changed) {
        if (differs) {
            start_readout_event(unit, kReadoutStatChanged, stat);
        }
    }
    store_watch(unit, f, statuses, s);
}

const std::vector<PortReadoutEffect>& readout_effects() {
    return effects;
}

UnitId readout_effects_unit() {
    return effects_unit;
}

// Queues one effect for each fx entry that answers the event. Selecting a different unit empties
// the queue and hands it over; selecting the same unit again keeps what is playing. Any other
// event counts only for the unit that owns the queue.
void start_readout_event(const CUnit* unit, int32_t event, int32_t value) {
    const PortReadout* r = active_readout();
    // The event number indexes fx.on further down, hence the range test.
    if (r == nullptr || unit == nullptr || event < 0 || event > kReadoutKill) {
        return;
    }
    const UnitId id = unit_to_id(unit);
    if (event != kReadoutSelected && id != effects_unit) {
        return;
    }
    if (event == kReadoutSelected && id != effects_unit) {
        effects.clear();
        effects_unit = id;
    }
    const PortUnitReadout* record = unit_readout_lines(unit);
    for (size_t i = 0; i < r->fx.size(); ++i) {
        const PortReadoutFx& fx = r->fx[i];
        if (!fx.on[size_t(event)]) {
            continue;
        }
        if (fx.if_text == "rank" && (record == nullptr || record->rank_index < 0)) {
            continue;
        }
        const int32_t style = readout_motion_style(fx.style, fx.glow, fx.glint);
        // A negative style means the entry has nothing to play, as when reduced motion takes a
        // moving style without a substitute.
        if (style < 0) {
            continue;
        }
        PortReadoutEffect e;
        e.fx_index   = int32_t(i);
        e.style      = style;
        e.part       = entry_part(fx, *r);
        e.start      = readout_clock();
        e.time       = fx.time;
        e.hold       = fx.hold;
        e.text       = fx.text;
        e.colour     = fx.colour;
        e.rate       = fx.rate;
        e.every      = fx.every;
        e.size       = fx.size;
        e.light      = fx.light;
        e.glint      = fx.glint;
        e.glow       = fx.glow;
        e.from_right = fx.from_right;
        e.value      = value;
        // The placeholder takes its name from the event: a stat change with value 2 gives
        // kReadoutStatKeys[2]. For other events it becomes empty, which places the effect on the
        // whole part.
        if (fx.slot_stat == "{stat}") {
            e.slot_stat = event == kReadoutStatChanged && value >= 0 && value < kReadoutStats
                              ? kReadoutStatKeys[size_t(value)]
                              : "";
        } else {
            e.slot_stat = fx.slot_stat;
        }
        if (event == kReadoutStatusAdded) {
            e.status = events.status;
        }
        // The watcher raises its events before it stores the new figures: a roll starts from the old ones.
        if (style == kRoll && watch.watching && watch.unit == id) {
            e.roll_life    = watch.life;
            e.roll_shields = watch.shields;
            e.roll_energy  = watch.energy;
        }
        add_readout_effect(std::move(e));
    }
}

// Keeps the queue within kReadoutMaxEffects by dropping the oldest: a full queue loses one entry
// and then gains the new one. Dropping or adding may move the entries, so no pointer into the
// queue may be kept across this call.
void add_readout_effect(PortReadoutEffect effect) {
    if (effects.size() >= kReadoutMaxEffects) {
        effects.erase(effects.begin(), effects.begin() + ptrdiff_t(effects.size() - kReadoutMaxEffects + 1));
    }
    effects.push_back(std::move(effect));
}

// Gives the progress of the newest roll on the part: begun at 2 with time 0.5, it is half done at
// 2.25. It stays at 1 while the hold keeps the effect queued. Both outputs are optional, and the
// effect handed out points into the queue.
bool readout_roll_progress(int32_t part, double* fraction, const PortReadoutEffect** effect) {
    const double now = readout_clock();
    for (auto it = effects.rbegin(); it != effects.rend(); ++it) {
        // Passes over rolls without starting figures, without a running time or not yet begun; the
        // negated test makes the division below possible.
        if (it->style != kRoll || it->part != part || it->roll_life < 0 || !(it->time > 0) ||
            it->start > now) {
            continue;
        }
        const double x = (now - it->start) / it->time;
        if (fraction != nullptr) {
            *fraction = x < 1 ? x : 1;
        }
        if (effect != nullptr) {
            *effect = &*it;
        }
        return true;
    }
    return false;
}

// Moves quickly at first and slows towards the end: from 100 to 200 at t 0.5 gives 100 + 100 *
// 0.875 + 0.5, so 188. A negative start means there is nothing to roll from, and the target is
// returned at once.
int32_t ease_out_cubic(int32_t from, int32_t to, double t) {
    if (from < 0 || !(t < 1)) {
        return to;
    }
    const double q = 1 - t;
    const double v = double(from) + double(int64_t(to) - from) * (1 - q * q * q) + 0.5;
    // Converting a double that does not fit int32_t is undefined, so the value is limited first.
    return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

// A setting that cannot be read counts as off.
bool reduce_motion_on() {
    double value = 0;
    return settings_get_number("vantrell", "reduceMotion", value) && value != 0;
}

// With reduced motion a moving style becomes 9 if the entry has a glow, else 4 if it has a glint,
// else -1, which callers take as not to be played. Other styles and unknown numbers pass through
// unchanged.
int32_t readout_motion_style(int32_t style, bool glow, bool glint) {
    if (style >= 0 && style < int32_t(kMoving.size()) && kMoving[size_t(style)] && reduce_motion_on()) {
        return glow ? 9 : glint ? 4 : -1;
    }
    return style;
}

void copy_text_cut_utf8(char* buffer, size_t size, std::string_view text) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    // One byte is kept for the terminator, so a buffer of 8 takes at most 7 bytes of text.
    size_t n = std::min(text.size(), size - 1);
    // The length test comes first, so text[n] is read only when something is being cut off.
    while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
        --n;
    }
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
}

ReadoutRotation& readout_rotation() {
    return rotation;
}

int32_t status_line_in_turn(int32_t count, const PortReadoutLine* const* lines, bool kill_first) {
    const PortReadout* r = active_readout();
    if (count < 2 || r == nullptr) {
        return 0;
    }
    // At least half a second a turn, which also keeps the division below away from zero.
    const double period = std::max(r->status_rotate, 0.5);
    const double now    = readout_clock();
    const double since  = now - events.time;
    if (since < period) {
        if (events.kill && kill_first) {
            return 0;
        }
        if (!events.status.empty() && lines != nullptr) {
            for (int32_t i = 0; i < count; ++i) {
                if (lines[i] != nullptr && lines[i]->status == events.status) {
                    return i;
                }
            }
        }
    }
    const double t = events.time > 0 && now > events.time ? since : now;
    // floor and fmod on doubles: the turn of a long game never passes through an unbounded cast.
    return int32_t(fmod_positive(std::floor(std::max(t, 0.0) / period), double(count)));
}

// Searches the present record by status name on each call, so the rotation never holds a pointer
// to a line that has gone.
const PortReadoutLine* rotated_status_line() {
    if (rotation.status.empty()) {
        return nullptr;
    }
    const PortUnitReadout* record = cached_unit_readout(console_shown_unit());
    if (record == nullptr) {
        return nullptr;
    }
    for (const PortReadoutLine& line : record->lines) {
        if (line.status == rotation.status) {
            return &line;
        }
    }
    return nullptr;
}

ReadoutAreaSize readout_area_size() {
    return area_size;
}

void set_readout_area_size(int32_t width, int32_t height) {
    constexpr int32_t kLargest = 8192;
    // The smallest size, 270 by 92, covers every box of kParts, whose furthest edges are 257 and
    // 88.
    area_size.width            = std::clamp(width, 270, kLargest);
    area_size.height           = std::clamp(height, 92, kLargest);
}

// Finds the room beside the parts, or below them on a narrow panel: 400 by 92 gives 122 by 84 at
// (274, 4), and 300 by 120 gives 288 by 20 at (6, 96). Null outputs are skipped, so a caller can
// ask only whether there is room.
bool readout_area(double* x, double* y, double* width, double* height) {
    const double W = area_size.width, H = area_size.height;
    double       ax = 0, ay = 0, aw = 0, ah = 0;
    if (W >= 380) {
        ax = 274, ay = 4, aw = W - 278, ah = H - 8;
    } else if (H >= 114) {
        ax = 6, ay = 96, aw = W - 12, ah = H - 100;
    } else {
        return false;
    }
    if (aw < 60 || ah < 14) {
        return false;
    }
    if (x != nullptr) {
        *x = ax;
    }
    if (y != nullptr) {
        *y = ay;
    }
    if (width != nullptr) {
        *width = aw;
    }
    if (height != nullptr) {
        *height = ah;
    }
    return true;
}

bool readout_area_usable() {
    const PortReadout* r = active_readout();
    return r != nullptr && r->add_lines && r->lines_each && readout_area(nullptr, nullptr, nullptr, nullptr);
}

bool readout_is_shown() {
    const PortReadout* r = active_readout();
    if (r == nullptr) {
        return false;
    }
    const CUnit* unit = console_shown_unit();
    if (unit == nullptr || console_selection_count() != 1) {
        return false;
    }
    // While a design is active, only a readout that sets in_huds is shown.
    const bool design = readout_design_active_hook != nullptr && readout_design_active_hook();
    if (design && !r->in_huds) {
        return false;
    }
    return unit_readout_lines(unit) != nullptr;
}

const PortUnitReadout* cached_unit_readout(const CUnit* unit) {
    // unit_readout_lines keeps the record while the unit's figures and statuses stand.
    return unit != nullptr ? unit_readout_lines(unit) : nullptr;
}

// Starts one effect on a script's request. False means a missing unit or name, or an unknown
// effect or part, and only the unknown ones fill in error. A valid request that plays nothing
// still returns true.
bool readout_fx_apply(const CUnit* unit, const char* name, const PortJson* arguments, std::string* error) {
    if (unit == nullptr || name == nullptr) {
        return false;
    }
    const std::string_view wanted(name);
    int32_t                found = -1;
    for (size_t i = 0; i < kReadoutFxNames.size(); ++i) {
        if (wanted == kReadoutFxNames[i]) {
            found = int32_t(i);
        }
    }
    if (found < 0) {
        if (error != nullptr) {
            *error = "vq.readout.fx: no effect is called " + std::string(wanted);
        }
        return false;
    }
    static const PortJson none;
    const PortJson&       args      = arguments != nullptr ? *arguments : none;
    const PortJson&       part_arg  = json_member(args, "part");
    std::string           part_text = part_arg.kind == kJsonString ? part_arg.text : "wire";
    std::string           slot_stat;
    // Text such as slots.abc is split into the part slots and the stat abc, so the effect lands on
    // a single slot.
    if (part_text.size() >= 6 && part_text.compare(0, 6, "slots.") == 0) {
        slot_stat = part_text.substr(6);
        part_text = "slots";
    }
    const PortReadout& r    = readout_in_use();
    const int32_t      part = readout_part_index(part_text, r.add_lines);
    if (part < 0) {
        if (error != nullptr) {
            *error =
                "vq.readout.fx: no part is called " + (part_arg.kind == kJsonString ? part_arg.text : "");
        }
        return false;
    }
    const bool    glow  = json_member(args, "glow").kind == kJsonBool && json_member(args, "glow").flag;
    const bool    glint = json_member(args, "glint").kind == kJsonBool && json_member(args, "glint").flag;
    const int32_t style = readout_motion_style(found, glow, glint);
    // Tested after the names, so a script's mistake is reported whichever unit is selected. A unit
    // that does not own the queue is no error; its effect is just not played.
    if (unit_to_id(unit) != effects_unit || effects_unit == 0 || style < 0) {
        return true;
    }
    PortReadoutEffect e;
    e.style                  = style;
    e.part                   = part;
    e.start                  = readout_clock();
    // Kept between 0.05 and 4 seconds, so 10 becomes 4 and progress never divides by zero.
    e.time                   = std::clamp(finite_or(json_member(args, "time"), 0.25), 0.05, 4.0);
    e.hold                   = finite_or(json_member(args, "hold"), 0);
    e.rate                   = finite_or(json_member(args, "rate"), 1);
    e.every                  = finite_or(json_member(args, "every"), 0);
    e.size                   = finite_or(json_member(args, "size"), 0);
    e.light                  = finite_or(json_member(args, "light"), 0.5);
    const PortJson& text     = json_member(args, "text");
    e.text                   = text.kind == kJsonString ? text.text : "";
    const PortJson& about    = json_member(args, "status");
    e.status                 = about.kind == kJsonString ? about.text : "";
    e.slot_stat              = slot_stat;
    e.glint                  = glint;
    e.glow                   = glow;
    const PortJson& from     = json_member(args, "from");
    // Only the exact text left changes the side; a missing or different value means right.
    e.from_right             = !(from.kind == kJsonString && from.text == "left");
    const PortJson&   c      = json_member(args, "colour");
    const std::string colour = c.kind == kJsonString ? c.text : "";
    uint32_t          rgb    = 0;
    if (colour == "rank") {
        e.colour.kind = 1;
    } else if (colour == "team") {
        e.colour.kind = 2;
    } else if (is_hex_colour(colour, &rgb)) {
        e.colour.kind = 3;
        e.colour.rgb  = rgb;
    }
    // No change was watched here, so the roll starts from the unit's present figures, rounded as
    // in figures_of: life up, the rest down.
    if (style == kRoll) {
        e.roll_life    = int32_t((int64_t(unit->hit_points) + 255) >> 8);
        e.roll_shields = unit->shields >> 8;
        e.roll_energy  = unit->energy >> 8;
    }
    add_readout_effect(std::move(e));
    return true;
}

// Fills states with what plays on a part, or on one of its slots when a stat is named, and returns
// how many. Timed effects come first, newest before older, then the steady entries; whatever
// exceeds room is left out.
int32_t collect_part_effects(int32_t part, const char* slot, PortReadoutEffectState* states, int32_t room) {
    const PortReadout* r = active_readout();
    if (room <= 0 || states == nullptr || r == nullptr || part < 0 || part >= kReadoutParts) {
        return 0;
    }
    const CUnit*           unit   = console_shown_unit();
    const PortUnitReadout* record = cached_unit_readout(unit);
    if (record == nullptr || !record->valid) {
        return 0;
    }
    const std::string_view name = slot != nullptr ? slot : "";
    const double           now  = readout_clock();
    int32_t                n    = 0;
    for (auto it = effects.rbegin(); it != effects.rend() && n < room; ++it) {
        const PortReadoutEffect& e = *it;
        // The slot must match exactly, so asking for the whole part leaves out effects meant for a
        // single slot.
        if (e.part != part || e.slot_stat != name) {
            continue;
        }
        PortReadoutEffectState s;
        fill_common(s, e);
        s.elapsed    = now - e.start;
        // Progress covers only the time, not the hold: with time 0.5, 0.25 elapsed gives 0.5, and
        // from 0.5 on it stays 1.
        s.progress   = e.time > 0 && s.elapsed < e.time ? s.elapsed / e.time : 1;
        s.phase_time = s.elapsed;
        resolve_colour(s, e.colour, *record, unit);
        s.status = cut_utf8(e.status, 31);
        if (!e.text.empty()) {
            ReadoutValues values = readout_template_values(unit, *record, "");
            values.emplace_back("value", std::to_string(e.value));
            values.emplace_back("stat", e.slot_stat);
            s.text = cut_utf8(fill_readout_template(e.text, values), 63);
        }
        states[n++] = std::move(s);
    }
    // Steady entries are never queued. Their test is made afresh on each call, so they appear and
    // vanish with the condition itself.
    for (const PortReadoutFx& fx : r->fx) {
        if (n >= room) {
            break;
        }
        if (fx.while_kind == 0 || entry_part(fx, *r) != part) {
            continue;
        }
        // No event is there to fill the placeholder, so a steady entry using it counts for the
        // whole part.
        const std::string_view stat = fx.slot_stat == "{stat}" ? std::string_view() : fx.slot_stat;
        if (stat != name || (fx.if_text == "rank" && record->rank_index < 0)) {
            continue;
        }
        const int32_t style = readout_motion_style(fx.style, fx.glow, fx.glint);
        if (style < 0 || !while_holds(fx, part, *record, unit)) {
            continue;
        }
        PortReadoutEffectState s;
        s.style       = style;
        s.steady      = true;
        s.progress    = 1;
        // The phase is the readout clock itself, so steady effects of equal rate stay in step.
        s.phase_time  = now;
        s.time        = fx.time;
        s.hold        = fx.hold;
        s.rate        = style == kBlink ? std::min(fx.rate, 3.0) : fx.rate;
        s.every       = fx.every;
        s.size        = fx.size;
        s.light       = fx.light;
        s.glint       = fx.glint;
        s.glow        = fx.glow;
        s.from_right  = fx.from_right;
        s.while_value = fx.while_value;
        resolve_colour(s, fx.colour, *record, unit);
        if (!fx.text.empty()) {
            s.text = cut_utf8(fill_readout_template(fx.text, readout_template_values(unit, *record, "")), 63);
        }
        states[n++] = std::move(s);
    }
    return n;
}

void draw_glow_rings(ReadoutPainter& painter, double x, double y, double w, double h, uint32_t rgb,
                     double strength, double size) {
    // A size below 1 gives 3 rings, and 6 is the most.
    const int n = size < 1 ? 3 : int(std::floor(std::min(size, 6.0)));
    for (int i = 1; i <= n; ++i) {
        // Each ring outwards is weaker: 3 rings at strength 0.6 get 0.6, 0.4 and 0.2.
        const double a = (1 - double(i - 1) / n) * strength;
        if (a <= 0.01) {
            continue;
        }
        painter.fill(x - i, y - i, w + 2 * i, 1, rgb, a, 0);
        painter.fill(x - i, y + h + i - 1, w + 2 * i, 1, rgb, a, 0);
        // The sides leave out the rows of the top and bottom strips, so translucent corners are
        // not painted twice.
        painter.fill(x - i, y - i + 1, 1, h + 2 * i - 2, rgb, a, 0);
        painter.fill(x + w + i - 1, y - i + 1, 1, h + 2 * i - 2, rgb, a, 0);
    }
}

void draw_glint(ReadoutPainter& painter, double x, double y, double w, double h, uint32_t rgb,
                double strength, double position) {
    // The extra 6 on either side let the bar start left of the box at position 0 and end right of
    // it at 1.
    const double cx = x - 6 + (w + 12) * position;
    painter.fill(cx - 2, y, 2, h, rgb, strength * 0.3, 0);
    painter.fill(cx, y, 3, h, rgb, strength, 0);
    painter.fill(cx + 3, y, 2, h, rgb, strength * 0.3, 0);
}

// Pass 0 paints the shapes and pass 1 only the text of a float, so the caller can draw the figures
// between the two.
void draw_effect(ReadoutPainter& painter, const PortReadoutEffectState& s, double x, double y, double w,
                 double h, uint32_t part_colour, int pass) {
    const uint32_t c = s.has_colour ? s.rgb : part_colour;
    double         f = 1;
    if (!s.steady) {
        // With a hold the strength rises during the time and fades during the hold: for time 0.5
        // and hold 1 it is 0.5 both at 0.25 and at 1 second. Without a hold it falls from 1 to 0.
        // Steady effects keep 1.
        if (s.hold > 0) {
            f = s.elapsed < s.time ? s.progress : std::max(0.0, 1 - (s.elapsed - s.time) / s.hold);
        } else {
            f = 1 - s.progress;
        }
        if (f <= 0.01) {
            return;
        }
    }
    // A steady state has p 1 and q 0, so for it the styles that run once, such as slide, have
    // already faded to nothing.
    const double p = s.progress, q = 1 - p, t = s.phase_time;
    if (pass == 1) {
        if (s.style == kFloat && !s.text.empty()) {
            // The text climbs up to 16 while it fades: at p 0.5 it is 14 up with strength 0.75.
            painter.text(x + w / 2, y + h / 2 - 16 * (1 - q * q * q), s.text, 9, c, 1 - p * p, true);
        }
        return;
    }
    if (pass != 0) {
        return;
    }
    switch (s.style) {
        case 0:
            painter.fill(x, y, w, h, c, f * (reduce_motion_on() ? 0.22 : 0.45), 1);
            break;
        case kSlide: {
            const double e = w * (1 - q * q * q);
            painter.fill(s.from_right ? x + w - e : x, y, e, h, c, q * 0.16, 1);
            painter.fill(s.from_right ? x + w - e - 1 : x + e - 1, y, 2, h, c, q * 0.7, 0);
            break;
        }
        case 4:
            // A light of 0 still leaves 0.3 of the full tint.
            painter.fill(x, y, w, h, c, (s.light * 0.7 + 0.3) * 0.45 * f, 1);
            if (s.glint) {
                draw_glint(painter, x, y, w, h, c, f * 0.5, p);
            }
            break;
        case kBlink:
            // Lit for the first half of each flash: at rate 2, a quarter second on and a quarter
            // off.
            if (fmod_positive(std::min(s.rate, 3.0) * t * 2, 2) < 1) {
                painter.fill(x, y, w, h, c, 0.3 * f, 1);
            }
            break;
        case 6: {
            const double line = y + h * (1 - q * q * q);
            for (int i = 1; i <= 3; ++i) {
                // The three trailing strips are left out where they would lie above the box.
                if (line - 2 * i >= y) {
                    painter.fill(x, line - 2 * i, w, 2, c, (4 - i) * 0.14 * f, 0);
                }
            }
            painter.fill(x, line, w, 1, c, 0.9 * f, 0);
            break;
        }
        case 7: {
            // Full until 0.85, then fading: p 0.925 gives 0.5.
            const double a = p < 0.85 ? 1 : 1 - (p - 0.85) / 0.15;
            painter.fill(x, y, w * p, h, c, a * 0.18, 1);
            break;
        }
        case 8: {
            const double sine = std::sin(s.rate * 6.2831853 * t);
            // The sixth power narrows the wave to a short beat: a sine of 0.5 gives about 0.016,
            // which is below the limit and not drawn.
            const double k    = sine > 0 ? std::pow(sine, 6) : 0;
            if (sine > 0 && k > 0.02) {
                painter.fill(x, y, w, h, c, s.light * 0.5 * k * f, 1);
                draw_glow_rings(painter, x, y, w, h, c, k * 0.4 * f, 3);
            }
            break;
        }
        case 9:
            // The wave runs between 0.1 and 1 before it is halved, so the glow dims but does not
            // go out.
            draw_glow_rings(painter, x, y, w, h, c,
                            (std::sin(s.rate * 6.2831853 * t) * 0.45 + 0.55) * 0.5 * f, s.size);
            break;
        case 10: {
            // One glint crosses at the start of each period: with every 4 and time 1, it is
            // halfway at 8.5 seconds and absent from 9 until 12.
            const double period = s.every > 0.5 ? s.every : 3;
            const double length = s.time > 0.05 ? s.time : 0.5;
            const double at     = fmod_positive(t, period);
            if (at < length) {
                draw_glint(painter, x, y, w, h, c, 0.55, at / length);
            }
            break;
        }
        default:  // float and roll draw nothing here; roll changes the figures
            break;
    }
}

void draw_part_effects(ReadoutPainter& painter, const PortUnitReadout& record, const CUnit* unit, int pass,
                       bool (*slot_box)(int slot, ReadoutPartBox* box)) {
    const uint32_t colour = record.rank_index >= 0 ? record.rank_colour : 0xE4EEF6;
    std::array<PortReadoutEffectState, kReadoutStatesRoom> states;
    for (int32_t part = 0; part < kReadoutParts; ++part) {
        const ReadoutPartBox b = readout_part_box(part);
        const int32_t        n = collect_part_effects(part, "", states.data(), kReadoutStatesRoom);
        for (int32_t i = 0; i < n; ++i) {
            draw_effect(painter, states[size_t(i)], b.x, b.y, b.width, b.height, colour, pass);
        }
        // Part 4 is painted as a whole above and then slot by slot; without slot_box its slot
        // effects are not drawn.
        if (part != 4 || slot_box == nullptr) {
            continue;
        }
        for (int slot = 0; slot < 4; ++slot) {
            const int32_t  stat = unit_slot_stat(unit, slot);
            ReadoutPartBox box;
            if (stat < 0 || !slot_box(slot, &box)) {
                continue;
            }
            const int32_t m =
                collect_part_effects(part, kReadoutStatKeys[size_t(stat)], states.data(), kReadoutStatesRoom);
            for (int32_t i = 0; i < m; ++i) {
                draw_effect(painter, states[size_t(i)], box.x, box.y, box.width, box.height, colour, pass);
            }
        }
    }
}

// Gives 0.35 in the dark half of a steady blink and 1 otherwise; timed blinks do not touch the
// line. Parts 2 and 3 are both asked, since add_lines decides which one the entries use.
double status_line_alpha(const PortReadoutLine& line) {
    std::array<PortReadoutEffectState, kReadoutStatesRoom> states;
    for (const int32_t part : {2, 3}) {
        const int32_t n = collect_part_effects(part, "", states.data(), kReadoutStatesRoom);
        for (int32_t i = 0; i < n; ++i) {
            const PortReadoutEffectState& s = states[size_t(i)];
            if (s.style != kBlink || !s.steady) {
                continue;
            }
            // A while_value of 0 or less blinks every line; otherwise only a timed line with less
            // than that left.
            if (!(s.while_value <= 0 || (line.duration > 0 && line.left < s.while_value))) {
                continue;
            }
            // Counts half flashes, and odd ones are dark: at rate 1, 0.6 seconds gives 1 and 1.1
            // seconds gives 2.
            const double whole = std::floor((s.rate > 0 ? s.rate : 1) * s.phase_time * 2);
            if (fmod_positive(whole, 2) == 1) {
                return 0.35;
            }
        }
    }
    return 1.0;
}

// The share of the way a new status's line still has to slide: 1 at the start, 0.125 halfway, 0 at
// rest or when no slide plays. from_right is written only when a slide is found.
double status_line_slide(const std::string& status, bool* from_right) {
    if (status.empty() || reduce_motion_on()) {
        return 0;
    }
    std::array<PortReadoutEffectState, kReadoutStatesRoom> states;
    for (const int32_t part : {2, 3}) {
        const int32_t n = collect_part_effects(part, "", states.data(), kReadoutStatesRoom);
        for (int32_t i = 0; i < n; ++i) {
            const PortReadoutEffectState& s = states[size_t(i)];
            if (s.style == kSlide && s.status == status) {
                if (from_right != nullptr) {
                    *from_right = s.from_right;
                }
                const double q = 1 - s.progress;
                return q * q * q;
            }
        }
    }
    return 0;
}
