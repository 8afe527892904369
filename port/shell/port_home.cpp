/*
 * Lays out the home screen, the bar, card and buttons around the front-end screens, and the drop
 * menus, anew on each call, and plays the two entrance animations over the result. home_frame is
 * the entry point: it lays out the shared elements, then home or another screen, then the open
 * drop menu, and runs an animation only after the elements it moves. What lasts between frames
 * sits in one HomeState, whose frame time must be set before home_frame if the hover amounts are
 * to move by the current frame. The animations find elements by id name, so a name used in a
 * layout function has to match the one in the transform lists.
 */
#include "port/shell/port_home.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/svc/svc_missing.h"
#include "port/base/port_translation.h"
#include "port/data/port_modlist.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_home_look.h"
#include "port/front/port_notes.h"
#include "port/front/port_profiles.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/front/port_world.h"
#include "port/shell/port_front_nav.h"
#include "port/shell/port_front_shell.h"

namespace {

struct HomeState {
    PortHomeAmounts amounts;
    // Seconds, kept within 0 to 0.1 by home_set_frame_time; each hover and active amount moves by
    // it.
    double          frame_time  = 0;
    // Seconds since the intro began. The tests are for 0 or more, so a timer just set to 0 already
    // counts as running; enter follows the same rule.
    double          intro       = -1;
    bool            intro_first = false;
    double          enter       = -1;
};
HomeState home;

std::time_t system_time() {
    return std::time(nullptr);
}
// Never null: set_home_time turns null into system_time, so task_buttons calls it without a check.
std::time_t (*time_source)() = &system_time;

// --- sizes and colours ---
// A design size in whole pixels: times 0.9 and the UI scale, rounded as the kit rounds.
float d(float design) {
    return ui_px(ui_scale(design));
}
// A floating offset: times 0.9 and the UI scale.
float offset(float design) {
    return ui_scaled(ui_scale(design));
}

// Linear mix of all four channels, alpha included: t = 0 gives a, 1 gives b. t is not clamped, so
// callers pass amounts that stay within 0 to 1.
PortColour blend(const PortColour& a, const PortColour& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// An amount moves towards its target by the step, never past it.
void approach(float& amount, bool towards_one, double step) {
    const float s = static_cast<float>(step);
    amount        = towards_one ? std::min(1.0f, amount + s) : std::max(0.0f, amount - s);
}
// A full change takes 0.4 s in either direction. A frame of 0.02 s moves the amount by 0.05, so
// twenty such frames go from 0 to 1. Call it once per frame for each amount, or the amount moves
// too fast.
void hover_step(float& amount, bool over) {
    approach(amount, over, home.frame_time / 0.4);
}

// A painted element's custom data: the painter with its two amounts (the second rides in the radius).
PortUiCustom* painted(PortUiPainter painter, float first, float second, uint32_t flags) {
    PortUiStyle style{};
    style.radius = second;
    return ui_custom_paint(painter, style, first, flags);
}

// A vertical gap made of an element with no content, whose height comes from its padding alone. It
// adds to any child gap the parent has.
void empty_box(float top, float bottom) {
    PortUiElement gap  = ui_decl(nullptr, 0);
    gap.layout.padding = ui_padding(0, 0, top, bottom);
    ui_open(gap);
    ui_close();
}

// The same attach point is used on the element and on the root, so a right or bottom anchored
// element needs negative offsets to move inwards: x = -15 with kRightTop leaves a 15 margin at the
// right edge, before scaling.
PortUiElement root_float(const char* name, uint32_t index, float x, float y, int16_t z, uint8_t attach) {
    PortUiElement e     = ui_floating_decl(name, index, offset(x), offset(y), z, attach, attach);
    e.floating.attachTo = kUiAttachRoot;
    return e;
}

// Attach points count down the rows of each column, three to a column: the centre is 1 * 3 + 1 = 4
// and the right bottom 2 * 3 + 2 = 8.
constexpr uint8_t kLeftTop     = 0;
constexpr uint8_t kLeftBottom  = 2;
constexpr uint8_t kCentre      = 4;
constexpr uint8_t kRightTop    = 6;
constexpr uint8_t kRightBottom = 8;

// A translated text the layout may point at until the frame is drawn (an untranslated one is the caller's
// own, which may not live that long).
const char* text(const char* s) {
    return ui_frame_string(translate(s));
}

// The record the hero card shows: the active mod's, or the game's own entry when no mod is active.
struct HeroRecord {
    std::string name;
    std::string description;
    bool        is_game = true;
    std::string kind    = "campaign";
    std::string label;
};
// Picks the record in three steps: the launched mod, else the first builtin entry of the list,
// else fixed texts, so that the card has a name and a button label even with an empty list.
HeroRecord hero_record() {
    HeroRecord         hero;
    const PortModList& list  = mod_list();
    const int32_t      index = front_launched_mod_index();
    // A negative index means no mod is launched. Any other index is used without a bounds check,
    // so it has to belong to the current list.
    const PortMod*     mod   = index >= 0 ? &list.mods[static_cast<size_t>(index)] : nullptr;
    if (mod == nullptr) {
        for (const PortMod& entry : list.mods) {
            if (entry.builtin) {
                mod = &entry;
                break;
            }
        }
    }
    if (mod == nullptr) {
        hero.name  = "Dunmarrow";
        hero.label = "Campaign";
        return hero;
    }
    hero.name        = mod->name;
    hero.description = mod->line;
    hero.is_game     = mod->builtin;
    // Empty fields get defaults: no home kind counts as a campaign, which gives the card two
    // buttons, and no button text becomes "Play".
    hero.kind        = mod->home.empty() ? "campaign" : mod->home;
    hero.label       = mod->button.empty() ? "Play" : mod->button;
    return hero;
}

bool is_tool_kind(const std::string& kind) {
    return kind == "tool" || kind == "bench" || kind == "trainer" || kind == "lab";
}

// The hero's buttons for a tool entry open its screen; none of the three tools is built yet.
void open_tool(const std::string& kind) {
    front_set_drop_menu(false);
    if (kind == "bench") {
        svc_not_built(NOT_BUILT(28), "the benchmark screen of the home entry");
    } else if (kind == "trainer") {
        svc_not_built(NOT_BUILT(30), "the trainer screen of the home entry");
    } else {
        svc_not_built(NOT_BUILT(29), "the AI lab screen of the home entry");
    }
}

// Screens numbered above kFrontScore count as home too, so the order of the screen values matters
// to this test.
bool on_home() {
    return front_current_screen() == kFrontHome || front_current_screen() > kFrontScore;
}

// Gives the id name of the panel that the enter animation fades in. A screen not listed here falls
// to "skpanel", so a new screen with its own panel needs a case.
const char* enter_panel(uint32_t screen) {
    switch (screen) {
        case kFrontReplays:
            return "rppanel";
        case kFrontBench:
            return "bmpanel";
        case kFrontTrainer:
            return "trpanel";
        case kFrontMultiplayer:
            return lan_panel_id();
        case kFrontLab:
            return "labpanel";
        default:
            return "skpanel";
    }
}

// Looks at the first three notifications only, and a dismissed one is not replaced by a later one:
// with five notes and note 1 dismissed the result is 0 and 2. The values are notification indices,
// not positions on screen.
std::vector<int32_t> open_notes() {
    std::vector<int32_t> open;
    for (int32_t i = 0; i < std::min(notes_notification_count(), 3); ++i) {
        if (!notes_dismissed(i)) {
            open.push_back(i);
        }
    }
    return open;
}

void apply(const std::vector<PortHomeTransform>& transforms) {
    for (const PortHomeTransform& t : transforms) {
        ui_zoom_element(ui_id(t.name, t.index), t.zoom);
    }
}

PortDrawZoom faded_zoom(float opacity, float dx, float dy, float scale) {
    PortDrawZoom z;
    z.alpha   = opacity;
    z.offsetX = dx;
    z.offsetY = dy;
    z.scale   = scale;
    return z;
}

// Checks the whole first character, not just its lead byte, and writes the length only on success.
// Bytes 0xC3 0xA9 give 2; a lone 0xC3 fails because the string is shorter than the 2 bytes it
// announces. An empty string fails the same size test.
bool utf8_lead_ok(const std::string& s, size_t* length) {
    const uint8_t lead = static_cast<uint8_t>(s[0]);
    // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 upwards would lie past the last
    // Unicode code point, so these leads get 0, as do stray continuation bytes.
    size_t        n    = lead < 0x80                   ? 1
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                                                       : 0;
    if (n == 0 || n > s.size()) {
        return false;
    }
    for (size_t i = 1; i < n; ++i) {
        if ((static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) {
            return false;
        }
    }
    *length = n;
    return true;
}

}  // namespace

const PortHomeAmounts& home_amounts() {
    return home.amounts;
}

void home_set_frame_time(double dt) {
    // The cap keeps a long stall from finishing a fade in one jump: at 0.1 s a hover amount moves
    // by 0.25 at most. A negative time counts as 0, so amounts cannot run backwards.
    home.frame_time = std::clamp(dt, 0.0, 0.1);
}

// --- texts ---

std::string avatar_text(const std::string& name) {
    if (name.empty()) {
        return "+";
    }
    size_t length = 1;
    if (!utf8_lead_ok(name, &length)) {
        return name.substr(0, 1);
    }
    std::string first = name.substr(0, length);
    // Only a to z are raised. The bytes of a longer character lie outside that range, so an
    // accented letter keeps its case and its encoding stays whole.
    if (first[0] >= 'a' && first[0] <= 'z') {
        first[0] = static_cast<char>(first[0] - 'a' + 'A');
    }
    return first;
}

std::string clock_text(std::time_t now) {
    std::tm local{};
    // -1 is the value time() returns on failure, so it is shown as dashes and not as a moment just
    // before 1970.
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
        return "--:--";
    }
    char out[16];
    std::snprintf(out, sizeof out, "%02d:%02d", local.tm_hour, local.tm_min);
    return out;
}

void set_home_time(std::time_t (*clock)()) {
    time_source = clock != nullptr ? clock : &system_time;
}

// --- the navigation bar ---

void nav_bar() {
    const PortThemePalette& p   = theme_palette();
    PortUiElement           bar = ui_decl("bar", 0);
    bar.layout.width            = ui_grow();
    bar.layout.height           = ui_fixed(d(72));
    bar.layout.direction        = kUiLeftToRight;
    bar.customData              = painted(&paint_home_bar, 0, 0, 0);
    ui_open(bar);

    // Built from the same name and index as the element declared below, which is what ties the
    // hover and click queries to it. The other clickable elements here follow the same pattern, so
    // change both places together.
    const PortUiId emblem_id = ui_id("navhome", 0);
    hover_step(home.amounts.emblem, ui_pointer_over(emblem_id));
    if (ui_clicked(emblem_id)) {
        front_navigate_animated("menu");
    }
    // The pictures are made on the first bar that needs them; later frames only pay for the test.
    if (!emblem_pictures_made()) {
        emblem_pictures_make();
    }
    const float   eased      = ease_gentle(home.amounts.emblem);
    // Full brightness on home. Elsewhere it runs from 0.8 to 1 with the hover, so an eased amount
    // of 0.5 gives 0.9.
    const float   brightness = on_home() ? 1.0f : 0.8f + 0.2f * eased;
    PortUiElement emblem     = ui_decl("navhome", 0);
    emblem.layout.width      = ui_fixed(d(81));
    emblem.layout.height     = ui_grow();
    emblem.customData        = painted(&paint_home_emblem, brightness, eased, 0);
    ui_open(emblem);
    ui_close();

    auto divider = [](uint32_t index) {
        PortUiElement line = ui_decl("navdiv", index);
        line.layout.width  = ui_fixed(d(2));
        line.layout.height = ui_grow();
        line.customData    = painted(&paint_home_divider, 0, 0, 0);
        ui_open(line);
        ui_close();
    };
    divider(0);

    const PortFrontNavItem* tabs = front_tabs();
    for (uint32_t m = 0; m < kHomeTabCount; ++m) {
        // Entry 0 of the front's table is skipped, as the emblem stands for home. The table
        // therefore needs at least kHomeTabCount + 1 entries, while the amounts and ids are
        // indexed by m.
        const PortFrontNavItem& tab       = tabs[m + 1];
        const PortUiId          id        = ui_id("nav", m);
        const bool              navigable = front_is_navigable(tab.name);
        // The mods tab also lights up while the mods dialog is open, since that dialog can be up
        // when the current screen has another name.
        const bool              active    = std::strcmp(tab.name, front_screen_name()) == 0 ||
                            (std::strcmp(tab.name, "mods") == 0 && front_mods_dialog_open());
        hover_step(home.amounts.tab_hover[m], ui_pointer_over(id));
        approach(home.amounts.tab_active[m], active, home.frame_time * 2);
        // A click on a tab that cannot be opened does nothing. Its hover amount still moves, but
        // the label keeps the dim colour chosen below.
        if (ui_clicked(id) && navigable) {
            front_navigate_animated(tab.name);
        }
        const float   hover = ease_gentle(home.amounts.tab_hover[m]);
        const float   lit   = ease_standard(home.amounts.tab_active[m]);
        // The stronger of the two amounts sets the label colour, so the active tab stays lit when
        // the pointer leaves it.
        const float   l     = std::max(hover, lit);
        PortUiElement e     = ui_decl("nav", m);
        e.layout.height     = ui_grow();
        e.layout.padding    = ui_padding(28, 28, 0, 0);
        e.layout.alignY     = kUiAlignCentre;
        e.customData        = painted(&paint_home_tab, hover, lit, 0);
        ui_open(e);
        const std::string label     = text(tab.label);
        // The hotkey letter is marked on home only; -1 means no underline.
        const int32_t     underline = on_home() ? hotkey_index(label, tab.key) : -1;
        const PortColour  colour    = navigable ? blend(p.homeLabel, p.homeLit, l) : p.homeDim;
        // The halo comes on at a threshold and does not fade in. The label is copied to a frame
        // string in both branches because the local one is gone before the frame is drawn.
        if (l > 0.3f) {
            ui_text_halo(ui_frame_string(label), kFontWide, 21, 0.02f, colour, underline, 0, kUiWrapNever);
        } else {
            ui_text(ui_frame_string(label), kFontWide, 21, 0.02f, colour, underline, 0, kUiWrapNever);
        }
        ui_close();
        divider(m + 1);
    }
    ui_close();
}

// --- the profile card ---

void profile_card() {
    const PortThemePalette& p       = theme_palette();
    const std::string       profile = current_profile_name();

    const PortUiId card_id = ui_id("cardtab", 0);
    hover_step(home.amounts.card, ui_pointer_over(card_id));
    const bool    card_clicked = ui_clicked(card_id);
    const float   card_hover   = ease_gentle(home.amounts.card);
    // Layer 21 puts the card under the avatar at 22. The right padding of 130 keeps the text clear
    // of the avatar, whose box reaches 15 + 113 = 128 in from the right edge.
    PortUiElement card         = root_float("cardtab", 0, -11, 72, 21, kRightTop);
    card.layout.width          = ui_fixed(d(355));
    card.layout.height         = ui_fixed(d(50));
    card.layout.padding        = ui_padding(15, 130, 0, 0);
    card.layout.childGap       = static_cast<uint16_t>(d(10));
    card.layout.alignY         = kUiAlignCentre;
    card.customData            = painted(&paint_home_card_tab, card_hover, 0, 0);
    ui_open(card);
    ui_text(text("PROFILE"), kFontText, 16, 0.06f, p.homeDim, -1, 0, kUiWrapNever);
    const char*      shown  = profile.empty() ? text("Create a profile") : ui_frame_string(profile);
    const PortColour colour = blend(p.homeKicker, p.homeLit, card_hover);
    if (card_hover > 0.3f) {
        ui_text_halo(shown, kFontText, 18, 0, colour, -1, 0, kUiWrapNever);
    } else {
        ui_text(shown, kFontText, 18, 0, colour, -1, 0, kUiWrapNever);
    }
    ui_close();

    const PortUiId avatar_id = ui_id("avatar", 0);
    hover_step(home.amounts.avatar, ui_pointer_over(avatar_id));
    const bool    avatar_clicked = ui_clicked(avatar_id);
    PortUiElement avatar         = root_float("avatar", 0, -15, 4, 22, kRightTop);
    avatar.layout.width          = ui_fixed(d(113));
    avatar.layout.height         = ui_fixed(d(113));
    avatar.layout.alignX         = kUiAlignCentre;
    avatar.layout.alignY         = kUiAlignCentre;
    avatar.customData            = painted(&paint_home_avatar, ease_gentle(home.amounts.avatar), 0, 0);
    ui_open(avatar);
    ui_text_halo(ui_frame_string(avatar_text(profile)), kFontWide, 40, 0, p.homeLabel, -1, 0, kUiWrapNever);
    ui_close();

    // Both clicks are read first and answered once here, so the overlapping card and avatar cannot
    // trigger the action twice in a frame.
    if (card_clicked || avatar_clicked) {
        profile_card_clicked();
    }
}

// --- the clock and the menu button ---

void task_buttons() {
    const PortThemePalette& p        = theme_palette();
    const PortUiId          clock_id = ui_id("taskclock", 0);
    PortUiElement           clock    = root_float("taskclock", 0, 0, 0, 20, kRightBottom);
    clock.layout.width               = ui_fixed(d(110));
    clock.layout.height              = ui_fixed(d(61));
    clock.layout.alignX              = kUiAlignCentre;
    clock.layout.alignY              = kUiAlignCentre;
    clock.customData                 = painted(&paint_home_task, 0, 0, 0);
    ui_open(clock);
    ui_text(ui_frame_string(clock_text(time_source())), kFontText, 16, 0.04f,
            ui_pointer_over(clock_id) ? p.homeLabel : p.homeClock, -1, 0, kUiWrapNever);
    ui_close();

    const PortUiId menu_id = ui_id("taskmenu", 0);
    hover_step(home.amounts.menu, ui_pointer_over(menu_id));
    if (ui_clicked(menu_id)) {
        // The state is toggled before it is read for the painting below. While the menu is open
        // the button stays fully lit, whatever the pointer does.
        front_set_drop_menu(!front_drop_menu_open());
    }
    const float   amount = front_drop_menu_open() ? 1.0f : ease_gentle(home.amounts.menu);
    // Placed 103 in from the right, so it overlaps the clock, which is 110 wide, by 7.
    PortUiElement menu   = root_float("taskmenu", 0, -103, 0, 20, kRightBottom);
    menu.layout.width    = ui_fixed(d(62));
    menu.layout.height   = ui_fixed(d(61));
    menu.layout.alignX   = kUiAlignCentre;
    menu.layout.alignY   = kUiAlignCentre;
    menu.customData      = painted(&paint_home_task, amount, 0, 1);
    ui_open(menu);
    ui_close();
}

// --- the hero card ---

void home_cards() {
    const PortThemePalette& p    = theme_palette();
    const HeroRecord        hero = hero_record();
    PortUiElement           card = root_float("hero", 0, 70, 140, 0, kLeftTop);
    card.layout.width            = ui_fit_max(d(900));
    card.layout.direction        = kUiTopToBottom;
    ui_open(card);
    const char* kicker = hero.is_game ? "THE GAME" : is_tool_kind(hero.kind) ? "A TOOL" : "ACTIVE MOD";
    ui_text(text(kicker), kFontText, 18, 0.18f, p.homeKicker, -1, 0, kUiWrapNever);
    empty_box(4, 10);
    ui_text_halo(ui_frame_string(utf8_upper(hero.name)), kFontWide, 76, 0.02f, p.homeLit, -1, 1.02f,
                 kUiWrapWords);
    PortUiElement about  = ui_decl(nullptr, 0);
    about.layout.width   = ui_fit_max(d(700));
    about.layout.padding = ui_padding(0, 0, 0, 28);
    ui_open(about);
    ui_text(text(hero.description.c_str()), kFontText, 20, 0, p.homeText, -1, 0, kUiWrapWords);
    ui_close();

    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.childGap = static_cast<uint16_t>(d(16));
    ui_open(row);
    const bool campaign = hero.kind == "campaign";
    bool       clicked  = false;
    // Only a campaign entry gets the second button, "All episodes".
    for (uint32_t i = 0; i < (campaign ? 2u : 1u); ++i) {
        PortUiElement button = ui_decl("cta", i);
        button.layout.width  = ui_fixed(d(288));
        button.layout.height = ui_fixed(d(52));
        const char* label    = i == 0 ? text(hero.label.c_str()) : text("All episodes");
        // The button call has to stand on the left of the ||: the other way round, a click on the
        // first button would skip the layout of the second for that frame.
        clicked              = ui_button(button, label, 0, i == 0, true) || clicked;
    }
    ui_close();
    ui_close();

    if (!clicked) {
        return;
    }
    // Both campaign buttons lead to the same screen, so it does not matter here which was clicked.
    // The actions wait until the card and its row are closed.
    if (campaign) {
        front_navigate("campaign");
    } else if (hero.kind == "bench" || hero.kind == "trainer" || hero.kind == "lab") {
        open_tool(hero.kind);
    } else {
        front_set_drop_menu(false);
        front_set_exit(kFrontExitPrepared);
    }
}

// --- the planet plate ---

void planet_plate() {
    const PortThemePalette& p      = theme_palette();
    const PlanetPlate       planet = front_world_shown_planet();
    // Anchored to the bottom left, so the plate keeps its bottom margin of 50 and grows upwards
    // when the description wraps.
    PortUiElement           plate  = root_float("plate", 0, 70, -50, 0, kLeftBottom);
    plate.layout.width             = ui_fit_max(d(700));
    plate.layout.padding           = ui_padding(18, 0, 0, 0);
    plate.layout.direction         = kUiTopToBottom;
    plate.border                   = ui_border(p.homePlateEdge, 2, 0, 0, 0);
    ui_open(plate);
    ui_text(text("IN ORBIT OVER"), kFontText, 16, 0.2f, p.homeDim, -1, 0, kUiWrapNever);
    empty_box(2, 4);
    ui_text_halo(ui_frame_string(utf8_upper(planet.name)), kFontWide, 44, 0.12f, p.homeLit, -1, 0,
                 kUiWrapNever);
    ui_text(text(planet.location), kFontText, 20, 0.04f, p.homeLabel, -1, 0, kUiWrapWords);
    empty_box(2, 0);
    ui_text(text(planet.description), kFontText, 18, 0, p.homeText, -1, 0, kUiWrapWords);
    ui_close();
}

// --- the notes as toasts ---

void note_toasts() {
    if (!front_notifications_shown() || notes_unread_count() <= 0) {
        return;
    }
    const std::vector<int32_t> open = open_notes();
    if (open.empty()) {
        return;
    }
    const PortThemePalette& p      = theme_palette();
    PortUiElement           toasts = root_float("toasts", 0, -15, 136, 15, kRightTop);
    toasts.layout.width            = ui_fixed(d(412));
    toasts.layout.direction        = kUiTopToBottom;
    toasts.layout.childGap         = static_cast<uint16_t>(d(11));
    toasts.layout.alignX           = kUiAlignEnd;
    ui_open(toasts);
    // Clicks are only noted during the loop and carried out after the column is closed, so the
    // notes do not change while they are being laid out.
    int32_t dismiss = -1;
    int32_t read    = -1;
    for (const int32_t i : open) {
        const NotesNotification note = notes_notification(i);
        // Ids use the notification index and not the place in the column, so a note keeps its
        // identity when one above it is dismissed. The intro's slides rely on the same numbering.
        const uint32_t          at   = static_cast<uint32_t>(i);
        PortUiElement           card = ui_decl("note", at);
        card.layout.width            = ui_grow();
        // The right padding of 52 leaves room for the close button, which takes 8 + 36 = 44 from
        // the card's right edge.
        card.layout.padding          = ui_padding(20, 52, 14, 14);
        card.layout.direction        = kUiTopToBottom;
        card.customData              = painted(&paint_home_note, 0, 0, 0);
        ui_open(card);

        PortUiElement head   = ui_decl(nullptr, 0);
        head.layout.childGap = static_cast<uint16_t>(d(12));
        ui_open(head);
        ui_text(ui_frame_string(utf8_upper(note.label)), kFontText, 14, 0.14f,
                note.announcement ? p.notesGold : p.notesAnnouncement, -1, 0, kUiWrapNever);
        ui_text(ui_frame_string(utf8_upper(note.date)), kFontText, 14, 0.14f, p.homeDim, -1, 0, kUiWrapNever);
        ui_close();
        empty_box(2, 4);
        ui_text(ui_frame_string(note.title), kFontWide, 20, 0.02f, p.homeNoteTitle, -1, 0, kUiWrapWords);
        PortUiElement body  = ui_decl(nullptr, 0);
        body.layout.width   = ui_grow();
        body.layout.padding = ui_padding(0, 0, 0, 6);
        ui_open(body);
        ui_text(ui_frame_string(note.line), kFontText, 16, 0, p.homeNoteLine, -1, 1.35f, kUiWrapWords);
        ui_close();

        const PortUiId link_id = ui_id("noteact", at);
        const bool     over    = ui_pointer_over(link_id);
        if (ui_clicked(link_id)) {
            read = i;
        }
        PortUiElement link = ui_decl("noteact", at);
        ui_open(link);
        ui_text(text("Read the notes"), kFontText, 16, 0.04f, over ? p.homeLit : p.homeLabel, over ? 0 : -1,
                0, kUiWrapNever);
        ui_close();

        const PortUiId close_id = ui_id("notex", at);
        const bool     hovered  = ui_pointer_over(close_id);
        if (ui_clicked(close_id)) {
            dismiss = i;
        }
        // Floats inside the still open card, at its top right corner, one layer above the toasts.
        PortUiElement close = ui_floating_decl("notex", at, offset(-8), offset(8), 16, kRightTop, kRightTop);
        close.layout.width  = ui_fixed(d(36));
        close.layout.height = ui_fixed(d(36));
        close.layout.alignX = kUiAlignCentre;
        close.layout.alignY = kUiAlignCentre;
        close.customData =
            ui_custom_paint(&paint_button, ui_style(hovered ? p.smallButtonHovered : p.smallButton, 4), 0, 0);
        ui_open(close);
        ui_text("\xC3\x97", kFontText, 28, 0, hovered ? p.homeLit : p.homeNoteLine, -1, 0, kUiWrapNever);
        ui_close();
        ui_close();
    }
    bool clear = false;
    // A single note has its own close button, so "Clear all" appears from two notes on.
    // home_intro_transforms uses the same condition for the slide of this button.
    if (open.size() > 1) {
        PortUiElement all = ui_decl("clearall", 0);
        all.layout.height = ui_fixed(d(34));
        clear             = ui_small_button(all, text("Clear all"), 0, true);
    }
    ui_close();
    // One action per frame at most: clearing all goes before dismissing one, and dismissing before
    // opening the notes.
    if (clear) {
        notes_dismiss_all();
    } else if (dismiss >= 0) {
        notes_dismiss(dismiss);
    } else if (read >= 0) {
        patch_notes_open(read);
    }
}

// --- the drop menu and its panels ---

bool drop_menu(const char* title, float width, float height) {
    const PortUiId scrim_id = ui_id("menublack", 0);
    const bool     clicked  = ui_clicked(scrim_id);
    // Layers 60 and 61 lie above the other layers used here, which end at 22. The scrim is sized
    // in screen pixels directly, without the design scale, so that it covers the whole screen.
    PortUiElement  scrim    = ui_floating_decl("menublack", 0, 0, 0, 60, kLeftTop, kLeftTop);
    scrim.layout.width      = ui_fixed(static_cast<float>(ui_screen_width()));
    scrim.layout.height     = ui_fixed(static_cast<float>(ui_screen_height()));
    scrim.backgroundColour  = ui_colour({0, 0, 0, 0.71f});
    ui_open(scrim);
    ui_close();

    const bool    fits  = height <= 0;
    PortUiElement panel = ui_floating_decl("drop", 0, 0, 0, 61, kCentre, kCentre);
    panel.layout.width  = ui_fixed(d(width));
    if (!fits) {
        panel.layout.height = ui_fixed(d(height));
    }
    // A panel of fixed height needs no bottom padding, as its height already contains the space;
    // one that fits its content gets 40.
    panel.layout.padding   = ui_padding(45, 45, 30, fits ? 40 : 0);
    panel.layout.direction = kUiTopToBottom;
    panel.layout.childGap  = static_cast<uint16_t>(d(14));
    const PortUiStyle card = {};
    panel.customData       = ui_custom_paint(&paint_card, card, 0, 0);
    ui_open(panel);
    PortUiElement row = ui_decl(nullptr, 0);
    row.layout.width  = ui_grow();
    row.layout.height = ui_fixed(d(40));
    row.layout.alignY = kUiAlignCentre;
    ui_open(row);
    ui_text_halo(ui_frame_string(utf8_upper(title != nullptr ? title : "")), kFontWide, 24, 0.04f,
                 theme_palette().homeDropTitle, -1, 0, kUiWrapNever);
    ui_close();
    // The panel is still open here, so the caller must call ui_close exactly once after adding its
    // content, whether or not the scrim was clicked.
    return clicked;
}

namespace {

// The items and the back button of a drop panel, inside the open panel: the clicked item (-1 none) and
// whether back was clicked.
int32_t drop_buttons(const PortDropItem* items, int32_t count, const char* back_label, int32_t back_key,
                     bool* back) {
    int32_t chosen = -1;
    for (int32_t i = 0; i < count; ++i) {
        PortUiElement button = ui_decl("dropitem", static_cast<uint32_t>(i));
        button.layout.width  = ui_fixed(d(355));
        button.layout.height = ui_fixed(d(62));
        // ui_button comes first in the condition so that each item is laid out even after a click
        // has been found; the first clicked item wins.
        if (ui_button(button, items[i].label, items[i].key, false, items[i].enabled) && chosen < 0) {
            chosen = i;
        }
    }
    PortUiElement spacer = ui_decl(nullptr, 0);
    spacer.layout.height = ui_fixed(d(16));
    ui_open(spacer);
    ui_close();
    PortUiElement button = ui_decl("menuback", 0);
    button.layout.width  = ui_fixed(d(355));
    button.layout.height = ui_fixed(d(62));
    *back                = ui_button(button, back_label, back_key, false, true);
    return chosen;
}

}  // namespace

void drop_menu_panel() {
    // 762 is the height that drop_list's formula gives for seven items: 76 * 7 + 230. Adjust it if
    // the number of items changes.
    const bool              scrim = drop_menu(text("Menu"), 450, 762);
    const PortFrontNavItem* names = front_drop_items();
    PortDropItem            items[kFrontDropItemCount];
    for (int32_t i = 0; i < kFrontDropItemCount; ++i) {
        // The items keep the order of the front's table, so the chosen index can be used on names
        // below.
        items[i] = {text(names[i].label), names[i].key, front_is_navigable(names[i].name)};
    }
    bool          back   = false;
    const int32_t chosen = drop_buttons(items, kFrontDropItemCount, text("Back"), 'B', &back);
    ui_close();
    if (back || scrim) {
        front_set_drop_menu(false);
    } else if (chosen >= 0) {
        front_navigate(names[chosen].name);
    }
}

int32_t drop_list(const char* title, const PortDropItem* items, int32_t count, const char* back_label,
                  int32_t back_key) {
    count               = std::max(count, 0);
    // Each item takes 62 plus a gap of 14, which makes 76. The fixed part is 30 padding, 40 title,
    // 16 spacer, 62 back button and two more gaps of 14, together 176; the remaining 54 of the 230
    // is free space at the bottom. A negative count is treated as an empty list.
    const bool    scrim = drop_menu(title, 450, 76.0f * static_cast<float>(count) + 230);
    bool          back  = false;
    const int32_t item  = drop_buttons(items, count, back_label, back_key, &back);
    ui_close();
    if (back) {
        return kDropBack;
    }
    if (item >= 0) {
        return item;
    }
    // The scrim is asked last, so a click that also registered on an item returns that item.
    return scrim ? kDropBack : -1;
}

// --- the frame ---

void home_frame() {
    nav_bar();
    profile_card();
    task_buttons();
    // The screen is read again by the tests below, so a navigation that takes effect at once is
    // already followed in this frame.
    if (on_home() && lan_joined_by_command_line()) {
        front_navigate("multiplayer");
    }
    if (front_current_screen() == kFrontMultiplayer) {
        lan_layout();
    }
    if (on_home()) {
        home_cards();
        planet_plate();
        note_toasts();
        // Runs after the cards and toasts, because the transforms refer to elements of the current
        // layout.
        if (home.intro >= 0) {
            home_intro_animate();
        }
    } else if (home.enter >= 0) {
        screen_enter_animate();
    }
    // Laid out last and absent from both transform lists, so an open menu is not moved by a
    // running animation.
    if (front_drop_menu_open()) {
        drop_menu_panel();
    }
}

// --- the entrance animations ---

void home_intro_start(bool first) {
    home.intro       = 0;
    home.intro_first = first;
}
void home_intro_stop() {
    home.intro = -1;
}
double home_intro_timer() {
    return home.intro;
}
void screen_enter_start() {
    home.enter = 0;
}
void screen_enter_stop() {
    home.enter = -1;
}
double screen_enter_timer() {
    return home.enter;
}

void home_timers_step(double dt, bool input, bool at_home) {
    if (home.intro >= 0) {
        if (input || !at_home) {
            home.intro = -1;
            // Cutting the intro short also skips the planet's reveal, so the two end together. An
            // intro that runs to its end, or is stopped through home_intro_stop, does not come
            // through here.
            planet_reveal_skip();
        } else {
            home.intro += dt;
        }
    }
    if (home.enter >= 0) {
        // Unlike the intro, this timer does not look at at_home; home_frame simply does not use it
        // while home is shown.
        home.enter = input ? -1 : home.enter + dt;
    }
}

// Works from its arguments and the UI scale and touches no timer, so any time can be asked for.
// ended must not be null. Without first only the notes move.
std::vector<PortHomeTransform> home_intro_transforms(double t, bool first, const std::vector<int32_t>& notes,
                                                     bool* ended) {
    const float                    time = static_cast<float>(t);
    std::vector<PortHomeTransform> out;
    auto ramp = [&](float start, float width) { return ramp_between(time, start, width); };
    if (first) {
        // The first entry is staggered: the bar from 0.9 to 1.15 s, the cards from 1.2 to 1.4, the
        // avatar from 1.4 to 1.7 and the rest from 1.5 to 1.7.
        const float bar = ramp(0.9f, 0.25f);
        out.push_back({"bar", 0, faded_zoom(bar, 0, -30 * ui_scale_factor() * (1 - bar), 1)});
        const float cards = ramp(1.2f, 0.2f);
        out.push_back({"hero", 0, faded_zoom(cards, 0, 0, 1)});
        out.push_back({"plate", 0, faded_zoom(cards, 0, 0, 1)});
        const float avatar = ramp(1.4f, 0.3f);
        // The avatar grows past its size and settles: the scale starts at 0.5, reaches 0.5 + 1.4 *
        // 0.5 = 1.2 halfway, then falls to 1.2 - 0.4 * 0.5 = 1. Both halves meet at 1.2, so a
        // change to one needs a change to the other.
        out.push_back(
            {"avatar", 0,
             faded_zoom(avatar, 0, 0, avatar < 0.5f ? 0.5f + 1.4f * avatar : 1.2f - 0.4f * (avatar - 0.5f))});
        const float rest = ramp(1.5f, 0.2f);
        for (const char* name : {"cardtab", "taskclock", "taskmenu"}) {
            out.push_back({name, 0, faded_zoom(rest, 0, 0, 1)});
        }
    }
    std::vector<std::pair<const char*, uint32_t>> slides;
    for (const int32_t i : notes) {
        slides.push_back({"note", static_cast<uint32_t>(i)});
    }
    if (notes.size() > 1) {
        slides.push_back({"clearall", 0});
    }
    // On the first entry the notes wait until the avatar and buttons are done at 1.7 s; on later
    // ones they come almost at once.
    const float start = first ? 1.75f : 0.25f;
    for (size_t k = 0; k < slides.size(); ++k) {
        const float e = ease_gentle(ramp(start + 0.12f * static_cast<float>(k), 0.3f));
        // 427 is the column's width of 412 plus its margin of 15, so each slide starts just beyond
        // the right edge and moves left into place as e goes to 1.
        out.push_back({slides[k].first, slides[k].second, faded_zoom(e, ui_font_size(427) * (1 - e), 0, 1)});
    }
    // Start of the last slide, which then needs 0.3 s. Three notes with "Clear all" make four
    // slides: 0.25 + 0.36 + 0.3 = 0.91 s on a later entry, 2.41 s on the first.
    const float last = start + 0.12f * static_cast<float>(slides.empty() ? 0 : slides.size() - 1);
    *ended           = time > last + 0.3f && (!first || time > 1.4f);
    // By now the ramps are complete, so dropping the transforms leaves the elements where they
    // were, with no jump.
    if (*ended) {
        out.clear();
    }
    return out;
}

std::vector<PortHomeTransform> screen_enter_transforms(double t, const char* panel, bool* ended) {
    const float                    time = static_cast<float>(t);
    std::vector<PortHomeTransform> out;
    // The bar, avatar and card come down from 90 above while the clock and menu button rise from
    // 90 below, all between 0.2 and 0.65 s. At b = 0.5 they are 45 away, times the scale.
    const float                    b     = ease_standard(ramp_between(time, 0.2f, 0.45f));
    const float                    scale = ui_scale_factor();
    for (const char* name : {"bar", "avatar", "cardtab"}) {
        out.push_back({name, 0, faded_zoom(b, 0, -90 * scale * (1 - b), 1)});
    }
    for (const char* name : {"taskclock", "taskmenu"}) {
        out.push_back({name, 0, faded_zoom(b, 0, 90 * scale * (1 - b), 1)});
    }
    // The panel only fades, from 0.35 to 0.7 s, so the end at 0.75 s comes after every ramp. The
    // name pointer is stored as it is and must outlive the returned list.
    out.push_back({panel, 0, faded_zoom(ease_standard(ramp_between(time, 0.35f, 0.35f)), 0, 0, 1)});
    *ended = time > 0.75f;
    if (*ended) {
        out.clear();
    }
    return out;
}

void home_intro_animate() {
    bool ended = false;
    apply(home_intro_transforms(home.intro, home.intro_first, open_notes(), &ended));
    if (ended) {
        // Back to -1, so home_frame stops calling this until the next home_intro_start.
        home.intro = -1;
    }
}

void screen_enter_animate() {
    bool ended = false;
    apply(screen_enter_transforms(home.enter, enter_panel(front_current_screen()), &ended));
    if (ended) {
        home.enter = -1;
    }
}

void home_reset() {
    // Replaces the whole state, frame time included. The two clocks live outside HomeState and so
    // have to be restored separately.
    home = HomeState{};
    set_home_time(nullptr);
    set_home_look_clock(nullptr);
}
