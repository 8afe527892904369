/*
 * Turns a list of command-line words into one JSON text and an exit code. run_hud_check first
 * settles which layout and style files to use, unpacking a package if it must, and reads them once
 * so that an unreadable file ends the run early. It then loads the design, and the layout step is
 * added when the design plays and a screen size was given. The append helpers all grow the same
 * string, which is written in one go at the end, so a run that stops on a file leaves no partial
 * report.
 */
#include "port/hud/port_hud_check_tool.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "platform/ascii.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/hud/port_hud_files.h"
#include "port/hud/port_hud_items.h"
#include "port/hud/port_hud_package.h"
#include "port/hud/port_hud_painter.h"

namespace {

// The kinds an item of the painter can have, by PortHudLayerKind; the kinds that never become items
// (repeats, icons, charts) have no name here.
const char* item_kind_name(int32_t kind) {
    // An unnamed kind gives an empty string, not a null pointer, so append_layout can quote the
    // result without a test.
    switch (kind) {
        case kHudLayerImage:
            return "image";
        case kHudLayerRun:
            return "run";
        case kHudLayerRect:
            return "rect";
        case kHudLayerText:
            return "text";
        case kHudLayerShape:
            return "shape";
        case kHudLayerSlot:
            return "slot";
        default:
            return "";
    }
}

// A whole number that fills the text and is above 0; anything else (a sign, junk after the digits, a
// number past int) is no size.
int positive_size(std::string_view text) {
    // from_chars skips no spaces and takes no plus sign, so " 5" and "+5" fail with an error; "-5"
    // parses and is refused by the test above 0, and "12a" stops before the end of the text.
    int                          value = 0;
    const char*                  end   = text.data() + text.size();
    const std::from_chars_result r     = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end && value > 0 ? value : 0;
}

// Both sizes are cleared first, so a malformed "--layout" also undoes an earlier good one. The
// text is split at its first 'x': "1920x1080x2" leaves "1080x2" as the height, which is no size,
// and the result is 0 by 0.
void read_layout_size(std::string_view text, int& width, int& height) {
    width          = 0;
    height         = 0;
    const size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return;
    }
    const int w = positive_size(text.substr(0, x));
    const int h = positive_size(text.substr(x + 1));
    if (w > 0 && h > 0) {
        width  = w;
        height = h;
    }
}

// The brackets are the caller's, so an empty list appends nothing and still reads as "[]".
void append_strings(std::string& out, const std::vector<std::string>& texts) {
    for (size_t i = 0; i < texts.size(); ++i) {
        out += i == 0 ? "" : ",";
        out += json_quote(texts[i]);
    }
}

// A number that is not finite goes out as null, so the array keeps its length and the later
// numbers keep their positions.
void append_numbers(std::string& out, std::initializer_list<double> numbers) {
    bool first = true;
    for (double n : numbers) {
        out += first ? "" : ",";
        out += hud_number_json(n);
        first = false;
    }
}

