/*
 * Times three pieces of HUD work, each beside a reference in the same loop: evaluating compiled
 * binding templates, flattening an SVG path and reading the layers of a loaded design. Each
 * benchmark prepares its input and checks it before the loop, and skips with an error when the
 * check fails. The bindings and the layer reads run both of their ways once and compare the sums
 * for exact equality, so the two ways must change together. The loops then hand both ways to
 * time_pair, and the collected PairTimes go to report_speed under the reference's name.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "platform/folders.h"
#include "port/hud/port_hud_console_slots.h"
#include "port/hud/port_hud_expr.h"
#include "port/hud/port_hud_files.h"
#include "port/hud/port_hud_grid.h"
#include "port/hud/port_hud_path.h"
#include "port/hud/port_hud_renderer.h"
#include "port/hud/port_hud_values.h"
#include "port/hud/port_hud_words.h"

namespace {

using bench_support::PairTimes;

// Twenty bindings of the kind a design's panels hold: counts, ratios for bars, a percentage, a few choices.
const char* const kBindings[] = {
    "{minerals}",
    "{gas}",
    "{supply.used / supply.max}",
    "{unit.hp / unit.hpMax}",
    "{unit.shields / max(unit.shieldsMax, 1)}",
    "{unit.energy / max(unit.energyMax, 1)}",
    "{round(unit.hp * 100 / max(unit.hpMax, 1))}",
    "{selection.count > 1 ? selection.count : 0}",
    "{apm * 2}",
    "{time.seconds / 60}",
    "{idle.count + army.count}",
    "{minerals - gas}",
    "{min(minerals, 400) / 400}",
    "{replay.progress * 100}",
    "{group.0.count + group.1.count + group.2.count}",
    "{players.count - teams.count}",
    "{unit.kills >= 10 ? 1 : 0}",
    "{selection.page / max(selection.pages, 1)}",
    "{supply.max - supply.used < 4 ? 1 : 0}",
    "{-(unit.hp - unit.hpMax)}",
};

// The same twenty values written as plain C++ over the same slots: what the bindings would cost if each
// were code of the program.
double plain_bindings(const std::vector<PortHudValue>& t) {
    // The slot numbers are fixed positions in the table that fill_hud_values writes, so a changed
    // slot order means new numbers here. The index is not checked: the table needs at least 47
    // entries, since the highest slot read is 46.
    auto   n   = [&](int slot) { return t[static_cast<size_t>(slot)].number; };
    // A zero divisor gives 0 rather than infinity or NaN, either of which would spoil the whole
    // sum; with a supply maximum of 0 the supply bar adds 0.
    auto   div = [](double a, double b) { return b == 0 ? 0 : a / b; };
    double sum = 0;
    // One line for each entry of kBindings, in the same order. The order matters because
    // floating-point addition rounds at every step and the caller compares the two totals exactly.
    sum += n(0);
    sum += n(1);
    sum += div(n(2), n(3));
    sum += div(n(9), n(10));
    sum += div(n(11), std::max(n(12), 1.0));
    sum += div(n(13), std::max(n(14), 1.0));
    // Adding 0.5 before the floor rounds halves up: 61 of 80 hit points is 76.25 percent, 76.75
    // after the addition, and so 76.
    sum += std::floor(div(n(9) * 100, std::max(n(10), 1.0)) + 0.5);
    sum += n(7) > 1 ? n(7) : 0;
    sum += n(6) * 2;
    sum += div(n(5), 60);
    sum += n(16) + n(28);
    sum += n(0) - n(1);
    sum += div(std::min(n(0), 400.0), 400);
    sum += n(32) * 100;
    sum += n(44) + n(45) + n(46);
    sum += n(37) - n(41);
    sum += n(15) >= 10 ? 1 : 0;
    sum += div(n(19), std::max(n(20), 1.0));
    sum += n(3) - n(2) < 4 ? 1 : 0;
    sum += -(n(9) - n(10));
    return sum;
}

// Compiles the bindings once, then times only their evaluation over a table that no longer
// changes. Neither filling the table nor parsing the texts is part of the measured time.
void BM_HudBindings(benchmark::State& state) {
    auto snapshot              = std::make_unique<PortHudSnapshot>();
    snapshot->in_game          = 1;
    // The values send the choices both ways: a selection of 5 is above 1 and gives 5, 12 kills
    // reach 10 and give 1, while 46 - 37 = 9 free supply is not below 4 and gives 0. Minerals of
    // 575 also pass the cap of 400, so that bar gives 1.
    snapshot->minerals         = 575;
    snapshot->gas              = 210;
    snapshot->supply_used      = 37;
    snapshot->supply_max       = 46;
    snapshot->game_seconds     = 845;
    snapshot->apm              = 132;
    snapshot->selection_count  = 5;
    snapshot->unit_hp          = 61;
    snapshot->unit_hp_max      = 80;
    snapshot->unit_shields     = 20;
    snapshot->unit_shields_max = 40;
    snapshot->unit_kills       = 12;
    snapshot->idle_count       = 2;
    snapshot->army_count       = 19;
    snapshot->selection_pages  = 1;
    snapshot->group_counts[0]  = 12;
    snapshot->group_counts[2]  = 4;
    snapshot->player_count     = 4;
    snapshot->team_count       = 2;
    snapshot->replay_progress  = 0.375;
    std::vector<PortHudValue> table;
    fill_hud_values(table, *snapshot);

    PortHudExpr      store;
    std::vector<int> templates;
    for (const char* text : kBindings) {
        std::string message;
        int         index = compile_hud_expr(store, text, message);
        // A negative index means the text did not compile. One failure ends the benchmark, as a
        // missing template would leave the two sums with different terms.
        if (index < 0) {
            state.SkipWithError(("a binding does not compile: " + message).c_str());
            return;
        }
        templates.push_back(index);
    }
    // Adds the results in the order the templates were compiled, which is the order of the terms
    // in plain_bindings.
    auto bound = [&] {
        double sum = 0;
        for (int index : templates) {
            sum += eval_hud_template(store, index, table).number;
        }
        return sum;
    };
    // Exact comparison of doubles works only while both ways do the same operations in the same
    // order. It also catches a slot number that reads a different value from the one its binding
    // names.
    if (bound() != plain_bindings(table)) {
        state.SkipWithError("the bindings and the plain code disagree");
        return;
    }
    PairTimes times;
    for (auto _ : state) {
        // DoNotOptimize takes each sum as used, so the compiler cannot drop the evaluation whose
        // result nothing else reads.
        bench_support::time_pair(
            state, times, [&] { benchmark::DoNotOptimize(bound()); },
            [&] { benchmark::DoNotOptimize(plain_bindings(table)); });
    }
    // The 20 is the number of entries in kBindings, written by hand: a binding added or removed
    // changes it too, or the items per second come out wrong.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 20);
    bench_support::report_speed(state, times, "plain_cpp");
}
BENCHMARK(BM_HudBindings);

// A shape of 96 edges: three cubic curves of 24 pieces each, then 23 straight lines back, as a panel's
// rounded plate with a notched edge.
std::string ninety_six_edges() {
    std::string text = "M0 0 C400 0 400 400 800 400 C1200 400 1200 0 1600 0 C2000 0 2000 400 2400 400";
    for (int i = 0; i < 23; ++i) {
        // The lines step back 100 at a time with alternating heights: i = 0 gives L2300 560, i = 1
        // gives L2200 500, and i = 22 ends at 100 560. The side from there to the start at 0 0 is
        // not written, and is the 96th edge of the closed outline.
        text += " L" + std::to_string(2400 - (i + 1) * 100) + " " + std::to_string(i % 2 ? 500 : 560);
    }
    return text;
}

// Cached: the frame's usual call, a text already flattened. Uncached beside it: the same path made anew each
// time (a distinct suffix the path reader skips), as on a design's first frame.
void BM_HudPathFlatten(benchmark::State& state) {
    const std::string text   = ninety_six_edges();
    size_t            points = 0;
    // Counting the points also flattens the text once before the timing, so that the timed calls
    // ask for a text seen before.
    for (const PortHudPolyline& line : *flatten_svg_path(text)) {
        points += line.size();
    }
    // One starting point, 3 x 24 = 72 from the curves and 23 from the lines make 96. A flattener
    // that cuts curves into another number of pieces fails here instead of timing a different
    // amount of work.
    if (points != 96) {
        state.SkipWithError("the path does not have 96 edges");
        return;
    }
    PairTimes times;
    uint64_t  fresh = 0;
    for (auto _ : state) {
        std::string uncached = text + " ";
        // Writes the counter in base ten with letters for digits, lowest digit first: 12 becomes
        // "fd". Each digit has its own letter, so different counts give different texts. The text
        // is built outside the timed calls.
        for (uint64_t n = ++fresh; n > 0; n /= 10) {
            uncached.push_back("bdfgijknop"[n % 10]);  // letters that are neither commands nor numbers
        }
        bench_support::time_pair(
            state, times, [&] { benchmark::DoNotOptimize(flatten_svg_path(text).get()); },
            [&] { benchmark::DoNotOptimize(flatten_svg_path(uncached).get()); });
    }
    bench_support::report_speed(state, times, "uncached");
}
BENCHMARK(BM_HudPathFlatten);

// What one HUD frame and the pointer's questions read of a design's layers, for every layer of the largest
// built-in design: whether it blends additively, its image and crop, a slot's alignment and places, and a
// selection's grid, a players slot's rows or a stats slot's limits laid out from them. Ours reads the typed
// members made at load; the reference reads the layer's document by member name, as every frame did before,
// then lays out the same boxes. speed_vs_documents is how many times faster the frame's reads became.
struct LayerReads {
    // Grows with every pass and is never reset, so the sums of two readers can be compared only
    // after equal numbers of passes.
    double                         sum = 0;
    std::vector<PortHudPlayersRow> rows;
    PortHudPlayerRow               players[4];
};

// Visits panels, layers and fields in the same order as read_from_documents and adds the same
// quantities. A field added to one reader has to be added to the other, or the check before the
// timing fails.
void read_from_members(const PortHudLayout& layout, LayerReads& r) {
    for (const PortHudPanel& panel : layout.panels) {
        for (const PortHudLayer& layer : panel.layers) {
            const PortHudLayerMembers& m = layer.members;
            r.sum += m.additive ? 1 : 0;
            if (layer.kind == kHudLayerImage) {
                r.sum += double(m.image.size()) + (m.hasCrop ? m.crop[2] : 0);
            }
            if (layer.kind != kHudLayerSlot) {
                continue;
            }
            // The alignment must be numbered as the reference numbers it: 2 for right, 0 for left,
            // 1 for anything else. With the text's length, "right" adds 7, "left" adds 4 and a
            // missing alignment adds 1.
            r.sum += m.align + double(m.alignText.size());
            PortHudSlotFrame frame;
            frame.width  = 300;
            frame.height = 120;
            for (const PortHudBox& box : slot_places(layer, frame, 3)) {
                r.sum += box.w;
            }
            if (layer.slot == kHudSlotSelection) {
                PortHudSelectionGrid grid;
                hud_selection_grid(m.grid, 300, 120, 12, grid);
                r.sum += grid.cell_width;
            } else if (layer.slot == kHudSlotPlayers) {
                hud_players_rows(m.rows, 300, 120, r.players, r.rows);
                r.sum += double(r.rows.size());
            } else if (layer.slot == kHudSlotStats) {
                r.sum += m.stats.view + m.stats.limits.max + m.stats.backing;
            }
        }
    }
}

void read_from_documents(const PortHudLayout& layout, LayerReads& r) {
    for (const PortHudPanel& panel : layout.panels) {
        for (const PortHudLayer& layer : panel.layers) {
            const PortJson& blend = json_member(layer.json, "blend");
            // The kind is tested before the text, so a blend that is not a string counts as not
            // additive.
            r.sum += blend.kind == kJsonString && blend.text == "add" ? 1 : 0;
            if (layer.kind == kHudLayerImage) {
                const PortJson& image = json_member(layer.json, "image");
                const PortJson& crop  = json_member(layer.json, "crop");
                // A crop counts only as an array of at least four elements, and its third is the
                // one added, matching crop[2] of the members. A third element that is not a number
                // adds 0.
                r.sum += double(image.kind == kJsonString ? image.text.size() : 0) +
                         (crop.kind == kJsonArray && crop.elements.size() >= 4
                              ? json_number_or(crop.elements[2], 0)
                              : 0);
            }
            if (layer.kind != kHudLayerSlot) {
                continue;
            }
            const PortJson&   align = json_member(layer.json, "align");
            const std::string a     = align.kind == kJsonString ? align.text : "";
            r.sum += (a == "right" ? 2 : a == "left" ? 0 : 1) + double(a.size());
            std::vector<PortHudBox> boxes;
            const PortJson&         places = json_member(layer.json, "places");
            for (size_t i = 0; i < json_count(places); ++i) {
                const PortJson& e = json_element(places, i);
                // A place may be an array or an object. An object's members are taken by position,
                // whatever their names, and an entry with fewer than four values is skipped.
                if ((e.kind == kJsonArray || e.kind == kJsonObject) && json_count(e) >= 4) {
                    const auto number = [&](size_t k) {
                        return e.kind == kJsonArray ? json_number_or(json_element(e, k), 0)
                                                    : json_number_or(e.members[k].value, 0);
                    };
                    boxes.push_back({number(0), number(1), number(2), number(3)});
                }
            }
            // Fills up to three boxes, each a third of the 300 x 120 frame: with one place in the
            // document, boxes at 100 and 200 are added. More than three listed places are all
            // kept.
            for (int i = int(boxes.size()); i < 3; ++i) {
                boxes.push_back({i * 100.0, 0, 100, 120});
            }
            for (const PortHudBox& box : boxes) {
                r.sum += box.w;
            }
            if (layer.slot == kHudSlotSelection) {
                PortHudSelectionGrid grid;
                hud_selection_grid(json_member(layer.json, "grid"), 300, 120, 12, grid);
                r.sum += grid.cell_width;
            } else if (layer.slot == kHudSlotPlayers) {
                hud_players_rows(layer.json, 300, 120, r.players, r.rows);
                r.sum += double(r.rows.size());
            } else if (layer.slot == kHudSlotStats) {
                int            view = 0;
                StatsRowLimits limits;
                double         backing = 0;
                read_stats_slot_params(layer.json, &view, &limits, &backing);
                r.sum += view + limits.max + backing;
            }
        }
    }
}

void BM_HudFrameLayerReads(benchmark::State& state) {
    // The folder is joined to the name without a separator, so program_folder has to end with one.
    const std::string huds = plat::program_folder() + "huds/";
    PortHudLayout     layout;
    PortHudReport     report;
    if (!load_hud_design_files(huds + "velkar-r9.json", huds + "styles/velkar-r8.json", "", {}, layout,
                               report, "")) {
        state.SkipWithError("the built-in design did not load (are the designs beside the program?)");
        return;
    }
    LayerReads ours, reference;
    for (int i = 0; i < 4; ++i) {
        // Teams 0, 0, 1, 1 for both readers. The players are an input to the row layout, so they
        // must match for the row counts to agree.
        ours.players[i].team = reference.players[i].team = i / 2;
    }
    // One pass of each reader before the timing, so that both sums hold the same number of passes
    // when compared.
    read_from_members(layout, ours);
    read_from_documents(layout, reference);
    if (ours.sum != reference.sum) {
        state.SkipWithError("the members and the documents disagree");
        return;
    }
    PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times, [&] { read_from_members(layout, ours); },
            [&] { read_from_documents(layout, reference); });
    }
    // Both sums depend on every timed pass; using them here keeps the compiler from removing the
    // reads.
    benchmark::DoNotOptimize(ours.sum + reference.sum);
    bench_support::report_speed(state, times, "documents");
}
BENCHMARK(BM_HudFrameLayerReads)->Unit(benchmark::kMicrosecond);

}  // namespace
