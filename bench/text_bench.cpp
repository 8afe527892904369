// The width of a 100-character line of the front end's text (text_width: the cached glyphs' advances and
// kerning) beside a plain stb_truetype loop over the same line and face (glyph index, advance and kerning
// looked up from the font file for every character). Our cache should make the measure cheaper than asking
// the font each time: time_vs_stb_advances below 1.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/bench_reference.h"
#include "port/front/port_fonts.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

extern "C" const unsigned char vantrell_font_text[];

namespace {

const std::string kLine =
    "Velkar scouts crossed the Fen at dawn; 42 harvesters, 7 halls and a tower held the ridge until noon.";

float stb_advances(const stbtt_fontinfo& font, float scale, const std::string& text) {
    float pen  = 0;
    int   prev = 0;
    for (unsigned char c : text) {
        const int glyph   = stbtt_FindGlyphIndex(&font, c);
        int       advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&font, glyph, &advance, &bearing);
        if (prev != 0) {
            pen += float(stbtt_GetGlyphKernAdvance(&font, prev, glyph)) * scale;
        }
        pen += float(advance) * scale;
        prev = glyph;
    }
    return pen;
}

void BM_TextWidth100(benchmark::State& state) {
    if (kLine.size() != 100) {
        state.SkipWithError("the line is not 100 characters");
        return;
    }
    stbtt_fontinfo font{};
    if (stbtt_InitFont(&font, vantrell_font_text, stbtt_GetFontOffsetForIndex(vantrell_font_text, 0)) == 0) {
        state.SkipWithError("the built-in face did not load");
        return;
    }
    const float scale = stbtt_ScaleForMappingEmToPixels(&font, 20.0f);
    text_width(kFontText, 20, 0, kLine.c_str(),
               -1);  // the glyphs cached once, as every later frame finds them
    bench_support::PairTimes times;
    float                    ours = 0, reference = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                for (int i = 0; i < 100; ++i) {
                    ours += text_width(kFontText, 20, 0, kLine.c_str(), -1);
                }
            },
            [&] {
                for (int i = 0; i < 100; ++i) {
                    reference += stb_advances(font, scale, kLine);
                }
            });
    }
    benchmark::DoNotOptimize(ours);
    benchmark::DoNotOptimize(reference);
    bench_support::report_time(state, times, "stb_advances");
}
BENCHMARK(BM_TextWidth100);

}  // namespace