// The layout step: where the painter puts every panel and every item it builds at that screen size, over
// a value table of an all-zero snapshot (no game is running).
void append_layout(std::string& out, const PortHudLayout& layout, int width, int height) {
    PortHudPainter painter;
    hud_painter_set_layout(painter, &layout);
    hud_painter_set_screen(painter, width, height);
    const std::vector<PortHudPaintItem>& items = build_panel_items(painter, PortHudSnapshot{});

    out += ",\"lw\":" + hud_number_json(painter.designWidth);
    out += ",\"rects\":{";
    for (size_t p = 0; p < layout.panels.size(); ++p) {
        PortHudRect box;
        hud_panel_box(painter, static_cast<int>(p), box);
        out += p == 0 ? "" : ",";
        out += json_quote(layout.panels[p].id) + ":[";
        append_numbers(out, {box.x, box.y, box.w, box.h});
        out += "]";
    }
    out += "},\"layers\":[";
    for (size_t i = 0; i < items.size(); ++i) {
        const PortHudPaintItem& item  = items[i];
        // The item's two indices count in the layout that was given to the painter above; looking
        // them up in another layout would name the wrong targets.
        const PortHudPanel&     panel = layout.panels[static_cast<size_t>(item.panel)];
        const PortHudLayer&     layer = panel.layers[static_cast<size_t>(item.layer)];
        out += i == 0 ? "{" : ",{";
        out += "\"p\":" + std::to_string(item.panel) + ",\"l\":" + std::to_string(item.layer);
        out += ",\"target\":" + json_quote(panel.id + "." + layer.id);
        out += ",\"kind\":" + json_quote(item_kind_name(item.kind));
        out += ",\"box\":[";
        append_numbers(out, {item.x, item.y, item.w, item.h});
        out += "],\"margin\":" + hud_number_json(item.margin) + ",\"m\":[";
        append_numbers(out, {item.matrix.a, item.matrix.b, item.matrix.c, item.matrix.d, item.matrix.tx,
                             item.matrix.ty});
        out += "]}";
    }
    out += "]";
}

// The report to standard output, flushed and checked, or to the file through a temporary name: a report
// that does not reach its place whole is a failure of the tool, never a run that looks fine.
bool write_report(const std::string& out_path, const std::string& report) {
    if (out_path.empty()) {
        // A short write may sit in the stream's buffer until it is flushed, so the flush is part
        // of the test. It stands first in the condition so that it runs even when fwrite already
        // fell short.
        const bool written = std::fwrite(report.data(), 1, report.size(), stdout) == report.size();
        return std::fflush(stdout) == 0 && written && std::ferror(stdout) == 0;
    }
    return plat::write_file_atomic(out_path, report);
}

// The format must hold exactly one %s. The exit code is returned from here so that callers can
// report and leave in one statement.
int fail(const char* format, const std::string& path) {
    std::fprintf(stderr, format, path.c_str());
    return 2;
}

}  // namespace

//======================================================================================================
// read_hud_check_options
//======================================================================================================
HudCheckOptions read_hud_check_options(const std::vector<std::string>& words) {
    HudCheckOptions options;
    // Kept apart from the path itself, so that an empty first word still counts as the design and
    // a later word does not take its place.
    bool            has_design = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word     = words[i];
        const bool         has_next = i + 1 < words.size();
        // A value is taken without being looked at: in "--style --out x" the style becomes "--out"
        // and x is a plain word.
        if (has_next && word == "--style") {
            options.style = words[++i];
        } else if (has_next && word == "--pick") {
            const std::string& pick = words[++i];
            // Only the first '=' splits, so "a=b=c" is the key "a" with the value "b=c". A pick
            // without '=' is dropped, but its word is still used up.
            const size_t       eq   = pick.find('=');
            if (eq != std::string::npos) {
                options.picks.push_back({pick.substr(0, eq), pick.substr(eq + 1)});
            }
        } else if (has_next && word == "--light") {
            options.light = words[++i];
        } else if (has_next && word == "--layout") {
            read_layout_size(words[++i], options.width, options.height);
        } else if (has_next && word == "--out") {
            options.out = words[++i];
        } else if (!has_design) {
            options.design = word;
            has_design     = true;
        }
    }
    return options;
}

//======================================================================================================
// hud_number_json
//======================================================================================================
std::string hud_number_json(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    // The largest double has 309 digits before the point.
    char                       text[330];
    // A sign, 309 digits, the point and four decimals make 315 characters, so the buffer is long
    // enough. No ending zero is written, so the text is taken up to r.ptr.
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    if (r.ec != std::errc()) {
        return "null";
    }
    std::string out(text, r.ptr);
    // Trimming stops at the point, so 12.5000 becomes 12.5 and 100.0000 becomes 100, not 1.
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') {
            out.pop_back();
        }
        if (out.back() == '.') {
            out.pop_back();
        }
    }
    // A small negative such as -0.00001 rounds to -0.0000 and is trimmed to "-0" on its way here.
    return out == "-0" ? "0" : out;
}

