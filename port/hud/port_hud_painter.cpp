#include "port/hud/port_hud_painter.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "port/hud/port_hud_tip.h"

namespace {

constexpr std::string_view kMusicKinds[kHudMusicKinds] = {"frame", "title", "button", "lit", "menu", "shade"};

// The panel whose box edge "between" reads: -1 for "left" or "right", an unknown id, or this panel or a
// later one, whose boxes are not placed yet.
int earlier_panel(const PortHudLayout& layout, std::string_view id, size_t before) {
    for (size_t i = 0; i < before; ++i) {
        if (layout.panels[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int layer_index(const PortHudPanel& panel, std::string_view id) {
    for (size_t i = 0; i < panel.layers.size(); ++i) {
        if (panel.layers[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void resolve_track_targets(PortHudPainter& painter, const PortHudLayout& layout) {
    painter.trackTargets.assign(layout.timelines.size(), {});
    for (size_t t = 0; t < layout.timelines.size(); ++t) {
        for (const PortHudTrack& track : layout.timelines[t].tracks) {
            PortHudTrackTarget     target;
            const std::string_view text  = track.target;
            const size_t           dot   = text.find('.');
            const int              panel = find_hud_panel(painter, text.substr(0, dot));
            if (track.prop >= 0 && panel >= 0) {
                if (dot == std::string_view::npos) {
                    target.panel = panel;
                } else {
                    const int layer = layer_index(layout.panels[panel], text.substr(dot + 1));
                    if (layer >= 0) {
                        target = {panel, layer};
                    }
                }
            }
            painter.trackTargets[t].push_back(target);
        }
    }
}

void apply_fixed_values(PortHudLook& look, const std::vector<PortHudPropValue>& values) {
    for (const PortHudPropValue& value : values) {
        if (value.expr < 0) {
            set_hud_look_property(look, value.prop, value.value);
        }
    }
}

}  // namespace

PortHudMusicLayer hud_music_layer(std::string_view id) {
    PortHudMusicLayer entry;
    std::string_view  rest = id;
    if (id.size() > 3 && id[0] == 'w' && id[1] >= '0' && id[1] <= '9' && id[2] == '-') {
        entry.well = id[1] - '0';
        rest       = id.substr(3);
    }
    const size_t dash = rest.find('-');
    if (dash != std::string_view::npos) {
        const std::string_view name = rest.substr(0, dash);
        for (int k = 0; k < kHudMusicKinds; ++k) {
            if (name == kMusicKinds[k]) {
                entry.kind = k;
            }
        }
        const std::string_view digits = rest.substr(dash + 1);
        int                    number = 0;
        if (std::from_chars(digits.data(), digits.data() + digits.size(), number).ec == std::errc()) {
            entry.number = number;
        }
    }
    if (entry.well >= kHudMusicWells) {
        entry.kind = -1;
    }
    return entry;
}

void hud_painter_set_layout(PortHudPainter& painter, const PortHudLayout* layout) {
    painter.layout = layout;
    painter.active.clear();
    painter.firedCues.clear();
    painter.serial         = 0;
    painter.tooltipWanted  = false;
    painter.tooltipVisible = false;
    painter.hideDoneAt     = -1;
    painter.tooltipPanel   = -1;
    painter.plateLayer     = -1;
    painter.paneLayer      = -1;
    painter.markLineLayer  = -1;
    painter.musicPanel     = -1;
    painter.musicLayers.clear();
    for (auto& well : painter.musicPlaces) {
        for (auto& places : well) {
            places.clear();
        }
    }
    painter.tipLayers.clear();
    painter.tipLayerShown.clear();
    painter.platePath.clear();
    painter.items.clear();
    painter.panelPlaces.clear();
    painter.panelBoxes.clear();
    painter.trackTargets.clear();
    if (layout == nullptr) {
        painter.basePanelLooks.clear();
        painter.panelLooks.clear();
        painter.baseLayerLooks.clear();
        painter.layerLooks.clear();
        painter.copies.clear();
        painter.panelOverrides.clear();
        painter.layerOverrides.clear();
        return;
    }
    const std::vector<PortHudPanel>& panels = layout->panels;
    for (size_t p = 0; p < panels.size(); ++p) {
        if (panels[p].musicPanel) {
            painter.musicPanel = static_cast<int32_t>(p);
            painter.musicLayers.clear();
            for (const PortHudLayer& layer : panels[p].layers) {
                painter.musicLayers.push_back(hud_music_layer(layer.id));
            }
        }
    }
    if (layout->hasTooltipLook) {
        for (size_t p = 0; p < panels.size(); ++p) {
            if (panels[p].tooltipPanel) {
                painter.tooltipPanel = static_cast<int32_t>(p);
            }
        }
        if (painter.tooltipPanel >= 0) {
            const PortHudPanel& tip = panels[painter.tooltipPanel];
            for (size_t i = 0; i < tip.layers.size(); ++i) {
                const int32_t index = static_cast<int32_t>(i);
                if (tip.layers[i].id == "plate") {
                    painter.plateLayer = index;
                } else if (tip.layers[i].id == "pane") {
                    painter.paneLayer = index;
                } else if (tip.layers[i].id == "markLine") {
                    painter.markLineLayer = index;
                }
            }
            painter.tipLayers.assign(tip.layers.size(), PortHudTipLayer{});
            painter.tipLayerShown.assign(tip.layers.size(), false);
        }
    }
    const PortHudLook& defaults = default_hud_look();
    painter.basePanelLooks.assign(panels.size(), defaults);
    painter.baseLayerLooks.assign(panels.size(), {});
    painter.copies.assign(panels.size(), {});
    painter.panelOverrides.assign(panels.size(), {});
    painter.layerOverrides.assign(panels.size(), {});
    for (size_t p = 0; p < panels.size(); ++p) {
        apply_fixed_values(painter.basePanelLooks[p], panels[p].values);
        painter.baseLayerLooks[p].assign(panels[p].layers.size(), defaults);
        for (size_t i = 0; i < panels[p].layers.size(); ++i) {
            apply_fixed_values(painter.baseLayerLooks[p][i], panels[p].layers[i].values);
        }
        painter.layerOverrides[p].assign(panels[p].layers.size(), {});
    }
    painter.panelLooks = painter.basePanelLooks;
    painter.layerLooks = painter.baseLayerLooks;
    resolve_track_targets(painter, *layout);
    layout_hud_panels(painter);
}

void hud_painter_set_screen(PortHudPainter& painter, double width, double height) {
    if (height <= 0) {
        painter.designWidth = 1920;
        painter.scale       = 1;
    } else {
        painter.designWidth = width * kHudDesignHeight / height;
        painter.scale       = height / kHudDesignHeight;
    }
    layout_hud_panels(painter);
    if (painter.tooltipVisible) {
        layout_hud_tooltip(painter);
    }
}

void layout_hud_panels(PortHudPainter& painter) {
    if (painter.layout == nullptr) {
        return;
    }
    const std::vector<PortHudPanel>& panels = painter.layout->panels;
    const double                     W      = painter.designWidth;
    painter.panelBoxes.resize(panels.size());
    for (size_t u = 0; u < panels.size(); ++u) {
        const PortHudPanel& panel = panels[u];
        const bool          whole =
            static_cast<int32_t>(u) == painter.tooltipPanel || static_cast<int32_t>(u) == painter.musicPanel;
        double B = painter.layout->band;
        double g = 0;
        if (!whole && B > 0 && B < W) {
            g = (W - B) / 2;
        } else {
            B = W;
        }
        const double m = g + B;
        double       x = 0;
        double       w = 0;
        if (panel.outside != 0) {
            const double start = panel.outside == 1 ? 0 : m;
            const double width = panel.outside == 1 ? g : W - m;
            if (width > 0) {
                x = start - panel.overlapA;
                w = width + panel.overlapA + panel.overlapB;
            } else {
                x = start;
                w = 0;
            }
        } else if (panel.between) {
            const int a = panel.betweenA == "left" ? -1 : earlier_panel(*painter.layout, panel.betweenA, u);
            const int b = panel.betweenB == "right" ? -1 : earlier_panel(*painter.layout, panel.betweenB, u);
            const double L = a < 0 ? g : painter.panelBoxes[a].x + painter.panelBoxes[a].w;
            const double R = b < 0 ? m : painter.panelBoxes[b].x;
            x              = L - panel.overlapA;
            w              = std::max(0.0, R + panel.overlapB - x);
        } else {
            w = panel.w;
            x = panel.ax == 0 ? g + panel.x : panel.ax == 1 ? g + panel.x + (B - w) / 2 : g + B - panel.x - w;
        }
        const double h = panel.h;
        double       y = panel.ay == 0   ? panel.y
                         : panel.ay == 1 ? panel.y + (kHudDesignHeight - h) / 2
                                         : kHudDesignHeight - panel.y - h;
        if (panel.clamp && panel.outside == 0) {
            x = std::max(g, std::min(x, m - w));
            y = std::max(0.0, std::min(y, kHudDesignHeight - h));
        }
        painter.panelBoxes[u] = {x, y, w, h};
        if (static_cast<int32_t>(u) == painter.musicPanel) {
            painter.panelBoxes[u] = painter.musicRect;
        }
    }
}

bool hud_panel_box(const PortHudPainter& painter, int index, PortHudRect& box) {
    if (index < 0 || static_cast<size_t>(index) >= painter.panelBoxes.size()) {
        return false;
    }
    box = painter.panelBoxes[index];
    return true;
}

int find_hud_panel(const PortHudPainter& painter, std::string_view id) {
    if (painter.layout == nullptr) {
        return -1;
    }
    const std::vector<PortHudPanel>& panels = painter.layout->panels;
    for (size_t i = 0; i < panels.size(); ++i) {
        if (panels[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void hud_view_insets(const PortHudPainter& painter, double& left, double& right) {
    left  = 0;
    right = 0;
    if (painter.layout == nullptr || painter.panelBoxes.size() != painter.layout->panels.size()) {
        return;
    }
    const double             W = painter.designWidth;
    std::vector<PortHudRect> columns;
    for (size_t i = 0; i < painter.panelBoxes.size(); ++i) {
        const PortHudRect& box = painter.panelBoxes[i];
        const int32_t      u   = static_cast<int32_t>(i);
        if (u != painter.tooltipPanel && u != painter.musicPanel && box.w > 0 && box.y <= 1 &&
            box.y + box.h >= kHudDesignHeight - 1) {
            columns.push_back(box);
        }
    }
    double l = 0;
    double r = 0;
    // Each pass can only widen an inset, to at most W, so the loop ends after at most one pass per column.
    for (bool changed = true; changed;) {
        changed = false;
        for (const PortHudRect& box : columns) {
            const double a = box.x;
            const double b = box.x + box.w;
            if (a <= l + 1 && l + 1 < b) {
                l       = b;
                changed = true;
            }
            if (b >= W - r - 1 && a < W - r - 1) {
                r       = W - a;
                changed = true;
            }
        }
    }
    if (l + r < W - 1) {
        left  = l;
        right = r;
    }
}
