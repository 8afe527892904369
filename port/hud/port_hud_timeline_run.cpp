/*
 * Plays a layout's timelines through the painter's list of active entries. An event adds entries,
 * each step moves their times on and gathers due cues, and applying the tracks samples every entry
 * into the override lists. Entries refer to timelines by index, so the list is only meaningful
 * with the layout it was filled from. A serial number taken at the start decides which entry wins
 * a shared property.
 */
#include "port/hud/port_hud_timeline_run.h"

#include <algorithm>
#include <cmath>

#include "port/hud/port_hud_vocab.h"

namespace {

// Each filter is tested only for the events it belongs to, so a slot set on a group timeline has
// no effect. A negative slot, action, group or view accepts any value, but the panel id has no
// such wildcard and must match exactly. The action's argument counts only when an action is set.
bool passes_filters(const PortHudTimeline& t, int event, std::string_view panel_id, int slot, int group,
                    int view, int action, int action_argument) {
    if ((event == kHudOnPanelHover || event == kHudOnPanelLeave || event == kHudOnPanelPress) &&
        t.panel != panel_id) {
        return false;
    }
    if (event == kHudOnPanelPress) {
        if (t.slot >= 0 && t.slot != slot) {
            return false;
        }
        if (t.action >= 0 && (t.action != action || t.actionArg != action_argument)) {
            return false;
        }
    }
    if ((event == kHudOnGroupRecall || event == kHudOnGroupSet) && t.group >= 0 && t.group != group) {
        return false;
    }
    if ((event == kHudOnStatsShow || event == kHudOnStatsHide) && t.view >= 0 && t.view != view) {
        return false;
    }
    return true;
}

// Keeps at most one entry for each property in a list: a second write replaces the first in place.
// The caller's order therefore decides which value survives.
void put_override(std::vector<PortHudOverride>& list, int prop, const PortHudKey& value) {
    for (PortHudOverride& entry : list) {
        if (entry.prop == prop) {
            entry.value = value;
            return;
        }
    }
    list.push_back({prop, value});
}

}  // namespace

int trigger_hud_timelines(PortHudPainter& painter, int event, std::string_view panel_id, int slot, int group,
                          int view, int action, int action_argument) {
    if (painter.layout == nullptr) {
        return 0;
    }
    // This runs before any timeline is matched, so a game start empties the list even when nothing
    // listens to it.
    if (event == kHudOnGameStart) {
        painter.active.clear();
    }
    const std::vector<PortHudTimeline>& timelines = painter.layout->timelines;
    int                                 started   = 0;
    for (size_t i = 0; i < timelines.size(); ++i) {
        const PortHudTimeline& t = timelines[i];
        if (t.on != event ||
            !passes_filters(t, event, panel_id, slot, group, view, action, action_argument)) {
            continue;
        }
        const int32_t index = static_cast<int32_t>(i);
        // Removing the timeline's own entry makes a second trigger a restart instead of a second
        // copy. The stop list also reaches entries started earlier in this same loop: if timelines
        // 2 and 5 both match and 5 stops 2, only 5 remains, yet both are counted as started.
        std::erase_if(painter.active, [&](const PortHudActiveTimeline& entry) {
            return entry.timeline == index ||
                   std::find(t.stops.begin(), t.stops.end(), entry.timeline) != t.stops.end();
        });
        painter.active.push_back({index, 0, t.duration, painter.serial, false});
        ++painter.serial;
        ++started;
    }
    return started;
}

void collect_hud_cues(PortHudPainter& painter, int timeline, double from, double to) {
    if (painter.layout == nullptr || timeline < 0 ||
        static_cast<size_t>(timeline) >= painter.layout->timelines.size()) {
        return;
    }
    for (const PortHudCue& cue : painter.layout->timelines[timeline].cues) {
        // The end is excluded so that two windows that meet do not both fire a cue on their
        // border: with [0, 16) and [16, 32), a cue at 16 belongs to the second.
        if (from <= cue.time && cue.time < to) {
            painter.firedCues.push_back({cue.sound, cue.volume});
        }
    }
}

