#include "port/hud/port_front_hud.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "port/base/port_settings.h"
#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/hud/port_hud_files.h"
#include "port/hud/port_hud_items.h"
#include "port/hud/port_hud_json.h"
#include "port/hud/port_hud_queries.h"
#include "port/hud/port_hud_replay_layout.h"
#include "port/hud/port_hud_settings.h"
#include "port/hud/port_hud_snapshot.h"
#include "port/hud/port_hud_vocab.h"
#include "port/hud/port_hud_words.h"

namespace {

constexpr const char* kSection      = "hud";
constexpr int32_t     kMapRaiseMost = 200;

// What lives from one opening of the dialog to the next.
struct ChooserState {
    std::map<std::string, std::string>    pending;
    std::vector<PortHudCatalogueEntry>    catalogue;
    std::map<std::string, PortHudPreview> previews;
    uint32_t                              generation = 0;  // counts every rebuild the program made
};

ChooserState& state() {
    static ChooserState value;
    return value;
}

bool starts_with(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// The inputs a preview is built from: the mech variant, the light, the screen's shape and the pending
// option values of this design. The stored option values are left out on purpose: they change only at
// Accept, and the dialog opens anew (with an empty cache) before they could be shown again.
std::string preview_signature(const std::string& key) {
    std::string signature = hud_setting_value("layout", "") + "|" + hud_setting_value("size", "") + "|" +
                            hud_setting_value("material", "") + "|" + hud_setting_value(key + ".light", "") +
                            "|" + std::to_string(static_cast<int64_t>(screen_aspect() * 100));
    const std::string option_start = key + ".option.";
    const std::string replay_start = key + ".replay.option.";
    for (const auto& [pending_key, value] : state().pending) {
        if (starts_with(pending_key, option_start) || starts_with(pending_key, replay_start)) {
            signature += "|" + pending_key + "=" + value;
        }
    }
    return signature;
}

// The shown panels and side insets of a loaded layout, measured on a screen of the drawing area's shape.
void measure_panels(PortHudPreview& entry) {
    PortHudPainter painter;
    hud_painter_set_layout(painter, entry.gameLayout.get());
    hud_painter_set_screen(painter, std::round(screen_aspect() * 1080), 1080);
    hud_view_insets(painter, entry.leftInset, entry.rightInset);
    build_panel_items(painter, PortHudSnapshot{});
    const double width = painter.designWidth;
    for (size_t i = 0; i < entry.gameLayout->panels.size(); ++i) {
        const bool  shown = i >= painter.panelLooks.size() || painter.panelLooks[i].visible;
        PortHudRect box;
        if (shown && hud_panel_box(painter, static_cast<int>(i), box) && box.w > 0 && box.h > 0) {
            entry.panels.push_back({static_cast<float>(box.x / width), static_cast<float>(box.y / 1080),
                                    static_cast<float>(box.w / width), static_cast<float>(box.h / 1080)});
        }
    }
}

void rebuild_preview(const std::string& key, PortHudPreview& entry) {
    entry.loaded = false;
    entry.livePainter.reset();
    entry.painterWidth  = 0;
    entry.painterHeight = 0;
    entry.gameLayout    = std::make_unique<PortHudLayout>();
    entry.replayLayout.reset();
    entry.errors.clear();
    entry.panels.clear();
    entry.leftInset  = 0;
    entry.rightInset = 0;
    entry.generation = ++state().generation;

    std::string layout_file;
    std::string style_file;
    if (!resolve_hud_design(key, hud_setting_value("layout", "span"), hud_setting_value("size", "full"),
                            hud_setting_value("material", "gunmetal"), layout_file, style_file)) {
        if (key != "classic") {
            entry.errors.emplace_back(translate("Its files are not there."));
        }
        return;
    }
    const std::string light = hud_setting_value(key + ".light", "");
    PortHudReport     report;
    entry.loaded = load_hud_design_files(
        layout_file, style_file, light,
        [&key](const std::string& option) { return hud_setting_value(key + ".option." + option, ""); },
        *entry.gameLayout, report, "");
    entry.errors = report.errors;
    if (!entry.loaded) {
        return;
    }
    if (!entry.gameLayout->replayLayout.empty()) {
        // The replay layout's name was checked to stay beside the layout file; one that reaches outside
        // or does not read is none.
        const std::string replay_file = replay_layout_of_design(layout_file);
        if (!replay_file.empty()) {
            auto          replay = std::make_unique<PortHudLayout>();
            PortHudReport replay_report;
            const auto    lookup = [&key](const std::string& option) {
                std::string value = hud_setting_value(key + ".replay.option." + option, "");
                return value.empty() ? hud_setting_value(key + ".option." + option, "") : value;
            };
            if (load_hud_design_files(replay_file, style_file, light, lookup, *replay, replay_report, "")) {
                entry.replayLayout = std::move(replay);
            }
        }
    }
    measure_panels(entry);
}

}  // namespace

std::map<std::string, std::string>& hud_pending() {
    return state().pending;
}

std::string hud_stored_value(std::string_view key) {
    return hud_setting_text(key, "");
}

std::string hud_setting_value(std::string_view key, std::string_view fallback) {
    const auto& pending = state().pending;
    const auto  found   = pending.find(std::string(key));
    std::string value   = found != pending.end() ? found->second : hud_stored_value(key);
    return value.empty() ? std::string(fallback) : value;
}

void hud_pending_set(std::string_view key, std::string_view value) {
    state().pending[std::string(key)] = std::string(value);
}

void hud_chooser_open() {
    ChooserState& held = state();
    held.pending.clear();
    held.previews.clear();
    held.catalogue = build_hud_catalogue();
    if (hud_stored_value("design") == "r9") {
        held.pending["design"] = "";
    }
}

void hud_chooser_commit() {
    ChooserState& held = state();
    // The dialog holds the store's saves around its Accept; holding them here too keeps the write single
    // when the commit runs on its own.
    settings_hold_saves();
    bool stored = false;
    for (const auto& [key, value] : held.pending) {
        if (value != hud_stored_value(key)) {
            settings_set_text(kSection, key, value);
            stored = true;
        }
    }
    settings_release_saves();
    held.pending.clear();
    if (stored) {
        force_hud_reload();
    }
}

void hud_chooser_restore_defaults() {
    ChooserState& held = state();
    for (const char* key : {"design", "layout", "size", "material", "sound", "tooltips", "mapRaise"}) {
        held.pending[key] = "";
    }
    for (const PortHudCatalogueEntry& entry : held.catalogue) {
        held.pending[entry.key + ".light"]     = "";
        held.pending[entry.key + ".selection"] = "";
        const auto found                       = held.previews.find(entry.key);
        if (found != held.previews.end()) {
            for (const PortHudOption& option : found->second.gameLayout->options) {
                held.pending[entry.key + ".option." + option.id] = "";
            }
            if (found->second.replayLayout) {
                for (const PortHudOption& option : found->second.replayLayout->options) {
                    held.pending[entry.key + ".replay.option." + option.id] = "";
                }
            }
        }
        for (const PortHudHideableKind& kind : kHudHideableKinds) {
            held.pending[entry.key + ".hide." + kind.name] = "";
        }
    }
}

const std::vector<PortHudCatalogueEntry>& hud_chooser_catalogue() {
    return state().catalogue;
}

PortHudPreview& hud_preview_entry(const std::string& key) {
    PortHudPreview&   entry     = state().previews[key];
    const std::string signature = preview_signature(key);
    if (signature != entry.signature) {
        entry.signature = signature;
        rebuild_preview(key, entry);
    }
    return entry;
}

const PortHudPreview* hud_preview_cached(const std::string& key) {
    const auto& previews = state().previews;
    const auto  found    = previews.find(key);
    return found == previews.end() ? nullptr : &found->second;
}

uint32_t hud_preview_generation() {
    return state().generation;
}

double screen_aspect() {
    const int32_t height = ui_screen_height();
    if (height < 1) {
        return 16.0 / 9.0;
    }
    return static_cast<double>(ui_screen_width()) / height;
}

bool layout_shows_slot_kind(const PortHudLayout& layout, int32_t kind) {
    for (const PortHudPanel& panel : layout.panels) {
        for (const PortHudLayer& layer : panel.layers) {
            if ((layer.kind == kHudLayerSlot && layer.slot == kind) ||
                (layer.action >= 0 && hud_button_slot_kind(layer.action) == kind)) {
                return true;
            }
        }
    }
    return false;
}

void set_map_raise(int64_t value) {
    hud_pending_set("mapRaise",
                    value <= 0 ? std::string() : std::to_string(std::min<int64_t>(value, kMapRaiseMost)));
}

int32_t map_raise_value() {
    const std::string text  = hud_setting_value("mapRaise", "0");
    int64_t           value = 0;
    const std::errc   error = std::from_chars(text.data(), text.data() + text.size(), value).ec;
    if (error == std::errc::result_out_of_range) {
        // A run of digits too long for the type is still a number, far above the most.
        return text.front() == '-' ? 0 : kMapRaiseMost;
    }
    if (error != std::errc()) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kMapRaiseMost));
}
