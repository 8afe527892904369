/*
 * Builds the HUD tab of a settings dialog: a list of designs, the options of the chosen one and a
 * live picture of it. Clicks write text into a pending map that is read ahead of the stored
 * settings, so the tab shows a choice at once, while only the commit stores it. Opening the
 * chooser has to come first, as it fills the catalogue and drops the cached previews. Each frame
 * the layout code declares elements and loads previews; the paint callbacks then draw from that
 * cache, and the live one posts a request that points into state kept here.
 */
#include "port/hud/port_front_hud.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <utility>

#include "engine/base/classic_files.h"
#include "engine/map/map_preview.h"
#include "engine/map/maphdr.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "port/base/port_settings.h"
#include "port/base/port_translation.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_settings.h"
#include "port/front/port_map_preview.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_widgets.h"
#include "port/hud/port_hud_buttons.h"
#include "port/hud/port_hud_colour.h"
#include "port/hud/port_hud_files.h"
#include "port/hud/port_hud_items.h"
#include "port/hud/port_hud_json.h"
#include "port/hud/port_hud_queries.h"
#include "port/hud/port_hud_replay_layout.h"
#include "port/hud/port_hud_settings.h"
#include "port/hud/port_hud_snapshot.h"
#include "port/hud/port_hud_stats_draw.h"
#include "port/hud/port_hud_timeline_run.h"
#include "port/hud/port_hud_values.h"
#include "port/hud/port_hud_vocab.h"
#include "port/hud/port_hud_words.h"
#include "port/window/port_present.h"

namespace {

constexpr const char* kSection      = "hud";
// Both set_map_raise and map_raise_value hold to this limit. The slider's drag multiplies by a
// plain 200, which has to change along with it.
constexpr int32_t     kMapRaiseMost = 200;

// What lives from one opening of the dialog to the next.
struct ChooserState {
    // Keys are written without the section name. An empty value means "back to the default", which
    // differs from a key that is absent, where the stored value still counts.
    std::map<std::string, std::string>    pending;
    std::vector<PortHudCatalogueEntry>    catalogue;
    // A map keeps its elements in place, so a reference to one preview stays valid while others
    // are added. It ends when the map is cleared at the next opening.
    std::map<std::string, PortHudPreview> previews;
    uint32_t                              generation = 0;  // counts every rebuild the program made
    int32_t                               firstCard  = 0;
    float                                 paneScroll = 0;
    // Measured at the end of hud_chooser_tab and used by the next clamp of paneScroll, so the
    // limit follows a change of content one layout later.
    float                                 paneMost   = 0;
    bool                                  dragging   = false;  // the raise slider is held
};

ChooserState& state() {
    static ChooserState value;
    return value;
}

bool starts_with(std::string_view text, std::string_view start) {
    // substr stops at the end of the text, so a text shorter than the start simply compares
    // unequal.
    return text.substr(0, start.size()) == start;
}

// The inputs a preview is built from: the mech variant, the light, the screen's shape and the pending
// option values of this design. The stored option values are left out on purpose: they change only at
// Accept, and the dialog opens anew (with an empty cache) before they could be shown again.
std::string preview_signature(const std::string& key) {
    // These go through hud_setting_value, so a pending choice already changes the signature. The
    // aspect counts in whole hundredths: 16:9 gives 177, and a window change too small to move
    // that number rebuilds nothing.
    std::string signature = hud_setting_value("layout", "") + "|" + hud_setting_value("size", "") + "|" +
                            hud_setting_value("material", "") + "|" + hud_setting_value(key + ".light", "") +
                            "|" + std::to_string(static_cast<int64_t>(screen_aspect() * 100));
    const std::string option_start = key + ".option.";
    const std::string replay_start = key + ".replay.option.";
    // The pending map is sorted by key, so the same choices give the same signature in whatever
    // order they were clicked.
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
    // Measured at 1080 lines whatever the real height; only the width follows the screen, so 16:9
    // gives 1920.
    hud_painter_set_screen(painter, std::round(screen_aspect() * 1080), 1080);
    hud_view_insets(painter, entry.leftInset, entry.rightInset);
    build_panel_items(painter, PortHudSnapshot{});
    const double width = painter.designWidth;
    for (size_t i = 0; i < entry.gameLayout->panels.size(); ++i) {
        // A panel past the end of panelLooks counts as shown.
        const bool  shown = i >= painter.panelLooks.size() || painter.panelLooks[i].visible;
        PortHudRect box;
        if (shown && hud_panel_box(painter, static_cast<int>(i), box) && box.w > 0 && box.h > 0) {
            // Kept as shares of the screen, so that the thumbnail can scale them to any size: a
            // box at 960 on a design width of 1920 is stored as 0.5.
            entry.panels.push_back({static_cast<float>(box.x / width), static_cast<float>(box.y / 1080),
                                    static_cast<float>(box.w / width), static_cast<float>(box.h / 1080)});
        }
    }
}

// Everything is reset before the first return, so a design that fails to load shows nothing of its
// former state. gameLayout is made in every case; hud_chooser_restore_defaults reads it without a
// null test.
void rebuild_preview(const std::string& key, PortHudPreview& entry) {
    entry.loaded = false;
    // The live painter points at gameLayout, so it goes before the layout it refers to is
    // replaced.
    entry.livePainter.reset();
    entry.painterWidth  = 0;
    entry.painterHeight = 0;
    entry.gameLayout    = std::make_unique<PortHudLayout>();
    entry.replayLayout.reset();
    entry.errors.clear();
    entry.panels.clear();
    entry.leftInset  = 0;
    entry.rightInset = 0;
    // Sent along with the live preview request as its load count, so two builds never carry the
    // same number.
    entry.generation = ++state().generation;

    std::string layout_file;
    std::string style_file;
    if (!resolve_hud_design(key, hud_setting_value("layout", "span"), hud_setting_value("size", "full"),
                            hud_setting_value("material", "gunmetal"), layout_file, style_file)) {
        // The classic design resolves to no files of its own, so only the others report that as an
        // error.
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
        // From here on nothing can fail the design: a replay layout that does not load leaves
        // replayLayout null, its report is dropped, and the design still counts as loaded.
        if (!replay_file.empty()) {
            auto          replay = std::make_unique<PortHudLayout>();
            PortHudReport replay_report;
            // A replay option takes its own value first and then the game option of the same id.
            // hud_option_pane relies on this when it leaves out replay options whose id the game
            // layout also has.
            const auto    lookup = [&key](const std::string& option) {
                std::string value = hud_setting_value(key + ".replay.option." + option, "");
                return value.empty() ? hud_setting_value(key + ".option." + option, "") : value;
            };
            if (load_hud_design_files(replay_file, style_file, light, lookup, *replay, replay_report, "")) {
                entry.replayLayout = std::move(replay);
            }
        }
    }
    // Runs last, and only for a loaded design; otherwise the panels stay empty and the insets 0.
    measure_panels(entry);
}

// The live preview's clock, cleared at each opening so that its first frame steps the animations by 0.
void forget_preview_clock();

}  // namespace

// Hands out the live map itself, not a copy: changes made through it show in the next
// hud_setting_value.
std::map<std::string, std::string>& hud_pending() {
    return state().pending;
}

std::string hud_stored_value(std::string_view key) {
    return hud_setting_text(key, "");
}

// A pending empty value hides the stored one. With "min" stored and "" pending, a fallback of
// "full" gives "full", which is how a reset shows before it is accepted.
std::string hud_setting_value(std::string_view key, std::string_view fallback) {
    const auto& pending = state().pending;
    const auto  found   = pending.find(std::string(key));
    std::string value   = found != pending.end() ? found->second : hud_stored_value(key);
    return value.empty() ? std::string(fallback) : value;
}

void hud_pending_set(std::string_view key, std::string_view value) {
    state().pending[std::string(key)] = std::string(value);
}

