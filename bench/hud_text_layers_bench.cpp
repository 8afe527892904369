// A text layer of a 4,096-byte paragraph (the most a layer draws) wrapped in a box 400 units wide and drawn
// with its shadow and outline, beside one measure of the same text with the front end's text_width. The
// counter time_vs_one_measure is what wrapping and drawing cost over reading the text once: each candidate
// line is measured whole, so it grows with the line's length.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_reference.h"
#include "port/front/port_draw_list.h"
#include "port/hud/port_hud_measure.h"
#include "port/hud/port_hud_text_layers.h"
#include "port/hud/port_hud_vocab.h"

namespace {

void BM_HudTextLayerParagraph(benchmark::State& state) {
    PortHudLook look = default_hud_look();
    PortJson    values;
    json_parse(R"({"wrap":true,"valign":"top","shadow":"#000000","outline":"#101820","outlineWidth":1})",
               values);
    for (const PortJsonMember& m : values.members) {
        set_hud_look_property(look, hud_property_index(m.name), m.value);
    }
    const char* const words[] = {"the", "outpost", "holds", "while", "its", "walls", "stand", "and"};
    for (size_t i = 0; look.text.size() < kHudTextLayerMostBytes; ++i) {
        look.text += words[i % 8];
        look.text += ' ';
    }
    look.text.resize(kHudTextLayerMostBytes);
    const int32_t            font = hud_face_for(look.font, look.numbers[kLookWeight]);
    const float              size = float(look.numbers[kLookSize]);
    bench_support::PairTimes times;
    float                    width = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                ui_draw_begin(400, 4000);
                draw_text_layer(look, 400, 4000, 1);
            },
            [&] { width += text_width(font, size, 0, look.text.data(), int32_t(look.text.size())); });
    }
    benchmark::DoNotOptimize(width);
    bench_support::report_time(state, times, "one_measure");
}
BENCHMARK(BM_HudTextLayerParagraph)->Unit(benchmark::kMicrosecond);

}  // namespace
