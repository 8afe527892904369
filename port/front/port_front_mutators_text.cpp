// The effect card's sentences of the MUTATORS panel: what a row's value does in this game, with its numbers
// worked out against the classic figures the texts are built on.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "port/base/port_translation.h"
#include "port/data/port_modemap.h"
#include "port/front/port_front_mutators.h"
#include "port/front/port_ui_widgets.h"

namespace {

// The classic figures: a field holds 1,500 (a small one 750), a geyser 5,000; a worker's worth is 50
// minerals and the worker of the texts trains in 300 frames.
constexpr int64_t kFieldPerPercent    = 15;
// Unlike its neighbours this is the amount at 100 percent, since one percent of 750 is 7.5 and no
// whole number. The text multiplies first and divides by 100 last: 25 percent gives 18,750 / 100 =
// 187, the half dropped.
constexpr int64_t kSmallFieldPer100   = 750;
constexpr int64_t kGeyserPerPercent   = 50;
constexpr int64_t kWorkerWorth        = 50;
constexpr int32_t kWorkerTrainFrames  = 300;
// Equal to the Fastest entry of the table below, so a name the table doesn't hold is timed as
// Fastest.
constexpr int32_t kUnknownSpeedMillis = 42;

struct SpeedTime {
    const char* name;
    int32_t     millis;
};
// Milliseconds one game frame lasts at each speed. The names are compared byte for byte, so they
// must stay the untranslated ones.
constexpr SpeedTime kSpeedTimes[] = {{"Slowest", 167}, {"Slower", 111}, {"Slow", 83},   {"Normal", 67},
                                     {"Fast", 56},     {"Faster", 48},  {"Fastest", 42}};

// The pointer is either a literal or the inside of the given string, so it holds only as long as
// that string is neither changed nor destroyed.
const char* speed_or_fastest(const std::string& name) {
    return name.empty() ? "Fastest" : name.c_str();
}

std::string title_or_this_map(const std::string& title) {
    return title.empty() ? std::string(translate("this map")) : title;
}

// The values 0 and 4 are answered before the map is looked at, since their sentences need no
// analysis and so start no job. The values 1 to 3 ask for the map's marks and choose among four
// sentences by what comes back.
std::string rich_text(const PortMutators& set) {
    const PortMutatorsPanelState& st    = mutators_panel_state();
    const std::string             title = title_or_this_map(st.shown_map_title);
    if (set.rich == 0) {
        return translate("Every base as the map made it.");
    }
    if (set.rich == 4) {
        return translate_format(
            "Every mineral field and geyser on {0} is rich: a trip brings 11 minerals or 16 "
            "gas, Classic 8.",
            {title});
    }
    // After this test only 1, 2 and 3 are left, so the last arm of the choice of words below
    // stands for 3 alone.
    if (set.rich < 1 || set.rich > 3) {
        return translate("Every base as the map made it.");
    }
    const PortMapPreview* preview  = st.shown_map_preview;
    std::string           distance = describe_radius(set.rich_radius, true);
    // A negative radius has no tile count of its own: the count is worked out from the map's size,
    // so it is added only when a preview with a width is at hand.
    if (set.rich_radius < 0 && preview != nullptr && preview->width > 0) {
        distance = translate_format(
            "{0} ({1} tiles)",
            {distance, std::to_string(rich_radius_tiles(set, preview->width, preview->height))});
    }
    std::string       where  = set.rich == 1   ? translate("that is no start\xe2\x80\x99s main or natural")
                               : set.rich == 2 ? translate_format("{0} or more from every start", {distance})
                                               : std::string(translate("farthest from every start"));
    const std::string chance = std::to_string(set.rich_chance);
    std::string       message;
    // This never waits for the analysis. Marks with an empty message are counted, marks with a
    // message mean that no base turns rich, and null means there is no answer yet or none to be
    // had. While the card is measured, an uncached answer is the placeholder of 99 marks, so the
    // counted sentence is the one measured.
    const std::vector<PortRichBaseMark>* marks = rich_preview_result(preview, set, &message);
    if (marks != nullptr && message.empty()) {
        int64_t possible = 0;
        // A mark of weight 0 is a base that cannot turn rich. Weights of 250, 0 and 100 count as 2
        // possible bases.
        for (const PortRichBaseMark& mark : *marks) {
            possible += mark.weight > 0 ? 1 : 0;
        }
        // Only the words for 1 hold a verb that must agree with the count; those for 2 and 3 read
        // the same for one base or many. A count of 0 takes the plural too.
        if (set.rich == 1 && possible != 1) {
            where = translate("that are no start\xe2\x80\x99s main or natural");
        }
        return translate_plural(
            "Up to {0} base {1} on {2} may turn rich, each at {3}%: a trip brings 11 "
            "minerals or 16 gas, Classic 8.",
            "Up to {0} bases {1} on {2} may turn rich, each at {3}%: a trip brings 11 "
            "minerals or 16 gas, Classic 8.",
            possible, {format_thousands(possible), where, title, chance});
    }
    if (marks != nullptr) {
        return translate_format("{0} No base turns rich, so no player starts ahead.", {message});
    }
    // The flag is set anew by each call of rich_preview_result, so it must be read after the call
    // above. A later frame that merges the job's result gets marks and leaves this sentence.
    if (rich_preview_reading()) {
        return translate_format(
            "Any base {0} may turn rich, at {1}%. Reading this map\xe2\x80\x99s bases\xe2\x80\xa6",
            {where, chance});
    }
    // Reached when no job can be started: there is no preview, it has no width or no starts, or
    // its ground could not be read.
    return translate_format("Any base {0} may turn rich, at {1}%. Read from the map as the game starts.",
                            {where, chance});
}

}  // namespace