void step_hud_animations(PortHudPainter& painter, double step) {
    // Cleared before the layout check, so cues of an earlier step do not linger once the layout is
    // gone.
    painter.firedCues.clear();
    if (painter.layout == nullptr) {
        return;
    }
    painter.clock += step;
    std::vector<PortHudActiveTimeline> kept;
    kept.reserve(painter.active.size());
    for (PortHudActiveTimeline entry : painter.active) {
        const double t0 = entry.time;
        double       t1 = t0 + step;
        // A cue placed exactly at the length fires on the step that reaches the end.
        const double end   = t1 >= entry.length ? t1 + 1 : t1;
        const double start = entry.started ? t0 : -1;
        collect_hud_cues(painter, entry.timeline, start, end);
        entry.started = true;
        if (t1 < entry.length) {
            entry.time = t1;
            kept.push_back(entry);
            continue;
        }
        switch (painter.layout->timelines[entry.timeline].end) {
            case kHudEndLoop:
                // A loop of length 0 is dropped, since the remainder below would be NaN.
                if (entry.length > 0) {
                    // The overshoot carries into the next round: 506 in a length of 500 continues
                    // at 6, and the second collection covers the cues from the start up to 6. A
                    // step longer than several rounds fires the skipped rounds' cues only once.
                    t1 = std::fmod(t1, entry.length);
                    collect_hud_cues(painter, entry.timeline, -1, t1);
                    entry.time = t1;
                    kept.push_back(entry);
                }
                break;
            case kHudEndHold:
                // Pinning the time at the length keeps the entry in the list, so its tracks go on
                // giving their final values until something stops it.
                entry.time = entry.length;
                kept.push_back(entry);
                break;
            default:
                break;
        }
    }
    painter.active = std::move(kept);
    // A negative hideDoneAt means that no hide is pending. The check comes after the loop, so hide
    // timelines ending on this step have already handed out their cues; those that hold or loop
    // are removed here, or they would stay active behind a hidden tooltip.
    if (painter.hideDoneAt >= 0 && painter.hideDoneAt <= painter.clock) {
        painter.tooltipVisible                        = false;
        painter.hideDoneAt                            = -1;
        const std::vector<PortHudTimeline>& timelines = painter.layout->timelines;
        std::erase_if(painter.active, [&](const PortHudActiveTimeline& entry) {
            return timelines[entry.timeline].on == kHudOnTipHide;
        });
    }
}

// The search relies on keys sorted by ascending time. An empty track yields a default key, which
// is why the caller skips such tracks.
PortHudKey sample_hud_track(const std::vector<PortHudKey>& keys, double time) {
    if (keys.empty()) {
        return PortHudKey{};
    }
    if (time <= keys[0].time) {
        return keys[0];
    }
    size_t j = 1;
    // Keys sharing a time make a jump: with keys at 0, 100, 100 and 200, time 100 passes both
    // middle keys and continues from the second.
    while (j < keys.size() && !(time < keys[j].time)) {
        ++j;
    }
    if (j == keys.size()) {
        return keys.back();
    }
    const PortHudKey& a      = keys[j - 1];
    const PortHudKey& b      = keys[j];
    // Keys at 100 and 300 sampled at 150 give 0.25. The floor on the divisor guards against a
    // vanishing gap, and the easing comes from the key being approached.
    const double      u      = (time - a.time) / std::max(b.time - a.time, 0.000001);
    const double      e      = hud_ease(b.easing, u);
    PortHudKey        result = a;
    const bool        plain  = a.text.empty() && b.text.empty();
    if (plain && a.isColour && b.isColour) {
        const float f   = static_cast<float>(e);
        result.colour.r = a.colour.r + (b.colour.r - a.colour.r) * f;
        result.colour.g = a.colour.g + (b.colour.g - a.colour.g) * f;
        result.colour.b = a.colour.b + (b.colour.b - a.colour.b) * f;
        result.colour.a = a.colour.a + (b.colour.a - a.colour.a) * f;
    } else if (plain && !a.isColour && !b.isColour) {
        result.number = a.number + (b.number - a.number) * e;
    } else if (e >= 1) {
        result = b;
    }
    return result;
}

void apply_hud_tracks(PortHudPainter& painter) {
    for (std::vector<PortHudOverride>& list : painter.panelOverrides) {
        list.clear();
    }
    for (std::vector<std::vector<PortHudOverride>>& panel : painter.layerOverrides) {
        for (std::vector<PortHudOverride>& list : panel) {
            list.clear();
        }
    }
    if (painter.layout == nullptr) {
        return;
    }
    std::vector<const PortHudActiveTimeline*> order;
    order.reserve(painter.active.size());
    for (const PortHudActiveTimeline& entry : painter.active) {
        order.push_back(&entry);
    }
    // Ascending serials make the newest timeline write last, and put_override keeps the last
    // write. The pointers stay valid because the active list is not changed here.
    std::stable_sort(
        order.begin(), order.end(),
        [](const PortHudActiveTimeline* a, const PortHudActiveTimeline* b) { return a->serial < b->serial; });
    for (const PortHudActiveTimeline* entry : order) {
        const PortHudTimeline&                 timeline = painter.layout->timelines[entry->timeline];
        const std::vector<PortHudTrackTarget>& targets  = painter.trackTargets[entry->timeline];
        for (size_t i = 0; i < timeline.tracks.size() && i < targets.size(); ++i) {
            const PortHudTrack&       track  = timeline.tracks[i];
            const PortHudTrackTarget& target = targets[i];
            // A track without a resolved panel has nowhere to write, and one without keys would
            // overwrite the look with a default value.
            if (target.panel < 0 || track.keys.empty()) {
                continue;
            }
            // During its delay a track is sampled before its first key and so already shows that
            // key's value: a delay of 200 at time 50 samples at -150.
            const PortHudKey value = sample_hud_track(track.keys, entry->time - track.delay);
            put_override(target.layer < 0 ? painter.panelOverrides[target.panel]
                                          : painter.layerOverrides[target.panel][target.layer],
                         track.prop, value);
        }
    }
}