// The painters die with the cached previews, so the posted request has to be taken back before the
// cache is cleared. The pending choices of an earlier opening are dropped unsaved.
void hud_chooser_open() {
    ChooserState& held = state();
    // A request no frame drew still points at the live painters dropped here.
    take_hud_preview();
    forget_preview_clock();
    held.pending.clear();
    held.previews.clear();
    held.catalogue  = build_hud_catalogue();
    held.firstCard  = 0;
    held.paneScroll = 0;
    held.paneMost   = 0;
    held.dragging   = false;
    // Opens on the default design instead. The stored value itself is changed only if the dialog
    // is committed.
    if (hud_stored_value("design") == "r9") {
        held.pending["design"] = "";
    }
}

// Writes what differs from the store and empties the pending map either way. The reload is forced
// only when something was written, so accepting an untouched dialog leaves the running HUD alone.
void hud_chooser_commit() {
    ChooserState& held = state();
    // The dialog holds the store's saves around its Accept; holding them here too keeps the write single
    // when the commit runs on its own.
    settings_hold_saves();
    bool stored = false;
    for (const auto& [key, value] : held.pending) {
        // After a restore of defaults many pending values are empty; those whose stored value is
        // empty too are skipped here.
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

// Only marks keys as pending and empty; the store keeps its values until hud_chooser_commit, so
// cancelling the dialog undoes the reset.
void hud_chooser_restore_defaults() {
    ChooserState& held = state();
    for (const char* key : {"design", "layout", "size", "material", "sound", "tooltips", "mapRaise"}) {
        held.pending[key] = "";
    }
    for (const PortHudCatalogueEntry& entry : held.catalogue) {
        held.pending[entry.key + ".light"]     = "";
        held.pending[entry.key + ".selection"] = "";
        // Option ids are read from the previews already in the cache, so a reset loads no design
        // files.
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

// Loads the design on first use and again when its signature changes. A rebuild replaces the
// layouts and drops the live painter, so pointers into the entry must not be kept across calls.
PortHudPreview& hud_preview_entry(const std::string& key) {
    PortHudPreview&   entry     = state().previews[key];
    const std::string signature = preview_signature(key);
    // A signature holds at least its separators, so it never equals the empty one of a new entry
    // and the first call always builds.
    if (signature != entry.signature) {
        entry.signature = signature;
        rebuild_preview(key, entry);
    }
    return entry;
}

// Never loads or rebuilds, so the paint callbacks can use it while a frame is drawn. Null means
// the design was not asked for since the dialog opened.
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
    // Without a usable height the shape is taken as 16:9, which also avoids a division by zero.
    if (height < 1) {
        return 16.0 / 9.0;
    }
    return static_cast<double>(ui_screen_width()) / height;
}

// A layer shows a kind either as a slot of its own or through a button whose action belongs to
// that kind. A negative action is never looked up.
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

// Zero and below are kept as empty text, the same as never set, so the default leaves nothing to
// store. 350 is kept as "200".
void set_map_raise(int64_t value) {
    hud_pending_set("mapRaise",
                    value <= 0 ? std::string() : std::to_string(std::min<int64_t>(value, kMapRaiseMost)));
}

// The stored text may hold anything, so it is parsed and limited on every read: "500" gives 200,
// "-5" gives 0 and "abc" gives 0. The parse stops at the first character that is not a digit, so
// "40px" gives 40.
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

// --- the tab -----------------------------------------------------------------------------------------------

namespace {

constexpr int32_t  kCardsShown       = 5;
// Keeps a very wide screen from pushing the name off the card: at most 104 * 2.4, about 250 of the
// list's 370 design pixels.
constexpr float    kThumbAspectMost  = 2.4f;
constexpr float    kPaneWheelStep    = 90;
constexpr float    kSliderEnds       = 9;  // the knob's half width at each end of the track
// These bits travel in the flags of a paint call. kChipSelected also serves the design thumbnails;
// kChipSelectionRow tells the chip painter which of the two colour tables its index belongs to.
constexpr uint32_t kChipSelected     = 1;
constexpr uint32_t kChipHovered      = 2;
constexpr uint32_t kChipSelectionRow = 4;

// The chooser's roles among the theme's colours.
const PortColour& bright_colour() {
    return theme_palette().labelHovered;
}
const PortColour& text_colour() {
    return theme_palette().labelSecondary;
}
const PortColour& heading_colour() {
    return theme_palette().labelCheck;
}
const PortColour& accent_colour() {
    return theme_palette().dialogText;
}
const PortColour& note_colour() {
    return theme_palette().chipText;
}
const PortColour& muted_colour() {
    return theme_palette().labelDisabled;
}
const PortColour& border_colour() {
    return theme_palette().lineDim;
}

uint16_t gap(float design) {
    // Child gaps are whole pixels: the fraction left by scaling is cut off, not rounded.
    return static_cast<uint16_t>(ui_px(design));
}

// A text element of its own words, kept until the frame is drawn.
void frame_text(std::string_view text, int32_t font, float size, float spacing, const PortColour& colour) {
    ui_text(ui_frame_string(text), font, size, spacing, colour, -1, 0, kUiWrapWords);
}

bool shift_held() {
    return (plat::key_state(plat::kKeyShift) & 0x8000) != 0;
}

// The index is not checked here. It comes from the loop in hud_colour_chips, which runs over the
// size of the same table, and returns through the paint value with its table flag.
const PortHudChip& chip_of(bool selection, int32_t index) {
    return selection ? kHudSelectionChips[index] : kHudLightChips[index];
}

bool equal_without_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which bytes above 127 have where char
               // is signed; hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// One design card of the list.
void design_card(int32_t index, bool gpu) {
    ChooserState&                held      = state();
    const PortHudCatalogueEntry& e         = held.catalogue[static_cast<size_t>(index)];
    // Without the GPU renderer only the classic card answers the pointer. The others are still
    // loaded and drawn, with their names muted.
    const bool                   clickable = !e.r9 && (gpu || e.key == "classic");
    if (e.key != "classic") {
        // Loads the design during layout, so that paint_design_thumbnail finds its panels in the
        // cache. Only cards in view get here, so a long catalogue is loaded bit by bit as it is
        // scrolled.
        hud_preview_entry(e.key);
    }
    const bool     selected = e.key == hud_setting_value("design", "classic");
    const PortUiId id       = ui_id("hudcard", static_cast<uint32_t>(index));
    const bool     hovered  = clickable && ui_pointer_over(id);
    if (clickable && ui_clicked(id) && !selected) {
        // The classic design is the fallback of the "design" key, so it is kept as empty text
        // instead of its name.
        hud_pending_set("design", e.key == "classic" ? "" : e.key);
    }

    PortUiElement card           = ui_decl("hudcard", static_cast<uint32_t>(index));
    card.layout.width            = ui_grow();
    card.layout.height           = ui_fixed(ui_px(132));
    card.layout.padding          = ui_padding(12, 12, 12, 12);
    card.layout.childGap         = gap(14);
    PortUiStyle             look = {};
    const PortThemePalette& p    = theme_palette();
    if (selected) {
        look.faceTop = p.notesRowSelected.faceTop;
    } else if (hovered) {
        look.faceTop = p.notesRowHovered.faceTop;
    }
    card.customData = ui_custom_paint(&paint_card, look, 0, 0);
    ui_open(card);

    PortUiElement thumb = ui_decl(nullptr, 0);
    // The thumbnail has the screen's shape: about 185 design pixels wide at 16:9.
    thumb.layout.width =
        ui_fixed(ui_px(104 * std::min(static_cast<float>(screen_aspect()), kThumbAspectMost)));
    thumb.layout.height = ui_grow();
    // The painter receives no pointer to the card, only this number, so the catalogue index goes
    // over as a float and is cast back there.
    thumb.customData =
        ui_custom_paint(&paint_design_thumbnail, {}, static_cast<float>(index), selected ? kChipSelected : 0);
    ui_open(thumb);
    ui_close();

    PortUiElement words    = ui_decl(nullptr, 0);
    words.layout.width     = ui_grow();
    words.layout.direction = kUiTopToBottom;
    words.layout.childGap  = gap(4);
    ui_open(words);
    const PortColour& name_colour = !clickable              ? muted_colour()
                                    : (selected || hovered) ? bright_colour()
                                                            : text_colour();
    frame_text(ui_ellipsize(e.name, kFontWide, 16, ui_px(150)), kFontWide, 16, 0.02f, name_colour);
    const char* maker = e.r9 ? translate("Not available yet") : e.builtIn ? "Vantrell" : translate("Yours");
    frame_text(maker, kFontText, 13, 0, muted_colour());
    ui_close();
    ui_close();
}

}  // namespace

void hud_section_heading(const char* text) {
    PortUiElement heading  = ui_decl(nullptr, 0);
    heading.layout.padding = ui_padding(0, 0, 10, 2);
    ui_open(heading);
    frame_text(text, kFontBold, 18, 0, heading_colour());
    ui_close();
}

void hud_note_text(const char* text, const PortColour& colour) {
    PortUiElement note  = ui_decl(nullptr, 0);
    note.layout.width   = ui_grow();
    note.layout.padding = ui_padding(0, 0, 2, 2);
    ui_open(note);
    frame_text(text, kFontText, 15, 0, colour);
    ui_close();
}

void paint_design_thumbnail(float x, float y, float w, float h, const PortUiPaint& paint) {
    draw_fill_rect(x, y, w, h, {0.02f, 0.03f, 0.05f, 1}, ui_scaled(4));
    draw_frame_rect(x, y, w, h, border_colour(), ui_scaled(4), ui_scaled(1.5f));
    const auto& catalogue = state().catalogue;
    const auto  index     = static_cast<size_t>(paint.value);
    // An index outside the catalogue leaves just the empty frame.
    if (paint.value < 0 || index >= catalogue.size()) {
        return;
    }
    const PortColour   colour = (paint.flags & kChipSelected) != 0 ? bright_colour() : text_colour();
    const std::string& key    = catalogue[index].key;
    if (key == "classic") {
        // The classic design has no measured panels, so a bar over the lowest 22% of the picture
        // stands in, kept one pixel inside the frame at the sides and the bottom.
        draw_fill_rect(x + 1, y + 0.78f * h, w - 2, 0.22f * h - 1, with_alpha(colour, 0.35f), 0);
        return;
    }
    const PortHudPreview* entry = hud_preview_cached(key);
    if (entry == nullptr) {
        return;
    }
    // A design that did not load has no panels, and its thumbnail stays an empty frame.
    for (const PortHudPanelShare& r : entry->panels) {
        draw_fill_rect(x + w * r.x, y + h * r.y, w * r.w, h * r.h, with_alpha(colour, 0.35f), ui_scaled(1));
        draw_frame_rect(x + w * r.x, y + h * r.y, w * r.w, h * r.h, colour, ui_scaled(1), ui_scaled(1));
    }
}

// Lays out one frame of the tab: the cards at the left, the live preview above the option pane at
// the right. A click changes only the pending map, so parts declared before it show the new choice
// in the next frame.
void hud_chooser_tab(const std::vector<int32_t>& rows, PortHudRowDrawer row_drawer) {
    ChooserState& held = state();
    const bool    gpu  = gpu_presenter_active();
    // The request lives for the frame it was posted in: one that no frame drew points at a painter, values
    // and a backdrop this layout may remake.
    take_hud_preview();

    PortUiElement tab   = ui_decl("hudtab", 0);
    tab.layout.width    = ui_grow();
    tab.layout.height   = ui_grow();
    tab.layout.childGap = gap(34);
    ui_open(tab);

    PortUiElement list    = ui_decl("hudlist", 0);
    list.layout.width     = ui_fixed(ui_px(370));
    list.layout.direction = kUiTopToBottom;
    list.layout.childGap  = gap(12);
    const auto count      = static_cast<int32_t>(held.catalogue.size());
    held.firstCard += ui_wheel_steps(ui_pointer_over(list.id), 1);
    // The order of the two limits matters: with 3 cards the inner one gives -2, and the outer one
    // brings it back to 0.
    held.firstCard = std::max(0, std::min(held.firstCard, count - kCardsShown));
    ui_open(list);
    for (int32_t i = held.firstCard; i < held.firstCard + kCardsShown && i < count; ++i) {
        design_card(i, gpu);
    }
    if (count > kCardsShown) {
        // Counted from 1 for the reader: with firstCard at 2 and 9 designs the note reads 3 to 7
        // of 9.
        hud_note_text(
            ui_frame_string(translate_format(
                "{0}\xE2\x80\x93{1} of {2}. The wheel shows the rest.",
                {std::to_string(held.firstCard + 1),
                 std::to_string(std::min(held.firstCard + kCardsShown, count)), std::to_string(count)})),
            muted_colour());
    }
    hud_note_text(ui_frame_string(translate_format(
                      "Your own designs go in {0}, a folder or a .hud package each.", {user_hud_folder()})),
                  muted_colour());
    if (!gpu) {
        hud_note_text(translate("The designs need the GPU renderer: Graphics, Renderer."), accent_colour());
    }
    ui_close();

    PortUiElement column    = ui_decl("hudcolumn", 0);
    column.layout.width     = ui_grow();
    column.layout.height    = ui_grow();
    column.layout.direction = kUiTopToBottom;
    column.layout.childGap  = gap(12);
    ui_open(column);
    hud_live_preview();
    hud_option_pane(rows, row_drawer);
    ui_close();
    ui_close();

    // Both boxes were declared in hud_option_pane. Rows 900 high in a pane of 600 leave 300 to
    // scroll; with a box not found, or rows that fit, there is nothing to scroll.
    const PortLayoutElementData pane_rows = ui_element_box(ui_id("hudpanerows", 0));
    const PortLayoutElementData pane      = ui_element_box(ui_id("hudpane", 0));
    const float                 most      = pane_rows.found && pane.found ? pane_rows.box.h - pane.box.h : 0;
    held.paneMost                         = most > 0 ? most : 0;
}

int32_t hud_chooser_first_card() {
    return state().firstCard;
}

float hud_chooser_pane_scroll() {
    return state().paneScroll;
}

float hud_chooser_pane_scroll_most() {
    return state().paneMost;
}

// --- the option pane ---------------------------------------------------------------------------------------

int32_t hud_radio_group(const char* name, int32_t group, const std::vector<std::string>& labels,
                        int32_t selected, bool enabled) {
    // Stays -1 unless an item is clicked in this frame. The group stores nothing: the caller
    // writes the choice, and the mark moves once the caller passes the new selection.
    int32_t       result = -1;
    PortUiElement row    = ui_decl(nullptr, 0);
    row.layout.childGap  = gap(24);
    row.layout.padding   = ui_padding(0, 0, 4, 0);
    ui_open(row);
    for (size_t i = 0; i < labels.size(); ++i) {
        // Groups sharing a name get 32 ids each: item 2 of group 3 is 98. A group with more than
        // 32 labels would run into the ids of the next one.
        const auto     item_index = static_cast<uint32_t>(i + 32 * static_cast<size_t>(group));
        const PortUiId id         = ui_id(name, item_index);
        const bool     hovered    = enabled && ui_pointer_over(id);
        if (enabled && ui_clicked(id)) {
            result = static_cast<int32_t>(i);
        }
        PortUiElement item   = ui_decl(name, item_index);
        item.layout.childGap = gap(10);
        item.layout.alignY   = kUiAlignCentre;
        ui_open(item);
        const bool    on   = static_cast<int32_t>(i) == selected;
        PortUiElement mark = ui_decl(nullptr, 0);
        mark.layout.width  = ui_fixed(ui_px(28));
        mark.layout.height = ui_fixed(ui_px(28));
        mark.customData    = ui_custom_paint(&paint_check, ui_style(theme_palette().disabled, 5.4f), 0,
                                             kPaintRound | (on ? kPaintChecked : 0) |
                                                 (hovered ? kPaintHovered : 0) | (enabled ? 0 : kPaintDisabled));
        ui_open(mark);
        ui_close();
        const PortColour& colour = !enabled          ? muted_colour()
                                   : (on || hovered) ? bright_colour()
                                                     : text_colour();
        frame_text(labels[i], kFontBold, 17, 0, colour);
        ui_close();
    }
    ui_close();
    return result;
}

// Returns whether the row was clicked, not the new state; the box is drawn as `checked` says, and
// the caller does the flip.
bool hud_check_row(const char* name, int32_t index, const char* label, bool checked, bool enabled) {
    const PortUiId id      = ui_id(name, static_cast<uint32_t>(index));
    const bool     hovered = enabled && ui_pointer_over(id);
    const bool     clicked = enabled && ui_clicked(id);
    PortUiElement  row     = ui_decl(name, static_cast<uint32_t>(index));
    row.layout.childGap    = gap(10);
    row.layout.alignY      = kUiAlignCentre;
    ui_open(row);
    PortUiElement box = ui_decl(nullptr, 0);
    box.layout.width  = ui_fixed(ui_px(29));
    box.layout.height = ui_fixed(ui_px(28));
    box.customData    = ui_custom_paint(
           &paint_check, ui_style(theme_palette().disabled, 5.4f), 0,
           (checked ? kPaintChecked : 0) | (hovered ? kPaintHovered : 0) | (enabled ? 0 : kPaintDisabled));
    ui_open(box);
    ui_close();
    frame_text(label, kFontBold, 17, 0,
               !enabled  ? muted_colour()
               : hovered ? bright_colour()
                         : heading_colour());
    ui_close();
    return clicked;
}

void paint_colour_chip(float x, float y, float w, float h, const PortUiPaint& paint) {
    const bool        selection = (paint.flags & kChipSelectionRow) != 0;
    const auto        index     = static_cast<int32_t>(paint.value);
    const PortHudChip chip      = chip_of(selection, index);
    draw_fill_rect(x, y, w, h, {0.04f, 0.05f, 0.07f, 1}, ui_scaled(5));
    const float   in = ui_scaled(4);
    PortHudColour colour;
    // A chip whose value is a hex colour shows that colour. The selection row's empty value shows
    // a fixed blue, and whatever else remains, such as a value that is not a colour, shows a
    // neutral gradient.
    if (chip.value[0] == '#' && parse_hud_colour(chip.value, colour)) {
        draw_fill_rect(x + in, y + in, w - 2 * in, h - 2 * in, {colour.r, colour.g, colour.b, 1},
                       ui_scaled(3));
    } else if (selection && chip.value[0] == '\0') {
        draw_fill_rect(x + in, y + in, w - 2 * in, h - 2 * in, {0.13f, 0.29f, 0.85f, 1}, ui_scaled(3));
    } else {
        draw_gradient_rect(x + in, y + in, w - 2 * in, h - 2 * in, {0.2f, 0.25f, 0.3f, 1},
                           {0.6f, 0.7f, 0.8f, 1}, false, ui_scaled(3));
    }
    // The chosen chip keeps its bright frame while the pointer is over it.
    if ((paint.flags & kChipSelected) != 0) {
        draw_frame_rect(x, y, w, h, bright_colour(), ui_scaled(5), ui_scaled(2.5f));
    } else if ((paint.flags & kChipHovered) != 0) {
        draw_frame_rect(x, y, w, h, text_colour(), ui_scaled(5), ui_scaled(1.5f));
    } else {
        draw_frame_rect(x, y, w, h, border_colour(), ui_scaled(5), ui_scaled(1.5f));
    }
}

void hud_colour_chips(const char* label, const char* name, const std::string& key, bool selection) {
    hud_section_heading(label);
    const std::string current = hud_setting_value(key, "");
    PortUiElement     row     = ui_decl(nullptr, 0);
    row.layout.childGap       = gap(12);
    ui_open(row);
    const int32_t chips = selection ? static_cast<int32_t>(std::size(kHudSelectionChips))
                                    : static_cast<int32_t>(std::size(kHudLightChips));
    for (int32_t i = 0; i < chips; ++i) {
        const PortHudChip& chip    = chip_of(selection, i);
        const PortUiId     id      = ui_id(name, static_cast<uint32_t>(i));
        // Compared without case, so a stored "#FFAA00" marks a chip written as "#ffaa00". A colour
        // that is in no chip marks none and stays as it is until a chip is clicked.
        const bool         chosen  = equal_without_case(chip.value, current);
        const bool         hovered = ui_pointer_over(id);
        if (ui_clicked(id)) {
            hud_pending_set(key, chip.value);
        }
        PortUiElement element    = ui_decl(name, static_cast<uint32_t>(i));
        element.layout.direction = kUiTopToBottom;
        element.layout.childGap  = gap(5);
        element.layout.alignX    = kUiAlignCentre;
        ui_open(element);
        PortUiElement swatch = ui_decl(nullptr, 0);
        swatch.layout.width  = ui_fixed(ui_px(52));
        swatch.layout.height = ui_fixed(ui_px(36));
        swatch.customData    = ui_custom_paint(&paint_colour_chip, {}, static_cast<float>(i),
                                               (chosen ? kChipSelected : 0) | (hovered ? kChipHovered : 0) |
                                                   (selection ? kChipSelectionRow : 0));
        ui_open(swatch);
        ui_close();
        frame_text(translate(chip.label), kFontText, 13, 0,
                   (chosen || hovered) ? bright_colour() : muted_colour());
        ui_close();
    }
    ui_close();
}

// With `usable` false the value is still shown but dimmed, and neither the pointer nor the keys
// change it; the setting is kept for designs that do use it.
void hud_raise_map_block(bool usable) {
    ChooserState& held  = state();
    PortUiElement space = ui_decl(nullptr, 0);
    space.layout.height = ui_fixed(ui_px(10));
    ui_open(space);
    ui_close();
    PortUiElement rule    = ui_decl(nullptr, 0);
    rule.layout.width     = ui_grow();
    // The line never gets thinner than one pixel, or it could vanish on a small screen.
    rule.layout.height    = ui_fixed(std::max(1.0f, ui_scaled(1.5f)));
    rule.backgroundColour = ui_colour(border_colour());
    ui_open(rule);
    ui_close();

    int32_t       value = map_raise_value();
    PortUiElement title = ui_decl(nullptr, 0);
    title.layout.width  = ui_grow();
    title.layout.alignY = kUiAlignCentre;
    ui_open(title);
    hud_section_heading(translate("Raise the map"));
    ui_spacer();
    const PortColour& shown = !usable ? muted_colour() : value <= 0 ? text_colour() : bright_colour();
    frame_text(translate_format("{0} px", {std::to_string(value)}), kFontBold, 17, 0, shown);
    ui_close();

    const PortUiId slider_id = ui_id("hudraise", 0);
    const bool     hovered   = usable && ui_pointer_over(slider_id);
    // A drag begins only with a press on the slider but goes on when the pointer leaves it, until
    // the button is released. A press that began elsewhere and slides over it does nothing.
    if (ui_frame_input().leftPressed && hovered) {
        held.dragging = true;
    }
    if (ui_pointer_held() && usable) {
        const PortLayoutElementData box = ui_element_box(slider_id);
        const float                 end = ui_px(kSliderEnds);
        // The usable track is the box less a knob's half width at each end; it has to be wider
        // than nothing, as its width divides below.
        if (held.dragging && box.found && box.box.w > 2 * end) {
            // With ends of 9 pixels and a box 418 wide, a pointer 209 from the left gives (209 -
            // 9) / 400 = 0.5, which is a raise of 100. Beyond the ends it stays at 0 or 1.
            const float t =
                std::clamp((ui_frame_input().pointerX - box.box.x - end) / (box.box.w - 2 * end), 0.0f, 1.0f);
            set_map_raise(std::lround(t * 200));
            // Read back from the pending value, so that the slider is drawn with what was really
            // kept.
            value = map_raise_value();
        }
    } else {
        held.dragging = false;
    }
    // The keys work while the pointer rests on the slider, and not during a drag, which sets the
    // value itself.
    if (hovered && !held.dragging) {
        const int32_t step   = shift_held() ? 10 : 1;
        int32_t       result = value;
        if (ui_key_pressed(plat::kKeyLeft) || ui_key_pressed(plat::kKeyDown)) {
            result -= step;
        }
        if (ui_key_pressed(plat::kKeyRight) || ui_key_pressed(plat::kKeyUp)) {
            result += step;
        }
        if (ui_key_pressed(plat::kKeyPageDown)) {
            result -= 10;
        }
        if (ui_key_pressed(plat::kKeyPageUp)) {
            result += 10;
        }
        // Home and End come after the steps and replace whatever those added up to.
        if (ui_key_pressed(plat::kKeyHome)) {
            result = 0;
        }
        if (ui_key_pressed(plat::kKeyEnd)) {
            result = kMapRaiseMost;
        }
        // Only a real change is written. The result may lie outside the range here: 200 plus one
        // step gives 201, which set_map_raise cuts back to 200.
        if (result != value) {
            set_map_raise(result);
            value = map_raise_value();
        }
    }

    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    row.layout.childGap = gap(16);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    PortUiElement slider = ui_decl("hudraise", 0);
    slider.layout.width  = ui_grow();
    slider.layout.height = ui_fixed(ui_px(32));
    slider.customData =
        ui_custom_paint(&paint_slider, {}, static_cast<float>(value) / kMapRaiseMost,
                        ((hovered || held.dragging) ? kPaintActive : 0) | (usable ? 0 : kPaintDisabled));
    ui_open(slider);
    ui_close();
    PortUiElement reset = ui_decl("hudraisereset", 0);
    reset.layout.height = ui_fixed(ui_px(42));
    // The slider above is already declared with the old value, so a reset shows in the next frame.
    if (ui_small_button(reset, translate("Reset"), 0, usable && value >= 1)) {
        set_map_raise(0);
    }
    ui_close();

    if (!usable) {
        hud_note_text(
            translate("Not used with a column layout: the battlefield sits beside the column, nothing "
                      "under it."),
            note_colour());
    }
    hud_note_text(
        translate("Draws the battlefield higher, so units along the bottom of the screen come out from "
                  "under a HUD that stands tall at its sides. You lose as much at the top of the view, "
                  "and the minimap\xE2\x80\x99s box shows what is left. Counted at 1080p, so one setting "
                  "suits any resolution, and the same for every HUD design."),
        muted_colour());
}

namespace {

// The radio group of one option of a layout; the click writes the option's key.
void option_radios(const PortHudOption& option, const std::string& key, const std::string& heading,
                   int32_t group) {
    hud_section_heading(ui_frame_string(heading));
    const std::string        current  = hud_setting_value(key, option.default_id);
    // A stored id that the option no longer offers marks the first value, but it is not
    // overwritten until something is clicked.
    int32_t                  selected = 0;
    std::vector<std::string> labels;
    for (size_t i = 0; i < option.values.size(); ++i) {
        // A value without a label is shown by its id.
        labels.push_back(option.values[i].label.empty() ? option.values[i].id : option.values[i].label);
        if (option.values[i].id == current) {
            selected = static_cast<int32_t>(i);
        }
    }
    const int32_t clicked = hud_radio_group("hudradio", group, labels, selected, true);
    if (clicked >= 0) {
        hud_pending_set(key, option.values[static_cast<size_t>(clicked)].id);
    }
}

std::vector<std::string> translated(std::initializer_list<const char*> texts) {
    std::vector<std::string> out;
    for (const char* text : texts) {
        out.emplace_back(translate(text));
    }
    return out;
}

void mech_radios() {
    // The order of these ids has to match the order of the labels given to the radio groups below,
    // as the clicked index picks the id.
    static constexpr const char* kLayouts[]   = {"span", "flank", "flank-right"};
    static constexpr const char* kMaterials[] = {"gunmetal", "graphite", "blackout"};
    const std::string            layout       = hud_setting_value("layout", "span");
    hud_section_heading(translate("Layout"));
    // Any other text counts as the full width layout, the same as "span".
    const int32_t layout_index = layout == "flank-right" ? 2 : layout == "flank" ? 1 : 0;
    const int32_t layout_click = hud_radio_group(
        "hudradio", 0, translated({"Full width", "Left column", "Right column"}), layout_index, true);
    if (layout_click >= 0) {
        hud_pending_set("layout", kLayouts[layout_click]);
    }
    hud_section_heading(translate("Size"));
    // The size can be chosen only for the full width layout. With a column layout the group is
    // dimmed but keeps showing the value it has.
    const bool    spans      = layout != "flank" && layout != "flank-right";
    const int32_t size_click = hud_radio_group("hudradio", 1, translated({"Full", "Minimized"}),
                                               hud_setting_value("size", "full") == "min" ? 1 : 0, spans);
    if (size_click >= 0) {
        hud_pending_set("size", size_click == 1 ? "min" : "full");
    }
    hud_section_heading(translate("Material"));
    const std::string material       = hud_setting_value("material", "gunmetal");
    const int32_t     material_index = material == "blackout" ? 2 : material == "graphite" ? 1 : 0;
    const int32_t     material_click = hud_radio_group(
            "hudradio", 2, translated({"Gunmetal", "Graphite", "Blackout"}), material_index, true);
    if (material_click >= 0) {
        hud_pending_set("material", kMaterials[material_click]);
    }
}

void button_rows(const std::string& key, const PortHudPreview& entry) {
    hud_section_heading(translate("Buttons"));
    // With a replay layout present, that one decides which kinds are listed, not the game layout.
    const PortHudLayout& shown = entry.replayLayout ? *entry.replayLayout : *entry.gameLayout;
    // Holds indices into kHudHideableKinds, not the kinds themselves, so a row keeps the same
    // element id whichever design is shown.
    std::vector<size_t>  listed;
    for (size_t i = 0; i < std::size(kHudHideableKinds); ++i) {
        if (layout_shows_slot_kind(shown, kHudHideableKinds[i].kind)) {
            listed.push_back(i);
        }
    }
    if (listed.empty()) {
        hud_note_text(translate("This design has no buttons to leave out."), muted_colour());
    }
    PortUiElement columns   = ui_decl(nullptr, 0);
    columns.layout.childGap = gap(40);
    ui_open(columns);
    // Rounded up, so the left column takes the odd one: 7 kinds split into 4 and 3.
    const size_t first_count = (listed.size() + 1) / 2;
    for (int column = 0; column < 2; ++column) {
        PortUiElement one    = ui_decl("hudbuttons", static_cast<uint32_t>(column));
        one.layout.direction = kUiTopToBottom;
        one.layout.childGap  = gap(10);
        ui_open(one);
        const size_t from = column == 0 ? 0 : first_count;
        const size_t to   = column == 0 ? first_count : listed.size();
        for (size_t n = from; n < to; ++n) {
            const PortHudHideableKind& kind     = kHudHideableKinds[listed[n]];
            const std::string          hide_key = key + ".hide." + kind.name;
            // The setting says "hidden" while the box says "shown", so the two are opposites: "1"
            // is an unticked box, and ticking it writes empty text, the default.
            const bool                 hidden   = hud_setting_value(hide_key, "") == "1";
            if (hud_check_row("hudshow", static_cast<int32_t>(listed[n]), translate(kind.label), !hidden,
                              true)) {
                hud_pending_set(hide_key, hidden ? "" : "1");
            }
        }
        ui_close();
    }
    ui_close();
}

}  // namespace

// Draws the options of the design now chosen, pending or stored. The radio groups, chips and boxes
// write keys under that design's own name, so each design keeps its own options; sound, tooltips,
// layout, size, material and the raise are single keys.
void hud_option_pane(const std::vector<int32_t>& rows, PortHudRowDrawer row_drawer) {
    ChooserState&                held  = state();
    const std::string            key   = hud_setting_value("design", "classic");
    const PortHudCatalogueEntry* found = nullptr;
    for (const PortHudCatalogueEntry& e : held.catalogue) {
        if (e.key == key) {
            found = &e;
            break;
        }
    }
    const PortUiId pane_id = ui_id("hudpane", 0);
    held.paneScroll += ui_wheel_scroll(ui_pointer_over(pane_id), kPaneWheelStep);
    // The limit comes from the layout before, so after a switch to a shorter design the scroll is
    // pulled back once its rows have been measured.
    held.paneScroll = std::clamp(held.paneScroll, 0.0f, held.paneMost);

    PortUiElement pane     = ui_decl("hudpane", 0);
    pane.layout.width      = ui_grow();
    pane.layout.height     = ui_grow();
    pane.clip.vertical     = true;
    pane.clip.childOffsetY = -held.paneScroll;
    ui_open(pane);
    PortUiElement rows_box    = ui_decl("hudpanerows", 0);
    rows_box.layout.width     = ui_grow();
    rows_box.layout.direction = kUiTopToBottom;
    rows_box.layout.childGap  = gap(6);
    rows_box.layout.padding   = ui_padding(0, 8, 0, 16);
    ui_open(rows_box);

    // A chosen design that is no longer in the catalogue has no name to show, so its key stands as
    // the title.
    frame_text(ui_upper(found != nullptr ? found->name : key), kFontWide, 20, 0.02f, bright_colour());
    if (found != nullptr && !found->note.empty()) {
        hud_note_text(ui_frame_string(found->note), note_colour());
    }
    // Closes the rows and the pane around them. Every way out of this function from here on has to
    // call it, or the elements opened above stay open.
    const auto close_pane = [] {
        ui_close();
        ui_close();
    };
    // The classic design has no layout to load, so the pane shows the caller's own setting rows
    // and ends here.
    if (key == "classic") {
        PortUiElement space = ui_decl(nullptr, 0);
        space.layout.height = ui_fixed(ui_px(14));
        ui_open(space);
        ui_close();
        for (int32_t row : rows) {
            if (row_drawer != nullptr) {
                row_drawer(row);
            }
        }
        close_pane();
        return;
    }
    // The reference holds to the end of the function: the clicks below change only pending values,
    // and the rebuild they cause waits for the next call of hud_preview_entry.
    const PortHudPreview& entry = hud_preview_entry(key);
    if (!entry.loaded) {
        hud_note_text(translate("This design does not load:"), accent_colour());
        for (size_t i = 0; i < entry.errors.size() && i < 4; ++i) {
            hud_note_text(ui_frame_string(entry.errors[i]), muted_colour());
        }
        close_pane();
        return;
    }
    if (key == "mech") {
        mech_radios();
    }
    // Groups 0 to 2 belong to mech_radios, and all share the name "hudradio", so the options of
    // the layout count on from 3 to keep their ids apart.
    int32_t group = 3;
    for (const PortHudOption& option : entry.gameLayout->options) {
        option_radios(option, key + ".option." + option.id, option.label.empty() ? option.id : option.label,
                      group++);
    }
    if (entry.replayLayout) {
        for (const PortHudOption& option : entry.replayLayout->options) {
            const auto& game = entry.gameLayout->options;
            // An option the game layout has too is shown once; the replay layout then follows the
            // game's value, unless a replay value of its own is set.
            if (std::any_of(game.begin(), game.end(),
                            [&](const PortHudOption& o) { return o.id == option.id; })) {
                continue;
            }
            const std::string label = option.label.empty() ? option.id : option.label;
            // A label that already speaks of replays is used as it is; "Panels" would become
            // "Panels in replays".
            const bool        says =
                label.find("Replay") != std::string::npos || label.find("replay") != std::string::npos;
            option_radios(option, key + ".replay.option." + option.id,
                          says ? label : translate_format("{0} in replays", {label}), group++);
        }
    }
    hud_colour_chips(translate("Light"), "hudlight", key + ".light", false);
    hud_colour_chips(translate("Selection boxes and tooltips"), "hudboxes", key + ".selection", true);

    hud_section_heading(translate("Sounds and tooltips"));
    // The two defaults differ: sounds are off unless the value is "on", tooltips are on unless it
    // is "off". An unknown text therefore falls to the default of each.
    const bool sound_on = hud_setting_value("sound", "off") == "on";
    if (hud_check_row("hudsound", 0, translate("The design\xE2\x80\x99s sounds"), sound_on, true)) {
        hud_pending_set("sound", sound_on ? "off" : "on");
    }
    const bool tips_on = hud_setting_value("tooltips", "on") != "off";
    if (hud_check_row("hudtips", 0, translate("The design\xE2\x80\x99s tooltips"), tips_on, true)) {
        hud_pending_set("tooltips", tips_on ? "off" : "on");
    }
    button_rows(key, entry);
    // A design that takes a column at either side does not use the raise; hud_backdrop_place goes
    // by the same rule, so the picture agrees with the setting.
    hud_raise_map_block(!(entry.leftInset > 0) && !(entry.rightInset > 0));
    close_pane();
}

// --- the live preview --------------------------------------------------------------------------------------

namespace {

constexpr double  kBackdropLines     = 480;
// 480 / 1080, so a raise of 90 moves the backdrop by 40 lines.
constexpr double  kBackdropScale     = kBackdropLines / 1080;  // the settings count at 1080 lines
constexpr double  kPreviewHeightMost = 0.32;                   // of the screen's height
constexpr int32_t kBackdropEndRows   = 18;  // tiles: the picture ends 96 pixels above the map's bottom
constexpr double  kAnimationStepMost = 100;
constexpr float   kPreviewWidth      = 600;

// What the preview keeps across frames and openings.
struct LivePreview {
    PortHudSampleMap               sampleMap;
    PortHudBackdrop                backdrop;
    PortHudSnapshot                snapshot;
    std::vector<PortHudValue>      values;
    std::bitset<kHudSlotKindCount> hidden;
    uint64_t                       clock = 0;  // the previous preview frame's ticks; 0 after an opening
};

LivePreview& live() {
    static LivePreview value;
    return value;
}

void forget_preview_clock() {
    live().clock = 0;
}

// Fixed sample figures, set anew each frame from an empty snapshot. The race and the index of the
// supply figures by race are both 1 and have to change together.
void fill_sample_snapshot(PortHudSnapshot& s) {
    s                        = PortHudSnapshot{};
    s.in_game                = 1;
    s.game_seconds           = 420;
    s.race                   = 1;
    s.colour                 = 0xF40404;
    s.minerals               = 1250;
    s.gas                    = 640;
    s.supply_used            = 74;
    s.supply_max             = 134;
    s.supply_used_by_race[1] = 74;
    s.supply_max_by_race[1]  = 134;
    s.apm                    = 186;
    s.idle_count             = 2;
    s.army_count             = 38;
    s.group_counts[1]        = 12;
    s.group_counts[2]        = 8;
    s.group_counts[3]        = 1;
    s.group_last             = -1;
    s.minimap_terrain        = 1;
    for (int k = 0; k < kHudButtonCount; ++k) {
        s.button_shown[k] = 1;
    }
    s.button_grey[kHudMessaging] = 1;
}

bool is_map_file(const std::string& name) {
    for (const char* end : {".kxm", ".kxx"}) {
        // The name has to be longer than its extension, so ".kxm" alone is no map.
        // map_display_name relies on this when it cuts off the last four characters.
        if (name.size() > 4 && equal_without_case(std::string_view(name).substr(name.size() - 4), end)) {
            return true;
        }
    }
    return false;
}

// A listed map: its "maps\" name and its bare file name.
struct ListedMap {
    std::string classic;
    std::string file;
};

// The install's maps folder, "maps" in any case under the game folder; empty when there is none.
std::filesystem::path install_maps_folder() {
    char game[kMaxClassicPath] = {};
    // Without a game folder the result is an empty path, which offer_sample_maps takes as no maps
    // at all.
    if (get_game_folder(game, sizeof game, 0) == 0 || game[0] == '\0') {
        return {};
    }
    std::error_code ec;
    // The error code versions are used so that a folder that cannot be read ends the search
    // instead of throwing.
    for (std::filesystem::directory_iterator it(game, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind_error;
        if (it->is_directory(kind_error) && !it->is_symlink(kind_error) &&
            equal_without_case(it->path().filename().string(), "maps")) {
            return it->path();
        }
    }
    return {};
}

// The players a scenario seats: its start locations; -1 when it does not read.
int32_t map_players(const std::string& path) {
    uint32_t size  = 0;
    uint8_t* bytes = read_scenario_chk(path.c_str(), &size);
    if (bytes == nullptr) {
        return -1;
    }
    const PortMapPreview preview = map_preview_from_chk(bytes, size);
    // The scenario bytes belong to the caller of read_scenario_chk and go back once the preview is
    // made; after a null there is nothing to free.
    free_scenario_chk(bytes);
    return static_cast<int32_t>(preview.starts.size());
}

// The install's maps folder's map files in the order of their paths' bytes; links are not followed, so that a
// link to a parent folder cannot make the walk endless.
std::vector<std::filesystem::path> listed_map_files(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> found;
    std::error_code                    ec;
    // An error ends the walk but keeps the files found up to then.
    for (std::filesystem::recursive_directory_iterator walk(root, ec), end; !ec && walk != end;
         walk.increment(ec)) {
        std::error_code kind_error;
        if (walk->is_regular_file(kind_error) && !walk->is_symlink(kind_error) &&
            is_map_file(walk->path().filename().string())) {
            found.push_back(walk->path());
        }
    }
    // A directory walk has no fixed order; sorting makes the same install choose the same sample
    // map each time.
    std::sort(found.begin(), found.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
        return a.native() < b.native();
    });
    return found;
}

// The two candidates handed to `take` in turn: the first two-player map of the install's maps folder as soon
// as the walk meets it (a map that reads ends the walk there, however many maps follow), then the first
// four-player map.
template <typename Take>
void offer_sample_maps(Take take) {
    const std::filesystem::path root = install_maps_folder();
    if (root.empty()) {
        return;
    }
    const auto listed_of = [&root](const std::filesystem::path& path) {
        // The name is joined with backslashes whatever the path's own separator is: a file in a
        // subfolder becomes "maps\sub\name".
        std::string classic = "maps";
        for (const auto& part : path.lexically_relative(root)) {
            classic += "\\" + part.string();
        }
        return ListedMap{classic, path.filename().string()};
    };
    bool                     two_seen = false;
    std::optional<ListedMap> four;
    for (const std::filesystem::path& path : listed_map_files(root)) {
        // Once a two-player map was refused and a four-player one is known, nothing further on
        // could be offered.
        if (two_seen && four) {
            break;
        }
        const int32_t players = map_players(path.string());
        // A map that does not read counts as -1 players and fits neither case. If the first
        // two-player map is refused, later ones are not tried.
        if (players == 2 && !two_seen) {
            two_seen = true;
            if (take(listed_of(path))) {
                return;
            }
        } else if (players == 4 && !four) {
            // Only remembered, because a two-player map further on still comes first.
            four = listed_of(path);
        }
    }
    if (four) {
        take(*four);
    }
}

// The caption's name of a map file: its name without the extension and the leading "(players)".
std::string map_display_name(const std::string& file) {
    std::string name = file.substr(0, file.size() - 4);
    if (!name.empty() && name.front() == '(') {
        const size_t close = name.find(')');
        // Only a bracket of digits is cut: "(2)Valley.kxm" becomes "Valley", while
        // "(old)Valley.kxm" keeps its bracket.
        if (close != std::string::npos &&
            std::all_of(name.begin() + 1, name.begin() + static_cast<std::ptrdiff_t>(close),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            name.erase(0, close + 1);
        }
    }
    return name;
}

// One candidate's try: the scenario read, checked by the terrain reader and kept with its size.
bool try_sample_map(const std::string& candidate, const std::string& name, PortHudSampleMap& map) {
    char path[kMaxClassicPath] = {};
    if (!resolve_map_path(candidate.c_str(), path, sizeof path)) {
        return false;
    }
    uint32_t size  = 0;
    uint8_t* bytes = read_scenario_chk(path, &size);
    if (bytes == nullptr) {
        return false;
    }
    std::vector<uint8_t> probe;
    int32_t              width = 0, height = 0;
    // A region of a single pixel is enough to learn whether the terrain can be drawn, and it gives
    // the map's size as well.
    const bool           ok = map_region_pixels_from_chk(bytes, size, 0, 0, 1, 1, &probe, &width, &height);
    if (ok) {
        // The map is written only after the check passed, so a refused candidate leaves it as it
        // was for the next one. The bytes are copied, because the originals are freed below.
        map.scenario.assign(bytes, bytes + size);
        map.width  = width;
        map.height = height;
        map.name   = name;
        map.loaded = true;
    }
    free_scenario_chk(bytes);
    return ok;
}

// The backdrop for this frame's design and screen, made again only when its key changed; a picture that
// cannot be made leaves the one before.
void update_backdrop(const PortHudPreview& entry) {
    LivePreview& held = live();
    if (!held.sampleMap.loaded) {
        return;
    }
    const PortHudBackdropPlace place = hud_backdrop_place(
        entry.leftInset, entry.rightInset, map_raise_value(), screen_aspect(), held.sampleMap.height);
    PortHudBackdrop& backdrop = held.backdrop;
    // The same place with a picture at hand needs no work. The key is stored only together with
    // new pixels, so it always describes the picture held.
    if (place.width <= 0 || (place.key == backdrop.key && !backdrop.pixels.empty())) {
        return;
    }
    std::vector<uint8_t>        pixels;
    const std::vector<uint8_t>& map = held.sampleMap.scenario;
    // The region starts x0 pixels left of the map, so a design with a left column has the map
    // begin beside the column and not under it.
    if (map_region_pixels_from_chk(map.data(), map.size(), -place.x0, place.y0, place.width,
                                   static_cast<int32_t>(kBackdropLines), &pixels, nullptr, nullptr)) {
        backdrop.pixels = std::move(pixels);
        backdrop.width  = place.width;
        backdrop.height = static_cast<int32_t>(kBackdropLines);
        backdrop.key    = place.key;
        ++backdrop.renders;
    }
}

}  // namespace

// Fits the preview to the width the box had, then to the height allowed. At 16:9 a width of 800
// gives 450 high; on 1080 lines the most is 345.6, so it becomes 614.4 wide and is rounded to 614
// x 346.
PortHudPreviewSize hud_preview_size(float last_width, float default_width, double aspect,
                                    int32_t screen_height) {
    if (!std::isfinite(aspect) || aspect <= 0) {
        aspect = 16.0 / 9.0;
    }
    PortHudPreviewSize size;
    size.width        = last_width > 0 && std::isfinite(last_width) ? last_width : default_width;
    size.height       = size.width / aspect;
    const double most = kPreviewHeightMost * screen_height;
    if (size.height > most) {
        size.height = most;
        size.width  = size.height * aspect;
    }
    // Limited to 1e9 before the cast, since a double too large for the integer type is undefined
    // there; never below 1, so the painter always gets a real size.
    size.screenWidth  = static_cast<int32_t>(std::max(1.0, std::round(std::min(size.width, 1e9))));
    size.screenHeight = static_cast<int32_t>(std::max(1.0, std::round(std::min(size.height, 1e9))));
    return size;
}

PortHudBackdropPlace hud_backdrop_place(double left_inset, double right_inset, int32_t raise, double aspect,
                                        int32_t map_height) {
    PortHudBackdropPlace place;
    const bool           columns = left_inset > 0 || right_inset > 0;
    // A design with a column does not lift the map. Otherwise the raise is scaled from 1080 lines
    // to the picture's 480.
    const int64_t        lifted  = columns ? 0 : std::llround(std::max(raise, 0) * kBackdropScale);
    place.width                  = std::isfinite(aspect) && aspect > 0
                                       ? static_cast<int32_t>(std::min(std::round(aspect * kBackdropLines), 1e9))
                                       : 0;
    const double left = std::isfinite(left_inset) && left_inset > 0 ? left_inset * kBackdropScale : 0;
    // An inset of 270 gives 120. It is never more than the picture is wide, and a negative or
    // non-finite one counts as 0.
    place.x0          = static_cast<int32_t>(std::min<double>(std::round(left), std::max(place.width, 0)));
    // In pixels, 32 to a tile: a map 128 tiles high gives (128 - 18) * 32 = 3520, plus the lift. A
    // map of fewer than 18 tiles starts at 0.
    place.y0 =
        static_cast<int32_t>(std::max<int64_t>(0, (int64_t{map_height} - kBackdropEndRows) * 32) + lifted);
    const uint64_t width     = static_cast<uint64_t>(std::max(place.width, 0));
    // Cut to 20 bits, so that the sign bits of a negative start do not spread over the width above
    // it: -120 becomes 0xFFF88.
    const uint64_t left_bits = static_cast<uint64_t>(-int64_t{place.x0}) & 0xFFFFF;
    place.key                = (((width << 20) ^ left_bits) << 20) ^ static_cast<uint64_t>(place.y0);
    return place;
}

const PortHudSampleMap& hud_preview_sample_map() {
    return live().sampleMap;
}

const PortHudBackdrop& hud_preview_backdrop() {
    return live().backdrop;
}

void load_preview_backdrop_map() {
    PortHudSampleMap& map = live().sampleMap;
    if (map.tried) {
        return;
    }
    // Set before the search, so an install without a usable map is walked once and not on every
    // frame. Only hud_live_preview_forget allows another try.
    map.tried = true;
    offer_sample_maps([&map](const ListedMap& listed) {
        const std::string name = map_display_name(listed.file);
        // The name under the maps folder is tried first, then the bare file name.
        return try_sample_map(listed.classic, name, map) || try_sample_map(listed.file, name, map);
    });
}

void hud_live_preview_forget() {
    // Frees the values and pixels that a posted request may point at, so the request is taken back
    // right after, before anything can draw it.
    live() = LivePreview{};
    take_hud_preview();
}

// Prepares all that paint_live_preview needs, since the painter callback only reads. It adds
// nothing for the classic design, without the GPU renderer, or for a design that did not load; the
// pane explains that last case.
void hud_live_preview() {
    const std::string key = hud_setting_value("design", "classic");
    if (key == "classic" || !gpu_presenter_active()) {
        return;
    }
    // Over a running game the game's own console is the preview: it takes the design at Accept.
    if (settings_over_game()) {
        hud_note_text(translate("In a game, your console takes the design once you accept it."),
                      muted_colour());
        return;
    }
    PortHudPreview& entry = hud_preview_entry(key);
    if (!entry.loaded) {
        return;
    }
    LivePreview&                held = live();
    // The box is declared further down, so its width comes from an earlier layout. Until there is
    // one, 600 design pixels are used.
    const PortLayoutElementData last = ui_element_box(ui_id("hudpreviewbox", 0));
    const PortHudPreviewSize    size = hud_preview_size(last.found ? last.box.w : 0, ui_px(kPreviewWidth),
                                                     screen_aspect(), ui_screen_height());

    // Made here and not in rebuild_preview, so designs seen only as thumbnails never get a live
    // painter. A rebuild drops it, and the next frame makes it for the new layout.
    if (!entry.livePainter) {
        entry.livePainter = std::make_unique<PortHudPainter>();
        hud_painter_set_layout(*entry.livePainter, entry.gameLayout.get());
        entry.painterWidth  = 0;
        entry.painterHeight = 0;
    }
    // The size is set only when it changed.
    if (entry.painterWidth != size.screenWidth || entry.painterHeight != size.screenHeight) {
        hud_painter_set_screen(*entry.livePainter, size.screenWidth, size.screenHeight);
        entry.painterWidth  = size.screenWidth;
        entry.painterHeight = size.screenHeight;
    }

    // A long pause (the dialog hidden, a slow frame) steps the animations by at most 100 ms.
    const uint64_t now  = plat::tick_count_ms();
    // The first frame after an opening, or a clock that ran backwards, steps by 0; the unsigned
    // subtraction would otherwise give a huge step.
    const uint64_t step = held.clock == 0 || now < held.clock ? 0 : now - held.clock;
    held.clock          = now;
    step_hud_animations(*entry.livePainter, std::min(static_cast<double>(step), kAnimationStepMost));

    fill_sample_snapshot(held.snapshot);
    fill_hud_values(held.values, held.snapshot);
    // The set outlives the frame and serves every design, so the marks of the last one are cleared
    // before this one's are read.
    held.hidden.reset();
    for (int kind = 0; kind < kHudSlotKindCount; ++kind) {
        if (hud_setting_value(key + ".hide." + std::string(hud_slot_kind_name(kind)), "") == "1") {
            held.hidden.set(static_cast<size_t>(kind));
        }
    }
    load_preview_backdrop_map();
    update_backdrop(entry);

    PortUiElement row    = ui_decl("hudpreviewrow", 0);
    row.layout.width     = ui_grow();
    row.layout.direction = kUiTopToBottom;
    row.layout.childGap  = gap(6);
    ui_open(row);
    PortUiElement box = ui_decl("hudpreviewbox", 0);
    box.layout.width  = ui_grow();
    box.layout.height = ui_fixed(static_cast<float>(size.height));
    // The flag 1 is what paint_live_preview tests before it posts a request.
    box.customData    = ui_custom_paint(&paint_live_preview, {}, 0, 1);
    ui_open(box);
    ui_close();
    if (held.sampleMap.loaded) {
        hud_note_text(
            ui_frame_string(translate_format("As it shows on your screen, over {0}.", {held.sampleMap.name})),
            muted_colour());
    } else {
        hud_note_text(translate("As it shows on your screen."), muted_colour());
    }
    ui_close();
}

void paint_live_preview(float x, float y, float w, float h, const PortUiPaint& paint) {
    const double aspect  = screen_aspect();
    // Keeps the screen's shape within the box, at its left edge: a box of 800 x 346 at 16:9 shows
    // about 615 x 346.
    const float  shown_w = std::min(w, static_cast<float>(aspect * h));
    const float  shown_h = static_cast<float>(shown_w / aspect);
    draw_fill_rect(x, y, shown_w, shown_h, {0, 0, 0, 1}, 0);
    const PortHudPreview* entry = hud_preview_cached(hud_setting_value("design", "classic"));
    // The design is looked up anew by key instead of through a kept pointer, so without a cached
    // entry or live painter only the black box and its frame are drawn.
    if (paint.flags == 1 && entry != nullptr && entry->livePainter) {
        LivePreview&          held = live();
        PortHudPreviewRequest request;
        request.x      = x;
        request.y      = y;
        request.width  = shown_w;
        request.height = shown_h;
        // Taken after the black fill and before the frame, so the position noted lies between the
        // two.
        draw_items(&request.drawPosition);
        request.painter   = entry->livePainter.get();
        request.values    = &held.values;
        request.snapshot  = &held.snapshot;
        request.loadCount = entry->generation;
        // Without a sample map there are no pixels, and the picture fields keep their initial
        // values.
        if (!held.backdrop.pixels.empty()) {
            request.pixels        = held.backdrop.pixels.data();
            request.pictureWidth  = held.backdrop.width;
            request.pictureHeight = held.backdrop.height;
            request.pictureId     = held.backdrop.key;
        }
        request.hidden = &held.hidden;
        // The request keeps only pointers. Code that frees or remakes what they point at has to
        // take the request back with take_hud_preview, as hud_chooser_open and hud_chooser_tab do.
        post_hud_preview(request);
    }
    draw_frame_rect(x, y, shown_w, shown_h, border_colour(), 0, ui_scaled(1.5f));
}