// A null name skips the comparison and, like an unknown one, ends at the fallback.
int32_t speed_frame_millis(const char* speed_name) {
    for (const SpeedTime& speed : kSpeedTimes) {
        if (speed_name != nullptr && std::strcmp(speed_name, speed.name) == 0) {
            return speed.millis;
        }
    }
    return kUnknownSpeedMillis;
}

std::string worker_train_seconds(int32_t frames, const char* speed_name) {
    // The product is formed in 64 bits, so a large frame count cannot overflow. 300 frames at
    // Fastest are 300 * 42 = 12,600 ms, printed as 12.6.
    const double seconds = double(int64_t(frames) * speed_frame_millis(speed_name)) / 1000.0;
    char         out[48];
    std::snprintf(out, sizeof out, "%.1f", seconds);
    return out;
}

std::string duration_words(int32_t percent) {
    switch (percent) {
        case 25:
            return translate("a quarter as long");
        case 50:
            return translate("half as long");
        case 75:
            return translate("three quarters as long");
        case 100:
            return translate("as long as Classic");
        case 150:
            return translate("half again as long");
        case 200:
            return translate("twice as long");
        case 300:
            return translate("three times as long");
        case 400:
            return translate("four times as long");
        case 800:
            return translate("eight times as long");
        default:
            break;
    }
    char factor[48];
    // Other percentages become a factor without trailing zeros: 125 gives 1.25 and 500 gives 5.
    std::snprintf(factor, sizeof factor, "%g", double(percent) / 100.0);
    return translate_format("\xc3\x97{0} as long", {factor});
}