//======================================================================================================
// run_hud_check
//======================================================================================================
int run_hud_check(const std::vector<std::string>& words) {
    const HudCheckOptions options = read_hud_check_options(words);

    std::string              layout_file = options.design;
    std::string              style_file  = options.style;
    std::vector<std::string> unpack_warnings;
    std::string              folder;
    bool                     package = false;
    // The folder test comes first, so a folder whose name ends in ".hud" is used as it stands and
    // is not unpacked.
    if (!options.design.empty() && plat::directory_exists(options.design)) {
        folder = plat::with_trailing_separator(options.design);
    } else if (options.design.size() > 4 && plat::ascii_iends_with(options.design, ".hud")) {
        package = true;
        if (!unpack_package_for_check(options.design, folder, unpack_warnings)) {
            return fail("--hud-check: the package %s does not unpack\n", options.design);
        }
    }
    // The folder's own style.json is used only when no "--style" was given. With neither, the
    // style path stays empty and its read test is passed over.
    if (!folder.empty()) {
        layout_file = folder + "hud.json";
        if (options.style.empty() && plat::file_exists(folder + "style.json")) {
            style_file = folder + "style.json";
        }
    }

    std::string text;
    // The text read here is not used again. The reads tell a file that cannot be read, exit code
    // 2, from a design that reads but does not play, exit code 1.
    if (options.design.empty() || !read_hud_file(layout_file, text)) {
        return fail("--hud-check: the layout %s does not read\n", options.design);
    }
    if (!style_file.empty() && !read_hud_file(style_file, text)) {
        return fail("--hud-check: the style %s does not read\n", style_file);
    }

    const std::vector<HudCheckPick>& picks  = options.picks;
    // With the same key picked twice the first pick wins, and an option without a pick gets an
    // empty string.
    const PortHudOptionLookup        lookup = [&picks](const std::string& id) {
        for (const HudCheckPick& pick : picks) {
            if (pick.key == id) {
                return pick.value;
            }
        }
        return std::string();
    };
    PortHudLayout layout;
    PortHudReport messages;
    const bool    plays =
        load_hud_design_files(layout_file, style_file, options.light, lookup, layout, messages, "");
    messages.warnings.insert(messages.warnings.begin(), unpack_warnings.begin(), unpack_warnings.end());
    if (package) {
        // A package's documents are named inside it, not in the folder it is unpacked to for the check.
        for (std::vector<std::string>* list : {&messages.errors, &messages.warnings}) {
            for (std::string& message : *list) {
                // Only a path that starts the message is replaced: with the folder "/tmp/u/" and
                // the design "a.hud", "/tmp/u/hud.json" becomes "a.hud/hud.json".
                if (message.compare(0, folder.size(), folder) == 0) {
                    message = options.design + "/" + message.substr(folder.size());
                }
            }
        }
    }

    std::string report = std::string("{\"plays\":") + (plays ? "true" : "false") + ",\"errors\":[";
    append_strings(report, messages.errors);
    report += "],\"warnings\":[";
    append_strings(report, messages.warnings);
    report += "]";
    // For a design that does not play these members are absent, not zero.
    if (plays) {
        report += ",\"panels\":" + std::to_string(layout.panels.size());
        report += ",\"timelines\":" + std::to_string(layout.timelines.size());
        if (options.width > 0 && options.height > 0) {
            append_layout(report, layout, options.width, options.height);
        }
    }
    report += "}\n";

    // A failed write outranks the verdict: the exit code is 2 even when the design plays.
    if (!write_report(options.out, report)) {
        return fail("--hud-check: the report %s does not write\n",
                    options.out.empty() ? std::string("(standard output)") : options.out);
    }
    return plays ? 0 : 1;
}
