// The chat filter on a 200-byte line against a list of 500 patterns: the first time a text is seen (every
// pattern searched, the result stored) beside std::regex's ECMAScript matcher on the same patterns, and a
// cache hit beside the first time. Goals: the first time within 2 ms, a hit below 0.01 of it.
// GCC 12 warns of an uninitialised std::function inside libstdc++'s own <regex> compiler, in code this file
// only instantiates: the reference's header is not ours to fix.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <benchmark/benchmark.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "port/base/port_json.h"
#include "port/front/port_chat_filter.h"

namespace {

using bench_support::PairTimes;

constexpr int kPatterns = 500;

// Invented words shaped like a list's entries: plain words, letters with a spelling's variants, a
// character class and an optional tail.
std::vector<std::string> pattern_texts() {
    std::vector<std::string> out;
    const char* const        stems[] = {"blorf", "snarg", "quib", "zenth", "morv", "tharl", "gribb", "wesk"};
    for (int i = 0; i < kPatterns; ++i) {
        const std::string stem = std::string(stems[i % 8]) + std::to_string(i);
        switch (i % 4) {
            case 0:
                out.push_back(stem);
                break;
            case 1:
                out.push_back(stem + "(s|ed)?");
                break;
            case 2:
                out.push_back("[" + stem.substr(0, 1) + "x]" + stem.substr(1));
                break;
            default:
                out.push_back(stem + "\\w*");
                break;
        }
    }
    return out;
}

std::string list_document(const std::vector<std::string>& patterns) {
    std::string out = "[";
    for (size_t i = 0; i < patterns.size(); ++i) {
        out += (i ? "," : "") + std::string(R"({"Name":)") + json_quote(patterns[i]) +
               R"(,"NameType":"profanity","Locale":"enUS"})";
    }
    return out + "]";
}

// A 200-byte chat line with two listed words in it; `n` changes its last digits so each is a new text.
std::string line_number(int n) {
    std::string line =
        "meet me by the old ford after the third bell, bring the blorf0 and the snarg1ed crates, "
        "and tell the others we hold the ridge until the rain stops and the road is clear again ";
    line += std::to_string(n);
    line.resize(200, '.');
    return line;
}

struct Lists {
    ChatPatterns            ours;
    std::vector<std::regex> reference;
    Lists() {
        const std::vector<std::string> texts = pattern_texts();
        ours.load(list_document(texts), nullptr);
        for (const std::string& t : texts) {
            reference.emplace_back(t, std::regex::ECMAScript | std::regex::icase | std::regex::optimize);
        }
    }
};

Lists& lists() {
    static Lists* made = new Lists;
    return *made;
}

std::string mask_with_std_regex(const std::vector<std::regex>& patterns, const std::string& text) {
    std::string out = text;
    for (const std::regex& r : patterns) {
        for (auto it = std::sregex_iterator(text.begin(), text.end(), r); it != std::sregex_iterator();
             ++it) {
            out.replace(static_cast<size_t>(it->position()), static_cast<size_t>(it->length()),
                        static_cast<size_t>(it->length()), '*');
        }
    }
    return out;
}

void BM_ChatFilterFirstTime(benchmark::State& state) {
    Lists&    l = lists();
    PairTimes times;
    int       n = 0;
    for (auto _ : state) {
        const std::string line = line_number(n++);
        char              buffer[256];
        const char*       shown = nullptr;
        std::string       reference;
        bench_support::time_pair(
            state, times, [&] { shown = l.ours.filter(line.c_str(), buffer, sizeof buffer); },
            [&] { reference = mask_with_std_regex(l.reference, line); });
        if (reference != shown) {
            state.SkipWithError("the two matchers disagree");
            break;
        }
        benchmark::DoNotOptimize(shown);
    }
    bench_support::report_time(state, times, "std_regex");
    if (n > 0) {
        state.counters["first_time_ms"] = times.ours * 1000 / n;
    }
}
BENCHMARK(BM_ChatFilterFirstTime)->Unit(benchmark::kMicrosecond);

void BM_ChatFilterCacheHit(benchmark::State& state) {
    Lists&            l = lists();
    PairTimes         times;
    const std::string seen = line_number(-1);
    l.ours.mask(seen);
    int n = 0;
    for (auto _ : state) {
        const std::string fresh = line_number(1000000 + n++);
        char              buffer[256];
        const char*       hit = nullptr;
        bench_support::time_pair(
            state, times, [&] { hit = l.ours.filter(seen.c_str(), buffer, sizeof buffer); },
            [&] { l.ours.filter(fresh.c_str(), buffer, sizeof buffer); });
        // The fresh texts fill the cache, which starts over every 256; the seen text comes back each time.
        if (l.ours.cached_count() + 1 >= kChatFilterCacheMost) {
            state.PauseTiming();
            l.ours.mask(seen);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(hit);
    }
    bench_support::report_time(state, times, "first_time");
}
BENCHMARK(BM_ChatFilterCacheHit)->Unit(benchmark::kMicrosecond);

}  // namespace