// Values outside a row's known choices fall to its Classic sentence for fog and tech, and an
// unknown row gives an empty string.
std::string mutator_effect_text(const PortMutators& set, int32_t row) {
    const PortMutatorsPanelState& st = mutators_panel_state();
    switch (row) {
        case kRowMinerals: {
            const int64_t p = set.minerals;
            // Zero stands for endless fields, not empty ones, so it must be caught before the
            // products below would call a field 0. The gas row keeps the same rule.
            if (p == 0) {
                return translate("Fields never run dry: a base can be mined all game.");
            }
            // 200 percent gives 200 * 15 = 3,000 and 200 * 750 / 100 = 1,500, lasting twice as
            // long.
            return translate_format(
                "A field holds {0}, the small ones {1}: a base lasts {2}.",
                {format_thousands(p * kFieldPerPercent), format_thousands(p * kSmallFieldPer100 / 100),
                 duration_words(set.minerals)});
        }
        case kRowGas: {
            const int64_t p = set.gas;
            if (p == 0) {
                return translate("Geysers never run dry.");
            }
            return translate_format(
                "A geyser holds {0} before it runs dry, then gives 2 a trip. It lasts {1}.",
                {format_thousands(p * kGeyserPerPercent), duration_words(set.gas)});
        }
        case kRowStart: {
            const int64_t m = set.start_minerals;
            const int64_t g = set.start_gas;
            // The singular or plural is chosen by the number of workers, not of minerals. Gas does
            // not count towards it, and the division drops the rest: 75 minerals are one worker's
            // worth.
            return translate_plural(
                "Each player begins with {0} minerals and {1} gas: {2} worker\xe2\x80\x99s worth.",
                "Each player begins with {0} minerals and {1} gas: {2} workers\xe2\x80\x99 worth.",
                m / kWorkerWorth,
                {format_thousands(m), format_thousands(g), format_thousands(m / kWorkerWorth)});
        }
        case kRowSupply:
            if (set.supply == 0) {
                return translate("No cap: an army is held back only by the supply built.");
            }
            return translate_format("Each player can hold {0} supply.", {format_thousands(set.supply)});
        case kRowWorkers: {
            std::string words = translate_plural("Each player begins with {0} worker beside the town hall.",
                                                 "Each player begins with {0} workers beside the town hall.",
                                                 set.workers, {std::to_string(set.workers)});
            if (st.shown_use_map_settings && set.workers != 4) {
                words += ' ';
                words += translate(
                    "Not on this game: Use Map Settings keeps the map\xe2\x80\x99s own start units.");
            }
            return words;
        }
        case kRowBoost: {
            const int64_t                  b      = set.boost;
            // Each figure is its Classic supply times (100 + b) / 100, divided last so that only
            // the final result is rounded down. A boost of 25 gives 10, 12, 11 and 1; the
            // broodwell reaches 2 only at 100.
            const std::vector<std::string> values = {
                format_thousands((8 * b + 800) / 100), format_thousands((10 * b + 1000) / 100),
                format_thousands((9 * b + 900) / 100), format_thousands((b + 100) / 100)};
            return translate_format(b != 0 ? "A hollet, spirel or driftmaw gives {0}, a keephall {1}, a "
                                             "dorvane {2}, a broodwell {3}: "
                                             "whole supply, rounded down."
                                           : "A hollet, spirel or driftmaw gives {0}, a keephall {1}, a "
                                             "dorvane {2}, a broodwell {3}, "
                                             "as Classic.",
                                    values);
        }
        case kRowFog:
            return translate(set.fog == 1
                                 ? "Every player knows the map\xe2\x80\x99s land from the start. Units "
                                   "still show only in sight."
                             : set.fog == 2 ? "Every player sees the whole map all game."
                                            : "The fog of war, as Classic plays it.");
        case kRowBuild: {
            // The untranslated name is kept for the lookup in the speed table; only the displayed
            // copy goes through translate.
            const char*       k       = speed_or_fastest(st.shown_speed_name);
            const std::string classic = worker_train_seconds(kWorkerTrainFrames, k);
            if (set.build == 100) {
                return translate_format("As Classic: an Obrel trains in {0} s at {1}.",
                                        {classic, translate(k)});
            }
            // 3 * build is the worker's 300 frames times build / 100. At 50 that is 150 frames,
            // 6.3 s at Fastest against the Classic 12.6 s.
            return translate_format(
                "Everything takes {0}: an Obrel trains in {1} s at {2}, Classic {3} s.",
                {duration_words(set.build), worker_train_seconds(3 * set.build, k), translate(k), classic});
        }
        case kRowTech:
            return translate(set.tech == 1   ? "Every upgrade at its top level and every ability researched "
                                               "from the start."
                             : set.tech == 2 ? "Upgrades cannot be researched. Abilities still can."
                             : set.tech == 3 ? "Neither upgrades nor the abilities that need research."
                                             : "Everything to research, as Classic.");
        case kRowRich:
            return rich_text(set);
        default:
            return {};
    }
}
