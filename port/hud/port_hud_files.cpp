/*
 * Reads a design's layout, style and parts documents into memory and passes them to the document
 * loader together, up to twice. The first pass uses only the light and the selection, and it
 * reveals which options the design has; the lookup is then asked for each, and a second pass runs
 * if it gave at least one value. A failed layout or style read ends the load, while a failed part
 * only adds a warning. Parts are found beside the layout file through the sorted folder listing.
 * No state is kept between calls.
 */
#include "port/hud/port_hud_files.h"

#include <algorithm>
#include <cstdio>

#include "platform/ascii.h"
#include "platform/files.h"
#include "port/base/port_start_hooks.h"
#include "port/hud/port_hud_documents.h"

namespace {

// "*" alone takes every name; "*" and an ending takes the names that end so, in any case.
bool matches_pattern(std::string_view name, std::string_view pattern) {
    // Checked before the ending rule, although "*" would pass there too with an empty ending.
    if (pattern == "*") {
        return true;
    }
    // With "*.json" the ending is ".json", so "Bars.JSON" matches. A pattern without a leading "*"
    // falls through to an exact comparison that respects case.
    if (!pattern.empty() && pattern.front() == '*') {
        return plat::ascii_iends_with(name, pattern.substr(1));
    }
    return name == pattern;
}

}  // namespace

bool read_hud_file(const std::string& path, std::string& text) {
    std::vector<uint8_t> bytes;
    // The size limit goes into the read itself, and a failure leaves `text` empty rather than
    // holding an earlier file's contents.
    if (!plat::file_exists(path) || !plat::read_file(path, bytes, nullptr, kHudFileMaxBytes)) {
        text.clear();
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

std::vector<PortHudListedFile> list_folder_files(const std::string& folder, std::string_view pattern) {
    std::vector<PortHudListedFile> files;
    for (const plat::DirEntry& entry : plat::list_directory(folder)) {
        if (entry.is_directory || !matches_pattern(entry.name, pattern)) {
            continue;
        }
        PortHudListedFile file;
        // Plain joining, which is why the folder must end in a separator. A write time that can't
        // be had becomes 0 and the file stays listed.
        file.path = folder + entry.name;
        file.time = plat::file_write_time(file.path).value_or(0);
        files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(), [](const PortHudListedFile& a, const PortHudListedFile& b) {
        return a.path != b.path ? a.path < b.path : a.time < b.time;
    });
    // Cutting comes after sorting: of 300 matches, the 256 with the lowest paths in byte order
    // remain.
    if (files.size() > kHudListedFilesMax) {
        files.resize(kHudListedFilesMax);
    }
    return files;
}

std::vector<PortHudListedFile> list_parts_files(const std::string& design_folder) {
    return list_folder_files(design_folder + "parts/", "*.json");
}

std::string folder_of_path(std::string_view path) {
    const size_t last = path.find_last_of("/\\");
    // "huds/a/layout.json" gives "huds/a/"; a bare "layout.json" gives an empty text, so "parts/"
    // and "files/" then become relative paths.
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

bool load_hud_design_files(const std::string& layout_file, const std::string& style_file,
                           const std::string& light, const PortHudOptionLookup& options, PortHudLayout& out,
                           PortHudReport& report, const std::string& selection) {
    out = PortHudLayout{};
    std::string layout_text;
    if (!read_hud_file(layout_file, layout_text)) {
        report_hud_error(report, "The HUD file " + layout_file + " does not read.");
        return false;
    }
    std::string style_text;
    if (!style_file.empty() && !read_hud_file(style_file, style_text)) {
        report_hud_error(report, "The HUD style " + style_file + " does not read.");
        return false;
    }
    const std::string        folder = folder_of_path(layout_file);
    std::vector<std::string> parts_texts;
    PortHudDocumentFiles     files{layout_file, style_file, {}};
    for (const PortHudListedFile& file : list_parts_files(folder)) {
        std::string text;
        if (!read_hud_file(file.path, text)) {
            report_hud_warning(report, "The parts file " + file.path + " does not read.");
        }
        // An unreadable part is still added, as an empty text, so that `parts_texts` and
        // `files.parts` keep the same length and order.
        parts_texts.push_back(std::move(text));
        files.parts.push_back(file.path);
    }

    PortHudChoices choices;
    choices.light     = light;
    choices.selection = selection;
    PortHudReport first;
    bool plays = load_hud_documents(layout_text, style_text, choices, out, first, parts_texts, &files);
    report.errors.insert(report.errors.end(), first.errors.begin(), first.errors.end());
    report.warnings.insert(report.warnings.end(), first.warnings.begin(), first.warnings.end());

    // Option ids exist only once a load has filled `out.options`. The lookup is tested because
    // calling an empty std::function throws.
    if (plays && options) {
        for (const PortHudOption& option : out.options) {
            std::string value = options(option.id);
            if (!value.empty()) {
                choices.choices.push_back({option.id, std::move(value)});
            }
        }
        if (!choices.choices.empty()) {
            // The first pass has already filled `out`, so it starts again from defaults. `plays`
            // is replaced too: option values can turn a playing design into a refused one.
            out = PortHudLayout{};
            report.errors.clear();
            report.warnings.clear();
            plays = load_hud_documents(layout_text, style_text, choices, out, report, parts_texts, &files);
        }
    }
    // Set after the last reset of `out`, which would otherwise wipe it; a refused design gets it
    // as well.
    out.filesFolder = folder + "files/";
    return plays;
}

void write_hud_load_report(const std::string& layout_file, const std::string& style_file, bool plays,
                           const PortHudReport& report) {
    // The outcome line reads "HUD a.json with b.json: plays", or "HUD a.json: refused" when there
    // is no style file.
    std::string text = "HUD " + layout_file + (style_file.empty() ? "" : " with ") + style_file + ": " +
                       (plays ? "plays" : "refused") + "\n";
    for (const std::string& error : report.errors) {
        text += "error: " + error + "\n";
    }
    for (const std::string& warning : report.warnings) {
        text += "warning: " + warning + "\n";
    }
    if (get_data_folder().empty()) {
        return;
    }
    plat::write_file_atomic(data_path("vantrell_hud.log"), text);
}
